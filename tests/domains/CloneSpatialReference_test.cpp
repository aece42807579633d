/*
 * Checks how a spatial reference is copied through the IClone interface of its source, and which
 * code comes back when a step of that fails. The doubles share a stub for the unused operations;
 * one takes the outcome of its Clone as a constructor argument, the other offers no IClone at all.
 * The tests reach the function through CopyOf, which takes ownership of the result, so a copy is
 * released even when an expectation fails. A null source counts as success without a copy.
 */
#include "domains/CloneSpatialReference.h"

#include "elemfound/Clone.h"
#include "server/Unknown.h"

#include <gtest/gtest.h>

namespace {

// The spatial reference operations the doubles below do not use.
struct SpatialReferenceStub : ISpatialReference {
    // Every operation refuses, so a copy that depended on reading or setting precision or domains
    // would not succeed with these doubles.
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT HasXYPrecision(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT HasZPrecision(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT HasMPrecision(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT SetXYOriginAndScale(double, double, double) override { return E_NOTIMPL; }
    HRESULT SetZOriginAndScale(double, double) override { return E_NOTIMPL; }
    HRESULT SetMOriginAndScale(double, double) override { return E_NOTIMPL; }
    HRESULT GetXYOriginAndScale(double*, double*, double*) override { return E_NOTIMPL; }
    HRESULT GetZOriginAndScale(double*, double*) override { return E_NOTIMPL; }
    HRESULT GetMOriginAndScale(double*, double*) override { return E_NOTIMPL; }
    HRESULT GetXYDomain(double*, double*, double*, double*) override { return E_NOTIMPL; }
    HRESULT SetXYDomain(double, double, double, double) override { return E_NOTIMPL; }
    HRESULT GetZDomain(double*, double*) override { return E_NOTIMPL; }
    HRESULT SetZDomain(double, double) override { return E_NOTIMPL; }
    HRESULT GetMDomain(double*, double*) override { return E_NOTIMPL; }
    HRESULT SetMDomain(double, double) override { return E_NOTIMPL; }

protected:
    // Protected and not virtual, so nothing can be deleted through the stub; the reference count
    // of the final class ends its life.
    ~SpatialReferenceStub() = default;
};

// A spatial reference whose Clone answers as the test says.
class SpatialReferenceDouble final : public kavo::Unknown, public SpatialReferenceStub, public IClone {
    KAVO_INTERFACES(SpatialReferenceDouble, ISpatialReference, IClone)

public:
    // Nothing is success with a null result, and CopyWithoutReference is success with an object
    // that does not offer ISpatialReference.
    enum class CloneGives { Copy, Failure, Nothing, CopyWithoutReference };
    explicit SpatialReferenceDouble(CloneGives gives) : Unknown(nullptr), gives_(gives) {}

    HRESULT Clone(IClone** copy) override
    {
        *copy = nullptr;
        switch (gives_) {
        case CloneGives::Failure:
            return E_ACCESSDENIED;
        case CloneGives::Nothing:
            return S_OK;
        case CloneGives::CopyWithoutReference:
            *copy = new CloneOnly();
            return S_OK;
        case CloneGives::Copy:
            *copy = new SpatialReferenceDouble(CloneGives::Copy);
            return S_OK;
        }
        // Reached only by a value outside the enumeration, since each enumerator returns from the
        // switch.
        return E_UNEXPECTED;
    }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    HRESULT IsEqual(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    // A copy that is no spatial reference.
    class CloneOnly final : public kavo::Unknown, public IClone {
        // ISpatialReference is left out of the list, so asking the copy for it fails even though
        // Clone succeeded.
        KAVO_INTERFACES(CloneOnly, IClone)

    public:
        CloneOnly() : Unknown(nullptr) {}
        HRESULT Clone(IClone**) override { return E_NOTIMPL; }
        HRESULT Assign(IClone*) override { return E_NOTIMPL; }
        HRESULT IsEqual(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

    private:
        ~CloneOnly() override = default;
    };

    ~SpatialReferenceDouble() override = default;
    CloneGives gives_;
};

// A spatial reference that cannot be copied.
class UncopyableReference final : public kavo::Unknown, public SpatialReferenceStub {
    // Without IClone in this list the copy fails at its first step, before any Clone can run.
    KAVO_INTERFACES(UncopyableReference, ISpatialReference)

public:
    UncopyableReference() : Unknown(nullptr) {}

private:
    ~UncopyableReference() override = default;
};

using Gives = SpatialReferenceDouble::CloneGives;

HRESULT CopyOf(ISpatialReference* source, ComPtr<ISpatialReference>& copy)
{
    // A non-null marker, so a function that fails without clearing its result cannot pass for one
    // that returned null.
    ISpatialReference* out = reinterpret_cast<ISpatialReference*>(0x1);
    const HRESULT hr = kavo::CloneSpatialReference(source, &out);
    // Attaching takes over the reference the function handed out without adding another, so it is
    // released once.
    copy = ComPtr<ISpatialReference>::attach(out);
    return hr;
}

TEST(CloneSpatialReferenceTest, CopiesThroughClone)
{
    auto source = ComPtr<ISpatialReference>::attach(new SpatialReferenceDouble(Gives::Copy));
    ComPtr<ISpatialReference> copy;
    ASSERT_EQ(S_OK, CopyOf(source.get(), copy));
    ASSERT_TRUE(copy);
    // Handing back the source itself would also give a non-null result, so identity is compared.
    EXPECT_FALSE(IsSameObject(copy.get(), source.get()));
}

struct FailureCase {
    Gives gives;
    HRESULT expected;
};

TEST(CloneSpatialReferenceTest, ReportsEachWayACopyFails)
{
    // A failure code from Clone is passed on as it is, success with a null copy becomes E_FAIL,
    // and a copy of the wrong kind gives E_NOINTERFACE.
    const FailureCase cases[] = {
        {Gives::Failure, E_ACCESSDENIED},
        {Gives::Nothing, E_FAIL},
        {Gives::CopyWithoutReference, E_NOINTERFACE},
    };
    for (const FailureCase& c : cases) {
        auto source = ComPtr<ISpatialReference>::attach(new SpatialReferenceDouble(c.gives));
        ComPtr<ISpatialReference> copy;
        EXPECT_EQ(c.expected, CopyOf(source.get(), copy));
        EXPECT_FALSE(copy);
    }
    auto uncopyable = ComPtr<ISpatialReference>::attach(new UncopyableReference());
    ComPtr<ISpatialReference> copy;
    // The same code as for a copy of the wrong kind, but here it is the source that lacks the
    // interface.
    EXPECT_EQ(E_NOINTERFACE, CopyOf(uncopyable.get(), copy));
    EXPECT_FALSE(copy);
}

TEST(CloneSpatialReferenceTest, NoSourceGivesNoCopy)
{
    ComPtr<ISpatialReference> copy;
    EXPECT_EQ(S_OK, CopyOf(nullptr, copy));
    EXPECT_FALSE(copy);
    // Called directly because CopyOf always supplies a place for the result. The missing pointer
    // is reported even though a null source alone would be S_OK.
    EXPECT_EQ(E_POINTER, kavo::CloneSpatialReference(nullptr, nullptr));
}

} // namespace
