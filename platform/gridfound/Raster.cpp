// Rasters read through GDAL: the size, the band count, the geotransform's
// extent and cell size, and the spatial reference of the dataset's WKT.
// Building that spatial reference is most of what opening a GeoTIFF costs
// (GDAL makes it from the file's geokeys and the EPSG database), and most
// callers never ask for it: a raster reads it from its file the first time
// it is asked for its spatial reference or its extent.
#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/CloneHelpers.h"
#include "gridfound/RasterProperties.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "gridfound/Raster.h"
#include "gridfound/RasterCompression.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/GdalSession.h"

#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gridfound {
namespace {

// What a raster keeps of its dataset.
struct RasterFacts {
    std::wstring path;
    // The path as GDAL opens it, and the files beside it that GDAL opens it
    // with (none for a folder: GDAL reads the folder).
    std::string localPath;
    std::vector<std::string> siblings;
    bool folder = false;
    LONG width = 0;
    LONG height = 0;
    LONG bands = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    std::vector<bool> integerBands;
    struct Column {
        std::wstring name;
        LONG fieldType;
    };
    std::vector<Column> attributeColumns;
    LONG attributeRows = 0;
    std::wstring compression = L"NONE";
};

bool IsIntegerType(GDALDataType type) noexcept
{
    switch (type) {
    case GDT_Byte:
    case GDT_UInt16:
    case GDT_Int16:
    case GDT_UInt32:
    case GDT_Int32:
#if GDAL_VERSION_NUM >= 3050000
    case GDT_UInt64:
    case GDT_Int64:
#endif
#if GDAL_VERSION_NUM >= 3070000
    case GDT_Int8:
#endif
        return true;
    default:
        return false;
    }
}

// The field type of an attribute table column: 1 integer, 3 double, 4 text.
LONG FieldTypeOf(GDALRATFieldType type) noexcept
{
    switch (type) {
    case GFT_Integer:
        return 1;
    case GFT_Real:
        return 3;
    default:
        return 4;
    }
}

// Band 1's attribute table, when it has one; its size is checked before
// anything is kept of it.
HRESULT ReadAttributeTable(GDALDatasetH dataset, RasterFacts& facts)
{
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    GDALRasterAttributeTableH table = band ? GDALGetDefaultRAT(band) : nullptr;
    if (!table)
        return S_OK;
    const int columns = GDALRATGetColumnCount(table);
    const int rows = GDALRATGetRowCount(table);
    RETURN_HR_IF(GRIDFOUND_E_NOT_RASTER, columns < 0 || columns > kMaxAttributeColumns || rows < 0);
    facts.attributeColumns.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const char* name = GDALRATGetNameOfCol(table, i);
        facts.attributeColumns.push_back(
            {platform::WideFromSystem(name ? name : ""), FieldTypeOf(GDALRATGetTypeOfCol(table, i))});
    }
    facts.attributeRows = rows;
    return S_OK;
}

// The spatial reference of a WKT text through the factory; none when the
// text does not read.
ComPtr<ISpatialReference> ParseSpatialReference(const char* wkt)
{
    ComPtr<ISpatialReference> result;
    ComPtr<ISpatialReferenceFactory> factory;
    if (FAILED(OxCreateInstance(CLSID_SpatialReferenceFactory, factory)))
        return result;
    const BString text(platform::WideFromSystem(wkt));
    if (FAILED(factory->CreateFromText(text.get(), result.put(), nullptr)))
        result.reset();
    return result;
}

// Reading a WKT text costs far more than reading the raster that holds it,
// and the rasters of one folder mostly share theirs: the last texts read
// are kept (a few, for the process), and each raster gets a copy of its
// own.
class ParsedReferences {
public:
    ComPtr<ISpatialReference> CopyFor(const char* wkt)
    {
        ComPtr<ISpatialReference> parsed;
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const auto& [text, reference] : entries_)
                if (text == wkt)
                    parsed = reference;
        }
        if (!parsed) {
            parsed = ParseSpatialReference(wkt);
            if (!parsed)
                return parsed;
            std::lock_guard<std::mutex> hold(lock_);
            if (entries_.size() >= kKept)
                entries_.erase(entries_.begin());
            entries_.emplace_back(wkt, parsed);
        }
        ComPtr<ISpatialReference> copy;
        if (FAILED(CopyOf(parsed.get(), copy)))
            copy.reset();
        return copy;
    }

private:
    static constexpr std::size_t kKept = 8;
    std::mutex lock_;
    std::vector<std::pair<std::string, ComPtr<ISpatialReference>>> entries_;
};

