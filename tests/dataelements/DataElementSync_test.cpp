// Elements brought up to the browse options asked (options raised where the
// element has more, the element rebuilt where they ask for more), a TIN's
// properties copied into its element, element arrays compared, and the
// catalog path of the dataset behind a table, on data GDAL writes.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/LayerElements.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/TableKinds.h"

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// gtest builds a new fixture object for each test, so the registration made in the constructor and
// undone in the destructor brackets one test at a time.
class DataElementSyncTest : public DEUtilitiesTest {
protected:
    DataElementSyncTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        // Both members point at the same object. The tests reach GetCatalogPathFromDataset through
        // impl_ and the other calls through the IDEUtilities interface in utilities_.
        impl_ = Fresh();
        utilities_ = impl_.query<IDEUtilities>();
    }
    // C++ destroys members after this body has run, so impl_ and utilities_ are released when the
    // classes are already unregistered.
    ~DataElementSyncTest() override { StorefoundUnregisterClasses(); }

    // Gives the element a class and a path and nothing else, so each flag or name a test relies on
    // has to be set by the test itself. The checks are EXPECT because the ASSERT macros work only
    // in functions that return void.
    static ComPtr<IDataElement> Element(const CLSID& clsid, const std::wstring& path)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, element));
        EXPECT_EQ(S_OK, element->put_CatalogPath(BString(path).get()));
        return element;
    }
    // Turns plain bools into VARIANT_BOOL, where true is -1 and not 1. The tests compare with
    // VARIANT_TRUE, so a raw 1 would not match.
    static ComPtr<IDEBrowseOptions> Options(LONG level, bool full, bool metadata)
    {
        ComPtr<IDEBrowseOptions> options;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
        options->put_ExpandLevel(level);
        options->put_RetrieveFullProperties(full ? VARIANT_TRUE : VARIANT_FALSE);
        options->put_RetrieveMetadata(metadata ? VARIANT_TRUE : VARIANT_FALSE);
        return options;
    }
    struct Asked {
        LONG level;
        VARIANT_BOOL full, metadata;
    };
    // Collects the three options into one value so that a test can see how the call under test
    // changed them in place.
    static Asked Read(IDEBrowseOptions* options)
    {
        // Value-initialised, so a getter that fails leaves 0 and VARIANT_FALSE behind. A check for
        // a raised option then fails instead of reading garbage.
        Asked asked{};
        options->get_ExpandLevel(&asked.level);
        options->get_RetrieveFullProperties(&asked.full);
        options->get_RetrieveMetadata(&asked.metadata);
        return asked;
    }

    ComPtr<IDEUtilitiesImpl> impl_;
    ComPtr<IDEUtilities> utilities_;
};

// Where the element has more than the options ask, the options are raised
// and nothing is rebuilt: the name given to the element stays.
TEST_F(DataElementSyncTest, OptionsRiseToWhatTheElementHas)
{
    const std::wstring folder = Samples().shapeFolder;
    const auto child = Element(CLSID_DEFolder, folder + L"/inner");
    child->put_ChildrenExpanded(VARIANT_TRUE);
    // The expected level counts the expanded generations. The element itself is expanded in both
    // rows, which makes 1. With an expanded child inside it the depth is 2, and with a plain child
    // it stays 1.
    const struct {
        const char* label;
        bool childExpanded;
        LONG level;
    } cases[] = {{"expanded child", true, 2}, {"plain child", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto element = Element(CLSID_DEFolder, folder);
        element->put_Name(BString(L"kept").get());
        element->put_FullPropsRetrieved(VARIANT_TRUE);
        element->put_MetadataRetrieved(VARIANT_TRUE);
        element->put_ChildrenExpanded(VARIANT_TRUE);
        ComPtr<IArray> children;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, children));
        const auto inner = Element(CLSID_DEFolder, folder + L"/inner");
        // This flag is the one difference between the two rows, so the change from level 1 to
        // level 2 comes from the child alone.
        inner->put_ChildrenExpanded(c.childExpanded ? VARIANT_TRUE : VARIANT_FALSE);
        children->Add(inner.get());
        element->putref_Children(children.get());

        // Starts from the lowest request: level 0 and both flags off. Each of the three values
        // therefore has to be raised by the call to pass the checks below.
        const auto options = Options(0, false, false);
        EXPECT_EQ(S_OK, utilities_->SyncDataElement(element.get(), options.get()));
        const Asked asked = Read(options.get());
        EXPECT_EQ(c.level, asked.level);
        EXPECT_EQ(VARIANT_TRUE, asked.full);
        EXPECT_EQ(VARIANT_TRUE, asked.metadata);
        BString name;
        element->get_Name(name.put());
        EXPECT_EQ(L"kept", name.str());
    }
}

