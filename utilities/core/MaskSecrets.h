// Paths and addresses made safe to show: the values of their "token",
// "password" and "key" query parameters replaced by "***". Every message
// and error text of the utilities that carries a path goes through it.
#pragma once

#include <string>
#include <string_view>

namespace kavo {

// The text with the value of every "token", "password" and "key" query
// parameter (a name after "?" or "&", compared ignoring case, followed by
// "=") replaced by "***" up to the next "&" or "#"; everything else stays.
std::wstring MaskSecrets(std::wstring_view text);

} // namespace kavo
