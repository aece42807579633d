// A geoprocessing environment setting: its name, value, domain and data type
// and the parameters it depends on.
#pragma once

#include "com/enum.h"

struct IGPValue;
struct IGPDomain;
struct IGPDataType;
struct IUID;

struct IGPEnvironment : IUnknown {
    static constexpr IID iid = MakeGuid("{5547046F-7777-4AB6-B52D-A7E76C824C6F}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_DisplayName(BSTR* name) = 0;
    virtual HRESULT put_DisplayName(BSTR name) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;
    virtual HRESULT put_Category(BSTR category) = 0;
    virtual HRESULT get_Value(IGPValue** value) = 0;
    virtual HRESULT putref_Value(IGPValue* value) = 0;
    virtual HRESULT get_Domain(IGPDomain** domain) = 0;
    virtual HRESULT putref_Domain(IGPDomain* domain) = 0;
    virtual HRESULT get_DataType(IGPDataType** type) = 0;
    virtual HRESULT putref_DataType(IGPDataType* type) = 0;
    virtual HRESULT get_DisplayOrder(LONG* order) = 0;
    virtual HRESULT put_DisplayOrder(LONG order) = 0;
    virtual HRESULT get_ControlCLSID(IUID** clsid) = 0;
    virtual HRESULT put_ControlCLSID(IUID* clsid) = 0;
    virtual HRESULT get_ParameterDependencies(IEnumBSTR** dependencies) = 0;
    virtual HRESULT put_ParameterDependencies(IEnumBSTR* dependencies) = 0;
    virtual HRESULT AddDependency(BSTR name) = 0;
    virtual HRESULT get_MetadataFile(BSTR* file) = 0;
    virtual HRESULT put_MetadataFile(BSTR file) = 0;

protected:
    ~IGPEnvironment() = default;
};

// The environment's link to the environment it forwards its reads to.
struct IGPEnvironmentImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{88F22DF4-DF9C-4EAD-8A22-7878AEA615FE}");
    virtual HRESULT get_LinkedEnvironment(IGPEnvironment** base) = 0;
    virtual HRESULT putref_LinkedEnvironment(IGPEnvironment* base) = 0;
    // The value held at the end of the chain of links, not a copy.
    virtual HRESULT get_StoredValue(IGPValue** value) = 0;

protected:
    ~IGPEnvironmentImpl() = default;
};

struct IGPEnvironmentImpl2 : IUnknown {
    static constexpr IID iid = MakeGuid("{D7715B79-5150-4A70-8C0E-79A4AB5F69DE}");
    virtual HRESULT get_Altered(VARIANT_BOOL* altered) = 0;
    virtual HRESULT put_Altered(VARIANT_BOOL altered) = 0;

protected:
    ~IGPEnvironmentImpl2() = default;
};
