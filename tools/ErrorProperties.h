// How a value that reports its reading through error properties (the
// pairwise weights table: "ErrorState" and "ErrorArgs1") tells the host how
// the reading went.
#pragma once

#include <string>

struct IGPValue;

namespace host {

// The value's "ErrorState" (negative: the text could not be read) and
// "ErrorArgs1"; false when the value has no error properties.
bool ReadErrorProperties(IGPValue* value, int& state, std::wstring& argument);

} // namespace host
