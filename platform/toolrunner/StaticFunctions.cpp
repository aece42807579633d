/*
 * Supplies small COM objects and path helpers for geoprocessing code. The objects are a holder for
 * one object and two forward enumerators, which keep their own position and answer S_FALSE at the
 * end until Reset is called. Factory functions create them and give null when creation fails. The
 * path helpers make a directory, turning errno into an HRESULT, and wrap the BSTR form of
 * StandardizeCatalogPath for String callers.
 */
#include "toolrunner/StaticFunctions.h"

#include "com/PlatformObject.h"
#include "com/errors.h"
#include "com/files.h"
#include "com/utf8.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"

#include <cerrno>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class GpDescribeData final : public platform::PlatformObject<IGpDescribeData> {
public:
    explicit GpDescribeData(IUnknown* object) : object_(object) {}
    HRESULT get_Object(IUnknown** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        // Holding nothing is not an error: the caller gets S_FALSE and a null output.
        return object_ ? object_.copy_to(object) : S_FALSE;
    }

private:
    ComPtr<IUnknown> object_;
};

class GpEnumList final : public platform::PlatformObject<IGpEnumList> {
public:
    explicit GpEnumList(std::vector<std::wstring> texts) : texts_(std::move(texts)) {}
    HRESULT Next(BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        *text = nullptr;
        if (next_ >= texts_.size())
            return S_FALSE;
        return BString(texts_[next_++]).copy_to(text);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    std::vector<std::wstring> texts_;
    std::size_t next_ = 0;
};

class GpEnumObject final : public platform::PlatformObject<IGpEnumObject> {
public:
    HRESULT Add(IUnknown* object) override
    {
        return kavo::Boundary([&] {
            objects_.emplace_back(object);
            return S_OK;
        });
    }
    HRESULT Next(IUnknown** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        if (next_ >= objects_.size())
            return S_FALSE;
        const ComPtr<IUnknown>& held = objects_[next_++];
        // A null entry gives S_OK with a null output, so a caller must end its loop on S_FALSE and
        // not on a null object.
        return held ? held.copy_to(object) : S_OK;
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    std::vector<ComPtr<IUnknown>> objects_;
    std::size_t next_ = 0;
};

} // namespace

namespace toolrunner {

IGpDescribeData* NewGpDescribeData(IUnknown* object) { return new (std::nothrow) GpDescribeData(object); }

IGpEnumList* NewGpEnumList(IEnumBSTR* texts)
{
    try {
        std::vector<std::wstring> read;
        if (texts) {
            BString text;
            // A status other than S_OK, failure included, ends the reading, and the list holds the
            // texts read up to then.
            while (texts->Next(text.put()) == S_OK)
                read.push_back(text.str());
        }
        return new GpEnumList(std::move(read));
    } catch (...) {
        return nullptr;
    }
}

IGpEnumObject* NewGpEnumObject() { return new (std::nothrow) GpEnumObject(); }

} // namespace toolrunner

namespace GeoprocessingUtil {

HRESULT CreateDirectoryW(String path)
{
    const std::wstring_view text = path.view();
    if (text.empty() || text.find(L'\0') != std::wstring_view::npos || PathIsURLW(path.c_str()) ||
        text.starts_with(L"/vsi"))
        return E_INVALIDARG;
    // mkdir makes the last step alone; a missing parent gives ENOENT and so the path-not-found
    // status.
    if (::mkdir(platform::SystemPathFromWide(text).c_str(), 0777) == 0)
        return S_OK;
    switch (errno) {
    case EEXIST:
        return HRESULT_FROM_WIN32(183); // ERROR_ALREADY_EXISTS
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(3); // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EROFS:
        return E_ACCESSDENIED;
    default:
        return E_FAIL;
    }
}

void StandardizeCatalogPath(String path, String& standard, bool absolute)
{
    BString in(path.view());
    BString out;
    // This form has no status to return, so a failure shows as an empty string.
    standard = SUCCEEDED(StandardizeCatalogPath(in.get(), out.put(), absolute)) ? String(out.str()) : String();
}

} // namespace GeoprocessingUtil

#define VELTRAXIS_STATIC_LIBS_FOLDER_toolrunner VELTRAXIS_DEFINE_STAND_IN
#include "com/StaticLibsSelect.h"
