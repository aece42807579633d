// The frame the value classes share: identity, document-version and
// replacement bodies, the XML member helpers, escaping, the text-reader and
// stream-version steps.
#include "values/ValueFrame.h"

#include "com/com.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/BString.h"
#include "platform/TestStreams.h"
#include "support/ScopedClass.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPBoolean.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"
#include "values/GPStringHidden.h"
#include "values/XmlMembers.h"
#include "elemfound/IGPDataTypeFactory.h"

#include <gtest/gtest.h>

#include <limits>

namespace kavo {
namespace {

using namespace kavo::testing;

// The object is built with new rather than through class activation, so this helper also works in
// tests that install no value classes.
ComPtr<GPBoolean> NewBoolean(VARIANT_BOOL value)
{
    auto boolean = ComPtr<GPBoolean>::attach(new GPBoolean(nullptr));
    boolean->put_Value(value);
    return boolean;
}

// A new value of class T set from text, through its stream interface.
template <class T>
ComPtr<IPersistStream> NewSetFromText(const wchar_t* text)
{
    // The function's address is taken per class in the dirty-flag test, so the signature has to
    // stay the same for every T. The returned interface holds its own reference, which keeps the
    // object alive once this local pointer is gone.
    auto value = ComPtr<T>::attach(new T(nullptr));
    ComPtr<IGPMessage> message;
    // A failure here is recorded with EXPECT because gtest's ASSERT macros return without a value
    // and so do not compile in a function that returns something. The message is received and
    // dropped.
    EXPECT_EQ(S_OK, static_cast<IGPValue*>(value.get())->SetAsText(BString(text).get(), message.put()));
    return QueryAs<IPersistStream>(static_cast<IGPValue*>(value.get()));
}

ComPtr<IXMLSerializeData> ReaderOf(const wchar_t* xml)
{
    // A failed parse is recorded but does not stop the caller, which then gets whatever the
    // pointer holds.
    ComPtr<IXMLSerializeData> data;
    EXPECT_EQ(S_OK, CreateXmlReader(xml, data.put()));
    return data;
}

// Identity means the same COM object, whichever interface pointer is compared. Two booleans that
// are both true are equal but not identical, and null is identical to nothing.
TEST(ValueFrameTest, IsIdenticalComparesObjectsNotContents)
{
    auto boolean = NewBoolean(VARIANT_TRUE);
    auto clone = static_cast<IClone*>(boolean.get());
    VARIANT_BOOL identical = VARIANT_FALSE;
    // The same object reached through another of its interfaces.
    ASSERT_EQ(S_OK, IsIdenticalObject(static_cast<IGPBoolean*>(boolean.get()), clone, &identical));
    EXPECT_EQ(VARIANT_TRUE, identical);

    auto copy = NewBoolean(VARIANT_TRUE);
    EXPECT_TRUE(Equal(clone, static_cast<IClone*>(copy.get())));
    // The flag still holds VARIANT_TRUE from the check above, so the FALSE expected next has to be
    // written by this call.
    ASSERT_EQ(S_OK, clone->IsIdentical(static_cast<IClone*>(copy.get()), &identical));
    EXPECT_EQ(VARIANT_FALSE, identical);
    ASSERT_EQ(S_OK, clone->IsIdentical(nullptr, &identical));
    EXPECT_EQ(VARIANT_FALSE, identical);
    // A missing answer pointer is refused even though the comparison itself would succeed.
    EXPECT_EQ(E_POINTER, clone->IsIdentical(clone, nullptr));
}

TEST(ValueFrameTest, VersionBodies)
{
    // One row gives the answers of three rules for one version: supported from 370 on, supported
    // from zero on, and supported for anything but zero.
    struct Case {
        kavoTerrixVersion version;
        VARIANT_BOOL from370;
        VARIANT_BOOL fromZero;
        VARIANT_BOOL butZero;
    };
    // The rows sit on both sides of each boundary. Version 369 fails the first rule and passes the
    // other two, and 370 passes all three. Version -1 passes only the last, which tests for
    // difference from zero and not for order.
    const Case cases[] = {
        {std::numeric_limits<LONG>::min(), VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE},
        {-1, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE},
        {0, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE},
        {1, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE},
        {369, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE},
        {370, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE},
        {std::numeric_limits<LONG>::max(), VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE},
    };
    for (const auto& c : cases) {
        // The value 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so a first call
        // that leaves the answer unwritten fails the comparison.
        VARIANT_BOOL answer = 1;
        ASSERT_EQ(S_OK, SupportedFromVersion(370, c.version, &answer));
        EXPECT_EQ(c.from370, answer) << c.version;
        ASSERT_EQ(S_OK, SupportedFromVersionZero(c.version, &answer));
        EXPECT_EQ(c.fromZero, answer) << c.version;
        ASSERT_EQ(S_OK, SupportedExceptVersionZero(c.version, &answer));
        EXPECT_EQ(c.butZero, answer) << c.version;
    }
    // Version 2 would meet the minimum of 2, so the error can come only from the null answer
    // pointer.
    EXPECT_EQ(E_POINTER, SupportedFromVersion(2, 2, nullptr));
}

TEST(ValueFrameTest, ReplacementBodies)
{
    // The replacements are created through their registered classes, so these must be installed
    // for the length of the test. Without them the calls give REGDB_E_CLASSNOTREG, as the next
    // test shows.
    testing::ScopedValueClasses classes;
    auto boolean = NewBoolean(VARIANT_TRUE);

    ComPtr<IUnknown> replacement;
    ASSERT_EQ(S_OK, ReplaceWithText(static_cast<IGPValue*>(boolean.get()), replacement.put()));
    ASSERT_TRUE(QueryAs<IGPString>(replacement.get()));
    EXPECT_EQ(L"true", TextOf(replacement.get()));

    // The text contains a line break, which must come through unchanged.
    ASSERT_EQ(S_OK, ReplaceWithStoredText(L"stored\ntext", replacement.put()));
    EXPECT_EQ(L"stored\ntext", TextOf(replacement.get()));

    ASSERT_EQ(S_OK, ReplaceWithEmptyString(replacement.put()));
    EXPECT_EQ(L"", TextOf(replacement.get()));
    // The empty replacement is more than a string of length zero: it also counts as an empty
    // value.
    EXPECT_TRUE(IsEmptyValue(replacement.get()));

    ASSERT_EQ(S_OK, ReplaceWithStringType(replacement.put()));
    EXPECT_TRUE(QueryAs<IGPStringType>(replacement.get()));

    // The pointer is given an object first, so the null expected below differs from what it held.
    // Replacing with nothing succeeds with null, while a replacement that is not implemented
    // reports E_NOTIMPL.
    replacement = ComPtr<IUnknown>(static_cast<IGPValue*>(boolean.get()));
    ASSERT_EQ(S_OK, ReplaceWithNothing(replacement.put()));
    EXPECT_FALSE(replacement);
    EXPECT_EQ(E_NOTIMPL, ReplacementNotImplemented(replacement.put()));
}

TEST(ValueFrameTest, ReplacementThatCannotBeCreatedIsNullWithTheCreationStatus)
{
    // No value classes installed: GPString cannot be created.
    auto boolean = NewBoolean(VARIANT_TRUE);
    ComPtr<IUnknown> replacement;
    // The boolean was constructed directly and needs no registration, so the failure belongs to
    // the replacement alone, and its status is passed on unchanged.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, ReplaceWithText(static_cast<IGPValue*>(boolean.get()), replacement.put()));
    EXPECT_FALSE(replacement);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, ReplaceWithStringType(replacement.put()));
    EXPECT_FALSE(replacement);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, ReplaceWithEmptyString(replacement.put()));
    EXPECT_FALSE(replacement);
}

