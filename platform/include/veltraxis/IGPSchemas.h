// The schemas of table, feature class and container outputs: the rules and
// values each keeps beside the flags of IGPSchema.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IEnvelope;
struct IFields;

struct IGPTableSchema : IUnknown {
    static constexpr IID iid = MakeGuid("{C0AE4229-E15A-4A16-BE64-35072DA00279}");
    virtual HRESULT get_FieldsRule(LONG* rule) = 0;
    virtual HRESULT put_FieldsRule(LONG rule) = 0;
    virtual HRESULT get_AdditionalFields(IFields** fields) = 0;
    virtual HRESULT putref_AdditionalFields(IFields* fields) = 0;

protected:
    ~IGPTableSchema() = default;
};

struct IGPFeatureSchema : IUnknown {
    static constexpr IID iid = MakeGuid("{C05030D4-B950-4C2E-B30E-E25FB4B9AC12}");
    virtual HRESULT get_FeatureTypeRule(LONG* rule) = 0;
    virtual HRESULT put_FeatureTypeRule(LONG rule) = 0;
    // Setting the feature type sets the feature type rule to 1.
    virtual HRESULT get_FeatureType(LONG* type) = 0;
    virtual HRESULT put_FeatureType(LONG type) = 0;
    virtual HRESULT get_GeometryTypeRule(LONG* rule) = 0;
    virtual HRESULT put_GeometryTypeRule(LONG rule) = 0;
    // Setting the geometry type sets the geometry type rule to 3.
    virtual HRESULT get_GeometryType(LONG* type) = 0;
    virtual HRESULT put_GeometryType(LONG type) = 0;
    virtual HRESULT get_FieldsRule(LONG* rule) = 0;
    virtual HRESULT put_FieldsRule(LONG rule) = 0;
    virtual HRESULT get_AdditionalFields(IFields** fields) = 0;
    virtual HRESULT putref_AdditionalFields(IFields* fields) = 0;
    virtual HRESULT get_ExtentRule(LONG* rule) = 0;
    virtual HRESULT put_ExtentRule(LONG rule) = 0;
    // Setting the extent sets the extent rule to 4.
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT putref_Extent(IEnvelope* extent) = 0;

protected:
    ~IGPFeatureSchema() = default;
};

struct IGPContainerSchema : IUnknown {
    static constexpr IID iid = MakeGuid("{20E9E803-8FB6-426C-B5A9-798897AD3D06}");
    // Data elements every derived container gets under its own path.
    virtual HRESULT get_AdditionalChildren(IArray** children) = 0;
    virtual HRESULT putref_AdditionalChildren(IArray* children) = 0;

protected:
    ~IGPContainerSchema() = default;
};
