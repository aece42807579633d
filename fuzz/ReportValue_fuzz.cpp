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
