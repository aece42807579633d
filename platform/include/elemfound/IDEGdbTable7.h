// The data element core library's table element face that hands out the
// table's fields (slot 3).
#pragma once

#include "com/unknown.h"

struct IFields;

struct IDEGdbTable7 : IUnknown {
    static constexpr IID iid = MakeGuid("{FEEE5032-9696-5583-B856-28636E9A8AC9}");
    virtual HRESULT get_Fields(IFields** fields) = 0;

protected:
    ~IDEGdbTable7() = default;
};
