// The raster core library's process-wide settings: a 32-bit number and a
// 16-bit flag that every settings object reads and writes alike, from any
// thread. What they tune lies with the raster drivers; both start at 0.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_RasterSettings = MakeGuid("{EB0D0573-C109-11D2-9F43-00C04F8ED21A}");

struct IRasterSettings : IUnknown {
    static constexpr IID iid = MakeGuid("{BCBED4B5-354F-4B65-811E-91D322B2EDE7}");
    virtual HRESULT get_Number(LONG* number) = 0;
    virtual HRESULT put_Number(LONG number) = 0;
    virtual HRESULT get_Flag(VARIANT_BOOL* flag) = 0;
    virtual HRESULT put_Flag(VARIANT_BOOL flag) = 0;

protected:
    ~IRasterSettings() = default;
};
