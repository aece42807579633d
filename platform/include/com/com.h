// The whole component-model core.
#pragma once

#include "com/activation.h"
#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "com/guid.h"
#include "com/memory.h"
#include "com/stream.h"
#include "com/sync.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"
