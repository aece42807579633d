/*
 * Checks a domain that holds two optional domains, one judging a value's number and one judging
 * its units, together with a linear, an areal and a time unit code. A checked value is converted
 * to the matching code on a copy and passed to the first, then passed with the number zero to the
 * second; the errors among their messages form the answer. The check returns S_OK even for a
 * refusal, so the tests read the message, not the status. Later tests follow the held domains and
 * codes through change marks, copies, comparison, the stream form and XML.
 */
#include "domains/GPUnitDomain.h"

#include "DomainChecks.h"

#include "domains/GPCodedValueDomain.h"
#include "domains/GPNumericDomain.h"
#include "domains/GPRangeDomain.h"
#include "oxbase/Variant.h"
#include "elemfound/XmlSerialize.h"
#include "platform/TestStreams.h"
#include "support/DomainClasses.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPArealUnit.h"
#include "values/GPLinearUnit.h"
#include "values/GPTimeUnit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using kavo::GPUnitDomain;
using kavo::ReportsError;
using teststreams::Bytes;

// A held domain that notes the text of every value it is given and hands
// out a message of the type it is given; it cannot be copied.
class NotingDomain final : public kavo::Unknown, public IGPDomain {
    KAVO_INTERFACES(NotingDomain, IGPDomain)

public:
    explicit NotingDomain(LONG type) : Unknown(nullptr), type_(type) {}
    // Attach takes over the reference that new starts with, so the returned pointer is the sole
    // owner.
    static ComPtr<NotingDomain> Make(LONG type) { return ComPtr<NotingDomain>::attach(new NotingDomain(type)); }

    HRESULT CheckValue(IGPValue* value, IGPMessage** message) override
    {
        // Noted before the message is created, so the value is on record even if that creation
        // fails.
        seen.push_back(TextOf(value));
        ComPtr<IGPMessage> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, made));
        made->put_Type(type_);
        *message = made.detach();
        // The status is S_OK whatever the message type is; a refusal by this domain shows in the
        // message alone.
        return S_OK;
    }
    // Gives the interface pointer without adding a reference, so the caller's ComPtr has to
    // outlive the call it is passed to.
    IGPDomain* Domain() { return this; }

    std::vector<std::wstring> seen;

private:
    // Private, so an instance cannot be put on the stack or deleted directly and ends through its
    // reference count.
    ~NotingDomain() override = default;
    LONG type_;
};

ComPtr<IGPUnitDomain> NewDomain() { return New<GPUnitDomain, IGPUnitDomain>(); }

// Number and unit are set together by parsing a text such as "3 Meters", the same form TextOf
// gives back for comparison.
ComPtr<IGPValue> Unit(REFCLSID valueClass, const wchar_t* text)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, OxCreateInstance(valueClass, value));
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
    return value;
}

// Makes a new domain on each call. Two results are separate objects with equal content, which the
// equality test relies on.
ComPtr<IGPDomain> HundredAtMost()
{
    auto numeric = New<kavo::GPNumericDomain, IGPNumericDomain>();
    numeric->put_LowInclusive(VARIANT_TRUE);
    numeric->SetHighLimit(VARIANT_TRUE, 100);
    return numeric.query<IGPDomain>();
}

// IPersistStream answers S_FALSE for an unchanged object, which is a success code, so the
// comparison has to be with S_OK itself. A failing call would read as unchanged.
bool IsDirty(IUnknown* domain) { return QueryAs<IPersistStream>(domain)->IsDirty() == S_OK; }

class UnitDomainTest : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedDomainClasses domains_;
};

// --- Checking values ------------------------------------------------------------

TEST_F(UnitDomainTest, WithoutHeldDomainsEveryValuePassesWithAnEmptyMessage)
{
    auto domain = NewDomain();
    // The null value at the end passes too: with nothing held, the value is not needed.
    for (const auto& value : {Unit(kavo::CLSID_GPLinearUnit, L"3 Meters"), StringValue(L"x"), ComPtr<IGPValue>()}) {
        const CheckOutcome outcome = CheckWith(domain.get(), value.get());
        EXPECT_EQ(S_OK, outcome.hr);
        EXPECT_EQ(0, outcome.type);
        // -1 stands for a single message that is not a list.
        EXPECT_EQ(-1, ListCount(outcome.message.get()));
    }
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(domain.get())->CheckValue(nullptr, nullptr));
}

