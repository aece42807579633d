// Geographic transformations through the utilities object, on PROJ's EPSG
// database: the default set the environment rebuilds, the transformations a
// parameter is offered and the check of its chain, and chains of names made
// one composite.
#include "tables/ListTestClasses.h"

#include "domains/GPCodedValueDomain.h"
#include "elemfound/IGPDomain.h"
#include "elemfound/IGPMessage.h"
#include "geometry/GeoTransformations.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/FenwaCore.h"
#include "support/SpatialReferences.h"
#include "support/ValueProbes.h"
#include "tables/GPMultiValue.h"
#include "tables/GPValueTable.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPParameter.h"
#include "toolrunner/IGPValueTable.h"
#include "values/GPString.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/IGPMultiValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

ComPtr<ISpatialReferenceFactory> Factory() { return SpatialReferenceFactory(); }
ComPtr<ISpatialReference> FromCode(LONG code) { return SpatialReferenceOfCode(code); }

// Helpers that return a value check with EXPECT_, because ASSERT_ returns from the function and
// compiles only where the return type is void. After a failed call the helper still hands back
// whatever the string holds.
std::wstring Name(IGeoTransformation* transformation)
{
    BString name;
    EXPECT_EQ(S_OK, transformation->get_Name(name.put()));
    return name.str();
}

ComPtr<IGPValue> StringValue(const std::wstring& text)
{
    auto value = New<GPString, IGPString>();
    EXPECT_EQ(S_OK, value->put_Value(BString(text).get()));
    return QueryAs<IGPValue>(value.get());
}

// The names keep their order, which matters because a chain is walked member by member from the
// input system. An empty list gives an empty multivalue, not a null value. Nothing is looked up
// here, so an unknown name can go in.
ComPtr<IGPValue> Chain(const std::vector<std::wstring>& names)
{
    auto chain = New<GPMultiValue, IGPMultiValue>();
    for (const auto& name : names)
        EXPECT_EQ(S_OK, chain->AddValue(StringValue(name).get()));
    return QueryAs<IGPValue>(chain.get());
}

// The codes of a parameter's domain; empty for none.
std::vector<std::wstring> Codes(IGPParameter* parameter)
{
    std::vector<std::wstring> codes;
    ComPtr<IGPDomain> domain;
    parameter->get_Domain(domain.put());
    const auto coded = QueryAs<IGPCodedValueDomain>(domain.get());
    LONG count = 0;
    // A parameter without a coded domain leaves here too, so an empty result means that nothing
    // was offered and does not fail the test by itself.
    if (!coded || FAILED(coded->get_CodeCount(&count)))
        return codes;
    for (LONG i = 0; i < count; ++i) {
        BString name;
        EXPECT_EQ(S_OK, coded->get_Name(i, name.put()));
        codes.push_back(name.str());
    }
    return codes;
}