// Absent and unreadable children are told apart by status: S_FALSE for a missing child, E_FAIL for
// one whose text does not convert. What happens to the output depends on the type: strings are
// emptied when the child is missing, while flags and numbers keep their earlier value, so callers
// can preset a default.
TEST(ValueFrameTest, XmlReadersOnAbsentAndUnreadableChildren)
{
    auto data = ReaderOf(L"<R><Text>abc</Text><Flag>maybe</Flag><Number>12</Number></R>");

    String text = L"old";
    EXPECT_EQ(S_FALSE, XmlReadString(data.get(), L"Missing", text));
    EXPECT_EQ(L"", text.str());
    EXPECT_EQ(S_OK, XmlReadString(data.get(), L"Text", text));
    EXPECT_EQ(L"abc", text.str());
    BString btext(L"old");
    EXPECT_EQ(S_FALSE, XmlReadBString(data.get(), L"Missing", btext));
    EXPECT_TRUE(btext.empty());

    // The 7 is no VARIANT_BOOL value a reader would produce, so finding it afterwards shows that
    // neither the missing child nor the text "maybe" wrote to the flag.
    VARIANT_BOOL flag = 7;
    EXPECT_EQ(S_FALSE, XmlReadBool(data.get(), L"Missing", flag));
    EXPECT_EQ(7, flag);
    EXPECT_EQ(E_FAIL, XmlReadBool(data.get(), L"Flag", flag));
    EXPECT_EQ(7, flag);
    LONG number = -1;
    EXPECT_EQ(S_OK, XmlReadLong(data.get(), L"Number", number));
    EXPECT_EQ(12, number);
    double real = -1;
    EXPECT_EQ(S_FALSE, XmlReadDouble(data.get(), L"Missing", real));
    EXPECT_EQ(-1, real);
    // The same child text, 12, serves both the integer and the floating-point reader.
    EXPECT_EQ(S_OK, XmlReadDouble(data.get(), L"Number", real));
    EXPECT_EQ(12.0, real);
}

