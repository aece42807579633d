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
