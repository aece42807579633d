/*
 * Copies a spatial reference by handing both pointers to CloneAs unchanged.
 */
#include "domains/CloneSpatialReference.h"

#include "fields/CloneFields.h"

namespace kavo {

HRESULT CloneSpatialReference(ISpatialReference* source, ISpatialReference** copy) { return CloneAs(source, copy); }

} // namespace kavo
