// The data element core library's data elements, as the domains read them:
// the element itself (its type text, catalog path, children and extension),
// the feature class element, the layer-holding element, the raster catalog
// marker and the plain file element. Only the operations
// that callers in this tree use are named; the others keep their places.
// Data elements are values on the GPValue base; their text is their catalog
// path.
//
// Slots (0-2 are IUnknown's):
//
// | interface       | slot  | operation                                  |
// |-----------------|-------|--------------------------------------------|
// | IDataElement    | 3     | get_Type (the element's type text)         |
// |                 | 4     | reserved (type)                            |
// |                 | 5-6   | get_Name, put_Name                         |
// |                 | 7-8   | get_CatalogPath, put_CatalogPath           |
// |                 | 9-10  | get_Children (an IArray, or none),         |
// |                 |       | putref_Children                            |
// |                 | 13-16 | get/put_MetadataRetrieved,                 |
// |                 |       | get/put_FullPropsRetrieved                 |
// |                 | 17-19 | GetPath, GetFile, GetBaseName              |
// |                 | 20    | GetExtension                               |
// |                 | 11-12 | get_ChildrenExpanded, put_ChildrenExpanded |
// | IDataElement-   | 3     | get_FullName (the data's name object)      |
// | Impl            | 4-7   | putref_FullName, get/putref_FullParentName,|
// |                 |       | SetCatalogPath                             |
// | Impl            |       |                                            |
// | IDEFeatureClass | 3     | get_ShapeType (kavoGeometryType)           |
// |                 | 4     | get_FeatureType (kavoFeatureType)          |
// |                 | 5-7   | get_HasSpatialIndex, get_HasZ, get_HasM    |
// |                 | 8-11  | put_ShapeType, put_FeatureType, put_HasZ,  |
// |                 |       | put_HasM                                   |
// |                 | 12-13 | get_ShapeFieldName, put_ShapeFieldName     |
// | IDEDataset4     | 3-5   | get_DatasetType, get_Versioned,            |
// |                 |       | get_CanVersion                             |
// | IDEWorkspace    | 3     | get_WorkspaceType (kavoWorkspaceType)      |
// | IDELayer        | 3-6   | get_Layer, putref_Layer, get_TableView,    |
// |                 |       | putref_TableView                           |
// | IDataElement-   | 3     | CreateDataElement (workspace, options, out)|
// | Builder         | 4-5   | reserved                                   |
// |                 | 6     | FillDataElementFromName (name, options,    |
// |                 |       | element)                                   |
// |                 | 7     | FillDataElement (dataset, options, element)|
// | IDataElement-   | 3-12  | reserved                                   |
// | Builder2        | 13    | FillTableElement (table, element)          |
#pragma once

#include "com/unknown.h"
#include "elemfound/DatasetKindElements.h"
#include "elemfound/IDEWorkspace.h"
#include "elemfound/LayerElements.h"
#include "com/InterfaceMacros.h"

struct IArray;
struct IDEBrowseOptions;
struct IDataset;
struct IDatasetName;
struct IGeoDataset;
struct IGPLayer;
struct IName;
struct IGPTableView;
struct IWorkspace;

// The feature class data type, whose display name names feature class
// filters.
inline constexpr CLSID CLSID_DEFeatureClassType = MakeGuid("{E87C2F50-7758-4A34-BD92-D66BEB2DF03E}");

