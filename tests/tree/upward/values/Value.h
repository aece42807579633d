#pragma once

#include "server/Server.h"
#include "com/com.h"
