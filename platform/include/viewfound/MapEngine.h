// The mapping core library's map engine objects and its scope for
// geographic transformations, as far as the extent value uses them.
#pragma once

#include "com/unknown.h"

struct ICIMDefinition;
struct IEnvelope;
struct ISpatialReference;

// A layer of the map engine.
struct IMELayer : IUnknown {
    static constexpr IID iid = MakeGuid("{5979B91D-9EBA-40AC-8E97-5E26BAEB4C40}");
    // The layer's document-model definition; null when it has none.
    virtual HRESULT get_Definition(ICIMDefinition** definition) = 0;
    // A text that locates the layer in its map.
    virtual HRESULT get_LayerPath(BSTR* path) = 0;
    virtual HRESULT get_LayerID(LONG* id) = 0;
    // The layer's extent in its own spatial reference; null when it has none.
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;

protected:
    ~IMELayer() = default;
};

// While it lives, projections into the spatial reference may use the
// geographic transformations of the map definition. The geometry stand-in
// lets PROJ choose the transformation itself, so this scope only marks the
// span in which such projections happen.
class AutoInstallGeoTransformationsBase {
public:
    AutoInstallGeoTransformationsBase(IUnknown* mapDefinition, ISpatialReference* spatialReference,
                                      IUnknown* transformation, IUnknown* list) noexcept
    {
        (void)mapDefinition;
        (void)spatialReference;
        (void)transformation;
        (void)list;
    }
    AutoInstallGeoTransformationsBase(const AutoInstallGeoTransformationsBase&) = delete;
    AutoInstallGeoTransformationsBase& operator=(const AutoInstallGeoTransformationsBase&) = delete;
};
