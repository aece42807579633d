/*
 * Turns what an object answers through COM into strings, byte vectors and bools that a test can
 * compare directly. The value probes ask for IGPValue or IClone and the stream probes go through
 * PersistOf; a missing interface is recorded with a non-fatal EXPECT, so the calling test runs on
 * with an empty answer or E_NOINTERFACE. Yes-or-no answers start as kUnwritten and pass through
 * Answer, which tells a flag left unset from a false one. The saving probes make a new stream for
 * the call, so no bytes carry over between them.
 */
#include "support/ValueProbes.h"

#include "elemfound/GPValue.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/StringArrayObject.h"
#include "toolrunner/GPMessage.h"

namespace kavo::testing {
namespace {

// A yes-or-no answer as a bool; anything but the two VARIANT_BOOL values
// (including an answer never written) fails the test.
bool Answer(VARIANT_BOOL answer)
{
    EXPECT_TRUE(answer == VARIANT_TRUE || answer == VARIANT_FALSE) << "answer " << answer;
    return answer == VARIANT_TRUE;
}

// What a VARIANT_BOOL holds before the object under test writes it.
constexpr VARIANT_BOOL kUnwritten = 7;

// Gives null after recording the failure, so callers test the pointer before they use it.
ComPtr<IPersistStream> PersistOf(IUnknown* object)
{
    auto persist = QueryAs<IPersistStream>(object);
    EXPECT_TRUE(persist) << "no IPersistStream";
    return persist;
}

} // namespace

std::wstring TextOf(IUnknown* value)
{
    BString text;
    auto asValue = QueryAs<IGPValue>(value);
    EXPECT_TRUE(asValue) << "no IGPValue";
    if (asValue) {
        EXPECT_EQ(S_OK, asValue->GetAsText(text.put()));
    }
    return text.str();
}

std::vector<std::wstring> Texts(IStringArray* list)
{
    std::vector<std::wstring> texts;
    LONG count = 0;
    // A failed call leaves count at 0, which skips the loop and gives an empty list.
    EXPECT_EQ(S_OK, list->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString text;
        EXPECT_EQ(S_OK, list->get_Element(i, text.put()));
        texts.push_back(text.str());
    }
    return texts;
}

HRESULT SetText(IUnknown* value, const wchar_t* text, LONG& code)
{
    // Set first, so that -1 stands both after the early return and when no message is handed out.
    code = -1;
    auto asValue = QueryAs<IGPValue>(value);
    EXPECT_TRUE(asValue) << "no IGPValue";
    if (!asValue)
        return E_NOINTERFACE;
    BString input(text);
    ComPtr<IGPMessage> message;
    // The status goes back unchecked, since a refusal may be just what the test is after.
    const HRESULT hr = asValue->SetAsText(input.get(), message.put());
    if (message) {
        EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
    }
    return hr;
}

bool IsEmptyValue(IUnknown* value)
{
    auto asValue = QueryAs<IGPValue>(value);
    EXPECT_TRUE(asValue) << "no IGPValue";
    VARIANT_BOOL empty = kUnwritten;
    if (asValue) {
        EXPECT_EQ(S_OK, asValue->IsEmpty(&empty));
    }
    return Answer(empty);
}

std::string SavedObjectBytes(IUnknown* object)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(S_OK, CreateMemoryStream(stream.put()));
    EXPECT_EQ(S_OK, SaveObject(stream.get(), object));
    STATSTG stat{};
    // The size is asked for before reading, and the position goes back to the start because saving
    // left it behind the last byte written.
    stream->Stat(&stat, 0);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

bool Equal(IUnknown* a, IUnknown* b)
{
    auto first = QueryAs<IClone>(a);
    auto second = QueryAs<IClone>(b);
    EXPECT_TRUE(first && second) << "no IClone";
    VARIANT_BOOL equal = kUnwritten;
    if (first && second) {
        EXPECT_EQ(S_OK, first->IsEqual(second.get(), &equal));
    }
    return Answer(equal);
}

ComPtr<IStream> StreamFor(kavoTerrixVersion document)
{
    auto stream = teststreams::NewStream();
    EXPECT_EQ(S_OK, OxStreamSetDocumentVersion(stream.get(), document));
    return stream;
}

teststreams::Bytes SavedBytes(IUnknown* object)
{
    auto persist = PersistOf(object);
    if (!persist)
        return {};
    auto stream = teststreams::NewStream();
    EXPECT_EQ(S_OK, persist->Save(stream.get(), TRUE));
    return teststreams::AllBytes(stream.get());
}

HRESULT SaveFor(kavoTerrixVersion document, IUnknown* object, teststreams::Bytes& bytes)
{
    // Cleared first, so that bytes of an earlier save do not survive the early return below.
    bytes.clear();
    auto persist = PersistOf(object);
    if (!persist)
        return E_NOINTERFACE;
    auto stream = StreamFor(document);
    const HRESULT hr = persist->Save(stream.get(), TRUE);
    // Taken even when Save failed, so a test can see how much was written before the failure.
    bytes = teststreams::AllBytes(stream.get());
    return hr;
}

HRESULT LoadFrom(IUnknown* object, const teststreams::Bytes& bytes)
{
    auto persist = PersistOf(object);
    if (!persist)
        return E_NOINTERFACE;
    return persist->Load(teststreams::StreamOn(bytes).get());
}

ULONGLONG PositionOf(IStream* stream)
{
    ULARGE_INTEGER position{};
    // Moving by 0 from the current position reports the position and leaves it unchanged.
    EXPECT_EQ(S_OK, stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position));
    return position.QuadPart;
}

std::wstring XmlOf(IUnknown* object, const wchar_t* element)
{
    BString xml;
    EXPECT_EQ(S_OK, XmlSerializeObject(object, element, xml.put()));
    return xml.str();
}

} // namespace kavo::testing
