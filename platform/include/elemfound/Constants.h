// Constants of the data element core library.
#pragma once

namespace DEConstants {

// The namespace of data type names.
extern const wchar_t c_kavoDataTypeNamespace[];

} // namespace DEConstants
