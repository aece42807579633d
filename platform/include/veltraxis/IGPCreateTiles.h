// The tile cursor: the common extent of feature classes cut into
// rectangular tiles that each hold no more vertices than a memory budget
// allows (750 bytes a vertex against the physical memory times a factor),
// handed out one by one as envelopes.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IEnvelope;

inline constexpr CLSID CLSID_GPCreateTiles = MakeGuid("{B2C861D1-5957-4BF9-AF30-870B4D61A5FF}");

struct IGPCreateTiles : IUnknown {
    static constexpr IID iid = MakeGuid("{FCE175FA-BC70-4973-9A8D-15B1ED8435A1}");
    // CreateWithFactor with the factor 1.
    virtual HRESULT Create(IArray* inputs) = 0;
    // Builds the tiles of the feature classes (IFeatureClass elements of the
    // array) for a budget of the physical memory times the factor; an
    // earlier start's tiles and file are dropped first. E_FAIL for an
    // element that is no feature class; no tiles for an empty array.
    virtual HRESULT CreateWithFactor(IArray* inputs, double memoryFactor) = 0;
    // Back to the first tile.
    virtual HRESULT Reset() = 0;
    // The next tile that holds vertices; S_FALSE and none after the last.
    virtual HRESULT Next(IEnvelope** tile) = 0;

protected:
    ~IGPCreateTiles() = default;
};
