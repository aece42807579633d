// What the platform's other stand-ins may ask of this core's tables beyond
// their interfaces.
#pragma once

#include "com/types.h"

#include <string>

struct IUnknown;

namespace storefound {

// Whether the table's data source reports a fast spatial filter (a spatial
// index over its shapes). E_INVALIDARG for an object that is no table of
// this core, STOREFOUND_E_WRONG_THREAD off the thread that opened it.
HRESULT HasSpatialIndex(IUnknown* table, bool& hasIndex) noexcept;

// The shape type of the first of the table's features that has a shape
// (for a collection, of its first part that is not empty), for a layer whose
// own type tells none; kavoGeometryNull when none has one. S_FALSE for a
// table without shapes; errors as HasSpatialIndex's.
HRESULT FirstShapeType(IUnknown* table, LONG& shapeType) noexcept;

// The name of the file a table of a folder workspace lies in, with its
// extension: a shapefile's ".shp" for a feature class and its ".dbf" for a
// table, a text table's own file. S_FALSE and no name for a table of a
// database; E_INVALIDARG for an object that is no table of this core.
HRESULT FileNameOfTable(IUnknown* table, std::wstring& fileName) noexcept;

} // namespace storefound