// Options that ask for more rebuild the element from its path: a folder
// asked for its children comes back expanded.
TEST_F(DataElementSyncTest, OptionsAskingForMoreRebuildTheElement)
{
    const auto element = Element(CLSID_DEFolder, Samples().shapeFolder);
    // Level 1 asks for children, and the element has never been marked as expanded, so the options
    // ask for more than it has and the rebuild is triggered.
    const auto options = Options(1, false, false);
    ASSERT_EQ(S_OK, utilities_->SyncDataElement(element.get(), options.get()));
    VARIANT_BOOL expanded = VARIANT_FALSE;
    // Read from the same pointer that was passed in. The caller's element is updated in place, and
    // no replacement is handed back.
    element->get_ChildrenExpanded(&expanded);
    EXPECT_EQ(VARIANT_TRUE, expanded);

    // Nothing to compare with, or no path: nothing changes.
    EXPECT_EQ(E_POINTER, utilities_->SyncDataElement(nullptr, options.get()));
    // An empty path is not an error even though these options ask for more: the call succeeds with
    // nothing to rebuild from. A null element, just above, is refused with E_POINTER.
    EXPECT_EQ(S_OK, utilities_->SyncDataElement(Element(CLSID_DEFolder, L"").get(), options.get()));
    const auto untouched = Element(CLSID_DEFolder, Samples().shapeFolder);
    EXPECT_EQ(S_OK, utilities_->SyncDataElement(untouched.get(), nullptr));
    // The variable still holds VARIANT_TRUE from the first half of the test, so the check below
    // passes only if this getter overwrites it.
    untouched->get_ChildrenExpanded(&expanded);
    EXPECT_NE(VARIANT_TRUE, expanded);

    // A path that names nothing cannot be rebuilt.
    EXPECT_EQ(E_FAIL, utilities_->SyncDataElement(Element(CLSID_DEFolder, Samples().shapeFolder + L"/none/x").get(),
                                                  options.get()));
}

// An object that cannot compare itself.
class Plain final : public platform::PlatformObject<IFeatureDataset> {
    // Private, because class members are private by default. A Plain can therefore not live on the
    // stack or be deleted directly, and the tests hold it through a ComPtr.
    ~Plain() override = default;
};

// Two arrays are equal when they have the same count and their elements match pairwise. The table
// runs through the ways this can fail and what happens when an element offers no comparison.
TEST_F(DataElementSyncTest, ArraysCompareElementByElement)
{
    auto arrayOf = [](std::vector<ComPtr<IUnknown>> items) {
        ComPtr<IArray> array;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, array));
        for (const auto& item : items)
            array->Add(item.get());
        return array;
    };
    // Builds a new element on each call, so the two /d/a elements in a row are separate objects.
    // The equal row passes by comparing content, not pointers.
    auto element = [](const wchar_t* path) { return QueryAs<IUnknown>(Element(CLSID_DEFolder, path).get()); };
    // The cast names the interface whose IUnknown base is attached. Two separate objects are made
    // so that the rows can set one object against itself and against another of the same class.
    const auto plain = ComPtr<IUnknown>::attach(static_cast<IFeatureDataset*>(new Plain));
    const auto other = ComPtr<IUnknown>::attach(static_cast<IFeatureDataset*>(new Plain));
    // For elements that cannot compare themselves, identity decides: plain against plain is equal,
    // plain against other is not, although both are of the same class. A null array against an
    // empty one is unequal, so null does not count as empty.
    const struct {
        const char* label;
        ComPtr<IArray> a, b;
        VARIANT_BOOL equal;
    } cases[] = {
        {"both empty", arrayOf({}), arrayOf({}), VARIANT_TRUE},
        {"a null array", arrayOf({}), nullptr, VARIANT_FALSE},
        {"equal elements", arrayOf({element(L"/d/a"), element(L"/d/b")}),
         arrayOf({element(L"/d/a"), element(L"/d/b")}), VARIANT_TRUE},
        {"different element", arrayOf({element(L"/d/a")}), arrayOf({element(L"/d/c")}), VARIANT_FALSE},
        {"different counts", arrayOf({element(L"/d/a")}), arrayOf({}), VARIANT_FALSE},
        {"only one compares", arrayOf({element(L"/d/a")}), arrayOf({plain}), VARIANT_FALSE},
        {"the same plain object", arrayOf({plain}), arrayOf({plain}), VARIANT_TRUE},
        {"two plain objects", arrayOf({plain}), arrayOf({other}), VARIANT_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The value 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that returned
        // S_OK without writing an answer would fail in each row.
        VARIANT_BOOL equal = 7;
        // A null array is a valid question with a negative answer, so the status is S_OK in all
        // rows and the result is in the output alone.
        EXPECT_EQ(S_OK, utilities_->CompareDataElementArrays(c.a.get(), c.b.get(), &equal));
        EXPECT_EQ(c.equal, equal);
    }
    // Without a place for the answer the call is refused, unlike the row above where one array was
    // null.
    EXPECT_EQ(E_POINTER, utilities_->CompareDataElementArrays(nullptr, nullptr, nullptr));
}

