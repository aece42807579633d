// Compound files that tests write with libgsf itself, and the stream forms
// the platform reads from them.
#pragma once

#include "com/guid.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavo::testing {

// A compound file of top-level streams, each a name and its bytes, in order.
void WriteCompoundFile(const std::filesystem::path& path,
                       const std::vector<std::pair<std::string, std::string>>& streams);

// The bytes of stream forms: a 32-bit little-endian number, a text in the
// stream text form, and an object of a class persisted as one text.
std::string LongBytes(int value);
std::string TextBytes(std::wstring_view text);
std::string TextObjectBytes(const GUID& clsid, std::wstring_view text);

} // namespace kavo::testing
