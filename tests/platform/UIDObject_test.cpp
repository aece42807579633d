/*
 * Checks the object that holds an identifier together with a sub type. The identifier goes in
 * either as a GUID through the class info interface or as text through the value property, and
 * each way must be readable or comparable through the other. Comparison takes in both parts, and
 * null pointers, malformed text and values of another type are refused with their own error codes.
 */
#include "oxbase/UID.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"

#include <gtest/gtest.h>

namespace {

// The same identifier is spelled out as text in the tests, so the binary and the text form are
// checked against each other.
constexpr GUID kSample = MakeGuid("{E41CFD44-5741-4F2B-8ACE-1A49E146D329}");

ComPtr<IUID> NewUID()
{
    ComPtr<IUID> uid;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_UID, uid));
    return uid;
}

TEST(UIDObjectTest, HoldsTheIdentifierItIsGiven)
{
    auto uid = NewUID();
    ASSERT_TRUE(uid);
    auto info = uid.query<IGPClassInfo>();
    ASSERT_TRUE(info);
    ASSERT_EQ(S_OK, info->SetGUID(&kSample, 3));
    GUID held = GUID_NULL;
    LONG subType = 0;
    ASSERT_EQ(S_OK, info->GetGUID(&held, &subType));
    EXPECT_EQ(kSample, held);
    EXPECT_EQ(3, subType);
    Variant text;
    ASSERT_EQ(S_OK, uid->get_Value(text.put()));
    ASSERT_EQ(VT_BSTR, text.vt());
    // The text has braces and upper-case digits, and the sub type 3 does not appear in it.
    EXPECT_STREQ(L"{E41CFD44-5741-4F2B-8ACE-1A49E146D329}", text.get().bstrVal);
    EXPECT_EQ(E_POINTER, info->SetGUID(nullptr, 0));
    EXPECT_EQ(E_POINTER, info->GetGUID(nullptr, nullptr));
}

TEST(UIDObjectTest, TakesItsValueFromTextAndCompares)
{
    auto first = NewUID();
    auto second = NewUID();
    ASSERT_EQ(S_OK, first->put_Value(Variant::FromString(L"{E41CFD44-5741-4F2B-8ACE-1A49E146D329}").get()));
    // Given in binary with sub type 0. It equals the first object, which was set from text alone,
    // so a text value leaves a new object's sub type at 0.
    ASSERT_EQ(S_OK, second.query<IGPClassInfo>()->SetGUID(&kSample, 0));
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_EQ(S_OK, first->Compare(second.get(), &equal));
    EXPECT_EQ(VARIANT_TRUE, equal);
    // The identifiers are still the same; the sub type alone makes the two unequal.
    second->put_SubType(1);
    ASSERT_EQ(S_OK, first->Compare(second.get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);

    EXPECT_EQ(E_INVALIDARG, first->put_Value(Variant::FromString(L"not an identifier").get()));
    // A number is refused by its type and not converted to text first.
    EXPECT_EQ(E_INVALIDARG, first->put_Value(Variant::FromI4(7).get()));
    EXPECT_EQ(E_POINTER, first->Compare(nullptr, &equal));
    ASSERT_EQ(S_OK, first->Generate());
    ASSERT_EQ(S_OK, first->Compare(second.get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
}

} // namespace
