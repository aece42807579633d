// Faces of a workspace that a library above the geodatabase core adds: the
// library registers a maker for an interface identifier, and a workspace
// asked for that interface hands out what the maker gives (a tear-off that
// holds the workspace and answers its other interfaces through it).
#pragma once

#include "com/unknown.h"

struct IWorkspace;

namespace storefound {

using WorkspaceFaceMaker = HRESULT (*)(IWorkspace* workspace, void** face);

// Registers the maker of an interface; a later one replaces it. S_OK.
HRESULT RegisterWorkspaceFace(REFIID iid, WorkspaceFaceMaker maker);
// The maker of an interface, or null.
WorkspaceFaceMaker FindWorkspaceFace(REFIID iid) noexcept;

} // namespace storefound
