// The data element core library's interfaces that other headers name only by
// pointer; each is declared whole where a caller first needs its operations.
#pragma once

struct IDataElement;
struct IDataElementArray;
// The browse options that callers hand the data element utilities are the
// retrieval options object (elemfound/DERetrievalOptions.h).
struct IDEBrowseOptions;
using IDERetrievalOptions = IDEBrowseOptions;
struct IGPDataType;
struct IGPValue;
struct IName;
