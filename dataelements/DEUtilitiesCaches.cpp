// The per-thread caches of the data element utilities object: opened
// workspaces by path, opened datasets and workspaces by path, layer-file
// members and path objects, the names of paths, and the lists that keep
// workspaces alive; the command codes that switch, nest and empty them; and
// the two operations that reach every document-model thread's object.
#include "dataelements/DEUtilities.h"

#include "dataelements/RepositorySync.h"

#include "com/errors.h"
#include "com/files.h"
#include "com/sync.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/ParquetFileUtil.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GeoprocessingEnvironment.h"
#include "toolrunner/StandardizeCatalogPath.h"

#include <algorithm>
#include <array>
#include <functional>

namespace kavo {

// A null object answers false. The interface obtained by the query is released again on return, so
// asking leaves the object's reference count as it was.
bool Answers(IUnknown* object, REFIID iid) noexcept
{
    if (!object)
        return false;
    ComPtr<IUnknown> answered;
    return SUCCEEDED(object->QueryInterface(iid, answered.put_void())) && answered;
}

namespace {

constexpr DWORD kCreateContext = CLSCTX_ALL;

// Objects that are never kept among the opened datasets.
constexpr std::array kUncachedObjects = {
    MakeGuid("{7ACA3D01-0629-11D2-8D24-0000F8780535}"),
    MakeGuid("{BD770969-EFB7-11D3-9FA2-00C04F6BDF0C}"),
    MakeGuid("{252C58FD-4042-4628-A9D0-DE54C158BA55}"),
};

// Workspace factories whose workspaces and datasets are never kept there.
constexpr std::array kUncachedFactories = {
    MakeGuid("{7F2BC55C-B902-43D0-A566-AA47EA9FDA2C}"),
    MakeGuid("{AEC034A2-A76D-451F-89EA-C083403E5CA2}"),
    MakeGuid("{5297187B-FD2B-4A5F-8991-EB3F6F1CA502}"),
    MakeGuid("{1BBCB075-5517-40FA-995D-16D427570C0C}"),
};

// The data type that a cached dataset of a type code is held against.
struct DatasetTypeClass {
    // The value IDataset::get_Type gives; FindInOpenedDatasetCache looks its row up by this.
    LONG code;
    CLSID dataType;
};

// Searched from the top and stopped at the first match, so each code may have one row only. A code
// without a row, such as 6, yields no data type object, and the requested type is then asked to
// validate null.
constexpr DatasetTypeClass kDatasetTypeClasses[] = {
    {4, MakeGuid("{B073022C-969E-4E42-BCB4-8CE637CA2332}")},
    {5, MakeGuid("{E87C2F50-7758-4A34-BD92-D66BEB2DF03E}")},
    {7, MakeGuid("{D2BA94EF-A424-4FCF-A6D2-5015A1B2080E}")},
    {8, MakeGuid("{4C008436-C283-408F-B5F9-F6804C7E3635}")},
    {9, MakeGuid("{9A4700E6-C10C-4ECB-AAE6-90D382AE22C4}")},
    {10, MakeGuid("{D19DD6FC-2460-42C0-9197-5D2E840AC485}")},
    {11, MakeGuid("{7693BF47-9E32-40A3-B643-0B093C2A6CFC}")},
    {12, MakeGuid("{71414275-578C-466D-B0BE-699747D0D502}")},
    {13, MakeGuid("{14114930-A62A-11D5-931D-0080C71A3226}")},
    {14, MakeGuid("{F0B41A32-EE77-4B16-A5EE-16BCE3D8F3CC}")},
    {15, MakeGuid("{43A72293-AAC8-4F0C-B8F8-8B2CDB298F85}")},
    {16, MakeGuid("{46EE5B40-1292-4C56-B27C-A1F6DFBC0287}")},
    {19, MakeGuid("{4B24F738-C123-43E6-8DD9-CBF057F10AD0}")},
    {20, MakeGuid("{2D9D8047-6490-41E5-85DA-ECB5926582A2}")},
    {30, MakeGuid("{160BC182-CE75-4DAB-8ABF-8E6DC866C73B}")},
    {33, MakeGuid("{797A2F83-6E8F-47EF-A19B-A26B36C0D0C9}")},
    {41, MakeGuid("{96BD5652-0011-4FBF-A662-E1DBD160E8AE}")},
    {43, MakeGuid("{C25519E9-EE29-4FB7-9325-D7BEB42D13AB}")},
};

// The path in its standard form; the path itself when that cannot be had.
std::wstring Standardized(std::wstring_view path, bool absolute)
{
    // Failure is not reported: the caller gets the text unchanged and uses it as a key all the
    // same, so a path that cannot be standardized is found again only under the spelling it came
    // in.
    BString in(path);
    BString out;
    if (FAILED(GeoprocessingUtil::StandardizeCatalogPath(in.get(), out.put(), absolute)))
        return std::wstring(path);
    return std::wstring(out.view());
}

// The key of the name caches and the opened datasets.
std::wstring NameKey(std::wstring_view path) { return FoldedText(Standardized(path, true)); }

// Whether the workspace's factory is one whose data is never cached.
bool FromUncachedFactory(IWorkspace* workspace)
{
    // Every step that fails on the way to the factory's class identifier answers false, so a
    // workspace that cannot be identified counts as one that may be cached.
    ComPtr<IUnknown> made;
    if (FAILED(workspace->get_WorkspaceFactory(made.put())) || !made)
        return false;
    auto factory = made.query<IWorkspaceFactory>();
    ComPtr<IUID> uid;
    if (!factory || FAILED(factory->GetClassUID(uid.put())) || !uid)
        return false;
    auto info = uid.query<IGPClassInfo>();
    GUID clsid{};
    if (!info || FAILED(info->GetGUID(&clsid, nullptr)))
        return false;
    return std::find(kUncachedFactories.begin(), kUncachedFactories.end(), clsid) != kUncachedFactories.end();
}

// The calling thread's data element utilities, as a work item on another
// thread obtains them.
HRESULT ThreadUtilities(ComPtr<IDEUtilitiesImpl>& utilities)
{
    // Success with an empty pointer is turned into E_NOINTERFACE both times, so that a caller who
    // sees S_OK may use the object without a test of its own.
    ComPtr<IUnknown> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DEUtilities, nullptr, kCreateContext, IUnknown::iid, made.put_void()));
    RETURN_HR_IF_NULL(E_NOINTERFACE, made);
    RETURN_IF_FAILED(made.query(utilities));
    RETURN_HR_IF_NULL(E_NOINTERFACE, utilities);
    return S_OK;
}

