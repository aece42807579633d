// The face of whatever lists its own data elements: a workspace (its own
// element, and the element of a name or dataset inside it) and the catalog
// path parsers (the element of a name a parser makes; they answer slot 3
// with E_NOTIMPL).
//
// Slots (0-2 are IUnknown's): 3 GetWorkspaceElement, 4 GetDataElements.
#pragma once

#include "com/unknown.h"
#include "elemfound/Forward.h"

struct IWorkspaceDataElements : IUnknown {
    static constexpr IID iid = MakeGuid("{94DDE7CE-AA25-4682-8290-F7DDFFEE5D98}");
    // The element of the object itself, filled as the options ask.
    virtual HRESULT GetWorkspaceElement(IDEBrowseOptions* options, IDataElement** element) = 0;
    // The data element of a name (or an opened dataset) inside it, filled
    // as the options ask; the out-value is cleared first.
    virtual HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) = 0;

protected:
    ~IWorkspaceDataElements() = default;
};

// An opened dataset that makes its own data element answers this face and
// gives the element through IDatasetComponent (storefound/DatasetComponent.h).
struct IOwnDataElementDataset : IUnknown {
    static constexpr IID iid = MakeGuid("{5299F003-FCA2-453D-AB8E-28B9AC6648B5}");

protected:
    ~IOwnDataElementDataset() = default;
};
