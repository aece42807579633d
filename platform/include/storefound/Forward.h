// The geodatabase core library's interfaces that other headers name only by
// pointer. Their operations are declared as their callers arrive.
#pragma once

struct ICursor;
struct IDataset;
struct IFIDSet;
struct IFeatureClass;
struct IFeatureDataset;
struct IField;
struct IFields;
struct IQueryFilter;
struct IRow;
struct IRowBuffer;
struct ISelectionSet;
struct ITable;
struct IWorkspace;
