/*
 * Turns UTF-8 JSON text into a flat list of tokens in document order, and writes a value of such a
 * list back as text without spaces. Tokenize runs Boost.JSON's parser, whose events TokenHandler
 * stores as tokens; the characters of keys, strings and numbers lie in one shared arena, and
 * tokens refer to them by start and size. AppendCompact writes one value out of the list, and
 * CompactOf joins both steps for a wide text that must be of a given kind.
 */
#include "oxbase/JSONTokens.h"

#include "com/errors.h"
#include "com/utf8.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string_view.hpp>

#include <limits>

namespace platform::jsontext {
namespace {

using boost::json::string_view;
using error_code = boost::system::error_code;

// The basic_parser's handler: every event becomes a token; parts of a key,
// string or number gather in the arena until their last part comes.
class TokenHandler {
public:
    // basic_parser requires these limits of its handler. A token takes at least one byte of the
    // text, so the 32-bit positions stored below hold as long as kMaxTextBytes fits in 32 bits.
    static constexpr std::size_t max_object_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_key_size = kMaxTextBytes;
    static constexpr std::size_t max_string_size = kMaxTextBytes;

    explicit TokenHandler(TokenList& list) : list_(list) {}

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return Open(TokenKind::ObjectStart); }
    bool on_object_end(std::size_t, error_code&) { return Close(TokenKind::ObjectEnd); }
    bool on_array_begin(error_code&) { return Open(TokenKind::ArrayStart); }
    bool on_array_end(std::size_t, error_code&) { return Close(TokenKind::ArrayEnd); }
    bool on_key_part(string_view s, std::size_t, error_code&) { return Part(s); }
    bool on_key(string_view s, std::size_t, error_code&) { return Last(TokenKind::Key, s); }
    bool on_string_part(string_view s, std::size_t, error_code&) { return Part(s); }
    bool on_string(string_view s, std::size_t, error_code&) { return Last(TokenKind::String, s); }
    bool on_number_part(string_view s, error_code&) { return Part(s); }
    // The converted value is dropped and the source characters are kept, so 1.50 stays 1.50 and a
    // long number loses no digits.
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
        // The list's size is the position the start token is about to get, so this must come
        // before Push.
        open_.push_back(static_cast<std::uint32_t>(list_.tokens.size()));
        return Push({kind});
    }
    bool Close(TokenKind kind)
    {
        // For {"a":[1]} the tokens are 0 {, 1 the key, 2 [, 3 the number, 4 ] and 5 }. At ] the
        // innermost open position is 2, so token 2 gets close 4; at } token 0 gets close 5. The
        // parser reports an end only for something it has begun, so open_ is not empty here.
        list_.tokens[open_.back()].close = static_cast<std::uint32_t>(list_.tokens.size());
        open_.pop_back();
        return Push({kind});
    }
    bool Part(string_view s)
    {
        // Only the first piece of a text may set start_. With 10 bytes already in the arena, the
        // pieces ab and cd give start 10 and, in Last, size 4.
        if (!pending_) {
            pending_ = true;
            start_ = static_cast<std::uint32_t>(list_.arena.size());
        }
        list_.arena.append(s.data(), s.size());
        return true;
    }
    bool Last(TokenKind kind, string_view s)
    {
        Part(s);
        pending_ = false;
        return Push({kind, 0, start_, static_cast<std::uint32_t>(list_.arena.size() - start_)});
    }

    TokenList& list_;
    std::vector<std::uint32_t> open_;
    bool pending_ = false;
    std::uint32_t start_ = 0;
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

HRESULT Tokenize(std::string_view utf8, TokenList& list)
{
    list.tokens.clear();
    list.arena.clear();
    RETURN_HR_IF(E_INVALIDARG, utf8.size() > kMaxTextBytes);
    return kavo::Boundary([&]() -> HRESULT {
        boost::json::parse_options options;
        options.max_depth = kMaxDepth;
        boost::json::basic_parser<TokenHandler> parser(options, list);
        error_code error;
        // The false says that no more text follows, so a number at the very end, as in 12, counts
        // as finished. The parser stops behind the first value: for {} x it uses 3 of 4 bytes
        // without an error, which is why used is compared with the size.
        const std::size_t used = parser.write_some(false, utf8.data(), utf8.size(), error);
        if (error || used != utf8.size() || !parser.done()) {
            list.tokens.clear();
            list.arena.clear();
            return E_INVALIDARG;
        }
        return S_OK;
    });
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
