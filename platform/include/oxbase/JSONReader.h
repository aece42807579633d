// The platform's JSON reader: a JSON text read once into tokens, then
// walked token by token. Questions about the next token answer false at the
// end of the text; a move or a read that does not fit the next token
// answers E_UNEXPECTED and stays where it is, so that a walk that asks the
// wrong thing fails rather than loops.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_JSONReaderObject = MakeGuid("{B4578901-05DE-4BDA-AAEB-849EC52102B1}");

enum JSONValueKind : LONG {
    // Not a value: a closing bracket or brace, a member name, the end.
    kJSONNoValue = 0,
    kJSONObject = 1,
    kJSONArray = 2,
    kJSONString = 3,
    kJSONNumber = 4,
    kJSONBoolean = 5,
    kJSONNull = 6,
};

struct IJSONReader : IUnknown {
    static constexpr IID iid = MakeGuid("{8567ACA2-F637-57B5-BAA4-7EEF2EDAA91B}");
    // Reads the text, which must hold exactly one JSON value (nested at most
    // 64 deep, at most 64 MiB as UTF-8, no lone surrogate): E_INVALIDARG
    // otherwise, and the reader then holds nothing. Marks are dropped.
    virtual HRESULT ReadFromText(BSTR text) = 0;
    virtual HRESULT PeekValueKind(JSONValueKind* kind) = 0;
    virtual HRESULT IsObjectStart(VARIANT_BOOL* answer) = 0;
    virtual HRESULT IsObjectEnd(VARIANT_BOOL* answer) = 0;
    virtual HRESULT IsArrayStart(VARIANT_BOOL* answer) = 0;
    virtual HRESULT IsArrayEnd(VARIANT_BOOL* answer) = 0;
    // Moves past one token: a bracket, a brace, a member name or a scalar.
    virtual HRESULT SkipToken() = 0;
    // The member name that comes next, and moves past it.
    virtual HRESULT ReadPropertyName(BSTR* name) = 0;
    // The scalar that comes next as text, and moves past it: a string's
    // characters, a number as the text wrote it, "true", "false", "null".
    virtual HRESULT ReadValueText(BSTR* text) = 0;
    // Move past the whole object or array that comes next.
    virtual HRESULT SkipObject() = 0;
    virtual HRESULT SkipArray() = 0;
    // Remembers the position under the name (a later mark of the same name
    // replaces it); ReturnToMark goes back to it, E_INVALIDARG for a name
    // never marked.
    virtual HRESULT MarkPosition(BSTR name) = 0;
    virtual HRESULT ReturnToMark(BSTR name) = 0;
    // The compact JSON text of the whole value that comes next, and moves
    // past it.
    virtual HRESULT ReadValueJSON(BSTR* json) = 0;

protected:
    ~IJSONReader() = default;
};

// A JSON object or array that takes itself whole from a reader.
struct IJSONReadable : IUnknown {
    static constexpr IID iid = MakeGuid("{F8F580DD-77E6-5E9C-881B-F0449D59BE14}");
    // Reads the value that comes next; one of another kind answers
    // E_UNEXPECTED and the reader stays where it is.
    virtual HRESULT ReadFromReader(IJSONReader* reader) = 0;

protected:
    ~IJSONReadable() = default;
};
