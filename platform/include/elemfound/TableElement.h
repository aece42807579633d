// The table element of the data element core library: a data element
// (IDataElement, elemfound/DataElement.h) with the table face IDETable
// (elemfound/IDETable.h), filled from a table of the geodatabase core.
//
// Stream form: the element's part (the value base's part and the catalog
// path), a 16-bit version (1), the has-object-id flag (16-bit boolean), the
// object-id field name (String form) and the fields (object form; only the
// field list class is read back). XML form: type "DETable", the element's
// part, then "HasOID", "OIDFieldName" and "Fields" (when it has fields).
#pragma once

#include "com/unknown.h"

struct IDataElement;

inline constexpr CLSID CLSID_DETable = MakeGuid("{9C8405DB-BB87-4BD6-932D-7FFB35B04BA0}");

// A new table element for the table a catalog path names, its fields and
// object-id field read from the table: "<folder>/<name>.csv" (also .txt and
// .tab) a text table, "<folder>/<name>.dbf" or ".shp" a dBASE table,
// "<file>.gpkg/<name>" a GeoPackage table, "<folder>.gdb/<name>" a file
// geodatabase table; "\" separates names too. E_POINTER for a null out,
// E_INVALIDARG for a path of no such form, the failing status when the
// table does not open.
HRESULT CreateTableElement(const wchar_t* catalogPath, IDataElement** element);
