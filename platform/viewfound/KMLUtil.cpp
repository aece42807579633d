// KML files counted by the geometry of their features, through GDAL's KML
// driver alone.
#include "viewfound/KMLUtil.h"

#include "com/PlatformObject.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/files.h"
#include "com/utf8.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"

#include <gdal.h>
#include <ogr_api.h>

#include <array>
#include <string>

namespace {

// Tallies the features of one local KML file by geometry kind and hands the totals back as a
// read-only COM object. GetKMLFile joins the connection's workspace path and dataset into one
// path, opens it through GDAL and passes each feature's geometry to Count, which raises a slot of
// an array indexed by CountKind. kKinds stands last so that it gives the array its size. The
// finished array is copied into KMLFeatureCounts, whose getters then need neither the file nor
// GDAL.
enum CountKind { kPoints, kPolylines, kPolygons, kMultipatches, kKinds };

class KMLFeatureCounts final : public platform::PlatformObject<IKMLFeatureCounts> {
public:
    explicit KMLFeatureCounts(const std::array<LONG, kKinds>& counts) : counts_(counts) {}

    HRESULT get_PointCount(LONG* count) override { return Give(kPoints, count); }
    HRESULT get_PolylineCount(LONG* count) override { return Give(kPolylines, count); }
    HRESULT get_PolygonCount(LONG* count) override { return Give(kPolygons, count); }
    HRESULT get_MultipatchCount(LONG* count) override { return Give(kMultipatches, count); }

private:
    ~KMLFeatureCounts() override = default;

    HRESULT Give(CountKind kind, LONG* count) const
    {
        RETURN_IF_NULL_OUT(count);
        *count = counts_[kind];
        return S_OK;
    }

    std::array<LONG, kKinds> counts_;
};

// Counts a geometry, the members of a collection one by one.
void Count(OGRGeometryH geometry, std::array<LONG, kKinds>& counts)
{
    // GDAL gives null for a feature without geometry; it adds nothing to the counts.
    if (!geometry)
        return;
    // wkbFlatten drops the Z and M flags, so a point with a height still meets wkbPoint instead of
    // falling to the default.
    switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
    case wkbPoint:
    case wkbMultiPoint:
        // One per geometry, not per part: a multipoint of five points adds 1, while a collection
        // of two points and a polygon adds 2 here and 1 to the polygons.
        ++counts[kPoints];
        break;
    case wkbLineString:
    case wkbMultiLineString:
        ++counts[kPolylines];
        break;
    case wkbPolygon:
    case wkbMultiPolygon:
        ++counts[kPolygons];
        break;
    case wkbGeometryCollection:
        for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
            Count(OGR_G_GetGeometryRef(geometry, i), counts);
        break;
    default:
        break;
    }
}

} // namespace

namespace KMLUtil {

HRESULT GetKMLFile(ICIMDataConnection* connection, LONG, LONG, LONG, IUnknown** file)
{
    CLEAR_OUT_OR_RETURN(file);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    return kavo::Boundary([&]() -> HRESULT {
        BString folder, dataset;
        RETURN_IF_FAILED(connection->get_WorkspacePath(folder.put()));
        RETURN_IF_FAILED(connection->get_Dataset(dataset.put()));
        std::wstring path(folder.view());
        // With an empty dataset the workspace path must itself be the file.
        if (!dataset.view().empty())
            path += L"/" + std::wstring(dataset.view());
        // GDAL's virtual file systems would reach beyond local files.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // The test runs on the joined path because joining can create the prefix: an empty folder
        // with the dataset "vsimem/a.kml" gives "/vsimem/a.kml".
        RETURN_HR_IF(E_INVALIDARG, path.empty() || kavo::StartsWithNoCase(path, L"/vsi") ||
                                       attributes == INVALID_FILE_ATTRIBUTES ||
                                       (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        GDALAllRegister();
        const char* const drivers[] = {"KML", nullptr};
        GDALDatasetH opened = GDALOpenEx(platform::SystemPathFromWide(path).c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                         drivers, nullptr, nullptr);
        RETURN_HR_IF_NULL(E_FAIL, opened);
        std::array<LONG, kKinds> counts{};
        for (int i = 0; i < GDALDatasetGetLayerCount(opened); ++i) {
            OGRLayerH layer = GDALDatasetGetLayer(opened, i);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
                // The geometry belongs to the feature, so it must be counted before the feature is
                // destroyed.
                Count(OGR_F_GetGeometryRef(feature), counts);
                OGR_F_Destroy(feature);
            }
        }
        GDALClose(opened);
        *file = static_cast<IKMLFeatureCounts*>(new KMLFeatureCounts(counts));
        return S_OK;
    });
}

} // namespace KMLUtil
