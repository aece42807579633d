#include "toolrunner/RandomPoints.h"

#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/expand.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;
using Box = bg::model::box<Point>;

// Draws per wanted point before the sampling of a polygon gives up: a
// polygon that covers less than a twentieth of the cells drawn from may get
// fewer points than wanted. The draws also stay within that many per point
// made, and this many points ahead, so that a sliver far thinner than its
// cells stops after a few thousand misses instead of twenty per wanted point.
constexpr LONG kAttemptsPerPoint = 20;
constexpr LONG kPointsAhead = 1000;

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

// A polygon prepared for sampling: its edges in a grid of cells over its
// bounds, each cell knowing whether its centre lies inside (even-odd over
// all rings). A draw picks a cell that is inside or holds edges, then a
// point in it; a point in a cell without edges is inside or outside with
// the cell, one in a cell with edges is tested against those edges only,
// from the cell's centre. The cost of a draw does not grow with the
// polygon's vertices, and cells outside the polygon are never drawn.
struct RandomPoints::Polygon {
    struct Edge {
        Point from;
        Point to;
    };
    std::vector<Edge> edges;
    double x0 = 0, y0 = 0, width = 0, height = 0; // a cell's size
    std::size_t columns = 1, rows = 1;
    std::vector<std::uint32_t> first;      // per cell, its first entry; one more at the end
    std::vector<std::uint32_t> entries;    // edge indexes, cell by cell
    std::vector<std::uint8_t> state;       // per cell: kOutside, kInside, or kEdges plus the centre's side
    std::vector<std::uint32_t> candidates; // the cells a draw picks from

    static constexpr std::uint8_t kInside = 1; // the centre lies inside
    static constexpr std::uint8_t kEdges = 2;  // the cell holds edges
    static constexpr std::uint8_t kExact = 4;  // the centre lies on an edge: test against every edge

    bool Build(const Parts& parts, double area);
    bool Contains(const Point& p, std::size_t cell) const;

private:
    // Calls visit(cell) for every cell the edge passes through (a few more
    // at worst, never fewer).
    template <class Visit>
    void CellsOfEdge(const Edge& e, Visit visit) const;
    bool Lay(std::size_t budget);
    std::size_t Column(double x) const;
    std::size_t Row(double y) const;
};

