// The locator manager and the locator workspaces it hands out. On this
// platform a locator workspace is a folder of ".loc" files: a locator
// "streets" is the file "streets.loc" with its side files "streets.loc.xml"
// and "streets.lox". A locator's name is one plain name (no separator, no
// NUL, not "." or ".."), with or without its ".loc".
//
// | interface         | slot | operation                                      |
// |-------------------|------|------------------------------------------------|
// | ILocatorManager   | 3    | GetLocatorWorkspace (workspace: its folder)    |
// |                   | 4    | GetLocatorWorkspaceFromPath (folder path)      |
// |                   | 7    | GetRemoteLocatorWorkspace (server connection   |
// |                   |      | name; no server here: E_NOTIMPL)               |
// | ILocatorWorkspace | 12   | DeleteLocator (name)                           |
// |                   | 13   | RenameLocator (old name, new name; never onto  |
// |                   |      | an existing locator)                           |
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

struct IWorkspace;

inline constexpr CLSID CLSID_LocatorManager = MakeGuid("{E0F10B7A-EB7C-11D2-9F47-00C04F8ED1C4}");

struct ILocatorManager : IUnknown {
    static constexpr IID iid = MakeGuid("{AD8FE514-2B16-4F59-9609-EECB6954588B}");
    virtual HRESULT GetLocatorWorkspace(IWorkspace* workspace, IUnknown** locatorWorkspace) = 0;  // 3
    virtual HRESULT GetLocatorWorkspaceFromPath(BSTR path, IUnknown** locatorWorkspace) = 0;      // 4
    VELTRAXIS_RESERVED_SLOTS(LocatorManager, 5, 6)
    virtual HRESULT GetRemoteLocatorWorkspace(IUnknown* serverName, IUnknown** locatorWorkspace) = 0; // 7

protected:
    ~ILocatorManager() = default;
};

// The face of the object the manager hands out; its published identifier
// is not fixed, so this is the project's name-based one.
struct ILocatorWorkspace : IUnknown {
    static constexpr IID iid = MakeGuid("{CFC0476F-25C7-5A7B-BDF5-B77D72A3D18C}");
    VELTRAXIS_RESERVED_SLOTS(LocatorWorkspace, 3, 4, 5, 6, 7, 8, 9, 10, 11)
    // Removes the locator's files; ERROR_FILE_NOT_FOUND as an HRESULT when
    // it has no ".loc" file, E_INVALIDARG for a name that is not plain.
    virtual HRESULT DeleteLocator(BSTR name) = 0; // 12
    // Gives the locator's files the new name; E_FAIL when a locator of that
    // name exists (nothing is replaced).
    virtual HRESULT RenameLocator(BSTR oldName, BSTR newName) = 0; // 13

protected:
    ~ILocatorWorkspace() = default;
};