// A round trip: four children of different kinds are written under one root, turned into text and
// read back from a new reader. The classes are installed because reading an object creates a new
// one.
TEST(ValueFrameTest, XmlObjectsThroughTheHelpers)
{
    testing::ScopedValueClasses classes;
    ComPtr<IXMLSerializeData> writer;
    ASSERT_EQ(S_OK, CreateXmlWriter(L"R", writer.put()));
    auto boolean = NewBoolean(VARIANT_TRUE);
    EXPECT_EQ(S_OK, XmlWriteObject(writer.get(), L"Flag", static_cast<IGPValue*>(boolean.get())));
    EXPECT_EQ(S_OK, XmlWriteLongAsDouble(writer.get(), L"Count", -3));
    Variant value = Variant::FromString(L"v");
    EXPECT_EQ(S_OK, XmlWriteVariant(writer.get(), L"Any", std::move(value)));
    // A null string still produces a child. The last check relies on this: reading it gives S_OK
    // and not the S_FALSE of a missing element.
    EXPECT_EQ(S_OK, XmlWriteBString(writer.get(), L"Null", BString()));
    BString xml;
    ASSERT_EQ(S_OK, XmlDataToText(writer.get(), xml.put()));
    auto data = ReaderOf(xml.c_str());

    // The pointer starts with the original boolean, so the checks can tell an untouched pointer
    // from one replaced by a newly read object with the same text.
    ComPtr<IUnknown> object(static_cast<IGPValue*>(boolean.get()));
    EXPECT_EQ(S_FALSE, XmlReadObject(data.get(), L"Missing", L"GPValue", object));
    EXPECT_TRUE(object); // untouched when absent
    EXPECT_EQ(S_OK, XmlReadObject(data.get(), L"Flag", L"GPValue", object));
    ASSERT_TRUE(object);
    EXPECT_FALSE(IsSameObject(object.get(), static_cast<IGPValue*>(boolean.get())));
    EXPECT_EQ(L"true", TextOf(object.get()));
    // A child of a type nobody knows leaves the pointer cleared.
    EXPECT_TRUE(FAILED(XmlReadObject(data.get(), L"Count", L"NoSuchType", object)));
    EXPECT_FALSE(object);

    // The count was written from the integer -3 in floating-point form, so it is read as a double.
    double count = 0;
    EXPECT_EQ(S_OK, XmlReadDouble(data.get(), L"Count", count));
    EXPECT_EQ(-3.0, count);
    LONG index = -1;
    // The variant is read by child index and not by name, so the child has to be found first.
    ASSERT_EQ(S_OK, data->FindElement(BString(L"Any").get(), &index));
    Variant read;
    ASSERT_EQ(S_OK, data->ReadVariant(index, read.put()));
    EXPECT_EQ(L"v", BstrView(read.get().bstrVal));
    String empty;
    EXPECT_EQ(S_OK, XmlReadString(data.get(), L"Null", empty));
}

