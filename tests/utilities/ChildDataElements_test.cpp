// The data elements below a container: a GeoPackage's and a folder's own
// children written by GDAL, a real file geodatabase that keeps no item
// catalog, and the catalog route through a workspace double that relates
// items to the path.
#include "dataelements/DEUtilities.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementArray.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "server/ClassFactory.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceItems.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesObjectFixture.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/IGPUtilitiesImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Gives the object under test, made by class id so that the factory in the fixture's object_
// answers; it therefore needs a living fixture. A failed creation is recorded as a test failure
// and gives a null pointer.
ComPtr<IGPUtilitiesImpl> Utilities()
{
    ComPtr<IGPUtilitiesImpl> utilities;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    return utilities;
}

// The children found, by name; the status goes to the caller.
HRESULT ChildNames(IDataElement* element, std::vector<std::wstring>& names)
{
    // Tests use one vector for several calls, so names of an earlier call must not survive a
    // failure.
    names.clear();
    ComPtr<IDataElementArray> children;
    const HRESULT status = Utilities()->GetChildDataElements(element, children.put());
    // A failed call must also leave the out pointer null; the caller then judges the status
    // itself.
    if (FAILED(status)) {
        EXPECT_FALSE(children);
        return status;
    }
    // Success without an array would crash at get_Count. ADD_FAILURE is used because the ASSERT
    // macros return without a value, which a function returning HRESULT can't do.
    if (!children) {
        ADD_FAILURE() << "no array for a status of " << status;
        return status;
    }
    LONG count = 0;
    EXPECT_EQ(S_OK, children->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IDataElement> child;
        EXPECT_EQ(S_OK, children->get_Element(i, child.put()));
        BString name;
        // A null child still adds an empty name, so it shows up at its place in the comparison
        // instead of vanishing.
        if (child)
            child->get_Name(name.put());
        names.push_back(name.str());
    }
    return status;
}

// Makes an element that only carries a path and a name. Nothing has to exist at the path, which
// lets tests name places that only the workspace double knows.
ComPtr<IDataElement> ElementAt(const std::wstring& path, const wchar_t* name = L"")
{
    ComPtr<IDataElement> element;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, element));
    if (element) {
        element->put_CatalogPath(BString(path).get());
        element->put_Name(BString(name).get());
    }
    return element;
}

// Runs against the real DEUtilities and sample data on disk. The storefound classes are registered
// once for the whole suite, the two utility classes anew for each test.
class RealChildDataElementsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, StorefoundRegisterClasses()); }
    static void TearDownTestSuite() { StorefoundUnregisterClasses(); }
    // TearDown runs before the members are destroyed, so the thread's utilities are let go while
    // their classes are still registered.
    void TearDown() override { ReleaseThreadUtilities(); }

    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

TEST_F(RealChildDataElementsTest, AContainersOwnChildrenComeInTheirOrder)
{
    const struct {
        std::wstring path;
        std::vector<std::wstring> names;
    } cases[] = {
        {Samples().geoPackage, {L"points", L"zones", L"notes"}},
        {Samples().shapeFolder, {L"wells"}},
    };
    for (const auto& c : cases) {
        // Unlike ElementAt, this starts from data that exists, so the children come from the
        // container itself and not from a catalog.
        const auto element = ElementOfPath(c.path).query<IDataElement>();
        ASSERT_TRUE(element);
        std::vector<std::wstring> names;
        EXPECT_EQ(S_OK, ChildNames(element.get(), names));
        // Comparing vectors checks the order too: points, zones, notes is not alphabetical, so a
        // sorted answer would fail.
        EXPECT_EQ(c.names, names);
    }
}

TEST_F(RealChildDataElementsTest, AGeodatabaseWithoutAnItemCatalogIsUnexpected)
{
    // "water/pipes" has no children of its own: the geodatabase two levels
    // up would have to relate them, and GDAL's keeps no catalog.
    const auto pipes = ElementAt(FeatureDatasetGdb() + L"/water/pipes", L"pipes");
    std::vector<std::wstring> names;
    // The same status the workspace double brings about when it does not answer the catalog flag
    // interface.
    EXPECT_EQ(E_UNEXPECTED, ChildNames(pipes.get(), names));
}

