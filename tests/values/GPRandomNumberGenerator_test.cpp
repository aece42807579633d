/*
 * Checks a random number generator held as a COM value: its text, stream, XML and clone forms, its
 * draws from named distributions, and the random points it places in shapes. Most tests get a
 * seeded object from Generator, act on it through one of its interfaces, and read the result back
 * as text or as a list of draws. The generator carries state from call to call (seed, kind, place
 * in the sequence, last distribution, last geometry), so the order of calls inside a test matters.
 * Sequence comparisons start from equal seeds and kinds. The sampler tests skip COM and feed
 * RandomPoints a polygon's exported bytes directly.
 */
#include "values/GPRandomNumberGenerator.h"

#include "com/com.h"
#include "com/safearray.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "platform/TestStreams.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/RandomPoints.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace kavo {
namespace {

using namespace kavo::testing;
using teststreams::Bytes;

// Kind 0 is shown as STANDARD_C, 1 as ACM599 and 2 as MERSENNE_TWISTER. A failing SetSeed is
// recorded but does not stop the test, so the object comes back either way.
ComPtr<IGPRandomNumberGenerator> Generator(LONG seed, LONG kind)
{
    auto generator = New<GPRandomNumberGenerator, IGPRandomNumberGenerator>();
    EXPECT_EQ(S_OK, generator->SetSeed(seed, kind));
    return generator;
}

// Each draw moves the generator on, and a text that names a distribution makes it the last one,
// which a later empty text reuses. To compare two sequences, start both from a fresh or reset
// generator. The list has count entries even when a draw fails.
std::vector<double> Draws(IGPRandomNumberGenerator* generator, const wchar_t* distribution, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        double value = 0;
        EXPECT_EQ(S_OK, generator->GetRandomValue(BString(distribution).get(), &value)) << distribution;
        values.push_back(value);
    }
    return values;
}

class GPRandomNumberGeneratorTest : public ::testing::Test {
protected:
    // Installs the value classes for the length of one test, so that readers can create them by
    // class identifier. Tests using this fixture need no setup of their own.
    ScopedValueClasses classes_;
};

TEST_F(GPRandomNumberGeneratorTest, TextNamesTheSeedAndTheKind)
{
    auto generator = New<GPRandomNumberGenerator, IGPRandomNumberGenerator>();
    EXPECT_EQ(L"", TextOf(generator.get()));
    EXPECT_TRUE(IsEmptyValue(generator.get()));
    ASSERT_EQ(S_OK, generator->SetSeed(42, 2));
    EXPECT_EQ(L"42 MERSENNE_TWISTER", TextOf(generator.get()));
    // Kind 3 is past the last one; the refused call changes neither the seed nor the kind.
    EXPECT_EQ(E_FAIL, generator->SetSeed(1, 3));
    EXPECT_EQ(L"42 MERSENNE_TWISTER", TextOf(generator.get()));

    // A text is a seed, then an optional kind in any letter case; without a kind it is ACM599, and
    // a minus sign is dropped. Blanks give seed 0, while the empty text empties the value. Seeds
    // reach 2147483648, so 2147483649 is refused with code 821 and the value keeps what it held.
    struct Case {
        const wchar_t* text;
        HRESULT status;
        LONG code;
        const wchar_t* after;
    } cases[] = {
        {L"7", S_OK, 0, L"7 ACM599"},
        {L"3 standard_c", S_OK, 0, L"3 STANDARD_C"},
        {L"-5 Mersenne_Twister", S_OK, 0, L"5 MERSENNE_TWISTER"},
        {L"  ", S_OK, 0, L"0 ACM599"},
        {L"x ACM599", S_FALSE, 821, L"42 MERSENNE_TWISTER"},
        {L"2147483649 ACM599", S_FALSE, 821, L"42 MERSENNE_TWISTER"},
        {L"-1e12", S_FALSE, 821, L"42 MERSENNE_TWISTER"},
        {L"3 FAST", S_FALSE, 821, L"42 MERSENNE_TWISTER"},
        {L"", S_OK, 0, L""},
    };
    for (const auto& c : cases) {
        // A new value for each row: the text expected after a refusal is this starting one, not
        // what the row before left.
        auto value = Generator(42, 2);
        LONG code = -1;
        EXPECT_EQ(c.status, SetText(value.get(), c.text, code)) << c.text;
        EXPECT_EQ(c.code, code) << c.text;
        EXPECT_EQ(c.after, TextOf(value.get())) << c.text;
    }
}