TEST_F(UnitDomainTest, TheNumberIsJudgedInTheDomainsUnitsOnACopy)
{
    auto domain = NewDomain();
    ASSERT_EQ(S_OK, domain->SetDomains(HundredAtMost().get(), nullptr));
    ASSERT_EQ(S_OK, domain->put_LinearUnits(kavoKilometers));
    // 5000 meters are 5 kilometers and pass the limit of 100. Judged as the bare number 5000 they
    // would be refused.
    auto meters = Unit(kavo::CLSID_GPLinearUnit, L"5000 Meters");
    const CheckOutcome inside = CheckWith(domain.get(), meters.get());
    EXPECT_EQ(S_OK, inside.hr);
    EXPECT_FALSE(ReportsError(inside.message.get()));
    // The caller's value keeps its number and unit, so the conversion did not touch it.
    EXPECT_EQ(L"5000 Meters", TextOf(meters.get()));

    // 200000 meters are 200 kilometers, above 100. The refusal shows as code 892 while the status
    // stays S_OK.
    const CheckOutcome outside = CheckWith(domain.get(), Unit(kavo::CLSID_GPLinearUnit, L"200000 Meters").get());
    EXPECT_EQ(S_OK, outside.hr);
    EXPECT_EQ(892, outside.code);

    // Areal and time values are judged in their own units, here by a range
    // (which takes every kind of unit value).
    auto range = New<kavo::GPRangeDomain, IRangeDomain>();
    range->put_Min(Variant::FromI4(0).get());
    range->put_Max(Variant::FromI4(100).get());
    ASSERT_EQ(S_OK, domain->SetDomains(QueryAs<IGPDomain>(range.get()).get(), nullptr));
    ASSERT_EQ(S_OK, domain->put_AreaUnits(kavoHectares));
    ASSERT_EQ(S_OK, domain->put_TimeUnits(kavoMinutes));
    // 2 square kilometers are 200 hectares and 2 hours are 120 minutes, both above 100; 1 hour is
    // 60 minutes and passes. In their original units all three numbers would lie within the range.
    EXPECT_EQ(854, CheckWith(domain.get(), Unit(kavo::CLSID_GPArealUnit, L"2 SquareKilometers").get()).code);
    EXPECT_EQ(854, CheckWith(domain.get(), Unit(kavo::CLSID_GPTimeUnit, L"2 Hours").get()).code);
    EXPECT_FALSE(ReportsError(CheckWith(domain.get(), Unit(kavo::CLSID_GPTimeUnit, L"1 Hours").get()).message.get()));
}

TEST_F(UnitDomainTest, TheUnitsDomainIsGivenTheUnitWithTheNumberZero)
{
    auto noting = NotingDomain::Make(GPMessageTypeInformative);
    auto domain = NewDomain();
    ASSERT_EQ(S_OK, domain->SetDomains(nullptr, noting->Domain()));
    CheckWith(domain.get(), Unit(kavo::CLSID_GPLinearUnit, L"12 Feet").get());
    CheckWith(domain.get(), StringValue(L"text").get());
    // The 12 is gone but the unit stays, so the units domain judges the unit apart from the
    // number. A value without a unit arrives as it is.
    EXPECT_EQ((std::vector<std::wstring>{L"0 Feet", L"text"}), noting->seen);
}

