// The catalog path parsers' second face: the data elements of the names a
// parser makes.
//
// Slots (0-2 are IUnknown's): 3 ReservedDataElementsCall, 4 GetDataElements.
#pragma once

#include "com/unknown.h"
#include "elemfound/Forward.h"

struct IWorkspaceDataElements : IUnknown {
    static constexpr IID iid = MakeGuid("{94DDE7CE-AA25-4682-8290-F7DDFFEE5D98}");
    // Kept for the slot's place; no parser supports it.
    virtual HRESULT ReservedDataElementsCall(IUnknown* reserved) = 0;
    // The data element of a name the parser makes, filled as the options
    // ask; the out-value is cleared first.
    virtual HRESULT GetDataElements(IUnknown* name, IDEBrowseOptions* options, IDataElement** element) = 0;

protected:
    ~IWorkspaceDataElements() = default;
};
