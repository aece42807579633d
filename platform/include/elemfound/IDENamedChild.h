// A child of a table's data element that stands for one of the table's
// fields (so that the field is no field of its own to a tool): it carries
// two names, either of which may be the field's.
#pragma once

#include "com/unknown.h"

struct IDENamedChild : IUnknown {
    static constexpr IID iid = MakeGuid("{4494C7C5-4F45-4970-A4FD-8E611508B8AC}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_AliasName(BSTR* name) = 0;

protected:
    ~IDENamedChild() = default;
};
