// The support object as a platform class. It makes messages and gives the
// cell sizes and extents of rasters and geographic datasets; the other
// services answer E_NOTIMPL until the callers that need them arrive.
#include "toolrunner/GPCoreUtility.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/RasterProperties.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "gridscope/GeoUtil.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"

namespace {

class GPCoreUtility final : public platform::PlatformObject<IGPCoreUtility> {
public:
    HRESULT IsRasterDataset(IUnknown*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetTableDataElement(IGPValue*, IUnknown**) override { return E_NOTIMPL; }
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
    HRESULT SetValueFromText(IGPValue*, IGPMessage**) override { return E_NOTIMPL; }
    // The platform here knows no layers or datasets by name: nothing is
    // named (S_FALSE and a null object).
    HRESULT ResolveName(BSTR, IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        return S_FALSE;
    }
    HRESULT DataElementFromText(BSTR, IUnknown**) override { return E_NOTIMPL; }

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
