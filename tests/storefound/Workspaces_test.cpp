// Factories, workspaces, names and the field checker.
#include "StorefoundFixture.h"

#include "com/categories.h"
#include "com/errorinfo.h"
#include "com/memory.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/UID.h"
#include "oxbase/PropertySet.h"
#include "storefound/FileName.h"
#include "storefound/FolderWorkspace.h"
#include "storefound/IFieldChecker.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/WorkspaceVersioning.h"

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace storefound_test;

namespace {

using WorkspaceTest = StorefoundTest;

// The process locale for a block, the previous one back afterwards.
class ScopedLocale {
public:
    // setlocale with a null name only asks for the current setting. The answer is copied into a
    // string because a later setlocale may overwrite the buffer it points to, and it is taken
    // before the body switches the locale.
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        // When the machine lacks the locale, setlocale returns null and changes nothing. The
        // failure is recorded, and the block runs under the previous locale.
        EXPECT_TRUE(std::setlocale(LC_ALL, name)) << name;
    }
    // The locale belongs to the whole process, not to the thread, so leaving it changed would
    // carry over into the tests that run next.
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

// The tests run the same steps under both. One of them tells the two apart by the second
// character, which is the terminating zero for "C".
constexpr const char* kLocales[] = {"C", "C.UTF-8"};

// One factory with what it should report and make. A null created path stands for the memory kind,
// whose path is the bare name and not a place in the folder.
struct FactoryCase {
    const CLSID* factory;
    LONG workspaceType;
    const wchar_t* name;
    const wchar_t* created; // the path Create gives, relative to the folder
};

// A folder's entry is read only for a folder, and changes when the folder
// is filled, its mode changes or another folder takes its path.
TEST_F(WorkspaceTest, AFolderEntryChangesWithWhatAnOpenLooksAt)
{
    std::filesystem::create_directories(folder_ / "f");
    std::ofstream(folder_ / "file") << "x";
    storefound::FolderEntry entry;
    // Four paths that must give no entry: a plain file, a missing one, an empty text and one with
    // a null character inside. The last is built with an explicit length of 3, since otherwise the
    // string would end at "a".
    for (const std::wstring& none : {Path(L"file"), Path(L"missing"), std::wstring(), std::wstring(L"a\0b", 3)})
        EXPECT_FALSE(storefound::ReadFolderEntry(none, entry));
    ASSERT_TRUE(storefound::ReadFolderEntry(Path(L"f"), entry));
    storefound::FolderEntry again;
    ASSERT_TRUE(storefound::ReadFolderEntry(Path(L"f"), again));
    // Two readings of an untouched folder must be equal. Without this the inequalities below would
    // prove nothing, because an entry that always differed would pass them.
    EXPECT_EQ(entry, again);

    // The steps run in this order on the same path, and each is compared with an entry read just
    // before it. One adds a file, one changes the mode and one puts a different folder in place.
    const std::function<void()> changes[] = {
        [&] {
            // The change time moves on in ticks of the system clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ofstream(folder_ / "f" / "roads.shp") << "x";
        },
        [&] { std::filesystem::permissions(folder_ / "f", std::filesystem::perms::owner_all); },
        [&] {
            // The second folder is made while the first still exists, so the file system can't
            // give both the same identity. Had it been made after the removal, it could have
            // received the identity just freed.
            std::filesystem::create_directories(folder_ / "g");
            std::filesystem::remove_all(folder_ / "f");
            std::filesystem::rename(folder_ / "g", folder_ / "f");
        },
    };
    for (const auto& change : changes) {
        // Read anew for each step, so that a difference can only come from this change and not
        // from an earlier one.
        ASSERT_TRUE(storefound::ReadFolderEntry(Path(L"f"), entry));
        change();
        ASSERT_TRUE(storefound::ReadFolderEntry(Path(L"f"), again));
        EXPECT_NE(entry, again);
    }
}

// Takes each factory that can create through the full round: its type and class, a new workspace,
// a second attempt at the same name, and opening by the name that Create returned.
TEST_F(WorkspaceTest, FactoriesCreateOpenAndTellTheirClassAndType)
{
    for (const FactoryCase& c : {FactoryCase{&CLSID_FileGDBWorkspaceFactory, 1, L"made", L"made.gdb"},
                                 FactoryCase{&CLSID_SqlWorkspaceFactory, 1, L"made", L"made.gpkg"},
                                 FactoryCase{&CLSID_ShapefileWorkspaceFactory, 0, L"shapes", L"shapes"},
                                 FactoryCase{&CLSID_TextFileWorkspaceFactory, 0, L"texts", L"texts"},
                                 FactoryCase{&CLSID_InMemoryWorkspaceFactory, 1, L"made_in_memory", nullptr}}) {
        ComPtr<IWorkspaceFactory> factory = Create<IWorkspaceFactory>(*c.factory);
        LONG type = -1;
        EXPECT_EQ(factory->get_WorkspaceType(&type), S_OK);
        EXPECT_EQ(type, c.workspaceType);
        ComPtr<IUID> uid;
        ASSERT_EQ(factory->GetClassUID(uid.put()), S_OK);
        GUID clsid{};
        uid.query<IGPClassInfo>()->GetGUID(&clsid, nullptr);
        // The class identifier comes back wrapped in an object, and its GUID must be the one the
        // factory was created by.
        EXPECT_TRUE(clsid == *c.factory);

        ComPtr<IWorkspaceName> workspaceName;
        ASSERT_EQ(factory->Create(BString(Path()).get(), BString(c.name).get(), nullptr, 0, workspaceName.put()), S_OK);
        BString path;
        workspaceName->get_PathName(path.put());
        // The database kinds add their extension, so "made" becomes made.gdb or made.gpkg. The
        // folder kinds use the name as it is, and the memory kind ignores the folder and answers
        // with "made_in_memory".
        EXPECT_EQ(path.view(), c.created ? Path(c.created) : std::wstring(c.name));
        VARIANT_BOOL isWorkspace = VARIANT_FALSE;
        // The factory must recognise what it has just made, by the path alone and without a file
        // description.
        EXPECT_EQ(factory->IsWorkspace(path.get(), nullptr, &isWorkspace), S_OK);
        EXPECT_EQ(isWorkspace, VARIANT_TRUE);
        // Made once only.
        ComPtr<IWorkspaceName> again;
        // The arguments are the same as in the first call, so the second one meets the existing
        // workspace and must not replace it.
        EXPECT_EQ(factory->Create(BString(Path()).get(), BString(c.name).get(), nullptr, 0, again.put()),
                  STOREFOUND_E_ALREADY_EXISTS);
        // The name opens the workspace.
        ComPtr<IUnknown> opened;
        // The test holds no workspace up to here, only its name. For the memory kind this means
        // that the workspace has to outlast Create and be found again by name.
        ASSERT_EQ(workspaceName.query<IName>()->Open(opened.put()), S_OK);
        ComPtr<IWorkspace> workspace = opened.query<IWorkspace>();
        ASSERT_TRUE(workspace);
        workspace->get_Type(&type);
        EXPECT_EQ(type, c.workspaceType);
    }
}

// Only plain local paths reach GDAL, and each factory opens its own kind.
TEST_F(WorkspaceTest, PathsThatAreNoLocalWorkspaceOfTheKindAreRefused)
{
    // The file has the right extension but no database inside. It separates the answer for a wrong
    // kind from the one for a missing file, which absent.gpkg gets.
    std::ofstream(Utf8Path("not.gpkg")) << "no database";
    struct Case {
        const CLSID* factory;
        std::wstring path;
        HRESULT status;
    };
    const HRESULT missing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const HRESULT refused = STOREFOUND_E_PATH_REFUSED;
    // The refused paths are forms that GDAL would read as something other than a file: its virtual
    // file systems, a web address and driver prefixes such as "CSV:". An empty path counts as a
    // bad argument instead. The test folder exists but is no file geodatabase, so that case is a
    // wrong kind and not a missing file.
    for (const Case& c : {Case{&CLSID_SqlWorkspaceFactory, L"/vsicurl/http://example.invalid/a.gpkg", refused},
                          Case{&CLSID_SqlWorkspaceFactory, L"/vsizip/" + Path(L"a.zip") + L"/a.gpkg", refused},
                          Case{&CLSID_SqlWorkspaceFactory, L"https://example.invalid/a.gpkg", refused},
                          Case{&CLSID_TextFileWorkspaceFactory, L"CSV:" + Path(L"a.csv"), refused},
                          Case{&CLSID_SqlWorkspaceFactory, L"GPKG:" + Path(L"a.gpkg") + L":t", refused},
                          Case{&CLSID_ShapefileWorkspaceFactory, L"", E_INVALIDARG},
                          Case{&CLSID_SqlWorkspaceFactory, Path(L"not.gpkg"), STOREFOUND_E_WRONG_KIND},
                          Case{&CLSID_SqlWorkspaceFactory, Path(L"absent.gpkg"), missing},
                          Case{&CLSID_FileGDBWorkspaceFactory, Path(), STOREFOUND_E_WRONG_KIND},
                          Case{&CLSID_ShapefileWorkspaceFactory, Path(L"absent"), missing},
                          Case{&CLSID_InMemoryWorkspaceFactory, L"never_made", missing}}) {
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(Create<IWorkspaceFactory>(*c.factory)->OpenFromFile(BString(c.path).get(), 0, workspace.put()),
                  c.status)
            << std::string(c.path.begin(), c.path.end());
        // Besides the status, a refused call must leave no workspace behind in the out argument.
        EXPECT_FALSE(workspace);
    }
}

// Table names are tried first, then field lists under a good table name, and last a real table.
// The last part shows that the refusals before it left nothing behind.
TEST_F(WorkspaceTest, TableNamesFromOutsideAreValidated)
{
    ComPtr<IFeatureWorkspace> gpkg = Make(CLSID_SqlWorkspaceFactory, L"names").query<IFeatureWorkspace>();
    ComPtr<IFeatureWorkspace> folder = Open(CLSID_ShapefileWorkspaceFactory, Path()).query<IFeatureWorkspace>();
    ComPtr<IFields> fields = MakeFields({{L"n", 1}});
    // The names hold an empty text, a statement separator, path parts in both slash styles and
    // both kinds of quote. They are refused as bad arguments before it matters whether such a
    // table exists.
    for (const wchar_t* bad : {L"", L"a;drop", L"../up", L"a/b", L"a\\b", L"\"q\"", L"it's"}) {
        ComPtr<ITable> table;
        EXPECT_EQ(gpkg->OpenTable(BString(bad).get(), table.put()), E_INVALIDARG);
        EXPECT_EQ(gpkg->CreateTable(BString(bad).get(), fields.get(), table.put()), E_INVALIDARG);
        EXPECT_EQ(folder->CreateTable(BString(bad).get(), fields.get(), table.put()), E_INVALIDARG);
    }
    ComPtr<ITable> table;
    // All characters are allowed ones here; it is the digit in first place that a database name
    // may not have.
    EXPECT_EQ(gpkg->CreateTable(BString(L"1starts_with_digit").get(), fields.get(), table.put()), E_INVALIDARG);
    // A field refused names itself and the reason in the thread's error
    // information.
    struct Refused {
        // A borrowed pointer. The two workspaces are held by the variables above, which outlive
        // this table of cases.
        IFeatureWorkspace* workspace;
        ComPtr<IFields> fields;
        const wchar_t* named;
        const wchar_t* reason;
    };
    // The rows break one rule each: a space, two names that differ only in case, a field of type 7
    // given among ordinary fields, eleven characters where a shapefile's table takes ten, and a
    // dot. "dist.m" has only six characters, so its length can't be the cause.
    const Refused refused[] = {
        {gpkg.get(), MakeFields({{L"a b", 1}}), L"\"a b\"", L"character"},
        {gpkg.get(), MakeFields({{L"n", 1}, {L"N", 4}}), L"\"N\"", L"same name"},
        {gpkg.get(), MakeFields({{L"shape", 7}}), L"\"shape\"", L"shapes"},
        {folder.get(), MakeFields({{L"elevenchars", 1}}), L"\"elevenchars\"", L"longer"},
        {folder.get(), MakeFields({{L"dist.m", 3}}), L"\"dist.m\"", L"character"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(r.named)));
        // Each attempt uses the table name "ok", which must stay free, since the same name is
        // created successfully after the loop.
        EXPECT_EQ(r.workspace->CreateTable(BString(L"ok").get(), r.fields.get(), table.put()), E_INVALIDARG);
        ComPtr<IErrorInfo> info;
        // GetErrorInfo takes the information off the thread as it returns it. Each row therefore
        // reads what its own failed call has set, not the text of the row before.
        ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
        BString description;
        ASSERT_EQ(info->GetDescription(description.put()), S_OK);
        // The searched name includes its quotation marks, so the message must quote the field as
        // the caller wrote it.
        EXPECT_NE(description.str().find(r.named), std::wstring::npos) << ::testing::PrintToString(description.str());
        EXPECT_NE(description.str().find(r.reason), std::wstring::npos) << ::testing::PrintToString(description.str());
    }
    ASSERT_EQ(gpkg->CreateTable(BString(L"ok").get(), fields.get(), table.put()), S_OK);
    // Table names are compared without regard to case, so "OK" collides with the "ok" made just
    // before.
    EXPECT_EQ(gpkg->CreateTable(BString(L"OK").get(), fields.get(), table.put()), STOREFOUND_E_ALREADY_EXISTS);
    EXPECT_EQ(gpkg->OpenTable(BString(L"absent").get(), table.put()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ComPtr<IWorkspace> workspace = gpkg.query<IWorkspace>();
    // The statement is well formed and names an existing table, and is still not carried out,
    // because ExecuteSQL is not offered here.
    EXPECT_EQ(workspace->ExecuteSQL(BString(L"DROP TABLE ok").get()), E_NOTIMPL);
}

// Names of letters are names in a database under every locale: tables and
// fields of a GeoPackage, a table renamed.
TEST_F(WorkspaceTest, NamesOfLettersAreTakenUnderEveryLocale)
{
    ComPtr<IFeatureWorkspace> gpkg = Make(CLSID_SqlWorkspaceFactory, L"letters").query<IFeatureWorkspace>();
    ASSERT_TRUE(gpkg);
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        const ScopedLocale scoped(locale);
        // The database is made once for both rounds, so the names must differ between them. The
        // "C" round uses "Straßené" and the other "Straßenü"; without the suffix the second would
        // meet a name already taken.
        const std::wstring suffix(locale[1] ? L"ü" : L"é");
        ComPtr<ITable> table;
        ASSERT_EQ(gpkg->CreateTable(BString(L"Straßen" + suffix).get(), MakeFields({{L"Größe", 1}}).get(),
                                    table.put()),
                  S_OK);
        // The new name contains a letter outside ASCII too, so renaming is held to the same rule
        // as creating.
        EXPECT_EQ(table.query<IDataset>()->Rename(BString(L"Wege" + suffix).get()), S_OK);
        LONG index = -1;
        // "ß" is not treated as "SS" in the comparison, so "GRÖSSE" is another name. Not finding a
        // field is S_OK with the index -1, not an error.
        EXPECT_EQ(table->FindField(BString(L"GRÖSSE").get(), &index), S_OK);
        EXPECT_EQ(index, -1);
        // Here only the case of the letters differs, "Ö" against "ö" among them, and the field is
        // found. Its index is 1 although it was the only field asked for, because the table has
        // another field in front of it.
        EXPECT_EQ(table->FindField(BString(L"GRÖßE").get(), &index), S_OK);
        EXPECT_EQ(index, 1);
    }
}

// Dataset names list a workspace's tables, persist, and open their table.
TEST_F(WorkspaceTest, DatasetNamesPersistAndOpenTheirTable)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_FileGDBWorkspaceFactory, L"named");
    ComPtr<ITable> table;
    ASSERT_EQ(workspace.query<IFeatureWorkspace>()->CreateTable(BString(L"parcels").get(),
                                                                 MakeFields({{L"owner", 4, 20}}).get(), table.put()),
              S_OK);
    // Value 1 goes to "owner", the first field asked for, since index 0 is taken by the field that
    // the table adds itself.
    StoreRow(table.get(), {{1, Variant::FromString(L"Ann")}});
    ComPtr<IEnumDatasetName> names;
    ASSERT_EQ(workspace->get_DatasetNames(kavoDTTable, names.put()), S_OK);
    ComPtr<IDatasetName> name;
    ASSERT_EQ(names->Next(name.put()), S_OK);
    BString text;
    name->get_Name(text.put());
    EXPECT_EQ(text.view(), L"parcels");
    ComPtr<IDatasetName> none;
    // The second step must report the end of the list, which shows that the one table is listed
    // once and nothing else with it.
    EXPECT_EQ(names->Next(none.put()), S_FALSE);
    // Both are let go before the name is stored and opened. The loaded names must then find the
    // database again from what they carry, not through an object still open here.
    table.reset();
    workspace.reset();

    ComPtr<IStream> stream;
    CreateMemoryStream(stream.put());
    ASSERT_EQ(SaveObject(stream.get(), name.get()), S_OK);
    LARGE_INTEGER start{};
    // The stream stands at its end after saving and has to go back to the start before loading.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IName> loaded;
    ASSERT_EQ(LoadObject(stream.get(), {CLSID_TableName, CLSID_FeatureClassName}, loaded), S_OK);
    BString xml;
    ASSERT_EQ(XmlSerializeObject(name.get(), L"Name", xml.put()), S_OK);
    ComPtr<IName> fromXml;
    ASSERT_EQ(XmlDeserializeObject(xml.c_str(), L"TableName", IName::iid, fromXml.put_void()), S_OK);
    // The copy from the stream and the one from XML are held to the same demands: equal to the
    // first name, and able to open the table.
    for (const ComPtr<IName>& each : {loaded, fromXml}) {
        VARIANT_BOOL equal = VARIANT_FALSE;
        QueryAs<IClone>(name.get())->IsEqual(each.query<IClone>().get(), &equal);
        EXPECT_EQ(equal, VARIANT_TRUE);
        ComPtr<IUnknown> opened;
        ASSERT_EQ(each->Open(opened.put()), S_OK);
        ComPtr<ITable> reopened = opened.query<ITable>();
        ASSERT_TRUE(reopened);
        // The single row stored above proves that the name opened the same table and not an empty
        // new one.
        EXPECT_EQ(ReadAll(reopened.get()).size(), 1u);
    }
    ComPtr<IWorkspaceName> workspaceName;
    name->get_WorkspaceName(workspaceName.put());
    // The name also keeps which factory it belongs to, as a programme identifier, so that opening
    // it can start from there.
    workspaceName->get_WorkspaceFactoryProgID(text.put());
    EXPECT_EQ(text.view(), L"kavoDataSourcesGDB.FileGDBWorkspaceFactory");
}

