// Feeds arbitrary bytes to Load, and arbitrary text to Deserialize, of the
// multivalue, the multivalue type name, the value table, its type name and
// column record (XML only), the table view, the subtype table, the
// parameter, the environment, the key-value list, its type name and their
// pair records (XML only), and the graph data table's type name. The first byte picks the class and the
// form. No exception may escape and nothing may leak, and an object that
// read its input writes itself again and reads back equal. Members are not
// held to their column's, member type's or key's class here: the lists take
// any value (a variable, a value set or added directly), and their stored
// forms keep it.
#include "ListFuzzing.h"

#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"

#include <cstdint>

namespace {

using namespace valuefuzzing;
using fuzztarget::Text;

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
    {&CLSID_GPGraphDataTableTypeName, true},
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

ComPtr<IGPDataType> NewType(REFCLSID clsid)
{
    ComPtr<IGPDataType> type;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(clsid, type)) && type);
    return type;
}

// A value of the type read from the text, which it must take.
ComPtr<IGPValue> ValueOf(IGPDataType* type, const wchar_t* text)
{
    ComPtr<IGPValue> value;
    VALUE_FUZZ_CHECK(type->CreateValue(BString(text).get(), value.put()) == S_OK && value);
    return value;
}

// A value table of a string, a long and a multivalue of doubles column.
ComPtr<IGPDataType> TableType()
{
    ComPtr<IGPValueTableType> columns;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPValueTableType, columns)) && columns);
    ComPtr<IGPMultiValueType> doubles;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPMultiValueType, doubles)) && doubles);
    VALUE_FUZZ_CHECK(doubles->putref_MemberDataType(NewType(kavo::CLSID_GPDoubleType).get()) == S_OK);
    const std::pair<ComPtr<IGPDataType>, const wchar_t*> kinds[] = {{NewType(kavo::CLSID_GPStringType), L"Name"},
                                                                    {NewType(kavo::CLSID_GPLongType), L"Count"},
                                                                    {doubles.query<IGPDataType>(), L"Sizes"}};
    for (const auto& [type, name] : kinds)
        VALUE_FUZZ_CHECK(columns->AddDataType(type.get(), BString(name).get(), 0, nullptr) == S_OK);
    return columns.query<IGPDataType>();
}

ComPtr<IGPDataType> KeyValueType()
{
    ComPtr<IGPKeyValueType> keys;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPKeyValueType, keys)) && keys);
    VALUE_FUZZ_CHECK(keys->AddKey(BString(L"count").get(), NewType(kavo::CLSID_GPLongType).get(), VARIANT_TRUE) == S_OK);
    VALUE_FUZZ_CHECK(keys->AddKey(BString(L"name").get(), NewType(kavo::CLSID_GPStringType).get(), VARIANT_FALSE) ==
                     S_OK);
    return keys.query<IGPDataType>();
}

ComPtr<IUnknown> NameOf(IGPDataType* type)
{
    ComPtr<IName> name;
    VALUE_FUZZ_CHECK(type->get_FullName(name.put()) == S_OK && name);
    return name.query<IUnknown>();
}

} // namespace

// Each class's stored form and XML, of an object holding a few members
// where the class holds any, else of a new one.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    listfuzzing::InstallClasses();
    ComPtr<IGPMultiValueType> longs;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPMultiValueType, longs)) && longs);
    VALUE_FUZZ_CHECK(longs->putref_MemberDataType(NewType(kavo::CLSID_GPLongType).get()) == S_OK);
    const auto table = TableType();
    const auto keys = KeyValueType();

    ComPtr<IGPParameterEdit> parameter;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPParameter, parameter)) && parameter);
    VALUE_FUZZ_CHECK(parameter->put_Name(BString(L"in_count").get()) == S_OK);
    VALUE_FUZZ_CHECK(parameter->putref_DataType(NewType(kavo::CLSID_GPLongType).get()) == S_OK);
    VALUE_FUZZ_CHECK(parameter->putref_Value(ValueOf(NewType(kavo::CLSID_GPLongType).get(), L"5").get()) == S_OK);
    ComPtr<IGPEnvironment> environment;
    VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(kavo::CLSID_GPEnvironment, environment)) && environment);
    VALUE_FUZZ_CHECK(environment->put_Name(BString(L"workspace").get()) == S_OK);
    VALUE_FUZZ_CHECK(environment->putref_DataType(NewType(kavo::CLSID_GPStringType).get()) == S_OK);
    VALUE_FUZZ_CHECK(environment->putref_Value(ValueOf(NewType(kavo::CLSID_GPStringType).get(), L"C:\\data").get()) ==
                     S_OK);

    const ComPtr<IUnknown> objects[] = {
        ValueOf(longs.query<IGPDataType>().get(), L"1;-2;3").query<IUnknown>(),
        NameOf(longs.query<IGPDataType>().get()),
        ValueOf(table.get(), L"a 1 '1.5;2'; 'b c' -2 #").query<IUnknown>(),
        NameOf(table.get()),
        nullptr,
        nullptr,
        nullptr,
        parameter.query<IUnknown>(),
        environment.query<IUnknown>(),
        ValueOf(keys.get(), LR"({"count":3,"name":"x"})").query<IUnknown>(),
        NameOf(keys.get()),
        nullptr,
        nullptr,
        nullptr,
    };
    static_assert(std::size(objects) == std::size(kClasses));
    for (std::size_t i = 0; i < std::size(kClasses); ++i) {
        ComPtr<IUnknown> object = objects[i];
        if (!object)
            VALUE_FUZZ_CHECK(SUCCEEDED(OxCreateInstance(*kClasses[i].clsid, object)) && object);
        const auto first = static_cast<std::uint8_t>(i);
        if (kClasses[i].stream)
            seeds.Add(first, SavedBytes(object.get()));
        seeds.Add(static_cast<std::uint8_t>(first + std::size(kClasses)), Text::Characters,
                  XmlOf(object.get(), L"Object"));
    }
    seeds.Words(Text::Characters, {L"GPMultiValue", L"GPMultiValueTypeName", L"GPValueTable", L"GPValueTableTypeName",
                                   L"GPValueTableTypeNameProperty", L"GPTableView", L"GPSubtypeTable", L"GPParameter",
                                   L"GPEnvironment", L"GPKeyValue", L"GPKeyValueTypeName", L"GPKeyValuePair",
                                   L"GPKeyValueTypeNamePair", L"GPGraphDataTableTypeName", L"GPString", L"GPLong", L"GPDouble", L"GPBoolean",
                                   L"xsi:type=\"typens:", L"<Values", L"<RecordCount>", L"<DataTypeName",
                                   L"<IsEmpty>", L"</", L"xsi:nil=\"true\""});
}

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
