// The composite data type, which accepts a value of any one of its member
// data types, and its name object, which holds the members' names.
#pragma once

#include "com/unknown.h"

struct IGPDataType;
struct IGPDataTypeName;

inline constexpr CLSID CLSID_GPCompositeDataType = MakeGuid("{69E51B7D-0E6E-4EF6-8BE8-275EB9281E13}");
inline constexpr CLSID CLSID_GPCompositeDataTypeName = MakeGuid("{409F1684-A968-43ED-9C7A-747B6E66CADD}");

struct IGPCompositeDataType : IUnknown {
    static constexpr IID iid = MakeGuid("{161BA20A-15B0-4AF8-AA30-67653EEBE69E}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // Null, and S_OK, for an index outside the members.
    virtual HRESULT get_DataType(LONG index, IGPDataType** type) = 0;
    virtual HRESULT AddDataType(IGPDataType* type) = 0;
    // E_FAIL for an index outside the members.
    virtual HRESULT RemoveDataType(LONG index) = 0;

protected:
    ~IGPCompositeDataType() = default;
};

struct IGPCompositeDataTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{2CCCAF28-2929-4D92-A9DE-AC38EBF8B6F6}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // Null, and S_OK, for an index outside the members.
    virtual HRESULT get_DataTypeName(LONG index, IGPDataTypeName** name) = 0;
    virtual HRESULT AddDataTypeName(IGPDataTypeName* name) = 0;
    // E_FAIL for an index outside the members.
    virtual HRESULT RemoveDataTypeName(LONG index) = 0;

protected:
    ~IGPCompositeDataTypeName() = default;
};
