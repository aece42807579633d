// The geographic transformations of PROJ's EPSG database, their chains and
// sets, through the factory.
#include "geometry/GeoTransformations.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"

#include "com/com.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include "support/SpatialReferences.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

ComPtr<ISpatialReferenceFactory> Factory() { return kavo::testing::SpatialReferenceFactory(); }

// EXPECT is used here since ASSERT returns from its function without a value, which a function
// with a result cannot do. A refused code is therefore reported with its number, and the test goes
// on with whatever the pointer holds.
ComPtr<IGeoTransformation> Transformation(LONG code)
{
    ComPtr<IGeoTransformation> transformation;
    EXPECT_EQ(S_OK, Factory()->CreateGeoTransformation(code, transformation.put())) << code;
    return transformation;
}

std::wstring Name(IGeoTransformation* transformation)
{
    BString name;
    EXPECT_EQ(S_OK, transformation->get_Name(name.put()));
    return name.str();
}

// A null system reads as "(none)", so Ends can compare a transformation without ends as plain text
// instead of needing a test of its own.
std::wstring Name(ISpatialReference* sr)
{
    BString name;
    if (!sr)
        return L"(none)";
    EXPECT_EQ(S_OK, sr->get_Name(name.put()));
    return name.str();
}

// The pair is in the order from, to. GetSpatialReferences has to answer S_OK even when it has no
// systems to give, as the empty composite below does.
std::pair<std::wstring, std::wstring> Ends(IGeoTransformation* transformation)
{
    ComPtr<ISpatialReference> from, to;
    EXPECT_EQ(S_OK, transformation->GetSpatialReferences(from.put(), to.put()));
    return {Name(from.get()), Name(to.get())};
}

TEST(GeoTransformations, PredefinedListHoldsTheEpsgTransformationsBetweenGeographicSystems)
{
    ComPtr<IEnumGeoTransformation> list;
    ASSERT_EQ(S_OK, Factory()->GetPredefinedGeographicTransformations(list.put()));
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> byName;
    ComPtr<IGeoTransformation> next;
    // The loop stops at the first result other than S_OK, an error included, so the size check
    // after it is what shows that the list ran its length.
    while (list->Next(next.put()) == S_OK) {
        // The name goes in with an empty pair first, so the size tested next already counts it:
        // sizes 1 to 4 pass, and the ends are read for the first four names and for the one
        // checked below. A name that comes twice stays one key.
        byName[Name(next.get())] = {};
        if (byName.size() < 5 || Name(next.get()).starts_with(L"NAD27 to WGS 84 (4)"))
            byName[Name(next.get())] = Ends(next.get());
    }
    EXPECT_GT(byName.size(), 1000u);
    ASSERT_TRUE(byName.contains(L"NAD27 to WGS 84 (4)"));
    // On a missing key operator[] would insert an empty pair, so the contains check above has to
    // come first to give a clear failure.
    EXPECT_EQ(std::make_pair(std::wstring(L"NAD27"), std::wstring(L"WGS 84")), byName[L"NAD27 to WGS 84 (4)"]);
    EXPECT_TRUE(byName.contains(L"NAD27 to NAD83 (1)"));

    // The second form gives the same list, and a reset starts it again.
    ComPtr<IEnumGeoTransformation> again;
    ASSERT_EQ(S_OK, Factory()->GetPredefinedGeographicTransformationsEx(again.put()));
    ComPtr<IGeoTransformation> first, firstAgain;
    ASSERT_EQ(S_OK, again->Next(first.put()));
    ASSERT_EQ(S_OK, again->Reset());
    ASSERT_EQ(S_OK, again->Next(firstAgain.put()));
    // Names are compared, not pointers, so the enumerator may hand out another object for the same
    // entry after a reset.
    EXPECT_EQ(Name(first.get()), Name(firstAgain.get()));
}

TEST(GeoTransformations, ACodeGivesItsTransformationAndAnUnknownOneNone)
{
    auto nad27ToNad83 = Transformation(1241);
    EXPECT_EQ(L"NAD27 to NAD83 (1)", Name(nad27ToNad83.get()));
    EXPECT_EQ(std::make_pair(std::wstring(L"NAD27"), std::wstring(L"NAD83")), Ends(nad27ToNad83.get()));
    EXPECT_EQ(S_OK, QueryAs<IGeoTransformationPrepare>(nad27ToNad83.get())->Prepare());
    // Each thread has the systems of its own, kept until it ends.
    std::thread([&] {
        // The join follows at once, so the captured pointer outlives the thread and the two
        // threads do not use the transformation at the same time.
        EXPECT_EQ(std::make_pair(std::wstring(L"NAD27"), std::wstring(L"NAD83")), Ends(nad27ToNad83.get()));
    }).join();
    ComPtr<IGeoTransformation> none;
    // 4326 is a system, 1 names nothing: neither is a transformation.
    for (LONG code : {4326, 1, -5}) {
        EXPECT_EQ(GEOMETRY_E_UNKNOWN_CODE, Factory()->CreateGeoTransformation(code, none.put())) << code;
        // The same pointer serves all three codes; it must still be null after each refusal.
        EXPECT_FALSE(none);
    }
}

