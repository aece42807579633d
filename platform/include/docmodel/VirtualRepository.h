// The utilities object's own document-model repository, as the expression
// types ask it about map layers, and the kind of data connection whose
// layers without a map layer identifier are described by their data
// source; a project's repository also lists its items.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"
#include "docmodel/CIMRepository.h"

// The repository's virtual part is the repository face itself.
using IVirtualCIMRepository = ICIMRepository;

// Only asked for.
VELTRAXIS_MARKER_INTERFACE(ICIMSourceDataConnection, "{4749D2F3-3D2D-42A1-A24D-2329F151533F}")
