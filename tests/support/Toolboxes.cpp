/*
 * Reads a toolbox's tool names through COM enumeration for tests to compare, with the file variant
 * opening the toolbox first and handing it to the other.
 */
#include "support/Toolboxes.h"

#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "toolrunner/Toolbox.h"

#include <gtest/gtest.h>

namespace kavo::testing {

std::vector<std::wstring> ToolNames(IGPToolbox* toolbox)
{
    std::vector<std::wstring> names;
    ComPtr<IEnumGPTool> tools;
    EXPECT_EQ(S_OK, toolbox->get_Tools(tools.put()));
    ComPtr<IGPTool> tool;
    // A failed get_Tools leaves tools null, so the loop is skipped and the result is empty.
    while (tools && tools->Next(tool.put()) == S_OK) {
        BString name;
        tool->get_Name(name.put());
        names.emplace_back(name.view());
    }
    return names;
}

std::vector<std::wstring> ToolNamesOfFile(const std::filesystem::path& file)
{
    ComPtr<IGPToolbox> toolbox;
    EXPECT_EQ(S_OK, GeoprocessingUtil::OpenToolbox(file.wstring(), toolbox.put())) << file;
    return toolbox ? ToolNames(toolbox.get()) : std::vector<std::wstring>{};
}

} // namespace kavo::testing
