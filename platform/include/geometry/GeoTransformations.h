// Geographic transformations: the predefined ones of PROJ's EPSG database
// between two geographic coordinate systems, chains of them, and the sets a
// projection picks its transformation from.
#pragma once

#include "com/unknown.h"

struct IArray;
struct ISpatialReference;

inline constexpr CLSID CLSID_GeoTransformation = MakeGuid("{9273BB60-C611-11D2-BD08-0000F875BCCE}");
inline constexpr CLSID CLSID_CompositeGeoTransformation = MakeGuid("{5847FB82-DBAE-11D3-9F60-00C04F6BDD7F}");
inline constexpr CLSID CLSID_GeoTransformationOperationSet = MakeGuid("{38AC4B99-A4C9-41E8-88E0-CEEA37888932}");

// The directions a transformation is used in.
inline constexpr LONG kGeoTransformationForward = 0;
inline constexpr LONG kGeoTransformationReverse = 1;

// A transformation between two geographic coordinate systems.
struct IGeoTransformation : IUnknown {
    static constexpr IID iid = MakeGuid("{9273BB60-C611-11D2-BD08-0000F875BCCE}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    // The systems at the two ends, as the transformation holds them (null
    // for a composite without steps); change a copy, not these.
    virtual HRESULT GetSpatialReferences(ISpatialReference** from, ISpatialReference** to) = 0;

protected:
    ~IGeoTransformation() = default;
};

// The preparation a transformation may need before use; the predefined ones
// need none.
struct IGeoTransformationPrepare : IUnknown {
    static constexpr IID iid = MakeGuid("{B807845E-DA8A-11D3-9F60-00C04F6BDD7F}");
    virtual HRESULT Prepare() = 0;

protected:
    ~IGeoTransformationPrepare() = default;
};

// A chain of transformations, each used in a direction; its ends are the
// first step's start and the last step's end.
struct ICompositeGeoTransformation : IUnknown {
    static constexpr IID iid = MakeGuid("{3BE52788-DDA4-11D3-9F61-00C04F6BDD7F}");
    // E_INVALIDARG for a direction other than 0 and 1, E_POINTER for none.
    virtual HRESULT Add(LONG direction, IGeoTransformation* transformation) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT GetStep(LONG index, LONG* direction, IGeoTransformation** transformation) = 0;

protected:
    ~ICompositeGeoTransformation() = default;
};

// Pairs of (direction, transformation) in the order they were added; a pair
// added again is kept once.
struct IGeoTransformationOperationSet : IUnknown {
    static constexpr IID iid = MakeGuid("{0049530E-E3EC-11D3-9F62-00C04F6BDD7F}");
    virtual HRESULT Set(LONG direction, IGeoTransformation* transformation) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Next(LONG* direction, IGeoTransformation** transformation) = 0;
    virtual HRESULT RemoveAll() = 0;

protected:
    ~IGeoTransformationOperationSet() = default;
};

// An enumeration of transformations: Next gives S_FALSE and null at the end.
struct IEnumGeoTransformation : IUnknown {
    static constexpr IID iid = MakeGuid("{75C8AF25-C677-507D-8A1A-128BC85B00A9}");
    virtual HRESULT Reset() = 0;
    virtual HRESULT Next(IGeoTransformation** transformation) = 0;

protected:
    ~IEnumGeoTransformation() = default;
};

// The user's custom transformations: one array per process, empty until
// someone adds to it.
struct ISpatialReferenceFactoryCustom : IUnknown {
    static constexpr IID iid = MakeGuid("{D2515B2F-5946-4697-BEFF-F3271B0403C8}");
    virtual HRESULT GetCustomTransformations(IArray** transformations) = 0;

protected:
    ~ISpatialReferenceFactoryCustom() = default;
};
