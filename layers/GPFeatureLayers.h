// The feature layer values and data types: the plain feature kinds as
// leaves of the template pair, and the catalog and subtype layers, which
// also hold child layers.
#pragma once

#include "layers/FeatureLayerKinds.h"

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

// The deepest nesting of child layers a stored catalog or subtype layer may
// carry.
inline constexpr int kMaxLayerNesting = 64;

// A layer that holds child layers, in a list made with the first child,
// over the leaf value Value. Stream form: a 16-bit version (1), then
// - ChildrenFirst (the catalog and subtype layers): the child count (32-bit),
//   each child as an object (only the layer classes are read back), then the
//   feature layer part;
// - otherwise: the layer base's part, then the count and the children.
// XML: the leaf's part, then the children as "Layers" (an array of
// "GPLayer" items), left out when there are none. A load that fails leaves
// no children.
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

template <class Value, bool EmptyClearsChildren, bool ChildrenFirst, const CompositeRules& Rules = kCompositeRules>
class CompositeLayer final : public Value, public IGPCompositeLayer {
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

    // IGPCompositeLayer
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Layer(LONG index, IGPLayer** layer) override;
    HRESULT Add(IGPLayer* layer) override;
    HRESULT Remove(LONG index) override;
    HRESULT Clear() override;
    HRESULT get_Children(IArray** children) override;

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
    // element's among them), else the union of the children's extents and
    // the first child's spatial reference.
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;

private:
    ~CompositeLayer() override = default;
    HRESULT LoadParts(IStream* stream);
    HRESULT ReadChildren(IStream* stream);
    HRESULT WriteChildren(IStream* stream, BOOL clearDirty);
    // A failing stream call's answer, by the kind's rule.
    static HRESULT StreamFailure(HRESULT hr) noexcept { return Rules.passStreamCodes ? hr : E_FAIL; }

    ComPtr<IArray> children_;
};

using GPCatalogLayer = CompositeLayer<FeatureLayerValue<kGPCatalogLayerKind, IGPCatalogLayer>, false, true>;
using GPSubtypeLayer = CompositeLayer<FeatureLayerValue<kGPSubtypeLayerKind, IGPSubtypeLayer>, true, true>;

namespace composite_rules {
// The value classes that stored child layers are read back as.
std::span<const CLSID> LayerClasses() noexcept;
// Counts the nesting of the loads and reads under way on this thread; a
// level past the limit is refused.
class NestingLevel {
public:
    NestingLevel() noexcept;
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool TooDeep() const noexcept;
};
// Both lists as get_Children gives them (none below one child): none and
// none are equal; else as many children, each equal by IClone in order.
HRESULT SameChildren(IArray* own, IArray* other, bool& same);
// A new list of copies of the children (one that cannot be copied is
// skipped); none for none.
HRESULT CopyChildren(IArray* children, ComPtr<IArray>& copy);
// The union of the children's extents (children without one are passed
// over), as a new envelope; none when no child has one.
HRESULT UnionOfExtents(IArray* children, IEnvelope** extent);
// The first child's spatial reference; none without children.
HRESULT FirstSpatialReference(IArray* children, ISpatialReference** spatialReference);
} // namespace composite_rules

} // namespace kavo

#include "layers/GPFeatureLayers.inl"
