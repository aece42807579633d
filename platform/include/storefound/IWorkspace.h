// Workspaces and their factories.
//
// Slots (0-2 are IUnknown's):
//
// | interface                 | slot  | operation                                     |
// |---------------------------|-------|-----------------------------------------------|
// | IWorkspaceFactory         | 3     | reserved                                      |
// |                           | 4     | OpenFromFile (path, window handle, out ws)    |
// |                           | 5     | Create (parent, name, properties, window,     |
// |                           |       | out workspace name)                           |
// |                           | 6     | IsWorkspace (text, file description, out flag)|
// |                           | 7     | reserved                                      |
// |                           | 8     | GetClassUID (out IUID)                        |
// |                           | 9-11  | reserved                                      |
// |                           | 12    | get_WorkspaceType                             |
// | IWorkspace                | 3     | reserved                                      |
// |                           | 4     | get_WorkspaceFactory                          |
// |                           | 5     | reserved                                      |
// |                           | 6     | get_DatasetNames (dataset type, out names)    |
// |                           | 7     | reserved                                      |
// |                           | 8     | get_Type (kavoWorkspaceType)                  |
// |                           | 9-10  | reserved                                      |
// |                           | 11    | ExecuteSQL: there is no SQL entry (E_NOTIMPL) |
// |                           | 12    | get_PathName                                  |
// | IFeatureWorkspace         | 3     | OpenTable (name, out table)                   |
// |                           | 4-8   | reserved                                      |
// |                           | 9     | CreateQueryDef: no SQL entry (E_NOTIMPL)      |
// |                           | 10-11 | CreateTable, OpenFeatureClass                 |
// | IEnumDatasetName          | 3     | Next                                          |
// |                           | 4     | Reset                                         |
// | IInMemoryWorkspaceFactory | 3     | reserved                                      |
// |                           | 4     | CreateTemporaryTableName                      |
// | IWorkspaceProvider        | 3     | get_Workspace                                 |
#pragma once

#include "com/unknown.h"
#include "storefound/IField.h"
#include "storefound/StorefoundTypes.h"
#include "com/InterfaceMacros.h"

// Window handles are 32-bit numbers at these interfaces; 0 for none.

struct IPropertySet;
struct IUID;
struct ITable;
struct IFeatureClass;
struct IDatasetName;
struct IWorkspaceName;

// The component category every workspace factory is registered in.
inline constexpr CATID CATID_WorkspaceFactories = MakeGuid("{07BC056E-DB8A-11D1-AA81-00C04FA33A15}");

