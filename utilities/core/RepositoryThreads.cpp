// Repository threads: the repository and path each index stands for, the
// maps registered per index, the index this thread works on, and the thread
// capsules run on every document-model thread that holds their definition.
#include "utilities/core/GPUtilities.h"

#include "com/bstr.h"
#include "com/errors.h"
#include "dataelements/RepositorySync.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ProjectRepository.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/LongArray.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/FenwaCore.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/LayerConnections.h"
#include "veltraxis/IThreadCapsule.h"
#include "viewfound/Tavrin.h"

#include <algorithm>
#include <cstdint>

namespace kavo {

// Hashes a repository index with 64-bit FNV-1a over its four bytes, lowest byte first, each byte
// xored in before the multiplication. Index 1 feeds 01 00 00 00, and -1 feeds FF four times.
std::size_t RepositoryIndexHash::operator()(LONG index) const noexcept
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    // The unsigned copy keeps the bit pattern of a negative index and makes the right shift in the
    // loop bring in zeros.
    auto bits = static_cast<std::uint32_t>(index);
    for (int i = 0; i < 4; ++i, bits >>= 8) {
        hash ^= bits & 0xFFu;
        hash *= 0x100000001B3ull;
    }
    return static_cast<std::size_t>(hash);
}

namespace {

// An index argument below -1 stands for index -2 - n; -1 means none.
constexpr LONG DecodeIndex(LONG index) noexcept { return index < -1 ? -2 - index : index; }

ComPtr<IUnknown> RepositoryOfIndex(LONG index)
{
    // The answer of GetRepository is dropped, so callers must test the pointer: an index without a
    // repository shows up as null here and not as an error.
    ComPtr<IUnknown> repository;
    (void)RepositorySync::GetRepository(index, repository.put());
    return repository;
}

// Whether the repository holds a definition at the path.
bool HoldsDefinition(IUnknown* repository, BSTR path)
{
    auto cim = QueryAs<ICIMRepository>(repository);
    ComPtr<IUnknown> definition;
    // A lookup that succeeds but hands out no definition counts as not held, so both the code and
    // the pointer are tested.
    return cim && SUCCEEDED(cim->GetDefinitionSet(path, definition.put())) && definition;
}

// The edit state of the workspace behind the definition at the path in the
// repository of the index; 0 when any step gives nothing.
SHORT WorkspaceStateOf(LONG index, BSTR path)
{
    // The state is reached in steps: definition, its data connection, the base table's connection,
    // that connection's workspace, and then the workspace's edit state. A caller cannot tell a
    // failed step from a workspace whose state really is 0.
    auto cim = QueryAs<ICIMRepository>(RepositoryOfIndex(index).get());
    ComPtr<IUnknown> definition;
    if (!cim || FAILED(cim->GetDefinitionSet(path, definition.put())) || !definition)
        return 0;
    ComPtr<IUnknown> found;
    if (FAILED(GeoprocessingUtil::GetDataConnectionFromDataElement(definition.get(), found.put())) || !found)
        return 0;
    auto connection = found.query<ICIMDataConnection>();
    ComPtr<ICIMDataConnection> base;
    if (!connection || FAILED(Tavrin::GetBaseTableDataConnection(connection.get(), base.put())) || !base)
        return 0;
    ComPtr<IWorkspace> workspace;
    if (FAILED(Tavrin::GetWorkspaceOfDataConnection(base.get(), workspace.put())) || !workspace)
        return 0;
    auto editState = workspace.query<IWorkspaceEditState>();
    SHORT state = 0;
    if (!editState || FAILED(editState->get_EditState(&state)))
        return 0;
    return state;
}

// The repository's ICIMRepository face, kept as IUnknown; null when it does
// not answer.
ComPtr<IUnknown> RepositoryFace(IUnknown* repository)
{
    auto face = QueryAs<ICIMRepository>(repository);
    return ComPtr<IUnknown>(face.get());
}

// The repository's path through its repository path face; empty when it
// has none.
String PathOfRepository(IUnknown* repository)
{
    auto project = QueryAs<ICIMProjectRepository>(repository);
    BString path;
    if (project)
        (void)project->get_Path(path.put());
    return String(path.view());
}

} // namespace

