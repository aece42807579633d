// The default implementation of every face of the data element utilities
// object: one mixin per face, each slot answering as its list says (E_NOTIMPL
// until it is built). The object and its test doubles
// derive from the mixins of the faces they answer and override slot by slot;
// an override of an IDEUtilities or IDEUtilitiesImpl operation also answers
// its IDEUtilitiesImpl2 slot.
#pragma once

#include "veltraxis/IDEUtilities.h"

VELTRAXIS_BEGIN_SLOT_DEFAULTS

VELTRAXIS_FACE_DEFAULTS(IDEUtilities, VELTRAXIS_IDEUTILITIES_SLOTS);
VELTRAXIS_FACE_DEFAULTS(IDEUtilitiesImpl, VELTRAXIS_IDEUTILITIESIMPL_SLOTS);
VELTRAXIS_FACE_DEFAULTS(IDEUtilitiesImpl2, VELTRAXIS_IDEUTILITIESIMPL2_SLOTS);
VELTRAXIS_FACE_DEFAULTS(IWorkspaceDataElementsExtension, VELTRAXIS_IWORKSPACEDATAELEMENTSEXTENSION_SLOTS);

VELTRAXIS_END_SLOT_DEFAULTS