TEST_F(GPRandomNumberGeneratorTest, TheLowestSeedIsKeptAsItsAbsoluteValueInEveryForm)
{
    // INT_MIN has no positive counterpart in a 32-bit LONG, so its absolute value, 2147483648,
    // needs a wider or unsigned form on every route: text, stream, XML and clone.
    auto generator = Generator(INT_MIN, 0);
    EXPECT_EQ(L"2147483648 STANDARD_C", TextOf(generator.get()));

    auto fromText = New<GPRandomNumberGenerator, IGPValue>();
    LONG code = -1;
    ASSERT_EQ(S_OK, SetText(fromText.get(), L"2147483648 STANDARD_C", code));
    auto fromStream = New<GPRandomNumberGenerator, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(generator.get())));
    auto fromXml = New<GPRandomNumberGenerator, IGPValue>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(generator.get(), L"V").c_str(), fromXml.get()));
    auto copy = New<GPRandomNumberGenerator, IClone>();
    ASSERT_EQ(S_OK, copy->Assign(QueryAs<IClone>(generator.get()).get()));
    // The four copies came by four different routes, yet must agree in text, in equality and in
    // the numbers drawn.
    for (IUnknown* read : {static_cast<IUnknown*>(fromText.get()), static_cast<IUnknown*>(fromStream.get()),
                           static_cast<IUnknown*>(fromXml.get()), static_cast<IUnknown*>(copy.get())}) {
        EXPECT_EQ(L"2147483648 STANDARD_C", TextOf(read));
        EXPECT_TRUE(Equal(read, generator.get()));
        // The same sequence follows.
        EXPECT_EQ(Draws(QueryAs<IGPRandomNumberGenerator>(read).get(), L"UNIFORM 0 1", 3),
                  Draws(Generator(INT_MIN, 0).get(), L"UNIFORM 0 1", 3));
    }
}