// Runs body with the thread's own object on every document-model thread but
// the caller's. A thread whose object cannot be had answers why and calls
// nothing.
void OnEveryOtherThread(std::function<HRESULT(IDEUtilitiesImpl*)> body)
{
    // Taken before the work is handed out: inside the work item GetCurrentThreadId names the
    // thread that runs it, and the comparison is what leaves the caller out. A caller that wants
    // its own object treated too must do that itself.
    const DWORD caller = GetCurrentThreadId();
    try {
        RepositorySync::ExecuteAll([caller, body = std::move(body)]() -> HRESULT {
            if (GetCurrentThreadId() == caller)
                return S_OK;
            ComPtr<IDEUtilitiesImpl> utilities;
            RETURN_IF_FAILED(ThreadUtilities(utilities));
            return body(utilities.get());
        });
    } catch (...) {
        // The other threads' answers are not used; a failure to reach them
        // must not leave the interface.
    }
}

} // namespace

// Gives the same key as NameKey, remembering one pair of path and key for each thread. Asking for
// "/data/a" twice computes it once; "/Data/a" in between is a different text, so it is computed
// anew and replaces the pair. Paths that do not begin with a slash or backslash, drive-letter
// paths among them, go past the memory every time.
std::wstring PathNameKey(std::wstring_view path)
{
    // The key of a rooted path depends on its text alone (only a relative
    // one is made absolute against the current folder), so the thread's
    // last one is kept: the outputs of one folder ask for its key again
    // and again.
    thread_local std::wstring lastPath;
    thread_local std::wstring lastKey;
    if (path.empty() || (path.front() != L'/' && path.front() != L'\\'))
        return NameKey(path);
    if (path != lastPath) {
        // Computed into a local first: if this throws, the remembered pair is untouched and still
        // matches.
        std::wstring key = NameKey(path);
        // Cleared first, so that a failure on the way never pairs the
        // path with another's key.
        lastPath.clear();
        lastKey = std::move(key);
        // Written last, since a path in lastPath is the sign that lastKey belongs to it. Until
        // then lastPath is empty, which no path that gets this far can equal.
        lastPath.assign(path);
    }
    return lastKey;
}

std::wstring DEUtilities::WorkspaceCacheKey(BSTR path) const
{
    // Folded before it is standardized, and not made absolute; NameKey does it the other way round
    // and asks for an absolute path. The two kinds of key are therefore not interchangeable: this
    // one belongs to the opened workspaces only.
    return Standardized(FoldedText(BstrView(path)), false);
}

void DEUtilities::EmptyNameCaches()
{
    // Paths known to have names and paths known to have none go together, so that no stale answer
    // of either kind outlives the other.
    pathNameCache_.clear();
    pathNoNameSet_.clear();
}

void DEUtilities::EmptyOpenedDatasets(bool keepRoom)
{
    // The room for five entries is asked for after the clearing and only when the cache is to be
    // used on; a full reset passes false.
    openedDatasetCache_.clear();
    if (keepRoom)
        openedDatasetCache_.reserve(5);
}

