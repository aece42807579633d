#include "TextInput.h"

#include "com/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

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

bool ReadTextSource(const std::string& path, std::string& bytes, std::string& problem)
{
    const bool standardInput = path == "-";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(nullptr, &std::fclose);
    std::FILE* file = stdin;
    if (!standardInput) {
        opened.reset(std::fopen(path.c_str(), "rb"));
        if (!opened) {
            problem = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
        file = opened.get();
    }
    std::string read;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (read.size() + n > kMaxTextBytes) {
            problem = "the text is longer than " + std::to_string(kMaxTextBytes >> 20) + " MiB";
            return false;
        }
        read.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    if (std::ferror(file)) {
        problem = "cannot read " + (standardInput ? std::string("standard input") : path);
        return false;
    }
    if (read.ends_with("\r\n"))
        read.resize(read.size() - 2);
    else if (read.ends_with('\n'))
        read.pop_back();
    bytes.swap(read);
    return true;
}

} // namespace host
