// The kinds of coordinate systems and the objects they describe themselves
// with: units, datum and spheroid. The unit, datum and spheroid objects are
// values handed out by a coordinate system; they do not change.
#pragma once

#include "com/unknown.h"

struct ISpatialReference;

// A unit of measure. Its conversion factor is meters per unit for a linear
// unit and radians per unit for an angular one.
struct IUnit : IUnknown {
    static constexpr IID iid = MakeGuid("{0AE02580-1DD2-11B2-BF4A-08002022F573}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_ConversionFactor(double* factor) = 0;

protected:
    ~IUnit() = default;
};

// Tells a unit as linear.
struct ILinearUnit : IUnknown {
    static constexpr IID iid = MakeGuid("{74AD43F1-D31C-11D1-BC9B-0000F875BCCE}");
    virtual HRESULT get_MetersPerUnit(double* meters) = 0;

protected:
    ~ILinearUnit() = default;
};

struct IAngularUnit : IUnknown {
    static constexpr IID iid = MakeGuid("{74AD43F0-D31C-11D1-BC9B-0000F875BCCE}");
    virtual HRESULT get_RadiansPerUnit(double* radians) = 0;

protected:
    ~IAngularUnit() = default;
};

// An ellipsoid of revolution; its axes in meters.
struct ISpheroid : IUnknown {
    static constexpr IID iid = MakeGuid("{564E1554-452C-5DD6-A521-6F046BDB7DD7}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_SemiMajorAxis(double* axis) = 0;
    virtual HRESULT get_SemiMinorAxis(double* axis) = 0;

protected:
    ~ISpheroid() = default;
};

struct IDatum : IUnknown {
    static constexpr IID iid = MakeGuid("{8B24E1C0-4288-5B8F-BCCE-4F111210CA75}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Spheroid(ISpheroid** spheroid) = 0;

protected:
    ~IDatum() = default;
};

// A linear unit's definition: its factory code (the EPSG unit code, 0 when
// the unit has no numeric code) and its length.
struct ILinearUnitDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("{4DA0FE00-1DD2-11B2-BF49-08002022F573}");
    virtual HRESULT get_FactoryCode(LONG* code) = 0;
    virtual HRESULT get_MetersPerUnit(double* meters) = 0;

protected:
    ~ILinearUnitDefinition() = default;
};

struct IGeographicCoordinateSystem;

// A projected coordinate system; its coordinates are in a linear unit.
struct IProjectedCoordinateSystem : IUnknown {
    static constexpr IID iid = MakeGuid("{F94E4C00-1DD1-11B2-BF4E-08002022F573}");
    virtual HRESULT get_CoordinateUnit(ILinearUnit** unit) = 0;
    // A new object of the geographic system the projection rests on.
    virtual HRESULT get_GeographicCoordinateSystem(IGeographicCoordinateSystem** geographic) = 0;

protected:
    ~IProjectedCoordinateSystem() = default;
};

// A geographic coordinate system; its coordinates are in an angular unit.
struct IGeographicCoordinateSystem : IUnknown {
    static constexpr IID iid = MakeGuid("{40870D80-1DD2-11B2-BF4C-08002022F573}");
    virtual HRESULT get_CoordinateUnit(IAngularUnit** unit) = 0;
    virtual HRESULT get_Datum(IDatum** datum) = 0;

protected:
    ~IGeographicCoordinateSystem() = default;
};
