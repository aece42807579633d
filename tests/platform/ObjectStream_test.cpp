/*
 * Checks how SaveObject, LoadObject and ObjectLoader put objects on a stream as a class identifier
 * followed by the object's own bytes, and how they read them back. The fixture registers a create
 * function for three classes, and Persisted stands behind all three, choosing its behaviour by the
 * identifier it was built with. Constructions go into one shared counter that SetUp clears, which
 * lets a test tell a load refused before creation from one refused after it. A stream that was
 * just written has to be rewound before it is read.
 */
#include "oxbase/ObjectStream.h"

#include "oxbase/StreamHelpers.h"
#include "platform/TestStreams.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace teststreams;

namespace {

constexpr CLSID kCounterClass = MakeGuid("{0CD8300B-B969-57BA-B89D-0FD0991693A5}");
constexpr CLSID kNestClass = MakeGuid("{C71D6BAC-0517-5689-9C0B-52F8C78DA105}");
constexpr CLSID kUnregisteredClass = MakeGuid("{2689E3BF-1281-5025-9FD8-7AC00818A67C}");
constexpr CLSID kNoPersistClass = MakeGuid("{271C870C-70AA-5F24-9D5D-419F48E964BE}");

// Counts constructions and never goes down between resets, so it includes objects the tests build
// through NewObject as well as those a load has created.
std::atomic<int> g_created{0};

// A persistable object: one 32-bit value; the nest kind holds one inner
// object in the object form instead.
class Persisted final : public platform::PlatformObject<IPersistStream, platform::AnswerAs<IPersist, IPersistStream>> {
public:
    explicit Persisted(const CLSID& clsid) : clsid_(clsid) { ++g_created; }

    LONG value_ = 0;
    ComPtr<IUnknown> inner_;

    // The no-persist kind answers IUnknown alone.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && clsid_ == kNoPersistClass && riid != IUnknown::iid) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = clsid_;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* stream) override
    {
        // The nest kind calls back into LoadObject, so every further level in the stream adds a
        // level of recursion. NestingIsBounded relies on this.
        if (clsid_ == kNestClass)
            return LoadObject(stream, IUnknown::iid, inner_.put_void());
        return OxStreamRead(stream, value_);
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        if (clsid_ == kNestClass)
            return SaveObject(stream, inner_.get());
        return OxStreamWrite(stream, value_);
    }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

private:
    ~Persisted() override = default;
    CLSID clsid_;
};

// The identifier is a template argument, which gives each class a plain function with no state to
// register. It has to name a constant with static storage.
template <const CLSID& Clsid>
HRESULT Create(IUnknown* outer, REFIID riid, void** ppv)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // attach takes over the new object's first reference. If QueryInterface refuses riid, that
    // reference is the last one and the object goes away on return.
    ComPtr<Persisted> object = ComPtr<Persisted>::attach(new Persisted(Clsid));
    return object->QueryInterface(riid, ppv);
}

class ObjectStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        Install(kCounterClass, &Create<kCounterClass>);
        Install(kNestClass, &Create<kNestClass>);
        Install(kNoPersistClass, &Create<kNoPersistClass>);
        g_created = 0;
    }
    void TearDown() override
    {
        for (const CLSID& clsid : {kCounterClass, kNestClass, kNoPersistClass})
            CoRevokePlatformClass(clsid);
    }
    static void Install(const CLSID& clsid, PlatformCreateFn create)
    {
        ASSERT_EQ(CoRegisterPlatformFunction(clsid, create), S_OK);
    }
    static ComPtr<IPersistStream> NewObject(const CLSID& clsid, LONG value)
    {
        auto* object = new Persisted(clsid);
        object->value_ = value;
        return ComPtr<IPersistStream>::attach(object);
    }
    // The object form of an object of the counter class holding value.
    static Bytes CounterForm(LONG value)
    {
        // Written field by field, not with SaveObject, so that the expected bytes do not depend on
        // the function under test. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        ComPtr<IStream> stream = NewStream();
        EXPECT_EQ(OxStreamWrite(stream.get(), kCounterClass), S_OK);
        EXPECT_EQ(OxStreamWrite(stream.get(), value), S_OK);
        return AllBytes(stream.get());
    }
};

