/*
 * Stores and enumerates lists that own their texts: a BSTR is copied on the way in and again on
 * the way out, so callers free only what they receive. In the fillable list the index methods and
 * the enumerator share one array and one position; the plain enumerator copies its source at
 * construction and then only walks it. A new copy sits in a BString until the array or the caller
 * takes it, so an early return frees it.
 */
#include "server/EnumBSTR.h"

#include "oxbase/BString.h"

namespace kavo {

namespace {

// A copy of text with its length (embedded zeros kept); a null text copies
// as null. Empty when memory runs out for a non-null text.
bool CopyText(BSTR text, BString& copy) noexcept
{
    if (!text) {
        copy.reset();
        return true;
    }
    // An empty text still gets a non-null BSTR, so a null result here means only that the
    // allocation failed.
    copy = BString::attach(SysAllocStringLen(text, SysStringLen(text)));
    return copy.get() != nullptr;
}

} // namespace

// --- ComEnumBSTR -------------------------------------------------------------

ComEnumBSTR::ComEnumBSTR(IUnknown* outer) : Unknown(outer) {}

ComEnumBSTR::~ComEnumBSTR() { strings_.FreeAndRemoveAll(); }

HRESULT ComEnumBSTR::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = strings_.GetCount();
    return S_OK;
}

HRESULT ComEnumBSTR::get_Element(LONG index, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    RETURN_HR_IF(E_FAIL, !InRange(index));
    BString copy;
    RETURN_HR_IF(E_OUTOFMEMORY, !CopyText(strings_[index], copy));
    *text = copy.detach();
    return S_OK;
}

HRESULT ComEnumBSTR::Add(BSTR text) { return Insert(strings_.GetCount(), text); }

HRESULT ComEnumBSTR::Insert(LONG index, BSTR text)
{
    // The count itself is a valid index and appends: with 3 entries, 0 to 3 pass and 4 fails.
    RETURN_HR_IF(E_FAIL, index < 0 || index > strings_.GetCount());
    BString copy;
    RETURN_HR_IF(E_OUTOFMEMORY, !CopyText(text, copy));
    RETURN_HR_IF(E_OUTOFMEMORY, !strings_.InsertAt(copy.get(), index));
    (void)copy.detach(); // the list owns it now
    return S_OK;
}

HRESULT ComEnumBSTR::Remove(LONG index)
{
    RETURN_HR_IF(E_FAIL, !InRange(index));
    BString removed = BString::attach(strings_[index]);
    // A failed move to a smaller block leaves the removal standing.
    (void)strings_.RemoveAt(index);
    return S_OK;
}

HRESULT ComEnumBSTR::RemoveAll()
{
    strings_.FreeAndRemoveAll();
    position_ = 0;
    return S_OK;
}

HRESULT ComEnumBSTR::put_Element(LONG index, BSTR text)
{
    RETURN_HR_IF(E_FAIL, !InRange(index));
    BString copy;
    RETURN_HR_IF(E_OUTOFMEMORY, !CopyText(text, copy));
    // Taken only after the copy succeeded, so a failure keeps the entry; the replaced text is
    // freed on return.
    BString old = BString::attach(strings_[index]);
    strings_[index] = copy.detach();
    return S_OK;
}

HRESULT ComEnumBSTR::Next(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    if (position_ >= strings_.GetCount())
        return S_FALSE;
    // On failure the position stays, so the next call tries the same text again.
    RETURN_IF_FAILED(get_Element(position_, text));
    ++position_;
    return S_OK;
}

HRESULT ComEnumBSTR::Reset()
{
    position_ = 0;
    return S_OK;
}

// --- EnumBSTR ----------------------------------------------------------------

EnumBSTR::EnumBSTR(const BaseArray<BSTR>& texts) : Unknown(nullptr), texts_(texts.GetCount())
{
    for (BSTR text : texts) {
        BString copy;
        if (!CopyText(text, copy) || !texts_.Add(copy.get())) {
            // The destructor does not run when a constructor throws, so the texts added so far are
            // freed here.
            texts_.FreeAndRemoveAll();
            throw std::bad_alloc();
        }
        (void)copy.detach();
    }
}

EnumBSTR::~EnumBSTR() { texts_.FreeAndRemoveAll(); }

HRESULT EnumBSTR::Create(const BaseArray<BSTR>& texts, IEnumBSTR** out) noexcept
{
    CLEAR_OUT_OR_RETURN(out);
    return Boundary([&] {
        *out = new EnumBSTR(texts);
        return S_OK;
    });
}

HRESULT EnumBSTR::Next(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    if (position_ >= texts_.GetCount())
        return S_FALSE;
    BString copy;
    RETURN_HR_IF(E_OUTOFMEMORY, !CopyText(texts_[position_], copy));
    ++position_;
    *text = copy.detach();
    return S_OK;
}

HRESULT EnumBSTR::Reset()
{
    position_ = 0;
    return S_OK;
}

} // namespace kavo
