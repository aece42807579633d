// The data element core library's data elements: what every element
// answers (IDataElement), the marker of elements whose data is a file, and
// the plain file element. Data elements are values on the GPValue base;
// their text is their catalog path.
#pragma once

#include "com/unknown.h"

struct IArray;

struct IDataElement : IUnknown {
    static constexpr IID iid = MakeGuid("{E2C87DF0-33D9-4A47-9B67-FA54B2FD7966}");
    // The element's type name, name and catalog path.
    virtual HRESULT get_Type(BSTR* type) = 0;
    virtual HRESULT put_Type(BSTR type) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_CatalogPath(BSTR* path) = 0;
    virtual HRESULT put_CatalogPath(BSTR path) = 0;
    // The child elements (an IArray of data elements); null when there are
    // none.
    virtual HRESULT get_Children(IArray** children) = 0;
    virtual HRESULT putref_Children(IArray* children) = 0;
    virtual HRESULT get_ChildrenExpanded(VARIANT_BOOL* expanded) = 0;
    virtual HRESULT put_ChildrenExpanded(VARIANT_BOOL expanded) = 0;
    virtual HRESULT get_MetadataRetrieved(VARIANT_BOOL* retrieved) = 0;
    virtual HRESULT put_MetadataRetrieved(VARIANT_BOOL retrieved) = 0;
    virtual HRESULT get_FullPropsRetrieved(VARIANT_BOOL* retrieved) = 0;
    virtual HRESULT put_FullPropsRetrieved(VARIANT_BOOL retrieved) = 0;
    // Parts of the catalog path ("\" or "/" separates its names): the path
    // before the last name, the last name, that name without its extension,
    // and the extension without its point, case kept (empty without one).
    virtual HRESULT GetPath(BSTR* path) = 0;
    virtual HRESULT GetFile(BSTR* file) = 0;
    virtual HRESULT GetBaseName(BSTR* baseName) = 0;
    virtual HRESULT GetExtension(BSTR* extension) = 0;

protected:
    ~IDataElement() = default;
};

// Marks an element whose data is a file; it has no operations.
struct IDEFile : IUnknown {
    static constexpr IID iid = MakeGuid("{DF006D6F-661E-46CA-A591-D3C6CB5D94D3}");

protected:
    ~IDEFile() = default;
};

// The plain file element, created by class identifier: IGPValue, IClone,
// IPersistStream, IXMLSerialize, IDataElement and IDEFile. Its data type is
// the data element type (DEType).
inline constexpr CLSID CLSID_DEFile = MakeGuid("{175CF2C5-12BF-413A-8FDF-3DA30CC09BEE}");
