/*
 * Tests the two values that carry work to a distributed worker and its answer back, both of which
 * keep their items in a property set. Each test sets items through the typed interface and then
 * looks at them from another side: the raw property set, a copy, a saved stream or XML. The
 * fixture registers a small statistics class by CLSID and by XML type name, so that a result
 * holding such an object can be rebuilt from either stored form. A property set that refuses
 * writes takes the place of the real one where setter failures are tested.
 */
#include "framework/GPDistributedWorker.h"

#include "com/PlatformObject.h"
#include "com/com.h"
#include "elemfound/XmlConstants.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "platform/TestStreams.h"
#include "support/ScopedClass.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>

namespace kavo {
namespace {

using namespace kavo::testing;
using Arguments = IGPDistributedWorkerArguments;
using Result = IGPDistributedWorkerResult;

// The same id is answered by GetClassID, registered with the class factory and tied to the XML
// type name. If one of the three differed, a stored statistics object could not be created again
// on loading.
constexpr CLSID kStatisticsClass = MakeGuid("{3721570F-F437-5A56-8A3B-3A26A1A4E2C1}");
constexpr wchar_t kStatisticsXmlType[] = L"StatisticsDouble";

// Statistics that persist and copy themselves: one count.
class StatisticsDouble final
    : public platform::PlatformObject<IStatisticsHistogram, IClone, IPersistStream,
                                      platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize> {
public:
    // The whole state of the object: Clone, IsEqual and both stored forms carry this number and
    // nothing else.
    LONG count = 0;

    // The new object starts with one reference owned by the ComPtr; detach passes that reference
    // to the caller, who must release it. The cast picks the IClone base, since the class has
    // several interface bases.
    HRESULT Clone(IClone** copy) override
    {
        auto made = ComPtr<StatisticsDouble>::attach(new StatisticsDouble);
        made->count = count;
        *copy = static_cast<IClone*>(made.detach());
        return S_OK;
    }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    // An object that does not answer IStatisticsHistogram gives a null pointer and compares
    // unequal, still with S_OK. The downcast holds as long as StatisticsDouble is the one class in
    // these tests that implements the interface.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        auto* theirs = static_cast<StatisticsDouble*>(QueryAs<IStatisticsHistogram>(other).get());
        *equal = theirs && theirs->count == count ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetClassID(CLSID* clsid) override { return *clsid = kStatisticsClass, S_OK; }
    // S_FALSE is the COM answer for "not changed since the last save".
    HRESULT IsDirty() override { return S_FALSE; }
    // Load and Save must agree on the type written: one LONG and nothing around it, so a change to
    // one needs the same change to the other.
    HRESULT Load(IStream* stream) override { return OxStreamRead(stream, count); }
    HRESULT Save(IStream* stream, BOOL) override { return OxStreamWrite(stream, count); }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // Names the type before adding the item. The name and namespace are what lead a reader back to
    // the class registered in the fixture's constructor.
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        data->SetTypeName(BString(kStatisticsXmlType).get());
        data->SetTypeNamespace(BString(c_xml_ns_kavo).get());
        return data->AddInteger(BString(L"Count").get(), count);
    }
    // Reads by position, not by the name "Count", so the count has to stay the first item
    // Serialize adds.
    HRESULT Deserialize(IXMLSerializeData* data) override { return data->ReadInteger(0, &count); }
};

// A property set that takes nothing.
class RefusingPropertySet final : public platform::PlatformObject<IPropertySet> {
public:
    HRESULT get_Count(LONG* count) override { return *count = 0, S_OK; }
    HRESULT GetProperty(BSTR, VARIANT* value) override { return VariantInit(value), S_OK; }
    // Reads succeed and find nothing; writes fail with a code distinct enough for the tests to
    // recognise when a setter hands it on.
    HRESULT SetProperty(BSTR, VARIANT) override { return E_ACCESSDENIED; }
};

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. After a failure the caller goes on with whatever is in the pointer, null at the
// start.
IClassFactory* FactoryOf(HRESULT (*create)(IUnknown*, REFIID, void**))
{
    IClassFactory* made = nullptr;
    EXPECT_EQ(S_OK, CreateFunctionClassFactory(create, &made));
    return made;
}

// The item under the key, as the value's property set holds it.
Variant ItemOf(IUnknown* value, const wchar_t* key)
{
    // The two values expose their set through different Impl interfaces, so arguments are tried
    // first and anything else is taken to be a result. Passing another kind of object breaks the
    // second query.
    ComPtr<IPropertySet> items;
    if (auto arguments = QueryAs<IGPDistributedWorkerArgumentsImpl>(value))
        EXPECT_EQ(S_OK, arguments->get_PropertySet(items.put()));
    else
        EXPECT_EQ(S_OK, QueryAs<IGPDistributedWorkerResultImpl>(value)->get_PropertySet(items.put()));
    Variant item;
    // A key that was never set must also answer S_OK, with an empty variant; the check after Empty
    // relies on this.
    EXPECT_EQ(S_OK, items->GetProperty(BString(key).get(), item.put()));
    return item;
}

class GPDistributedWorkerTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the class factory is in place before the XML name
    // refers to it. The destructor body runs before the members go, which undoes the two in
    // reverse.
    GPDistributedWorkerTest() { EXPECT_EQ(S_OK, RegisterXmlType(kStatisticsXmlType, kStatisticsClass)); }
    ~GPDistributedWorkerTest() override { RevokeXmlType(kStatisticsXmlType); }

