/*
 * Sets up a data element utilities object and serves its plain state: settings, product folders,
 * current and fallback workspaces, options, held objects and the link to the host's user
 * interface. The constructor fixes the order: settings are read before folders are looked for, so
 * that a toolbox folder from the settings wins over the default one. Creation is lenient, so later
 * methods must expect empty folders and missing held objects. The setters that touch cached data
 * go through the object's own cache operations, and the destructor empties the caches while the
 * object still counts as alive on its thread.
 */
#include "dataelements/DEUtilities.h"

#include "server/Module.h"

#include "com/errors.h"
#include "com/loader.h"
#include "com/registry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/DirectoryCursor.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPCoreUtils.h"
#include "toolrunner/GeoprocessingEnvironment.h"
#include "viewfound/RepositorySync.h"

#include <cstring>
#include <vector>

namespace kavo {
namespace {

constexpr DWORD kCreateContext = CLSCTX_ALL;
// Counted in characters, not bytes; it bounds both the toolbox setting and the module path.
constexpr DWORD kTextRoom = 260;

// A folder that is kept only when it names an existing directory.
std::wstring ExistingFolder(std::wstring folder)
{
    // An empty text skips the disk test, and a path that names a file is cleared like a missing
    // one.
    if (!folder.empty() && !FileSystemPath(folder).IsDirectory())
        folder.clear();
    return folder;
}

// Appends the names one level at a time, so {"Resources", "Vorlane"} gives the Vorlane folder
// inside Resources under path. Nothing is checked on disk; callers wrap the result in
// ExistingFolder for that.
std::wstring Joined(std::wstring path, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* name : names)
        path = FileSystemPath(path).AppendFile(name);
    return path;
}

// "My Toolboxes Folder" as the settings hold it: a terminated text (the
// first one of a list), read into 260 characters; false for anything else.
bool ReadToolboxFolder(HKEY key, std::wstring& folder)
{
    std::vector<wchar_t> buffer(kTextRoom, L'\0');
    DWORD type = REG_NONE;
    // The registry counts in bytes: 260 characters of two bytes make 520. A longer value fails the
    // query instead of being cut, and so counts as no setting.
    DWORD size = kTextRoom * sizeof(wchar_t);
    if (RegQueryValueExW(key, L"My Toolboxes Folder", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    // An odd byte count cannot be whole UTF-16 characters.
    if (size % sizeof(wchar_t) != 0)
        return false;
    const std::size_t chars = size / sizeof(wchar_t);
    // The registry does not guarantee a terminator, so it is checked here. Variables in an
    // expandable text stay unexpanded. A value of zero bytes passes and gives an empty folder.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (chars > 0 && buffer[chars - 1] != L'\0')
            return false;
    } else if (type == REG_MULTI_SZ) {
        // A list must end with two terminators: "A", "B" stored as A0B00 has 5 characters and
        // passes, and the first text "A" is taken below. A lone terminator passes as an empty
        // list.
        if (chars == 0 || buffer[chars - 1] != L'\0' || (chars > 1 && buffer[chars - 2] != L'\0'))
            return false;
    } else {
        return false;
    }
    folder.assign(buffer.data(), chars == 0 ? 0 : ::wcsnlen(buffer.data(), chars));
    return true;
}

// Writes value only on full success, so the caller's default survives a missing value, another
// type or another size.
bool ReadDword(HKEY key, const wchar_t* name, DWORD& value)
{
    DWORD type = REG_NONE;
    DWORD size = sizeof(value);
    DWORD read = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(read))
        return false;
    value = read;
    return true;
}

// Keeps a copy of the text; a null one as empty.
HRESULT StoreText(std::wstring& member, BSTR text)
{
    return Boundary([&] {
        member = BstrView(text);
        return S_OK;
    });
}

// Keeps the 16-bit value as given.
HRESULT StoreFlag(VARIANT_BOOL& member, VARIANT_BOOL value)
{
    member = value;
    return S_OK;
}

} // namespace

namespace {
// The data element utilities objects alive on this thread.
thread_local int t_liveOnThread = 0;
} // namespace

// The count belongs to the calling thread; objects living on other threads do not show here.
bool DEUtilitiesLiveOnThread() noexcept { return t_liveOnThread > 0; }

