// The foundation library's owning BSTR: every BSTR the code holds sits in one,
// so an early return frees it. Handing a result out is a detach, taking one
// in is an attach.
#pragma once

#include "com/bstr.h"

#include <string>
#include <string_view>
#include <utility>

class BString {
public:
    BString() noexcept = default;
    // Copies the text; throws std::bad_alloc when memory runs out.
    explicit BString(const OLECHAR* text);
    BString(const OLECHAR* text, UINT length);
    explicit BString(std::wstring_view text);
    BString(const BString& other);
    BString(BString&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    ~BString() { SysFreeString(b_); }

    BString& operator=(const BString& other);
    BString& operator=(BString&& other) noexcept
    {
        BString(std::move(other)).swap(*this);
        return *this;
    }

    static BString attach(BSTR b) noexcept
    {
        BString result;
        result.b_ = b;
        return result;
    }
    [[nodiscard]] BSTR detach() noexcept { return std::exchange(b_, nullptr); }
    // A new copy for an out-argument; E_POINTER for a null out, E_OUTOFMEMORY.
    HRESULT copy_to(BSTR* out) const noexcept;

    void reset() noexcept { SysFreeString(std::exchange(b_, nullptr)); }
    void swap(BString& other) noexcept { std::swap(b_, other.b_); }
    // Frees what is held and gives the address to fill, for out-arguments.
    BSTR* put() noexcept
    {
        reset();
        return &b_;
    }

    BSTR get() const noexcept { return b_; }
    // Never null: an empty text for a null BSTR.
    const OLECHAR* c_str() const noexcept { return b_ ? b_ : L""; }
    UINT length() const noexcept { return SysStringLen(b_); }
    bool empty() const noexcept { return length() == 0; }
    std::wstring_view view() const noexcept { return {c_str(), length()}; }
    std::wstring str() const { return std::wstring(view()); }

private:
    BSTR b_ = nullptr;
};

// BstrView and CopyToBstr come with the BSTR calls (com/bstr.h).
