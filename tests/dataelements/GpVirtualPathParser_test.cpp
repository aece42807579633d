// The in-memory path parser over the thread's real memory workspaces: which
// paths it takes, the names it makes of them, and the data elements of
// those names.
#include "dataelements/parsers/GpVirtualPathParser.h"

#include "com/activation.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

ComPtr<IParseNameString> NewParser()
{
    return New<GpVirtualPathParser, IParseNameString>();
}

TEST(GpVirtualPathParserTest, TakesTheThreeWorkspacesAndPathsBelowThem)
{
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
        VARIANT_BOOL accepted = VARIANT_TRUE;
        EXPECT_EQ(S_OK, parser->CanParse(BString(row.path).get(), &accepted));
        EXPECT_EQ(row.accepted ? VARIANT_TRUE : VARIANT_FALSE, accepted) << std::wstring(row.path).c_str();
    }
    VARIANT_BOOL accepted = VARIANT_TRUE;
    EXPECT_EQ(S_OK, parser->CanParse(nullptr, &accepted));
    EXPECT_EQ(VARIANT_FALSE, accepted);
    EXPECT_EQ(E_POINTER, parser->CanParse(BString(L"memory").get(), nullptr));
}

TEST(GpVirtualPathParserTest, AnswersBothFacesWithItsIdentityAndNoSlotThree)
{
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
    EXPECT_TRUE(IsSameObject(elements.get(), first.get()));
    EXPECT_EQ(E_NOTIMPL, elements->GetWorkspaceElement(nullptr, nullptr));
    EXPECT_EQ(E_POINTER, first->QueryInterface(IWorkspaceDataElements::iid, nullptr));
}

class GpVirtualPathParserWorkspaceTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        parser_ = NewParser();
        ASSERT_TRUE(parser_);
    }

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

    static ComPtr<IWorkspace> Workspace(HRESULT (GPUtilities::*get)(IWorkspace**))
    {
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, (Object().get()->*get)(workspace.put()));
        return workspace;
    }

    // What the name opens, asked for its dataset name text.
    static std::wstring OpenedName(IName* name)
    {
        ComPtr<IUnknown> opened;
        EXPECT_EQ(S_OK, name->Open(opened.put()));
        auto dataset = QueryAs<IDataset>(opened.get());
        if (!dataset)
            return L"<not a dataset>";
        BString text;
        EXPECT_EQ(S_OK, dataset->get_Name(text.put()));
        return text.str();
    }

    ComPtr<IName> ParseOk(const wchar_t* path)
    {
        ComPtr<IName> name;
        EXPECT_EQ(S_OK, parser_->Parse(BString(path).get(), name.put())) << std::wstring(path).c_str();
        return name;
    }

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

    ComPtr<IDataElement> ElementOf(IUnknown* name, IDEBrowseOptions* options, HRESULT expected = S_OK)
    {
        auto elements = parser_.query<IWorkspaceDataElements>();
        ComPtr<IDataElement> element;
        EXPECT_EQ(expected, elements->GetDataElements(name, options, element.put()));
        return element;
    }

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
        for (const wchar_t* separator : {L"\\", L"/"}) {
            const std::wstring path = std::wstring(kind.keyword) + separator + L"parcels";
            if (auto name = ParseOk(path.c_str())) {
                EXPECT_EQ(L"parcels", OpenedName(name.get()));
            }
        }
    }
}

// A missing table with no raster to try, an empty last part and paths of no
// keyword all fail with no name.
TEST_F(GpVirtualPathParserWorkspaceTest, RefusesWhatNamesNoTable)
{
    for (const wchar_t* path : {L"in_memory\\missing", L"memory\\missing", L"arrow_table\\missing",
                                L"memory\\", L"arrow_table/", L"memory1", L"", L"C:\\data\\t"}) {
        IName* name = reinterpret_cast<IName*>(1);
        EXPECT_EQ(E_FAIL, parser_->Parse(BString(path).get(), &name)) << std::wstring(path).c_str();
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
    for (VARIANT_BOOL full : {VARIANT_TRUE, VARIANT_FALSE}) {
        auto options = Options(full);
        auto element = ElementOf(tableName.get(), options.get());
        ASSERT_TRUE(element);
        EXPECT_EQ(CLSID_DETable, ClassOf(element.get()));
        BString elementName;
        EXPECT_EQ(S_OK, element->get_Name(elementName.put()));
        EXPECT_EQ(L"parcels", elementName.str());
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
    auto name = ParseOk(L"in_memory\\gone");
    ASSERT_TRUE(name);
    ComPtr<ITable> table;
    ASSERT_EQ(S_OK, QueryAs<IFeatureWorkspace>(workspace.get())->OpenTable(BString(L"gone").get(), table.put()));
    ASSERT_EQ(S_OK, QueryAs<IDataset>(table.get())->Delete());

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
    auto notAName = Workspace(&GPUtilities::GetMemoryWorkspace);
    ElementOf(notAName.get(), Options(VARIANT_FALSE).get(), E_FAIL);
    ElementOf(nullptr, Options(VARIANT_FALSE).get(), E_FAIL);
    auto elements = parser_.query<IWorkspaceDataElements>();
    EXPECT_EQ(E_POINTER, elements->GetDataElements(workspaceName.get(), nullptr, nullptr));
}

} // namespace
