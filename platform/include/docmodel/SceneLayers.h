// The document model's scene layers as the utilities object gives
// them for a scene service layer value, and as layer building tells scene
// layers from others: the scene layer face, with the state flag the service
// reports, its layer type code and the object linked to it (a layer that
// keeps none answers E_NOTIMPL), and the scene service (point cloud) layer,
// which is only asked for.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

// The scene layer type codes.
enum kavoSceneLayerType : LONG {
    kavoSceneLayerTypeUnknown = 0,
    kavoSceneLayerTypeIntegratedMesh = 1,
    kavoSceneLayerTypePoint = 2,
    kavoSceneLayerType3DObject = 3,
    kavoSceneLayerTypePointCloud = 4,
};

// Methods are counted after IUnknown's three: the flag is the seventeenth,
// the type code the eighteenth, the linked object the twenty-second; the
// places between are kept.
struct ISceneLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{EAC4A608-5FD9-4828-82C8-972AC2BDCE50}");
    VELTRAXIS_RESERVED_SLOT(Method1)
    VELTRAXIS_RESERVED_SLOT(Method2)
    VELTRAXIS_RESERVED_SLOT(Method3)
    VELTRAXIS_RESERVED_SLOT(Method4)
    VELTRAXIS_RESERVED_SLOT(Method5)
    VELTRAXIS_RESERVED_SLOT(Method6)
    VELTRAXIS_RESERVED_SLOT(Method7)
    VELTRAXIS_RESERVED_SLOT(Method8)
    VELTRAXIS_RESERVED_SLOT(Method9)
    VELTRAXIS_RESERVED_SLOT(Method10)
    VELTRAXIS_RESERVED_SLOT(Method11)
    VELTRAXIS_RESERVED_SLOT(Method12)
    VELTRAXIS_RESERVED_SLOT(Method13)
    VELTRAXIS_RESERVED_SLOT(Method14)
    VELTRAXIS_RESERVED_SLOT(Method15)
    VELTRAXIS_RESERVED_SLOT(Method16)
    // The state flag the service reports: -1 set, 0 cleared.
    virtual HRESULT get_ServiceFlag(VARIANT_BOOL*) { return E_NOTIMPL; }
    // The layer's type, a kavoSceneLayerType code.
    virtual HRESULT get_SceneLayerType(LONG*) { return E_NOTIMPL; }
    VELTRAXIS_RESERVED_SLOT(Method19)
    VELTRAXIS_RESERVED_SLOT(Method20)
    VELTRAXIS_RESERVED_SLOT(Method21)
    // The object linked to the layer, or none.
    virtual HRESULT get_LinkedObject(IUnknown** linked)
    {
        if (linked)
            *linked = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~ISceneLayer() = default;
};

struct IPointCloudSceneLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{A63EF7D0-D6CD-46A6-959F-FF582DAAABBE}");

protected:
    ~IPointCloudSceneLayer() = default;
};
