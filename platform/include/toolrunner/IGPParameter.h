// A tool parameter, read through the IGPParameter chain and written through
// the IGPParameterEdit chain. Each later interface extends the one before,
// so one table of operations answers all three of a chain.
#pragma once

#include "com/enum.h"
#include "com/unknown.h"

struct IArray;
struct IGPChoiceList;
struct IGPDataType;
struct IGPDomain;
struct IGPSchema;
struct IGPValue;
struct IUID;

enum kavoGPParameterDirection : LONG {
    kavoGPParameterDirectionInput = 0,
    kavoGPParameterDirectionOutput = 1,
};

enum kavoGPParameterType : LONG {
    kavoGPParameterTypeRequired = 0,
    kavoGPParameterTypeOptional = 1,
    kavoGPParameterTypeDerived = 2,
};

struct IGPParameter : IUnknown {
    static constexpr IID iid = MakeGuid("{40EF6D06-4E62-4B3D-98E6-85F7A0607730}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_DisplayName(BSTR* name) = 0;
    virtual HRESULT get_Direction(kavoGPParameterDirection* direction) = 0;
    virtual HRESULT get_DataType(IGPDataType** type) = 0;
    virtual HRESULT get_ParameterType(kavoGPParameterType* type) = 0;
    // A new enumerator over the names of the parameters this one depends on.
    virtual HRESULT get_ParameterDependencies(IEnumBSTR** dependencies) = 0;
    virtual HRESULT get_Domain(IGPDomain** domain) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
    virtual HRESULT get_Value(IGPValue** value) = 0;
    // The class of the control that edits the value; null and S_FALSE for none.
    virtual HRESULT get_ControlCLSID(IUID** control) = 0;
    virtual HRESULT get_DefaultEnvironmentName(BSTR* name) = 0;
    virtual HRESULT get_DisplayOrder(LONG* order) = 0;
    virtual HRESULT get_Altered(VARIANT_BOOL* altered) = 0;
    virtual HRESULT get_HasBeenValidated(VARIANT_BOOL* validated) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;

protected:
    ~IGPParameter() = default;
};

struct IGPParameter2 : IGPParameter {
    static constexpr IID iid = MakeGuid("{3A5BCFF9-9178-4CFE-9CD9-20B7593CB17F}");
    virtual HRESULT get_ChoiceList(IGPChoiceList** choices) = 0;
    virtual HRESULT get_Managed(VARIANT_BOOL* managed) = 0;
    virtual HRESULT get_Schema(IGPSchema** schema) = 0;

protected:
    ~IGPParameter2() = default;
};

struct IGPParameter3 : IGPParameter2 {
    static constexpr IID iid = MakeGuid("{ED520462-7C5F-4EEE-BCDD-8A82A7174A91}");
    virtual HRESULT get_SymbologyLayer(BSTR* layer) = 0;
    virtual HRESULT get_ChartCIMs(IArray** charts) = 0;
    virtual HRESULT get_AddToMap(VARIANT_BOOL* addToMap) = 0;

protected:
    ~IGPParameter3() = default;
};

struct IGPParameterEdit : IUnknown {
    static constexpr IID iid = MakeGuid("{41EA73EE-8C7F-4EC8-BF00-1C5B11EF781D}");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT put_DisplayName(BSTR name) = 0;
    virtual HRESULT put_Direction(kavoGPParameterDirection direction) = 0;
    virtual HRESULT putref_DataType(IGPDataType* type) = 0;
    virtual HRESULT put_ParameterType(kavoGPParameterType type) = 0;
    // Replaces the dependency names by the texts the enumerator yields.
    virtual HRESULT put_ParameterDependencies(IEnumBSTR* dependencies) = 0;
    virtual HRESULT putref_Domain(IGPDomain* domain) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT putref_Value(IGPValue* value) = 0;
    // Stores the object's identifier; null for none.
    virtual HRESULT put_ControlCLSID(IUID* control) = 0;
    virtual HRESULT put_DefaultEnvironmentName(BSTR name) = 0;
    virtual HRESULT put_DisplayOrder(LONG order) = 0;
    virtual HRESULT put_Altered(VARIANT_BOOL altered) = 0;
    virtual HRESULT put_HasBeenValidated(VARIANT_BOOL validated) = 0;
    virtual HRESULT AddDependency(BSTR name) = 0;
    virtual HRESULT put_Category(BSTR category) = 0;

protected:
    ~IGPParameterEdit() = default;
};

struct IGPParameterEdit2 : IGPParameterEdit {
    static constexpr IID iid = MakeGuid("{1BA34152-5E03-4DF1-A402-22C7E2A9F869}");
    virtual HRESULT putref_ChoiceList(IGPChoiceList* choices) = 0;
    virtual HRESULT put_Managed(VARIANT_BOOL managed) = 0;
    virtual HRESULT putref_Schema(IGPSchema* schema) = 0;

protected:
    ~IGPParameterEdit2() = default;
};

struct IGPParameterEdit3 : IGPParameterEdit2 {
    static constexpr IID iid = MakeGuid("{5353174C-8A81-4C72-A874-880AC9B7EF3F}");
    virtual HRESULT put_SymbologyLayer(BSTR layer) = 0;
    virtual HRESULT put_ChartCIMs(IArray* charts) = 0;
    virtual HRESULT put_AddToMap(VARIANT_BOOL addToMap) = 0;

protected:
    ~IGPParameterEdit3() = default;
};

// Whether a derived parameter's value counts as derived, as the parameter
// itself tells.
struct IGPParameterDerivedFlag : IUnknown {
    static constexpr IID iid = MakeGuid("{9411CD59-50B7-4852-8DFF-A0C33F622216}");
    virtual HRESULT get_Flag(VARIANT_BOOL* derived) = 0;

protected:
    ~IGPParameterDerivedFlag() = default;
};
