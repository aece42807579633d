// The scene service layer domains: the layer domain narrows a parameter to
// scene service layers of listed layer types and of accepted service flag
// states; the sublayer domain takes scene service layers alone.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPValue;

inline constexpr CLSID CLSID_GPSceneServiceLayerDomain = MakeGuid("{D1AC97A5-98D4-453E-82E9-7E2533FA0E65}");
inline constexpr CLSID CLSID_GPSceneServiceSubLayerDomain = MakeGuid("{D2D4C366-90C5-4A06-A299-7CAED10EA1AF}");

struct IGPSceneServiceLayerDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{CFFC42E8-7FFA-40FB-82A7-2B4C361B53E4}");
    virtual HRESULT get_LayerTypeCount(LONG* count) = 0;
    virtual HRESULT get_LayerType(LONG index, LONG* type) = 0;
    virtual HRESULT AddLayerType(LONG type) = 0;
    virtual HRESULT RemoveLayerType(LONG type) = 0;
    virtual HRESULT GetFeatureClasses(IGPValue* value, IArray** featureClasses) = 0;
    virtual HRESULT get_AcceptWhenCleared(VARIANT_BOOL* accept) = 0;
    virtual HRESULT put_AcceptWhenCleared(VARIANT_BOOL accept) = 0;
    virtual HRESULT get_RequireLinkedObject(VARIANT_BOOL* require) = 0;
    virtual HRESULT put_RequireLinkedObject(VARIANT_BOOL require) = 0;
    virtual HRESULT get_AcceptWhenSet(VARIANT_BOOL* accept) = 0;
    virtual HRESULT put_AcceptWhenSet(VARIANT_BOOL accept) = 0;

protected:
    ~IGPSceneServiceLayerDomain() = default;
};

struct IGPSceneServiceSubLayerDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{2F6CAECC-75C0-42CE-85DC-1FC8A134CB93}");

protected:
    ~IGPSceneServiceSubLayerDomain() = default;
};
