// The framework's services that edit on a tool's behalf: the editing
// service, which may hold a dataset the user edits, and the data access
// service, which runs edit sessions for the host. Both are found through
// FenwaCore::FindService; none is registered unless a host (or a test)
// registers it.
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