TEST_F(UnitDomainTest, TheMessageIsTheErrorsOfTheHeldDomains)
{
    struct Case {
        const char* what;
        LONG valueType;
        LONG unitsType;
        LONG listed; // -1: a single message
        LONG type;
    };
    // Type 100 counts as an error and 50 does not. Two errors come back as a list of two, a single
    // one as itself. With none the held domains' messages are dropped, so two warnings end in a
    // message of type 0.
    const Case cases[] = {
        {"both refuse: value first, units second", 100, 100, 2, 100},
        {"only the value domain refuses", 100, 0, -1, 100},
        {"only the units domain refuses", 0, 100, -1, 100},
        {"warnings are no errors: a new empty message", 50, 50, -1, 0},
    };
    for (const Case& c : cases) {
        auto valueDomain = NotingDomain::Make(c.valueType);
        auto unitsDomain = NotingDomain::Make(c.unitsType);
        auto domain = NewDomain();
        domain->SetDomains(valueDomain->Domain(), unitsDomain->Domain());
        const CheckOutcome outcome = CheckWith(domain.get(), DoubleValue(1).get());
        EXPECT_EQ(S_OK, outcome.hr) << c.what;
        EXPECT_EQ(c.listed, ListCount(outcome.message.get())) << c.what;
        EXPECT_EQ(c.type, outcome.type) << c.what;
    }
}

// --- Changes and copies --------------------------------------------------------------

TEST_F(UnitDomainTest, EveryChangeMarksTheDomain)
{
    // SetDomains puts null where a new domain already has null, so a call marks the domain even
    // when it changes nothing.
    const std::pair<const char*, std::function<HRESULT(IGPUnitDomain*)>> operations[] = {
        {"SetDomains", [](IGPUnitDomain* d) { return d->SetDomains(nullptr, nullptr); }},
        {"put_LinearUnits", [](IGPUnitDomain* d) { return d->put_LinearUnits(kavoFeet); }},
        {"put_AreaUnits", [](IGPUnitDomain* d) { return d->put_AreaUnits(kavoAcres); }},
        {"put_TimeUnits", [](IGPUnitDomain* d) { return d->put_TimeUnits(kavoDays); }},
        {"Assign", [](IGPUnitDomain* d) { return AssignFrom(d, NewDomain().get()); }},
        {"Deserialize", [](IGPUnitDomain* d) { return ReadXmlOf(NewDomain().get(), d); }},
    };
    for (const auto& [what, operation] : operations) {
        auto domain = NewDomain();
        ASSERT_EQ(S_OK, operation(domain.get())) << what;
        EXPECT_TRUE(IsDirty(domain.get())) << what;
        // Saving clears the mark; a mark that stayed on would make the check above meaningless.
        SavedBytes(domain.get());
        EXPECT_FALSE(IsDirty(domain.get())) << what;
    }
}

TEST_F(UnitDomainTest, AssignCopiesTheHeldDomainsOrFailsWithoutChange)
{
    auto source = NewDomain();
    source->SetDomains(HundredAtMost().get(), nullptr);
    source->put_LinearUnits(kavoMiles);
    auto target = NewDomain();
    ASSERT_EQ(S_OK, AssignFrom(target.get(), source.get()));
    EXPECT_TRUE(Equal(target.get(), source.get()));
    EXPECT_TRUE(Equal(source.get(), target.get()));

    // The copies stand apart: a change through one is not seen through the
    // other.
    ComPtr<IGPDomain> held;
    ComPtr<IGPDomain> none;
    ASSERT_EQ(S_OK, target->GetDomains(held.put(), none.put()));
    // The target holds a copy of the numeric domain, so a new lower limit set through it leaves
    // the source as it was and the two become unequal.
    QueryAs<IGPNumericDomain>(held.get())->put_LowLimit(50);
    EXPECT_FALSE(Equal(target.get(), source.get()));

    auto uncopyable = NewDomain();
    uncopyable->SetDomains(nullptr, NotingDomain::Make(0)->Domain());
    // A held domain that cannot be copied fails the whole assignment, and the target still has the
    // miles from the earlier one.
    EXPECT_EQ(E_FAIL, AssignFrom(target.get(), uncopyable.get()));
    LONG units = 0;
    target->get_LinearUnits(&units);
    EXPECT_EQ(kavoMiles, units);
    EXPECT_EQ(E_INVALIDARG, AssignFrom(target.get(), HundredAtMost().get()));
}

