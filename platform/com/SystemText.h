// Wide text to the system's bytes and back, for paths handed to the C
// library and the dynamic loader: UTF-8, with U+DC80..U+DCFF standing for
// raw bytes 0x80..0xFF that were not UTF-8, so a name read from the system
// survives the trip back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string SystemFromWide(std::wstring_view text);
std::wstring WideFromSystem(std::string_view bytes);

} // namespace platform