bool Holds(const std::vector<std::wstring>& codes, const std::wstring& code)
{
    // The comparison is exact: letter case and the number in brackets count.
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The pairs of the process's default set, by name.
std::vector<std::pair<LONG, std::wstring>> DefaultSet()
{
    ComPtr<IGeoTransformationOperationSet> set;
    EXPECT_EQ(S_OK, Factory()->GetGeoTransformationDefaults(set.put()));
    std::vector<std::pair<LONG, std::wstring>> pairs;
    // The set carries its own read position, and a test below walks it to the end as well. Without
    // the rewind a walk could start there and report an empty set.
    set->Reset();
    LONG direction = 0;
    ComPtr<IGeoTransformation> next;
    while (set->Next(&direction, next.put()) == S_OK)
        pairs.emplace_back(direction, Name(next.get()));
    return pairs;
}

// These must match the spelling in the EPSG database. A name gives the forward direction: 0 with
// this one runs from NAD27 to NAD83, 1 runs it back.
const std::wstring kNad27ToNad83 = L"NAD27 to NAD83 (1)";
const std::wstring kNad83ToWgs84 = L"NAD83 to WGS 84 (1)";
const std::wstring kNad27ToWgs84 = L"NAD27 to WGS 84 (4)";
const std::wstring kEtrs89ToWgs84 = L"ETRS89 to WGS 84 (1)";

// Each test gets a new utilities object, parameter and message, and an environment manager that is
// emptied before and after it. The utilities calls answer through parameter_ and message_, so a
// test sets a value, makes the offer and then reads both.
class GeoTransformationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        utilities_ = Create<IGPUtilities4>(CLSID_GPUtilities);
        impl_ = QueryAs<IGPUtilitiesImpl>(utilities_.get());
        ComPtr<IGeoProcessor> geoprocessor;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
        ASSERT_EQ(S_OK, geoprocessor->GetEnvironments(environments_.put()));
        // Clears whatever the manager may already hold, because a transformations entry left in it
        // would change the default set that the environment test expects.
        environments_->RemoveAll();
        parameter_ = Create<IGPParameter>(CLSID_GPParameter);
        message_ = Create<IGPMessage>(CLSID_GPMessageObject);
    }
    void TearDown() override { environments_->RemoveAll(); }

    // The value is put by reference, and tests keep their own pointer to the chain to see whether
    // a call emptied it. A failed ASSERT_ here leaves only this helper; the test itself goes on.
    void SetValue(IGPValue* value) { ASSERT_EQ(S_OK, QueryAs<IGPParameterEdit3>(parameter_.get())->putref_Value(value)); }
    LONG MessageCode()
    {
        LONG code = -1;
        EXPECT_EQ(S_OK, message_->get_ErrorCode(&code));
        return code;
    }
    // A refused chain still gives S_OK. The verdict stands in the message's code and the
    // transformations on offer in the parameter's domain, so callers check those as well as the
    // status.
    HRESULT Offer(LONG input, LONG output)
    {
        return utilities_->GetGeoTransformations(parameter_.get(), nullptr, FromCode(input).get(),
                                                 FromCode(output).get(), message_.get());
    }
    // A "geographicTransformations" value table of names.
    static void SetNames(IGPEnvironmentManager* environments, const std::vector<std::wstring>& names)
    {
        auto table = New<GPValueTable, IGPValueTable>();
        // The table has one string column, and each record added below is an array with the one
        // cell for it.
        ASSERT_EQ(S_OK, table->AddDataType(Create<IGPDataType>(CLSID_GPStringType).get()));
        for (const auto& name : names) {
            auto record = Create<IArray>(CLSID_ArrayObject);
            ASSERT_EQ(S_OK, record->Add(StringValue(name).get()));
            ASSERT_EQ(S_OK, table->AddRecord(record.get()));
        }
        auto environment = New<GPEnvironment, IGPEnvironment>();
        ASSERT_EQ(S_OK, environment->put_Name(BString(L"geographicTransformations").get()));
        ASSERT_EQ(S_OK, environment->putref_Value(QueryAs<IGPValue>(table.get()).get()));
        ASSERT_EQ(S_OK, environments->AddEnvironment(environment.get()));
    }

    // The registrations are declared ahead of the pointers. Members are built in this order,
    // before SetUp creates objects by class id, and destroyed in reverse, so the objects are
    // released while their classes are still registered.
    ScopedListClasses classes_;
    ScopedClass codedDomain_{CLSID_GPCodedValueDomain, ScopedClass::Plain<GPCodedValueDomain>()};
    ScopedClass valueTable_{CLSID_GPValueTable, ScopedClass::Plain<GPValueTable>()};
    ScopedClass valueTableType_{CLSID_GPValueTableType, ScopedClass::Plain<GPValueTableType>()};
    ComPtr<IGPUtilities4> utilities_;
    ComPtr<IGPUtilitiesImpl> impl_;
    ComPtr<IGPEnvironmentManager> environments_;
    ComPtr<IGPParameter> parameter_;
    ComPtr<IGPMessage> message_;
};

TEST_F(GeoTransformationsTest, OffersTheTransformationsBetweenTheTwoDatums)
{
    // With an empty chain there is no member to check, and the offer covers the whole way from
    // input to output.
    SetValue(Chain({}).get());
    ASSERT_EQ(S_OK, Offer(26718, 4326)); // NAD27 / UTM 18N to WGS 84
    const auto codes = Codes(parameter_.get());
    // A lower bound, not an exact count, so that a database with more entries does not break the
    // test.
    EXPECT_GT(codes.size(), 20u);
    EXPECT_TRUE(Holds(codes, kNad27ToWgs84));
    EXPECT_FALSE(Holds(codes, kNad27ToNad83)); // a direct one exists
    EXPECT_EQ(0, MessageCode());
}

