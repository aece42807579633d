// The utilities object's own document-model repository, as the expression
// types ask it about map layers, and the kind of data connection whose
// layers without a map layer identifier are described by their data
// source; a project's repository also lists its items.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IEnumCIMProjectItem;

struct IVirtualCIMRepository : IUnknown {
    static constexpr IID iid = MakeGuid("{562340A6-B6C5-48A3-B912-0534FB661325}");
    // A text for the map layer of that identifier: S_OK with the text when
    // the repository knows the layer, else S_FALSE and an empty text.
    virtual HRESULT GetLayerText(LONG layerId, BSTR* text) = 0;
    // The project items of a kind (26 maps, 31 layouts, 40 reports), from
    // the first; a repository that holds no project answers E_NOTIMPL.
    virtual HRESULT GetItems(LONG, IEnumCIMProjectItem** items)
    {
        if (items)
            *items = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IVirtualCIMRepository() = default;
};

// Only asked for.
VELTRAXIS_MARKER_INTERFACE(ICIMSourceDataConnection, "{4749D2F3-3D2D-42A1-A24D-2329F151533F}")
