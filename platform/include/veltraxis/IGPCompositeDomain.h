// The composite domain's interface: an ordered list of member domains, any
// of which may accept a value; an entry may be empty.
#pragma once

#include "com/unknown.h"

struct IGPDomain;

inline constexpr CLSID CLSID_GPCompositeDomain = MakeGuid("{F9AE1125-48EF-412D-AB8C-AD917F3D5F8E}");

struct IGPCompositeDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{7B64E034-8B4B-4896-8E9C-2C4D2B4F51F3}");
    virtual HRESULT get_DomainCount(LONG* count) = 0;
    // E_INVALIDARG for an index outside the list; an empty entry gives null.
    virtual HRESULT get_Domain(LONG index, IGPDomain** domain) = 0;
    // Appends the domain (null makes an empty entry).
    virtual HRESULT AddDomain(IGPDomain* domain) = 0;
    // E_INVALIDARG for an index outside the list; later entries move up.
    virtual HRESULT RemoveDomain(LONG index) = 0;
    // E_INVALIDARG for an index outside the list.
    virtual HRESULT ReplaceDomain(LONG index, IGPDomain* domain) = 0;

protected:
    ~IGPCompositeDomain() = default;
};
