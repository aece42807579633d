// The range domain object: its limits and value type, and membership after
// conversion to the value type.
#include "storefound/IRangeDomain.h"

#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/StorefoundTypes.h"

#include <gtest/gtest.h>

namespace {

// One row of the table-driven test below: the limits and the value type to set, the value to test,
// and the expected membership. The text in what is streamed into the failure messages, since many
// rows share the same checks.
struct MemberCase {
    const char* what;
    LONG valueType;
    Variant min;
    Variant max;
    Variant value;
    bool member;
};

TEST(RangeDomainObjectTest, MembersLieBetweenTheLimitsInTheValueType)
{
    // The rows pin down edges. 10 as a double equals the upper limit and is a member, so limits
    // are inclusive. With the integer type 2.5 rounds to the even 2, which still meets the limit
    // 2; rounding up to 3 would put it outside. Texts compare by code unit, so "B" (0x42) sorts
    // before "b" (0x62) and falls below the range.
    const MemberCase cases[] = {
        {"a double inside", kavoFieldTypeDouble, Variant::FromI4(1), Variant::FromI4(10), Variant::FromR8(10), true},
        {"a double above", kavoFieldTypeDouble, Variant::FromI4(1), Variant::FromI4(10), Variant::FromR8(10.5), false},
        {"a number text", kavoFieldTypeDouble, Variant::FromI4(1), Variant::FromI4(10), Variant::FromString(L"2.5"), true},
        {"a text that is no number", kavoFieldTypeDouble, Variant::FromI4(1), Variant::FromI4(10),
         Variant::FromString(L"two"), false},
        {"whole numbers round to even", kavoFieldTypeInteger, Variant::FromI4(0), Variant::FromI4(2),
         Variant::FromR8(2.5), true},
        {"texts by code unit", kavoFieldTypeString, Variant::FromString(L"b"), Variant::FromString(L"d"),
         Variant::FromString(L"c"), true},
        {"texts by code unit, before", kavoFieldTypeString, Variant::FromString(L"b"), Variant::FromString(L"d"),
         Variant::FromString(L"B"), false},
        {"dates", kavoFieldTypeDate, Variant::FromDate(100), Variant::FromDate(200), Variant::FromDate(150), true},
        {"limits never set are zero", kavoFieldTypeDouble, Variant(), Variant(), Variant::FromI4(0), true},
        {"a limit that does not convert", kavoFieldTypeDouble, Variant::FromString(L"low"), Variant::FromI4(9),
         Variant::FromI4(3), false},
        {"a type without a scalar form", kavoFieldTypeGeometry, Variant::FromI4(1), Variant::FromI4(9),
         Variant::FromI4(3), false},
    };
    for (const MemberCase& c : cases) {
        ComPtr<IRangeDomain> range;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_RangeDomainObject, range));
        auto membership = range.query<IRangeDomainMembership>();
        ASSERT_TRUE(membership);
        // A fresh object is made for each row, so no limit or type carries over from the row
        // before.
        ASSERT_EQ(S_OK, membership->SetValueType(c.valueType));
        ASSERT_EQ(S_OK, range->put_Min(c.min.get()));
        ASSERT_EQ(S_OK, range->put_Max(c.max.get()));
        // Starts as true so that a row expecting false passes only if TestMember writes the
        // result. A value or limit that does not convert is an answer of false with S_OK, not a
        // failed call.
        VARIANT_BOOL member = VARIANT_TRUE;
        ASSERT_EQ(S_OK, membership->TestMember(c.value.get(), &member)) << c.what;
        EXPECT_EQ(c.member ? VARIANT_TRUE : VARIANT_FALSE, member) << c.what;

        LONG type = -1;
        Variant min;
        EXPECT_EQ(S_OK, membership->GetValueType(&type));
        EXPECT_EQ(c.valueType, type);
        EXPECT_EQ(S_OK, range->get_Min(min.put()));
        // The limit reads back equal to what was put, even "low" under the double type. Converting
        // or refusing limits in put_Min would break this.
        EXPECT_TRUE(min == c.min) << c.what;
    }
}

TEST(RangeDomainObjectTest, ANewRangeComparesDoublesAndRefusesNullOuts)
{
    ComPtr<IRangeDomainMembership> membership;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_RangeDomainObject, membership));
    LONG type = -1;
    // SetValueType has not been called, so this reads the type a new object starts with.
    EXPECT_EQ(S_OK, membership->GetValueType(&type));
    EXPECT_EQ(kavoFieldTypeDouble, type);
    EXPECT_EQ(E_POINTER, membership->GetValueType(nullptr));
    EXPECT_EQ(E_POINTER, membership->TestMember(Variant::FromI4(0).get(), nullptr));
    EXPECT_EQ(E_POINTER, membership.query<IRangeDomain>()->get_Min(nullptr));
}

} // namespace
