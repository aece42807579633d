// The component base of every class of the library: the non-delegating
// unknown with its own lookup and reference count, the controlling unknown
// that every interface reports to, the class identity and the process-wide
// count of live objects.
#pragma once

#include "com/PlatformObject.h"
#include "com/com.h"
#include "server/ClassIdentity.h"

namespace kavo {

// The process-wide count of live objects and server locks; the unload query
// answers from it.
class ModuleLockCount {
public:
    static LONG Lock() noexcept { return platform::AtomicIncrement(&count_); }
    static LONG Unlock() noexcept { return platform::AtomicDecrement(&count_); }
    static LONG Value() noexcept { return InterlockedCompareExchange(&count_, 0, 0); }

private:
    static inline volatile LONG count_ = 0;
};

// Hooks for error-information support; no class of the library answers true.
struct UnknownErrorBase {
    virtual bool SupportsErrorInfo() { return false; }
    virtual bool ReportsErrorInfo() { return false; }

protected:
    ~UnknownErrorBase() = default;
};

// IKAVOInternalUnknown (com/unknown.h) stands first: it is the object's
// identity, what a query for IUnknown answers and, unless the object is
// aggregated, its non-delegating unknown. An aggregating object holds the
// object's inner unknown instead, whose IUnknown slots keep to the object's
// own lookup and count while every part of the object, its start included,
// passes them on to the outer object.
class Unknown : public IKAVOInternalUnknown, public UnknownErrorBase {
public:
    // outer is the controlling unknown of an aggregating object, or null.
    explicit Unknown(IUnknown* outer) noexcept;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    // IUnknown on every part: the controlling unknown's, which for an object
    // that is not aggregated is the object's own lookup and count.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // The object's own lookup; a class with interfaces overrides it and falls
    // back to this one, which answers IUnknown and IClassID.
    virtual HRESULT InternalQueryInterface(REFIID riid, void** ppv);
    ULONG InternalAddRef();
    ULONG InternalRelease();
    // Gives up the reference a new object that is not aggregated was made
    // with, once its creator has asked it for the interface it hands out.
    // Nobody else holds the object yet: where that ask added a reference,
    // the count is lowered without the interlocked step; otherwise this is
    // InternalRelease (and deletes an object that was not handed out).
    void ReleaseCreationReference() noexcept;

    const wchar_t* GetClassNameW() override { return L"Unknown"; }
    void* DeletingDestructor(unsigned flags) override;
    HRESULT GetClassID(CLSID*) override { return S_OK; }
    void FinalRelease() override {}

    // The object's non-delegating unknown: the object's start, or, when it
    // is aggregated, its inner unknown. What the aggregating object holds and
    // what the object's own query for IUnknown answers.
    IUnknown* NonDelegatingUnknown() noexcept;
    // The unknown every interface part forwards to.
    IUnknown* ControllingUnknown() const noexcept { return controlling_; }
    // Current reference count (tests and the singleton factory read it).
    LONG RefCount() const noexcept { return InterlockedCompareExchange(&refs_, 0, 0); }

protected:
    virtual ~Unknown();

private:
    // The aggregated object's non-delegating unknown: the identity's slots,
    // each kept to the object itself.
    struct Inner final : IKAVOInternalUnknown {
        explicit Inner(Unknown* owner) noexcept : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        const wchar_t* GetClassNameW() override;
        void* DeletingDestructor(unsigned flags) override;
        HRESULT GetClassID(CLSID* clsid) override;
        void FinalRelease() override;
        Unknown* owner_;
    };

    bool Aggregated() const noexcept;

    IUnknown* controlling_;
    mutable volatile LONG refs_ = 1;
    Inner inner_;
};

// An entry of an interface list that answers identifier Asked with the part
// Via of the object (IPersist answered by the IPersistStream part).
using platform::AnswerAs;

namespace detail {

template <class Self, class... Entries>
HRESULT FindInterface(Self* self, REFIID riid, void** ppv)
{
    IUnknown* found = ::platform::FindInterfaceEntry<Entries...>(self, riid);
    if (!found)
        return self->Unknown::InternalQueryInterface(riid, ppv);
    found->AddRef();
    *ppv = found;
    return S_OK;
}

// What GetClassNameW answers for a class: the class-name text of its
// identity, or the name its interface list was declared under when it has
// none (classes that no factory creates).
template <class Self>
constexpr const wchar_t* ClassNameText(const wchar_t* declaredName) noexcept
{
    if constexpr (requires { Self::Identity.ClassNameText(); })
        return Self::Identity.ClassNameText();
    else
        return declaredName;
}

} // namespace detail
} // namespace kavo

// Declares a class's interfaces once, in their documented order: the
// IUnknown methods of every interface part, the class's lookup (falling back
// to the base's IUnknown and IClassID) and its name, read from the class's
// Identity where it has one.
#define KAVO_INTERFACES(ClassName, ...)                                                            \
public:                                                                                            \
    HRESULT QueryInterface(REFIID riid, void** ppv) override                                       \
    {                                                                                              \
        return ::kavo::Unknown::QueryInterface(riid, ppv);                                         \
    }                                                                                              \
    ULONG AddRef() override { return ::kavo::Unknown::AddRef(); }                                  \
    ULONG Release() override { return ::kavo::Unknown::Release(); }                                \
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override                               \
    {                                                                                              \
        if (!ppv)                                                                                  \
            return E_POINTER;                                                                      \
        return ::kavo::detail::FindInterface<ClassName, __VA_ARGS__>(this, riid, ppv);             \
    }                                                                                              \
    const wchar_t* GetClassNameW() override                                                        \
    {                                                                                              \
        return ::kavo::detail::ClassNameText<ClassName>(L## #ClassName);                           \
    }                                                                                              \
                                                                                                   \
private:

// The class identifier a class answers from GetClassID.
#define KAVO_CLASS_ID(clsidConstant)                                                               \
public:                                                                                            \
    HRESULT GetClassID(CLSID* clsid) override                                                      \
    {                                                                                              \
        if (!clsid)                                                                                \
            return E_POINTER;                                                                      \
        *clsid = clsidConstant;                                                                    \
        return S_OK;                                                                               \
    }                                                                                              \
                                                                                                   \
private:

// States a creatable class's identity once, as its Identity record (the
// arguments of a ClassIdentity, or another class's record), and answers
// GetClassID from it.
#define KAVO_IDENTITY(...)                                                                         \
public:                                                                                            \
    static constexpr ::kavo::ClassIdentity Identity{__VA_ARGS__};                                  \
    KAVO_CLASS_ID(*Identity.clsid)
