// Feeds arbitrary text to SetAsText of a multivalue of strings or of longs
// (the first byte picks). No exception may escape; whatever members the text
// made are of the member type's class, and the text written for them reads
// again to the same member texts.
#include "ListFuzzing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

ComPtr<IGPMultiValue> NewList(REFCLSID memberType)
{
    ComPtr<IGPMultiValue> list;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPMultiValue, list)) && list);
    ComPtr<IGPDataType> type;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(memberType, type)) && type);
    VALUE_FUZZ_CHECK(list->putref_MemberDataType(type.get()) == S_OK);
    return list;
}

std::vector<std::wstring> MemberTexts(IGPMultiValue* list)
{
    LONG count = 0;
    VALUE_FUZZ_CHECK(list->get_Count(&count) == S_OK);
    std::vector<std::wstring> texts;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPValue> member;
        VALUE_FUZZ_CHECK(list->get_Value(i, member.put()) == S_OK);
        BString text;
        if (member)
            member->GetAsText(text.put());
        texts.push_back(text.str());
    }
    return texts;
}

} // namespace

// The texts the library writes for lists of strings (first byte even) and
// of longs (odd) read from a few texts.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    listfuzzing::InstallClasses();
    struct Sample {
        std::uint8_t first;
        const wchar_t* text;
    };
    for (const Sample& sample : {Sample{0, L"a;'b c';\"d;e\""}, Sample{0, L"'';x y;#"}, Sample{1, L"1;-2;2147483647"},
                                 Sample{1, L"7"}}) {
        auto list = NewList(sample.first == 0 ? kavo::CLSID_GPStringType : kavo::CLSID_GPLongType);
        ComPtr<IGPMessage> message;
        VALUE_FUZZ_CHECK(list.query<IGPValue>()->SetAsText(BString(sample.text).get(), message.put()) == S_OK);
        BString written;
        VALUE_FUZZ_CHECK(list.query<IGPValue>()->GetAsText(written.put()) == S_OK);
        seeds.Add(sample.first, Text::Utf16, written.view());
    }
    seeds.Words(Text::Utf16, {L";", L"'", L"\"", L"#", L"''", L"-2147483649", L"2147483648", L"\u00e9"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    listfuzzing::InstallClasses();
    const CLSID& memberType = data[0] % 2 == 0 ? kavo::CLSID_GPStringType : kavo::CLSID_GPLongType;
    try {
        auto list = NewList(memberType);
        BString text(WideFromBytes(data + 1, size - 1));
        ComPtr<IGPMessage> message;
        const HRESULT hr = list.query<IGPValue>()->SetAsText(text.get(), message.put());
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
        VALUE_FUZZ_CHECK(message != nullptr);
        listfuzzing::CheckMemberClasses(list.get());
        BString written;
        VALUE_FUZZ_CHECK(list.query<IGPValue>()->GetAsText(written.put()) == S_OK);
        auto again = NewList(memberType);
        ComPtr<IGPMessage> second;
        VALUE_FUZZ_CHECK(again.query<IGPValue>()->SetAsText(written.get(), second.put()) == S_OK);
        VALUE_FUZZ_CHECK(MemberTexts(list.get()) == MemberTexts(again.get()));
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