// The property set is built anew for each call. The test changes the first set and then reads a
// second one, which must still hold the workspace's own path.
TEST_F(WorkspaceTest, AWorkspaceNameGivesItsPathAsAFreshConnectionPropertySet)
{
    ComPtr<IWorkspace> workspace = Make(CLSID_FileGDBWorkspaceFactory, L"connected");
    ComPtr<IName> fullName;
    ASSERT_EQ(workspace.query<IDataset>()->get_FullName(fullName.put()), S_OK);
    const auto name = fullName.query<IWorkspaceName>();
    ASSERT_TRUE(name);
    ComPtr<IPropertySet> first;
    ASSERT_EQ(name->get_ConnectionProperties(first.put()), S_OK);
    Variant value;
    ASSERT_EQ(first->GetProperty(BString(L"DATABASE").get(), &value.get()), S_OK);
    BString path;
    ASSERT_EQ(workspace->get_PathName(path.put()), S_OK);
    EXPECT_EQ(value, Variant::FromString(path.view()));
    // Each call gives a set of its own: changing one leaves the name alone.
    ASSERT_EQ(first->SetProperty(BString(L"DATABASE").get(), Variant::FromString(L"elsewhere").get()), S_OK);
    ComPtr<IPropertySet> second;
    ASSERT_EQ(name->get_ConnectionProperties(second.put()), S_OK);
    // Different objects, not one shared set whose value had been put back.
    EXPECT_NE(first.get(), second.get());
    Variant again;
    second->GetProperty(BString(L"DATABASE").get(), &again.get());
    EXPECT_EQ(again, value);

    // A name without a path holds no property.
    const auto empty = Create<IWorkspaceName>(CLSID_WorkspaceName);
    ComPtr<IPropertySet> none;
    ASSERT_EQ(empty->get_ConnectionProperties(none.put()), S_OK);
    LONG count = -1;
    none->get_Count(&count);
    // A workspace name that was never given a path answers with success and an empty set; DATABASE
    // is left out and not stored as an empty text.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(empty->get_ConnectionProperties(nullptr), E_POINTER);
}

