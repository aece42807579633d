/*
 * Lets one parameter type take both network dataset layers and addresses of network services.
 * Plain text and layer values are handed to a held layer type, while text that looks like a URL is
 * handled here: CreateValue turns it into a data element, and ValidateValue later takes the
 * address out of a value again and tests it against the service. An element made while its service
 * could not be reached is flagged as a service, and that flag is how the later validation
 * recognises it. The file filters of the held layer and string types are merged into one list.
 */
#include "layers/GPNetworkDatasetLayer.h"

#include "com/errors.h"
#include "com/files.h"
#include "elemfound/DataElement.h"
#include "elemfound/XmlConstants.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"
#include "elemfound/IGPDataTypeFactory.h"

namespace kavo {

namespace {

constexpr LONG kErrorType = 100;
constexpr LONG kNotAnAddress = 229;
constexpr LONG kNotAService = 2982;
constexpr LONG kServiceNotOpened = 2983;

// Looks only at the form of the text; nothing is contacted. A null text counts as no address, so
// callers send it down the layer path.
bool IsAddress(BSTR text) noexcept { return text && PathIsURLW(text); }

// Every filter of the type's open list into the list.
HRESULT AppendFilters(IUnknown* type, IArray& list)
{
    auto info = QueryAs<IGxFilterInfo>(type);
    if (!info)
        return S_OK;
    ComPtr<IArray> filters;
    // A type that cannot give its filters adds none and is no error, so the other type's filters
    // still reach the list. Once a list is in hand, a failure to read or add an element does end
    // the call.
    if (FAILED(info->get_OpenGxObjectFilters(filters.put())) || !filters)
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(filters->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> filter;
        RETURN_IF_FAILED(filters->get_Element(i, filter.put()));
        RETURN_IF_FAILED(list.Add(filter.get()));
    }
    return S_OK;
}

} // namespace

// --- network dataset layer -------------------------------------------------------------------

HRESULT GPNetworkDatasetLayer::SetAsText(BSTR text, IGPMessage** message)
{
    return SetLayerTextFromMapMember(*this, *this, IGPNetworkDatasetLayer::iid, utilities_, text, message);
}

// --- network data source type ----------------------------------------------------------------

GPNetworkDataSourceType::GPNetworkDataSourceType(IUnknown* outer) : Unknown(outer)
{
    descriptor_.name = L"GPNetworkDataSource";
    descriptor_.displayName = LoadResourceString(4842);
    descriptor_.helpFile = c_kavoDataTypeHelpfile;
    descriptor_.helpContext = 0;
    descriptor_.typeClass = CLSID_GPNetworkDataSourceType;
    descriptor_.factoryClass = CLSID_GPDataTypeFactory;
    // There is no HRESULT to return here, so a failed creation leaves the pointer null and the
    // methods that use it check it later.
    if (FAILED(OxCreateInstance(CLSID_GPNetworkDatasetLayerType, layerType_)))
        layerType_.reset();
    if (FAILED(OxCreateInstance(CLSID_GPStringType, stringType_)))
        stringType_.reset();
}

HRESULT GPNetworkDataSourceType::get_ControlCLSID(IUID** clsid)
{
    CLEAR_OUT_OR_RETURN(clsid);
    RETURN_HR_IF_NULL(E_UNEXPECTED, layerType_);
    return layerType_->get_ControlCLSID(clsid);
}

// A failed connection does not fail the call: the value is still made, so that ValidateValue can
// report the trouble as a message instead of the caller getting no value at all.
HRESULT GPNetworkDataSourceType::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    if (!IsAddress(text)) {
        RETURN_HR_IF_NULL(E_UNEXPECTED, layerType_);
        return layerType_->CreateValue(text, value);
    }
    ComPtr<IUnknown> element;
    ComPtr<INetworkSourceConnector> connector;
    RETURN_HR_IF(E_UNEXPECTED, FAILED(OxCreateInstance(CLSID_DENetworkDataset, element)) || !element);
    RETURN_HR_IF(E_UNEXPECTED, FAILED(OxCreateInstance(CLSID_NetworkSourceConnector, connector)) || !connector);
    ComPtr<IUnknown> connection;
    // On success the connector's own element replaces the blank one made above. Otherwise the
    // blank one is kept and flagged, because AddressOf takes an element for an address only when
    // IsService is set.
    if (SUCCEEDED(connector->Connect(text, 0, 0, nullptr, connection.put()))) {
        ComPtr<IDataElement> connected;
        RETURN_IF_FAILED(connector->GetDataElement(connection.get(), connected.put()));
        element = connected.query<IUnknown>();
    } else if (auto flag = QueryAs<IDENetworkServiceFlag>(element.get())) {
        RETURN_IF_FAILED(flag->put_IsService(VARIANT_TRUE));
    }
    auto data = QueryAs<IDataElement>(element.get());
    RETURN_HR_IF_NULL(E_UNEXPECTED, data);
    // Set last so that it applies to whichever element was chosen, and the path is the text as the
    // caller gave it.
    RETURN_IF_FAILED(data->put_CatalogPath(text));
    return QueryTo<IGPValue>(element, value);
}

