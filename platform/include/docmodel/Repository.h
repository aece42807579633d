// The document-model repository of a project and the definitions it holds,
// as far as the values read them: a map definition's spatial reference and
// its geographic transformations.
#pragma once

#include "com/unknown.h"
#include "docmodel/CIMRepository.h"

struct IGeoTransformationOperationSet;
struct ISpatialReference;

struct ICIMMapDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{76507496-6454-4DB0-BDB3-9BA2CAD1CB5D}");
    // The map's spatial reference, or null when it has none.
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;
    // The map's geographic transformations, or null when it has none.
    virtual HRESULT get_GeoTransformations(IGeoTransformationOperationSet** transformations) = 0;

protected:
    ~ICIMMapDefinition() = default;
};
