// The platform geometry library's spatial reference and the faces that go
// with it: its text export, its tolerances, its precision flag, and the
// providers that hand a spatial reference out. Slot 3 is the first
// operation after IUnknown's three; slots nothing here calls are kept so
// that the called ones stand at their published positions.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

// A spatial reference: a coordinate system with, per part (XY, Z, M), a
// precision grid (origin and scale, the number of grid steps per coordinate
// unit) and the domain that grid covers. A part has a precision once its
// origin and scale or its domain is set; until then its getters give zeros.
struct ISpatialReference : IUnknown {
    static constexpr IID iid = MakeGuid("{4434D680-F4DA-11D1-BCA6-0000F875BCCE}");

    virtual HRESULT get_Name(BSTR* name) = 0; // 3
    VELTRAXIS_RESERVED_SLOT(SpatialReference4) // 4
    VELTRAXIS_RESERVED_SLOT(SpatialReference5) // 5
    VELTRAXIS_RESERVED_SLOT(SpatialReference6) // 6
    VELTRAXIS_RESERVED_SLOT(SpatialReference7) // 7
    VELTRAXIS_RESERVED_SLOT(SpatialReference8) // 8
    VELTRAXIS_RESERVED_SLOT(SpatialReference9) // 9
    VELTRAXIS_RESERVED_SLOT(SpatialReference10) // 10
    virtual HRESULT HasXYPrecision(VARIANT_BOOL* has) = 0; // 11
    virtual HRESULT HasZPrecision(VARIANT_BOOL* has) = 0; // 12
    virtual HRESULT HasMPrecision(VARIANT_BOOL* has) = 0; // 13
    VELTRAXIS_RESERVED_SLOT(SpatialReference14) // 14
    // The setters refuse (E_INVALIDARG) a scale that is not a positive
    // finite number, an origin or a bound that is not finite, and a domain
    // whose minimum is not below its maximum. Setting the origin and scale
    // makes the domain the range the grid covers from the origin; setting
    // the domain makes its minimum the origin and picks the scale whose grid
    // covers the wider side. A Z or M domain of two NaNs leaves the part
    // without a precision, its domain reading back as those NaNs.
    virtual HRESULT SetXYOriginAndScale(double xOrigin, double yOrigin, double scale) = 0; // 15
    virtual HRESULT SetZOriginAndScale(double zOrigin, double scale) = 0; // 16
    virtual HRESULT SetMOriginAndScale(double mOrigin, double scale) = 0; // 17
    virtual HRESULT GetXYOriginAndScale(double* xOrigin, double* yOrigin, double* scale) = 0; // 18
    virtual HRESULT GetZOriginAndScale(double* zOrigin, double* scale) = 0; // 19
    virtual HRESULT GetMOriginAndScale(double* mOrigin, double* scale) = 0; // 20
    virtual HRESULT GetXYDomain(double* xMin, double* xMax, double* yMin, double* yMax) = 0; // 21
    virtual HRESULT SetXYDomain(double xMin, double xMax, double yMin, double yMax) = 0; // 22
    virtual HRESULT GetZDomain(double* zMin, double* zMax) = 0; // 23
    virtual HRESULT SetZDomain(double zMin, double zMax) = 0; // 24
    virtual HRESULT GetMDomain(double* mMin, double* mMax) = 0; // 25
    virtual HRESULT SetMDomain(double mMin, double mMax) = 0; // 26

protected:
    ~ISpatialReference() = default;
};

// The spatial reference's definition as text: single-line WKT1 (PROJ's
// GDAL flavour), or WKT2:2019 where WKT1 cannot express it. count receives
// the text's length in characters.
struct ISpatialReferenceText : IUnknown {
    static constexpr IID iid = MakeGuid("{BF8786D0-4FC5-487B-9E6A-53E5CB5619C1}");
    virtual HRESULT ExportToText(BSTR* text, LONG* count) = 0;

protected:
    ~ISpatialReferenceText() = default;
};

// The same export with a format and an option: format 0 is the only format
// (the text above; any other gives E_INVALIDARG); the option is not used
// (callers pass -1).
struct ISpatialReferenceText2 : IUnknown {
    static constexpr IID iid = MakeGuid("{05A455F2-1E1E-482E-B69E-4B31D1B1F5D1}");
    virtual HRESULT ExportToTextEx(LONG format, LONG option, BSTR* text, LONG* count) = 0;

protected:
    ~ISpatialReferenceText2() = default;
};

// Answered by a coordinate system that has no geodetic definition (a local
// engineering system such as the default "Unknown"); it prints as its name.
struct IUnknownCoordinateSystem : IUnknown {
    static constexpr IID iid = MakeGuid("{B6EA1E3B-15E5-11D2-AACD-00C04FA33C20}");

protected:
    ~IUnknownCoordinateSystem() = default;
};

