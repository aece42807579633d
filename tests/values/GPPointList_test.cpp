// The point, line and polygon values: their text readers as tables, the
// point list's index rules, copies that hold their own points, and both
// persisted forms.
#include "values/GPPoint.h"
#include "values/GPPointList.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/StreamHelpers.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo::testing;
using kavo::GPLine;
using kavo::GPPoint;
using kavo::GPPolygon;

// The defaulted comparison is exact, with no tolerance, so a coordinate that loses its last digit
// on the way through a stored form counts as different.
struct Coordinates {
    double x;
    double y;
    bool operator==(const Coordinates&) const = default;
};

// Reads the points back one index at a time through the interface. The expectations are non-fatal,
// so a failed call is recorded and the caller still gets a list to compare.
std::vector<Coordinates> PointsOf(IGPLine* line)
{
    LONG count = 0;
    EXPECT_EQ(S_OK, line->get_PointCount(&count));
    std::vector<Coordinates> points;
    for (LONG i = 0; i < count; ++i) {
        Coordinates c{};
        EXPECT_EQ(S_OK, line->QueryPointCoords(i, &c.x, &c.y));
        points.push_back(c);
    }
    return points;
}

class PointListTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;
};

TEST_F(PointListTest, PointTexts)
{
    // Each row gives the text, the message code expected beside the S_OK status, the coordinates
    // then held and the text printed back.
    struct Case {
        const wchar_t* text;
        LONG code;
        Coordinates point;
        const wchar_t* printed;
    };
    // A third number is ignored, and a comma is read as a decimal sign but printed as a point:
    // "2,5 1" becomes "2.5 1". A single number does not make a point.
    const Case cases[] = {
        {L"3 4", 0, {3, 4}, L"3 4"},
        {L"1 2 3", 0, {1, 2}, L"1 2"},
        {L"2,5 1", 0, {2.5, 1}, L"2.5 1"},
        {L"3", 835, {0, 0}, L""},
        {L"abc 4", 835, {0, 0}, L""},
        {L"", 835, {0, 0}, L""},
    };
    for (const Case& c : cases) {
        auto point = New<GPPoint, IGPPoint>();
        // Starting from 7 7 shows that a failed text clears the old coordinates to 0 0 and does
        // not leave them standing.
        ASSERT_EQ(S_OK, point->PutCoords(7, 7));
        // No row expects -1, so a match proves that the call wrote the code.
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(point.get(), c.text, code)) << c.text;
        EXPECT_EQ(c.code, code) << c.text;
        Coordinates read{};
        point->get_X(&read.x);
        point->get_Y(&read.y);
        EXPECT_EQ(c.point, read) << c.text;
        EXPECT_EQ(c.code != 0, IsEmptyValue(point.get())) << c.text;
        EXPECT_EQ(c.printed, TextOf(point.get())) << c.text;
    }
    // One coordinate makes a point that is not empty.
    auto point = New<GPPoint, IGPPoint>();
    // Only x is set here; y then reads as 0, which gives "5 0".
    ASSERT_EQ(S_OK, point->put_X(5));
    EXPECT_EQ(L"5 0", TextOf(point.get()));
}

TEST_F(PointListTest, LineTextsSkipUnreadableItemsAndStopAtABlankOne)
{
    struct Case {
        const wchar_t* text;
        std::vector<Coordinates> points;
        const wchar_t* printed;
    };
    // Nothing between two semicolons is skipped, and so is "abc", but an item holding only a space
    // ends the reading: "0 0; ;5 5" keeps 0 0 and loses 5 5.
    const Case cases[] = {
        {L"0 0;10 0;10 10", {{0, 0}, {10, 0}, {10, 10}}, L"0 0;10 0;10 10"},
        {L";;0 0;;10 10;", {{0, 0}, {10, 10}}, L"0 0;10 10"},
        {L"0 0;abc;5 5", {{0, 0}, {5, 5}}, L"0 0;5 5"},
        {L"0 0; ;5 5", {{0, 0}}, L"0 0"},
        {L"", {}, L""},
    };
    for (const Case& c : cases) {
        auto line = New<GPLine, IGPLine>();
        // The point 9 9 must be gone afterwards: a text replaces the list and does not add to it,
        // even when it yields no points.
        ASSERT_EQ(S_OK, line->AddPointCoords(9, 9));
        LONG code = -1;
        EXPECT_EQ(S_OK, SetText(line.get(), c.text, code)) << c.text;
        // Unlike a point, a line reports no code for an item it could not read.
        EXPECT_EQ(0, code) << c.text;
        EXPECT_EQ(c.points, PointsOf(line.get())) << c.text;
        EXPECT_EQ(c.points.empty(), IsEmptyValue(line.get())) << c.text;
        EXPECT_EQ(c.printed, TextOf(line.get())) << c.text;
    }
}

