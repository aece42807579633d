// Asks the random number generator value for random points with fuzzed
// counts over small fuzzed geometries: a polyline or polygon of up to
// eight vertices, or an envelope, from the bytes; then once more with no
// geometry and a fuzzed count, and the release call. No exception may
// escape; the statuses are the documented ones, and every point lies in the
// geometry's envelope.
#include "ValueFuzzing.h"

#include "com/safearray.h"
#include "geometry/Geometry.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using namespace valuefuzzing;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    template <class T>
    T Next()
    {
        T value{};
        if (at + sizeof(T) <= size) {
            std::memcpy(&value, data + at, sizeof(T));
            at += sizeof(T);
        }
        return value;
    }
};

ComPtr<IGeometry> MakeGeometry(Reader& in)
{
    const auto shape = in.Next<std::uint8_t>() % 3;
    if (shape == 2) {
        ComPtr<IEnvelope> envelope;
        VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Envelope, envelope) == S_OK);
        const double x = in.Next<float>();
        const double y = in.Next<float>();
        envelope->PutCoords(x, y, x + in.Next<float>(), y + in.Next<float>());
        return QueryAs<IGeometry>(envelope.get());
    }
    ComPtr<IPointCollection> points;
    VALUE_FUZZ_CHECK(OxCreateInstance(shape == 0 ? CLSID_Polyline : CLSID_Polygon, points) == S_OK);
    const int count = in.Next<std::uint8_t>() % 9;
    for (int i = 0; i < count; ++i) {
        const double x = in.Next<float>();
        points->AddPointCoords(x, in.Next<float>());
    }
    return QueryAs<IGeometry>(points.get());
}

// Samples and checks what comes back.
void Sample(IGPRandomNumberGeneratorImpl* generator, IGeometry* geometry, LONG count, IEnvelope* bounds)
{
    VARIANT points;
    VariantInit(&points);
    LONG made = -1;
    const HRESULT hr = generator->GenerateRandomPoints(geometry, count, 0, &points, &made);
    VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
    if (hr != S_OK || (!geometry && count == -1)) { // the release call makes nothing
        VALUE_FUZZ_CHECK(made == 0 && points.vt == VT_EMPTY);
        return;
    }
    VALUE_FUZZ_CHECK(points.vt == (VT_ARRAY | VT_R8) && made > 0 && made <= 100000 && made <= count);
    LONG upper = -1;
    VALUE_FUZZ_CHECK(SafeArrayGetUBound(points.parray, 1, &upper) == S_OK && upper == 2 * made - 1);
    void* data = nullptr;
    VALUE_FUZZ_CHECK(SafeArrayAccessData(points.parray, &data) == S_OK);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    VALUE_FUZZ_CHECK(bounds->QueryCoords(&xMin, &yMin, &xMax, &yMax) == S_OK);
    const auto* xy = static_cast<const double*>(data);
    for (LONG i = 0; i < made; ++i)
        VALUE_FUZZ_CHECK(xy[2 * i] >= xMin && xy[2 * i] <= xMax && xy[2 * i + 1] >= yMin && xy[2 * i + 1] <= yMax);
    VALUE_FUZZ_CHECK(SafeArrayUnaccessData(points.parray) == S_OK);
    VALUE_FUZZ_CHECK(VariantClear(&points) == S_OK);
}

// Inputs as the reader takes them apart: a shape byte, vertices or an
// envelope as floats, the counts.
class Input {
public:
    template <class T>
    Input& Put(T value)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), bytes, bytes + sizeof value);
        return *this;
    }
    Input& Vertices(std::initializer_list<std::pair<float, float>> xy)
    {
        Put(static_cast<std::uint8_t>(xy.size()));
        for (const auto& [x, y] : xy)
            Put(x).Put(y);
        return *this;
    }
    fuzztarget::Bytes bytes() const { return bytes_; }

private:
    fuzztarget::Bytes bytes_;
};

} // namespace

// A polyline, a square, a thin triangle, a polygon that crosses itself and
// an envelope, with counts of a few points, none, the most a polygon is
// asked for and below zero.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    seeds.Add(Input().Put<std::uint8_t>(0).Vertices({{0, 0}, {10, 5}, {20, 0}}).Put<std::int32_t>(5).Put<std::int16_t>(3).bytes());
    seeds.Add(Input().Put<std::uint8_t>(1).Vertices({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}).Put<std::int32_t>(100)
                  .Put<std::int16_t>(-1).bytes());
    seeds.Add(Input().Put<std::uint8_t>(1).Vertices({{0, 0}, {1000, 0.001f}, {0, 0.002f}}).Put<std::int32_t>(9999)
                  .Put<std::int16_t>(0).bytes());
    seeds.Add(Input().Put<std::uint8_t>(1).Vertices({{0, 0}, {10, 10}, {10, 0}, {0, 10}}).Put<std::int32_t>(0)
                  .Put<std::int16_t>(7).bytes());
    seeds.Add(Input().Put<std::uint8_t>(2).Put(-5.0f).Put(-5.0f).Put(10.0f).Put(20.0f).Put<std::int32_t>(-3)
                  .Put<std::int16_t>(100).bytes());
    // Coordinates that are no numbers, huge or tiny, and counts at the cap.
    for (const float coordinate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), -0.0f})
        seeds.Word(Input().Put(coordinate).bytes());
    for (const std::int32_t count : {100000, 100001, -1, 299999})
        seeds.Word(Input().Put(count).bytes());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    try {
        ComPtr<IGPValue> value = NewValue(Kind::RandomNumberGenerator);
        auto generator = QueryAs<IGPRandomNumberGeneratorImpl>(value.get());
        ComPtr<IGeometry> geometry = MakeGeometry(in);
        ComPtr<IEnvelope> bounds;
        VALUE_FUZZ_CHECK(geometry->get_Envelope(bounds.put()) == S_OK);
        // Counts around the cap and below zero come up often. A polygon's
        // draws cost the most (up to twenty a point, each tested against
        // the edges of its cell), so its counts stay under a tenth of the
        // cap: one input then runs in a second or two even in a build with
        // sanitizers and no optimisation. The cap itself is the same for
        // every shape.
        kavoGeometryType type = kavoGeometryNull;
        VALUE_FUZZ_CHECK(geometry->get_GeometryType(&type) == S_OK);
        const bool polygon = type == kavoGeometryPolygon;
        const LONG count = in.Next<std::int32_t>() % (polygon ? 10000 : 300000);
        Sample(generator.get(), geometry.get(), count, bounds.get());
        Sample(generator.get(), nullptr, in.Next<std::int16_t>() % (polygon ? 10000 : 32768), bounds.get());
        VALUE_FUZZ_CHECK(generator->GenerateRandomPoints(nullptr, -1, 0, nullptr, nullptr) == S_OK);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
