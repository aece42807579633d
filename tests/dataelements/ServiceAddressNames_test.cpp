// The names of service addresses and parquet files, through doubles of
// the objects that would connect: feature, image, map and knowledge graph
// services and the parquet reader. Each double records the text it was
// asked to open and opens the city GeoPackage GDAL wrote in its place.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/DataFixtures.h"
#include "support/GeoTiff.h"

#include "cloudlink/WebServiceConnections.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPDataType.h"
#include "gridfound/RasterNames.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

using Log = std::shared_ptr<std::vector<std::wstring>>;

IWorkspace* OpenCity()
{
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> workspace;
    if (FAILED(OxCreateInstance(CLSID_SqlWorkspaceFactory, factory)) ||
        FAILED(factory->OpenFromFile(BString(CityGeoPackage()).get(), 0, workspace.put())))
        return nullptr;
    return workspace.detach();
}

// An image service opener whose service is a file element named by the
// address.
class ImageServiceDouble final : public platform::PlatformObject<IImageServiceOpener> {
public:
    explicit ImageServiceDouble(Log log) : log_(std::move(log)) {}
    HRESULT OpenImageService(BSTR address, IUnknown** object) override
    {
        log_->push_back(L"image " + std::wstring(BstrView(address)));
        ComPtr<IFileName> file;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_FileName, file));
        file->put_Path(address);
        ComPtr<IDataElementImpl> element;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DEFile, element));
        element->putref_FullName(file.query<IName>().get());
        return QueryTo<IUnknown>(element, object);
    }

private:
    ~ImageServiceDouble() override = default;
    Log log_;
};

class MapServiceDouble final : public platform::PlatformObject<IMapServiceRasterOpener> {
public:
    explicit MapServiceDouble(Log log) : log_(std::move(log)) {}
    HRESULT OpenMapService(IName*, LONG, IPropertySet*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT OpenServerObject(BSTR address, BSTR kind, LONG, IUnknown** object) override
    {
        log_->push_back(L"map " + std::wstring(BstrView(address)) + L" (" + std::wstring(BstrView(kind)) + L")");
        *object = static_cast<IWorkspace*>(OpenCity());
        return *object ? S_OK : E_FAIL;
    }

private:
    ~MapServiceDouble() override = default;
    Log log_;
};

// A raster path object that takes any text, as the raster core takes an
// address it can reach; it records the text.
class RasterPathDouble final : public platform::PlatformObject<IRasterPathName, IName> {
public:
    explicit RasterPathDouble(Log log) : log_(std::move(log)) {}
    LONG SetRasterPath(BSTR path) override
    {
        path_ = BstrView(path);
        log_->push_back(L"raster " + path_);
        return 0;
    }
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(path_).copy_to(text); }
    HRESULT Open(IUnknown**) override { return E_NOTIMPL; }

private:
    ~RasterPathDouble() override = default;
    Log log_;
    std::wstring path_;
};

class ServiceAddressNamesTest : public DEUtilitiesTest {
protected:
    ServiceAddressNamesTest()
    {
        EXPECT_EQ(S_OK, StorefoundRegisterClasses());
        impl_ = Fresh();
    }
    ~ServiceAddressNamesTest() override { StorefoundUnregisterClasses(); }

    // A factory of that class whose workspaces are the city GeoPackage.
    ScopedClass Factory(const CLSID& clsid, const wchar_t* tag)
    {
        return ScopedClass(clsid, ScopedClass::Making([clsid, tag, log = log_] {
                               return ComPtr<IWorkspaceFactory>::attach(
                                   new FactoryOfClass(clsid, 2, [tag, log](const std::wstring& path) {
                                       log->push_back(std::wstring(tag) + L" " + path);
                                       return OpenCity();
                                   }));
                           }));
    }

    struct Row {
        std::wstring path;
        IGPDataType* type;
        std::wstring opened; // the first text a double opened, if any
        bool named;
    };

    // Each row's path named, or not, with the path recorded for its name;
    // a knowledge graph address that names nothing fails.
    void ExpectNames(std::span<const Row> rows)
    {
        DEUtilities* object = Object(impl_.get());
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << std::string(row.path.begin(), row.path.end()));
            log_->clear();
            ComPtr<IName> name;
            const HRESULT status = object->GetNameFromPath(BString(row.path).get(), row.type, name.put());
            EXPECT_EQ(row.opened, log_->empty() ? std::wstring() : log_->front());
            EXPECT_EQ(row.named, static_cast<bool>(name)) << std::hex << status;
            EXPECT_EQ(row.named ? row.path : L"", object->lastNamePath());
            if (row.named) {
                EXPECT_EQ(S_OK, status);
            } else if (row.path.find(L"KnowledgeGraphServer") != std::wstring::npos) {
                EXPECT_TRUE(FAILED(status));
            }
        }
    }

    Log log_ = std::make_shared<std::vector<std::wstring>>();
    ComPtr<IDEUtilitiesImpl> impl_;
};