TEST_F(WorkspaceTest, AFileNameKeepsItsPathAsItsNameStringAndOpensNothing)
{
    const auto file = Create<IFileName>(CLSID_FileName);
    ASSERT_TRUE(file);
    // The accented letters are written as escapes, so the text does not depend on the encoding of
    // the source. The path need not exist, since nothing here looks at the disk.
    const std::wstring path = L"C:\\data\\r\u00e9sum\u00e9 1.txt";
    ASSERT_EQ(file->put_Path(BString(path).get()), S_OK);
    const auto name = QueryAs<IName>(file.get());
    ASSERT_TRUE(name);
    BString text;
    ASSERT_EQ(name->get_NameString(text.put()), S_OK);
    EXPECT_EQ(text.view(), path);
    // The name string sets the same path, an empty one included.
    ASSERT_EQ(name->put_NameString(nullptr), S_OK);
    ASSERT_EQ(file->get_Path(text.put()), S_OK);
    EXPECT_EQ(text.view(), L"");
    // The variable starts with an object in it, so the check after Open shows that a refused call
    // ends with an empty pointer.
    ComPtr<IUnknown> opened = Create<IUnknown>(CLSID_WorkspaceName);
    EXPECT_EQ(name->Open(opened.put()), E_NOTIMPL);
    EXPECT_FALSE(opened);
    EXPECT_EQ(file->get_Path(nullptr), E_POINTER);
}