// A TIN dataset's face, with the values it hands out.
class TinDouble final : public platform::PlatformObject<ITinProperties> {
public:
    HRESULT get_State(VARIANT_BOOL* state) override { return Give(state, VARIANT_TRUE); }
    HRESULT get_Value(double* value) override
    {
        *value = 2.5;
        return S_OK;
    }
    // FlagB is set while FlagA and FlagC are not. If B were copied into the place of A or C, the
    // recorded string would change.
    HRESULT get_FlagA(VARIANT_BOOL* flag) override { return Give(flag, VARIANT_FALSE); }
    HRESULT get_FlagB(VARIANT_BOOL* flag) override { return Give(flag, VARIANT_TRUE); }
    HRESULT get_FlagC(VARIANT_BOOL* flag) override { return Give(flag, VARIANT_FALSE); }
    // S_FALSE counts as success under SUCCEEDED, so a caller that checks nothing more must still
    // be ready for the null pointer.
    HRESULT get_Fields(IUnknown** fields) override
    {
        *fields = nullptr;
        return S_FALSE;
    }

private:
    ~TinDouble() override = default;
    static HRESULT Give(VARIANT_BOOL* out, VARIANT_BOOL value)
    {
        *out = value;
        return S_OK;
    }
};

// A TIN element that records what it is given, in order.
class TinElementDouble final : public platform::PlatformObject<IDETin> {
public:
    HRESULT put_State(VARIANT_BOOL v) override { return Note(L"state", v); }
    HRESULT put_Value(double v) override
    {
        // std::to_wstring prints a double with six decimals, so 2.5 is recorded as 2.500000. The
        // expected string in the test depends on this.
        given += L"value=" + std::to_wstring(v) + L";";
        return S_OK;
    }
    HRESULT put_FlagA(VARIANT_BOOL v) override { return Note(L"a", v); }
    HRESULT put_FlagB(VARIANT_BOOL v) override { return Note(L"b", v); }
    HRESULT put_FlagC(VARIANT_BOOL v) override { return Note(L"c", v); }
    // Public so that the test can read it. Each setter appends to it, so it shows the order of the
    // calls and any repeated call as well as the values.
    std::wstring given;

private:
    ~TinElementDouble() override = default;
    // Tests for nonzero instead of printing the number, since VARIANT_TRUE is -1 and would
    // otherwise appear as -1 in the string.
    HRESULT Note(const wchar_t* what, VARIANT_BOOL v)
    {
        given += std::wstring(what) + (v ? L"=1;" : L"=0;");
        return S_OK;
    }
};

