// The sort records of the endpoint pair scan and their comparator.
//
// A record, packed little-endian: the feature's 64-bit object id, the shape
// key (a 2-byte null flag, 0, then x and y as doubles), then for each
// attribute key a 2-byte null flag (1 for null) and the value in its width.
#pragma once

#include "oxbase/ExternalSort.h"

#include <cstdint>
#include <vector>

namespace kavo {

// One key of the records. Each starts as the shape key's shape: index 0,
// width 0, no value type (-1), field type 7.
struct FeatureSortKey {
    LONG fieldIndex = 0;
    LONG fieldLength = 0;
    LONG width = 0;
    LONG valueType = -1;
    LONG fieldType = kShapeFieldType;

    static constexpr LONG kShapeFieldType = 7;
};

// The bytes a value of the type takes in a record (text: two a character
// of the field's length; an unsupported type none).
LONG FeatureSortWidth(LONG valueType, LONG fieldLength) noexcept;

inline constexpr LONG kFeatureSortHeader = 8;
inline constexpr LONG kFeatureSortShapeWidth = 16;

// Orders the records. With both flags clear (the sort) the order is a
// strict one: the shape key by its x snapped to columns a tolerance wide
// and then its exact y, the attribute keys exactly, then the object ids.
// With the shape-only flag set it answers whether the two shapes lie
// within the tolerance of each other (0 and the shapes-matched mark). With
// the compare-keys-only flag set the shapes must lie within the tolerance
// and every attribute key must be equal, floating values equal only when
// neither is NaN; the object ids do not count.
class FeatureSolutions_FeatureSort final : public SortFunction {
public:
    int Compare(const SortElement& first, const SortElement& second) override;

    // The column of an x: its cell of the tolerance's width, or x itself
    // when the tolerance is 0.
    double Column(double x) const noexcept;

    BYTE compareKeysOnly = 0;
    BYTE shapeOnly = 0;
    BYTE shapesMatched = 0;
    BYTE sameFeature = 0;
    ULONG recordSize = kFeatureSortHeader + 2 + kFeatureSortShapeWidth;
    ULONG keyCount = 0;
    ULONG keysFilled = 0;
    std::vector<FeatureSortKey> keys;
    double tolerance = 0;
};

// Reading a record's parts.
std::int64_t FeatureSortId(const BYTE* record) noexcept;
double FeatureSortX(const BYTE* record) noexcept;
double FeatureSortY(const BYTE* record) noexcept;

} // namespace kavo
