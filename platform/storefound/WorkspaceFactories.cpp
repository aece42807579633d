// The workspace factories, one per kind, and their registration.
#include "StorefoundObjects.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/registry.h"
#include "oxbase/BString.h"
#include "oxbase/PropertySet.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "storefound/FileDescription.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/WorkspaceVersioning.h"

#include <gdal.h>

#include <atomic>
#include <cwctype>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace storefound {
namespace {

namespace fs = std::filesystem;

// The length comes from the BSTR itself, so an embedded NUL stays visible to the name checks
// instead of silently ending the text. A null BSTR reads as empty text.
std::wstring_view View(BSTR text) { return {text ? text : L"", text ? SysStringLen(text) : 0}; }

// The extension of a workspace that Create makes.
const wchar_t* ContainerExtension(WorkspaceKind kind)
{
    // Kinds that fall to the default get no suffix, and MakeNew then takes the name as it was
    // given.
    switch (kind) {
    case WorkspaceKind::FileGdb:
        return L".gdb";
    case WorkspaceKind::GeoPackage:
        return L".gpkg";
    default:
        return L"";
    }
}

// The folder kinds: a workspace is a folder of files.
constexpr bool IsFolderKind(WorkspaceKind kind) noexcept
{
    return kind == WorkspaceKind::Shapefile || kind == WorkspaceKind::TextFile || kind == WorkspaceKind::Raster;
}

// The error_code overload makes a path that cannot be examined count as no directory instead of
// throwing.
bool IsDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(fs::path(path), error);
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::path(path), error);
}

// The connection text of a database workspace and its property.
constexpr std::wstring_view kDatabaseKey = L"DATABASE";

// Each thread's instances of the workspaces it asked the lookup for, by path.
thread_local std::map<std::wstring, ComPtr<IWorkspace>> t_openedWorkspaces;

