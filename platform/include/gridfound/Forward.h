// The raster core library's interfaces that other headers name only by
// pointer; each is declared whole where a caller first needs its operations.
#pragma once

struct IOpenedRaster;
struct IRasterDataset;
