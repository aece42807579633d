// A workspace that keeps a catalog of its items and of the relations
// between them: whether it keeps one, an item by its name relative to the
// workspace ("\dataset\member"), and the items related to one by a
// relation kind. The GDAL-backed workspaces keep none and answer neither
// face.
#pragma once

#include "com/unknown.h"

struct IWorkspaceItemCatalogFlag : IUnknown {
    static constexpr IID iid = MakeGuid("{F305BA60-54B0-4EAE-B813-F9F6A3F8B073}");
    virtual HRESULT get_KeepsItemCatalog(VARIANT_BOOL* keeps) = 0;

protected:
    ~IWorkspaceItemCatalogFlag() = default;
};

// The items of a relation, in the catalog's order.
struct IEnumWorkspaceItem : IUnknown {
    static constexpr IID iid = MakeGuid("{8482DF73-48E8-5A37-8A61-2C42F419EAB0}");
    // S_FALSE and a null item after the last.
    virtual HRESULT Next(IUnknown** item) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumWorkspaceItem() = default;
};

struct IWorkspaceItemCatalog : IUnknown {
    static constexpr IID iid = MakeGuid("{FFE501C3-7F57-428D-AEBF-F1707432FC96}");
    virtual HRESULT GetItemByRelativeName(BSTR relativeName, IUnknown** item) = 0;
    virtual HRESULT GetRelatedItems(IUnknown* item, LONG relationKind, IEnumWorkspaceItem** items) = 0;

protected:
    ~IWorkspaceItemCatalog() = default;
};
