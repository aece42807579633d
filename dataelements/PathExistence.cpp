// Whether a catalog path names existing data, tested from the cheapest test
// to the dearest, and the map members a project file holds.
#include "dataelements/DEUtilities.h"
#include "dataelements/PathExtensions.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/files.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/TableElement.h"
#include "gridfound/StaticFunctions.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/CloudStorage.h"
#include "storefound/ITable.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/ParseCatalogPath.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// The name a definition gives; empty when it gives none.
std::wstring DefinitionName(IUnknown* definition)
{
    auto named = QueryAs<ICIMDefinition>(definition);
    BString name;
    if (!named || FAILED(named->get_Name(name.put())))
        return {};
    return std::wstring(name.view());
}

// Walks the repository's definitions of a kind, from the first, calling
// visit with each until it answers true; true when one did.
template <class Visit>
bool AnyDefinitionOfKind(ICIMRepository* repository, LONG kind, Visit&& visit)
{
    ComPtr<IEnumCIMObject> definitions;
    if (FAILED(repository->GetDefinitionsOfKind(kind, definitions.put())) || !definitions)
        return false;
    definitions->Reset();
    for (;;) {
        ComPtr<IUnknown> definition;
        if (definitions->Next(definition.put()) != S_OK || !definition)
            return false;
        if (visit(definition.get()))
            return true;
    }
}

// The document-model paths a list of texts holds, each in turn.
template <class Visit>
void ForEachPath(IStringArray* paths, Visit&& visit)
{
    LONG count = 0;
    if (!paths || FAILED(paths->get_Count(&count)))
        return;
    for (LONG i = 0; i < count; ++i) {
        BString path;
        if (SUCCEEDED(paths->get_Element(i, path.put())))
            visit(path);
    }
}

// The member paths of a map definition, or null.
ComPtr<IStringArray> MapMemberPaths(IUnknown* definition)
{
    ComPtr<IStringArray> paths;
    if (auto contents = QueryAs<ICIMMapContents>(definition))
        if (FAILED(contents->get_MemberURIs(paths.put())))
            paths.reset();
    return paths;
}

// The member paths of a member list, or null.
ComPtr<IStringArray> ListedMemberPaths(IUnknown* object)
{
    ComPtr<IStringArray> paths;
    if (auto list = QueryAs<ICIMMemberList>(object))
        if (FAILED(list->get_MemberURIs(paths.put())))
            paths.reset();
    return paths;
}

// The project file opened in a repository of its own, as its repository
// face; null when it cannot be opened.
HRESULT OpenProjectRepository(std::wstring_view file, ComPtr<ICIMRepository>& repository)
{
    ComPtr<ICIMProjectRepository> project;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_CIMRepository, nullptr, CLSCTX_ALL, ICIMProjectRepository::iid,
                                      project.put_void()));
    RETURN_HR_IF(E_FAIL, !project);
    BString path(file);
    RETURN_IF_FAILED(project->OpenProject(path.get(), 0));
    repository = QueryAs<ICIMRepository>(project.get());
    return repository ? S_OK : E_FAIL;
}

// Whether the project file holds the member a path names: a map or layout
// directly in it (leaf only), or a member of the map named middle.
bool ProjectHoldsMember(std::wstring_view file, std::wstring_view middle, std::wstring_view leaf)
{
    ComPtr<ICIMRepository> repository;
    if (FAILED(OpenProjectRepository(file, repository)))
        return false;
    const bool direct = middle.empty();
    const std::wstring_view target = direct ? leaf : middle;
    const bool inMaps = AnyDefinitionOfKind(repository.get(), kCIMItemKindMap, [&](IUnknown* map) {
        if (!EqualsNoCase(DefinitionName(map), target))
            return false;
        if (direct)
            return true;
        bool found = false;
        ForEachPath(MapMemberPaths(map).get(), [&](BString& path) {
            ComPtr<IUnknown> member;
            if (!found && SUCCEEDED(repository->GetDefinition(path.get(), member.put())) && member)
                found = EqualsNoCase(DefinitionName(member.get()), leaf);
        });
        return found;
    });
    if (inMaps || !direct)
        return inMaps;
    return AnyDefinitionOfKind(repository.get(), kCIMItemKindLayout,
                               [&](IUnknown* layout) { return EqualsNoCase(DefinitionName(layout), leaf); });
}

bool IsProjectFile(const std::wstring& path)
{
    return !path.empty() && EqualsNoCase(FileSystemPath(path).GetExtension(), kProjectFileExtension) &&
           FileSystemPath(path).IsFile();
}

// The project member test of a path: true when the path names a map, a
// layout or a map's member of an existing project file; false when it does
// not, or names no project file.
bool NamesProjectMember(const std::wstring& path)
{
    const GPCatalogPath catalog(path);
    const std::wstring folder = catalog.GetPath(false);
    if (IsProjectFile(folder))
        return ProjectHoldsMember(folder, {}, catalog.GetFile());
    const GPCatalogPath parent(folder);
    const std::wstring grandParent = parent.GetPath(false);
    if (!folder.empty() && IsProjectFile(grandParent))
        return ProjectHoldsMember(grandParent, parent.GetFile(), catalog.GetFile());
    return false;
}

