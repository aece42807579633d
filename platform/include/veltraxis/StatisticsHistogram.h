// The statistics (with histogram) a distributed worker computes over its
// part of the data, a class of the geoprocessing core library. Workers only
// carry it; its operations are called by the engine that merges the parts.
#pragma once

#include "com/unknown.h"

struct IStatisticsHistogram : IUnknown {
    static constexpr IID iid = MakeGuid("{2B9062E8-DF44-4012-A0E4-CF0EFAA21693}");

protected:
    ~IStatisticsHistogram() = default;
};
