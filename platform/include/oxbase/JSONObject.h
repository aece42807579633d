// The platform's JSON object: one JSON object (its members by name), parsed
// from text and written back as text. Numbers, booleans and nulls are kept
// as they were read.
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
// | 18-22 | reserved                                                  |
// | 23    | AddString (name, text)                                    |
// | 24-25 | reserved                                                  |
// | 26    | AddJSONObject (name, object): a copy of the object's text |
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

#include <string>
#include <string_view>

inline constexpr CLSID CLSID_JSONObject = MakeGuid("{DB25E387-8D9F-4D79-B1DF-8F65694465F0}");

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
    VELTRAXIS_RESERVED_SLOT(JSONObject20)
    VELTRAXIS_RESERVED_SLOT(JSONObject21)
    VELTRAXIS_RESERVED_SLOT(JSONObject22)
    virtual HRESULT AddString(BSTR name, BSTR text) = 0;
    VELTRAXIS_RESERVED_SLOT(JSONObject24)
    VELTRAXIS_RESERVED_SLOT(JSONObject25)
    virtual HRESULT AddJSONObject(BSTR name, IJSONObject* object) = 0;

protected:
    ~IJSONObject() = default;
};

// UTF-8 and wide text, as the JSON pieces read and write them; a sequence
// that is not UTF-8 becomes U+FFFD, and so does a lone surrogate written out.
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);
