#include "toolrunner/StandardizeCatalogPath.h"

#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace GeoprocessingUtil {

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
        // The path is read and written as UTF-8, whatever the process's
        // locale, so that a path with letters beyond ASCII has its form too.
        std::filesystem::path read(Utf8FromWide(text));
        if (absolute) {
            std::error_code error;
            auto made = std::filesystem::absolute(read, error);
            if (!error)
                read = std::move(made);
        }
        return CopyToBstr(WideFromUtf8(read.lexically_normal().string()), standard);
    });
}

} // namespace GeoprocessingUtil
