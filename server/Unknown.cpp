/*
 * Gives each component object its reference count, its interface lookup and the split that
 * aggregation needs. Calls on the public IUnknown methods go to the controlling unknown, which is
 * either the outer object or the object itself, while the Internal methods and Inner work on the
 * object's own count. The count starts at 1 for the creator, and reaching zero runs FinalRelease
 * and then the destructor. Each live object also holds one module lock.
 */
#include "server/Unknown.h"

#include "server/TearOffs.h"

#include <new>

namespace kavo {

Unknown::Unknown(IUnknown* outer) noexcept
    : controlling_(outer ? outer : static_cast<IKAVOInternalUnknown*>(this)), inner_(this)
{
    ModuleLockCount::Lock();
}

Unknown::~Unknown() { ModuleLockCount::Unlock(); }

bool Unknown::Aggregated() const noexcept
{
    return controlling_ != static_cast<const IKAVOInternalUnknown*>(this);
}

IUnknown* Unknown::NonDelegatingUnknown() noexcept
{
    if (Aggregated())
        return &inner_;
    return static_cast<IKAVOInternalUnknown*>(this);
}

HRESULT Unknown::QueryInterface(REFIID riid, void** ppv)
{
    if (Aggregated())
        return controlling_->QueryInterface(riid, ppv);
    return InternalQueryInterface(riid, ppv);
}

ULONG Unknown::AddRef() { return Aggregated() ? controlling_->AddRef() : InternalAddRef(); }

ULONG Unknown::Release() { return Aggregated() ? controlling_->Release() : InternalRelease(); }

HRESULT Unknown::InternalQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IUnknown::iid) {
        *ppv = NonDelegatingUnknown();
        // Counts on the object itself, since AddRef would go to the outer object when aggregated.
        InternalAddRef();
        return S_OK;
    }
    if (riid == ISupportErrorInfo::iid) {
        if (!SupportsErrorInfo()) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // A new tear-off starts with one reference, which becomes the caller's, and holds one on
        // this object, so no AddRef follows.
        auto* tearOff = new (std::nothrow) ErrorInfoImpl(this);
        if (!tearOff) {
            *ppv = nullptr;
            return E_OUTOFMEMORY;
        }
        *ppv = static_cast<ISupportErrorInfo*>(tearOff);
        return S_OK;
    }
    if (riid == IClassID::iid) {
        auto* tearOff = new (std::nothrow) ClassIDImpl(this);
        if (!tearOff) {
            *ppv = nullptr;
            return E_OUTOFMEMORY;
        }
        *ppv = static_cast<IClassID*>(tearOff);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG Unknown::InternalAddRef() { return static_cast<ULONG>(platform::AtomicIncrement(&refs_)); }

ULONG Unknown::InternalRelease()
{
    const LONG count = platform::AtomicDecrement(&refs_);
    if (count == 0) {
        // FinalRelease must come before destruction, while overrides in derived classes can still
        // be reached.
        FinalRelease();
        DeletingDestructor(1);
    }
    return static_cast<ULONG>(count);
}

void Unknown::ReleaseCreationReference() noexcept
{
    // Where the creator's query added a reference the count is 2 and drops to 1; after a failed
    // query it is 1 and the object is deleted.
    if (refs_ > 1)
        refs_ = refs_ - 1;
    else
        InternalRelease();
}

void* Unknown::DeletingDestructor(unsigned flags)
{
    if (flags & 1u)
        delete this;
    else
        this->~Unknown();
    return this;
}

HRESULT Unknown::Inner::QueryInterface(REFIID riid, void** ppv)
{
    return owner_->InternalQueryInterface(riid, ppv);
}
ULONG Unknown::Inner::AddRef() { return owner_->InternalAddRef(); }
ULONG Unknown::Inner::Release() { return owner_->InternalRelease(); }
const wchar_t* Unknown::Inner::GetClassNameW() { return owner_->GetClassNameW(); }
void* Unknown::Inner::DeletingDestructor(unsigned flags) { return owner_->DeletingDestructor(flags); }
HRESULT Unknown::Inner::GetClassID(CLSID* clsid) { return owner_->GetClassID(clsid); }
void Unknown::Inner::FinalRelease() { owner_->FinalRelease(); }

} // namespace kavo
