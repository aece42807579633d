// The "Any value" data type's marker and the diagnostic test object's
// interface.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ValueInterfaces.h"

struct IArray;

VELTRAXIS_MARKER_INTERFACE(IGPType, "{EE1EC477-26C6-449D-9A95-C5F7CEF61BA6}")

struct IGPTest : IUnknown {
    static constexpr IID iid = MakeGuid("{029325C4-ED3B-4F7E-A172-1984A828C90B}");
    // The application host's item, or null when there is no host or it has
    // none; S_OK.
    virtual HRESULT QueryHostItem(IUnknown** item) = 0;
    // The items that the members of the function factories' category list,
    // in one array; null when there are none.
    virtual HRESULT CollectCategoryItems(IArray** items) = 0;

protected:
    ~IGPTest() = default;
};
