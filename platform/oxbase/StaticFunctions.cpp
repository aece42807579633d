/*
 * Tells whether a path names an existing regular file; null, empty and directory paths give 0.
 */
#include "oxbase/StaticFunctions.h"

#include "com/utf8.h"

#include <sys/stat.h>

int FileExists(const wchar_t* path)
{
    if (!path || !*path)
        return 0;
    struct stat info {};
    return ::stat(platform::SystemPathFromWide(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 1 : 0;
}

#define VELTRAXIS_STATIC_LIBS_FOLDER_oxbase VELTRAXIS_DEFINE_STAND_IN
#include "com/StaticLibsSelect.h"
