/*
 * Wraps small steps around COM objects: writing a property, creating a utilities object, copying
 * raster facts, reading browse options and flagging an element. Each helper that makes several
 * calls runs them in a fixed order and hands back the first failure it doesn't deliberately drop,
 * so work done before that point stays done. Nothing is kept between calls.
 */
#include "dataelements/parsers/ServiceParsing.h"

#include "com/bstr.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/ServiceElements.h"
#include "gridfound/RasterProperties.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/RasterWorkspace.h"
#include "veltraxis/IDEUtilities.h"

#include <algorithm>

namespace kavo {

HRESULT SetProperty(IPropertySet* properties, std::wstring_view name, const VARIANT& value)
{
    // The temporary key string lives until the end of the full expression, so it outlasts the call
    // that reads it.
    return properties->SetProperty(BString(name).get(), value);
}

HRESULT ThreadDEUtilities(ComPtr<IDEUtilitiesImpl>& utilities)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DEUtilities, utilities));
    // A creation that succeeds without giving an object becomes E_FAIL, so callers may use the
    // pointer after testing the status alone.
    return utilities ? S_OK : E_FAIL;
}

HRESULT CopyRasterInformation(IUnknown* info, IDEServiceRaster* element)
{
    LONG bands = 0;
    if (const auto collection = QueryAs<IRasterBandCollection>(info))
        (void)collection->get_Count(&bands);
    RETURN_IF_FAILED(element->put_BandCount(bands));
    // Failures of the information's getters are dropped, while a failure of the element's setters
    // ends the copy. Information without raster properties leaves the element's extent and spatial
    // reference untouched.
    if (const auto properties = QueryAs<IRasterProperties>(info)) {
        ComPtr<IUnknown> extent, spatialReference;
        (void)properties->get_InfoExtent(extent.put());
        (void)properties->get_InfoSpatialReference(spatialReference.put());
        RETURN_IF_FAILED(element->putref_RasterExtent(extent.get()));
        RETURN_IF_FAILED(element->putref_RasterSpatialReference(spatialReference.get()));
    }
    return S_OK;
}

HRESULT ReadBrowseOptions(IDEBrowseOptions* options, BrowseRequest& request)
{
    RETURN_HR_IF(E_POINTER, !options);
    // A failed read ends the chain, and the members after it keep the values they had.
    RETURN_IF_FAILED(options->get_ExpandLevel(&request.kind));
    RETURN_IF_FAILED(options->get_RetrieveFullProperties(&request.full));
    return options->get_RetrieveMetadata(&request.metadata);
}

HRESULT FlagElement(IDataElement* element, std::wstring_view path)
{
    // The path goes first; if it can't be set, none of the flags are written.
    RETURN_IF_FAILED(element->put_CatalogPath(BString(path).get()));
    RETURN_IF_FAILED(element->put_FullPropsRetrieved(VARIANT_TRUE));
    RETURN_IF_FAILED(element->put_MetadataRetrieved(VARIANT_FALSE));
    return element->put_ChildrenExpanded(VARIANT_TRUE);
}

std::wstring Replaced(std::wstring_view text, wchar_t from, wchar_t to)
{
    std::wstring result(text);
    std::replace(result.begin(), result.end(), from, to);
    return result;
}

} // namespace kavo