// The factories, each opening paths with its own driver only:
// file geodatabases (a folder ending in ".gdb", read and write);
inline constexpr CLSID CLSID_FileGDBWorkspaceFactory = MakeGuid("{71FE75F0-EA0C-4406-873E-B7D53748AE7E}");
// folders of shapefiles and dBASE tables (also the "dBASE table" factory);
inline constexpr CLSID CLSID_ShapefileWorkspaceFactory = MakeGuid("{A06ADB96-D95C-11D1-AA81-00C04FA33A15}");
// folders of delimited text tables (".csv"; ".txt" and ".tab" as comma
// separated too; fields are text unless a ".csvt" file types them);
inline constexpr CLSID CLSID_TextFileWorkspaceFactory = MakeGuid("{72CE59EC-0BE8-11D4-AE03-00C04FA33A15}");
// GeoPackages (a ".gpkg" file);
inline constexpr CLSID CLSID_SqlWorkspaceFactory = MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}");
// in-memory workspaces, named, each visible to the thread that made it only.
inline constexpr CLSID CLSID_InMemoryWorkspaceFactory = MakeGuid("{7F2BC55C-B902-43D0-A566-AA47EA9FDA2C}");
// memory workspaces ("memory") and Arrow table workspaces ("arrow_table"),
// in memory like the in-memory ones, each kind with names of its own.
inline constexpr CLSID CLSID_MemoryWorkspaceFactory = MakeGuid("{AEC034A2-A76D-451F-89EA-C083403E5CA2}");
inline constexpr CLSID CLSID_ArrowTableWorkspaceFactory = MakeGuid("{1BBCB075-5517-40FA-995D-16D427570C0C}");
// The read-only kinds, each a file its own GDAL drivers read: CAD drawings
// (".dxf", ".dgn"; ".dwg" and ".dwt" open nothing), KML (".kml", ".kmz";
// network links are never followed), spreadsheets (".xlsx", ".xls"),
// netCDF and NITF files (their variables and images as rasters), SQLite
// geodatabases (".geodatabase", tables named "main.<table>"); folders of
// rasters on an allow-list of local raster drivers; and the toolbox
// factory, whose workspaces are not opened here. The GeoPackage factory
// also opens ".sqlite" databases.
inline constexpr CLSID CLSID_CadWorkspaceFactory = MakeGuid("{9E2C27CE-62C6-11D2-9AED-00C04FA33299}");
inline constexpr CLSID CLSID_RasterWorkspaceFactory = MakeGuid("{4C91D963-3390-11D2-8D25-0000F8780535}");
inline constexpr CLSID CLSID_KmlWorkspaceFactory = MakeGuid("{BF47D6B8-D92D-415B-B5FD-9F09DCF29167}");
inline constexpr CLSID CLSID_NetCDFWorkspaceFactory = MakeGuid("{DF61A9E1-B8E2-498F-BDE5-98DE42E801F9}");
inline constexpr CLSID CLSID_NitfWorkspaceFactory = MakeGuid("{AE8E160A-E739-4999-8275-93532DEBAA50}");
inline constexpr CLSID CLSID_ExcelWorkspaceFactory = MakeGuid("{30F6F271-852B-4EE8-BD2D-099F51D6B238}");
// The factory of data-connection files (".bdc", ".mfc"): the host's; none
// is registered here, so a workspace of one opens only where a test or a
// host registers the class.
inline constexpr CLSID CLSID_DataConnectionWorkspaceFactory = MakeGuid("{79A90AF6-5439-441E-98DA-036C846C12B3}");
inline constexpr CLSID CLSID_GeodatabaseWorkspaceFactory = MakeGuid("{DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F}");
inline constexpr CLSID CLSID_ToolboxWorkspaceFactory = MakeGuid("{E9231B31-2A34-4729-8DE2-12CF39674B1B}");
// The factories of feature services, knowledge graph services and parquet
// files: their workspaces would connect or need a reader this platform
// lacks, so none is registered and they open only where a test registers
// the class.
inline constexpr CLSID CLSID_FeatureServiceWorkspaceFactory = MakeGuid("{2057FE25-E199-4F2A-934F-063DAE799BDB}");
inline constexpr CLSID CLSID_KnowledgeGraphWorkspaceFactory = MakeGuid("{10BE8ACD-4B84-4958-9231-A9A8B92C2709}");
inline constexpr CLSID CLSID_ParquetWorkspaceFactory = MakeGuid("{295418F8-0CAE-4F52-99ED-A9B9E8C2EADF}");

// The two workspace kinds a field check may be asked for without a real
// workspace: a file-system workspace (answers IWorkspace; its rules are
// those of dBASE tables) and a local-database provider (answers
// IWorkspaceProvider; its workspace follows the file geodatabase's rules).
// Neither holds tables.
inline constexpr CLSID CLSID_FileSystemWorkspace = MakeGuid("{9F1B4981-39A6-11D4-831D-0080C7E20671}");
inline constexpr CLSID CLSID_LocalDatabaseProvider = MakeGuid("{D9652A31-6B85-480D-8637-91A7DBA2FE28}");

struct IEnumDatasetName : IUnknown {
    static constexpr IID iid = MakeGuid("{1D664357-AA2E-58B1-A958-D0FCCADF62F8}");
    // S_FALSE and a null name after the last.
    virtual HRESULT Next(IDatasetName** name) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumDatasetName() = default;
};

