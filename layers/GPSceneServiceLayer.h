// The scene service layer value and its data type: a feature layer kind
// with a stream form of its own (nothing for the five oldest documents) and
// document-version support.
#pragma once

#include "layers/FeatureLayerKinds.h"

namespace kavo {

class GPSceneServiceLayer final : public FeatureLayerValue<kGPSceneServiceLayerKind, IGPSceneServiceLayer>,
                                  public LayerVersionSupportGEN<kGPSceneServiceLayerKind> {
    KAVO_INTERFACES(GPSceneServiceLayer, IGPSceneServiceLayer, IGPLayer, IGPLayer2, IDEGeoDataset, IGPValue,
                    IGPDescribe, IXMLSerialize, IClone, AnswerAs<IPersist, IPersistStream>, IPersistStream,
                    IGPValueExpression, IDocumentVersionSupportGEN, IGPFeatureLayer, IGPTableView, IGPTableView2,
                    IGPTableViewImpl, IGPFeatureLayerFill)

public:
    using FeatureLayerValue::FeatureLayerValue;

    // Version 1 and the feature layer part; a stream of any other version
    // is refused.
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    // The feature layer part; its failure is the answer.
    HRESULT Deserialize(IXMLSerializeData* data) override;
    // Only between scene service layers.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

private:
    ~GPSceneServiceLayer() override = default;
};

using GPSceneServiceLayerType = FeatureLayerType<kGPSceneServiceLayerKind, IGPSceneServiceLayerType>;

} // namespace kavo
