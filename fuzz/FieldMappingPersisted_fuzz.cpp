// Reads a field mapping or a field map from arbitrary bytes: the first
// byte picks the class and the form, the stream form (IPersistStream::Load)
// of either, the stream of a stored two-map mapping with bytes changed where
// the input says, or the mapping's XML form (IXMLSerialize::Deserialize of
// the whole document or of the content of the value's element). No
// exception may escape; a mapping that fails to load is left empty. What was
// read must write itself, and what it wrote must read into a fresh object as
// an equal one.
#include "FieldMappingFuzzing.h"

#include "com/stream.h"
#include "oxbase/ArrayObject.h"
#include "elemfound/XmlSerialize.h"

#include <cstdint>

namespace {

using fuzztarget::Bytes;
using fuzztarget::Text;

enum class Form { MappingStream, MapStream, ChangedMapping, Document, ElementContent };
constexpr int kFormCount = 5;

// A table element of the path whose fields are Text fields of the names.
ComPtr<IDEGdbTable7> TableOf(const wchar_t* path, std::initializer_list<const wchar_t*> names)
{
    ComPtr<IDataElement> table;
    ComPtr<IFieldsEdit> fields;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_DETable, table) == S_OK);
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Fields, fields) == S_OK);
    VALUE_FUZZ_CHECK(table->put_CatalogPath(BString(path).get()) == S_OK);
    for (const wchar_t* name : names) {
        ComPtr<IFieldEdit> field;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Field, field) == S_OK);
        VALUE_FUZZ_CHECK(field->put_Name(BString(name).get()) == S_OK);
        VALUE_FUZZ_CHECK(field->put_Type(4) == S_OK);
        VALUE_FUZZ_CHECK(field->put_Length(20) == S_OK);
        VALUE_FUZZ_CHECK(fields->AddField(field.query<IField>().get()) == S_OK);
    }
    VALUE_FUZZ_CHECK(table.query<IDETable>()->putref_Fields(fields.query<IFields>().get()) == S_OK);
    return table.query<IDEGdbTable7>();
}

// The stream of a mapping of two maps over two tables, with its tables and
// target table.
const std::vector<BYTE>& StoredMapping()
{
    static const std::vector<BYTE> bytes = [] {
        auto parcels = TableOf(L"C:\\data\\a.gdb\\parcels", {L"NAME", L"OWNER"});
        auto owners = TableOf(L".\\owners", {L"NAME"});
        auto mapping = fieldmappingfuzzing::NewMapping();
        for (const wchar_t* name : {L"NAME", L"OWNER"}) {
            ComPtr<IGPFieldMap> map;
            VALUE_FUZZ_CHECK(OxCreateInstance(kavo::CLSID_GPFieldMap, map) == S_OK);
            ComPtr<IFields> fields;
            ComPtr<IField> field;
            LONG at = -1;
            VALUE_FUZZ_CHECK(parcels->get_Fields(fields.put()) == S_OK);
            VALUE_FUZZ_CHECK(fields->FindField(BString(name).get(), &at) == S_OK && at >= 0);
            VALUE_FUZZ_CHECK(fields->get_Field(at, field.put()) == S_OK);
            VALUE_FUZZ_CHECK(map->AddInputField(parcels.get(), field.get(), 0, 9) == S_OK);
            VALUE_FUZZ_CHECK(map->AddInputField(owners.get(), field.get(), -1, -1) == S_OK);
            VALUE_FUZZ_CHECK(map->put_JoinDelimiter(BString(L", ").get()) == S_OK);
            VALUE_FUZZ_CHECK(mapping->AddFieldMap(map.get()) == S_OK);
        }
        auto impl = QueryAs<IGPFieldMappingImpl>(mapping.get());
        ComPtr<IArray> tables;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_ArrayObject, tables) == S_OK);
        VALUE_FUZZ_CHECK(tables->Add(parcels.get()) == S_OK && tables->Add(owners.get()) == S_OK);
        VALUE_FUZZ_CHECK(impl->putref_Tables(tables.get()) == S_OK);
        VALUE_FUZZ_CHECK(impl->putref_TargetTable(parcels.get()) == S_OK);
        return valuefuzzing::SavedBytes(mapping.get());
    }();
    return bytes;
}

// The stored mapping cut where the first two bytes say, then each further
// three bytes (a position and a mask) flipping the bits of one byte.
std::vector<BYTE> ChangedBytes(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> bytes = StoredMapping();
    if (size >= 2 && (data[0] | (data[1] << 8)) < static_cast<int>(bytes.size()))
        bytes.resize(static_cast<std::size_t>(data[0] | (data[1] << 8)));
    for (std::size_t i = 2; i + 2 < size && !bytes.empty(); i += 3)
        bytes[static_cast<std::size_t>(data[i] | (data[i + 1] << 8)) % bytes.size()] ^= data[i + 2];
    return bytes;
}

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

// The stored two-map mapping in every form: the mapping's and its first
// map's stored form, the same bytes whole and with a bit changed, and the
// mapping's XML document and its element's content.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace fieldmappingfuzzing;
    InstallClasses();
    const std::vector<BYTE>& stored = StoredMapping();
    auto mapping = NewMapping();
    ComPtr<IStream> stream;
    VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(stored.data(), static_cast<ULONG>(stored.size()), stream.put()) == S_OK);
    VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(mapping.get())->Load(stream.get()) == S_OK);
    ComPtr<IGPFieldMap> map;
    VALUE_FUZZ_CHECK(mapping->GetFieldMap(0, map.put()) == S_OK);
    seeds.Add(static_cast<std::uint8_t>(Form::MappingStream), stored);
    seeds.Add(static_cast<std::uint8_t>(Form::MapStream), SavedBytes(map.get()));
    seeds.Add(Bytes{static_cast<std::uint8_t>(Form::ChangedMapping), 0xFF, 0xFF});
    seeds.Add(Bytes{static_cast<std::uint8_t>(Form::ChangedMapping), 0xFF, 0xFF, 40, 0, 0x01, 90, 0, 0x80});
    const std::wstring xml = XmlOf(mapping.get(), L"Value");
    seeds.Add(static_cast<std::uint8_t>(Form::Document), Text::Characters, xml);
    seeds.Add(static_cast<std::uint8_t>(Form::ElementContent), Text::Characters, ElementContent(xml));
    seeds.Words(Text::Characters, {L"GPFieldMapping", L"<FieldMaps", L"<GPFieldMap", L"<OutputField", L"<MergeRule>",
                                   L"<JoinDelimiter>", L"<InputFields", L"<Tables", L"<TargetTable", L"<StartPosition>",
                                   L"<EndPosition>", L"Field", L"xsi:type=\"typens:"});
    seeds.Word(kavo::CLSID_GPFieldMap);
    seeds.Word(CLSID_Field);
}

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
        if (form == Form::MappingStream || form == Form::MapStream || form == Form::ChangedMapping) {
            const std::vector<BYTE> changed =
                form == Form::ChangedMapping ? ChangedBytes(data + 1, size - 1) : std::vector<BYTE>(data + 1, data + size);
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(changed.data(), static_cast<ULONG>(changed.size()), stream.put()) ==
                             S_OK);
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
