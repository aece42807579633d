// The columns of a value table type and of its name object, and the column
// operations the two share. Every index is checked: a bad one answers
// E_INVALIDARG with the out argument cleared.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/UID.h"

#include <string>
#include <vector>

// A width of 0 given for a column becomes this one.
inline constexpr LONG kValueTableDefaultWidth = 20;

// One column: its type object (a data type, or a data type's name object),
// display name, width, read-only flag and control.
template <class Type>
struct ValueTableColumn {
    ComPtr<Type> type;
    std::wstring displayName;
    LONG width = 0;
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    ComPtr<IUID> control;
};

namespace value_table_columns {

template <class Type>
bool Holds(const std::vector<ValueTableColumn<Type>>& columns, LONG index) noexcept
{
    return index >= 0 && static_cast<std::size_t>(index) < columns.size();
}

template <class Type>
HRESULT Count(const std::vector<ValueTableColumn<Type>>& columns, LONG* count) noexcept
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(columns.size());
    return S_OK;
}

template <class Type>
HRESULT TypeAt(const std::vector<ValueTableColumn<Type>>& columns, LONG index, Type** type) noexcept
{
    CLEAR_OUT_OR_RETURN(type);
    RETURN_HR_IF(E_INVALIDARG, !Holds(columns, index));
    return columns[static_cast<std::size_t>(index)].type.copy_to(type);
}

template <class Type>
HRESULT WidthAt(const std::vector<ValueTableColumn<Type>>& columns, LONG index, LONG* width) noexcept
{
    RETURN_IF_NULL_OUT(width);
    *width = 0;
    RETURN_HR_IF(E_INVALIDARG, !Holds(columns, index));
    *width = columns[static_cast<std::size_t>(index)].width;
    return S_OK;
}

template <class Type>
HRESULT DisplayNameAt(const std::vector<ValueTableColumn<Type>>& columns, LONG index, BSTR* name) noexcept
{
    CLEAR_OUT_OR_RETURN(name);
    RETURN_HR_IF(E_INVALIDARG, !Holds(columns, index));
    return CopyToBstr(columns[static_cast<std::size_t>(index)].displayName, name);
}

template <class Type>
HRESULT ControlAt(const std::vector<ValueTableColumn<Type>>& columns, LONG index, IUID** control) noexcept
{
    CLEAR_OUT_OR_RETURN(control);
    RETURN_HR_IF(E_INVALIDARG, !Holds(columns, index));
    return columns[static_cast<std::size_t>(index)].control.copy_to(control);
}

template <class Type>
HRESULT ReadOnlyAt(const std::vector<ValueTableColumn<Type>>& columns, LONG index, VARIANT_BOOL* readOnly) noexcept
{
    RETURN_IF_NULL_OUT(readOnly);
    *readOnly = VARIANT_FALSE;
    RETURN_HR_IF(E_INVALIDARG, !Holds(columns, index));
    *readOnly = columns[static_cast<std::size_t>(index)].readOnly;
    return S_OK;
}

template <class Type>
HRESULT SetReadOnly(std::vector<ValueTableColumn<Type>>& columns, LONG index, VARIANT_BOOL readOnly) noexcept
{
    RETURN_HR_IF(E_INVALIDARG, !Holds(columns, index));
    columns[static_cast<std::size_t>(index)].readOnly = readOnly ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Appends a column, not read-only, a width of 0 made the default.
template <class Type>
HRESULT Add(std::vector<ValueTableColumn<Type>>& columns, Type* type, BSTR displayName, LONG width,
            IUID* control) noexcept
{
    return kavo::Boundary([&] {
        columns.push_back({ComPtr<Type>(type),
                           displayName ? std::wstring(displayName, SysStringLen(displayName)) : std::wstring(),
                           width == 0 ? kValueTableDefaultWidth : width, VARIANT_FALSE, ComPtr<IUID>(control)});
        return S_OK;
    });
}

template <class Type>
HRESULT Remove(std::vector<ValueTableColumn<Type>>& columns, LONG index) noexcept
{
    RETURN_HR_IF(E_INVALIDARG, !Holds(columns, index));
    columns.erase(columns.begin() + index);
    return S_OK;
}

} // namespace value_table_columns
