// The in-memory path parser's raster step, over a workspace double that
// holds rasters of three bands and no tables (the memory workspaces of this
// platform hold tables only): the raster of a path, and the band a
// "Band_" text asks for.
#include "dataelements/parsers/GpVirtualPathParser.h"

#include "com/bstr.h"
#include "storefound/RasterWorkspace.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The bands each raster hands out, and the band indexes it was asked for.
std::vector<LONG> g_askedBands;
// Valid indexes are 0 to 2. A path counts bands from 1, so "Band_3" asks for index 2 and is
// served, while "Band_4" asks for index 3 and is refused.
constexpr LONG kBandCount = 3;

// One object serves as the factory, the workspace, a raster, a band and the
// name each hands out: its text tells which.
class Double final : public IWorkspaceFactory,
                     public IWorkspace,
                     public IDataset,
                     public IRasterWorkspace,
                     public IRasterBandCollection,
                     public IName {
public:
    // The text fixes the object's role for life. The count starts at one, so whoever creates the
    // object owns that reference and must attach it or hand it out.
    explicit Double(std::wstring text) : text_(std::move(text)) {}

    // Answers only the faces that fit the role in the text. The workspace has no table face such
    // as IFeatureWorkspace and gives E_NOINTERFACE for it, which is how it comes to hold no
    // tables.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered through the same base for each role, so comparing identities works
        // whichever face was asked. The casts are needed because each interface brings its own
        // IUnknown.
        if (riid == IUnknown::iid || riid == IWorkspaceFactory::iid)
            *ppv = static_cast<IWorkspaceFactory*>(this);
        else if (riid == IWorkspace::iid && text_ == L"workspace")
            *ppv = static_cast<IWorkspace*>(this);
        else if (riid == IDataset::iid && text_ != L"factory")
            *ppv = static_cast<IDataset*>(this);
        else if (riid == IRasterWorkspace::iid && text_ == L"workspace")
            *ppv = static_cast<IRasterWorkspace*>(this);
        else if (riid == IRasterBandCollection::iid && text_.starts_with(L"raster "))
            *ppv = static_cast<IRasterBandCollection*>(this);
        else if (riid == IName::iid && text_.starts_with(L"name "))
            *ppv = static_cast<IName*>(this);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The new count is kept in a local because the member is gone once the object deletes
        // itself.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // IWorkspaceFactory: the workspace of any name.
    HRESULT OpenFromFile(BSTR, LONG, IWorkspace** workspace) override
    {
        *workspace = new Double(L"workspace");
        return S_OK;
    }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetClassUID(IUID**) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceType(LONG*) override { return E_NOTIMPL; }

    // IWorkspace
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }

    // IDataset: the full name is a name object of the same text.
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    // The prefix keeps the origin readable: "raster dem" gives "name raster dem" and "band 1"
    // gives "name band 1", the texts the table of cases compares.
    HRESULT get_FullName(IName** name) override
    {
        *name = new Double(L"name " + text_);
        return S_OK;
    }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    // IRasterWorkspace: "dem" is the one raster.
    HRESULT OpenRasterDataset(BSTR name, IUnknown** dataset) override
    {
        *dataset = nullptr;
        // Any other name fails with E_INVALIDARG, a status the rows for "other" expect back from
        // the parser unchanged, with or without a band part.
        if (BstrView(name) != L"dem")
            return E_INVALIDARG;
        *dataset = static_cast<IDataset*>(new Double(L"raster dem"));
        return S_OK;
    }

    // IRasterBandCollection
    HRESULT Item(LONG index, IUnknown** band) override
    {
        // The index is noted before the range check, so refused requests such as -1 and 3 show up
        // in the list too.
        g_askedBands.push_back(index);
        *band = nullptr;
        if (index < 0 || index >= kBandCount)
            return E_INVALIDARG;
        *band = static_cast<IDataset*>(new Double(L"band " + std::to_wstring(index)));
        return S_OK;
    }

    // IName
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return CopyToBstr(text_, text); }
    HRESULT Open(IUnknown**) override { return E_NOTIMPL; }

