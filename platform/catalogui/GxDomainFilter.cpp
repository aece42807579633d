// The browse filter object as a platform class: it keeps what it is given.
#include "catalogui/GxDomainFilter.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "oxbase/BString.h"
#include "com/errors.h"
#include "toolrunner/GPDomain.h"

#include <string>

namespace {

// A plain holder of two texts and two domains: it applies no filtering itself.
class GxDomainFilter final : public platform::PlatformObject<IGxDomainFilter> {
public:
    HRESULT put_Name(BSTR name) override { return Keep(name_, name); }
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT put_Description(BSTR description) override { return Keep(description_, description); }
    HRESULT get_Description(BSTR* description) override { return CopyToBstr(description_, description); }
    HRESULT putref_ContainerDomain(IGPDomain* domain) override
    {
        // Holds the caller's domain object itself, not a clone, so later changes to that object
        // show through the filter.
        containers_ = ComPtr<IGPDomain>(domain);
        return S_OK;
    }
    HRESULT get_ContainerDomain(IGPDomain** domain) override { return containers_.copy_to(domain); }
    HRESULT putref_ObjectDomain(IGPDomain* domain) override
    {
        objects_ = ComPtr<IGPDomain>(domain);
        return S_OK;
    }
    HRESULT get_ObjectDomain(IGPDomain** domain) override { return objects_.copy_to(domain); }

private:
    // Private, so the object cannot be put on the stack or deleted directly; its life is ended
    // through its reference count.
    ~GxDomainFilter() override = default;

    static HRESULT Keep(std::wstring& member, BSTR text)
    {
        // Copying the text may allocate and throw, while a COM method has to answer with an
        // HRESULT.
        return kavo::Boundary([&] {
            member = BstrView(text);
            return S_OK;
        });
    }

    std::wstring name_;
    std::wstring description_;
    ComPtr<IGPDomain> containers_;
    ComPtr<IGPDomain> objects_;
};

// The initializer is what matters: it registers the class while statics are built, before a caller
// can ask for it.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GxDomainFilter, &platform::CreatePlatformObject<GxDomainFilter>));

} // namespace
