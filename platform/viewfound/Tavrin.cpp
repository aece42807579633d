/*
 * Turns document-model data connections into open workspaces, tables and rasters, and builds
 * connections back from open tables and workspaces. The dataset getters build on one another: a
 * connection's workspace path is offered to the workspace factories, the opened workspace yields
 * the table, and the table yields its dataset and typed workspace. Workspace connections take
 * another path, where a numeric kind picks the factory and the connection text gives a local path.
 * S_FALSE marks a request that has no result, such as a connection without a parent dataset. The
 * one lasting state is a per-thread map of field descriptions given to display tables.
 */
#include "viewfound/Tavrin.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "docmodel/WorkspaceConnection.h"
#include "gridfound/Raster.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"

#include "storefound/IDatasetLookup.h"
#include "storefound/IField.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceKinds.h"
#include "storefound/WorkspaceVersioning.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace Tavrin {
namespace {

// A dataset name stays inside its workspace: not absolute, no ".." part.
bool StaysInside(std::wstring_view name)
{
    // The empty test must come first, because front() on an empty view is undefined.
    return !name.empty() && name.front() != L'/' && name.front() != L'\\' && !HasParentStep(name);
}

// The descriptions given to display tables on this thread, by identity.
std::map<const void*, std::vector<FieldInfoEntry>>& GivenFieldInfos()
{
    // Being thread_local, the map needs no lock, but descriptions set on one thread are not seen
    // on another.
    thread_local std::map<const void*, std::vector<FieldInfoEntry>> given;
    return given;
}

// An object is known by its IUnknown, whichever face it is handed through.
const void* IdentityOf(IUnknown* object)
{
    // COM promises the same IUnknown pointer for one object through whichever interface it is
    // asked. The reference is dropped on return, so the result serves only as a key to compare and
    // must not be called through. Null, or an object that refuses the query, is keyed by the
    // pointer as given.
    ComPtr<IUnknown> identity;
    if (!object || FAILED(object->QueryInterface(IUnknown::iid, identity.put_void())))
        return object;
    return identity.get();
}

} // namespace

// A table that was given no descriptions yields S_OK and an empty list, so callers cannot tell the
// two apart by the result code.
HRESULT GetFieldInfos(ILayerDataSource* displayTable, std::vector<FieldInfoEntry>& infos)
{
    infos.clear();
    RETURN_HR_IF_NULL(E_POINTER, displayTable);
    // Copying the vector can throw; Boundary turns that into a failure code so that no exception
    // leaves through the HRESULT interface.
    return kavo::Boundary([&] {
        // Looked up with find rather than operator[], so that reading adds no empty entry to the
        // map.
        const auto& given = GivenFieldInfos();
        if (const auto found = given.find(IdentityOf(displayTable)); found != given.end())
            infos = found->second;
        return S_OK;
    });
}

// An empty list removes the entry instead of storing it, so the map holds non-empty lists only.
// There is no Boundary here: an allocation failure reaches the caller as an exception.
void SetFieldInfos(ILayerDataSource* displayTable, std::vector<FieldInfoEntry> infos)
{
    if (infos.empty())
        GivenFieldInfos().erase(IdentityOf(displayTable));
    else
        GivenFieldInfos()[IdentityOf(displayTable)] = std::move(infos);
}

HRESULT GetRasterFromDataConnection(ICIMDataConnection* connection, IRaster** raster)
{
    CLEAR_OUT_OR_RETURN(raster);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    BString workspace;
    BString dataset;
    RETURN_IF_FAILED(connection->get_WorkspacePath(workspace.put()));
    RETURN_IF_FAILED(connection->get_Dataset(dataset.put()));
    // Also a precondition for path.back() below, which needs a non-empty workspace path.
    RETURN_HR_IF(E_INVALIDARG, workspace.empty() || !StaysInside(dataset.view()));
    return kavo::Boundary([&] {
        std::wstring path = workspace.str();
        // Adds a separator only where one is lacking: "/data/r" and "/data/r/" with dataset
        // "dem.tif" both give "/data/r/dem.tif".
        if (path.back() != L'/' && path.back() != L'\\')
            path += L'/';
        path += dataset.view();
        return gridfound::OpenRaster(path, raster);
    });
}

