// The component base of every class of the library: the non-delegating
// unknown with its own lookup and reference count, the controlling unknown
// that every interface reports to, the class identity and the process-wide
// count of live objects.
#pragma once

#include "com/PlatformObject.h"
#include "com/com.h"

#include <type_traits>

namespace kavo {

// The process-wide count of live objects and server locks; the unload query
// answers from it.
class ModuleLockCount {
public:
    static LONG Lock() noexcept { return InterlockedIncrement(&count_); }
    static LONG Unlock() noexcept { return InterlockedDecrement(&count_); }
    static LONG Value() noexcept { return InterlockedCompareExchange(&count_, 0, 0); }

private:
    static inline volatile LONG count_ = 0;
};

// The non-delegating unknown of an object.
struct IKAVOInternalUnknown {
    virtual HRESULT InternalQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG InternalAddRef() = 0;
    virtual ULONG InternalRelease() = 0;
    virtual const wchar_t* GetClassNameW() = 0;
    virtual void* DeletingDestructor(unsigned flags) = 0;
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    virtual void FinalRelease() = 0;

protected:
    ~IKAVOInternalUnknown() = default;
};

// Hooks for error-information support; no class of the library answers true.
struct UnknownErrorBase {
    virtual bool SupportsErrorInfo() { return false; }
    virtual bool ReportsErrorInfo() { return false; }

protected:
    ~UnknownErrorBase() = default;
};

class Unknown : public IKAVOInternalUnknown, public UnknownErrorBase {
public:
    // outer is the controlling unknown of an aggregating object, or null.
    explicit Unknown(IUnknown* outer) noexcept;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
    ULONG InternalAddRef() override;
    ULONG InternalRelease() override;
    const wchar_t* GetClassNameW() override { return L"Unknown"; }
    void* DeletingDestructor(unsigned flags) override;
    HRESULT GetClassID(CLSID*) override { return S_OK; }
    void FinalRelease() override {}

    // The object's non-delegating unknown as an IUnknown: what an aggregating
    // object holds and what a query for IUnknown answers.
    IUnknown* NonDelegatingUnknown() noexcept { return &inner_; }
    // The unknown every interface part forwards to.
    IUnknown* ControllingUnknown() const noexcept { return controlling_; }
    // Current reference count (tests and the singleton factory read it).
    LONG RefCount() const noexcept { return InterlockedCompareExchange(&refs_, 0, 0); }

protected:
    virtual ~Unknown();

private:
    struct Inner final : IUnknown {
        explicit Inner(Unknown* owner) noexcept : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        Unknown* owner_;
    };

    Inner inner_;
    IUnknown* controlling_;
    mutable volatile LONG refs_ = 1;
};

// An entry of an interface list that answers identifier Asked with the part
// Via of the object (IPersist answered by the IPersistStream part).
using platform::AnswerAs;

namespace detail {

template <class Self, class... Entries>
HRESULT FindInterface(Self* self, REFIID riid, void** ppv)
{
    std::uint64_t low = 0, high = 0;
    GuidHalves(riid, low, high);
    IUnknown* found = nullptr;
    auto match = [&](const IID& candidate, IUnknown* part) {
        std::uint64_t l = 0, h = 0;
        GuidHalves(candidate, l, h);
        if (!found && l == low && h == high)
            found = part;
    };
    (match(::platform::InterfaceEntry<Entries>::iid(),
           static_cast<typename ::platform::InterfaceEntry<Entries>::Part*>(self)),
     ...);
    if (!found)
        return self->Unknown::InternalQueryInterface(riid, ppv);
    found->AddRef();
    *ppv = found;
    return S_OK;
}

} // namespace detail
} // namespace kavo

// Declares a class's interfaces once, in their documented order: the
// forwarding IUnknown methods of every interface part, the class's lookup
// (falling back to the base's IUnknown and IClassID) and its name.
#define KAVO_INTERFACES(ClassName, ...)                                                            \
public:                                                                                            \
    HRESULT QueryInterface(REFIID riid, void** ppv) override                                       \
    {                                                                                              \
        return ControllingUnknown()->QueryInterface(riid, ppv);                                    \
    }                                                                                              \
    ULONG AddRef() override { return ControllingUnknown()->AddRef(); }                             \
    ULONG Release() override { return ControllingUnknown()->Release(); }                           \
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override                               \
    {                                                                                              \
        if (!ppv)                                                                                  \
            return E_POINTER;                                                                      \
        return ::kavo::detail::FindInterface<ClassName, __VA_ARGS__>(this, riid, ppv);             \
    }                                                                                              \
    const wchar_t* GetClassNameW() override { return L## #ClassName; }                             \
                                                                                                   \
private:

// The class identifier a creatable class answers from GetClassID.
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