TEST(GeoTransformations, CompositeRunsFromItsFirstStepsStartToItsLastStepsEnd)
{
    ComPtr<ICompositeGeoTransformation> composite;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CompositeGeoTransformation, composite));
    auto asTransformation = QueryAs<IGeoTransformation>(composite.get());
    // With no steps the call succeeds and both ends are null.
    EXPECT_EQ(std::make_pair(std::wstring(L"(none)"), std::wstring(L"(none)")), Ends(asTransformation.get()));
    // NAD83 back to NAD27, then NAD27 on to WGS 84.
    ASSERT_EQ(S_OK, composite->Add(kGeoTransformationReverse, Transformation(1241).get()));
    ASSERT_EQ(S_OK, composite->Add(kGeoTransformationForward, Transformation(1173).get()));
    // A direction of 2 and a null step are refused, and neither leaves a step behind: the count
    // read below is still 2.
    EXPECT_EQ(E_INVALIDARG, composite->Add(2, Transformation(1173).get()));
    EXPECT_EQ(E_POINTER, composite->Add(0, nullptr));
    LONG count = 0;
    ASSERT_EQ(S_OK, composite->get_Count(&count));
    EXPECT_EQ(2, count);
    // Code 1241 goes from NAD27 to NAD83, so its reverse starts at NAD83; 1173 forward ends at WGS
    // 84. NAD27, where the steps meet, does not show.
    EXPECT_EQ(std::make_pair(std::wstring(L"NAD83"), std::wstring(L"WGS 84")), Ends(asTransformation.get()));
    // The name joins the steps' own names with a plus sign and does not mark the first step as
    // reversed.
    EXPECT_EQ(L"NAD27 to NAD83 (1)+NAD27 to WGS 84 (4)", Name(asTransformation.get()));
}

TEST(GeoTransformations, SetsKeepEachPairOnceAndTheDefaultSetIsShared)
{
    ComPtr<IGeoTransformationOperationSet> set;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoTransformationOperationSet, set));
    auto t = Transformation(1241);
    ASSERT_EQ(S_OK, set->Set(0, t.get()));
    // Repeating a pair succeeds but adds nothing. Direction is part of the pair, so the same
    // transformation under direction 1 is a second entry and the count is 2.
    ASSERT_EQ(S_OK, set->Set(0, t.get()));
    ASSERT_EQ(S_OK, set->Set(1, t.get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, set->get_Count(&count));
    EXPECT_EQ(2, count);
    LONG direction = -1;
    ComPtr<IGeoTransformation> read;
    ASSERT_EQ(S_OK, set->Next(&direction, read.put()));
    EXPECT_EQ(0, direction);
    ASSERT_EQ(S_OK, set->Next(&direction, read.put()));
    EXPECT_EQ(1, direction);
    // Past the last pair the call answers S_FALSE and clears the pointer, which still held the
    // transformation of the call before.
    EXPECT_EQ(S_FALSE, set->Next(&direction, read.put()));
    EXPECT_FALSE(read);

    ComPtr<IGeoTransformationOperationSet> defaults, fromAnotherThread;
    ASSERT_EQ(S_OK, Factory()->GetGeoTransformationDefaults(defaults.put()));
    std::thread([&] { EXPECT_EQ(S_OK, Factory()->GetGeoTransformationDefaults(fromAnotherThread.put())); }).join();
    // The pointers themselves are compared: both threads must get one and the same object, not two
    // equal sets.
    EXPECT_EQ(defaults.get(), fromAnotherThread.get());

    ComPtr<IArray> custom;
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceFactoryCustom>(Factory().get())->GetCustomTransformations(custom.put()));
    ASSERT_EQ(S_OK, custom->get_Count(&count));
    // No custom transformations means an empty array with S_OK, not a null one, so callers can ask
    // for the count directly. The count still held 2 from the set above, so the call has to write
    // the 0.
    EXPECT_EQ(0, count);
}

} // namespace
