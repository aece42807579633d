/*
 * Collects what the application host and the registered function factories have to offer. Each
 * probe clears its out-argument first and fills it only once it has a result, so an early return
 * hands out null.
 */
#include "values/GPType.h"

#include "elemfound/GPName.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPFunctionFactory.h"
#include "veltraxis/EnumInterfaces.h"

namespace kavo {

HRESULT GPTest::QueryHostItem(IUnknown** item)
{
    CLEAR_OUT_OR_RETURN(item);
    ComPtr<IAppHostFactory> factory;
    ComPtr<IUnknown> host;
    // A host that cannot be created or reached ends the probe here with the item still null.
    if (FAILED(OxCreateInstance(CLSID_AppHostFactory, factory)) || FAILED(factory->GetAppHost(host.put())))
        return S_OK;
    if (auto appHost = QueryAs<IGPAppHost>(host.get())) {
        if (FAILED(appHost->GetHostItem(item)))
            *item = nullptr;
    }
    return S_OK;
}

HRESULT GPTest::CollectCategoryItems(IArray** items)
{
    CLEAR_OUT_OR_RETURN(items);
    ComPtr<IArray> collected;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, collected));
    CategoryMgr factories(CATID_GPFunctionFactories);
    ComPtr<IGPFunctionFactory> factory;
    HRESULT next = S_OK;
    // The loop ends on the first status other than S_OK; the check after it returns a failure and
    // lets a success code through as the normal end.
    while ((next = factories.CreateNext(factory)) == S_OK) {
        ComPtr<IEnumGPName> names;
        RETURN_IF_FAILED(factory->GetFunctionNames(names.put()));
        if (!names)
            continue;
        names->Reset();
        ComPtr<IGPName> name;
        while (names->Next(name.put()) == S_OK)
            RETURN_IF_FAILED(collected->Add(name.get()));
    }
    RETURN_IF_FAILED(next);
    LONG count = 0;
    RETURN_IF_FAILED(collected->get_Count(&count));
    if (count > 0)
        *items = collected.detach();
    return S_OK;
}

} // namespace kavo
