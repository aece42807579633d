/*
 * Drives the range domain through its COM interfaces: checking values against two limits, the
 * changed flag, the stream and XML forms, and copying and comparing. NewDomain builds a domain
 * from two VARIANT limits, and MinOf and MaxOf read them back, so a test can tell whether a load
 * replaced them or left them alone. The value type is reached only through saved bytes: a test
 * edits or writes them by hand and loads them into a domain. Values and domains are created while
 * the fixture's scoped members are in place.
 */
#include "domains/GPRangeDomain.h"

#include "DomainChecks.h"
#include "UnitValueDouble.h"

#include "domains/GPNumericDomain.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "storefound/StorefoundTypes.h"
#include "support/DomainClasses.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace kavo::testing;
using kavo::GPRangeDomain;
using teststreams::Bytes;

// A setter that fails is reported, yet the domain is still returned: gtest's ASSERT macros need a
// void function, so the helper can only use EXPECT.
ComPtr<IRangeDomain> NewDomain(const Variant& min, const Variant& max)
{
    auto domain = New<GPRangeDomain, IRangeDomain>();
    EXPECT_EQ(S_OK, domain->put_Min(min.get()));
    EXPECT_EQ(S_OK, domain->put_Max(max.get()));
    return domain;
}

Variant MinOf(IRangeDomain* domain)
{
    Variant min;
    EXPECT_EQ(S_OK, domain->get_Min(min.put()));
    return min;
}

Variant MaxOf(IRangeDomain* domain)
{
    Variant max;
    EXPECT_EQ(S_OK, domain->get_Max(max.put()));
    return max;
}

// IPersistStream answers S_OK for changed and S_FALSE for unchanged, so both are success codes and
// the comparison must be with S_OK itself.
bool IsDirty(IUnknown* domain) { return QueryAs<IPersistStream>(domain)->IsDirty() == S_OK; }

// Wraps the children in a typed root that declares the three prefixes, so that children can use
// types such as xs:int.
std::wstring Xml(const std::wstring& children)
{
    return std::wstring(L"<Domain xmlns:xsi='") + c_xml_ns_xsi + L"' xmlns:xs='" + c_xml_ns_xs +
           L"' xmlns:typens='" + c_xml_ns_kavo + L"' xsi:type='typens:GPRangeDomain'>" + children + L"</Domain>";
}

class RangeDomainTest : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedDomainClasses domains_;
};

// --- Checking values ------------------------------------------------------------

struct RangeCase {
    const char* what;
    double max;
    // A factory instead of a value, so that each value is created in the loop, just before its
    // check.
    std::function<ComPtr<IGPValue>()> value;
    HRESULT hr;
    // 0 stands for no message; the loop then also expects message type 0, and 100 for any other
    // code.
    LONG code;
    std::wstring description;
};

