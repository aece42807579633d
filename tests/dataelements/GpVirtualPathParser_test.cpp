// The in-memory path parser over the thread's real memory workspaces: which
// paths it takes, the names it makes of them, and the data elements of
// those names.
#include "dataelements/parsers/GpVirtualPathParser.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/MemoryRasters.h"
#include "storefound/StorefoundTypes.h"
#include "geometry/Geometry.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The parser is held through its path face; tests that need the data element face query it from
// the same object.
ComPtr<IParseNameString> NewParser()
{
    return New<GpVirtualPathParser, IParseNameString>();
}

TEST(GpVirtualPathParserTest, TakesTheThreeWorkspacesAndPathsBelowThem)
{
    // The keyword must stand at the very start, in any letter case, and be followed by the end of
    // the path or by either slash. "memory1" and "memory_x" therefore fail, as does " memory" with
    // its leading space. What follows the slash is not looked up: "IN_MEMORY\t" is accepted
    // although no such table was made, so a yes here does not promise that Parse succeeds.
    const struct {
        const wchar_t* path;
        bool accepted;
    } cases[] = {
        {L"in_memory", true},     {L"IN_MEMORY\\t", true},   {L"In_Memory/t", true},
        {L"memory", true},        {L"MEMORY\\roads", true},  {L"memory/a/b", true},
        {L"arrow_table", true},   {L"Arrow_Table\\t", true}, {L"memory1", false},
        {L"memory_x", false},     {L"in_memoryx\\t", false}, {L"arrow_tables", false},
        {L"C:\\memory\\t", false}, {L" memory", false},      {L"", false},
    };
    auto parser = NewParser();
    ASSERT_TRUE(parser);
    for (const auto& row : cases) {
        // Starts as true, so a refusal only passes if the parser really writes false. A refused
        // path still returns S_OK; the answer is in the flag.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(S_OK, parser->CanParse(BString(row.path).get(), &accepted));
        EXPECT_EQ(row.accepted ? VARIANT_TRUE : VARIANT_FALSE, accepted) << std::wstring(row.path).c_str();
    }
    VARIANT_BOOL accepted = VARIANT_TRUE;
    // A null path is simply not accepted, while a null result pointer is the caller's error and
    // gives E_POINTER.
    EXPECT_EQ(S_OK, parser->CanParse(nullptr, &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_EQ(E_POINTER, parser->CanParse(BString(L"memory").get(), nullptr));
}

TEST(GpVirtualPathParserTest, AnswersBothFacesWithItsIdentityAndNoSlotThree)
{
    // The class stays registered for the length of this test, so that CoCreateInstance below can
    // create it.
    ScopedClass installed(CLSID_GpVirtualPathParser, ScopedClass::Plain<GpVirtualPathParser>());
    ComPtr<IParseNameString> first, second;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_GpVirtualPathParser, nullptr, CLSCTX_INPROC_SERVER,
                                     IParseNameString::iid, first.put_void()));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_GpVirtualPathParser, nullptr, CLSCTX_INPROC_SERVER,
                                     IParseNameString::iid, second.put_void()));
    EXPECT_FALSE(IsSameObject(first.get(), second.get())) << "a new object each time";

    auto internal = QueryAs<IKAVOInternalUnknown>(first.get());
    ASSERT_TRUE(internal);
    EXPECT_STREQ(L"GpVirtualPathParser", internal->GetClassNameW());
    CLSID clsid{};
    EXPECT_EQ(S_OK, internal->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GpVirtualPathParser, clsid);
    EXPECT_EQ(E_POINTER, internal->GetClassID(nullptr));

    auto elements = QueryAs<IWorkspaceDataElements>(first.get());
    ASSERT_TRUE(elements);
    // Both faces must lead to one identity, or a caller that moves between them would take them
    // for two objects.
    EXPECT_TRUE(IsSameObject(elements.get(), first.get()));
    // Both arguments are null, yet the answer is E_NOTIMPL and not E_POINTER: the method refuses
    // before it looks at them.
    EXPECT_EQ(E_NOTIMPL, elements->GetWorkspaceElement(nullptr, nullptr));
    EXPECT_EQ(E_POINTER, first->QueryInterface(IWorkspaceDataElements::iid, nullptr));
}

