// Markers of the domains of linear-referencing and query-table parameters:
// route feature classes, route event tables, virtual tables and the field
// lists of route identifiers, measures and query tables. They have no
// operations.
#pragma once

#include "veltraxis/ValueInterfaces.h"

VELTRAXIS_MARKER_INTERFACE(IGPRouteDomain, "{5AB46A55-C6C5-40E4-A3A7-D062CD9055C9}")
VELTRAXIS_MARKER_INTERFACE(IGPRouteMeasureEventDomain, "{66012F93-3A04-4C17-A7DB-79E76EB1837B}")
VELTRAXIS_MARKER_INTERFACE(IGPVirtualTableDomain, "{2FFB73C1-07CE-49CC-BC5C-898991B4EC76}")
VELTRAXIS_MARKER_INTERFACE(IGPQueryTableFieldsDomain, "{A0451804-616B-424A-B762-CB7191DACF1D}")
VELTRAXIS_MARKER_INTERFACE(IGPQueryTableIDsDomain, "{78A0084B-3F2A-4519-BD82-1919EE1FB385}")
VELTRAXIS_MARKER_INTERFACE(IGPRouteIDFieldsDomain, "{57C07454-958C-492C-A97E-BD490C815A5A}")
VELTRAXIS_MARKER_INTERFACE(IGPMeasureFieldsDomain, "{534ECD71-9C7E-4982-A9C7-0808EB1F7895}")
