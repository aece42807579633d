// The spatial reference factory: EPSG codes, WKT texts, projection files and
// exact EPSG names become spatial reference objects.
#include "geometry/SpatialReferenceFactory.h"

#include "SpatialReferenceObjects.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"

#include <string>

namespace platform::geometry {
namespace {

// Reads a projection file: read-only, a regular file only (no device or
// pipe that could block or never end), at most the definition cap.
HRESULT ReadProjectionFile(std::wstring_view path, std::string& text)
{
    RETURN_HR_IF(E_INVALIDARG, path.empty() || path.find(L'\0') != std::wstring_view::npos);
    std::string bytes;
    const HRESULT read = ReadWholeFile(SystemFromWide(path), kMaxSpatialReferenceText, bytes);
    RETURN_HR_IF(E_ACCESSDENIED, read == PLATFORM_E_NOT_A_FILE);
    RETURN_HR_IF(GEOMETRY_E_TOO_LONG, read == PLATFORM_E_FILE_TOO_LARGE);
    RETURN_IF_FAILED(read);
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
        CLEAR_OUT_OR_RETURN(spatialReference);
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
        CLEAR_OUT_OR_RETURN(spatialReference);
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
        CLEAR_OUT_OR_RETURN(object);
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