// Registers the library's classes, counts them by category and takes the registration back. The
// counts are exact, so a test that leaves classes registered in this category would make the last
// one fail.
TEST_F(WorkspaceTest, TheFactoriesRegisterInTheirCategoryWithTheirNames)
{
    ASSERT_EQ(StorefoundRegisterClasses(), S_OK);
    // The array has one place more than the 15 classes expected, so one class too many would show
    // in the count.
    CLSID found[16];
    ULONG count = 0;
    EXPECT_EQ(EnumClassesOfCategory(CATID_WorkspaceFactories, found, 16, &count), S_OK);
    EXPECT_EQ(count, 15u); // every factory, the three memory kinds' among them
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_ShapefileWorkspaceFactory, &progId), S_OK);
    EXPECT_NE(std::wstring(progId).find(L"ShapefileWorkspaceFactory"), std::wstring::npos);
    // ProgIDFromCLSID allocates the text for its caller, who has to free it with this function.
    CoTaskMemFree(progId);
    EXPECT_EQ(StorefoundUnregisterClasses(), S_OK);
    EXPECT_EQ(EnumClassesOfCategory(CATID_WorkspaceFactories, found, 16, &count), S_OK);
    EXPECT_EQ(count, 0u);
}

// One kind of workspace and the names the checker should arrive at for it. Without a kind class
// the factory must be set, because the test then follows that pointer.
struct CheckerCase {
    const char* label;
    const CLSID* kindClass; // null: a workspace the test makes
    const CLSID* factory;
    std::vector<std::wstring> fixed;
};

