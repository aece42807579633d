#include "TextInput.h"

#include "com/readfile.h"

#include <cstdio>

namespace host {
namespace {

// The smallest code point that needs each length of sequence: anything
// below is an over-long form.
constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};

bool Refuse(std::string& problem, const char* what, std::size_t offset)
{
    problem = std::string(what) + " at byte " + std::to_string(offset);
    return false;
}

} // namespace

bool DecodeUtf8(std::string_view bytes, std::wstring& text, std::string& problem)
{
    std::wstring decoded;
    decoded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0)
            return Refuse(problem, "a byte that starts no character", i);
        if (i + static_cast<std::size_t>(extra) >= bytes.size())
            return Refuse(problem, "a character cut off by the end of the text", i);
        char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next >> 6) != 0x2)
                return Refuse(problem, "a character cut off by a byte that continues none", i);
            point = (point << 6) | (next & 0x3F);
        }
        if (point < kSmallest[extra])
            return Refuse(problem, "an over-long form of a character", i);
        if (point >= 0xD800 && point <= 0xDFFF)
            return Refuse(problem, "an encoded surrogate, which is no character", i);
        if (point > 0x10FFFF)
            return Refuse(problem, "a value beyond the last character U+10FFFF", i);
        if (point == 0)
            return Refuse(problem, "a null character", i);
        decoded += static_cast<wchar_t>(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    text.swap(decoded);
    return true;
}

std::string FileProblem(HRESULT hr)
{
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return "it does not exist";
    if (hr == E_ACCESSDENIED)
        return "permission denied";
    if (hr == platform::PLATFORM_E_NOT_A_FILE)
        return "it is not a regular file (a folder, pipe or device)";
    if (hr == platform::PLATFORM_E_FILE_TOO_LARGE)
        return "it is too long";
    char status[32];
    std::snprintf(status, sizeof status, "status 0x%08X", static_cast<unsigned>(hr));
    return status;
}

bool ReadTextSource(const std::string& path, std::string& bytes, std::string& problem)
{
    std::string read;
    if (path != "-") {
        const HRESULT hr = platform::ReadWholeFile(path, kMaxTextBytes, read);
        if (hr == platform::PLATFORM_E_FILE_TOO_LARGE) {
            problem = "the text is longer than " + std::to_string(kMaxTextBytes >> 20) + " MiB";
            return false;
        }
        if (FAILED(hr)) {
            problem = "cannot open " + path + ": " + FileProblem(hr);
            return false;
        }
    } else {
        char buffer[65536];
        for (;;) {
            const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
            if (read.size() + n > kMaxTextBytes) {
                problem = "the text is longer than " + std::to_string(kMaxTextBytes >> 20) + " MiB";
                return false;
            }
            read.append(buffer, n);
            if (n < sizeof buffer)
                break;
        }
        if (std::ferror(stdin)) {
            problem = "cannot read standard input";
            return false;
        }
    }
    // A byte-order mark says the text is UTF-8; it is no part of the text.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (read.starts_with(bom))
        read.erase(0, bom.size());
    if (read.ends_with("\r\n"))
        read.resize(read.size() - 2);
    else if (read.ends_with('\n'))
        read.pop_back();
    bytes.swap(read);
    return true;
}

} // namespace host