struct IDataElement : IUnknown {
    static constexpr IID iid = MakeGuid("{E2C87DF0-33D9-4A47-9B67-FA54B2FD7966}");
    // The element's type text, as "DEFeatureClass" or "DECoverage".
    virtual HRESULT get_Type(BSTR* type) = 0;
    VELTRAXIS_RESERVED_SLOT(PutType)
    // The element's name (the last name of its catalog path, or one given);
    // an element that keeps none answers E_NOTIMPL.
    virtual HRESULT get_Name(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_Name(BSTR) { return E_NOTIMPL; }
    virtual HRESULT get_CatalogPath(BSTR* path) = 0;
    virtual HRESULT put_CatalogPath(BSTR path) = 0;
    // The child elements, in order; none for an element without children.
    virtual HRESULT get_Children(IArray** children) = 0;
    virtual HRESULT putref_Children(IArray* children) = 0;
    // Whether the children were read; an element that does not keep the
    // mark answers E_NOTIMPL.
    virtual HRESULT get_ChildrenExpanded(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT put_ChildrenExpanded(VARIANT_BOOL) { return E_NOTIMPL; }
    // Whether the metadata and the full properties were read; an element
    // that does not keep the marks answers E_NOTIMPL.
    virtual HRESULT get_MetadataRetrieved(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT put_MetadataRetrieved(VARIANT_BOOL) { return E_NOTIMPL; }
    virtual HRESULT get_FullPropsRetrieved(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT put_FullPropsRetrieved(VARIANT_BOOL) { return E_NOTIMPL; }
    // The catalog path's folder part, its last name, and that name without
    // its extension ("\" or "/" separates names).
    virtual HRESULT GetPath(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT GetFile(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT GetBaseName(BSTR*) { return E_NOTIMPL; }
    // The extension of the catalog path's last name ("\" or "/" separates
    // names), without its point and with its case kept; empty without one.
    virtual HRESULT GetExtension(BSTR* extension) = 0;

protected:
    ~IDataElement() = default;
};

// The element's own side: slot 3 the name object of the element's data, null
// (S_FALSE) when it has none; the later slots are not called here.
struct IDataElementImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{8A0EDD7A-516E-4615-A613-8A36C65145E8}");
    virtual HRESULT get_FullName(IName** name) = 0;
    // The data's name object and its parent's, and the catalog path set
    // without changing the name; an element that keeps none of them
    // answers E_NOTIMPL.
    virtual HRESULT putref_FullName(IName*) { return E_NOTIMPL; }
    virtual HRESULT get_FullParentName(IName**) { return E_NOTIMPL; }
    virtual HRESULT putref_FullParentName(IName*) { return E_NOTIMPL; }
    virtual HRESULT SetCatalogPath(BSTR) { return E_NOTIMPL; }

protected:
    ~IDataElementImpl() = default;
};

// The element of a feature class.
struct IDEFeatureClass : IUnknown {
    static constexpr IID iid = MakeGuid("{2C944211-D17C-45F4-89DA-AB37E95E6411}");
    // 0 none, 1 point, 2 multipoint, 3 polyline, 4 polygon, ...; an element
    // that does not keep an operation below answers E_NOTIMPL.
    virtual HRESULT get_ShapeType(LONG*) { return E_NOTIMPL; }
    // 1 simple, 11 annotation, 12 coverage or drawing annotation, ...
    virtual HRESULT get_FeatureType(LONG* type) = 0;
    virtual HRESULT get_HasSpatialIndex(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT get_HasZ(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT get_HasM(VARIANT_BOOL*) { return E_NOTIMPL; }
    // The setters an output's description goes through.
    virtual HRESULT put_ShapeType(LONG) { return E_NOTIMPL; }
    virtual HRESULT put_FeatureType(LONG) { return E_NOTIMPL; }
    virtual HRESULT put_HasZ(VARIANT_BOOL) { return E_NOTIMPL; }
    virtual HRESULT put_HasM(VARIANT_BOOL) { return E_NOTIMPL; }
    virtual HRESULT get_ShapeFieldName(BSTR*) { return E_NOTIMPL; }
    virtual HRESULT put_ShapeFieldName(BSTR) { return E_NOTIMPL; }

protected:
    ~IDEFeatureClass() = default;
};

// The name most of the platform gives the feature class element's face.
using IDEGdbFeatureClass3 = IDEFeatureClass;

// The feature class element's second face: the fields in which a file
// geodatabase keeps its shapes' areas and lengths (empty for other data).
struct IDEGdbFeatureClass : IUnknown {
    static constexpr IID iid = MakeGuid("{1FFD96A0-1158-4FB1-9081-1E8F0F801761}");
    virtual HRESULT get_AreaFieldName(BSTR* name) = 0;
    virtual HRESULT get_LengthFieldName(BSTR* name) = 0;

protected:
    ~IDEGdbFeatureClass() = default;
};

// The element of any dataset (a table, a feature class, ...).
struct IDEDataset4 : IUnknown {
    static constexpr IID iid = MakeGuid("{29FBED10-A332-11D5-931B-0080C71A3226}");
    // kavoDatasetType: 5 feature class, 10 table, ...
    virtual HRESULT get_DatasetType(LONG* type) = 0;
    virtual HRESULT get_Versioned(VARIANT_BOOL* versioned) = 0;
    virtual HRESULT get_CanVersion(VARIANT_BOOL* canVersion) = 0;

protected:
    ~IDEDataset4() = default;
};

// Markers of the elements whose object-id field a tool output names "FID":
// a shapefile's feature class and a dBASE table. Only asked for.
struct IDEShapefileFeatureClass : IUnknown {
    static constexpr IID iid = MakeGuid("{4E458CD7-D677-4E02-A827-2C5F1874FF88}");

protected:
    ~IDEShapefileFeatureClass() = default;
};
struct IDEDbaseTable : IUnknown {
    static constexpr IID iid = MakeGuid("{CBA6712B-E7C5-4013-9BC7-9656BFB0DE41}");

protected:
    ~IDEDbaseTable() = default;
};

// Marker of a folder's element. Only asked for.
struct IDEFolder : IUnknown {
    static constexpr IID iid = MakeGuid("{4368E06B-E887-43B6-AB24-1FF4FED5837B}");

protected:
    ~IDEFolder() = default;
};

// An element that stands for a layer (a layer file's member, for example).
struct IDELayer : IUnknown {
    static constexpr IID iid = MakeGuid("{991993E4-7DFD-4E23-BCA0-689B174E3030}");
    // The layer value it holds; none until the element is brought up to date.
    virtual HRESULT get_Layer(IGPLayer** layer) = 0;
    virtual HRESULT putref_Layer(IGPLayer* layer) = 0;
    // The table view value of a layer file's table, if it holds one.
    virtual HRESULT get_TableView(IGPTableView** tableView) = 0;
    virtual HRESULT putref_TableView(IGPTableView* tableView) = 0;

protected:
    ~IDELayer() = default;
};

// The name most of the platform gives the layer-holding face.
using IGPLayerHolder = IDELayer;

// Marker of the light table element; only asked for.
struct IDELightTable : IUnknown {
    static constexpr IID iid = MakeGuid("{2063FD03-4CE0-11D1-89DB-006097AFF44E}");

protected:
    ~IDELightTable() = default;
};

// Answered by raster catalog elements, which are feature classes too; only
// asked for.
struct IDERasterCatalog : IUnknown {
    static constexpr IID iid = MakeGuid("{8F9C9DC8-9AB1-49ED-B1CC-C6FBFDE09567}");

protected:
    ~IDERasterCatalog() = default;
};

// The plain file element, created by class identifier: IGPValue, IClone,
// IPersistStream, IXMLSerialize, IDataElement and IDEFile
// (elemfound/DataElementInterfaces.h). Its data type is the file data type
// (CLSID_DEFileType), which answers IDEFileType.
inline constexpr CLSID CLSID_DEFile = MakeGuid("{175CF2C5-12BF-413A-8FDF-3DA30CC09BEE}");
// The element of a map document (a map file, or a map or layout inside a
// project file, "P.vmnd\Map1"): a file element that also answers
// IDEMapDocument. Its name is the one given, else the catalog path's last
// name.
inline constexpr CLSID CLSID_DEMapDocument = MakeGuid("{C0BED5D9-13E2-469B-A7D8-22704B0C8630}");
// The element of a projection file: a file element that also answers
// IDEPrjFile, holding the file's spatial reference.
inline constexpr CLSID CLSID_DEPrjFile = MakeGuid("{7E704BB0-CFBE-11D5-933D-0080C71A3226}");
inline constexpr CLSID CLSID_DEFileType = MakeGuid("{7EDB7FA3-0731-54FE-87A2-DEECC0E01FE8}");
// The locator data type: its values are file elements of a locator file
// (a ".loc" path), as a project's locator connections name them.
inline constexpr CLSID CLSID_DELocatorType = MakeGuid("{8A88D12F-6515-4B30-BF46-E1092EF83FF1}");
// The text file element (a file of a text table extension) and the folder
// element: file elements of their own classes and types; the folder element
// also answers IDEFolder. Both keep the retrieval marks and the full name
// (IDataElementImpl), as the plain file element does.
inline constexpr CLSID CLSID_DETextFile = MakeGuid("{E98D0766-C13E-45CA-BA78-1DEF8B60CAB2}");
inline constexpr CLSID CLSID_DEFolder = MakeGuid("{273CCEBC-1AA2-4429-BBD5-4CB7C6E20465}");
// Their data types, and the workspace's: "DETextFile" (a file kind,
// IDEFileType), "DEFolder" (IDEFolderType and IDEContainerType) and
// "DEWorkspace" (IDEContainerType).
inline constexpr CLSID CLSID_DETextFileType = MakeGuid("{C486AA07-9027-4D78-88FC-4A7A940BB367}");
inline constexpr CLSID CLSID_DEFolderType = MakeGuid("{FE29B0ED-DECF-4A61-8ED0-BE233BFE376B}");
inline constexpr CLSID CLSID_DEWorkspaceType = MakeGuid("{DE546F38-3266-48D2-BFE8-61FA0BAEF5D1}");
// A data type that accepts no data type and no value: its messages are
// errors.
inline constexpr CLSID CLSID_DENoneType = MakeGuid("{EC42CEB1-8029-4F90-A18C-5790AE1FAD01}");

// The platform's element classes, created by class identifier. Each is a
// value (IGPValue, IClone, IPersistStream, IXMLSerialize) whose text is its
// catalog path, and an IDataElement; besides: the feature class element
// IDEFeatureClass, IDEDataset4 and IDEGeoDataset; the table element
// IDEDataset4; the workspace element IDEWorkspace; the layer element
// IDELayer. The filler below fills them from the data access objects.
inline constexpr CLSID CLSID_DEFeatureClass = MakeGuid("{00BB7F40-3E51-4864-A66C-7F0C8EE9A842}");
inline constexpr CLSID CLSID_DETable = MakeGuid("{9C8405DB-BB87-4BD6-932D-7FFB35B04BA0}");
// The light table element: a table element that keeps only a catalog path,
// a name and an empty field list, stored in place of a whole table. It
// answers what the table element answers and IDELightTable.
inline constexpr CLSID CLSID_DELightTable = MakeGuid("{03859813-4DA5-11D1-8824-0000F877762D}");
inline constexpr CLSID CLSID_DEWorkspace = MakeGuid("{D49E03F0-DA2C-52AE-9445-865C24D97F13}");
inline constexpr CLSID CLSID_DELayer = MakeGuid("{BDD71708-3463-4787-A491-B9363B937DBE}");
// A shapefile's feature class element and a dBASE table's element: the
// feature class and table elements that also answer IDEShapefileFeatureClass
// and IDEDbaseTable. The shapefile element's class is the published
// DEShapeFile class.
inline constexpr CLSID CLSID_DEShapeFile = MakeGuid("{03E6FB47-AA38-476C-934B-1DF5765C76EB}");
inline constexpr CLSID CLSID_DEShapefileFeatureClass = CLSID_DEShapeFile;
inline constexpr CLSID CLSID_DEDbaseTable = MakeGuid("{69E84176-FB98-4036-A8FF-E69C8E82F013}");
// The raster dataset element and its bands' elements (elemfound/RasterElements.h).
inline constexpr CLSID CLSID_DERasterDataset = MakeGuid("{37C63B33-C7D6-4311-91D5-9E98A2A0E39A}");
inline constexpr CLSID CLSID_DERasterBand = MakeGuid("{851086BF-8830-58C2-B430-D3CB8636F186}");
// The element of a raster that a function builds (elemfound/RasterElements.h).
inline constexpr CLSID CLSID_DERasterFunctionDataset = MakeGuid("{8295BB68-F200-4CA6-803F-979952D732BD}");
// Every element class above, for readers that accept only data elements.
inline constexpr CLSID kPlatformElementClasses[] = {CLSID_DEFile,      CLSID_DEFeatureClass,
                                                    CLSID_DETable,     CLSID_DEWorkspace,
                                                    CLSID_DELayer,     CLSID_DEShapefileFeatureClass,
                                                    CLSID_DEDbaseTable, CLSID_DETin,
                                                    CLSID_DETerrain,   CLSID_DELasDataset,
                                                    CLSID_DETopology,  CLSID_DERasterDataset,
                                                    CLSID_DERasterBand, CLSID_DEMosaicDataset,
                                                    CLSID_DECadastralFabric, CLSID_DEParcelFabric,
                                                    CLSID_DETraceNetwork, CLSID_DEUtilityNetwork,
                                                    CLSID_DERasterFunctionDataset};

// The data element filler.
inline constexpr CLSID CLSID_DataElementBuilder = MakeGuid("{33A0A35C-4DDA-431B-878A-21761C3A353D}");

struct IDataElementBuilder : IUnknown {
    static constexpr IID iid = MakeGuid("{EEFC1AA9-004C-4BC1-AD0F-B6D767EC2ABB}");
    // A catalog path below a memory workspace is its connection name, "\"
    // and the dataset's name ("in_memory\roads"); below any other workspace
    // its path, "/" and the name. The memory workspace's own path is its
    // connection name.
    //
    // A new element for an open source. For a workspace: its kind, path and
    // name, and, when the options expand children (any level but 0), one
    // element per table or feature class, each filled as FillDataElement
    // fills it. For a table or feature class: a table or feature class
    // element filled as FillDataElement fills it. E_POINTER for a null
    // source or out, E_INVALIDARG for a source of neither kind.
    virtual HRESULT CreateDataElement(IUnknown* source, IDEBrowseOptions* options, IDataElement** element) = 0;
    VELTRAXIS_RESERVED_SLOT(Builder4)
    VELTRAXIS_RESERVED_SLOT(Builder5)
    // Fills a feature class or table element from a dataset name without
    // opening the data: name, catalog path (the workspace name's path and
    // the name), dataset type and, when the workspace name gives one, the
    // workspace type. The full properties are not read. E_POINTER for a
    // null argument, E_INVALIDARG for an element of another kind or of
    // another platform, or for a name of neither a table nor a feature
    // class.
    virtual HRESULT FillDataElementFromName(IDatasetName* name, IDEBrowseOptions* options,
                                            IDataElement* element) = 0;
    // Fills a feature class or table element of this platform from an open
    // table: name, catalog path, dataset type (5 with a shape field, 10
    // without), and for a feature class its shape type, feature type 1,
    // spatial index (the data source reports a fast spatial filter), Z, M,
    // and spatial reference (with Z and M grids when the class has Z or M
    // values), shape field name and extent. Never versioned. A workspace's
    // children of a shapefile folder are shapefile feature class and dBASE
    // table elements. E_POINTER for a null argument, E_INVALIDARG
    // for an element of another kind or of another platform.
    virtual HRESULT FillDataElement(IDataset* dataset, IDEBrowseOptions* options, IDataElement* element) = 0;

protected:
    ~IDataElementBuilder() = default;
};

// The filler's second face.
struct IDataElementBuilder2 : IUnknown {
    static constexpr IID iid = MakeGuid("{3F42F9C5-4A08-4F47-AFE3-58BAB0C99534}");
    // The dataset's extent and spatial reference given to the element's
    // geographic face (nothing for an element without one). E_POINTER for
    // a null argument.
    virtual HRESULT CopyGeoProperties(IGeoDataset* dataset, IDataElement* element) = 0;
    // The properties of a kind (10 a display table, 20 a terrain, 30 a LAS
    // dataset) copied from the dataset into the element; this platform
    // keeps none of them. E_POINTER for a null argument, E_INVALIDARG for
    // another kind.
    virtual HRESULT CopyKindProperties(LONG kind, IUnknown* dataset, IDataElement* element) = 0;
    VELTRAXIS_RESERVED_SLOT(Builder2_5)
    VELTRAXIS_RESERVED_SLOT(Builder2_6)
    VELTRAXIS_RESERVED_SLOT(Builder2_7)
    VELTRAXIS_RESERVED_SLOT(Builder2_8)
    VELTRAXIS_RESERVED_SLOT(Builder2_9)
    VELTRAXIS_RESERVED_SLOT(Builder2_10)
    VELTRAXIS_RESERVED_SLOT(Builder2_11)
    VELTRAXIS_RESERVED_SLOT(Builder2_12)
    // Fills a table or feature class element from an open table, given by
    // its geographic-dataset face, as FillDataElement fills it from the
    // table's IDataset. E_POINTER for a null argument, E_INVALIDARG for a
    // table without IDataset or an element that FillDataElement refuses.
    virtual HRESULT FillTableElement(IGeoDataset* table, IDataElement* element) = 0;

protected:
    ~IDataElementBuilder2() = default;
};