// Copies and comparisons go through the other generator's seed and kind;
// another kind of value is refused by Assign and unequal, the value kept.
TEST_F(GPRandomNumberGeneratorTest, CopiesAndComparisonsTakeTheSeedAndTheKind)
{
    auto used = Generator(9, 2);
    auto copy = QueryAs<IClone>(used.get());
    // A string value can be cloned too, so Assign gets a valid IClone here and has to refuse it
    // for its class, not for a lacking interface.
    auto text = New<GPString, IClone>();
    EXPECT_EQ(E_INVALIDARG, copy->Assign(text.get()));
    EXPECT_EQ(E_INVALIDARG, copy->Assign(nullptr));
    EXPECT_EQ(L"9 MERSENNE_TWISTER", TextOf(used.get()));
    EXPECT_FALSE(Equal(used.get(), text.get()));
    // Starts as true, so the false below proves that the call wrote its answer.
    VARIANT_BOOL equal = VARIANT_TRUE;
    EXPECT_EQ(S_OK, copy->IsEqual(nullptr, &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);

    // Against 9 and kind 2, the first pair differs in kind alone and the second in seed alone. The
    // third is equal because seeds are kept as absolute values. Equality is asked both ways round,
    // since each side runs its own comparison.
    for (const auto& [seed, kind] : {std::pair{9, 1}, std::pair{8, 2}, std::pair{-9, 2}}) {
        auto other = Generator(seed, kind);
        EXPECT_EQ(seed == -9, Equal(used.get(), other.get())) << seed << " " << kind;
        EXPECT_EQ(seed == -9, Equal(other.get(), used.get())) << seed << " " << kind;
        auto into = Generator(1, 0);
        ASSERT_EQ(S_OK, QueryAs<IClone>(into.get())->Assign(QueryAs<IClone>(other.get()).get()));
        EXPECT_TRUE(Equal(into.get(), other.get()));
        EXPECT_TRUE(Equal(other.get(), into.get()));
    }
}

// XML: no seed is seed 0; a seed that is none fails, the value kept.
TEST_F(GPRandomNumberGeneratorTest, XmlSeedsThatAreNoSeedFail)
{
    const std::wstring head = L"<V xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                              L"xsi:type='GPRandomNumberGenerator'><IsEmpty>false</IsEmpty>";
    // 4294967296 is 2 to the 32nd: cut to 32 bits it would become 0 and pass for a valid seed, so
    // the range must be checked before narrowing.
    struct Case {
        const wchar_t* seed;
        HRESULT hr;
        const wchar_t* after;
    } cases[] = {
        {L"", S_OK, L"0 MERSENNE_TWISTER"},
        {L"<Value>17</Value>", S_OK, L"17 MERSENNE_TWISTER"},
        {L"<Value>4294967296</Value>", E_FAIL, L"42 STANDARD_C"},
        {L"<Value>-1e12</Value>", E_FAIL, L"42 STANDARD_C"},
        {L"<Value>many</Value>", E_FAIL, L"42 STANDARD_C"},
    };
    for (const Case& c : cases) {
        // The starting kind differs from the one in the XML, so a failed read that had already
        // taken over the kind would show in the text.
        auto value = Generator(42, 0);
        const std::wstring xml =
            head + c.seed + L"<GPRandomNumberGenerator>MERSENNE_TWISTER</GPRandomNumberGenerator></V>";
        EXPECT_EQ(c.hr, XmlDeserializeInto(xml.c_str(), value.get())) << c.seed;
        EXPECT_EQ(c.after, TextOf(value.get())) << c.seed;
    }
}

TEST_F(GPRandomNumberGeneratorTest, DistributionsTakeTheirDefaultsAndTheLastTextStays)
{
    // Missing or unreadable parameters keep their defaults.
    EXPECT_EQ(Draws(Generator(9, 1).get(), L"GAMMA", 5), Draws(Generator(9, 1).get(), L"GAMMA 1 1", 5));
    // Names match in any letter case. The unreadable x leaves the second parameter at its default
    // of 1, while the readable 10 before it still counts.
    EXPECT_EQ(Draws(Generator(9, 1).get(), L"normal 10 x", 5), Draws(Generator(9, 1).get(), L"NORMAL 10 1", 5));
    EXPECT_NE(Draws(Generator(9, 1).get(), L"POISSON 3.5", 5), Draws(Generator(9, 1).get(), L"POISSON", 5));
    // An empty text draws from the last distribution, uniform 0 to 1 at first.
    EXPECT_EQ(Draws(Generator(9, 2).get(), L"", 5), Draws(Generator(9, 2).get(), L"UNIFORM 0 1", 5));
    auto generator = Generator(9, 2);
    // This single draw is made only to set the last distribution; the empty texts below then draw
    // from INTEGER 5 6, whose two ends are both possible results.
    Draws(generator.get(), L"INTEGER 5 6", 1);
    for (double v : Draws(generator.get(), L"", 20))
        EXPECT_TRUE(v == 5 || v == 6) << v;

    // An unknown name fails every time and keeps the last distribution.
    double value = 0;
    EXPECT_EQ(E_FAIL, generator->GetRandomValue(BString(L"CAUCHY 0 1").get(), &value));
    EXPECT_EQ(E_FAIL, generator->GetRandomValue(BString(L"CAUCHY 0 1").get(), &value));
    // Parameters the distribution cannot take draw nothing.
    EXPECT_EQ(E_INVALIDARG, generator->GetRandomValue(BString(L"UNIFORM 5 1").get(), &value));
    // The failed draw overwrites the result with NaN, so a caller that ignores the status does not
    // go on with an old number.
    EXPECT_TRUE(std::isnan(value));
    // 1e20 is far beyond what a 32-bit whole number can hold.
    EXPECT_EQ(E_INVALIDARG, generator->GetRandomValue(BString(L"INTEGER 1 1e20").get(), &value));
    EXPECT_EQ(E_POINTER, generator->GetRandomValue(nullptr, nullptr));
}

TEST_F(GPRandomNumberGeneratorTest, ResetAndSetSeedStartTheSequenceOver)
{
    // The empty texts below rely on Reset and SetSeed restarting the sequence but keeping the last
    // distribution, EXPONENTIAL 2. Seed -123 repeats the sequence because it is kept as 123.
    auto generator = Generator(123, 0);
    const auto first = Draws(generator.get(), L"EXPONENTIAL 2", 4);
    ASSERT_EQ(S_OK, generator->Reset());
    EXPECT_EQ(first, Draws(generator.get(), L"", 4));
    ASSERT_EQ(S_OK, generator->SetSeed(-123, 0));
    EXPECT_EQ(first, Draws(generator.get(), L"", 4));
    EXPECT_NE(first, Draws(Generator(124, 0).get(), L"EXPONENTIAL 2", 4));
}

TEST_F(GPRandomNumberGeneratorTest, ParseAndRangeFollowTheDistributionTable)
{
    auto impl = New<GPRandomNumberGenerator, IGPRandomNumberGeneratorImpl>();
    LONG kind = 0;
    double first = 0;
    double second = 0;
    VARIANT_BOOL whole = VARIANT_FALSE;
    // Only the first parameter is given, so the second comes back as its default, 0.5. The last
    // output tells that the distribution yields whole numbers.
    ASSERT_EQ(S_OK, impl->ParseDistribution(BString(L"negative_binomial 4").get(), &kind, &first, &second, &whole));
    EXPECT_EQ(9, kind);
    EXPECT_EQ(4.0, first);
    EXPECT_EQ(0.5, second);
    EXPECT_TRUE(whole);
    // Unlike GetRandomValue, the parser has no last distribution to fall back on, so an empty text
    // fails here.
    EXPECT_EQ(E_FAIL, impl->ParseDistribution(BString(L"").get(), &kind, &first, &second, &whole));
    EXPECT_EQ(E_FAIL, impl->ParseDistribution(BString(L"WEIBULL 1").get(), &kind, &first, &second, &whole));
    // Still 9 from the successful call: the failures leave the kind untouched.
    EXPECT_EQ(9, kind);

    // Every row is asked with the parameters 2 and 8. Kinds 1 and 2 give the same bounds, 2 to 8,
    // and differ only in status; kind 7 takes the first parameter as its maximum, giving 0 to 2.
    // Where a side has no bound of its own, the largest double or the largest LONG stands in.
    struct Case {
        LONG kind;
        double minimum;
        double maximum;
        HRESULT status;
    } cases[] = {
        {1, 2, 8, S_FALSE},  {2, 2, 8, S_OK},       {4, 0, DBL_MAX, S_FALSE}, {5, 1, 2147483647, S_OK},
        {7, 0, 2, S_OK},     {8, 0, 2147483647, S_OK}, {9, 1, 2147483647, S_OK}, {6, -DBL_MAX, DBL_MAX, S_FALSE},
    };
    for (const auto& c : cases) {
        double low = 0;
        double high = 0;
        EXPECT_EQ(c.status, impl->GetDistributionRange(c.kind, 2, 8, &low, &high)) << c.kind;
        EXPECT_EQ(c.minimum, low) << c.kind;
        EXPECT_EQ(c.maximum, high) << c.kind;
    }
    double low = 0;
    double high = 0;
    // Kind 10 lies past the table; both bounds are set to NaN rather than left at 0.
    EXPECT_EQ(E_FAIL, impl->GetDistributionRange(10, 0, 1, &low, &high));
    EXPECT_TRUE(std::isnan(low) && std::isnan(high));
}

TEST_F(GPRandomNumberGeneratorTest, StreamFormRefusesShortStreamsAndReadsUnknownKindsAsAcm599)
{
    auto empty = New<GPRandomNumberGenerator, IGPValue>();
    auto read = New<GPRandomNumberGenerator, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(read.get(), SavedBytes(empty.get())));
    EXPECT_EQ(L"0 ACM599", TextOf(read.get())); // a saved empty value loads non-empty

    Bytes bytes = SavedBytes(Generator(8, 2).get());
    // The stream ends with the kind as four bytes, lowest first, so this turns 2 into 7 and leaves
    // the seed before it alone.
    bytes[bytes.size() - 4] = 7; // the kind
    ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));
    EXPECT_EQ(L"8 ACM599", TextOf(read.get()));

    // Cuts the kind in half. The value held 8 ACM599 before, and the failed load leaves it empty,
    // whereas a refused text or XML keeps the old value.
    bytes.resize(bytes.size() - 2);
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), bytes));
    EXPECT_TRUE(IsEmptyValue(read.get()));
}