TEST_F(RangeDomainTest, ChecksTheValuesVariantOrUnitNumberAndNamesTheLimitsAndUnit)
{
    // The minimum is 1 in each row, so only the maximum and the value vary. The limits are
    // inclusive: 10 passes a maximum of 10. %g keeps six significant digits, so 1234567 appears as
    // 1.23457e+06. A missing value gives S_FALSE with code 1 and no description, not a failing
    // status.
    const RangeCase cases[] = {
        {"a double inside", 10, [] { return DoubleValue(10); }, S_OK, 0, L""},
        {"a string through its VARIANT", 10, [] { return StringValue(L"7"); }, S_OK, 0, L""},
        {"a string that is no number", 10, [] { return StringValue(L"seven"); }, S_FALSE, 854,
         L"The value is out of the range from 1 to 10."},
        {"a double outside", 10, [] { return DoubleValue(0.5); }, S_FALSE, 854,
         L"The value is out of the range from 1 to 10."},
        {"a distance outside, with its unit after the maximum", 10,
         [] { return LinearUnitDouble::Make(12, kavoMeters, L"Meters"); }, S_FALSE, 854,
         L"The value is out of the range from 1 to 10 Meters."},
        {"an area inside", 10, [] { return ArealUnitDouble::Make(2, kavoAcres, L"Acres"); }, S_OK, 0, L""},
        {"an unknown unit is not named", 10, [] { return TimeUnitDouble::Make(20, 0, L"UnKnown"); }, S_FALSE, 854,
         L"The value is out of the range from 1 to 10."},
        {"the limits are printed with %g", 1234567, [] { return DoubleValue(2e6); }, S_FALSE, 854,
         L"The value is out of the range from 1 to 1.23457e+06."},
        {"no value is no kind the range knows", 10, [] { return ComPtr<IGPValue>(); }, S_FALSE, 1, L""},
    };
    for (const RangeCase& c : cases) {
        // The limits have different VARIANT types, an integer and a double, and the check has to
        // handle them together.
        auto domain = NewDomain(Variant::FromI4(1), Variant::FromR8(c.max));
        const CheckOutcome outcome = CheckWith(domain.get(), c.value().get());
        EXPECT_EQ(c.hr, outcome.hr) << c.what;
        EXPECT_EQ(c.code, outcome.code) << c.what;
        EXPECT_EQ(c.code == 0 ? 0 : 100, outcome.type) << c.what;
        EXPECT_EQ(c.description, outcome.description) << c.what;
    }
    // Null arguments are refused with E_POINTER, here on a domain whose limits are both empty
    // VARIANTs.
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(NewDomain(Variant(), Variant()).get())->CheckValue(nullptr, nullptr));
}

// --- The changed flag, persistence ---------------------------------------------------

TEST_F(RangeDomainTest, ChangesMarkTheDomainAndSavingOrLoadingClearsIt)
{
    // Reading XML counts as a change, unlike loading from a stream, which leaves the flag clear.
    const std::pair<const char*, std::function<HRESULT(IRangeDomain*)>> operations[] = {
        {"put_Min", [](IRangeDomain* d) { return d->put_Min(Variant::FromI4(3).get()); }},
        {"put_Max", [](IRangeDomain* d) { return d->put_Max(Variant::FromI4(3).get()); }},
        {"Assign", [](IRangeDomain* d) { return AssignFrom(d, New<GPRangeDomain, IRangeDomain>().get()); }},
        {"Deserialize", [](IRangeDomain* d) { return ReadXmlOf(NewDomain(Variant::FromI4(1), Variant::FromI4(2)).get(), d); }},
    };
    for (const auto& [what, operation] : operations) {
        // A new domain for each operation, so that the flag seen is not left over from the one
        // before.
        auto domain = New<GPRangeDomain, IRangeDomain>();
        ASSERT_EQ(S_OK, operation(domain.get())) << what;
        EXPECT_TRUE(IsDirty(domain.get())) << what;
        // Called for its effect on the changed flag; the returned bytes are not needed.
        SavedBytes(domain.get());
        EXPECT_FALSE(IsDirty(domain.get())) << what;
    }
    // The two setters have already marked this domain, so the clear flag below must come from the
    // load.
    auto domain = NewDomain(Variant::FromI4(1), Variant::FromI4(2));
    ASSERT_EQ(S_OK, LoadFrom(domain.get(), SavedBytes(NewDomain(Variant::FromI4(5), Variant::FromI4(6)).get())));
    EXPECT_FALSE(IsDirty(domain.get()));
    EXPECT_TRUE(MinOf(domain.get()) == Variant::FromI4(5));
}

