#include "toolrunner/RandomPoints.h"

#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/within.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;
using Box = bg::model::box<Point>;

// Draws per wanted point before the sampling of a polygon gives up: a
// polygon that covers less than a twentieth of its envelope may get fewer
// points than wanted.
constexpr LONG kAttemptsPerPoint = 20;

// The parts of an exported shape: each part's points.
using Parts = std::vector<std::vector<Point>>;

template <class Number>
Number ReadLittleEndian(const BYTE* in)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(Number); ++i)
        bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    Number number;
    std::memcpy(&number, &bits, sizeof(number));
    return number;
}

// The parts of the shape, or false when the bytes are no shape: counts out
// of range, part starts out of order, or fewer bytes than they name.
bool ReadShape(const BYTE* shape, std::size_t size, Parts& parts)
{
    parts.clear();
    if (!shape || size < 8)
        return false;
    const auto partCount = ReadLittleEndian<std::int32_t>(shape);
    const auto pointCount = ReadLittleEndian<std::int32_t>(shape + 4);
    if (partCount < 0 || pointCount < 0)
        return false;
    const std::size_t starts = 8;
    const std::size_t coordinates = starts + 4 * static_cast<std::size_t>(partCount);
    if ((size - 8) / 4 < static_cast<std::size_t>(partCount) ||
        (size - coordinates) / 16 < static_cast<std::size_t>(pointCount))
        return false;
    std::vector<std::int32_t> first(static_cast<std::size_t>(partCount));
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = ReadLittleEndian<std::int32_t>(shape + starts + 4 * i);
        const std::int32_t previous = i == 0 ? 0 : first[i - 1];
        if (first[i] < previous || first[i] > pointCount || (i == 0 && first[i] != 0))
            return false;
    }
    parts.resize(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::int32_t end = i + 1 < first.size() ? first[i + 1] : pointCount;
        for (std::int32_t p = first[i]; p < end; ++p) {
            const BYTE* at = shape + coordinates + 16 * static_cast<std::size_t>(p);
            const double x = ReadLittleEndian<double>(at);
            const double y = ReadLittleEndian<double>(at + 8);
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            parts[i].emplace_back(x, y);
        }
    }
    return true;
}

} // namespace

struct RandomPoints::Polygon {
    ::Polygon shape;
    Box bounds;
};

RandomPoints::RandomPoints(RandomGenerator& generator) : generator_(generator) {}
RandomPoints::~RandomPoints() = default;

void RandomPoints::EnvelopeSetup(const WKSEnvelope& envelope, double setup) noexcept
{
    envelope_ = envelope;
    setup_ = setup;
}

LONG RandomPoints::CreateRandomEnvelopePoints(LONG n, WKSPoint* points) noexcept
{
    if (n < 0 || (n > 0 && !points))
        return -1;
    for (LONG i = 0; i < n; ++i) {
        const double x = generator_.Uniform(envelope_.XMin, envelope_.XMax);
        const double y = generator_.Uniform(envelope_.YMin, envelope_.YMax);
        if (std::isnan(x) || std::isnan(y))
            return 0; // an envelope that is no area's bounds holds no point
        points[i] = {x, y};
    }
    return n;
}

bool RandomPoints::PolygonSetup(const BYTE* shape, std::size_t size, double setup) noexcept
{
    setup_ = setup;
    polygon_.reset();
    try {
        Parts parts;
        if (!ReadShape(shape, size, parts))
            return false;
        auto made = std::make_unique<Polygon>();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i == 0) {
                made->shape.outer().assign(parts[i].begin(), parts[i].end());
            } else {
                made->shape.inners().emplace_back(parts[i].begin(), parts[i].end());
            }
        }
        bg::correct(made->shape);
        if (made->shape.outer().size() < 4 || !(bg::area(made->shape) > 0))
            return true; // no area: nothing inside
        bg::envelope(made->shape, made->bounds);
        polygon_ = std::move(made);
        return true;
    } catch (...) {
        polygon_.reset();
        return false;
    }
}

LONG RandomPoints::CreateRandomPolygonPoints(LONG n, WKSPoint* points) noexcept
{
    if (n < 0 || (n > 0 && !points))
        return -1;
    if (!polygon_)
        return 0;
    const Point& low = polygon_->bounds.min_corner();
    const Point& high = polygon_->bounds.max_corner();
    LONG made = 0;
    const long long attempts = static_cast<long long>(n) * kAttemptsPerPoint;
    try {
        for (long long tried = 0; made < n && tried < attempts; ++tried) {
            const Point candidate(generator_.Uniform(low.x(), high.x()), generator_.Uniform(low.y(), high.y()));
            if (std::isnan(candidate.x()) || std::isnan(candidate.y()))
                return 0;
            if (bg::within(candidate, polygon_->shape))
                points[made++] = {candidate.x(), candidate.y()};
        }
    } catch (...) {
        return -1;
    }
    return made;
}

void RandomPoints::PolylineSetup(double setup) noexcept { setup_ = setup; }

LONG RandomPoints::CreateRandomPolylinePoints(const BYTE* shape, std::size_t size, LONG n, WKSPoint* points) noexcept
{
    if (n < 0 || (n > 0 && !points))
        return -1;
    try {
        Parts parts;
        if (!ReadShape(shape, size, parts))
            return -1;
        // The segments, with the length along the line at each one's end.
        struct Segment {
            Point from;
            Point to;
            double end;
        };
        std::vector<Segment> segments;
        double total = 0;
        for (const auto& part : parts) {
            for (std::size_t i = 1; i < part.size(); ++i) {
                const double length = std::hypot(part[i].x() - part[i - 1].x(), part[i].y() - part[i - 1].y());
                if (length <= 0)
                    continue;
                total += length;
                segments.push_back({part[i - 1], part[i], total});
            }
        }
        if (segments.empty() || !std::isfinite(total))
            return 0;
        for (LONG i = 0; i < n; ++i) {
            const double at = generator_.Uniform(0, total);
            const auto found = std::upper_bound(segments.begin(), segments.end(), at,
                                                [](double a, const Segment& s) { return a < s.end; });
            const Segment& s = found == segments.end() ? segments.back() : *found;
            const double length = std::hypot(s.to.x() - s.from.x(), s.to.y() - s.from.y());
            const double t = std::clamp((length - (s.end - at)) / length, 0.0, 1.0);
            points[i] = {s.from.x() + t * (s.to.x() - s.from.x()), s.from.y() + t * (s.to.y() - s.from.y())};
        }
        return n;
    } catch (...) {
        return -1;
    }
}
