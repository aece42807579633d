// The filters a domain or a data type offers the host's browse dialog.
#pragma once

#include "com/unknown.h"

struct IArray;

struct IGxFilterInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{691BE63C-024F-4958-8F9B-D8252342E915}");
    // The filters for opening: an array of filter identifiers (GPString
    // values) or of browse filter objects; null when there are none.
    virtual HRESULT get_OpenGxObjectFilters(IArray** filters) = 0;
    virtual HRESULT get_SaveGxObjectFilters(IArray** filters) = 0;

protected:
    ~IGxFilterInfo() = default;
};
