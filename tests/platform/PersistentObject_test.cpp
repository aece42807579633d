// The persistence base: the class identifier (also the object's identity's
// answer), each IsDirty and GetSizeMax answer, and the stream version read
// that refuses versions it does not know and cut-off streams.
#include "oxbase/PersistentObject.h"

#include "TestStreams.h"

#include "com/PlatformObject.h"
#include "oxbase/StreamHelpers.h"

#include <gtest/gtest.h>

namespace {

using platform::DirtyAnswer;
using platform::SizeAnswer;
using teststreams::Bytes;

constexpr CLSID kFixedClass = MakeGuid("{3B7E9A14-6C2D-4F58-9E01-7A4D2C8B5F60}");
constexpr CLSID kGivenClass = MakeGuid("{3B7E9A14-6C2D-4F58-9E01-7A4D2C8B5F61}");
constexpr SHORT kNewest = 2;

using SampleBase = platform::PlatformObject<IPersistStream, platform::AnswerAs<IPersist, IPersistStream>>;

// A stream form of one number after the version; only its own Load and Save.
template <class Identity, DirtyAnswer Dirty, SizeAnswer Size>
class Sample final : public platform::PersistentObject<SampleBase, Identity, Dirty, Size> {
    using Base = platform::PersistentObject<SampleBase, Identity, Dirty, Size>;

public:
    Sample() = default;
    // A member of a class template is compiled only when used, so the fixed-class samples need no
    // base constructor that takes an identifier.
    explicit Sample(REFCLSID classId) : Base(classId) {}

    void Set(LONG number)
    {
        number_ = number;
        // The untaken branch is discarded at compile time, so the kinds that track nothing need
        // not have a dirty_. The this-> is required because the base depends on the template
        // arguments.
        if constexpr (Dirty == DirtyAnswer::Tracked)
            this->dirty_ = true;
    }

    HRESULT Load(IStream* stream) override
    {
        SHORT version = 0;
        LONG number = 0;
        // Both values are read into locals and stored only once the two reads have succeeded, so a
        // failed load leaves the object and its mark as they were.
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kNewest));
        RETURN_IF_FAILED(OxStreamRead(stream, number));
        number_ = number;
        if constexpr (Dirty == DirtyAnswer::Tracked)
            this->dirty_ = false;
        return S_OK;
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_FAILED(OxStreamWrite(stream, kNewest));
        RETURN_IF_FAILED(OxStreamWrite(stream, number_));
        if constexpr (Dirty == DirtyAnswer::Tracked) {
            // Reached only after both writes succeeded; a failed save therefore keeps the mark.
            if (clearDirty)
                this->dirty_ = false;
        }
        return S_OK;
    }

private:
    ~Sample() override = default;

    LONG number_ = 0;
};

using AlwaysSample = Sample<platform::FixedClass<kFixedClass>, DirtyAnswer::Always, SizeAnswer::None>;
using NeverSample = Sample<platform::FixedClass<kFixedClass>, DirtyAnswer::Never, SizeAnswer::NotImplemented>;
using TrackedSample = Sample<platform::FixedClass<kFixedClass>, DirtyAnswer::Tracked, SizeAnswer::Measured>;
using GivenSample = Sample<platform::GivenClass, DirtyAnswer::Tracked, SizeAnswer::Measured>;

// The returned pointer takes a reference of its own before the local one lets go of the first.
template <class Object>
ComPtr<IPersistStream> Make()
{
    auto object = ComPtr<Object>::attach(new Object);
    return ComPtr<IPersistStream>(object.get());
}
// This kind gets its identifier at construction, so the general form does not fit. The
// specialisation has to be declared before the case table takes its address.
template <>
ComPtr<IPersistStream> Make<GivenSample>()
{
    auto object = ComPtr<GivenSample>::attach(new GivenSample(kGivenClass));
    return ComPtr<IPersistStream>(object.get());
}

// The cast needs Object to be the type the case's make built; each row below names the same type
// for both.
template <class Object>
void Change(IPersistStream* object)
{
    static_cast<Object*>(object)->Set(7);
}

struct AnswerCase {
    const char* name;
    ComPtr<IPersistStream> (*make)();
    void (*change)(IPersistStream*);
    CLSID clsid;
    // IsDirty when new, once changed, after a Save that keeps the mark and
    // after one that clears it.
    HRESULT fresh, changed, keptBySave, clearedBySave;
    HRESULT sizeStatus;
    ULONGLONG size;
};

