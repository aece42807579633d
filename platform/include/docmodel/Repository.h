// The document-model repository of a project and the definitions it holds,
// as far as the values read them: a map definition's spatial reference.
#pragma once

#include "com/unknown.h"
#include "docmodel/CIMRepository.h"

struct ISpatialReference;

struct ICIMMapDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{66B5ED7E-F012-56F9-A7A9-B12BF4484EDD}");
    // The map's spatial reference, or null when it has none.
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~ICIMMapDefinition() = default;
};
