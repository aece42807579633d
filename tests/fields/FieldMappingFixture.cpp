/*
 * Builds the fields, tables and copies that the field mapping tests work on, and answers their
 * path lookups. The constructor installs the mapping classes, so that the helpers can create
 * mappings by class id. SetUp then ties path lookup to the fixture's table map: a test names its
 * tables with Know, and code that resolves a path through the utilities double gets them back. The
 * helpers check statuses with EXPECT and carry on after a failure, so a broken step shows up as a
 * failed expectation and not as an early end of the test.
 */
#include "fields/FieldMappingFixture.h"

#include "com/activation.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"

namespace fieldmapping_test {
namespace {

const kavo::testing::ListedClass kMappingClasses[] = {
    kavo::testing::Listed<kavo::GPFieldMapping>(),
    kavo::testing::Listed<kavo::GPFieldMappingType>(false),
    // A field map travels inside its mapping's text; it has no XML type.
    kavo::testing::Listed<kavo::GPFieldMap>(false),
};

} // namespace

ComPtr<IField> NewField(const wchar_t* name, LONG type, LONG length)
{
    auto field = Create<IFieldEdit>(CLSID_Field);
    EXPECT_EQ(S_OK, field->put_Name(BString(name).get()));
    EXPECT_EQ(S_OK, field->put_Type(type));
    EXPECT_EQ(S_OK, field->put_Length(length));
    return field.query<IField>();
}

ComPtr<IDEGdbTable7> NewTable(const std::wstring& path, std::initializer_list<ComPtr<IField>> fields)
{
    auto element = Create<IDataElement>(CLSID_DETable);
    EXPECT_EQ(S_OK, element->put_CatalogPath(BString(path).get()));
    // The name is what follows the last slash of either kind: data/roads gives roads, and a path
    // without a slash is its own name.
    const std::size_t slash = path.find_last_of(L"\\/");
    EXPECT_EQ(S_OK, element->put_Name(BString(slash == std::wstring::npos ? path : path.substr(slash + 1)).get()));
    auto list = Create<IFieldsEdit>(CLSID_Fields);
    for (const auto& field : fields)
        EXPECT_EQ(S_OK, list->AddField(field.get()));
    auto table = element.query<IDEGdbTable7>();
    EXPECT_EQ(S_OK, table->putref_Fields(list.query<IFields>().get()));
    return table;
}

std::wstring TextOf(IGPValue* value)
{
    BString text;
    EXPECT_EQ(S_OK, value->GetAsText(text.put()));
    return std::wstring(text.view());
}

std::wstring TextOf(IGPFieldMapping* mapping) { return TextOf(QueryAs<IGPValue>(mapping).get()); }

ComPtr<IGPFieldMap> MapAt(IGPFieldMapping* mapping, LONG index)
{
    ComPtr<IGPFieldMap> map;
    EXPECT_EQ(S_OK, mapping->GetFieldMap(index, map.put()));
    return map;
}

ComPtr<IField> OutputOf(IGPFieldMap* map)
{
    ComPtr<IField> field;
    EXPECT_EQ(S_OK, map->get_OutputField(field.put()));
    return field;
}

std::wstring NameOf(IField* field)
{
    BString name;
    EXPECT_EQ(S_OK, field->get_Name(name.put()));
    return std::wstring(name.view());
}

LONG CountOf(IGPFieldMapping* mapping)
{
    // Starts at -1 so that a getter that writes nothing is not taken for an empty mapping.
    LONG count = -1;
    EXPECT_EQ(S_OK, mapping->get_FieldMapCount(&count));
    return count;
}

LONG CountOf(IGPFieldMap* map)
{
    LONG count = -1;
    EXPECT_EQ(S_OK, map->get_FieldCount(&count));
    return count;
}

ComPtr<IGPFieldMapping> StreamCopy(IGPFieldMapping* mapping, kavoTerrixVersion version, teststreams::Bytes* bytes)
{
    ComPtr<IStream> stream = teststreams::NewStream();
    // The version has to be on the stream before the save can take it into account. The save
    // leaves the position at the end, so the stream is rewound before the load.
    EXPECT_EQ(S_OK, OxStreamSetDocumentVersion(stream.get(), version));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(mapping)->Save(stream.get(), TRUE));
    if (bytes)
        *bytes = teststreams::AllBytes(stream.get());
    teststreams::Rewind(stream.get());
    auto copy = Create<IGPFieldMapping>(kavo::CLSID_GPFieldMapping);
    EXPECT_EQ(S_OK, copy.query<IPersistStream>()->Load(stream.get()));
    return copy;
}

ComPtr<IArray> ArrayOf(std::initializer_list<IUnknown*> objects)
{
    auto array = Create<IArray>(CLSID_ArrayObject);
    for (IUnknown* object : objects)
        EXPECT_EQ(S_OK, array->Add(object));
    return array;
}

kavo::testing::DataPathHooks BaseHooks()
{
    kavo::testing::DataPathHooks hooks;
    // The query hands the caller a reference of its own to the same object.
    hooks.getReportDataSource = [](IUnknown* value, IUnknown** table) -> HRESULT {
        return QueryTo<IUnknown>(value, table);
    };
    return hooks;
}

FieldMappingTest::FieldMappingTest() : mappingClasses_(kMappingClasses) {}

void FieldMappingTest::SetUp()
{
    // A path the test named gives its table; any other a table without
    // fields.
    kavo::testing::ScopedUtilitiesDoubles::OnMakeDataElementFromValue(
        [this](BSTR path, IGPDataType*, IGPValue** value) -> HRESULT {
            // Looks the path up at the time of the call, so Know works after SetUp too. The key
            // must match to the letter, case included. A known path gives the same table object
            // each time, an unknown one a new table.
            const std::wstring key(BstrView(path));
            auto known = tables_.find(key);
            ComPtr<IDEGdbTable7> table = known != tables_.end() ? known->second : NewTable(key, {});
            *value = table.query<IGPValue>().detach();
            return S_OK;
        });
    kavo::testing::ScopedUtilitiesDoubles::SetDataPathHooks(BaseHooks());
}

void FieldMappingTest::TearDown() { kavo::testing::ScopedUtilitiesDoubles::ReleaseThreadInstances(); }

// The value is returned even when the text is refused, so a test can look at what the failure left
// behind.
ComPtr<IGPValue> FieldMappingTest::Read(const std::wstring& text, HRESULT expected)
{
    auto mapping = Create<IGPValue>(kavo::CLSID_GPFieldMapping);
    ComPtr<IGPMessage> message;
    EXPECT_EQ(expected, mapping->SetAsText(BString(text).get(), message.put())) << ::testing::PrintToString(text);
    return mapping;
}

void FieldMappingTest::Know(const std::wstring& path, std::initializer_list<ComPtr<IField>> fields)
{
    tables_[path] = NewTable(path, fields);
}

} // namespace fieldmapping_test