// The spatial reference of the dataset's WKT; none when it has none or the
// text does not read.
ComPtr<ISpatialReference> SpatialReferenceOf(GDALDatasetH dataset)
{
    // Kept for the process's life, past the static objects' destruction.
    static ParsedReferences* const parsed = new ParsedReferences();
    const char* wkt = GDALGetProjectionRef(dataset);
    if (!wkt || !*wkt)
        return {};
    return parsed->CopyFor(wkt);
}

// The raster dataset at a local path, opened read-only through the
// allow-list and closed when the holder goes; null when GDAL opens none.
// A file's siblings, as the path's check listed them, spare GDAL reading
// the folder again.
struct OpenDataset {
    explicit OpenDataset(const RasterFacts& facts) : dataset(Open(facts)) {}
    ~OpenDataset()
    {
        if (dataset)
            GDALClose(dataset);
    }
    OpenDataset(const OpenDataset&) = delete;
    OpenDataset& operator=(const OpenDataset&) = delete;

    static GDALDatasetH Open(const RasterFacts& facts)
    {
        std::vector<const char*> siblings;
        if (!facts.folder) {
            siblings.reserve(facts.siblings.size() + 1);
            for (const std::string& name : facts.siblings)
                siblings.push_back(name.c_str());
            siblings.push_back(nullptr);
        }
        return GDALOpenEx(facts.localPath.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, storefound::kLocalRasterDrivers,
                          nullptr, facts.folder ? nullptr : siblings.data());
    }

    GDALDatasetH dataset;
};

// The compression GDAL reports for the image, by its name here (a type
// without one keeps GDAL's name).
void ReadCompression(GDALDatasetH dataset, RasterFacts& facts)
{
    const char* gdal = GDALGetMetadataItem(dataset, "COMPRESSION", "IMAGE_STRUCTURE");
    if (!gdal || !*gdal)
        return;
    for (const gridfound::CompressionName& entry : gridfound::kCompressionNames)
        if (entry.gdal && EQUAL(entry.gdal, gdal)) {
            facts.compression = entry.name;
            return;
        }
    facts.compression = storefound::FromUtf8(gdal);
}

// The geotransform's corners (a rotated grid by the bounds of its four
// corners); a dataset without one is laid out in cells from (0, 0), as GDAL
// reports it.
void ReadGrid(GDALDatasetH dataset, RasterFacts& facts)
{
    double gt[6] = {0, 1, 0, 0, 0, 1};
    if (GDALGetGeoTransform(dataset, gt) != CE_None) {
        gt[0] = 0;
        gt[1] = 1;
        gt[2] = 0;
        gt[3] = 0;
        gt[4] = 0;
        gt[5] = 1;
    }
    const double w = facts.width;
    const double h = facts.height;
    const double xs[] = {gt[0], gt[0] + gt[1] * w, gt[0] + gt[2] * h, gt[0] + gt[1] * w + gt[2] * h};
    const double ys[] = {gt[3], gt[3] + gt[4] * w, gt[3] + gt[5] * h, gt[3] + gt[4] * w + gt[5] * h};
    facts.xMin = *std::min_element(std::begin(xs), std::end(xs));
    facts.xMax = *std::max_element(std::begin(xs), std::end(xs));
    facts.yMin = *std::min_element(std::begin(ys), std::end(ys));
    facts.yMax = *std::max_element(std::begin(ys), std::end(ys));
    facts.cellWidth = std::hypot(gt[1], gt[4]);
    facts.cellHeight = std::hypot(gt[2], gt[5]);
}

class Raster final : public platform::PlatformObject<IRaster, IGeoDataset, IRasterProperties, IRasterCompression> {
public:
    explicit Raster(RasterFacts facts) : facts_(std::move(facts)) {}