TEST_F(GPRandomNumberGeneratorTest, OlderDocumentsReceiveStrings)
{
    auto generator = Generator(3, 1);
    ComPtr<IUnknown> replacement;
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(generator.get())->ConvertToSupportedObject(1, replacement.put()));
    EXPECT_EQ(L"3 ACM599", TextOf(replacement.get()));
    // The data type is converted alongside its values: a generator becomes a string value with the
    // same text, and its type a string type, so the two still match.
    auto type = New<GPRandomNumberGeneratorType, IDocumentVersionSupport>();
    VARIANT_BOOL supported = VARIANT_TRUE;
    EXPECT_EQ(S_OK, type->IsSupportedAtVersion(1, &supported));
    EXPECT_FALSE(supported);
    ASSERT_EQ(S_OK, type->ConvertToSupportedObject(1, replacement.put()));
    EXPECT_TRUE(QueryAs<IGPStringType>(replacement.get()));
    EXPECT_FALSE(QueryAs<IGPVariant>(generator.get()));
}

// Random points over the platform's shapes.
class RandomPointsTest : public GPRandomNumberGeneratorTest {
protected:
    // Callers list polygon vertices without repeating the first one at the end. The shape is built
    // as a point collection, then handed out as the interface asked for.
    template <class I>
    static ComPtr<I> Shape(REFCLSID clsid, std::initializer_list<std::pair<double, double>> vertices)
    {
        ComPtr<IPointCollection> shape;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, shape));
        for (auto [x, y] : vertices)
            EXPECT_EQ(S_OK, shape->AddPointCoords(x, y));
        return QueryAs<I>(shape.get());
    }

    // The points, x and y in turn; the status must be S_OK.
    static std::vector<double> Points(IGPRandomNumberGeneratorImpl* generator, IGeometry* geometry, LONG count)
    {
        VARIANT points;
        VariantInit(&points);
        LONG made = -1;
        EXPECT_EQ(S_OK, generator->GenerateRandomPoints(geometry, count, 0, &points, &made));
        EXPECT_EQ(VT_ARRAY | VT_R8, points.vt);
        std::vector<double> coordinates;
        // The parray member means something only when vt says so, and the expectation above does
        // not stop the function, so it must return before touching the array.
        if (points.vt != (VT_ARRAY | VT_R8))
            return coordinates;
        LONG upper = -1;
        EXPECT_EQ(S_OK, SafeArrayGetUBound(points.parray, 1, &upper));
        // The array is flat, with two numbers a point: 100000 points give an upper bound of
        // 199999.
        EXPECT_EQ(2 * made - 1, upper);
        void* data = nullptr;
        EXPECT_EQ(S_OK, SafeArrayAccessData(points.parray, &data));
        // Copies the numbers out, since the array is destroyed below. The access must be ended
        // first, because a locked array cannot be destroyed.
        coordinates.assign(static_cast<double*>(data), static_cast<double*>(data) + 2 * made);
        SafeArrayUnaccessData(points.parray);
        VariantClear(&points);
        return coordinates;
    }

    // Each test gets its own generator, so no geometry remembered by one test reaches the next.
    ComPtr<IGPRandomNumberGeneratorImpl> generator_ =
        QueryAs<IGPRandomNumberGeneratorImpl>(Generator(11, 2).get());
};

