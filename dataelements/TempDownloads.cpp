// An address downloaded into a new temporary file of the process's private
// download folder, through the installation's download rules (https only,
// allowed hosts, size and time caps, the off switch).
#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "toolrunner/Download.h"

#include <string>
#include <string_view>

namespace kavo {
namespace {

// An extension names a file kind and nothing more: a point and 1 to 16 ASCII
// letters or digits, so that no separator or ".." reaches the file name.
bool IsPlainExtension(std::wstring_view extension) noexcept
{
    if (extension.size() < 2 || extension.size() > 17 || extension.front() != L'.')
        return false;
    for (wchar_t c : extension.substr(1))
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return false;
    return true;
}

} // namespace

// The file is made by the download alone, exclusively and readable by the
// user only; a name already taken is never deleted or replaced, and a
// failed download leaves no file.
HRESULT DEUtilities::DownloadURLToTempFile(BSTR address, BSTR extension, BSTR* filePath)
{
    RETURN_IF_NULL_OUT(filePath);
    const std::wstring_view url = address ? std::wstring_view(address, SysStringLen(address)) : std::wstring_view();
    const std::wstring_view kind =
        extension ? std::wstring_view(extension, SysStringLen(extension)) : std::wstring_view();
    RETURN_HR_IF(E_INVALIDARG, !kind.empty() && !IsPlainExtension(kind));
    return Boundary([&]() -> HRESULT {
        std::wstring path;
        RETURN_HR_IF(E_FAIL, FAILED(GeoprocessingUtil::GenerateTempFileName(kind.empty() ? L".tmp" : kind, path)));
        BString handed(path);
        RETURN_IF_FAILED(Download::ToFile(url, {}, path));
        *filePath = handed.detach();
        return S_OK;
    });
}

} // namespace kavo
