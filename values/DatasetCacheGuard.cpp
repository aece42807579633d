/*
 * Each guard gets the utilities object in its constructor, changes one setting through it and
 * undoes that in its destructor. A null utilities_ makes the destructor do nothing.
 */
#include "values/DatasetCacheGuard.h"

#include "oxbase/OxCreateInstance.h"

namespace kavo {

namespace {

// The calling thread's data element utilities object, or null.
ComPtr<IDEUtilitiesImpl> ThreadDEUtilities() noexcept
{
    ComPtr<IDEUtilitiesImpl> utilities;
    if (FAILED(OxCreateInstance(CLSID_DEUtilities, nullptr, CLSCTX_ALL, IDEUtilitiesImpl::iid,
                                utilities.put_void())))
        utilities.reset();
    return utilities;
}

} // namespace

DatasetCacheGuard::DatasetCacheGuard() noexcept : utilities_(ThreadDEUtilities())
{
    // Only S_OK counts as switched on; another success code also leaves the off command unsent.
    if (utilities_)
        switchedOn_ = utilities_->ClearDatasetCache(kDatasetCachingOn) == S_OK;
}

DatasetCacheGuard::~DatasetCacheGuard()
{
    if (switchedOn_ && utilities_)
        utilities_->ClearDatasetCache(kDatasetCachingOff);
}

DEUtilitiesTextGuard::DEUtilitiesTextGuard(const wchar_t* text) noexcept
    : utilities_(ThreadDEUtilities())
{
    if (!utilities_)
        return;
    // A setting that cannot be read cannot be put back: leave it alone.
    if (FAILED(utilities_->get_FallbackWorkspaceB(saved_.put()))) {
        saved_.reset();
        utilities_.reset();
        return;
    }
    // utilities_ stays set here, so the destructor still writes the saved text back, undoing
    // changes made meanwhile.
    if (!text || !*text)
        return;
    BString replacement = BString::attach(SysAllocString(text));
    // A failed allocation gives null, and the setting then keeps its present text.
    if (replacement.get())
        utilities_->put_FallbackWorkspaceB(replacement.get());
}

DEUtilitiesTextGuard::~DEUtilitiesTextGuard()
{
    if (utilities_)
        utilities_->put_FallbackWorkspaceB(saved_.get());
}

} // namespace kavo
