// Building field infos from tables of real files: a file geodatabase table
// and a shapefile, written through the geodatabase core, with targets whose
// workspace makes the new names valid.
#include "elemfound/GPName.h"
#include "elemfound/IDETable.h"
#include "fields/FieldInfoFixture.h"
#include "oxbase/BString.h"
#include "server/Unknown.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/ElementDoubles.h"
#include "support/UtilitiesDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace fieldinfo_test;
using kavo::testing::ElementSpec;
using kavo::testing::MakeElement;
using kavo::testing::ScopedUtilitiesDoubles;

template <class I>
ComPtr<I> Create(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.put_void()));
    return object;
}

// Builds a field set in the order of the names, all fields with the same type and length, so that
// the tests differ only in names. A table created from it may hold further columns that its format
// adds, which is why tests look positions up instead of counting on this order.
ComPtr<IFields> FieldsNamed(std::initializer_list<const wchar_t*> names)
{
    auto fields = Create<IFieldsEdit>(CLSID_Fields);
    for (const wchar_t* name : names) {
        auto field = Create<IFieldEdit>(CLSID_Field);
        EXPECT_EQ(S_OK, field->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, field->put_Type(4));
        EXPECT_EQ(S_OK, field->put_Length(20));
        EXPECT_EQ(S_OK, fields->AddField(field.query<IField>().get()));
    }
    return fields.query<IFields>();
}

// A name whose Open gives a workspace opened by a factory at a path.
class WorkspaceName final : public kavo::Unknown, public IName {
    KAVO_INTERFACES(WorkspaceName, IName)

public:
    WorkspaceName(REFCLSID factory, std::wstring path) : Unknown(nullptr), factory_(factory), path_(std::move(path)) {}

    // The name serves Open alone; asking it for its text, or setting that, fails with E_NOTIMPL.
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
    // Nothing is opened before this call, and each call opens the workspace again through a new
    // factory. Detaching passes the reference on to the caller, who has to release it.
    HRESULT Open(IUnknown** object) override
    {
        auto factory = Create<IWorkspaceFactory>(factory_);
        ComPtr<IWorkspace> workspace;
        RETURN_IF_FAILED(factory->OpenFromFile(BString(path_).get(), 0, workspace.put()));
        *object = workspace.detach();
        return S_OK;
    }

private:
    // Private, so that code outside can neither delete the object nor put one on the stack; it has
    // to live on the heap and end through its reference count.
    ~WorkspaceName() override = default;
    CLSID factory_;
    std::wstring path_;
};

