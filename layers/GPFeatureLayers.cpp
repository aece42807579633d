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

} // namespace composite_rules

} // namespace kavo
