// The field mapping faces: one field map (an output field, its merge rule,
// join delimiter and input entries), the mapping value that holds the
// ordered field maps with the tables they came from, and the mapping's
// data type marker. Slot 3 is the first operation after IUnknown's three.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IDETable;
using IDEGdbTable7 = IDETable;
struct IField;
struct IFields;

// An input entry's table is a table data element; positions of -1 are not
// set. Index outside the entries: E_FAIL.
struct IGPFieldMap : IUnknown {
    static constexpr IID iid = MakeGuid("{C560A154-ACA0-5A9F-B69E-35BB7ED3F01E}");
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT get_FieldCount(LONG* count) = 0;
    // Copies of the input fields, named "<catalog path>.<field name>".
    virtual HRESULT GetInputFields(IFields** fields) = 0;
    virtual HRESULT get_OutputField(IField** field) = 0;
    virtual HRESULT putref_OutputField(IField* field) = 0;
    virtual HRESULT get_MergeRule(LONG* rule) = 0;
    virtual HRESULT put_MergeRule(LONG rule) = 0;
    virtual HRESULT get_JoinDelimiter(BSTR* delimiter) = 0;
    virtual HRESULT put_JoinDelimiter(BSTR delimiter) = 0;
    virtual HRESULT AddInputField(IDEGdbTable7* table, IField* field, LONG start, LONG end) = 0;
    virtual HRESULT FindInputField(IDEGdbTable7* table, BSTR fieldName, LONG* index) = 0;
    virtual HRESULT RemoveInputField(LONG index) = 0;
    virtual HRESULT GetField(LONG index, IField** field) = 0;
    virtual HRESULT GetInputTable(LONG index, IDEGdbTable7** table) = 0;
    virtual HRESULT GetStartEndPosition(LONG index, LONG* start, LONG* end) = 0;
    virtual HRESULT SetStartEndPosition(LONG index, LONG start, LONG end) = 0;
    virtual HRESULT GetTableNumber(LONG index, LONG* number) = 0;
    virtual HRESULT SetTableNumber(LONG index, LONG number) = 0;

protected:
    ~IGPFieldMap() = default;
};

struct IGPFieldMapImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{6D3E009B-7186-5014-BC43-6CA2E89B332F}");
    virtual HRESULT SwapInputFields(LONG index, LONG otherIndex) = 0;

protected:
    ~IGPFieldMapImpl() = default;
};

struct IGPFieldMapping : IUnknown {
    static constexpr IID iid = MakeGuid("{7EE8D0E1-D24A-4FC5-9053-678AED37EA8D}");
    // tables: an IArray of table data elements or of values that stand for
    // tables; outputWorkspace (optional) goes to the field checker.
    virtual HRESULT UpdateTables(IArray* tables, IUnknown* outputWorkspace) = 0;
    virtual HRESULT get_OutputFields(IFields** fields) = 0;
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT get_FieldMapCount(LONG* count) = 0;
    // A clone of the field map at the index.
    virtual HRESULT GetFieldMap(LONG index, IGPFieldMap** fieldMap) = 0;
    virtual HRESULT ReplaceFieldMap(LONG index, IGPFieldMap* fieldMap) = 0;
    virtual HRESULT AddFieldMap(IGPFieldMap* fieldMap) = 0;
    virtual HRESULT FindFieldMapIndex(BSTR name, LONG* index) = 0;
    virtual HRESULT RemoveFieldMap(LONG index) = 0;
    virtual HRESULT Initialize(LONG mode, IUnknown* targetTable, IArray* tables) = 0;

protected:
    ~IGPFieldMapping() = default;
};

struct IGPFieldMappingImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{1E322529-9979-5F21-94D7-9F1E1EF302E2}");
    virtual HRESULT Rebuild() = 0;
    virtual HRESULT RemoveEmptyFieldMaps() = 0;
    // E_NOTIMPL.
    virtual HRESULT Reserved() = 0;
    virtual HRESULT GetTableCopies(IArray** tables) = 0;
    virtual HRESULT putref_Tables(IArray* tables) = 0;
    virtual HRESULT get_FixedFieldMaps(VARIANT_BOOL* fixed) = 0;
    virtual HRESULT put_FixedFieldMaps(VARIANT_BOOL fixed) = 0;
    virtual HRESULT get_SecondOption(VARIANT_BOOL* option) = 0;
    virtual HRESULT put_SecondOption(VARIANT_BOOL option) = 0;
    virtual HRESULT get_TargetTable(IDEGdbTable7** table) = 0;
    virtual HRESULT putref_TargetTable(IDEGdbTable7* table) = 0;
    virtual HRESULT get_QualifyNames(VARIANT_BOOL* qualify) = 0;
    virtual HRESULT put_QualifyNames(VARIANT_BOOL qualify) = 0;
    virtual HRESULT get_Cleared(VARIANT_BOOL* cleared) = 0;
    virtual HRESULT put_Cleared(VARIANT_BOOL cleared) = 0;
    virtual HRESULT get_Edited(VARIANT_BOOL* edited) = 0;

protected:
    ~IGPFieldMappingImpl() = default;
};

// The field mapping data type's marker.
struct IGPFieldMappingType : IUnknown {
    static constexpr IID iid = MakeGuid("{CB2FB2EE-20E7-4EF6-9AE6-45FC43AA71E9}");

protected:
    ~IGPFieldMappingType() = default;
};
