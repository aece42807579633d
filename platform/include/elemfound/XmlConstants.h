// Constants of the data element core library that the values and data types
// write into their XML forms and descriptors: the namespaces of the XML
// forms, and the data types' help files.
#pragma once

#include "oxbase/XmlNamespaces.h"

// The help file every data type of the platform names.
inline constexpr wchar_t c_kavoDataTypeHelpfile[] = L"geoprocessing_data_types.chm";
// The compiled help of the data types, which some types name beside it.
inline constexpr wchar_t c_kavoDataTypeChmFile[] = L"geoprocessing_data_types_reference.chm";
