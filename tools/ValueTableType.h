// The host's value table types: "GPValueTable:<Type>,<Type>,..." names a
// value table of those columns, built as a tool definition stores it (a
// GPValueTableTypeName of the factory's type names) and opened.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "veltraxis/IGPDataTypeFactory.h"

#include <string_view>

namespace host {

bool NamesValueTableType(std::wstring_view name) noexcept;

// The value table type of the name's columns; a failure status when a
// column type has no name object or the name object opens into no type.
HRESULT ValueTableTypeOf(IGPDataTypeFactory* factory, std::wstring_view name, ComPtr<IGPDataType>& type);

} // namespace host
