// Forms of paths and the datasets behind data layers and elements: the
// long-name form a data element is made from, the dataset a data layer
// shows, the raster dataset of an element, and whether a data type is a
// raster layer type.
#include "utilities/core/GPUtilities.h"

#include "cloudlink/RasterServiceInfo.h"
#include "com/errors.h"
#include "com/files.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "gridfound/RasterCompression.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "storefound/ITable.h"
#include "toolrunner/LayerConnections.h"
#include "toolrunner/ParseCatalogPath.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/ILayerKinds.h"
#include "veltraxis/RasterLayerInterfaces.h"
#include "viewfound/LayerKindFaces.h"

namespace kavo {
namespace {

// Names that stand for no dataset (a workspace's own name).
constexpr IID kNameOfNoDataset = MakeGuid("{C833C1F6-90B8-11D3-9F7B-00C04F6BC886}");

// The folder part with a separator at its end dropped, unless a ":" (a
// drive root such as "C:\") stands before it.
std::wstring WithoutTrailingSeparator(std::wstring folder)
{
    std::size_t separator = folder.rfind(L'/');
    if (separator == std::wstring::npos)
        separator = folder.rfind(L'\\');
    // Only a separator that is the last character is dropped. In "C:\data\" it stands at 7 of 8
    // characters and goes, giving "C:\data"; in "C:\" a colon stands before it and it stays, since
    // "C:" alone means the drive's current folder. The test for above 0 keeps a lone separator and
    // guards the index below.
    if (separator != std::wstring::npos && separator + 1 == folder.size() && separator > 0 &&
        folder[separator - 1] != L':')
        folder.pop_back();
    return folder;
}

} // namespace

// Each step only replaces the result when it succeeds, so a path that cannot be lengthened or
// looked up comes back as it was given, with S_OK. The steps run in order: long names, then the
// elevation layer, then the spaces, each working on the result of the one before.
HRESULT GPUtilities::GetLongPathForm(std::wstring_view path, LONG mode, BSTR* form)
{
    CLEAR_OUT_OR_RETURN(form);
    return Boundary([&]() -> HRESULT {
        std::wstring result(path);
        if (!result.empty() && !result.starts_with(L"\\\\") && !result.starts_with(L"//")) {
            const GPCatalogPath parts(result);
            // Mode 1 lengthens the folder alone and puts the file part back afterwards, so the
            // last part need not exist on disk. In other modes the whole path has to exist to be
            // converted.
            std::wstring folder = mode == 1 ? parts.GetPath(false) : result;
            if (!folder.empty() && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
                folder = WithoutTrailingSeparator(std::move(folder));
                BString longForm;
                if (OxConvertShort2LongNames(folder.c_str(), longForm.put())) {
                    if (mode == 1) {
                        GPCatalogPath joined(longForm.view());
                        joined.AppendFile(parts.GetFile());
                        result = joined.str();
                    } else {
                        result = std::wstring(longForm.view());
                    }
                }
            }
        }
        // The catalog path of an elevation surface's source layer.
        BString asked(result);
        ComPtr<IGPElevationSurfaceLayer> surface;
        if (SUCCEEDED(GetElevationSourceLayers(asked.get(), surface.put())) && surface) {
            ComPtr<IDataElement> element;
            BString catalogPath;
            if (auto layer = QueryAs<IGPLayer>(surface.get());
                layer && SUCCEEDED(layer->get_DataElement(element.put())) && element &&
                SUCCEEDED(element->get_CatalogPath(catalogPath.put())))
                result = std::wstring(catalogPath.view());
        }
        // Runs last, so it also applies to a catalog path that came from the elevation layer.
        if (mode == 1)
            result = GeoprocessingUtil::RemoveUnwatedSpaces(result);
        *form = BString(result).detach();
        return S_OK;
    });
}

// S_OK does not promise a dataset: a null layer, or a name that stands for none, succeeds with a
// null pointer. Callers have to test both. A raster layer is tried by its image service first, and
// other layers by their dataset's name.
HRESULT GPUtilities::GetDatasetOfDataLayer(IUnknown* layer, IDataset** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    if (!layer)
        return S_OK;
    // A raster layer's raster that holds an image service's data.
    if (auto rasterLayer = QueryAs<ICIMRasterLayer>(layer)) {
        ComPtr<IUnknown> raster;
        ComPtr<IUnknown> source;
        if (SUCCEEDED(rasterLayer->get_Raster(raster.put())))
            if (auto holder = QueryAs<IImageServiceInfoSource>(raster.get()))
                (void)holder->get_InfoSource(source.put());
        // Once a source is found its answer is final, even a failure to give IDataset; the name is
        // tried only when there is no source.
        if (source)
            return source->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
    }
    ComPtr<IName> name;
    const HRESULT named = GeoprocessingUtil::GetDataLayerDatasetName(layer, name.put());
    if (!name)
        return named;
    if (AnswersInterface(name.get(), kNameOfNoDataset))
        return S_OK;
    ComPtr<IUnknown> opened;
    (void)name->Open(opened.put());
    // When the name does not open, the caller gets the result of the name lookup, not the error
    // from Open.
    if (!opened)
        return named;
    return opened->QueryInterface(IDataset::iid, reinterpret_cast<void**>(dataset));
}

HRESULT GPUtilities::GetRasterDatasetOfDataElement(IDataElement* element, IRasterDataset** raster)
{
    CLEAR_OUT_OR_RETURN(raster);
    RETURN_HR_IF_NULL(E_INVALIDARG, element);
    ComPtr<IName> fullName;
    // The element's own full name is tried first. If the element has none, or it does not open,
    // control falls through to the catalog path below.
    if (auto impl = QueryAs<IDataElementImpl>(element); impl && SUCCEEDED(impl->get_FullName(fullName.put())) && fullName) {
        ComPtr<IUnknown> opened;
        if (fullName->Open(opened.put()) == S_OK && opened) {
            (void)SetWorkspaceVersioningParameters(opened.get());
            return opened->QueryInterface(IRasterCompression::iid, reinterpret_cast<void**>(raster));
        }
    }
    BString catalogPath;
    RETURN_IF_FAILED(element->get_CatalogPath(catalogPath.put()));
    return MakeRasterDataElement(catalogPath.get(), raster);
}

// A composite counts as a raster layer type as soon as one member does, at whatever depth: a
// composite of a table type and a raster layer type gives true. An empty one gives false.
bool GPUtilities::IsRasterLayerDataType(IGPDataType* type)
{
    if (!type)
        return false;
    if (auto composite = QueryAs<IGPCompositeDataType>(type)) {
        LONG count = 0;
        if (FAILED(composite->get_Count(&count)))
            return false;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPDataType> member;
            // A member that cannot be fetched is passed over and the search goes on with the next.
            if (SUCCEEDED(composite->get_DataType(i, member.put())) && IsRasterLayerDataType(member.get()))
                return true;
        }
        // The composite itself is not asked for IGPRasterLayerType; only its members decide.
        return false;
    }
    return static_cast<bool>(QueryAs<IGPRasterLayerType>(type));
}

} // namespace kavo