namespace {

// The side of b on which p lies, seen from a: positive to the left.
double Orientation(const Point& a, const Point& b, const Point& p)
{
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

// Whether a horizontal ray from p to the right crosses the edge (a vertex
// counts for the edge above it, so that a ray through a vertex counts once).
bool RayCrosses(const Point& p, const Point& a, const Point& b)
{
    if ((a.y() > p.y()) == (b.y() > p.y()))
        return false;
    const double x = a.x() + (p.y() - a.y()) / (b.y() - a.y()) * (b.x() - a.x());
    return x > p.x();
}

// Whether two segments cross at a point inside both, from the sides of
// each one's ends seen along the other: pq against ab gives ab's sides
// of p and q, and pq's sides of a and b.
bool SidesCross(double abP, double abQ, double pqA, double pqB)
{
    return ((abP > 0 && abQ < 0) || (abP < 0 && abQ > 0)) && ((pqA > 0 && pqB < 0) || (pqA < 0 && pqB > 0));
}

// Cells per polygon edge, and the fewest and most cells of a grid.
constexpr double kCellsPerEdge = 8.0;
constexpr double kFewestCells = 4096.0;
constexpr double kMostCells = 1u << 22;
// Grid entries per edge beyond which the grid is made coarser, leaving
// room for a few edges that cross the whole grid (each in its row and the
// rows beside it in every column), and edges per cell holding any beyond
// which it is made finer.
constexpr std::size_t kEntriesPerEdge = 16;
constexpr std::size_t kLongEdges = 4;
constexpr std::size_t kEntriesPerHoldingCell = 4;
// Times the polygon's area that the cells holding edges may cover before
// the grid is made finer, up to a grid of a quarter million cells: a sliver
// thinner than its cells would otherwise miss with most draws. (The area
// is the rings' net area, which a ring that crosses itself understates:
// the smaller cap keeps such a polygon's grid cheap.)
constexpr double kEdgeCellsPerArea = 4.0;
constexpr double kMostLooseCells = 1u << 18;

} // namespace

std::size_t RandomPoints::Polygon::Column(double x) const
{
    const double at = std::floor((x - x0) / width);
    return at <= 0 ? 0 : std::min(columns - 1, static_cast<std::size_t>(at));
}

std::size_t RandomPoints::Polygon::Row(double y) const
{
    const double at = std::floor((y - y0) / height);
    return at <= 0 ? 0 : std::min(rows - 1, static_cast<std::size_t>(at));
}

template <class Visit>
void RandomPoints::Polygon::CellsOfEdge(const Edge& e, Visit visit) const
{
    const Point& a = e.from.x() <= e.to.x() ? e.from : e.to;
    const Point& b = e.from.x() <= e.to.x() ? e.to : e.from;
    const std::size_t firstColumn = Column(a.x());
    const std::size_t lastColumn = Column(b.x());
    const double dx = b.x() - a.x();
    for (std::size_t c = firstColumn; c <= lastColumn; ++c) {
        // The edge's heights where it meets this column's sides.
        double ya = a.y();
        double yb = b.y();
        if (dx > 0) {
            const double left = std::max(a.x(), x0 + static_cast<double>(c) * width);
            const double right = std::min(b.x(), x0 + static_cast<double>(c + 1) * width);
            ya = a.y() + (left - a.x()) / dx * (b.y() - a.y());
            yb = a.y() + (right - a.x()) / dx * (b.y() - a.y());
        }
        std::size_t low = Row(std::min(ya, yb));
        std::size_t high = Row(std::max(ya, yb));
        // Rounding may put a crossing one row off: take the neighbours too.
        low = low > 0 ? low - 1 : 0;
        high = std::min(rows - 1, high + 1);
        for (std::size_t r = low; r <= high; ++r)
            visit(r * columns + c);
    }
}

// Lays the edges into the cells; false when they would take more than the
// budget of entries.
bool RandomPoints::Polygon::Lay(std::size_t budget)
{
    const std::size_t cells = columns * rows;
    std::vector<std::uint32_t> counts(cells + 1, 0);
    std::size_t total = 0;
    for (const Edge& e : edges) {
        CellsOfEdge(e, [&](std::size_t cell) {
            ++counts[cell];
            ++total;
        });
        if (total > budget)
            return false;
    }
    first.assign(cells + 1, 0);
    for (std::size_t cell = 0; cell < cells; ++cell)
        first[cell + 1] = first[cell] + counts[cell];
    entries.assign(total, 0);
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i)
        CellsOfEdge(edges[i], [&](std::size_t cell) { entries[next[cell]++] = static_cast<std::uint32_t>(i); });
    return true;
}

