/*
 * Checks a property set, a list of named variant values, through the interfaces it answers:
 * IPropertySet for the items, IClone for copying and comparing, IPersistStream and the XML
 * functions for storing. Small helpers create sets, write and read items and compare two sets;
 * FullSet supplies the mixed contents that most tests start from. The storing test writes such a
 * set, reads it into another and compares the two, so it rests on IsEqual looking at contents.
 * PlainProbe is the object that can be neither copied nor stored, and so marks where sharing and
 * failure begin.
 */
#include "oxbase/PropertySet.h"

#include "com/PlatformObject.h"
#include "com/com.h"
#include "elemfound/WexData.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An object with no persistence and no copy of its own.
struct IPlainProbe : IUnknown {
    static constexpr IID iid = MakeGuid("{549321D1-4FD4-5525-9C24-C2F7A05010D1}");

protected:
    ~IPlainProbe() = default;
};
class PlainProbe final : public platform::PlatformObject<IPlainProbe> {};

// The helpers use EXPECT, not ASSERT, because a fatal gtest check returns without a value and
// cannot stand in a function that returns one.
ComPtr<IPropertySet> NewSet()
{
    ComPtr<IPropertySet> set;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, set));
    return set;
}

void Set(IPropertySet* set, const wchar_t* key, const Variant& value)
{
    EXPECT_EQ(S_OK, set->SetProperty(BString(key).get(), value.get()));
}

// A missing key passes here too: GetProperty answers S_OK and leaves the value empty.
Variant Get(IPropertySet* set, const wchar_t* key)
{
    Variant value;
    EXPECT_EQ(S_OK, set->GetProperty(BString(key).get(), value.put()));
    return value;
}

// Fills the VARIANT by hand, so it must add the reference the value holds. Callers pass
// temporaries whose own reference ends with the statement. The object must not be null.
Variant ObjectValue(IUnknown* object)
{
    Variant value;
    value.get().vt = VT_UNKNOWN;
    value.get().punkVal = object;
    object->AddRef();
    return value;
}

// Compares with VARIANT_FALSE instead of true, since VARIANT_TRUE is -1.
bool Equal(IPropertySet* a, IPropertySet* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal != VARIANT_FALSE;
}

ComPtr<IWexData> NewData(const wchar_t* name)
{
    ComPtr<IWexData> data;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_WexData, data));
    EXPECT_EQ(S_OK, data->put_Name(BString(name).get()));
    return data;
}

// A set with one item of every stored kind.
ComPtr<IPropertySet> FullSet()
{
    // The choices matter for storing: the name holds characters that XML must escape, 0.25 has an
    // exact binary form and so can come back equal, and "Nothing" is an item whose value is empty.
    auto set = NewSet();
    Set(set.get(), L"Count", Variant::FromI4(7));
    Set(set.get(), L"Flag", Variant::FromI2(-1));
    Set(set.get(), L"Name", Variant::FromString(L"a <b> & c"));
    Set(set.get(), L"Ratio", Variant::FromR8(0.25));
    Set(set.get(), L"Nothing", Variant());
    Set(set.get(), L"Data", ObjectValue(NewData(L"part").get()));
    Set(set.get(), L"Bytes", ObjectValue(teststreams::StreamOn({9, 8, 7}).get()));
    return set;
}

