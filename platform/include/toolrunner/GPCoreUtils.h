// The geoprocessing core library's field generation for a tool's output.
#pragma once

#include "com/unknown.h"
#include "veltraxis/IGPUtilities.h"

struct ICursor;
struct IDatasetName;
struct IPropertySet;
struct ITransactionsObject;
struct IName;

namespace GPCoreUtils {

// The ways an output's fields are formed from the input tables.
enum GPAttributes : LONG {
    // Every input table's fields, then the second input's; a name already
    // taken (without regard to case) is not added again, nor a second
    // object-id or shape field.
    kAllAttributes = 1,
    // Only the object-id field and, for a feature class, the shape field,
    // of the first input that has them.
    kOnlyIdentifiers = 7,
};
// Feature class outputs keep a shape field in mode 7, table outputs not.
inline constexpr LONG kTableOutput = 1;
inline constexpr LONG kFeatureClassOutput = 2;

// Forms the output's fields: copies of the fields of the table data
// elements in inputTables (IDETable) and of secondTable as mode says (modes
// not listed above act as 1), their names then made valid for the output's
// workspace (outputName's workspace, through the field checker; the file
// geodatabase's rules when it cannot be opened). The reserved arguments
// are not used (callers pass 0 and none). E_POINTER for a null out.
HRESULT GenerateDEFields(IGPUtilities4* utilities, IGPEnvironmentManager* environments, LONG mode, LONG reserved,
                         IUnknown* reserved2, IArray* inputTables, IUnknown* reserved3, IUnknown* secondTable,
                         IUnknown* fieldInfo, IDatasetName* outputName, IFields* fields, IFields** derived,
                         LONG outputKind);

// The spatial reference an output of the inputs (data elements or datasets
// with a spatial reference and an extent) takes: a copy of the first
// input's spatial reference, the union of the inputs' extents (in the first
// input's spatial reference), and, when an input's spatial reference has M
// or Z precision, the flag set and the union of those domains. The table,
// the number and the leading flag are not used. Every out may be null; a
// missing spatial reference or extent stays null. E_INVALIDARG without
// inputs.
HRESULT GenerateSpRef(bool flag, IArray* inputs, ITable* table, double number, ISpatialReference** spatialReference,
                      IEnvelope** extent, VARIANT_BOOL* mFlag, double* mMin, double* mMax, VARIANT_BOOL* zFlag,
                      double* zMin, double* zMax);

// A transaction object (storefound/ITransactions.h) of the dataset that
// holds the output (a table or feature class of the geodatabase core);
// none is open yet. E_INVALIDARG for any other object.
HRESULT CreateTransactionObject(IUnknown* output, ITransactionsObject** transaction);

// Marks an insert cursor for a bulk copy: its rows may reach the table only
// at its flush. The core's insert cursors add rows that way already; S_OK
// for any cursor, E_POINTER for none.
HRESULT SetCursorBulkCopy(ICursor* cursor, VARIANT_BOOL bulk);

// Copies the properties of from into into (the property set's own copy,
// oxbase/PropertySet.h).
HRESULT CopyPropertySet(IPropertySet* from, IPropertySet* into);

// The path with a mapped network drive replaced by the share it stands
// for. This platform maps no drives: a copy of the path. E_POINTER for a
// null out.
HRESULT ExpandMappedDrivePath(BSTR path, BSTR* expanded);

// The data path an image service's raster name stands for, which the
// service's server tells. No server is asked from here: S_FALSE, and no
// path, for every name; E_POINTER for a null out.
HRESULT GetImageServiceDataPath(IName* name, BSTR* path, bool fromServer);

} // namespace GPCoreUtils