void DEUtilities::EmptyHeldWorkspaces()
{
    // Out of the set before the references go.
    auto held = std::move(heldWorkspaces_);
    // A container that was moved from is valid but its content is unspecified, so it is emptied
    // explicitly. The references go when the local one ends; code that runs during their release
    // then meets an empty container rather than one being torn down.
    heldWorkspaces_.clear();
}

void DEUtilities::EmptyHeldWorkspaceList()
{
    if (heldWorkspaceList_)
        heldWorkspaceList_->RemoveAll();
}

void DEUtilities::RefreshUnlocked()
{
    static_cast<IDEUtilitiesImpl*>(this)->RefreshBlockSkipZORSchemaLockCheck(VARIANT_FALSE);
}

// Codes named in the switch do their work and return there; any other code falls through to the
// tests below it, several of which can apply to one code. S_FALSE is no failure: it tells that a
// setting was already on or that a nesting is still open.
HRESULT DEUtilities::ClearDatasetCache(LONG code)
{
    return Boundary([&]() -> HRESULT {
        switch (code) {
        case -2001:
            // The flag is up only while the refresh runs. The refresh comes before the held
            // workspaces are let go, the reverse of code -1001.
            cacheResetInProgress_ = true;
            RefreshUnlocked();
            cacheResetInProgress_ = false;
            EmptyHeldWorkspaces();
            EmptyHeldWorkspaceList();
            EmptyOpenedDatasets(true);
            EmptyNameCaches();
            return S_OK;
        case -2000:
            // The calling thread is done directly because OnEveryOtherThread skips it. The others
            // are sent -2001 and not -2000, which would make each of them start a round of its
            // own.
            ClearDatasetCache(-2001);
            OnEveryOtherThread([](IDEUtilitiesImpl* other) { return other->ClearDatasetCache(-2001); });
            return S_OK;
        case -1000:
        case -1002:
            // An object set to run only in the main thread keeps its workspaces, yet the answer is
            // S_OK either way. Code -1001 does not ask for this setting.
            if (!runOnlyInMainThread_)
                EmptyHeldWorkspaces();
            return S_OK;
        case -1001:
            EmptyHeldWorkspaces();
            RefreshUnlocked();
            return S_OK;
        case 100:
            if (noNameCaching_)
                return S_FALSE;
            // Stays off while code 300 has it blocked, though the caller still gets S_OK. With the
            // block lifted, a first 100 turns it on and a second answers S_FALSE.
            noNameCaching_ = !noNameCachingBlocked_;
            pathNoNameSet_.clear();
            return S_OK;
        case -100:
            noNameCaching_ = false;
            pathNoNameSet_.clear();
            return S_OK;
        case 101:
            if (noNameCaching_ && !nestingOpen_)
                return S_FALSE;
            noNameCaching_ = !noNameCachingBlocked_;
            pathNoNameSet_.clear();
            if (nestingOpen_) {
                // Code 200 switched name caching off for the nesting; this brings back the setting
                // from before it while the nesting is still open. The names are dropped with the
                // change, so the cache starts empty under the new setting.
                nameCaching_ = savedNameCaching_;
                pathNameCache_.clear();
                return S_FALSE;
            }
            return S_OK;
        case 102:
        case -101:
            noNameCaching_ = false;
            pathNoNameSet_.clear();
            if (nestingOpen_) {
                // Within an open nesting, 102 leaves name caching at the setting from before the
                // nesting, while -101 puts it back to off, as code 200 had it.
                nameCaching_ = code == 102 ? savedNameCaching_ : false;
                pathNameCache_.clear();
            }
            return S_OK;
        case 200:
            EmptyNameCaches();
            EmptyOpenedDatasets(true);
            // Only the outermost 200 saves the setting; an inner one would save the false set by
            // the first and lose the original. Sequence 200, 200, -200, -200 gives depths 1, 2, 1,
            // 0, with S_FALSE for the middle two, and the last restores the setting. Each -200
            // must pair with an earlier 200.
            if (++nestingDepth_ > 1)
                return S_FALSE;
            savedNameCaching_ = nameCaching_;
            nameCaching_ = false;
            nestingOpen_ = true;
            return S_OK;
        case -200:
            EmptyNameCaches();
            if (--nestingDepth_ > 0)
                return S_FALSE;
            nameCaching_ = savedNameCaching_;
            nestingOpen_ = false;
            return S_OK;
        case 300:
            // There is a single saved value and no depth, so 300 must be followed by -300 before
            // it is used again: a second 300 would save the false that the first one set.
            savedNoNameCaching_ = noNameCaching_;
            noNameCachingBlocked_ = true;
            noNameCaching_ = false;
            pathNoNameSet_.clear();
            return S_OK;
        case -300:
            noNameCaching_ = savedNoNameCaching_;
            noNameCachingBlocked_ = false;
            savedNoNameCaching_ = false;
            pathNoNameSet_.clear();
            return S_OK;
        default:
            break;
        }
        // With caching on, -1 does nothing; with caching off it goes on and empties the name
        // caches like other codes.
        if (cachingEnabled_ && code == -1)
            return S_OK;
        // Code 2 spares the names. ClearCacheIfEnabled relies on this to empty no more than the
        // opened datasets.
        if (code != 2)
            EmptyNameCaches();
        // 666 switches both settings off, but -666 switches only name caching back on, and only if
        // caching as a whole is already enabled again, for instance through put_CachingEnabled.
        if (code == 666) {
            cachingEnabled_ = false;
            nameCaching_ = false;
            EmptyNameCaches();
        } else if (code == -666 && cachingEnabled_) {
            nameCaching_ = true;
            EmptyNameCaches();
        }
        if (runningInVyn_ || code == 1)
            EmptyOpenedDatasets(true);
        // The names are emptied a second time because the refresh may have recorded some after the
        // first.
        if (code == -999) {
            RefreshUnlocked();
            EmptyNameCaches();
        }
        return S_OK;
    });
}

