/*
 * Defines the namespace string that DEConstants offers to other code.
 */
#include "elemfound/Constants.h"

namespace DEConstants {

const wchar_t c_kavoDataTypeNamespace[] = L"kavoTypes";

} // namespace DEConstants
