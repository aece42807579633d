// Feeds arbitrary bytes to the history file reader as the text of one
// history file. No exception may escape; a text is read or refused with
// E_FAIL and nothing handed out; a text that declares a document type or an
// entity is refused, so nothing is expanded; the ticks of a text read are
// a text value or none, and whole ticks convert to seconds and back.
#include "FuzzTarget.h"

#include "utilities/core/History.h"

#include "com/com.h"
#include "oxbase/BString.h"
#include "toolrunner/HistoryFile.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

using fuzztarget::Text;

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* text : {L"<GPHistory><ticks>636820311000000000</ticks></GPHistory>",
                                L"<?xml version=\"1.0\" encoding=\"utf-8\"?><GPHistory><name>Clip</name>"
                                L"<ticks>636819858000000000</ticks></GPHistory>",
                                L"<GPHistory><ticks>-5</ticks><ticks>7</ticks></GPHistory>",
                                L"<GPHistory><ticks>99999999999999999999</ticks></GPHistory>",
                                L"<GPHistory><name>St\u00e4dte &amp; Orte</name></GPHistory>"})
        seeds.Add(Text::Utf8, text);
    seeds.Words(Text::Utf8, {L"<GPHistory>", L"</GPHistory>", L"<ticks>", L"</ticks>", L"<!DOCTYPE", L"<!ENTITY",
                             L"&amp;", L"&#x", L"<![CDATA[", L"SYSTEM \"file:///etc/passwd\""});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        ComPtr<IGPHistoryContent> content;
        const HRESULT hr = toolrunner::ReadHistoryText(bytes, content.put());
        FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
        FUZZ_CHECK((hr == S_OK) == bool(content));
        if (bytes.find("<!DOCTYPE") != std::string_view::npos || bytes.find("<!ENTITY") != std::string_view::npos)
            FUZZ_CHECK(hr != S_OK);
        if (!content)
            return 0;
        VARIANT value;
        VariantInit(&value);
        const HRESULT read = content->GetValue(BString(L"ticks").get(), &value);
        FUZZ_CHECK((read == S_OK && value.vt == VT_BSTR) || (read == S_FALSE && value.vt == VT_EMPTY));
        if (value.vt == VT_BSTR) {
            const std::wstring text(BstrView(value.bstrVal));
            wchar_t* end = nullptr;
            const long long ticks = std::wcstoll(text.c_str(), &end, 10);
            // Ticks of the years 1 to 9999 come back from their seconds to
            // within the second they were rounded in.
            if (!text.empty() && end == text.c_str() + text.size() && ticks >= 0 && ticks <= 3155378975999999999LL) {
                const LONGLONG back = kavo::HistoryTicksOfSeconds(kavo::HistorySecondsOfTicks(ticks));
                FUZZ_CHECK(back - ticks < 10000000 && ticks - back < 10000000);
            }
        }
        VariantClear(&value);
    } catch (...) {
        FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
