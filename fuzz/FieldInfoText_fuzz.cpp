// Reads arbitrary text as a field info (SetAsText). No exception may escape
// and the status must be S_OK or E_OUTOFMEMORY. The text written from what
// was read must read back to the same entries (names as written, that is
// trimmed; visibility and split rule as read) and write the same text.
#include "FieldInfoFuzzing.h"

#include <cstdint>

// The texts of a new field info and of one holding entries.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace fieldinfofuzzing;
    InstallClasses();
    for (const ComPtr<IGPFieldInfo>& info : SampleFieldInfos()) {
        BString text;
        VALUE_FUZZ_CHECK(QueryAs<IGPValue>(info.get())->GetAsText(text.put()) == S_OK);
        seeds.Add(Text::Characters, text.view());
    }
    seeds.Words(Text::Characters, {L"VISIBLE", L"HIDDEN", L"NONE", L"RATIO", L";", L"'", L"\"", L" "});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fieldinfofuzzing;
    InstallClasses();
    try {
        const BString text(valuefuzzing::CharactersFromBytes(data, size));
        auto info = NewFieldInfo();
        auto value = QueryAs<IGPValue>(info.get());
        ComPtr<IGPMessage> message;
        const HRESULT hr = value->SetAsText(text.get(), message.put());
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_OUTOFMEMORY);
        if (hr != S_OK)
            return 0;

        BString written;
        VALUE_FUZZ_CHECK(value->GetAsText(written.put()) == S_OK);
        auto again = NewFieldInfo();
        VALUE_FUZZ_CHECK(QueryAs<IGPValue>(again.get())->SetAsText(written.get(), message.put()) == S_OK);
        const std::vector<Entry> read = EntriesOf(info.get());
        const std::vector<Entry> reread = EntriesOf(again.get());
        VALUE_FUZZ_CHECK(read.size() == reread.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            VALUE_FUZZ_CHECK(reread[i].index == -1);
            VALUE_FUZZ_CHECK(reread[i].fieldName == Trimmed(read[i].fieldName));
            VALUE_FUZZ_CHECK(reread[i].newName == Trimmed(read[i].newName));
            VALUE_FUZZ_CHECK(reread[i].visible == read[i].visible);
            VALUE_FUZZ_CHECK(reread[i].splitRule == read[i].splitRule);
        }
        BString rewritten;
        VALUE_FUZZ_CHECK(QueryAs<IGPValue>(again.get())->GetAsText(rewritten.put()) == S_OK);
        VALUE_FUZZ_CHECK(rewritten.view() == written.view());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