// Gives each test its own parser, plus helpers that create tables, turn paths into names and ask
// those names for their elements.
class GpVirtualPathParserWorkspaceTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        parser_ = NewParser();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // parser without checking it again.
        ASSERT_TRUE(parser_);
    }

    // Creates a table from an empty field set. An ASSERT in here only leaves this helper; the
    // calling test goes on and would then fail where it looks the table up.
    static void MakeTable(IWorkspace* workspace, const wchar_t* name)
    {
        ComPtr<IFields> fields;
        ASSERT_EQ(S_OK,
                  CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFields::iid, fields.put_void()));
        auto feature = QueryAs<IFeatureWorkspace>(workspace);
        ASSERT_TRUE(feature);
        ComPtr<ITable> table;
        ASSERT_EQ(S_OK, feature->CreateTable(BString(name).get(), fields.get(), table.put()));
    }

    // Takes the getter as a member pointer, so one helper reaches all three memory workspaces.
    // Tables made in the workspace it returns are found by the parser, which shows that both work
    // on the same one.
    static ComPtr<IWorkspace> Workspace(HRESULT (GPUtilities::*get)(IWorkspace**))
    {
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, (Object().get()->*get)(workspace.put()));
        return workspace;
    }

    // What the name opens, asked for its dataset name text.
    static std::wstring OpenedName(IName* name)
    {
        // Opens the name and reads the dataset's own name, so a test checks what the name leads to
        // and not just its text. If the opened object is no dataset, the placeholder text makes
        // the comparison fail readably.
        ComPtr<IUnknown> opened;
        EXPECT_EQ(S_OK, name->Open(opened.put()));
        auto dataset = QueryAs<IDataset>(opened.get());
        if (!dataset)
            return L"<not a dataset>";
        BString text;
        EXPECT_EQ(S_OK, dataset->get_Name(text.put()));
        return text.str();
    }

    // Records a failed parse but still returns the pointer, so callers have to test it before use.
    ComPtr<IName> ParseOk(const wchar_t* path)
    {
        ComPtr<IName> name;
        EXPECT_EQ(S_OK, parser_->Parse(BString(path).get(), name.put())) << std::wstring(path).c_str();
        return name;
    }

    // The parser may write to the flag of the options it is given. A test that reads the flag back
    // must therefore keep the object in a local; the others pass a temporary, which lives until
    // the call is over.
    static ComPtr<IDEBrowseOptions> Options(VARIANT_BOOL full)
    {
        ComPtr<IDEBrowseOptions> options;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DERetrievalOptions, nullptr, CLSCTX_INPROC_SERVER,
                                         IDEBrowseOptions::iid, options.put_void()));
        if (options) {
            EXPECT_EQ(S_OK, options->put_RetrieveFullProperties(full));
        }
        return options;
    }

    // Asks the parser's other face for the element and checks the status, S_OK unless the test
    // names another. The element is returned either way, so a test can also check that a refusal
    // leaves it empty.
    ComPtr<IDataElement> ElementOf(IUnknown* name, IDEBrowseOptions* options, HRESULT expected = S_OK)
    {
        auto elements = parser_.query<IWorkspaceDataElements>();
        ComPtr<IDataElement> element;
        EXPECT_EQ(expected, elements->GetDataElements(name, options, element.put()));
        return element;
    }

    // The class id read through IPersist tells which kind of element the parser made: workspace,
    // table or feature class.
    static CLSID ClassOf(IUnknown* object)
    {
        CLSID clsid{};
        if (auto persist = QueryAs<IPersist>(object)) {
            EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
        }
        return clsid;
    }

    ComPtr<IParseNameString> parser_;
};

