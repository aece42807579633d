/*
 * Keeps a text that is shown only as a mask. The value is stored with real line breaks: put_Value
 * and ReadText turn each written "\n" into a line feed, and get_Value turns the breaks back.
 * PrintText gives the mask, while get_Value and ConvertToSupportedObject hand out the text itself.
 */
#include "values/GPStringHidden.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPString.h"
#include "values/ValueFrame.h"

namespace kavo {
namespace {

constexpr wchar_t kMask[] = L"*****";

} // namespace

std::wstring EscapeLineBreaks(std::wstring_view text)
{
    // Without a line feed the text is returned as it is, carriage returns included.
    if (text.find(L'\n') == std::wstring_view::npos)
        return std::wstring(text);
    std::wstring out;
    // Each lone line feed becomes two characters, so eight of them fit without growing again.
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            const bool last = i + 1 == text.size();
            const bool beforeLineFeed = !last && text[i + 1] == L'\n';
            // A carriage return alone within the text counts as a break of its own.
            if (!last && !beforeLineFeed)
                out += L"\\n";
            // before a line feed the line feed writes the break; at the end
            // the carriage return is dropped
        } else if (c == L'\n') {
            out += L"\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring UnescapeLineBreaks(std::wstring_view text)
{
    // Replacing one occurrence cannot make another, so one pass from the
    // left replaces them all.
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the end or before another character stays as it is.
        if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
            out += L'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

HRESULT GPStringHiddenTraits::PrintText(const String& value, std::wstring& text)
{
    // The mask has one length whatever the text's length; only an empty text shows as empty.
    text = value.empty() ? L"" : kMask;
    return S_OK;
}

HRESULT GPStringHiddenTraits::ReadText(BSTR text, IGPMessage*, String& value)
{
    value = String(UnescapeLineBreaks(BstrView(text)));
    return S_OK;
}

// ---------------------------------------------------------------------------
// GPStringHidden

HRESULT GPStringHidden::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    // Shares put_Value, so both ways in unescape the text and mark the value modified.
    return put_Value(text);
}

HRESULT GPStringHidden::get_Value(BSTR* value)
{
    CLEAR_OUT_OR_RETURN(value);
    return Boundary([&] { return CopyToBstr(EscapeLineBreaks(value_.view()), value); });
}

HRESULT GPStringHidden::put_Value(BSTR value)
{
    return Boundary([&] {
        value_ = String(UnescapeLineBreaks(BstrView(value)));
        SetModified();
        return S_OK;
    });
}

HRESULT GPStringHidden::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplaceWithStoredText(value_.view(), replacement);
}

// ---------------------------------------------------------------------------
// GPStringHiddenType

HRESULT GPStringHiddenType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPStringHidden> created;
    RETURN_IF_FAILED(OxCreateInstance(descriptor_.valueClass, created));
    RETURN_IF_FAILED(QueryTo<IGPValue>(created, value));
    // An empty text leaves the value as created, without the modified mark put_Value would set.
    if (SysStringLen(text) == 0)
        return S_OK;
    return created->put_Value(text);
}

} // namespace kavo
