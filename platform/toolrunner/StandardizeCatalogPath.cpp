#include "toolrunner/StandardizeCatalogPath.h"

#include "com/errors.h"
#include "oxbase/BString.h"

#include <filesystem>

namespace GeoprocessingUtil {

HRESULT StandardizeCatalogPath(BSTR path, BSTR* standard, bool absolute)
{
    CLEAR_OUT_OR_RETURN(standard);
    if (SysStringLen(path) == 0)
        return CopyToBstr(L"", standard);
    return kavo::Boundary([&]() -> HRESULT {
        std::filesystem::path read(BstrView(path));
        if (absolute) {
            std::error_code error;
            auto made = std::filesystem::absolute(read, error);
            if (!error)
                read = std::move(made);
        }
        return CopyToBstr(read.lexically_normal().wstring(), standard);
    });
}

} // namespace GeoprocessingUtil