TEST_F(RandomPointsTest, PolygonPointsLieInsideAndAreCapped)
{
    // An L-shaped polygon, whose envelope holds much that it does not.
    auto polygon = Shape<IGeometry>(CLSID_Polygon, {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}});
    // 250000 points are asked for and 100000 made, hence 200000 coordinates. The polygon covers 7
    // of the 16 units of its envelope, so points spread over the envelope would soon fail the
    // check below.
    const auto points = Points(generator_.get(), polygon.get(), 250000);
    ASSERT_EQ(200000u, points.size());
    for (std::size_t i = 0; i < points.size(); i += 2) {
        const double x = points[i];
        const double y = points[i + 1];
        ASSERT_TRUE(x > 0 && y > 0 && x < 4 && y < 4 && (x < 1 || y < 1)) << x << " " << y;
    }
    // A null geometry samples the same polygon again.
    const auto again = Points(generator_.get(), nullptr, 10);
    ASSERT_EQ(20u, again.size());
    EXPECT_TRUE(again[0] < 1 || again[1] < 1);

    // The release call lets it go.
    EXPECT_EQ(S_OK, generator_->GenerateRandomPoints(nullptr, -1, 0, nullptr, nullptr));
    VARIANT none;
    VariantInit(&none);
    LONG made = -1;
    EXPECT_EQ(E_INVALIDARG, generator_->GenerateRandomPoints(nullptr, 5, 0, &none, &made));
    EXPECT_EQ(0, made);
}

