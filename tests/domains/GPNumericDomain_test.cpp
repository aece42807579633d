/*
 * Drives the numeric domain through its COM interfaces, checking how it judges values and how its
 * limits and flags survive streams, XML and copies. The tests start from fresh domains, change
 * them through the property calls and then hand them to shared helpers that check a value, save,
 * load or compare. A new domain has the limits 0 and the largest double, both exclusive, and
 * allows empty values; many expectations rest on those defaults. Failed reads are followed by a
 * look at the members, since a domain can be left partly filled.
 */
#include "domains/GPNumericDomain.h"

#include "DomainChecks.h"
#include "UnitValueDouble.h"

#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "platform/TestStreams.h"
#include "support/DomainClasses.h"
#include "support/ScopedClass.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace kavo::testing;
using kavo::GPNumericDomain;
using teststreams::Bytes;

// The high limit of a new domain. It is exclusive by default, so this very number fails the check.
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ComPtr<IGPNumericDomain> NewDomain() { return New<GPNumericDomain, IGPNumericDomain>(); }

// IsDirty answers S_OK for changed and S_FALSE for unchanged. Both are success codes, so the
// result has to be compared with S_OK and not tested with SUCCEEDED.
bool IsDirty(IUnknown* domain) { return QueryAs<IPersistStream>(domain)->IsDirty() == S_OK; }

// Wraps hand-written child elements in a typed Domain element, so that tests can read forms the
// domain itself does not write, such as one with an element left out.
std::wstring Xml(const std::wstring& children)
{
    return std::wstring(L"<Domain xmlns:xsi='") + c_xml_ns_xsi + L"' xmlns:typens='" + c_xml_ns_kavo +
           L"' xsi:type='typens:GPNumericDomain'>" + children + L"</Domain>";
}

class NumericDomainTest : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedDomainClasses domains_;
};

// --- Checking values ------------------------------------------------------------

struct CheckCase {
    const char* what;
    // Runs on a fresh domain before the value is checked.
    std::function<void(IGPNumericDomain*)> setUp;
    // A function rather than a value, so the object is created when its case runs and not while
    // the table is built.
    std::function<ComPtr<IGPValue>()> value;
    // 0 when the value passes, else the code of the message that is handed out.
    LONG code;
};

TEST_F(NumericDomainTest, ChecksNumbersAgainstTheLimitsAndTheirInclusiveFlags)
{
    const auto none = [](IGPNumericDomain*) {};
    // Returns the set-up function for a low limit of 5. The flag is captured by value because the
    // returned function runs after this call has ended. It takes the raw VARIANT_BOOL so that a
    // case can pass 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0).
    const auto lowFive = [](VARIANT_BOOL inclusive) {
        return [inclusive](IGPNumericDomain* d) {
            d->put_LowLimit(5);
            d->put_LowInclusive(inclusive);
        };
    };
    // Leaves the low limit at its exclusive 0, so values between 0 and 10 pass, with 10 itself
    // included.
    const auto highTen = [](IGPNumericDomain* d) { d->SetHighLimit(VARIANT_TRUE, 10); };
    // The codes tell the failures apart: 891 for a value that is no number, 892 for one outside
    // the limits, 893 for an empty one that is not allowed. Distances are compared without
    // conversion: 12 metres fails as 12 > 10, and 0.01 kilometres passes as 0.01. With a low flag
    // of 1 even -1e300 passes a low limit of 5.
    const CheckCase cases[] = {
        {"the low limit of a new domain is exclusive", none, [] { return DoubleValue(0); }, 892},
        {"inside a new domain", none, [] { return DoubleValue(0.5); }, 0},
        {"the high limit of a new domain is exclusive", none, [] { return DoubleValue(kLargest); }, 892},
        {"an empty double passes a new domain", none, [] { return EmptyValue(kavo::CLSID_GPDouble); }, 0},
        {"an inclusive low limit", lowFive(VARIANT_TRUE), [] { return LongValue(5); }, 0},
        {"an exclusive low limit", lowFive(VARIANT_FALSE), [] { return LongValue(5); }, 892},
        {"below an inclusive low limit", lowFive(VARIANT_TRUE), [] { return LongValue(4); }, 892},
        {"another low flag tests no low limit", lowFive(1), [] { return DoubleValue(-1e300); }, 0},
        {"an inclusive high limit", highTen, [] { return DoubleValue(10); }, 0},
        {"above an inclusive high limit", highTen, [] { return DoubleValue(10.0001); }, 892},
        {"a distance by its number, whatever its unit", highTen,
         [] { return LinearUnitDouble::Make(12, kavoMeters, L"Meters"); }, 892},
        {"a distance inside", highTen, [] { return LinearUnitDouble::Make(0.01, kavoKilometers, L"Kilometers"); }, 0},
        {"not a number", none, [] { return DoubleValue(kNaN); }, 892},
        {"a string is no number", none, [] { return StringValue(L"5"); }, 891},
        {"an empty value when none is allowed", [](IGPNumericDomain* d) { d->put_AllowEmpty(VARIANT_FALSE); },
         [] { return EmptyValue(kavo::CLSID_GPLong); }, 893},
    };
    for (const CheckCase& c : cases) {
        auto domain = NewDomain();
        c.setUp(domain.get());
        const CheckOutcome outcome = CheckWith(domain.get(), c.value().get());
        // A value that fails is reported as S_FALSE with a message, not as an error code, so
        // SUCCEEDED alone would not show it.
        EXPECT_EQ(c.code == 0 ? S_OK : S_FALSE, outcome.hr) << c.what;
        EXPECT_EQ(c.code, outcome.code) << c.what;
        EXPECT_EQ(c.code == 0 ? 0 : 100, outcome.type) << c.what;
    }
}

