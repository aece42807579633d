// The one JSON tokenizer of the platform's JSON objects: a text is read
// once with Boost.JSON's basic_parser into a flat list of tokens, each
// string, key and number keeping its characters as the text gave them
// (strings unescaped, numbers as written). Starting tokens know where their
// value ends, so whole objects and arrays are passed over in one step.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::jsontext {

// Texts nest at most this deep and are at most this long (UTF-8 bytes).
inline constexpr std::size_t kMaxDepth = 64;
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;

enum class TokenKind : std::uint8_t { ObjectStart, ObjectEnd, ArrayStart, ArrayEnd, Key, String, Number, True, False, Null };

struct Token {
    TokenKind kind;
    // A starting token: the index of its closing token.
    std::uint32_t close = 0;
    // A key, string or number: its characters in the list's arena (offset
    // and length). A starting token: in length, the number of values it
    // holds (an object's members, an array's items).
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

struct TokenList {
    std::vector<Token> tokens;
    // The text read, then the keys, strings and numbers that it holds in
    // escapes or in parts, as they read.
    std::string arena;

    std::string_view Text(const Token& token) const noexcept { return {arena.data() + token.offset, token.length}; }
    // The index just past the value that starts at index.
    std::size_t After(std::size_t index) const noexcept
    {
        const Token& token = tokens[index];
        const bool opens = token.kind == TokenKind::ObjectStart || token.kind == TokenKind::ArrayStart;
        return (opens ? token.close : index) + 1;
    }
};

// Reads a UTF-8 text that holds exactly one JSON value (whitespace around it
// allowed). E_INVALIDARG for anything else, for a text nested deeper or
// longer than the caps; the list is then empty.
HRESULT Tokenize(std::string_view utf8, TokenList& list);
// Reads a wide text as its lenient UTF-8, encoded straight into the list's
// arena: a list kept from an earlier read of a text as long takes no new
// room for it.
HRESULT TokenizeWide(std::wstring_view text, TokenList& list);

// Appends the compact JSON text of the value that starts at index (strings
// quoted and escaped by Boost.JSON, numbers as written).
void AppendCompact(const TokenList& list, std::size_t index, std::string& out);

// The compact text of a wide text that holds one JSON value starting with
// the token kind (an object, an array); E_INVALIDARG for any other text.
HRESULT CompactOf(std::wstring_view text, TokenKind kind, std::string& compact);

// Appends the text as a quoted, escaped JSON string.
void AppendQuoted(std::string_view utf8, std::string& out);

} // namespace platform::jsontext
