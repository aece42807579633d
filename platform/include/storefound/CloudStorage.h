// A cloud storage connection and its store. On this platform the store is a
// local folder: a connection file (".acs"), a UTF-8 text whose line
//
//   ROOT=bucket
//
// names it, a relative root being taken from the file's own folder. Every
// item path of the store stays below that root: an item holding a ".." part,
// an absolute part (a leading separator or a drive) or a NUL is refused
// (E_INVALIDARG).
//
// Item paths are taken relative to the store's current folder, which starts
// at the root. Folders and files are told without following links: a link
// is a file of the store, whatever it points to.
//
// Slots (0-2 are IUnknown's): ICloudStorageConnection 3 Open (file, flags),
// 11 get_Store; ICloudStore 3 get_CurrentFolder, 6 FileExists, 7
// FolderExists, 8 DeleteItem, 9 put_CurrentFolder, 13 ListFolder.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/unknown.h"

#include <string>
#include <string_view>

inline constexpr CLSID CLSID_CloudStorageConnection = MakeGuid("{BC099A68-9D19-47B8-B6F3-1F8440B8B939}");

// The extension of a cloud storage connection file.
inline constexpr std::wstring_view kCloudStorageExtension = L".acs";

struct ICloudStorageConnection : IUnknown {
    static constexpr IID iid = MakeGuid("{BB64937E-45A3-44A6-B7E7-019D4007CBCC}");
    // Reads the connection file (flags: 0); a file that cannot be read or
    // names no root keeps what the object held and fails.
    virtual HRESULT Open(BSTR file, LONG flags) = 0;
    VELTRAXIS_RESERVED_SLOT(ConnectionSlot4)
    VELTRAXIS_RESERVED_SLOT(ConnectionSlot5)
    VELTRAXIS_RESERVED_SLOT(ConnectionSlot6)
    VELTRAXIS_RESERVED_SLOT(ConnectionSlot7)
    VELTRAXIS_RESERVED_SLOT(ConnectionSlot8)
    VELTRAXIS_RESERVED_SLOT(ConnectionSlot9)
    VELTRAXIS_RESERVED_SLOT(ConnectionSlot10)
    // The store of the opened connection (ICloudStore); E_FAIL before one
    // is opened.
    virtual HRESULT get_Store(IUnknown** store) = 0;

protected:
    ~ICloudStorageConnection() = default;
};

struct ICloudStore : IUnknown {
    static constexpr IID iid = MakeGuid("{FF23F317-9916-4134-808F-D97C2374CD03}");
    // The current folder's path in the file system (the root at first).
    virtual HRESULT get_CurrentFolder(BSTR* folder) = 0;
    VELTRAXIS_RESERVED_SLOT(StoreSlot4)
    VELTRAXIS_RESERVED_SLOT(StoreSlot5)
    // Whether the item is a file of the store; S_OK with the answer,
    // E_INVALIDARG for an item that would leave the root.
    virtual HRESULT FileExists(BSTR item, VARIANT_BOOL* exists) = 0;
    // Whether the item is a folder of the store, as FileExists answers.
    virtual HRESULT FolderExists(BSTR item, VARIANT_BOOL* exists) = 0;
    // Removes a file (a link itself) or an empty folder; never the root.
    virtual HRESULT DeleteItem(BSTR item) = 0;
    // Makes a folder current: a path that get_CurrentFolder gave, or an
    // item below the current folder.
    virtual HRESULT put_CurrentFolder(BSTR folder) = 0;
    VELTRAXIS_RESERVED_SLOT(StoreSlot10)
    VELTRAXIS_RESERVED_SLOT(StoreSlot11)
    VELTRAXIS_RESERVED_SLOT(StoreSlot12)
    // The names of a folder's entries (IStringArray), in name order.
    virtual HRESULT ListFolder(BSTR item, IUnknown** names) = 0;

protected:
    ~ICloudStore() = default;
};

namespace storefound {

// The item's path below the root ("\" and "/" alike); false for an empty
// item, one with a NUL, an absolute part or a ".." part.
bool ItemPathBelow(std::wstring_view root, std::wstring_view item, std::wstring& path);

} // namespace storefound
