// Datasets of paths and data elements through the thread's opened-dataset
// cache: a worker thread gets the same object again, the main thread opens
// anew, a type that refuses the cached kind opens again, and the roads that
// answer without opening.
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/RepositorySync.h"
#include "support/DataFixtures.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"

#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

class CachedDatasetOpeningTest : public DEUtilitiesTest {
protected:
    CachedDatasetOpeningTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        SetRunningInVyn(false);
    }
    ~CachedDatasetOpeningTest() override { StorefoundUnregisterClasses(); }

    static ComPtr<IGPDataType> TypeOf(const CLSID& clsid)
    {
        ComPtr<IGPDataType> type;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, type));
        return type;
    }
    static ComPtr<IDataset> Open(const std::wstring& path, IGPDataType* type = nullptr, HRESULT* status = nullptr)
    {
        ComPtr<IDataset> dataset;
        const HRESULT got = Impl().query<IDEUtilities>()->OpenDatasetFromPathCached(BString(path).get(), type,
                                                                                      dataset.put());
        if (status)
            *status = got;
        return dataset;
    }
    static ComPtr<IDataElement> ElementAt(const CLSID& clsid, const std::wstring& path)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, element));
        EXPECT_EQ(S_OK, element->put_CatalogPath(BString(path).get()));
        return element;
    }
    static bool Same(IUnknown* a, IUnknown* b) { return QueryAs<IUnknown>(a) == QueryAs<IUnknown>(b); }

    // GeoPackage datasets are never cached: a file geodatabase's class.
    std::wstring Parcels() const { return Samples().fileGdb + L"/roads"; }
};

TEST_F(CachedDatasetOpeningTest, AWorkerThreadGetsTheCachedDatasetAgain)
{
    ServedMainThread main(factory_);
    HRESULT status = E_UNEXPECTED;
    const auto first = Open(Parcels(), nullptr, &status);
    ASSERT_EQ(S_OK, status);
    ASSERT_TRUE(first);
    EXPECT_TRUE(Same(first.get(), Open(Parcels()).get()));

    // A type that accepts feature classes takes the cached one; a type that
    // refuses its kind does not, and the path is opened again for it.
    EXPECT_TRUE(Same(first.get(), Open(Parcels(), TypeOf(CLSID_DEFeatureClassType).get()).get()));
    const auto again = Open(Parcels(), TypeOf(CLSID_DERasterDatasetType).get());
    EXPECT_FALSE(Same(first.get(), again.get()));

    // An element of the same path is answered from the cache too.
    ComPtr<IDataset> ofElement;
    EXPECT_EQ(S_OK, Impl().query<IDEUtilities>()->OpenDatasetOfDataElement(
                        ElementAt(CLSID_DEFeatureClass, Parcels()).get(), ofElement.put()));
    EXPECT_TRUE(Same(first.get(), ofElement.get()));
}

TEST_F(CachedDatasetOpeningTest, TheMainThreadOpensAnewEachTime)
{
    ServedMainThread main(factory_);
    ComPtr<IDataset> first, second;
    RepositorySync::ExecuteMain([&] {
        first = Open(Parcels());
        second = Open(Parcels());
        return S_OK;
    });
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(Same(first.get(), second.get()));
}

TEST_F(CachedDatasetOpeningTest, PathsThatAnswerWithoutOpening)
{
    const auto utilities = Impl().query<IDEUtilities>();
    ComPtr<IDataset> dataset;
    EXPECT_EQ(E_POINTER, utilities->OpenDatasetFromPathCached(BString(Parcels()).get(), nullptr, nullptr));
    EXPECT_EQ(S_FALSE, utilities->OpenDatasetFromPathCached(BString(L"").get(), nullptr, dataset.put()));
    EXPECT_EQ(S_FALSE, utilities->OpenDatasetFromPathCached(nullptr, nullptr, dataset.put()));
    // A file-only type in a folder: a missing file, and a folder in place
    // of the file.
    for (const std::wstring& path : {Samples().shapeFolder + L"/missing.txt", Samples().shapeFolder}) {
        EXPECT_EQ(S_FALSE, utilities->OpenDatasetFromPathCached(BString(path).get(),
                                                                 TypeOf(CLSID_DEFileType).get(), dataset.put()));
        EXPECT_FALSE(dataset);
    }
}

TEST_F(CachedDatasetOpeningTest, ElementsOpenThroughTheirNameOrTheirPath)
{
    const auto utilities = Impl().query<IDEUtilities>();
    ComPtr<IDataset> dataset;
    EXPECT_EQ(E_POINTER, utilities->OpenDatasetOfDataElement(nullptr, dataset.put()));
    EXPECT_EQ(E_POINTER,
              utilities->OpenDatasetOfDataElement(ElementAt(CLSID_DEFeatureClass, Parcels()).get(), nullptr));

    EXPECT_EQ(S_OK, utilities->OpenDatasetOfDataElement(
                        ElementAt(CLSID_DETable, CityGeoPackage() + L"/owners").get(), dataset.put()));
    EXPECT_TRUE(dataset);

    // The web coverage road: nothing connects here, so it fails.
    const auto coverage = ElementAt(
        CLSID_DERasterDataset, L"/data/coverage<WCS_GDAL><ServiceURL>https://h.test/wcs</ServiceURL></WCS_GDAL>");
    EXPECT_EQ(E_FAIL, utilities->OpenDatasetOfDataElement(coverage.get(), dataset.put()));
    EXPECT_FALSE(dataset);
    EXPECT_EQ(E_FAIL, utilities->OpenDatasetOfDataElement(ElementAt(CLSID_DETable, L"").get(), dataset.put()));
}

} // namespace
