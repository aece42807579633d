// The geoprocessing core's creation of a tool's output feature class: the
// workspace and the name come from the output path, the fields from the
// caller, the spatial reference replaces that of the shape field.
#pragma once

#include "com/unknown.h"

struct IEnvelope;
struct IFeatureClass;
struct IFields;
struct IGPEnvironmentManager;
struct ISpatialReference;

// A new feature class at the catalog path (elemfound/TableElement.h's path
// forms; the workspace must exist), holding the fields, an object-id field
// of the given name first when they have none, and the shape field's
// geometry in the spatial reference when one is given. An existing dataset
// of that name is never replaced (STOREFOUND_E_ALREADY_EXISTS). The
// option, the utilities, the environments, the cancel tracker, the extent
// and the flags are carried for the callers and change nothing here.
// E_POINTER for a null out, E_INVALIDARG for no path or fields, a path of
// no such form or fields without a shape field.
HRESULT PerformCreateFeatureClass(BSTR path, BSTR option, IUnknown* utilities, IGPEnvironmentManager* environments,
                                  IUnknown* cancel, IFeatureClass** featureClass, IFields* fields,
                                  ISpatialReference* spatialReference, IEnvelope* extent, const wchar_t* oidName,
                                  LONG flags);
