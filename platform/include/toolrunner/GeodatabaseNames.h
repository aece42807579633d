// The geoprocessing core library's tests of output names: geodatabase
// versions by software release, the characters a file name may not hold,
// and the split of a qualified table name.
#pragma once

#include "com/types.h"
#include "storefound/StorefoundTypes.h"

#include <string>
#include <string_view>

namespace GeoprocessingUtil {

// The newest geodatabase version (storefound/StorefoundTypes.h) that the
// software of a release code reads: the release itself, between the base
// and the newest version.
LONG GetGeodatabaseVersion(LONG release) noexcept;

// E_FAIL when the text holds a character a file name may not hold
// (< > : " | ? * or a control character), a drive letter's colon aside;
// S_OK otherwise.
HRESULT TestFileSystemInvalidCharacters(std::wstring_view path) noexcept;

} // namespace GeoprocessingUtil

namespace SqlParse {

// "database.owner.table", "owner.table" or "table" split at its points;
// false, with the parts empty, for an empty name, an empty part or more
// than three parts.
bool ParseTableName(std::wstring_view name, std::wstring& database, std::wstring& owner, std::wstring& table);

} // namespace SqlParse
