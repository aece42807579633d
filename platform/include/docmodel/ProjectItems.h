// A project as the catalog reaches it: the repository's project object and
// the list of its items, each with a type, a name and a path. A project
// file names its catalog items in an "items" group beside its maps,
// layouts and reports:
//
//   {"items": [{"type": "GDB", "name": "City", "path": "/data/city.gdb"}]}
//
// Maps, layouts and reports are items too, of the types "Map", "Layout"
// and "Report". The project's workspace is a text of its own:
//
//   {"workspace": "/data/city.gdb"}
#pragma once

#include "com/unknown.h"
#include "com/InterfaceMacros.h"

struct IArray;

// The kind under which the repository lists the catalog items.
inline constexpr LONG kCIMItemKindCatalog = 1;

// An item's catalog face: slots 7, 11 and 13.
struct ICIMCatalogItem : IUnknown {
    static constexpr IID iid = MakeGuid("{8D02F095-032A-58BD-BE06-B8A351DF726D}");
    VELTRAXIS_RESERVED_SLOT(CatalogItem3)
    VELTRAXIS_RESERVED_SLOT(CatalogItem4)
    VELTRAXIS_RESERVED_SLOT(CatalogItem5)
    VELTRAXIS_RESERVED_SLOT(CatalogItem6)
    // The item's path: a file-system path for data items.
    virtual HRESULT get_ItemPath(BSTR* path) = 0;
    VELTRAXIS_RESERVED_SLOT(CatalogItem8)
    VELTRAXIS_RESERVED_SLOT(CatalogItem9)
    VELTRAXIS_RESERVED_SLOT(CatalogItem10)
    // The item's type ("GDB", "Folder", "Map", ...).
    virtual HRESULT get_ItemType(BSTR* type) = 0;
    VELTRAXIS_RESERVED_SLOT(CatalogItem12)
    virtual HRESULT get_ItemName(BSTR* name) = 0;

protected:
    ~ICIMCatalogItem() = default;
};

// The items of a project, in the file's order (maps, layouts, reports,
// then the catalog items).
struct ICIMCatalogItemList : IUnknown {
    static constexpr IID iid = MakeGuid("{443E78A1-4EE6-5D29-8EDB-E84840C4A585}");
    virtual HRESULT get_Count(LONG* count) = 0;
    // E_INVALIDARG for an index outside the list.
    virtual HRESULT get_Item(LONG index, ICIMCatalogItem** item) = 0;

protected:
    ~ICIMCatalogItemList() = default;
};

// The project object: its path property (slots 3 and 4), its workspace
// (slot 5) and, at slot 7, the list of its items.
struct ICIMProject : IUnknown {
    static constexpr IID iid = MakeGuid("{06C40089-4960-5ADB-8433-2A3ABBA51976}");
    virtual HRESULT get_Path(BSTR* path) = 0;
    virtual HRESULT put_Path(BSTR path) = 0;
    // The project's workspace text; empty when the project names none.
    virtual HRESULT get_Workspace(BSTR* workspace) = 0;
    VELTRAXIS_RESERVED_SLOT(Project6)
    virtual HRESULT get_Items(ICIMCatalogItemList** items) = 0;

protected:
    ~ICIMProject() = default;
};

// The repository's project face: slot 18 gives its project object.
struct ICIMProjectHolder : IUnknown {
    static constexpr IID iid = MakeGuid("{AC246924-DB9E-51E7-8707-D47E2083CBC8}");
    VELTRAXIS_RESERVED_SLOT(ProjectHolder3)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder4)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder5)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder6)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder7)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder8)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder9)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder10)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder11)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder12)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder13)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder14)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder15)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder16)
    VELTRAXIS_RESERVED_SLOT(ProjectHolder17)
    // The project object, with no items before a project is read.
    virtual HRESULT get_Project(ICIMProject** project) = 0;

protected:
    ~ICIMProjectHolder() = default;
};

// A project's own item (a history entry, a locators connection, ...): four
// texts, each readable and writable. A project file lists them in its
// "projectItems" group:
//
//   {"projectItems": [{"key": "Foreground#0:1546434300", "type": "GPHistory",
//                      "title": "Buffer", "path": "/p/GPHistory/a.xml"}]}
//
// A missing text is the empty one; the type must not be empty.
inline constexpr CLSID CLSID_ProjectItem = MakeGuid("{C97E9D1F-82F5-4B32-B232-54D6A0B89751}");
struct IProjectItem : IUnknown {
    static constexpr IID iid = MakeGuid("{1A7A14CC-8E31-406B-B323-FA9025B99402}");
    virtual HRESULT get_Key(BSTR* key) = 0;
    virtual HRESULT put_Key(BSTR key) = 0;
    virtual HRESULT get_Type(BSTR* type) = 0;
    virtual HRESULT put_Type(BSTR type) = 0;
    virtual HRESULT get_Title(BSTR* title) = 0;
    virtual HRESULT put_Title(BSTR title) = 0;
    virtual HRESULT get_Path(BSTR* path) = 0;
    virtual HRESULT put_Path(BSTR path) = 0;

protected:
    ~IProjectItem() = default;
};

// The project object's own items, in the file's order, then those added.
struct ICIMProjectItemList : IUnknown {
    static constexpr IID iid = MakeGuid("{2303C55E-0AAC-5F2D-A7BB-EFFD340858B7}");
    // A new array of the items (IProjectItem), the project's own objects.
    virtual HRESULT GetProjectItems(IArray** items) = 0;
    // Adds an item to the end; E_INVALIDARG for one that is no IProjectItem.
    virtual HRESULT AddProjectItem(IUnknown* item) = 0;

protected:
    ~ICIMProjectItemList() = default;
};

