// The cell size value and type that documents of older versions hold: the
// value keeps one VARIANT; both write a 16-bit version (1), the value then
// its VARIANT.
#include "gridscope/GeoUtil.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/stream.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"

namespace {

// Its type is part of the stored layout: Load reads the version back into a SHORT, so widening it
// would make existing documents unreadable.
constexpr SHORT kVersion = 1;

// Puts the version in front of whatever the derived class stores. Derived must be the class that
// inherits from this one, since Load and Save cast to it and call its LoadMembers and SaveMembers
// directly, without virtual functions.
template <class Derived, const CLSID& Clsid, class... Faces>
class PersistedObject
    : public platform::PersistentObject<
          platform::PlatformObject<Faces..., IPersistStream, platform::AnswerAs<IPersist, IPersistStream>>,
          platform::FixedClass<Clsid>, platform::DirtyAnswer::Never, platform::SizeAnswer::NotImplemented> {
public:
    HRESULT Load(IStream* stream) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        SHORT version = 0;
        RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kVersion, 0));
        // The members are read only after the version was accepted, from the position just behind
        // it.
        return static_cast<Derived*>(this)->LoadMembers(stream);
    }
    HRESULT Save(IStream* stream, BOOL) override
    {
        RETURN_HR_IF_NULL(E_POINTER, stream);
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kVersion));
        return static_cast<Derived*>(this)->SaveMembers(stream);
    }

protected:
    ~PersistedObject() override = default;
};

class AnalysisCellSize final : public PersistedObject<AnalysisCellSize, CLSID_AnalysisCellSize, IAnalysisCellSize> {
public:
    HRESULT get_Value(VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        return value_.CopyTo(value);
    }
    // The second argument is ignored.
    HRESULT put_Value(VARIANT value, IUnknown*) override
    {
        return kavo::Boundary([&] {
            value_ = Variant(value);
            return S_OK;
        });
    }

    HRESULT LoadMembers(IStream* stream)
    {
        return kavo::Boundary([&]() -> HRESULT {
            // Read into a local first, so that a broken or short stream leaves the present value
            // untouched.
            Variant read;
            RETURN_FAIL_IF_FAILED(read.Read(stream));
            value_ = std::move(read);
            return S_OK;
        });
    }
    HRESULT SaveMembers(IStream* stream)
    {
        // Any write failure is reported as E_FAIL, whatever the stream's own code was.
        return kavo::Boundary([&] { return SUCCEEDED(value_.Write(stream)) ? S_OK : E_FAIL; });
    }

private:
    ~AnalysisCellSize() override = default;

    Variant value_;
};

// Has no members, so its stored form is the version alone. Both member functions must still exist,
// because the base calls them.
class AnalysisCellSizeType final : public PersistedObject<AnalysisCellSizeType, CLSID_AnalysisCellSizeType> {
public:
    HRESULT LoadMembers(IStream*) { return S_OK; }
    HRESULT SaveMembers(IStream*) { return S_OK; }

private:
    ~AnalysisCellSizeType() override = default;
};

// If the first registration fails, the second is not tried.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_AnalysisCellSize,
                                         &platform::CreatePlatformObject<AnalysisCellSize>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_AnalysisCellSizeType,
                                         &platform::CreatePlatformObject<AnalysisCellSizeType>));

} // namespace
