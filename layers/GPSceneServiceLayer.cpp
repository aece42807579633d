/*
 * Wraps the shared feature layer code with a version number in the stream and a check that copies
 * and comparisons stay between scene service layers. Load and Save both handle the version first,
 * then the feature layer part, then a completing call.
 */
#include "layers/GPSceneServiceLayer.h"

namespace kavo {

HRESULT GPSceneServiceLayer::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = -1;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || version != 1);
    RETURN_FAIL_IF_FAILED(GPFeatureLayerBase::Load(stream));
    return LoadComplete();
}

HRESULT GPSceneServiceLayer::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // A negative version means the target document has no form for this layer: nothing is written,
    // not even a version, and the save still succeeds.
    const SHORT version = OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSavedFromSixthTable);
    if (version < 0)
        return S_OK;
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, version));
    RETURN_FAIL_IF_FAILED(GPFeatureLayerBase::Save(stream, clearDirty));
    return SaveComplete(clearDirty);
}

HRESULT GPSceneServiceLayer::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return GPFeatureLayerBase::Deserialize(data);
}

HRESULT GPSceneServiceLayer::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    RETURN_HR_IF(E_INVALIDARG, !QueryAs<IGPSceneServiceLayer>(source));
    return GPFeatureLayerBase::Assign(source);
}

HRESULT GPSceneServiceLayer::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    RETURN_HR_IF_NULL(E_POINTER, other);
    if (!QueryAs<IGPSceneServiceLayer>(other))
        return S_OK;
    return GPFeatureLayerBase::IsEqual(other, equal);
}

} // namespace kavo