TEST_F(RandomPointsTest, PolylineAndEnvelopePointsLieOnAndInThem)
{
    auto line = Shape<IGeometry>(CLSID_Polyline, {{0, 0}, {10, 0}, {10, 5}});
    const auto along = Points(generator_.get(), line.get(), 150000);
    ASSERT_EQ(200000u, along.size()); // polylines are capped too
    // Both segments run along an axis, so the fixed coordinate can be compared exactly.
    for (std::size_t i = 0; i < along.size(); i += 2)
        ASSERT_TRUE((along[i + 1] == 0 && along[i] >= 0 && along[i] <= 10) ||
                    (along[i] == 10 && along[i + 1] >= 0 && along[i + 1] <= 5))
            << along[i] << " " << along[i + 1];

    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
    ASSERT_EQ(S_OK, envelope->PutCoords(-1, 2, 1, 3));
    const auto inside = Points(generator_.get(), QueryAs<IGeometry>(envelope.get()).get(), 100);
    ASSERT_EQ(200u, inside.size());
    // The ranges are half open: a point may lie on the lower edges of the envelope but not on the
    // upper ones.
    for (std::size_t i = 0; i < inside.size(); i += 2)
        ASSERT_TRUE(inside[i] >= -1 && inside[i] < 1 && inside[i + 1] >= 2 && inside[i + 1] < 3);
}

TEST_F(RandomPointsTest, BadCountsAndGeometriesAreRefused)
{
    auto polygon = Shape<IGeometry>(CLSID_Polygon, {{0, 0}, {1, 0}, {0, 1}});
    VARIANT points;
    VariantInit(&points);
    LONG made = -1;
    // A negative count is refused when a geometry is given.
    EXPECT_EQ(E_INVALIDARG, generator_->GenerateRandomPoints(polygon.get(), -2, 0, &points, &made));
    EXPECT_EQ(E_POINTER, generator_->GenerateRandomPoints(polygon.get(), 5, 0, nullptr, &made));
    // Nothing to sample: no points.
    EXPECT_EQ(E_FAIL, generator_->GenerateRandomPoints(polygon.get(), 0, 0, &points, &made));
    // Three vertices on one line enclose no area, so there is nowhere to put a point.
    auto flat = Shape<IGeometry>(CLSID_Polygon, {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(E_FAIL, generator_->GenerateRandomPoints(flat.get(), 5, 0, &points, &made));
    ComPtr<IGeometry> point;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Point, point));
    EXPECT_EQ(E_INVALIDARG, generator_->GenerateRandomPoints(point.get(), 5, 0, &points, &made));
    EXPECT_EQ(VT_EMPTY, points.vt);
}