enum class StoreAnswer { Exists, Missing, NotAStore };

// The answer for a path through a cloud storage connection file: the item
// after the file, or the folder part of an item without an extension when
// that part has one, as a file or a folder of the store.
StoreAnswer CloudStoreItemExists(const std::wstring& path, std::size_t at)
{
    const std::wstring file = path.substr(0, at + kCloudStorageExtension.size());
    ComPtr<ICloudStorageConnection> connection;
    if (FAILED(OxCreateInstance(CLSID_CloudStorageConnection, nullptr, CLSCTX_ALL, ICloudStorageConnection::iid,
                                connection.put_void())) ||
        !connection)
        return StoreAnswer::NotAStore;
    BString fileText(file);
    if (FAILED(connection->Open(fileText.get(), 0)))
        return StoreAnswer::NotAStore;
    ComPtr<IUnknown> storeObject;
    if (FAILED(connection->get_Store(storeObject.put())))
        return StoreAnswer::Missing;
    auto store = QueryAs<ICloudStore>(storeObject.get());
    if (!store)
        return StoreAnswer::Missing;
    const std::size_t from = at + kCloudStorageExtension.size() + 1;
    std::wstring item = from < path.size() ? path.substr(from) : std::wstring();
    const GPCatalogPath itemPath(item);
    if (itemPath.GetExtension(true).empty()) {
        const std::wstring itemFolder = itemPath.GetPath(false);
        if (!GPCatalogPath(itemFolder).GetExtension(true).empty())
            item = itemFolder;
    }
    BString itemText(item);
    VARIANT_BOOL folder = VARIANT_FALSE;
    VARIANT_BOOL fileFlag = VARIANT_FALSE;
    if (FAILED(store->FolderExists(itemText.get(), &folder)))
        folder = VARIANT_FALSE;
    if (FAILED(store->FileExists(itemText.get(), &fileFlag)))
        fileFlag = VARIANT_FALSE;
    return folder || fileFlag ? StoreAnswer::Exists : StoreAnswer::Missing;
}

// Whether the workspace file a path lies in, opened for the test, holds its
// table: the path's last step in its parent, or the dataset's name in its
// workspace when a feature dataset stands between them.
bool TableInWorkspaceFile(const std::wstring& path)
{
    if (ComPtr<ITable> table; SUCCEEDED(OpenTableOfPath(path.c_str(), table.put())) && table)
        return true;
    GeoprocessingUtil::CatalogPathParts parts;
    if (GeoprocessingUtil::ParseCatalogPath(path, parts) != 0 || parts.fourth.empty())
        return false;
    GPCatalogPath inWorkspace(parts.workspacePath);
    inWorkspace.AppendFile(parts.datasetName);
    ComPtr<ITable> table;
    return SUCCEEDED(OpenTableOfPath(inWorkspace.str().c_str(), table.put())) && table;
}

bool IsInMemoryText(std::wstring_view path)
{
    return StartsWithNoCase(path, L"in_memory") || StartsWithNoCase(path, L"memory") ||
           StartsWithNoCase(path, L"arrow_table");
}

// Adds the definitions of the paths to the array; with deeper, also those
// of the paths each found definition lists in turn.
void AddDefinitionsOfPaths(ICIMRepository* repository, IStringArray* paths, IArray* into, bool deeper)
{
    ForEachPath(paths, [&](BString& path) {
        ComPtr<IUnknown> definition;
        if (FAILED(repository->GetDefinition(path.get(), definition.put())) || !definition)
            return;
        into->Add(definition.get());
        if (deeper)
            AddDefinitionsOfPaths(repository, ListedMemberPaths(definition.get()).get(), into, false);
    });
}

} // namespace

HRESULT DEUtilities::GetProjectMapMembers(BSTR projectPath, IArray** members, IArray** definitions)
{
    if (members)
        *members = nullptr;
    if (definitions)
        *definitions = nullptr;
    return Boundary([&]() -> HRESULT {
        std::wstring path(BstrView(projectPath));
        for (wchar_t& c : path)
            if (c == L'/')
                c = L'\\';
        ComPtr<ICIMRepository> repository;
        RETURN_IF_FAILED(OpenProjectRepository(path, repository));
        ComPtr<IArray> listed;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_ALL, IArray::iid, listed.put_void()));
        if (members) {
            ComPtr<IArray> found;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_ALL, IArray::iid, found.put_void()));
            AnyDefinitionOfKind(repository.get(), kCIMItemKindMapMember, [&](IUnknown* definition) {
                ComPtr<IUnknown> member;
                if (FAILED(repository->GetMapMember(definition, member.put())) || !member)
                    return false;
                found->Add(member.get());
                if (definitions)
                    AddDefinitionsOfPaths(repository.get(), ListedMemberPaths(member.get()).get(), listed.get(),
                                          false);
                return false;
            });
            *members = found.detach();
        }
        if (definitions) {
            AnyDefinitionOfKind(repository.get(), kCIMItemKindMap, [&](IUnknown* map) {
                if (QueryAs<ICIMMapContents>(map))
                    AddDefinitionsOfPaths(repository.get(), ListedMemberPaths(map).get(), listed.get(), true);
                return false;
            });
            *definitions = listed.detach();
        }
        return S_OK;
    });
}