DEUtilities::DEUtilities(IUnknown* outer) : Unknown(outer)
{
    ++t_liveOnThread;
    // Every missing setting or folder leaves its default: nothing here fails
    // the creation.
    OxCreateInstance(CLSID_ArrayObject, nullptr, kCreateContext, IArray::iid, heldWorkspaceList_.put_void());
    OxCreateInstance(CLSID_PropertySet, nullptr, kCreateContext, IPropertySet::iid, operationProperties_.put_void());
    runningInVyn_ = GeoprocessingUtil::IsRunningInVyn();
    ReadSettings();
    revertParsing_ = GeoprocessingUtil::GetRevertParsing();
    // Sampled once: a later change of the pool size does not reach this object.
    singleRepositoryThread_ = RepositorySync::GetCIMPoolSize() == 1;
    FindFolders();
    builtOnMainThread_ = RepositorySync::IsMainThread();
    // Outside the newer product line the object works inside one cache
    // nesting level from the start.
    if (!runningInVyn_)
        ClearDatasetCache(200);
}

DEUtilities::~DEUtilities()
{
    // The count drops only after the caches are emptied, so code reached from the reset still sees
    // a live object on this thread.
    ResetCaches(0);
    --t_liveOnThread;
}

void DEUtilities::ReadSettings()
{
    // Only read: the key is opened for reading.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // Read into a local text, so that a rejected value leaves the member untouched.
    std::wstring folder;
    if (ReadToolboxFolder(key, folder))
        folders_.toolbox = std::move(folder);
    DWORD disable = 0;
    // The value is a code, not a switch: 1 turns caching off, 5 turns clearing on request off, 6
    // lowers the workspace limit from 3 to 0. Other values, 0 included, change nothing.
    if (ReadDword(key, L"DisableGPCaching", disable)) {
        if (disable == 1)
            cachingEnabled_ = false;
        else if (disable == 5)
            clearOnRequest_ = false;
        else if (disable == 6)
            workspaceMapLimit_ = 0;
    }
    RegCloseKey(key);
}

void DEUtilities::FindFolders()
{
    const std::wstring appData = GeoprocessingUtil::GetApplicationDataPath();
    if (!appData.empty()) {
        DirectoryCursor entries(appData, L"*");
        for (std::wstring name; entries.Next(name);)
            if (StartsWithNoCase(name, L"desktop")) {
                // The first matching entry decides, in the order the cursor gives them. If it has
                // no Zentory folder, the setting stays empty and no further entry is tried.
                folders_.catalogSettings = ExistingFolder(Joined(appData, {name.c_str(), L"Zentory"}));
                break;
            }
        folders_.locators = ExistingFolder(Joined(appData, {L"Locators"}));
        // A folder the settings named stays even when it does not exist.
        if (folders_.toolbox.empty())
            folders_.toolbox = ExistingFolder(Joined(appData, {L"Resources", L"Vorlane", L"My Toolboxes"}));
    }
    folders_.mestrelData = ExistingFolder(GeoprocessingUtil::GetMestrelDataPath());
    if (const std::wstring common = GeoprocessingUtil::GetCommonApplicationDataPath(); !common.empty())
        folders_.commonCatalog = ExistingFolder(Joined(common, {L"Zentory"}));
    folders_.install = ExistingFolder(GeoprocessingUtil::GetAppsInstallPath(ModuleHandle()));
    if (folders_.install.empty()) {
        std::vector<wchar_t> name(kTextRoom, L'\0');
        // A path that does not fit returns the full buffer size, so only a length below 260 is a
        // whole path. The folder of the module's file then stands in for the install folder.
        const DWORD length = GetModuleFileNameW(ModuleHandle(), name.data(), kTextRoom);
        if (length > 0 && length < kTextRoom)
            folders_.install = FileSystemPath(std::wstring(name.data(), length)).GetPath();
    }
    // Depends on the install folder, so it has to follow the fallback above.
    if (!folders_.install.empty())
        folders_.systemToolboxes = ExistingFolder(Joined(folders_.install, {L"Resources", L"Vorlane", L"Toolboxes"}));
}

