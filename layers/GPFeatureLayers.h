// The feature layer values and data types: the plain feature kinds as
// leaves of the template pair, and the catalog and subtype layers, which
// also hold child layers.
#pragma once

#include "layers/FeatureLayerKinds.h"
#include "toolrunner/GPCompositeLayerBase.h"

namespace kavo {

using GPFeatureLayer = FeatureLayerValue<kGPFeatureLayerKind, IGPFeatureLayer>;
using GPFeatureLayerType = FeatureLayerType<kGPFeatureLayerKind, IGPFeatureLayerType>;
using GP3DObjectFeatureLayer = FeatureLayerValue<kGP3DObjectFeatureLayerKind, IGP3DObjectFeatureLayer>;
using GP3DObjectFeatureLayerType = FeatureLayerType<kGP3DObjectFeatureLayerKind, IGP3DObjectFeatureLayerType>;
using GPAnnotationLayer = FeatureLayerValue<kGPAnnotationLayerKind, IGPAnnotationLayer>;
using GPAnnotationLayerType = FeatureLayerType<kGPAnnotationLayerKind, IGPAnnotationLayerType>;
using GPDimensionLayer = FeatureLayerValue<kGPDimensionLayerKind, IGPDimensionLayer>;
using GPDimensionLayerType = FeatureLayerType<kGPDimensionLayerKind, IGPDimensionLayerType>;
using GPOrientedImageryLayer = FeatureLayerValue<kGPOrientedImageryLayerKind, IGPOrientedImageryLayer>;
using GPOrientedImageryLayerType = FeatureLayerType<kGPOrientedImageryLayerKind, IGPOrientedImageryLayerType>;
using GPRasterCatalogLayer = FeatureLayerValue<kGPRasterCatalogLayerKind, IGPRasterCatalogLayer>;
using GPRasterCatalogLayerType = FeatureLayerType<kGPRasterCatalogLayerKind, IGPRasterCatalogLayerType>;
using GPCatalogLayerType = FeatureLayerType<kGPCatalogLayerKind, IGPCatalogLayerType, IGPCompositeLayerType>;
using GPSubtypeLayerType = FeatureLayerType<kGPSubtypeLayerKind, IGPSubtypeLayerType, IGPCompositeLayerType>;

// Where a composite kind departs from the others.
struct CompositeRules {
    // The answer to a null stream, and to a null source or other object of
    // Assign, IsEqual and IsIdentical.
    HRESULT nullArgument = E_POINTER;
    // A failing stream call's own code is the answer; otherwise E_FAIL.
    bool passStreamCodes = false;
    // Assign and IsEqual take the leaf's checks and the layer base's part
    // only: the children are neither copied nor compared.
    bool layerBaseCopy = false;
};
inline constexpr CompositeRules kCompositeRules{};

// A layer that holds child layers, over the leaf value Value and the
// composite layer base. Stream form: a 16-bit version (1), then
// - ChildrenFirst (the catalog and subtype layers): the base's child part
//   (only the layer classes are read back), then the feature layer part;
// - otherwise: the layer base's part, then the child part.
// XML: the leaf's part, then the base's "Layers". A load that fails leaves
// no children.
template <class Value, bool EmptyClearsChildren, bool ChildrenFirst, const CompositeRules& Rules = kCompositeRules>
class CompositeLayer final : public Value, public GPCompositeLayerBase {
public:
    using Value::Value;

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return Unknown::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return Unknown::AddRef(); }
    ULONG Release() override { return Unknown::Release(); }
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && riid == IGPCompositeLayer::iid) {
            *ppv = static_cast<IGPCompositeLayer*>(this);
            Unknown::AddRef();
            return S_OK;
        }
        return Value::InternalQueryInterface(riid, ppv);
    }

    HRESULT Empty() override;
    HRESULT Describe(BSTR name, VARIANT* value) override;
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IDEGeoDataset: the layer's own extent and spatial reference (its
    // element's among them), else the children's.
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;

private:
    ~CompositeLayer() override = default;
    void ChildrenChanged() noexcept override { this->SetModified(); }
    HRESULT LoadParts(IStream* stream);
    // A failing stream call's answer, by the kind's rule.
    static HRESULT StreamFailure(HRESULT hr) noexcept { return Rules.passStreamCodes ? hr : E_FAIL; }
};

using GPCatalogLayer = CompositeLayer<FeatureLayerValue<kGPCatalogLayerKind, IGPCatalogLayer>, false, true>;
using GPSubtypeLayer = CompositeLayer<FeatureLayerValue<kGPSubtypeLayerKind, IGPSubtypeLayer>, true, true>;

namespace composite_rules {
// The value classes that stored child layers are read back as.
std::span<const CLSID> LayerClasses() noexcept;
} // namespace composite_rules

} // namespace kavo

#include "layers/GPFeatureLayers.inl"
