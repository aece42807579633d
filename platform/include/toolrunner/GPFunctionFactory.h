// The geoprocessing core library's function factory: it creates the tools
// (functions) that function name objects name.
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

struct IUID;

struct IGPFunctionFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{669E0215-B827-4130-9014-DF1A53C68805}");
    // The factory's class identifier, as a new unique-identifier object.
    virtual HRESULT get_CLSID(IUID** clsid) = 0;
    VELTRAXIS_RESERVED_SLOT(FunctionFactorySlot4)
    VELTRAXIS_RESERVED_SLOT(FunctionFactorySlot5)
    // The function of that name, created anew.
    virtual HRESULT GetFunction(BSTR name, IUnknown** function) = 0;

protected:
    ~IGPFunctionFactory() = default;
};