    ScopedValueClasses classes_;
    ScopedClass statistics_{kStatisticsClass, FactoryOf(&platform::CreatePlatformObject<StatisticsDouble>)};

    // Leaves the stream standing at its end: with {1, 2, 3} the position is 3. Code that stored or
    // copied it from there without seeking back would find no bytes.
    static ComPtr<IStream> StreamWith(const teststreams::Bytes& bytes)
    {
        auto stream = teststreams::StreamOn(bytes);
        EXPECT_EQ(S_OK, stream->Seek(LARGE_INTEGER{static_cast<LONGLONG>(bytes.size())}, STREAM_SEEK_SET, nullptr));
        return stream;
    }

    // The query takes its own reference, so the object outlives the local pointer. Going through
    // IClone gives one clear path to IUnknown among the several bases.
    static ComPtr<IStatisticsHistogram> Statistics(LONG count)
    {
        auto made = ComPtr<StatisticsDouble>::attach(new StatisticsDouble);
        made->count = count;
        return QueryAs<IStatisticsHistogram>(static_cast<IClone*>(made.get()));
    }

    // A result holding every kind of item.
    static ComPtr<Result> FullResult()
    {
        // One item each of four kinds: a number, a text, a stream and an object. The 17 and the
        // bytes 1 to 4 are looked for again by the copy and load tests.
        auto result = New<GPDistributedWorkerResult, Result>();
        EXPECT_EQ(S_OK, result->put_GridId3(9));
        EXPECT_EQ(S_OK, result->put_UNCPath(BString(L"\\\\server\\share\\part9").get()));
        EXPECT_EQ(S_OK, result->put_Stream(StreamWith({1, 2, 3, 4}).get()));
        EXPECT_EQ(S_OK, result->put_PartialStatsHisto(Statistics(17).get()));
        return result;
    }
};

// Each item's setter, the kind the property set holds it as, and its
// getter's answer.
template <class I>
struct LongItem {
    const wchar_t* key;
    HRESULT (I::*put)(LONG);
    HRESULT (I::*get)(LONG*);
};

// Writes all the numbers before reading any back, each with its own value, so two items sharing a
// key would show up as a wrong number. Value is named by the caller; the interface and the table's
// size are deduced.
template <class Value, class I, std::size_t N>
void CheckLongItems(const LongItem<I> (&items)[N], const wchar_t* textKey, HRESULT (I::*putText)(BSTR),
                    HRESULT (I::*getText)(BSTR*))
{
    auto value = New<Value, I>();
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_EQ(L"placeholder", TextOf(value.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(value.get())->IsDirty());
    // Counts up before each use: the first item gets 101, and with six items the last gets 106.
    LONG number = 100;
    for (const auto& item : items) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(item.key)));
        EXPECT_EQ(S_OK, (value.get()->*item.put)(++number));
        // Looks past the getter into the set. A setter and getter that both used the same wrong
        // key would agree with each other but fail here.
        const Variant held = ItemOf(value.get(), item.key);
        EXPECT_EQ(VT_I4, held.vt());
        EXPECT_EQ(number, held.get().lVal);
    }
    // Starts the same sequence again, so item n is expected to read what the first loop gave it.
    number = 100;
    for (const auto& item : items) {
        LONG read = 0;
        EXPECT_EQ(S_OK, (value.get()->*item.get)(&read));
        EXPECT_EQ(++number, read) << ::testing::PrintToString(std::wstring(item.key));
        EXPECT_EQ(E_POINTER, (value.get()->*item.get)(nullptr));
    }
    EXPECT_FALSE(IsEmptyValue(value.get()));
    // S_OK now means changed, where the new value answered S_FALSE. The display text stays
    // "placeholder" whatever the items hold.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->IsDirty());
    EXPECT_EQ(L"placeholder", TextOf(value.get()));

    EXPECT_EQ(S_OK, (value.get()->*putText)(BString(L"runs/17").get()));
    EXPECT_EQ(VT_BSTR, ItemOf(value.get(), textKey).vt());
    EXPECT_EQ(L"runs/17", TextOf(value.get(), getText));
}

