// A tool run's result as the geoprocessing core keeps it: its name and
// messages, the process it ran, and the process's own face with its name
// and the list of processes it holds.
#pragma once

#include "com/unknown.h"

struct IArray;
struct IGPMessages;

// The result object of the geoprocessing core.
inline constexpr CLSID CLSID_GeoProcessorResult = MakeGuid("{867650FA-BD08-49F9-BA7A-BD4CEA917D78}");
struct IGeoProcessorResult : IUnknown {
    static constexpr IID iid = MakeGuid("{E6F5ED50-72BB-42AE-B62F-B749185E2792}");
    // The name of the tool the result came from.
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Messages(IGPMessages** messages) = 0;

protected:
    ~IGeoProcessorResult() = default;
};

// The process a result ran.
struct IGPResultProcess : IUnknown {
    static constexpr IID iid = MakeGuid("{23C0C81F-421A-44D9-A123-AE12B3C4E282}");
    virtual HRESULT get_Process(IUnknown** process) = 0;

protected:
    ~IGPResultProcess() = default;
};

// A process: its name and the list of the processes it holds.
struct IGPProcessDetails : IUnknown {
    static constexpr IID iid = MakeGuid("{BF5ADCDD-A477-4CD5-936A-62C939C6D46A}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Processes(IArray** processes) = 0;

protected:
    ~IGPProcessDetails() = default;
};
