/*
 * Defines the storefound folder macro ahead of com/StaticLibsSelect.h, so that header sees it.
 */
#include "storefound/StaticFunctions.h"

#define VELTRAXIS_STATIC_LIBS_FOLDER_storefound VELTRAXIS_DEFINE_STAND_IN
#include "com/StaticLibsSelect.h"
