// The one GDAL set-up of the platform: drivers registered once, GDAL's
// errors kept quiet (the last one stays readable on its thread). GDAL tears
// itself down when it unloads, after the platform: a teardown from the
// platform's own static destructors would come after the main thread's
// thread-local data, which GDAL's teardown still uses, is gone. Also the
// text and path rules every GDAL-backed stand-in applies at its edge.
#pragma once

#include "com/types.h"

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace storefound {

// Registers GDAL's drivers and installs the quiet error handler, once per
// process; every call that reaches GDAL makes it first.
void EnsureGdal();

// The message of the last GDAL error on the calling thread (empty when
// there was none since the last ClearGdalError).
std::wstring LastGdalError();
void ClearGdalError();

// UTF-8 for GDAL and back.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(const char* text);

// A path from outside made ready for GDAL: "\" becomes "/", and anything
// but a plain local path is refused with E_INVALIDARG: an empty text, NUL
// characters, GDAL's virtual file systems ("/vsi..."), URLs ("://") and
// driver or drive prefixes ("CSV:", "GPKG:", "C:"), so that each factory
// reaches files through its own driver only.
HRESULT LocalPath(std::wstring_view path, std::string& utf8);

// An open GDAL dataset, closed when its last holder lets go. It belongs to
// the thread that opened it.
class Dataset {
public:
    explicit Dataset(void* handle) noexcept : handle_(handle) {}
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    void* handle() const noexcept { return handle_; }
    bool OnOwnerThread() const noexcept { return owner_ == std::this_thread::get_id(); }

private:
    void* handle_;
    std::thread::id owner_ = std::this_thread::get_id();
};
using DatasetRef = std::shared_ptr<Dataset>;

// Holds a dataset GDAL just opened or created (closing it when holding
// fails).
HRESULT AdoptDataset(void* handle, DatasetRef& dataset);

// Opens a vector dataset with exactly the named driver, for update when
// update is true (falling back to reading when the file cannot be written),
// with the driver's open options when given. ERROR_FILE_NOT_FOUND as an
// HRESULT when the driver does not open it.
HRESULT OpenVector(const std::string& utf8Path, const char* driver, bool update, DatasetRef& dataset,
                   const char* const* openOptions = nullptr);

} // namespace storefound
