// The record-set JSON converter: a record set's fields and rows as JSON.
//
// The form: {"objectIdFieldName": <name or absent>,
//            "fields": [{"name", "type", "alias", "length"}],
//            "records": [{<field name>: <value>, ...}]}
// "type" is the field type's name ("OID", "Integer", "String", ...);
// "length" is a text field's, 0 for one without a length of its own (255
// when absent). Values are JSON numbers, strings, booleans or null; dates
// are their day numbers (days since 30 December 1899); a NaN or an
// infinity, shapes, rasters and blobs are null.
//
// Slots: IRecordSetJSONConverter 3 WriteRecordSet (record set, options,
// indent, out text). Options may be null; "SkipFieldAliases" set to a true
// number leaves "alias" out. 4 ReadRecordSet (text, out record set): a new
// record set of the form's fields and records, whose table is made (in the
// calling thread's in-memory workspace) only when it is asked for;
// "fields" alone (without "records") gives an empty one. Geometry, blob and raster fields are left out; a record's member
// that names no field, and null values, are skipped.
#pragma once

#include "com/unknown.h"

#include <string>
#include <string_view>

struct IFields;
struct IRecordSet;
struct IPropertySet;

inline constexpr CLSID CLSID_RecordSetJSONConverter = MakeGuid("{90C68873-1A9E-4562-A07F-8E9C6729AB11}");

struct IRecordSetJSONConverter : IUnknown {
    static constexpr IID iid = MakeGuid("{F28D230E-0F29-4022-B84F-E7E955A9A873}");
    // E_POINTER for a null record set or out.
    virtual HRESULT WriteRecordSet(IRecordSet* records, IPropertySet* options, VARIANT_BOOL indent, BSTR* json) = 0;
    // E_INVALIDARG for text that is not of the form (no JSON object, no
    // "fields" list, an unknown field type, a value of the wrong kind).
    virtual HRESULT ReadRecordSet(BSTR json, IRecordSet** records) = 0;

protected:
    ~IRecordSetJSONConverter() = default;
};

// The fields of a JSON object's "fields" list, in the form's shape, and the
// object-id field's name: the object's "objectIdField" text when it has one,
// else the name of the field of type "OID". An object without "fields"
// gives none. A service layer's definition carries its fields this way.
// With shapeField, an object that names its kind of shapes ("geometryType",
// a kind's number or a service's word, with "hasZ", "hasM" and
// "spatialReference": WKT, or an object with "wkt" or "wkid") gives a shape
// field of that description too: its field of type "Geometry", or else a
// field "Shape" added at the end; shapeField receives its name (empty
// without one). E_INVALIDARG for text that is no JSON object or a list not
// of the form.
HRESULT RecordSetFieldsFromJson(std::string_view object, IFields** fields, std::wstring& objectIdField,
                                std::wstring* shapeField = nullptr);
