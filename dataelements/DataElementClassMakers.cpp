/*
 * Ties each creatable class to its maker, so that code calling the makers needs none of the class
 * definitions.
 */
#include "dataelements/DataElementClasses.h"

#include "dataelements/DEUtilities.h"
#include "dataelements/DataElementDomain.h"
#include "dataelements/types/DataElementTypes.h"

namespace kavo {

ClassMaker DataElementDomainClass() noexcept { return PlainClass<DataElementDomain>(); }
ClassMaker DETypeClass() noexcept { return PlainClass<DEType>(); }
ClassMaker COMDEDatasetTypeClass() noexcept { return PlainClass<COMDEDatasetType>(); }
ClassMaker COMDEGeoDatasetTypeClass() noexcept { return PlainClass<COMDEGeoDatasetType>(); }
// The one singleton here: state added to DEUtilities would be shared by its callers.
ClassMaker DEUtilitiesClass() noexcept { return SingletonClass<DEUtilities>(); }

} // namespace kavo
