// The spatial reference factory: EPSG codes, WKT texts, projection files and
// exact EPSG names become spatial reference objects.
#include "geometry/SpatialReferenceFactory.h"

#include "SpatialReferenceObjects.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/utf8.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::geometry {
namespace {

// Reads a projection file: read-only, a regular file only (no device or
// pipe that could block or never end), at most the definition cap.
HRESULT ReadProjectionFile(std::wstring_view path, std::string& text)
{
    RETURN_HR_IF(E_INVALIDARG, path.empty() || path.find(L'\0') != std::wstring_view::npos);
    const std::string systemPath = SystemFromWide(path);
    const int fd = ::open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return HRESULT_FROM_WIN32(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    RETURN_HR_IF(E_ACCESSDENIED, ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode));
    RETURN_HR_IF(GEOMETRY_E_TOO_LONG, static_cast<unsigned long long>(info.st_size) > kMaxSpatialReferenceText);
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        RETURN_HR_IF(STG_E_READFAULT, got < 0);
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The file may have grown since it was measured.
        RETURN_HR_IF(GEOMETRY_E_TOO_LONG, bytes.size() > kMaxSpatialReferenceText);
    }
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (bytes.starts_with(bom))
        bytes.erase(0, bom.size());
    text = std::move(bytes);
    return S_OK;
}

class SpatialReferenceFactory final
    : public PlatformObject<ISpatialReferenceFactory, ISpatialReferenceFactory2> {
public:
    HRESULT CreateFromText(BSTR text, ISpatialReference** spatialReference, LONG* countRead) override
    {
        RETURN_IF_NULL_OUT(spatialReference);
        *spatialReference = nullptr;
        if (countRead)
            *countRead = 0;
        const std::wstring_view wkt = BstrView(text);
        RETURN_HR_IF(GEOMETRY_E_TOO_LONG, wkt.size() > kMaxSpatialReferenceText);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(SpatialReferenceFromText(SystemFromWide(wkt), spatialReference));
            if (countRead)
                *countRead = static_cast<LONG>(wkt.size());
            return S_OK;
        });
    }
    HRESULT CreateFromFile(BSTR path, ISpatialReference** spatialReference) override
    {
        RETURN_IF_NULL_OUT(spatialReference);
        *spatialReference = nullptr;
        return kavo::Boundary([&]() -> HRESULT {
            std::string text;
            RETURN_IF_FAILED(ReadProjectionFile(BstrView(path), text));
            return SpatialReferenceFromText(text, spatialReference);
        });
    }
    HRESULT CreateFromCode(LONG code, ISpatialReference** spatialReference) override
    {
        return SpatialReferenceFromCode(code, spatialReference);
    }
    HRESULT FindByName(BSTR name, LONG kind, IUnknown** object) override
    {
        RETURN_IF_NULL_OUT(object);
        *object = nullptr;
        ComPtr<ISpatialReference> found;
        RETURN_IF_FAILED(SpatialReferenceFromName(BstrView(name), kind, found.put()));
        *object = found.get();
        found->AddRef();
        return S_OK;
    }

private:
    ~SpatialReferenceFactory() override = default;
};

const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_SpatialReferenceFactory, &CreatePlatformObject<SpatialReferenceFactory>));

} // namespace
} // namespace platform::geometry
