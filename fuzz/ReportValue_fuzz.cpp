// Reads a report value from arbitrary bytes: the first byte picks the way
// (IGPValue::SetAsText of the rest as UTF-16 text, IPersistStream::Load, or
// IXMLSerialize::Deserialize of a whole document or of the raw content of
// the report's element). No exception may escape and the status must be a
// documented one. A text that names no report is kept as the name without
// a message; a report that was read writes itself in that form, which
// reads into a fresh report as an equal one.
#include "SchemaFuzzing.h"

namespace {

enum class Way { SetAsText, Stream, Document, ElementContent };
constexpr int kWayCount = 4;

void SetText(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = valuefuzzing::WideFromBytes(data, size);
    auto report = QueryAs<IGPValue>(schemafuzzing::New(kavo::CLSID_GPReport).get());
    BString input(text);
    ComPtr<IGPMessage> message;
    const HRESULT hr = report->SetAsText(input.get(), message.put());
    VALUE_FUZZ_CHECK(hr == S_OK || hr == S_FALSE || hr == E_OUTOFMEMORY);
    VALUE_FUZZ_CHECK(!message);
    if (hr != S_FALSE)
        return;
    BString read;
    VALUE_FUZZ_CHECK(report->GetAsText(read.put()) == S_OK);
    VALUE_FUZZ_CHECK(read.view() == BstrView(input.get()));
}

} // namespace

// A new report and one naming a report file: its text, and every form.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace schemafuzzing;
    InstallClasses();
    auto named = New(kavo::CLSID_GPReport);
    VALUE_FUZZ_CHECK(QueryAs<IGPReport>(named.get())->put_Path(BString(L"C:\\reports\\sales.rptx").get()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IGPReport>(named.get())->put_NameString(BString(L"Sales & <costs>").get()) == S_OK);
    for (const ComPtr<IUnknown>& report : {New(kavo::CLSID_GPReport), named}) {
        BString text;
        VALUE_FUZZ_CHECK(QueryAs<IGPValue>(report.get())->GetAsText(text.put()) == S_OK);
        seeds.Add(static_cast<std::uint8_t>(Way::SetAsText), Text::Utf16, text.view());
        AddForms(seeds, report.get(), static_cast<std::uint8_t>(Way::Stream), 1);
    }
    seeds.Words(Text::Characters, {L"GPReport", L"<Path>", L"<NameString>", L"<IsEmpty>", L".rptx", L"\\"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace schemafuzzing;
    if (size < 1)
        return 0;
    InstallClasses();
    const auto way = static_cast<Way>(data[0] % kWayCount);
    try {
        if (way == Way::SetAsText)
            SetText(data + 1, size - 1);
        else
            ReadAndReadBack(static_cast<Form>(static_cast<int>(way) - 1), kavo::CLSID_GPReport, L"GPReport", false,
                            data + 1, size - 1);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
