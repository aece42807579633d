// Making spatial references: the factory (by EPSG code, from WKT text, from
// a projection file, by exact EPSG name), the default spatial reference,
// and the classes whose objects the geometry library persists. All of it
// works through PROJ and its EPSG database, without network access.
#pragma once

#include "com/unknown.h"

#include <span>

struct IEnumGeoTransformation;
struct IEnvelope;
struct IGeoTransformation;
struct IGeoTransformationOperationSet;
struct ISpatialReference;

inline constexpr CLSID CLSID_SpatialReferenceFactory = MakeGuid("{7B5B7020-C4F6-11D1-BC92-0000F875BCCE}");
// The default spatial reference: an engineering coordinate system named
// "Unknown", in meters, with no precision set.
inline constexpr CLSID CLSID_UnknownCoordinateSystem = MakeGuid("{B286C06B-0879-11D2-AACA-00C04FA33C20}");
inline constexpr CLSID CLSID_GeographicCoordinateSystem = MakeGuid("{0408AD85-C0FA-522E-908D-BEF395739925}");
inline constexpr CLSID CLSID_ProjectedCoordinateSystem = MakeGuid("{CE06E3AE-F6D4-5681-8DCD-5889BEE15333}");
inline constexpr CLSID CLSID_VerticalCoordinateSystem = MakeGuid("{4F29B9CE-7717-5C54-BB37-4A8AB83843EE}");

// The classes of spatial reference objects: what a reader of a persisted
// spatial reference accepts (the LoadObject form with accepted classes).
inline constexpr CLSID kSpatialReferenceClasses[] = {
    CLSID_UnknownCoordinateSystem,
    CLSID_GeographicCoordinateSystem,
    CLSID_ProjectedCoordinateSystem,
    CLSID_VerticalCoordinateSystem,
};

// The longest definition text the factory and the readers take, in bytes of
// UTF-8: also the cap on a projection file's size.
inline constexpr std::size_t kMaxSpatialReferenceText = 1u << 20;

// Failures of the factory.
inline constexpr HRESULT GEOMETRY_E_UNKNOWN_CODE = MakeHresult(0x80040601u); // no such EPSG code
inline constexpr HRESULT GEOMETRY_E_BAD_TEXT = MakeHresult(0x80040602u); // not a readable WKT
inline constexpr HRESULT GEOMETRY_E_UNSUPPORTED = MakeHresult(0x80040603u); // a kind not held here
inline constexpr HRESULT GEOMETRY_E_NOT_FOUND = MakeHresult(0x80040604u); // no CRS of that name
inline constexpr HRESULT GEOMETRY_E_TOO_LONG = MakeHresult(0x80040605u); // beyond kMaxSpatialReferenceText

// The kinds of the by-name lookup.
inline constexpr LONG kSpatialReferenceKindGeographic = 1; // geographic 2D
inline constexpr LONG kSpatialReferenceKindProjected = 2;
inline constexpr LONG kSpatialReferenceKindVertical = 8;

