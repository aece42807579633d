// The creatable classes of the domains, as the class table reads them: one
// maker per class, defined in DomainClassMakers.cpp.
#pragma once

#include "server/ClassMaker.h"

namespace kavo {

// The declarations name no domain type, only ClassMaker, so including this header does not bring
// in the domain classes. Their order carries no meaning and differs from that of the definitions.
ClassMaker GPCodedValueDomainClass() noexcept;
ClassMaker GPCodedValueDomainPropertyClass() noexcept;
ClassMaker GPRangeDomainClass() noexcept;
ClassMaker GPCoverageDomainClass() noexcept;
ClassMaker GPCoverageFeatureClassDomainClass() noexcept;
ClassMaker GPUnitDomainClass() noexcept;
ClassMaker GPMapDomainClass() noexcept;
ClassMaker GPNetworkTravelModeDomainClass() noexcept;
// Choice lists are creatable classes in their own right, so each has a maker besides that of its
// domain.
ClassMaker GPNetworkTravelModeChoiceListClass() noexcept;
ClassMaker GPSceneServiceLayerDomainClass() noexcept;
ClassMaker GPSceneServiceSubLayerDomainClass() noexcept;
ClassMaker GPLayoutDomainClass() noexcept;
ClassMaker GPDatasetDomainClass() noexcept;
ClassMaker GPFeatureClassDomainClass() noexcept;
ClassMaker GPWorkspaceDomainClass() noexcept;
ClassMaker GPDramiqItemDomainClass() noexcept;
ClassMaker GPCompositeDomainClass() noexcept;
ClassMaker GPGdbAnnoDomainClass() noexcept;
ClassMaker GPCovAnnoDomainClass() noexcept;
ClassMaker GPCadAnnoDomainClass() noexcept;
ClassMaker GPNumericDomainClass() noexcept;
ClassMaker GPDramiqItemChoiceListClass() noexcept;
ClassMaker GPFileDomainClass() noexcept;
ClassMaker GPRouteDomainClass() noexcept;
ClassMaker GPRouteMeasureEventDomainClass() noexcept;
ClassMaker GPQueryTableFieldsDomainClass() noexcept;
ClassMaker GPQueryTableIDsDomainClass() noexcept;
ClassMaker GPVirtualTableDomainClass() noexcept;
ClassMaker GPRouteIDFieldsDomainClass() noexcept;
ClassMaker GPMeasureFieldsDomainClass() noexcept;
ClassMaker GPFieldDomainClass() noexcept;
ClassMaker GPFieldChoiceListClass() noexcept;
// The value class comes with its data type class below. The identity of the value refers to the
// type by class identifier, so both need to be creatable for that reference to lead to an object.
ClassMaker GPRouteMeasureEventPropertiesClass() noexcept;
ClassMaker GPRouteMeasureEventPropertiesTypeClass() noexcept;

} // namespace kavo
