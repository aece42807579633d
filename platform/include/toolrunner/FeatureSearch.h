// The geoprocessing core's searches of feature classes: a cursor over a
// class limited by a filter and an identifier set, and a filter limited to
// an area of interest.
#pragma once

#include "com/unknown.h"

struct IFeatureClass;
struct IFeatureCursor;
struct IFIDSet;
struct IGeometry;
struct IQueryFilter;

// The features the filter selects (all without one); with an identifier
// set only those whose object id is in it. E_POINTER for a null class or
// out.
HRESULT GetFCSearchCursor(IFeatureClass* featureClass, IQueryFilter* filter, IFIDSet* ids, VARIANT_BOOL recycling,
                          IFeatureCursor** cursor);

// A new filter limited to the envelope of the geometry, keeping the given
// filter's where clause and sub-fields; without a geometry, or when the
// geometry is empty, S_FALSE and no filter (the given one still applies).
HRESULT UpdateQueryFilterByAOIEx(IFeatureClass* featureClass, IQueryFilter* filter, IGeometry* geometry,
                                 IQueryFilter** limited);
