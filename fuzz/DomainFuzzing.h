// What the domain fuzz targets share: the domain classes they drive, picked
// by a byte of the input from one kind table that later domains extend,
// the classes installed so that the domains' own creation by class
// identifier and the XML readers find them, and the comparisons the checks
// make.
#pragma once

#include "ValueFuzzing.h"

#include "com/activation.h"
#include "dataelements/DataElementDomain.h"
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
#include "storefound/IRangeDomain.h"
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
    Kind<kavo::DataElementDomain>(),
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

template <class T>
std::uint8_t IndexOf()
{
    for (std::size_t i = 0; i < kKindCount; ++i)
        if (kKinds[i].identity == &T::Identity)
            return static_cast<std::uint8_t>(i);
    std::abort();
}

template <class I>
ComPtr<I> New(const DomainKind& kind)
{
    auto domain = QueryAs<I>(NewDomain(kind).get());
    VALUE_FUZZ_CHECK(domain != nullptr);
    return domain;
}

template <class T, class I>
ComPtr<I> New()
{
    return New<I>(kKinds[IndexOf<T>()]);
}

struct SampleDomain {
    std::uint8_t kind;
    ComPtr<IUnknown> domain;
};

// Domains for seeds: a new one of every kind, and of the kinds that hold
// members one holding a few.
inline std::vector<SampleDomain> SampleDomains()
{
    std::vector<SampleDomain> samples;
    for (std::size_t i = 0; i < kKindCount; ++i)
        samples.push_back({static_cast<std::uint8_t>(i), NewDomain(kKinds[i])});

    auto coded = New<kavo::GPCodedValueDomain, IGPCodedValueDomain>();
    ComPtr<IGPValue> five;
    VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPLong, five) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IGPLong>(five.get())->put_Value(5) == S_OK);
    VALUE_FUZZ_CHECK(coded->AddCode(five.get(), BString(L"Five").get()) == S_OK);
    VALUE_FUZZ_CHECK(coded->AddStringCode(BString(L"7").get(), BString(L"Seven & <more>").get()) == S_OK);
    samples.push_back({IndexOf<kavo::GPCodedValueDomain>(), coded.query<IUnknown>()});

    auto range = New<kavo::GPRangeDomain, IRangeDomain>();
    VALUE_FUZZ_CHECK(range->put_Min(Variant::FromR8(-1.5).get()) == S_OK);
    VALUE_FUZZ_CHECK(range->put_Max(Variant::FromR8(1e6).get()) == S_OK);
    samples.push_back({IndexOf<kavo::GPRangeDomain>(), range.query<IUnknown>()});

    auto numeric = New<kavo::GPNumericDomain, IGPNumericDomain>();
    VALUE_FUZZ_CHECK(numeric->put_AllowEmpty(VARIANT_TRUE) == S_OK && numeric->put_LowLimit(0) == S_OK);
    VALUE_FUZZ_CHECK(numeric->put_LowInclusive(VARIANT_FALSE) == S_OK && numeric->SetHighLimit(VARIANT_TRUE, 100) == S_OK);
    samples.push_back({IndexOf<kavo::GPNumericDomain>(), numeric.query<IUnknown>()});

    auto composite = New<kavo::GPCompositeDomain, IGPCompositeDomain>();
    VALUE_FUZZ_CHECK(composite->AddDomain(range.query<IGPDomain>().get()) == S_OK);
    VALUE_FUZZ_CHECK(composite->AddDomain(coded.query<IGPDomain>().get()) == S_OK);
    samples.push_back({IndexOf<kavo::GPCompositeDomain>(), composite.query<IUnknown>()});

    auto units = New<kavo::GPUnitDomain, IGPUnitDomain>();
    VALUE_FUZZ_CHECK(units->put_LinearUnits(9) == S_OK && units->put_TimeUnits(5) == S_OK);
    samples.push_back({IndexOf<kavo::GPUnitDomain>(), units.query<IUnknown>()});

    auto files = New<kavo::GPFileDomain, IGPFileDomain>();
    VALUE_FUZZ_CHECK(files->AddExtension(BString(L"shp").get()) == S_OK);
    VALUE_FUZZ_CHECK(files->AddExtension(BString(L"tar.gz").get()) == S_OK);
    samples.push_back({IndexOf<kavo::GPFileDomain>(), files.query<IUnknown>()});

    auto elements = New<kavo::DataElementDomain, IDataElementDomain>();
    VALUE_FUZZ_CHECK(elements->AddType(BString(L"DEFeatureClass").get()) == S_OK);
    VALUE_FUZZ_CHECK(elements->AddType(BString(L"DETable").get()) == S_OK);
    samples.push_back({IndexOf<kavo::DataElementDomain>(), elements.query<IUnknown>()});

    auto fields = New<kavo::GPFieldDomain, IGPFieldDomain>();
    VALUE_FUZZ_CHECK(fields->AddType(1) == S_OK && fields->AddType(4) == S_OK);
    VALUE_FUZZ_CHECK(fields->AddKeyField(BString(L"OBJECTID").get()) == S_OK);
    VALUE_FUZZ_CHECK(fields->AddExcludeField(BString(L"Shape").get()) == S_OK);
    samples.push_back({IndexOf<kavo::GPFieldDomain>(), fields.query<IUnknown>()});

    auto features = New<kavo::GPFeatureClassDomain, IGPFeatureClassDomain>();
    VALUE_FUZZ_CHECK(features->AddGeometryType(4) == S_OK && features->AddFeatureType(1) == S_OK);
    VALUE_FUZZ_CHECK(features->SetFilterHasZs(VARIANT_TRUE, VARIANT_FALSE) == S_OK);
    samples.push_back({IndexOf<kavo::GPFeatureClassDomain>(), features.query<IUnknown>()});

    auto datasets = New<kavo::GPDatasetDomain, IGPDatasetDomain>();
    VALUE_FUZZ_CHECK(datasets->AddType(5) == S_OK && datasets->AddType(12) == S_OK);
    samples.push_back({IndexOf<kavo::GPDatasetDomain>(), datasets.query<IUnknown>()});

    auto workspaces = New<kavo::GPWorkspaceDomain, IGPWorkspaceDomain>();
    VALUE_FUZZ_CHECK(workspaces->AddType(1) == S_OK && workspaces->AddType(2) == S_OK);
    samples.push_back({IndexOf<kavo::GPWorkspaceDomain>(), workspaces.query<IUnknown>()});
    return samples;
}

// The domains' XML type names and the class identifiers their stored forms
// hold.
inline void AddDomainWords(fuzztarget::Seeds& seeds, fuzztarget::Text form)
{
    for (const DomainKind& kind : kKinds) {
        seeds.Words(form, {kind.identity->name});
        seeds.Word(*kind.identity->clsid);
    }
    for (const CLSID* clsid : {&kavo::CLSID_GPLong, &kavo::CLSID_GPString, &kavo::CLSID_GPDouble,
                               &kavo::CLSID_GPBoolean, &kavo::CLSID_GPTimeUnit})
        seeds.Word(*clsid);
}

} // namespace domainfuzzing
