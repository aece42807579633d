// Calls carried to the main document-model thread's utilities object.
#pragma once

#include "dataelements/RepositorySync.h"
#include "oxbase/OxCreateInstance.h"
#include "veltraxis/IGPUtilitiesImpl.h"

namespace kavo {

// Runs call on the main thread's utilities object (the per-thread
// singleton there) while the caller waits, and answers its status; E_FAIL
// when that object cannot be had.
template <class Call>
HRESULT OnMainThread(Call call)
{
    return RepositorySync::ExecuteMain([&call]() -> HRESULT {
        ComPtr<IGPUtilitiesImpl> main;
        if (FAILED(OxCreateInstance(CLSID_GPUtilities, main)) || !main)
            return E_FAIL;
        return call(main.get());
    });
}

} // namespace kavo