class FieldCheckerTest : public StorefoundTest, public ::testing::WithParamInterface<CheckerCase> {};

// Under the "C" locale as under "C.UTF-8": names are read by Unicode's
// tables, so "Straße" is letters under both.
TEST_P(FieldCheckerTest, NamesAreMadeValidForTheWorkspaceKind)
{
    const CheckerCase& c = GetParam();
    ComPtr<IWorkspace> workspace;
    // There are three ways to a workspace. This class is a workspace itself, other kind classes
    // hand one out through their provider interface, and a case without a kind class goes through
    // its factory.
    if (c.kindClass == &CLSID_FileSystemWorkspace) {
        workspace = Create<IWorkspace>(CLSID_FileSystemWorkspace);
    } else if (c.kindClass) {
        ASSERT_EQ(Create<IWorkspaceProvider>(*c.kindClass)->get_Workspace(workspace.put()), S_OK);
    } else {
        // The two database kinds need a new workspace of their own. The folder kinds can open the
        // test's folder as it is.
        workspace = *c.factory == CLSID_InMemoryWorkspaceFactory ? Make(*c.factory, L"checked")
                    : *c.factory == CLSID_SqlWorkspaceFactory     ? Make(*c.factory, L"checked")
                                                                  : Open(*c.factory, Path());
    }
    ASSERT_TRUE(workspace);
    ComPtr<IFieldChecker> checker = Create<IFieldChecker>(CLSID_FieldChecker);
    ASSERT_EQ(checker->putref_ValidateWorkspace(workspace.get()), S_OK);
    // The same names in the same order as the field list below. The expected errors are worked out
    // by comparing positions, so both lists must be changed together.
    const std::wstring original[] = {L"OBJECTID", L"ok",  L"two words", L"1st",
                                     L"OK",       L"averyveryverylongname", L"Straße"};
    ComPtr<IFields> fields = MakeFields({{L"OBJECTID", 6},
                                         {L"ok", 1},
                                         {L"two words", 4},
                                         {L"1st", 1},
                                         {L"OK", 1},
                                         {L"averyveryverylongname", 1},
                                         {L"Straße", 4}});
    // The same field list is checked under each locale and must give the same names, so a result
    // that hung on the C library's idea of a letter would fail one round.
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        const ScopedLocale scoped(locale);
        ComPtr<IEnumFieldError> errors;
        ComPtr<IFields> fixed;
        ASSERT_EQ(checker->Validate(fields.get(), errors.put(), fixed.put()), S_OK);
        LONG count = 0;
        fixed->get_FieldCount(&count);
        // The checker renames fields but neither drops nor adds one, so the positions before and
        // after correspond.
        ASSERT_EQ(count, static_cast<LONG>(c.fixed.size()));
        std::vector<std::wstring> names;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            fixed->get_Field(i, field.put());
            names.push_back(NameOf(field.get()));
        }
        EXPECT_EQ(names, c.fixed);
        // One error per changed field, in field order.
        std::vector<LONG> changed;
        ComPtr<IFieldError> error;
        // The errors are read until the list ends, and the position each one reports is kept for
        // the comparison below.
        while (errors->Next(error.put()) == S_OK) {
            LONG index = -1;
            error->get_FieldIndex(&index);
            changed.push_back(index);
        }
        std::vector<LONG> expected;
        // For a database the changed names are "two words", "1st" and "OK", which gives 2, 3 and
        // 4. A shapefile also shortens the long name at 5, while a text folder changes only the
        // repeated "OK" at 4.
        for (LONG i = 0; i < count; ++i)
            if (names[static_cast<std::size_t>(i)] != original[i])
                expected.push_back(i);
        EXPECT_EQ(changed, expected);
    }
    // The originals are untouched.
    ComPtr<IField> third;
    // Field 2 is one that the database and shapefile kinds had to rename. Reading it from the
    // input list after both rounds shows that the checker worked on copies.
    fields->get_Field(2, third.put());
    EXPECT_EQ(NameOf(third.get()), L"two words");
}

