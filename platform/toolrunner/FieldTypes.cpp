/*
 * Holds the one table of field type words, which is read in two ways: as a whole through
 * FieldTypeWords, or one word at a time through GetFieldType.
 */
#include "toolrunner/FieldTypes.h"

#include "com/errors.h"
#include "oxbase/BString.h"

namespace GeoprocessingUtil {
namespace {

constexpr FieldTypeWord kFieldTypeWords[] = {
    {0, L"Short"},     {1, L"Long"},      {2, L"Float"},     {3, L"Double"},      {4, L"Text"},
    {5, L"Date"},      {6, L"OID"},       {7, L"Geometry"},  {8, L"Blob"},        {9, L"Raster"},
    {10, L"Guid"},     {11, L"GlobalID"}, {12, L"Xml"},      {13, L"BigInteger"}, {14, L"DateOnly"},
    {15, L"TimeOnly"}, {16, L"TimestampOffset"},
};

} // namespace

// The span points into a constant with static lifetime, so callers may keep it.
std::span<const FieldTypeWord> FieldTypeWords() noexcept { return kFieldTypeWords; }

// Gives the bare word with no enumeration name in front: 3 gives "Double". An unknown type leaves
// the word null.
HRESULT GetFieldType(LONG type, BSTR* word) noexcept
{
    CLEAR_OUT_OR_RETURN(word);
    for (const FieldTypeWord& entry : kFieldTypeWords)
        if (entry.type == type)
            return CopyToBstr(entry.word, word);
    return E_INVALIDARG;
}

} // namespace GeoprocessingUtil