HRESULT DEUtilities::ResetCaches(ULONG level)
{
    // Level 0 is the full reset, level 1 stops once the workspaces are let go, and higher levels
    // do nothing and answer S_OK.
    if (level > 1)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        cacheResetInProgress_ = true;
        RefreshUnlocked();
        cacheResetInProgress_ = false;
        EmptyHeldWorkspaces();
        EmptyHeldWorkspaceList();
        if (level == 1)
            return S_OK;
        if (!runningInVyn_)
            EmptyOpenedDatasets(false);
        ClearPathCache();
        if (hostUI_) {
            // Has to come before the reset of hostUI_, the reference through which the call is
            // made.
            hostUI_->ClearMemoryWorkspaces(0);
            hostUI_.reset();
        }
        utilitiesLink_.reset();
        for (auto& map : extensionMaps_)
            map.clear();
        // These members are null from here on, so code that uses them must test for that first, as
        // SyncCacheWithRepository does with the factory list.
        nameParsers_.reset();
        factoryList_.reset();
        orderedFactoryList_.reset();
        elementParsers_.reset();
        dataElementCache_.reset();
        pathMapper_.reset();
        pathMapperFace_.reset();
        return S_OK;
    });
}

// Keeps a workspace under its path unless a rule speaks against it. S_FALSE means it was refused,
// S_OK that the path has a workspace in the cache, which need not be the one passed in.
HRESULT DEUtilities::AddDatasetToCache(BSTR path, IWorkspace* workspace)
{
    RETURN_HR_IF_NULL(E_POINTER, workspace);
    // Outside the newer product line only worker threads keep workspaces.
    if (!runningInVyn_ && (RepositorySync::IsMainThread() || RepositorySync::IsCIMThread()))
        return S_FALSE;
    if (runningInVyn_ && Answers(workspace, IID_UncachedWorkspace))
        return S_FALSE;
    LONG type = 0;
    // A workspace that cannot tell its type, or tells 0, is not kept.
    if (FAILED(workspace->get_Type(&type)) || type == 0)
        return S_FALSE;
    // A limit of -1 means none. With a limit of 3 and three entries a fourth is refused; nothing
    // is thrown out to make room. The test comes before the lookup, so at the limit even a path
    // already cached gets S_FALSE.
    if (datasetCacheLimit_ != -1 && openWorkspaceCache_.Count() >= static_cast<std::size_t>(datasetCacheLimit_))
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        const std::wstring key = WorkspaceCacheKey(path);
        // The first workspace of a path stays; only an entry holding null is overwritten.
        if (const ComPtr<IUnknown>* present = openWorkspaceCache_.Find(key); present && *present)
            return S_OK;
        openWorkspaceCache_.Set(key, ComPtr<IUnknown>(workspace));
        return S_OK;
    });
}

HRESULT DEUtilities::FindCachedDataset(BSTR path, IUnknown** object)
{
    CLEAR_OUT_OR_RETURN(object);
    return Boundary([&]() -> HRESULT {
        // A miss is E_FAIL here, whereas FindPathCacheEntry answers S_OK with a null object.
        const ComPtr<IUnknown>* found = openWorkspaceCache_.Find(WorkspaceCacheKey(path));
        RETURN_HR_IF(E_FAIL, !found || !*found);
        return found->copy_to(object);
    });
}

