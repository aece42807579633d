// Functions of the mapping core library on document-model definitions.
#pragma once

#include "com/types.h"

struct ICIMDefinition;
struct ICIMDisplayTableDefinition;

namespace Tavrin {

// The display table of a layer or table definition: the definition itself
// asked for ICIMDisplayTableDefinition; null and S_FALSE when it is none.
// E_POINTER for a null out (tested first) or a null definition, the out
// then untouched.
HRESULT GetDisplayTableFromLayer(ICIMDefinition* definition, ICIMDisplayTableDefinition** displayTable);

} // namespace Tavrin
