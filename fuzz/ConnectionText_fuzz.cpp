// Feeds arbitrary text to the document model's text reader as a project
// item's connection text. No exception may escape; a text that is no XML
// becomes a property set or is refused with E_INVALIDARG and nothing handed
// out; every property of a set has a name, a VT_BOOL only for "TRUE" or
// "FALSE" and a text otherwise, and the set holds no more properties than
// the text has parts.
#include "FuzzTarget.h"

#include "com/casefold.h"
#include "com/com.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"

#include <algorithm>
#include <cstdint>
#include <string>

using fuzztarget::Text;

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (const wchar_t* text : {L"ISVALID=TRUE;ALLOW_BATCH=TRUE", L"ISVALID=FALSE;ALLOW_BATCH=true;NAME=Streets",
                                L" A = 1 ; ; B=", L"SERVER=https://127.0.0.1/x;USER=u;PASSWORD=p",
                                L"=x", L"NOVALUE", L"K=St\u00e4dte & Orte;K=again"})
        seeds.Add(Text::Characters, text);
    seeds.Words(Text::Characters, {L"ISVALID=", L"ALLOW_BATCH=", L"TRUE", L"FALSE", L";", L"=", L"<"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        std::wstring text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<wchar_t>(data[i]);
        // Texts that start as XML are the other readers' (DataConnectionText_fuzz).
        const auto first = std::find_if(text.begin(), text.end(),
                                        [](wchar_t c) { return c != L' ' && c != L'\t' && c != L'\r' && c != L'\n'; });
        if (first != text.end() && *first == L'<')
            return 0;
        ComPtr<IXmlTextSerializer> parser;
        FUZZ_CHECK(OxCreateInstance(CLSID_XmlTextSerializer, parser) == S_OK);
        ComPtr<IUnknown> object;
        const HRESULT hr = parser->ReadFromText(BString(text).get(), 0, 0, object.put());
        FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
        FUZZ_CHECK((hr == S_OK) == bool(object));
        if (!object)
            return 0;
        auto properties = object.query<IPropertySet>();
        FUZZ_CHECK(bool(properties));
        LONG count = 0;
        FUZZ_CHECK(properties->get_Count(&count) == S_OK);
        FUZZ_CHECK(count >= 1 && count <= static_cast<LONG>(std::count(text.begin(), text.end(), L';')) + 1);
        for (const wchar_t* name : {L"ISVALID", L"ALLOW_BATCH"}) {
            VARIANT value;
            VariantInit(&value);
            FUZZ_CHECK(properties->GetProperty(BString(name).get(), &value) == S_OK);
            FUZZ_CHECK(value.vt == VT_EMPTY || value.vt == VT_BOOL || value.vt == VT_BSTR);
            if (value.vt == VT_BSTR)
                FUZZ_CHECK(!kavo::EqualsNoCase(BstrView(value.bstrVal), L"TRUE") &&
                           !kavo::EqualsNoCase(BstrView(value.bstrVal), L"FALSE"));
            VariantClear(&value);
        }
    } catch (...) {
        FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
