// The annotation domains: a value must be an annotation feature class of one
// storage kind (geodatabase, coverage or drawing annotation), told by its
// feature type and by the factory class of the workspace it lives in. One
// class does the work from a row of the kind table; each kind is a class of
// its own.
#pragma once

#include "domains/BrowseFilters.h"
#include "domains/DomainPattern.h"
#include "veltraxis/IGPAnnoDomain.h"

#include <array>

namespace kavo {

// The message of every refused value.
inline constexpr LONG kNotThatAnnotationMessage = 795;

// The workspace factory classes of annotation that is not the geodatabase's:
// coverage annotation lives under one of the first two, drawing annotation
// under the third.
inline constexpr CLSID kCoverageFactoryClass = MakeGuid("{1D887452-D9F2-11D1-AA81-00C04FA33A15}");
inline constexpr CLSID kCoverageAnnotationFactoryClass = MakeGuid("{397847F9-C865-11D3-9B56-00C04FA33299}");
inline constexpr CLSID kDrawingFactoryClass = MakeGuid("{9E2C27CE-62C6-11D2-9AED-00C04FA33299}");

// A row of the kind table.
struct AnnoKind {
    ClassIdentity identity;
    // The kavoFeatureType an accepted feature class has.
    LONG featureType;
    // The data element types the browse dialog lets the user open.
    std::array<const wchar_t*, 2> containerTypes;
    // Whether the factory class must be one of the listed (else none of them).
    bool factoryListed;
    std::array<const CLSID*, 3> factoryClasses;
};

inline constexpr AnnoKind kGdbAnnoKind{{&CLSID_GPGdbAnnoDomain, L"GPGdbAnnoDomain", nullptr, L"GpAnnoDomain"},
                                       11,
                                       {L"DEWorkspace", L"DEFeatureDataset"},
                                       false,
                                       {&kCoverageFactoryClass, &kCoverageAnnotationFactoryClass, &kDrawingFactoryClass}};
inline constexpr AnnoKind kCovAnnoKind{{&CLSID_GPCovAnnoDomain, L"GPCovAnnoDomain", nullptr, L"GPAnnoDomain"},
                                       12,
                                       {L"DECoverage", L"DEVPFCoverage"},
                                       true,
                                       {&kCoverageFactoryClass, &kCoverageAnnotationFactoryClass, nullptr}};
inline constexpr AnnoKind kCadAnnoKind{{&CLSID_GPCadAnnoDomain, L"GPCadAnnoDomain", nullptr, L"GPAnnoDomain"},
                                       12,
                                       {L"DECadDrawingDataset", nullptr},
                                       true,
                                       {&kDrawingFactoryClass, nullptr, nullptr}};

// What the three kinds share. The kinds compare equal and copy nothing from
// each other: the kind is the class. The stream form is a version (0); the
// XML form the kind's type alone.
class GPAnnoDomain : public MemberlessDomain<IGPAnnoDomain>, public IGPAnnoDomain, public SaveFiltersAsOpen {
public:
    // IGPDomain: S_FALSE with message 795 for anything but an annotation
    // feature class of this kind; a feature layer without a feature class
    // passes untested.
    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override;

    // IGxFilterInfo: one browse filter object, named by the feature class
    // data type, that opens the kind's containers and shows what this domain
    // accepts.
    HRESULT get_OpenGxObjectFilters(IArray** filters) override;

    // Stream form: version 0 alone; XML form: the kind's type alone. Any
    // annotation domain copies and compares equal.

protected:
    GPAnnoDomain(IUnknown* outer, const AnnoKind& kind) noexcept;
    ~GPAnnoDomain() override = default;

private:
    // Whether a feature class element of the right feature type lives in a
    // workspace whose factory class this kind takes; S_OK or S_FALSE, or the
    // failure of an object that cannot be created.
    HRESULT FactoryClassFits(IUnknown* featureClass) const noexcept;

    const AnnoKind& kind_;
    // The container types, made and filled at construction; the status
    // says whether that worked.
    ComPtr<IGPDomain> containerTypes_;
    HRESULT containerTypesMade_ = E_FAIL;
};

template <const AnnoKind& Kind>
class AnnoDomainOfKind final : public GPAnnoDomain {
    KAVO_DOMAIN_INTERFACES(AnnoDomainOfKind, IGPAnnoDomain, IGxFilterInfo)

public:
    static constexpr ClassIdentity Identity = Kind.identity;
    explicit AnnoDomainOfKind(IUnknown* outer) noexcept : GPAnnoDomain(outer, Kind) {}

private:
    ~AnnoDomainOfKind() override = default;
};

using GPGdbAnnoDomain = AnnoDomainOfKind<kGdbAnnoKind>;
using GPCovAnnoDomain = AnnoDomainOfKind<kCovAnnoKind>;
using GPCadAnnoDomain = AnnoDomainOfKind<kCadAnnoKind>;

} // namespace kavo
