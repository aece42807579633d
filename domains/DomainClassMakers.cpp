/*
 * Gives each creatable class of the domains a function that returns its ClassMaker, made by
 * PlainClass from the class type. The functions share no state and can be called in any order. The
 * headers of the class types are included here, so that code which uses the makers through
 * DomainClasses.h needs none of them.
 */
#include "domains/DomainClasses.h"

#include "domains/GPAnnoDomain.h"
#include "domains/GPCodedValueDomain.h"
#include "domains/GPCompositeDomain.h"
#include "domains/GPCoverageDomains.h"
#include "domains/GPDatasetDomain.h"
#include "domains/GPDramiqItemDomain.h"
#include "domains/GPFeatureClassDomain.h"
#include "domains/GPFieldDomain.h"
#include "domains/GPFieldListDomains.h"
#include "domains/GPFileDomain.h"
#include "domains/GPMapDomain.h"
#include "domains/GPNetworkTravelModeDomain.h"
#include "domains/GPNumericDomain.h"
#include "domains/GPRangeDomain.h"
#include "domains/GPRouteDomains.h"
#include "domains/GPSceneServiceLayerDomain.h"
#include "domains/GPUnitDomain.h"
#include "domains/GPRouteMeasureEventProperties.h"
#include "domains/GPWorkspaceDomain.h"

namespace kavo {

// All the makers return the same type, so one that named the wrong class would still compile. The
// function's name and the template argument have to be kept in step by hand.
ClassMaker GPCodedValueDomainClass() noexcept { return PlainClass<GPCodedValueDomain>(); }
ClassMaker GPCodedValueDomainPropertyClass() noexcept { return PlainClass<GPCodedValueDomainProperty>(); }
ClassMaker GPRangeDomainClass() noexcept { return PlainClass<GPRangeDomain>(); }
ClassMaker GPUnitDomainClass() noexcept { return PlainClass<GPUnitDomain>(); }
ClassMaker GPMapDomainClass() noexcept { return PlainClass<GPMapDomain>(); }
ClassMaker GPNetworkTravelModeDomainClass() noexcept { return PlainClass<GPNetworkTravelModeDomain>(); }
ClassMaker GPNetworkTravelModeChoiceListClass() noexcept { return PlainClass<GPNetworkTravelModeChoiceList>(); }
ClassMaker GPSceneServiceLayerDomainClass() noexcept { return PlainClass<GPSceneServiceLayerDomain>(); }
ClassMaker GPSceneServiceSubLayerDomainClass() noexcept { return PlainClass<GPSceneServiceSubLayerDomain>(); }
// No header above bears this class's name; the type arrives through one of the others, so an
// include that seems unrelated to any maker may still be needed.
ClassMaker GPLayoutDomainClass() noexcept { return PlainClass<GPLayoutDomain>(); }
ClassMaker GPCompositeDomainClass() noexcept { return PlainClass<GPCompositeDomain>(); }
ClassMaker GPNumericDomainClass() noexcept { return PlainClass<GPNumericDomain>(); }
ClassMaker GPCoverageDomainClass() noexcept { return PlainClass<GPCoverageDomain>(); }
ClassMaker GPCoverageFeatureClassDomainClass() noexcept { return PlainClass<GPCoverageFeatureClassDomain>(); }
ClassMaker GPDatasetDomainClass() noexcept { return PlainClass<GPDatasetDomain>(); }
ClassMaker GPFeatureClassDomainClass() noexcept { return PlainClass<GPFeatureClassDomain>(); }
ClassMaker GPWorkspaceDomainClass() noexcept { return PlainClass<GPWorkspaceDomain>(); }
ClassMaker GPDramiqItemDomainClass() noexcept { return PlainClass<GPDramiqItemDomain>(); }
// The three annotation classes are separate types, each with its own maker, and not one class set
// up in three ways.
ClassMaker GPGdbAnnoDomainClass() noexcept { return PlainClass<GPGdbAnnoDomain>(); }
ClassMaker GPCovAnnoDomainClass() noexcept { return PlainClass<GPCovAnnoDomain>(); }
ClassMaker GPCadAnnoDomainClass() noexcept { return PlainClass<GPCadAnnoDomain>(); }
ClassMaker GPDramiqItemChoiceListClass() noexcept { return PlainClass<GPDramiqItemChoiceList>(); }
ClassMaker GPFileDomainClass() noexcept { return PlainClass<GPFileDomain>(); }
ClassMaker GPRouteDomainClass() noexcept { return PlainClass<GPRouteDomain>(); }
ClassMaker GPRouteMeasureEventDomainClass() noexcept { return PlainClass<GPRouteMeasureEventDomain>(); }
ClassMaker GPQueryTableFieldsDomainClass() noexcept { return PlainClass<GPQueryTableFieldsDomain>(); }
ClassMaker GPQueryTableIDsDomainClass() noexcept { return PlainClass<GPQueryTableIDsDomain>(); }
ClassMaker GPVirtualTableDomainClass() noexcept { return PlainClass<GPVirtualTableDomain>(); }
ClassMaker GPRouteIDFieldsDomainClass() noexcept { return PlainClass<GPRouteIDFieldsDomain>(); }
ClassMaker GPMeasureFieldsDomainClass() noexcept { return PlainClass<GPMeasureFieldsDomain>(); }
ClassMaker GPFieldDomainClass() noexcept { return PlainClass<GPFieldDomain>(); }
ClassMaker GPFieldChoiceListClass() noexcept { return PlainClass<GPFieldChoiceList>(); }
// This maker and the next serve a value class and its data type class rather than a domain;
// DomainKinds.h links the two through their identity records.
ClassMaker GPRouteMeasureEventPropertiesClass() noexcept { return PlainClass<GPRouteMeasureEventProperties>(); }
// A new class needs its definition here and its declaration in DomainClasses.h. Without the
// definition a use of the maker fails at link time; without the declaration other sources cannot
// name it.
ClassMaker GPRouteMeasureEventPropertiesTypeClass() noexcept
{
    return PlainClass<GPRouteMeasureEventPropertiesType>();
}

} // namespace kavo