// Finds the factory by asking, since only the workspace path is read from the connection and not
// its kind.
HRESULT GetWorkspaceFromDataConn(ICIMDataConnection* connection, IUnknown** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    BString workspacePath;
    RETURN_IF_FAILED(connection->get_WorkspacePath(workspacePath.put()));
    RETURN_HR_IF(E_INVALIDARG, workspacePath.empty());
    return kavo::Boundary([&]() -> HRESULT {
        // The first factory that takes the workspace path opens it.
        std::vector<const CLSID*> asked;
        for (const storefound::KindInfo& kind : storefound::kKinds) {
            // Several kinds may name the same factory; skipping those already asked avoids
            // creating it and probing the path again. The comparison is by CLSID address, not by
            // value.
            if (std::find(asked.begin(), asked.end(), kind.factory) != asked.end())
                continue;
            asked.push_back(kind.factory);
            ComPtr<IWorkspaceFactory> factory;
            // A factory that cannot be created here is passed over, so one missing component does
            // not stop the search.
            if (FAILED(CoCreateInstance(*kind.factory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                        factory.put_void())) ||
                !factory)
                continue;
            VARIANT_BOOL takes = VARIANT_FALSE;
            if (FAILED(factory->IsWorkspace(workspacePath.get(), nullptr, &takes)) || takes == VARIANT_FALSE)
                continue;
            ComPtr<IWorkspace> opened;
            // Once a factory has claimed the path, its failure to open is final and is returned;
            // later factories are not tried.
            RETURN_IF_FAILED(factory->OpenFromFile(workspacePath.get(), 0, opened.put()));
            return QueryTo<IUnknown>(opened, workspace);
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    });
}

// A dataset that stands directly in its workspace has no parent name: the result is then S_FALSE
// with a null output, and the workspace is not opened at all. Callers must test the pointer, as
// SUCCEEDED alone does not tell.
HRESULT GetFeatureDatasetFromDataConnection(ICIMDataConnection* connection, IDatasetName** featureDataset)
{
    CLEAR_OUT_OR_RETURN(featureDataset);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    BString parent;
    RETURN_IF_FAILED(GetParentDatasetNameFromDataConnection(connection, parent.put()));
    if (parent.empty())
        return S_FALSE;
    ComPtr<IUnknown> workspace;
    RETURN_IF_FAILED(GetWorkspaceFromDataConn(connection, workspace.put()));
    const auto lookup = workspace.query<IDatasetLookup>();
    RETURN_HR_IF_NULL(E_FAIL, lookup);
    ComPtr<IUnknown> found;
    RETURN_IF_FAILED(lookup->FindDatasetName(nullptr, parent.get(), kavoDTFeatureDataset, found.put()));
    return QueryTo<IDatasetName>(found, featureDataset);
}

HRESULT GetTableFromDataConnection(ICIMDataConnection* connection, ITable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    BString dataset;
    RETURN_IF_FAILED(connection->get_Dataset(dataset.put()));
    // Checked before the workspace is opened, so a bad name costs no factory search.
    RETURN_HR_IF(E_INVALIDARG, !StaysInside(dataset.view()));
    ComPtr<IUnknown> workspace;
    RETURN_IF_FAILED(GetWorkspaceFromDataConn(connection, workspace.put()));
    const auto tables = workspace.query<IFeatureWorkspace>();
    RETURN_HR_IF(E_NOINTERFACE, !tables);
    return tables->OpenTable(dataset.get(), table);
}

// The null check on the connection is left to GetTableFromDataConnection.
HRESULT GetDatasetFromDataConnection(ICIMDataConnection* connection, IUnknown** dataset)
{
    CLEAR_OUT_OR_RETURN(dataset);
    ComPtr<ITable> table;
    RETURN_IF_FAILED(GetTableFromDataConnection(connection, table.put()));
    // Not const, because detach below hands its reference to the caller, who must release it.
    auto found = table.query<IDataset>();
    RETURN_HR_IF_NULL(E_NOINTERFACE, found);
    *dataset = found.detach();
    return S_OK;
}

// Goes through the opened dataset, so it fails when the dataset cannot be opened, even if its
// workspace could be. GetWorkspaceFromDataConn needs the workspace path alone.
HRESULT GetWorkspaceOfDataConnection(ICIMDataConnection* connection, IWorkspace** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(GetDatasetFromDataConnection(connection, opened.put()));
    auto dataset = opened.query<IDataset>();
    RETURN_HR_IF_NULL(E_NOINTERFACE, dataset);
    return dataset->get_Workspace(workspace);
}

namespace {

// The connection of a dataset's workspace path and name.
HRESULT ConnectionOfDataset(IDataset* dataset, IWorkspace* workspace, ICIMDataConnection** connection)
{
    BString workspacePath;
    BString name;
    // The order matters: || stops at the first failure, so a null workspace is never called. An
    // empty path or name is refused, since the connection is built from both.
    RETURN_HR_IF(E_FAIL, !workspace || FAILED(workspace->get_PathName(workspacePath.put())) || workspacePath.empty() ||
                             FAILED(dataset->get_Name(name.put())) || name.empty());
    return CreateDataConnection(workspacePath.get(), name.get(), connection);
}

} // namespace

HRESULT GetDataConnectionFromTable(ITable* table, ICIMDataConnection** connection)
{
    CLEAR_OUT_OR_RETURN(connection);
    RETURN_HR_IF_NULL(E_POINTER, table);
    ComPtr<IDataset> dataset;
    RETURN_IF_FAILED(table->QueryInterface(IDataset::iid, dataset.put_void()));
    ComPtr<IWorkspace> workspace;
    RETURN_FAIL_IF_FAILED(dataset->get_Workspace(workspace.put()));
    return ConnectionOfDataset(dataset.get(), workspace.get(), connection);
}

// Gives 1 for the same dataset and 0 otherwise; a null argument or a path or name that cannot be
// read also counts as different.
SHORT CompareDataset(IDataset* first, IDataset* second)
{
    if (!first || !second)
        return 0;
    // Settles the case of one object seen through two pointers without asking for names. Both
    // temporaries live until the comparison is done.
    if (QueryAs<IUnknown>(first).get() == QueryAs<IUnknown>(second).get())
        return 1;
    const auto pathOf = [](IDataset* dataset, std::wstring& path) {
        ComPtr<IWorkspace> workspace;
        BString workspacePath, name;
        if (FAILED(dataset->get_Workspace(workspace.put())) || !workspace ||
            FAILED(workspace->get_PathName(workspacePath.put())) || FAILED(dataset->get_Name(name.put())) ||
            name.empty())
            return false;
        // The joined text is only compared, never opened, so the backslash is used on both sides
        // whatever separator the path has. "/data/a.gdb" with "Roads" becomes "/data/a.gdb\Roads"
        // and equals "/DATA/A.GDB\roads".
        path.assign(workspacePath.view()).append(L"\\").append(name.view());
        return true;
    };
    std::wstring a, b;
    return pathOf(first, a) && pathOf(second, b) && kavo::EqualsNoCase(a, b) ? 1 : 0;
}

HRESULT GetWorkspaceConnectionFromWorkspace(IWorkspace* workspace, ICIMDataConnection** connection)
{
    CLEAR_OUT_OR_RETURN(connection);
    RETURN_HR_IF_NULL(E_POINTER, workspace);
    ComPtr<IDataset> dataset;
    RETURN_FAIL_IF_FAILED(workspace->QueryInterface(IDataset::iid, dataset.put_void()));
    return ConnectionOfDataset(dataset.get(), workspace, connection);
}

HRESULT GetDisplayTableFromLayer(ICIMDefinition* definition, ICIMDisplayTableDefinition** displayTable)
{
    RETURN_IF_NULL_OUT(displayTable);
    RETURN_HR_IF_NULL(E_POINTER, definition);
    // A definition without a display table is an ordinary case, so the failed query becomes
    // S_FALSE with a null output instead of an error.
    if (FAILED(QueryTo<ICIMDisplayTableDefinition>(definition, displayTable))) {
        *displayTable = nullptr;
        return S_FALSE;
    }
    return S_OK;
}

// The second argument is ignored. A name that does not itself offer the standard connection
// interface gives S_FALSE and null.
HRESULT GetDataConnectionFromIName(IUnknown* name, IUnknown*, IUnknown** connection)
{
    CLEAR_OUT_OR_RETURN(connection);
    auto standard = QueryAs<IStandardDataConnection>(name);
    return standard ? QueryTo<IUnknown>(standard, connection) : S_FALSE;
}

HRESULT GetWorkspaceFactoryTypeFromDataConnection(ICIMDataConnection* connection, BSTR* type, BSTR* second)
{
    CLEAR_OUT_OR_RETURN(type);
    CLEAR_OUT_OR_RETURN(second);
    // A document-model connection tells its type word itself.
    if (auto parts = QueryAs<ICIMDataConnectionParts>(connection))
        return parts->get_WorkspaceFactoryType(type, second);
    auto standard = QueryAs<IStandardDataConnection>(connection);
    RETURN_HR_IF(E_FAIL, !standard);
    LONG code = -1;
    RETURN_IF_FAILED(standard->get_WorkspaceFactory(&code));
    // Set before the search so that a known and an unknown code both return a real, empty second
    // string. An unknown code also gets an empty type word, with S_FALSE.
    RETURN_IF_FAILED(BString(L"").copy_to(second));
    for (const CIMWorkspaceFactoryKind& known : kCIMWorkspaceFactoryKinds)
        if (known.code == code)
            return BString(known.word).copy_to(type);
    RETURN_IF_FAILED(BString(L"").copy_to(type));
    return S_FALSE;
}

HRESULT GetWorkspaceConnectionFromDataConnection(ICIMDataConnection* connection, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // A document-model connection without a text of its own stands for its
    // workspace path.
    if (auto parts = QueryAs<ICIMDataConnectionParts>(connection)) {
        BString own;
        RETURN_IF_FAILED(parts->get_WorkspaceConnectionString(own.put()));
        if (!own.empty())
            return own.copy_to(text);
        return connection->get_WorkspacePath(text);
    }
    auto standard = QueryAs<IStandardDataConnection>(connection);
    RETURN_HR_IF(E_FAIL, !standard);
    return standard->get_WorkspaceConnectionString(text);
}

LONG StringTokavoCIMWorkspaceFactory(const wchar_t* text) { return CIMWorkspaceFactoryCode(text); }

namespace {

struct LocalFactory {
    LONG code;
    const CLSID* factory;
};
// The kinds whose workspaces the geodatabase core opens from local files.
constexpr LocalFactory kLocalFactories[] = {
    {1, &CLSID_FileGDBWorkspaceFactory},
    {2, &CLSID_RasterWorkspaceFactory},
    {8, &CLSID_SqlWorkspaceFactory},
};

// The local path of a connection text: its "DATABASE" value, or the whole
// text when it holds no pair; empty for anything else.
std::wstring LocalPathOf(std::wstring_view text)
{
    std::wstring path;
    bool pairs = false;
    // Runs up to and including at == size, which find and substr both allow. For
    // "DATABASE=/data/a.gdb;X=1" (24 characters) the first pair ends at 20, the next starts at 21
    // and ends at 24, and at becomes 25, which stops the loop.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(L';', at), text.size());
        const std::wstring_view pair = text.substr(at, end - at);
        // Splits at the first equals sign, so later ones stay part of the value.
        if (const std::size_t equals = pair.find(L'='); equals != std::wstring_view::npos) {
            // Remembers that the text is made of pairs: "X=1" without a DATABASE key must give an
            // empty result and not be taken for a path itself.
            pairs = true;
            // Key case is ignored, and when the key is repeated the last value wins.
            if (kavo::EqualsNoCase(pair.substr(0, equals), L"DATABASE"))
                path = std::wstring(pair.substr(equals + 1));
        }
        at = end + 1;
    }
    if (!pairs)
        path = std::wstring(text);
    // A "/vsi" path starts with a slash and would pass the absolute-path test below, so it has to
    // be recognised separately.
    const bool remote = path.find(L"://") != std::wstring::npos || kavo::StartsWithNoCase(path, L"/vsi");
    if (path.empty() || path.front() != L'/' || remote)
        return {};
    return path;
}

} // namespace

