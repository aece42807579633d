// The names of address locators and of the workspaces that hold them, and
// the proxy that stands for another name object. Only asked for: the
// locator library and the proxies are not on this platform, so tests make
// these names.
//
// | interface                   | slot | operation                            |
// |-----------------------------|------|--------------------------------------|
// | INameProxy                  | 3    | get_Name (the name it stands for)    |
// | ILocatorName                | 3    | get_Name (text)                      |
// |                             | 11   | get_LocatorWorkspaceName             |
// | ILocatorWorkspaceName       | 3    | get_Path (text)                      |
// |                             | 5    | get_WorkspaceName                    |
// |                             | 7    | get_Kind (0 the catalog's locators,  |
// |                             |      | 1 a path or address, 2 a workspace,  |
// |                             |      | 4 a server's)                        |
// | ILocatorWorkspaceServerName | 3    | get_Folder (text)                    |
// |                             | 8    | get_ServerConnectionName             |
// | IGPLocatorValue             | 3    | get_LocatorWorkspace                 |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IWorkspaceName;

struct INameProxy : IUnknown {
    static constexpr IID iid = MakeGuid("{E29B3C76-E7B2-458E-8732-E929391DA234}");
    virtual HRESULT get_Name(IUnknown** name) = 0; // 3

protected:
    ~INameProxy() = default;
};

struct ILocatorWorkspaceName;

struct ILocatorName : IUnknown {
    static constexpr IID iid = MakeGuid("{837A9CF2-88C9-11D3-9F66-00C04F6BDF06}");
    virtual HRESULT get_Name(BSTR* name) = 0; // 3
    VELTRAXIS_RESERVED_SLOT(LocatorName4)
    VELTRAXIS_RESERVED_SLOT(LocatorName5)
    VELTRAXIS_RESERVED_SLOT(LocatorName6)
    VELTRAXIS_RESERVED_SLOT(LocatorName7)
    VELTRAXIS_RESERVED_SLOT(LocatorName8)
    VELTRAXIS_RESERVED_SLOT(LocatorName9)
    VELTRAXIS_RESERVED_SLOT(LocatorName10)
    virtual HRESULT get_LocatorWorkspaceName(ILocatorWorkspaceName** name) = 0; // 11

protected:
    ~ILocatorName() = default;
};

// The interface of the object that ILocatorName::get_LocatorWorkspaceName
// gives; the published identifier of that object's face is not fixed, so
// this is the project's name-based one.
struct ILocatorWorkspaceName : IUnknown {
    static constexpr IID iid = MakeGuid("{38C4821D-92AA-524A-99DB-A660B75C9A60}");
    virtual HRESULT get_Path(BSTR* path) = 0; // 3
    VELTRAXIS_RESERVED_SLOT(LocatorWorkspaceName4)
    virtual HRESULT get_WorkspaceName(IWorkspaceName** name) = 0; // 5
    VELTRAXIS_RESERVED_SLOT(LocatorWorkspaceName6)
    virtual HRESULT get_Kind(LONG* kind) = 0; // 7

protected:
    ~ILocatorWorkspaceName() = default;
};

// A locator workspace's own face: the folder that holds its locator files
// and, for one that a server holds, the server's connection name.
struct ILocatorWorkspaceServerName : IUnknown {
    static constexpr IID iid = MakeGuid("{F47BB961-8885-4CDC-9C85-00BE5DD6D903}");
    virtual HRESULT get_Folder(BSTR* folder) = 0; // 3
    VELTRAXIS_RESERVED_SLOT(LocatorWorkspaceServerName4)
    VELTRAXIS_RESERVED_SLOT(LocatorWorkspaceServerName5)
    VELTRAXIS_RESERVED_SLOT(LocatorWorkspaceServerName6)
    VELTRAXIS_RESERVED_SLOT(LocatorWorkspaceServerName7)
    virtual HRESULT get_ServerConnectionName(IUnknown** name) = 0; // 8

protected:
    ~ILocatorWorkspaceServerName() = default;
};

// A value that stands for a locator workspace: its first method gives the
// workspace object, which answers IDataset (its name opens the workspace)
// and ILocatorWorkspaceServerName (its folder).
struct IGPLocatorValue : IUnknown {
    static constexpr IID iid = MakeGuid("{37B54A58-8C8E-512A-AA0B-32AF76BE5645}");
    virtual HRESULT get_LocatorWorkspace(IUnknown** workspace) = 0; // 3

protected:
    ~IGPLocatorValue() = default;
};
