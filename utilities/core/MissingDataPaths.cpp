// The set of catalog paths recorded as missing and the flag that tells map
// updates to skip map objects whose data is missing. Both live on the main
// document-model thread's object; the objects of other threads carry every
// call there and wait for it. Data added to the open map goes the same way,
// since only the main thread's object talks to the document service.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/PropertySet.h"
#include "toolrunner/StandardizeCatalogPath.h"
#include "utilities/core/MainThreadCalls.h"

namespace kavo {
namespace {

constexpr LONG kDocumentServiceKind = 2;
constexpr LONG kProjectServiceKind = 3;

// A BSTR's copy that keeps every unit (and null as null), so it can cross
// to the main thread.
BString Carried(BSTR text) { return text ? BString(text, SysStringLen(text)) : BString(); }

// The key a path is kept and looked up under: its standard absolute form.
HRESULT StandardKey(const wchar_t* path, std::wstring& key)
{
    BString text(path);
    BString standard;
    RETURN_IF_FAILED(GeoprocessingUtil::StandardizeCatalogPath(text.get(), standard.put(), true));
    key = standard.str();
    return S_OK;
}

} // namespace

HRESULT GPUtilities::AddNonExistDataPathname(const wchar_t* path)
{
    RETURN_HR_IF(S_FALSE, !facts_.desktopEdition);
    RETURN_HR_IF(E_POINTER, !path);
    return Boundary([&]() -> HRESULT {
        if (!facts_.mainThread) {
            BString copied(path);
            return OnMainThread([&copied](IGPUtilitiesImpl* main) {
                return main->AddNonExistDataPathname(copied.c_str());
            });
        }
        std::wstring key;
        RETURN_IF_FAILED(StandardKey(path, key));
        state_.missingDataPaths.insert(std::move(key));
        return S_OK;
    });
}

HRESULT GPUtilities::CheckNonExistDataPathname(const wchar_t* path, VARIANT_BOOL* missing)
{
    RETURN_HR_IF(E_POINTER, !missing);
    *missing = VARIANT_FALSE;
    RETURN_HR_IF(S_FALSE, !facts_.desktopEdition);
    // No path was ever recorded under no path.
    RETURN_HR_IF(S_OK, !path);
    return Boundary([&]() -> HRESULT {
        if (!facts_.mainThread) {
            BString copied(path);
            VARIANT_BOOL found = VARIANT_FALSE;
            const HRESULT hr = OnMainThread([&copied, &found](IGPUtilitiesImpl* main) {
                return main->CheckNonExistDataPathname(copied.c_str(), &found);
            });
            *missing = found;
            return hr;
        }
        std::wstring key;
        RETURN_IF_FAILED(StandardKey(path, key));
        *missing = state_.missingDataPaths.contains(key) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT GPUtilities::ClearNonExistDataPathname()
{
    RETURN_HR_IF(S_FALSE, !facts_.desktopEdition);
    if (facts_.mainThread) {
        state_.missingDataPaths.clear();
        return S_OK;
    }
    return Boundary([] { return OnMainThread([](IGPUtilitiesImpl* main) { return main->ClearNonExistDataPathname(); }); });
}

HRESULT GPUtilities::SetSkipMapObjNonExistData(VARIANT_BOOL skip)
{
    RETURN_HR_IF(S_FALSE, !facts_.desktopEdition);
    settings_.skipMapUpdateOfMissingData = skip;
    // The main thread's copy is the one that counts; what it answers does
    // not change this call's.
    if (!facts_.mainThread)
        (void)Boundary(
            [skip] { return OnMainThread([skip](IGPUtilitiesImpl* main) { return main->SetSkipMapObjNonExistData(skip); }); });
    return S_OK;
}

HRESULT GPUtilities::GetSkipMapObjNonExistData(VARIANT_BOOL* skip)
{
    RETURN_HR_IF(E_POINTER, !skip);
    *skip = VARIANT_FALSE;
    RETURN_HR_IF(S_FALSE, !facts_.desktopEdition);
    HRESULT hr = S_OK;
    if (!facts_.mainThread) {
        VARIANT_BOOL current = settings_.skipMapUpdateOfMissingData;
        hr = Boundary([&current] {
            return OnMainThread([&current](IGPUtilitiesImpl* main) { return main->GetSkipMapObjNonExistData(&current); });
        });
        if (SUCCEEDED(hr))
            settings_.skipMapUpdateOfMissingData = current;
    }
    *skip = settings_.skipMapUpdateOfMissingData;
    return hr;
}

HRESULT GPUtilities::AddDataToMapEx(BSTR path, BSTR name, LONG option, IPropertySet* properties, BSTR* result)
{
    CLEAR_OUT_OR_RETURN(result);
    return Boundary([&]() -> HRESULT {
        if (!facts_.mainThread) {
            BString copiedPath = Carried(path);
            BString copiedName = Carried(name);
            BString added;
            const HRESULT hr = OnMainThread([&](IGPUtilitiesImpl* main) {
                return main->AddDataToMapEx(copiedPath.get(), copiedName.get(), option, properties, added.put());
            });
            *result = added.detach();
            return hr;
        }

        // The caller's options go onto the project service's add-data
        // settings, in their order.
        ComPtr<IPropertySet> settings;
        LONG count = 0;
        if (properties && SUCCEEDED(properties->get_Count(&count)) && count > 0) {
            ComPtr<IUnknown> project;
            if (SUCCEEDED(GetService(kProjectServiceKind, project.put())))
                if (auto service = project.query<IGPProjectService>();
                    service && SUCCEEDED(service->GetAddDataSettings(settings.put())) && settings)
                    (void)CopyPropertySetItems(properties, settings.get());
        }

        ComPtr<IUnknown> document;
        RETURN_HR_IF(E_FAIL, FAILED(GetService(kDocumentServiceKind, document.put())));
        auto service = document.query<IGPDocumentService>();
        RETURN_HR_IF(E_FAIL, !service);

        BString contextPath(options_.contextPath.view());
        MapInsertionRecord record;
        record.repositoryId = state_.repositoryId;
        record.contextPath = contextPath.get();
        record.group = name;
        record.position = option;
        record.settings = settings.get();
        // The record lends the settings object for the call only: this
        // reference goes when the call returns, and a service that keeps the
        // object takes its own.
        return service->AddToMap(&record, path, result);
    });
}

} // namespace kavo