// Each of the five XML special characters becomes its entity, and other text passes unchanged.
TEST(ValueFrameTest, EscapeXmlText)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* escaped;
    };
    // Text that already looks escaped is escaped again: the ampersand of "&lt;" becomes "&amp;",
    // giving "&amp;lt;". The ampersands that escaping itself adds are not escaped a second time,
    // so "<" gives just "&lt;".
    const Case cases[] = {
        {L"plain text", L"plain text"},
        {L"a&b<", L"a&amp;b&lt;"},
        {L"&lt;", L"&amp;lt;"},
        {L"\"'><&", L"&quot;&apos;&gt;&lt;&amp;"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.escaped, EscapeXmlText(c.text)) << c.text;
    // Null is accepted and gives the same result as empty text.
    EXPECT_EQ(L"", EscapeXmlText(nullptr));
}

TEST(ValueFrameTest, TextMessagesAreHandedOutAndCarryNumberedErrors)
{
    EXPECT_EQ(E_POINTER, NewTextMessage(nullptr));
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, NewTextMessage(message.put()));
    ASSERT_TRUE(message);
    // One call sets both the message type and the number, as the two getters below confirm.
    ASSERT_EQ(S_OK, SetMessageError(message.get(), 828));
    LONG type = 0;
    LONG code = 0;
    message->get_Type(&type);
    message->get_ErrorCode(&code);
    EXPECT_EQ(GPMessageTypeError, type);
    EXPECT_EQ(828, code);
    // A null message gives E_NOINTERFACE, unlike the E_POINTER for a null output above.
    EXPECT_EQ(E_NOINTERFACE, SetMessageError(nullptr, 1));
}

TEST(ValueFrameTest, TextReadersFailWhenNoMessageCanBeMade)
{
    testing::ScopedValueClasses classes;
    // Declared after the value classes, this refusal takes effect over them for the message class
    // and is undone before they are.
    testing::ScopedClass refusing(CLSID_GPMessageObject, testing::ScopedClass::Refusing());
    ComPtr<IGPMessage> message;
    EXPECT_EQ(E_FAIL, NewTextMessage(message.put()));
    EXPECT_FALSE(message);

    auto boolean = NewBoolean(VARIANT_TRUE);
    // The text is a valid boolean, so only the missing message makes the call fail. The message
    // must therefore be obtained before the value is changed, or the old "true" would be lost.
    EXPECT_EQ(E_FAIL, static_cast<IGPValue*>(boolean.get())->SetAsText(BString(L"false").get(), message.put()));
    EXPECT_EQ(L"true", TextOf(static_cast<IGPValue*>(boolean.get())));
    auto string = ComPtr<GPString>::attach(new GPString(nullptr));
    string->put_Value(BString(L"kept").get());
    EXPECT_EQ(E_FAIL, static_cast<IGPValue*>(string.get())->SetAsText(BString(L"other").get(), message.put()));
    EXPECT_EQ(L"kept", TextOf(static_cast<IGPValue*>(string.get())));
    EXPECT_FALSE(message);
}

TEST(ValueFrameTest, StreamVersionAboveTheNewestIsRefusedBeforeAnythingElse)
{
    // The first two bytes are the version in little-endian order, here 2, which is above the
    // newest allowed version of 1. The two bytes after it must stay unread, so the position ends
    // at 2, and the output keeps its -5.
    auto stream = teststreams::StreamOn({0x02, 0x00, 0x01, 0x00});
    SHORT version = -5;
    EXPECT_EQ(E_FAIL, ReadStreamVersion(stream.get(), 1, version));
    EXPECT_EQ(-5, version);
    EXPECT_EQ(2u, PositionOf(stream.get()));

    // Read as a signed 16-bit number these bytes are -1, which is below 1 and yet must be refused.
    // The next stream holds just half a version.
    EXPECT_EQ(E_FAIL, ReadStreamVersion(teststreams::StreamOn({0xFF, 0xFF}).get(), 1, version));
    EXPECT_EQ(E_FAIL, ReadStreamVersion(teststreams::StreamOn({0x01}).get(), 1, version));
    EXPECT_EQ(S_OK, ReadStreamVersion(teststreams::StreamOn({0x00, 0x00}).get(), 1, version));
    EXPECT_EQ(0, version);
    auto full = teststreams::NewBareStream();
    // One byte of room cannot take the two-byte version.
    full->capacity_ = 1;
    EXPECT_EQ(E_FAIL, WriteStreamVersion(full.get(), 1));
}

