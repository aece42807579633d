#include "oxbase/JSONTokens.h"

#include "com/errors.h"
#include "com/utf8.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string_view.hpp>

#include <array>
#include <limits>

namespace platform::jsontext {
namespace {

using boost::json::string_view;
using error_code = boost::system::error_code;

// The basic_parser's handler: every event becomes a token. The parser
// reads the copy of the text at the start of the arena, so that a key,
// string or number the text holds as it stands (no escapes, in one piece)
// is a view of that copy; others gather in the arena past the text until
// their last part comes. The arena's room is set before the parse for the
// text and as much again, which no key, string or number unescaped
// exceeds, so that it never moves under the parser.
class TokenHandler {
public:
    // basic_parser requires these limits of its handler. A token takes at least one byte of the
    // text, so the 32-bit positions stored below hold as long as kMaxTextBytes fits in 32 bits.
    static constexpr std::size_t max_object_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_key_size = kMaxTextBytes;
    static constexpr std::size_t max_string_size = kMaxTextBytes;

    explicit TokenHandler(TokenList& list) : list_(list), textBytes_(list.arena.size())
    {
        // About one token for every eight bytes of a usual text.
        list_.tokens.reserve(textBytes_ / 8 + 4);
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return Open(TokenKind::ObjectStart); }
    bool on_object_end(std::size_t n, error_code&) { return Close(TokenKind::ObjectEnd, n); }
    bool on_array_begin(error_code&) { return Open(TokenKind::ArrayStart); }
    bool on_array_end(std::size_t n, error_code&) { return Close(TokenKind::ArrayEnd, n); }
    bool on_key_part(string_view s, std::size_t, error_code&) { return Part(s); }
    bool on_key(string_view s, std::size_t, error_code&) { return Last(TokenKind::Key, s); }
    bool on_string_part(string_view s, std::size_t, error_code&) { return Part(s); }
    bool on_string(string_view s, std::size_t, error_code&) { return Last(TokenKind::String, s); }
    bool on_number_part(string_view s, error_code&) { return Part(s); }
    bool on_int64(std::int64_t, string_view s, error_code&) { return Last(TokenKind::Number, s); }
    bool on_uint64(std::uint64_t, string_view s, error_code&) { return Last(TokenKind::Number, s); }
    bool on_double(double, string_view s, error_code&) { return Last(TokenKind::Number, s); }
    bool on_bool(bool b, error_code&) { return Push({b ? TokenKind::True : TokenKind::False}); }
    bool on_null(error_code&) { return Push({TokenKind::Null}); }
    bool on_comment_part(string_view, error_code&) { return false; }
    bool on_comment(string_view, error_code&) { return false; }

private:
    bool Push(Token token)
    {
        list_.tokens.push_back(token);
        return true;
    }
    bool Open(TokenKind kind)
    {
        if (depth_ == open_.size())
            return false;
        open_[depth_++] = static_cast<std::uint32_t>(list_.tokens.size());
        return Push({kind});
    }
    bool Close(TokenKind kind, std::size_t count)
    {
        Token& start = list_.tokens[open_[--depth_]];
        start.close = static_cast<std::uint32_t>(list_.tokens.size());
        start.length = static_cast<std::uint32_t>(count);
        return Push({kind});
    }
    // Appends the characters past the text; false, ending the parse, for
    // characters the arena's room cannot take without moving.
    bool Append(string_view s)
    {
        std::string& arena = list_.arena;
        if (s.size() > arena.capacity() - arena.size())
            return false;
        arena.append(s.data(), s.size());
        return true;
    }
    bool Part(string_view s)
    {
        if (!pending_) {
            pending_ = true;
            start_ = list_.arena.size();
        }
        return Append(s);
    }
    bool Last(TokenKind kind, string_view s)
    {
        const char* text = list_.arena.data();
        if (!pending_ && s.data() >= text && s.size() <= textBytes_ &&
            static_cast<std::size_t>(s.data() - text) <= textBytes_ - s.size())
            return Push({kind, 0, static_cast<std::uint32_t>(s.data() - text), static_cast<std::uint32_t>(s.size())});
        if (!pending_)
            start_ = list_.arena.size();
        pending_ = false;
        if (!Append(s))
            return false;
        return Push({kind, 0, static_cast<std::uint32_t>(start_), static_cast<std::uint32_t>(list_.arena.size() - start_)});
    }

