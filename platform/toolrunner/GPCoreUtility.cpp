// The support object as a platform class. It makes messages, gives the
// cell sizes and extents of rasters and geographic datasets, tells raster
// data elements, opens rasters named by text, hands out a raster layer's
// attribute table and names the temporary workspace; the other services answer E_NOTIMPL until the callers
// that need them arrive.
#include "toolrunner/GPCoreUtility.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPValue.h"
#include "elemfound/RasterElements.h"
#include "elemfound/RasterKinds.h"
#include "gridfound/RasterProperties.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "gridscope/GeoUtil.h"
#include "oxbase/BString.h"
#include "oxbase/KavoOSDir.h"
#include "oxbase/OxCreateInstance.h"
#include "elemfound/GPLayer.h"
#include "toolrunner/GPMessage.h"

namespace {

class GPCoreUtility final : public platform::PlatformObject<IGPCoreUtility> {
public:
    // Raster dataset, raster band and mosaic dataset elements may stand
    // behind a raster layer.
    HRESULT IsRasterDataset(IUnknown* geoDataset, VARIANT_BOOL* isRaster) override
    {
        RETURN_IF_NULL_OUT(isRaster);
        const bool raster = QueryAs<IDERasterDataset>(geoDataset) || QueryAs<IDERasterBand>(geoDataset) ||
                            QueryAs<IDEMosaicDataset>(geoDataset);
        *isRaster = raster ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The attribute table element of a raster layer's data element; none
    // without one.
    HRESULT GetTableDataElement(IGPValue* value, IUnknown** table) override
    {
        CLEAR_OUT_OR_RETURN(table);
        auto layer = QueryAs<IGPLayer>(value);
        ComPtr<IDataElement> element;
        if (!layer || FAILED(layer->get_DataElement(element.put())) || !element)
            return S_OK;
        ComPtr<IDataElement> attributes;
        RETURN_IF_FAILED(elemfound::AttributeTableOf(element.get(), attributes.put()));
        return attributes ? QueryTo<IUnknown>(attributes, table) : S_OK;
    }
    // The width of the cells of an object with raster properties.
    HRESULT GetCellSize(IUnknown* geoDataset, LONG, LONG, IUnknown*, double* cellSize) override
    {
        return GEOUTIL_GetRasterDataCellSize(geoDataset, 1, nullptr, cellSize, nullptr);
    }

    // The extent of an object with raster properties, a geodataset or a
    // geographic dataset data element, in that order of asking.
    HRESULT GetExtentOfObject(IUnknown* object, LONG, IUnknown** envelope) override
    {
        CLEAR_OUT_OR_RETURN(envelope);
        ComPtr<IEnvelope> extent;
        if (auto properties = QueryAs<IRasterProperties>(object))
            RETURN_IF_FAILED(properties->get_Extent(extent.put()));
        else if (auto dataset = QueryAs<IGeoDataset>(object))
            RETURN_IF_FAILED(dataset->get_Extent(extent.put()));
        else if (auto element = QueryAs<IDEGeoDataset>(object))
            RETURN_IF_FAILED(element->get_Extent(extent.put()));
        else
            return E_NOINTERFACE;
        RETURN_HR_IF_NULL(E_FAIL, extent);
        *envelope = extent.detach();
        return S_OK;
    }

    // An error message (type 100) that the value is not valid; S_OK.
    HRESULT MakeInvalidValueMessage(IGPValue*, IGPMessage** message) override
    {
        CLEAR_OUT_OR_RETURN(message);
        ComPtr<IGPMessage> made;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
        RETURN_IF_FAILED(made->put_Type(GPMessageTypeError));
        RETURN_IF_FAILED(made->put_Description(BString(L"The value is not valid.").get()));
        *message = made.detach();
        return S_OK;
    }
    // The layer's name string opened as a raster path becomes its data
    // element; a name GDAL does not open is kept as it is (S_FALSE). The
    // message reports no problem either way.
    HRESULT SetValueFromText(IGPValue* value, IGPMessage** message) override
    {
        CLEAR_OUT_OR_RETURN(message);
        auto layer = QueryAs<IGPLayer>(value);
        RETURN_HR_IF_NULL(E_INVALIDARG, layer);
        BString name;
        RETURN_IF_FAILED(layer->get_NameString(name.put()));
        ComPtr<IDataElement> element;
        const bool opened = !name.empty() && SUCCEEDED(elemfound::CreateRasterElement(name.view(), element.put()));
        if (opened)
            RETURN_IF_FAILED(layer->putref_DataElement(element.get()));
        RETURN_IF_FAILED(MakeDomainMessage(S_OK, 0, message));
        return opened ? S_OK : S_FALSE;
    }
    HRESULT GetTemporaryWorkspacePath(BSTR* path) override
    {
        CLEAR_OUT_OR_RETURN(path);
        std::wstring folder;
        RETURN_IF_FAILED(KavoOSDir::GetTempPathW(folder));
        return kavo::Boundary([&] { return BString(folder).copy_to(path); });
    }
    // The platform here knows no layers or datasets by name: nothing is
    // named (S_FALSE and a null object).
    HRESULT ResolveName(BSTR, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return S_FALSE;
    }
    // The raster dataset element of a raster path; none (S_FALSE) for a
    // text GDAL does not open as a raster.
    HRESULT DataElementFromText(BSTR text, IUnknown** dataElement) override
    {
        CLEAR_OUT_OR_RETURN(dataElement);
        ComPtr<IDataElement> element;
        if (SysStringLen(text) == 0 || FAILED(elemfound::CreateRasterElement(BstrView(text), element.put())))
            return S_FALSE;
        return QueryTo<IUnknown>(element, dataElement);
    }

    HRESULT MakeDomainMessage(HRESULT status, LONG code, IGPMessage** message) override
    {
        CLEAR_OUT_OR_RETURN(message);
        ComPtr<IGPMessage> made;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
        HRESULT answer = status;
        if (FAILED(status) && code != 0) {
            auto numbered = made.query<IGPMessageCode>();
            RETURN_HR_IF_NULL(E_FAIL, numbered);
            RETURN_IF_FAILED(numbered->SetCode(GPMessageTypeError, code));
            answer = S_FALSE;
        } else if (FAILED(status)) {
            RETURN_IF_FAILED(made->put_Type(GPMessageTypeError));
        }
        *message = made.detach();
        return answer;
    }

private:
    ~GPCoreUtility() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPCoreUtility, &platform::CreatePlatformObject<GPCoreUtility>));

} // namespace
