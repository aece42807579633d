// Reads a field info from arbitrary bytes: the first byte picks the stream
// form (IPersistStream::Load) or the XML form (IXMLSerialize::Deserialize
// of the whole document, or of the raw content of the value's element, its
// property array included). No exception may escape and the status must be
// a documented one. A field info that was read must write itself, and its
// form must read into a fresh field info as an equal one.
#include "FieldInfoFuzzing.h"

#include "com/stream.h"

#include <cstdint>

namespace {

enum class Form { Stream, Document, ElementContent };
constexpr int kFormCount = 3;

} // namespace

// Every form of a new field info and of one holding entries.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace fieldinfofuzzing;
    InstallClasses();
    for (const ComPtr<IGPFieldInfo>& info : SampleFieldInfos()) {
        seeds.Add(static_cast<std::uint8_t>(Form::Stream), SavedBytes(info.get()));
        const std::wstring xml = XmlOf(info.get(), L"Value");
        seeds.Add(static_cast<std::uint8_t>(Form::Document), Text::Characters, xml);
        seeds.Add(static_cast<std::uint8_t>(Form::ElementContent), Text::Characters, ElementContent(xml));
    }
    seeds.Words(Text::Characters, {L"GPFieldInfo", L"GPFieldInfoProperty", L"<FieldInfoProperties",
                                   L"<FieldName>", L"<NewFieldName>", L"<Visible>", L"<SplitRule>", L"<FieldIndex>"});
    valuefuzzing::AddXmlWords(seeds, Text::Characters);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fieldinfofuzzing;
    if (size < 1)
        return 0;
    InstallClasses();
    const auto form = static_cast<Form>(data[0] % kFormCount);

    try {
        auto info = NewFieldInfo();
        ComPtr<IGPFieldInfo> again = NewFieldInfo();
        if (form == Form::Stream) {
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
            auto persist = QueryAs<IPersistStream>(info.get());
            const HRESULT hr = persist->Load(stream.get());
            VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
            if (hr != S_OK)
                return 0;
            VALUE_FUZZ_CHECK(persist->IsDirty() == S_FALSE);
            ComPtr<IStream> saved;
            VALUE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
            VALUE_FUZZ_CHECK(persist->Save(saved.get(), TRUE) == S_OK);
            VALUE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(saved.get()) == S_OK);
        } else {
            const std::wstring bytes = valuefuzzing::CharactersFromBytes(data + 1, size - 1);
            const std::wstring xml =
                form == Form::Document ? bytes : valuefuzzing::XmlElementAround(L"Value", L"GPFieldInfo", bytes);
            const HRESULT hr = XmlDeserializeInto(xml.c_str(), info.get());
            VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
            if (hr != S_OK)
                return 0;
            BString written;
            VALUE_FUZZ_CHECK(XmlSerializeObject(info.get(), L"Value", written.put()) == S_OK);
            VALUE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
        }
        VALUE_FUZZ_CHECK(domainfuzzing::SameDomain(info.get(), again.get()));
        // Whatever was read prints.
        BString text;
        VALUE_FUZZ_CHECK(QueryAs<IGPValue>(again.get())->GetAsText(text.put()) == S_OK);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
