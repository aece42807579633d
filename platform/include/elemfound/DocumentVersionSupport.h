// Whether an object can be written into a document of an older version, and
// what stands in for it there.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "oxbase/StreamHelpers.h"

struct IDocumentVersionSupport : IUnknown {
    static constexpr IID iid = MakeGuid("{C9E7A782-3DDC-411F-8A66-908C579F123D}");
    virtual HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) = 0;
    // The object to write in this one's place (null when nothing stands in).
    virtual HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) = 0;

protected:
    ~IDocumentVersionSupport() = default;
};

// The same question for objects that hand their stand-in back as a variant
// (VT_NULL when nothing stands in). The project's name-based identifier.
struct IDocumentVersionSupportGEN : IUnknown {
    static constexpr IID iid = MakeGuid("{56E1CE0A-CB14-53B9-A98F-F651F1934BD8}");
    virtual HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) = 0;
    virtual HRESULT ConvertToSupportedObject(kavoTerrixVersion version, VARIANT* replacement) = 0;

protected:
    ~IDocumentVersionSupportGEN() = default;
};