TEST_F(GPDistributedWorkerTest, ItemsLiveInThePropertySetUnderTheirKeys)
{
    const LongItem<Arguments> arguments[] = {
        {L"GridId1", &Arguments::put_GridId1, &Arguments::get_GridId1},
        {L"GridId2", &Arguments::put_GridId2, &Arguments::get_GridId2},
        {L"GridId3", &Arguments::put_GridId3, &Arguments::get_GridId3},
        {L"GridDim1", &Arguments::put_GridDim1, &Arguments::get_GridDim1},
        {L"GridDim2", &Arguments::put_GridDim2, &Arguments::get_GridDim2},
        {L"GridDim3", &Arguments::put_GridDim3, &Arguments::get_GridDim3},
    };
    CheckLongItems<GPDistributedWorkerArguments>(arguments, L"CouchDBName", &Arguments::put_CouchDBName,
                                                 &Arguments::get_CouchDBName);
    const LongItem<Result> result[] = {
        {L"GridId1", &Result::put_GridId1, &Result::get_GridId1},
        {L"GridId2", &Result::put_GridId2, &Result::get_GridId2},
        {L"GridId3", &Result::put_GridId3, &Result::get_GridId3},
    };
    CheckLongItems<GPDistributedWorkerResult>(result, L"UNCPath", &Result::put_UNCPath, &Result::get_UNCPath);
    // CheckLongItems takes a single text item, so the result's second one is checked by itself.
    auto named = New<GPDistributedWorkerResult, Result>();
    ASSERT_EQ(S_OK, named->put_CouchDBDocName(BString(L"doc-1").get()));
    EXPECT_EQ(L"doc-1", TextOf(named.get(), &Result::get_CouchDBDocName));

    // The flag is a 16-bit integer, the worker class its braced text.
    auto value = New<GPDistributedWorkerArguments, Arguments>();
    ASSERT_EQ(S_OK, value->put_TryGetColocatedDataset(VARIANT_TRUE));
    const Variant flag = ItemOf(value.get(), L"TryGetColocatedDataset");
    EXPECT_EQ(VT_I2, flag.vt());
    // VARIANT_TRUE is -1, and it is held as VT_I2 rather than VT_BOOL, so it is read from iVal.
    EXPECT_EQ(-1, flag.get().iVal);
    VARIANT_BOOL tryIt = VARIANT_FALSE;
    EXPECT_EQ(S_OK, value->get_TryGetColocatedDataset(&tryIt));
    EXPECT_EQ(VARIANT_TRUE, tryIt);
    constexpr GUID worker = MakeGuid("{0852D7A4-CB56-4F2D-883F-C3CAEDC0A8B2}");
    ASSERT_EQ(S_OK, value->put_WorkerCLSID(worker));
    EXPECT_EQ(L"{0852D7A4-CB56-4F2D-883F-C3CAEDC0A8B2}", BstrView(ItemOf(value.get(), L"WorkerCLSID").get().bstrVal));
    GUID read = GUID_NULL;
    EXPECT_EQ(S_OK, value->get_WorkerCLSID(&read));
    EXPECT_EQ(worker, read);
    // Items never set read as nothing; a worker class never set does not parse.
    auto unset = New<GPDistributedWorkerArguments, Arguments>();
    // Starts at -1 so that the 0 below proves the getter wrote its answer.
    LONG number = -1;
    EXPECT_EQ(S_OK, unset->get_GridDim2(&number));
    EXPECT_EQ(0, number);
    EXPECT_TRUE(FAILED(unset->get_WorkerCLSID(&read)));

    // Empty discards every item.
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(value.get())->Empty());
    EXPECT_TRUE(IsEmptyValue(value.get()));
    EXPECT_TRUE(ItemOf(value.get(), L"TryGetColocatedDataset").IsEmpty());
}

