// GPFeatureSolutions: the three scans of a line or polygon feature class,
// and GPFeatureSolutionsResult, one finding of a scan.
#pragma once

#include "server/Unknown.h"

#include "com/com_ptr.h"
#include "veltraxis/IGPFeatureSolutions.h"

namespace kavo {

// The three scans share one calling pattern: the feature class and a selection go in, and the
// findings come back through the last out as an IArray.
class GPFeatureSolutions final : public Unknown, public IGPFeatureSolutions {
    KAVO_INTERFACES(GPFeatureSolutions, IGPFeatureSolutions)
    KAVO_IDENTITY(&CLSID_GPFeatureSolutions, L"GPFeatureSolutions")

public:
    explicit GPFeatureSolutions(IUnknown* outer) : Unknown(outer) {}

    // This is the one scan that takes a search distance; FindUntouchedFeatures has the same inputs
    // without it.
    HRESULT FindEndpointGaps(IFeatureClass* featureClass, ISelectionSet* selection, IArray* otherClasses,
                             IArray* secondList, double searchDistance, ISpatialReference* spatialReference,
                             ICancelTracker* cancel, IArray** results) override;
    // Takes key fields in place of the other classes, so it works on the one feature class alone.
    HRESULT FindEndpointPairs(IFeatureClass* featureClass, ISelectionSet* selection, IArray* keyFields,
                              ISpatialReference* spatialReference, ICancelTracker* cancel, IArray** results) override;
    HRESULT FindUntouchedFeatures(IFeatureClass* featureClass, ISelectionSet* selection, IArray* otherClasses,
                                  IArray* secondList, ISpatialReference* spatialReference, ICancelTracker* cancel,
                                  IArray** results) override;

    // The memory budget of the pair scan's sort; tests lower it to make
    // the sort spill.
    static LONG& SortBudget() noexcept;

private:
    // Being private, it keeps outside code from making the object a local variable or deleting it
    // directly.
    ~GPFeatureSolutions() override = default;
};

class GPFeatureSolutionsResult final : public Unknown, public IGPFeatureSolutionsResult {
    KAVO_INTERFACES(GPFeatureSolutionsResult, IGPFeatureSolutionsResult)
    KAVO_IDENTITY(&CLSID_GPFeatureSolutionsResult, L"GPFeatureSolutionsResult")

public:
    explicit GPFeatureSolutionsResult(IUnknown* outer) : Unknown(outer) {}

    HRESULT putref_Point(IUnknown* point) override;
    HRESULT get_Point(IPoint** point) override;
    HRESULT put_FirstID(LONG id) override;
    HRESULT get_FirstID(LONG* id) override;
    HRESULT put_SecondID(LONG id) override;
    HRESULT get_SecondID(LONG* id) override;

private:
    ~GPFeatureSolutionsResult() override = default;

    // Held as a plain IUnknown although get_Point hands out IPoint, so the two accessors differ in
    // interface type.
    ComPtr<IUnknown> point_;
    // Both ids start at -1, so an id that was not set can be told from id 0.
    LONG firstId_ = -1;
    LONG secondId_ = -1;
};

} // namespace kavo
