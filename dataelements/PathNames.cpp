// Which catalog paths are data paths and which go to the parsers at once,
// by the extension tables and, for a folder, by the grid files it holds.
#include "dataelements/DEUtilities.h"
#include "dataelements/PathExtensions.h"

#include "com/casefold.h"
#include "oxbase/DirectoryCursor.h"
#include "elemfound/GPDataType.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/ParseCatalogPath.h"

#include <algorithm>
#include <string>

namespace kavo {
namespace {

template <std::size_t N>
bool Holds(const std::array<std::wstring_view, N>& table, std::wstring_view extension) noexcept
{
    const CaseInsensitiveLess less;
    const auto found = std::lower_bound(table.begin(), table.end(), extension, less);
    return found != table.end() && !less(extension, *found);
}

constexpr CLSID kWorkspaceDataType = MakeGuid("{DE546F38-3266-48D2-BFE8-61FA0BAEF5D1}");
constexpr CLSID kFeatureDatasetDataType = MakeGuid("{B073022C-969E-4E42-BCB4-8CE637CA2332}");
constexpr CLSID kFolderDataType = MakeGuid("{FE29B0ED-DECF-4A61-8ED0-BE233BFE376B}");

// The in-memory workspaces' keywords, which never name data on disk.
constexpr std::wstring_view kMemoryKeywords[] = {L"in_memory", L"memory", L"arrow_table"};

} // namespace

bool DEUtilities::IsKnownDataPath(std::wstring_view path)
{
    for (std::wstring_view keyword : kMemoryKeywords)
        if (StartsWithNoCase(path, keyword))
            return false;
    if (const std::wstring_view extension = ExtensionOfPath(path); !extension.empty())
        return Holds(kKnownDataExtensions, extension);

    // A folder of grids: its ".adf" files, or an "INFO" folder with its
    // "arc.dir".
    const FileSystemPath folder(path);
    if (revertParsing_ || !folder.IsDirectory())
        return false;
    DirectoryCursor entries(path, L"*.*");
    for (std::wstring name; entries.Next(name);) {
        if (FoldedText(name).find(L".adf") != std::wstring::npos)
            return true;
        if (EqualsNoCase(name, L"INFO")) {
            const FileSystemPath info(folder.AppendFile(name));
            if (info.IsDirectory() && FileSystemPath(info.AppendFile(L"arc.dir")).IsFile())
                return true;
        }
    }
    return false;
}

std::wstring DEUtilities::GetContainerPathAndType(std::wstring_view path, IGPDataType** type)
{
    if (type)
        *type = nullptr;
    GeoprocessingUtil::CatalogPathParts parts;
    GeoprocessingUtil::ParseCatalogPath(path, parts);
    std::wstring container = parts.workspacePath;
    if (!parts.fourth.empty())
        container = FileSystemPath(container).AppendFile(parts.fourth);

    const CLSID* kind = nullptr;
    if (IsKnownDataPath(container))
        kind = parts.fourth.empty() ? &kWorkspaceDataType : &kFeatureDatasetDataType;
    else if (ExtensionOfPath(container).empty() && FileSystemPath(container).IsDirectory())
        kind = &kFolderDataType;
    if (kind && type) {
        ComPtr<IUnknown> made;
        if (SUCCEEDED(OxCreateInstance(*kind, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) && made)
            QueryTo<IGPDataType>(made, type);
    }
    return container;
}

bool DEUtilities::IsParserExtension(std::wstring_view path) noexcept
{
    const std::wstring_view extension = ExtensionOfPath(path);
    return !extension.empty() && Holds(kParserExtensions, extension);
}

} // namespace kavo
