// The kinds of workspace the geodatabase core opens: which factory, which
// driver, which registered name, which naming rules.
#pragma once

#include "com/guid.h"
#include "storefound/IWorkspace.h"

#include <string_view>

namespace storefound {

enum class WorkspaceKind {
    FileGdb,
    Shapefile,
    TextFile,
    GeoPackage,
    InMemory,
    Memory,
    ArrowTable,
    Cad,
    Raster,
    Kml,
    NetCdf,
    Nitf,
    Excel,
    Geodatabase,
    Sqlite,
    Toolbox,
};

// The kinds kept in memory, on GDAL's Memory driver, per thread.
constexpr bool IsMemoryKind(WorkspaceKind kind) noexcept
{
    return kind == WorkspaceKind::InMemory || kind == WorkspaceKind::Memory || kind == WorkspaceKind::ArrowTable;
}

// The connection name catalog paths give a memory kind's workspace; its
// datasets are the name, "\" and their own ("in_memory\roads"). Empty for
// the other kinds.
struct MemoryConnection {
    WorkspaceKind kind;
    std::wstring_view name;
};
inline constexpr MemoryConnection kMemoryConnections[] = {
    {WorkspaceKind::InMemory, L"in_memory"},
    {WorkspaceKind::Memory, L"memory"},
    {WorkspaceKind::ArrowTable, L"arrow_table"},
};
constexpr std::wstring_view MemoryConnectionName(WorkspaceKind kind) noexcept
{
    for (const MemoryConnection& connection : kMemoryConnections)
        if (connection.kind == kind)
            return connection.name;
    return {};
}

// The kinds that hold rasters: a folder of raster files, or one file of
// images or variables.
constexpr bool IsRasterKind(WorkspaceKind kind) noexcept
{
    return kind == WorkspaceKind::Raster || kind == WorkspaceKind::NetCdf || kind == WorkspaceKind::Nitf;
}

// The kinds that are only read: no table is made or changed in them.
constexpr bool IsReadOnlyKind(WorkspaceKind kind) noexcept
{
    switch (kind) {
    case WorkspaceKind::Cad:
    case WorkspaceKind::Raster:
    case WorkspaceKind::Kml:
    case WorkspaceKind::NetCdf:
    case WorkspaceKind::Nitf:
    case WorkspaceKind::Excel:
    case WorkspaceKind::Geodatabase:
    case WorkspaceKind::Toolbox:
        return true;
    default:
        return false;
    }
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
    {WorkspaceKind::Cad, &CLSID_CadWorkspaceFactory, L"kavoDataSourcesFile.CadWorkspaceFactory", L"CAD Drawings",
     kavoFileSystemWorkspace, "DXF", {31, 31, false}},
    {WorkspaceKind::Raster, &CLSID_RasterWorkspaceFactory, L"kavoDataSourcesRaster.RasterWorkspaceFactory",
     L"Rasters", kavoFileSystemWorkspace, "GTiff", {64, 128, false}},
    {WorkspaceKind::Kml, &CLSID_KmlWorkspaceFactory, L"kavoDataSourcesFile.KmlWorkspaceFactory", L"KML",
     kavoFileSystemWorkspace, "KML", {64, 128, false}},
    {WorkspaceKind::NetCdf, &CLSID_NetCDFWorkspaceFactory, L"kavoDataSourcesRaster.NetCDFWorkspaceFactory",
     L"netCDF", kavoFileSystemWorkspace, "netCDF", {64, 128, false}},
    {WorkspaceKind::Nitf, &CLSID_NitfWorkspaceFactory, L"kavoDataSourcesRaster.NitfWorkspaceFactory", L"NITF",
     kavoFileSystemWorkspace, "NITF", {64, 128, false}},
    {WorkspaceKind::Excel, &CLSID_ExcelWorkspaceFactory, L"kavoDataSourcesOleDB.ExcelWorkspaceFactory",
     L"Excel", kavoLocalDatabaseWorkspace, "XLSX", {64, 31, false}},
    {WorkspaceKind::Geodatabase, &CLSID_GeodatabaseWorkspaceFactory,
     L"kavoDataSourcesGDB.GeodatabaseWorkspaceFactory", L"Mobile Geodatabase", kavoLocalDatabaseWorkspace, "SQLite",
     {64, 160, true}},
    {WorkspaceKind::Sqlite, &CLSID_SqlWorkspaceFactory, L"kavoDataSourcesGDB.SqlWorkspaceFactory", L"SQLite",
     kavoLocalDatabaseWorkspace, "SQLite", {64, 160, true}},
    {WorkspaceKind::Toolbox, &CLSID_ToolboxWorkspaceFactory, L"kavoDataSourcesGDB.ToolboxWorkspaceFactory",
     L"Toolboxes", kavoFileSystemWorkspace, "Memory", {64, 160, false}},
};

// A registered name that also names a kind's factory.
struct ProgIdAlias {
    const wchar_t* progId;
    WorkspaceKind kind;
};
inline constexpr ProgIdAlias kProgIdAliases[] = {
    {L"kavoDataSourcesFile.TextFileWorkspaceFactory", WorkspaceKind::TextFile},
};

// The driver a kind opens a path with, chosen by the path's extension; null
// when the kind opens no such file (".dwg" and ".dwt" drawings among them).
const char* DriverOf(WorkspaceKind kind, std::wstring_view path);

const KindInfo& Info(WorkspaceKind kind);
const KindInfo* FindKindByFactory(REFCLSID factory);
const KindInfo* FindKindByProgId(std::wstring_view progId);

} // namespace storefound