TEST_F(ObjectStream, NullObjectIsTheNullIdentifierAlone)
{
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(SaveObject(stream.get(), nullptr), S_OK);
    EXPECT_EQ(AllBytes(stream.get()), Bytes(16, 0));

    Rewind(stream.get());
    // Starts out holding an object, so the empty pointer after the load shows that a null
    // identifier clears what was there.
    ComPtr<IUnknown> read = ComPtr<IUnknown>(NewObject(kCounterClass, 1).get());
    EXPECT_EQ(LoadObject(stream.get(), read), S_OK);
    EXPECT_FALSE(read);
    EXPECT_EQ(g_created, 1); // only the placeholder above
}

TEST_F(ObjectStream, SaveWritesTheIdentifierThenTheObjectsOwnForm)
{
    ComPtr<IStream> stream = NewStream();
    ASSERT_EQ(SaveObject(stream.get(), NewObject(kCounterClass, 0x0A0B0C0D).get()), S_OK);
    EXPECT_EQ(AllBytes(stream.get()), CounterForm(0x0A0B0C0D));
    EXPECT_EQ(AllBytes(stream.get()).size(), 20u);

    Rewind(stream.get());
    ComPtr<IPersistStream> read;
    ASSERT_EQ(LoadObject(stream.get(), read), S_OK);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<Persisted*>(read.get())->value_, 0x0A0B0C0D);
}

TEST_F(ObjectStream, AcceptedClassesOnly)
{
    constexpr CLSID accepted[] = {kNestClass};
    ComPtr<IStream> stream = StreamOn(CounterForm(5));
    ComPtr<IUnknown> read;
    EXPECT_EQ(LoadObject(stream.get(), accepted, read), E_ACCESSDENIED);
    EXPECT_FALSE(read);
    EXPECT_EQ(g_created, 0); // nothing was created

    Rewind(stream.get());
    EXPECT_EQ(LoadObject(stream.get(), {kNestClass, kCounterClass}, read), S_OK);
    EXPECT_TRUE(read);

    ComPtr<IStream> none = StreamOn(Bytes(16, 0));
    // The null identifier passes although the list does not name it, and it clears the object left
    // in read by the load before.
    EXPECT_EQ(LoadObject(none.get(), accepted, read), S_OK);
    EXPECT_FALSE(read);
}

TEST_F(ObjectStream, Failures)
{
    ComPtr<IUnknown> read;
    // Too short for an identifier, and an object whose own part is cut off.
    Bytes cut = CounterForm(1);
    // Leaves 19 bytes: a whole identifier and 3 of the value's 4.
    cut.pop_back();
    for (const Bytes& bytes : {Bytes(10, 0), cut}) {
        ComPtr<IStream> stream = StreamOn(bytes);
        EXPECT_EQ(LoadObject(stream.get(), read), E_FAIL);
        EXPECT_FALSE(read);
    }

    ComPtr<IStream> unknown = NewStream();
    ASSERT_EQ(OxStreamWrite(unknown.get(), kUnregisteredClass), S_OK);
    Rewind(unknown.get());
    EXPECT_TRUE(FAILED(LoadObject(unknown.get(), read)));

    ComPtr<IStream> noPersist = NewStream();
    ASSERT_EQ(OxStreamWrite(noPersist.get(), kNoPersistClass), S_OK);
    Rewind(noPersist.get());
    EXPECT_EQ(LoadObject(noPersist.get(), read), E_NOINTERFACE);
    // NewObject hands out its pointer without QueryInterface, so the refusal can only come when
    // SaveObject asks the object for a persistence interface.
    EXPECT_EQ(SaveObject(noPersist.get(), NewObject(kNoPersistClass, 0).get()), E_NOINTERFACE);

    EXPECT_EQ(LoadObject(nullptr, read), E_POINTER);
    EXPECT_EQ(SaveObject(nullptr, nullptr), E_POINTER);
}

