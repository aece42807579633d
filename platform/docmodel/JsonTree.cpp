/*
 * Turns JSON text into a tree of JsonNode values and reads single values out of it. ReadJsonTree
 * drives a JSON reader object over the text, and ReadNode calls itself for each nested value.
 * Scalars keep their text and kind; a number becomes a LONG only when LongOf or ParseLong is
 * asked.
 */
#include "JsonTree.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/JSONReader.h"

#include <charconv>
#include <climits>

namespace docmodel {

namespace {

// A failed question counts as no, so the loops in ReadNode go on to their next read, and it is
// that read which must report the error.
bool Answer(HRESULT (IJSONReader::*ask)(VARIANT_BOOL*), IJSONReader* reader)
{
    VARIANT_BOOL answer = VARIANT_FALSE;
    return SUCCEEDED((reader->*ask)(&answer)) && answer != VARIANT_FALSE;
}

// For {"a":[1,"x"]} the node becomes an object with one member "a", an array whose items are a
// number with text "1" and a string with text "x".
HRESULT ReadNode(IJSONReader* reader, JsonNode& node)
{
    JSONValueKind kind = kJSONNoValue;
    RETURN_IF_FAILED(reader->PeekValueKind(&kind));
    switch (kind) {
    case kJSONObject:
        node.kind = JsonNode::Kind::Object;
        RETURN_IF_FAILED(reader->SkipToken());
        while (!Answer(&IJSONReader::IsObjectEnd, reader)) {
            BString name;
            RETURN_IF_FAILED(reader->ReadPropertyName(name.put()));
            node.members.push_back({std::wstring(name.view()), JsonNode()});
            // The reference to the new member stays valid, because the nested call adds only to
            // that member's own lists.
            RETURN_IF_FAILED(ReadNode(reader, node.members.back().value));
        }
        return reader->SkipToken();
    case kJSONArray:
        node.kind = JsonNode::Kind::Array;
        RETURN_IF_FAILED(reader->SkipToken());
        while (!Answer(&IJSONReader::IsArrayEnd, reader)) {
            node.items.emplace_back();
            RETURN_IF_FAILED(ReadNode(reader, node.items.back()));
        }
        return reader->SkipToken();
    case kJSONString:
    case kJSONNumber:
    case kJSONBoolean:
    case kJSONNull: {
        node.kind = kind == kJSONString   ? JsonNode::Kind::String
                    : kind == kJSONNumber ? JsonNode::Kind::Number
                    : kind == kJSONNull   ? JsonNode::Kind::Null
                                          : JsonNode::Kind::Boolean;
        BString text;
        RETURN_IF_FAILED(reader->ReadValueText(text.put()));
        node.text.assign(text.view());
        return S_OK;
    }
    default:
        return E_FAIL;
    }
}

} // namespace

const JsonNode* JsonNode::Find(std::wstring_view name) const noexcept
{
    // Names are matched exactly, with case. ReadNode keeps repeated names, and the first one wins
    // here.
    for (const JsonMember& member : members)
        if (member.name == name)
            return &member.value;
    return nullptr;
}

HRESULT ReadJsonTree(std::wstring_view text, JsonNode& root)
{
    ComPtr<IJSONReader> reader;
    RETURN_HR_IF(E_FAIL, FAILED(CoCreateInstance(CLSID_JSONReaderObject, nullptr, CLSCTX_INPROC_SERVER,
                                                 IJSONReader::iid, reader.put_void())) ||
                             !reader);
    BString json(text);
    RETURN_FAIL_IF_FAILED(reader->ReadFromText(json.get()));
    // Starts from an empty node, as ReadNode only adds. If reading fails later, root may hold part
    // of a tree, so use it only on success.
    root = JsonNode();
    RETURN_FAIL_IF_FAILED(ReadNode(reader.get(), root));
    return S_OK;
}

HRESULT TextMember(const JsonNode& object, std::wstring_view name, std::wstring& text)
{
    const JsonNode* found = object.Find(name);
    // A missing member is no error: S_FALSE, with text left untouched, lets callers keep a
    // default. A member of another kind, including null, fails.
    if (!found)
        return S_FALSE;
    RETURN_HR_IF(E_FAIL, found->kind != JsonNode::Kind::String || found->text.find(L'\0') != std::wstring::npos);
    text = found->text;
    return S_OK;
}

HRESULT LongOf(const JsonNode& node, LONG& value)
{
    RETURN_HR_IF(E_FAIL, node.kind != JsonNode::Kind::Number);
    return ParseLong(node.text, value);
}

HRESULT ParseLong(std::wstring_view text, LONG& value)
{
    const std::string digits = Utf8FromWide(text);
    long long parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The whole text must be one decimal integer in range: "12.5", "1e3", " 7" and an empty text
    // fail. Parsing as long long lets "2147483648" be read and then refused by the range test.
    RETURN_HR_IF(E_FAIL, error != std::errc() || end != digits.data() + digits.size() || parsed < INT_MIN ||
                             parsed > INT_MAX);
    value = static_cast<LONG>(parsed);
    return S_OK;
}

} // namespace docmodel
