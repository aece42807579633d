// The platform's JSON object (the JSON map object) and JSON array (the
// JSON list object): one JSON object or array, parsed from text or taken
// whole from a JSON reader (IJSONReadable, oxbase/JSONReader.h), and given
// back as compact text. Until the object is changed its text keeps every
// number as it was written.
//
// Slots (0-2 are IUnknown's):
//
// | slot  | operation                                                 |
// |-------|-----------------------------------------------------------|
// | 3     | ParseString (text): replaces the object with the text's;  |
// |       | E_INVALIDARG for a text that is no JSON object            |
// | 4-5   | reserved                                                  |
// | 6     | ToJSONString (writer, out text): a null writer gives the  |
// |       | compact text                                              |
// | 7-15  | reserved                                                  |
// | 16    | TryGetValueAsString (name, out text, out found)           |
// | 17    | TryGetValueAsObject (name, out object, out found)         |
// | 18-19 | reserved                                                  |
// | 20    | AddBoolean (name, value)                                  |
// | 21    | AddLong (name, 32-bit value)                              |
// | 22    | AddDouble (name, value): null for no finite number        |
// | 23    | AddString (name, text)                                    |
// | 24-25 | reserved                                                  |
// | 26    | AddJSONObject (name, object): a copy of the object's text |
// | 27    | AddJSONArray (name, array): a copy of the array's text    |
//
// An Add replaces a member of the same name in its place.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"
#include "com/variant.h"

#include <string>
#include <string_view>

struct IJSONArray;

inline constexpr CLSID CLSID_JSONObject = MakeGuid("{DB25E387-8D9F-4D79-B1DF-8F65694465F0}");
inline constexpr CLSID CLSID_JSONMapObject = CLSID_JSONObject;
inline constexpr CLSID CLSID_JSONListObject = MakeGuid("{7F763998-814E-45BD-9EBD-28CDA2A10FC6}");

struct IJSONObject : IUnknown {
    static constexpr IID iid = MakeGuid("{EEA70515-FA6B-4DEE-AB79-D7935BF3A838}");
    virtual HRESULT ParseString(BSTR text) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONObject4)
    VELTRAXIS_RESERVED_SLOT(JSONObject5)
    virtual HRESULT ToJSONString(IUnknown* writer, BSTR* text) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONObject7)
    VELTRAXIS_RESERVED_SLOT(JSONObject8)
    VELTRAXIS_RESERVED_SLOT(JSONObject9)
    VELTRAXIS_RESERVED_SLOT(JSONObject10)
    VELTRAXIS_RESERVED_SLOT(JSONObject11)
    VELTRAXIS_RESERVED_SLOT(JSONObject12)
    VELTRAXIS_RESERVED_SLOT(JSONObject13)
    VELTRAXIS_RESERVED_SLOT(JSONObject14)
    VELTRAXIS_RESERVED_SLOT(JSONObject15)
    // A string member's text; found is false (and the text empty) when the
    // member is absent or not a string. Either out may be null.
    virtual HRESULT TryGetValueAsString(BSTR name, BSTR* text, VARIANT_BOOL* found) = 0;
    // An object member as a new JSON object; none when absent or not one.
    virtual HRESULT TryGetValueAsObject(BSTR name, IJSONObject** object, VARIANT_BOOL* found) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONObject18)
    VELTRAXIS_RESERVED_SLOT(JSONObject19)
    virtual HRESULT AddBoolean(BSTR name, VARIANT_BOOL value) = 0;
    virtual HRESULT AddLong(BSTR name, LONG value) = 0;
    virtual HRESULT AddDouble(BSTR name, double value) = 0;
    virtual HRESULT AddString(BSTR name, BSTR text) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONObject24)
    VELTRAXIS_RESERVED_SLOT(JSONObject25)
    virtual HRESULT AddJSONObject(BSTR name, IJSONObject* object) = 0;
    virtual HRESULT AddJSONArray(BSTR name, IJSONArray* array) = 0;

protected:
    ~IJSONObject() = default;
};

// Slots (0-2 are IUnknown's): 3 ParseString (text): replaces the array with
// the text's, E_INVALIDARG for a text that is no JSON array; 4 reserved;
// 5 get_Count (out count); 6 get_Element (index, out value): an object or
// array element as an IUnknown of a new JSON object or array (VT_UNKNOWN),
// a string as VT_BSTR, a whole number in 32 bits as VT_I4, another number as
// VT_R8, a boolean as VT_BOOL, null as VT_NULL; E_INVALIDARG for an index
// out of range; 7-17 reserved; 18 AddLong (32-bit value) appends
// an integer; 19-21 reserved; 22 AddJSONObject (object) appends a copy of
// the object; 23-25 reserved; 26 ToJSONString (writer, out text): a null
// writer gives the compact text. Until the array is changed its text keeps
// every number as it was written.
struct IJSONArray : IUnknown {
    static constexpr IID iid = MakeGuid("{4ABE3BC0-6D3C-4FBA-9C55-C9AC7C32D9B1}");
    virtual HRESULT ParseString(BSTR text) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONArray4)
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Element(LONG index, VARIANT* value) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONArray7)
    VELTRAXIS_RESERVED_SLOT(JSONArray8)
    VELTRAXIS_RESERVED_SLOT(JSONArray9)
    VELTRAXIS_RESERVED_SLOT(JSONArray10)
    VELTRAXIS_RESERVED_SLOT(JSONArray11)
    VELTRAXIS_RESERVED_SLOT(JSONArray12)
    VELTRAXIS_RESERVED_SLOT(JSONArray13)
    VELTRAXIS_RESERVED_SLOT(JSONArray14)
    VELTRAXIS_RESERVED_SLOT(JSONArray15)
    VELTRAXIS_RESERVED_SLOT(JSONArray16)
    VELTRAXIS_RESERVED_SLOT(JSONArray17)
    virtual HRESULT AddLong(LONG value) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONArray19)
    VELTRAXIS_RESERVED_SLOT(JSONArray20)
    VELTRAXIS_RESERVED_SLOT(JSONArray21)
    virtual HRESULT AddJSONObject(IJSONObject* object) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONArray23)
    VELTRAXIS_RESERVED_SLOT(JSONArray24)
    VELTRAXIS_RESERVED_SLOT(JSONArray25)
    virtual HRESULT ToJSONString(IUnknown* writer, BSTR* text) = 0;

protected:
    ~IJSONArray() = default;
};


