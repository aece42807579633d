// Feeds arbitrary text to the JSON reader, to SetAsText of a key-value list
// and to the value base's DeserializeJSONObject; the first byte picks which
// (and, for the reader, seeds the walk). No exception may escape and nothing
// may leak. The reader's walk of peeks, skips, marks and returns must end;
// an accepted list holds values of its keys' classes and prints, and what it
// prints reads back to an equal list that prints the same; a value read from
// its JSON form writes a form that reads back to the same text.
#include "ListFuzzing.h"

#include "oxbase/BString.h"
#include "oxbase/JSONReader.h"
#include "tables/GPKeyValue.h"

#include <cstdint>
#include <string>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

void WalkReader(std::uint8_t seed, const std::wstring& input)
{
    ComPtr<IJSONReader> reader;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_JSONReaderObject, reader)) && reader);
    if (FAILED(reader->ReadFromText(BString(input).get())))
        return;
    BString whole;
    VALUE_FUZZ_CHECK(reader->ReadValueJSON(whole.put()) == S_OK);
    // The compact text is a fixed point.
    ComPtr<IJSONReader> again;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(CLSID_JSONReaderObject, again)) && again);
    VALUE_FUZZ_CHECK(again->ReadFromText(whole.get()) == S_OK);
    BString compact;
    VALUE_FUZZ_CHECK(again->ReadValueJSON(compact.put()) == S_OK);
    VALUE_FUZZ_CHECK(compact.view() == whole.view());

    // A walk of questions and moves; every move that succeeds goes forward
    // except a return to a mark, so it ends within the tokens and returns.
    VALUE_FUZZ_CHECK(reader->ReadFromText(whole.get()) == S_OK);
    std::uint32_t state = seed * 2654435761u + 1;
    int returns = 0;
    for (int step = 0; step < 100000; ++step) {
        state = state * 1103515245u + 12345u;
        JSONValueKind kind = kJSONNoValue;
        VARIANT_BOOL answer = VARIANT_FALSE;
        VALUE_FUZZ_CHECK(reader->PeekValueKind(&kind) == S_OK);
        VALUE_FUZZ_CHECK(reader->IsArrayEnd(&answer) == S_OK);
        BString text;
        HRESULT hr = S_OK;
        switch ((state >> 16) % 8) {
        case 0: hr = reader->SkipToken(); break;
        case 1: hr = reader->ReadPropertyName(text.put()); break;
        case 2: hr = reader->ReadValueText(text.put()); break;
        case 3: hr = reader->SkipObject(); break;
        case 4: hr = reader->SkipArray(); break;
        case 5: hr = reader->MarkPosition(BString(L"m").get()); break;
        case 6:
            if (returns++ < 16)
                hr = reader->ReturnToMark(BString(L"m").get());
            break;
        default: hr = reader->ReadValueJSON(text.put()); break;
        }
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_UNEXPECTED || hr == E_INVALIDARG);
        if (reader->SkipToken() == E_UNEXPECTED)
            return; // the end
    }
    VALUE_FUZZ_CHECK(!"the walk did not end");
}

ComPtr<IGPDataType> Make(REFCLSID clsid)
{
    ComPtr<IGPDataType> type;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(clsid, type)) && type);
    return type;
}

// A list with a long, a double, a boolean, a string, a multivalue of longs,
// a value table of a long and a string, and a nested list of one long.
ComPtr<IGPKeyValue> NewList()
{
    ComPtr<IGPKeyValue> list;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPKeyValue, list)) && list);
    auto add = [&](const wchar_t* key, IGPDataType* type, bool required) {
        VALUE_FUZZ_CHECK(list->AddKey(BString(key).get(), type, required ? VARIANT_TRUE : VARIANT_FALSE, nullptr) ==
                         S_OK);
    };
    add(L"l", Make(kavo::CLSID_GPLongType).get(), true);
    add(L"d", Make(kavo::CLSID_GPDoubleType).get(), false);
    add(L"t", Make(kavo::CLSID_GPBooleanType).get(), false);
    add(L"s", Make(kavo::CLSID_GPStringType).get(), false);
    ComPtr<IGPMultiValueType> multi;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPMultiValueType, multi)) && multi);
    multi->putref_MemberDataType(Make(kavo::CLSID_GPLongType).get());
    add(L"m", multi.query<IGPDataType>().get(), false);
    ComPtr<IGPValueTableType> table;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPValueTableType, table)) && table);
    table->AddDataType(Make(kavo::CLSID_GPLongType).get(), BString(L"n").get(), 0, nullptr);
    table->AddDataType(Make(kavo::CLSID_GPStringType).get(), BString(L"s").get(), 0, nullptr);
    add(L"v", table.query<IGPDataType>().get(), false);
    ComPtr<IGPKeyValueType> nested;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPKeyValueType, nested)) && nested);
    nested->AddKey(BString(L"x").get(), Make(kavo::CLSID_GPLongType).get(), VARIANT_FALSE);
    add(L"k", nested.query<IGPDataType>().get(), false);
    return list;
}

