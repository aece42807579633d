// Document-model connection texts in catalog paths ("CIMWKSP=" and
// "CIMDATA=" followed by a connection's XML form): the names they stand
// for, the "CIMWKSP=" path of a workspace connection's parts, and the
// forms without secrets that catalog paths hold.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>

struct IName;
struct IWorkspaceName;

namespace kavo {

inline constexpr std::wstring_view kWorkspaceConnectionPrefix = L"CIMWKSP=";
inline constexpr std::wstring_view kDataConnectionPrefix = L"CIMDATA=";

// The workspace's name of a workspace connection's XML text, opened
// through Tavrin::GetWorkspaceFromWorkspaceConn.
HRESULT NameOfWorkspaceConnectionText(std::wstring_view text, IName** name);
// The dataset's name of a data connection's XML text, opened through
// Tavrin::GetDatasetFromDataConnection.
HRESULT NameOfDataConnectionText(std::wstring_view text, IName** name);

// A "KEY=value" text separated by ";" without its password, token and
// encrypted-password pairs (keys compared ignoring case and surrounding
// blanks); every other pair, and a text without pairs, stays as it is.
std::wstring WithoutSecrets(std::wstring_view text);
// "CIMWKSP=" and the XML text of a workspace connection of those parts,
// its connection text without secrets; an empty connection text or
// companion is not set.
HRESULT WorkspaceConnectionPath(std::wstring_view connectionText, LONG factoryKind, std::wstring_view companion,
                                std::wstring& path);
// The "CIMWKSP=" path of a workspace name's data connection
// (Tavrin::GetDataConnectionFromIName): its workspace connection text, its
// factory kind and companion text.
HRESULT WorkspaceConnectionPathOfName(IWorkspaceName* name, std::wstring& path);
// A path holding "CIMWKSP=" with its connection's text written again
// without secrets; the path as it is when the text after "CIMWKSP=" is no
// workspace connection.
std::wstring WorkspaceConnectionPathWithoutSecrets(std::wstring_view path);

} // namespace kavo
