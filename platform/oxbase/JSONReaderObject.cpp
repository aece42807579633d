// The JSON reader: the text tokenized once by Boost.JSON's basic_parser
// (oxbase/JSONTokens), then walked by position; marks are token positions.
#include "oxbase/JSONReader.h"

#include "oxbase/JSONTokens.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"

#include <map>
#include <string>

namespace {

namespace jsontext = platform::jsontext;
using jsontext::TokenKind;

// Sorts a token by the value it begins. Keys and the two end tokens begin no value and fall to
// kJSONNoValue, which is how ReadValueJSON knows to refuse them.
constexpr JSONValueKind KindOf(TokenKind kind) noexcept
{
    switch (kind) {
    case TokenKind::ObjectStart: return kJSONObject;
    case TokenKind::ArrayStart: return kJSONArray;
    case TokenKind::String: return kJSONString;
    case TokenKind::Number: return kJSONNumber;
    case TokenKind::True:
    case TokenKind::False: return kJSONBoolean;
    case TokenKind::Null: return kJSONNull;
    default: return kJSONNoValue;
    }
}

// A cursor over list_: next_ is the position of the token not yet taken, and the reading methods
// move it only after their result has been delivered, so a failed read leaves the position where
// it was. To walk an object, a caller takes its start with SkipToken, then reads name and value in
// turn until IsObjectEnd answers true, and takes the end token as well.
class JSONReaderObject final : public platform::PlatformObject<IJSONReader> {
public:
    HRESULT ReadFromText(BSTR text) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            // The old tokens and marks go before the text is converted, so a text that cannot
            // become UTF-8 leaves the reader at its end and not on the previous document. Marks
            // kept across texts would point at unrelated tokens of the new list.
            list_.tokens.clear();
            list_.arena.clear();
            marks_.clear();
            next_ = 0;
            std::string utf8;
            RETURN_HR_IF(E_INVALIDARG, !Utf8FromWide(BstrView(text), utf8));
            return jsontext::Tokenize(utf8, list_);
        });
    }
    HRESULT PeekValueKind(JSONValueKind* kind) override
    {
        RETURN_IF_NULL_OUT(kind);
        *kind = AtEnd() ? kJSONNoValue : KindOf(Next().kind);
        return S_OK;
    }
    HRESULT IsObjectStart(VARIANT_BOOL* answer) override { return NextIs(TokenKind::ObjectStart, answer); }
    HRESULT IsObjectEnd(VARIANT_BOOL* answer) override { return NextIs(TokenKind::ObjectEnd, answer); }
    HRESULT IsArrayStart(VARIANT_BOOL* answer) override { return NextIs(TokenKind::ArrayStart, answer); }
    HRESULT IsArrayEnd(VARIANT_BOOL* answer) override { return NextIs(TokenKind::ArrayEnd, answer); }
    // Takes exactly one token: on a start token this steps into the object or array, where
    // SkipObject and SkipArray pass over the whole of it.
    HRESULT SkipToken() override
    {
        RETURN_HR_IF(E_UNEXPECTED, AtEnd());
        ++next_;
        return S_OK;
    }
    HRESULT ReadPropertyName(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        RETURN_HR_IF(E_UNEXPECTED, AtEnd() || Next().kind != TokenKind::Key);
        return TakeText(name);
    }
    // A number comes back with the characters of the source text, since its token keeps the
    // spelling and no converted value. On a key, start or end token the call fails and next_
    // stays.
    HRESULT ReadValueText(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        RETURN_HR_IF(E_UNEXPECTED, AtEnd());
        switch (Next().kind) {
        case TokenKind::String:
        case TokenKind::Number: return TakeText(text);
        case TokenKind::True: return TakeLiteral(L"true", text);
        case TokenKind::False: return TakeLiteral(L"false", text);
        case TokenKind::Null: return TakeLiteral(L"null", text);
        default: return E_UNEXPECTED;
        }
    }
    HRESULT SkipObject() override { return SkipWhole(TokenKind::ObjectStart); }
    HRESULT SkipArray() override { return SkipWhole(TokenKind::ArrayStart); }
    HRESULT MarkPosition(BSTR name) override
    {
        return kavo::Boundary([&] {
            // Marking a name again replaces its position. ReturnToMark does not use a mark up, so
            // one mark serves for several returns.
            marks_[std::wstring(BstrView(name))] = next_;
            return S_OK;
        });
    }
    HRESULT ReturnToMark(BSTR name) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            const auto found = marks_.find(std::wstring(BstrView(name)));
            RETURN_HR_IF(E_INVALIDARG, found == marks_.end());
            next_ = found->second;
            return S_OK;
        });
    }
    HRESULT ReadValueJSON(BSTR* json) override
    {
        CLEAR_OUT_OR_RETURN(json);
        RETURN_HR_IF(E_UNEXPECTED, AtEnd() || KindOf(Next().kind) == kJSONNoValue);
        return kavo::Boundary([&]() -> HRESULT {
            std::string text;
            jsontext::AppendCompact(list_, next_, text);
            RETURN_IF_FAILED(CopyToBstr(WideFromUtf8(text), json));
            next_ = list_.After(next_);
            return S_OK;
        });
    }

private:
    ~JSONReaderObject() override = default;

    bool AtEnd() const noexcept { return next_ >= list_.tokens.size(); }
    const jsontext::Token& Next() const noexcept { return list_.tokens[next_]; }

    HRESULT NextIs(TokenKind kind, VARIANT_BOOL* answer) const
    {
        // At the end of the text the answer is false with S_OK, not an error. Testing AtEnd first
        // also keeps Next from indexing past the list.
        RETURN_IF_NULL_OUT(answer);
        *answer = !AtEnd() && Next().kind == kind ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT TakeText(BSTR* text)
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(CopyToBstr(WideFromUtf8(list_.Text(Next())), text));
            ++next_;
            return S_OK;
        });
    }
    HRESULT TakeLiteral(const wchar_t* literal, BSTR* text)
    {
        RETURN_IF_FAILED(CopyToBstr(literal, text));
        ++next_;
        return S_OK;
    }
    HRESULT SkipWhole(TokenKind start)
    {
        RETURN_HR_IF(E_UNEXPECTED, AtEnd() || Next().kind != start);
        // After gives the position behind the whole value. In [[1,2],3] the inner array starts at
        // token 1 and ends at token 4, so skipping it moves next_ from 1 to 5, the number 3.
        next_ = list_.After(next_);
        return S_OK;
    }

    jsontext::TokenList list_;
    std::size_t next_ = 0;
    std::map<std::wstring, std::size_t> marks_;
};

// Registration runs as part of static initialization, so the class can be created without an
// explicit setup call.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_JSONReaderObject, &platform::CreatePlatformObject<JSONReaderObject>));

} // namespace