    TokenList& list_;
    const std::size_t textBytes_;
    // The starting tokens of the values now open; the parser's depth cap
    // keeps them within the array.
    std::array<std::uint32_t, kMaxDepth + 1> open_{};
    std::size_t depth_ = 0;
    bool pending_ = false;
    std::size_t start_ = 0;
};

void AppendKind(const TokenList& list, const Token& token, std::string& out)
{
    switch (token.kind) {
    case TokenKind::ObjectStart: out += '{'; break;
    case TokenKind::ObjectEnd: out += '}'; break;
    case TokenKind::ArrayStart: out += '['; break;
    case TokenKind::ArrayEnd: out += ']'; break;
    case TokenKind::Key:
        AppendQuoted(list.Text(token), out);
        out += ':';
        break;
    case TokenKind::String: AppendQuoted(list.Text(token), out); break;
    case TokenKind::Number: out += list.Text(token); break;
    case TokenKind::True: out += "true"; break;
    case TokenKind::False: out += "false"; break;
    case TokenKind::Null: out += "null"; break;
    }
}

} // namespace

namespace {

// Reads the text that put writes into the list's emptied arena, refused
// at once when its least length in bytes passes the cap. The arena's room
// is made twice the text, which a list kept from an earlier read of a text
// as long already has.
template <class Put>
HRESULT ReadInto(std::size_t leastBytes, TokenList& list, Put put)
{
    list.tokens.clear();
    list.arena.clear();
    RETURN_HR_IF(E_INVALIDARG, leastBytes > kMaxTextBytes);
    const HRESULT hr = kavo::Boundary([&]() -> HRESULT {
        put(list.arena);
        const std::size_t textBytes = list.arena.size();
        RETURN_HR_IF(E_INVALIDARG, textBytes > kMaxTextBytes);
        boost::json::parse_options options;
        options.max_depth = kMaxDepth;
        list.arena.reserve(textBytes * 2);
        boost::json::basic_parser<TokenHandler> parser(options, list);
        error_code error;
        const std::size_t used = parser.write_some(false, list.arena.data(), textBytes, error);
        if (error || used != textBytes || !parser.done())
            return E_INVALIDARG;
        return S_OK;
    });
    if (FAILED(hr)) {
        list.tokens.clear();
        list.arena.clear();
    }
    return hr;
}

} // namespace

HRESULT Tokenize(std::string_view utf8, TokenList& list)
{
    return ReadInto(utf8.size(), list, [&](std::string& arena) {
        arena.reserve(utf8.size() * 2);
        arena.assign(utf8.data(), utf8.size());
    });
}

HRESULT TokenizeWide(std::wstring_view text, TokenList& list)
{
    // No wide text takes fewer bytes in UTF-8 than it has units.
    return ReadInto(text.size(), list, [&](std::string& arena) { AppendUtf8FromWide(text, arena); });
}

void AppendCompact(const TokenList& list, std::size_t index, std::string& out)
{
    const std::size_t end = list.After(index);
    for (std::size_t i = index; i < end; ++i) {
        const Token& token = list.tokens[i];
        // The value's own first token is treated as if it followed a start, so it gets no comma
        // even when it is taken from the middle of a list. In [1,{"a":2}] only the { gets one,
        // because it follows a number; 1 and the key follow a start, and 2 follows a key.
        const TokenKind previous = i > index ? list.tokens[i - 1].kind : TokenKind::ObjectStart;
        const bool first = previous == TokenKind::ObjectStart || previous == TokenKind::ArrayStart ||
                           previous == TokenKind::Key;
        if (!first && token.kind != TokenKind::ObjectEnd && token.kind != TokenKind::ArrayEnd)
            out += ',';
        AppendKind(list, token, out);
    }
}

HRESULT CompactOf(std::wstring_view text, TokenKind kind, std::string& compact)
{
    compact.clear();
    return kavo::Boundary([&]() -> HRESULT {
        std::string utf8;
        RETURN_HR_IF(E_INVALIDARG, !Utf8FromWide(text, utf8));
        TokenList list;
        RETURN_IF_FAILED(Tokenize(utf8, list));
        // A successful Tokenize leaves at least one token, so front is valid, and it belongs to
        // the outermost value: [1] asked for as ObjectStart fails here with compact still empty.
        RETURN_HR_IF(E_INVALIDARG, list.tokens.front().kind != kind);
        AppendCompact(list, 0, compact);
        return S_OK;
    });
}

void AppendQuoted(std::string_view utf8, std::string& out)
{
    out += boost::json::serialize(string_view(utf8.data(), utf8.size()));
}

} // namespace platform::jsontext
