#include "library/Table.h"
#include "values/Value.h"
