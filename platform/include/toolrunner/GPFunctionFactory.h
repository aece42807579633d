// The geoprocessing core library's function factory: it creates the tools
// (functions) that function name objects name and lists their names. The
// factories of the installed toolboxes are the members of their component
// category. Slot 7 is reserved.
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IEnumGPName;
struct IUID;

inline constexpr CATID CATID_GPFunctionFactories = MakeGuid("{FD939A4A-955D-4094-B440-77083E410F41}");

struct IGPFunctionFactory : IUnknown {
    static constexpr IID iid = MakeGuid("{669E0215-B827-4130-9014-DF1A53C68805}");
    // The factory's class identifier, as a new unique-identifier object.
    virtual HRESULT get_CLSID(IUID** clsid) = 0;
    // The family's identifier text and its name text, as the family's
    // toolbox is known; a factory without them answers E_NOTIMPL.
    virtual HRESULT get_FamilyID(BSTR* identifier)
    {
        if (identifier)
            *identifier = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT get_FamilyName(BSTR* name)
    {
        if (name)
            *name = nullptr;
        return E_NOTIMPL;
    }
    // The function of that name, created anew.
    virtual HRESULT GetFunction(BSTR name, IUnknown** function) = 0;
    VELTRAXIS_RESERVED_SLOT(FunctionFactorySlot7)
    // A new enumerator over the name objects of the factory's functions.
    virtual HRESULT GetFunctionNames(IEnumGPName** names) = 0;

protected:
    ~IGPFunctionFactory() = default;
};