std::optional<bool> DEUtilities::TableInCachedWorkspace(const std::wstring& path)
{
    GeoprocessingUtil::CatalogPathParts parts;
    if (openWorkspaceCache_.Count() == 0 || GeoprocessingUtil::ParseCatalogPath(path, parts) != 0 ||
        parts.workspacePath.empty() || parts.datasetName.empty())
        return std::nullopt;
    ComPtr<IUnknown> cached;
    if (FAILED(FindCachedDataset(BString(parts.workspacePath).get(), cached.put())) || !cached)
        return std::nullopt;
    auto tables = QueryAs<IFeatureWorkspace>(cached.get());
    if (!tables)
        return std::nullopt;
    ComPtr<ITable> table;
    return SUCCEEDED(tables->OpenTable(BString(parts.datasetName).get(), table.put())) && table;
}

HRESULT DEUtilities::CatalogPathExists(BSTR path, IGPDataType* type, VARIANT_BOOL* exists)
{
    RETURN_IF_NULL_OUT(exists);
    *exists = VARIANT_FALSE;
    return Boundary([&]() -> HRESULT {
        std::wstring resolved = ResolveCatalogPath(std::wstring(BstrView(path)));
        RETURN_HR_IF(E_FAIL, resolved.empty());
        if (dataElementCache_ && EnsurePathMapper() && pathMapperFace_) {
            BString in(resolved), mapped;
            if (SUCCEEDED(pathMapperFace_->MapPath(in.get(), dataElementCache_.get(), mapped.put())) && mapped.get())
                resolved.assign(mapped.view());
        }
        std::wstring typeName;
        if (type) {
            BString name;
            if (SUCCEEDED(type->get_Name(name.put())))
                typeName.assign(name.view());
        }
        const auto answer = [&](bool found) {
            *exists = found ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        };

        // A well-formed web address of a file or workspace is taken as it
        // stands; it is never fetched.
        if ((StartsWithNoCase(resolved, L"http://") || StartsWithNoCase(resolved, L"https://")) &&
            (EqualsNoCase(typeName, L"DEFile") || EqualsNoCase(typeName, L"DEWorkspace")) &&
            IsValidURL(nullptr, resolved.c_str(), 0) == S_OK)
            return answer(true);
        const bool onDisk = FileSystemPath(resolved).Exists();
        if (onDisk && !EqualsNoCase(typeName, L"DEUtilityNetwork"))
            return answer(true);
        if (NamesProjectMember(resolved))
            return answer(true);

        // The raster test reads a file's header: a path found missing above
        // is no such file.
        if (onDisk && RasterUtil::IsNITFDataset(resolved.c_str(), nullptr, nullptr))
            return answer(true);
        // Paths through a cloud storage connection file are the raster
        // library's dataset addresses as well as web addresses are.
        if (gridfound::IsDatasetURL(resolved) || RasterUtil::IsCloudStorage(resolved.c_str())) {
            const std::wstring asFile = FileSystemPath(resolved).str();
            const std::size_t at = FoldedText(asFile).find(L".acs");
            if (at == std::wstring::npos) {
                if (FoldedText(resolved).find(L"/knowledgegraphserver") == std::wstring::npos)
                    return answer(true);
            } else {
                const StoreAnswer store = CloudStoreItemExists(asFile, at);
                if (store != StoreAnswer::NotAStore)
                    return answer(store == StoreAnswer::Exists);
            }
        }
        // A data file of a known kind that is not on disk does not exist;
        // only in-memory paths go on to the name search. A path found
        // missing above is no folder of grids, so only one with an
        // extension needs the tables.
        const bool knownData = (onDisk || !ExtensionOfPath(resolved).empty()) && IsKnownDataPath(resolved);
        if (!IsInMemoryText(resolved) && (knownData || IsParserExtension(resolved)))
            return answer(false);
        // A table inside a GeoPackage or a file geodatabase, also one in a
        // feature dataset (GDAL lists a file geodatabase's tables as one
        // list, whatever feature dataset holds them). The workspace the
        // thread's dataset cache keeps for the path answers without the
        // file being opened again.
        const std::optional<bool> held = TableInCachedWorkspace(resolved);
        if (held ? *held : TableInWorkspaceFile(resolved))
            return answer(true);
        BString text(resolved);
        ComPtr<IName> name;
        const HRESULT found = GetNameFromPath(text.get(), type, name.put());
        return answer(SUCCEEDED(found) && name);
    });
}

} // namespace kavo
