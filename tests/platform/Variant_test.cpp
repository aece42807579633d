/*
 * Exercises the Variant class, which owns a VARIANT: its binary stream form, moves and copies of
 * ownership, equality and type conversion. Values are written to a memory stream, compared byte by
 * byte, then read back into a variant of another type and compared with the original. Failed reads
 * and failed conversions must leave the old value in place. The conversion test changes the
 * default locale and has to set it back at its end.
 */
#include "oxbase/Variant.h"

#include "com/locale.h"
#include "oxbase/BString.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace teststreams;

namespace {

// Fills the payload through its widest integer member, so one helper serves the types without a
// factory function of their own. Narrower types see the low bytes: Raw(VT_I1, 0xFF) holds -1.
VARIANT Raw(VARTYPE vt, ULONGLONG bits)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.ullVal = bits;
    return v;
}

TEST(Variant, StreamFormIsTypeThenLittleEndianValue)
{
    struct Case {
        Variant value;
        Bytes bytes;
    };
    // Two bytes of type come first, low byte first, then the value in its own width. Currency
    // counts ten-thousandths, so 15000 is 1.5 and is stored as 0x3A98, bytes 98 3A. A text has a
    // four-byte count of characters, not bytes, before its UTF-16 units: "ab" gives 2 and then
    // four bytes. Empty and null have no value part.
    const Case cases[] = {
        {Variant(), {0x00, 0x00}},
        {Variant::Null(), {0x01, 0x00}},
        {Variant::FromI2(-2), {0x02, 0x00, 0xFE, 0xFF}},
        {Variant::FromI4(0x01020304), {0x03, 0x00, 0x04, 0x03, 0x02, 0x01}},
        {Variant::FromR4(1.0f), {0x04, 0x00, 0x00, 0x00, 0x80, 0x3F}},
        {Variant::FromR8(1.0), {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {Variant(Raw(VT_CY, 15000)), {0x06, 0x00, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
        {Variant::FromDate(2.0), {0x07, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        {Variant::FromString(L"ab"), {0x08, 0x00, 0x02, 0, 0, 0, 0x61, 0x00, 0x62, 0x00}},
        {Variant::FromError(E_FAIL), {0x0A, 0x00, 0x05, 0x40, 0x00, 0x80}},
        {Variant::FromBool(true), {0x0B, 0x00, 0xFF, 0xFF}},
        {Variant(Raw(VT_I1, 0xFF)), {0x10, 0x00, 0xFF}},
        {Variant::FromUI1(7), {0x11, 0x00, 0x07}},
        {Variant(Raw(VT_UI2, 0x1234)), {0x12, 0x00, 0x34, 0x12}},
        {Variant::FromUI4(0xA0B0C0D0u), {0x13, 0x00, 0xD0, 0xC0, 0xB0, 0xA0}},
        {Variant::FromI8(-2), {0x14, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Variant(Raw(VT_UI8, 0x0102030405060708ull)), {0x15, 0x00, 8, 7, 6, 5, 4, 3, 2, 1}},
        {Variant(Raw(VT_INT, 5)), {0x16, 0x00, 5, 0, 0, 0}},
        {Variant(Raw(VT_UINT, 6)), {0x17, 0x00, 6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ComPtr<IStream> stream = NewStream();
        ASSERT_EQ(c.value.Write(stream.get()), S_OK) << c.value.vt();
        EXPECT_EQ(AllBytes(stream.get()), c.bytes) << c.value.vt();

        Rewind(stream.get());
        // Starts as another value, so a read that reports success but stores nothing fails the
        // comparison.
        Variant read = Variant::FromI4(99);
        ASSERT_EQ(read.Read(stream.get()), S_OK) << c.value.vt();
        EXPECT_TRUE(read == c.value) << c.value.vt();
    }
}

TEST(Variant, TypesWithoutAFormFailAndWriteNothing)
{
    VARIANT decimal = Raw(VT_DECIMAL, 0);
    VARIANT array = Raw(VT_ARRAY | VT_I4, 0);
    LONG target = 0;
    VARIANT byref = Raw(VT_BYREF | VT_I4, 0);
    byref.byref = &target;
    for (VARIANT raw : {decimal, array, byref}) {
        ComPtr<IStream> stream = NewStream();
        // Attached instead of copied, as VariantCopy refuses an array type; detach below takes the
        // value out again before v is destroyed.
        Variant v = Variant::attach(&raw);
        EXPECT_EQ(v.Write(stream.get()), DISP_E_BADVARTYPE);
        EXPECT_TRUE(AllBytes(stream.get()).empty());
        VARIANT back;
        v.detach(&back); // not ours to clear
    }
}

TEST(Variant, ReadFailuresLeaveTheValue)
{
    const Bytes unknownType = {0x0E, 0x00, 0, 0, 0, 0};   // VT_DECIMAL
    const Bytes shortValue = {0x05, 0x00, 0, 0, 0};        // VT_R8 with 3 bytes
    // The count promises five characters but one follows.
    const Bytes shortText = {0x08, 0x00, 0x05, 0, 0, 0, 0x61, 0x00};
    const Bytes noType = {0x03};
    for (const Bytes& bytes : {unknownType, shortValue, shortText, noType}) {
        ComPtr<IStream> stream = StreamOn(bytes);
        Variant v = Variant::FromString(L"kept");
        EXPECT_TRUE(FAILED(v.Read(stream.get())));
        // The read has to be complete before the old value is given up; a type accepted ahead of
        // its missing payload must not show.
        EXPECT_TRUE(v == Variant::FromString(L"kept"));
    }
}

TEST(Variant, OwnershipMovesByAttachAndDetach)
{
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = VT_BSTR;
    raw.bstrVal = SysAllocString(L"text");
    Variant v = Variant::attach(&raw);
    // Attach empties the source, so the text has one owner and is freed once.
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(v.vt(), VT_BSTR);

    Variant copy = v;
    EXPECT_NE(copy.get().bstrVal, v.get().bstrVal);
    EXPECT_TRUE(copy == v);

    // Left uninitialised on purpose of the call: detach must overwrite it without clearing it
    // first, since its tag is random. The same holds for the target of CopyTo below.
    VARIANT out;
    v.detach(&out);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(BstrView(out.bstrVal), L"text");
    VariantClear(&out);

    VARIANT deep;
    ASSERT_EQ(copy.CopyTo(&deep), S_OK);
    EXPECT_NE(deep.bstrVal, copy.get().bstrVal);
    VariantClear(&deep);
    EXPECT_EQ(copy.CopyTo(nullptr), E_POINTER);
}

TEST(Variant, Equality)
{
    // Unlike the == of plain doubles, two NaNs count as equal here, so a stored NaN equals its
    // copy. The zeros of either sign are equal too, which rules out a plain comparison of bits.
    EXPECT_TRUE(Variant::FromR8(std::nan("")) == Variant::FromR8(std::nan("")));
    EXPECT_TRUE(Variant::FromR8(0.0) == Variant::FromR8(-0.0));
    // The type is part of the value: 1 in 32 bits is not 1 in 64 bits.
    EXPECT_FALSE(Variant::FromI4(1) == Variant::FromI8(1));
    EXPECT_FALSE(Variant::FromString(L"a") == Variant::FromString(L"A"));
    EXPECT_TRUE(Variant::FromString(L"") == Variant::FromBSTR(nullptr));
}

TEST(Variant, ChangeTypeUsesTheUserLocaleUnlessInvariant)
{
    // This locale writes a decimal comma, so 2.5 turns into "2,5" unless the invariant form is
    // asked for.
    SetUserDefaultLocaleForTests(0x0407);
    Variant v = Variant::FromR8(2.5);
    Variant text;
    EXPECT_EQ(v.ChangeTypeTo(text, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(text.get().bstrVal), L"2,5");
    EXPECT_EQ(v.ChangeTypeTo(text, VT_BSTR, true), S_OK);
    EXPECT_EQ(BstrView(text.get().bstrVal), L"2.5");

    Variant bad = Variant::FromString(L"zwei");
    // An in-place conversion that fails must keep both the old type and the old text.
    EXPECT_EQ(bad.ChangeType(VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.vt(), VT_BSTR); // unchanged
    Variant good = Variant::FromString(L"2,5");
    EXPECT_EQ(good.ChangeType(VT_R8), S_OK);
    EXPECT_EQ(good.get().dblVal, 2.5);
    // The setting outlives the test. The checks above are EXPECTs, which do not return early, so a
    // failed one still gets here.
    SetUserDefaultLocaleForTests(0);
}

} // namespace
