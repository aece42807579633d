// The portal's server object administration as the geoprocessing core
// reaches it. This platform signs in to no portal: the lookup of the
// administration object is a recording stand-in that hands out none unless
// a test scripts one.
#pragma once

#include "com/bstr.h"
#include "com/guid.h"
#include "com/unknown.h"
#include "oxbase/StandIn.h"

// The administration's item search: the first portal item of the type
// whose field ("url", "id") holds the text. S_OK with the item; S_FALSE and
// null when none matches.
struct IYatServerObjectAdminItems : IUnknown {
    static constexpr IID iid = MakeGuid("{96AB3D56-6398-48E1-B626-8FD730D821C4}");
    virtual HRESULT FindItem(BSTR itemType, BSTR field, BSTR text, IUnknown** item) = 0;

protected:
    ~IYatServerObjectAdminItems() = default;
};

namespace ServiceUtilities {

// The signed-in portal's administration object, with a reference for the
// caller; none (E_NOTIMPL, null) without a portal.
extern const ::platform::StandIn<HRESULT(IUnknown**)> GetYatServerObjectAdmin;

} // namespace ServiceUtilities