    // IRaster
    HRESULT get_Width(LONG* columns) override { return HandOut(facts_.width, columns); }
    HRESULT get_Height(LONG* rows) override { return HandOut(facts_.height, rows); }
    HRESULT get_BandCount(LONG* bands) override { return HandOut(facts_.bands, bands); }
    HRESULT get_Path(BSTR* path) override { return CopyToBstr(facts_.path, path); }
    HRESULT get_BandIsInteger(LONG index, VARIANT_BOOL* integer) override
    {
        RETURN_IF_NULL_OUT(integer);
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= facts_.integerBands.size());
        *integer = facts_.integerBands[static_cast<std::size_t>(index)] ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_AttributeColumnCount(LONG* count) override
    {
        return HandOut(static_cast<LONG>(facts_.attributeColumns.size()), count);
    }
    HRESULT get_AttributeColumn(LONG index, BSTR* name, LONG* fieldType) override
    {
        CLEAR_OUT_OR_RETURN(name);
        RETURN_IF_NULL_OUT(fieldType);
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= facts_.attributeColumns.size());
        const auto& column = facts_.attributeColumns[static_cast<std::size_t>(index)];
        *fieldType = column.fieldType;
        return CopyToBstr(column.name, name);
    }
    HRESULT get_AttributeRowCount(LONG* rows) override { return HandOut(facts_.attributeRows, rows); }
    HRESULT get_CompressionType(BSTR* type) override { return CopyToBstr(facts_.compression, type); }

    // IGeoDataset and IRasterProperties: a new envelope each time, so that a
    // caller's changes stay its own.
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        return SpatialReference().copy_to(spatialReference);
    }
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        ComPtr<IEnvelope> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Envelope, made));
        RETURN_IF_FAILED(made->PutCoords(facts_.xMin, facts_.yMin, facts_.xMax, facts_.yMax));
        RETURN_IF_FAILED(made->putref_SpatialReference(SpatialReference().get()));
        *extent = made.detach();
        return S_OK;
    }
    HRESULT get_MeanCellSize(IPnt** cellSize) override
    {
        CLEAR_OUT_OR_RETURN(cellSize);
        ComPtr<IPnt> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Point, made));
        RETURN_IF_FAILED(made->PutCoords(facts_.cellWidth, facts_.cellHeight));
        *cellSize = made.detach();
        return S_OK;
    }

private:
    ~Raster() override = default;

    static HRESULT HandOut(LONG value, LONG* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = value;
        return S_OK;
    }

    // The dataset's spatial reference, read from the file once, when first
    // asked for; none when the dataset has none or no longer opens.
    ComPtr<ISpatialReference> SpatialReference()
    {
        std::call_once(spatialReferenceRead_, [&] {
            (void)kavo::Boundary([&] {
                storefound::EnsureGdal();
                const OpenDataset opened(facts_);
                if (opened.dataset)
                    spatialReference_ = SpatialReferenceOf(opened.dataset);
                return S_OK;
            });
        });
        return spatialReference_;
    }

    RasterFacts facts_;
    std::once_flag spatialReferenceRead_;
    ComPtr<ISpatialReference> spatialReference_;
};

} // namespace

HRESULT OpenRaster(std::wstring_view path, IRaster** raster)
{
    CLEAR_OUT_OR_RETURN(raster);
    return kavo::Boundary([&]() -> HRESULT {
        std::string utf8;
        RETURN_IF_FAILED(storefound::LocalPath(path, utf8));
        // A file, or a folder for the grids kept as one, with no pipe or
        // device among the files GDAL reads with it, which it would wait on.
        RasterFacts facts;
        facts.path = std::wstring(path);
        facts.localPath = utf8;
        if (FAILED(storefound::CheckDataset(utf8, false, facts.siblings))) {
            RETURN_HR_IF(GRIDFOUND_E_NOT_RASTER, FAILED(storefound::CheckDataset(utf8, true)));
            facts.folder = true;
        }
        storefound::EnsureGdal();
        const OpenDataset opened(facts);
        GDALDatasetH dataset = opened.dataset;
        RETURN_HR_IF_NULL(GRIDFOUND_E_NOT_RASTER, dataset);
        facts.width = GDALGetRasterXSize(dataset);
        facts.height = GDALGetRasterYSize(dataset);
        facts.bands = GDALGetRasterCount(dataset);
        RETURN_HR_IF(GRIDFOUND_E_NOT_RASTER,
                     facts.width <= 0 || facts.height <= 0 || facts.bands <= 0 || facts.bands > kMaxRasterBands);
        facts.integerBands.reserve(static_cast<std::size_t>(facts.bands));
        for (int i = 1; i <= facts.bands; ++i) {
            GDALRasterBandH band = GDALGetRasterBand(dataset, i);
            facts.integerBands.push_back(band && IsIntegerType(GDALGetRasterDataType(band)));
        }
        RETURN_IF_FAILED(ReadAttributeTable(dataset, facts));
        ReadGrid(dataset, facts);
        ReadCompression(dataset, facts);
        const auto made = ComPtr<Raster>::attach(new Raster(std::move(facts)));
        *raster = made.get();
        (*raster)->AddRef();
        return S_OK;
    });
}

} // namespace gridfound
