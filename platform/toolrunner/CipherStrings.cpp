/*
 * Enciphers and deciphers text by handing it to the OxCipher functions.
 */
#include "toolrunner/CipherStrings.h"

#include "com/errors.h"
#include "oxbase/Encrypt.h"

#include <string>

namespace GeoprocessingUtil {

HRESULT EncryptString(std::wstring_view clear, String& enciphered)
{
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring sealed;
        RETURN_IF_FAILED(OxCipherSeal(clear, kCipherFormEncryptString, sealed));
        // Assigned only after sealing has succeeded, so a failed call leaves the caller's string
        // as it was.
        enciphered = String(std::move(sealed));
        return S_OK;
    });
}

HRESULT DecryptString(std::wstring_view enciphered, BSTR* clear)
{
    return OxCipherOpen(enciphered, clear);
}

} // namespace GeoprocessingUtil