HRESULT DEUtilities::RemoveHeldWorkspace(IUnknown* object)
{
    if (!heldWorkspaceList_)
        return S_FALSE;
    // Under COM's identity rule only the IUnknown pointers of one object are sure to be equal. The
    // list may hold the workspace through another interface, so the plain pointer comparison alone
    // could miss it.
    const ComPtr<IUnknown> identity = QueryAs<IUnknown>(object);
    LONG count = 0;
    heldWorkspaceList_->get_Count(&count);
    bool removed = false;
    // From the end, because a removal shifts the later elements down. Removing index 1 of three
    // moves the old index 2 to 1, and that one has already been looked at. Going on after a match
    // also removes duplicates.
    for (LONG index = count - 1; index >= 0; --index) {
        ComPtr<IUnknown> element;
        if (FAILED(heldWorkspaceList_->get_Element(index, element.put())) || !element)
            continue;
        if (element.get() == object || (identity && QueryAs<IUnknown>(element.get()) == identity)) {
            heldWorkspaceList_->Remove(index);
            removed = true;
        }
    }
    return removed ? S_OK : S_FALSE;
}

// Drops the object from the held workspaces, the held list and the open workspace cache. The
// answer speaks of the open workspace cache alone: S_FALSE can come back although the object was
// held and has been let go. The caller needs a reference of its own, since the object is still
// used after the first of these is gone.
HRESULT DEUtilities::ReleaseCachedObject(IUnknown* object)
{
    RETURN_HR_IF_NULL(E_POINTER, object);
    if (auto held = heldWorkspaces_.find(object); held != heldWorkspaces_.end()) {
        // Takes the reference out, so that the release happens after the erase and not in the
        // middle of it.
        const ComPtr<IUnknown> gone = std::move(held->second);
        heldWorkspaces_.erase(held);
    }
    RemoveHeldWorkspace(object);
    bool removed = false;
    // One workspace may be cached under several paths, so removal is repeated until no entry holds
    // it.
    while (openWorkspaceCache_.RemoveFirst(
        [object](const std::wstring&, const ComPtr<IUnknown>& value) { return value.get() == object; }))
        removed = true;
    return removed ? S_OK : S_FALSE;
}

// Tries the open workspace cache by key first. Only if the path is not there does it ask each held
// workspace for its own path and compare. S_FALSE means the quick way found it; S_OK means the
// slow search ran, whether or not it matched.
HRESULT DEUtilities::RemoveCachedPath(BSTR path)
{
    return Boundary([&]() -> HRESULT {
        const std::wstring key = WorkspaceCacheKey(path);
        if (const ComPtr<IUnknown>* found = openWorkspaceCache_.Find(key); found && *found) {
            // A reference of its own: found points into the cache, and the entry may be the last
            // to keep the workspace alive while it is taken from the other places.
            const ComPtr<IUnknown> workspace = *found;
            heldWorkspaces_.erase(workspace.get());
            RemoveHeldWorkspace(workspace.get());
            // Gone from the cache too, so that data deleted or renamed since
            // is not found again.
            openWorkspaceCache_.Remove(key);
            return S_FALSE;
        }
        // The key of a held workspace: its full name's catalog path.
        const auto keyOf = [this](IUnknown* object, std::wstring& text) {
            // False when the object gives no name or path; such a workspace matches nothing and
            // stays held.
            auto dataset = QueryAs<IDataset>(object);
            ComPtr<IName> name;
            BString catalogPath;
            if (!dataset || FAILED(dataset->get_FullName(name.put())) || !name ||
                FAILED(static_cast<IDEUtilitiesImpl*>(this)->GetCatalogPathFromName(name.get(), catalogPath.put())))
                return false;
            text = FoldedText(Standardized(catalogPath.view(), false));
            return true;
        };
        LONG count = 0;
        if (heldWorkspaceList_)
            heldWorkspaceList_->get_Count(&count);
        const auto listPass = [&] {
            // Backwards for the sake of the removals. An index for which get_Element fails or
            // gives null is passed over.
            for (LONG index = count - 1; index >= 0; --index) {
                ComPtr<IUnknown> element;
                std::wstring text;
                if (SUCCEEDED(heldWorkspaceList_->get_Element(index, element.put())) && element &&
                    keyOf(element.get(), text) && text == key)
                    heldWorkspaceList_->Remove(index);
            }
        };
        // Erasing invalidates the iterator, so after a match the search starts again from the
        // beginning. Two matching workspaces take three rounds, the last of which finds nothing
        // and ends the loop.
        for (bool matched = true; matched;) {
            matched = false;
            for (auto held = heldWorkspaces_.begin(); held != heldWorkspaces_.end(); ++held) {
                std::wstring text;
                if (keyOf(held->first, text) && text == key) {
                    const ComPtr<IUnknown> gone = std::move(held->second);
                    heldWorkspaces_.erase(held);
                    matched = true;
                    break;
                }
            }
            if (heldWorkspaceList_)
                listPass();
        }
        return S_OK;
    });
}

