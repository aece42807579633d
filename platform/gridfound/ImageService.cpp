// The raster core library's error chain and server flag.
#include "gridfound/ImageService.h"

#include <atomic>

namespace RasterUtil {
namespace {

thread_local std::vector<ChainedError> t_chain;
std::atomic<bool> g_server{false};

} // namespace

void ClearErrors() noexcept { t_chain.clear(); }

HRESULT ChainError(HRESULT status, REFGUID source, const wchar_t* text)
{
    try {
        t_chain.push_back({status, source, text ? text : L""});
    } catch (...) {
        // A link that cannot be kept still answers its status.
    }
    return status;
}

std::vector<ChainedError> ChainedErrors() { return t_chain; }

bool RunningInServerEnvironment() noexcept { return g_server.load(); }

void SetServerEnvironment(bool server) noexcept { g_server.store(server); }

} // namespace RasterUtil
