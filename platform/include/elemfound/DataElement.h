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
// |                 | 4-6   | reserved (type, name)                      |
// |                 | 7-8   | get_CatalogPath, put_CatalogPath           |
// |                 | 9-10  | get_Children (an IArray, or none),         |
// |                 |       | putref_Children                            |
// |                 | 13-19 | reserved (retrieval flags, path parts)     |
// |                 | 20    | GetExtension                               |
// |                 | 11-12 | get_ChildrenExpanded, put_ChildrenExpanded |
// | IDEFeatureClass | 3     | get_ShapeType (kavoGeometryType)           |
// |                 | 4     | get_FeatureType (kavoFeatureType)          |
// |                 | 5     | reserved (spatial index)                   |
// |                 | 6-7   | get_HasZ, get_HasM                         |
// |                 | 8-11  | put_ShapeType, put_FeatureType, put_HasZ,  |
// |                 |       | put_HasM                                   |
// |                 | 12-13 | get_ShapeFieldName, put_ShapeFieldName     |
// | IDELayer        | 3     | get_Layer                                  |
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct IArray;
struct IGPLayer;

// The feature class data type, whose display name names feature class
// filters.
inline constexpr CLSID CLSID_DEFeatureClassType = MakeGuid("{E87C2F50-7758-4A34-BD92-D66BEB2DF03E}");

struct IDataElement : IUnknown {
    static constexpr IID iid = MakeGuid("{E2C87DF0-33D9-4A47-9B67-FA54B2FD7966}");
    // The element's type text, as "DEFeatureClass" or "DECoverage".
    virtual HRESULT get_Type(BSTR* type) = 0;
    VELTRAXIS_RESERVED_SLOT(PutType)
    VELTRAXIS_RESERVED_SLOT(GetName)
    VELTRAXIS_RESERVED_SLOT(PutName)
    virtual HRESULT get_CatalogPath(BSTR* path) = 0;
    virtual HRESULT put_CatalogPath(BSTR path) = 0;
    // The child elements, in order; none for an element without children.
    virtual HRESULT get_Children(IArray** children) = 0;
    virtual HRESULT putref_Children(IArray* children) = 0;
    // Whether the children were read; an element that does not keep the
    // mark answers E_NOTIMPL.
    virtual HRESULT get_ChildrenExpanded(VARIANT_BOOL*) { return E_NOTIMPL; }
    virtual HRESULT put_ChildrenExpanded(VARIANT_BOOL) { return E_NOTIMPL; }
    VELTRAXIS_RESERVED_SLOT(GetMetadataRetrieved)
    VELTRAXIS_RESERVED_SLOT(PutMetadataRetrieved)
    VELTRAXIS_RESERVED_SLOT(GetFullPropsRetrieved)
    VELTRAXIS_RESERVED_SLOT(PutFullPropsRetrieved)
    VELTRAXIS_RESERVED_SLOT(GetPath)
    VELTRAXIS_RESERVED_SLOT(GetFile)
    VELTRAXIS_RESERVED_SLOT(GetBaseName)
    // The extension of the catalog path's last name ("\" or "/" separates
    // names), without its point and with its case kept; empty without one.
    virtual HRESULT GetExtension(BSTR* extension) = 0;

protected:
    ~IDataElement() = default;
};

// The element of a feature class.
struct IDEFeatureClass : IUnknown {
    static constexpr IID iid = MakeGuid("{2C944211-D17C-45F4-89DA-AB37E95E6411}");
    // 0 none, 1 point, 2 multipoint, 3 polyline, 4 polygon, ...; an element
    // that does not keep an operation below answers E_NOTIMPL.
    virtual HRESULT get_ShapeType(LONG*) { return E_NOTIMPL; }
    // 1 simple, 11 annotation, 12 coverage or drawing annotation, ...
    virtual HRESULT get_FeatureType(LONG* type) = 0;
    VELTRAXIS_RESERVED_SLOT(GetHasSpatialIndex)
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

protected:
    ~IDELayer() = default;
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
// (elemfound/DataElementInterfaces.h). Its data type is
// the data element type (DEType).
inline constexpr CLSID CLSID_DEFile = MakeGuid("{175CF2C5-12BF-413A-8FDF-3DA30CC09BEE}");