TEST_F(RealChildDataElementsTest, NullArgumentsAreRefused)
{
    ComPtr<IDataElementArray> children;
    EXPECT_EQ(E_POINTER, Utilities()->GetChildDataElements(nullptr, children.put()));
    EXPECT_FALSE(children);
    // Nothing stands at "/a/b/c", but the status expected is that of the null out pointer, not one
    // of a failed opening.
    EXPECT_EQ(E_POINTER, Utilities()->GetChildDataElements(ElementAt(L"/a/b/c").get(), nullptr));
}

// The workspace double's catalog: whether it keeps one, what the lookup
// answers, and what it was asked.
struct Catalog {
    // What get_KeepsItemCatalog answers. It differs from answersCatalog: here the question is
    // answered with no, there it can't even be asked.
    VARIANT_BOOL keeps = VARIANT_TRUE;
    HRESULT lookup = S_OK;
    HRESULT related = S_OK;
    std::vector<ComPtr<IUnknown>> items;
    // Every path asked of CatalogOpener, refused ones included, in the order of asking.
    std::vector<std::wstring> opened;
    std::wstring relativeName;
    // -1 until GetRelatedItems is called, then the kind it was last asked for.
    LONG kind = -1;
    bool answersCatalog = true;
};

// The doubles are made by class id or by one another, out of the test's reach, so test and doubles
// meet in this one static object. It outlives each test, which is why the fixture resets it before
// and after.
Catalog& TheCatalog()
{
    static Catalog catalog;
    return catalog;
}

// Walks the shared list itself, not a copy, with a position of its own; the end is S_FALSE with a
// null item.
class ItemEnumerator final : public platform::PlatformObject<IEnumWorkspaceItem> {
public:
    HRESULT Next(IUnknown** item) override
    {
        CLEAR_OUT_OR_RETURN(item);
        const auto& items = TheCatalog().items;
        if (next_ >= items.size())
            return S_FALSE;
        return items[next_++].copy_to(item);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~ItemEnumerator() override = default;
    std::size_t next_ = 0;
};

// One object plays the dataset opened, its workspace and the item catalog, so a query from one
// interface to the next stays on the same object.
class CatalogWorkspace final
    : public platform::PlatformObject<IDataset, IWorkspace, IWorkspaceItemCatalogFlag, IWorkspaceItemCatalog> {
    using Base = platform::PlatformObject<IDataset, IWorkspace, IWorkspaceItemCatalogFlag, IWorkspaceItemCatalog>;

public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Only the flag interface is withheld; the catalog interface itself is still answered by
        // the base.
        if (riid == IWorkspaceItemCatalogFlag::iid && !TheCatalog().answersCatalog) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }

    HRESULT get_KeepsItemCatalog(VARIANT_BOOL* keeps) override
    {
        *keeps = TheCatalog().keeps;
        return S_OK;
    }
    HRESULT GetItemByRelativeName(BSTR relativeName, IUnknown** item) override
    {
        // Noted before any failure is returned, so an empty relativeName proves that the lookup
        // was never made.
        TheCatalog().relativeName = BstrView(relativeName);
        *item = nullptr;
        if (FAILED(TheCatalog().lookup))
            return TheCatalog().lookup;
        *item = static_cast<IDataset*>(this);
        // The workspace hands itself out as the item found. Without this reference the caller's
        // release of the item would count against the workspace it still holds.
        AddRef();
        return S_OK;
    }
    // The item passed in is ignored: what is related depends only on the shared catalog, so a test
    // checks the kind and the result.
    HRESULT GetRelatedItems(IUnknown*, LONG kind, IEnumWorkspaceItem** items) override
    {
        TheCatalog().kind = kind;
        *items = nullptr;
        if (FAILED(TheCatalog().related))
            return TheCatalog().related;
        *items = new ItemEnumerator;
        return S_OK;
    }

    HRESULT get_Name(BSTR* name) override { return BString(L"catalog").copy_to(name); }
    HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        *type = kavoDTWorkspace;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceFactory(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(L"/catalog.geodatabase").copy_to(path); }

private:
    ~CatalogWorkspace() override = default;
};

