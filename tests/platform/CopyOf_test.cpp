/*
 * Checks how CopyOf turns a source object into a copy under each CopyPolicy. The doubles stand for
 * the ways copying can go: a Clone that works, fails, succeeds with nothing, or yields an object
 * without the wanted interface, and a source with no IClone at all. SourceOf builds the double for
 * a table row, and the test runs both forms of CopyOf on it, comparing the result code and whether
 * the copy is null, new or the source itself.
 */
#include "oxbase/CloneHelpers.h"

#include "geometry/ISpatialReference.h"
#include "server/Unknown.h"

#include <gtest/gtest.h>

namespace {

// The spatial reference operations the doubles below do not use.
struct SpatialReferenceStub : ISpatialReference {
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
    // Protected and not virtual: a double cannot be deleted through a pointer to this stub, which
    // would skip the derived destructor.
    ~SpatialReferenceStub() = default;
};

// A spatial reference whose Clone answers as the test says.
class SpatialReferenceDouble final : public kavo::Unknown, public SpatialReferenceStub, public IClone {
    KAVO_INTERFACES(SpatialReferenceDouble, ISpatialReference, IClone)

public:
    // Copy gives a fresh double, Failure an error code, Nothing success with a null pointer, and
    // CopyWithoutReference an object that has IClone but not ISpatialReference.
    enum class CloneGives { Copy, Failure, Nothing, CopyWithoutReference };
    explicit SpatialReferenceDouble(CloneGives gives) : Unknown(nullptr), gives_(gives) {}

