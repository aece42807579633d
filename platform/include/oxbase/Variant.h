// The foundation library's owning VARIANT: every VARIANT the code holds sits
// in one, so an early return clears it. Handing a value out is a detach,
// taking one in is an attach.
#pragma once

#include "com/stream.h"
#include "com/variant.h"

#include <optional>
#include <string_view>
#include <utility>

class Variant {
public:
    Variant() noexcept { VariantInit(&v_); }
    // Deep copies (a new BSTR, a new interface reference); throw
    // std::bad_alloc when the copy cannot be made.
    explicit Variant(const VARIANT& source);
    Variant(const Variant& other) : Variant(other.v_) {}
    Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
    ~Variant() { VariantClear(&v_); }

    Variant& operator=(const Variant& other)
    {
        Variant(other).swap(*this);
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept
    {
        Variant(std::move(other)).swap(*this);
        return *this;
    }

    // Values of one type. FromString copies the text into a new BSTR and
    // throws std::bad_alloc when memory runs out.
    static Variant FromI2(SHORT value) noexcept;
    static Variant FromI4(LONG value) noexcept;
    static Variant FromI8(LONGLONG value) noexcept;
    static Variant FromUI1(BYTE value) noexcept;
    static Variant FromUI4(ULONG value) noexcept;
    static Variant FromR4(float value) noexcept;
    static Variant FromR8(double value) noexcept;
    static Variant FromDate(DATE value) noexcept;
    static Variant FromBool(bool value) noexcept;
    static Variant FromError(HRESULT value) noexcept;
    static Variant FromString(std::wstring_view text);
    // A text of UTF-8 bytes; strict: none for bytes that are not UTF-8,
    // else each fault as U+FFFD.
    static std::optional<Variant> FromUtf8(std::string_view bytes, bool strict);
    // A BSTR by its length prefix; null gives an empty text.
    static Variant FromBSTR(BSTR text);
    static Variant Null() noexcept;

    // Takes over the contents of source, which is left VT_EMPTY.
    static Variant attach(VARIANT* source) noexcept;
    // Hands the contents to out (which must not hold anything that needs
    // freeing) and leaves this VT_EMPTY.
    void detach(VARIANT* out) noexcept;
    // A deep copy for an out-argument (VariantInit'ed by the caller or not):
    // E_POINTER for null, E_OUTOFMEMORY.
    HRESULT CopyTo(VARIANT* out) const noexcept;

    void Clear() noexcept { VariantClear(&v_); }
    void swap(Variant& other) noexcept { std::swap(v_, other.v_); }
    // Clears and gives the address to fill, for out-arguments.
    VARIANT* put() noexcept
    {
        VariantClear(&v_);
        return &v_;
    }

    const VARIANT& get() const noexcept { return v_; }
    VARIANT& get() noexcept { return v_; }
    VARTYPE vt() const noexcept { return v_.vt; }
    bool IsEmpty() const noexcept { return v_.vt == VT_EMPTY; }

    // Converts in place with VariantChangeTypeEx, under the user's default
    // locale, or the invariant locale when invariant is true (a period as
    // decimal separator whatever the user's locale). On failure the value is
    // unchanged.
    HRESULT ChangeType(VARTYPE vt, bool invariant = false) noexcept;
    // The converted value into out, this one unchanged.
    HRESULT ChangeTypeTo(Variant& out, VARTYPE vt, bool invariant = false) const noexcept;

    // Same type and same value (texts compared exactly, interfaces by
    // identity of their IUnknown, doubles by value with NaN equal to NaN).
    friend bool operator==(const Variant& a, const Variant& b) noexcept;

    // The stream form: the 16-bit variant type, then the value in its
    // little-endian form (texts as String::Write writes them; VT_EMPTY and
    // VT_NULL write nothing more). Types without a form (objects, arrays,
    // references, VT_DECIMAL) fail with DISP_E_BADVARTYPE; Write then writes
    // nothing. Read fails with E_FAIL on a short read and leaves the value
    // unchanged on any failure.
    HRESULT Write(IStream* stream) const;
    HRESULT Read(IStream* stream);

private:
    VARIANT v_;
};