struct IWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{D4803EE1-79F4-11D0-97FC-0080C7F79481}");
    VELTRAXIS_RESERVED_SLOT(Workspace3)
    virtual HRESULT get_WorkspaceFactory(IUnknown** factory) = 0;
    VELTRAXIS_RESERVED_SLOT(Workspace5)
    // The names of the datasets of that type (kavoDTTable gives tables and
    // feature classes, kavoDTFeatureClass feature classes only), in the
    // workspace's order.
    virtual HRESULT get_DatasetNames(LONG datasetType, IEnumDatasetName** names) = 0;
    VELTRAXIS_RESERVED_SLOT(Workspace7)
    virtual HRESULT get_Type(LONG* type) = 0;
    VELTRAXIS_RESERVED_SLOT(Workspace9)
    VELTRAXIS_RESERVED_SLOT(Workspace10)
    virtual HRESULT ExecuteSQL(BSTR statement) = 0;
    // The path the workspace was opened from (the name of an in-memory one).
    virtual HRESULT get_PathName(BSTR* path) = 0;

protected:
    ~IWorkspace() = default;
};

// A feature dataset: a container of feature classes that share one spatial
// reference (its IGeoDataset face tells it).
VELTRAXIS_MARKER_INTERFACE(IFeatureDataset, "{D4803EE3-79F4-11D0-97FC-0080C7F79481}")

struct IFeatureWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{D9CAB491-3F69-11D1-B095-0000F8780820}");
    // A table or feature class by name; in a folder by file name, with or
    // without its extension. E_INVALIDARG for a name that is no table name
    // (separators, "..", quotes, ";"), ERROR_FILE_NOT_FOUND as an HRESULT
    // when there is no such table.
    virtual HRESULT OpenTable(BSTR name, ITable** table) = 0;
    VELTRAXIS_RESERVED_SLOT(FeatureWorkspace4)
    VELTRAXIS_RESERVED_SLOT(FeatureWorkspace5)
    VELTRAXIS_RESERVED_SLOT(FeatureWorkspace6)
    VELTRAXIS_RESERVED_SLOT(FeatureWorkspace7)
    VELTRAXIS_RESERVED_SLOT(FeatureWorkspace8)
    virtual HRESULT CreateQueryDef(IUnknown** queryDef) = 0;
    // A new table with these fields (an object-id field names the table's
    // object-id column; geometry and raster fields are refused with
    // E_INVALIDARG), STOREFOUND_E_ALREADY_EXISTS when the name is taken.
    virtual HRESULT CreateTable(BSTR name, IFields* fields, ITable** table) = 0;
    // As OpenTable, for a table with a shape field (E_NOINTERFACE for one
    // without).
    virtual HRESULT OpenFeatureClass(BSTR name, IFeatureClass** featureClass) = 0;
    // As CreateTable, with one shape field whose geometry definition gives
    // the kind of shapes, Z, M and spatial reference. E_INVALIDARG for
    // fields without a shape field or with two, and in a folder of text
    // tables, which keep no shapes.
    virtual HRESULT CreateFeatureClass(BSTR name, IFields* fields, IFeatureClass** featureClass) = 0;
    // A feature dataset of the workspace by name; a GDAL workspace has none
    // to open on its own (its feature datasets are names that open the
    // workspace).
    virtual HRESULT OpenFeatureDataset(BSTR, IUnknown** dataset)
    {
        if (dataset)
            *dataset = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IFeatureWorkspace() = default;
};