using Ring = std::vector<std::pair<double, double>>;

// The exported shape of a polygon of the given rings.
std::vector<BYTE> PolygonShape(const std::vector<Ring>& rings)
{
    // The layout is the ring count, the point count, the index of each ring's first point, then
    // all x and y pairs. Three rings of five points give 3, 15, then 0, 5, 10, then 30 doubles:
    // 260 bytes.
    std::vector<BYTE> shape;
    // Appends the number's raw bytes, so its type sets the width; this is why the sizes are cast
    // to 32 bits before they are put.
    const auto put = [&](const auto& number) {
        const auto* bytes = reinterpret_cast<const BYTE*>(&number);
        shape.insert(shape.end(), bytes, bytes + sizeof(number));
    };
    put(static_cast<std::int32_t>(rings.size()));
    std::int32_t points = 0;
    for (const Ring& ring : rings)
        points += static_cast<std::int32_t>(ring.size());
    put(points);
    std::int32_t start = 0;
    for (const Ring& ring : rings) {
        put(start);
        start += static_cast<std::int32_t>(ring.size());
    }
    for (const Ring& ring : rings)
        for (const auto& [x, y] : ring) {
            put(x);
            put(y);
        }
    return shape;
}

// Up to n points the sampler draws in a polygon of the given rings (seed 7
// of the Mersenne twister), or none when the setup refuses the shape.
std::vector<WKSPoint> SamplePolygon(const std::vector<Ring>& rings, LONG n)
{
    const std::vector<BYTE> shape = PolygonShape(rings);
    RandomGenerator generator(7, RandomGenerator::MERSENNE_TWISTER);
    RandomPoints sampler(generator);
    if (!sampler.PolygonSetup(shape.data(), shape.size(), 0))
        return {};
    std::vector<WKSPoint> points(static_cast<std::size_t>(n));
    // The sampler answers how many points it made. A negative answer is raised to 0 first, as it
    // would turn into a huge size when made unsigned; the unfilled tail is then dropped.
    points.resize(static_cast<std::size_t>(std::max<LONG>(0, sampler.CreateRandomPolygonPoints(n, points.data()))));
    return points;
}

// The sampler on an exported shape of three rings: a square with a square
// hole, and a small square apart from it. Points are spread evenly over
// what the rings hold by the even-odd rule, and none falls in the hole.
TEST(RandomPointsSamplerTest, RingsHoldPointsEvenlyAndHolesNone)
{
    // A thousand points for each unit of area: 100 for the big square, less 4 for the hole, plus 1
    // for the small square.
    constexpr LONG n = 97000;
    const std::vector<WKSPoint> points = SamplePolygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                                                        {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}},
                                                        {{20, 0}, {21, 0}, {21, 1}, {20, 1}, {20, 0}}},
                                                       n);
    ASSERT_EQ(std::size_t{n}, points.size());
    int apart = 0;
    int left = 0;
    for (const WKSPoint& p : points) {
        const bool inBig = p.X > 0 && p.X < 10 && p.Y > 0 && p.Y < 10 && !(p.X >= 4 && p.X <= 6 && p.Y >= 4 && p.Y <= 6);
        const bool inSmall = p.X > 20 && p.X < 21 && p.Y > 0 && p.Y < 1;
        ASSERT_TRUE(inBig || inSmall) << p.X << " " << p.Y;
        apart += inSmall;
        left += inBig && p.X < 5;
    }
    // The small square holds 1 of the 97 units of area; the big one's left
    // half 48 of them.
    EXPECT_NEAR(1000, apart, 150);
    // The left half is 50 units less the 2 of the hole that lie in it. The allowed 600 is nearly
    // four standard deviations of such a count (about 156).
    EXPECT_NEAR(48000, left, 600);
}