HRESULT Read(IGPKeyValue* list, BSTR text)
{
    ComPtr<IGPMessage> message;
    const HRESULT hr = QueryAs<IGPValue>(list)->SetAsText(text, message.put());
    VALUE_FUZZ_CHECK(message != nullptr);
    return hr;
}

BString Print(IGPKeyValue* list)
{
    BString text;
    VALUE_FUZZ_CHECK(QueryAs<IGPValue>(list)->GetAsText(text.put()) == S_OK);
    return text;
}

bool Equal(IGPKeyValue* a, IGPKeyValue* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    return QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK && equal;
}

void ReadList(const std::wstring& input)
{
    auto list = NewList();
    if (Read(list.get(), BString(input).get()) != S_OK)
        return;
    listfuzzing::CheckMemberClasses(list.get());
    // Printing may drop empty members and cells once; from then on the text
    // and the list stay as they are.
    auto second = NewList();
    VALUE_FUZZ_CHECK(Read(second.get(), Print(list.get()).get()) == S_OK);
    const BString text = Print(second.get());
    auto third = NewList();
    VALUE_FUZZ_CHECK(Read(third.get(), text.get()) == S_OK);
    VALUE_FUZZ_CHECK(Equal(second.get(), third.get()));
    VALUE_FUZZ_CHECK(Print(third.get()).view() == text.view());
}

void ReadValueJson(const std::wstring& input)
{
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPString, value)) && value);
    const HRESULT hr = value->DeserializeJSONObject(BString(input).get());
    VALUE_FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_FAIL);
    if (hr != S_OK)
        return;
    BString json;
    VALUE_FUZZ_CHECK(value->SerializeJSONObject(json.put()) == S_OK);
    ComPtr<IGPValue> again;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPString, again)) && again);
    VALUE_FUZZ_CHECK(again->DeserializeJSONObject(json.get()) == S_OK);
    BString first;
    BString second;
    value->GetAsText(first.put());
    again->GetAsText(second.put());
    VALUE_FUZZ_CHECK(first.view() == second.view());
}

} // namespace

// JSON texts for the reader's walk (first byte 0 and 3), the texts a list
// writes (1) and the JSON forms a string value writes (2).
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    listfuzzing::InstallClasses();
    for (const wchar_t* text : {LR"({"l":1,"d":2.5,"t":true,"s":"x y","m":[1,2],"v":[[1,"a"],[2,"b"]],"k":{"x":3}})",
                                LR"({"l":-7,"s":"","m":[],"v":[]})"}) {
        auto list = NewList();
        VALUE_FUZZ_CHECK(Read(list.get(), BString(text).get()) == S_OK);
        const BString printed = Print(list.get());
        seeds.Add(1, Text::Characters, printed.view());
        seeds.Add(0, Text::Characters, printed.view());
    }
    seeds.Add(3, Text::Characters, LR"([{"a":[null,false,-1.5e-7,"\u00e9\n"]},{},[[]]])");
    for (const wchar_t* text : {L"plain", L"with \"quotes\" and \\", L""}) {
        ComPtr<IGPValue> value;
        VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPString, value)) && value);
        VALUE_FUZZ_CHECK(QueryAs<IGPString>(value.get())->put_Value(BString(text).get()) == S_OK);
        BString json;
        VALUE_FUZZ_CHECK(value->SerializeJSONObject(json.put()) == S_OK);
        seeds.Add(2, Text::Characters, json.view());
    }
    seeds.Words(Text::Characters, {L"\"l\"", L"\"d\"", L"\"t\"", L"\"s\"", L"\"m\"", L"\"v\"", L"\"k\"",
                                   L"\"x\"", L"\"value\"", L"true", L"false", L"null", L"1e308", L"-2147483649",
                                   L"\"\\u0000\"", L"\"\\ud800\""});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    listfuzzing::InstallClasses();
    const std::wstring input = CharactersFromBytes(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0: WalkReader(data[0], input); break;
        case 1: ReadList(input); break;
        default: ReadValueJson(input); break;
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