TEST_F(GeoTransformationsTest, ChainsAreCheckedStepByStep)
{
    // All cases start at NAD27 (4267). In "stops short" the one member reaches WGS 84 while the
    // output is ETRS89 (4258), so the offer holds "ETRS89 to WGS 84 (1)", which can be run
    // backwards from there. "walks to the output" adds that same member and has nothing left to
    // offer.
    struct Case {
        const char* label;
        LONG output;
        std::vector<std::wstring> chain;
        LONG message;
        std::wstring offered; // a code the parameter offers afterwards; none when empty
    };
    // A wrong member ends the walk before the parameter gets a domain.
    const Case cases[] = {
        {"ends at the output", 4326, {kNad27ToWgs84}, 0, L""},
        {"stops short", 4258, {kNad27ToWgs84}, 0, kEtrs89ToWgs84},
        {"walks to the output", 4258, {kNad27ToWgs84, kEtrs89ToWgs84}, 0, L""},
        {"not offered", 4258, {kEtrs89ToWgs84}, 365, L""},
        {"names nothing", 4326, {L"no such transformation"}, 365, L""},
    };
    for (const Case& c : cases) {
        // A new parameter per case, so that a domain set for an earlier case cannot pass for this
        // one's. The message is shared: the cases expecting 0 stand before those expecting 365.
        parameter_ = Create<IGPParameter>(CLSID_GPParameter);
        auto chain = Chain(c.chain);
        SetValue(chain.get());
        ASSERT_EQ(S_OK, Offer(4267, c.output)) << c.label;
        EXPECT_EQ(c.message, MessageCode()) << c.label;
        const auto codes = Codes(parameter_.get());
        // True for both or false for both: a chain that is complete or refused leaves no domain,
        // and one that stops short leaves a filled one.
        EXPECT_EQ(c.offered.empty(), codes.empty()) << c.label;
        if (!c.offered.empty()) {
            EXPECT_TRUE(Holds(codes, c.offered)) << c.label;
            // The offer starts where the chain stopped. A transformation from the original input,
            // such as the member already used, must not come back.
            EXPECT_FALSE(Holds(codes, kNad27ToWgs84)) << c.label;
        }
        // Starts as true so that a call that leaves it untouched fails the check. Even a refused
        // chain stays in the parameter: code 365 reports it and does not clear it.
        VARIANT_BOOL empty = VARIANT_TRUE;
        ASSERT_EQ(S_OK, chain->IsEmpty(&empty));
        EXPECT_FALSE(empty) << c.label;
    }
}

TEST_F(GeoTransformationsTest, AMemberThatDoesNotStartAtTheChainsSystemEmptiesTheValue)
{
    ComPtr<ISpatialReference> unknown;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_UnknownCoordinateSystem, unknown));
    auto chain = Chain({kNad27ToWgs84});
    SetValue(chain.get());
    // The input is an unknown system, so the NAD27 member does not start where the chain does.
    // This case differs from a refusal: the value is emptied and no code is set.
    ASSERT_EQ(S_OK, utilities_->GetGeoTransformations(parameter_.get(), nullptr, unknown.get(), FromCode(4326).get(),
                                                      message_.get()));
    VARIANT_BOOL empty = VARIANT_FALSE;
    ASSERT_EQ(S_OK, chain->IsEmpty(&empty));
    EXPECT_TRUE(empty);
    EXPECT_EQ(0, MessageCode());
}

TEST_F(GeoTransformationsTest, TheSameDatumOffersNothingAndRefusesAValue)
{
    SetValue(Chain({}).get());
    // 3857 is a projected system on WGS 84, so both ends share a datum and no transformation is
    // needed.
    ASSERT_EQ(S_OK, Offer(4326, 3857));
    EXPECT_TRUE(Codes(parameter_.get()).empty());
    EXPECT_EQ(0, MessageCode());
    SetValue(Chain({kNad27ToWgs84}).get());
    // The same pair with a member in the chain: there is no step to take, so the value is refused
    // with 365 instead of being ignored.
    ASSERT_EQ(S_OK, Offer(4326, 3857));
    EXPECT_TRUE(Codes(parameter_.get()).empty());
    EXPECT_EQ(365, MessageCode());
    LONG type = 0;
    ASSERT_EQ(S_OK, message_->get_Type(&type));
    EXPECT_EQ(100, type);
}