// A sliver thinner than the cells a grid of its edges would first take:
// a triangle covering a fortieth of its bounds, whose edges pass through
// every cell of a grid three cells high. The grid is made finer until the
// cells with edges cover little more than the triangle, so every wanted
// point is found within the draws allowed, and each lies inside.
TEST(RandomPointsSamplerTest, AThinTriangleGetsEveryPoint)
{
    constexpr LONG n = 100000;
    const std::vector<WKSPoint> points = SamplePolygon({{{0, 0}, {1000, 1}, {1000, 1.05}, {0, 0}}}, n);
    ASSERT_EQ(std::size_t{n}, points.size());
    int farHalf = 0;
    for (const WKSPoint& p : points) {
        // Tests against the two long edges themselves: at x = 500 a point must have y between 0.5
        // and 0.525.
        ASSERT_TRUE(p.X > 0 && p.X < 1000 && p.Y > p.X * 0.001 && p.Y < p.X * 0.00105) << p.X << " " << p.Y;
        farHalf += p.X > 500;
    }
    // Three quarters of the triangle's area lies beyond its middle.
    EXPECT_NEAR(75000, farHalf, 700);
}

// A sliver far thinner than the cells it is drawn from, even the finest
// (here a needle of coordinates near zero, a twentieth of a percent of its
// bounds), gives up long before the points wanted, with the points it found
// inside it.
TEST(RandomPointsSamplerTest, ASliverThinnerThanItsCellsGivesUpEarly)
{
    const Ring needle = {{0, 0},
                         {1.3721933745519665e-19, 7.582047639876217e-40},
                         {2.6232307252160576e-41, 2.336244799722335e-41},
                         {8.540701142693183e-39, 0},
                         {0, 0}};
    constexpr LONG n = 100000;
    const std::vector<WKSPoint> points = SamplePolygon({needle}, n);
    EXPECT_GT(points.size(), 0u);
    // Fewer than 10000 of the 100000 wanted points, but at least one: giving up must still hand
    // over what was found.
    EXPECT_LT(points.size(), std::size_t{n / 10});
    // The second vertex has the largest x and the largest y of the needle, so these limits are its
    // bounds.
    for (const WKSPoint& p : points)
        EXPECT_TRUE(p.X >= 0 && p.X <= needle[1].first && p.Y >= 0 && p.Y <= needle[1].second) << p.X << " " << p.Y;
}

// A refused call does not replace the geometry a null-geometry call
// samples again.
TEST_F(RandomPointsTest, ARefusedCallKeepsTheGeometryItWasGiven)
{
    auto square = Shape<IGeometry>(CLSID_Polygon, {{10, 10}, {11, 10}, {11, 11}, {10, 11}});
    ASSERT_EQ(6u, Points(generator_.get(), square.get(), 3).size());
    // Lies far from the square, so the coordinates drawn at the end tell which geometry was
    // remembered.
    auto other = Shape<IGeometry>(CLSID_Polygon, {{-5, -5}, {-4, -5}, {-4, -4}});
    ComPtr<IGeometry> point;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Point, point));
    VARIANT points;
    VariantInit(&points);
    LONG made = -1;
    // The two refusals differ: first a usable geometry with a bad count, then a good count with a
    // geometry that cannot be sampled. Neither may replace the square.
    EXPECT_EQ(E_INVALIDARG, generator_->GenerateRandomPoints(other.get(), -3, 0, &points, &made));
    EXPECT_EQ(E_INVALIDARG, generator_->GenerateRandomPoints(point.get(), 3, 0, &points, &made));
    const auto again = Points(generator_.get(), nullptr, 3);
    ASSERT_EQ(6u, again.size());
    for (std::size_t i = 0; i < again.size(); i += 2) {
        EXPECT_TRUE(again[i] > 10 && again[i] < 11 && again[i + 1] > 10 && again[i + 1] < 11)
            << again[i] << " " << again[i + 1];
    }
}

} // namespace
} // namespace kavo