// Answers S_OK even when the path is refused; a caller learns the outcome by reading the property
// back. A path differing only in case keeps the old spelling.
HRESULT DEUtilities::put_CurrentWorkspace(BSTR path)
{
    const std::wstring_view wanted = BstrView(path);
    return Boundary([&]() -> HRESULT {
        if (wanted.empty()) {
            currentWorkspace_.clear();
            return S_OK;
        }
        if (EqualsNoCase(wanted, currentWorkspace_))
            return S_OK;
        // The member is emptied first, so the existence test runs without a current workspace.
        std::wstring previous = std::move(currentWorkspace_);
        currentWorkspace_.clear();
        // A path that names no data, or a test that cannot be made yet,
        // keeps the previous workspace.
        VARIANT_BOOL exists = VARIANT_FALSE;
        const HRESULT hr = static_cast<IDEUtilitiesImpl*>(this)->CatalogPathExists(path, nullptr, &exists);
        currentWorkspace_ = SUCCEEDED(hr) && exists ? std::wstring(wanted) : std::move(previous);
        return S_OK;
    });
}

HRESULT DEUtilities::get_CurrentWorkspace(BSTR* path) { return CopyToBstr(currentWorkspace_, path); }

// Leaves no current workspace and keeps one saved copy, not a stack: pushing "A" and pushing again
// saves the empty text over "A".
HRESULT DEUtilities::PushCurrentWorkspace()
{
    savedWorkspace_ = std::move(currentWorkspace_);
    currentWorkspace_.clear();
    return S_OK;
}

// Without a push before it, this empties the current workspace.
HRESULT DEUtilities::PopCurrentWorkspace()
{
    currentWorkspace_ = std::move(savedWorkspace_);
    savedWorkspace_.clear();
    return S_OK;
}

// Unlike the current workspace, the fallback paths are stored without an existence test.
HRESULT DEUtilities::put_FallbackWorkspaceA(BSTR path) { return StoreText(fallbackWorkspaceA_, path); }

