/*
 * Turns numeric geometry and feature type codes into display words. Each kind has its own table,
 * because the same number means different things in each: 1 is "Point" in one and "Simple" in the
 * other. Both conversions run through one shared lookup.
 */
#include "toolrunner/GeometryTypeNames.h"

#include <span>

namespace GeoprocessingUtil {
namespace {

struct TypeWord {
    LONG type;
    const wchar_t* word;
};

constexpr TypeWord kGeometryWords[] = {
    {0, L"Null"},       {1, L"Point"},  {2, L"Multipoint"}, {3, L"Polyline"},
    {4, L"Polygon"},    {9, L"MultiPatch"}, {13, L"Line"},
};
constexpr TypeWord kFeatureWords[] = {
    {1, L"Simple"},    {7, L"Simple Junction"}, {8, L"Simple Edge"},
    {10, L"Complex Edge"}, {11, L"Annotation"}, {12, L"Coverage Annotation"},
    {13, L"Dimension"}, {14, L"Raster Catalog Item"}, {16, L"Oriented Imagery"},
};

// Scans in table order and returns the first match. A code without an entry comes back as its
// decimal digits, so 5 gives "5".
std::wstring WordOf(std::span<const TypeWord> words, LONG type)
{
    for (const TypeWord& entry : words)
        if (entry.type == type)
            return entry.word;
    return std::to_wstring(type);
}

} // namespace

std::wstring ConvertGeometryTypeToString(LONG geometryType) { return WordOf(kGeometryWords, geometryType); }
std::wstring ConvertFeatureTypeToString(LONG featureType) { return WordOf(kFeatureWords, featureType); }

} // namespace GeoprocessingUtil