TEST_F(RangeDomainTest, StreamFormHoldsTheValueTypeAndBothLimits)
{
    auto domain = NewDomain(Variant::FromI2(1), Variant::FromI2(2));
    // Two bytes of version, four of value type, then each limit as a two-byte VARIANT type
    // followed by its value. A VT_I2 value takes two bytes, so the whole form is 14 bytes.
    const Bytes expected = {1, 0, 3, 0, 0, 0, VT_I2, 0, 1, 0, VT_I2, 0, 2, 0};
    const Bytes bytes = SavedBytes(domain.get());
    EXPECT_EQ(expected, bytes);

    // The value type comes back from the stream: strings compare as texts.
    Bytes strings = {1, 0, kavoFieldTypeString, 0, 0, 0, VT_BSTR, 0, 1, 0, 0, 0, 'b', 0,
                     VT_BSTR, 0, 1, 0, 0, 0, 'd', 0};
    auto read = New<GPRangeDomain, IRangeDomain>();
    ASSERT_EQ(S_OK, LoadFrom(read.get(), strings));
    // As texts, "c" lies between the limits "b" and "d", while "a" comes before "b".
    EXPECT_EQ(S_OK, CheckWith(read.get(), StringValue(L"c").get()).hr);
    EXPECT_EQ(S_FALSE, CheckWith(read.get(), StringValue(L"a").get()).hr);
    EXPECT_EQ(strings, SavedBytes(read.get()));

    // A newer version, or a stream cut inside a limit, changes nothing.
    Bytes newer = bytes;
    newer[0] = 2;
    // Dropping the last byte breaks the maximum after the minimum has been read in full, so the
    // test shows that a half-read range is not kept.
    Bytes cut(bytes.begin(), bytes.end() - 1);
    for (const Bytes& refused : {newer, cut}) {
        EXPECT_EQ(E_FAIL, LoadFrom(read.get(), refused));
        EXPECT_TRUE(MinOf(read.get()) == Variant::FromString(L"b"));
    }
}

TEST_F(RangeDomainTest, XmlHoldsTheLimitsAndNeedsBoth)
{
    // One limit is an integer and the other a string, so each must carry its own type through the
    // XML.
    auto domain = NewDomain(Variant::FromI4(-3), Variant::FromString(L"12"));
    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    auto read = New<GPRangeDomain, IRangeDomain>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get())) << xml;
    EXPECT_TRUE(MinOf(read.get()) == Variant::FromI4(-3)) << xml;
    EXPECT_TRUE(MaxOf(read.get()) == Variant::FromString(L"12")) << xml;

    // The minimum here is readable, but without a maximum the read fails and -3 stays in place
    // instead of 4.
    const std::wstring withoutMax = Xml(L"<Min xsi:type='xs:int'>4</Min>");
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(withoutMax.c_str(), read.get()));
    EXPECT_TRUE(MinOf(read.get()) == Variant::FromI4(-3));

    // A limit without an XML form fails the writing with the writer's status.
    auto unwritable = NewDomain(Variant::FromI4(1), Variant::FromError(E_FAIL));
    BString written;
    EXPECT_EQ(DISP_E_BADVARTYPE, XmlSerializeObject(unwritable.get(), L"Domain", written.put()));
}

// --- Copies ---------------------------------------------------------------------------

TEST_F(RangeDomainTest, CopiesAndComparesTheLimitsOnly)
{
    auto a = NewDomain(Variant::FromI4(1), Variant::FromI4(9));
    auto b = NewDomain(Variant::FromI4(1), Variant::FromI4(9));
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a.get())->IsEqual(QueryAs<IClone>(b.get()).get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);

    // A range that compares strings holds the same limits.
    Bytes strings = SavedBytes(b.get());
    // Byte 2 is the low byte of the value type, right after the two-byte version, so b now differs
    // from a in nothing but its value type.
    strings[2] = kavoFieldTypeString;
    ASSERT_EQ(S_OK, LoadFrom(b.get(), strings));
    EXPECT_EQ(S_OK, QueryAs<IClone>(a.get())->IsEqual(QueryAs<IClone>(b.get()).get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);

    b->put_Max(Variant::FromI4(10).get());
    // Unequal limits give S_FALSE with a false result, whereas a domain of another class gives
    // E_NOINTERFACE.
    EXPECT_EQ(S_FALSE, QueryAs<IClone>(a.get())->IsEqual(QueryAs<IClone>(b.get()).get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);

    auto numeric = New<kavo::GPNumericDomain, IClone>();
    EXPECT_EQ(E_NOINTERFACE, QueryAs<IClone>(a.get())->IsEqual(numeric.get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(a.get())->Assign(numeric.get()));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(b.get())->Clone(copy.put()));
    // The copy is taken after b's maximum was raised, so it must hold 10 and not the earlier 9.
    EXPECT_TRUE(MaxOf(QueryAs<IRangeDomain>(copy.get()).get()) == Variant::FromI4(10));
}

} // namespace
