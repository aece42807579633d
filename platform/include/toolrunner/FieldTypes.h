// The geoprocessing core library's words for the field types (kavoFieldType
// codes 0 to 16), from one table that the text forms share.
#pragma once

#include "com/types.h"

#include <span>

namespace GeoprocessingUtil {

struct FieldTypeWord {
    LONG type;
    const wchar_t* word;
};

// The 17 field types in code order: "Short", "Long", "Float", "Double",
// "Text", "Date", "OID", "Geometry", "Blob", "Raster", "Guid", "GlobalID",
// "Xml", "BigInteger", "DateOnly", "TimeOnly", "TimestampOffset".
std::span<const FieldTypeWord> FieldTypeWords() noexcept;

// The word of a field type; E_POINTER for a null out, E_INVALIDARG (and no
// text) for a code without one.
HRESULT GetFieldType(LONG type, BSTR* word) noexcept;

} // namespace GeoprocessingUtil
