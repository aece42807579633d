/*
 * Cuts one text into tokens, fields, numbers and booleans from left to right. Start trims the text
 * and rewinds all state; after it the reading calls share one cursor, so each goes on where the
 * last one stopped, whichever kind it was. ClassifyQuoteCharacter is the state machine that tells
 * the token readers whether a delimiter stands inside quotes. AddCharacter uses the same machine
 * with its own state and collects a token fed in one character at a time, without moving the
 * cursor.
 */
#include "values/GPParseString.h"

#include "com/locale.h"
#include "com/variant_convert.h"
#include "oxbase/BString.h"
#include "oxbase/Locale.h"
#include "oxbase/Variant.h"
#include "toolrunner/GeoprocessingUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavo {

namespace {

// QuoteState uses this same character for "no quoting open", so a blank can never serve as an
// opening mark.
constexpr OLECHAR kBlank = L' ';
constexpr OLECHAR kDoubleQuote = L'"';
constexpr OLECHAR kApostrophe = L'\'';

String Trimmed(std::wstring_view text)
{
    String result(text);
    result.TrimLeft();
    result.TrimRight();
    return result;
}

VARIANT_BOOL ToVariantBool(bool value) noexcept { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// A text as a double under the user's default locale.
HRESULT ConvertToDouble(std::wstring_view text, double& value)
{
    const Variant source = Variant::FromString(text);
    Variant converted;
    RETURN_IF_FAILED(
        VariantChangeTypeEx(converted.put(), &source.get(), LOCALE_USER_DEFAULT, 0, VT_R8));
    value = converted.get().dblVal;
    return S_OK;
}

// A number from text in which either a full stop or a comma stands for the
// decimal separator of the foundation library's locale.
HRESULT LocaleTolerantDouble(std::wstring_view text, double& value)
{
    // With a full stop as the separator, 3,5 becomes 3.5; with a comma, 3.5 becomes 3,5. Every
    // occurrence is replaced, so a grouped 1,234 turns into 1.234 in the first case. If the
    // separator is another character or cannot be read, the text is converted as it stands.
    std::wstring copy(text);
    OLECHAR separator[16] = {};
    if (GetLocaleInfoW(KAVOLocale::GetLocale(), LOCALE_SDECIMAL, separator, 16) > 0) {
        if (separator[0] == L'.')
            std::replace(copy.begin(), copy.end(), L',', L'.');
        else if (separator[0] == L',')
            std::replace(copy.begin(), copy.end(), L'.', L',');
    }
    return ConvertToDouble(copy, value);
}

} // namespace

// The caller must feed each character once and in order, since the answer depends on the state
// left by the one before. For 'it''s' followed by a blank, the first apostrophe opens, the third
// apostrophe is classified as Inside and so contributes the one literal apostrophe, the last is a
// mark, and only the blank, classified as Outside, closes the quoting.
QuoteClass ClassifyQuoteCharacter(QuoteMode mode, OLECHAR c, QuoteState& state) noexcept
{
    const bool full = mode == QuoteMode::Full;
    if (!state.IsOpen()) {
        if (c == kDoubleQuote || (full && (c == kApostrophe || c == L'('))) {
            state.opener = c;
            // Storing c here would make an opening apostrophe look like a closing one that is
            // still pending.
            state.previous = kBlank;
            return QuoteClass::QuoteMark;
        }
        state.previous = c;
        return QuoteClass::Outside;
    }
    if (state.opener == L'(' || state.opener == kDoubleQuote) {
        // These marks neither nest nor double: in (a(b)) the first closing parenthesis ends the
        // quoting and the second stands outside.
        const OLECHAR closer = state.opener == L'(' ? L')' : kDoubleQuote;
        if (c == closer) {
            state.Reset();
            return QuoteClass::QuoteMark;
        }
        state.previous = c;
        return QuoteClass::Inside;
    }
    // Apostrophes: a closing apostrophe stays pending until the next
    // character shows whether it was the first of a doubled pair.
    if (state.previous == kApostrophe) {
        if (c == kApostrophe) {
            state.previous = kBlank;
            return QuoteClass::Inside;
        }
        state.Reset();
        return QuoteClass::Outside;
    }
    if (c == kApostrophe) {
        state.previous = kApostrophe;
        return QuoteClass::QuoteMark;
    }
    state.previous = c;
    return QuoteClass::Inside;
}

GPParseString::GPParseString(IUnknown* outer) : Unknown(outer) { Start(L"", L" "); }

// ---------------------------------------------------------------------------
// Scanning

void GPParseString::Start(std::wstring_view text, std::wstring_view delimiters)
{
    String trimmed = Trimmed(text);
    text_ = std::move(trimmed);
    // Only the first character of delimiters counts; the others are ignored.
    delimiter_ = delimiters.empty() ? L'\0' : delimiters.front();
    hasDelimiter_ = !delimiters.empty();
    length_ = static_cast<LONG>(text_.length());
    cursor_ = 0;
    bracket_ = false;
    collecting_ = false;
    quoted_ = false;
    collected_.Empty();
    characterState_.Reset();
}

std::wstring_view GPParseString::Slice(LONG from, LONG to) const noexcept
{
    return text_.view().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

void GPParseString::SkipDelimiters() noexcept
{
    while (cursor_ < length_ && IsDelimiter(At(cursor_)))
        ++cursor_;
}

// Runs of delimiters collapse, so a;;b gives a and b with no empty token between them. Blanks are
// skipped even when the delimiter is another character.
void GPParseString::SkipDelimitersAndBlanks() noexcept
{
    while (cursor_ < length_ && (IsDelimiter(At(cursor_)) || At(cursor_) == kBlank))
        ++cursor_;
}

// When the text is used up, start and end stay -1 and the token is empty. A token that begins with
// a mark loses its marks: from "a b" c it takes a b, with start 1 and end 4, and stops on the
// blank at index 5.
void GPParseString::ReadToken(LONG& start, LONG& end, std::wstring& token)
{
    start = -1;
    end = -1;
    token.clear();
    SkipDelimitersAndBlanks();
    if (cursor_ >= length_)
        return;

    const LONG first = cursor_;
    bracket_ = false;
    const OLECHAR c0 = At(first);
    if (c0 != kDoubleQuote && c0 != kApostrophe && c0 != openBracket_) {
        ReadRawToken(first, QuoteState{}, false, start, end, token);
        return;
    }

    // Quoted start: the content between the marks is the token.
    QuoteState state;
    ClassifyQuoteCharacter(QuoteMode::Full, c0, state);
    // Kept so that the raw reader can begin again right after the opening mark; by the time it is
    // needed, state has moved past the closing one.
    const QuoteState afterOpening = state;
    LONG i = first + 1;
    for (; i < length_; ++i) {
        const OLECHAR c = At(i);
        const QuoteClass kind = ClassifyQuoteCharacter(QuoteMode::Full, c, state);
        if (kind == QuoteClass::Inside) {
            token += c;
            if (start == -1)
                start = i;
            end = i + 1;
            continue;
        }
        if (kind == QuoteClass::QuoteMark)
            continue;
        if (IsDelimiter(c))
            break;
        // Text runs on after the closing mark: the whole run is one raw token.
        token.clear();
        // For "a"b c the token becomes "a"b with its marks, and the cursor stops on the blank at
        // index 4.
        cursor_ = first;
        ReadRawToken(first, afterOpening, true, start, end, token);
        return;
    }
    cursor_ = i;
    if (!token.empty())
        return;
    // Nothing between the marks: an empty raw token where the scan stopped.
    start = -1;
    end = -1;
    // When a delimiter follows the empty pair, this reads nothing and leaves the cursor on that
    // delimiter, so the next call carries on after it.
    ReadRawToken(cursor_, QuoteState{}, false, start, end, token);
}

// A delimiter inside quotes does not end the token, and marks are kept: with a blank as delimiter,
// a"b c"d e gives a"b c"d. If firstClassified is true, the state passed in already accounts for
// the character at first.
void GPParseString::ReadRawToken(LONG first, QuoteState state, bool firstClassified, LONG& start,
                                 LONG& end, std::wstring& token)
{
    // An empty pair of quotes at the end of the text leads here with first equal to length_, so
    // the bound must be tested before At.
    bracket_ = first < length_ && At(first) == openBracket_;
    LONG i = firstClassified ? first + 1 : first;
    for (; i < length_; ++i) {
        const OLECHAR c = At(i);
        if (ClassifyQuoteCharacter(QuoteMode::Full, c, state) == QuoteClass::Outside &&
            EndsRawToken(c))
            break;
    }
    cursor_ = i;
    // The closing bracket belongs to the token.
    if (bracket_ && cursor_ < length_)
        ++cursor_;
    bracket_ = false;
    start = first;
    end = cursor_ - 1;
    token.assign(Slice(first, cursor_));
}

// Apostrophes are plain characters here, so it's comes back whole. A doubled double quote adds no
// quote character: "a""b" gives ab.
void GPParseString::ReadTokenDoubleQuotesOnly(std::wstring& token)
{
    token.clear();
    SkipDelimitersAndBlanks();
    if (cursor_ >= length_)
        return;

    if (At(cursor_) == kDoubleQuote) {
        // Collect what stands inside; a double quote right after a closing
        // one opens the quoting again, anything else ends the token there.
        bool open = true;
        ++cursor_;
        for (; cursor_ < length_; ++cursor_) {
            const OLECHAR c = At(cursor_);
            if (c == kDoubleQuote)
                open = !open;
            else if (open)
                token += c;
            else
                break;
        }
    } else {
        const LONG first = cursor_;
        // An unquoted opening bracket makes the token run across delimiters to the closing one: (a
        // b) c gives (a b).
        bracket_ = At(first) == openBracket_;
        QuoteState state;
        for (; cursor_ < length_; ++cursor_) {
            const OLECHAR c = At(cursor_);
            if (ClassifyQuoteCharacter(QuoteMode::DoubleQuotesOnly, c, state) ==
                    QuoteClass::Outside &&
                EndsRawToken(c))
                break;
        }
        if (bracket_ && cursor_ < length_)
            ++cursor_;
        bracket_ = false;
        token.assign(Slice(first, cursor_));
    }
    // A token of exactly one blank is kept, because trimming it would give the same empty result
    // as a text that is used up.
    if (token != L" ")
        token = Trimmed(token).str();
}

// An empty pair of quotes fails here just like an exhausted text, as both give an empty token.
HRESULT GPParseString::ReadValueToken(std::wstring& token)
{
    LONG start = -1;
    LONG end = -1;
    ReadToken(start, end, token);
    return token.empty() ? E_FAIL : S_OK;
}

// ---------------------------------------------------------------------------
// IGPParseString

HRESULT GPParseString::SetString(BSTR text, BSTR delimiters)
{
    return Boundary([&] {
        Start(BstrView(text), BstrView(delimiters));
        return S_OK;
    });
}

HRESULT GPParseString::NextToken(BSTR* token)
{
    CLEAR_OUT_OR_RETURN(token);
    return Boundary([&] {
        LONG start = -1;
        LONG end = -1;
        std::wstring text;
        ReadToken(start, end, text);
        return CopyToBstr(text, token);
    });
}

// Quotes have no effect here; only the delimiter ends a field. With a semicolon, 1 2; 3 4 gives 1
// 2 and then 3 4. A field of blanks comes back empty, which looks the same to the caller as the
// end of the text.
HRESULT GPParseString::NextField(BSTR* field)
{
    CLEAR_OUT_OR_RETURN(field);
    return Boundary([&] {
        SkipDelimiters();
        const LONG first = cursor_;
        while (cursor_ < length_ && !IsDelimiter(At(cursor_)))
            ++cursor_;
        return Trimmed(Slice(first, cursor_)).CopyTo(field);
    });
}

HRESULT GPParseString::IsNextQuoted(VARIANT_BOOL* quoted)
{
    RETURN_IF_NULL_OUT(quoted);
    *quoted = VARIANT_FALSE;
    // A local index is used, so asking does not consume anything.
    LONG i = cursor_;
    while (i < length_ && IsDelimiter(At(i)))
        ++i;
    if (i < length_) {
        const OLECHAR c = At(i);
        *quoted = ToVariantBool(c == kDoubleQuote || c == kApostrophe || c == openBracket_);
    }
    return S_OK;
}

// Feeding a, b and then a blank delimiter returns a, ab and ab again, the last time with complete
// set. Quote marks stay in the collected text. A second delimiter in a row reports complete as
// false, because nothing was collected since the first.
HRESULT GPParseString::AddCharacter(BSTR character, VARIANT_BOOL* quoted, VARIANT_BOOL* complete,
                                    BSTR* token)
{
    CLEAR_OUT_OR_RETURN(token);
    return Boundary([&] {
        const std::wstring_view text = BstrView(character);
        const OLECHAR c = text.empty() ? L'\0' : text.front();
        const QuoteClass kind = ClassifyQuoteCharacter(QuoteMode::Full, c, characterState_);
        quoted_ = kind != QuoteClass::Outside;
        if (quoted)
            *quoted = ToVariantBool(quoted_);

        if (c == delimiter_ && kind == QuoteClass::Outside && !bracket_) {
            RETURN_IF_FAILED(collected_.CopyTo(token));
            if (complete)
                *complete = ToVariantBool(collecting_);
            collecting_ = false;
            bracket_ = false;
            collected_.Empty();
            characterState_.Reset();
            return S_OK;
        }

        // A zero character carries nothing a text could hold.
        if (c != L'\0')
            collected_ += c;
        collecting_ = true;
        if (complete)
            *complete = VARIANT_FALSE;
        return collected_.CopyTo(token);
    });
}

// ---------------------------------------------------------------------------
// IGPParseString2

HRESULT GPParseString::GetRemainder(BSTR* remainder)
{
    CLEAR_OUT_OR_RETURN(remainder);
    // Only the delimiters are consumed; the returned rest can still be read by later calls.
    SkipDelimiters();
    return CopyToBstr(Slice(cursor_, length_), remainder);
}

HRESULT GPParseString::NextDouble(double* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = 0;
    return Boundary([&] {
        std::wstring token;
        RETURN_IF_FAILED(ReadValueToken(token));
        return LocaleTolerantDouble(token, *value);
    });
}

HRESULT GPParseString::NextLong(LONG* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = 0;
    return Boundary([&] {
        std::wstring token;
        RETURN_IF_FAILED(ReadValueToken(token));
        double number = 0;
        RETURN_IF_FAILED(ConvertToDouble(token, number));
        // Truncation comes before the range test, so 2.9 gives 2, -2.9 gives -2 and 2147483647.5
        // is still accepted. The negated form of the test refuses a NaN as well.
        const double whole = std::trunc(number);
        // A number outside the 32-bit range is refused rather than clamped.
        if (!(whole >= static_cast<double>(std::numeric_limits<LONG>::min()) &&
              whole <= static_cast<double>(std::numeric_limits<LONG>::max())))
            return DISP_E_OVERFLOW;
        *value = static_cast<LONG>(whole);
        return S_OK;
    });
}

// A token other than 1 or true, in whatever case, yields false with S_OK; an empty token is a
// failure.
HRESULT GPParseString::NextBoolean(VARIANT_BOOL* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = VARIANT_FALSE;
    return Boundary([&] {
        std::wstring token;
        RETURN_IF_FAILED(ReadValueToken(token));
        *value = ToVariantBool(String(token).EqualsNoCase(L"true") || token == L"1");
        return S_OK;
    });
}

HRESULT GPParseString::NeedsQuote(BSTR text, VARIANT_BOOL* needsQuote)
{
    RETURN_IF_NULL_OUT(needsQuote);
    *needsQuote = ToVariantBool(GeoprocessingUtil::NeedsQuote(BstrView(text)));
    return S_OK;
}

HRESULT GPParseString::QuoteIfNeeded(BSTR text, BSTR* quoted)
{
    CLEAR_OUT_OR_RETURN(quoted);
    return Boundary([&] {
        const std::wstring_view source = BstrView(text);
        if (!GeoprocessingUtil::NeedsQuote(source))
            return CopyToBstr(source, quoted);
        // An apostrophe in the text calls for double quotes around it, since a single one would
        // close apostrophe quoting early.
        const OLECHAR mark =
            source.find(kApostrophe) != std::wstring_view::npos ? kDoubleQuote : kApostrophe;
        std::wstring result;
        result.reserve(source.size() + 2);
        result += mark;
        result += source;
        result += mark;
        return CopyToBstr(result, quoted);
    });
}

HRESULT GPParseString::StringToDouble(BSTR text, double* value)
{
    RETURN_IF_NULL_OUT(value);
    *value = 0;
    return Boundary([&] { return LocaleTolerantDouble(BstrView(text), *value); });
}

HRESULT GPParseString::DoubleToString(double value, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    Variant number = Variant::FromR8(value);
    RETURN_IF_FAILED(number.ChangeType(VT_BSTR));
    return CopyToBstr(BstrView(number.get().bstrVal), text);
}

// ---------------------------------------------------------------------------
// IGPParseStringImpl

HRESULT GPParseString::NextTokenDoubleQuotesOnly(BSTR* token)
{
    CLEAR_OUT_OR_RETURN(token);
    return Boundary([&] {
        std::wstring text;
        ReadTokenDoubleQuotesOnly(text);
        return CopyToBstr(text, token);
    });
}

HRESULT GPParseString::NextTokenSpan(LONG* start, LONG* end, BSTR* token)
{
    RETURN_IF_NULL_OUT(start);
    RETURN_IF_NULL_OUT(end);
    CLEAR_OUT_OR_RETURN(token);
    return Boundary([&] {
        std::wstring text;
        ReadToken(*start, *end, text);
        return CopyToBstr(text, token);
    });
}

} // namespace kavo
