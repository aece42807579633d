/*
 * Gives a test its own temporary folder, makes and opens workspaces, builds field lists, and
 * writes and reads rows. Make creates a workspace, asks the returned name object for its path and
 * ends in Open, so a new workspace is reached the same way as an existing one. Failed calls are
 * mostly recorded without stopping the test, so a caller has to check the pointer it gets back;
 * StoreRow alone stops at its first failure.
 */
#include "StorefoundFixture.h"

#include <atomic>
#include <unistd.h>

namespace storefound_test {

ComPtr<IField> MakeField(const FieldSpec& spec)
{
    ComPtr<IFieldEdit> edit = Create<IFieldEdit>(CLSID_Field);
    EXPECT_EQ(edit->put_Name(BString(spec.name).get()), S_OK);
    EXPECT_EQ(edit->put_Type(spec.type), S_OK);
    EXPECT_EQ(edit->put_Length(spec.length), S_OK);
    return edit.query<IField>();
}

ComPtr<IFields> MakeFields(std::initializer_list<FieldSpec> specs)
{
    ComPtr<IFieldsEdit> edit = Create<IFieldsEdit>(CLSID_Fields);
    for (const FieldSpec& spec : specs)
        EXPECT_EQ(edit->AddField(MakeField(spec).get()), S_OK);
    return edit.query<IFields>();
}

void StorefoundTest::SetUp()
{
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter keeps tests
    // within one process apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("storefound-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(folder_);
}

void StorefoundTest::TearDown()
{
    std::error_code error;
    // The overload with an error code does not throw, so a file that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(folder_, error);
}

std::wstring StorefoundTest::Path(const std::wstring& name) const
{
    // Appending an empty name would leave a trailing separator on the folder's path.
    return name.empty() ? folder_.wstring() : (folder_ / name).wstring();
}

ComPtr<IWorkspace> StorefoundTest::Open(REFCLSID factory, const std::wstring& path)
{
    ComPtr<IWorkspaceFactory> made = Create<IWorkspaceFactory>(factory);
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(made->OpenFromFile(BString(path).get(), 0, workspace.put()), S_OK) << std::string(path.begin(), path.end());
    return workspace;
}

ComPtr<IWorkspace> StorefoundTest::Make(REFCLSID factory, const std::wstring& name)
{
    ComPtr<IWorkspaceFactory> made = Create<IWorkspaceFactory>(factory);
    ComPtr<IWorkspaceName> workspaceName;
    EXPECT_EQ(made->Create(BString(Path()).get(), BString(name).get(), nullptr, 0, workspaceName.put()), S_OK);
    // The expectation above does not return, so a failed creation has to leave here before the
    // null name is used.
    if (!workspaceName)
        return {};
    BString path;
    EXPECT_EQ(workspaceName->get_PathName(path.put()), S_OK);
    return Open(factory, path.c_str());
}

std::vector<std::vector<Variant>> ReadAll(ITable* table, IQueryFilter* filter)
{
    std::vector<std::vector<Variant>> rows;
    ComPtr<IFields> fields;
    EXPECT_EQ(table->get_Fields(fields.put()), S_OK);
    LONG count = 0;
    fields->get_FieldCount(&count);
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table->Search(filter, VARIANT_FALSE, cursor.put()), S_OK);
    if (!cursor)
        return rows;
    ComPtr<IRow> row;
    while (cursor->NextRow(row.put()) == S_OK) {
        // One slot for each field of the table, even when the filter names fewer sub-fields.
        std::vector<Variant> values(static_cast<std::size_t>(count));
        for (LONG i = 0; i < count; ++i)
            EXPECT_EQ(row->get_Value(i, values[static_cast<std::size_t>(i)].put()), S_OK);
        rows.push_back(std::move(values));
    }
    return rows;
}

std::wstring NameOf(IField* field)
{
    BString name;
    EXPECT_EQ(field->get_Name(name.put()), S_OK);
    return name.c_str();
}

void StoreRow(ITable* table, const std::vector<std::pair<LONG, Variant>>& values)
{
    ComPtr<IRow> row;
    // A fatal assertion returns from this function only; the calling test goes on.
    ASSERT_EQ(table->CreateRow(row.put()), S_OK);
    for (const auto& [index, value] : values)
        ASSERT_EQ(row->put_Value(index, value.get()), S_OK) << index;
    ASSERT_EQ(row->Store(), S_OK);
}

} // namespace storefound_test
