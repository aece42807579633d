// The geoprocessing library's map helper's share of data connections: the
// name of the dataset a connection's parts describe.
#include "toolrunner/LayerMapHelper.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <string_view>

namespace {

struct FactoryWord {
    std::wstring_view word;
    const CLSID* factory;
};
constexpr FactoryWord kFactoryWords[] = {
    {L"Sql", &CLSID_SqlWorkspaceFactory},
    {L"File Geodatabase", &CLSID_FileGDBWorkspaceFactory},
    {L"FileGDB", &CLSID_FileGDBWorkspaceFactory},
    {L"Shape File", &CLSID_ShapefileWorkspaceFactory},
    {L"De-limited Text File", &CLSID_TextFileWorkspaceFactory},
};

constexpr std::wstring_view kDatabasePrefix = L"DATABASE=";

} // namespace

// Gets the name by opening the data: the factory found for the word opens the workspace, the
// workspace opens the table, and the table gives its full name. A dataset that cannot be opened
// therefore has no name here. The unnamed parameters are ignored.
HRESULT LayerMapHelperClass::GetNameObjectFromWorkspaceAndDataset(BSTR factoryType, BSTR workspaceConnection,
                                                                  BSTR dataset, BSTR, BSTR, IName** name, bool, bool)
{
    CLEAR_OUT_OR_RETURN(name);
    // SysStringLen gives 0 for a null BSTR, so null and empty text are treated alike.
    std::wstring_view workspace(workspaceConnection ? workspaceConnection : L"", SysStringLen(workspaceConnection));
    // "database=C:\data\a.gdb" becomes "C:\data\a.gdb"; a text without the prefix is taken whole.
    if (workspace.size() >= kDatabasePrefix.size() &&
        kavo::EqualsNoCase(workspace.substr(0, kDatabasePrefix.size()), kDatabasePrefix))
        workspace.remove_prefix(kDatabasePrefix.size());
    // Tested after the prefix is cut, so "DATABASE=" alone counts as empty.
    RETURN_HR_IF(E_INVALIDARG, workspace.empty() || SysStringLen(dataset) == 0);
    const std::wstring_view word(factoryType ? factoryType : L"", SysStringLen(factoryType));
    const CLSID* factoryClass = nullptr;
    for (const FactoryWord& known : kFactoryWords)
        if (kavo::EqualsNoCase(known.word, word))
            factoryClass = known.factory;
    // An unknown or null word ends here, before any object is created.
    RETURN_HR_IF_NULL(E_FAIL, factoryClass);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(
            CoCreateInstance(*factoryClass, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid, factory.put_void()));
        ComPtr<IWorkspace> opened;
        // The view may begin in the middle of the caller's BSTR, where no length precedes it, so
        // the call needs a BSTR of its own.
        RETURN_IF_FAILED(factory->OpenFromFile(BString(workspace).get(), 0, opened.put()));
        auto features = QueryAs<IFeatureWorkspace>(opened.get());
        RETURN_HR_IF_NULL(E_FAIL, features);
        ComPtr<ITable> table;
        RETURN_IF_FAILED(features->OpenTable(dataset, table.put()));
        auto named = QueryAs<IDataset>(table.get());
        RETURN_HR_IF_NULL(E_FAIL, named);
        return named->get_FullName(name);
    });
}
