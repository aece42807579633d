// The envelope value: its text reader, the held envelope object, its face
// as an extent, copies and both persisted forms.
#include "values/GPEnvelope.h"

#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace kavo::testing;
using kavo::GPEnvelope;
using Box = std::array<double, 4>;

// The sides come back as XMin, YMin, XMax, YMax, the same order PutCoords takes, so a Box can be
// compared with the coordinates that were put.
Box CoordsOf(IGPEnvelope* value)
{
    Box box{};
    EXPECT_EQ(S_OK, value->get_XMin(&box[0]));
    EXPECT_EQ(S_OK, value->get_YMin(&box[1]));
    EXPECT_EQ(S_OK, value->get_XMax(&box[2]));
    EXPECT_EQ(S_OK, value->get_YMax(&box[3]));
    return box;
}

class GPEnvelopeTest : public ::testing::Test {
protected:
    ScopedValueClasses classes_;
};

TEST_F(GPEnvelopeTest, TextsOfFourNumbers)
{
    struct Case {
        const wchar_t* text;
        LONG code;
        const wchar_t* printed; // after a value of 9 9 9 9
    };
    // Four leading numbers are enough: a fifth token is ignored, so 1 2 3 4 5 prints 1 2 3 4.
    // Three numbers or four words give message code 829.
    const Case cases[] = {
        {L"0 0 100 50", 0, L"0 0 100 50"},
        {L"1 2 3 4 5", 0, L"1 2 3 4"},
        {L"1 2 3", 829, L"9 9 9 9"}, // refused: the value stays
        {L"a b c d", 829, L"9 9 9 9"},
        {L"", 0, L""},               // the empty text empties
    };
    for (const Case& c : cases) {
        auto value = New<GPEnvelope, IGPEnvelope>();
        // Starting from 9 9 9 9 tells a refused text from an emptying one: the former still prints
        // 9 9 9 9, the latter nothing.
        ASSERT_EQ(S_OK, value->PutCoords(9, 9, 9, 9));
        LONG code = -1;
        // SetText returns S_OK for refused texts too; the refusal shows in the code, which starts
        // at -1 so that an unwritten code cannot pass for 0.
        EXPECT_EQ(S_OK, SetText(value.get(), c.text, code)) << c.text;
        EXPECT_EQ(c.code, code) << c.text;
        EXPECT_EQ(c.printed, TextOf(value.get())) << c.text;
    }
    EXPECT_TRUE(IsEmptyValue(New<GPEnvelope, IGPValue>().get()));
    EXPECT_EQ(L"", TextOf(New<GPEnvelope, IGPValue>().get()));
}

TEST_F(GPEnvelopeTest, TheHeldEnvelopeIsHandedOutItselfAndCopiesHoldTheirOwn)
{
    auto value = New<GPEnvelope, IGPEnvelope>();
    ASSERT_EQ(S_OK, value->PutCoords(0, 0, 10, 10));
    ComPtr<IEnvelope> held;
    ASSERT_EQ(S_OK, value->get_Envelope(held.put()));
    // The change goes through the pointer handed out, not through the value, and must still show
    // in the value because both share one envelope.
    ASSERT_EQ(S_OK, held->put_XMax(20));
    EXPECT_EQ((Box{0, 0, 20, 10}), CoordsOf(value.get()));

    auto copy = New<GPEnvelope, IGPEnvelope>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(value.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), value.get()));
    // Changing the source after the copy proves that Assign did not share the envelope: the copy
    // keeps XMin 0 while the source now has -5.
    ASSERT_EQ(S_OK, value->put_XMin(-5));
    EXPECT_EQ((Box{0, 0, 20, 10}), CoordsOf(copy.get()));
    EXPECT_FALSE(Equal(copy.get(), value.get()));

    ASSERT_EQ(S_OK, value->putref_Envelope(nullptr));
    EXPECT_TRUE(IsEmptyValue(value.get()));
}

TEST_F(GPEnvelopeTest, AsAnExtentItIsAlwaysKindThree)
{
    auto value = New<GPEnvelope, IGPExtent>();
    LONG kind = -1;
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(S_OK, value->GetExtent(&kind, envelope.put()));
    EXPECT_EQ(3, kind);
    EXPECT_TRUE(envelope); // the held one, empty as it is

    // The default kind leaves it empty; an envelope becomes a copy held.
    EXPECT_EQ(S_OK, value->SetExtent(0, nullptr, nullptr));
    EXPECT_TRUE(IsEmptyValue(value.get()));
    ComPtr<IEnvelope> given;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, given));
    ASSERT_EQ(S_OK, given->PutCoords(1, 2, 3, 4));
    Variant holder;
    holder.get().vt = VT_UNKNOWN;
    holder.get().punkVal = given.get();
    // The variant holds a reference of its own beside the one in given, so it needs this AddRef.
    given->AddRef();
    ASSERT_EQ(S_OK, value->SetExtent(3, &holder.get(), nullptr));
    EXPECT_EQ((Box{1, 2, 3, 4}), CoordsOf(QueryAs<IGPEnvelope>(value.get()).get()));
    ASSERT_EQ(S_OK, value->GetExtent(&kind, envelope.put()));
    // SetExtent must hold a copy, so that a later change to the caller's envelope does not reach
    // the value.
    EXPECT_NE(given.get(), envelope.get());
}

TEST_F(GPEnvelopeTest, StoredFormsReadBackAndTakeOnlyTheEnvelopeClass)
{
    auto value = New<GPEnvelope, IGPEnvelope>();
    ASSERT_EQ(S_OK, value->PutCoords(-1.5, 2, 3, 4.25));
    auto bytes = SavedBytes(value.get());
    auto loaded = New<GPEnvelope, IGPEnvelope>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(Equal(value.get(), loaded.get()));

    const std::wstring xml = XmlOf(value.get(), L"Value");
    auto read = New<GPEnvelope, IGPEnvelope>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ((Box{-1.5, 2, 3, 4.25}), CoordsOf(read.get()));

    // The envelope's class identifier follows the base part; another class
    // there is refused before anything is made.
    const std::size_t classAt = 2 + 4;
    // classAt is 6, after two version bytes and four of the base part. Inverting one byte there
    // names another class; the second XOR with 0xFF restores it, so the version is the one thing
    // wrong in the last load.
    bytes[classAt] ^= 0xFF;
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), bytes));
    bytes[classAt] ^= 0xFF;
    bytes[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), bytes));
}

} // namespace
