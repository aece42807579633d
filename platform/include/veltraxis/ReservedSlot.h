// Keeps the place of an interface operation that nothing in this tree calls
// yet, so that the operations after it stand at their published positions.
// The slot answers E_NOTIMPL until its real declaration replaces it.
#pragma once

#include "com/types.h"

#define VELTRAXIS_RESERVED_SLOT(name)                                                              \
    virtual HRESULT Reserved_##name() { return E_NOTIMPL; }