TEST_F(GpVirtualPathParserWorkspaceTest, NamesEachWorkspaceAndItsTables)
{
    // The keyword in a path and the name of the workspace it opens differ: "memory" opens
    // "GPVynMemoryWorkspace". The keywords are also written in mixed case, to show that Parse
    // ignores case just as CanParse does.
    const struct {
        const wchar_t* keyword;
        HRESULT (GPUtilities::*get)(IWorkspace**);
        const wchar_t* workspaceName;
    } kinds[] = {
        {L"IN_MEMORY", &GPUtilities::GetInMemoryWorkspace, L"GPInMemoryWorkspace"},
        {L"memory", &GPUtilities::GetMemoryWorkspace, L"GPVynMemoryWorkspace"},
        {L"Arrow_Table", &GPUtilities::GetArrowTableWorkspace, L"GPArrowTableWorkspace"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(::testing::Message() << std::wstring(kind.keyword).c_str());
        MakeTable(Workspace(kind.get).get(), L"parcels");
        if (auto name = ParseOk(kind.keyword)) {
            EXPECT_EQ(kind.workspaceName, OpenedName(name.get()));
        }
        // Either slash must lead to the same table.
        for (const wchar_t* separator : {L"\\", L"/"}) {
            const std::wstring path = std::wstring(kind.keyword) + separator + L"parcels";
            if (auto name = ParseOk(path.c_str())) {
                EXPECT_EQ(L"parcels", OpenedName(name.get()));
            }
        }
    }
}

// A missing table tries a raster of that name and gives the raster
// opening's status; the arrow tables, an empty last part and paths of no
// keyword give E_FAIL; none gives a name.
TEST_F(GpVirtualPathParserWorkspaceTest, RefusesWhatNamesNoTable)
{
    const struct {
        const wchar_t* path;
        HRESULT status;
    } cases[] = {
        {L"in_memory\\missing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"memory\\missing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"arrow_table\\missing", E_FAIL},
        {L"memory\\", E_FAIL},
        {L"arrow_table/", E_FAIL},
        {L"memory1", E_FAIL},
        {L"", E_FAIL},
        {L"C:\\data\\t", E_FAIL},
    };
    for (const auto& row : cases) {
        // Starts as a non-null dummy, so the check below only passes if the parser clears the
        // result on failure. It is a raw pointer because a smart pointer would try to release the
        // dummy.
        IName* name = reinterpret_cast<IName*>(1);
        EXPECT_EQ(row.status, parser_->Parse(BString(row.path).get(), &name)) << std::wstring(row.path).c_str();
        EXPECT_EQ(nullptr, name);
    }
    EXPECT_EQ(E_POINTER, parser_->Parse(BString(L"memory").get(), nullptr));
}

TEST_F(GpVirtualPathParserWorkspaceTest, GivesTheElementsOfWorkspaceAndTableNames)
{
    MakeTable(Workspace(&GPUtilities::GetMemoryWorkspace).get(), L"parcels");

    auto workspaceName = ParseOk(L"memory");
    ASSERT_TRUE(workspaceName);
    auto workspaceElement = ElementOf(workspaceName.get(), Options(VARIANT_FALSE).get());
    ASSERT_TRUE(workspaceElement);
    EXPECT_EQ(CLSID_DEWorkspace, ClassOf(workspaceElement.get()));

    auto tableName = ParseOk(L"memory\\parcels");
    ASSERT_TRUE(tableName);
    // The table exists, so the full and the brief request both give a table element with its name,
    // and neither changes the flag.
    for (VARIANT_BOOL full : {VARIANT_TRUE, VARIANT_FALSE}) {
        auto options = Options(full);
        auto element = ElementOf(tableName.get(), options.get());
        ASSERT_TRUE(element);
        EXPECT_EQ(CLSID_DETable, ClassOf(element.get()));
        BString elementName;
        EXPECT_EQ(S_OK, element->get_Name(elementName.put()));
        EXPECT_EQ(L"parcels", elementName.str());
        // Starts as false, so in the full pass the value true must come from the options
        // themselves.
        VARIANT_BOOL kept = VARIANT_FALSE;
        EXPECT_EQ(S_OK, options->get_RetrieveFullProperties(&kept));
        EXPECT_EQ(full, kept) << "an opened table keeps the caller's flag";
    }
}

// A table name whose table is gone is described from the name, and the
// caller's full-properties flag is cleared so the filler reads no more.
TEST_F(GpVirtualPathParserWorkspaceTest, DescribesANameThatNoLongerOpensFromTheNameAlone)
{
    auto workspace = Workspace(&GPUtilities::GetInMemoryWorkspace);
    MakeTable(workspace.get(), L"gone");
    // The name has to be made while the table exists, since Parse gives no name for a missing one.
    // Only then is the table deleted, which leaves a name that no longer opens.
    auto name = ParseOk(L"in_memory\\gone");
    ASSERT_TRUE(name);
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())->OpenTable(BString(L"gone").get(), table.put()));
    ASSERT_EQ(S_OK, QueryAs<IDataset>(table.get())->Delete());

    // The flag is set to true here and the local read below starts as true as well, so finding
    // false proves that the parser cleared it.
    auto options = Options(VARIANT_TRUE);
    auto element = ElementOf(name.get(), options.get());
    ASSERT_TRUE(element);
    EXPECT_EQ(CLSID_DETable, ClassOf(element.get()));
    VARIANT_BOOL full = VARIANT_TRUE;
    EXPECT_EQ(S_OK, options->get_RetrieveFullProperties(&full));
    EXPECT_EQ(VARIANT_FALSE, full);
}

