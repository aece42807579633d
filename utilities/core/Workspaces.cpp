// Workspaces shared by the document-model threads, as far as built: the
// repository the host keeps on the object, and the extents of the items the
// workspace service lists for a key.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "com/safearray.h"
#include "docmodel/CIMRepository.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "recordwork/EditingServices.h"

namespace kavo {
namespace {

constexpr int kWorkspaceService = 4;

// The items of a listed array, locked while it is walked and destroyed at
// the end.
class ListedItems {
public:
    ListedItems() = default;
    ~ListedItems()
    {
        if (!array_)
            return;
        if (locked_)
            (void)SafeArrayUnlock(array_);
        (void)SafeArrayDestroy(array_);
    }
    ListedItems(const ListedItems&) = delete;
    ListedItems& operator=(const ListedItems&) = delete;

    SAFEARRAY** put() noexcept { return &array_; }
    bool empty() const noexcept { return !array_; }

    // Only a one-dimensional array of IUnknown is walked: E_INVALIDARG
    // otherwise, or the array's own error when its type cannot be read.
    HRESULT Lock()
    {
        VARTYPE type = VT_EMPTY;
        RETURN_IF_FAILED(SafeArrayGetVartype(array_, &type));
        RETURN_HR_IF(E_INVALIDARG, type != VT_UNKNOWN || SafeArrayGetDim(array_) != 1);
        RETURN_IF_FAILED(SafeArrayGetLBound(array_, 1, &lower_));
        RETURN_IF_FAILED(SafeArrayGetUBound(array_, 1, &upper_));
        RETURN_IF_FAILED(SafeArrayLock(array_));
        locked_ = true;
        return S_OK;
    }
    LONG lower() const noexcept { return lower_; }
    LONG upper() const noexcept { return upper_; }
    ComPtr<IUnknown> At(LONG index)
    {
        ComPtr<IUnknown> item;
        (void)SafeArrayGetElement(array_, &index, item.put());
        return item;
    }

private:
    SAFEARRAY* array_ = nullptr;
    bool locked_ = false;
    LONG lower_ = 0;
    LONG upper_ = -1;
};

} // namespace

HRESULT GPUtilities::SetVirtualRepository(IUnknown* repository, BSTR path)
{
    workspaces_.repository = QueryAs<ICIMRepository>(repository);
    return Boundary([&] {
        workspaces_.repositoryPath = BString(path ? path : L"");
        return S_OK;
    });
}

HRESULT GPUtilities::GetVirtualRepository(IUnknown** repository, BSTR* path)
{
    RETURN_HR_IF(E_POINTER, !repository || !path);
    *repository = nullptr;
    *path = nullptr;
    if (workspaces_.repository)
        (void)workspaces_.repository->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(repository));
    return workspaces_.repositoryPath.copy_to(path);
}

HRESULT GPUtilities::ListServiceItems(BSTR key, ListedItemsSink& sink)
{
    FindFrameworkService(kWorkspaceService);
    auto list = services_.framework[kWorkspaceService].query<IWorkspaceServiceList>();
    if (!list)
        return S_FALSE;
    ListedItems items;
    if (FAILED(list->ListItems(key, items.put())) || items.empty())
        return S_FALSE;
    RETURN_IF_FAILED(items.Lock());
    for (LONG index = items.lower(); index <= items.upper(); ++index)
        if (ComPtr<IUnknown> item = items.At(index); item && sink(item.get()))
            return S_OK;
    return S_FALSE;
}

HRESULT GPUtilities::GetServiceEnvelope(BSTR key, IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    return Boundary([&]() -> HRESULT {
        ComPtr<IEnvelope> united;
        ListedItemsSink unite = [&](IUnknown* item) {
            auto shaped = QueryAs<IServiceItemGeometry>(item);
            ComPtr<IGeometry> geometry;
            ComPtr<IEnvelope> own;
            if (!shaped || FAILED(shaped->get_Geometry(geometry.put())) || !geometry ||
                FAILED(geometry->get_Envelope(own.put())) || !own)
                return false;
            if (!united)
                united = own;
            else
                (void)united->Union(own.get());
            return false;
        };
        RETURN_IF_FAILED(ListServiceItems(key, unite));
        return united ? QueryTo<IEnvelope>(united.get(), envelope) : S_OK;
    });
}

HRESULT GPUtilities::GetServiceExtent(BSTR key, IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    return Boundary([&]() -> HRESULT {
        ListedItemsSink answer = [&](IUnknown* item) {
            auto extent = QueryAs<IServiceItemExtent>(item);
            if (!extent)
                return false;
            ComPtr<IEnvelope> found;
            if (extent->GetExtent(found.put()) != S_OK)
                return false;
            *envelope = found.detach();
            return true;
        };
        return ListServiceItems(key, answer);
    });
}

} // namespace kavo
