// The host's table filter as a platform class.
#include "host/GxFilters.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "oxbase/BString.h"
#include "com/errors.h"

namespace {

class GxFilterTables final : public platform::PlatformObject<IGxObjectFilter> {
public:
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(L"Tables", name); }
    HRESULT get_Description(BSTR* description) override { return CopyToBstr(L"Tables", description); }

private:
    ~GxFilterTables() override = default;
};

const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_GxFilterTables, &platform::CreatePlatformObject<GxFilterTables>));

} // namespace