TEST_F(GpVirtualPathParserWorkspaceTest, RefusesNamesOfNoWorkspaceOrDataset)
{
    auto workspaceName = ParseOk(L"memory");
    ASSERT_TRUE(workspaceName);
    // This is the workspace itself and not its name. It is refused with E_FAIL, and so is a null
    // name; only a null result pointer gives E_POINTER.
    auto notAName = Workspace(&GPUtilities::GetMemoryWorkspace);
    ElementOf(notAName.get(), Options(VARIANT_FALSE).get(), E_FAIL);
    ElementOf(nullptr, Options(VARIANT_FALSE).get(), E_FAIL);
    auto elements = parser_.query<IWorkspaceDataElements>();
    EXPECT_EQ(E_POINTER, elements->GetDataElements(workspaceName.get(), nullptr, nullptr));
}

// The memory workspaces hold rasters of GDAL's MEM driver beside their
// tables: a path names the raster, or one band of it by "Band_" and its
// number from 1.
TEST_F(GpVirtualPathParserWorkspaceTest, NamesTheRastersAndBandsOfTheMemoryWorkspaces)
{
    // The last number is the count of bands: three in the memory workspace and one in the other.
    // Both rasters are called "dem", so "Band_2" succeeds in the first and fails in the second,
    // which shows that the keyword picks the right one.
    ASSERT_EQ(S_OK, storefound::CreateMemoryRaster(storefound::WorkspaceKind::Memory, L"GPVynMemoryWorkspace",
                                                   L"dem", 4, 3, 3));
    ASSERT_EQ(S_OK, storefound::CreateMemoryRaster(storefound::WorkspaceKind::InMemory, L"GPInMemoryWorkspace",
                                                   L"dem", 2, 2, 1));
    MakeTable(Workspace(&GPUtilities::GetMemoryWorkspace).get(), L"parcels");
    // Raster names are found in any letter case and keep the spelling of the path, so "Memory/DEM"
    // opens as "DEM". The band part is rewritten instead: "band_3" opens as "Band_3". A band out
    // of range gives E_FAIL, as does 99999999999, which does not fit 32 bits. A band of a missing
    // raster reports the missing raster.
    const struct {
        const wchar_t* path;
        HRESULT status;
        const wchar_t* opened;
    } cases[] = {
        {L"memory\\dem", S_OK, L"dem"},
        {L"Memory/DEM", S_OK, L"DEM"},
        {L"memory\\dem\\Band_2", S_OK, L"dem\\Band_2"},
        {L"memory\\dem\\band_3", S_OK, L"dem\\Band_3"},
        {L"in_memory\\dem\\Band_1", S_OK, L"dem\\Band_1"},
        // A table of the name comes first.
        {L"memory\\parcels", S_OK, L"parcels"},
        {L"memory\\dem\\Band_0", E_FAIL, nullptr},
        {L"memory\\dem\\Band_4", E_FAIL, nullptr},
        {L"in_memory\\dem\\Band_2", E_FAIL, nullptr},
        {L"memory\\dem\\x", E_FAIL, nullptr},
        {L"memory\\dem\\Band_99999999999", E_FAIL, nullptr},
        {L"memory\\other\\Band_1", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr},
        {L"arrow_table\\dem", E_FAIL, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << std::wstring(row.path).c_str());
        ComPtr<IName> name;
        EXPECT_EQ(row.status, parser_->Parse(BString(row.path).get(), name.put()));
        if (!row.opened) {
            EXPECT_FALSE(name);
        } else if (name) {
            EXPECT_EQ(row.opened, OpenedName(name.get()));
        } else {
            ADD_FAILURE() << "no name";
        }
    }
    // The raster goes with its workspace.
    auto workspace = QueryAs<IDataset>(Workspace(&GPUtilities::GetMemoryWorkspace).get());
    // Deleting goes through the dataset face, so without it the last check would prove nothing.
    ASSERT_TRUE(workspace);
    ASSERT_EQ(S_OK, workspace->Delete());
    ComPtr<IName> gone;
    // This path gave a name in the table above. Now it fails with the status of a raster that was
    // never made, and not with the E_FAIL of a refused path.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              parser_->Parse(BString(L"memory\\dem").get(), gone.put()));
}