// Unlike GetWorkspaceFromDataConn, no factory is probed: the stored kind decides. Kind 1 with
// "DATABASE=/data/a.gdb" has the file geodatabase factory open "/data/a.gdb".
HRESULT GetWorkspaceFromWorkspaceConn(ICIMWorkspaceConnection* connection, IWorkspace** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    RETURN_HR_IF_NULL(E_POINTER, connection);
    return kavo::Boundary([&]() -> HRESULT {
        LONG kind = -1;
        BString text;
        RETURN_IF_FAILED(connection->get_WorkspaceFactory(&kind));
        RETURN_IF_FAILED(connection->get_WorkspaceConnectionString(text.put()));
        const CLSID* factoryClass = nullptr;
        for (const LocalFactory& local : kLocalFactories)
            if (local.code == kind)
                factoryClass = local.factory;
        const std::wstring path = LocalPathOf(text.view());
        // A kind absent from kLocalFactories leaves factoryClass null and is refused here, as is a
        // text without a local path.
        RETURN_HR_IF(E_INVALIDARG, !factoryClass || path.empty());
        // Only files and folders: a device or pipe is never opened.
        const FileSystemPath local(path);
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !local.IsFile() && !local.IsDirectory());
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(*factoryClass, factory));
        RETURN_HR_IF_NULL(E_FAIL, factory);
        // The temporary BString lives until the call returns, so the pointer from get() stays
        // valid throughout it.
        return factory->OpenFromFile(BString(path).get(), 0, workspace);
    });
}

} // namespace Tavrin
