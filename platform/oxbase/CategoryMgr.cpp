/*
 * Hands out one new object per call from the classes of a category, listing them on the first call
 * and returning S_FALSE when none are left.
 */
#include "oxbase/CategoryMgr.h"

#include "com/categories.h"
#include "com/errors.h"
#include "oxbase/OxCreateInstance.h"

HRESULT CategoryMgr::CreateNext(REFIID riid, void** object) noexcept
{
    CLEAR_OUT_OR_RETURN(object);
    if (!listed_) {
        RETURN_IF_FAILED(kavo::Boundary([&]() -> HRESULT {
            // The list can grow between the two calls; ask until it fits.
            ULONG count = 0;
            HRESULT hr = S_FALSE;
            while (hr == S_FALSE) {
                classes_.resize(count);
                hr = EnumClassesOfCategory(catid_, classes_.data(), count, &count);
                RETURN_IF_FAILED(hr);
            }
            classes_.resize(count);
            return S_OK;
        }));
        // Set only after success, so a failed listing is tried again on the next call.
        listed_ = true;
    }
    while (next_ < classes_.size()) {
        const CLSID& clsid = classes_[next_++];
        // A class that cannot be created is passed over for good.
        if (SUCCEEDED(OxCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object)) && *object)
            return S_OK;
        *object = nullptr;
    }
    return S_FALSE;
}
