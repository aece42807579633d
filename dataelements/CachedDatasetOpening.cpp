// The dataset behind a catalog path or a data element, answered from the
// thread's opened-dataset cache when it holds a fitting one, else opened
// through the path's name and put into that cache.
#include "dataelements/DEUtilities.h"

#include "cloudlink/RasterServiceInfo.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/ElementTypes.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "gridfound/RasterCompression.h"
#include "gridscope/GeoUtil.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "toolrunner/ParseCatalogPath.h"
#include "veltraxis/IGPFeatureRecordSet.h"
#include "veltraxis/IGPRecordSet.h"

#include <string>

namespace kavo {
namespace {

// Opening a data element searches its catalog path for this text ignoring case, and hands
// everything from the match to the end to the coverage connection.
constexpr std::wstring_view kCoverageMarker = L"<WCS_GDAL><ServiceURL>";

// The data type of an element; null when it tells none.
ComPtr<IGPDataType> DataTypeOf(IDataElement* element)
{
    ComPtr<IGPDataType> type;
    // A failed call may still have touched the pointer, so it is reset and callers have null as
    // the one sign of no type.
    if (const auto value = QueryAs<IGPValue>(element); !value || FAILED(value->get_DataType(type.put())))
        type = nullptr;
    return type;
}

// A new data type of the class; null when it cannot be made.
ComPtr<IGPDataType> NewDataType(const CLSID& clsid)
{
    ComPtr<IGPDataType> type;
    if (FAILED(OxCreateInstance(clsid, type)))
        type = nullptr;
    return type;
}

} // namespace

// Tries the cheap answers first: the cache, then layer files, then the missing-file check, and
// only then makes a name and opens it. An empty path gives S_FALSE with a null dataset, so a
// success code alone does not mean that a dataset came back.
HRESULT DEUtilities::OpenDatasetFromPathCached(BSTR path, IGPDataType* type, IDataset** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    const std::wstring_view text = BstrView(path);
    if (text.empty())
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        const ComPtr<IGPDataType> heldType(type);
        const std::wstring given(text);
        if (FindInOpenedDatasetCache(given, type, dataset))
            return S_OK;

        const std::wstring extension = GPCatalogPath(text).GetExtension(false);
        // A layer file is opened straight from its path, without a name, and is cached under the
        // path as given.
        if (EqualsNoCase(extension, L"lyr") || EqualsNoCase(extension, L"lyrx")) {
            ComPtr<IDataset> opened;
            RETURN_IF_FAILED(OpenDatasetFromPath(path, opened.put()));
            const HRESULT status = QueryTo<IDataset>(opened, dataset);
            // The query can fail and leave the out pointer null; only a real dataset may enter the
            // cache.
            if (*dataset)
                AddToOpenedDatasetCache(given, *dataset);
            return status;
        }

        // A file-only type in a folder answers at once for a missing file.
        if (!revertParsing_) {
            ComPtr<IGPDataType> containerType;
            GetContainerPathAndType(text, containerType.put());
            if (Answers(containerType.get(), IDEContainerType::iid)) {
                // Both flags start as true, so a type for which the call sets neither is still
                // held to the file test. A directory at the path is answered like a missing file,
                // with S_FALSE and before any name is made.
                bool fileOnly = true, folder = true;
                GeoprocessingUtil::IsDEFileTypeOnly(type, fileOnly, folder);
                const FileSystemPath file(given);
                if ((fileOnly || folder) && (!file.Exists() || file.IsDirectory()))
                    return S_FALSE;
            }
        }

        ComPtr<IName> name;
        // The code is kept because a success without a name is passed on as it is: an S_FALSE from
        // here reaches the caller as S_FALSE.
        const HRESULT named = GetNameFromPath(path, type, name.put());
        RETURN_IF_FAILED(named);
        if (!name)
            return named;
        ComPtr<IUnknown> opened;
        // A failure is not returned at once, since an image service path still has the layer route
        // below to try.
        HRESULT status = name->Open(opened.put());
        if (SUCCEEDED(status))
            status = QueryTo<IDataset>(opened, dataset);

        // An image service whose name does not open directly is reached as
        // a raster of the service's layer.
        if (FAILED(status) && ContainsNoCase(text, L"/ImageServer")) {
            // Each step here must succeed, and InitFromName must give exactly S_OK. If one does
            // not, the failure of the direct open stays in status and is what the caller gets.
            ComPtr<IImageServiceLayerInit> layer;
            if (SUCCEEDED(OxCreateInstance(CLSID_ImageServiceLayer, layer)) && layer &&
                layer->InitFromName(name.get()) == S_OK)
                if (const auto info = layer.query<IImageServiceLayerInfo>()) {
                    ComPtr<IUnknown> raster, rasterDataset;
                    if (SUCCEEDED(info->get_ServiceInfo(raster.put())) && raster &&
                        SUCCEEDED(GEOUTIL_GetRasterDatasetFromRaster(raster.get(), rasterDataset.put(), 1))) {
                        // From here the layer route decides the result: its query status replaces
                        // the earlier failure, even when the raster dataset turns out to have no
                        // dataset face.
                        status = QueryTo<IDataset>(rasterDataset, dataset);
                        if (*dataset)
                            AddToOpenedDatasetCache(given, *dataset);
                        return status;
                    }
                }
        }

        if (*dataset) {
            // The cache key is the catalog path that the dataset name reports, when there is a
            // non-empty one, and otherwise the path as given.
            std::wstring key = given;
            if (const auto datasetName = name.query<IDatasetName>()) {
                BString catalogPath;
                if (SUCCEEDED(GetCatalogPathOfDatasetName(datasetName.get(), catalogPath.put())) && !catalogPath.empty())
                    key = catalogPath.str();
            }
            AddToOpenedDatasetCache(key, *dataset);
        }
        return status;
    });
}

