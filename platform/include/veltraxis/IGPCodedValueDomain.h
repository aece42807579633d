// The coded-value domain's interfaces: its list of codes, its membership
// switch, the delimited-text reader and the item that carries one code
// through XML.
#pragma once

#include "com/unknown.h"

struct IGPValue;
struct IGPDataType;

inline constexpr CLSID CLSID_GPCodedValueDomain = MakeGuid("{A11E0871-6607-4BD4-87D0-35E0189AEE59}");
inline constexpr CLSID CLSID_GPCodedValueDomainProperty = MakeGuid("{6DF90B4F-A916-46B4-9C20-FEC253A68D90}");

struct IGPCodedValueDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{41DC44A0-D2EB-11D5-933F-0080C71A3226}");
    virtual HRESULT get_CodeCount(LONG* count) = 0;
    // E_INVALIDARG for an index outside the codes; an empty name leaves the
    // out-argument as it was.
    virtual HRESULT get_Name(LONG index, BSTR* name) = 0;
    virtual HRESULT get_Value(LONG index, IGPValue** value) = 0;
    // The first-added code of that name (ASCII letters compared without
    // regard to case); S_FALSE, the out-argument untouched, when none.
    virtual HRESULT FindValueByName(BSTR name, IGPValue** value) = 0;
    virtual HRESULT AddCode(IGPValue* value, BSTR name) = 0;
    // A new GPString holding the code text becomes the code's value.
    virtual HRESULT AddStringCode(BSTR code, BSTR name) = 0;
    // Removes the first code whose value equals value; E_FAIL when none.
    virtual HRESULT DeleteCode(IGPValue* value) = 0;
    virtual HRESULT Empty() = 0;
    // SetCodesFromDelimitedText with the separator ",".
    virtual HRESULT SetCodesFromText(BSTR codes, BSTR names, IGPDataType* type) = 0;
    // The name of the first code whose value equals value; an empty text and
    // S_FALSE when none.
    virtual HRESULT FindNameByValue(IGPValue* value, BSTR* name) = 0;

protected:
    ~IGPCodedValueDomain() = default;
};

struct IGPCodedValueDomainImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{C5D30D37-B3BB-4599-9CF5-1BE06EFEC081}");
    virtual HRESULT get_SkipMemberOfTest(VARIANT_BOOL* skip) = 0;
    virtual HRESULT put_SkipMemberOfTest(VARIANT_BOOL skip) = 0;

protected:
    ~IGPCodedValueDomainImpl() = default;
};

struct ICPPGPCodedValueDomain : IUnknown {
    static constexpr IID iid = MakeGuid("{C032C915-6CD6-4E5C-963E-BFDEAFEC8FA4}");
    // Replaces the codes by those of two lists split at the first character
    // of separator; type (a string type when null) makes the values.
    virtual HRESULT SetCodesFromDelimitedText(BSTR codes, BSTR names, BSTR separator, IGPDataType* type) = 0;

protected:
    ~ICPPGPCodedValueDomain() = default;
};

struct IGPCodedValueDomainProperty : IUnknown {
    static constexpr IID iid = MakeGuid("{FBC0991D-8905-4B86-9010-9AFC8CCEE75B}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Value(IGPValue** value) = 0;
    virtual HRESULT putref_Value(IGPValue* value) = 0;

protected:
    ~IGPCodedValueDomainProperty() = default;
};
