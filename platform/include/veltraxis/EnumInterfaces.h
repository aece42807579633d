// The enumerators of geoprocessing values, names and environments. Each
// hands out one element per call with a reference added, S_FALSE at the end.
#pragma once

#include "com/unknown.h"

struct IGPValue;
struct IGPName;
struct IGPEnvironment;

struct IEnumGPValue : IUnknown {
    static constexpr IID iid = MakeGuid("{06414895-D64D-46B0-856C-F7B7ECE73D36}");
    virtual HRESULT Next(IGPValue** value) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumGPValue() = default;
};

struct IEnumGPName : IUnknown {
    static constexpr IID iid = MakeGuid("{4DAA55F1-B959-4C53-990B-A871B19BA3D6}");
    virtual HRESULT Next(IGPName** name) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumGPName() = default;
};

struct IEnumGPEnvironment : IUnknown {
    static constexpr IID iid = MakeGuid("{11AB998A-B838-434A-AE5F-BB865236C76D}");
    virtual HRESULT Next(IGPEnvironment** environment) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumGPEnvironment() = default;
};