TEST_F(NumericDomainTest, CheckRefusesNullArguments)
{
    auto domain = NewDomain();
    ComPtr<IGPMessage> message;
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(domain.get())->CheckValue(nullptr, message.put()));
    // The refused call must leave the message pointer empty.
    EXPECT_FALSE(message);
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(domain.get())->CheckValue(DoubleValue(1).get(), nullptr));
}

TEST_F(NumericDomainTest, TheSupportObjectIsMadeOnFirstNeedAndItsAbsenceIsReported)
{
    // Declared outside the block so that the same domain is used after the refusal ends.
    ComPtr<IGPNumericDomain> domain;
    {
        // While this object lives, creating the support class is refused. Making the domain still
        // works; the check is what needs the class, and it returns E_UNEXPECTED without a message.
        ScopedClass refused(CLSID_GPCoreUtility, ScopedClass::Refusing());
        domain = NewDomain();
        const CheckOutcome outcome = CheckWith(domain.get(), DoubleValue(1).get());
        EXPECT_EQ(E_UNEXPECTED, outcome.hr);
        EXPECT_FALSE(outcome.handedOut);
    }
    // The earlier failure is not remembered: the same domain now gets its support object. The -1
    // lies below the default low limit of 0, so 892 shows that the limits were really tested.
    const CheckOutcome outcome = CheckWith(domain.get(), DoubleValue(-1).get());
    EXPECT_EQ(S_FALSE, outcome.hr);
    EXPECT_EQ(892, outcome.code);
}

// --- The changed flag -------------------------------------------------------------

TEST_F(NumericDomainTest, EveryChangeMarksTheDomainAndSavingOrLoadingClearsIt)
{
    // Assign and Deserialize copy a default domain onto a default domain. No member changes its
    // value, yet the flag must be set: it records the operation, not a difference.
    const std::pair<const char*, std::function<HRESULT(IGPNumericDomain*)>> operations[] = {
        {"put_AllowEmpty", [](IGPNumericDomain* d) { return d->put_AllowEmpty(VARIANT_FALSE); }},
        {"put_LowLimit", [](IGPNumericDomain* d) { return d->put_LowLimit(1); }},
        {"put_LowInclusive", [](IGPNumericDomain* d) { return d->put_LowInclusive(VARIANT_TRUE); }},
        {"SetHighLimit", [](IGPNumericDomain* d) { return d->SetHighLimit(VARIANT_TRUE, 3); }},
        {"Assign", [](IGPNumericDomain* d) { return AssignFrom(d, NewDomain().get()); }},
        {"Deserialize", [](IGPNumericDomain* d) { return ReadXmlOf(NewDomain().get(), d); }},
    };
    for (const auto& [what, operation] : operations) {
        auto domain = NewDomain();
        EXPECT_FALSE(IsDirty(domain.get())) << what;
        ASSERT_EQ(S_OK, operation(domain.get())) << what;
        EXPECT_TRUE(IsDirty(domain.get())) << what;
        // Called for its side effect; saving clears the flag and the bytes are not needed.
        SavedBytes(domain.get());
        EXPECT_FALSE(IsDirty(domain.get())) << what;
    }
    auto domain = NewDomain();
    // Sets the flag first, so that the clean state below can only come from the load.
    domain->put_LowLimit(2);
    EXPECT_EQ(S_OK, LoadFrom(domain.get(), SavedBytes(NewDomain().get())));
    EXPECT_FALSE(IsDirty(domain.get()));
}

