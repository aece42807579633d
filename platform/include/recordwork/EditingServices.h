// The framework's services the utilities object asks about data: the
// editing service, which may hold a dataset the user edits; the data access
// service, which runs edit sessions for the host; and the workspace
// service's item lists. All are found through FenwaCore::FindService; none
// is registered unless a host (or a test) registers it.
//
// Slots (0-2 are IUnknown's):
//
// | interface          | slot | operation              |
// |--------------------|------|------------------------|
// | IEditingService    | 3    | IsActive               |
// |                    | 4    | get_CurrentObject      |
// | IDataAccessService | 3    | get_IsEditing          |
// |                    | 4    | StartServiceEditing    |
// |                    | 5    | FinishServiceEditing   |
// | IWorkspaceServiceList | 3 | ListItems              |
// | IServiceItemGeometry  | 3 | get_Geometry           |
// | IServiceItemExtent    | 3 | GetExtent              |
#pragma once

#include "com/unknown.h"

struct SAFEARRAY;

// The service identifier of the editing service.
inline constexpr GUID kEditingServiceId = MakeGuid("{36604949-3734-4B79-A373-ECDD773D6C5A}");

struct IEditingService : IUnknown {
    static constexpr IID iid = MakeGuid("{8A119A7F-091A-4410-83EB-6821B4222256}");
    virtual bool IsActive() = 0;
    // The object the user edits now; none while idle.
    virtual HRESULT get_CurrentObject(IUnknown** object) = 0;

protected:
    ~IEditingService() = default;
};

// The data access service; its identifier is both the service's and the
// interface's.
struct IDataAccessService : IUnknown {
    static constexpr IID iid = MakeGuid("{C586A355-7042-483F-95AE-E0C07DE26F26}");
    virtual HRESULT get_IsEditing(VARIANT_BOOL* editing) = 0;
    // editFaces: 64-bit integers, each an edit face's pointer value; modes:
    // 16-bit integers, one per face.
    virtual HRESULT StartServiceEditing(LONG repository, const wchar_t* text, SAFEARRAY* editFaces,
                                        SAFEARRAY* modes, LONG reserved1, LONG reserved2) = 0;
    virtual HRESULT FinishServiceEditing(LONG repository, LONG reserved, VARIANT_BOOL discard) = 0;

protected:
    ~IDataAccessService() = default;
};

// The workspace service, whose being loaded tells that the data access
// service may be asked for.
inline constexpr GUID kWorkspaceServiceId = MakeGuid("{52940071-8E8A-4540-9B6A-548C29BB501D}");

// The workspace service's list of the items it keeps for a key: a new
// one-dimensional array of IUnknown (VT_UNKNOWN), or none.
struct IWorkspaceServiceList : IUnknown {
    static constexpr IID iid = MakeGuid("{B3AE2EDB-B430-4090-BE8C-F7B57BB40509}");
    virtual HRESULT ListItems(BSTR key, SAFEARRAY** items) = 0;

protected:
    ~IWorkspaceServiceList() = default;
};

struct IGeometry;
struct IEnvelope;

// A listed item that has a geometry.
struct IServiceItemGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("{BF42702D-F822-43CE-B090-ABB0C8C29C6B}");
    virtual HRESULT get_Geometry(IGeometry** geometry) = 0;

protected:
    ~IServiceItemGeometry() = default;
};

// A listed item that tells its extent; S_OK means it answered.
struct IServiceItemExtent : IUnknown {
    static constexpr IID iid = MakeGuid("{615F1010-E770-4D38-83B4-D9C8BA49CD4D}");
    virtual HRESULT GetExtent(IEnvelope** extent) = 0;

protected:
    ~IServiceItemExtent() = default;
};
