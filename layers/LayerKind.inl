// The template pair's bodies, included by LayerKind.h.
#pragma once

#include "elemfound/DataElement.h"
#include "toolrunner/GPDomain.h"

namespace kavo {

// --- LayerValue -------------------------------------------------------------------------

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
bool LayerValue<K, Own, Version...>::AcceptedVersion(SHORT version) noexcept
{
    if constexpr (K.stream == StreamRule::kSavedFromSixth)
        return version == 1;
    else if constexpr (K.stream == StreamRule::kLasDataset)
        return version == 1 || version == 2;
    else
        return version == 0 || version == 1;
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
SHORT LayerValue<K, Own, Version...>::SaveVersionFor(IStream* stream) noexcept
{
    if constexpr (K.stream == StreamRule::kSavedFromSixth)
        return OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSavedFromSixthTable);
    else if constexpr (K.stream == StreamRule::kLasDataset)
        return OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kLasDatasetTable);
    else
        return 1;
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerValue<K, Own, Version...>::Load(IStream* stream)
{
    if constexpr (K.stream == StreamRule::kBaseForm) {
        return GPLayerBase::Load(stream);
    } else {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = -1;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, version)) || !AcceptedVersion(version));
        RETURN_HR_IF(E_FAIL, FAILED(GPLayerBase::Load(stream)));
        return LoadComplete();
    }
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerValue<K, Own, Version...>::Save(IStream* stream, BOOL clearDirty)
{
    if constexpr (K.stream == StreamRule::kBaseForm) {
        return GPLayerBase::Save(stream, clearDirty);
    } else {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        const SHORT version = SaveVersionFor(stream);
        if (version < 0)
            return S_OK;
        RETURN_IF_FAILED(layer_rules::SaveVersionAndBase(*this, stream, version, clearDirty));
        return SaveComplete(clearDirty);
    }
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerValue<K, Own, Version...>::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    if constexpr (K.ownCopy)
        RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    return GPLayerBase::Serialize(data);
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerValue<K, Own, Version...>::Assign(IClone* source)
{
    if constexpr (K.ownCopy) {
        RETURN_HR_IF_NULL(E_POINTER, source);
        RETURN_HR_IF(E_INVALIDARG, !OfKind(source));
    }
    return GPLayerBase::Assign(source);
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerValue<K, Own, Version...>::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    if constexpr (K.ownCopy) {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        if (!OfKind(other))
            return S_OK;
    }
    return GPLayerBase::IsEqual(other, equal);
}

// --- LayerType --------------------------------------------------------------------------

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerType<K, Own, Version...>::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, other);
    const bool valid = QueryAs<Own>(other) || (K.elementType != GUID_NULL && layer_rules::Answers(other, K.elementType)) ||
                       QueryAs<IDELayerType>(other) ||
                       (K.acceptsSurfaceTypes && QueryAs<IGPElevationSurfaceLayerType>(other));
    return MakeDataTypeErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerType<K, Own, Version...>::Accepts(IGPValue* value, bool& valid)
{
    if constexpr (K.holder == HolderRule::kHolderFirst) {
        bool own = layer_rules::Answers(value, K.valueInterface);
        if (auto holder = QueryAs<IGPLayerHolder>(value)) {
            ComPtr<IGPLayer> held;
            RETURN_IF_FAILED(holder->get_Layer(held.put()));
            own = !held || layer_rules::Answers(held.get(), K.valueInterface);
        }
        valid = own || (K.elementValue != GUID_NULL && layer_rules::Answers(value, K.elementValue));
        return S_OK;
    }
    if (layer_rules::Answers(value, K.valueInterface)) {
        valid = true;
        return S_OK;
    }
    if (K.elementValue != GUID_NULL && layer_rules::Answers(value, K.elementValue)) {
        valid = layer_rules::MosaicKindPasses(value, K.mosaic);
        return S_OK;
    }
    valid = false;
    if (K.holder != HolderRule::kNone) {
        if (auto holder = QueryAs<IGPLayerHolder>(value)) {
            if constexpr (K.holder == HolderRule::kAcceptAny) {
                valid = true;
                return S_OK;
            }
            ComPtr<IGPLayer> held;
            const HRESULT asked = holder->get_Layer(held.put());
            if (K.holder == HolderRule::kAskHeldPassFailure && FAILED(asked))
                return asked;
            valid = !held || layer_rules::Answers(held.get(), K.valueInterface);
            return S_OK;
        }
    }
    if (K.surfaceType != 0) {
        if (auto surface = QueryAs<IGPElevationSurfaceLayer>(value)) {
            LONG type = -1;
            valid = SUCCEEDED(surface->get_SurfaceType(&type)) && type == K.surfaceType;
            return S_OK;
        }
    }
    if (K.graphicsDataset)
        valid = layer_rules::IsGraphicsDataset(value);
    return S_OK;
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerType<K, Own, Version...>::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    *message = nullptr;
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> unpacked;
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    bool valid = false;
    RETURN_IF_FAILED(Accepts(unpacked.get(), valid));
    if (!valid)
        return MakeValueErrorMessage(VARIANT_FALSE, value, message);
    if (domain)
        return domain->CheckValue(unpacked.get(), message);
    return MakeValueErrorMessage(VARIANT_TRUE, value, message);
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerType<K, Own, Version...>::get_OpenGxObjectFilters(IArray** filters)
{
    if constexpr (K.filters == FilterRule::kBaseFilters)
        return GPLayerTypeBase::get_OpenGxObjectFilters(filters);
    RETURN_IF_NULL_OUT(filters);
    *filters = nullptr;
    if constexpr (K.filters == FilterRule::kNoFilters)
        return S_OK;
    return layer_rules::FilterList(K.ownFilters, filters);
}

template <const LayerKind& K, class Own, template <const LayerKind&> class... Version>
HRESULT LayerType<K, Own, Version...>::get_SaveGxObjectFilters(IArray** filters)
{
    if constexpr (K.filters == FilterRule::kBaseFilters)
        return GPLayerTypeBase::get_SaveGxObjectFilters(filters);
    return get_OpenGxObjectFilters(filters);
}

} // namespace kavo
