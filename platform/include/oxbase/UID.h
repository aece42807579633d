// The platform's unique-identifier object: one GUID (with a sub-type) that
// objects hand out where a caller asks for a class identifier. It also
// answers IPersistStream: the identifier's 16 bytes, then the sub-type.
#pragma once

#include "com/variant.h"
#include "com/unknown.h"
#include "com/InterfaceMacros.h"

inline constexpr CLSID CLSID_UID = MakeGuid("{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}");

struct IUID : IUnknown {
    static constexpr IID iid = MakeGuid("{1714D59B-FB22-11D1-94A2-080009EEBECB}");
    // Slots 3 to 6 are the automation dispatch operations; nothing calls them.
    VELTRAXIS_RESERVED_SLOT(GetTypeInfoCount)
    VELTRAXIS_RESERVED_SLOT(GetTypeInfo)
    VELTRAXIS_RESERVED_SLOT(GetIDsOfNames)
    VELTRAXIS_RESERVED_SLOT(Invoke)
    // The identifier as its braced text in a BSTR variant.
    virtual HRESULT get_Value(VARIANT* value) = 0;
    // Takes the identifier from a BSTR variant holding its braced text (or a
    // registered name); E_INVALIDARG when the text names no identifier.
    virtual HRESULT put_Value(VARIANT value) = 0;
    // A new random identifier.
    virtual HRESULT Generate() = 0;
    virtual HRESULT get_SubType(LONG* subType) = 0;
    virtual HRESULT put_SubType(LONG subType) = 0;
    // Equal when both the identifiers and the sub-types are equal.
    virtual HRESULT Compare(IUID* other, VARIANT_BOOL* equal) = 0;

protected:
    ~IUID() = default;
};

// The object's identifier as a GUID, in and out.
struct IGPClassInfo : IUnknown {
    static constexpr IID iid = MakeGuid("{3B916CDD-E139-11D2-9F38-00C04F6BC61A}");
    // Sets the identifier (and the sub-type) from a GUID.
    virtual HRESULT SetGUID(const GUID* guid, LONG subType) = 0;
    // Writes the identifier out; the sub-type too when subType is not null.
    virtual HRESULT GetGUID(GUID* guid, LONG* subType) = 0;

protected:
    ~IGPClassInfo() = default;
};