HRESULT GPNetworkDataSourceType::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    const bool valid = other && (QueryAs<IGPNetworkDatasetLayerType>(other) || QueryAs<IGPStringType>(other));
    return MakeDataTypeErrorMessage(valid ? VARIANT_TRUE : VARIANT_FALSE, other, message);
}

// The flag is read only when the value is no string. A string is returned whatever it holds, even
// when it is no URL; ValidateAddress then answers with 229.
bool GPNetworkDataSourceType::AddressOf(IGPValue* value, BString& text)
{
    if (auto string = QueryAs<IGPString>(value))
        return SUCCEEDED(string->get_Value(text.put()));
    VARIANT_BOOL isService = VARIANT_FALSE;
    if (auto flag = QueryAs<IDENetworkServiceFlag>(value);
        flag && SUCCEEDED(flag->get_IsService(&isService)) && isService != VARIANT_FALSE)
        return SUCCEEDED(value->GetAsText(text.put()));
    return false;
}

// The tests run from cheap to costly and the first that fails sets the code: the form of the text,
// then the service check, then a real connection. A bad address is reported through the code,
// while a failed HRESULT means the test itself could not be carried out.
HRESULT GPNetworkDataSourceType::ValidateAddress(BSTR address, IGPMessageCode& code, bool& valid)
{
    valid = false;
    if (!IsAddress(address))
        return code.SetCodeWithArgument(kErrorType, kNotAnAddress, address);
    ComPtr<INetworkServiceCheck> check;
    RETURN_HR_IF(E_UNEXPECTED, FAILED(OxCreateInstance(CLSID_NetworkServiceCheck, check)) || !check);
    VARIANT_BOOL isService = VARIANT_FALSE;
    // A check that fails counts the same as one that answers no.
    if (FAILED(check->IsNetworkService(0, address, -1, &isService)) || isService == VARIANT_FALSE)
        return code.SetCodeWithArgument(kErrorType, kNotAService, address);
    ComPtr<INetworkSourceConnector> connector;
    RETURN_HR_IF(E_UNEXPECTED, FAILED(OxCreateInstance(CLSID_NetworkSourceConnector, connector)) || !connector);
    BString reason;
    ComPtr<IUnknown> connection;
    ComPtr<IDataElement> element;
    // The element is fetched only to prove that the service delivers one, and is dropped on
    // return. The message for a failure here carries the connector's reason, not the address.
    if (SUCCEEDED(connector->Connect(address, 0, 0, reason.put(), connection.put())) &&
        SUCCEEDED(connector->GetDataElement(connection.get(), element.put()))) {
        valid = true;
        return S_OK;
    }
    return code.SetCodeWithArgument(kErrorType, kServiceNotOpened, reason.get());
}

HRESULT GPNetworkDataSourceType::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    BString address;
    // The domain matters only on this path; an address is not tested against it.
    if (!AddressOf(value, address)) {
        RETURN_HR_IF_NULL(E_UNEXPECTED, layerType_);
        return layerType_->ValidateValue(value, domain, message);
    }
    ComPtr<IGPMessage> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    // The same object seen through another interface, so codes set through it show up in the
    // message handed out below.
    auto code = made.query<IGPMessageCode>();
    RETURN_HR_IF_NULL(E_FAIL, code);
    bool valid = false;
    RETURN_IF_FAILED(ValidateAddress(address.get(), *code, valid));
    *message = made.detach();
    return S_OK;
}

HRESULT GPNetworkDataSourceType::get_OpenGxObjectFilters(IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    ComPtr<IArray> list;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, list)) || !list)
        return S_OK;
    RETURN_IF_FAILED(AppendFilters(layerType_.get(), *list));
    RETURN_IF_FAILED(AppendFilters(stringType_.get(), *list));
    LONG count = 0;
    RETURN_IF_FAILED(list->get_Count(&count));
    // With no filters the caller gets S_OK and a null array, not an empty one. Layer filters come
    // before string filters, and no duplicates are removed here.
    if (count > 0)
        *filters = list.detach();
    return S_OK;
}

HRESULT GPNetworkDataSourceType::get_SaveGxObjectFilters(IArray** filters)
{
    return get_OpenGxObjectFilters(filters);
}

} // namespace kavo
