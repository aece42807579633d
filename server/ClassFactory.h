// The class factories: ClassFactory<T> makes a new object of T on every
// request; SingletonClassFactory<T> keeps one object of T per thread and
// hands out the calling thread's object. The class table builds one factory
// per row and owns its starting reference.
//
// T is a class built on kavo::Unknown: constructed from the outer unknown
// (null when not aggregated), starting with one reference, and reached
// through its first interface's QueryInterface and Release.
#pragma once

#include "com/errors.h"
#include "com/sync.h"
#include "oxbase/OxCriticalSection.h"
#include "server/Unknown.h"

#include <atomic>
#include <memory>
#include <new>

namespace kavo {

template <class T>
class ClassFactory : public IClassFactory {
public:
    ClassFactory() noexcept = default;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (riid == IUnknown::iid || riid == IClassFactory::iid) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(platform::AtomicIncrement(&refs_)); }
    ULONG Release() override
    {
        const LONG count = platform::AtomicDecrement(&refs_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (outer) {
            // Aggregation: the outer object gets the inner unknown and with
            // it the object's starting reference.
            RETURN_HR_IF(CLASS_E_NOAGGREGATION, riid != IUnknown::iid);
            T* object = nullptr;
            RETURN_IF_FAILED(Construct(outer, object));
            *ppv = object->NonDelegatingUnknown();
            return S_OK;
        }
        T* object = nullptr;
        RETURN_IF_FAILED(Construct(nullptr, object));
        const HRESULT hr = object->QueryInterface(riid, ppv);
        if (FAILED(hr)) {
            // Nobody else ever saw the object.
            object->DeletingDestructor(1);
            return hr;
        }
        object->ReleaseCreationReference(); // the caller now holds the only reference
        return hr;
    }

    // Locks are counted in the module's count only; pairing them is the
    // caller's duty.
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            ModuleLockCount::Lock();
        else
            ModuleLockCount::Unlock();
        return S_OK;
    }

    // Current reference count (tests read it).
    LONG FactoryRefCount() const noexcept { return InterlockedCompareExchange(&refs_, 0, 0); }

protected:
    virtual ~ClassFactory() = default;

    // Allocates and constructs T; an exception becomes E_OUTOFMEMORY
    // (std::bad_alloc) or E_FAIL, with the memory freed.
    static HRESULT Construct(IUnknown* outer, T*& object) noexcept
    {
        RETURN_IF_FAILED(Boundary([&] {
            object = new T(outer);
            return S_OK;
        }));
        return object ? S_OK : E_OUTOFMEMORY;
    }

private:
    mutable volatile LONG refs_ = 1;
};

namespace detail {

// Numbers the singleton factories of the process, from 1.
inline ULONGLONG NextSingletonFactorySerial() noexcept
{
    static std::atomic<ULONGLONG> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace detail

template <class T>
class SingletonClassFactory : public ClassFactory<T>, public ISingleton {
public:
    static constexpr ULONG kBucketCount = 17;
    static constexpr DWORD kSpinCount = 3500;

    SingletonClassFactory() : lock_(kSpinCount) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        if (riid == IUnknown::iid || riid == IClassFactory::iid) {
            *ppv = static_cast<IClassFactory*>(this);
        } else if (riid == ISingleton::iid) {
            *ppv = static_cast<ISingleton*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ClassFactory<T>::AddRef(); }
    ULONG Release() override { return ClassFactory<T>::Release(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        // The thread asks again for the object it was given last: only this
        // thread takes its object out of the table, so no lock is needed.
        ThreadLast& last = t_last;
        if (!outer && last.serial == serial_ && last.object)
            return last.object->QueryInterface(riid, ppv);
        T* failed = nullptr; // released after the lock is left
        HRESULT hr = S_OK;
        {
            OxAutoLock lock(lock_);
            *ppv = nullptr;
            RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);

            const DWORD threadId = GetCurrentThreadId();
            if (Node** link = FindLink(threadId)) {
                last = {serial_, (*link)->object};
                return (*link)->object->QueryInterface(riid, ppv);
            }

            std::unique_ptr<Node> node;
            T* object = nullptr;
            RETURN_IF_FAILED(Boundary([&] {
                node = std::make_unique<Node>();
                object = new T(nullptr);
                return S_OK;
            }));
            RETURN_HR_IF_NULL(E_OUTOFMEMORY, object);
            node->threadId = threadId;
            node->key = threadId >> 4;
            node->object = object;
            node->savedCount = object->RefCount();

            hr = object->QueryInterface(riid, ppv);
            if (FAILED(hr)) {
                failed = object;
            } else {
                Insert(node.release());
                last = {serial_, object};
            }
        }
        if (failed)
            failed->Release();
        return hr;
    }

    // Releases the calling thread's object when nobody but this factory
    // holds it; the next request on the thread then builds a new one.
    HRESULT ReleaseInstance() override
    {
        T* idle = nullptr; // released after the lock is left
        {
            OxAutoLock lock(lock_);
            Node** link = FindLink(GetCurrentThreadId());
            if (!link)
                return S_OK;
            Node* node = *link;
            if (node->savedCount != node->object->RefCount())
                return S_OK;
            *link = node->next;
            idle = node->object;
            delete node;
            ForgetThreadLast();
        }
        idle->Release();
        return S_OK;
    }

    DWORD SpinCount() const noexcept { return lock_.SpinCount(); }

protected:
    // Gives up the factory's reference on the destroying thread's object,
    // also when another object still holds it (a singleton that keeps
    // another, which is destroyed later); objects of other threads are left
    // alone (they belong to their threads), only the table goes.
    ~SingletonClassFactory() override
    {
        T* own = nullptr;
        if (Node** link = FindLink(GetCurrentThreadId()))
            own = (*link)->object;
        ForgetThreadLast();
        for (Node*& head : buckets_) {
            while (Node* node = head) {
                head = node->next;
                delete node;
            }
        }
        if (own)
            own->Release();
    }

private:
    // The factory and object a thread was given last. A factory is known by
    // its serial number, never by its address, which a later factory may get.
    struct ThreadLast {
        ULONGLONG serial = 0;
        T* object = nullptr;
    };
    static inline thread_local ThreadLast t_last;

    void ForgetThreadLast() noexcept
    {
        if (t_last.serial == serial_)
            t_last = {};
    }

    // One thread's entry: its identifier and hash key, its object and the
    // object's reference count right after construction (the reference that
    // stays with the factory).
    struct Node {
        DWORD threadId = 0;
        T* object = nullptr;
        LONG savedCount = 0;
        Node* next = nullptr;
        DWORD key = 0;
    };

    // The link that points at the thread's node, or null. Chains are sorted
    // by key; among equal keys every node is examined.
    Node** FindLink(DWORD threadId) noexcept
    {
        const DWORD key = threadId >> 4;
        for (Node** link = &buckets_[key % bucketCount_]; *link; link = &(*link)->next) {
            if ((*link)->key < key)
                continue;
            if ((*link)->key > key)
                return nullptr;
            if ((*link)->threadId == threadId)
                return link;
        }
        return nullptr;
    }

    // Inserts after the nodes of lower or equal key.
    void Insert(Node* node) noexcept
    {
        Node** link = &buckets_[node->key % bucketCount_];
        while (*link && (*link)->key <= node->key)
            link = &(*link)->next;
        node->next = *link;
        *link = node;
    }

    ULONG bucketCount_ = kBucketCount;
    Node* buckets_[kBucketCount] = {};
    OxCriticalSection lock_;
    const ULONGLONG serial_ = detail::NextSingletonFactorySerial();
};

} // namespace kavo