private:
    // Private, so that the object can only live on the heap and end through Release.
    ~Double() = default;
    std::wstring text_;
    std::atomic<ULONG> refs_{1};
};

class GpVirtualPathParserRasterTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        // The list is global and would otherwise carry indexes over from an earlier test.
        g_askedBands.clear();
    }

    // Each activation gets a new object in the factory role. Attaching takes over the reference
    // the constructor starts with, without adding another.
    static IClassFactory* FactoryOfDoubles()
    {
        return ScopedClass::Making([] { return ComPtr<IWorkspaceFactory>::attach(new Double(L"factory")); });
    }
    // These stand in for the real workspace factories as long as the fixture lives. Being members,
    // they are in place before SetUp and the test body run.
    ScopedClass inMemory_{CLSID_InMemoryWorkspaceFactory, FactoryOfDoubles()};
    ScopedClass memory_{CLSID_MemoryWorkspaceFactory, FactoryOfDoubles()};
    ScopedClass arrow_{CLSID_ArrowTableWorkspaceFactory, FactoryOfDoubles()};
};

TEST_F(GpVirtualPathParserRasterTest, NamesARasterOrTheBandItsTextAsksFor)
{
    // Each row gives the expected status, the text of the resulting name and the indexes asked of
    // the raster. "Band_2" asks for 1. A space and a sign before the number are accepted and
    // letters after it are ignored, so " +1" and "1st" both ask for 0. A missing number counts as
    // 0 and asks for -1. 4294967298 is 2^32 + 2 and would wrap to band 2 in 32 bits, so the empty
    // list shows that it is refused before any band is asked for.
    const struct {
        const wchar_t* path;
        HRESULT status;
        const wchar_t* named;
        std::vector<LONG> asked;
    } cases[] = {
        {L"in_memory\\dem", S_OK, L"name raster dem", {}},
        {L"MEMORY/dem", S_OK, L"name raster dem", {}},
        {L"in_memory\\dem\\Band_2", S_OK, L"name band 1", {1}},
        {L"memory\\dem\\band_3", S_OK, L"name band 2", {2}},
        {L"memory\\dem\\BAND_ +1", S_OK, L"name band 0", {0}},
        {L"memory\\dem\\Band_1st", S_OK, L"name band 0", {0}},
        {L"memory\\dem\\Band_0", E_FAIL, nullptr, {-1}},
        {L"memory\\dem\\Band_", E_FAIL, nullptr, {-1}},
        {L"memory\\dem\\Band_4", E_FAIL, nullptr, {3}},
        {L"memory\\dem\\Band_4294967298", E_FAIL, nullptr, {}},
        {L"memory\\dem\\x", E_FAIL, nullptr, {}},
        {L"memory\\other", E_INVALIDARG, nullptr, {}},
        {L"memory\\other\\Band_1", E_INVALIDARG, nullptr, {}},
        // The arrow tables have no raster step.
        {L"arrow_table\\dem", E_FAIL, nullptr, {}},
    };
    auto parser = New<GpVirtualPathParser, IParseNameString>();
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << std::wstring(row.path).c_str());
        // Cleared for each row, because one parser and one list serve all of them.
        g_askedBands.clear();
        ComPtr<IName> name;
        EXPECT_EQ(row.status, parser->Parse(BString(row.path).get(), name.put()));
        EXPECT_EQ(row.asked, g_askedBands);
        if (!row.named) {
            EXPECT_FALSE(name);
            continue;
        }
        // A missing name is reported and the row left, instead of ending the test, so the
        // remaining rows still run.
        if (!name) {
            ADD_FAILURE() << "no name";
            continue;
        }
        BString text;
        EXPECT_EQ(S_OK, name->get_NameString(text.put()));
        EXPECT_EQ(row.named, text.str());
    }
}

} // namespace