struct IWorkspaceFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{F173FC16-D63A-11D1-AA81-00C04FA33A15}");
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactory3)
    // A local path only: GDAL's virtual file systems, driver prefixes and
    // URLs are refused with E_INVALIDARG. ERROR_FILE_NOT_FOUND as an
    // HRESULT when the path holds no workspace of this factory's kind.
    virtual HRESULT OpenFromFile(BSTR path, LONG window, IWorkspace** workspace) = 0;
    // Makes a new, empty workspace named name in the folder parent (the
    // in-memory factory ignores parent) and hands out its name. The
    // connection properties may be null. STOREFOUND_E_ALREADY_EXISTS when it
    // exists.
    virtual HRESULT Create(BSTR parent, BSTR name, IUnknown* connectionProperties, LONG window,
                           IWorkspaceName** workspaceName) = 0;
    // Whether the text is the path of a workspace of this kind; the file
    // description may be null.
    virtual HRESULT IsWorkspace(BSTR text, IUnknown* fileDescription, VARIANT_BOOL* isWorkspace) = 0;
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactory7)
    virtual HRESULT GetClassUID(IUID** clsid) = 0;
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactory9)
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactory10)
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactory11)
    virtual HRESULT get_WorkspaceType(LONG* type) = 0;

protected:
    ~IWorkspaceFactory() = default;
};

// The parquet factory's options: the mode it reads its files in.
struct IParquetFactoryOptions : IUnknown {
    static constexpr IID iid = MakeGuid("{A4765AF7-9B9F-418C-94E6-E49E46455FC6}");
    VELTRAXIS_RESERVED_SLOT(ParquetFactoryOptions3)
    virtual HRESULT put_Mode(BSTR mode) = 0; // 4

protected:
    ~IParquetFactoryOptions() = default;
};

// The face some factories answer to be switched on and off as a whole.
struct IWorkspaceFactoryToggle : IUnknown {
    static constexpr IID iid = MakeGuid("{61117908-069F-48AB-A344-7A9E4394DEDF}");
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactoryToggle3)
    virtual HRESULT Enable() = 0;
    virtual HRESULT Disable() = 0;

protected:
    ~IWorkspaceFactoryToggle() = default;
};

// A factory's second face: slot 6 reads a connection text into connection
// properties ("DATABASE=<path>"; E_INVALIDARG for any other text), slot 7
// brings the factory's own state up to date with the application's (its
// workspaces opened again when next asked), slot 5 takes a workspace back:
// the factory forgets it wherever it kept it for later opens. A factory
// answers what it has and E_NOTIMPL for the rest.
struct IWorkspaceFactory2 : IUnknown {
    static constexpr IID iid = MakeGuid("{F173FC17-D63A-11D1-AA81-00C04FA33A15}");
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactory2_3)
    VELTRAXIS_RESERVED_SLOT(WorkspaceFactory2_4)
    virtual HRESULT HandBackWorkspace(IWorkspace*) { return E_NOTIMPL; }
    virtual HRESULT ReadConnectionProperties(BSTR, IPropertySet** properties)
    {
        if (properties)
            *properties = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT SyncWithApplication() { return E_NOTIMPL; }

protected:
    ~IWorkspaceFactory2() = default;
};

// The in-memory factory's own face.
struct IInMemoryWorkspaceFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{D65E8293-B579-4CE1-BA20-5120401D6983}");
    VELTRAXIS_RESERVED_SLOT(InMemoryWorkspaceFactory3)
    // A table name that no table of the calling thread's in-memory
    // workspaces has used.
    virtual HRESULT CreateTemporaryTableName(BSTR* name) = 0;

protected:
    ~IInMemoryWorkspaceFactory() = default;
};

struct IWorkspaceProvider : IUnknown {
    static constexpr IID iid = MakeGuid("{06DC8E4B-951C-11D2-AE75-080009EC732A}");
    virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;

protected:
    ~IWorkspaceProvider() = default;
};

// Writes the registry entries of the factories (their registered names and
// their membership of the workspace factories' category), as installing the
// geodatabase core does; the unregistering form removes them. Hosts and
// tests that enumerate the category call it first.
HRESULT StorefoundRegisterClasses();
HRESULT StorefoundUnregisterClasses();
