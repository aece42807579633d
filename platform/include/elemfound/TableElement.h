// Table elements of catalog paths: the table element of the data element
// core library (CLSID_DETable, elemfound/DataElement.h, with the table face
// IDETable of elemfound/IDETable.h), or its feature class element for a
// table with a shape, filled from the geodatabase core's table.
#pragma once

#include "com/unknown.h"

struct IDataElement;
struct ITable;
struct IWorkspace;

// A new element for the table a catalog path names, filled by the data
// element filler (fields and object-id field included) and keeping the path: "<folder>/<name>.csv" (also .txt and
// .tab) a text table, "<folder>/<name>.dbf" or ".shp" a dBASE table,
// "<file>.gpkg/<name>" a GeoPackage table, "<folder>.gdb/<name>" a file
// geodatabase table; "\" separates names too. E_POINTER for a null out,
// E_INVALIDARG for a path of no such form, the failing status when the
// table does not open.
HRESULT CreateTableElement(const wchar_t* catalogPath, IDataElement** element);
// The geodatabase core's table of such a path, through the same path rule
// and with the same failures.
HRESULT OpenTableOfPath(const wchar_t* catalogPath, ITable** table);
// The workspace that holds, or would hold, the table of such a path (it
// must exist; the table need not), and the table's name in it.
HRESULT OpenWorkspaceOfPath(const wchar_t* catalogPath, IWorkspace** workspace, BSTR* tableName);
