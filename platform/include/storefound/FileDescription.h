// The file description object: the path a factory is asked about, and
// whether it is a folder, so that a factory asked whether a text is one of
// its workspaces can judge the file the text was split from.
//
// Slots (0-2 are IUnknown's): IFileDescription 3 put_Path, 4 get_Path;
// IFileDescription2 3 SetPathWithAttributes, 4 get_Attributes.
#pragma once

#include "com/unknown.h"

inline constexpr CLSID CLSID_FileDescription = MakeGuid("{A3DCEA3A-EBD5-11D4-A656-0008C711C8C1}");

// The attribute value of a folder.
inline constexpr LONG kFileAttributeDirectory = 16;

struct IFileDescription : IUnknown {
    static constexpr IID iid = MakeGuid("{F6ED3377-94F5-11D1-9AB0-080009EC734B}");
    // Sets the path; its attributes become 0 (a file, or not known).
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_Path(BSTR* path) = 0;

protected:
    ~IFileDescription() = default;
};

struct IFileDescription2 : IUnknown {
    static constexpr IID iid = MakeGuid("{09F5A7D7-026F-4B25-933B-D2F7FD91E9A0}");
    virtual HRESULT SetPathWithAttributes(BSTR path, LONG attributes) = 0;
    virtual HRESULT get_Attributes(LONG* attributes) = 0;

protected:
    ~IFileDescription2() = default;
};