// Tolerances, in coordinate units; a setter refuses (E_INVALIDARG) a value
// that is not a positive finite number.
struct ISpatialReferenceTolerance : IUnknown {
    static constexpr IID iid = MakeGuid("{587DC301-2766-4597-A3E5-9FA152329EB8}");
    virtual HRESULT get_XYTolerance(double* tolerance) = 0;
    virtual HRESULT put_XYTolerance(double tolerance) = 0;
    virtual HRESULT get_ZTolerance(double* tolerance) = 0;
    virtual HRESULT put_ZTolerance(double tolerance) = 0;
    virtual HRESULT get_MTolerance(double* tolerance) = 0;
    virtual HRESULT put_MTolerance(double tolerance) = 0;
    // The defaults: a millimeter in the XY coordinate unit (on the equator
    // for an angular unit), a millimeter for Z and M.
    virtual HRESULT SetDefaultXYTolerance() = 0;
    virtual HRESULT SetDefaultZTolerance() = 0;
    virtual HRESULT SetDefaultMTolerance() = 0;

protected:
    ~ISpatialReferenceTolerance() = default;
};

// Whether the precision grids are of high precision (53-bit, the default)
// or of low precision (31-bit).
struct ISpatialReferenceResolution : IUnknown {
    static constexpr IID iid = MakeGuid("{A1B0D8B3-474C-4FAB-808E-0A3C5C498B1B}");
    virtual HRESULT get_IsHighPrecision(VARIANT_BOOL* high) = 0;
    virtual HRESULT put_IsHighPrecision(VARIANT_BOOL high) = 0;

protected:
    ~ISpatialReferenceResolution() = default;
};

// The platform's default precision grids, part by part: XY from the kind
// of coordinate system (a nanodegree for a geographic one, a tenth of a
// millimeter in the coordinate unit otherwise), Z and M a tenth of a
// millimeter from -100000. Each replaces the part's grid.
struct ISpatialReferenceGridResolution : IUnknown {
    static constexpr IID iid = MakeGuid("{833AC5B9-20E3-4896-8D55-770F4E90A2E4}");
    virtual HRESULT SetDefaultXYResolution() = 0; // 3
    virtual HRESULT SetDefaultZResolution() = 0; // 4
    virtual HRESULT SetDefaultMResolution() = 0; // 5
    // All three parts at once.
    virtual HRESULT SetDefaultResolutions() = 0; // 6
    // A part's resolution, the size of one grid step (the inverse of its
    // scale; 0 while the part has no precision). The standard-units flag is
    // accepted for its place only: values are in coordinate units. Setting a
    // resolution keeps the part's origin (or takes the default origin when
    // the part has none yet) and refuses a value that is not a positive
    // number whose double is finite (E_INVALIDARG), so that a tolerance of
    // twice the resolution can always be had.
    virtual HRESULT get_XYResolution(VARIANT_BOOL standardUnits, double* resolution) = 0; // 7
    virtual HRESULT put_XYResolution(VARIANT_BOOL standardUnits, double resolution) = 0; // 8
    virtual HRESULT get_ZResolution(VARIANT_BOOL standardUnits, double* resolution) = 0; // 9
    virtual HRESULT put_ZResolution(VARIANT_BOOL standardUnits, double resolution) = 0; // 10
    virtual HRESULT get_MResolution(double* resolution) = 0; // 11
    virtual HRESULT put_MResolution(double resolution) = 0; // 12
    // The XY domain of the coordinate system: the grid keeps its resolution
    // (the default one when it has none) and is placed so that it centres on
    // the system's area of use (on the origin of the coordinates when PROJ
    // knows none), within the steps its precision allows.
    virtual HRESULT SetDefaultXYDomain() = 0; // 13

protected:
    ~ISpatialReferenceGridResolution() = default;
};

// Equality of two spatial references: PROJ finds their coordinate systems
// equivalent (axis order aside for geographic systems) and their precision
// grids, tolerances and precision flags are the same. Two systems read from
// entries of one database are the same system exactly when they are the
// same entry.
struct ISpatialReferenceCompare : IUnknown {
    static constexpr IID iid = MakeGuid("{75F37757-465C-43B1-AFE8-8A4FDCB02839}");
    virtual HRESULT IsEqual(ISpatialReference* other, VARIANT_BOOL* equal) = 0;

protected:
    ~ISpatialReferenceCompare() = default;
};

// An object that hands out a spatial reference of its own (a dataset
// schema, a layer).
struct ISpatialReferenceSource : IUnknown {
    static constexpr IID iid = MakeGuid("{3AC637A3-1671-4DFE-BABE-D7947D57F050}");
    virtual HRESULT get_SpatialReference(ISpatialReference** spatialReference) = 0;

protected:
    ~ISpatialReferenceSource() = default;
};