// One class serves the factories of all kinds. The kind is a template argument, so the if
// constexpr branches in Locate and MakeNew leave each instance with the code of its own kind
// alone: memory kinds look up a name, folder kinds check a folder, the rest open a file through
// GDAL. Locate stands behind both OpenFromFile and IsWorkspace, which therefore agree on what a
// workspace is; MakeNew stands behind Create.
template <WorkspaceKind Kind>
class WorkspaceFactory final : public platform::PlatformObject<IWorkspaceFactory, IInMemoryWorkspaceFactory,
                                                              IWorkspaceFactory2, IWorkspaceFactoryLookup> {
    using Base = platform::PlatformObject<IWorkspaceFactory, IInMemoryWorkspaceFactory, IWorkspaceFactory2,
                                          IWorkspaceFactoryLookup>;

public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The class inherits every interface whatever its kind, so those that a kind does not
        // offer must be turned away here, before the base finds them. A shapefile factory asked
        // for IWorkspaceFactoryLookup, for example, answers E_NOINTERFACE.
        if ((Kind != WorkspaceKind::InMemory && riid == IInMemoryWorkspaceFactory::iid) ||
            (Kind != WorkspaceKind::Geodatabase &&
             (riid == IWorkspaceFactory2::iid || riid == IWorkspaceFactoryLookup::iid))) {
            CLEAR_OUT_OR_RETURN(ppv);
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }

    // IWorkspaceFactory2
    HRESULT ReadConnectionProperties(BSTR text, IPropertySet** properties) override
    {
        CLEAR_OUT_OR_RETURN(properties);
        const std::wstring_view connection = View(text);
        // Split at the first "=", so that the path itself may hold further ones. In
        // "DATABASE=/tmp/a.geodatabase" equals is 8, and the path is the 18 characters from
        // position 9.
        const std::size_t equals = connection.find(L'=');
        // Text without "=", with a key other than DATABASE (in any letter case) or with nothing
        // after the "=" is refused before any object is made.
        RETURN_HR_IF(E_INVALIDARG, equals == std::wstring_view::npos ||
                                       !kavo::EqualsNoCase(connection.substr(0, equals), kDatabaseKey) ||
                                       equals + 1 == connection.size());
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IPropertySet> made;
            RETURN_IF_FAILED(CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                                              made.put_void()));
            Variant path;
            path.get().vt = VT_BSTR;
            // The variant owns the string from here on, since its type was already set to VT_BSTR,
            // and frees it on every way out.
            path.get().bstrVal = SysAllocStringLen(connection.data() + equals + 1,
                                                   static_cast<UINT>(connection.size() - equals - 1));
            RETURN_HR_IF(E_OUTOFMEMORY, !path.get().bstrVal);
            BString key(kDatabaseKey);
            RETURN_IF_FAILED(made->SetProperty(key.get(), path.get()));
            *properties = made.detach();
            return S_OK;
        });
    }
    // The thread's kept instance of the workspace's file (the workspace
    // itself or another opened from the same path) is no longer handed out
    // and let go of; S_FALSE when none was kept.
    HRESULT HandBackWorkspace(IWorkspace* workspace) override
    {
        RETURN_HR_IF(E_POINTER, !workspace);
        return kavo::Boundary([&]() -> HRESULT {
            // Two COM pointers mean the same object only when their IUnknown pointers are equal;
            // pointers to different faces of one object may differ.
            const ComPtr<IUnknown> identity = QueryAs<IUnknown>(workspace);
            BString path;
            (void)workspace->get_PathName(path.put());
            // The references are moved here and released when the list goes out of scope, so no
            // workspace is destroyed while the map is still being walked.
            std::vector<ComPtr<IWorkspace>> gone;
            for (auto entry = t_openedWorkspaces.begin(); entry != t_openedWorkspaces.end();) {
                // Both tests are needed. The map is keyed by the text the lookup was asked with,
                // while a workspace reports its normalized path, so its own entry may stand under
                // another spelling and is then found by identity alone. An empty path matches
                // nothing.
                if (QueryAs<IUnknown>(entry->second.get()) == identity || (!path.view().empty() && entry->first == path.view())) {
                    gone.push_back(std::move(entry->second));
                    entry = t_openedWorkspaces.erase(entry);
                } else {
                    ++entry;
                }
            }
            return gone.empty() ? S_FALSE : S_OK;
        });
    }
    // IWorkspaceFactoryLookup
    HRESULT OpenedWorkspace(IPropertySet* properties, LONG, IUnknown** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        RETURN_HR_IF(E_INVALIDARG, !properties);
        Variant path;
        BString key(kDatabaseKey);
        RETURN_IF_FAILED(properties->GetProperty(key.get(), path.put()));
        RETURN_HR_IF(E_INVALIDARG, path.get().vt != VT_BSTR);
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring text(BstrView(path.get().bstrVal));
            // Subscripting adds an empty entry for a path not seen before. The reference stays
            // valid while the workspace is opened, as a std::map does not move its elements.
            ComPtr<IWorkspace>& held = t_openedWorkspaces[text];
            if (!held) {
                BString opened(text);
                const HRESULT hr = OpenFromFile(opened.get(), 0, held.put());
                if (FAILED(hr)) {
                    // Takes the empty entry away again, so that the map holds opened workspaces
                    // only and the next ask tries to open the file anew.
                    t_openedWorkspaces.erase(text);
                    return hr;
                }
            }
            // The caller gets a reference of its own; the map keeps the other until
            // HandBackWorkspace or the end of the thread.
            return QueryTo<IUnknown>(held, workspace);
        });
    }

    // IWorkspaceFactory
    HRESULT OpenFromFile(BSTR path, LONG, IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        const std::wstring_view text = View(path);
        return kavo::Boundary([&]() -> HRESULT {
            DatasetRef dataset;
            std::wstring normal;
            // Locate normalizes the path and opens the dataset in one go, and the workspace takes
            // over that same dataset, so the file is not opened a second time. For a folder kind
            // the dataset stays empty.
            RETURN_IF_FAILED(Locate(text, normal, &dataset));
            // The GeoPackage factory's SQLite databases are workspaces of
            // their own kind.
            const WorkspaceKind kind =
                Kind == WorkspaceKind::GeoPackage && kavo::EndsWithNoCase(normal, L".sqlite") ? WorkspaceKind::Sqlite
                                                                                               : Kind;
            return MakeWorkspace(kind, std::move(normal), std::move(dataset), workspace);
        });
    }
    // Gives the name of the new workspace and does not leave it open; the caller opens it through
    // that name. The third and fourth arguments are not looked at.
    HRESULT Create(BSTR parent, BSTR name, IUnknown*, LONG, IWorkspaceName** workspaceName) override
    {
        CLEAR_OUT_OR_RETURN(workspaceName);
        const std::wstring_view text = View(name);
        // A plain name holds no separator and no "..", so what is made lies directly in the parent
        // folder.
        RETURN_HR_IF(E_INVALIDARG, !IsPlainName(text));
        RETURN_HR_IF(E_NOTIMPL, IsReadOnlyKind(Kind));
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring path;
            RETURN_IF_FAILED(MakeNew(View(parent), text, path));
            return MakeWorkspaceName(Kind, path, workspaceName);
        });
    }
    // A folder kind told of a file judges that file (the text is then the
    // folder the file lies in); told of a folder, it leaves the folder to
    // the file system, as a folder is no table of its own.
    HRESULT IsWorkspace(BSTR text, IUnknown* fileDescription, VARIANT_BOOL* isWorkspace) override
    {
        RETURN_IF_NULL_OUT(isWorkspace);
        *isWorkspace = VARIANT_FALSE;
        return kavo::Boundary([&] {
            std::wstring normal;
            // With no place for a dataset, Locate still opens a database file to see whether its
            // driver takes it, then lets it go. A failure of any sort is the answer "no", not an
            // error.
            bool taken = SUCCEEDED(Locate(View(text), normal, nullptr));
            if constexpr (IsFolderKind(Kind)) {
                std::wstring file;
                bool folder = false;
                // Without a usable description the judgement on the folder stands; with one, the
                // described file decides.
                if (taken && Described(fileDescription, file, folder))
                    taken = !folder && HoldsFile(file);
            }
            *isWorkspace = taken ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    // The class id is the factory's identity: KindOfWorkspace reads it back from this object to
    // learn the kind of a workspace it did not make.
    HRESULT GetClassUID(IUID** clsid) override
    {
        CLEAR_OUT_OR_RETURN(clsid);
        ComPtr<IGPClassInfo> info;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_UID, nullptr, CLSCTX_INPROC_SERVER, IGPClassInfo::iid, info.put_void()));
        RETURN_IF_FAILED(info->SetGUID(Info(Kind).factory, 0));
        return QueryTo<IUID>(info, clsid);
    }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = Info(Kind).workspaceType;
        return S_OK;
    }

    // IInMemoryWorkspaceFactory
    HRESULT CreateTemporaryTableName(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        // One counter for each thread, shared by the factory's instances: the first call gives
        // "table_1", the next "table_2". The names are not compared with tables that already
        // exist.
        thread_local unsigned counter = 0;
        return BString(L"table_" + std::to_wstring(++counter)).copy_to(name);
    }

