// Owning smart pointer for interfaces: every interface pointer the code holds
// sits in one, so an early return releases it.
#pragma once

#include "com/unknown.h"

#include <type_traits>
#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a new reference on p.
    explicit ComPtr(T* p) noexcept : p_(p)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept
    {
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr attach(T* p) noexcept
    {
        ComPtr result;
        result.p_ = p;
        return result;
    }
    // Hands the reference out; the pointer is empty afterwards.
    [[nodiscard]] T* detach() noexcept { return std::exchange(p_, nullptr); }

    void reset() noexcept
    {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Releases what is held and gives the address to fill, for out-arguments.
    T** put() noexcept
    {
        reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    // Hands a new reference to an out-argument.
    HRESULT copy_to(T** out) const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = p_;
        if (p_)
            p_->AddRef();
        return S_OK;
    }

    template <class U>
    HRESULT query(ComPtr<U>& out) const noexcept
    {
        if (!p_) {
            out.reset();
            return E_POINTER;
        }
        return p_->QueryInterface(U::iid, out.put_void());
    }
    // Asks for interface U and hands it to an out-argument (E_POINTER when
    // nothing is held).
    template <class U>
    HRESULT query_to(U** out) const noexcept
    {
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(U::iid, reinterpret_cast<void**>(out));
    }
    template <class U>
    ComPtr<U> query() const noexcept
    {
        ComPtr<U> out;
        query(out);
        return out;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Asks any interface pointer for interface U; an empty result on failure.
template <class U, class T>
ComPtr<U> QueryAs(T* p) noexcept
{
    ComPtr<U> out;
    if (p)
        p->QueryInterface(U::iid, out.put_void());
    return out;
}

// Asks an interface pointer, or what a ComPtr holds, for interface U and
// hands it to an out-argument of exactly that type.
template <class U, class T>
HRESULT QueryTo(T* p, std::type_identity_t<U>** out) noexcept
{
    return p->QueryInterface(U::iid, reinterpret_cast<void**>(out));
}
template <class U, class T>
HRESULT QueryTo(const ComPtr<T>& p, std::type_identity_t<U>** out) noexcept
{
    return p.template query_to<U>(out);
}

// Whether two interface pointers belong to one object (same IUnknown).
bool IsSameObject(IUnknown* a, IUnknown* b) noexcept;
