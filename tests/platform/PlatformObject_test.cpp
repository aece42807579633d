// The base of the platform's own objects: lookup by the interface list,
// aliases, the reference count and deletion through the virtual destructor.
#include "com/PlatformObject.h"

#include "com/activation.h"
#include "com/stream.h"

#include <gtest/gtest.h>

namespace {

struct IFirst : IUnknown {
    static constexpr IID iid = MakeGuid("{ED7077B8-E2D5-5AD1-A2C5-349C5E81B9BD}");
    virtual HRESULT First() = 0;

protected:
    // A protected, non-virtual destructor keeps callers from deleting through the interface
    // pointer, so an object seen as IFirst can only end through Release.
    ~IFirst() = default;
};
struct ISecond : IUnknown {
    static constexpr IID iid = MakeGuid("{6FFC1C4C-FACD-50C4-AB66-C19CB2ECFA61}");
    virtual HRESULT Second() = 0;

protected:
    ~ISecond() = default;
};

// Raised by each Probe that ends. The tests share it, so each sets it to zero before its first
// object.
int g_destroyed = 0;

// Answers IFirst, IPersistStream (and IPersist through it) and ISecond.
class Probe final : public platform::PlatformObject<IFirst, IPersistStream,
                                                    platform::AnswerAs<IPersist, IPersistStream>, ISecond> {
public:
    HRESULT First() override { return S_OK; }
    HRESULT Second() override { return S_FALSE; }
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = GUID_NULL;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

private:
    // Private, so a `delete` on a Probe pointer in a test does not compile. The object ends
    // through the base's virtual destructor, which still reaches this one and counts it.
    ~Probe() override { ++g_destroyed; }
};

TEST(PlatformObjectTest, AnswersItsListAndAliases)
{
    g_destroyed = 0;
    // A new object already holds one reference, so attach takes that one over; adding another
    // would keep the object from ever ending.
    auto probe = ComPtr<Probe>::attach(new Probe);
    IFirst* first = probe.get();

    void* found = nullptr;
    ASSERT_EQ(S_OK, first->QueryInterface(IUnknown::iid, &found));
    // The identity, at the object's start: its fourth slot is the class name.
    EXPECT_EQ(static_cast<void*>(static_cast<IKAVOInternalUnknown*>(probe.get())), found);
    EXPECT_EQ(found, static_cast<void*>(probe.get()));
    EXPECT_STREQ(static_cast<IKAVOInternalUnknown*>(static_cast<IUnknown*>(found))->GetClassNameW(), L"Unknown");
    // Pairs the reference that the successful QueryInterface added.
    static_cast<IUnknown*>(found)->Release();

    const auto second = QueryAs<ISecond>(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(S_FALSE, second->Second());
    const auto persist = QueryAs<IPersist>(first);
    ASSERT_TRUE(persist);
    // The inner cast picks the IPersist that lies inside IPersistStream, the one the alias in
    // Probe's list answers with.
    EXPECT_EQ(static_cast<IPersist*>(static_cast<IPersistStream*>(probe.get())), persist.get());
    EXPECT_TRUE(IsSameObject(second.get(), persist.get()));

    // A non-null start value, so the null found afterwards must have been written by the failing
    // call.
    found = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(IStream::iid, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(E_POINTER, first->QueryInterface(IFirst::iid, nullptr));
}

TEST(PlatformObjectTest, CountsFromOneAndDeletesAtTheLastRelease)
{
    g_destroyed = 0;
    // A raw pointer, so that every count is visible: 1 from new, 2 after AddRef, 1 after the first
    // Release and 0 after the second. From then on neither pointer may be used.
    auto* probe = new Probe;
    IFirst* first = probe;
    EXPECT_EQ(2u, first->AddRef());
    EXPECT_EQ(1u, first->Release());
    EXPECT_EQ(0, g_destroyed);
    EXPECT_EQ(0u, first->Release());
    EXPECT_EQ(1, g_destroyed);
}

TEST(PlatformObjectTest, CreationFunctionRefusesAggregationAndHandsOutTheAskedPart)
{
    g_destroyed = 0;
    ComPtr<ISecond> second;
    ASSERT_EQ(S_OK, platform::CreatePlatformObject<Probe>(nullptr, ISecond::iid, second.put_void()));
    EXPECT_EQ(S_FALSE, second->Second());
    // The caller holds the one reference there is.
    EXPECT_EQ(2u, second->AddRef());
    EXPECT_EQ(1u, second->Release());
    // Drops the only reference, which ends the first object and brings the count to 1.
    second = nullptr;
    EXPECT_EQ(1, g_destroyed);

    void* out = reinterpret_cast<void*>(1);
    // Probe does not list IStream, so the query on the new object fails and its creation reference
    // is given up. That takes g_destroyed from 1 to 2.
    EXPECT_EQ(E_NOINTERFACE, platform::CreatePlatformObject<Probe>(nullptr, IStream::iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(2, g_destroyed); // the refused object is not kept
    const auto outer = ComPtr<Probe>::attach(new Probe);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              platform::CreatePlatformObject<Probe>(static_cast<IFirst*>(outer.get()), IFirst::iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, platform::CreatePlatformObject<Probe>(nullptr, IFirst::iid, nullptr));
}

} // namespace