private:
    ~WorkspaceFactory() override = default;

    // The path a description names, and whether it is a folder's.
    static bool Described(IUnknown* description, std::wstring& file, bool& folder)
    {
        const auto path = QueryAs<IFileDescription>(description);
        BString text;
        // A description without a path tells nothing, so the caller keeps its own judgement.
        if (!path || FAILED(path->get_Path(text.put())) || text.view().empty())
            return false;
        // The attributes are optional. A description that lacks IFileDescription2, or fails to
        // give them, leaves 0 here and counts as a file.
        LONG attributes = 0;
        if (const auto more = QueryAs<IFileDescription2>(description))
            more->get_Attributes(&attributes);
        folder = (attributes & kFileAttributeDirectory) != 0;
        file = text.view();
        return true;
    }
    // Whether a file is one of this folder kind's tables or rasters.
    static bool HoldsFile(const std::wstring& file)
    {
        // The last point counts only when no separator follows it: "/data/roads.SHP" gives ".shp",
        // while "/data.old/roads" has its point in a folder name and gives no extension.
        const std::size_t dot = file.rfind(L'.');
        const std::wstring extension =
            dot == std::wstring::npos || file.find_first_of(L"\\/", dot) != std::wstring::npos
                ? std::wstring()
                : kavo::FoldedText(std::wstring_view(file).substr(dot));
        // Tables are told by their extension; for rasters the extension does not matter, as the
        // raster drivers judge the file itself.
        if constexpr (Kind == WorkspaceKind::Shapefile)
            return extension == L".shp" || extension == L".dbf";
        else if constexpr (Kind == WorkspaceKind::TextFile)
            return extension == L".csv" || extension == L".txt" || extension == L".tab";
        else
            return IsLocalRasterFile(file);
    }

    // The workspace a text names, when it holds one of this kind; dataset,
    // when given, receives the open dataset of the database kinds.
    static HRESULT Locate(std::wstring_view text, std::wstring& normal, DatasetRef* dataset)
    {
        if constexpr (IsMemoryKind(Kind)) {
            // For a memory kind the text is a name and not a path. It is looked up among the
            // calling thread's own datasets, so a workspace made on another thread is not found
            // here.
            RETURN_HR_IF(E_INVALIDARG, !IsPlainName(text));
            DatasetRef found;
            RETURN_IF_FAILED(FindMemoryDataset(Kind, text, found));
            normal = text;
            if (dataset)
                *dataset = std::move(found);
            return S_OK;
        } else {
            std::string utf8;
            RETURN_IF_FAILED(LocalPath(text, utf8));
            normal = FromUtf8(utf8.c_str());
            // Trailing separators would hide the extension that DriverOf and the ".sqlite" test
            // look for: "/data/a.gdb/" becomes "/data/a.gdb". The size test keeps the root "/"
            // from becoming empty.
            while (normal.size() > 1 && normal.back() == L'/')
                normal.pop_back();
            // Encoded again so that the path GDAL opens and the path the workspace reports are the
            // same.
            utf8 = Utf8FromWide(normal);
            if constexpr (IsFolderKind(Kind)) {
                return CheckEntry(utf8, true);
            } else {
                // Opened for reading; the first edit opens it for update.
                VectorPath where{utf8, DriverOf(Kind, normal), Kind == WorkspaceKind::FileGdb, false};
                where.raster = IsRasterKind(Kind);
                // The entry is checked before the driver, so that a missing file is reported as
                // missing even when its extension belongs to another kind.
                RETURN_IF_FAILED(CheckEntry(utf8, where.folder));
                // DriverOf gives null when the extension is none of this kind's, as for a ".gpkg"
                // file handed to the file geodatabase factory.
                RETURN_HR_IF(STOREFOUND_E_WRONG_KIND, !where.driver);
                DatasetRef opened;
                RETURN_IF_FAILED(OpenVector(where, Access::Read, opened));
                if (dataset)
                    *dataset = std::move(opened);
                return S_OK;
            }
        }
    }

    // Makes a new, empty workspace and gives its path.
    static HRESULT MakeNew(std::wstring_view parent, std::wstring_view name, std::wstring& path)
    {
        // A memory workspace has no place on disk: the parent is not used, and the name itself
        // serves as the path. The dataset lives on in the thread's map after the local reference
        // is gone.
        if constexpr (IsMemoryKind(Kind)) {
            DatasetRef dataset;
            RETURN_IF_FAILED(CreateMemoryDataset(Kind, name, dataset));
            path = name;
            return S_OK;
        } else {
            std::string utf8;
            RETURN_IF_FAILED(LocalPath(parent, utf8));
            // The parent folder must exist already; missing folders on the way are not made.
            RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !IsDirectory(utf8));
            std::wstring file(name);
            const std::wstring_view extension = ContainerExtension(Kind);
            // The suffix is added only when it is missing, in any letter case: for a GeoPackage
            // "roads" becomes "roads.gpkg", and "Roads.GPKG" stays.
            if (!extension.empty() && !kavo::EndsWithNoCase(file, extension))
                file += extension;
            path = FromUtf8(utf8.c_str());
            while (path.size() > 1 && path.back() == L'/')
                path.pop_back();
            path += L"/" + file;
            const std::string target = Utf8FromWide(path);
            // Tested before anything is made, so that an existing file or folder of the name is
            // left untouched and the caller gets an error of its own for that case.
            RETURN_HR_IF(STOREFOUND_E_ALREADY_EXISTS, Exists(target));
            if constexpr (IsFolderKind(Kind)) {
                std::error_code error;
                // create_directory also gives false when the folder has come into being since the
                // test above, so that case fails too.
                RETURN_HR_IF(E_FAIL, !fs::create_directory(fs::path(target), error));
                return S_OK;
            } else {
                EnsureGdal();
                GDALDriverH driver = GDALGetDriverByName(Info(Kind).driver);
                RETURN_HR_IF(E_UNEXPECTED, !driver);
                // No width, height or bands and no pixel type: this is how GDAL is asked for a
                // dataset that holds vector layers alone.
                GDALDatasetH created = GDALCreate(driver, target.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
                RETURN_HR_IF(E_FAIL, !created);
                // Closing writes the new file out and frees it, so that a later open by path finds
                // it complete.
                GDALClose(created);
                return S_OK;
            }
        }
    }
};

