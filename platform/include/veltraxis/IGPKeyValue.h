// The key-value list: named entries, each a key with a value of the data
// type the list's data type declares for it; the data type with its
// declared keys (their data types and required flags); the name object that
// stores such a type; and the pair objects of their XML forms. Positions
// count from 0 in declaration order; keys compare exactly. Identifiers are
// the project's name-based ones.
#pragma once

#include "com/unknown.h"

struct IGPDataType;
struct IGPDataTypeName;
struct IGPValue;
struct IStringArray;

struct IGPKeyValueType : IUnknown {
    static constexpr IID iid = MakeGuid("{425B4E87-89AC-5887-8603-320FBD02A005}");
    // A new string list of the declared keys, in order.
    virtual HRESULT get_Keys(IStringArray** keys) = 0;
    // Any nonzero flag declares the key required.
    virtual HRESULT AddKey(BSTR key, IGPDataType* type, VARIANT_BOOL required) = 0;
    virtual HRESULT HasKey(BSTR key, VARIANT_BOOL* declared) = 0;
    virtual HRESULT RemoveKey(BSTR key) = 0;
    virtual HRESULT RemoveAllKeys() = 0;
    virtual HRESULT GetKeyDataType(BSTR key, IGPDataType** type) = 0;
    virtual HRESULT SetKeyDataType(BSTR key, IGPDataType* type) = 0;
    virtual HRESULT IsKeyRequired(BSTR key, VARIANT_BOOL* required) = 0;
    // Only VARIANT_TRUE makes the key required; any other value clears it.
    virtual HRESULT SetKeyRequired(BSTR key, VARIANT_BOOL required) = 0;

protected:
    ~IGPKeyValueType() = default;
};

struct IGPKeyValueTypeIndex : IUnknown {
    static constexpr IID iid = MakeGuid("{6D904300-21F4-5E95-902E-DF58AA0C946A}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Key(LONG index, BSTR* key) = 0;
    virtual HRESULT get_KeyIndex(BSTR key, LONG* index) = 0;
    virtual HRESULT RemoveKeyAt(LONG index) = 0;
    virtual HRESULT get_KeyDataType(LONG index, IGPDataType** type) = 0;
    virtual HRESULT putref_KeyDataType(LONG index, IGPDataType* type) = 0;
    virtual HRESULT get_KeyRequired(LONG index, VARIANT_BOOL* required) = 0;
    // Only VARIANT_TRUE makes the key required.
    virtual HRESULT put_KeyRequired(LONG index, VARIANT_BOOL required) = 0;

protected:
    ~IGPKeyValueTypeIndex() = default;
};

struct IGPKeyValue : IUnknown {
    static constexpr IID iid = MakeGuid("{1D2AF7A0-AA60-5CD8-8329-B79CBA8BD3D0}");
    virtual HRESULT get_Keys(IStringArray** keys) = 0;
    // Declares the key and stores the value (null allowed); with no data
    // type the value's own is declared.
    virtual HRESULT AddKey(BSTR key, IGPDataType* type, VARIANT_BOOL required, IGPValue* value) = 0;
    // Declares every key of a key-value type, without values.
    virtual HRESULT AddKeysFromType(IUnknown* type) = 0;
    virtual HRESULT HasKey(BSTR key, VARIANT_BOOL* declared) = 0;
    // Whether the key holds a value (a null entry is not set).
    virtual HRESULT IsKeySet(BSTR key, VARIANT_BOOL* set) = 0;
    virtual HRESULT RemoveKey(BSTR key) = 0;
    virtual HRESULT RemoveAll() = 0;
    // Releases every value; the keys stay declared.
    virtual HRESULT ClearValues() = 0;
    virtual HRESULT GetValue(BSTR key, IGPValue** value) = 0;
    virtual HRESULT SetValue(BSTR key, IGPValue* value) = 0;
    virtual HRESULT GetKeyDataType(BSTR key, IGPDataType** type) = 0;
    virtual HRESULT IsKeyRequired(BSTR key, VARIANT_BOOL* required) = 0;
    // New lists of the keys that hold a value, and of those whose value is
    // not empty, in declaration order.
    virtual HRESULT get_SetKeys(IStringArray** keys) = 0;
    virtual HRESULT get_NonEmptyKeys(IStringArray** keys) = 0;

protected:
    ~IGPKeyValue() = default;
};

struct IGPKeyValueIndex : IUnknown {
    static constexpr IID iid = MakeGuid("{11FE0655-48F5-5ECD-BF75-B883A2C9BB7A}");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Key(LONG index, BSTR* key) = 0;
    virtual HRESULT get_KeyIndex(BSTR key, LONG* index) = 0;
    virtual HRESULT GetKeyValue(LONG index, BSTR* key, IGPValue** value) = 0;
    virtual HRESULT SetValueAt(LONG index, IGPValue* value) = 0;
    virtual HRESULT GetValueAt(LONG index, IGPValue** value) = 0;
    virtual HRESULT get_KeyDataType(LONG index, IGPDataType** type) = 0;
    virtual HRESULT get_KeyRequired(LONG index, VARIANT_BOOL* required) = 0;
    virtual HRESULT get_SetCount(LONG* count) = 0;
    virtual HRESULT get_NonEmptyCount(LONG* count) = 0;

protected:
    ~IGPKeyValueIndex() = default;
};

// One key and its value, as the key-value list's XML form lists them.
struct IGPKeyValuePair : IUnknown {
    static constexpr IID iid = MakeGuid("{2E591FBB-3251-5AF7-85EE-83DA5AFF47A6}");
    virtual HRESULT get_Key(BSTR* key) = 0;
    virtual HRESULT put_Key(BSTR key) = 0;
    virtual HRESULT get_Value(IUnknown** value) = 0;
    virtual HRESULT putref_Value(IUnknown* value) = 0;

protected:
    ~IGPKeyValuePair() = default;
};

struct IGPKeyValueTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{04A600E6-C9DC-56BE-A041-1A4313EE45CA}");
    // Any nonzero flag declares the key required.
    virtual HRESULT AddKey(BSTR key, IGPDataTypeName* typeName, VARIANT_BOOL required) = 0;

protected:
    ~IGPKeyValueTypeName() = default;
};

// One declared key, as the type name's XML form lists them.
struct IGPKeyValueTypeNamePair : IUnknown {
    static constexpr IID iid = MakeGuid("{DA1B9647-0394-5F51-A528-9F9C597DD424}");
    virtual HRESULT get_Key(BSTR* key) = 0;
    virtual HRESULT put_Key(BSTR key) = 0;
    virtual HRESULT get_Value(IUnknown** typeName) = 0;
    virtual HRESULT putref_Value(IUnknown* typeName) = 0;
    virtual HRESULT get_Required(VARIANT_BOOL* required) = 0;
    virtual HRESULT put_Required(VARIANT_BOOL required) = 0;

protected:
    ~IGPKeyValueTypeNamePair() = default;
};
