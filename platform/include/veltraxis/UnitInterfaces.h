// The kind interfaces of the unit values: a number with a unit code. Their
// text form is the number, a blank and the unit's name.
#pragma once

#include "com/unknown.h"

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