// Caching is a convenience to the caller, so the answer is S_OK even when the name has no path or
// the object is refused.
HRESULT DEUtilities::CacheObjectOfName(IName* name, IUnknown* object)
{
    if (!name || !object || !cachingEnabled_ || cachingSuspended_)
        return S_OK;
    BString path;
    if (SUCCEEDED(static_cast<IDEUtilitiesImpl*>(this)->GetCatalogPathFromName(name, path.put())))
        Boundary([&] {
            AddToOpenedDatasetCache(std::wstring(path.view()), object);
            return S_OK;
        });
    return S_OK;
}

// Keeps an opened dataset or workspace under its standard path, and under the unqualified path too
// where that differs. Refusals are silent, so a caller cannot count on finding the object
// afterwards.
void DEUtilities::AddToOpenedDatasetCache(const std::wstring& path, IUnknown* object)
{
    if (!object || !cachingEnabled_ || cachingSuspended_)
        return;
    if (!runningInVyn_ && (RepositorySync::IsMainThread() || RepositorySync::IsCIMThread()))
        return;
    // Document-model paths are no files; the standard form may have made
    // them absolute, so the path itself is asked too.
    std::wstring standard = Standardized(path, true);
    for (const std::wstring_view text : {std::wstring_view(path), std::wstring_view(standard)})
        if (StartsWithNoCase(text, L"CIMDEF=") || StartsWithNoCase(text, L"CIMDATA="))
            return;
    standard = FoldedText(standard);
    // Looked for anywhere in the folded path, so data inside such a connection or file is kept out
    // as well as the item itself.
    if (standard.find(L".dbconn") != std::wstring::npos || standard.find(L".parquet") != std::wstring::npos)
        return;
    const std::wstring unqualified = FoldedText(GeoprocessingUtil::GetUnqualifiedPath(standard));
    for (const IID& kind : kUncachedObjects)
        if (Answers(object, kind))
            return;
    // An object that is itself a workspace stands for its own, but a dataset's workspace takes
    // precedence. If neither yields one, the factory test is skipped and the object may be cached.
    ComPtr<IWorkspace> workspace = QueryAs<IWorkspace>(object);
    if (auto dataset = QueryAs<IDataset>(object)) {
        ComPtr<IWorkspace> own;
        if (SUCCEEDED(dataset->get_Workspace(own.put())) && own)
            workspace = own;
    }
    if (workspace && FromUncachedFactory(workspace.get()))
        return;
    // Negative limits other than -1 count as 0. The test is made once, before up to two entries
    // are added: with a limit of 10 and nine entries present, the cache can end with eleven.
    if (runningInVyn_ && workspaceMapLimit_ != -1 &&
        openedDatasetCache_.size() >= static_cast<std::size_t>(std::max<LONG>(workspaceMapLimit_, 0)))
        return;
    // The newest object replaces an older one under the same key, unlike the open workspace cache,
    // where the first stays.
    openedDatasetCache_[standard] = ComPtr<IUnknown>(object);
    if (!unqualified.empty() && !EqualsNoCase(standard, unqualified))
        openedDatasetCache_[unqualified] = ComPtr<IUnknown>(object);
}

// Finds a cached dataset by path and, if a type is given, checks it against that type. When
// caching is off it returns before the out pointer is written, so callers must go by the result.
// Suspended caching stops additions but not this lookup.
bool DEUtilities::FindInOpenedDatasetCache(const std::wstring& path, IGPDataType* type, IDataset** dataset)
{
    if (!dataset || !cachingEnabled_)
        return false;
    *dataset = nullptr;
    const auto found = openedDatasetCache_.find(NameKey(path));
    if (found == openedDatasetCache_.end() || !found->second)
        return false;
    if (type) {
        ComPtr<IGPDataType> candidate;
        LONG code = -1;
        if (auto cached = QueryAs<IDataset>(found->second.get()); cached && SUCCEEDED(cached->get_Type(&code)))
            for (const DatasetTypeClass& row : kDatasetTypeClasses)
                if (row.code == code) {
                    // If the data type cannot be created, candidate stays null and the decision is
                    // left to the requested type.
                    ComPtr<IUnknown> made;
                    if (SUCCEEDED(OxCreateInstance(row.dataType, nullptr, kCreateContext, IUnknown::iid,
                                                   made.put_void())))
                        made.query(candidate);
                    break;
                }
        // The cached dataset fits unless the type's check reports an error.
        ComPtr<IGPMessage> message;
        type->ValidateDataType(candidate.get(), message.put());
        VARIANT_BOOL error = VARIANT_FALSE;
        if (message && SUCCEEDED(message->IsError(&error)) && error)
            return false;
    }
    // An entry that is no IDataset, such as a workspace not offering that interface, counts as not
    // found.
    return SUCCEEDED(QueryTo<IDataset>(found->second.get(), dataset)) && *dataset;
}

