// The package object: zip archives of geoprocessing packages, told by their
// extension and first bytes, unpacked into private folders.
#include "toolrunner/GeoprocessingPackage.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "toolrunner/ArchiveUnpack.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Extensions are compared whole, so "gpk" does not match a "gpkx" file and the order here does not
// matter. These spellings are also what GetInfo returns, whatever the case in the path.
constexpr std::wstring_view kPackageKinds[] = {L"gpkx", L"gpk"};

// The package kind the path's extension names; empty for none.
std::wstring_view KindOfPath(std::wstring_view path)
{
    const std::size_t dot = path.rfind(L'.');
    // A separator after the last dot means the dot belongs to a folder: "a.gpk/data" has no
    // extension.
    if (dot == std::wstring_view::npos || path.find_first_of(L"/\\", dot) != std::wstring_view::npos)
        return {};
    const std::wstring_view extension = path.substr(dot + 1);
    for (const std::wstring_view kind : kPackageKinds)
        if (kavo::EqualsNoCase(extension, kind))
            return kind;
    return {};
}

// Whether the file begins as a zip archive does (a local file header, or the
// end record of an empty archive).
bool StartsAsZip(std::wstring_view path)
{
    platform::ReadOnlyFile file;
    if (FAILED(file.Open(platform::SystemPathFromWide(path))))
        return false;
    char head[4] = {};
    std::size_t read = 0;
    // A file shorter than four bytes can't hold either signature and counts as not a zip.
    if (FAILED(file.Read(head, sizeof head, read)) || read != sizeof head)
        return false;
    return std::memcmp(head, "PK\x03\x04", 4) == 0 || std::memcmp(head, "PK\x05\x06", 4) == 0;
}

// Recognises packages and unpacks them. The object remembers the folder of its latest successful
// Unpack, so each instance deals with one unpacked package at a time.
class GeoprocessingPackage final : public platform::PlatformObject<IGeoprocessingPackage> {
public:
    HRESULT GetInfo(BSTR path, LONG code, VARIANT* info) override
    {
        RETURN_IF_NULL_OUT(info);
        // Done before the code is checked, so the caller holds an empty variant on every later
        // failure and on S_FALSE.
        VariantInit(info);
        RETURN_HR_IF(E_INVALIDARG, code != kPackageInfoKind);
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring_view text = BstrView(path);
            const std::wstring_view kind = KindOfPath(text);
            // Both tests must pass: the extension gives the kind, and the first bytes confirm the
            // format. The cheap text test runs first, so files with other extensions are never
            // opened.
            if (kind.empty() || !StartsAsZip(text))
                return S_FALSE;
            // The type tag is set only after the string exists; if allocation fails, the variant
            // still reads as empty.
            info->bstrVal = SysAllocStringLen(kind.data(), static_cast<UINT>(kind.size()));
            RETURN_HR_IF(E_OUTOFMEMORY, !info->bstrVal);
            info->vt = VT_BSTR;
            return S_OK;
        });
    }

    HRESULT Unpack(BSTR path, LONG, LONG, LONG* mode, BSTR* folder, BSTR* second) override
    {
        CLEAR_OUT_OR_RETURN(folder);
        CLEAR_OUT_OR_RETURN(second);
        RETURN_HR_IF(E_INVALIDARG, !mode || *mode != kPackageUnpackAll);
        return kavo::Boundary([&]() -> HRESULT {
            // The folder from an earlier Unpack is removed before the new one is made. A caller
            // must be finished with the old path before calling again, even if the new call then
            // fails.
            folder_.Remove();
            // Unpacking goes into a local folder object, and the member takes it over only once
            // everything has succeeded.
            ArchiveUnpack::PrivateFolder made;
            RETURN_IF_FAILED(made.Create());
            std::vector<std::wstring> files;
            RETURN_IF_FAILED(ArchiveUnpack::UnpackFile(BstrView(path), made.path(), files));
            // Both strings are built before the move, because the path is read from the local
            // object and building them may fail. After the move only pointer hand-overs remain.
            BString out(made.path());
            BString none(L"");
            folder_ = std::move(made);
            *folder = out.detach();
            *second = none.detach();
            return S_OK;
        });
    }

private:
    ~GeoprocessingPackage() override = default;

    ArchiveUnpack::PrivateFolder folder_;
};

// Registration runs when this file's static objects are initialised, so the class can be created
// by its id without other code naming it.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_GeoprocessingPackage, &platform::CreatePlatformObject<GeoprocessingPackage>));

} // namespace
