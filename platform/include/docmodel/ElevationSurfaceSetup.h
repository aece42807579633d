// The elevation surfaces of a project map, as the map engine makes them
// for the document model: a surface is made by class and set up once with
// its name and the definitions of its source layers. The mapping core
// library registers the class (viewfound/ElevationSurfaces.h).
#pragma once

#include "com/unknown.h"

struct IArray;

inline constexpr CLSID CLSID_MEElevationSurface = MakeGuid("{C8EC0B54-833F-56A7-8AD4-536D4397C167}");

struct IMEElevationSurfaceSetup : IUnknown {
    static constexpr IID iid = MakeGuid("{922EA436-7479-51F6-8CCF-682EE77FC575}");
    // Once, before use: the surface's name (empty: a surface that contains
    // its layers under no name) and the definitions of its source layers
    // (ICIMDefinition each), in order. E_INVALIDARG for a second setup or a
    // definition that is none.
    virtual HRESULT Setup(BSTR name, IArray* definitions) = 0;

protected:
    ~IMEElevationSurfaceSetup() = default;
};