TEST(PropertySetTest, KeysAreFoundWithoutRegardToCase)
{
    auto set = NewSet();
    Set(set.get(), L"GridId1", Variant::FromI4(3));
    // The key differs only in case, so this overwrites the first item: the count stays 1 and the
    // value goes from 3 to 5.
    Set(set.get(), L"GRIDID1", Variant::FromI4(5));
    LONG count = 0;
    ASSERT_EQ(S_OK, set->get_Count(&count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(5, Get(set.get(), L"gridid1").get().lVal);
    EXPECT_TRUE(Get(set.get(), L"GridId2").IsEmpty());
    EXPECT_EQ(E_INVALIDARG, set->SetProperty(nullptr, Variant::FromI4(1).get()));
    EXPECT_EQ(E_INVALIDARG, set->SetProperty(BString(L"").get(), Variant::FromI4(1).get()));
    EXPECT_EQ(E_POINTER, set->GetProperty(BString(L"GridId1").get(), nullptr));
}

TEST(PropertySetTest, TextPropertyGivesOnlyTexts)
{
    const auto set = FullSet();
    EXPECT_EQ(L"a <b> & c", TextProperty(set.get(), L"NAME"));
    EXPECT_EQ(L"", TextProperty(set.get(), L"Count")) << "a number is no text";
    EXPECT_EQ(L"", TextProperty(set.get(), L"Missing"));
    // A null set is allowed and reads as empty text.
    EXPECT_EQ(L"", TextProperty(nullptr, L"Name"));
}

TEST(PropertySetTest, CloneCopiesStreamsAndCopyableObjectsAndSharesTheRest)
{
    auto set = FullSet();
    auto plain = ComPtr<IUnknown>::attach(static_cast<IPlainProbe*>(new PlainProbe));
    Set(set.get(), L"Plain", ObjectValue(plain.get()));

    ComPtr<IClone> cloned;
    ASSERT_EQ(S_OK, QueryAs<IClone>(set.get())->Clone(cloned.put()));
    auto copy = QueryAs<IPropertySet>(cloned.get());
    EXPECT_TRUE(Equal(copy.get(), set.get()));
    // These two are new objects in the copy, although the sets compared equal just before; so
    // IsEqual goes by what the objects hold, not by their pointers.
    for (const wchar_t* key : {L"Data", L"Bytes"})
        EXPECT_FALSE(IsSameObject(Get(copy.get(), key).get().punkVal, Get(set.get(), key).get().punkVal)) << key;
    EXPECT_TRUE(IsSameObject(Get(copy.get(), L"Plain").get().punkVal, plain.get()));

    // Equal means the same keys with equal values, in any order and case.
    auto other = NewSet();
    Set(other.get(), L"b", Variant::FromI4(2));
    Set(other.get(), L"a", Variant::FromString(L"x"));
    auto same = NewSet();
    Set(same.get(), L"A", Variant::FromString(L"x"));
    Set(same.get(), L"B", Variant::FromI4(2));
    EXPECT_TRUE(Equal(other.get(), same.get()));
    // The number is still 2 but its type is now VT_I2 instead of VT_I4, and that alone makes the
    // sets differ.
    Set(same.get(), L"B", Variant::FromI2(2));
    EXPECT_FALSE(Equal(other.get(), same.get()));
    // The source does support IClone but is no property set, so Assign has to look at the kind of
    // object it is given.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(set.get())->Assign(QueryAs<IClone>(NewData(L"x").get()).get()));
}

TEST(PropertySetTest, StoredFormsKeepEveryItem)
{
    auto set = FullSet();
    auto stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(set.get())->Save(stream.get(), TRUE));
    const teststreams::Bytes bytes = teststreams::AllBytes(stream.get());
    auto loaded = NewSet();
    // An item the stored set lacks. Load must drop it, or the comparison below would fail.
    Set(loaded.get(), L"Old", Variant::FromI4(1));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(loaded.get())->Load(teststreams::StreamOn(bytes).get()));
    EXPECT_TRUE(Equal(loaded.get(), set.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    ULARGE_INTEGER size{};
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(set.get())->GetSizeMax(&size));
    // The size announced is the exact number of bytes that Save wrote, not merely an upper bound.
    EXPECT_EQ(bytes.size(), size.QuadPart);

    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(set.get(), L"Set", xml.put()));
    ComPtr<IPropertySet> read;
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"PropertySet", IPropertySet::iid, read.put_void()));
    EXPECT_TRUE(Equal(read.get(), set.get()));

    // A stream that names a key twice holds no property set.
    const teststreams::Bytes doubled = {
        1, 0, 2, 0, 0, 0,                          // version, two items
        1, 0, 0, 0, 'K', 0, 0, 0, 3, 0, 1, 0, 0, 0, // "K": a value, VT_I4 1
        1, 0, 0, 0, 'k', 0, 0, 0, 3, 0, 2, 0, 0, 0, // "k": a value, VT_I4 2
    };
    // "K" and "k" are one key when case is ignored. The load fails as a whole, and the set still
    // equals the earlier contents, so nothing may be replaced before the entire stream has been
    // accepted.
    EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(loaded.get())->Load(teststreams::StreamOn(doubled).get()));
    EXPECT_TRUE(Equal(loaded.get(), set.get()));

    // An object that cannot be stored fails the save.
    Set(set.get(), L"Plain", ObjectValue(ComPtr<IUnknown>::attach(static_cast<IPlainProbe*>(new PlainProbe)).get()));
    // One item without persistence is enough to fail the whole save, in the stream and in XML
    // alike, though the other items could be stored.
    EXPECT_TRUE(FAILED(QueryAs<IPersistStream>(set.get())->Save(teststreams::NewStream().get(), TRUE)));
    EXPECT_TRUE(FAILED(XmlSerializeObject(set.get(), L"Set", xml.put())));
}

} // namespace
