/*
 * Defines a folder macro ahead of including com/StaticLibsSelect.h.
 */
#include "echowork/StaticFunctions.h"

#include "geometry/ISpatialReference.h"

#define VELTRAXIS_STATIC_LIBS_FOLDER_echowork VELTRAXIS_DEFINE_STAND_IN
#include "com/StaticLibsSelect.h"
