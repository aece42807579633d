// The layer values of the value fuzz targets: one kind per row of the layer
// kind table, each made by class identifier from the layer classes the run
// installs, and a starting value that holds a name, an element and an
// extent.
#pragma once

#include "com/activation.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPLayer.h"
#include "elemfound/LayerElements.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "layers/CompositeLayerKinds.h"
#include "layers/LayerClasses.h"
#include "layers/FeatureLayerKinds.h"
#include "layers/LayerKinds.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace layerfuzzing {

// The plain kinds, then the feature kinds, then the composite kinds.
inline constexpr int kPlainLayerKindCount = static_cast<int>(std::size(kavo::kLayerKinds));
inline constexpr int kFeatureLayerKindEnd = kPlainLayerKindCount + static_cast<int>(std::size(kavo::kFeatureLayerKinds));
inline constexpr int kLayerKindCount = kFeatureLayerKindEnd + static_cast<int>(std::size(kavo::kCompositeLayerKinds));

inline const kavo::LayerKind& LayerKindAt(int index)
{
    if (index < kPlainLayerKindCount)
        return *kavo::kLayerKinds[index];
    if (index < kFeatureLayerKindEnd)
        return *kavo::kFeatureLayerKinds[index - kPlainLayerKindCount];
    return *kavo::kCompositeLayerKinds[index - kFeatureLayerKindEnd];
}

inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "layer fuzzing: %s\n", what);
        std::abort();
    }
}

// The layer values and types as platform classes for the whole run, each
// also under its registered name as an XML type: the run registers no
// server, and a composite layer's XML names its children by type.
inline void InstallLayerClasses()
{
    static const bool installed = [] {
        for (const kavo::ClassMaker& maker : kavo::LayerClassMakers()) {
            IClassFactory* factory = maker.makeFactory();
            CoRegisterPlatformClass(*maker.identity->clsid, factory);
            factory->Release();
            RegisterXmlType(maker.identity->RegisteredName(), *maker.identity->clsid);
        }
        return true;
    }();
    (void)installed;
}

// A new, empty value of the kind.
inline ComPtr<IGPValue> NewLayer(const kavo::LayerKind& kind)
{
    InstallLayerClasses();
    ComPtr<IGPValue> value;
    Require(CoCreateInstance(*kind.value.clsid, nullptr, CLSCTX_INPROC_SERVER, IGPValue::iid, value.put_void()) ==
                S_OK,
            "a layer class is not made");
    return value;
}

// A new value of the kind holding a name, a display name, a layer ID, a
// feature class element (a raster dataset element for a raster kind) and an
// extent (the diagram layer's own, which it does not persist), and for the
// kinds with children nested children.
inline ComPtr<IGPValue> NewStartingLayer(const kavo::LayerKind& kind)
{
    ComPtr<IGPValue> value = NewLayer(kind);
    auto layer = QueryAs<IGPLayer>(value.get());
    ComPtr<IDataElement> element;
    ComPtr<IEnvelope> extent;
    Require(layer && layer->put_NameString(BString(L"old layer").get()) == S_OK &&
                layer->put_DisplayName(BString(L"Old Layer").get()) == S_OK && layer->put_LayerID(7) == S_OK,
            "a layer takes no name");
    const CLSID& elementClass = kind.elementValue == IDERasterDataset::iid ? CLSID_DERasterDataset : CLSID_DEFeatureClass;
    Require(OxCreateInstance(elementClass, element) == S_OK &&
                element->put_CatalogPath(BString(L"old.gpkg/parcels").get()) == S_OK &&
                layer->putref_DataElement(element.get()) == S_OK,
            "a layer takes no element");
    Require(OxCreateInstance(CLSID_Envelope, extent) == S_OK && extent->PutCoords(0, 0, 100, 50) == S_OK &&
                QueryAs<IDEGeoDataset>(value.get())->putref_Extent(extent.get()) == S_OK,
            "a layer takes no extent");
    // A layer that holds children holds a catalog layer holding a feature
    // layer.
    if (auto composite = QueryAs<IGPCompositeLayer>(value.get())) {
        ComPtr<IGPValue> inner = NewLayer(kavo::kGPCatalogLayerKind);
        ComPtr<IGPValue> leaf = NewLayer(kavo::kGPFeatureLayerKind);
        Require(QueryAs<IGPLayer>(leaf.get())->put_NameString(BString(L"leaf").get()) == S_OK &&
                    QueryAs<IGPCompositeLayer>(inner.get())->Add(QueryAs<IGPLayer>(leaf.get()).get()) == S_OK &&
                    composite->Add(QueryAs<IGPLayer>(inner.get()).get()) == S_OK,
                "a layer takes no children");
    }
    return value;
}

// The LAS dataset layer keeps the element it was last given, which no
// current stream or XML carries: its copies read back are compared by what
// they write again.
inline bool KeepsWhatItDoesNotWrite(const kavo::LayerKind& kind) { return &kind == &kavo::kGPLasDatasetLayerKind; }

// The catalog and subtype layers read no children from an empty value's
// XML (they keep the ones they hold): the XML copy of an empty one that
// holds children, at any depth, is read back without them.
inline bool SkipsChildrenWhenEmpty(IUnknown* layer)
{
    CLSID clsid{};
    const auto persist = QueryAs<IPersist>(layer);
    return persist && persist->GetClassID(&clsid) == S_OK &&
           (clsid == kavo::CLSID_GPCatalogLayer || clsid == kavo::CLSID_GPSubtypeLayer);
}

// The map-member composite layers pass a failing child's stream status on as
// it stands, not only E_FAIL.
inline bool PassesStreamCodesOn(const kavo::LayerKind& kind)
{
    return &kind == &kavo::kGPKnowledgeGraphLayerKind || &kind == &kavo::kGPTraceNetworkLayerKind ||
           &kind == &kavo::kGPUtilityNetworkLayerKind;
}

} // namespace layerfuzzing