// A measured size is what Save writes: 2 bytes of version and 4 of number, 6 in all.
// SizeAnswer::None succeeds with 0, while NotImplemented fails and still writes 0.
const AnswerCase kAnswerCases[] = {
    {"always", &Make<AlwaysSample>, &Change<AlwaysSample>, kFixedClass, S_OK, S_OK, S_OK, S_OK, S_OK, 0},
    {"never", &Make<NeverSample>, &Change<NeverSample>, kFixedClass, S_FALSE, S_FALSE, S_FALSE, S_FALSE,
     E_NOTIMPL, 0},
    {"tracked", &Make<TrackedSample>, &Change<TrackedSample>, kFixedClass, S_FALSE, S_OK, S_OK, S_FALSE, S_OK,
     sizeof(SHORT) + sizeof(LONG)},
    {"given class", &Make<GivenSample>, &Change<GivenSample>, kGivenClass, S_FALSE, S_OK, S_OK, S_FALSE, S_OK,
     sizeof(SHORT) + sizeof(LONG)},
};

TEST(PersistentObjectTest, AnswersTheClassTheMarkAndTheSize)
{
    for (const AnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.name);
        ComPtr<IPersistStream> object = c.make();

        CLSID clsid = GUID_NULL;
        EXPECT_EQ(S_OK, object->GetClassID(&clsid));
        EXPECT_EQ(c.clsid, clsid);
        EXPECT_EQ(E_POINTER, object->GetClassID(nullptr));
        // The object's identity answers the same class.
        ComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, object->QueryInterface(IUnknown::iid, identity.put_void()));
        // Cleared again, or the first answer would still be there and the second check would prove
        // nothing.
        clsid = GUID_NULL;
        EXPECT_EQ(S_OK, static_cast<IKAVOInternalUnknown*>(identity.get())->GetClassID(&clsid));
        EXPECT_EQ(c.clsid, clsid);

        EXPECT_EQ(c.fresh, object->IsDirty());
        c.change(object.get());
        EXPECT_EQ(c.changed, object->IsDirty());

        ULARGE_INTEGER size{};
        // No row expects 99, so each one, the E_NOTIMPL row included, shows that the size was
        // written.
        size.QuadPart = 99;
        EXPECT_EQ(c.sizeStatus, object->GetSizeMax(&size));
        EXPECT_EQ(c.size, size.QuadPart);
        EXPECT_EQ(E_POINTER, object->GetSizeMax(nullptr));
        // Measuring leaves the mark alone.
        EXPECT_EQ(c.changed, object->IsDirty());

        auto stream = teststreams::NewStream();
        // The keeping save comes first, since once the mark is gone it could no longer be told
        // from a clearing one. Both forms go onto the same stream, whose bytes are not looked at
        // here.
        ASSERT_EQ(S_OK, object->Save(stream.get(), FALSE));
        EXPECT_EQ(c.keptBySave, object->IsDirty());
        ASSERT_EQ(S_OK, object->Save(stream.get(), TRUE));
        EXPECT_EQ(c.clearedBySave, object->IsDirty());
    }
}

TEST(PersistentObjectTest, ReadsTheVersionItKnowsAndRefusesTheRest)
{
    // The bytes are a little-endian SHORT: FF 7F is 32767 and FF FF is -1. Versions from oldest to
    // kNewest, both included, are accepted, so 0 passes only in the row where oldest is 0.
    struct Case {
        const char* name;
        Bytes bytes;
        SHORT oldest;
        HRESULT status;
        SHORT version; // what the read leaves (9 when it leaves it alone)
    } const cases[] = {
        {"newest", {0x02, 0x00}, 1, S_OK, 2},
        {"older", {0x01, 0x00}, 1, S_OK, 1},
        {"newer than known", {0x03, 0x00}, 1, E_FAIL, 9},
        {"far newer", {0xFF, 0x7F}, 1, E_FAIL, 9},
        {"below the oldest", {0x00, 0x00}, 1, E_FAIL, 9},
        {"zero where zero is known", {0x00, 0x00}, 0, S_OK, 0},
        {"negative", {0xFF, 0xFF}, 0, E_FAIL, 9},
        {"cut off", {0x02}, 1, E_FAIL, 9},
        {"empty", {}, 1, E_FAIL, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = teststreams::StreamOn(c.bytes);
        // 9 is above kNewest and in none of the streams, so finding it afterwards means that the
        // read stored nothing.
        SHORT version = 9;
        EXPECT_EQ(c.status, platform::ReadStreamVersion(stream.get(), version, kNewest, c.oldest));
        EXPECT_EQ(c.version, version);
    }
}

} // namespace
