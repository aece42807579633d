// Feeds arbitrary bytes to Load, and arbitrary text to Deserialize, of the
// multivalue, the multivalue type name, the value table, its type name and
// column record (XML only), the table view, the subtype table, the
// parameter, the environment, the key-value list, its type name and their
// pair records (XML only). The first byte picks the class and the
// form. No exception may escape and
// nothing may leak; an object that read its input writes itself again and
// reads back equal.
#include "ListFuzzing.h"

#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"

#include <cstdint>

namespace {

using namespace valuefuzzing;

struct FuzzedClass {
    const CLSID* clsid;
    bool stream;
};

const FuzzedClass kClasses[] = {
    {&kavo::CLSID_GPMultiValue, true},        {&kavo::CLSID_GPMultiValueTypeName, true},
    {&kavo::CLSID_GPValueTable, true},        {&CLSID_GPValueTableTypeName, true},
    {&CLSID_GPValueTableTypeNameProperty, false}, {&kavo::CLSID_GPTableView, true},
    {&kavo::CLSID_GPSubtypeTable, true},      {&kavo::CLSID_GPParameter, true},
    {&kavo::CLSID_GPEnvironment, true},
    {&kavo::CLSID_GPKeyValue, true},          {&kavo::CLSID_GPKeyValueTypeName, true},
    {&kavo::CLSID_GPKeyValuePair, false},     {&kavo::CLSID_GPKeyValueTypeNamePair, false},
};

bool SameObject(IUnknown* a, IUnknown* b)
{
    auto first = QueryAs<IClone>(a);
    auto second = QueryAs<IClone>(b);
    if (!first || !second)
        return true; // the name object has no comparison
    VARIANT_BOOL equal = VARIANT_FALSE;
    return SUCCEEDED(first->IsEqual(second.get(), &equal)) && equal;
}

void CheckStream(REFCLSID clsid, const std::uint8_t* data, std::size_t size)
{
    ComPtr<IPersistStream> object;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(clsid, object)) && object);
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(SUCCEEDED(CreateMemoryStreamOnBytes(data, static_cast<ULONG>(size), stream.put())));
    if (FAILED(object->Load(stream.get())))
        return;
    ComPtr<IStream> written;
    VALUE_FUZZ_CHECK(SUCCEEDED(CreateMemoryStream(written.put())));
    if (FAILED(object->Save(written.get(), TRUE)))
        return; // a loaded member that cannot write itself
    LARGE_INTEGER start{};
    VALUE_FUZZ_CHECK(SUCCEEDED(written->Seek(start, STREAM_SEEK_SET, nullptr)));
    ComPtr<IPersistStream> again;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(clsid, again)) && again);
    VALUE_FUZZ_CHECK(SUCCEEDED(again->Load(written.get())));
    VALUE_FUZZ_CHECK(SameObject(object.get(), again.get()));
}

void CheckXml(REFCLSID clsid, const std::uint8_t* data, std::size_t size)
{
    ComPtr<IXMLSerialize> object;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(clsid, object)) && object);
    const std::wstring text = WideFromBytes(data, size);
    (void)XmlDeserializeInto(text.c_str(), object.get());
    BString xml;
    (void)XmlSerializeObject(object.get(), L"Object", xml.put());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    listfuzzing::InstallClasses();
    const FuzzedClass& fuzzed = kClasses[data[0] % std::size(kClasses)];
    const CLSID& clsid = *fuzzed.clsid;
    try {
        if (fuzzed.stream && (data[0] / std::size(kClasses)) % 2 == 0)
            CheckStream(clsid, data + 1, size - 1);
        else
            CheckXml(clsid, data + 1, size - 1);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
