/*
 * Writes compound files through libgsf and builds the byte strings that can fill their streams.
 * LongBytes is the base: TextBytes uses it for its length prefix, and TextObjectBytes puts a class
 * id before a TextBytes result.
 */
#include "support/CompoundFiles.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace kavo::testing {

void WriteCompoundFile(const std::filesystem::path& path,
                       const std::vector<std::pair<std::string, std::string>>& streams)
{
    gsf_init();
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error);
    ASSERT_NE(nullptr, sink) << (error ? error->message : "");
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // The outfile took its own reference to the sink, so this one can go at once.
    g_object_unref(sink);
    ASSERT_NE(nullptr, root);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* child = gsf_outfile_new_child(root, name.c_str(), FALSE);
        ASSERT_NE(nullptr, child);
        EXPECT_TRUE(gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())));
        // The root cannot be closed while a child stream is open.
        EXPECT_TRUE(gsf_output_close(child));
        g_object_unref(child);
    }
    EXPECT_TRUE(gsf_output_close(GSF_OUTPUT(root)));
    g_object_unref(root);
}

// Lowest byte first: 258 gives 02 01 00 00. Shifting the unsigned copy keeps negative numbers well
// defined, so -1 gives four FF bytes.
std::string LongBytes(int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    return bytes;
}

std::string TextBytes(std::wstring_view text)
{
    std::u16string units;
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        // Only reached where wchar_t is wider than 16 bits. U+1F600 leaves 0xF600 after the
        // subtraction and becomes the pair D83D DE00.
        if (code > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    // The prefix counts UTF-16 units, not characters or bytes, so a surrogate pair counts as 2.
    std::string bytes = LongBytes(static_cast<int>(units.size()));
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::string TextObjectBytes(const GUID& clsid, std::wstring_view text)
{
    // The three number fields of the id go in low byte first and Data4 in its stored order, 16
    // bytes in all.
    std::string bytes = LongBytes(static_cast<int>(clsid.Data1));
    for (unsigned short part : {clsid.Data2, clsid.Data3}) {
        bytes.push_back(static_cast<char>(part & 0xFF));
        bytes.push_back(static_cast<char>(part >> 8));
    }
    for (unsigned char byte : clsid.Data4)
        bytes.push_back(static_cast<char>(byte));
    return bytes + TextBytes(text);
}

} // namespace kavo::testing
