/*
 * Records where the cipher key file is and puts failures of that key into words. UseKeyFile writes
 * the path to a per-user registry value without opening the file, so a wrong path goes unnoticed
 * there. KeyProblem later reads the same value back to find out which file to name in its message.
 */
#include "KeyFile.h"
#include "MainJob.h"
#include "TextInput.h"

#include "com/com_ptr.h"
#include "com/readfile.h"
#include "com/registry.h"
#include "elemfound/GPDataType.h"
#include "oxbase/Encrypt.h"
#include "veltraxis/IGPEncryptedString.h"

#include <cwchar>
#include <string>

namespace host {

bool UseKeyFile(std::string_view path, std::FILE* err)
{
    const std::string copy(path);
    // A multibyte text never yields more wide characters than it has bytes, so this size, with one
    // for the terminator, is enough.
    std::wstring wide(copy.size() + 1, L'\0');
    std::mbstate_t state{};
    const char* source = copy.c_str();
    const std::size_t length = std::mbsrtowcs(wide.data(), &source, wide.size(), &state);
    // mbsrtowcs answers -1 for bytes that are invalid in the current locale.
    if (copy.empty() || length == static_cast<std::size_t>(-1)) {
        std::fputs("error: --key-file needs a path\n", err);
        return false;
    }
    wide.resize(length);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kCipherKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        std::fputs("error: the cipher key setting cannot be written\n", err);
        return false;
    }
    // The size is in bytes and includes the terminator: a path of 8 characters is stored as 9 *
    // sizeof(wchar_t) bytes.
    const LONG set = RegSetValueExW(key, kCipherKeyFileValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                                    static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) {
        std::fputs("error: the cipher key setting cannot be written\n", err);
        return false;
    }
    return true;
}

bool MadeByTheType(IGPDataType* type)
{
    return static_cast<bool>(QueryAs<IGPEncryptedStringType>(type));
}

// An empty answer means that the status is not about the key, and the caller has to describe it
// otherwise.
std::string KeyProblem(HRESULT hr)
{
    if (hr == NTE_NO_KEY)
        return "no cipher key is set for this run; name a key file with --key-file PATH";
    if (hr != NTE_BAD_KEY)
        return {};
    // The cipher refuses every key file alike; a file that is not there, or
    // no file at all, is worth its own words.
    std::wstring path;
    // Without a stored path there is no file to look at, and the general message below is used.
    if (RegistryReadString(HKEY_CURRENT_USER, kCipherKeyPath, kCipherKeyFileValue, path) && !path.empty()) {
        const std::string file = Utf8FromWide(path);
        platform::ReadOnlyFile opened;
        const HRESULT found = opened.Open(file, platform::Links::Refuse);
        if (found == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || found == platform::PLATFORM_E_NOT_A_FILE)
            return "the key file " + file + " cannot be used: " + FileProblem(found);
    }
    return "the cipher key cannot be used: a key file must be a regular file of exactly 32 bytes that only "
           "its owner can read";
}

} // namespace host
