// Making spatial references: the factory (by EPSG code, from WKT text, from
// a projection file, by exact EPSG name), the default spatial reference,
// and the classes whose objects the geometry library persists. All of it
// works through PROJ and its EPSG database, without network access.
#pragma once

#include "com/unknown.h"

#include <span>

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
