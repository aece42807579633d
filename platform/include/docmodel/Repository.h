// The document-model repository of a project and the definitions it holds,
// as far as the values read them: a map definition's spatial reference.
// The host supplies the repository; the platform has none of its own.
#pragma once

#include "com/unknown.h"

struct ISpatialReference;

struct ICIMRepository : IUnknown {
    static constexpr IID iid = MakeGuid("{C8287683-C5ED-50EF-B88C-3FC15831D857}");
    // The definition at a document-model path (a map, a layer), or null
    // and S_FALSE when there is none.
    virtual HRESULT GetDefinition(BSTR path, IUnknown** definition) = 0;
    // The map engine's object for a path or a layer's name in the current
    // map (a layer as IMELayer), or null and S_FALSE.
    virtual HRESULT GetMapEngineObject(BSTR path, IUnknown** object) = 0;

protected:
    ~ICIMRepository() = default;
};

struct ICIMMapDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{66B5ED7E-F012-56F9-A7A9-B12BF4484EDD}");
    // The map's spatial reference, or null when it has none.
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~ICIMMapDefinition() = default;
};
