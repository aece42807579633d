#include "oxbase/String.h"
#include "../com/Private.h"
#include "server/Server.h"
