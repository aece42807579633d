// The geoprocessing core library's random point sampler over a foundation
// random generator: points uniformly inside an envelope, inside a polygon
// (by rejection within the cells of a grid over it that it reaches, each
// draw testing only the edges of its cell; rings by the even-odd rule) or
// along a polyline (uniformly by length). Polygons and polylines come as exported shapes
// (geometry/ShapeExport.h). The setup parameter is kept for the caller and
// not used.
//
// Each Create call fills at most n points into the caller's buffer and
// answers how many it made: 0 when there is nothing to sample (a
// degenerate or missing shape, a polygon the draws keep missing), -1 for a
// shape the sampler cannot read.
#pragma once

#include "com/types.h"
#include "geometry/ShapeExport.h"
#include "oxbase/RandomGenerator.h"

#include <cstddef>
#include <memory>

class RandomPoints {
public:
    explicit RandomPoints(RandomGenerator& generator);
    ~RandomPoints();
    RandomPoints(const RandomPoints&) = delete;
    RandomPoints& operator=(const RandomPoints&) = delete;

    void EnvelopeSetup(const WKSEnvelope& envelope, double setup) noexcept;
    LONG CreateRandomEnvelopePoints(LONG n, WKSPoint* points) noexcept;

    // The polygon of the exported shape; false when it cannot be read (the
    // sampler then makes no polygon points).
    bool PolygonSetup(const BYTE* shape, std::size_t size, double setup) noexcept;
    LONG CreateRandomPolygonPoints(LONG n, WKSPoint* points) noexcept;

    void PolylineSetup(double setup) noexcept;
    LONG CreateRandomPolylinePoints(const BYTE* shape, std::size_t size, LONG n, WKSPoint* points) noexcept;

    double SetupParameter() const noexcept { return setup_; }

private:
    struct Polygon;

    RandomGenerator& generator_;
    double setup_ = 0.0;
    WKSEnvelope envelope_{};
    std::unique_ptr<Polygon> polygon_;
};