// A space becomes an underscore, and a name that starts with a digit gets an "F" in front. "OK"
// counts as a repeat of "ok" and receives "_1", while the first of the two keeps its name.
const std::vector<std::wstring> kDatabaseNames = {L"OBJECTID", L"ok", L"two_words", L"F1st", L"OK_1",
                                                  L"averyveryverylongname", L"Straße"};
// The same rules, and in addition names are cut to ten characters, so "averyveryverylongname"
// becomes "averyveryv".
const std::vector<std::wstring> kDbaseNames = {L"OBJECTID", L"ok", L"two_words", L"F1st", L"OK_1", L"averyveryv",
                                               L"Straße"};

// The text kind accepts spaces and a leading digit and objects only to the repeated name. The two
// cases by kind class must agree with the shapefile and database lists. The labels become part of
// the test names, so they may contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldCheckerTest,
    ::testing::Values(CheckerCase{"GeoPackage", nullptr, &CLSID_SqlWorkspaceFactory, kDatabaseNames},
                      CheckerCase{"InMemory", nullptr, &CLSID_InMemoryWorkspaceFactory, kDatabaseNames},
                      CheckerCase{"Shapefile", nullptr, &CLSID_ShapefileWorkspaceFactory, kDbaseNames},
                      CheckerCase{"Text", nullptr, &CLSID_TextFileWorkspaceFactory,
                                  {L"OBJECTID", L"ok", L"two words", L"1st", L"OK_1", L"averyveryverylongname",
                                   L"Straße"}},
                      CheckerCase{"FileSystemKind", &CLSID_FileSystemWorkspace, nullptr, kDbaseNames},
                      CheckerCase{"LocalDatabaseKind", &CLSID_LocalDatabaseProvider, nullptr, kDatabaseNames}),
    [](const auto& test) { return std::string(test.param.label); });

} // namespace

