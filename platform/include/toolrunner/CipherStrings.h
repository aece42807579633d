// The geoprocessing core library's enciphered strings: the foundation
// library's keyed cipher (oxbase/Encrypt.h) under the form tag "0002".
#pragma once

#include "com/types.h"
#include "oxbase/String.h"

#include <string_view>

namespace GeoprocessingUtil {

// Seals the clear text into enciphered (kept as it was on failure).
// NTE_NO_KEY or NTE_BAD_KEY without a usable key, E_OUTOFMEMORY.
HRESULT EncryptString(std::wstring_view clear, String& enciphered);
// The clear text of an enciphered text of either form, in a new BSTR.
// NTE_BAD_DATA for a text that is not enciphered or does not authenticate;
// the key's statuses as above.
HRESULT DecryptString(std::wstring_view enciphered, BSTR* clear);

} // namespace GeoprocessingUtil