bool DEUtilities::RemoveNamesOfPath(const std::wstring& path)
{
    // While name caching is off the entries are left as they are, and false tells the caller that
    // nothing was tried.
    if (!nameCaching_ || revertParsing_)
        return false;
    const std::wstring key = NameKey(path);
    pathNameCache_.erase(key);
    pathNoNameSet_.erase(key);
    return true;
}

HRESULT DEUtilities::RemoveCacheByLocation(BSTR path)
{
    return Boundary([&]() -> HRESULT {
        const std::wstring text(BstrView(path));
        if (cachingEnabled_) {
            const std::wstring standard = Standardized(text, true);
            const std::wstring unqualified = GeoprocessingUtil::GetUnqualifiedPath(standard);
            // Containment is tested both ways, so a change to a container drops its contents and a
            // change to an item drops its container. It compares text, not path parts: for
            // "/data/x.gdb" the entry "/data/x.gdb2" goes too, which costs only a new opening.
            const auto under = [&](const std::wstring& key) {
                if (ContainsNoCase(unqualified, key) || ContainsNoCase(key, unqualified))
                    return true;
                const std::wstring keyUnqualified = GeoprocessingUtil::GetUnqualifiedPath(key);
                return ContainsNoCase(keyUnqualified, unqualified) || ContainsNoCase(unqualified, keyUnqualified);
            };
            std::erase_if(openedDatasetCache_, [&](const auto& entry) { return under(entry.first); });
        }
        // Runs even with caching off, since workspaces can be held regardless of that setting.
        RemoveCachedPath(path);
        RemoveNamesOfPath(text);
        return S_OK;
    });
}

void DEUtilities::RemoveCacheByLocationAllThreads(const std::wstring& path, bool act)
{
    if (!act)
        return;
    BString text(path);
    RemoveCacheByLocation(text.get());
    if (ContainsNoCase(path, L".parquet")) {
        // The side file is deleted only where the parquet file keeps it, and
        // only when it is a regular file (no folder, no link).
        std::wstring side = ParquetFileUtil::CreateSQLiteFilename(path, true);
        // The second name is used without a test; if there is no such file, DeleteFileW merely
        // fails and its answer is not used.
        if (!FileSystemPath(side).Exists())
            side = ParquetFileUtil::CreateSQLiteFilename(path, false);
        DeleteFileW(side.c_str());
    }
    // The text moves into the work item, which then owns what the other threads read. It must come
    // after the call above, because the local variable no longer holds the path.
    OnEveryOtherThread([text = std::move(text)](IDEUtilitiesImpl* other) {
        return other->RemoveCacheByLocation(text.get());
    });
}

HRESULT DEUtilities::SyncCacheWithRepository()
{
    // Done on every call, before the conditions below decide whether the factories are
    // synchronized too.
    EmptyHeldWorkspaceList();
    // The application and the factories are brought up to date from the
    // factory catalogue, which a worker thread of the newer line keeps.
    if (!factoryList_ || !runningInVyn_ || RepositorySync::IsCIMThread() || builtOnMainThread_)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        ComPtr<IUnknown> made;
        if (SUCCEEDED(OxCreateInstance(CLSID_AppHostFactory, nullptr, kCreateContext, IUnknown::iid, made.put_void())))
            if (auto hosts = made.query<IAppHostFactory>()) {
                ComPtr<IUnknown> application;
                hosts->GetAppHost(application.put());
                if (auto host = application.query<IGPAppHost>())
                    host->RefreshDataSources();
            }
        LONG count = 0;
        factoryList_->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            if (FAILED(factoryList_->get_Element(i, element.put())) || !element)
                continue;
            if (auto factory = element.query<IWorkspaceFactory2>())
                factory->SyncWithApplication();
        }
        return S_OK;
    });
}

HRESULT DEUtilities::ClearPathCache()
{
    layerFileMemberCache_.Clear();
    pathObjectCache_.Clear();
    return S_OK;
}

HRESULT DEUtilities::FindPathCacheEntry(BSTR key, IUnknown** object)
{
    // A miss leaves the object null and still answers S_OK, so callers must test the pointer and
    // not the result.
    CLEAR_OUT_OR_RETURN(object);
    return Boundary([&]() -> HRESULT {
        // The key as given: no folding, no standard form.
        if (const ComPtr<IUnknown>* found = pathObjectCache_.Find(BstrView(key)); found && *found)
            return found->copy_to(object);
        return S_OK;
    });
}

HRESULT DEUtilities::ClearCacheIfEnabled()
{
    if (clearOnRequest_ && cachingEnabled_)
        ClearDatasetCache(2);
    return S_OK;
}

