// The geodatabase core's codes: field types, workspace types, dataset types
// and geometry types, and the statuses its objects answer besides the
// component model's own.
#pragma once

#include "com/types.h"
#include "geometry/Geometry.h"

// Field types. A field of one of these types gives and takes values of the
// VARIANT type beside it.
enum kavoFieldType : LONG {
    kavoFieldTypeSmallInteger = 0,    // VT_I2
    kavoFieldTypeInteger = 1,         // VT_I4
    kavoFieldTypeSingle = 2,          // VT_R4
    kavoFieldTypeDouble = 3,          // VT_R8
    kavoFieldTypeString = 4,          // VT_BSTR
    kavoFieldTypeDate = 5,            // VT_DATE
    kavoFieldTypeOID = 6,             // VT_I4, the object-id column
    kavoFieldTypeGeometry = 7,        // the shape column; no geometry objects are built here (VT_EMPTY)
    kavoFieldTypeBlob = 8,            // VT_UNKNOWN: a memory IStream holding the bytes
    kavoFieldTypeRaster = 9,          // not stored by these tables
    kavoFieldTypeGUID = 10,           // VT_BSTR, braced text
    kavoFieldTypeGlobalID = 11,       // VT_BSTR, braced text
    kavoFieldTypeXML = 12,            // VT_BSTR
    kavoFieldTypeBigInteger = 13,     // VT_I8
    kavoFieldTypeDateOnly = 14,       // VT_DATE, the day
    kavoFieldTypeTimeOnly = 15,       // VT_DATE, the time of 30 December 1899
    kavoFieldTypeTimestampOffset = 16 // VT_DATE
};

// Geodatabase versions, numbered by the release that brought them: the base
// version holds every field type but the four newest (13 to 16), which need
// the newest version.
inline constexpr LONG kavoGeodatabaseVersionBase = 100;
inline constexpr LONG kavoGeodatabaseVersionNewest = 380;

// Workspace type codes (a workspace's and a factory's): a folder of files,
// a database in one local file or folder, a remote database.
enum kavoWorkspaceType : LONG {
    kavoFileSystemWorkspace = 0,
    kavoLocalDatabaseWorkspace = 1,
    kavoRemoteDatabaseWorkspace = 2,
};

// Dataset type codes.
enum kavoDatasetType : LONG {
    kavoDTWorkspace = 1,
    // In a request for dataset names: every type.
    kavoDTAny = 1,
    kavoDTFeatureDataset = 4,
    kavoDTFeatureClass = 5,
    kavoDTTable = 10,
    kavoDTRasterDataset = 12,
    kavoDTRasterBand = 13,
};

// The geometry (shape) types of a feature class are the geometry library's
// kavoGeometryType (geometry/Geometry.h).

// Statuses of the geodatabase core. A table or file that does not exist is
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); creating one that exists gives
// STOREFOUND_E_ALREADY_EXISTS; a workspace, table, cursor or row used on
// another thread than the one that opened it gives STOREFOUND_E_WRONG_THREAD.
inline constexpr HRESULT STOREFOUND_E_ALREADY_EXISTS = MakeHresult(0x800700B7u);
inline constexpr HRESULT STOREFOUND_E_WRONG_THREAD = MakeHresult(0x8001010Eu);
// Why an open fails, besides a missing file: E_ACCESSDENIED for a file or
// folder the process may not read; STOREFOUND_E_WRONG_KIND for one that
// holds no data of the factory's kind (a folder where a file belongs, a
// pipe or device, a file of another format); STOREFOUND_E_DAMAGED for a
// file of the kind that cannot be read (cut short, corrupt, or missing one
// of its side files); STOREFOUND_E_PATH_REFUSED for a path that is not a
// plain local one (a GDAL virtual file system, a URL, a driver or drive
// prefix), which is never accepted.
inline constexpr HRESULT STOREFOUND_E_WRONG_KIND = MakeHresult(0x8007000Bu);   // ERROR_BAD_FORMAT
inline constexpr HRESULT STOREFOUND_E_DAMAGED = MakeHresult(0x80070570u);      // ERROR_FILE_CORRUPT
inline constexpr HRESULT STOREFOUND_E_PATH_REFUSED = MakeHresult(0x800700A1u); // ERROR_BAD_PATHNAME