// Gives each test a temporary folder of its own, real tables written into it, and element doubles
// that present those tables, or a target, to the field info. Catalog paths are resolved by the
// hook set in SetUp, not by the real utilities.
class InitFromTableTest : public FieldInfoTest {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one process: process 4711 uses "fieldinfo-4711-1", then "fieldinfo-4711-2".
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("fieldinfo-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(folder_);
        // The target's catalog path names a workspace of the shapefile
        // factory.
        kavo::testing::DataPathHooks hooks;
        // Succeeds for whatever path it gets, as nothing is looked up on disk here; a path without
        // a workspace shows only when the name is opened. The text is copied because the name can
        // outlive the caller's string.
        hooks.getDataElementFromPath = [](BSTR path, IUnknown** name) -> HRESULT {
            *name = static_cast<IName*>(new WorkspaceName(CLSID_ShapefileWorkspaceFactory, std::wstring(BstrView(path))));
            return S_OK;
        };
        ScopedUtilitiesDoubles::SetDataPathHooks(std::move(hooks));
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure instead of throwing, so a file that
        // cannot be deleted does not fail the test.
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    // A new table with the fields in a new workspace of the factory.
    ComPtr<ITable> NewTable(REFCLSID factory, const wchar_t* workspace, const wchar_t* table, IFields* fields)
    {
        auto made = Create<IWorkspaceFactory>(factory);
        ComPtr<IWorkspaceName> name;
        EXPECT_EQ(S_OK, made->Create(BString(folder_.wstring()).get(), BString(workspace).get(), nullptr, 0, name.put()));
        BString path;
        // The path is read back from the new workspace's name, so the helper need not know how the
        // factory forms it from the folder and the workspace name.
        EXPECT_EQ(S_OK, name->get_PathName(path.put()));
        ComPtr<IWorkspace> opened;
        EXPECT_EQ(S_OK, made->OpenFromFile(path.get(), 0, opened.put()));
        ComPtr<ITable> created;
        EXPECT_EQ(S_OK, opened.query<IFeatureWorkspace>()->CreateTable(BString(table).get(), fields, created.put()));
        // The expectations above do not end the test, so callers must check the returned table
        // before they use it.
        return created;
    }

    // The table's data element, with its children.
    static ComPtr<IGPValue> TableElement(ITable* table, std::vector<ComPtr<IUnknown>> children = {})
    {
        // The element is a double, but its fields come from the real table, including columns the
        // format added by itself.
        ElementSpec spec;
        spec.faces = kavo::testing::kTableFace | kavo::testing::kDataElementFace;
        ComPtr<IFields> fields;
        EXPECT_EQ(S_OK, table->get_Fields(fields.put()));
        spec.fields = QueryAs<IUnknown>(fields.get());
        // Has to be read before the next statement moves the children away.
        spec.hasChildren = !children.empty();
        spec.children = std::move(children);
        return MakeElement(std::move(spec));
    }

    // By default the target answers as a plain data element. The workspace type is meant to be
    // passed together with the workspace face, as the tests with an empty path do.
    static ComPtr<IGPValue> Target(std::wstring path, unsigned faces = kavo::testing::kDataElementFace,
                                   LONG workspaceType = 0)
    {
        ElementSpec spec;
        spec.faces = faces;
        spec.catalogPath = std::move(path);
        spec.workspaceType = workspaceType;
        return MakeElement(std::move(spec));
    }

    static std::vector<std::wstring> NewNames(IGPFieldInfo* info)
    {
        std::vector<std::wstring> names;
        for (const Entry& entry : EntriesOf(info))
            names.push_back(entry.newName);
        return names;
    }

    std::filesystem::path folder_;
    ScopedUtilitiesDoubles utilities_;
};

TEST_F(InitFromTableTest, AGeodatabaseTableGivesOneEntryPerFieldAtItsPosition)
{
    auto table = NewTable(CLSID_FileGDBWorkspaceFactory, L"data.gdb", L"people",
                          FieldsNamed({L"population_total", L"Name"}).get());
    ASSERT_TRUE(table);
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, table->get_Fields(fields.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, fields->get_FieldCount(&count));

    auto info = NewFieldInfo();
    auto element = TableElement(table.get());
    ASSERT_EQ(S_OK, info->InitFromTable(QueryAs<IDETable>(element.get()).get(), nullptr));
    const std::vector<Entry> entries = EntriesOf(info.get());
    ASSERT_EQ(static_cast<std::size_t>(count), entries.size());
    LONG position = -1;
    // Searching in capitals shows that the lookup ignores case, while the entry below keeps the
    // table's own spelling.
    ASSERT_EQ(S_OK, info->FindField(BString(L"POPULATION_TOTAL").get(), &position));
    // One number serves as both the entry's place and the field's index, since every field has an
    // entry, in table order. Without a target the new name equals the field name.
    EXPECT_EQ((Entry{position, L"population_total", L"population_total", VARIANT_TRUE, 0}),
              entries[static_cast<std::size_t>(position)]);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(static_cast<LONG>(i), entries[i].index);

    // The same table and no target again: nothing changes.
    ASSERT_EQ(S_OK, info->put_NewFieldName(0, BString(L"changed").get()));
    // A rebuild would give entry 0 its field's name again, so the surviving "changed" proves that
    // the entries were left alone.
    ASSERT_EQ(S_OK, info->InitFromTable(QueryAs<IDETable>(element.get()).get(), nullptr));
    EXPECT_EQ(L"changed", EntriesOf(info.get())[0].newName);
    EXPECT_EQ(E_POINTER, info->InitFromTable(nullptr, nullptr));
}

// A target whose workspace holds dBASE tables shortens the new names to
// ten characters and keeps them apart; the field names stay.
TEST_F(InitFromTableTest, AShapefileFolderTargetShortensLongNames)
{
    // Both long names begin with "population", which is exactly ten characters, so merely cutting
    // them would make them equal.
    auto table = NewTable(CLSID_FileGDBWorkspaceFactory, L"data.gdb", L"people",
                          FieldsNamed({L"population_total", L"population_density", L"Name"}).get());
    // The fields of this table play no part; it is there so that the folder "shapes" exists as a
    // shapefile workspace for the first target to name.
    auto shapes = NewTable(CLSID_ShapefileWorkspaceFactory, L"shapes", L"streets", FieldsNamed({L"kind"}).get());
    ASSERT_TRUE(table && shapes);
    const std::wstring folder = (folder_ / L"shapes").wstring();

    const struct {
        const char* what;
        ComPtr<IGPValue> target;
    } targets[] = {
        {"the workspace of its path", Target(folder)},
        // A path that opens no workspace falls back to the kind.
        {"a file-system workspace of its kind",
         Target(L"", kavo::testing::kDataElementFace | kavo::testing::kWorkspaceFace, 0)},
    };
    for (const auto& t : targets) {
        auto info = NewFieldInfo();
        // The temporary element and its queried interface live until the end of the full
        // expression, so the raw pointer stays valid during the call.
        ASSERT_EQ(S_OK, info->InitFromTable(QueryAs<IDETable>(TableElement(table.get()).get()).get(), t.target.get()))
            << t.what;
        const std::vector<Entry> entries = EntriesOf(info.get());
        LONG first = -1;
        LONG second = -1;
        // Found by the full field name, as only the new name is shortened.
        ASSERT_EQ(S_OK, info->FindField(BString(L"population_total").get(), &first)) << t.what;
        ASSERT_EQ(S_OK, info->FindField(BString(L"population_density").get(), &second)) << t.what;
        const std::wstring a = entries[static_cast<std::size_t>(first)].newName;
        const std::wstring b = entries[static_cast<std::size_t>(second)].newName;
        EXPECT_LE(a.size(), 10u) << t.what;
        EXPECT_LE(b.size(), 10u) << t.what;
        EXPECT_NE(a, b) << t.what;
        // Starting with these ten characters and being no longer than ten, the first name must be
        // exactly "population"; the second then has to differ within the same limit.
        EXPECT_EQ(0u, a.find(L"population")) << t.what;
    }

    // A local-database kind follows the geodatabase's rules: names stay.
    auto info = NewFieldInfo();
    // Differs from the second target above only in its kind, 1 instead of 0, so the kind alone
    // decides that the 18 characters of "population_density" stay.
    auto database = Target(L"", kavo::testing::kDataElementFace | kavo::testing::kWorkspaceFace, 1);
    ASSERT_EQ(S_OK, info->InitFromTable(QueryAs<IDETable>(TableElement(table.get()).get()).get(), database.get()));
    LONG position = -1;
    ASSERT_EQ(S_OK, info->FindField(BString(L"population_density").get(), &position));
    EXPECT_EQ(L"population_density", EntriesOf(info.get())[static_cast<std::size_t>(position)].newName);
}

TEST_F(InitFromTableTest, AShapefileTableSkipsFieldsThatChildrenStandFor)
{
    auto table = NewTable(CLSID_ShapefileWorkspaceFactory, L"shapes", L"streets",
                          FieldsNamed({L"kind", L"lanes", L"width"}).get());
    ASSERT_TRUE(table);
    // The child's name matches no field and its alias matches "lanes" only when case is ignored,
    // so the skipped field can be due to the alias alone.
    ElementSpec child;
    child.faces = kavo::testing::kNamedChildFace;
    child.name = L"other";
    child.aliasName = L"LANES";
    auto element = TableElement(table.get(), {QueryAs<IUnknown>(MakeElement(std::move(child)).get())});

    auto info = NewFieldInfo();
    ASSERT_EQ(S_OK, info->InitFromTable(QueryAs<IDETable>(element.get()).get(), nullptr));
    LONG position = -1;
    // S_FALSE is a success code, so a missing field has to be told by the exact value, not by a
    // test for failure.
    EXPECT_EQ(S_FALSE, info->FindField(BString(L"lanes").get(), &position));
    EXPECT_EQ(S_OK, info->FindField(BString(L"kind").get(), &position));
    EXPECT_EQ(S_OK, info->FindField(BString(L"width").get(), &position));
}

// Refreshing adds the fields without an entry and re-indexes the others;
// entries of fields no longer there stay.
TEST_F(InitFromTableTest, UpdateFromTableKeepsVanishedEntries)
{
    auto table = NewTable(CLSID_FileGDBWorkspaceFactory, L"data.gdb", L"people", FieldsNamed({L"a", L"b"}).get());
    ASSERT_TRUE(table);
    // Index 9 is stale on purpose, "B" differs from the column "b" in case, and "gone" matches no
    // column. The other values are set apart from a new entry's, so that an entry built afresh
    // would show.
    auto info = FieldInfoOf({{9, L"B", L"bee", VARIANT_FALSE, 1}, {8, L"gone", L"gone", VARIANT_TRUE, 0}});
    auto element = TableElement(table.get());
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, table->get_Fields(fields.put()));
    LONG fieldB = -1;
    // This is the position in the table; the lookup in the info further down gives the place among
    // the entries. After a refresh the two can differ.
    ASSERT_EQ(S_OK, fields->FindField(BString(L"b").get(), &fieldB));
    ASSERT_EQ(S_OK, info->UpdateFromTable(QueryAs<IDETable>(element.get()).get()));
    const std::vector<Entry> entries = EntriesOf(info.get());
    LONG a = -1;
    ASSERT_EQ(S_OK, info->FindField(BString(L"a").get(), &a));
    LONG b = -1;
    ASSERT_EQ(S_OK, info->FindField(BString(L"b").get(), &b));
    EXPECT_EQ(0, b);
    // Only the index moves, from 9 to the table's position; the spelling "B", the new name "bee"
    // and the last two values are kept.
    EXPECT_EQ((Entry{fieldB, L"B", L"bee", VARIANT_FALSE, 1}), entries[0]);
    EXPECT_EQ((Entry{8, L"gone", L"gone", VARIANT_TRUE, 0}), entries[1]);
    EXPECT_EQ(entries[static_cast<std::size_t>(a)].fieldName, entries[static_cast<std::size_t>(a)].newName);
    LONG count = 0;
    ASSERT_EQ(S_OK, fields->get_FieldCount(&count));
    // One entry for each field of the table plus the one for "gone": a table of three fields would
    // give four. A second entry for "b" would break the sum.
    EXPECT_EQ(static_cast<std::size_t>(count) + 1, entries.size());
    EXPECT_EQ(E_POINTER, info->UpdateFromTable(nullptr));
}

} // namespace
