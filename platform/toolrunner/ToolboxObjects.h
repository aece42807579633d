// The toolbox objects that the toolbox files and the toolbox workspace
// share: the toolbox, its tools and the file form they are kept in.
#pragma once

#include "com/PlatformObject.h"
#include "com/com_ptr.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/Toolbox.h"

#include <memory>
#include <string>
#include <vector>

namespace toolrunner {

enum class ToolboxFormat { Tbx, Quvt };

// The format a path's extension names; false for another extension.
bool FormatOfPath(std::wstring_view path, ToolboxFormat& format);

// One tool as the file keeps it; the function is the one bound in this
// session, if any.
struct ToolEntry {
    std::wstring name;
    std::wstring function;
    std::vector<std::wstring> values;
    bool hasValues = false;
    ComPtr<IUnknown> bound;
};

class ToolboxObject final
    : public platform::PlatformObject<IGPToolbox, IGPToolboxInfo, IGPToolboxFile, IWorkspace> {
public:
    ToolboxObject() = default;

    // Reads the toolbox file at the path (wide, as given).
    HRESULT Load(std::wstring_view path);
    // Writes a new, empty toolbox file at the path; STOREFOUND_E_ALREADY_EXISTS
    // when anything stands there.
    HRESULT CreateEmpty(std::wstring_view path, std::wstring_view alias);

    // IGPToolbox
    HRESULT get_PathName(BSTR* path) override;
    HRESULT get_Alias(BSTR* alias) override;
    HRESULT get_Tools(IEnumGPTool** tools) override;
    HRESULT OpenTool(BSTR name, IGPTool** tool) override;
    HRESULT CreateTool(LONG kind, LONG, LONG, BSTR, BSTR, BSTR, IGPTool** tool) override;

    // IGPToolboxInfo
    HRESULT RemoveTool(IGPTool* tool) override;
    HRESULT AddTool(IGPTool* tool) override;
    HRESULT get_IsSystem(VARIANT_BOOL* system) override;
    HRESULT EnumTools(LONG filter, IEnumGPTool** tools) override;

    // IGPToolboxFile
    HRESULT SaveToPath(BSTR path) override;

    // IWorkspace: a toolbox opened from its file stands where a workspace
    // is asked for.
    HRESULT get_WorkspaceFactory(IUnknown** factory) override;
    HRESULT get_DatasetNames(LONG, IEnumDatasetName** names) override;
    HRESULT get_Type(LONG* type) override;
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }

private:
    ~ToolboxObject() override = default;

    HRESULT Write(std::wstring_view path, bool createNew) const;

    std::wstring path_;
    std::wstring alias_;
    std::vector<std::shared_ptr<ToolEntry>> tools_;
};

} // namespace toolrunner
