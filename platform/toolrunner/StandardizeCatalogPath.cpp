#include "toolrunner/StandardizeCatalogPath.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace GeoprocessingUtil {
namespace {

// Whether an ASCII path written with "/" alone is already lexically normal:
// no empty step (two separators in a row), no "." or ".." step. Such a
// path is its own normal form, so it needs no trip through a path object.
bool IsPlainNormal(std::wstring_view text) noexcept
{
    if (text.empty())
        return false;
    if (std::any_of(text.begin(), text.end(), [](wchar_t c) { return c == 0 || c >= 0x80; }))
        return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'/', start);
        if (end == std::wstring_view::npos)
            end = text.size();
        const std::wstring_view step = text.substr(start, end - start);
        // An empty step is only allowed as the root's (a leading "/") or
        // after a trailing "/".
        if (step.empty() && start != 0 && end != text.size())
            return false;
        if (step == L"." || step == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

HRESULT StandardizeCatalogPath(BSTR path, BSTR* standard, bool absolute)
{
    CLEAR_OUT_OR_RETURN(standard);
    if (SysStringLen(path) == 0)
        return CopyToBstr(L"", standard);
    return kavo::Boundary([&]() -> HRESULT {
        // "\" separates steps as "/" does, so one path has one form
        // whichever separators it was written with.
        std::wstring text(BstrView(path));
        std::replace(text.begin(), text.end(), L'\\', L'/');
        if (absolute && text.front() != L'/') {
            std::error_code error;
            const std::wstring folder = WideFromUtf8(std::filesystem::current_path(error).string());
            if (!error && !folder.empty())
                text = folder + (folder.back() == L'/' ? L"" : L"/") + text;
        }
        if (IsPlainNormal(text))
            return CopyToBstr(text, standard);
        // The path is read and written as UTF-8, whatever the process's
        // locale, so that a path with letters beyond ASCII has its form too.
        std::filesystem::path read(Utf8FromWide(text));
        return CopyToBstr(WideFromUtf8(read.lexically_normal().string()), standard);
    });
}

} // namespace GeoprocessingUtil
