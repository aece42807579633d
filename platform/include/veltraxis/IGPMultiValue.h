// The multivalue: a list of values of one data type, its data type and the
// name object that stores that type.
#pragma once

#include "com/unknown.h"

struct IEnumGPValue;
struct IGPDataType;
struct IGPDataTypeName;
struct IGPValue;

struct IGPMultiValue : IUnknown {
    static constexpr IID iid = MakeGuid("{F38C53BD-E600-463C-8440-00EB607F526F}");
    // The member at index with a reference added (null for a null member).
    virtual HRESULT get_Value(LONG index, IGPValue** value) = 0;
    // A new enumerator over the members; null and S_OK for an empty list.
    virtual HRESULT GetValues(IEnumGPValue** values) = 0;
    virtual HRESULT putref_MemberDataType(IGPDataType* type) = 0;
    virtual HRESULT get_MemberDataType(IGPDataType** type) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT AddValue(IGPValue* value) = 0;
    // Inserts before index; a negative index appends.
    virtual HRESULT InsertValue(LONG index, IGPValue* value) = 0;
    // Removes the first member that is this very object.
    virtual HRESULT RemoveValue(IGPValue* value) = 0;
    virtual HRESULT Remove(LONG index) = 0;
    virtual HRESULT ReplaceValue(LONG index, IGPValue* value) = 0;

protected:
    ~IGPMultiValue() = default;
};

struct IGPMultiValueType : IUnknown {
    static constexpr IID iid = MakeGuid("{A8506F48-20D0-4C06-8E77-628A522C9239}");
    virtual HRESULT putref_MemberDataType(IGPDataType* type) = 0;
    virtual HRESULT get_MemberDataType(IGPDataType** type) = 0;

protected:
    ~IGPMultiValueType() = default;
};

struct IGPMultiValueDataTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{831A514C-6083-404A-8C74-37C9D047ECA8}");
    // The member data type's name object; null and S_OK when none is held.
    virtual HRESULT get_MemberDataTypeName(IGPDataTypeName** name) = 0;
    virtual HRESULT putref_MemberDataTypeName(IGPDataTypeName* name) = 0;

protected:
    ~IGPMultiValueDataTypeName() = default;
};
