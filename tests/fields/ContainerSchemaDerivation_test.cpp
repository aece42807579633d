// The container schema giving an output its children: the additional
// children placed under the output's path, the output's own children kept
// first when it clones its input, child paths that would leave the output
// refused, and the first input's children expanded once from real data.
#include "fields/GPContainerSchema.h"
#include "framework/GPParameter.h"

#include "elemfound/DataElement.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/GPValue.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/DataFixtures.h"
#include "support/SchemaData.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kavo::testing {
namespace {

// QueryAs takes the result's own reference before the temporary from NewElement goes at the end of
// the statement.
ComPtr<IDataElement> Element(REFCLSID elementClass, const std::wstring& path)
{
    return QueryAs<IDataElement>(NewElement(elementClass, path).get());
}

// Callers pass raw pointers out of temporaries, which live only until the end of the calling
// statement. The array's own references keep the items alive after that.
ComPtr<IArray> ArrayOf(std::initializer_list<IUnknown*> items)
{
    auto array = Made<IArray>(CLSID_ArrayObject);
    for (IUnknown* item : items)
        EXPECT_EQ(S_OK, array->Add(item));
    return array;
}

// Gives the catalog paths in array order. A null array or a failed count gives an empty list, so
// the caller's comparison fails with a readable difference instead of a crash.
std::vector<std::wstring> PathsOf(IArray* array)
{
    std::vector<std::wstring> paths;
    LONG count = 0;
    if (!array || FAILED(array->get_Count(&count)))
        return paths;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        BString path;
        EXPECT_EQ(S_OK, array->get_Element(i, item.put()));
        EXPECT_EQ(S_OK, QueryAs<IDataElement>(item.get())->get_CatalogPath(path.put()));
        paths.push_back(path.str());
    }
    return paths;
}

std::vector<std::wstring> ChildPathsOf(IUnknown* element)
{
    ComPtr<IArray> children;
    EXPECT_EQ(S_OK, QueryAs<IDataElement>(element)->get_Children(children.put()));
    return PathsOf(children.get());
}

class ContainerSchemaDerivation : public ::testing::Test {
protected:
    ContainerSchemaDerivation()
    {
        schema_ = Made<IGPContainerSchema>(CLSID_GPContainerSchema);
        // Both paths are relative, one a plain name and one in a subfolder, so the tests can see
        // each placed below an output's path.
        additional_ = ArrayOf({Element(CLSID_DETable, L"owners").get(), Element(CLSID_DEFeatureClass, L"sub/sites.shp").get()});
        EXPECT_EQ(S_OK, schema_->putref_AdditionalChildren(additional_.get()));
    }

    // Runs the schema with first as its first input. The HRESULT is returned unchecked because the
    // tests also expect refusals and S_FALSE.
    HRESULT Derive(IDataElement* first, IDataElement* output)
    {
        return UpdateOutput(schema_.get(), QueryAs<IGPValue>(first).get(), nullptr, QueryAs<IGPValue>(output).get());
    }

    // Members are built in this order and destroyed in reverse. The doubles and class
    // registrations are therefore in place before the constructor body creates the schema, and
    // they go only after schema_ and additional_ have been released.
    const SchemaSamples& data_ = SchemaData();
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedClass schemaClass_{CLSID_GPContainerSchema, ScopedClass::Plain<GPContainerSchema>()};
    ScopedClass parameter_{CLSID_GPParameter, ScopedClass::Plain<GPParameter>()};
    ComPtr<IGPContainerSchema> schema_;
    ComPtr<IArray> additional_;
};

TEST_F(ContainerSchemaDerivation, AdditionalChildrenAreCopiedUnderTheOutput)
{
    const std::wstring out = data_.folder.wstring() + L"/out";
    auto output = Element(CLSID_DEWorkspace, out);
    ASSERT_EQ(S_OK, output->putref_Children(ArrayOf({Element(CLSID_DETable, out + L"/earlier").get()}).get()));
    auto input = Element(CLSID_DEWorkspace, data_.shapeFolder);
    // Marking the input as expanded keeps the schema from reading its children, for which this
    // test sets no hook.
    ASSERT_EQ(S_OK, input->put_ChildrenExpanded(VARIANT_TRUE));

    ASSERT_EQ(S_OK, Derive(input.get(), output.get()));
    // Without cloning, the derived children take the place of "earlier".
    EXPECT_EQ((std::vector<std::wstring>{out + L"/owners", out + L"/sub/sites.shp"}), ChildPathsOf(output.get()));
    // The schema's own elements must keep their relative paths. If the derivation changed them in
    // place instead of copying, the next output would get paths already bound to this one.
    EXPECT_EQ((std::vector<std::wstring>{L"owners", L"sub/sites.shp"}), PathsOf(additional_.get()));

    // A cloning schema keeps the output's own children first.
    ASSERT_EQ(S_OK, QueryAs<IGPSchema>(schema_.get())->put_CloneDependency(VARIANT_TRUE));
    // The first derivation replaced the children, so "earlier" has to be put back before cloning
    // can be seen to keep it.
    ASSERT_EQ(S_OK, output->putref_Children(ArrayOf({Element(CLSID_DETable, out + L"/earlier").get()}).get()));
    ASSERT_EQ(S_OK, Derive(input.get(), output.get()));
    EXPECT_EQ((std::vector<std::wstring>{out + L"/earlier", out + L"/owners", out + L"/sub/sites.shp"}),
              ChildPathsOf(output.get()));
}

