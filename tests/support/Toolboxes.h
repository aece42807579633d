// What toolbox tests read back: the names of a toolbox's tools.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct IGPToolbox;

namespace kavo::testing {

// The names of the toolbox's tools, in its order.
std::vector<std::wstring> ToolNames(IGPToolbox* toolbox);
// The same for the toolbox file at the path; fails the test when it does
// not open.
std::vector<std::wstring> ToolNamesOfFile(const std::filesystem::path& file);

} // namespace kavo::testing
