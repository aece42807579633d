/*
 * Loads a local UTF-8 file, up to a size limit, into a JSON object. A path that is refused and a
 * step that fails both give null, without saying which; otherwise the caller owns the returned
 * reference.
 */
#include "cloudlink/StaticFunctions.h"

#include "com/com_ptr.h"
#include "com/files.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <string>
#include <string_view>

namespace ServiceUtilities {

IJSONObject* ReadJSONFile(const wchar_t* path)
{
    // URLs and paths starting with "/vsi" are turned away before the file system is touched.
    if (!path || !*path || PathIsURLW(path) || std::wstring_view(path).starts_with(L"/vsi"))
        return nullptr;
    std::string bytes;
    if (FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(path), kMaxJSONFileBytes, bytes)))
        return nullptr;
    std::wstring text;
    if (!WideFromUtf8(bytes, text))
        return nullptr;
    ComPtr<IJSONObject> json;
    if (FAILED(OxCreateInstance(CLSID_JSONObject, json)) || !json)
        return nullptr;
    BString held(text);
    if (FAILED(json->ParseString(held.get())))
        return nullptr;
    return json.detach();
}

} // namespace ServiceUtilities

#define VELTRAXIS_STATIC_LIBS_FOLDER_cloudlink VELTRAXIS_DEFINE_STAND_IN
#include "com/StaticLibsSelect.h"
