/*
 * Implements an owning wrapper around one VARIANT, v_, with factories, copying, type conversion,
 * equality and a binary stream form. The factories fill a plain VARIANT and pass it through
 * attach, which moves ownership by copying the bits and emptying the source. Conversion and
 * reading build their result aside and swap it in at the end, so a failure leaves the target
 * unchanged. In a stream, a value is its type tag followed by its data.
 */
#include "oxbase/Variant.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/locale.h"
#include "com/utf8.h"
#include "com/variant_convert.h"
#include "oxbase/BString.h"
#include "oxbase/StreamHelpers.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

Variant::Variant(const VARIANT& source)
{
    // VariantCopy clears its destination first, so v_ must be a valid empty VARIANT before the
    // call.
    VariantInit(&v_);
    const HRESULT hr = VariantCopy(&v_, &source);
    if (hr == E_OUTOFMEMORY)
        throw std::bad_alloc();
    if (FAILED(hr))
        throw std::invalid_argument("variant cannot be copied");
}

namespace {

// Since this is noexcept, set may only store a value; anything that can throw, such as allocating
// a BSTR, has to be done before the call.
template <class Set>
Variant Make(VARTYPE vt, Set set) noexcept
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    set(v);
    return Variant::attach(&v);
}

} // namespace

Variant Variant::FromI2(SHORT value) noexcept { return Make(VT_I2, [&](VARIANT& v) { v.iVal = value; }); }
Variant Variant::FromI4(LONG value) noexcept { return Make(VT_I4, [&](VARIANT& v) { v.lVal = value; }); }
Variant Variant::FromI8(LONGLONG value) noexcept { return Make(VT_I8, [&](VARIANT& v) { v.llVal = value; }); }
Variant Variant::FromUI1(BYTE value) noexcept { return Make(VT_UI1, [&](VARIANT& v) { v.bVal = value; }); }
Variant Variant::FromUI4(ULONG value) noexcept { return Make(VT_UI4, [&](VARIANT& v) { v.ulVal = value; }); }
Variant Variant::FromR4(float value) noexcept { return Make(VT_R4, [&](VARIANT& v) { v.fltVal = value; }); }
Variant Variant::FromR8(double value) noexcept { return Make(VT_R8, [&](VARIANT& v) { v.dblVal = value; }); }
Variant Variant::FromDate(DATE value) noexcept { return Make(VT_DATE, [&](VARIANT& v) { v.date = value; }); }
Variant Variant::FromError(HRESULT value) noexcept { return Make(VT_ERROR, [&](VARIANT& v) { v.scode = value; }); }
Variant Variant::Null() noexcept { return Make(VT_NULL, [](VARIANT&) {}); }

Variant Variant::FromBool(bool value) noexcept
{
    // VARIANT_TRUE is -1, with all bits set, so the bool cannot simply be stored as 1.
    return Make(VT_BOOL, [&](VARIANT& v) { v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; });
}

Variant Variant::FromString(std::wstring_view text)
{
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!b)
        throw std::bad_alloc();
    return Make(VT_BSTR, [&](VARIANT& v) { v.bstrVal = b; });
}

std::optional<Variant> Variant::FromUtf8(std::string_view bytes, bool strict)
{
    // Plain ASCII, most texts, is widened straight into the BSTR.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // With a null source the BSTR gets its length and terminator but no characters; the copy
        // below fills them in. Empty input also takes this path and gives an empty BSTR.
        BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(bytes.size()));
        if (!b)
            throw std::bad_alloc();
        std::copy(bytes.begin(), bytes.end(), b);
        return Make(VT_BSTR, [&](VARIANT& v) { v.bstrVal = b; });
    }
    // Only the strict form can return nullopt; there, one malformed sequence refuses the whole
    // text.
    if (!strict)
        return FromString(WideFromUtf8(bytes));
    std::wstring text;
    if (!WideFromUtf8(bytes, text))
        return std::nullopt;
    return FromString(text);
}

Variant Variant::FromBSTR(BSTR text)
{
    return FromString(BstrView(text));
}

Variant Variant::attach(VARIANT* source) noexcept
{
    Variant result;
    if (source) {
        result.v_ = *source;
        // The source is set to VT_EMPTY so that the value has a single owner and is not freed
        // twice.
        VariantInit(source);
    }
    return result;
}

// Hands the value over and leaves this object empty. What *out held before is overwritten without
// being freed, and with a null out the value stays here.
void Variant::detach(VARIANT* out) noexcept
{
    if (!out)
        return;
    *out = v_;
    VariantInit(&v_);
}

HRESULT Variant::CopyTo(VARIANT* out) const noexcept
{
    RETURN_IF_NULL_OUT(out);
    // Allows out to be uninitialized memory, which VariantCopy would otherwise try to clear. A
    // value already owned by *out is therefore not freed.
    VariantInit(out);
    return VariantCopy(out, &v_);
}

HRESULT Variant::ChangeType(VARTYPE vt, bool invariant) noexcept
{
    Variant converted;
    RETURN_IF_FAILED(ChangeTypeTo(converted, vt, invariant));
    swap(converted);
    return S_OK;
}

HRESULT Variant::ChangeTypeTo(Variant& out, VARTYPE vt, bool invariant) const noexcept
{
    // Converting into a local means that out may even be this same object, as the source is read
    // in full before the swap.
    Variant converted;
    // The locale decides how numbers and dates turn into text and back: 1.5 is "1.5" in the
    // invariant locale but may be "1,5" in the user's.
    RETURN_IF_FAILED(VariantChangeTypeEx(converted.put(), &v_, invariant ? LOCALE_INVARIANT : LOCALE_USER_DEFAULT, 0, vt));
    out.swap(converted);
    return S_OK;
}

