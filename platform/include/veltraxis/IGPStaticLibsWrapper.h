// The static-library facade: one interface onto about two hundred
// functions of the sibling libraries, each method adapting the component
// conventions to one function (com/StaticLibsRows.h lists them, in the
// interface's order). Besides that, the facade keeps only the on-demand
// helper it creates on first use.
//
// The class stays in-process: no proxy is registered for it, and
// RepositorySync_ExecuteAll and RepositorySync_ExecuteMain run the
// caller's function with the caller's argument on the document-model
// threads, so that any holder of the interface runs code there.
#pragma once

#include "com/StaticLibsRows.h"
#include "com/unknown.h"
#include "viewfound/StaticFunctions.h"

struct IArray;
struct IEnumBSTR;
struct IEnvelope;
struct IGPDataType;
struct IGpDescribeData;
struct IGpEnumList;
struct IGpEnumObject;
struct IJSONObject;
struct IPropertySet;
struct ISpatialReference;
struct IStream;
struct IStringArray;

inline constexpr CLSID CLSID_GPStaticLibsWrapper = MakeGuid("{73EBDFE7-AC33-4CCF-B0BC-FB0F00628D7B}");

// The on-demand helper: created on first use, its first operation takes
// the two arguments of ForwardToOnDemandHelper.
inline constexpr CLSID CLSID_GPOnDemandHelper = MakeGuid("{DEE91522-C3F9-4D8B-84B1-117742F9F8DF}");
struct IGPOnDemandHelper : IUnknown {
    static constexpr IID iid = MakeGuid("{0CB58C1A-5455-41CC-8611-2F0791B1A83F}");
    virtual HRESULT Run(IUnknown* argument, IUnknown** result) = 0;

protected:
    ~IGPOnDemandHelper() = default;
};

// The print service's conversion facts as the facade hands them back: the
// fields of PrintServiceUtil::ConvertWebMapResult, its text a BSTR that
// the caller frees.
struct StaticLibsWebMapResult {
    LONG status;
    double dpi;
    LONG width;
    LONG height;
    BSTR message;
};

struct IGPStaticLibsWrapper : IUnknown {
    static constexpr IID iid = MakeGuid("{84625A90-8182-4DCC-BDB0-5651F973AC49}");
#define VELTRAXIS_DECLARE_STATIC_LIBS_METHOD(method, folder, stand, ns, function, result, parameters, form, declared, \
                                             arguments)                                                            \
    virtual HRESULT method declared = 0;
    VELTRAXIS_STATIC_LIBS_ROWS(VELTRAXIS_DECLARE_STATIC_LIBS_METHOD)
#undef VELTRAXIS_DECLARE_STATIC_LIBS_METHOD

protected:
    ~IGPStaticLibsWrapper() = default;
};
