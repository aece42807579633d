// The faces through which a geodatabase container opens one of its tables
// or feature classes by name, in the order a caller tries them: with an
// option (0: as stored), without one, and the plain table opening.
#pragma once

#include "com/unknown.h"

struct IDatasetOpenByNameWithOption : IUnknown {
    static constexpr IID iid = MakeGuid("{C6288FA9-71CE-11D3-80E5-00C04F686238}");
    virtual HRESULT OpenByName(BSTR name, LONG option, IUnknown** dataset) = 0;

protected:
    ~IDatasetOpenByNameWithOption() = default;
};

struct IDatasetOpenByName : IUnknown {
    static constexpr IID iid = MakeGuid("{BCA129D0-6171-48A3-AD5B-62A9F88BAB98}");
    virtual HRESULT OpenByName(BSTR name, IUnknown** dataset) = 0;

protected:
    ~IDatasetOpenByName() = default;
};

struct ITableOpenByName : IUnknown {
    static constexpr IID iid = MakeGuid("{3B439634-CFC3-11D1-AEAD-0000F80372B4}");
    virtual HRESULT OpenByName(BSTR name, IUnknown** table) = 0;

protected:
    ~ITableOpenByName() = default;
};
