// A selection of rows of one table or feature class: a search over the
// selected rows alone.
#pragma once

#include "com/unknown.h"

struct ICursor;
struct IQueryFilter;

struct ISelectionSet : IUnknown {
    static constexpr IID iid = MakeGuid("{BB91156C-2BD0-5759-959A-4029509D6A40}");
    // The selected rows the filter selects (all of them without one); a
    // feature class's cursor also answers IFeatureCursor.
    virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;

protected:
    ~ISelectionSet() = default;
};
