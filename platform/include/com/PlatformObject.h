// The base of the platform's own component objects: the reference count,
// the lookup over the interfaces the object answers, and deletion at the
// last release. A class names its interfaces once, in order:
//
//     class UIDObject final : public platform::PlatformObject<IUID, IGPClassInfo> { ... };
//
// The first entry's part also answers IUnknown. An entry AnswerAs<Asked, Via>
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

namespace detail {

template <class First, class...>
struct FirstEntry {
    using Part = typename InterfaceEntry<First>::Part;
};

} // namespace detail

template <class... Entries>
class PlatformObject : public InterfaceEntry<Entries>::Base... {
public:
    PlatformObject(const PlatformObject&) = delete;
    PlatformObject& operator=(const PlatformObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        void* found = nullptr;
        if (riid == IUnknown::iid)
            found = static_cast<typename detail::FirstEntry<Entries...>::Part*>(this);
        auto match = [&](const IID& candidate, void* part) {
            if (!found && candidate == riid)
                found = part;
        };
        (match(InterfaceEntry<Entries>::iid(), static_cast<typename InterfaceEntry<Entries>::Part*>(this)),
         ...);
        *ppv = found;
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG Release() override
    {
        const LONG count = InterlockedDecrement(&refs_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

protected:
    PlatformObject() = default;
    virtual ~PlatformObject() = default;

private:
    volatile LONG refs_ = 1;
};

// The creation function of a platform class: a new Object handed out as riid;
// no aggregation.
template <class Object>
HRESULT CreatePlatformObject(IUnknown* outer, REFIID riid, void** ppv)
{
    RETURN_IF_NULL_OUT(ppv);
    *ppv = nullptr;
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    return kavo::Boundary([&] {
        const ComPtr<Object> object = ComPtr<Object>::attach(new Object);
        return object->QueryInterface(riid, ppv);
    });
}

} // namespace platform