TEST_F(GpVirtualPathParserWorkspaceTest, RefusesBadMemoryRasters)
{
    using storefound::CreateMemoryRaster;
    using storefound::WorkspaceKind;
    // The arrow workspace can hold a raster, although the parser has no raster step for it. The
    // raster also serves the next call, which must collide with it: "R" and "r" count as one name.
    EXPECT_EQ(S_OK, CreateMemoryRaster(WorkspaceKind::ArrowTable, L"GPArrowTableWorkspace", L"r", 1, 1, 1));
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS,
              CreateMemoryRaster(WorkspaceKind::ArrowTable, L"GPArrowTableWorkspace", L"R", 1, 1, 1));
    EXPECT_EQ(E_INVALIDARG, CreateMemoryRaster(WorkspaceKind::Shapefile, L"w", L"r", 1, 1, 1));
    // A raster name with a backslash could not be reached by a path, because the backslash
    // separates the parts there.
    EXPECT_EQ(E_INVALIDARG, CreateMemoryRaster(WorkspaceKind::Memory, L"w", L"a\\b", 1, 1, 1));
    EXPECT_EQ(E_INVALIDARG, CreateMemoryRaster(WorkspaceKind::Memory, L"w", L"", 1, 1, 1));
    EXPECT_EQ(E_INVALIDARG, CreateMemoryRaster(WorkspaceKind::Memory, L"w", L"r", 0, 1, 1));
    // 1 << 14 is 16384, so one band would have 16384 * 16384 = 268435456 cells. The request is
    // refused although each number on its own is positive.
    EXPECT_EQ(E_INVALIDARG, CreateMemoryRaster(WorkspaceKind::Memory, L"w", L"r", 1 << 14, 1 << 14, 1));
}

// A dataset name of a type the element table lacks.
class TypeNineName final : public platform::PlatformObject<IDatasetName, IName> {
public:
    // Filled in by the test, so that the name points to a real workspace and only its type is out
    // of place.
    ComPtr<IWorkspaceName> workspace;
    HRESULT get_Name(BSTR* name) override { return BString(L"nine").copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        *type = 9;
        return S_OK;
    }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceName(IWorkspaceName** name) override { return workspace.copy_to(name); }
    HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
    HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
    // The name cannot be opened, so nothing but its own properties can decide the outcome.
    HRESULT Open(IUnknown**) override { return E_FAIL; }

private:
    ~TypeNineName() override = default;
};

TEST_F(GpVirtualPathParserWorkspaceTest, GivesFeatureClassElementsAndRefusesOtherTypes)
{
    auto workspace = Workspace(&GPUtilities::GetInMemoryWorkspace);
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFields::iid, fields.put_void()));
    ComPtr<IGeometryDefEdit> geometry;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_GeometryDef, nullptr, CLSCTX_INPROC_SERVER, IGeometryDefEdit::iid,
                                     geometry.put_void()));
    // The feature class is built from the inside out: the point geometry goes into the "Shape"
    // field, the field into the field set, and the set into the new class. Each piece is complete
    // before it is handed on.
    ASSERT_EQ(S_OK, geometry->put_GeometryType(kavoGeometryPoint));
    ComPtr<IFieldEdit> shape;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IFieldEdit::iid, shape.put_void()));
    ASSERT_EQ(S_OK, shape->put_Name(BString(L"Shape").get()));
    ASSERT_EQ(S_OK, shape->put_Type(kavoFieldTypeGeometry));
    ASSERT_EQ(S_OK, shape->putref_GeometryDef(QueryAs<IGeometryDef>(geometry.get()).get()));
    ASSERT_EQ(S_OK, QueryAs<IFieldsEdit>(fields.get())->AddField(QueryAs<IField>(shape.get()).get()));
    ComPtr<IFeatureClass> wells;
    ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())
                        ->CreateFeatureClass(BString(L"wells").get(), fields.get(), wells.put()));

    auto name = ParseOk(L"in_memory\\wells");
    ASSERT_TRUE(name);
    // The class must come back as a feature class element and not as a table, whether full
    // properties are asked for or not.
    for (VARIANT_BOOL full : {VARIANT_TRUE, VARIANT_FALSE}) {
        auto element = ElementOf(name.get(), Options(full).get());
        ASSERT_TRUE(element);
        EXPECT_EQ(CLSID_DEFeatureClass, ClassOf(element.get()));
    }

    auto nine = ComPtr<TypeNineName>::attach(new TypeNineName);
    ComPtr<IName> workspaceName;
    ASSERT_EQ(S_OK, QueryAs<IDataset>(workspace.get())->get_FullName(workspaceName.put()));
    // With a valid workspace name in place, the refusal below comes from the type 9 and not from a
    // missing workspace.
    nine->workspace = workspaceName.query<IWorkspaceName>();
    // Both settings of the flag must refuse the type and leave the element empty. The cast picks
    // one of the two interfaces, since each has its own IUnknown and the conversion would be
    // ambiguous.
    for (VARIANT_BOOL full : {VARIANT_TRUE, VARIANT_FALSE})
        EXPECT_FALSE(ElementOf(static_cast<IDatasetName*>(nine.get()), Options(full).get(), E_FAIL));
}

} // namespace
