/*
 * Answers the folder that OxPrivateFolder gives as the temporary folder.
 */
#include "oxbase/KavoOSDir.h"

#include "oxbase/FileStream.h"

namespace KavoOSDir {

HRESULT GetTempPathW(std::wstring& folder)
{
    folder.clear();
    return OxPrivateFolder(folder);
}

} // namespace KavoOSDir