// Opens the catalog workspace at "/catalog.geodatabase" and nothing else.
class CatalogOpener final : public Unknown, public IDEUtilitiesDefaults, public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(CatalogOpener, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit CatalogOpener(IUnknown* outer) : Unknown(outer) {}

    HRESULT OpenDatasetFromPathCached(BSTR path, IGPDataType*, IDataset** dataset) override
    {
        *dataset = nullptr;
        // Noted before the path is judged, so a test can also tell that nothing was asked for at
        // all.
        TheCatalog().opened.emplace_back(BstrView(path));
        if (BstrView(path) != L"/catalog.geodatabase")
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *dataset = new CatalogWorkspace;
        return S_OK;
    }

private:
    ~CatalogOpener() override = default;
};

class CatalogChildDataElementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Back to the defaults: a catalog that is kept and answered, lookups that succeed, nothing
        // noted.
        TheCatalog() = {};
        // The middle slot is left empty here because the creation below writes straight into it.
        TheCatalog().items = {ElementAt(L"/catalog.geodatabase/water/pipes/a", L"a").query<IUnknown>(),
                              ComPtr<IUnknown>(), ElementAt(L"/catalog.geodatabase/water/pipes/b", L"b").query<IUnknown>()};
        // An item that is no data element is passed over.
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, TheCatalog().items[1]));
    }
    void TearDown() override
    {
        ReleaseThreadUtilities();
        // Lets go of the items now; the static object would otherwise hold them beyond the test.
        TheCatalog() = {};
    }

    std::vector<std::wstring> names_;
    ComPtr<IDataElement> pipes_ = ElementAt(L"/catalog.geodatabase/water/pipes", L"pipes");
    ScopedUtilitiesSettings settings_;
    ScopedClass dataElements_{CLSID_DEUtilities, new SingletonClassFactory<CatalogOpener>()};
    ScopedClass object_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
};

TEST_F(CatalogChildDataElementsTest, TheItemsHeldByTheRelativeNameAreTheChildren)
{
    ASSERT_EQ(S_OK, ChildNames(pipes_.get(), names_));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), names_);
    // The last two parts of "/catalog.geodatabase/water/pipes" are cut off and the rest is opened,
    // exactly once.
    EXPECT_EQ((std::vector<std::wstring>{L"/catalog.geodatabase"}), TheCatalog().opened);
    // The two parts cut off become the relative name, with backslashes and a leading one, though
    // the path has forward slashes.
    EXPECT_EQ(L"\\water\\pipes", TheCatalog().relativeName);
    EXPECT_EQ(3, TheCatalog().kind);
}

TEST_F(CatalogChildDataElementsTest, AWorkspaceThatKeepsNoCatalogGivesNoChildren)
{
    TheCatalog().keeps = VARIANT_FALSE;
    EXPECT_EQ(S_OK, ChildNames(pipes_.get(), names_));
    EXPECT_TRUE(names_.empty());
    // With no catalog kept, the lookup is not even tried.
    EXPECT_TRUE(TheCatalog().relativeName.empty());

    // Without the flag interface the answer is no longer an empty array but a failure.
    TheCatalog().answersCatalog = false;
    EXPECT_EQ(E_UNEXPECTED, ChildNames(pipes_.get(), names_));
}

TEST_F(CatalogChildDataElementsTest, FailuresOfTheLookupAndTheWorkspaceAreReturned)
{
    // The two steps fail with different codes, so each expectation shows which step's status came
    // back, unchanged.
    TheCatalog().lookup = E_ACCESSDENIED;
    EXPECT_EQ(E_ACCESSDENIED, ChildNames(pipes_.get(), names_));
    // The lookup has to succeed again, or the call would never get as far as the related items.
    TheCatalog().lookup = S_OK;
    TheCatalog().related = E_INVALIDARG;
    EXPECT_EQ(E_INVALIDARG, ChildNames(pipes_.get(), names_));

    // A grandparent that does not open fails with the opening's status.
    EXPECT_TRUE(FAILED(ChildNames(ElementAt(L"/elsewhere/water/pipes").get(), names_)));
}

TEST_F(CatalogChildDataElementsTest, APathOfFewerThanTwoCharactersGivesAnEmptyArrayAndOpensNothing)
{
    // The two lengths below the limit, zero and one.
    for (const wchar_t* path : {L"", L"x"}) {
        EXPECT_EQ(S_OK, ChildNames(ElementAt(path).get(), names_)) << path;
        EXPECT_TRUE(names_.empty()) << path;
    }
    EXPECT_TRUE(TheCatalog().opened.empty());
}

} // namespace
