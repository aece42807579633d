// The field info value: field by field, under which new name an input field
// reaches a tool's output, whether it is visible and with which split rule
// (0 NONE, any other value RATIO). Its data type's marker, and the object
// that carries one entry through XML.
//
// Positions run from 0 to count - 1; a position outside the entries gives
// E_FAIL and changes nothing. Getters give E_POINTER for a null out.
#pragma once

#include "com/unknown.h"

struct IDETable;

inline constexpr CLSID CLSID_GPFieldInfo = MakeGuid("{2ECE5CD7-8567-44C7-A6A3-C86FAF2B5550}");
inline constexpr CLSID CLSID_GPFieldInfoProperty = MakeGuid("{1D752F2C-4AED-48AA-BCC2-0E6449ECD806}");

struct IGPFieldInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{B4893C59-ECE5-4B2D-AB4A-540ABC813789}");
    // Rebuilds the entries from the table's fields, each new name made valid
    // for the workspace of target (a data element, may be null).
    virtual HRESULT InitFromTable(IDETable* table, IUnknown* target) = 0;
    // Adds the table's fields that have no entry and gives the others their
    // field's position as index; entries of vanished fields stay.
    virtual HRESULT UpdateFromTable(IDETable* table) = 0;
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT AddField(LONG index, BSTR fieldName, BSTR newName, VARIANT_BOOL visible, LONG splitRule) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_FieldName(LONG position, BSTR* name) = 0;
    virtual HRESULT get_FieldIndex(LONG position, LONG* index) = 0;
    virtual HRESULT get_HasError(LONG position, VARIANT_BOOL* hasError) = 0;
    virtual HRESULT get_NewFieldName(LONG position, BSTR* name) = 0;
    virtual HRESULT get_SplitRule(LONG position, LONG* splitRule) = 0;
    virtual HRESULT get_Visible(LONG position, VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_FieldName(LONG position, BSTR name) = 0;
    virtual HRESULT put_FieldIndex(LONG position, LONG index) = 0;
    virtual HRESULT put_HasError(LONG position, VARIANT_BOOL hasError) = 0;
    virtual HRESULT put_NewFieldName(LONG position, BSTR name) = 0;
    virtual HRESULT put_SplitRule(LONG position, LONG splitRule) = 0;
    virtual HRESULT put_Visible(LONG position, VARIANT_BOOL visible) = 0;
    virtual HRESULT RemoveField(LONG position) = 0;
    // The first entry of that field name, without regard to case; S_FALSE
    // and -1 when none.
    virtual HRESULT FindField(BSTR name, LONG* position) = 0;
    // The first entry of that new name, without regard to case; S_FALSE and
    // -1 when none.
    virtual HRESULT FindFieldByNewName(BSTR newName, LONG* position) = 0;
    // The first entry of that index; S_FALSE and -1 when none.
    virtual HRESULT FindFieldByIndex(LONG index, LONG* position) = 0;

protected:
    ~IGPFieldInfo() = default;
};

// Members kept for the callers that set them.
struct IGPFieldInfo2 : IUnknown {
    static constexpr IID iid = MakeGuid("{8C5EA59E-B50B-4898-8624-5EB777DBEC66}");
    virtual HRESULT get_ExtraValue(LONG position, LONG* value) = 0;
    virtual HRESULT put_ExtraValue(LONG position, LONG value) = 0;
    virtual HRESULT get_ExtraText(LONG position, BSTR* text) = 0;
    virtual HRESULT put_ExtraText(LONG position, BSTR text) = 0;
    virtual HRESULT GetRange(LONG position, LONG* first, LONG* second) = 0;
    virtual HRESULT SetRange(LONG position, LONG first, LONG second) = 0;

protected:
    ~IGPFieldInfo2() = default;
};

struct IGPFieldInfo3 : IUnknown {
    static constexpr IID iid = MakeGuid("{ECE4A21B-087A-4586-A554-13FAD0B6CCB3}");
    virtual HRESULT get_FieldAlias(LONG position, BSTR* alias) = 0;
    virtual HRESULT put_FieldAlias(LONG position, BSTR alias) = 0;

protected:
    ~IGPFieldInfo3() = default;
};

struct IGPFieldInfo4 : IUnknown {
    static constexpr IID iid = MakeGuid("{FD38C71B-3FC1-40A8-8213-164857BCDF45}");
    virtual HRESULT get_ExtraFlag(LONG position, VARIANT_BOOL* flag) = 0;
    virtual HRESULT put_ExtraFlag(LONG position, VARIANT_BOOL flag) = 0;

protected:
    ~IGPFieldInfo4() = default;
};

// Marks the field info data type; it has no operations.
struct IGPFieldInfoType : IUnknown {
    static constexpr IID iid = MakeGuid("{EBC60F4A-09E4-4C17-B162-F6AE1F3F2DD1}");

protected:
    ~IGPFieldInfoType() = default;
};

// One entry as the XML form carries it. Getters give E_POINTER for a null
// out; setters store as given.
struct IGPFieldInfoProperty : IUnknown {
    static constexpr IID iid = MakeGuid("{E623FED0-5721-4A2E-A8A9-804E724912F5}");
    virtual HRESULT get_Index(LONG* index) = 0;
    virtual HRESULT put_Index(LONG index) = 0;
    virtual HRESULT get_FieldName(BSTR* name) = 0;
    virtual HRESULT put_FieldName(BSTR name) = 0;
    virtual HRESULT get_NewFieldName(BSTR* name) = 0;
    virtual HRESULT put_NewFieldName(BSTR name) = 0;
    virtual HRESULT get_SplitRule(LONG* splitRule) = 0;
    virtual HRESULT put_SplitRule(LONG splitRule) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
    virtual HRESULT get_HasError(VARIANT_BOOL* hasError) = 0;
    virtual HRESULT put_HasError(VARIANT_BOOL hasError) = 0;

protected:
    ~IGPFieldInfoProperty() = default;
};

struct IGPFieldInfoProperty2 : IUnknown {
    static constexpr IID iid = MakeGuid("{8FB38849-B524-4E75-819C-80E6152B2B9F}");
    virtual HRESULT get_ExtraValue(LONG* value) = 0;
    virtual HRESULT put_ExtraValue(LONG value) = 0;
    virtual HRESULT get_ExtraText(BSTR* text) = 0;
    virtual HRESULT put_ExtraText(BSTR text) = 0;
    virtual HRESULT GetRange(LONG* first, LONG* second) = 0;
    virtual HRESULT SetRange(LONG first, LONG second) = 0;

protected:
    ~IGPFieldInfoProperty2() = default;
};

struct IGPFieldInfoProperty3 : IUnknown {
    static constexpr IID iid = MakeGuid("{E68C2D9F-3EB5-4855-A36F-AE254C2B377D}");
    virtual HRESULT get_FieldAlias(BSTR* alias) = 0;
    virtual HRESULT put_FieldAlias(BSTR alias) = 0;

protected:
    ~IGPFieldInfoProperty3() = default;
};
