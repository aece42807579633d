// Whether an object can be written into a document of an older version, and
// what stands in for it there.
#pragma once

#include "com/unknown.h"
#include "oxbase/StreamHelpers.h"

struct IDocumentVersionSupport : IUnknown {
    static constexpr IID iid = MakeGuid("{C9E7A782-3DDC-411F-8A66-908C579F123D}");
    virtual HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) = 0;
    // The object to write in this one's place (null when nothing stands in).
    virtual HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) = 0;

protected:
    ~IDocumentVersionSupport() = default;
};