// Runs the capsule with the command on the threads ExecuteAll reaches, against each repository
// there that holds the capsule's definition. What Run answers is ignored, so one failing
// repository does not stop the others. A refresh and a suspended connect then get further runs on
// the calling thread.
HRESULT GPUtilities::DoThreadCapsule(BSTR command, IUnknown* capsule)
{
    return Boundary([&]() -> HRESULT {
        auto runner = QueryAs<IThreadCapsule>(capsule);
        const std::wstring_view text = BstrView(command);
        const bool connect = text == L"connect";
        const bool suspend = text == L"connect_suspend";
        const bool refresh = text == L"refresh";
        const bool flagB = options_.threadCapsuleB;
        const SHORT flagA = options_.threadCapsuleA;
        const bool onMain = facts_.mainThread;
        const DWORD caller = GetCurrentThreadId();
        // A fixed repository id wins over the current index. The upper bound covers whichever is
        // higher, this index or the highest one registered: with index 3 and highest 5, indexes 0
        // to 5 are tried; with both at -1 the loop has nothing to do.
        const LONG index = state_.repositoryId >= 0 ? state_.repositoryId : state_.currentRepositoryIndex;
        const LONG upper = std::max(index, state_.highestRepositoryIndex);
        BString path;
        if (runner)
            (void)runner->get_Path(path.put());

        // The edit state is read once, on the calling thread and before anything runs, so each Run
        // below is given the same value. It stays 0 for other commands and for an object that is
        // not on the main thread.
        const SHORT state = onMain && (connect || suspend || refresh) ? WorkspaceStateOf(index, path.get()) : 0;

        BString sent(text);
        (void)RepositorySync::ExecuteAll([&]() -> HRESULT {
            const bool callerThread = GetCurrentThreadId() == caller;
            // The calling thread takes part only when this object belongs to the main thread and
            // flagB is set. The next test leaves out the main thread for a main-thread object
            // without flagB.
            if (callerThread && !(onMain && flagB))
                return S_OK;
            if (RepositorySync::IsMainThread() && onMain && !flagB)
                return S_OK;
            if (!runner)
                return S_OK;
            // Each thread asks the capsule for its path again and does not use the string the
            // caller read above.
            BString capsulePath;
            (void)runner->get_Path(capsulePath.put());
            for (LONG i = 0; i <= upper; ++i) {
                ComPtr<IUnknown> repository = RepositoryOfIndex(i);
                if (repository && HoldsDefinition(repository.get(), capsulePath.get()))
                    (void)runner->Run(repository.get(), sent.get(), state, flagA);
            }
            return S_OK;
        });

        // On the calling thread a refresh is also carried out as a disconnect followed by a
        // connect, in that order, and only on the repository of the chosen index. This comes after
        // the run over the threads.
        if (runner && onMain && refresh) {
            ComPtr<IUnknown> repository = RepositoryOfIndex(index);
            if (repository && HoldsDefinition(repository.get(), path.get())) {
                (void)runner->Run(repository.get(), BString(L"disconnect").get(), state, flagA);
                (void)runner->Run(repository.get(), BString(L"connect").get(), state, flagA);
            }
        }
        // The virtual repository is not reached by the index loop, so a suspended connect is sent
        // to it separately, in the desktop edition and outside a document thread.
        if (runner && suspend && facts_.desktopEdition && !facts_.documentThread &&
            HoldsDefinition(state_.virtualRepository.get(), path.get()))
            (void)runner->Run(state_.virtualRepository.get(), sent.get(), state, flagA);
        return S_OK;
    });
}

HRESULT GPUtilities::get_CurrentRepositoryIndex(LONG* index)
{
    RETURN_IF_NULL_OUT(index);
    *index = state_.currentRepositoryIndex;
    return S_OK;
}

// Registers the repository's path under the decoded index. An index below -1 also makes the
// decoded one current, unless an application repository or a fixed id is in place: -5 decodes to
// 3, registers 3 and makes it current, while a plain 3 is registered without touching the current
// index.
HRESULT GPUtilities::SetRepositoryByIndex(LONG index)
{
    (void)EnsureAppHost();
    const LONG decoded = DecodeIndex(index);
    if (!state_.appRepositorySet && state_.repositoryId < 0 && index < -1)
        state_.currentRepositoryIndex = decoded;
    ComPtr<IUnknown> repository = RepositoryOfIndex(decoded);
    // No path text is passed, so RegisterRepositoryPath has to take it from the repository itself.
    return static_cast<IGPUtilitiesImpl*>(this)->RegisterRepositoryPath(decoded, nullptr, repository.get());
}

