// The host's key-value types: "GPKeyValue:<key>=<Type>,<key>=<Type>!,..."
// names a key-value list of those keys ("!" after a type marks the key
// required), built as a tool definition stores it (a GPKeyValueTypeName of
// the factory's type names) and opened.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "veltraxis/IGPDataTypeFactory.h"

#include <string_view>

namespace host {

bool NamesKeyValueType(std::wstring_view name) noexcept;

// The key-value type of the name's keys; E_INVALIDARG for a key without a
// type or a key given twice, a failure status when a type has no name object
// or the name object opens into no type.
HRESULT KeyValueTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type);

} // namespace host
