// A value that stands for data by its name: the path text and the name
// text it was given. It also answers IName, whose Open gives the data.
#pragma once

#include "com/unknown.h"

struct INameValue : IUnknown {
    static constexpr IID iid = MakeGuid("{05FC30E9-3007-11D4-8140-00C04F686238}");
    virtual HRESULT get_PathText(BSTR* path) = 0;
    virtual HRESULT get_NameText(BSTR* name) = 0;

protected:
    ~INameValue() = default;
};