// --- Stream form --------------------------------------------------------------------

TEST_F(NumericDomainTest, StreamFormHoldsEveryMemberInOrder)
{
    auto domain = NewDomain();
    domain->put_AllowEmpty(VARIANT_FALSE);
    domain->put_LowLimit(1.0);
    domain->put_LowInclusive(VARIANT_TRUE);
    domain->SetHighLimit(VARIANT_TRUE, 2.0);
    // Low byte first: version 1, AllowEmpty as 0, the low limit 1.0 as an eight-byte double ending
    // in F0 3F, the low and high flags as FF FF each, then the high limit 2.0 ending in 40. That
    // makes 2 + 2 + 8 + 2 + 2 + 8 = 24 bytes. VARIANT_TRUE is -1, hence FF FF.
    const Bytes expected = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF,
                            0, 0, 0, 0, 0, 0, 0, 0x40};
    const Bytes bytes = SavedBytes(domain.get());
    EXPECT_EQ(expected, bytes);

    auto read = NewDomain();
    ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));
    EXPECT_TRUE(Equal(read.get(), domain.get()));
    // Starts as the opposite of the expected value, so the test notices if nothing is stored.
    VARIANT_BOOL inclusive = VARIANT_FALSE;
    double high = 0;
    read->GetHighLimit(&inclusive, &high);
    EXPECT_EQ(VARIANT_TRUE, inclusive);
}

TEST_F(NumericDomainTest, NewerAndShortStreamsFail)
{
    auto domain = NewDomain();
    Bytes newer = SavedBytes(NewDomain().get());
    // Raises the version from 1 to 2 and leaves the rest valid, so only the version can cause the
    // failure.
    newer[0] = 2;
    domain->put_LowLimit(7);
    EXPECT_EQ(E_FAIL, LoadFrom(domain.get(), newer));
    double low = 0;
    domain->get_LowLimit(&low);
    // The stream holds a low limit of 0. Finding 7 still in place shows that the version is
    // checked before a member is overwritten.
    EXPECT_EQ(7, low);

    // Cut after LowLimit: the members before the cut are read in place.
    Bytes source = SavedBytes([] {
        auto d = NewDomain();
        d->put_AllowEmpty(VARIANT_FALSE);
        d->put_LowLimit(3);
        return d;
    }().get());
    // 2 bytes of version, 2 of AllowEmpty and 8 of LowLimit make 12, so the next read, of the low
    // flag, finds nothing.
    source.resize(12);
    EXPECT_EQ(E_FAIL, LoadFrom(domain.get(), source));
    VARIANT_BOOL allowEmpty = VARIANT_TRUE;
    domain->get_AllowEmpty(&allowEmpty);
    domain->get_LowLimit(&low);
    EXPECT_EQ(VARIANT_FALSE, allowEmpty);
    // The 7 from before is gone: a short stream fails but the members already read are not rolled
    // back. After E_FAIL the domain may hold a mix of old and new values.
    EXPECT_EQ(3, low);
}

// --- XML form ---------------------------------------------------------------------

TEST_F(NumericDomainTest, XmlWritesTheFiveElementsThenHighInclusive)
{
    auto domain = NewDomain();
    domain->put_LowInclusive(VARIANT_TRUE);
    domain->SetHighLimit(VARIANT_FALSE, 9);
    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    const std::wstring_view names[] = {L"<AllowEmpty>true", L"<LowLimit>0", L"<Inclusive>true",
                                       L"<AllowHighLimit>true", L"<HighLimit>9", L"<HighInclusive>false"};
    std::size_t at = 0;
    for (const auto name : names) {
        // Searching on from the last match is what tests the order. The opening bracket in each
        // name keeps <Inclusive> from matching inside <HighInclusive>.
        const std::size_t found = xml.find(name, at);
        ASSERT_NE(std::wstring::npos, found) << std::wstring(name) << L" in order in " << xml;
        at = found;
    }

    // High inclusive with low exclusive comes back as it was.
    auto other = NewDomain();
    // The two flags differ here, so a reader that mixed them up would make the domains unequal.
    other->SetHighLimit(VARIANT_TRUE, 4);
    auto read = NewDomain();
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(other.get(), L"Domain").c_str(), read.get()));
    EXPECT_TRUE(Equal(read.get(), other.get()));
}

