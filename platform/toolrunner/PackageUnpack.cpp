// Packages unpacked into a private folder for the values of their entries.
#include "toolrunner/PackageUnpack.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace GeoprocessingUtil {

bool IsPackagePath(std::wstring_view path) noexcept
{
    // The last dot must lie in the last part: "a.b/c" has a separator after it and so no
    // extension. The extension is compared with its dot.
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos || path.find_first_of(L"/\\", dot) != std::wstring_view::npos)
        return false;
    const std::wstring_view extension = path.substr(dot);
    for (const std::wstring_view package : kPackageExtensions)
        if (kavo::EqualsNoCase(extension, package))
            return true;
    return false;
}

// S_FALSE means that path is no package or no regular file, and then nothing is created. Otherwise
// the unpacked files lie in folder, which stays with the caller.
HRESULT UnpackPackage(BSTR path, ArchiveUnpack::PrivateFolder& folder, IStringArray** entries)
{
    CLEAR_OUT_OR_RETURN(entries);
    return kavo::Boundary([&]() -> HRESULT {
        const std::wstring_view text = BstrView(path);
        // The stat call below stops at a null character and would test a shorter path than the one
        // whose extension was checked.
        if (!IsPackagePath(text) || text.find(L'\0') != std::wstring_view::npos)
            return S_FALSE;
        struct stat status {};
        if (::stat(platform::SystemPathFromWide(text).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return S_FALSE;
        RETURN_IF_FAILED(folder.Create());
        std::vector<std::wstring> files;
        const HRESULT unpacked = ArchiveUnpack::UnpackFile(text, folder.path(), files);
        if (FAILED(unpacked)) {
            // Files unpacked before the failure go with the folder.
            folder.Remove();
            return unpacked;
        }
        // Filled completely before it is handed over, so the caller gets the whole list or none.
        ComPtr<IStringArray> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, list));
        RETURN_HR_IF_NULL(E_FAIL, list);
        for (const std::wstring& file : files)
            RETURN_IF_FAILED(list->Add(BString(file).get()));
        *entries = list.detach();
        return S_OK;
    });
}

} // namespace GeoprocessingUtil
