// What the domain fuzz targets share: the domain classes they drive, picked
// by a byte of the input from one kind table that later domains extend,
// the classes installed so that the domains' own creation by class
// identifier and the XML readers find them, and the comparisons the checks
// make.
#pragma once

#include "ValueFuzzing.h"

#include "com/activation.h"
#include "domains/GPAnnoDomain.h"
#include "domains/GPCodedValueDomain.h"
#include "domains/GPCompositeDomain.h"
#include "domains/GPCoverageDomains.h"
#include "domains/GPDatasetDomain.h"
#include "domains/GPDramiqItemDomain.h"
#include "domains/GPFeatureClassDomain.h"
#include "domains/GPWorkspaceDomain.h"
#include "domains/GPFieldDomain.h"
#include "domains/GPFieldListDomains.h"
#include "domains/GPFileDomain.h"
#include "domains/GPMapDomain.h"
#include "domains/GPNetworkTravelModeDomain.h"
#include "domains/GPNumericDomain.h"
#include "domains/GPRangeDomain.h"
#include "domains/GPRouteDomains.h"
#include "domains/GPSceneServiceLayerDomain.h"
#include "domains/GPUnitDomain.h"
#include "oxbase/Clone.h"
#include "elemfound/XmlSerialize.h"
#include "fields/GPFieldInfoDomain.h"
#include "server/ClassFactory.h"
#include "values/GPTimeUnit.h"

#include <cstdint>

namespace domainfuzzing {

struct DomainKind {
    const kavo::ClassIdentity* identity;
    IClassFactory* (*makeFactory)();
    // Whether a copy read back from the domain's own forms is always equal
    // to it (the coded-value domain holds values, some of whose texts do
    // not read back equal, as the value targets know).
    bool readsBackEqual;
    // Whether Load leaves the domain unchanged (the coded-value domain
    // loads through its add operation, which marks it changed).
    bool loadClearsChange;
};

template <class T>
IClassFactory* MakeFactory()
{
    return new kavo::ClassFactory<T>;
}

template <class T>
constexpr DomainKind Kind(bool readsBackEqual = true, bool loadClearsChange = true)
{
    return {&T::Identity, &MakeFactory<T>, readsBackEqual, loadClearsChange};
}

inline const DomainKind kKinds[] = {
    Kind<kavo::GPCodedValueDomain>(false, false),
    Kind<kavo::GPGdbAnnoDomain>(),
    Kind<kavo::GPCovAnnoDomain>(),
    Kind<kavo::GPCadAnnoDomain>(),
    Kind<kavo::GPDramiqItemDomain>(),
    Kind<kavo::GPDramiqItemChoiceList>(),
    Kind<kavo::GPCoverageFeatureClassDomain>(),
    Kind<kavo::GPCoverageDomain>(),
    Kind<kavo::GPNumericDomain>(),
    Kind<kavo::GPRangeDomain>(),
    // Its held domains may be coded-value domains.
    Kind<kavo::GPUnitDomain>(false),
    // Its members may be coded-value domains, and its load keeps it changed.
    Kind<kavo::GPCompositeDomain>(false, false),
    Kind<kavo::GPFileDomain>(),
    Kind<kavo::GPFieldDomain>(),
    Kind<kavo::GPFieldChoiceList>(),
    Kind<kavo::GPFieldInfoDomain>(false),
    Kind<kavo::GPFeatureClassDomain>(),
    Kind<kavo::GPDatasetDomain>(),
    Kind<kavo::GPWorkspaceDomain>(),
    Kind<kavo::GPMapDomain>(),
    Kind<kavo::GPLayoutDomain>(),
    Kind<kavo::GPNetworkTravelModeDomain>(),
    Kind<kavo::GPNetworkTravelModeChoiceList>(),
    Kind<kavo::GPSceneServiceLayerDomain>(),
    Kind<kavo::GPSceneServiceSubLayerDomain>(),
    Kind<kavo::GPRouteDomain>(),
    Kind<kavo::GPRouteMeasureEventDomain>(),
    Kind<kavo::GPVirtualTableDomain>(),
    Kind<kavo::GPQueryTableFieldsDomain>(),
    Kind<kavo::GPQueryTableIDsDomain>(),
    Kind<kavo::GPRouteIDFieldsDomain>(),
    Kind<kavo::GPMeasureFieldsDomain>(),
};
inline constexpr std::size_t kKindCount = std::size(kKinds);

inline const DomainKind& KindFromByte(std::uint8_t byte) { return kKinds[byte % kKindCount]; }

// The domain classes, the coded-value item and the value classes a coded
// value domain holds, installed once for the process.
inline void InstallClasses()
{
    static const bool installed = [] {
        const auto install = [](const kavo::ClassIdentity& identity, IClassFactory* made) {
            auto factory = ComPtr<IClassFactory>::attach(made);
            VALUE_FUZZ_CHECK(CoRegisterPlatformClass(*identity.clsid, factory.get()) == S_OK);
            VALUE_FUZZ_CHECK(RegisterXmlType(identity.name, *identity.clsid) == S_OK);
        };
        for (const DomainKind& kind : kKinds)
            install(*kind.identity, kind.makeFactory());
        install(kavo::GPCodedValueDomainProperty::Identity, MakeFactory<kavo::GPCodedValueDomainProperty>());
        install(kavo::GPBoolean::Identity, MakeFactory<kavo::GPBoolean>());
        install(kavo::GPString::Identity, MakeFactory<kavo::GPString>());
        install(kavo::GPDouble::Identity, MakeFactory<kavo::GPDouble>());
        install(kavo::GPLong::Identity, MakeFactory<kavo::GPLong>());
        // The unit domain names its time unit through a time unit value.
        install(kavo::GPTimeUnit::Identity, MakeFactory<kavo::GPTimeUnit>());
        return true;
    }();
    (void)installed;
}

inline ComPtr<IUnknown> NewDomain(const DomainKind& kind)
{
    ComPtr<IClassFactory> factory = ComPtr<IClassFactory>::attach(kind.makeFactory());
    ComPtr<IUnknown> domain;
    VALUE_FUZZ_CHECK(factory->CreateInstance(nullptr, IUnknown::iid, domain.put_void()) == S_OK);
    return domain;
}

// Whether a finds b equal (IClone::IsEqual), which must answer.
inline bool SameDomain(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal != VARIANT_FALSE;
}

// A copy read back from the domain's forms agrees with it.
inline void CheckReadBack(const DomainKind& kind, IUnknown* domain, IUnknown* again)
{
    if (kind.readsBackEqual) {
        VALUE_FUZZ_CHECK(SameDomain(domain, again));
        VALUE_FUZZ_CHECK(SameDomain(again, domain));
    }
    // Whatever it holds, the copy can be copied.
    ComPtr<IClone> copy;
    const HRESULT cloned = QueryAs<IClone>(again)->Clone(copy.put());
    VALUE_FUZZ_CHECK(cloned == S_OK || cloned == E_OUTOFMEMORY);
}

} // namespace domainfuzzing
