// The raster core library's server flag.
#include "gridfound/ImageService.h"

#include <atomic>

namespace RasterUtil {
namespace {

std::atomic<bool> g_server{false};

} // namespace

bool RunningInServerEnvironment() noexcept { return g_server.load(); }

void SetServerEnvironment(bool server) noexcept { g_server.store(server); }

} // namespace RasterUtil
