// The host application's objects that the utilities object reaches when
// the host has registered them: the host UI object, and the framework's
// document and project services.
#pragma once

#include "com/unknown.h"

// The host UI object, which answers the utilities object's UI face.
inline constexpr CLSID CLSID_HostUI = MakeGuid("{51C0A408-7F26-4C55-9721-963A6C89CFF6}");

// The framework's document service, found by its identifier.
struct IGPDocumentService : IUnknown {
    static constexpr IID iid = MakeGuid("{A70454B7-7294-4BD6-9341-EF40B1A3D542}");
    virtual HRESULT ForwardA(LONG value, IUnknown* first, IUnknown* second) = 0;
    virtual HRESULT ForwardB(LONG value, IUnknown* first, IUnknown* second, IUnknown* third, IUnknown* fourth) = 0;

protected:
    ~IGPDocumentService() = default;
};

// The framework's project service, found by its identifier.
struct IGPProjectService : IUnknown {
    static constexpr IID iid = MakeGuid("{70511CCA-FD44-48E7-B274-EC4970C3E582}");
    // Tells the service the application repository of a repository id.
    virtual HRESULT NotifyAppRepository(LONG id, BSTR path, LONG reserved, VARIANT_BOOL notify) = 0;

protected:
    ~IGPProjectService() = default;
};
