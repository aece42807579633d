// The one name of a catalog path on data GDAL writes: relative paths against
// the fallback workspaces in their order, the path recorded for the name with
// a shapefile's extension, knowledge graph addresses that end the search,
// and the small value checks beside it.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"
#include "support/GeoTiff.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

class PathNameTest : public DEUtilitiesTest {
protected:
    PathNameTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        impl_ = Fresh();
        fs::create_directories(folder_.path() / "current");
        fs::create_directories(folder_.path() / "fallback");
        std::ofstream(folder_.path() / "current" / "a.csv") << "id,name\n1,a\n";
        std::ofstream(folder_.path() / "fallback" / "a.csv") << "id,name\n1,a\n";
        std::ofstream(folder_.path() / "fallback" / "b.csv") << "id,name\n1,a\n";
    }
    ~PathNameTest() override { StorefoundUnregisterClasses(); }

    std::wstring In(const char* name) const { return (folder_.path() / name).wstring(); }
    DEUtilities* object() const { return Object(impl_.get()); }

    // The status, whether a name came, and the path recorded for it.
    struct Answer {
        HRESULT status;
        bool named;
        std::wstring recorded;
    };
    Answer NameOf(const std::wstring& path)
    {
        ComPtr<IName> name;
        const HRESULT status = object()->GetNameFromPath(BString(path).get(), nullptr, name.put());
        return {status, static_cast<bool>(name), object()->lastNamePath()};
    }

    ScopedFolder folder_;
    ComPtr<IDEUtilitiesImpl> impl_;
};

TEST_F(PathNameTest, RelativePathsTryTheFallbackWorkspacesInTheirOrder)
{
    impl_->put_FallbackWorkspaceA(BString(In("current")).get());
    impl_->put_FallbackWorkspaceB(BString(In("fallback")).get());
    struct Row {
        std::wstring path;
        bool named;
        std::wstring recorded;
    };
    const Row rows[] = {
        {L"a.csv", true, L"a.csv"},
        {L"b.csv", true, L"b.csv"},
        {L"c.csv", false, L""},
        {In("current/a.csv"), true, In("current/a.csv")},
    };
    for (const Row& row : rows) {
        const Answer answer = NameOf(row.path);
        EXPECT_TRUE(SUCCEEDED(answer.status)) << std::string(row.path.begin(), row.path.end());
        EXPECT_EQ(row.named, answer.named) << std::string(row.path.begin(), row.path.end());
        EXPECT_EQ(row.recorded, answer.recorded) << std::string(row.path.begin(), row.path.end());
    }
    // The first fallback's table wins over the second's.
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, object()->GetNameFromPath(BString(L"a.csv").get(), nullptr, name.put()));
    BString path;
    ASSERT_EQ(S_OK, impl_->GetCatalogPathFromName(name.get(), path.put()));
    EXPECT_NE(std::wstring::npos, path.str().find(L"current")) << std::string(path.view().begin(), path.view().end());
}

TEST_F(PathNameTest, AShapefileFoundThroughItsFolderIsRecordedWithItsExtension)
{
    const Answer answer = NameOf(Samples().shapeFolder + L"/wells");
    EXPECT_EQ(S_OK, answer.status);
    EXPECT_TRUE(answer.named);
    EXPECT_EQ(Samples().shapeFolder + L"/wells.shp", answer.recorded);
}

TEST_F(PathNameTest, KnowledgeGraphAddressesEndTheSearchAndEmptyPathsAreRefused)
{
    const Answer graph = NameOf(L"https://h/server/rest/services/Hosted/g/KnowledgeGraphServer");
    EXPECT_TRUE(FAILED(graph.status));
    EXPECT_FALSE(graph.named);
    const Answer empty = NameOf(L"");
    EXPECT_EQ(S_FALSE, empty.status);
    EXPECT_FALSE(empty.named);
    EXPECT_EQ(E_POINTER, object()->GetNameFromPath(BString(In("current")).get(), nullptr, nullptr));
}

TEST_F(PathNameTest, ValueChecksReadTheirValuesAndHandOutNothing)
{
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFile, element));
    element->put_CatalogPath(BString(In("current/a.csv")).get());
    const auto value = element.query<IGPValue>();
    EXPECT_EQ(S_OK, object()->CheckDataElementPair(value.get(), value.get()));
    EXPECT_EQ(E_POINTER, object()->CheckDataElementPair(value.get(), nullptr));

    ComPtr<IUnknown> object_;
    EXPECT_EQ(S_OK, object()->GetDataElementOfGPValue(element.get(), object_.put()));
    EXPECT_FALSE(object_);
    EXPECT_EQ(S_FALSE, object()->GetDataElementOfGPValue(nullptr, object_.put()));
    EXPECT_EQ(E_POINTER, object()->GetDataElementOfGPValue(element.get(), nullptr));

    // An element with a full name gives that name; one without a parent
    // none.
    ComPtr<IName> name;
    EXPECT_EQ(E_FAIL, object()->GetNameOfDataElement(element.get(), name.put()));
    ComPtr<IFileName> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_FileName, file));
    element.query<IDataElementImpl>()->putref_FullName(file.query<IName>().get());
    EXPECT_EQ(S_OK, object()->GetNameOfDataElement(element.get(), name.put()));
    EXPECT_TRUE(IsSameObject(name.get(), file.get()));
    element->put_CatalogPath(BString(L"C:\\c\\prod.dbconn\\t").get());
    EXPECT_EQ(S_FALSE, object()->GetNameOfDataElement(element.get(), name.put()));
}

} // namespace
