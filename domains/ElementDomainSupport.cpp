/*
 * Creates the helper objects used by domains over data elements, reads an element's children,
 * refreshes an element and builds a browse filter. The header's templates rest on these functions:
 * PassingChildren reads through ChildrenOf and collects into an array from NewPlatformArray, while
 * SyncDataElementWith passes configured options from NewRetrievalOptions to SyncDataElement. The
 * creating functions clear their out pointer first, so a failed creation does not leave an earlier
 * object in it.
 */
#include "domains/ElementDomainSupport.h"

#include "catalogui/GxDomainFilter.h"
#include "domains/BrowseFilters.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/InfoNameConverter.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/EnumNameConverter.h"
#include "toolrunner/GPDomain.h"
#include "veltraxis/IGPUtilities.h"

namespace kavo {

HRESULT ChildrenOf(IUnknown* element, ComPtr<IArray>& children) noexcept
{
    children.reset();
    auto dataElement = QueryAs<IDataElement>(element);
    // S_OK with children still null is a normal answer, so callers must test the pointer as well
    // as the status, as PassingChildren does.
    if (!dataElement)
        return S_OK;
    return dataElement->get_Children(children.put());
}

HRESULT NewInfoNameConverter(ComPtr<IInfoNameConverter>& converter) noexcept
{
    converter.reset();
    RETURN_IF_FAILED(OxCreateInstance(CLSID_InfoNameConverter, converter));
    // Covers a creation that reports success without giving an object; a failed one has already
    // returned its own status.
    RETURN_HR_IF_NULL(E_FAIL, converter);
    return S_OK;
}

HRESULT NewEnumNameConverter(ComPtr<IEnumNameConverter>& converter) noexcept
{
    converter.reset();
    RETURN_IF_FAILED(OxCreateInstance(CLSID_EnumNameConverter, converter));
    RETURN_HR_IF_NULL(E_FAIL, converter);
    return S_OK;
}

HRESULT NewPlatformArray(ComPtr<IArray>& array) noexcept
{
    array.reset();
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, array));
    RETURN_HR_IF_NULL(E_FAIL, array);
    return S_OK;
}

HRESULT NewRetrievalOptions(ComPtr<IDERetrievalOptions>& options) noexcept
{
    options.reset();
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DERetrievalOptions, options));
    RETURN_HR_IF_NULL(E_FAIL, options);
    return S_OK;
}

HRESULT SyncDataElement(IDataElement* element, IDERetrievalOptions* options) noexcept
{
    ComPtr<IGPUtilities4> utilities;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, utilities));
    RETURN_HR_IF_NULL(E_FAIL, utilities);
    utilities->SyncDataElement(element, options);
    return S_OK;
}

HRESULT HandOutDomainFilter(REFCLSID typeClass, IGPDomain* containers, IGPDomain* objects, IArray** filters) noexcept
{
    CLEAR_OUT_OR_RETURN(filters);
    ComPtr<IGxDomainFilter> filter;
    if (FAILED(OxCreateInstance(CLSID_GxDomainFilter, filter)) || !filter)
        return S_OK;
    ComPtr<IGPDataType> type;
    // The name is optional: when the type or its display name cannot be had, the filter goes out
    // without one. A failing setter does end the call, with *filters still null.
    if (SUCCEEDED(OxCreateInstance(typeClass, type)) && type) {
        BString name;
        if (SUCCEEDED(type->get_DisplayName(name.put()))) {
            RETURN_IF_FAILED(filter->put_Name(name.get()));
            RETURN_IF_FAILED(filter->put_Description(name.get()));
        }
    }
    if (containers)
        RETURN_IF_FAILED(filter->putref_ContainerDomain(containers));
    RETURN_IF_FAILED(filter->putref_ObjectDomain(objects));
    return HandOutFilterObject(filter.get(), filters);
}

} // namespace kavo
