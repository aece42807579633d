// The host's list types, each built as a tool definition stores it (a name
// object of the factory's type names) and opened:
// - "GPValueTable:<Type>,<Type>,..." a value table of those columns;
// - "GPKeyValue:<key>=<Type>,<key>=<Type>!,..." a key-value list of those
//   keys ("!" after a type marks the key required).
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPDataTypeFactory.h"

#include <string_view>

namespace host {

bool NamesValueTableType(std::wstring_view name) noexcept;
bool NamesKeyValueType(std::wstring_view name) noexcept;

// The value table type of the name's columns; a failure status when a
// column type has no name object or the name object opens into no type.
HRESULT ValueTableTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type);

// The key-value type of the name's keys; E_INVALIDARG for a key without a
// type or a key given twice, a failure status when a type has no name object
// or the name object opens into no type.
HRESULT KeyValueTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type);

} // namespace host
