// A raster carried by value with how it is drawn: the raster data face
// (veltraxis/IGPRasterData.h) and the layer description. The raster data
// layer's value and data type markers name the kind.
#pragma once

#include "veltraxis/ValueInterfaces.h"

// The description of how a layer value is drawn: a document-model object,
// or the older drawing description. The feature set's names of the three
// operations stand beside their own.
struct IGPLayerDescription : IUnknown {
    static constexpr IID iid = MakeGuid("{36C58BCC-44B2-443F-80DB-A6BE31F31E41}");
    virtual HRESULT get_LayerDescription(IUnknown** description) = 0;
    // A map engine layer stores its definition in its place.
    virtual HRESULT putref_LayerDescription(IUnknown* description) = 0;
    // The out-argument is cleared first.
    virtual HRESULT GetLayerDescription(IUnknown** description) = 0;

    HRESULT get_LayerDrawingDescription(IUnknown** description) { return get_LayerDescription(description); }
    HRESULT putref_LayerDrawingDescription(IUnknown* description) { return putref_LayerDescription(description); }
    HRESULT GetLayerDrawingDescription(IUnknown** description) { return GetLayerDescription(description); }

protected:
    ~IGPLayerDescription() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPRasterDataLayer, "{364EBA4A-5A84-4011-BF6B-B92364A43989}")
VELTRAXIS_MARKER_INTERFACE(IGPRasterDataLayerType, "{50F2D5BD-C4AF-4ED8-B306-939AF734C522}")