bool RandomPoints::Polygon::Build(const Parts& parts, double area)
{
    Box bounds(Point(std::numeric_limits<double>::max(), std::numeric_limits<double>::max()),
               Point(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()));
    for (const auto& part : parts)
        for (const Point& p : part)
            bg::expand(bounds, p);
    for (const auto& part : parts) {
        for (std::size_t i = 0; i < part.size(); ++i) {
            const Point& a = part[i];
            const Point& b = part[(i + 1) % part.size()];
            if (a.x() != b.x() || a.y() != b.y())
                edges.push_back({a, b});
        }
    }
    if (edges.empty() || edges.size() > std::numeric_limits<std::uint32_t>::max() / kEntriesPerEdge)
        return false;
    x0 = bounds.min_corner().x();
    y0 = bounds.min_corner().y();
    const double spanX = bounds.max_corner().x() - x0;
    const double spanY = bounds.max_corner().y() - y0;
    if (!(spanX > 0) || !(spanY > 0) || !std::isfinite(spanX) || !std::isfinite(spanY))
        return false;
    // Cells about square, several per edge, so that thin parts fill much
    // of the cells they pass.
    const double wanted = std::clamp(kCellsPerEdge * static_cast<double>(edges.size()), kFewestCells, kMostCells);
    const double side = std::sqrt(spanX * spanY / wanted);
    columns = static_cast<std::size_t>(std::clamp(std::ceil(spanX / side), 1.0, wanted));
    rows = static_cast<std::size_t>(std::clamp(std::ceil(spanY / side), 1.0, wanted / static_cast<double>(columns)));
    const auto layOut = [&] {
        width = spanX / static_cast<double>(columns);
        height = spanY / static_cast<double>(rows);
        return Lay(kEntriesPerEdge * edges.size() + kLongEdges * (3 * columns + rows));
    };
    while (!layOut() && (columns > 1 || rows > 1)) {
        columns = std::max<std::size_t>(1, columns / 2);
        rows = std::max<std::size_t>(1, rows / 2);
    }
    // Edges crowded into few cells (a thin or small part of a large
    // bounds) make a finer grid, until a cell with edges holds a few and
    // the cells with edges cover not much more than the polygon.
    for (;;) {
        std::size_t holding = 0;
        for (std::size_t cell = 0; cell + 1 < first.size(); ++cell)
            holding += first[cell + 1] > first[cell];
        const double finer = static_cast<double>(columns * rows) * 4;
        const bool crowded = entries.size() > kEntriesPerHoldingCell * holding && finer <= kMostCells;
        const bool loose = static_cast<double>(holding) * width * height > kEdgeCellsPerArea * area &&
                           finer <= kMostLooseCells;
        if (!crowded && !loose)
            break;
        columns *= 2;
        rows *= 2;
        if (!layOut()) {
            columns /= 2;
            rows /= 2;
            layOut();
            break;
        }
    }

    // Each cell's centre: inside when a ray to the right crosses an odd
    // number of edges (all such edges lie in the centre's row).
    const std::size_t cells = columns * rows;
    state.assign(cells, 0);
    std::vector<std::uint32_t> seenInRow(edges.size(), std::numeric_limits<std::uint32_t>::max());
    std::vector<double> crossings;
    for (std::size_t r = 0; r < rows; ++r) {
        const double y = y0 + (static_cast<double>(r) + 0.5) * height;
        crossings.clear();
        for (std::size_t cell = r * columns; cell < (r + 1) * columns; ++cell) {
            if (first[cell + 1] > first[cell])
                state[cell] |= kEdges;
            for (std::uint32_t k = first[cell]; k < first[cell + 1]; ++k) {
                const std::uint32_t i = entries[k];
                if (seenInRow[i] == r)
                    continue;
                seenInRow[i] = static_cast<std::uint32_t>(r);
                const Edge& e = edges[i];
                if ((e.from.y() > y) != (e.to.y() > y))
                    crossings.push_back(e.from.x() + (y - e.from.y()) / (e.to.y() - e.from.y()) * (e.to.x() - e.from.x()));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        std::size_t passed = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            const double x = x0 + (static_cast<double>(c) + 0.5) * width;
            while (passed < crossings.size() && crossings[passed] < x)
                ++passed;
            const std::size_t cell = r * columns + c;
            if (passed < crossings.size() && crossings[passed] == x)
                state[cell] |= kExact;
            if ((crossings.size() - passed) % 2 == 1)
                state[cell] |= kInside;
        }
    }
    // A centre on an edge, or on a line through an edge's end, has no sure
    // side: such a cell tests every point against every edge.
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const Point centre(x0 + (static_cast<double>(cell % columns) + 0.5) * width,
                           y0 + (static_cast<double>(cell / columns) + 0.5) * height);
        for (std::uint32_t k = first[cell]; k < first[cell + 1] && !(state[cell] & kExact); ++k) {
            const Edge& e = edges[entries[k]];
            if (Orientation(e.from, e.to, centre) == 0 || e.from.y() == centre.y() || e.to.y() == centre.y())
                state[cell] |= kExact;
        }
        if (state[cell] & (kInside | kEdges | kExact))
            candidates.push_back(static_cast<std::uint32_t>(cell));
    }
    first.shrink_to_fit();
    return !candidates.empty();
}

