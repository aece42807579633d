// The geodatabase core library's interfaces that other headers name only by
// pointer; each is declared whole where a caller first needs its operations.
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
