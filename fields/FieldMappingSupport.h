// What the two sources of the field mapping share: fields' names and types,
// the last name of a path, new arrays and table copies.
#pragma once

#include "com/com_ptr.h"
#include "com/errors.h"
#include "elemfound/IDETable.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"

#include <string>
#include <string_view>

namespace kavo::mapping_detail {

inline std::wstring NameOf(IField* field)
{
    BString name;
    if (!field || FAILED(field->get_Name(name.put())))
        return {};
    return std::wstring(name.view());
}

inline LONG TypeOf(IField* field)
{
    LONG type = -1;
    if (!field || FAILED(field->get_Type(&type)))
        return -1;
    return type;
}

// The last name of a path, after its last "\" or "/".
inline std::wstring_view BaseName(std::wstring_view path) noexcept
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

inline HRESULT NewArray(ComPtr<IArray>& array)
{
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, array));
    return array ? S_OK : E_FAIL;
}

// A copy of a table through IClone; a missing table is refused as one
// without IClone is.
inline HRESULT CloneTable(IUnknown* table, ComPtr<IDEGdbTable7>& copy)
{
    copy.reset();
    RETURN_HR_IF_NULL(E_NOINTERFACE, table);
    return CopyOf(table, copy, CopyPolicy::Refuse);
}

} // namespace kavo::mapping_detail