HRESULT DEUtilities::HasFallbackWorkspaceA(VARIANT_BOOL* has)
{
    RETURN_IF_NULL_OUT(has);
    *has = fallbackWorkspaceA_.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT DEUtilities::put_FallbackWorkspaceB(BSTR path) { return StoreText(fallbackWorkspaceB_, path); }

HRESULT DEUtilities::get_FallbackWorkspaceB(BSTR* path) { return CopyToBstr(fallbackWorkspaceB_, path); }

HRESULT DEUtilities::put_FallbackWorkspaceC(BSTR path) { return StoreText(fallbackWorkspaceC_, path); }

HRESULT DEUtilities::get_FallbackWorkspaceC(BSTR* path) { return CopyToBstr(fallbackWorkspaceC_, path); }

namespace {

HRESULT CopyFlag(VARIANT_BOOL value, VARIANT_BOOL* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value;
    return S_OK;
}

// The held object's own lookup for iid fills out; S_FALSE and none without
// one.
template <class T>
HRESULT CopyHeld(const ComPtr<IUnknown>& held, REFIID iid, T** out)
{
    CLEAR_OUT_OR_RETURN(out);
    if (!held)
        return S_FALSE;
    // A successful lookup adds a reference that the caller must release.
    return held->QueryInterface(iid, reinterpret_cast<void**>(out));
}

} // namespace

// A constant answer with no member behind it.
HRESULT DEUtilities::get_IgnoredFlag(VARIANT_BOOL* flag) { return CopyFlag(VARIANT_TRUE, flag); }
HRESULT DEUtilities::get_OptionE(VARIANT_BOOL* option) { return CopyFlag(optionE_, option); }
HRESULT DEUtilities::get_OptionA(VARIANT_BOOL* option) { return CopyFlag(optionA_, option); }
HRESULT DEUtilities::get_OptionB(VARIANT_BOOL* option) { return CopyFlag(optionB_, option); }
HRESULT DEUtilities::get_OptionC(VARIANT_BOOL* option) { return CopyFlag(optionC_, option); }
HRESULT DEUtilities::get_OptionD(VARIANT_BOOL* option) { return CopyFlag(optionD_, option); }

HRESULT DEUtilities::put_OptionA(VARIANT_BOOL option) { return StoreFlag(optionA_, option); }

HRESULT DEUtilities::put_OptionB(VARIANT_BOOL option) { return StoreFlag(optionB_, option); }

HRESULT DEUtilities::put_OptionC(VARIANT_BOOL option) { return StoreFlag(optionC_, option); }

HRESULT DEUtilities::put_OptionD(VARIANT_BOOL option) { return StoreFlag(optionD_, option); }

// Any object is accepted here; whether it has the cache interface shows only when it is read back.
// Null drops the held one.
HRESULT DEUtilities::putref_DataElementCache(IUnknown* cache)
{
    if (cache != dataElementCache_.get())
        dataElementCache_ = ComPtr<IUnknown>(cache);
    return S_OK;
}

HRESULT DEUtilities::get_DataElementCache(IUnknown** cache)
{
    return CopyHeld(dataElementCache_, IID_DataElementCache, cache);
}

HRESULT DEUtilities::putref_SpatialReference(ISpatialReference* spatialReference)
{
    if (static_cast<IUnknown*>(spatialReference) != spatialReference_.get())
        spatialReference_ = ComPtr<IUnknown>(spatialReference);
    return S_OK;
}

// S_OK does not promise an object: with none held the out is null, so callers must test the
// pointer.
HRESULT DEUtilities::get_SpatialReference(ISpatialReference** spatialReference)
{
    // The lookup's own status is not passed on.
    CopyHeld(spatialReference_, ISpatialReference::iid, spatialReference);
    return spatialReference ? S_OK : E_POINTER;
}

// The refresh runs even for a null argument, and before the copy so that the copy works with the
// refreshed set. The held set may be missing, since its creation is allowed to fail.
HRESULT DEUtilities::CopyHeldPropertySet(IPropertySet* properties)
{
    if (auto refresh = QueryAs<IPropertySetRefresh>(operationProperties_.get()))
        refresh->Refresh();
    if (properties && operationProperties_)
        GPCoreUtils::CopyPropertySet(properties, operationProperties_.get());
    return S_OK;
}

HRESULT DEUtilities::put_RunGPOnlyInMainThread(VARIANT_BOOL flag)
{
    // Only the exact value -1 counts as true; a flag of 1 is taken as false.
    const bool only = flag == VARIANT_TRUE;
    // Clears before the flag and the limits change, so the clearing still runs under the old
    // values.
    if (only != runOnlyInMainThread_)
        static_cast<IDEUtilitiesImpl*>(this)->ClearDatasetCache(-2000);
    // Both limits go, whatever the flag, and do not come back.
    datasetCacheLimit_ = -1;
    workspaceMapLimit_ = -1;
    runOnlyInMainThread_ = only;
    return S_OK;
}

HRESULT DEUtilities::UIRequest(IUnknown* argument, IUnknown** result)
{
    CLEAR_OUT_OR_RETURN(result);
    if (!hostUI_) {
        // One failed creation is final for this object: later requests answer S_OK with a null
        // result and do not try again.
        if (hostUIUnavailable_)
            return S_OK;
        ComPtr<IUnknown> made;
        if (FAILED(OxCreateInstance(CLSID_HostUIObject, nullptr, kCreateContext, IUnknown::iid, made.put_void())) ||
            FAILED(made.query(hostUI_)) || !hostUI_) {
            hostUI_.reset();
            hostUIUnavailable_ = true;
            return S_OK;
        }
    }
    // The bridge's answer is the host's business; the request itself
    // succeeded.
    hostUI_->UIRequestViaDEUtilities(argument, result);
    return S_OK;
}

HRESULT DEUtilities::RefreshBlockSkipZORSchemaLockCheck(VARIANT_BOOL keepUnlocked)
{
    if (runningInVyn_ || cacheResetInProgress_)
        EmptyHeldWorkspaces();
    if (!schemaLockSettingRead_) {
        // Marked as read before the key is opened, so a missing key also settles the setting as
        // off. Later registry changes are not noticed by this object.
        schemaLockSettingRead_ = true;
        schemaLockSetting_ = false;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            DWORD value = 0;
            schemaLockSetting_ = ReadDword(key, L"BlockSkipZORSchemaLockCheck", value) && value == 1;
            RegCloseKey(key);
        }
    }
    if (keepUnlocked && schemaLockSetting_) {
        // The condition does the work: each pass removes one workspace lacking the interface,
        // until none is found. Those that answer it stay cached.
        while (openWorkspaceCache_.RemoveFirst([](const std::wstring&, const ComPtr<IUnknown>& workspace) {
            return !Answers(workspace.get(), IID_SchemaLockKeptWorkspace);
        })) {
        }
    } else {
        openWorkspaceCache_.Clear();
    }
    EmptyHeldWorkspaceList();
    // Only entries that are workspaces go; other datasets stay open. Taking the iterator that
    // erase returns keeps the walk valid after a removal.
    for (auto entry = openedDatasetCache_.begin(); entry != openedDatasetCache_.end();) {
        if (QueryAs<IWorkspace>(entry->second.get()))
            entry = openedDatasetCache_.erase(entry);
        else
            ++entry;
    }
    return S_OK;
}

} // namespace kavo
