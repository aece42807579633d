// Reads a field mapping or a field map from arbitrary bytes: the first
// byte picks the class and the form, the stream form (IPersistStream::Load)
// of either, or the mapping's XML form (IXMLSerialize::Deserialize of the
// whole document or of the content of the value's element). No exception
// may escape; a mapping that fails to load is left empty. What was read
// must write itself, and what it wrote must read into a fresh object as an
// equal one.
#include "FieldMappingFuzzing.h"

#include "com/stream.h"
#include "elemfound/XmlSerialize.h"

#include <cstdint>

namespace {

enum class Form { MappingStream, MapStream, Document, ElementContent };
constexpr int kFormCount = 4;

ComPtr<IUnknown> NewObject(Form form)
{
    ComPtr<IUnknown> object;
    VALUE_FUZZ_CHECK(OxCreateInstance(form == Form::MapStream ? kavo::CLSID_GPFieldMap : kavo::CLSID_GPFieldMapping,
                                      object) == S_OK);
    return object;
}

bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    VALUE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal != VARIANT_FALSE;
}

void CheckEmpty(IUnknown* object)
{
    if (auto mapping = QueryAs<IGPFieldMapping>(object)) {
        LONG count = -1;
        VALUE_FUZZ_CHECK(mapping->get_FieldMapCount(&count) == S_OK && count == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fieldmappingfuzzing;
    if (size < 1)
        return 0;
    InstallClasses();
    const auto form = static_cast<Form>(data[0] % kFormCount);
    try {
        auto object = NewObject(form);
        auto again = NewObject(form);
        if (form == Form::MappingStream || form == Form::MapStream) {
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
            auto persist = QueryAs<IPersistStream>(object.get());
            const HRESULT hr = persist->Load(stream.get());
            VALUE_FUZZ_CHECK(hr == S_OK || FAILED(hr));
            if (FAILED(hr)) {
                CheckEmpty(object.get());
                return 0;
            }
            ComPtr<IStream> saved;
            VALUE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
            VALUE_FUZZ_CHECK(persist->Save(saved.get(), TRUE) == S_OK);
            VALUE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(saved.get()) == S_OK);
        } else {
            const std::wstring bytes = valuefuzzing::CharactersFromBytes(data + 1, size - 1);
            const std::wstring xml =
                form == Form::Document ? bytes : valuefuzzing::XmlElementAround(L"Value", L"GPFieldMapping", bytes);
            const HRESULT hr = XmlDeserializeInto(xml.c_str(), object.get());
            VALUE_FUZZ_CHECK(hr == S_OK || FAILED(hr));
            if (FAILED(hr))
                return 0;
            BString written;
            VALUE_FUZZ_CHECK(XmlSerializeObject(object.get(), L"Value", written.put()) == S_OK);
            VALUE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
        }
        VALUE_FUZZ_CHECK(Equal(object.get(), again.get()));
        if (auto mapping = QueryAs<IGPFieldMapping>(again.get()))
            VALUE_FUZZ_CHECK(TextOf(mapping.get()) == TextOf(QueryAs<IGPFieldMapping>(object.get()).get()));
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
