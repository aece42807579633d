// The geoprocessing core library's package object: what a geoprocessing
// package file (".gpkx", ".gpk": a zip archive) is, and its contents
// unpacked into a private folder of the object.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

inline constexpr CLSID CLSID_GeoprocessingPackage = MakeGuid("{C9048EFF-C0B1-4ACB-AE47-5C58BAE3EAB6}");

// The information code that asks for the package's kind.
inline constexpr LONG kPackageInfoKind = 5;
// The unpack mode that unpacks everything into the object's own folder.
inline constexpr LONG kPackageUnpackAll = 3;

struct IGeoprocessingPackage : IUnknown {
    static constexpr IID iid = MakeGuid("{BEACBAA1-A8EA-437C-BCD3-987D541464BB}");
    // kPackageInfoKind: the kind of the package file at the path as a BSTR,
    // its extension without the dot ("gpkx", "gpk"), for a zip archive of
    // one of those extensions; VT_EMPTY and S_FALSE for any other file.
    // E_INVALIDARG for another code.
    virtual HRESULT GetInfo(BSTR path, LONG code, VARIANT* info) = 0;
    // Unpacks the package into a new folder of mode 0700 of the object's
    // own, which goes with the object (or the next unpack), and gives the
    // folder; the second text is empty. The archive's entries are checked
    // as ArchiveUnpack checks them (absolute names, "..", links, devices
    // and pipes refuse the package, at most 10,000 entries and 4 GiB);
    // a refused package leaves no folder. E_INVALIDARG for a mode other
    // than kPackageUnpackAll; the two numbers before it are not used.
    virtual HRESULT Unpack(BSTR path, LONG, LONG, LONG* mode, BSTR* folder, BSTR* second) = 0;

protected:
    ~IGeoprocessingPackage() = default;
};
