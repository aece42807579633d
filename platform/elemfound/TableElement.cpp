// Table elements of catalog paths, filled by the data element filler from
// the tables of the geodatabase core.
#include "elemfound/TableElement.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <string>
#include <string_view>

namespace {

// Where a catalog path's table lives: the workspace factory, the
// workspace's path and the table's name in it.
struct TablePlace {
    // Points at one of the class id constants and is not owned. Null means that no known extension
    // matched.
    const CLSID* factory = nullptr;
    std::wstring workspace;
    std::wstring table;
};

struct ExtensionFactory {
    std::wstring_view extension;
    const CLSID* factory;
};

// Workspaces that are files or folders of their own, then tables that are
// files in a folder.
constexpr ExtensionFactory kWorkspaceKinds[] = {
    {L".gpkg", &CLSID_SqlWorkspaceFactory},
    {L".gdb", &CLSID_FileGDBWorkspaceFactory},
};
// Consulted only when the folder part is not itself a workspace. The text and shapefile factories
// open the folder, and the file in it is the table.
constexpr ExtensionFactory kTableFileKinds[] = {
    {L".csv", &CLSID_TextFileWorkspaceFactory}, {L".txt", &CLSID_TextFileWorkspaceFactory},
    {L".tab", &CLSID_TextFileWorkspaceFactory}, {L".dbf", &CLSID_ShapefileWorkspaceFactory},
    {L".shp", &CLSID_ShapefileWorkspaceFactory},
};

// Splits the path at its last separator and picks the factory from the extensions.
// "C:\data\parcels.dbf" gives workspace "C:\data", table "parcels.dbf" and the shapefile factory;
// the table name keeps its extension. In "C:\data\city.gpkg\roads.shp" the workspace extension
// matches first, so the .shp ending is ignored.
bool PlaceOf(std::wstring_view path, TablePlace& place)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    // Both parts must be non-empty: a bare name, a path whose only separator comes first and a
    // path ending in a separator are all refused.
    if (separator == std::wstring_view::npos || separator == 0 || separator + 1 == path.size())
        return false;
    place.workspace = path.substr(0, separator);
    place.table = path.substr(separator + 1);
    // Only the immediate parent is tested, so a table one level deeper inside a .gdb folder does
    // not match here.
    for (const auto& kind : kWorkspaceKinds)
        if (kavo::EndsWithNoCase(place.workspace, kind.extension))
            place.factory = kind.factory;
    for (const auto& kind : kTableFileKinds)
        if (!place.factory && kavo::EndsWithNoCase(place.table, kind.extension))
            place.factory = kind.factory;
    return place.factory != nullptr;
}

} // namespace

// Turns a path into an open workspace and the table's name in it. A path that PlaceOf cannot place
// gives E_INVALIDARG before any factory is created.
HRESULT OpenWorkspaceOfPath(const wchar_t* catalogPath, IWorkspace** workspace, BSTR* tableName)
{
    // Both results are cleared first, so a caller that ignores a failure finds null and not an old
    // pointer.
    CLEAR_OUT_OR_RETURN(workspace);
    CLEAR_OUT_OR_RETURN(tableName);
    RETURN_HR_IF_NULL(E_INVALIDARG, catalogPath);
    return kavo::Boundary([&]() -> HRESULT {
        TablePlace place;
        RETURN_HR_IF(E_INVALIDARG, !PlaceOf(catalogPath, place));
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(OxCreateInstance(*place.factory, factory));
        ComPtr<IWorkspace> opened;
        RETURN_IF_FAILED(factory->OpenFromFile(BString(place.workspace).get(), 0, opened.put()));
        // Copied before the workspace is detached: if the copy fails, the ComPtr still owns the
        // workspace and releases it, and the caller gets neither result.
        RETURN_IF_FAILED(CopyToBstr(place.table, tableName));
        *workspace = opened.detach();
        return S_OK;
    });
}

HRESULT OpenTableOfPath(const wchar_t* catalogPath, ITable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IWorkspace> workspace;
        BString name;
        // A null or unplaceable path is refused inside this call, so this method does not check it
        // again.
        RETURN_IF_FAILED(OpenWorkspaceOfPath(catalogPath, workspace.put(), name.put()));
        auto tables = workspace.query<IFeatureWorkspace>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, tables);
        return tables->OpenTable(name.get(), table);
    });
}

// Opens the table, lets the builder fill a new element from it and returns that element. It is
// handed over only after every step has succeeded; on failure the local pointers release whatever
// was made.
HRESULT CreateTableElement(const wchar_t* catalogPath, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<ITable> table;
        RETURN_IF_FAILED(OpenTableOfPath(catalogPath, table.put()));
        // The builder takes a dataset, so a table that does not offer IDataset cannot be described
        // and ends with E_NOINTERFACE.
        auto dataset = table.query<IDataset>();
        RETURN_HR_IF_NULL(E_NOINTERFACE, dataset);
        ComPtr<IDataElementBuilder> builder;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_DataElementBuilder, builder));
        // A feature class's path makes a feature class element.
        const CLSID& elementClass = table.query<IFeatureClass>() ? CLSID_DEFeatureClass : CLSID_DETable;
        ComPtr<IDataElement> made;
        RETURN_IF_FAILED(OxCreateInstance(elementClass, made));
        // Must run before put_CatalogPath, so that a path set during the filling is replaced by
        // the one asked for.
        RETURN_IF_FAILED(builder->FillDataElement(dataset.get(), nullptr, made.get()));
        // The element keeps the path it was asked for.
        RETURN_IF_FAILED(made->put_CatalogPath(BString(catalogPath).get()));
        *element = made.detach();
        return S_OK;
    });
}
