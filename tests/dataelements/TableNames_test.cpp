// Table names inside a workspace: the workspace's own look-up, "main."
// names, spreadsheet containers, text tables that do not open, the
// container types in order, and the rows of a raster catalog found by a
// where clause that must be one plain comparison.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "gridfound/RasterCatalog.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/INames.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The tests expect a look-up in a workspace of this factory class to carry "main." before a name
// that lacks it, so "parcels" is asked for as "main.parcels".
constexpr GUID kGeodatabaseFactory = MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}");
// With this class the name goes to the look-up unchanged: "Sheet1$" stays "Sheet1$".
constexpr GUID kOtherFactory = MakeGuid("{6A0E2C51-8B3D-4F7A-9C14-2D5E8B7A3F60}");

// What the doubles were asked.
struct Asked {
    std::vector<std::wstring> lookups; // container|name of the look-up
    // Kept in call order, so comparing the whole vector checks both the order of the types and the
    // point where the search stopped.
    std::vector<LONG> types;           // dataset types listed
    std::vector<std::wstring> clauses; // where clauses searched
};

// A dataset name: its text, whether it opens (to what), and the names it
// holds.
class NameDouble final : public platform::PlatformObject<IDatasetName, IName> {
public:
    // The opened object counts only when opens is true; left null, the name then opens to itself.
    NameDouble(std::wstring text, bool opens, ComPtr<IUnknown> opened, std::vector<ComPtr<IDatasetName>> contained)
        : text_(std::move(text)), opens_(opens), opened_(std::move(opened)), contained_(std::move(contained))
    {
    }
    HRESULT get_Name(BSTR* name) override { return BString(text_).copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceName(IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
    // The names held do not depend on whether this name opens; detach passes the list's reference
    // to the caller.
    HRESULT get_SubsetNames(IEnumDatasetName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        *names = DatasetNameList(contained_).detach();
        return S_OK;
    }
    HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
    // Three outcomes: failure for a name that must not open, the given object when there is one,
    // otherwise the name itself. The raster catalog test relies on the second, the text table
    // cases on the first.
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        if (!opens_)
            return E_FAIL;
        if (opened_)
            return opened_.copy_to(object);
        // The class has two interface bases, so the cast settles through which one IUnknown is
        // asked for.
        return QueryTo<IUnknown>(static_cast<IName*>(this), object);
    }

private:
    // Private, so a double cannot live on the stack or be deleted from outside; releasing the last
    // reference ends it.
    ~NameDouble() override = default;
    std::wstring text_;
    bool opens_;
    ComPtr<IUnknown> opened_;
    std::vector<ComPtr<IDatasetName>> contained_;
};

// The defaults give a name that opens to itself and holds nothing. attach takes over the reference
// the new object starts with, so none is left over.
ComPtr<IDatasetName> Name(std::wstring text, bool opens = true, ComPtr<IUnknown> opened = {},
                          std::vector<ComPtr<IDatasetName>> contained = {})
{
    return ComPtr<IDatasetName>::attach(
        new NameDouble(std::move(text), opens, std::move(opened), std::move(contained)));
}

class FactoryDouble final : public platform::PlatformObject<IWorkspaceFactory> {
public:
    explicit FactoryDouble(GUID classId) : classId_(classId) {}
    HRESULT OpenFromFile(BSTR, LONG, IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Create(BSTR, BSTR, IUnknown*, LONG, IWorkspaceName**) override { return E_NOTIMPL; }
    HRESULT IsWorkspace(BSTR, IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    // The class id is the one thing that sets two factory doubles apart, so differing results for
    // the two classes must come from it.
    HRESULT GetClassUID(IUID** clsid) override { return NewClassUID(classId_, clsid); }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        *type = 1;
        return S_OK;
    }

private:
    ~FactoryDouble() override = default;
    GUID classId_;
};

// A workspace of a factory class, with or without its own look-up.
class WorkspaceDouble final : public platform::PlatformObject<IWorkspace, IDatasetLookup> {
    using Base = platform::PlatformObject<IWorkspace, IDatasetLookup>;

public:
    WorkspaceDouble(GUID factory, bool lookup, std::shared_ptr<Asked> asked)
        : factory_(factory), lookup_(lookup), asked_(std::move(asked))
    {
    }
    // Handed back whole, whatever container and name were asked for. A name missing from the
    // result was therefore dropped by the code under test, not by this double.
    std::vector<ComPtr<IDatasetName>> found;                // the look-up's answer
    // Looked up with operator[], so a type that no test filled lists as no names instead of
    // failing.
    std::map<LONG, std::vector<ComPtr<IDatasetName>>> byType; // dataset names by type

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The class always derives from IDatasetLookup, so a workspace without a look-up has to
        // refuse the interface here. The out pointer is cleared as well, as COM requires when an
        // interface is refused.
        if (riid == IDatasetLookup::iid && !lookup_) {
            CLEAR_OUT_OR_RETURN(ppv);
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        *factory = static_cast<IWorkspaceFactory*>(new FactoryDouble(factory_));
        return S_OK;
    }
    HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) override
    {
        // Recorded before the list is made, so a type without names is counted too. That is how 4
        // gets into the expected {4, 12, 16} although nothing was put under it at that point.
        asked_->types.push_back(type);
        *names = DatasetNameList(byType[type]).detach();
        return S_OK;
    }
    HRESULT get_Type(LONG* type) override
    {
        *type = 1;
        return S_OK;
    }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
    // Fails, so a table can be found only through FindTableNames or the listed dataset names.
    HRESULT FindDatasetName(BSTR, BSTR, LONG, IUnknown**) override { return E_FAIL; }
    HRESULT FindTableNames(BSTR container, BSTR name, IEnumDatasetName** names) override
    {
        // A null container is written as "(null)" and an empty one as nothing, which keeps them
        // apart: an empty container with "main.parcels" gives "|main.parcels", a null one with
        // "Sheet1$" gives "(null)|Sheet1$".
        asked_->lookups.push_back((container ? std::wstring(BstrView(container)) : L"(null)") + L"|" +
                                  std::wstring(BstrView(name)));
        *names = DatasetNameList(found).detach();
        // Also S_OK when found is empty, so an S_FALSE seen by a test stems from the empty list
        // and not from a failed look-up.
        return S_OK;
    }
    HRESULT OpenDatasetOfType(BSTR, BSTR, LONG, IUnknown**) override { return E_FAIL; }

private:
    ~WorkspaceDouble() override = default;
    GUID factory_;
    bool lookup_;
    std::shared_ptr<Asked> asked_;
};

// The value of a catalog row's raster field.
class RasterValue final : public platform::PlatformObject<IRasterCatalogValue> {
public:
    explicit RasterValue(ComPtr<IDatasetName> name) : name_(std::move(name)) {}
    HRESULT get_RasterName(IUnknown** name) override { return QueryTo<IUnknown>(name_, name); }

private:
    ~RasterValue() override = default;
    ComPtr<IDatasetName> name_;
};

class RowDouble final : public platform::PlatformObject<IFeature> {
public:
    explicit RowDouble(ComPtr<IDatasetName> raster) : raster_(std::move(raster)) {}
    // Answers only for index 2, the index CatalogDouble reports for its raster field; reading
    // another field fails.
    HRESULT get_Value(LONG index, VARIANT* value) override
    {
        // Done before the index is checked, so the caller holds a valid empty variant on failure
        // too.
        VariantInit(value);
        if (index != 2)
            return E_INVALIDARG;
        value->vt = VT_UNKNOWN;
        // The variant takes over the new object's reference; clearing the variant releases it.
        value->punkVal = static_cast<IRasterCatalogValue*>(new RasterValue(raster_));
        return S_OK;
    }
    HRESULT put_Value(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
    HRESULT get_OID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Store() override { return E_NOTIMPL; }
    HRESULT get_Table(ITable**) override { return E_NOTIMPL; }
    HRESULT get_Shape(IGeometry**) override { return E_NOTIMPL; }

private:
    ~RowDouble() override = default;
    ComPtr<IDatasetName> raster_;
};

class CursorDouble final : public platform::PlatformObject<IFeatureCursor> {
public:
    explicit CursorDouble(ComPtr<IDatasetName> raster) : raster_(std::move(raster)) {}
    HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Flush() override { return S_OK; }
    // Gives one row, then S_FALSE with a null row. NextFeature is not implemented, so rows can be
    // read only through this method.
    HRESULT NextRow(IRow** row) override
    {
        CLEAR_OUT_OR_RETURN(row);
        if (given_)
            return S_FALSE;
        given_ = true;
        *row = static_cast<IFeature*>(new RowDouble(raster_));
        return S_OK;
    }
    HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
    HRESULT FindField(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT NextFeature(IFeature**) override { return E_NOTIMPL; }

private:
    ~CursorDouble() override = default;
    ComPtr<IDatasetName> raster_;
    bool given_ = false;
};

// A raster catalog: its raster field is the third; a search records its
// where clause and finds one row.
class CatalogDouble final : public platform::PlatformObject<IRasterCatalog, IFeatureClass> {
public:
    CatalogDouble(ComPtr<IDatasetName> raster, std::shared_ptr<Asked> asked)
        : raster_(std::move(raster)), asked_(std::move(asked))
    {
    }
    // Zero-based, so 2 is the third field; it must agree with the index RowDouble::get_Value
    // accepts.
    HRESULT get_RasterFieldIndex(LONG* index) override
    {
        *index = 2;
        return S_OK;
    }
    // The clause is recorded but not applied: each search finds the same row. A clause that yields
    // no name must therefore have been refused before it got here.
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL, IFeatureCursor** cursor) override
    {
        BString clause;
        filter->get_WhereClause(clause.put());
        asked_->clauses.emplace_back(clause.view());
        *cursor = new CursorDouble(raster_);
        return S_OK;
    }
    HRESULT get_ShapeType(LONG*) override { return E_NOTIMPL; }
    HRESULT get_ShapeFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasZ(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_HasM(VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    ~CatalogDouble() override = default;
    ComPtr<IDatasetName> raster_;
    std::shared_ptr<Asked> asked_;
};

// The doubles share asked_ with the fixture. Each test starts with an empty record, but within a
// test it grows with each call, so tests clear the part they are about to compare.
class TableNamesTest : public DEUtilitiesTest {
protected:
    ComPtr<WorkspaceDouble> Workspace(GUID factory, bool lookup)
    {
        return ComPtr<WorkspaceDouble>::attach(new WorkspaceDouble(factory, lookup, asked_));
    }
    // The status and the names' texts.
    std::pair<HRESULT, std::vector<std::wstring>> Resolve(IDEUtilitiesImpl* impl, IWorkspace* workspace, ULONG type,
                                                         const wchar_t* container, const wchar_t* table)
    {
        ComPtr<IArray> list;
        BString box(container), name(table);
        // A null container is passed on as null and not as an empty string, since the tests tell
        // the two apart.
        const HRESULT status = impl->ResolveTablePath(workspace, type, container ? box.get() : nullptr, name.get(),
                                                      list.put());
        std::vector<std::wstring> texts;
        LONG count = 0;
        // A list left null counts as empty, so the texts can be compared after S_FALSE as well.
        if (list)
            list->get_Count(&count);
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> element;
            list->get_Element(index, element.put());
            BString text;
            // An element that is no dataset name still adds an empty text, so it shows up as a
            // mismatch instead of vanishing.
            if (const auto named = element.query<IDatasetName>())
                named->get_Name(text.put());
            texts.emplace_back(text.view());
        }
        return {status, texts};
    }

    std::shared_ptr<Asked> asked_ = std::make_shared<Asked>();
};

TEST_F(TableNamesTest, TheWorkspacesOwnLookUpWithMainNamesAndSpreadsheetContainers)
{
    auto impl = Fresh();
    ComPtr<IArray> list;
    // The missing out pointer is reported even though the workspace and the name are null too.
    // With a valid out pointer, a null workspace is merely S_FALSE.
    EXPECT_EQ(E_POINTER, impl->ResolveTablePath(nullptr, 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(S_FALSE, impl->ResolveTablePath(nullptr, 1, nullptr, BString(L"t").get(), list.put()));

    const auto geodatabase = Workspace(kGeodatabaseFactory, true);
    geodatabase->found = {Name(L"main.parcels"), Name(L"notes.csv", false), Name(L"plain.CSV")};
    auto [status, names] = Resolve(impl.get(), geodatabase.get(), 1, L"", L"parcels");
    EXPECT_EQ(S_OK, status);
    // The text table that does not open is left out.
    EXPECT_EQ((std::vector<std::wstring>{L"main.parcels", L"plain.CSV"}), names);
    // Only the recorded look-up matters here. "MAIN." already counts as the prefix whatever its
    // case, so no second one is added, and an ordinary container is passed on as it is.
    Resolve(impl.get(), geodatabase.get(), 1, L"Main.Box", L"MAIN.parcels");
    // A spreadsheet container is dropped and reaches the look-up as null, while the sheet name
    // still gets "main." because of the factory class.
    Resolve(impl.get(), geodatabase.get(), 1, L"book.xlsx", L"Sheet1$");
    const auto other = Workspace(kOtherFactory, true);
    // A full path and an upper-case extension make a spreadsheet container too.
    Resolve(impl.get(), other.get(), 1, L"C:\\d\\book.XLS", L"Sheet1$");
    // An extension with nothing before it is no spreadsheet name, so ".xls" stays the container.
    Resolve(impl.get(), other.get(), 1, L".xls", L"t");
    EXPECT_EQ((std::vector<std::wstring>{L"|main.parcels", L"Main.Box|MAIN.parcels", L"(null)|main.Sheet1$",
                                         L"(null)|Sheet1$", L".xls|t"}),
              asked_->lookups);

    // Nothing found and no container: S_FALSE.
    other->found.clear();
    EXPECT_EQ(S_FALSE, Resolve(impl.get(), other.get(), 1, L"", L"t").first);
}

TEST_F(TableNamesTest, WithoutALookUpTheContainerTypesAreTriedInOrder)
{
    auto impl = Fresh();
    ASSERT_EQ(S_OK, Object(impl.get())->LoadFactoryCatalogue());
    const auto workspace = Workspace(kOtherFactory, false);

    // No container: the names of the type, matched by their last part.
    workspace->byType[10] = {Name(L"folder\\Roads"), Name(L"gone.csv", false), Name(L"x")};
    // "folder\\Roads" matches "roads" by the part after the backslash, without regard to case; "x"
    // does not match.
    auto plain = Resolve(impl.get(), workspace.get(), 10, nullptr, L"roads");
    EXPECT_EQ(S_OK, plain.first);
    EXPECT_EQ(std::vector<std::wstring>{L"folder\\Roads"}, plain.second);
    // The name matches, but the text table does not open, so nothing is found.
    EXPECT_EQ(S_FALSE, Resolve(impl.get(), workspace.get(), 10, nullptr, L"gone.csv").first);

    // A container tried as each container type, in order, until one holds
    // the table.
    asked_->types.clear();
    workspace->byType[12] = {Name(L"box", true, {}, {Name(L"other")})};
    workspace->byType[16] = {Name(L"box", true, {}, {Name(L"t")})};
    // Type 4 lists nothing and the box of type 12 holds only "other". The box of type 16 does hold
    // "t", yet holding it is not enough there: this box opens to itself, not to a raster catalog.
    EXPECT_EQ(S_FALSE, Resolve(impl.get(), workspace.get(), 1, L"box", L"t").first);
    EXPECT_EQ((std::vector<LONG>{4, 12, 16}), asked_->types);
    // "BOX" matches "box" without regard to case and holds the table, so the search ends at type 4
    // and the later types are not listed.
    workspace->byType[4] = {Name(L"BOX", true, {}, {Name(L"t")})};
    asked_->types.clear();
    auto inBox = Resolve(impl.get(), workspace.get(), 1, L"box", L"t");
    EXPECT_EQ(S_OK, inBox.first);
    EXPECT_EQ((std::vector<LONG>{4}), asked_->types);
}

TEST_F(TableNamesTest, ARasterCatalogsRowIsFoundByOnePlainComparisonOnly)
{
    auto impl = Fresh();
    ASSERT_EQ(S_OK, Object(impl.get())->LoadFactoryCatalogue());
    const auto workspace = Workspace(kOtherFactory, false);
    const auto catalog = ComPtr<IUnknown>::attach(
        static_cast<IRasterCatalog*>(new CatalogDouble(Name(L"tile_7"), asked_)));
    // This name opens to the catalog instead of itself, which lets the table text be used as a
    // where clause on it.
    workspace->byType[16] = {Name(L"images", true, catalog)};

    struct Row {
        const wchar_t* table;
        bool found;
    };
    // Accepted are one field, one operator and one literal: a number, a negative number, or quoted
    // text with a doubled quote inside, with or without the "Raster." prefix. Refused are a second
    // condition, a subquery, an unclosed quote, a field starting with a digit, a field on the
    // right-hand side and an empty clause.
    const Row rows[] = {
        {L"Raster.OBJECTID = 7", true},
        {L"raster.name = 'it''s'", true},
        {L"OBJECTID<>-3", true},
        {L"Raster.OBJECTID = 7 OR 1 = 1", false},
        {L"Raster.OBJECTID IN (SELECT x FROM y)", false},
        {L"Raster.name = 'open", false},
        {L"Raster.1 = 1", false},
        {L"Raster.a = b", false},
        {L"Raster.", false},
    };
    for (const Row& row : rows) {
        // Cleared for each row, so the count below is that row's own: 1 for an accepted clause, 0
        // for a refused one.
        asked_->clauses.clear();
        auto [status, names] = Resolve(impl.get(), workspace.get(), 16, L"images", row.table);
        EXPECT_EQ(row.found ? S_OK : S_FALSE, status) << row.table;
        EXPECT_EQ(row.found ? std::vector<std::wstring>{L"tile_7"} : std::vector<std::wstring>{}, names) << row.table;
        // A refused clause reaches no search.
        EXPECT_EQ(row.found ? 1u : 0u, asked_->clauses.size()) << row.table;
    }
}

TEST_F(TableNamesTest, RealWorkspacesFindTheirTables)
{
    auto impl = Fresh();
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> shapes, gpkg;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ShapefileWorkspaceFactory, factory));
    ASSERT_EQ(S_OK, factory->OpenFromFile(BString(Samples().shapeFolder).get(), 0, shapes.put()));
    // The factory pointer is used again; shapes holds its own reference to the workspace opened
    // first.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
    ASSERT_EQ(S_OK, factory->OpenFromFile(BString(CityGeoPackage()).get(), 0, gpkg.put()));
    // The shapefile is found without its extension and in another case, and comes back under its
    // own name, "wells.shp".
    EXPECT_EQ(std::vector<std::wstring>{L"wells.shp"}, Resolve(impl.get(), shapes.get(), 1, nullptr, L"WELLS").second);
    EXPECT_EQ(std::vector<std::wstring>{L"owners"}, Resolve(impl.get(), gpkg.get(), 1, L"", L"owners").second);
    EXPECT_EQ(S_FALSE, Resolve(impl.get(), gpkg.get(), 1, L"", L"nothing").first);
}

} // namespace
