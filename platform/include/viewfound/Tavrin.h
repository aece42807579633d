// The mapping core library's functions on maps, layers, definitions and
// data connections, as far as the values and domains call them.
#pragma once

#include "com/com_ptr.h"
#include "com/unknown.h"
#include "viewfound/Forward.h"

#include <string>
#include <vector>

struct IDataset;
struct IDatasetName;
struct ICIMDataConnection;
struct ICIMWorkspaceConnection;
struct ICIMDefinition;
struct ICIMDisplayTableDefinition;
struct IField;
struct IRaster;
struct IWorkspace;
struct ITable;

// A map member's display table; the values only hand it on to
// GetFieldInfos.
struct ILayerDataSource : IUnknown {
    static constexpr IID iid = MakeGuid("{850BBBEF-1D43-566D-AD65-4EEF72ECD1C8}");

protected:
    ~ILayerDataSource() = default;
};

namespace Tavrin {

// The raster of a data connection: the dataset named in the connection,
// inside its workspace's folder, opened read-only (gridfound::OpenRaster
// and its path rules). A dataset name that is empty, absolute, or climbs out
// of the workspace ("..") is refused with E_INVALIDARG.
HRESULT GetRasterFromDataConnection(ICIMDataConnection* connection, IRaster** raster);

// The table of a data connection: its workspace opened by the first
// workspace factory that takes the workspace path, and the dataset of the
// connection opened there as a table. E_POINTER for a null out (set to null
// first) or connection; E_INVALIDARG for an empty workspace path or a
// dataset name that is empty, absolute or climbs out (".."); the file-not-
// found status when no factory takes the path; else the opening's status.
HRESULT GetTableFromDataConnection(ICIMDataConnection* connection, ITable** table);

// The workspace of a data connection: opened by the first workspace factory
// that takes its workspace path. E_POINTER for a null out (set to null
// first) or connection; E_INVALIDARG for an empty workspace path; the
// file-not-found status when no factory takes the path; else the opening's
// status.
HRESULT GetWorkspaceFromDataConn(ICIMDataConnection* connection, IUnknown** workspace);
// The name of the feature dataset a data connection's dataset lies in (its
// parent dataset, looked up in the connection's workspace): null and
// S_FALSE for a connection that names no parent; E_FAIL when the workspace
// holds no feature dataset of that name.
HRESULT GetFeatureDatasetFromDataConnection(ICIMDataConnection* connection, IDatasetName** featureDataset);

// The dataset of a data connection: the table GetTableFromDataConnection
// opens, as an IDataset, with its statuses.
HRESULT GetDatasetFromDataConnection(ICIMDataConnection* connection, IUnknown** dataset);

// The data connection of a table: its workspace's path and its name as a
// dataset of that workspace. E_POINTER for a null out (tested first, then
// set to null) or a null table; E_NOINTERFACE for a table that is no
// dataset; E_FAIL for one without a workspace, path or name.
HRESULT GetDataConnectionFromTable(ITable* table, ICIMDataConnection** connection);
// Non-zero when both are the same dataset: the same object, or the same
// workspace path and name, without regard to case.
SHORT CompareDataset(IDataset* first, IDataset* second);

// The document-model connection of a workspace: a data connection whose
// workspace path is the workspace's and whose dataset is the workspace's
// own name. E_POINTER for a null out (set to null first) or workspace;
// E_FAIL for a workspace without a path or name.
HRESULT GetWorkspaceConnectionFromWorkspace(IWorkspace* workspace, ICIMDataConnection** connection);

// The display table of a layer or table definition: the definition itself
// asked for ICIMDisplayTableDefinition; null and S_FALSE when it is none.
// E_POINTER for a null out (tested first) or a null definition, the out
// then untouched.
HRESULT GetDisplayTableFromLayer(ICIMDefinition* definition, ICIMDisplayTableDefinition** displayTable);

// One field of a display table as the map shows it: the field, its
// description's alias (empty for none) and its position in the table.
struct FieldInfoEntry {
    ComPtr<IField> field;
    std::wstring alias;
    LONG position = -1;
};

// The field descriptions of a display table, in the order the map shows
// them. This stand-in has no map to describe: a display table has the
// descriptions that SetFieldInfos gave it on the calling thread, else none.
// E_POINTER for a null display table.
HRESULT GetFieldInfos(ILayerDataSource* displayTable, std::vector<FieldInfoEntry>& infos);
void SetFieldInfos(ILayerDataSource* displayTable, std::vector<FieldInfoEntry> infos);

// The data connection a name carries: the name itself when it answers the
// standard data connection face (storefound/WorkspaceVersioning.h); null
// and S_FALSE for the geodatabase core's own names. The array is not used.
HRESULT GetDataConnectionFromIName(IUnknown* name, IUnknown* array, IUnknown** connection);
// A document-model connection's own type word and companion text
// (docmodel/DataConnection.h), else the kind text of a standard data
// connection's factory code ("ZOR" 0,
// "FileGDB" 1, "Raster" 2, "Sql" 8, "Geodatabase" 13, "FeatureService" 14;
// empty and S_FALSE for another code); the second text is empty. E_FAIL
// for a connection that is no standard one (storefound/WorkspaceVersioning.h).
HRESULT GetWorkspaceFactoryTypeFromDataConnection(ICIMDataConnection* connection, BSTR* type, BSTR* second);
// A document-model connection's workspace connection text (its workspace
// path when it has none), else a standard data connection's; E_FAIL for a
// connection that is neither.
HRESULT GetWorkspaceConnectionFromDataConnection(ICIMDataConnection* connection, BSTR* text);

// The factory kind code of a kind text of GetWorkspaceFactoryTypeFromDataConnection
// (compared ignoring case); -1 for any other text.
LONG StringTokavoCIMWorkspaceFactory(const wchar_t* text);
// The workspace a document-model workspace connection names, opened by the
// geodatabase core's factory of its kind ("FileGDB", "Raster" or "Sql")
// from a local path: its connection text's "DATABASE" value, else the
// whole text when it holds no "KEY=value" pair. E_POINTER for a null out
// (set to null first) or connection; E_INVALIDARG for another kind or a
// path that is empty, relative, an address or a GDAL virtual path; the
// file-not-found status for a path that names no file or folder (a device
// or pipe is never opened); else the opening's status.
HRESULT GetWorkspaceFromWorkspaceConn(ICIMWorkspaceConnection* connection, IWorkspace** workspace);

} // namespace Tavrin

namespace Tavrin {

// The parts of a data connection (docmodel/DataConnection.h). Each gives
// E_POINTER for a null out (set to null first) or connection.
// The dataset's name.
HRESULT GetDatasetNameFromDataConnection(ICIMDataConnection* connection, BSTR* name);
// The parent dataset's name; empty for a connection that tells none.
HRESULT GetParentDatasetNameFromDataConnection(ICIMDataConnection* connection, BSTR* name);
// The connection of the table a joined connection's rows come from. The
// stand-in's connections join nothing: the connection itself.
HRESULT GetBaseTableDataConnection(ICIMDataConnection* connection, ICIMDataConnection** base);
// The workspace of the dataset a connection opens; the opening's failure
// when it opens none.
HRESULT GetWorkspaceOfDataConnection(ICIMDataConnection* connection, IWorkspace** workspace);
// The table a network diagram connection keeps; E_NOINTERFACE for a
// connection that is none.
HRESULT GetTableNameFromNetworkDiagramConnection(ICIMDataConnection* connection, BSTR* name);

} // namespace Tavrin
