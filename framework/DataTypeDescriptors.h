// The data type descriptor table: one constant row per data type that the
// data type factory knows by name, in the factory's fixed order. Only the
// namespace field is written, once, at module start-up.
#pragma once

#include "com/guid.h"

#include <span>

namespace kavo {

struct DataTypeDescriptor {
    const wchar_t* xmlNamespace; // the namespace of data type names; set at start-up
    const wchar_t* name;         // the data type's name, as its type class reports it
    const CLSID* typeClassId;    // the class GetDataType creates
    const CLSID* nameClassId;    // the class of the type's name object
    LONG displayNameId;          // string-table ids of the three labels
    LONG descriptionId;
    LONG categoryId;
};

// The rows, in table order.
std::span<DataTypeDescriptor> DataTypeDescriptors() noexcept;

// Points the namespace field of every row at the data type namespace; the
// first step of the module's start-up.
void FillDataTypeDescriptorNamespaces() noexcept;

} // namespace kavo
