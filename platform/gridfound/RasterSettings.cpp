// The raster settings object: a view of two values the whole process
// shares, kept in atomics so that threads may read and write them at once.
#include "gridfound/RasterSettings.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"

#include <atomic>

namespace {

std::atomic<LONG> g_number{0};
std::atomic<VARIANT_BOOL> g_flag{VARIANT_FALSE};

class RasterSettings final : public platform::PlatformObject<IRasterSettings> {
public:
    HRESULT get_Number(LONG* number) override
    {
        RETURN_HR_IF_NULL(E_POINTER, number);
        *number = g_number.load();
        return S_OK;
    }
    HRESULT put_Number(LONG number) override
    {
        g_number.store(number);
        return S_OK;
    }
    HRESULT get_Flag(VARIANT_BOOL* flag) override
    {
        RETURN_HR_IF_NULL(E_POINTER, flag);
        *flag = g_flag.load();
        return S_OK;
    }
    HRESULT put_Flag(VARIANT_BOOL flag) override
    {
        g_flag.store(flag);
        return S_OK;
    }

private:
    ~RasterSettings() override = default;
};

const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_RasterSettings, &platform::CreatePlatformObject<RasterSettings>));

} // namespace
