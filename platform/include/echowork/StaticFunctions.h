// The radar imagery library's functions that the static-library facade
// reaches, as recording stand-ins made from the facade's rows.
#pragma once

#include "oxbase/StandIn.h"

struct ISpatialReference;

#define VELTRAXIS_STATIC_LIBS_FOLDER_echowork VELTRAXIS_DECLARE_STAND_IN
#include "com/StaticLibsSelect.h"
