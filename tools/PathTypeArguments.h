// The words "PATH [--type NAME]" of the commands that ask the data element
// utilities about a path, with those utilities made ready.
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "veltraxis/IDEUtilities.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace host {

struct PathTypeArguments {
    std::wstring path;
    // The type the name after --type names; none without it.
    ComPtr<IGPDataType> type;
    ComPtr<IDEUtilitiesImpl> utilities;
};

// The library's data type of that name, else the platform's data element
// type "DEFile", "DEFolder", "DEWorkspace", "DEFeatureClass", "DETable" or
// "DERasterDataset"; E_FAIL for none.
HRESULT DataTypeOfName(const std::wstring& name, ComPtr<IGPDataType>& type);

// Reads the words into read: the path, the type (DataTypeOfName) and the
// utilities, over the registered workspace factories. 0 when all is ready;
// else the exit code, having said why.
int ReadPathTypeArguments(const char* command, std::span<const std::string_view> args, std::FILE* err,
                          PathTypeArguments& read);

} // namespace host
