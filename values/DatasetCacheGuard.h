// Scoped guards over the calling thread's data element utilities object
// (DEUtilities, a per-thread singleton): DatasetCacheGuard keeps its scoped
// dataset caching on for the length of an operation, DEUtilitiesTextGuard
// puts its text setting in place and back. When the object cannot be
// created, both guards do nothing.
#pragma once

#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "veltraxis/IDEUtilities.h"

namespace kavo {

// The cache commands the guard sends.
inline constexpr LONG kDatasetCachingOn = 100;
inline constexpr LONG kDatasetCachingOff = -100;

// Switches the scoped dataset caching on and, at its end, off again, unless
// the caching was already on (or the request was refused) when it began;
// nested guards leave the caching on until the outermost one ends.
class DatasetCacheGuard {
public:
    DatasetCacheGuard() noexcept;
    ~DatasetCacheGuard();
    DatasetCacheGuard(const DatasetCacheGuard&) = delete;
    DatasetCacheGuard& operator=(const DatasetCacheGuard&) = delete;

private:
    bool switchedOn_ = false;
    ComPtr<IDEUtilitiesImpl> utilities_;
};

// Sets the text setting for its lifetime (an empty or null text leaves the
// setting as it is) and writes the text it found back at its end.
class DEUtilitiesTextGuard {
public:
    explicit DEUtilitiesTextGuard(const wchar_t* text) noexcept;
    ~DEUtilitiesTextGuard();
    DEUtilitiesTextGuard(const DEUtilitiesTextGuard&) = delete;
    DEUtilitiesTextGuard& operator=(const DEUtilitiesTextGuard&) = delete;

private:
    BString saved_;
    ComPtr<IDEUtilitiesImpl> utilities_;
};

} // namespace kavo
