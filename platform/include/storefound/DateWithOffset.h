// The geodatabase's timestamp with offset: a date and time as a variant
// time, read as the wall-clock time at its offset, and the offset from UTC
// in minutes (east positive). Rows hold the values of timestamp-with-offset
// fields as these objects.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_DateWithOffset = MakeGuid("{6EE80AAC-AA85-4A29-BF7A-CB6702D648F7}");

struct IDateWithOffset : IUnknown {
    static constexpr IID iid = MakeGuid("{81DD4902-9973-4EEB-B9CB-F0F4D60D1698}");
    virtual HRESULT get_Date(double* date) = 0;
    virtual HRESULT put_Date(double date) = 0;
    virtual HRESULT get_Offset(SHORT* minutes) = 0;
    virtual HRESULT put_Offset(SHORT minutes) = 0;

protected:
    ~IDateWithOffset() = default;
};
