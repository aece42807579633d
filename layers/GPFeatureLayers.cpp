#include "layers/GPFeatureLayers.h"

#include "layers/CompositeLayerKinds.h"

#include "elemfound/DataElement.h"
#include "elemfound/LayerElements.h"
#include "toolrunner/GeoprocessingUtil.h"

#include <vector>

namespace kavo {

namespace feature_rules {

// Own layers; the kind's elements (a feature class of the kind's feature
// type, or of 3D objects, ends the search either way); holders that hold
// none or a layer of the kind.
bool Accepts(const LayerKind& kind, IGPValue* value)
{
    if (layer_rules::Answers(value, kind.valueInterface))
        return true;
    if (kind.elementValue != GUID_NULL && layer_rules::Answers(value, kind.elementValue)) {
        if (kind.threeDObjects)
            return GeoprocessingUtil::Is3DObjectFeatureDataset(value);
        if (kind.featureType != 0) {
            auto featureClass = QueryAs<IDEGdbFeatureClass3>(value);
            LONG type = 0;
            return featureClass && SUCCEEDED(featureClass->get_FeatureType(&type)) && type == kind.featureType;
        }
        return true;
    }
    if (auto holder = QueryAs<IGPLayerHolder>(value)) {
        ComPtr<IGPLayer> held;
        holder->get_Layer(held.put());
        return !held || layer_rules::Answers(held.get(), kind.valueInterface);
    }
    return false;
}

} // namespace feature_rules

namespace composite_rules {

std::span<const CLSID> LayerClasses() noexcept
{
    static const std::vector<CLSID> classes = [] {
        std::vector<CLSID> all;
        for (const LayerKind* kind : kLayerKinds)
            all.push_back(*kind->value.clsid);
        for (const LayerKind* kind : kFeatureLayerKinds)
            all.push_back(*kind->value.clsid);
        for (const LayerKind* kind : kCompositeLayerKinds)
            all.push_back(*kind->value.clsid);
        return all;
    }();
    return classes;
}

namespace {
thread_local int g_nesting = 0;
} // namespace

NestingLevel::NestingLevel() noexcept { ++g_nesting; }
NestingLevel::~NestingLevel() { --g_nesting; }
bool NestingLevel::TooDeep() const noexcept { return g_nesting > kMaxLayerNesting; }

HRESULT SameChildren(IArray* own, IArray* other, bool& same)
{
    same = false;
    if (!own || !other) {
        same = !own && !other;
        return S_OK;
    }
    LONG count = 0;
    LONG otherCount = 0;
    RETURN_IF_FAILED(own->get_Count(&count));
    RETURN_IF_FAILED(other->get_Count(&otherCount));
    if (count != otherCount)
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> a;
        ComPtr<IUnknown> b;
        RETURN_IF_FAILED(own->get_Element(i, a.put()));
        RETURN_IF_FAILED(other->get_Element(i, b.put()));
        if (!a || !b) {
            if (a || b)
                return S_OK;
            continue;
        }
        auto clone = QueryAs<IClone>(a.get());
        auto otherClone = QueryAs<IClone>(b.get());
        VARIANT_BOOL equal = VARIANT_FALSE;
        if (!clone || !otherClone || FAILED(clone->IsEqual(otherClone.get(), &equal)) || !equal)
            return S_OK;
    }
    same = true;
    return S_OK;
}

HRESULT CopyChildren(IArray* children, ComPtr<IArray>& copy)
{
    copy.reset();
    if (!children)
        return S_OK;
    ComPtr<IArray> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, made));
    LONG count = 0;
    RETURN_IF_FAILED(children->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_IF_FAILED(children->get_Element(i, child.put()));
        auto clone = QueryAs<IClone>(child.get());
        ComPtr<IClone> copied;
        if (!clone || FAILED(clone->Clone(copied.put())) || !copied)
            continue;
        RETURN_IF_FAILED(made->Add(copied.get()));
    }
    copy = std::move(made);
    return S_OK;
}

HRESULT UnionOfExtents(IArray* children, IEnvelope** extent)
{
    CLEAR_OUT_OR_RETURN(extent);
    LONG count = 0;
    RETURN_IF_FAILED(children->get_Count(&count));
    ComPtr<IEnvelope> united;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_IF_FAILED(children->get_Element(i, child.put()));
        auto dataset = QueryAs<IDEGeoDataset>(child.get());
        ComPtr<IEnvelope> own;
        VARIANT_BOOL empty = VARIANT_TRUE;
        if (!dataset || FAILED(dataset->get_Extent(own.put())) || !own || FAILED(own->get_IsEmpty(&empty)) || empty)
            continue;
        if (united) {
            RETURN_IF_FAILED(united->Union(own.get()));
            continue;
        }
        // The first extent is copied, so that no child's envelope changes.
        auto clone = QueryAs<IClone>(own.get());
        ComPtr<IClone> copy;
        RETURN_HR_IF(E_FAIL, !clone || FAILED(clone->Clone(copy.put())));
        united = QueryAs<IEnvelope>(copy.get());
        RETURN_HR_IF_NULL(E_FAIL, united);
    }
    *extent = united.detach();
    return S_OK;
}

HRESULT FirstSpatialReference(IArray* children, ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    LONG count = 0;
    RETURN_IF_FAILED(children->get_Count(&count));
    if (count < 1)
        return S_OK;
    ComPtr<IUnknown> child;
    RETURN_IF_FAILED(children->get_Element(0, child.put()));
    auto dataset = QueryAs<IDEGeoDataset>(child.get());
    return dataset ? dataset->get_SpatialReference(spatialReference) : S_OK;
}

} // namespace composite_rules

} // namespace kavo
