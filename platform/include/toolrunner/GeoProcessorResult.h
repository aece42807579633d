// A tool run's result as the geoprocessing core keeps it: its name and
// messages, the process it ran, and the process's own face with its name
// and the list of processes it holds; the core's helpers that fill a new
// result from a process and read the start time of a run's message.
#pragma once

#include "com/types.h"
#include "com/unknown.h"

struct IArray;
struct IGPMessages;
struct IStringArray;

// A tool run as the engine keeps it (a process of a model, a tool a result
// ran): its name object, whose first text is the tool's name. Its details
// (name, held processes) are IGPProcessDetails.
struct IMdProcess : IUnknown {
    static constexpr IID iid = MakeGuid("{890D0DD1-0F70-4235-9D01-09DE87EC949C}");
    virtual HRESULT get_NameObject(IStringArray** names) = 0;
    // A tool run (toolrunner/ResultFile.h): the tool it runs and the object
    // its values come from. Processes that only tell their name have neither.
    virtual HRESULT putref_Tool(IUnknown*) { return E_NOTIMPL; }
    virtual HRESULT putref_ValueObject(IUnknown*) { return E_NOTIMPL; }

protected:
    ~IMdProcess() = default;
};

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

// How a new result of the core is filled: the process it ran and the
// status of the run.
struct IGPResultSetup : IUnknown {
    static constexpr IID iid = MakeGuid("{5A67D8A5-FCCA-569F-87CD-EB0904AF308D}");
    virtual HRESULT putref_Process(IUnknown* process) = 0;
    virtual HRESULT put_Status(HRESULT status) = 0;
    virtual HRESULT get_Status(HRESULT* status) = 0;

protected:
    ~IGPResultSetup() = default;
};

namespace GeoprocessingUtil {

// Fills a new result from the process: the process it ran (its name is the
// result's name), the status, and the messages the process holds when it
// answers IGPMessages. The utilities object (its IGPUtilities face) is not
// read here. E_POINTER without a result or process; E_NOINTERFACE for a
// result that cannot be filled.
HRESULT PopulateGPResult(IUnknown* utilities, IGeoProcessorResult* result, IMdProcess* process, LONG status);

// The moment a run's message tells: "Start Time: Wed Jan 02 13:05:00 2019"
// (the end flag reads "End Time: " in its place), as a variant date of the
// local time it shows. S_FALSE and 0 for a text of another form or a date
// that does not exist.
HRESULT ExtractMessageTime(BSTR text, bool end, DATE* time);

} // namespace GeoprocessingUtil
