// Packages (zip archives of the package extensions: map, layer, tile,
// geoprocessing packages and the like) unpacked for the values made of
// their entries.
#pragma once

#include "com/types.h"
#include "toolrunner/ArchiveUnpack.h"

#include <string_view>

struct IStringArray;

namespace GeoprocessingUtil {

// The extensions whose files are packages, compared without regard to case.
inline constexpr std::wstring_view kPackageExtensions[] = {
    L".lpkx", L".mpkx", L".mmpk", L".bpk", L".ppkx", L".lpk", L".mpk",
    L".gpk",  L".gpkx", L".tpk",  L".tpkx", L".gcpk"};

// Whether the path's extension is a package extension.
bool IsPackagePath(std::wstring_view path) noexcept;

// Unpacks the package file at the path into the folder, made anew (mode
// 0700; what it held before is removed), and gives the full paths of the
// files inside in the package's order, as a new string array. A path of
// another extension, or no regular file, gives S_FALSE and no array and
// leaves the folder as it was. The entries are checked as ArchiveUnpack
// checks them; a refused or broken package gives its failure and leaves
// no folder.
HRESULT UnpackPackage(BSTR path, ArchiveUnpack::PrivateFolder& folder, IStringArray** entries);

} // namespace GeoprocessingUtil