TEST_F(PointListTest, IndexesOutsideTheListAreRefusedAndTheOutIsNull)
{
    auto line = New<GPLine, IGPLine>();
    ASSERT_EQ(S_OK, line->AddPointCoords(1, 2));
    // With one point in the list only index 0 is valid, so 1 tests the count itself as the first
    // index refused.
    for (LONG index : {-1, 1, 100}) {
        // The non-null start value is never dereferenced; it shows that the refusal writes null to
        // the out pointer.
        IGPPoint* point = reinterpret_cast<IGPPoint*>(0x1);
        EXPECT_EQ(E_INVALIDARG, line->GetPoint(index, &point)) << index;
        EXPECT_EQ(nullptr, point);
        // The coordinate outs behave differently from the pointer: a refused index leaves them as
        // they were.
        double x = -7;
        EXPECT_EQ(E_INVALIDARG, line->QueryPointCoords(index, &x, &x));
        EXPECT_EQ(-7, x);
    }
    EXPECT_EQ(E_POINTER, line->GetPoint(0, nullptr));
    EXPECT_EQ(E_POINTER, line->AddPoint(nullptr));
    // AddPoint holds the caller's point itself.
    auto own = New<GPPoint, IGPPoint>();
    ASSERT_EQ(S_OK, line->AddPoint(own.get()));
    ComPtr<IGPPoint> held;
    // The list already held 1 2, so the added point sits at index 1.
    ASSERT_EQ(S_OK, line->GetPoint(1, held.put()));
    EXPECT_EQ(own.get(), held.get());
}

TEST_F(PointListTest, ACopyHoldsItsOwnPoints)
{
    auto source = New<GPLine, IGPLine>();
    ASSERT_EQ(S_OK, source->AddPointCoords(1, 2));
    ASSERT_EQ(S_OK, source->AddPointCoords(3, 4));
    auto copy = New<GPLine, IGPLine>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), source.get()));

    ComPtr<IGPPoint> first;
    ASSERT_EQ(S_OK, source->GetPoint(0, first.put()));
    // GetPoint hands out the list's own object, so this turns the source into 100 2 and 3 4. A
    // copy that shared its points would change with it.
    ASSERT_EQ(S_OK, first->put_X(100));
    EXPECT_EQ((std::vector<Coordinates>{{1, 2}, {3, 4}}), PointsOf(copy.get()));
    EXPECT_FALSE(Equal(copy.get(), source.get()));

    // Another order, or a polygon of the same points, is not equal.
    auto reversed = New<GPLine, IGPLine>();
    ASSERT_EQ(S_OK, reversed->AddPointCoords(3, 4));
    ASSERT_EQ(S_OK, reversed->AddPointCoords(1, 2));
    EXPECT_FALSE(Equal(copy.get(), reversed.get()));
    auto polygon = New<GPPolygon, IGPPolygon>();
    ASSERT_EQ(S_OK, polygon->AddPointCoords(1, 2));
    ASSERT_EQ(S_OK, polygon->AddPointCoords(3, 4));
    EXPECT_FALSE(Equal(copy.get(), polygon.get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(polygon.get()).get()));
}

TEST_F(PointListTest, StoredFormsKeepThePointsAndTheirOrder)
{
    auto line = New<GPLine, IGPLine>();
    // Neither 0.1 nor 0.2 is exact in binary and 1e300 is far from them in size, so the exact
    // comparisons below fail if either stored form rounds.
    ASSERT_EQ(S_OK, line->AddPointCoords(0.1, 0.2));
    ASSERT_EQ(S_OK, line->AddPointCoords(-5, 1e300));

    auto loaded = New<GPLine, IGPLine>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(line.get())));
    EXPECT_EQ(PointsOf(line.get()), PointsOf(loaded.get()));
    // A loaded line is a value: its XML form carries its points.
    const std::wstring xml = XmlOf(loaded.get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPPointArray")) << xml;
    auto read = New<GPLine, IGPLine>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ(PointsOf(line.get()), PointsOf(read.get()));

    // A point stream of version 2 is refused; a point keeps its bits.
    auto point = New<GPPoint, IGPPoint>();
    ASSERT_EQ(S_OK, point->PutCoords(0.1, -0.0));
    auto bytes = SavedBytes(point.get());
    auto again = New<GPPoint, IGPPoint>();
    ASSERT_EQ(S_OK, LoadFrom(again.get(), bytes));
    EXPECT_TRUE(Equal(point.get(), again.get()));
    // The unchanged bytes loaded just above, so the refusal can only come from this byte.
    bytes[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(again.get(), bytes));

    // A stored list brings in point values only.
    auto foreign = SavedBytes(line.get());
    // The sum is 10, the offset of the first byte after the list's own header. The xor below flips
    // every bit of that byte, so it cannot keep its old value.
    const std::size_t firstPoint = 2 + 4 + 4; // version, base part, count
    foreign[firstPoint] ^= 0xFF;
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPLine, IGPLine>().get(), foreign));
}

} // namespace