namespace {

// The 16-bit edit state follows the session and its operation on both
// kinds that edit, and stays 0 where no session can start.
TEST_F(WorkspaceTest, TheEditStateShowsTheSessionAndItsOperation)
{
    for (const CLSID* factory : {&CLSID_SqlWorkspaceFactory, &CLSID_FileGDBWorkspaceFactory}) {
        // The workspace made here is a temporary. The queried interface holds its own reference,
        // which keeps the workspace alive for the rest of the round.
        auto edit = QueryAs<IWorkspaceEditState>(Make(*factory, L"edited").get());
        ASSERT_TRUE(edit);
        SHORT state = -1;
        // Checks that each query succeeds and returns the value, so that the steps below can
        // compare the state directly.
        const auto stateNow = [&] {
            EXPECT_EQ(S_OK, edit->get_EditState(&state));
            return state;
        };
        EXPECT_EQ(0, stateNow());
        ASSERT_EQ(S_OK, edit->StartEditing(VARIANT_FALSE));
        EXPECT_EQ(IWorkspaceEditState::kEditing, stateNow());
        ASSERT_EQ(S_OK, edit->StartEditOperation());
        // The state is a set of bits. An open operation adds its own bit while the one for the
        // session stays set.
        EXPECT_EQ(IWorkspaceEditState::kEditing | IWorkspaceEditState::kOperationOpen, stateNow());
        ASSERT_EQ(S_OK, edit->StopEditOperation());
        // Ending the operation clears only its bit; the session goes on until StopEditing brings
        // the state back to 0.
        EXPECT_EQ(IWorkspaceEditState::kEditing, stateNow());
        ASSERT_EQ(S_OK, edit->StopEditing(VARIANT_FALSE));
        EXPECT_EQ(0, stateNow());
        EXPECT_EQ(E_POINTER, edit->get_EditState(nullptr));
    }
    auto shapes = QueryAs<IWorkspaceEditState>(Make(CLSID_ShapefileWorkspaceFactory, L"shapes").get());
    ASSERT_TRUE(shapes);
    SHORT state = -1;
    // A shapefile workspace offers the same interface but refuses to start a session. Asking for
    // the state still succeeds, and the 0 is really written, since the variable starts at -1.
    EXPECT_EQ(E_NOTIMPL, shapes->StartEditing(VARIANT_FALSE));
    EXPECT_EQ(S_OK, shapes->get_EditState(&state));
    EXPECT_EQ(0, state);
}

} // namespace