TEST_F(DataElementSyncTest, TinPropertiesCopyOnlyFromATin)
{
    const auto tin = ComPtr<ITinProperties>::attach(new TinDouble);
    // Held as the concrete class and not as IDETin, because the recorded string is not part of the
    // interface.
    const auto element = ComPtr<TinElementDouble>::attach(new TinElementDouble);
    EXPECT_EQ(S_OK, utilities_->CopyDataElementProperties(tin.get(), static_cast<IDETin*>(element.get())));
    // One string checks values, order and completeness together: the value comes first, then the
    // state, then the three flags. A setter called twice or left out would also show here.
    EXPECT_EQ(L"value=2.500000;state=1;a=0;b=1;c=0;", element->given);

    // A source that is no TIN is refused; a target that is no TIN element
    // takes nothing.
    const auto plain = ComPtr<IUnknown>::attach(static_cast<IFeatureDataset*>(new Plain));
    EXPECT_EQ(E_NOINTERFACE, utilities_->CopyDataElementProperties(plain.get(), static_cast<IDETin*>(element.get())));
    EXPECT_EQ(S_OK, utilities_->CopyDataElementProperties(tin.get(), plain.get()));
    EXPECT_EQ(E_POINTER, utilities_->CopyDataElementProperties(nullptr, plain.get()));
    EXPECT_EQ(E_POINTER, utilities_->CopyDataElementProperties(tin.get(), nullptr));
}

// A joined table: its rows come from another table.
class JoinedDouble final : public platform::PlatformObject<ITable, IJoinedTable> {
public:
    explicit JoinedDouble(ComPtr<IUnknown> source) : source_(std::move(source)) {}
    // The double keeps its own reference to the source table and passes that table on, so the
    // source lives at least as long as the joined table.
    HRESULT get_SourceTable(IUnknown** table) override { return source_.copy_to(table); }
    // ITable: nothing to read.
    HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
    // The table methods all answer E_NOTIMPL, so the path of a joined table can be found only by
    // going through get_SourceTable.
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT RowCount(IQueryFilter*, LONG*) override { return E_NOTIMPL; }
    HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
    HRESULT GetRow(LONG, IRow**) override { return E_NOTIMPL; }
    HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT FindField(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }

private:
    ~JoinedDouble() override = default;
    ComPtr<IUnknown> source_;
};

TEST_F(DataElementSyncTest, TheCatalogPathOfATableIsThatOfItsDataset)
{
    // The expected path is the path of the container file with the table name as its last part,
    // the same form for the table itself and for the join.
    const std::wstring owners = CityGeoPackage() + L"/owners";
    // Declared outside the block so that it outlives the factory, the workspace and the ITable
    // pointer, whose references held here end with the block. The path has to be found from the
    // table alone.
    ComPtr<IUnknown> table;
    {
        ComPtr<IWorkspaceFactory> factory;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
        ComPtr<IWorkspace> workspace;
        ASSERT_EQ(S_OK, factory->OpenFromFile(BString(CityGeoPackage()).get(), 0, workspace.put()));
        ComPtr<ITable> opened;
        ASSERT_EQ(S_OK, workspace.query<IFeatureWorkspace>()->OpenTable(BString(L"owners").get(), opened.put()));
        table = QueryAs<IUnknown>(opened.get());
    }
    BString path;
    ASSERT_EQ(S_OK, impl_->GetCatalogPathFromDataset(table.get(), path.put()));
    EXPECT_EQ(owners, path.str());

    // The join has no path of its own. Its source is the table opened above, so the answer must be
    // that same path and not an error.
    const auto joined = ComPtr<ITable>::attach(new JoinedDouble(table));
    BString throughJoin;
    ASSERT_EQ(S_OK, impl_->GetCatalogPathFromDataset(joined.get(), throughJoin.put()));
    EXPECT_EQ(owners, throughJoin.str());

    const auto plain = ComPtr<IUnknown>::attach(static_cast<IFeatureDataset*>(new Plain));
    // An object that is neither a table nor a join gives E_FAIL, while a null argument on either
    // side gives E_POINTER, so callers can tell an unsuitable dataset from a bad call.
    EXPECT_EQ(E_FAIL, impl_->GetCatalogPathFromDataset(plain.get(), path.put()));
    EXPECT_EQ(E_POINTER, impl_->GetCatalogPathFromDataset(nullptr, path.put()));
    EXPECT_EQ(E_POINTER, impl_->GetCatalogPathFromDataset(table.get(), nullptr));
}

} // namespace
