// Toolboxes made from a family of function tools: one tool per function of
// the family, in a new ".tbx" file in the folder the caller names.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/DatasetKindElements.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPName.h"
#include "oxbase/BString.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPFunctionFactory.h"
#include "toolrunner/Toolbox.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPFunctionName.h"

#include <filesystem>
#include <system_error>

namespace kavo {
namespace {

namespace fs = std::filesystem;

// A toolbox name names one file: not empty, no separator, not "." or "..".
bool IsPlainToolboxName(std::wstring_view name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring_view::npos &&
           name.find(L'\0') == std::wstring_view::npos;
}

// The folder as a toolbox workspace: opened by the toolbox factory, else
// through the folder's name object.
HRESULT OpenToolboxWorkspace(GPUtilities& utilities, BSTR folder, ComPtr<IGPToolboxWorkspace>& toolboxes)
{
    ComPtr<IWorkspaceFactory> factory;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ToolboxWorkspaceFactory, factory)) || !factory);
    ComPtr<IWorkspace> workspace;
    if (FAILED(factory->OpenFromFile(folder, 0, workspace.put()))) {
        ComPtr<IName> name;
        RETURN_IF_FAILED(static_cast<IGPUtilities4&>(utilities).GetDataElementFromPath(folder, name.put()));
        RETURN_HR_IF(E_FAIL, !name);
        ComPtr<IUnknown> opened;
        RETURN_IF_FAILED(name->Open(opened.put()));
        workspace = QueryAs<IWorkspace>(opened.get());
    }
    toolboxes = QueryAs<IGPToolboxWorkspace>(workspace.get());
    RETURN_HR_IF(E_FAIL, !toolboxes);
    return S_OK;
}

// Whether data stands at the path: as the data tests see it, or anything
// (a link too) in the file system, so that no file is replaced or written
// through a link.
bool DataExistsAt(GPUtilities& utilities, const std::wstring& path)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(fs::path(platform::SystemPathFromWide(path)), error)))
        return true;
    ComPtr<IDataElement> probe;
    if (FAILED(OxCreateInstance(CLSID_DEProbeElement, probe)) || FAILED(probe->put_CatalogPath(BString(path).get())))
        return false;
    const auto value = QueryAs<IGPValue>(probe.get());
    VARIANT_BOOL exists = VARIANT_FALSE;
    return value && SUCCEEDED(static_cast<IGPUtilities4&>(utilities).ValueDataExistsNoCache(value.get(), &exists)) &&
           exists != VARIANT_FALSE;
}

// Fills the toolbox with one tool per function of the family whose name
// gives a function object.
HRESULT AddFamilyTools(IGPFunctionFactory* family, IGPToolbox* toolbox)
{
    ComPtr<IEnumGPName> names;
    RETURN_IF_FAILED(family->GetFunctionNames(names.put()));
    if (!names)
        return S_OK;
    const auto tools = QueryAs<IGPToolboxInfo>(toolbox);
    names->Reset();
    ComPtr<IGPName> item;
    while (names->Next(item.put()) == S_OK) {
        if (!item || !QueryAs<IGPFunctionName>(item.get()))
            continue;
        BString name;
        if (FAILED(item->get_Name(name.put())))
            continue;
        ComPtr<IUnknown> function;
        if (FAILED(family->GetFunction(name.get(), function.put())) || !function)
            continue;
        ComPtr<IGPTool> tool;
        BString empty(L"");
        RETURN_IF_FAILED(toolbox->CreateTool(kGPFunctionToolKind, 0, 0, empty.get(), empty.get(), empty.get(),
                                             tool.put()));
        const auto bound = QueryAs<IGPFunctionTool>(tool.get());
        RETURN_HR_IF(E_NOINTERFACE, !bound);
        RETURN_IF_FAILED(bound->putref_Function(function.get()));
        if (tools)
            tools->AddTool(tool.get());
    }
    return S_OK;
}

} // namespace

HRESULT GPUtilities::CreateToolboxFromCategory(BSTR familyName, BSTR folder, BSTR toolboxName)
{
    RETURN_HR_IF(E_INVALIDARG, !IsPlainToolboxName(BstrView(toolboxName)));
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPToolboxWorkspace> toolboxes;
        RETURN_IF_FAILED(OpenToolboxWorkspace(*this, folder, toolboxes));

        CategoryMgr families(CATID_GPFunctionFactories);
        ComPtr<IGPFunctionFactory> family;
        while (families.CreateNext(family) == S_OK) {
            BString identifier;
            BString name;
            if (FAILED(family->get_FamilyID(identifier.put())) || identifier.view().empty() ||
                FAILED(family->get_FamilyName(name.put())) || name.view().empty() ||
                !EqualsNoCase(name.view(), BstrView(familyName)))
                continue;

            GPCatalogPath target(BstrView(folder));
            target.AppendFile(BstrView(toolboxName));
            RETURN_HR_IF(E_FAIL, DataExistsAt(*this, target.str()));
            target.SetExtension(L".tbx");
            RETURN_HR_IF(E_FAIL, DataExistsAt(*this, target.str()));

            ComPtr<IGPToolbox> toolbox;
            RETURN_IF_FAILED(toolboxes->CreateToolbox(toolboxName, name.get(), toolbox.put()));
            RETURN_IF_FAILED(AddFamilyTools(family.get(), toolbox.get()));
            if (const auto file = QueryAs<IGPToolboxFile>(toolbox.get()))
                file->SaveToPath(BString(target.str()).get());
        }
        return S_OK;
    });
}

} // namespace kavo
