// A constant table of codes and their names, read both ways. The first
// entry of a table is its fallback (the unknown entry of unit tables).
#pragma once

#include "com/types.h"

#include <span>
#include <string_view>

struct CodeName {
    LONG code;
    const wchar_t* name;
};

// The name of the first entry with that code, else the first entry's name.
inline std::wstring_view NameOfCode(std::span<const CodeName> table, LONG code) noexcept
{
    for (const CodeName& entry : table)
        if (entry.code == code)
            return entry.name;
    return table.front().name;
}

// The code of the first entry of exactly that name, else the first entry's
// code.
inline LONG CodeOfName(std::span<const CodeName> table, std::wstring_view name) noexcept
{
    for (const CodeName& entry : table)
        if (name == entry.name)
            return entry.code;
    return table.front().code;
}
