// The boolean members of domains: held in the canonical form (-1 or 0),
// written to streams as 16 bits and read from XML members.
#pragma once

#include "com/errors.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/StreamHelpers.h"
#include "values/MemberList.h"
#include "values/XmlMembers.h"

namespace kavo {

// IsTrue and Canonical come with the member list's flags.

// E_FAIL when the write or the read fails.
inline HRESULT WriteFlag(IStream* stream, VARIANT_BOOL flag) noexcept
{
    return FAILED(OxStreamWrite(stream, static_cast<SHORT>(Canonical(flag)))) ? E_FAIL : S_OK;
}
inline HRESULT ReadFlag(IStream* stream, VARIANT_BOOL& flag) noexcept
{
    SHORT read = 0;
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read));
    flag = Canonical(read);
    return S_OK;
}

// A flag handed out; E_POINTER for a null out.
inline HRESULT HandOutFlag(VARIANT_BOOL flag, VARIANT_BOOL* out) noexcept
{
    RETURN_IF_NULL_OUT(out);
    *out = flag;
    return S_OK;
}

// A boolean member; an absent one leaves the flag as it is, a reading
// failure is passed on.
inline HRESULT ReadFlagMember(IXMLSerializeData* data, const wchar_t* name, VARIANT_BOOL& flag) noexcept
{
    VARIANT_BOOL read = flag;
    RETURN_IF_FAILED(XmlReadBool(data, name, read));
    flag = Canonical(read);
    return S_OK;
}

// A flag in a member list: stored as 16 bits, -1 or 0; a child the XML
// leaves out keeps the flag as it is, as ReadFlagMember does.
template <class Owner, class Face>
constexpr auto FlagMember(const wchar_t* element, VARIANT_BOOL Owner::*field,
                          HRESULT (Face::*get)(VARIANT_BOOL*)) noexcept
{
    return MemberOf(element, field, get).AsFlag().WhenAbsent(XmlAbsent::Keeps);
}

} // namespace kavo
