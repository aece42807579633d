// The data element core library's interfaces that other headers name only by pointer.
#pragma once

struct IDataElement;
struct IDEBrowseOptions;
struct IGPDataType;
struct IGPValue;
struct IName;