// Runs while the library's static objects are initialized, so the classes can be created without
// any call to set them up. Each registration stands before "&& all", which keeps one failure from
// skipping those after it.
const bool g_registered = [] {
    bool all = true;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_FileGDBWorkspaceFactory,
                                               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::FileGdb>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_ShapefileWorkspaceFactory,
                                               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Shapefile>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_TextFileWorkspaceFactory,
                                               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::TextFile>>)) &&
          all;
    // This class also serves SQLite files: OpenFromFile gives a path ending in ".sqlite" the
    // Sqlite kind, which has no factory class of its own.
    all = SUCCEEDED(CoRegisterPlatformFunction(
              CLSID_SqlWorkspaceFactory, &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::GeoPackage>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(
              CLSID_MemoryWorkspaceFactory, &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Memory>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_ArrowTableWorkspaceFactory,
                                               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::ArrowTable>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(
              CLSID_InMemoryWorkspaceFactory, &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::InMemory>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_CadWorkspaceFactory,
                                               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Cad>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(
              CLSID_RasterWorkspaceFactory, &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Raster>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_KmlWorkspaceFactory,
                                               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Kml>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(
              CLSID_NetCDFWorkspaceFactory, &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::NetCdf>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(CLSID_NitfWorkspaceFactory,
                                               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Nitf>>)) &&
          all;
    all = SUCCEEDED(CoRegisterPlatformFunction(
              CLSID_ExcelWorkspaceFactory, &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Excel>>)) &&
          all;
    // The toolbox factory is the geoprocessing tool library's own.
    return SUCCEEDED(CoRegisterPlatformFunction(
               CLSID_GeodatabaseWorkspaceFactory,
               &platform::CreatePlatformObject<WorkspaceFactory<WorkspaceKind::Geodatabase>>)) &&
           all;
}();

std::wstring GuidText(REFGUID guid)
{
    // The text of a GUID with its braces is 38 characters, 39 with the terminator, so the buffer
    // holds it.
    OLECHAR text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

// Writes the unnamed default value of a key below HKEY_CLASSES_ROOT, making the key, and any
// missing key above it, on the way.
HRESULT SetDefault(const std::wstring& path, const std::wstring& value)
{
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RETURN_HR_IF(HRESULT_FROM_WIN32(status), status != ERROR_SUCCESS);
    // The size is in bytes and includes the terminator, as REG_SZ data needs: a text of 4
    // characters is passed as 5 * sizeof(wchar_t).
    status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // Closed before the status is judged, so the handle is let go of on failure as well.
    RegCloseKey(key);
    return HRESULT_FROM_WIN32(status);
}

HRESULT DeleteTree(const std::wstring& path)
{
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    // A key that is not there counts as deleted, so unregistering can be repeated, or run after a
    // registration that stopped halfway.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

} // namespace

} // namespace storefound

// Writes, for each factory, the class with its ProgID, the way back from ProgID to class, and the
// category that lets the factories be enumerated. It stops at the first failure and leaves the
// keys already written; running it again writes the same values over them.
HRESULT StorefoundRegisterClasses()
{
    using namespace storefound;
    return kavo::Boundary([]() -> HRESULT {
        const std::wstring category = GuidText(CATID_WorkspaceFactories);
        for (const KindInfo& info : kKinds) {
            // The SQLite kind shares the GeoPackage factory's class.
            if (info.kind == WorkspaceKind::Sqlite)
                continue;
            const std::wstring clsid = L"CLSID\\" + GuidText(*info.factory);
            RETURN_IF_FAILED(SetDefault(clsid, info.progId));
            RETURN_IF_FAILED(SetDefault(clsid + L"\\ProgID", info.progId));
            RETURN_IF_FAILED(SetDefault(std::wstring(info.progId) + L"\\CLSID", GuidText(*info.factory)));
            // The key's presence is what puts the class into the category; its value stays empty.
            RETURN_IF_FAILED(SetDefault(clsid + L"\\Implemented Categories\\" + category, L""));
        }
        // An alias leads to the class, but the class goes on naming only its main ProgID, so a
        // lookup from class to ProgID is not affected by aliases.
        for (const ProgIdAlias& alias : kProgIdAliases)
            RETURN_IF_FAILED(SetDefault(std::wstring(alias.progId) + L"\\CLSID", GuidText(*Info(alias.kind).factory)));
        return S_OK;
    });
}

HRESULT StorefoundUnregisterClasses()
{
    using namespace storefound;
    return kavo::Boundary([]() -> HRESULT {
        for (const KindInfo& info : kKinds) {
            // The GeoPackage and SQLite kinds share one class, so the second of them finds its key
            // already gone; DeleteTree takes that as done.
            RETURN_IF_FAILED(DeleteTree(L"CLSID\\" + GuidText(*info.factory)));
            RETURN_IF_FAILED(DeleteTree(info.progId));
        }
        for (const ProgIdAlias& alias : kProgIdAliases)
            RETURN_IF_FAILED(DeleteTree(alias.progId));
        return S_OK;
    });
}
