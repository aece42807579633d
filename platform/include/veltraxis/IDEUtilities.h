// The internal face of the per-thread data element utilities object
// DEUtilities. Only the operations called so far are declared; the slots
// before them are kept so that each stands at its published position
// (slot 3 is the first operation after IUnknown's three).
#pragma once

#include "com/unknown.h"
#include "veltraxis/ReservedSlot.h"

inline constexpr CLSID CLSID_DEUtilities = MakeGuid("{F0C2AA3E-B2F1-4208-9843-6A3C70A4680A}");

struct IDEUtilitiesImpl : IUnknown {
    static constexpr IID iid = MakeGuid("{0E32B973-EC2D-4856-A9B4-98F50F6263D6}");

    VELTRAXIS_RESERVED_SLOT(ReservedImplCall) // 3
    VELTRAXIS_RESERVED_SLOT(GetCatalogPathFromDataset) // 4
    VELTRAXIS_RESERVED_SLOT(GetCatalogPathFromName) // 5
    VELTRAXIS_RESERVED_SLOT(GetNameFromPathForType) // 6
    VELTRAXIS_RESERVED_SLOT(GetWorkspaceName) // 7
    VELTRAXIS_RESERVED_SLOT(ReservedGetObject) // 8
    VELTRAXIS_RESERVED_SLOT(get_OptionE) // 9
    VELTRAXIS_RESERVED_SLOT(putref_DataElementCache) // 10
    VELTRAXIS_RESERVED_SLOT(get_DataElementCache) // 11
    VELTRAXIS_RESERVED_SLOT(CatalogPathExists) // 12
    VELTRAXIS_RESERVED_SLOT(ResolveTablePath) // 13
    VELTRAXIS_RESERVED_SLOT(PushCurrentWorkspace) // 14
    VELTRAXIS_RESERVED_SLOT(PopCurrentWorkspace) // 15
    VELTRAXIS_RESERVED_SLOT(ResetCaches) // 16
    VELTRAXIS_RESERVED_SLOT(RefreshBlockSkipZORSchemaLockCheck) // 17
    VELTRAXIS_RESERVED_SLOT(AddDatasetToCache) // 18
    VELTRAXIS_RESERVED_SLOT(FindCachedDataset) // 19
    VELTRAXIS_RESERVED_SLOT(ReleaseCachedObject) // 20
    VELTRAXIS_RESERVED_SLOT(RemoveCachedPath) // 21
    VELTRAXIS_RESERVED_SLOT(CreateFeatureClassName) // 22
    VELTRAXIS_RESERVED_SLOT(CreateRasterDatasetName) // 23
    VELTRAXIS_RESERVED_SLOT(CreateDatasetName) // 24
    VELTRAXIS_RESERVED_SLOT(CreateTableName) // 25
    VELTRAXIS_RESERVED_SLOT(ToggleWorkspaceFactories) // 26
    VELTRAXIS_RESERVED_SLOT(putref_SpatialReference) // 27
    VELTRAXIS_RESERVED_SLOT(get_SpatialReference) // 28
    VELTRAXIS_RESERVED_SLOT(GetConnectionFileName) // 29
    VELTRAXIS_RESERVED_SLOT(GetConnectionFileRoot) // 30
    VELTRAXIS_RESERVED_SLOT(put_FallbackWorkspaceA) // 31
    // Stores a copy of the text setting (null stores an empty text).
    virtual HRESULT put_TextOptionB(BSTR text) = 0; // 32
    // A new copy of the text setting.
    virtual HRESULT get_TextOptionB(BSTR* text) = 0; // 33
    VELTRAXIS_RESERVED_SLOT(put_FallbackWorkspaceC) // 34
    VELTRAXIS_RESERVED_SLOT(get_FallbackWorkspaceC) // 35
    VELTRAXIS_RESERVED_SLOT(ParseCatalogPath) // 36
    VELTRAXIS_RESERVED_SLOT(GetProjectMapMembers) // 37
    // The cache command switch. 100 switches the scoped dataset caching on
    // (S_FALSE when it already is), -100 switches it off.
    virtual HRESULT ClearDatasetCache(LONG code) = 0; // 38

protected:
    ~IDEUtilitiesImpl() = default;
};
