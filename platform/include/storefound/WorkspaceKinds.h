// The kinds of workspace the geodatabase core opens: which factory, which
// driver, which registered name, which naming rules.
#pragma once

#include "com/guid.h"
#include "storefound/IWorkspace.h"

#include <string_view>

namespace storefound {

enum class WorkspaceKind { FileGdb, Shapefile, TextFile, GeoPackage, InMemory, Memory, ArrowTable };

// The kinds kept in memory, on GDAL's Memory driver, per thread.
constexpr bool IsMemoryKind(WorkspaceKind kind) noexcept
{
    return kind == WorkspaceKind::InMemory || kind == WorkspaceKind::Memory || kind == WorkspaceKind::ArrowTable;
}

// How names are checked in a kind of workspace (table and field names).
struct NameRules {
    LONG maxFieldName;
    LONG maxTableName;
    // Letters, digits and "_" only, a letter first; otherwise any plain name.
    bool identifiersOnly;
};

struct KindInfo {
    WorkspaceKind kind;
    const CLSID* factory;
    const wchar_t* progId;
    // The kind text of the workspace names.
    const wchar_t* category;
    LONG workspaceType;
    // GDAL's driver, the only one the factory opens files with.
    const char* driver;
    NameRules rules;
};

inline constexpr KindInfo kKinds[] = {
    {WorkspaceKind::FileGdb, &CLSID_FileGDBWorkspaceFactory, L"kavoDataSourcesGDB.FileGDBWorkspaceFactory",
     L"File Geodatabase", kavoLocalDatabaseWorkspace, "OpenFileGDB", {64, 160, true}},
    {WorkspaceKind::Shapefile, &CLSID_ShapefileWorkspaceFactory, L"kavoDataSourcesFile.ShapefileWorkspaceFactory",
     L"Shapefiles", kavoFileSystemWorkspace, "ESRI Shapefile", {10, 128, true}},
    {WorkspaceKind::TextFile, &CLSID_TextFileWorkspaceFactory, L"kavoDataSourcesOleDB.TextFileWorkspaceFactory",
     L"Text Files", kavoFileSystemWorkspace, "CSV", {64, 128, false}},
    {WorkspaceKind::GeoPackage, &CLSID_SqlWorkspaceFactory, L"kavoDataSourcesGDB.SqlWorkspaceFactory",
     L"GeoPackage", kavoLocalDatabaseWorkspace, "GPKG", {64, 160, true}},
    {WorkspaceKind::InMemory, &CLSID_InMemoryWorkspaceFactory, L"kavoDataSourcesGDB.InMemoryWorkspaceFactory",
     L"GPInMemoryWorkspace:", kavoLocalDatabaseWorkspace, "Memory", {64, 160, true}},
    {WorkspaceKind::Memory, &CLSID_MemoryWorkspaceFactory, L"kavoDataSourcesGDB.MemoryWorkspaceFactory",
     L"GPVynMemoryWorkspace:", kavoLocalDatabaseWorkspace, "Memory", {64, 160, true}},
    {WorkspaceKind::ArrowTable, &CLSID_ArrowTableWorkspaceFactory, L"kavoDataSourcesGDB.ArrowTableWorkspaceFactory",
     L"GPArrowTableWorkspace:", kavoLocalDatabaseWorkspace, "Memory", {64, 160, true}},
};

const KindInfo& Info(WorkspaceKind kind);
const KindInfo* FindKindByFactory(REFCLSID factory);
const KindInfo* FindKindByProgId(std::wstring_view progId);

} // namespace storefound
