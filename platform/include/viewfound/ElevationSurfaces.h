// The elevation surfaces of a live map and their source layers: the map's
// face that gives its surfaces, the surface and source layer faces, and the
// mapping core's walks over them (ElevationSurfaceLayerUtil).
//
// A project map lists its surfaces under "elevationSurfaces"
// (docmodel/ProjectRepository.h); each surface is a container of source
// layers, named by IDataset::get_Name. A surface without a name holds its
// layers without a container.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "docmodel/ElevationSurfaceSetup.h"

struct IArray;
struct IDataset;

// A live map's faces for its third dimension: the third operation gives its
// elevation surfaces (IMEElevationSurface each), in order; a map without
// surfaces gives an empty array.
struct IMEMapSurfaces : IUnknown {
    static constexpr IID iid = MakeGuid("{2D70BCB1-8B9E-4DE1-9992-F3842975472E}");
    VELTRAXIS_RESERVED_SLOT(MapSurfaces3)
    VELTRAXIS_RESERVED_SLOT(MapSurfaces4)
    virtual HRESULT get_ElevationSurfaces(IArray** surfaces) = 0;

protected:
    ~IMEMapSurfaces() = default;
};

// An elevation surface: its source layers (IMEElevationSourceLayer each),
// in order, as a new array.
struct IMEElevationSurface : IUnknown {
    static constexpr IID iid = MakeGuid("{6AB67445-3323-5131-B7B9-5B37D09B23AF}");
    virtual HRESULT get_SourceLayers(IArray** layers) = 0;

protected:
    ~IMEElevationSurface() = default;
};

// A source layer of an elevation surface: its document-model definition,
// whose name is the layer's name and whose data connection is the layer's.
struct IMEElevationSourceLayer : IUnknown {
    static constexpr IID iid = MakeGuid("{CA2BA55D-113E-5498-8069-F89839658852}");
    virtual HRESULT get_Definition(IUnknown** definition) = 0;

protected:
    ~IMEElevationSourceLayer() = default;
};

namespace ElevationSurfaceLayerUtil {

// The source layers of all the surfaces, surface by surface, as a new
// array; elements that are no surface are passed over. E_POINTER for a null
// out (set to null first); an empty array for null surfaces.
HRESULT GetAllElevationSourceLayers(IArray* surfaces, IArray** layers);

// The surface among the surfaces that holds the layer (the same object),
// as its container: S_OK with it; S_FALSE and null when no surface holds it
// or the one that does has no name. E_POINTER for a null out (set to null
// first).
HRESULT FindElevationSourceLayerContainer(IArray* surfaces, IUnknown* layer, IDataset** container);

} // namespace ElevationSurfaceLayerUtil
