// Feeds arbitrary text to the tokenizer and runs every reader to the end of
// the text: no exception may escape, every status must be one the
// tokenizer documents, and every reader must reach the end.
#include "FuzzTarget.h"

#include "values/GPParseString.h"

#include "oxbase/BString.h"

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

using fuzztarget::Text;

#define Check(condition) FUZZ_CHECK(condition)

// The statuses of the text readers: success, or a conversion's refusal.
bool Documented(HRESULT hr)
{
    return hr == S_OK || hr == E_FAIL || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW ||
           hr == E_OUTOFMEMORY;
}

// Bytes as wide text: pairs of bytes as UTF-16-like units, so that quote
// marks, delimiters and blanks come up often; zero units end the text.
std::wstring WideText(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

struct Parser {
    Parser()
    {
        auto* object = new kavo::GPParseString(nullptr);
        first = ComPtr<IGPParseString>::attach(static_cast<IGPParseString*>(object));
        Check(first.query(second) == S_OK);
        Check(first.query(impl) == S_OK);
    }
    void Set(BSTR text, BSTR delimiters) { Check(first->SetString(text, delimiters) == S_OK); }

    ComPtr<IGPParseString> first;
    ComPtr<IGPParseString2> second;
    ComPtr<IGPParseStringImpl> impl;
};

} // namespace

// Tokens as the tokenizer quotes them and numbers as it writes them, joined
// by each delimiter (and by blanks alone).
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    Parser p;
    std::wstring tokens;
    for (const wchar_t* token : {L"plain", L"two words", L"it's", L"say \"hi\"", L"", L"a;b", L"true", L"#"}) {
        BString quoted;
        Check(p.second->QuoteIfNeeded(BString(token).get(), quoted.put()) == S_OK);
        tokens += quoted.str() + L' ';
    }
    for (const double number : {1.5, -2.0, 1e-7, 123456789012.0, -0.0}) {
        BString written;
        Check(p.second->DoubleToString(number, written.put()) == S_OK);
        tokens += written.str() + L' ';
    }
    for (const wchar_t delimiter : {L' ', L';', L','}) {
        std::wstring text(1, delimiter);
        for (const wchar_t c : tokens)
            text += c == L' ' ? delimiter : c;
        seeds.Add(Text::Utf16, text);
    }
    seeds.Words(Text::Utf16, {L"\"", L"'", L"\"\"", L" ", L";", L",", L"\t", L"1e308", L"-", L"true", L"false",
                              L"yes", L"NaN", L"2147483648"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first unit picks the delimiter (0 means none).
    const std::wstring all = WideText(data, size);
    const std::wstring delimiter = all.empty() ? std::wstring() : all.substr(0, 1);
    BString text(all.empty() ? std::wstring_view() : std::wstring_view(all).substr(1));
    BString delimiters(delimiter);
    const std::size_t bound = text.length() + 2;
    Parser p;

    // Spans: every call before the end moves on, and spans stay in the text.
    p.Set(text.get(), delimiters.get());
    std::size_t calls = 0;
    for (;; ++calls) {
        Check(calls <= bound);
        LONG start = 0, end = 0;
        BString token;
        Check(p.impl->NextTokenSpan(&start, &end, token.put()) == S_OK);
        Check(token.get() != nullptr);
        if (start == -1) {
            Check(end == -1 && token.empty());
            break;
        }
        Check(start >= 0 && static_cast<UINT>(start) <= text.length());
        Check(end >= -1 && end >= start - 1 && static_cast<UINT>(end) <= text.length());
    }

    // Every other reader, until it gives nothing more.
    using Reader = bool (*)(Parser&);
    const Reader readers[] = {
        [](Parser& q) {
            BString t;
            Check(q.first->NextToken(t.put()) == S_OK);
            return !t.empty();
        },
        [](Parser& q) {
            BString t;
            Check(q.first->NextField(t.put()) == S_OK);
            return !t.empty();
        },
        [](Parser& q) {
            BString t;
            Check(q.impl->NextTokenDoubleQuotesOnly(t.put()) == S_OK);
            return !t.empty();
        },
        [](Parser& q) {
            double d = 0;
            const HRESULT hr = q.second->NextDouble(&d);
            Check(Documented(hr));
            return hr != E_FAIL;
        },
        [](Parser& q) {
            LONG n = 0;
            const HRESULT hr = q.second->NextLong(&n);
            Check(Documented(hr));
            return hr != E_FAIL;
        },
        [](Parser& q) {
            VARIANT_BOOL b = 0;
            const HRESULT hr = q.second->NextBoolean(&b);
            Check(hr == S_OK || hr == E_FAIL);
            return hr == S_OK;
        },
    };
    for (const Reader read : readers) {
        p.Set(text.get(), delimiters.get());
        // An empty token may stand before the end; the reader must still
        // reach the end within one call per character.
        for (calls = 0; calls <= bound; ++calls) {
            VARIANT_BOOL quoted = 0;
            Check(p.first->IsNextQuoted(&quoted) == S_OK);
            read(p);
        }
        BString remainder;
        Check(p.second->GetRemainder(remainder.put()) == S_OK);
        Check(remainder.empty());
    }

    // The character-by-character tokenizer over the same text.
    p.Set(nullptr, delimiters.get());
    for (UINT i = 0; i < text.length(); ++i) {
        BString character(text.c_str() + i, 1);
        VARIANT_BOOL quoted = 0, complete = 0;
        BString token;
        Check(p.first->AddCharacter(character.get(), &quoted, &complete, token.put()) == S_OK);
        Check(token.get() != nullptr);
    }

    // Quoting and conversions of the whole text.
    VARIANT_BOOL needs = 0;
    Check(p.second->NeedsQuote(text.get(), &needs) == S_OK);
    BString quoted;
    Check(p.second->QuoteIfNeeded(text.get(), quoted.put()) == S_OK);
    double value = 0;
    Check(Documented(p.second->StringToDouble(text.get(), &value)));
    BString written;
    Check(p.second->DoubleToString(value, written.put()) == S_OK);
    return 0;
}