// What the factory makes, by the kind of coordinate system it reads:
// geographic (2D or 3D), projected, vertical, and engineering (the
// unknown kind). A bound definition (WKT1's TOWGS84) counts as its source
// system, a compound one as its horizontal part; anything else (geocentric
// and the like) gives GEOMETRY_E_UNSUPPORTED.
struct ISpatialReferenceFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{1F050200-DA7F-11D3-9F60-00C04F6BDD7F}");
    // A WKT text (WKT1 or WKT2), refused when PROJ reports any error in it
    // or when it is longer than kMaxSpatialReferenceText; countRead is the
    // number of characters read (the whole text). Null countRead is allowed.
    virtual HRESULT CreateFromText(BSTR text, ISpatialReference** spatialReference, LONG* countRead) = 0;
    // The WKT text of a projection file. The file is opened read-only, must
    // be a regular file no longer than kMaxSpatialReferenceText, and is read
    // as UTF-8 (a leading byte-order mark skipped).
    virtual HRESULT CreateFromFile(BSTR path, ISpatialReference** spatialReference) = 0;
    // The coordinate system of an EPSG code.
    virtual HRESULT CreateFromCode(LONG code, ISpatialReference** spatialReference) = 0;
    // The EPSG transformations between two geographic 2D systems, current
    // ones only, in code order; the list is read from PROJ's database once
    // per process. The two forms give the same list.
    virtual HRESULT GetPredefinedGeographicTransformations(IEnumGeoTransformation** transformations) = 0;
    virtual HRESULT GetPredefinedGeographicTransformationsEx(IEnumGeoTransformation** transformations) = 0;
    // The set a projection between datums takes its transformations from:
    // one per process, shared by every caller.
    virtual HRESULT GetGeoTransformationDefaults(IGeoTransformationOperationSet** set) = 0;
    // The predefined transformation of an EPSG code; GEOMETRY_E_UNKNOWN_CODE
    // for a code that names none between two geographic systems.
    virtual HRESULT CreateGeoTransformation(LONG code, IGeoTransformation** transformation) = 0;

protected:
    ~ISpatialReferenceFactory() = default;
};

struct ISpatialReferenceFactory2 : IUnknown {
    static constexpr IID iid = MakeGuid("{D383F512-5377-4DD6-8FCD-5BF05203577D}");
    // The EPSG coordinate system of exactly that name (case counts) and that
    // kind; a current entry is preferred to a deprecated one of the same
    // name. A kind not listed above gives E_INVALIDARG.
    virtual HRESULT FindByName(BSTR name, LONG kind, IUnknown** object) = 0;

protected:
    ~ISpatialReferenceFactory2() = default;
};

// Copies of a spatial reference in the other precision. A high-precision
// copy keeps the coordinate system, the tolerances and the resolutions
// (the cluster arguments are not used; callers pass -1). A low-precision
// copy fits its XY grid to the extent: its resolution is kept when the
// extent fits in the 2^31 - 2 steps of a low-precision grid from the
// extent's corner, else (keepExtent false) it is coarsened until the extent
// fits; with keepExtent true an extent that does not fit gives E_INVALIDARG.
// A missing or empty extent keeps the source's own XY domain.
struct ISpatialReferenceFactoryPrecision : IUnknown {
    static constexpr IID iid = MakeGuid("{59025A77-2CF9-4EF6-992A-1EA18F0012F0}");
    virtual HRESULT ConstructHighPrecisionSpatialReference(ISpatialReference* source, LONG xyCluster, LONG zCluster,
                                                           LONG mCluster, ISpatialReference** copy) = 0;
    virtual HRESULT ConstructLowPrecisionSpatialReference(VARIANT_BOOL keepExtent, ISpatialReference* source,
                                                          IEnvelope* extent, ISpatialReference** copy) = 0;

protected:
    ~ISpatialReferenceFactoryPrecision() = default;
};

// The steps a low-precision grid spans per axis.
inline constexpr double kLowPrecisionSteps = 2147483646.0; // 2^31 - 2

// The domain fitter: a range (min, max) on a low-precision grid of the
// given units (steps per coordinate unit; 0 picks the finest units that
// cover the range). The fitted range starts at min and spans the grid's
// steps; E_INVALIDARG when max lies beyond it, or a bound is not finite or
// not in order.
inline constexpr CLSID CLSID_DomainFitter = MakeGuid("{11735DAE-816C-11D0-82F5-0000F8034032}");

struct IDomainFitter : IUnknown {
    static constexpr IID iid = MakeGuid("{3F419D43-5486-11D2-AAEB-00C04FA33C20}");
    virtual HRESULT FitRange(double min, double max, double units, double* fittedMin, double* fittedMax) = 0;

protected:
    ~IDomainFitter() = default;
};
