// The geoprocessing core library's collections of environment settings:
// the application host's object answers one for the host's settings (see
// GPAppHost.h), and the geoprocessor hands out its own.
#pragma once

#include "com/unknown.h"

struct IGPEnvironment;

struct IGPEnvironmentManager : IUnknown {
    static constexpr IID iid = MakeGuid("{91C2EDF4-6E2C-43F5-B526-E1A94F6615AA}");
    // The environment of that name, compared without regard to case: S_OK
    // with a reference added, S_FALSE and null when there is none.
    virtual HRESULT FindEnvironment(BSTR name, IGPEnvironment** environment) = 0;
    // Keeps the environment, in place of one of the same name.
    virtual HRESULT AddEnvironment(IGPEnvironment* environment) = 0;
    virtual HRESULT RemoveAll() = 0;

protected:
    ~IGPEnvironmentManager() = default;
};

// The geoprocessor, created by class identifier. Every geoprocessor of a
// thread shares that thread's environments.
inline constexpr CLSID CLSID_GeoProcessor = MakeGuid("{4E18A7BB-51CF-487A-AFC8-0844CFCFB104}");

// Whether the environments let a tool replace an existing output.
struct IGPEnvironmentOverwrite : IUnknown {
    static constexpr IID iid = MakeGuid("{E6A5B1C0-C8BE-4F8A-93F7-EA90324B5B33}");
    virtual HRESULT get_OverwriteOutput(VARIANT_BOOL* overwrite) = 0;

protected:
    ~IGPEnvironmentOverwrite() = default;
};

struct IGeoProcessor : IUnknown {
    static constexpr IID iid = MakeGuid("{5FA38ABE-DE9A-45CD-B26A-528DEE7C6EB9}");
    virtual HRESULT GetEnvironments(IGPEnvironmentManager** environments) = 0;

protected:
    ~IGeoProcessor() = default;
};
