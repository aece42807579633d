// Name objects of workspaces and datasets: what a workspace or table is
// called and where it lives, persisted and opened again (IName::Open).
//
// Slots (0-2 are IUnknown's):
//
// | interface      | slot | operation                                   |
// |----------------|------|---------------------------------------------|
// | IWorkspaceName | 3    | get_PathName                                |
// |                | 4    | put_PathName                                |
// |                | 5    | reserved                                    |
// |                | 6    | put_WorkspaceFactoryProgID                  |
// |                | 7    | get_Category (the kind text)                |
// |                | 8    | reserved                                    |
// |                | 9    | get_WorkspaceFactory                        |
// |                | 10   | reserved                                    |
// |                | 11   | get_ConnectionProperties                    |
// |                | 12   | get_Type (kavoWorkspaceType)                |
// |                | 13   | get_WorkspaceFactoryProgID                  |
// |                | 14   | put_Category                                |
// | IDatasetName   | 3    | get_Name                                    |
// |                | 4    | put_Name                                    |
// |                | 5    | get_Type (kavoDatasetType)                  |
// |                | 6    | reserved                                    |
// |                | 7    | put_Category                                |
// |                | 8    | get_WorkspaceName                           |
// |                | 9    | putref_WorkspaceName                        |
// |                | 10   | get_SubsetNames                             |
// |                | 11   | get_Category                                |
// IName (oxbase/IName.h): 3 put_NameString, 4 get_NameString, 5 Open.
#pragma once

#include "com/unknown.h"
#include "oxbase/IName.h"
#include "storefound/IWorkspace.h"
#include "com/InterfaceMacros.h"

struct IPropertySet;

// Workspace names open their workspace; table and feature class names open
// the dataset of that name in their workspace name's workspace. All three
// persist (stream; XML types "WorkspaceName", "TableName",
// "FeatureClassName") and clone.
inline constexpr CLSID CLSID_WorkspaceName = MakeGuid("{5A350011-E371-11D1-AA82-00C04FA33A15}");
inline constexpr CLSID CLSID_TableName = MakeGuid("{06783DB1-E5EE-11D1-B0A2-0000F8780820}");
inline constexpr CLSID CLSID_FeatureClassName = MakeGuid("{198846D0-CA42-11D1-AA7C-00C04FA33A15}");
// A raster's name in a folder of rasters or in a multi-image file; opened
// through the raster core. In a memory workspace it opens the workspace's
// raster of that name.
inline constexpr CLSID CLSID_RasterDatasetName = MakeGuid("{75BCE6E2-8AF5-478E-8892-FA45CA50AF4D}");
// A band of a memory workspace's raster, named by the raster, "\Band_" and
// the band's number from 1 (XML type "RasterBandName").
// A dataset of no particular kind, named within its workspace name's
// workspace; it answers the generic mark beside IDatasetName.
inline constexpr CLSID CLSID_GenericDatasetName = MakeGuid("{33FF62FC-D7D6-48E8-82D9-77C0AADBF5D1}");
inline constexpr CLSID CLSID_RasterBandName = MakeGuid("{DC9A0699-EB27-5071-B722-A1EF4120A03E}");

struct IWorkspaceName : IUnknown {
    static constexpr IID iid = MakeGuid("{FADD975C-E36F-11D1-AA81-00C04FA33A15}");
    virtual HRESULT get_PathName(BSTR* path) = 0;
    virtual HRESULT put_PathName(BSTR path) = 0;
    VELTRAXIS_RESERVED_SLOT(WorkspaceName5)
    // The factory's registered name, for example
    // "kavoDataSourcesFile.ShapefileWorkspaceFactory".
    virtual HRESULT put_WorkspaceFactoryProgID(BSTR progId) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;
    VELTRAXIS_RESERVED_SLOT(WorkspaceName8)
    // A new factory object of the registered name; REGDB_E_CLASSNOTREG when
    // the name names no factory.
    virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;
    VELTRAXIS_RESERVED_SLOT(WorkspaceName10)
    // A new property set of the connection: "DATABASE" holds the path, when
    // there is one.
    virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;
    virtual HRESULT get_Type(LONG* type) = 0;
    virtual HRESULT get_WorkspaceFactoryProgID(BSTR* progId) = 0;
    virtual HRESULT put_Category(BSTR category) = 0;

protected:
    ~IWorkspaceName() = default;
};

struct IDatasetName : IUnknown {
    static constexpr IID iid = MakeGuid("{89E75917-C287-11D1-AA77-00C04FA33A15}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Type(LONG* type) = 0;
    VELTRAXIS_RESERVED_SLOT(DatasetName6)
    virtual HRESULT put_Category(BSTR category) = 0;
    virtual HRESULT get_WorkspaceName(IWorkspaceName** workspaceName) = 0;
    virtual HRESULT putref_WorkspaceName(IWorkspaceName* workspaceName) = 0;
    // Tables hold no other datasets: an empty enumeration.
    virtual HRESULT get_SubsetNames(IEnumDatasetName** names) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;

protected:
    ~IDatasetName() = default;
};

// The name of a feature class, with the name of the feature dataset that
// holds it (null for one directly in its workspace).
struct IFeatureClassName : IUnknown {
    static constexpr IID iid = MakeGuid("{3C5BBE8F-C9C3-11D1-AA7C-00C04FA33A15}");
    virtual HRESULT get_FeatureDatasetName(IDatasetName** name) = 0;
    VELTRAXIS_RESERVED_SLOT(FeatureClassName4)
    VELTRAXIS_RESERVED_SLOT(FeatureClassName5)
    virtual HRESULT putref_FeatureDatasetName(IDatasetName* name) = 0;

protected:
    ~IFeatureClassName() = default;
};

// What a generic dataset name answers beside IDatasetName.
VELTRAXIS_MARKER_INTERFACE(IGenericDatasetName, "{D1909A6F-8EDA-4F3D-B9D2-310FD621386A}")
// What a feature dataset's name answers beside IDatasetName.
VELTRAXIS_MARKER_INTERFACE(IFeatureDatasetName, "{89E7591A-C287-11D1-AA77-00C04FA33A15}")

// A workspace name's second face: its path and the factory that opens it
// set together (a null factory keeps the registered name the name has).
struct IWorkspaceName2 : IUnknown {
    static constexpr IID iid = MakeGuid("{5A35000F-E371-11D1-AA82-00C04FA33A15}");
    virtual HRESULT SetPathAndFactory(BSTR path, LONG reserved, IWorkspaceFactory* factory) = 0;

protected:
    ~IWorkspaceName2() = default;
};
