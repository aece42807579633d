/*
 * Reads packed sort records and compares them key by key, either to order them or to tell whether
 * two of them match. Compare walks both records with one running offset, so the widths in keys
 * must describe the record layout exactly. Its flags choose between the sort's order and the
 * tolerance check, and it leaves its findings in shapesMatched and sameFeature.
 */
#include "utilities/core/FeatureSolutionsSort.h"

#include "com/utf16.h"
#include "com/variant.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

namespace kavo {
namespace {

template <class Number>
Number Read(const BYTE* at) noexcept
{
    Number number{};
    // Copied because the packed values are not aligned: the shape's x starts at byte 10.
    std::memcpy(&number, at, sizeof(number));
    return number;
}

// A total order of doubles for the sort: NaN after every number.
int Order(double a, double b) noexcept
{
    // NaN compares false with everything, so without this it would seem equal to each number and
    // make the order inconsistent.
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

template <class Integer>
int OrderIntegers(Integer a, Integer b) noexcept
{
    // Compares instead of subtracting, which could overflow.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The text of a stored key: its UTF-16 units up to the first zero.
std::wstring TextOf(const BYTE* at, LONG fieldLength)
{
    std::u16string units;
    for (LONG i = 0; i < fieldLength; ++i) {
        // Low byte first: 0x41 0x00 gives A. Text that fills the whole field needs no ending zero.
        const auto unit = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return WideFromUtf16(units);
}

// One attribute value against the other; exact says whether floating
// values follow the sort's total order or the equality of the pair check.
int CompareValue(const FeatureSortKey& key, const BYTE* a, const BYTE* b, bool exact)
{
    switch (key.valueType) {
    case VT_I2:
    case VT_BOOL:
        // VARIANT_TRUE is -1, so true sorts before false.
        return OrderIntegers(Read<std::int16_t>(a), Read<std::int16_t>(b));
    case VT_I4:
        return OrderIntegers(Read<std::int32_t>(a), Read<std::int32_t>(b));
    case VT_I8:
    case VT_CY:
        return OrderIntegers(Read<std::int64_t>(a), Read<std::int64_t>(b));
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
        const double x = key.valueType == VT_R4 ? Read<float>(a) : Read<double>(a);
        const double y = key.valueType == VT_R4 ? Read<float>(b) : Read<double>(b);
        if (exact)
            return Order(x, y);
        // Two NaNs fall through and give 1. In this mode a nonzero result means unequal, not an
        // order.
        if (!std::isnan(x) && !std::isnan(y) && x == y)
            return 0;
        return y > x ? -1 : 1;
    }
    case VT_BSTR: {
        // Collation follows the C locale in force, so it must not change during a sort.
        const int order = std::wcscoll(TextOf(a, key.fieldLength).c_str(), TextOf(b, key.fieldLength).c_str());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    default:
        return 0;
    }
}

} // namespace

LONG FeatureSortWidth(LONG valueType, LONG fieldLength) noexcept
{
    switch (valueType) {
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_R4:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
        return 8;
    case VT_BSTR:
        // A field length of 10 takes 20 bytes.
        return fieldLength > 0 ? fieldLength * 2 : 0;
    default:
        return 0;
    }
}

std::int64_t FeatureSortId(const BYTE* record) noexcept { return Read<std::int64_t>(record); }
// Eight bytes of id and two of null flag put x at byte 10 and y at byte 18.
double FeatureSortX(const BYTE* record) noexcept { return Read<double>(record + kFeatureSortHeader + 2); }
double FeatureSortY(const BYTE* record) noexcept { return Read<double>(record + kFeatureSortHeader + 2 + 8); }

double FeatureSolutions_FeatureSort::Column(double x) const noexcept
{
    // With tolerance 0.5, x 1.2 and 1.4 both fall in column 2, and 1.6 in column 3.
    return tolerance > 0 ? std::floor(x / tolerance) : x;
}

int FeatureSolutions_FeatureSort::Compare(const SortElement& first, const SortElement& second)
{
    // Both marks describe the latest call only, so read them before comparing again.
    shapesMatched = 0;
    sameFeature = 0;
    const BYTE* a = first.record;
    const BYTE* b = second.record;
    const std::int64_t idA = FeatureSortId(a);
    const std::int64_t idB = FeatureSortId(b);
    if (idA == idB)
        sameFeature = 1;
    const bool sorting = compareKeysOnly == 0 && shapeOnly == 0;
    std::size_t offset = kFeatureSortHeader;
    for (const FeatureSortKey& key : keys) {
        const bool nullA = Read<std::int16_t>(a + offset) != 0;
        const bool nullB = Read<std::int16_t>(b + offset) != 0;
        const BYTE* valueA = a + offset + 2;
        const BYTE* valueB = b + offset + 2;
        // Advanced before any continue, so skipped keys still move the offset.
        offset += static_cast<std::size_t>(key.width) + 2;
        // Null sorts before any value.
        if (nullA && !nullB)
            return -1;
        if (!nullA && nullB)
            return 1;
        if (key.fieldType == FeatureSortKey::kShapeFieldType) {
            if (nullA)
                continue;
            const double xA = Read<double>(valueA), yA = Read<double>(valueA + 8);
            const double xB = Read<double>(valueB), yB = Read<double>(valueB + 8);
            if (sorting) {
                if (const int order = Order(Column(xA), Column(xB)); order != 0)
                    return order;
                if (const int order = Order(yA, yB); order != 0)
                    return order;
                continue;
            }
            // Each axis is tested alone, limits included: with tolerance 0.5, x 1.0 matches 1.5
            // but not 1.6.
            if (xA - tolerance > xB)
                return -1;
            if (xB > xA + tolerance)
                return 1;
            if (yA - tolerance > yB)
                return -1;
            if (yB > yA + tolerance)
                return 1;
            // NaN never lies within the tolerance.
            if (std::isnan(xA) || std::isnan(xB) || std::isnan(yA) || std::isnan(yB))
                return Order(xA, xB) != 0 ? Order(xA, xB) : (Order(yA, yB) != 0 ? Order(yA, yB) : -1);
            shapesMatched = 1;
            if (shapeOnly)
                return 0;
            continue;
        }
        if (nullA)
            continue;
        if (const int order = CompareValue(key, valueA, valueB, sorting); order != 0)
            return order;
    }
    if (compareKeysOnly)
        return 0;
    // The ids break ties, so the sort sees 0 only for records with equal ids.
    return OrderIntegers(idA, idB);
}

} // namespace kavo
