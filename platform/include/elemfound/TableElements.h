// The data element core library's table and dataset elements, as the
// expression types read them: a table element's fields, a dataset
// element's kind and an element's full name. Only the operations callers in
// this tree use are declared; they bind by name until the data element
// values settle their places.
#pragma once

#include "com/unknown.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"

struct IFields;
struct IName;