TEST_F(ObjectStream, AnObjectOfAnotherKindIsReleasedUnread)
{
    ComPtr<IStream> stream = StreamOn(CounterForm(7));
    // Any non-null start value will do; it lets the test see that the failed load wrote null.
    void* read = &read;
    EXPECT_EQ(LoadObject(stream.get(), ISequentialStream::iid, &read), E_NOINTERFACE);
    EXPECT_EQ(read, nullptr);
    // The object was made before its interface was found wanting, unlike the refusal in
    // AcceptedClassesOnly.
    EXPECT_EQ(g_created, 1);
    // Only the identifier was read: the object's own part is still there.
    ULARGE_INTEGER position{};
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 16u);
}

TEST_F(ObjectStream, NestingIsBounded)
{
    // Writes depth nest identifiers and a closing null identifier as the innermost object. A depth
    // of 20 gives 21 identifiers, 336 bytes.
    auto nested = [](int depth) {
        ComPtr<IStream> stream = NewStream();
        for (int i = 0; i < depth; ++i)
            EXPECT_EQ(OxStreamWrite(stream.get(), kNestClass), S_OK);
        EXPECT_EQ(OxStreamWrite(stream.get(), GUID_NULL), S_OK);
        Rewind(stream.get());
        return stream;
    };
    ComPtr<IUnknown> read;
    ComPtr<IStream> shallow = nested(20);
    EXPECT_EQ(LoadObject(shallow.get(), read), S_OK);
    EXPECT_TRUE(read);
    ComPtr<IStream> deep = nested(100000);
    // Unbounded, this load would recurse 100000 levels deep. The two depths pin only that the
    // limit lies between them; the failure also has to drop the object held from the shallow load.
    EXPECT_EQ(LoadObject(deep.get(), read), E_FAIL);
    EXPECT_FALSE(read);
}

// A class object that counts how often it is asked for and made to create.
class CountingFactory final : public platform::PlatformObject<IClassFactory> {
public:
    int asked_ = 0;
    int made_ = 0;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Counts every query, including any made while the factory is being registered, hence the
        // difference taken in the test.
        ++asked_;
        return PlatformObject::QueryInterface(riid, ppv);
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        ++made_;
        return Create<kCounterClass>(outer, riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~CountingFactory() override = default;
};

// A run of objects reads as LoadObject reads each, the class object of
// each class asked for once; a class that cannot be made fails the object
// that names it as LoadObject fails it.
TEST_F(ObjectStream, LoaderReadsARunAskingEachClassOnce)
{
    const ComPtr<CountingFactory> factory = ComPtr<CountingFactory>::attach(new CountingFactory);
    ASSERT_EQ(CoRegisterPlatformClass(kCounterClass, factory.get()), S_OK);
    ComPtr<IStream> stream = NewStream();
    for (const LONG value : {1, 2, 3}) {
        ASSERT_EQ(SaveObject(stream.get(), NewObject(kCounterClass, value).get()), S_OK);
        ASSERT_EQ(SaveObject(stream.get(), nullptr), S_OK);
    }
    ASSERT_EQ(OxStreamWrite(stream.get(), kUnregisteredClass), S_OK);
    Rewind(stream.get());
    const int askedBefore = factory->asked_;

    // One loader has to serve the whole run, since what it keeps between calls is what saves
    // asking again.
    ObjectLoader loader;
    for (const LONG value : {1, 2, 3}) {
        ComPtr<IPersistStream> read;
        ASSERT_EQ(loader.Load(stream.get(), read), S_OK);
        ASSERT_TRUE(read);
        EXPECT_EQ(static_cast<Persisted*>(read.get())->value_, value);
        ASSERT_EQ(loader.Load(stream.get(), read), S_OK);
        EXPECT_FALSE(read);
    }
    EXPECT_EQ(factory->made_, 3);
    EXPECT_EQ(factory->asked_ - askedBefore, 1);

    ComPtr<IUnknown> failed;
    ComPtr<IStream> alone = NewStream();
    ASSERT_EQ(OxStreamWrite(alone.get(), kUnregisteredClass), S_OK);
    Rewind(alone.get());
    // The code for an unregistered class is taken from LoadObject rather than spelled out, so the
    // test pins only that the two agree.
    const HRESULT expected = LoadObject(alone.get(), failed);
    EXPECT_TRUE(FAILED(expected));
    EXPECT_EQ(loader.Load(stream.get(), failed), expected);
    EXPECT_FALSE(failed);
    EXPECT_EQ(loader.Load(nullptr, failed), E_POINTER);
}

} // namespace
