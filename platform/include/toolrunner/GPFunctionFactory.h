// The function factories of the installed toolboxes, created through the
// component category that lists them. Only what is called is declared; the
// other operations keep their places (3 the factory's class identifier,
// 4 its identifier text, 5 its name, 6 a function by name, 7 reserved).
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct IEnumGPName;

inline constexpr CATID CATID_GPFunctionFactories = MakeGuid("{FD939A4A-955D-4094-B440-77083E410F41}");

struct IGPFunctionFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{669E0215-B827-4130-9014-DF1A53C68805}");
    VELTRAXIS_RESERVED_SLOT(FunctionFactory3)
    VELTRAXIS_RESERVED_SLOT(FunctionFactory4)
    VELTRAXIS_RESERVED_SLOT(FunctionFactory5)
    VELTRAXIS_RESERVED_SLOT(FunctionFactory6)
    VELTRAXIS_RESERVED_SLOT(FunctionFactory7)
    // A new enumerator over the name objects of the factory's functions.
    virtual HRESULT GetFunctionNames(IEnumGPName** names) = 0;

protected:
    ~IGPFunctionFactory() = default;
};
