// The kind interfaces of the unit values: a number with a unit code. Their
// text form is the number, a blank and the unit's name.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ValueInterfaces.h"

#define VELTRAXIS_UNIT_INTERFACE(Name, text)                                                       \
    struct Name : IUnknown {                                                                       \
        static constexpr IID iid = MakeGuid(text);                                                 \
        virtual HRESULT get_Value(double* value) = 0;                                              \
        virtual HRESULT put_Value(double value) = 0;                                               \
        virtual HRESULT get_Units(LONG* units) = 0;                                                \
        virtual HRESULT put_Units(LONG units) = 0;                                                 \
        /* The number expressed in the target units; the value is unchanged. */                    \
        virtual HRESULT ConvertValue(LONG targetUnits, double* converted) = 0;                     \
                                                                                                   \
    protected:                                                                                     \
        ~Name() = default;                                                                         \
    };

VELTRAXIS_UNIT_INTERFACE(IGPLinearUnit, "{0EE02101-1597-473C-B77D-1EDFD547ACE5}")
VELTRAXIS_UNIT_INTERFACE(IGPArealUnit, "{C3E5E514-0FD9-4E5C-8B07-E9F838113F76}")
VELTRAXIS_UNIT_INTERFACE(IGPTimeUnit, "{8214F11B-06BB-4523-AEAA-05B077C3BDEA}")

#undef VELTRAXIS_UNIT_INTERFACE

// The linear unit's second face: the units alone, as put_Units sets them.
struct IGPLinearUnit2 : IUnknown {
    static constexpr IID iid = MakeGuid("{ACAF2C1B-97CB-45F5-99B1-3F0B0A7216E2}");
    virtual HRESULT SetUnits(LONG units) = 0;

protected:
    ~IGPLinearUnit2() = default;
};

// The quantity in the coordinate units of a spatial reference that the
// context (a spatial reference, a dataset or layer that has one, or a unit)
// leads to: S_OK when converted, S_FALSE when *converted holds the number
// unconverted.
struct IGPUnitImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{FCD98B8E-663D-4234-A2F5-871A8A266AA7}");
    virtual HRESULT ConvertToCoordinateUnits(IUnknown* context, double* converted) = 0;

protected:
    ~IGPUnitImpl() = default;
};

VELTRAXIS_MARKER_INTERFACE(IGPLinearUnitType, "{527F97B9-605C-4F1D-9298-2F44C74C5838}")
VELTRAXIS_MARKER_INTERFACE(IGPArealUnitType, "{8C355351-41B8-4DBF-B742-19BA4A9C3655}")
VELTRAXIS_MARKER_INTERFACE(IGPTimeUnitType, "{86937B18-0923-4DD5-9B70-ACA8597B2E6A}")