TEST_F(GeoTransformationsTest, CustomTransformationsComeFirstLastAddedFirst)
{
    ComPtr<IArray> custom;
    ASSERT_EQ(S_OK, QueryAs<ISpatialReferenceFactoryCustom>(Factory().get())->GetCustomTransformations(custom.put()));
    std::vector<std::wstring> names;
    // The first composite holds NAD27 to NAD83 alone; the second goes on from NAD83 to WGS 84.
    // Both are added with direction 0, which is forward.
    for (const auto& steps : {std::vector<LONG>{1241}, std::vector<LONG>{1241, 1188}}) {
        ComPtr<ICompositeGeoTransformation> composite;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CompositeGeoTransformation, composite));
        for (LONG code : steps) {
            ComPtr<IGeoTransformation> step;
            ASSERT_EQ(S_OK, Factory()->CreateGeoTransformation(code, step.put()));
            ASSERT_EQ(S_OK, composite->Add(0, step.get()));
        }
        ASSERT_EQ(S_OK, custom->Add(composite.get()));
        names.push_back(Name(QueryAs<IGeoTransformation>(composite.get()).get()));
    }
    SetValue(Chain({}).get());
    // The status is kept and checked only after the custom list is emptied. The list belongs to
    // the factory, and an ASSERT_ that failed before RemoveAll would leave the composites there
    // for later tests.
    const HRESULT offered = Offer(4267, 4326);
    const auto codes = Codes(parameter_.get());
    custom->RemoveAll();
    ASSERT_EQ(S_OK, offered);
    // Only the second composite runs from NAD27 to WGS 84; it stands first.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(names[1], codes[0]);
    EXPECT_FALSE(Holds(codes, names[0]));
}

TEST_F(GeoTransformationsTest, AChainOfNamesBecomesOneComposite)
{
    struct Case {
        LONG input, output;
        std::vector<std::wstring> chain;
        HRESULT status;
        std::vector<LONG> directions;
    };
    // The unknown name in the first case is skipped, and the two others still make a chain of two
    // steps. The second case runs from WGS 84 back to NAD27, so both steps carry direction 1, the
    // reverse of what their names say.
    const Case cases[] = {
        {4267, 4326, {kNad27ToNad83, L"unknown", kNad83ToWgs84}, S_OK, {0, 0}},
        {4326, 26718, {kNad83ToWgs84, kNad27ToNad83}, S_OK, {1, 1}},
        {4267, 4326, {kNad27ToNad83}, S_FALSE, {}},  // stops at NAD83
        {4267, 4326, {kNad83ToWgs84}, S_FALSE, {}},  // does not start at NAD27
        {4267, 4326, {}, S_FALSE, {}},
    };
    for (const Case& c : cases) {
        ComPtr<IGeoTransformation> made;
        ASSERT_EQ(c.status, utilities_->GetGeoTransformationsEx(Chain(c.chain).get(), FromCode(c.input).get(),
                                                                FromCode(c.output).get(), made.put()));
        if (c.status != S_OK) {
            EXPECT_FALSE(made);
            continue;
        }
        auto composite = QueryAs<ICompositeGeoTransformation>(made.get());
        LONG count = 0;
        ASSERT_EQ(S_OK, composite->get_Count(&count));
        // Must stop the test on a mismatch, because the loop uses the same index for the expected
        // directions.
        ASSERT_EQ(static_cast<LONG>(c.directions.size()), count);
        for (LONG i = 0; i < count; ++i) {
            LONG direction = -1;
            ComPtr<IGeoTransformation> step;
            ASSERT_EQ(S_OK, composite->GetStep(i, &direction, step.put()));
            EXPECT_EQ(c.directions[static_cast<std::size_t>(i)], direction);
        }
    }
    ComPtr<IGeoTransformation> none;
    // A single string is no chain, even when its name fits the two systems: S_FALSE, as for a
    // chain that does not reach the output.
    EXPECT_EQ(S_FALSE, utilities_->GetGeoTransformationsEx(StringValue(kNad27ToWgs84).get(), FromCode(4267).get(),
                                                           FromCode(4326).get(), none.put()));
    EXPECT_EQ(E_POINTER, utilities_->GetGeoTransformationsEx(Chain({kNad27ToWgs84}).get(), FromCode(4267).get(),
                                                             FromCode(4326).get(), nullptr));
}