HRESULT DEUtilities::get_CachingEnabled(VARIANT_BOOL* enabled, SHORT* second)
{
    RETURN_IF_NULL_OUT(enabled);
    *enabled = cachingEnabled_ ? VARIANT_TRUE : VARIANT_FALSE;
    // The second value is optional and is 0 whenever it is asked for.
    if (second)
        *second = 0;
    return S_OK;
}

HRESULT DEUtilities::put_CachingEnabled(VARIANT_BOOL enabled)
{
    // Only VARIANT_TRUE, which is -1, switches caching on; a plain 1 switches it off. Existing
    // entries stay and can be found again once caching is back on.
    cachingEnabled_ = enabled == VARIANT_TRUE;
    return S_OK;
}

HRESULT DEUtilities::get_CachingSuspended(VARIANT_BOOL* suspended)
{
    RETURN_IF_NULL_OUT(suspended);
    *suspended = cachingSuspended_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DEUtilities::put_CachingSuspended(VARIANT_BOOL suspended)
{
    cachingSuspended_ = suspended == VARIANT_TRUE;
    return S_OK;
}

DEUtilities::CacheState DEUtilities::State() const noexcept
{
    // Filled by position, so the order here must follow the order of CacheState's fields. It takes
    // settings and counts but no references, so a snapshot keeps no workspace alive.
    return {cachingEnabled_,
            clearOnRequest_,
            cachingSuspended_,
            runOnlyInMainThread_,
            runningInVyn_,
            datasetCacheLimit_,
            workspaceMapLimit_,
            noNameCaching_,
            savedNoNameCaching_,
            nameCaching_,
            savedNameCaching_,
            nestingOpen_,
            noNameCachingBlocked_,
            nestingDepth_,
            openWorkspaceCache_.Count(),
            layerFileMemberCache_.Count(),
            pathObjectCache_.Count(),
            heldWorkspaces_.size(),
            openedDatasetCache_.size(),
            pathNameCache_.size(),
            pathNoNameSet_.size(),
            schemaLockSetting_};
}

void DEUtilities::RecordPathNames(const std::wstring& key, IArray* names)
{
    // Written whatever the caching settings are; the key must already be in the form NameKey
    // gives, or lookups and removals will miss it.
    pathNameCache_[key] = ComPtr<IArray>(names);
}

void DEUtilities::RecordPathWithoutNames(const std::wstring& key) { pathNoNameSet_[key] = 1; }

void DEUtilities::CacheNamesOfPath(std::wstring_view path, IArray* names)
{
    // An empty key asks for one to be made from the path.
    CacheNamesUnderKey({}, path, names);
}

// A caller that already has the key passes it to save standardizing the path again; it is then
// used as it is, so it must come from PathNameKey or an equal source. A null names array means the
// path has no names, which is remembered only while codes 100 or 101 have that switched on.
void DEUtilities::CacheNamesUnderKey(std::wstring key, std::wstring_view path, IArray* names)
{
    if (!nameCaching_ || revertParsing_)
        return;
    if (key.empty())
        key = NameKey(path);
    if (key.empty() || key.find(L".parquet") != std::wstring::npos)
        return;
    if (names)
        pathNameCache_[std::move(key)] = ComPtr<IArray>(names);
    else if (noNameCaching_)
        pathNoNameSet_[std::move(key)] = 1;
}

void DEUtilities::RecordHeldWorkspace(IUnknown* workspace)
{
    // The raw pointer is the key and the reference beside it keeps that pointer valid. A workspace
    // already held is left as it is, so holding it twice still needs only one release.
    if (workspace)
        heldWorkspaces_.emplace(workspace, ComPtr<IUnknown>(workspace));
}

void DEUtilities::HoldWorkspace(IUnknown* workspace)
{
    // The same thread rule as in AddDatasetToCache: outside the newer line, the main and
    // document-model threads hold nothing.
    if (!runningInVyn_ && (RepositorySync::IsMainThread() || RepositorySync::IsCIMThread()))
        return;
    if (datasetCacheLimit_ != -1 && heldWorkspaces_.size() > static_cast<std::size_t>(std::max<LONG>(datasetCacheLimit_, 0)))
        return;
    RecordHeldWorkspace(workspace);
}

void DEUtilities::RecordPathObject(const std::wstring& key, IUnknown* object)
{
    // The key is stored as given, which is what FindPathCacheEntry expects, and an earlier object
    // under it is replaced.
    pathObjectCache_.Set(key, ComPtr<IUnknown>(object));
}

void DEUtilities::RecordLayerFileMember(const std::wstring& key, const std::wstring& definitionPath)
{
    layerFileMemberCache_.Set(key, BString(definitionPath));
}

} // namespace kavo
