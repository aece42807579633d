// What every fuzz target shares: a check that aborts with the failing line,
// and the target's seeds.
//
// Run with --seeds=FOLDER (libFuzzer ignores flags that start with "--"), a
// target writes small valid inputs of its reader, made by the library, into
// FOLDER, one file each, and the words its reader looks for, as a libFuzzer
// dictionary, into FOLDER.dict; then it ends without fuzzing. Each target
// includes this header once and defines fuzztarget::WriteSeeds, which knows
// how that target turns bytes into its reader's input.
#pragma once

#include "com/com.h"
#include "com/utf8.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzztarget {

inline void CheckAt(bool condition, const char* what, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
        std::abort();
    }
}
#define FUZZ_CHECK(condition) ::fuzztarget::CheckAt((condition), #condition, __LINE__)

using Bytes = std::vector<std::uint8_t>;

// How a target reads its bytes as text: one character per byte, a UTF-16
// unit per pair of bytes (low byte first), or UTF-8.
enum class Text { Characters, Utf16, Utf8 };

// The bytes that the form reads as the text.
inline Bytes BytesOf(Text form, std::wstring_view text)
{
    if (form == Text::Utf8) {
        std::string utf8;
        FUZZ_CHECK(Utf8FromWide(text, utf8));
        return Bytes(utf8.begin(), utf8.end());
    }
    Bytes bytes;
    for (const wchar_t c : text) {
        const auto unit = static_cast<std::uint32_t>(c);
        if (form == Text::Characters) {
            FUZZ_CHECK(unit < 0x100);
            bytes.push_back(static_cast<std::uint8_t>(unit));
        } else {
            FUZZ_CHECK(unit < 0x10000);
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    return bytes;
}

// The input as texts of UTF-16 code units (low byte first), split at each
// zero unit; an odd last byte is dropped.
inline std::vector<std::wstring> Utf16Texts(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::wstring> texts(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            texts.emplace_back();
        else
            texts.back() += unit;
    }
    return texts;
}

// The input read a byte at a time: zeros once it is spent.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The next eight bytes as the bits of a double, any bits at all.
    double Double()
    {
        std::uint8_t raw[sizeof(double)] = {};
        for (std::uint8_t& b : raw)
            b = Byte();
        double value = 0;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A target's inputs and dictionary words, written out as libFuzzer reads
// them.
class Seeds {
public:
    void Add(Bytes input) { inputs_.push_back(std::move(input)); }
    // A first byte that picks the class or form, then the reader's input.
    void Add(std::uint8_t first, std::span<const std::uint8_t> rest)
    {
        Bytes input{first};
        input.insert(input.end(), rest.begin(), rest.end());
        Add(std::move(input));
    }
    void Add(Text form, std::wstring_view text) { Add(BytesOf(form, text)); }
    void Add(std::uint8_t first, Text form, std::wstring_view text) { Add(first, BytesOf(form, text)); }

    void Words(Text form, std::initializer_list<std::wstring_view> words)
    {
        for (const std::wstring_view word : words)
            Word(BytesOf(form, word));
    }

    // libFuzzer leaves out longer words.
    void Word(Bytes bytes)
    {
        FUZZ_CHECK(!bytes.empty() && bytes.size() <= 64);
        words_.push_back(std::move(bytes));
    }

    // A class identifier as stored forms write it.
    void Word(const CLSID& clsid)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&clsid);
        Word(Bytes(bytes, bytes + sizeof clsid));
    }

    // Replaces the folder's inputs and writes the dictionary beside it.
    void Write(const std::filesystem::path& folder) const
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "seed-%03zu", i);
            std::ofstream out(folder / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(inputs_[i].data()), static_cast<std::streamsize>(inputs_[i].size()));
            FUZZ_CHECK(out.good());
        }
        // libFuzzer refuses an empty dictionary, and every target is run with
        // its own.
        FUZZ_CHECK(!words_.empty());
        std::filesystem::path dictionary = folder;
        dictionary += ".dict";
        std::ofstream out(dictionary, std::ios::trunc);
        for (const Bytes& word : words_) {
            out << '"';
            for (const std::uint8_t byte : word) {
                if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
                    out << static_cast<char>(byte);
                } else {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                    out << escaped;
                }
            }
            out << "\"\n";
        }
        FUZZ_CHECK(out.good());
    }

private:
    std::vector<Bytes> inputs_;
    std::vector<Bytes> words_;
};

// The target's own seeds and words.
void WriteSeeds(Seeds& seeds);

// What a memory stream holds.
inline Bytes StreamContents(IStream* stream)
{
    STATSTG stat{};
    FUZZ_CHECK(stream->Stat(&stat, STATFLAG_NONAME) == S_OK);
    Bytes bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    FUZZ_CHECK(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
    ULONG read = 0;
    if (!bytes.empty())
        FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read) == S_OK);
    return bytes;
}

// The object's stream form, as a fresh memory stream holds it.
inline Bytes SavedBytes(IUnknown* object)
{
    ComPtr<IStream> stream;
    FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
    FUZZ_CHECK(QueryAs<IPersistStream>(object)->Save(stream.get(), FALSE) == S_OK);
    return StreamContents(stream.get());
}

// The object as one persisted object: its class identifier, then its
// stream form.
inline Bytes ObjectBytes(IUnknown* object)
{
    ComPtr<IStream> stream;
    FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
    FUZZ_CHECK(SaveObject(stream.get(), object, FALSE) == S_OK);
    return StreamContents(stream.get());
}

// The object's XML document, its root element named elementName.
inline std::wstring XmlOf(IUnknown* object, const wchar_t* elementName)
{
    BString xml;
    FUZZ_CHECK(XmlSerializeObject(object, elementName, xml.put()) == S_OK);
    return xml.str();
}

// What stands between the root element's start tag and its end tag (empty
// for an element closed in its start tag).
inline std::wstring ElementContent(std::wstring_view xml)
{
    std::size_t start = xml.find(L'<');
    // Past a declaration.
    if (xml.substr(start, 2) == L"<?")
        start = xml.find(L'<', xml.find(L"?>", start));
    const std::size_t open = xml.find(L'>', start);
    const std::size_t close = xml.rfind(L"</");
    if (open == std::wstring_view::npos || close == std::wstring_view::npos || close < open)
        return {};
    return std::wstring(xml.substr(open + 1, close - open - 1));
}

} // namespace fuzztarget

namespace fuzztarget {

// Work a target does once before its first input, so that a slow first
// use (a database read into a table, say) counts against no input's time
// limit. Only a target that needs it defines it; elsewhere the name stays
// unresolved and is not called.
__attribute__((weak)) void Prepare();

} // namespace fuzztarget

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    constexpr std::string_view flag = "--seeds=";
    for (int i = 1; i < *argc; ++i) {
        const std::string_view argument = (*argv)[i];
        if (!argument.starts_with(flag))
            continue;
        fuzztarget::Seeds seeds;
        try {
            fuzztarget::WriteSeeds(seeds);
            seeds.Write(std::filesystem::path(argument.substr(flag.size())));
        } catch (...) {
            FUZZ_CHECK(!"an exception escaped");
        }
        std::exit(0);
    }
    if (fuzztarget::Prepare)
        fuzztarget::Prepare();
    return 0;
}
