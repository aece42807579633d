// The parse-string tokenizer: splits the text form of a value into tokens
// and fields, honours quoting, and converts tokens to numbers and booleans.
// Text readers create a fresh GPParseString by class identifier for each
// text they read.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_GPParseString = MakeGuid("{9D1636D7-383A-45C1-B2E8-29AC59127827}");

struct IGPParseString : IUnknown {
    static constexpr IID iid = MakeGuid("{05BEBF04-93DB-4B17-97BD-B158792C6625}");
    // Starts a new text (trimmed); the delimiter is the first character of
    // delimiters, or none for an empty text.
    virtual HRESULT SetString(BSTR text, BSTR delimiters) = 0;
    // The next token, quoting honoured; empty when the text is used up.
    virtual HRESULT NextToken(BSTR* token) = 0;
    // The next field between delimiters, quote marks taken as they are.
    virtual HRESULT NextField(BSTR* field) = 0;
    // Whether the next token begins with a quote mark or an opening
    // parenthesis; the position does not move.
    virtual HRESULT IsNextQuoted(VARIANT_BOOL* quoted) = 0;
    // Feeds one character (the first of the text) to the character-by-
    // character tokenizer; complete tells when a delimiter ended a token.
    virtual HRESULT AddCharacter(BSTR character, VARIANT_BOOL* quoted, VARIANT_BOOL* complete,
                                 BSTR* token) = 0;

protected:
    ~IGPParseString() = default;
};

struct IGPParseString2 : IUnknown {
    static constexpr IID iid = MakeGuid("{1A39705F-345B-4C6D-B5D5-AAD3F5B4B218}");
    // The same five operations as IGPParseString.
    virtual HRESULT SetString(BSTR text, BSTR delimiters) = 0;
    virtual HRESULT NextToken(BSTR* token) = 0;
    virtual HRESULT NextField(BSTR* field) = 0;
    virtual HRESULT IsNextQuoted(VARIANT_BOOL* quoted) = 0;
    virtual HRESULT AddCharacter(BSTR character, VARIANT_BOOL* quoted, VARIANT_BOOL* complete,
                                 BSTR* token) = 0;
    // The rest of the text after any delimiters at the position.
    virtual HRESULT GetRemainder(BSTR* remainder) = 0;
    // The next token as a number; E_FAIL when the text is used up.
    virtual HRESULT NextDouble(double* value) = 0;
    virtual HRESULT NextLong(LONG* value) = 0;
    // True for "true" (any case) and "1"; E_FAIL when the text is used up.
    virtual HRESULT NextBoolean(VARIANT_BOOL* value) = 0;
    // Whether the text must be quoted in a text form, and the text quoted
    // when it must be.
    virtual HRESULT NeedsQuote(BSTR text, VARIANT_BOOL* needsQuote) = 0;
    virtual HRESULT QuoteIfNeeded(BSTR text, BSTR* quoted) = 0;
    // A number from text that accepts either a full stop or a comma as the
    // decimal separator.
    virtual HRESULT StringToDouble(BSTR text, double* value) = 0;
    virtual HRESULT DoubleToString(double value, BSTR* text) = 0;

protected:
    ~IGPParseString2() = default;
};

struct IGPParseStringImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{E774ABFB-5035-42A2-A712-76C1C9BECBD9}");
    // The next token with only double quotes taken as quoting.
    virtual HRESULT NextTokenDoubleQuotesOnly(BSTR* token) = 0;
    // The next token with its position in the text (-1, -1 when the text is
    // used up).
    virtual HRESULT NextTokenSpan(LONG* start, LONG* end, BSTR* token) = 0;

protected:
    ~IGPParseStringImpl() = default;
};