    HRESULT Clone(IClone** copy) override
    {
        *copy = nullptr;
        // The result was set to null above, so the Failure and Nothing branches hand back null
        // without doing anything further.
        switch (gives_) {
        case CloneGives::Failure:
            return E_ACCESSDENIED;
        // Success with no object. CopyOf must not pass this S_OK on; the table expects E_FAIL.
        case CloneGives::Nothing:
            return S_OK;
        case CloneGives::CopyWithoutReference:
            *copy = new CloneOnly();
            return S_OK;
        case CloneGives::Copy:
            *copy = new SpatialReferenceDouble(CloneGives::Copy);
            return S_OK;
        }
        // Reached just for a value outside the enumeration; each named case returns inside the
        // switch.
        return E_UNEXPECTED;
    }
    HRESULT Assign(IClone*) override { return E_NOTIMPL; }
    HRESULT IsEqual(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

private:
    // A copy that is no spatial reference.
    class CloneOnly final : public kavo::Unknown, public IClone {
        KAVO_INTERFACES(CloneOnly, IClone)

    public:
        CloneOnly() : Unknown(nullptr) {}
        HRESULT Clone(IClone**) override { return E_NOTIMPL; }
        HRESULT Assign(IClone*) override { return E_NOTIMPL; }
        HRESULT IsEqual(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT IsIdentical(IClone*, VARIANT_BOOL*) override { return E_NOTIMPL; }

    private:
        // The private destructor keeps test code from deleting the object or placing it on the
        // stack, so its life is left to reference counting.
        ~CloneOnly() override = default;
    };

    ~SpatialReferenceDouble() override = default;
    CloneGives gives_;
};

// A spatial reference that cannot be copied.
class UncopyableReference final : public kavo::Unknown, public SpatialReferenceStub {
    // IClone is left out of the interface list, so a query for it finds nothing. This is what sets
    // the class apart from a double whose Clone fails.
    KAVO_INTERFACES(UncopyableReference, ISpatialReference)

public:
    UncopyableReference() : Unknown(nullptr) {}

private:
    ~UncopyableReference() override = default;
};

using Gives = SpatialReferenceDouble::CloneGives;

// What the source of a case is: a spatial reference whose Clone answers as
// given, or one without IClone.
enum class Source { Copy, CloneFails, CloneGivesNothing, CopyIsNoReference, Uncopyable };
// What the copy is afterwards.
enum class Made { None, NewObject, SameObject };

// Builds the source for one row. The object comes from new and is put into the pointer with
// attach, which takes over the reference the object starts with instead of adding a second one
// that nobody would release.
ComPtr<ISpatialReference> SourceOf(Source source)
{
    switch (source) {
    case Source::Copy:
        return ComPtr<ISpatialReference>::attach(new SpatialReferenceDouble(Gives::Copy));
    case Source::CloneFails:
        return ComPtr<ISpatialReference>::attach(new SpatialReferenceDouble(Gives::Failure));
    case Source::CloneGivesNothing:
        return ComPtr<ISpatialReference>::attach(new SpatialReferenceDouble(Gives::Nothing));
    case Source::CopyIsNoReference:
        return ComPtr<ISpatialReference>::attach(new SpatialReferenceDouble(Gives::CopyWithoutReference));
    case Source::Uncopyable:
        return ComPtr<ISpatialReference>::attach(new UncopyableReference());
    }
    return nullptr;
}

struct CopyCase {
    Source source;
    CopyPolicy policy;
    HRESULT expected;
    Made made;
};

TEST(CopyOfTest, AnswersEachSourceByItsPolicy)
{
    // The policies part ways where no spatial reference can be had. For an Uncopyable source
    // Refuse gives E_NOINTERFACE, Fail gives E_FAIL, and Share succeeds with the source itself.
    // Share does not fall back to the source when there is an IClone: a failing Clone passes its
    // own code on under all three policies, and a copy of the wrong kind gives E_FAIL.
    const CopyCase cases[] = {
        {Source::Copy, CopyPolicy::Refuse, S_OK, Made::NewObject},
        {Source::Copy, CopyPolicy::Fail, S_OK, Made::NewObject},
        {Source::Copy, CopyPolicy::Share, S_OK, Made::NewObject},
        {Source::CloneFails, CopyPolicy::Refuse, E_ACCESSDENIED, Made::None},
        {Source::CloneFails, CopyPolicy::Fail, E_ACCESSDENIED, Made::None},
        {Source::CloneFails, CopyPolicy::Share, E_ACCESSDENIED, Made::None},
        {Source::CloneGivesNothing, CopyPolicy::Refuse, E_FAIL, Made::None},
        {Source::CloneGivesNothing, CopyPolicy::Fail, E_FAIL, Made::None},
        {Source::CopyIsNoReference, CopyPolicy::Refuse, E_NOINTERFACE, Made::None},
        {Source::CopyIsNoReference, CopyPolicy::Fail, E_FAIL, Made::None},
        {Source::CopyIsNoReference, CopyPolicy::Share, E_FAIL, Made::None},
        {Source::Uncopyable, CopyPolicy::Refuse, E_NOINTERFACE, Made::None},
        {Source::Uncopyable, CopyPolicy::Fail, E_FAIL, Made::None},
        {Source::Uncopyable, CopyPolicy::Share, S_OK, Made::SameObject},
    };
    for (const CopyCase& c : cases) {
        // Names the row in a failure message as the source's number times ten plus the policy's.
        // Uncopyable is 4, counting from 0, so its rows read 40 plus the policy's value.
        SCOPED_TRACE(static_cast<int>(c.source) * 10 + static_cast<int>(c.policy));
        const ComPtr<ISpatialReference> source = SourceOf(c.source);
        ComPtr<ISpatialReference> copy;
        EXPECT_EQ(c.expected, CopyOf(source.get(), copy, c.policy));
        EXPECT_EQ(c.made != Made::None, static_cast<bool>(copy));
        if (copy) {
            // Compares in both directions: a shared result must be the source, and a new object
            // must not be. Rows that expect None have no object to compare.
            EXPECT_EQ(c.made == Made::SameObject, IsSameObject(copy.get(), source.get()));
        }
        // The out-argument form answers the same and hands out the same kind of copy.
        ISpatialReference* out = reinterpret_cast<ISpatialReference*>(0x1);
        // The pointer starts as a non-null junk value, so a failing call has to overwrite it with
        // null. If it did not, the smart pointer below would take hold of the junk address.
        EXPECT_EQ(c.expected, CopyOf(source.get(), &out, c.policy));
        // Takes over the reference that was handed out, so it is released at the end of each pass.
        const auto handed = ComPtr<ISpatialReference>::attach(out);
        EXPECT_EQ(c.made != Made::None, static_cast<bool>(handed));
    }
}

TEST(CopyOfTest, NoSourceGivesNoCopy)
{
    for (const CopyPolicy policy : {CopyPolicy::Share, CopyPolicy::Fail, CopyPolicy::Refuse}) {
        // The target starts with an object in it; a null source must clear it, not leave the old
        // copy behind.
        ComPtr<ISpatialReference> copy = SourceOf(Source::Copy);
        EXPECT_EQ(S_OK, CopyOf(nullptr, copy, policy));
        EXPECT_FALSE(copy);
        // A null place for the result is an error even when there is nothing to copy. The cast
        // picks the out-argument form, which a bare nullptr would not do clearly.
        EXPECT_EQ(E_POINTER, CopyOf(nullptr, static_cast<ISpatialReference**>(nullptr), policy));
    }
}

} // namespace
