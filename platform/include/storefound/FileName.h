// The name object of a plain file: its path, set and read back, and the
// same path as its name string (IName, elemfound/GPName.h).
//
// Slots (0-2 are IUnknown's): IFileName 3 put_Path, 4 get_Path.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_FileName = MakeGuid("{53DA75DF-D01A-11D2-9F27-00C04F6BC69E}");

struct IFileName : IUnknown {
    static constexpr IID iid = MakeGuid("{53DA75E0-D01A-11D2-9F27-00C04F6BC69E}");
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_Path(BSTR* path) = 0;

protected:
    ~IFileName() = default;
};
