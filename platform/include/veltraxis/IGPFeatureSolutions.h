// The feature solutions: scans of a line or polygon feature class for
// endpoints that stop short of another feature, pairs of features that meet
// alone at an endpoint with equal attributes, and features that touch
// nothing. Each scan hands out a new array of result objects.
#pragma once

#include "com/unknown.h"

struct IArray;
struct ICancelTracker;
struct IFeatureClass;
struct IPoint;
struct ISelectionSet;
struct ISpatialReference;

inline constexpr CLSID CLSID_GPFeatureSolutions = MakeGuid("{3EDDE13C-A03A-4D7A-9A10-D90EB42DB625}");
inline constexpr CLSID CLSID_GPFeatureSolutionsResult = MakeGuid("{AD8CFE38-129E-4443-8899-B668F4FE51CB}");

struct IGPFeatureSolutions : IUnknown {
    static constexpr IID iid = MakeGuid("{AE073A51-0B5B-4BB0-9512-28E63D416D79}");
    virtual HRESULT FindEndpointGaps(IFeatureClass* featureClass, ISelectionSet* selection, IArray* otherClasses,
                                     IArray* secondList, double searchDistance, ISpatialReference* spatialReference,
                                     ICancelTracker* cancel, IArray** results) = 0;
    virtual HRESULT FindEndpointPairs(IFeatureClass* featureClass, ISelectionSet* selection, IArray* keyFields,
                                      ISpatialReference* spatialReference, ICancelTracker* cancel,
                                      IArray** results) = 0;
    virtual HRESULT FindUntouchedFeatures(IFeatureClass* featureClass, ISelectionSet* selection, IArray* otherClasses,
                                          IArray* secondList, ISpatialReference* spatialReference,
                                          ICancelTracker* cancel, IArray** results) = 0;

protected:
    ~IGPFeatureSolutions() = default;
};

// One finding: its point (none for an untouched feature) and the ids of the
// feature and of the feature it pairs with.
struct IGPFeatureSolutionsResult : IUnknown {
    static constexpr IID iid = MakeGuid("{8B2BF9D3-8B25-4C2E-836B-B047D25D0D1A}");
    virtual HRESULT putref_Point(IUnknown* point) = 0;
    virtual HRESULT get_Point(IPoint** point) = 0;
    virtual HRESULT put_FirstID(LONG id) = 0;
    virtual HRESULT get_FirstID(LONG* id) = 0;
    virtual HRESULT put_SecondID(LONG id) = 0;
    virtual HRESULT get_SecondID(LONG* id) = 0;

protected:
    ~IGPFeatureSolutionsResult() = default;
};
