// The mapping core library's interfaces that other headers name only by
// pointer; each is declared whole where a caller first needs its operations.
#pragma once

struct ILayerDataSource;
