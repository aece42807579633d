// The raster core library's interfaces that other headers name only by
// pointer. Their operations are declared as their callers arrive.
#pragma once

struct IOpenedRaster;
struct IRasterDataset;
