/*
 * Copies text into BSTRs that the string object owns. The constructors throw std::bad_alloc when a
 * copy cannot be made, while copy_to reports the same failure as an HRESULT.
 */
#include "oxbase/BString.h"

#include "com/errors.h"

#include <limits>
#include <new>

namespace {

// A new BSTR holding exactly the given characters; throws on failure.
BSTR CopyOrThrow(const OLECHAR* text, std::size_t length)
{
    // SysAllocStringLen takes a UINT; a longer length would be cut short by the cast.
    if (length > std::numeric_limits<UINT>::max())
        throw std::bad_alloc();
    BSTR copy = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

} // namespace

BString::BString(const OLECHAR* text)
{
    if (text)
        b_ = CopyOrThrow(text, std::wstring_view(text).size());
}

BString::BString(const OLECHAR* text, UINT length) : b_(CopyOrThrow(text, length)) {}

BString::BString(std::wstring_view text) : b_(CopyOrThrow(text.data(), text.size())) {}

BString::BString(const BString& other)
{
    if (other.b_)
        b_ = CopyOrThrow(other.b_, other.length());
}

BString& BString::operator=(const BString& other)
{
    // The copy is made before the swap, so a throw leaves this string unchanged.
    if (this != &other)
        BString(other).swap(*this);
    return *this;
}

HRESULT BString::copy_to(BSTR* out) const noexcept
{
    CLEAR_OUT_OR_RETURN(out);
    // A null string is handed out as null, with success.
    if (!b_)
        return S_OK;
    *out = SysAllocStringLen(b_, length());
    return *out ? S_OK : E_OUTOFMEMORY;
}