// A stored child path that would leave the output is refused, and the
// output keeps the children it had.
TEST_F(ContainerSchemaDerivation, ChildPathsLeavingTheOutputAreRefused)
{
    const std::wstring out = data_.folder.wstring() + L"/out";
    auto input = Element(CLSID_DEWorkspace, data_.shapeFolder);
    ASSERT_EQ(S_OK, input->put_ChildrenExpanded(VARIANT_TRUE));
    // The cases are a direct step up, a step down followed by two up (which ends one level above
    // the output), a rooted path and a path with a drive letter.
    for (const wchar_t* path : {L"../escape", L"sub/../../escape", L"/etc/passwd", L"C:\\data\\x"}) {
        auto output = Element(CLSID_DEWorkspace, out);
        auto earlier = ArrayOf({Element(CLSID_DETable, out + L"/earlier").get()});
        ASSERT_EQ(S_OK, output->putref_Children(earlier.get()));
        // The bad child becomes the third element, at index 2 after the fixture's two, so valid
        // children come before it. The Remove(2) at the end of the round takes it out again, as
        // otherwise it would also make the next round fail.
        ASSERT_EQ(S_OK, additional_->Add(Element(CLSID_DETable, path).get()));
        EXPECT_EQ(E_INVALIDARG, Derive(input.get(), output.get())) << path;
        ComPtr<IArray> children;
        ASSERT_EQ(S_OK, output->get_Children(children.put()));
        // The same array object is expected, not just equal contents: a refused derivation must
        // not have replaced the array.
        EXPECT_TRUE(IsSameObject(children.get(), earlier.get())) << path;
        EXPECT_EQ(S_OK, additional_->Remove(2));
    }
    // An output with an empty path gives the children no place to go, which is answered with
    // S_FALSE and not with an error.
    auto unnamed = Element(CLSID_DEWorkspace, L"");
    EXPECT_EQ(S_FALSE, Derive(input.get(), unnamed.get()));
}

// An input whose children were not read is expanded once, from a fresh
// element of its path, and its variable is brought up to date.
TEST_F(ContainerSchemaDerivation, TheFirstInputsChildrenAreExpandedOnce)
{
    // Declared before the hooks because the lambda writes to it by reference.
    LONG expandLevel = 0;
    DataPathHooks hooks;
    hooks.makeDataElement = [&](BSTR path, IDEBrowseOptions* options, IUnknown** element) {
        EXPECT_EQ(S_OK, options->get_ExpandLevel(&expandLevel));
        // The double hands the slot on as the element.
        *element = reinterpret_cast<IUnknown*>(
            QueryAs<IDataElement>(ElementOfPath(std::wstring(BstrView(path))).get()).detach());
        return *element ? S_OK : E_FAIL;
    };
    // Does nothing but succeed; the test only counts how often it is called.
    hooks.setValueOfElement = [](IUnknown*, IUnknown*) { return S_OK; };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);

    auto input = Element(CLSID_DEWorkspace, data_.fileGdb);
    auto output = Element(CLSID_DEWorkspace, data_.folder.wstring() + L"/out.gdb");
    ASSERT_EQ(S_OK, Derive(input.get(), output.get()));
    EXPECT_EQ(std::vector<std::wstring>{data_.fileGdb + L"/roads"}, ChildPathsOf(input.get()));
    VARIANT_BOOL expanded = VARIANT_FALSE;
    ASSERT_EQ(S_OK, input->get_ChildrenExpanded(&expanded));
    EXPECT_EQ(VARIANT_TRUE, expanded);
    // The level the schema put into the browse options, as recorded by the hook.
    EXPECT_EQ(2, expandLevel);
    EXPECT_EQ(1, ScopedUtilitiesDoubles::Calls("SetValueOfElement"));

    // The input now counts as expanded, so a second derivation must leave the number of
    // MakeDataElement calls at one.
    ASSERT_EQ(S_OK, Derive(input.get(), output.get()));
    EXPECT_EQ(1, ScopedUtilitiesDoubles::Calls("MakeDataElement"));
}

// The stream form keeps children of every data element class, and takes no
// object of another class for a child.
TEST_F(ContainerSchemaDerivation, StoredChildrenAreDataElements)
{
    // A third element class beside the fixture's table and feature class, so the round trip covers
    // more than those two.
    ASSERT_EQ(S_OK, additional_->Add(Element(CLSID_DEShapefileFeatureClass, L"wells.shp").get()));
    teststreams::Bytes bytes;
    ASSERT_EQ(S_OK, SaveFor(370, schema_.get(), bytes));
    auto loaded = Made<IGPContainerSchema>(CLSID_GPContainerSchema);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(Equal(loaded.get(), schema_.get()));
    ComPtr<IArray> children;
    ASSERT_EQ(S_OK, loaded->get_AdditionalChildren(children.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"owners", L"sub/sites.shp", L"wells.shp"}), PathsOf(children.get()));

    // This child is there for its class identifier, which the test can then find in the stream.
    ASSERT_EQ(S_OK, additional_->Add(Made<IUnknown>(CLSID_DEFile).get()));
    ASSERT_EQ(S_OK, SaveFor(370, schema_.get(), bytes));
    // The last child's class identifier becomes one the schema does not take.
    const teststreams::Bytes file(reinterpret_cast<const std::uint8_t*>(&CLSID_DEFile),
                                  reinterpret_cast<const std::uint8_t*>(&CLSID_DEFile) + sizeof(CLSID));
    // Looks for the identifier as its 16 raw bytes in memory order. Inverting the first of them
    // leaves the length and layout of the stream alone, so the load fails over the class and not
    // over a broken structure.
    const auto at = std::search(bytes.begin(), bytes.end(), file.begin(), file.end());
    ASSERT_NE(bytes.end(), at);
    *at ^= 0xFF;
    EXPECT_EQ(E_ACCESSDENIED, LoadFrom(Made<IGPContainerSchema>(CLSID_GPContainerSchema).get(), bytes));
}

} // namespace
} // namespace kavo::testing
