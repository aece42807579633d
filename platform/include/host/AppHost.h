// The host application's objects that the utilities object reaches when
// the host has registered them: the host UI object, and the framework's
// document and project services.
#pragma once

#include "com/unknown.h"

#include <cstddef>

struct IPropertySet;
struct SAFEARRAY;

// The host UI object, which answers the utilities object's UI face.
inline constexpr CLSID CLSID_HostUI = MakeGuid("{51C0A408-7F26-4C55-9721-963A6C89CFF6}");

// Where and how data joins the open map: the record a document service's
// add-to-map operation takes by address. Its layout is fixed (little-endian,
// offsets pinned below); the reserved fields carry fixed values only.
struct MapInsertionRecord {
    LONG repositoryId = 0;
    BSTR contextPath = nullptr;
    const wchar_t* group = nullptr;
    LONG position = 0;
    void* reserved32 = nullptr;
    LONG reserved40 = 0;
    // The add-data settings the options were copied into, or null. The
    // service takes its own reference when it keeps the object.
    IPropertySet* settings = nullptr;
    SHORT reserved56 = 0;
    void* reserved64 = nullptr;
    SHORT reserved72 = -1;
    LONG reserved76 = 1;
    LONG reserved80 = 6;
    void* reserved88 = nullptr;
    SHORT reserved96 = 0;
};
static_assert(offsetof(MapInsertionRecord, contextPath) == 8 && offsetof(MapInsertionRecord, group) == 16 &&
              offsetof(MapInsertionRecord, position) == 24 && offsetof(MapInsertionRecord, reserved32) == 32 &&
              offsetof(MapInsertionRecord, reserved40) == 40 && offsetof(MapInsertionRecord, settings) == 48 &&
              offsetof(MapInsertionRecord, reserved56) == 56 && offsetof(MapInsertionRecord, reserved64) == 64 &&
              offsetof(MapInsertionRecord, reserved72) == 72 && offsetof(MapInsertionRecord, reserved76) == 76 &&
              offsetof(MapInsertionRecord, reserved80) == 80 && offsetof(MapInsertionRecord, reserved88) == 88 &&
              offsetof(MapInsertionRecord, reserved96) == 96);

// The framework's document service, found by its identifier.
struct IGPDocumentService : IUnknown {
    static constexpr IID iid = MakeGuid("{A70454B7-7294-4BD6-9341-EF40B1A3D542}");
    virtual HRESULT ForwardA(LONG value, IUnknown* first, IUnknown* second) = 0;
    virtual HRESULT ForwardB(LONG value, IUnknown* first, IUnknown* second, IUnknown* third, IUnknown* fourth) = 0;
    // Adds the data at path to the open map as the record says; result
    // receives what the service names the added data.
    virtual HRESULT AddToMap(const MapInsertionRecord* record, BSTR path, BSTR* result) = 0;
    // The member texts of a composite's members as the map of the
    // repository and context takes them: a SAFEARRAY of BSTR in, one out.
    // A service that converts none answers E_NOTIMPL.
    virtual HRESULT ConvertMemberTexts(LONG, BSTR, SAFEARRAY*, SAFEARRAY** converted)
    {
        if (converted)
            *converted = nullptr;
        return E_NOTIMPL;
    }

protected:
    ~IGPDocumentService() = default;
};

// The framework's project service, found by its identifier.
struct IGPProjectService : IUnknown {
    static constexpr IID iid = MakeGuid("{70511CCA-FD44-48E7-B274-EC4970C3E582}");
    // Tells the service the application repository of a repository id.
    virtual HRESULT NotifyAppRepository(LONG id, BSTR path, LONG reserved, VARIANT_BOOL notify) = 0;
    // The settings object (a property set) the next data added to a map is
    // added with.
    virtual HRESULT GetAddDataSettings(IPropertySet** settings) = 0;
    // Adds an item (type, key, title, path) to the project of the repository
    // index; the flag is the host's.
    virtual HRESULT AddProjectItem(LONG, BSTR, BSTR, BSTR, BSTR, SHORT) { return E_NOTIMPL; }

protected:
    ~IGPProjectService() = default;
};

// What a host hands the utilities object to reach one of its services: the
// first operation gives the service object.
struct IHostServiceProvider : IUnknown {
    static constexpr IID iid = MakeGuid("{ABE9DAF6-69DD-4B6A-848B-857369170187}");
    virtual HRESULT GetService(IUnknown** service) = 0;

protected:
    ~IHostServiceProvider() = default;
};

// The host's auxiliary object: its first operation takes three arguments,
// gives two objects and takes one more.
inline constexpr CLSID CLSID_HostHelperObject = MakeGuid("{C7635AF8-3EFE-4AD7-B540-D06D216B7DEC}");
struct IHostHelperObject : IUnknown {
    static constexpr IID iid = MakeGuid("{AF546232-3A49-43CE-BD3B-7EA9118ECE1E}");
    virtual HRESULT Run(IUnknown* first, IUnknown* second, IUnknown* third, IUnknown** out1, IUnknown** out2,
                        IUnknown* fourth) = 0;

protected:
    ~IHostHelperObject() = default;
};
