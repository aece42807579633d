// The report value's face and its data type's marker.
#pragma once

#include "com/unknown.h"

struct IGPReport : IUnknown {
    static constexpr IID iid = MakeGuid("{8FDDC774-57FB-48EE-A320-5582DD496FAB}");
    // The document-model thread whose project holds the report; -1 unknown.
    virtual HRESULT put_CIMThreadID(LONG id) = 0;
    virtual HRESULT get_CIMThreadID(LONG* id) = 0;
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_Path(BSTR* path) = 0;
    virtual HRESULT put_NameString(BSTR name) = 0;
    virtual HRESULT get_NameString(BSTR* name) = 0;

protected:
    ~IGPReport() = default;
};

struct IGPReportType : IUnknown {
    static constexpr IID iid = MakeGuid("{37420010-0E14-469F-A9E4-EDAC7D91BFCF}");

protected:
    ~IGPReportType() = default;
};