bool operator==(const Variant& a, const Variant& b) noexcept
{
    const VARIANT& x = a.v_;
    const VARIANT& y = b.v_;
    // Nothing is converted for the comparison: a VT_I2 holding 1 differs from a VT_I4 holding 1.
    if (x.vt != y.vt)
        return false;
    // Two NaNs count as equal, unlike with plain ==, so a copy of a NaN value equals its source.
    auto sameReal = [](double p, double q) { return p == q || (std::isnan(p) && std::isnan(q)); };
    switch (x.vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I1: return x.cVal == y.cVal;
    case VT_UI1: return x.bVal == y.bVal;
    case VT_I2: return x.iVal == y.iVal;
    case VT_UI2: return x.uiVal == y.uiVal;
    case VT_BOOL: return x.boolVal == y.boolVal;
    case VT_I4: return x.lVal == y.lVal;
    case VT_UI4: return x.ulVal == y.ulVal;
    case VT_INT: return x.intVal == y.intVal;
    case VT_UINT: return x.uintVal == y.uintVal;
    case VT_ERROR: return x.scode == y.scode;
    case VT_I8: return x.llVal == y.llVal;
    case VT_UI8: return x.ullVal == y.ullVal;
    case VT_CY: return x.cyVal.int64 == y.cyVal.int64;
    case VT_R4: return sameReal(x.fltVal, y.fltVal);
    case VT_R8: return sameReal(x.dblVal, y.dblVal);
    case VT_DATE: return sameReal(x.date, y.date);
    case VT_BSTR: return BstrView(x.bstrVal) == BstrView(y.bstrVal);
    case VT_UNKNOWN:
    // Different interface pointers can belong to one COM object, so unequal pointers still go on
    // to the identity check.
    case VT_DISPATCH: return x.punkVal == y.punkVal || IsSameObject(x.punkVal, y.punkVal);
    // Arrays and by-reference values land here and are compared by pointer, not by content.
    default: return x.byref == y.byref;
    }
}

namespace {

// Each scalar member in its little-endian form; one visitor serves both
// directions so that reading and writing cannot disagree.
template <class Visit>
HRESULT VisitMember(VARIANT& v, Visit&& visit)
{
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return S_OK;
    case VT_I1: return visit(v.cVal);
    case VT_UI1: return visit(v.bVal);
    case VT_I2: return visit(v.iVal);
    case VT_UI2: return visit(v.uiVal);
    case VT_BOOL: return visit(v.boolVal);
    case VT_I4: return visit(v.lVal);
    case VT_UI4: return visit(v.ulVal);
    case VT_INT: return visit(v.intVal);
    case VT_UINT: return visit(v.uintVal);
    case VT_ERROR: return visit(v.scode);
    case VT_R4: return visit(v.fltVal);
    case VT_R8: return visit(v.dblVal);
    case VT_DATE: return visit(v.date);
    case VT_I8: return visit(v.llVal);
    case VT_UI8: return visit(v.ullVal);
    case VT_CY: return visit(v.cyVal.int64);
    // Objects, arrays and by-reference types have no stream form. VT_BSTR also ends here, so
    // callers must handle it before visiting.
    default: return DISP_E_BADVARTYPE;
    }
}

// Runs the visitor with a callback that touches nothing, so the supported scalar types are listed
// only in VisitMember. The probe's value is never read.
bool HasStreamForm(VARTYPE vt)
{
    VARIANT probe;
    VariantInit(&probe);
    probe.vt = vt;
    return vt == VT_BSTR || VisitMember(probe, [](auto&) { return S_OK; }) == S_OK;
}

} // namespace

HRESULT Variant::Write(IStream* stream) const
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // Checked before the tag is written, so an unsupported type leaves nothing in the stream.
    RETURN_HR_IF(DISP_E_BADVARTYPE, !HasStreamForm(v_.vt));
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<VARTYPE>(v_.vt)));
    if (v_.vt == VT_BSTR)
        return OxStreamWriteText(stream, BstrView(v_.bstrVal));
    // VisitMember needs a VARIANT it may modify, and v_ is const here.
    VARIANT copy = v_; // scalars only: nothing owned
    return VisitMember(copy, [stream](auto& member) { return OxStreamWrite(stream, member); });
}

HRESULT Variant::Read(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    VARTYPE vt = VT_EMPTY;
    RETURN_IF_FAILED(OxStreamRead(stream, vt));
    // The tag comes from the stream, so it is checked before it reaches a VARIANT. A tag such as
    // VT_UNKNOWN would make later cleanup treat the stored bits as an interface pointer.
    RETURN_HR_IF(DISP_E_BADVARTYPE, !HasStreamForm(vt));
    if (vt == VT_BSTR) {
        std::wstring text;
        RETURN_IF_FAILED(OxStreamReadText(stream, text));
        // FromString throws when memory runs out, hence the kavo::Boundary callback.
        return kavo::Boundary([&]() -> HRESULT {
            FromString(text).swap(*this);
            return S_OK;
        });
    }
    VARIANT read;
    VariantInit(&read);
    read.vt = vt;
    RETURN_IF_FAILED(VisitMember(read, [stream](auto& member) { return OxStreamRead(stream, member); }));
    // The temporary leaves with the old value and frees it. On the failing paths above, v_ is
    // untouched, but the stream has already moved on.
    attach(&read).swap(*this);
    return S_OK;
}