HRESULT GPUtilities::RegisterRepositoryPath(LONG index, BSTR path, IUnknown* repository)
{
    (void)EnsureAppHost();
    // DoThreadCapsule uses this value as the upper end of its loop, so it has to grow with each
    // index registered. The maximum keeps -1 or a lower index from shrinking it.
    state_.highestRepositoryIndex = std::max(state_.highestRepositoryIndex, index);
    return Boundary([&]() -> HRESULT {
        String text(BstrView(path));
        // A project repository's own path replaces the text passed in, even when that path is
        // empty; the main-thread lookup below then gets its turn.
        if (QueryAs<ICIMProjectRepository>(repository))
            text = PathOfRepository(repository);
        if (text.empty()) {
            // The repository's own path, read where the repository lives.
            (void)RepositorySync::ExecuteMain([&]() -> HRESULT {
                text = PathOfRepository(RepositoryOfIndex(index).get());
                return S_OK;
            });
        }
        // There is no entry for -1; the call still succeeds.
        if (index == -1)
            return S_OK;
        // Registering an index again overwrites both its path and its repository. The repository
        // is stored as null when it does not answer as ICIMRepository.
        RepositoryPathEntry& entry = state_.repositoryPaths[index];
        entry.path = std::move(text);
        entry.repository = RepositoryFace(repository);
        return S_OK;
    });
}

// Gives S_FALSE with both outputs null for an index that was not registered. On S_OK the
// repository may still be null, because an entry can hold a path alone; a repository that is
// returned carries a reference the caller must release.
HRESULT GPUtilities::GetRepositoryPathOfID(LONG index, BSTR* path, IUnknown** repository)
{
    RETURN_HR_IF(E_POINTER, !path || !repository);
    *path = nullptr;
    *repository = nullptr;
    const auto found = state_.repositoryPaths.find(index);
    RETURN_HR_IF(S_FALSE, found == state_.repositoryPaths.end());
    RETURN_IF_FAILED(CopyToBstr(found->second.path.view(), path));
    if (found->second.repository)
        (void)found->second.repository->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(repository));
    return S_OK;
}

HRESULT GPUtilities::RegisterThreadRepository(LONG index, IUnknown* repository, BSTR name)
{
    if (index == -1)
        return S_OK;
    return Boundary([&] {
        ObjectNamePair& entry = state_.threadRepositories[index];
        entry.repository = RepositoryFace(repository);
        entry.name = String(BstrView(name));
        return S_OK;
    });
}

HRESULT GPUtilities::UnregisterThreadRepository(LONG index)
{
    const LONG decoded = DecodeIndex(index);
    // The current index is cleared only for a negative argument, without an application
    // repository, off the main CIM thread, and when it is the very index being removed. So -5
    // clears a current index of 3, while a plain 3 just drops the map entry.
    if (index < 0 && !state_.appRepositorySet && FenwaCore::GetMainCIMThreadID() != GetCurrentThreadId() &&
        state_.currentRepositoryIndex == decoded)
        state_.currentRepositoryIndex = -1;
    if (decoded >= 0)
        state_.threadRepositories.erase(decoded);
    return S_OK;
}

// Fills the list with the records of one index, or of all indexes for -1, and tells whether there
// are any. Old contents of the list are dropped first.
bool GPUtilities::CollectMaps(LONG index, std::vector<RepositoryMapRecord>& records)
{
    records.clear();
    for (const auto& [entryIndex, entry] : state_.threadRepositories)
        if (index == -1 || index == entryIndex)
            records.push_back({entryIndex, entry.repository, BString(entry.name.view())});
    // The virtual repository lives outside the thread map, so its record is appended separately,
    // after the map's entries.
    if (workspaces_.repository && (index == -1 || index == state_.virtualRepositoryIndex)) {
        records.push_back({state_.virtualRepositoryIndex, ComPtr<IUnknown>(workspaces_.repository.get()),
                           workspaces_.repositoryPath});
        return true;
    }
    return !records.empty();
}

// Returns three parallel arrays: position i in each of them belongs to the same record. With no
// matching record the answer is S_FALSE and the outputs stay null.
HRESULT GPUtilities::GetRepositoryThreadNames(LONG index, ILongArray** numbers, IStringArray** names,
                                              IArray** repositories)
{
    RETURN_HR_IF(E_POINTER, !numbers || !names || !repositories);
    *numbers = nullptr;
    *names = nullptr;
    *repositories = nullptr;
    return Boundary([&]() -> HRESULT {
        std::vector<RepositoryMapRecord> records;
        if (!CollectMaps(index, records) || records.empty())
            return S_FALSE;
        ComPtr<ILongArray> indexes;
        ComPtr<IStringArray> texts;
        ComPtr<IArray> objects;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_LongArray, indexes));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, texts));
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, objects));
        // The outputs are set only after this loop has filled all three arrays, so a failure part
        // way leaves them null and the local pointers release what was built.
        for (const RepositoryMapRecord& record : records) {
            RETURN_IF_FAILED(indexes->Add(record.index));
            RETURN_IF_FAILED(texts->Add(record.name.get()));
            RETURN_IF_FAILED(objects->Add(record.repository.get()));
        }
        *numbers = indexes.detach();
        *names = texts.detach();
        *repositories = objects.detach();
        return S_OK;
    });
}

} // namespace kavo