// A load or save that fails after the base's part leaves the value marked
// changed; only a whole load, or a whole save asked to, leaves it clean.
TEST(ValueFrameTest, FailedLoadOrSaveLeavesTheValueDirty)
{
    struct Case {
        const char* name;
        // A pointer to a factory lets one loop run the same steps over values of different
        // classes.
        ComPtr<IPersistStream> (*make)(const wchar_t* text);
        const wchar_t* text;
    };
    const Case cases[] = {
        {"GPBoolean", &NewSetFromText<GPBoolean>, L"true"},
        {"GPString", &NewSetFromText<GPString>, L"abc"},
        {"GPStringHidden", &NewSetFromText<GPStringHidden>, L"abc"},
        {"GPDouble", &NewSetFromText<GPDouble>, L"2"},
        {"GPLong", &NewSetFromText<GPLong>, L"7"},
    };
    // The class's 16-bit version, then the base's version and empty flag.
    constexpr std::size_t kThroughBasePart = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = c.make(c.text);
        ASSERT_TRUE(value);
        // Setting the text has marked the value changed, which is the starting state the checks
        // below depend on.
        ASSERT_EQ(S_OK, value->IsDirty());

        auto full = teststreams::NewBareStream();
        // Six bytes hold the class's two-byte version and four bytes from the base, so the save
        // fails at the first byte of the class's own data. Asking for the mark to be cleared must
        // have no effect then.
        full->capacity_ = kThroughBasePart;
        EXPECT_EQ(E_FAIL, value->Save(full.get(), TRUE));
        EXPECT_EQ(kThroughBasePart, full->data_.size()); // the base's part was written
        EXPECT_EQ(S_OK, value->IsDirty());

        auto stream = teststreams::NewStream();
        // Saving without asking for the mark to be cleared leaves it set; the second save asks and
        // clears it. The bytes of the first are reused for the loads.
        ASSERT_EQ(S_OK, value->Save(stream.get(), FALSE));
        EXPECT_EQ(S_OK, value->IsDirty());
        ASSERT_EQ(S_OK, value->Save(teststreams::NewStream().get(), TRUE));
        EXPECT_EQ(S_FALSE, value->IsDirty());
        const teststreams::Bytes bytes = teststreams::AllBytes(stream.get());
        // This must hold before the copy below, which takes the first six bytes, and it shows that
        // the class stores something after the base's part.
        ASSERT_GT(bytes.size(), kThroughBasePart);

        // The new value is already marked changed. The cut-off load must leave that mark, and a
        // whole load into the same object must then clear it.
        auto loaded = c.make(c.text);
        const teststreams::Bytes truncated(bytes.begin(), bytes.begin() + kThroughBasePart);
        EXPECT_EQ(E_FAIL, loaded->Load(teststreams::StreamOn(truncated).get()));
        EXPECT_EQ(S_OK, loaded->IsDirty());
        EXPECT_EQ(S_OK, loaded->Load(teststreams::StreamOn(bytes).get()));
        EXPECT_EQ(S_FALSE, loaded->IsDirty());
    }
}

TEST(ValueFrameTest, FillDescriptorTakesTheSharedFields)
{
    GPDataTypeDescriptor descriptor;
    // The kind supplies the registered name and the shorter display name separately, as in
    // "GPBoolean" and "Boolean".
    FillDescriptor(descriptor, kGPBooleanTypeKind);
    EXPECT_EQ(L"GPBoolean", descriptor.name);
    EXPECT_EQ(L"Boolean", descriptor.displayName);
    EXPECT_EQ(c_kavoDataTypeHelpfile, descriptor.helpFile);
    EXPECT_EQ(CLSID_GPDataTypeFactory, descriptor.factoryClass);
    EXPECT_EQ(0, descriptor.helpContext);
    EXPECT_EQ(L"", descriptor.metadataFile);
}

} // namespace
} // namespace kavo