TEST_F(GeoTransformationsTest, TheEnvironmentRebuildsTheDefaultSetOncePerText)
{
    const std::pair<LONG, std::wstring> first[] = {{0, kNad27ToNad83}, {1, kNad27ToNad83}};
    // An empty environment still starts the set with the first entry both ways.
    ComPtr<IStringArray> names;
    ASSERT_EQ(S_OK, impl_->GetGeoTransformationsEnv(environments_.get(), names.put()));
    EXPECT_FALSE(names);
    EXPECT_EQ(std::vector(std::begin(first), std::end(first)), DefaultSet());

    // A plus sign joins names into one entry, which becomes a composite of those steps.
    const std::wstring joined = kNad27ToNad83 + L"+" + kNad83ToWgs84;
    SetNames(environments_.get(), {kNad27ToWgs84, joined, L"nothing by this name"});
    ASSERT_EQ(S_OK, impl_->GetGeoTransformationsEnv(environments_.get(), names.put()));
    ASSERT_TRUE(names);
    LONG count = 0;
    ASSERT_EQ(S_OK, names->get_Count(&count));
    // The name that matches nothing is listed all the same; it only adds no pair to the default
    // set.
    EXPECT_EQ(3, count);
    const auto built = DefaultSet();
    // Eight pairs: two for the fixed first entry, two for the single name and four for the joined
    // one. The joined name makes two composites, each entered in both directions, and the unknown
    // name makes none.
    const std::vector<std::pair<LONG, std::wstring>> expected = {
        first[0], first[1], {0, kNad27ToWgs84}, {1, kNad27ToWgs84}, {0, joined}, {1, joined}, {0, joined}, {1, joined},
    };
    EXPECT_EQ(expected, built);

    // The two composites: every step forward in the first, reversed in the
    // second.
    ComPtr<IGeoTransformationOperationSet> set;
    ASSERT_EQ(S_OK, Factory()->GetGeoTransformationDefaults(set.put()));
    set->Reset();
    std::vector<LONG> stepDirections;
    LONG direction = 0;
    ComPtr<IGeoTransformation> next;
    // Each composite stands in the set twice, so taking it at direction 0 only visits it once. Its
    // second step tells the two apart: direction 0 in the first composite, 1 in the second.
    while (set->Next(&direction, next.put()) == S_OK)
        if (auto composite = QueryAs<ICompositeGeoTransformation>(next.get()); composite && direction == 0) {
            ComPtr<IGeoTransformation> step;
            LONG stepDirection = -1;
            ASSERT_EQ(S_OK, composite->GetStep(1, &stepDirection, step.put()));
            stepDirections.push_back(stepDirection);
        }
    EXPECT_EQ((std::vector<LONG>{0, 1}), stepDirections);

    // The desktop edition rebuilds on every call.
    set->RemoveAll();
    ASSERT_EQ(S_OK, impl_->GetGeoTransformationsEnv(environments_.get(), names.put()));
    EXPECT_TRUE(names);
    EXPECT_EQ(expected, DefaultSet());

    // Elsewhere the same text again (in other letter case) rebuilds nothing;
    // a utilities object of another thread is made outside the desktop
    // edition.
    const bool desktop = FenwaCore::IsRunningInVyn();
    FenwaCore::SetRunningInVynForTests(false);
    // Joined at once, so the captured locals outlive the thread. A failed ASSERT_ inside returns
    // from the lambda only, and the edition is still restored below.
    std::thread([&] {
        ScopedListClasses classes;
        auto utilities = Create<IGPUtilitiesImpl>(CLSID_GPUtilities);
        ComPtr<IGeoProcessor> geoprocessor;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
        ComPtr<IGPEnvironmentManager> environments;
        ASSERT_EQ(S_OK, geoprocessor->GetEnvironments(environments.put()));
        SetNames(environments.get(), {kNad27ToWgs84, joined});
        ComPtr<IStringArray> listed;
        ASSERT_EQ(S_OK, utilities->GetGeoTransformationsEnv(environments.get(), listed.put()));
        EXPECT_TRUE(listed);
        environments->RemoveAll();
        std::wstring upper = kNad27ToWgs84;
        for (auto& ch : upper)
            ch = static_cast<wchar_t>(std::towupper(ch));
        SetNames(environments.get(), {upper, joined});
        // The emptied set is the probe: a rebuild would fill it again. It stays empty and no list
        // comes back, so the upper-case name counted as the text already handled.
        set->RemoveAll();
        ASSERT_EQ(S_OK, utilities->GetGeoTransformationsEnv(environments.get(), listed.put()));
        EXPECT_FALSE(listed);
        EXPECT_TRUE(DefaultSet().empty());
        environments->RemoveAll();
    }).join();
    FenwaCore::SetRunningInVynForTests(desktop);
    EXPECT_EQ(E_POINTER, impl_->GetGeoTransformationsEnv(environments_.get(), nullptr));
}

} // namespace
