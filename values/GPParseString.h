// GPParseString: the tokenizer that the text readers of values, domains and
// lists use for one text each. It is not a value: no data type, no
// persistence, no copy.
#pragma once

#include "server/Unknown.h"

#include "oxbase/String.h"
#include "veltraxis/IGPParseString.h"

#include <string>

namespace kavo {

// How a character stands with respect to quoting.
enum class QuoteClass { Outside, Inside, QuoteMark };

// Full quoting knows double quotes, apostrophes (two apostrophes inside
// stand for one) and parentheses; the other mode knows double quotes only.
enum class QuoteMode { Full, DoubleQuotesOnly };

// The quoting open at a point of a text: the character that opened it (a
// blank when none is open) and the last character classified (a blank at
// the start).
struct QuoteState {
    OLECHAR opener = L' ';
    OLECHAR previous = L' ';

    void Reset() noexcept { *this = QuoteState{}; }
    bool IsOpen() const noexcept { return opener != L' '; }
};

// Classifies the next character c and moves the state on past it.
QuoteClass ClassifyQuoteCharacter(QuoteMode mode, OLECHAR c, QuoteState& state) noexcept;

class GPParseString final : public Unknown,
                            public IGPParseString,
                            public IGPParseString2,
                            public IGPParseStringImpl {
    KAVO_INTERFACES(GPParseString, IGPParseString, IGPParseString2, IGPParseStringImpl)
    KAVO_IDENTITY(&CLSID_GPParseString, L"GPParseString")

public:
    // Starts with an empty text and a blank as delimiter.
    explicit GPParseString(IUnknown* outer);

    // IGPParseString, and the first five operations of IGPParseString2
    HRESULT SetString(BSTR text, BSTR delimiters) override;
    HRESULT NextToken(BSTR* token) override;
    HRESULT NextField(BSTR* field) override;
    HRESULT IsNextQuoted(VARIANT_BOOL* quoted) override;
    HRESULT AddCharacter(BSTR character, VARIANT_BOOL* quoted, VARIANT_BOOL* complete,
                         BSTR* token) override;

    // IGPParseString2
    HRESULT GetRemainder(BSTR* remainder) override;
    HRESULT NextDouble(double* value) override;
    HRESULT NextLong(LONG* value) override;
    HRESULT NextBoolean(VARIANT_BOOL* value) override;
    HRESULT NeedsQuote(BSTR text, VARIANT_BOOL* needsQuote) override;
    HRESULT QuoteIfNeeded(BSTR text, BSTR* quoted) override;
    HRESULT StringToDouble(BSTR text, double* value) override;
    HRESULT DoubleToString(double value, BSTR* text) override;

    // IGPParseStringImpl
    HRESULT NextTokenDoubleQuotesOnly(BSTR* token) override;
    HRESULT NextTokenSpan(LONG* start, LONG* end, BSTR* token) override;

private:
    void Start(std::wstring_view text, std::wstring_view delimiters);
    OLECHAR At(LONG index) const noexcept { return text_[static_cast<std::size_t>(index)]; }
    // Texts are read by their length and may hold null characters: without
    // a delimiter nothing in the text is one, and the rest is one token.
    bool IsDelimiter(OLECHAR c) const noexcept { return hasDelimiter_ && c == delimiter_; }
    // Where a raw token ends: at its closing bracket when it opened with
    // one, else at the delimiter.
    bool EndsRawToken(OLECHAR c) const noexcept { return bracket_ ? c == closeBracket_ : IsDelimiter(c); }
    std::wstring_view Slice(LONG from, LONG to) const noexcept;
    void SkipDelimiters() noexcept;
    void SkipDelimitersAndBlanks() noexcept;
    // The token readers; they move the cursor and may throw std::bad_alloc.
    void ReadToken(LONG& start, LONG& end, std::wstring& token);
    void ReadRawToken(LONG first, QuoteState state, bool firstClassified, LONG& start, LONG& end,
                      std::wstring& token);
    void ReadTokenDoubleQuotesOnly(std::wstring& token);
    // The next token for the number and boolean readers: S_OK with a token,
    // E_FAIL when the text is used up.
    HRESULT ReadValueToken(std::wstring& token);

    const OLECHAR openBracket_ = L'(';
    const OLECHAR closeBracket_ = L')';
    // The null character when the delimiters text is empty; the character
    // fed to AddCharacter from an empty text matches it.
    OLECHAR delimiter_ = L' ';
    bool hasDelimiter_ = true;
    String text_;
    bool bracket_ = false;
    LONG length_ = 0;
    LONG cursor_ = 0;
    bool collecting_ = false;
    bool quoted_ = false;
    String collected_;
    QuoteState characterState_;
};

} // namespace kavo