TEST_F(UnitDomainTest, EqualityComparesBothPlacesAndTheUnits)
{
    auto a = NewDomain();
    auto b = NewDomain();
    EXPECT_TRUE(Equal(a.get(), b.get()));
    a->SetDomains(HundredAtMost().get(), nullptr);
    EXPECT_FALSE(Equal(a.get(), b.get()));
    EXPECT_FALSE(Equal(b.get(), a.get()));
    // A second, separately made domain of the same content restores equality, so held domains are
    // compared by content and not by identity.
    b->SetDomains(HundredAtMost().get(), nullptr);
    EXPECT_TRUE(Equal(a.get(), b.get()));
    b->put_TimeUnits(kavoDays);
    EXPECT_FALSE(Equal(a.get(), b.get()));
    EXPECT_FALSE(Equal(a.get(), HundredAtMost().get()));
}

// --- Persistence ------------------------------------------------------------------------

TEST_F(UnitDomainTest, StreamFormHoldsTheDomainsAndTheCodes)
{
    auto domain = NewDomain();
    domain->SetDomains(HundredAtMost().get(), nullptr);
    domain->put_LinearUnits(kavoKilometers);
    domain->put_AreaUnits(kavoHectares);
    domain->put_TimeUnits(kavoDays);
    const Bytes bytes = SavedBytes(domain.get());
    const Bytes codes = {kavoKilometers, 0, 0, 0, kavoHectares, 0, 0, 0, kavoDays, 0, 0, 0};
    ASSERT_GE(bytes.size(), codes.size());
    // The last 12 bytes are the three codes, four bytes each with the low byte first, in the order
    // linear, areal, time. What comes before them depends on the held domains, so the codes are
    // taken from the end.
    EXPECT_EQ(codes, Bytes(bytes.end() - 12, bytes.end()));

    auto read = NewDomain();
    ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));
    EXPECT_TRUE(Equal(read.get(), domain.get()));
    // Loading leaves the domain unmarked, while reading XML marks it.
    EXPECT_FALSE(IsDirty(read.get()));

    Bytes newer = bytes;
    // The stream starts with its version, and one above the known version is refused instead of
    // being read in part.
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), newer));
    // One byte short cuts into the time code, the last item, and still fails the load.
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), Bytes(bytes.begin(), bytes.end() - 1)));
}

TEST_F(UnitDomainTest, XmlWritesThreeUnitsInOrderAndReadsEachBack)
{
    auto domain = NewDomain();
    domain->SetDomains(HundredAtMost().get(), nullptr);
    domain->put_LinearUnits(kavoKilometers);
    domain->put_AreaUnits(kavoHectares);
    domain->put_TimeUnits(kavoDays);
    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    // All three units share the tag Units, so their position alone tells linear, areal and time
    // apart. A changed order would be read into the wrong codes.
    const std::size_t linear = xml.find(L"<Units>kavoKilometers</Units>");
    const std::size_t areal = xml.find(L"<Units>kavoHectares</Units>");
    // The time unit is written as a plain name, without the prefix the other two have.
    const std::size_t time = xml.find(L"<Units>Days</Units>");
    ASSERT_NE(std::wstring::npos, linear) << xml;
    ASSERT_NE(std::wstring::npos, areal) << xml;
    ASSERT_NE(std::wstring::npos, time) << xml;
    EXPECT_LT(linear, areal);
    EXPECT_LT(areal, time);

    auto read = NewDomain();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get())) << xml;
    EXPECT_TRUE(Equal(read.get(), domain.get())) << xml;

    // Without the array nothing more is read.
    auto kept = NewDomain();
    // Feet differ from the meters in the document below, so reading that stray Units element would
    // show. It is ignored and the call still succeeds.
    kept->put_LinearUnits(kavoFeet);
    const std::wstring withoutArray =
        L"<Domain xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
        L" xmlns:typens='http://www.kavo.com/schemas/Terrix/3.7' xsi:type='typens:GPUnitDomain'>"
        L"<Units>kavoMeters</Units></Domain>";
    ASSERT_EQ(S_OK, XmlDeserializeInto(withoutArray.c_str(), kept.get()));
    LONG units = 0;
    kept->get_LinearUnits(&units);
    EXPECT_EQ(kavoFeet, units);

    ComPtr<IArray> filters;
    EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain.get())->get_SaveGxObjectFilters(filters.put()));
    // The save filters succeed with no list at all, so a caller has to test the pointer.
    EXPECT_FALSE(filters);
}

} // namespace
