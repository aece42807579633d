// Reads the geodatabase core's persisted objects (field, fields, query
// filter, record set, workspace name, table, feature class and raster
// dataset names) from arbitrary bytes: the first byte picks the class and
// whether the rest is a
// stream for IPersistStream::Load or the content of the object's XML
// element for IXMLSerialize::Deserialize. No exception may escape, a
// failure must be a status, and an object that was read must write itself
// and read back as an equal object.
#include "StorefoundFuzzing.h"
#include "ValueFuzzing.h"

#include "com/errors.h"
#include "com/stream.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/IQueryFilter.h"
#include "storefound/IRecordSet.h"

#include <cstdint>
#include <string>

namespace {

using fuzztarget::Text;
using storefuzzing::Make;

// One kind of object under test: the identifier that creates it and the type name its XML element
// states in xsi:type. The identifier is held by pointer, so it must refer to an object that lives
// as long as the table.
struct Persisted {
    const CLSID* clsid;
    const wchar_t* xmlType;
};

// The first input byte indexes this table and WriteSeeds refers to its rows by number, so
// reordering or inserting rows changes what existing inputs mean and needs the same change there.
// With eight rows, byte 5 reads a TableName from a stream and byte 13 reads one from XML, as 13 %
// 8 is 5 and 13 / 8 is odd.
const Persisted kClasses[] = {
    {&CLSID_Field, L"Field"},         {&CLSID_Fields, L"Fields"},
    {&CLSID_QueryFilter, L"QueryFilter"}, {&CLSID_RecordSet, L"RecordSet"},
    {&CLSID_WorkspaceName, L"WorkspaceName"}, {&CLSID_TableName, L"TableName"},
    {&CLSID_FeatureClassName, L"FeatureClassName"}, {&CLSID_RasterDatasetName, L"RasterDatasetName"},
};
constexpr std::size_t kClassCount = std::size(kClasses);

ComPtr<IUnknown> NewObject(const Persisted& persisted) { return Make<IUnknown>(*persisted.clsid); }

// Compares through IClone. The answer starts as false and must come back as exactly VARIANT_TRUE,
// so any other nonzero value counts as unequal.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    STORE_FUZZ_CHECK(QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal) == S_OK);
    return equal == VARIANT_TRUE;
}

// Loads an object, saves it, loads the saved bytes into a second new object and compares the two.
// Objects are compared, not bytes, so a saved form that differs from the input is accepted.
void FromStream(const Persisted& persisted, const std::uint8_t* data, std::size_t size)
{
    ComPtr<IUnknown> object = NewObject(persisted);
    ComPtr<IStream> stream;
    STORE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data, static_cast<ULONG>(size), stream.put()) == S_OK);
    // Refusing the bytes is a valid outcome. Once Load succeeds, each later step must answer S_OK.
    if (FAILED(QueryAs<IPersistStream>(object.get())->Load(stream.get())))
        return;
    ComPtr<IStream> saved;
    STORE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
    STORE_FUZZ_CHECK(QueryAs<IPersistStream>(object.get())->Save(saved.get(), TRUE) == S_OK);
    // Saving leaves the position after the last byte written, so without this seek the second Load
    // would start at the end.
    STORE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
    ComPtr<IUnknown> again = NewObject(persisted);
    STORE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(saved.get()) == S_OK);
    STORE_FUZZ_CHECK(Equal(object.get(), again.get()));
}

// Makes the same round trip as FromStream, with the input as the inside of an Item element whose
// start tag declares the namespaces and the type, such as typens:Field for the first row.
void FromXml(const Persisted& persisted, const std::uint8_t* data, std::size_t size)
{
    std::wstring xml = std::wstring(L"<Item xmlns:xsi=\"") + c_xml_ns_xsi + L"\" xmlns:xs=\"" + c_xml_ns_xs +
                       L"\" xmlns:typens=\"" + c_xml_ns_kavo + L"\" xsi:type=\"typens:" + persisted.xmlType + L"\">";
    // Each byte becomes one character from 0 to 255, unescaped, so the input can supply its own
    // markup, unbalanced tags included.
    for (std::size_t i = 0; i < size; ++i)
        xml += static_cast<wchar_t>(data[i]);
    xml += L"</Item>";
    ComPtr<IUnknown> object = NewObject(persisted);
    if (FAILED(XmlDeserializeInto(xml.c_str(), object.get())))
        return;
    BString written;
    STORE_FUZZ_CHECK(XmlSerializeObject(object.get(), L"Item", written.put()) == S_OK);
    ComPtr<IUnknown> again = NewObject(persisted);
    // The written text is parsed as it is, without the wrapper built above, so it must bring its
    // own root element and namespace declarations.
    STORE_FUZZ_CHECK(XmlDeserializeInto(written.c_str(), again.get()) == S_OK);
    STORE_FUZZ_CHECK(Equal(object.get(), again.get()));
}

ComPtr<IField> NewField(const wchar_t* name, LONG type, LONG length)
{
    ComPtr<IFieldEdit> field = Make<IFieldEdit>(CLSID_Field);
    STORE_FUZZ_CHECK(field->put_Name(BString(name).get()) == S_OK && field->put_Type(type) == S_OK);
    STORE_FUZZ_CHECK(field->put_Length(length) == S_OK);
    return field.query<IField>();
}

} // namespace

