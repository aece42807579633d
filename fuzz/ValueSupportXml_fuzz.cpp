// Describes fuzzed string values to the SQL and calculator types' dialog:
// the bytes are split at zero bytes into up to four texts, each held by a
// string or SQL expression value, and GetValueSupportXML describes them.
// No exception may escape, the status is S_OK, and the text is XML that the
// platform's reader takes, with one item per value.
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
