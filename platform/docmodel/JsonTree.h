// A JSON text read through the platform's JSON reader into a small tree,
// which the document readers of this folder walk.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace docmodel {

struct JsonMember;

struct JsonNode {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    // A scalar's text as the document wrote it.
    std::wstring text;
    std::vector<JsonNode> items;
    std::vector<JsonMember> members;

    // The first member of that name; null when none.
    const JsonNode* Find(std::wstring_view name) const noexcept;
};

struct JsonMember {
    std::wstring name;
    JsonNode value;
};

// The tree of a JSON text (the reader's own limits hold). E_FAIL for a text
// that is no JSON.
HRESULT ReadJsonTree(std::wstring_view text, JsonNode& root);

// A string member's text: S_FALSE when the member is absent; E_FAIL when it
// is no string or holds a NUL.
HRESULT TextMember(const JsonNode& object, std::wstring_view name, std::wstring& text);
// A 32-bit whole number from a number node.
HRESULT LongOf(const JsonNode& node, LONG& value);
// A 32-bit whole number from a number's text as JSON wrote it.
HRESULT ParseLong(std::wstring_view text, LONG& value);

} // namespace docmodel