// Each class's stored form and the content of its XML element, of an object
// with its members set: a field with an alias and a default value, two
// fields, a filter with a clause and sub-fields, records of every field
// type, names of a workspace, a table and a feature class in it.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    auto field = NewField(L"NAME", 4, 30);
    // A second interface on the same object: what is set through it shows in the field, and is set
    // before AddField puts that field into the collection.
    auto edit = QueryAs<IFieldEdit>(field.get());
    // The angle brackets make the XML seed carry characters that must be escaped in element text.
    STORE_FUZZ_CHECK(edit->put_AliasName(BString(L"Full <name>").get()) == S_OK);
    STORE_FUZZ_CHECK(edit->put_DefaultValue(Variant::FromString(L"none").get()) == S_OK);
    STORE_FUZZ_CHECK(edit->put_IsNullable(VARIANT_FALSE) == S_OK && edit->put_Required(VARIANT_TRUE) == S_OK);
    ComPtr<IFieldsEdit> fields = Make<IFieldsEdit>(CLSID_Fields);
    STORE_FUZZ_CHECK(fields->AddField(field.get()) == S_OK);
    STORE_FUZZ_CHECK(fields->AddField(NewField(L"AREA", 3, 8).get()) == S_OK);
    ComPtr<IQueryFilter> filter = Make<IQueryFilter>(CLSID_QueryFilter);
    STORE_FUZZ_CHECK(filter->put_WhereClause(BString(L"AREA > 2.5 AND NAME LIKE 'A%'").get()) == S_OK);
    STORE_FUZZ_CHECK(filter->put_SubFields(BString(L"NAME,AREA").get()) == S_OK);
    ComPtr<IWorkspaceName> workspace = Make<IWorkspaceName>(CLSID_WorkspaceName);
    STORE_FUZZ_CHECK(workspace->put_PathName(BString(L"C:\\data\\city.gdb").get()) == S_OK);
    STORE_FUZZ_CHECK(
        workspace->put_WorkspaceFactoryProgID(BString(L"kavoDataSourcesGDB.FileGDBWorkspaceFactory").get()) == S_OK);
    ComPtr<IDatasetName> table = Make<IDatasetName>(CLSID_TableName);
    ComPtr<IDatasetName> features = Make<IDatasetName>(CLSID_FeatureClassName);
    ComPtr<IDatasetName> raster = Make<IDatasetName>(CLSID_RasterDatasetName);
    // The list holds plain pointers, and the three ComPtrs above keep the objects alive. Comparing
    // addresses picks each one's dataset name, and all three share one workspace name.
    for (IDatasetName* name : {table.get(), features.get(), raster.get()}) {
        const wchar_t* text = name == table.get() ? L"owners" : name == features.get() ? L"parcels" : L"dem.tif";
        STORE_FUZZ_CHECK(name->put_Name(BString(text).get()) == S_OK);
        STORE_FUZZ_CHECK(name->putref_WorkspaceName(workspace.get()) == S_OK);
    }
    // Each number is the object's row in kClasses. Row 3, the record set, is missing here because
    // the loop below adds one object per sample under it.
    std::vector<std::pair<std::size_t, ComPtr<IUnknown>>> objects = {
        {0, field.query<IUnknown>()},     {1, fields.query<IUnknown>()},   {2, filter.query<IUnknown>()},
        {4, workspace.query<IUnknown>()}, {5, table.query<IUnknown>()},    {6, features.query<IUnknown>()},
        {7, raster.query<IUnknown>()}};
    for (const wchar_t* json : valuefuzzing::kSampleRecordSets)
        objects.emplace_back(3, valuefuzzing::RecordsOfJson(json).query<IUnknown>());
    for (const auto& [index, object] : objects) {
        const auto first = static_cast<std::uint8_t>(index);
        seeds.Add(first, SavedBytes(object.get()));
        // Adding the class count keeps the row but makes the quotient odd, which selects XML: 7
        // becomes 15, and 15 % 8 is 7 again. The seed holds just the element's content, since
        // FromXml adds the Item tags itself.
        seeds.Add(static_cast<std::uint8_t>(first + kClassCount), Text::Characters,
                  ElementContent(XmlOf(object.get(), L"Item")));
    }
    for (const Persisted& persisted : kClasses) {
        seeds.Words(Text::Characters, {persisted.xmlType});
        seeds.Word(*persisted.clsid);
    }
    // Some tags are left open so that attributes can follow, and the xsi:type piece stops where
    // one of the type names added above fits.
    seeds.Words(Text::Characters, {L"<Name>", L"<Type>", L"<Length>", L"<AliasName>", L"<DefaultValue",
                                   L"<FieldArray", L"<WhereClause>", L"<SubFields>", L"<PathName>", L"<Records",
                                   L"xsi:type=\"typens:", L"xs:string", L"xs:double"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is needed to choose the class and the form. An input of that byte alone is
    // still run, with empty content.
    if (size < 1)
        return 0;
    const Persisted& persisted = kClasses[data[0] % kClassCount];
    try {
        if ((data[0] / kClassCount) % 2 == 0)
            FromStream(persisted, data + 1, size - 1);
        else
            FromXml(persisted, data + 1, size - 1);
    } catch (...) {
        // A string literal is never null, so its negation is false and the check fails whenever
        // this handler is reached.
        STORE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