TEST_F(NumericDomainTest, XmlOfTheOlderFormReadsWithAnExclusiveHighLimit)
{
    auto read = NewDomain();
    // Makes the high limit inclusive beforehand, so the exclusive result must come from reading a
    // form that has no HighInclusive element.
    read->SetHighLimit(VARIANT_TRUE, 1);
    const std::wstring older = Xml(L"<AllowEmpty>false</AllowEmpty><LowLimit>-2.5</LowLimit>"
                                   L"<Inclusive>false</Inclusive><AllowHighLimit>true</AllowHighLimit>"
                                   L"<HighLimit>12</HighLimit>");
    ASSERT_EQ(S_OK, XmlDeserializeInto(older.c_str(), read.get()));
    // The three flags start as the opposite of what is expected below, so a getter that stores
    // nothing is noticed.
    VARIANT_BOOL allowEmpty = VARIANT_TRUE;
    VARIANT_BOOL lowInclusive = VARIANT_FALSE;
    VARIANT_BOOL highInclusive = VARIANT_TRUE;
    double low = 0;
    double high = 0;
    read->get_AllowEmpty(&allowEmpty);
    read->get_LowLimit(&low);
    read->get_LowInclusive(&lowInclusive);
    read->GetHighLimit(&highInclusive, &high);
    EXPECT_EQ(VARIANT_FALSE, allowEmpty);
    EXPECT_EQ(-2.5, low);
    EXPECT_EQ(VARIANT_TRUE, lowInclusive) << "AllowHighLimit is read last into the low flag";
    EXPECT_EQ(VARIANT_FALSE, highInclusive);
    EXPECT_EQ(12, high);
}

TEST_F(NumericDomainTest, XmlWithoutHighLimitFailsAfterReadingTheOthers)
{
    auto read = NewDomain();
    const std::wstring cut = Xml(L"<AllowEmpty>false</AllowEmpty><LowLimit>4</LowLimit>"
                                 L"<Inclusive>true</Inclusive><AllowHighLimit>true</AllowHighLimit>");
    // A missing HighLimit is an error, unlike a missing HighInclusive, which is read as exclusive.
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(cut.c_str(), read.get()));
    double low = 0;
    VARIANT_BOOL inclusive = VARIANT_FALSE;
    double high = 0;
    read->get_LowLimit(&low);
    read->GetHighLimit(&inclusive, &high);
    // What was read before the failure stays: the low limit is already 4, while the high limit
    // keeps its default.
    EXPECT_EQ(4, low);
    EXPECT_EQ(kLargest, high);
}

// --- Copies ---------------------------------------------------------------------------

TEST_F(NumericDomainTest, EqualityComparesEveryMemberAndNaNLimitsAreEqual)
{
    // The high limits 10 and 11 must count as different whether or not the limit is inclusive.
    for (const VARIANT_BOOL highInclusive : {VARIANT_FALSE, VARIANT_TRUE}) {
        auto a = NewDomain();
        auto b = NewDomain();
        a->SetHighLimit(highInclusive, 10);
        b->SetHighLimit(highInclusive, 11);
        EXPECT_FALSE(Equal(a.get(), b.get())) << highInclusive;
    }

    auto source = NewDomain();
    // NaN never equals itself under ==, so a plain comparison would call the clone different from
    // its source. Equality has to treat two NaN limits as the same.
    source->put_LowLimit(kNaN);
    source->SetHighLimit(VARIANT_TRUE, kNaN);
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), source.get()));

    // Starts true, so the false below must have been written by the call. Comparing with another
    // kind of object succeeds with the answer false, while assigning from one is refused with
    // E_INVALIDARG.
    VARIANT_BOOL equal = VARIANT_TRUE;
    auto string = StringValue(L"x");
    EXPECT_EQ(S_OK, QueryAs<IClone>(source.get())->IsEqual(QueryAs<IClone>(string.get()).get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(source.get())->IsEqual(nullptr, &equal));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(source.get())->Assign(QueryAs<IClone>(string.get()).get()));
}

} // namespace
