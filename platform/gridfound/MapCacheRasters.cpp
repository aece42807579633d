/*
 * Answers no for every raster, without looking at its compression.
 */
#include "gridfound/MapCacheRasters.h"

namespace RasterUtil {

bool IsMapCacheDataset(IRasterCompression*) { return false; }

} // namespace RasterUtil
