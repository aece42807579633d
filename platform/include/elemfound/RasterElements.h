// The data element core library's raster elements: the raster dataset
// element (CLSID_DERasterDataset, elemfound/DataElement.h) and its bands'
// elements (CLSID_DERasterBand), values on the GPValue base whose text is
// their catalog path. Both answer IDataElement and IDEGeoDataset; the
// dataset element IDERasterDataset, whose children are its bands in order
// ("<raster>/Band_1", ...), and each band IDERasterBand
// (elemfound/RasterKinds.h). Band 1 of a raster with an attribute table
// holds it as a table element (CLSID_DETable) whose fields are the table's
// columns.
//
// The raster function dataset element (CLSID_DERasterFunctionDataset)
// describes a function raster: the dataset's faces, its type
// "DERasterFunctionDataset", and once expanded the children its builder
// gives it, the attribute table first and then the bands. Its forms are the
// dataset's, its children written "Child1", ... in XML and read back as
// table or band elements only.
//
// Stream form: the base's part, a 16-bit version (1), the name and catalog
// path (String form), the band count (32-bit), the cell width and height
// (doubles), the integer flag (16-bit), the spatial reference and the
// extent (objects of the geometry library's classes only), the children's
// count (32-bit) and each child (band elements only), the attribute table
// (a table element only, or none). XML form: the base's part, "Name",
// "CatalogPath", "BandCount", "CellWidth", "CellHeight", "IsInteger", the
// objects "SpatialReference" and "Extent", "ChildCount" and "Band1", ...,
// and "AttributeTable" when it has one.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/DataElement.h"

#include <string_view>

struct IDataset;
struct IEnvelope;

namespace elemfound {

// A new raster dataset element of the raster at a local path, opened
// read-only through gridfound::OpenRaster (its path rule and driver
// allow-list): name (the path's last name), catalog path, band count,
// extent, spatial reference and one band element per band with the
// raster's cell size and the band's integer flag. The failing status of the
// open when the path names no raster GDAL may read.
HRESULT CreateRasterElement(std::wstring_view path, IDataElement** element);

// Whether the object is a raster function dataset element of this platform.
bool IsRasterFunctionElement(IUnknown* element) noexcept;

// Fills a raster function dataset element from a function raster (the
// data element builder's work): its name (IDataset::get_Name) as the catalog
// path, that path's last name as the name, the band count of its band face
// (IRasterBandCollection), its extent and spatial reference (IGeoDataset,
// when it answers); at an expand level other than 0 also its children,
// expanded: the attribute table of the raster its first band's dataset
// names (when GDAL reads that raster, through gridfound::OpenRaster's rules,
// and it has one), then one band element per band. E_INVALIDARG for any
// other element; what it held before is replaced whole.
HRESULT FillRasterFunctionElement(IDataset* functionRaster, LONG expandLevel, IDataElement* element);

// The attribute table element a band element holds, the one band 1 of a
// raster dataset element holds, or a raster function dataset's first table
// child; none (S_OK) without one or for any other object.
HRESULT AttributeTableOf(IUnknown* element, IDataElement** table);

// What a tool's raster output was given: its extent (none when it was
// given none), its cell size and its integer flag. A raster dataset element
// keeps them as they are set; `set` tells whether they were.
struct RasterOutputProperties {
    ComPtr<IEnvelope> extent;
    double cellSize = 0;
    VARIANT_BOOL integer = VARIANT_FALSE;
    bool set = false;
};
// E_INVALIDARG for an object that is no raster dataset element of this
// platform.
HRESULT SetRasterOutputProperties(IUnknown* element, IEnvelope* extent, double cellSize, VARIANT_BOOL integer);
HRESULT GetRasterOutputProperties(IUnknown* element, RasterOutputProperties& properties);

} // namespace elemfound