TEST_F(GPDistributedWorkerTest, StreamIsKeptFromItsStartAndSetterFailuresReachTheCaller)
{
    auto result = New<GPDistributedWorkerResult, Result>();
    auto stream = StreamWith({1, 2, 3});
    ASSERT_EQ(S_OK, result->put_Stream(stream.get()));
    // put_Stream moved the caller's own stream from 3 back to 0. The next check shows that the set
    // holds this very object and not a copy.
    EXPECT_EQ(0u, PositionOf(stream.get()));
    ComPtr<IStream> held;
    ASSERT_EQ(S_OK, result->get_Stream(held.put()));
    EXPECT_TRUE(IsSameObject(held.get(), stream.get()));
    // An item that is no stream is handed out as none.
    ASSERT_EQ(S_OK, result->put_PartialStatsHisto(Statistics(1).get()));
    ComPtr<IStatisticsHistogram> statistics;
    ASSERT_EQ(S_OK, result->get_PartialStatsHisto(statistics.put()));
    EXPECT_TRUE(statistics);

    // Has to come before the failing value is made, because that value gets its property set from
    // this class. The result above already holds a real one.
    ScopedClass refusing(CLSID_PropertySet, FactoryOf(&platform::CreatePlatformObject<RefusingPropertySet>));
    auto failing = New<GPDistributedWorkerArguments, Arguments>();
    EXPECT_EQ(E_ACCESSDENIED, failing->put_GridId1(3));
    EXPECT_EQ(E_ACCESSDENIED, failing->put_CouchDBName(BString(L"db").get()));
    // A refused write must not mark the value as changed or make it count as filled.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(failing.get())->IsDirty());
    EXPECT_TRUE(IsEmptyValue(failing.get()));
}

TEST_F(GPDistributedWorkerTest, CopiesShareNothing)
{
    auto source = FullResult();
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->Clone(copy.put()));
    EXPECT_TRUE(Equal(copy.get(), source.get()));

    auto copied = QueryAs<Result>(copy.get());
    ComPtr<IStream> theirs, ours;
    ASSERT_EQ(S_OK, source->get_Stream(theirs.put()));
    ASSERT_EQ(S_OK, copied->get_Stream(ours.put()));
    EXPECT_FALSE(IsSameObject(theirs.get(), ours.get()));
    EXPECT_EQ((teststreams::Bytes{1, 2, 3, 4}), teststreams::AllBytes(ours.get()));
    // Changing the source's stream leaves the copy as it was, and unequal.
    const BYTE more = 5;
    // Wherever the stream stands, the byte 5 alters it: it either replaces one of 1 to 4 or makes
    // the stream longer.
    ASSERT_EQ(S_OK, theirs->Write(&more, 1, nullptr));
    EXPECT_EQ((teststreams::Bytes{1, 2, 3, 4}), teststreams::AllBytes(ours.get()));
    EXPECT_FALSE(Equal(copy.get(), source.get()));

    auto arguments = New<GPDistributedWorkerArguments, Arguments>();
    // Assigning a result to arguments is refused by kind, and a null source has its own code,
    // E_POINTER.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(arguments.get())->Assign(copy.get()));
    EXPECT_FALSE(Equal(arguments.get(), copy.get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(arguments.get())->Assign(nullptr));
}

