// The record-set JSON converter: a record set's fields and rows as JSON.
//
// The form: {"objectIdFieldName": <name or absent>,
//            "fields": [{"name", "type", "alias", "length"}],
//            "records": [{<field name>: <value>, ...}]}
// "type" is the field type's name ("OID", "Integer", "String", ...); values
// are JSON numbers, strings, booleans or null; dates are their day numbers
// (days since 30 December 1899); shapes, rasters and blobs are null.
//
// Slots: IRecordSetJSONConverter 3 WriteRecordSet (record set, options,
// indent, out text). Options may be null; "SkipFieldAliases" set to a true
// number leaves "alias" out.
#pragma once

#include "com/unknown.h"

struct IRecordSet;
struct IPropertySet;

inline constexpr CLSID CLSID_RecordSetJSONConverter = MakeGuid("{90C68873-1A9E-4562-A07F-8E9C6729AB11}");

struct IRecordSetJSONConverter : IUnknown {
    static constexpr IID iid = MakeGuid("{F28D230E-0F29-4022-B84F-E7E955A9A873}");
    // E_POINTER for a null record set or out.
    virtual HRESULT WriteRecordSet(IRecordSet* records, IPropertySet* options, VARIANT_BOOL indent, BSTR* json) = 0;

protected:
    ~IRecordSetJSONConverter() = default;
};
