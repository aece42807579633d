// The value resolver, a platform class created by class identifier. This
// platform knows no model variables, so every value stands for itself.
#include "toolrunner/GPValueResolver.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/GPValue.h"

namespace {

class GPValueResolver final : public platform::PlatformObject<IGPValueExpressionHelper> {
public:
    HRESULT ResolveValue(IGPValue* value, IUnknown*, IGPValue** resolved) override
    {
        RETURN_IF_NULL_OUT(resolved);
        *resolved = value;
        if (value)
            value->AddRef();
        return S_OK;
    }

private:
    ~GPValueResolver() override = default;
};

// Makes the resolver a platform class when the platform is loaded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GPValueResolver, &platform::CreatePlatformObject<GPValueResolver>));

} // namespace
