// Describes fuzzed string values to the SQL and calculator types' dialog:
// the bytes are split at zero bytes into up to four texts, each held by a
// string or SQL expression value, and GetValueSupportXML describes them.
// No exception may escape, the status is S_OK, and the text is XML that the
// platform's reader takes, with one item per value. With bit 6 of the
// first byte set, the texts are a field mapping's text read through the
// mapping fuzz targets' utilities double (every path a table), and the
// field mapping type describes that mapping, the strings as its
// dependencies: one source per table of the mapping.
#include "FieldMappingFuzzing.h"
#include "ValueFuzzing.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "utilities/core/GPUtilities.h"

#include <cstdint>
#include <string>

namespace {

template <class T>
ComPtr<IGPDataType> NewType()
{
    auto* object = new T(nullptr);
    ComPtr<IGPDataType> type = QueryAs<IGPDataType>(object->NonDelegatingUnknown());
    object->Release();
    return type;
}

// The thread's utilities object unpacks the values, as it does for a host.
void InstallUtilities()
{
    static const bool installed = [] {
        IClassFactory* factory = new kavo::SingletonClassFactory<kavo::GPUtilities>();
        CoRegisterPlatformClass(CLSID_GPUtilities, factory);
        factory->Release();
        return true;
    }();
    (void)installed;
}

// The real utilities object again, for the types and their dependencies.
void UseRealUtilities()
{
    IClassFactory* factory = new kavo::SingletonClassFactory<kavo::GPUtilities>();
    CoRegisterPlatformClass(CLSID_GPUtilities, factory);
    factory->Release();
}

// A mapping read from the text while every path names a table.
ComPtr<IGPValue> MappingOfFuzzedText(const std::wstring& text)
{
    fieldmappingfuzzing::InstallClasses();
    IClassFactory* factory = new kavo::ClassFactory<fieldmappingfuzzing::UtilitiesDouble>();
    CoRegisterPlatformClass(CLSID_GPUtilities, factory);
    factory->Release();
    auto mapping = QueryAs<IGPValue>(fieldmappingfuzzing::NewMapping().get());
    ComPtr<IGPMessage> message;
    (void)mapping->SetAsText(BString(text).get(), message.put());
    UseRealUtilities();
    return mapping;
}

void DescribeMapping(const std::wstring& text, IArray* dependencies)
{
    ComPtr<IGPValue> mapping = MappingOfFuzzedText(text);
    ComPtr<IArray> tables;
    VALUE_FUZZ_CHECK(QueryAs<IGPFieldMappingImpl>(mapping.get())->GetTableCopies(tables.put()) == S_OK && tables);
    LONG tableCount = 0;
    VALUE_FUZZ_CHECK(tables->get_Count(&tableCount) == S_OK);
    ComPtr<IGPDataType> type = NewType<kavo::GPFieldMappingType>();
    BString xml;
    VALUE_FUZZ_CHECK(QueryAs<IGPValueUISupport>(type.get())->GetValueSupportXML(mapping.get(), dependencies,
                                                                                 xml.put()) == S_OK);
    ComPtr<IXMLSerializeData> parsed;
    VALUE_FUZZ_CHECK(CreateXmlReader(xml.c_str(), parsed.put()) == S_OK);
    LONG sources = 0;
    VALUE_FUZZ_CHECK(parsed->GetElementCount(&sources) == S_OK && sources == tableCount);
}

} // namespace

// Texts of string and SQL expression values (the first byte's bits pick
// which, its top bit the type described), split at zero bytes.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using fuzztarget::Text;
    const std::wstring_view texts[] = {
        std::wstring_view(L"C:\\data\\roads.shp\0\"NAME\" = 'Main'", 33),
        L"in_memory\\parcels",
        std::wstring_view(L"a\0b\0c\0<d & 'e'>", 16),
    };
    for (const std::wstring_view text : texts)
        for (const std::uint8_t first : {0x00, 0x05, 0x8A, 0xFF})
            seeds.Add(first, Text::Characters, text);
    seeds.Words(Text::Characters, {L"\"", L"'", L"<", L"&", L".shp", L".gdb", L"\\", L"in_memory", L"SELECT"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace valuefuzzing;
    if (size < 1)
        return 0;
    InstallUtilities();
    try {
        ComPtr<IArray> dependencies;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_ArrayObject, dependencies) == S_OK);
        const std::wstring all = CharactersFromBytes(data + 1, size - 1);
        std::size_t begin = 0;
        LONG values = 0;
        while (values < 4 && begin <= all.size()) {
            std::size_t end = all.find(L'\0', begin);
            if (end == std::wstring::npos)
                end = all.size();
            const Kind kind = (data[0] >> values) & 1 ? Kind::SQLExpression : Kind::String;
            ComPtr<IGPValue> value = NewValue(kind);
            VALUE_FUZZ_CHECK(QueryAs<IGPString>(value.get())->put_Value(BString(all.substr(begin, end - begin)).get()) ==
                             S_OK);
            VALUE_FUZZ_CHECK(dependencies->Add(value.get()) == S_OK);
            ++values;
            begin = end + 1;
        }
        if (data[0] & 0x40) {
            DescribeMapping(all.substr(0, all.find(L'\0')), dependencies.get());
            return 0;
        }
        ComPtr<IGPDataType> type = data[0] & 0x80 ? NewType<kavo::GPSQLExpressionType>()
                                                  : NewType<kavo::GPCalculatorExpressionType>();
        BString xml;
        VALUE_FUZZ_CHECK(QueryAs<IGPValueUISupport>(type.get())->GetValueSupportXML(nullptr, dependencies.get(),
                                                                                     xml.put()) == S_OK);
        ComPtr<IXMLSerializeData> parsed;
        VALUE_FUZZ_CHECK(CreateXmlReader(xml.c_str(), parsed.put()) == S_OK);
        LONG items = 0;
        VALUE_FUZZ_CHECK(parsed->GetElementCount(&items) == S_OK && items == values);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
