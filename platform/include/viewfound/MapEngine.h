// The mapping core library's map engine objects and its scope for
// geographic transformations, as far as the extent value uses them.
#pragma once

#include "com/unknown.h"

struct IEnvelope;
struct ISpatialReference;

// A layer of the map engine.
struct IMELayer : IUnknown {
    static constexpr IID iid = MakeGuid("{7741C50D-7600-5DF2-9FD2-6A2E6B13DE27}");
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
