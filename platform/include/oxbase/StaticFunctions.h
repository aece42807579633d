// The foundation library's functions that the static-library facade
// reaches: unit conversion (oxbase/UnitConversion.h), the installation
// helpers (oxbase/KAVOSxS.h), whether a file exists, and the recording
// stand-ins made from the facade's rows.
#pragma once

#include "oxbase/KAVOSxS.h"
#include "oxbase/StandIn.h"
#include "oxbase/UnitConversion.h"

#include <string>

// 1 when a regular file stands at the path (links followed), else 0;
// nothing is opened.
int FileExists(const wchar_t* path);

#define VELTRAXIS_STATIC_LIBS_FOLDER_oxbase VELTRAXIS_DECLARE_STAND_IN
#include "com/StaticLibsSelect.h"