// Goes from the cache to the element's own name and last to its catalog path, with the type
// adjusted so that the path can be opened as stored data.
HRESULT DEUtilities::OpenDatasetOfDataElement(IDataElement* element, IDataset** dataset)
{
    RETURN_HR_IF_NULL(E_POINTER, element);
    CLEAR_OUT_OR_RETURN(dataset);
    return Boundary([&]() -> HRESULT {
        BString path;
        // The result is not checked: a path that cannot be read stays empty, and the element can
        // then still be opened through its name.
        element->get_CatalogPath(path.put());
        const std::wstring given(path.view());
        if (FindInOpenedDatasetCache(given, DataTypeOf(element).get(), dataset))
            return S_OK;

        ComPtr<IName> name;
        if (SUCCEEDED(GetNameOfDataElement(element, name.put())) && name) {
            ComPtr<IUnknown> opened;
            // Once a name exists, a failure to open it is final; the path is tried only when there
            // is no name or the opened object is no dataset.
            RETURN_IF_FAILED(name->Open(opened.put()));
            // An open that succeeds without an object is reported as S_OK with a null dataset, so
            // callers have to test the pointer.
            if (!opened)
                return S_OK;
            if (const auto found = opened.query<IDataset>()) {
                AddToOpenedDatasetCache(given, found.get());
                *dataset = ComPtr<IDataset>(found).detach();
                return S_OK;
            }
        }

        // With neither a usable name nor a path there is nothing left to open from.
        RETURN_HR_IF(E_FAIL, given.empty());
        ComPtr<IGPDataType> type = DataTypeOf(element);
        // Record set types are swapped for the stored kind, feature class or table, before the
        // path is opened.
        if (Answers(type.get(), IGPFeatureRecordSetLayerType::iid)) {
            type = NewDataType(CLSID_DEFeatureClassType);
        } else if (Answers(type.get(), IGPRecordSetType::iid)) {
            type = NewDataType(CLSID_DETableType);
        } else if (const std::size_t at = FindNoCase(given, kCoverageMarker); at != std::wstring::npos) {
            ComPtr<IRasterCompression> coverage;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_WCSRaster, coverage)) || !coverage);
            // Only the part from the marker on is the connection text: in
            // "C:\d\<WCS_GDAL><ServiceURL>..." the marker is found at 5, and the "C:\d\" before it
            // is dropped.
            RETURN_HR_IF(E_FAIL, FAILED(coverage->ConnectCoverage(BString(given.substr(at)).get())));
            const HRESULT status = QueryTo<IDataset>(coverage, dataset);
            if (*dataset)
                AddToOpenedDatasetCache(given, *dataset);
            return status;
        }
        return OpenDatasetFromPathCached(path.get(), type.get(), dataset);
    });
}

} // namespace kavo