TEST_F(ServiceAddressNamesTest, ServiceAddressesOpenTheirServicesObjects)
{
    ScopedClass features = Factory(CLSID_FeatureServiceWorkspaceFactory, L"features");
    ScopedClass graphs = Factory(CLSID_KnowledgeGraphWorkspaceFactory, L"graph");
    ScopedClass parquet = Factory(CLSID_ParquetWorkspaceFactory, L"parquet");
    ScopedClass images(CLSID_ImageServiceOpener, ScopedClass::Making([log = log_] {
                           return ComPtr<IImageServiceOpener>::attach(new ImageServiceDouble(log));
                       }));
    ScopedClass maps(CLSID_RasterServiceOpener, ScopedClass::Making([log = log_] {
                         return ComPtr<IMapServiceRasterOpener>::attach(new MapServiceDouble(log));
                     }));
    ComPtr<IGPDataType> tableType, fileType;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DETableType, tableType));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFileType, fileType));

    const std::wstring site = L"https://h.test/s/rest/services/";
    const Row rows[] = {
        {site + L"Roads/FeatureServer", nullptr, L"features " + site + L"Roads/FeatureServer", true},
        // The service must end the address; a table type refuses the
        // service's workspace.
        {site + L"Roads/FeatureServer/0", nullptr, L"", false},
        {site + L"Roads/FeatureServer", tableType.get(), L"features " + site + L"Roads/FeatureServer", false},
        {site + L"Elev/ImageServer", nullptr, L"image " + site + L"Elev/ImageServer", true},
        // A longer image service address of a web map service is that
        // service's connection, whatever the data type asks.
        {site + L"Elev/ImageServer/WMSServer", tableType.get(), L"", true},
        {site + L"Base/MapServer", nullptr, L"map " + site + L"Base/MapServer (Map Service)", true},
        {site + L"Hosted/g/KnowledgeGraphServer", nullptr, L"graph " + site + L"Hosted/g/KnowledgeGraphServer", true},
        // An item after the service's own separator is a dataset inside
        // it; anything between them names nothing.
        {site + L"Hosted/g/KnowledgeGraphServer\\parcels", nullptr,
         L"graph " + site + L"Hosted/g/KnowledgeGraphServer", true},
        {L"https:\\\\h.test\\g\\KnowledgeGraphServer\\parcels", nullptr, L"graph https://h.test/g/KnowledgeGraphServer",
         true},
        {site + L"Hosted/g/KnowledgeGraphServer\\missing", nullptr,
         L"graph " + site + L"Hosted/g/KnowledgeGraphServer", false},
        {site + L"Hosted/g/KnowledgeGraphServer/x\\parcels", nullptr, L"", false},
        // A parquet file names its first dataset unless a file is asked for.
        {L"/data/trips.parquet", nullptr, L"parquet /data/trips.parquet", true},
        {L"/data/trips.parquet", fileType.get(), L"", false},
    };
    ExpectNames(rows);
}

// A raster address that no image service object names names its raster
// dataset; a data type may refuse it, and addresses into cloud storage and
// addresses of no raster are passed over. A local raster is found by the
// general search.
TEST_F(ServiceAddressNamesTest, RasterAddressesNameTheirRasterDatasets)
{
    ScopedClass rasters(CLSID_RasterPathName, ScopedClass::Making([log = log_] {
                            return ComPtr<IRasterPathName>::attach(new RasterPathDouble(log));
                        }));
    ComPtr<IGPDataType> tableType, rasterType;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DETableType, tableType));
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERasterDatasetType, rasterType));
    ScopedFolder folder;
    WriteGeoTiff(folder.path() / "dem.tif", {});
    const std::wstring tiff = (folder.path() / "dem.tif").wstring();

    const std::wstring site = L"https://h.test/s/rest/services/";
    const Row rows[] = {
        {site + L"Elev/ImageServer", nullptr, L"raster " + site + L"Elev/ImageServer", true},
        {site + L"Elev/ImageServer", tableType.get(), L"raster " + site + L"Elev/ImageServer", false},
        {L"https://h.test/index.html", nullptr, L"", false},
        {L"https://h.test/store.acs/dem.tif", nullptr, L"", false},
        {tiff, rasterType.get(), L"", true},
    };
    ExpectNames(rows);
}

// Without the classes that would connect, service addresses name nothing
// and reach no server.
TEST_F(ServiceAddressNamesTest, WithoutTheirObjectsServiceAddressesNameNothing)
{
    for (const std::wstring path : {L"https://h.test/s/rest/services/Roads/FeatureServer",
                                    L"https://h.test/s/rest/services/Elev/ImageServer",
                                    L"https://h.test/s/rest/services/Base/MapServer", L"/data/trips.parquet"}) {
        SCOPED_TRACE(::testing::Message() << std::string(path.begin(), path.end()));
        ComPtr<IName> name;
        Object(impl_.get())->GetNameFromPath(BString(path).get(), nullptr, name.put());
        EXPECT_FALSE(name);
        EXPECT_TRUE(Object(impl_.get())->lastNamePath().empty());
    }
}

} // namespace