TEST_F(GPDistributedWorkerTest, StreamAndXmlFormsKeepEveryItem)
{
    auto source = FullResult();
    const teststreams::Bytes bytes = SavedBytes(source.get());
    // Pins the leading bytes as well as the round trip: a changed layout that save and load still
    // agreed on would pass the checks below but fail here.
    EXPECT_EQ((teststreams::Bytes{1, 0, 1, 0, 0, 0}), teststreams::Bytes(bytes.begin(), bytes.begin() + 6));
    auto loaded = New<GPDistributedWorkerResult, Result>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_TRUE(Equal(loaded.get(), source.get()));
    // Loading fills the items but must leave the value clean, since it then matches its stored
    // form.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());
    ComPtr<IStatisticsHistogram> statistics;
    ASSERT_EQ(S_OK, loaded->get_PartialStatsHisto(statistics.put()));
    ASSERT_TRUE(statistics);
    // The cast is sound because the fixture's factory builds a StatisticsDouble for the stored
    // CLSID; 17 is the count FullResult set.
    EXPECT_EQ(17, static_cast<StatisticsDouble*>(statistics.get())->count);

    teststreams::Bytes newer = bytes;
    // Raises the first byte from 1 to 2 and leaves the rest intact, so the refusal comes from that
    // byte alone.
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPDistributedWorkerResult, Result>().get(), newer));
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPDistributedWorkerArguments, Arguments>().get(), {1, 0, 9, 0}));

    const std::wstring xml = XmlOf(source.get(), L"W");
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:GPDistributedWorkerResult")) << xml;
    auto read = New<GPDistributedWorkerResult, Result>();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(Equal(read.get(), source.get()));

    // Only a property set is read from "Value"; the set stays empty.
    std::wstring foreign = xml;
    // 18 is the length of "typens:PropertySet", 7 for the prefix and 11 for the name. Just the
    // first occurrence is swapped.
    foreign.replace(foreign.find(L"typens:PropertySet"), 18, L"typens:GPString");
    // Reads into a value that was filled a moment ago, so the emptiness checked next shows that a
    // failed read also drops the earlier items.
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(foreign.c_str(), read.get()));
    EXPECT_TRUE(IsEmptyValue(read.get()));

    // A new value says empty and writes no set.
    const std::wstring empty = XmlOf(New<GPDistributedWorkerArguments, Arguments>().get(), L"W");
    EXPECT_EQ(std::wstring::npos, empty.find(L"Value")) << empty;
}

TEST_F(GPDistributedWorkerTest, VersionsTextAndTypes)
{
    auto arguments = New<GPDistributedWorkerArguments, IGPValue>();
    auto result = New<GPDistributedWorkerResult, IGPValue>();
    for (IGPValue* value : {arguments.get(), result.get()}) {
        auto versions = QueryAs<IDocumentVersionSupport>(value);
        // Holds the opposite of the expected answer before each call: true before version 6, and
        // false, left by that call, before version 7.
        VARIANT_BOOL supported = VARIANT_TRUE;
        EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(6, &supported));
        EXPECT_EQ(VARIANT_FALSE, supported);
        EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(7, &supported));
        EXPECT_EQ(VARIANT_TRUE, supported);
        ComPtr<IUnknown> replacement;
        // Having no replacement for version 6 is not an error: the call succeeds and hands out
        // null.
        EXPECT_EQ(S_OK, versions->ConvertToSupportedObject(6, replacement.put()));
        EXPECT_FALSE(replacement);
        EXPECT_FALSE(QueryAs<IGPDescribe>(value));
    }

    ComPtr<IGPMessage> message;
    // The kinds differ here: arguments refuse text with E_NOTIMPL, while a result accepts it,
    // ignores it and stays empty. Both still hand out a message object.
    EXPECT_EQ(E_NOTIMPL, arguments->SetAsText(BString(L"anything").get(), message.put()));
    EXPECT_TRUE(message);
    EXPECT_EQ(S_OK, result->SetAsText(BString(L"anything").get(), message.put()));
    EXPECT_TRUE(message);
    EXPECT_TRUE(IsEmptyValue(result.get()));
    EXPECT_EQ(E_POINTER, result->SetAsText(nullptr, nullptr));

    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, arguments->get_DataType(type.put()));
    EXPECT_EQ(L"GPDistributedWorkerArguemnts", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Distributed Worker Arguments", TextOf(type.get(), &IGPDataType::get_DisplayName));
    ASSERT_EQ(S_OK, result->get_DataType(type.put()));
    EXPECT_EQ(L"GPDistributedWorkerResult", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Distributed Worker Result", TextOf(type.get(), &IGPDataType::get_DisplayName));
    ComPtr<IGPValue> made;
    // The data type has to build the value it describes, so the new object is asked for the result
    // interface.
    ASSERT_EQ(S_OK, type->CreateValue(nullptr, made.put()));
    EXPECT_TRUE(QueryAs<Result>(made.get()));
}

} // namespace
} // namespace kavo
