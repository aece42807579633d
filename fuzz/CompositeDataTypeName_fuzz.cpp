// Reads the composite data type's name object from arbitrary bytes through
// IPersistStream::Load, or from arbitrary text through
// IXMLSerialize::Deserialize; the first byte picks the form. No exception
// may escape and the status must be a documented one. A name that was read
// opens into a composite type of at most as many members as it has names,
// and saves a form that reads back into as many names.
#include "ListFuzzing.h"

#include "framework/GPCompositeDataType.h"
#include "oxbase/BString.h"

#include <cstdint>

namespace {

using namespace valuefuzzing;

void InstallCompositeClasses()
{
    listfuzzing::InstallClasses();
    static const bool installed = [] {
        auto* type = listfuzzing::Plain<kavo::GPCompositeDataType>();
        auto* name = listfuzzing::Plain<kavo::GPCompositeDataTypeName>();
        CoRegisterPlatformClass(CLSID_GPCompositeDataType, type);
        CoRegisterPlatformClass(CLSID_GPCompositeDataTypeName, name);
        type->Release();
        name->Release();
        return SUCCEEDED(RegisterXmlType(kavo::GPCompositeDataTypeName::Identity.name, CLSID_GPCompositeDataTypeName));
    }();
    (void)installed;
}

LONG CountOf(IGPCompositeDataTypeName* name)
{
    LONG count = -1;
    VALUE_FUZZ_CHECK(name->get_Count(&count) == S_OK && count >= 0);
    return count;
}

void CheckRead(IGPCompositeDataTypeName* name)
{
    ComPtr<IUnknown> opened;
    VALUE_FUZZ_CHECK(QueryAs<IName>(name)->Open(opened.put()) == S_OK);
    auto type = QueryAs<IGPCompositeDataType>(opened.get());
    VALUE_FUZZ_CHECK(type != nullptr);
    LONG members = -1;
    VALUE_FUZZ_CHECK(type->get_Count(&members) == S_OK && members <= CountOf(name));

    ComPtr<IStream> saved;
    VALUE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(name)->Save(saved.get(), TRUE) == S_OK);
    VALUE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
    ComPtr<IGPCompositeDataTypeName> again;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPCompositeDataTypeName, again) == S_OK && again);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(saved.get()) == S_OK);
    VALUE_FUZZ_CHECK(CountOf(again.get()) == CountOf(name));
}

} // namespace

// The stored form (first byte even) and XML (odd) of names of no types, of
// a string and a long type, and of a multivalue type.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    InstallCompositeClasses();
    const std::vector<const CLSID*> members[] = {
        {}, {&kavo::CLSID_GPStringType, &kavo::CLSID_GPLongType}, {&kavo::CLSID_GPMultiValueType}};
    for (const auto& types : members) {
        ComPtr<IGPCompositeDataTypeName> name;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPCompositeDataTypeName, name) == S_OK && name);
        for (const CLSID* clsid : types) {
            ComPtr<IGPDataType> type;
            VALUE_FUZZ_CHECK(OxCreateInstance(*clsid, type) == S_OK);
            ComPtr<IName> full;
            VALUE_FUZZ_CHECK(type->get_FullName(full.put()) == S_OK);
            VALUE_FUZZ_CHECK(name->AddDataTypeName(QueryAs<IGPDataTypeName>(full.get()).get()) == S_OK);
        }
        seeds.Add(0, SavedBytes(name.get()));
        seeds.Add(1, fuzztarget::Text::Characters, fuzztarget::XmlOf(name.get(), L"Name"));
    }
    seeds.Words(fuzztarget::Text::Characters,
                {L"GPCompositeDataTypeName", L"GPMultiValueTypeName", L"GPValueTableTypeName", L"<DataTypeNames",
                 L"<Name>", L"xsi:type=\"typens:", L"ArrayOfGPDataTypeName"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    InstallCompositeClasses();
    try {
        ComPtr<IGPCompositeDataTypeName> name;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_GPCompositeDataTypeName, name) == S_OK && name);
        HRESULT hr = E_FAIL;
        if (data[0] % 2 == 0) {
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
            hr = QueryAs<IPersistStream>(name.get())->Load(stream.get());
        } else {
            const std::wstring text = CharactersFromBytes(data + 1, size - 1);
            hr = XmlDeserializeInto(text.c_str(), name.get());
        }
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
        if (hr == S_OK)
            CheckRead(name.get());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
