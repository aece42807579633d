// The base of the platform's own component objects: the object's identity
// (IKAVOInternalUnknown, at its start), the reference count, the lookup over
// the interfaces the object answers, and deletion at the last release. A
// class names its interfaces once, in order:
//
//     class UIDObject final : public platform::PlatformObject<IUID, IGPClassInfo> { ... };
//
// IUnknown is answered with the identity. An entry AnswerAs<Asked, Via>
// answers the identifier of Asked with the object's Via part (ISequentialStream
// answered by the IStream part); it adds no interface of its own.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/sync.h"
#include "com/unknown.h"

namespace platform {

template <class Asked, class Via>
struct AnswerAs {};

// How an entry of an interface list is answered: the identifier it answers
// and the part of the object that answers it. Also read by the library's
// own component base, whose lists take the same entries.
template <class Entry>
struct InterfaceEntry {
    using Base = Entry;
    using Part = Entry;
    static constexpr const IID& iid() { return Entry::iid; }
};

// An alias entry stands among the bases as an empty tag of its own.
template <class Asked, class Via>
struct InterfaceEntry<AnswerAs<Asked, Via>> {
    using Base = AnswerAs<Asked, Via>;
    using Part = Via;
    static constexpr const IID& iid() { return Asked::iid; }
};

// The part of self that answers riid, the entries tried in their order;
// null when none does. The one lookup of the platform's objects and of the
// library's component base.
template <class... Entries, class Self>
IUnknown* FindInterfaceEntry(Self* self, REFIID riid) noexcept
{
    IUnknown* found = nullptr;
    (void)((InterfaceEntry<Entries>::iid() == riid &&
            (found = static_cast<typename InterfaceEntry<Entries>::Part*>(self), true)) ||
           ...);
    return found;
}

// Hands the part a lookup found out through ppv with a reference of its
// own; null and E_NOINTERFACE when it found none. The last step of every
// platform object's QueryInterface.
inline HRESULT HandOutInterface(IUnknown* found, void** ppv) noexcept
{
    *ppv = found;
    if (!found)
        return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

template <class Make>
HRESULT CreatePlatformObjectWith(IUnknown* outer, REFIID riid, void** ppv, Make make);

template <class... Entries>
class PlatformObject : public IKAVOInternalUnknown, public InterfaceEntry<Entries>::Base... {
public:
    PlatformObject(const PlatformObject&) = delete;
    PlatformObject& operator=(const PlatformObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        return HandOutInterface(riid == IUnknown::iid ? Identity() : FindInterfaceEntry<Entries...>(this, riid), ppv);
    }
    ULONG AddRef() override { return static_cast<ULONG>(platform::AtomicIncrement(&refs_)); }
    ULONG Release() override
    {
        const LONG count = platform::AtomicDecrement(&refs_);
        if (count == 0) {
            FinalRelease();
            DeletingDestructor(1);
        }
        return static_cast<ULONG>(count);
    }

    // The platform's objects are not created through the library's class
    // table: they keep the base's name and write no class identifier
    // (unless their IPersist part answers one).
    const wchar_t* GetClassNameW() override { return L"Unknown"; }
    void* DeletingDestructor(unsigned flags) override
    {
        if (flags & 1u)
            delete this;
        else
            this->~PlatformObject();
        return this;
    }
    HRESULT GetClassID(CLSID*) override { return S_OK; }
    void FinalRelease() override {}

protected:
    PlatformObject() = default;
    virtual ~PlatformObject() = default;

private:
    template <class Make>
    friend HRESULT CreatePlatformObjectWith(IUnknown* outer, REFIID riid, void** ppv, Make make);

    IUnknown* Identity() noexcept { return static_cast<IKAVOInternalUnknown*>(this); }

    // Gives up the reference a new object was made with, after it was asked
    // for the interface it is handed out as. Nobody else can hold the object
    // yet: where the ask added a reference of its own, the count is lowered
    // without the interlocked step; otherwise this is a Release (and deletes
    // an object that was not handed out).
    void ReleaseCreationReference() noexcept
    {
        if (refs_ > 1)
            refs_ = refs_ - 1;
        else
            Release();
    }

    volatile LONG refs_ = 1;
};

// The creation function of a platform class: a new object, as make() makes
// it, handed out as riid; no aggregation.
template <class Make>
HRESULT CreatePlatformObjectWith(IUnknown* outer, REFIID riid, void** ppv, Make make)
{
    CLEAR_OUT_OR_RETURN(ppv);
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    return kavo::Boundary([&] {
        auto* object = make();
        const HRESULT hr = object->QueryInterface(riid, ppv);
        // Objects that count their own references give theirs up as usual.
        if constexpr (requires { object->ReleaseCreationReference(); })
            object->ReleaseCreationReference();
        else
            object->Release();
        return hr;
    });
}

// The creation function of a platform class whose objects are made without
// arguments.
template <class Object>
HRESULT CreatePlatformObject(IUnknown* outer, REFIID riid, void** ppv)
{
    return CreatePlatformObjectWith(outer, riid, ppv, [] { return new Object; });
}

} // namespace platform