bool RandomPoints::Polygon::Contains(const Point& p, std::size_t cell) const
{
    const std::uint8_t s = state[cell];
    if (s & kExact) {
        bool inside = false;
        for (const Edge& e : edges)
            inside ^= RayCrosses(p, e.from, e.to);
        return inside;
    }
    bool inside = (s & kInside) != 0;
    if (!(s & kEdges))
        return inside;
    const Point centre(x0 + (static_cast<double>(cell % columns) + 0.5) * width,
                       y0 + (static_cast<double>(cell / columns) + 0.5) * height);
    for (std::uint32_t k = first[cell]; k < first[cell + 1]; ++k) {
        const Edge& e = edges[entries[k]];
        // A point on an edge, or on the line from the centre through an
        // edge's end, is not taken: such points have no area.
        const double edgeP = Orientation(e.from, e.to, p);
        const double rayFrom = Orientation(centre, p, e.from);
        const double rayTo = Orientation(centre, p, e.to);
        if (edgeP == 0 || rayFrom == 0 || rayTo == 0) {
            if (std::min(e.from.x(), e.to.x()) <= std::max(centre.x(), p.x()) &&
                std::max(e.from.x(), e.to.x()) >= std::min(centre.x(), p.x()) &&
                std::min(e.from.y(), e.to.y()) <= std::max(centre.y(), p.y()) &&
                std::max(e.from.y(), e.to.y()) >= std::min(centre.y(), p.y()))
                return false;
        }
        inside ^= SidesCross(Orientation(e.from, e.to, centre), edgeP, rayFrom, rayTo);
    }
    return inside;
}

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
        ::Polygon outline;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i == 0) {
                outline.outer().assign(parts[i].begin(), parts[i].end());
            } else {
                outline.inners().emplace_back(parts[i].begin(), parts[i].end());
            }
        }
        bg::correct(outline);
        const double area = bg::area(outline);
        if (outline.outer().size() < 4 || !(area > 0))
            return true; // no area: nothing inside
        auto made = std::make_unique<Polygon>();
        if (made->Build(parts, area))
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
    const Polygon& polygon = *polygon_;
    const double cells = static_cast<double>(polygon.candidates.size());
    LONG made = 0;
    const long long attempts = static_cast<long long>(n) * kAttemptsPerPoint;
    for (long long tried = 0;
         made < n && tried < attempts && tried < (static_cast<long long>(made) + kPointsAhead) * kAttemptsPerPoint;
         ++tried) {
        const double pick = std::floor(generator_.Uniform(0, cells));
        const std::size_t cell = polygon.candidates[pick >= cells ? polygon.candidates.size() - 1
                                                                  : static_cast<std::size_t>(std::max(pick, 0.0))];
        const double left = polygon.x0 + static_cast<double>(cell % polygon.columns) * polygon.width;
        const double bottom = polygon.y0 + static_cast<double>(cell / polygon.columns) * polygon.height;
        const Point candidate(generator_.Uniform(left, left + polygon.width),
                              generator_.Uniform(bottom, bottom + polygon.height));
        if (std::isnan(candidate.x()) || std::isnan(candidate.y()))
            return 0;
        if (polygon.Contains(candidate, cell))
            points[made++] = {candidate.x(), candidate.y()};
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
