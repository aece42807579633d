#pragma once

#include "com/com.h"
