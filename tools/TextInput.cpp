/*
 * Reads text as bytes from a file or standard input, decodes UTF-8 strictly, and puts each refusal
 * into words. Reading and decoding are separate steps: ReadTextSource trims the bytes without
 * judging them, and DecodeUtf8 judges them. Both work on a local string and swap it into the
 * caller's only on success, so after a failure the caller's text is unchanged and problem holds
 * the reason.
 */
#include "TextInput.h"

#include "com/readfile.h"
#include "com/utf8.h"

#include <cstdio>

namespace host {
namespace {

// What the host says of each way bytes are not UTF-8.
struct FaultText {
    Utf8Fault fault;
    const char* text;
};
constexpr FaultText kFaultTexts[] = {
    {Utf8Fault::NoLead, "a byte that starts no character"},
    {Utf8Fault::CutOffByEnd, "a character cut off by the end of the text"},
    {Utf8Fault::CutOffByByte, "a character cut off by a byte that continues none"},
    {Utf8Fault::OverLong, "an over-long form of a character"},
    {Utf8Fault::Surrogate, "an encoded surrogate, which is no character"},
    {Utf8Fault::PastLast, "a value beyond the last character U+10FFFF"},
};

// Always answers false, so that a caller can record the problem and return in one statement.
bool Refuse(std::string& problem, const char* what, std::size_t offset)
{
    problem = std::string(what) + " at byte " + std::to_string(offset);
    return false;
}

} // namespace

bool DecodeUtf8(std::string_view bytes, std::wstring& text, std::string& problem)
{
    // A null character is refused too, where it comes before any fault.
    const std::size_t null = bytes.find('\0');
    std::wstring decoded;
    Utf8Problem fault;
    // The earlier of the two problems is the one named. With a null at byte 1 and a bad byte at 2,
    // this test fails and the null is reported below; with the bad byte at 0, that byte is
    // reported instead.
    if (!WideFromUtf8(bytes, decoded, &fault) && (null == std::string_view::npos || null > fault.offset)) {
        for (const FaultText& known : kFaultTexts)
            if (known.fault == fault.fault)
                return Refuse(problem, known.text, fault.offset);
    }
    if (null != std::string_view::npos)
        return Refuse(problem, "a null character", null);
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
        // Handled apart from FileProblem so that the message can give the limit: the shift by 20
        // turns the byte count into 256 MiB.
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
            // Tested before the append, so the string does not grow past the limit; a text of
            // exactly the limit is accepted.
            if (read.size() + n > kMaxTextBytes) {
                problem = "the text is longer than " + std::to_string(kMaxTextBytes >> 20) + " MiB";
                return false;
            }
            read.append(buffer, n);
            // A short count from fread means either the end or an error, and the ferror test after
            // the loop tells them apart.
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
    // The two-byte form is tried first, since it also ends in "\n" and would otherwise leave its
    // "\r" behind. Only one line end goes: "a\n\n" becomes "a\n".
    if (read.ends_with("\r\n"))
        read.resize(read.size() - 2);
    else if (read.ends_with('\n'))
        read.pop_back();
    bytes.swap(read);
    return true;
}

bool WideOfWord(std::string_view word, std::wstring& text)
{
    // Command-line words are UTF-8 bytes, whatever the locale says.
    return WideFromUtf8(word, text);
}

} // namespace host
