// Reads the function name object from arbitrary bytes through
// IPersistStream::Load, or from arbitrary XML through
// IXMLSerialize::Deserialize; the first byte picks which. No exception may
// escape and the status must be a documented one. A name that was read
// writes a form that reads into a fresh name, which writes it again alike.
#include "ValueFuzzing.h"

#include "elemfound/XmlSerialize.h"
#include "framework/GPFunctionName.h"

#include <cstdint>
#include <string>

namespace {

using namespace valuefuzzing;

ComPtr<IUnknown> NewName()
{
    auto* object = new kavo::GPFunctionName(nullptr);
    ComPtr<IUnknown> name(object->NonDelegatingUnknown());
    object->Release();
    return name;
}

void ReadStream(const std::uint8_t* data, std::size_t size)
{
    ComPtr<IUnknown> name = NewName();
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data, static_cast<ULONG>(size), stream.put()) == S_OK);
    const HRESULT hr = QueryAs<IPersistStream>(name.get())->Load(stream.get());
    // A factory identifier of another class than the identifier object's is
    // refused.
    VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_ACCESSDENIED || hr == E_OUTOFMEMORY);
    if (hr != S_OK)
        return;
    const std::vector<BYTE> saved = SavedBytes(name.get());
    ComPtr<IUnknown> again = NewName();
    ComPtr<IStream> copy;
    VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(saved.data(), static_cast<ULONG>(saved.size()), copy.put()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(copy.get()) == S_OK);
    VALUE_FUZZ_CHECK(SavedBytes(again.get()) == saved);
}

void ReadXml(const std::uint8_t* data, std::size_t size)
{
    std::wstring xml;
    for (std::size_t i = 0; i < size; ++i)
        xml += static_cast<wchar_t>(data[i]);
    ComPtr<IUnknown> name = NewName();
    const HRESULT hr = XmlDeserializeInto(xml.c_str(), name.get());
    VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
    if (hr != S_OK)
        return;
    BString written;
    VALUE_FUZZ_CHECK(XmlSerializeObject(name.get(), L"Name", written.put()) == S_OK);
    ComPtr<IUnknown> again = NewName();
    VALUE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
    BString rewritten;
    VALUE_FUZZ_CHECK(XmlSerializeObject(again.get(), L"Name", rewritten.put()) == S_OK);
    VALUE_FUZZ_CHECK(rewritten.view() == written.view());
}

} // namespace

// The stored form (first byte even) and XML (odd) of a new name and of one
// with every member set.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    ComPtr<IUnknown> named = NewName();
    auto name = QueryAs<IGPName>(named.get());
    VALUE_FUZZ_CHECK(name->put_Name(BString(L"Buffer").get()) == S_OK);
    VALUE_FUZZ_CHECK(name->put_DisplayName(BString(L"Buffer features").get()) == S_OK);
    VALUE_FUZZ_CHECK(name->put_Description(BString(L"Makes <polygons> & 'rings'").get()) == S_OK);
    VALUE_FUZZ_CHECK(name->put_Category(BString(L"Proximity").get()) == S_OK);
    auto function = QueryAs<IGPFunctionName>(named.get());
    VALUE_FUZZ_CHECK(function->put_HelpFile(BString(L"buffer.htm").get()) == S_OK);
    VALUE_FUZZ_CHECK(function->put_HelpContext(120) == S_OK);
    for (const ComPtr<IUnknown>& object : {NewName(), named}) {
        seeds.Add(0, SavedBytes(object.get()));
        seeds.Add(1, fuzztarget::Text::Characters, fuzztarget::XmlOf(object.get(), L"Name"));
    }
    seeds.Words(fuzztarget::Text::Characters, {L"GPFunctionName", L"<Name>", L"<DisplayName>", L"<Description>",
                                               L"<Category>", L"<HelpFile>", L"<HelpContext>", L"<Factory",
                                               L"xsi:type=\"typens:"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    try {
        if (data[0] % 2 == 0)
            ReadStream(data + 1, size - 1);
        else
            ReadXml(data + 1, size - 1);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
