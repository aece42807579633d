// The unit-name tables of the three unit values: each maps a unit name to a
// unit code; one entry per code is canonical (the name values print), the
// others are aliases that are only read. Names compare without regard to
// the case of the ASCII letters.
#pragma once

#include "com/types.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace kavo {

struct UnitName {
    const wchar_t* name;
    bool canonical;
    LONG code;
};

// A table's lookup: a hash index over the names, built once from the table
// at its first use and only read afterwards. A name equal (ignoring ASCII
// case) to one already indexed is not indexed again: the first one wins.
class UnitNameIndex {
public:
    explicit UnitNameIndex(std::span<const UnitName> table);
    ~UnitNameIndex();
    UnitNameIndex(const UnitNameIndex&) = delete;
    UnitNameIndex& operator=(const UnitNameIndex&) = delete;

    // An empty name gives 0 with found true; a name of the table its code
    // with found true; any other name 0 with found false.
    LONG FindCode(std::wstring_view name, bool& found) const;
    // The canonical name of the code; empty when no canonical entry has it.
    std::wstring_view FindName(LONG code) const noexcept;

    // The hash of a name of length n whose first and last characters are f
    // and l: (128 - upper(f)) * (128 - upper(l)) * n, wrapping, with upper
    // mapping only ASCII a to z.
    static std::size_t Hash(std::wstring_view name) noexcept;
    static bool Equal(std::wstring_view a, std::wstring_view b) noexcept;

private:
    struct Index;

    std::span<const UnitName> table_;
    std::unique_ptr<Index> index_;
};

const UnitNameIndex& LinearUnitNames();
const UnitNameIndex& ArealUnitNames();
const UnitNameIndex& TimeUnitNames();

} // namespace kavo
