// The part of IPersistStream that the platform's persisted objects answer
// alike: GetClassID from the class's identity, IsDirty, GetSizeMax, and the
// 16-bit version a stream form starts with. The base stands over the
// object's component base (or over IPersistStream, for a base class that
// others derive from), and the class writes only its own Load and Save:
//
//     class QueryFilter final
//         : public platform::PersistentObject<
//               platform::PlatformObject<IQueryFilter, IClone, IPersistStream,
//                                        platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
//               platform::FixedClass<CLSID_QueryFilter>, platform::DirtyAnswer::Always, platform::SizeAnswer::None> {
//         ...
//     };
//
// Over a platform object, GetClassID also answers for the object's identity
// (IKAVOInternalUnknown::GetClassID).
#pragma once

#include "com/errors.h"
#include "com/stream.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/StreamHelpers.h"

#include <type_traits>

namespace platform {

// Where GetClassID's answer comes from.
// The class's own identifier.
template <const CLSID& Class>
struct FixedClass {};
// The identifier given to the base's constructor and kept as classId_: a
// base that several classes share.
struct GivenClass {};
// The deriving class answers GetClassID itself.
struct LeafClass {};
// As GivenClass, for a base of many small objects: the identifier given is
// a class's constant (static storage), and only its address is kept.
struct GivenClassConstant {};

// A class identifier held by the address of the class's constant: a third
// of the room of a copy, read wherever a CLSID is.
class ClassConstant {
public:
    constexpr ClassConstant(const CLSID& clsid) noexcept : clsid_(&clsid) {}
    // A temporary would be gone before the identifier is read.
    ClassConstant(const CLSID&&) = delete;

    constexpr operator const CLSID&() const noexcept { return *clsid_; }
    constexpr const CLSID& get() const noexcept { return *clsid_; }

private:
    const CLSID* clsid_;
};

// What IsDirty answers.
enum class DirtyAnswer {
    // S_OK: the object keeps no changed mark, so it is always worth saving.
    Always,
    // S_FALSE: the object never asks to be saved.
    Never,
    // S_OK while dirty_ is set, S_FALSE when not. The object sets the mark
    // when it changes and clears it after a Load and a Save asked to clear it.
    Tracked,
    // The class answers IsDirty from a mark it keeps itself.
    Own,
};

// What GetSizeMax answers.
enum class SizeAnswer {
    // 0 and S_OK: no bound is given.
    None,
    // 0 and E_NOTIMPL.
    NotImplemented,
    // The size the object's Save writes now (OxMeasureSave).
    Measured,
    // The class works the size out itself.
    Own,
};

// Reads the 16-bit version a stream form starts with. A short read, or a
// version below oldest or above newest (one a newer build wrote), gives
// E_FAIL and leaves version as it was.
inline HRESULT ReadStreamVersion(IStream* stream, SHORT& version, SHORT newest, SHORT oldest = 1)
{
    SHORT read = 0;
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, read)) || read < oldest || read > newest);
    version = read;
    return S_OK;
}

namespace persistent_detail {

template <class Base, class Identity>
class ClassPart;

template <class Base, const CLSID& Class>
class ClassPart<Base, FixedClass<Class>> : public Base {
public:
    HRESULT GetClassID(CLSID* clsid) override
    {
        RETURN_IF_NULL_OUT(clsid);
        *clsid = Class;
        return S_OK;
    }

protected:
    ~ClassPart() = default;
};

template <class Base>
class ClassPart<Base, GivenClass> : public Base {
public:
    HRESULT GetClassID(CLSID* clsid) override
    {
        RETURN_IF_NULL_OUT(clsid);
        *clsid = classId_;
        return S_OK;
    }

protected:
    explicit ClassPart(REFCLSID classId) noexcept : classId_(classId) {}
    ~ClassPart() = default;

    CLSID classId_;
};

template <class Base>
class ClassPart<Base, GivenClassConstant> : public Base {
public:
    HRESULT GetClassID(CLSID* clsid) override
    {
        RETURN_IF_NULL_OUT(clsid);
        *clsid = classId_;
        return S_OK;
    }

protected:
    explicit ClassPart(const CLSID& classId) noexcept : classId_(classId) {}
    ClassPart(const CLSID&&) = delete;
    ~ClassPart() = default;

    ClassConstant classId_;
};

template <class Base>
class ClassPart<Base, LeafClass> : public Base {
protected:
    ~ClassPart() = default;
};

template <class Base, DirtyAnswer Answer>
class MarkPart : public Base {
public:
    using Base::Base;
    HRESULT IsDirty() override { return Answer == DirtyAnswer::Always ? S_OK : S_FALSE; }

protected:
    ~MarkPart() = default;
};

template <class Base>
class MarkPart<Base, DirtyAnswer::Tracked> : public Base {
public:
    using Base::Base;
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }

protected:
    ~MarkPart() = default;

    bool dirty_ = false;
};

template <class Base>
class MarkPart<Base, DirtyAnswer::Own> : public Base {
public:
    using Base::Base;

protected:
    ~MarkPart() = default;
};

template <class Base, SizeAnswer Answer>
class SizePart : public Base {
public:
    using Base::Base;
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override
    {
        if constexpr (Answer == SizeAnswer::Measured) {
            return OxMeasureSave(this, size);
        } else {
            RETURN_IF_NULL_OUT(size);
            size->QuadPart = 0;
            return Answer == SizeAnswer::None ? S_OK : E_NOTIMPL;
        }
    }

protected:
    ~SizePart() = default;
};

template <class Base>
class SizePart<Base, SizeAnswer::Own> : public Base {
public:
    using Base::Base;

protected:
    ~SizePart() = default;
};

template <class Base, class Identity, DirtyAnswer Dirty, SizeAnswer Size>
using Parts = SizePart<MarkPart<ClassPart<Base, Identity>, Dirty>, Size>;

} // namespace persistent_detail

// Base: the object's component base, which lists IPersistStream among its
// interfaces, or IPersistStream itself.
template <class Base, class Identity, DirtyAnswer Dirty, SizeAnswer Size = SizeAnswer::Measured>
class PersistentObject : public persistent_detail::Parts<Base, Identity, Dirty, Size> {
    static_assert(std::is_base_of_v<IPersistStream, Base>);
    using Parts = persistent_detail::Parts<Base, Identity, Dirty, Size>;

public:
    using Parts::Parts;

protected:
    ~PersistentObject() = default;
};

} // namespace platform
