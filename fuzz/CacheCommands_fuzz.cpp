// Drives one data element utilities object through any sequence of cache
// command codes, reset levels and cache calls on in-memory workspaces and
// workspace paths: every three bytes are one call (what, and a 16-bit
// argument). No call may crash or leak, and the caches' counts must stay
// within their limits.
#include "FuzzTarget.h"

#include "dataelements/DEUtilities.h"

#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Aborts rather than returning a status, so the fuzzer keeps the input that broke the rule; unlike
// assert, it still works in builds that define NDEBUG.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "CacheCommands_fuzz: %s\n", what);
        std::abort();
    }
}

constexpr LONG kCodes[] = {-2001, -2000, -1002, -1001, -1000, -999, -666, -300, -200, -101, -100, -1, 0,
                           1,     2,     100,   101,   102,   200,  300,  666};

// Seeds and inputs pick a path by its index here, so reordering or inserting entries changes what
// they exercise. The first three differ only in case or a "./" step.
const wchar_t* const kPaths[] = {L"/d/a.gdb",  L"/D/A.GDB", L"/d/./a.gdb", L"C:\\d\\b.gdb", L"",
                                 L"CIMDATA=x", L"/d/t.parquet", L"/d/db.owner.t", L"/d"};

// Two in-memory workspaces, made once.
std::vector<ComPtr<IWorkspace>>& Workspaces()
{
    // The static keeps a reference to each workspace until the program ends, so the raw pointers
    // handed to the calls stay valid across inputs. Without a factory the list is empty and the
    // calls get a null workspace.
    static std::vector<ComPtr<IWorkspace>> workspaces = [] {
        std::vector<ComPtr<IWorkspace>> made;
        ComPtr<IWorkspaceFactory> factory;
        if (FAILED(OxCreateInstance(CLSID_InMemoryWorkspaceFactory, factory)))
            return made;
        for (const wchar_t* name : {L"fuzz_a", L"fuzz_b"}) {
            ComPtr<IWorkspaceName> workspaceName;
            BString text(name);
            ComPtr<IWorkspace> workspace;
            if (SUCCEEDED(factory->Create(nullptr, text.get(), nullptr, 0, workspaceName.put())) &&
                SUCCEEDED(factory->OpenFromFile(text.get(), 0, workspace.put())) && workspace)
                made.push_back(workspace);
        }
        return made;
    }();
    return workspaces;
}

// The order must match the case numbers in LLVMFuzzerTestOneInput, which uses plain numbers;
// kRemoveHeld is 13 and lands in its default branch.
enum Call : std::uint8_t {
    kClearByCode,
    kClear,
    kReset,
    kAdd,
    kFind,
    kRelease,
    kRemovePath,
    kRemoveLocation,
    kAddOpened,
    kEnable,
    kSuspend,
    kRecordNames,
    kHold,
    kRemoveHeld,
};

// A sequence of calls, each with its argument.
fuzztarget::Bytes Calls(std::initializer_list<std::pair<Call, unsigned>> calls)
{
    fuzztarget::Bytes bytes;
    // Low byte first, as the target reads it: {kRemoveLocation, 8} becomes 7, 8, 0. Bits of an
    // argument above 16 are lost.
    for (const auto& [what, argument] : calls)
        bytes.insert(bytes.end(), {what, static_cast<std::uint8_t>(argument & 0xFF), static_cast<std::uint8_t>(argument >> 8)});
    return bytes;
}

} // namespace

// Every call once; datasets added and found, then cleared by each code;
// caching turned off and suspended around adds; workspaces held, released
// and removed.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    Bytes every;
    for (std::uint8_t what = kClearByCode; what <= kRemoveHeld; ++what) {
        // The call's own number doubles as its argument, so kEnable gets 9, which is odd and turns
        // caching on.
        const Bytes call = Calls({{static_cast<Call>(what), what}});
        every.insert(every.end(), call.begin(), call.end());
        seeds.Word(call);
    }
    seeds.Add(every);
    // The argument is an index into kCodes, not the code itself: 0 clears with -2001.
    for (unsigned code = 0; code < std::size(kCodes); ++code)
        seeds.Add(Calls({{kAdd, 0}, {kAdd, 1}, {kAddOpened, 2}, {kAdd, 6}, {kFind, 0}, {kFind, 1},
                         {kClearByCode, code}, {kFind, 0}, {kAdd, 3}, {kRemovePath, 0}}));
    seeds.Add(Calls({{kEnable, 0}, {kAdd, 0}, {kFind, 0}, {kEnable, 1}, {kSuspend, 1}, {kAdd, 1}, {kSuspend, 0},
                     {kAdd, 1}, {kRemoveLocation, 8}, {kReset, 3}}));
    seeds.Add(Calls({{kHold, 0}, {kHold, 1}, {kRelease, 0}, {kRemoveHeld, 1}, {kRecordNames, 5}, {kRecordNames, 7},
                     {kReset, 1}, {kReset, 2}}));
    // More adds than the caches keep.
    Bytes many;
    // Nine is odd, so even and odd values of i each still run through all nine paths, and both
    // kinds of add see every path.
    for (unsigned i = 0; i < 24; ++i) {
        const Bytes call = Calls({{i % 2 ? kAdd : kAddOpened, i}});
        many.insert(many.end(), call.begin(), call.end());
    }
    seeds.Add(many);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& workspaces = Workspaces();
    auto* object = new kavo::DEUtilities(nullptr);
    IDEUtilitiesImpl* impl = object;
    // One or two bytes left at the end are ignored: an input of 7 bytes makes two calls.
    for (std::size_t at = 0; at + 3 <= size; at += 3) {
        const std::uint8_t what = data[at];
        const unsigned argument = data[at + 1] | (data[at + 2] << 8);
        BString path(kPaths[argument % std::size(kPaths)]);
        // Path and workspace come from the same argument: with two workspaces, 10 gives path 1 and
        // workspace 0. As 9 and 2 share no factor, every pairing can be reached.
        IWorkspace* workspace = workspaces.empty() ? nullptr : workspaces[argument % workspaces.size()].get();
        ComPtr<IUnknown> found;
        // The divisor must equal the number of Call entries; larger bytes wrap, so 14 is
        // kClearByCode again.
        switch (what % 14) {
        case 0:
            impl->ClearDatasetCache(kCodes[argument % std::size(kCodes)]);
            break;
        case 1:
            // Reads the argument as signed, so 0xFFFF is code -1 and codes outside kCodes are
            // tried too.
            impl->ClearDatasetCache(static_cast<LONG>(static_cast<std::int16_t>(argument)));
            break;
        case 2:
            impl->ResetCaches(argument % 4);
            break;
        case 3:
            impl->AddDatasetToCache(path.get(), workspace);
            break;
        case 4:
            impl->FindCachedDataset(path.get(), found.put());
            break;
        case 5:
            impl->ReleaseCachedObject(workspace);
            break;
        case 6:
            impl->RemoveCachedPath(path.get());
            break;
        case 7:
            impl->RemoveCacheByLocation(path.get());
            break;
        case 8:
            object->AddToOpenedDatasetCache(std::wstring(path.view()), workspace);
            break;
        case 9:
            // Even arguments pass through unchanged: 0 is VARIANT_FALSE, but 2 is neither of the
            // two standard values.
            impl->put_CachingEnabled(argument & 1 ? VARIANT_TRUE : static_cast<VARIANT_BOOL>(argument));
            break;
        case 10:
            impl->put_CachingSuspended(argument & 1 ? VARIANT_TRUE : VARIANT_FALSE);
            break;
        case 11:
            object->RecordPathNames(std::wstring(path.view()), nullptr);
            object->RecordPathWithoutNames(std::wstring(path.view()));
            break;
        case 12:
            object->RecordHeldWorkspace(workspace);
            if (workspace && object->heldWorkspaceList())
                object->heldWorkspaceList()->Add(workspace);
            break;
        default:
            impl->RefreshBlockSkipZORSchemaLockCheck(argument & 1 ? VARIANT_TRUE : VARIANT_FALSE);
            impl->RemoveHeldWorkspace(workspace);
        }
        const kavo::DEUtilities::CacheState state = object->State();
        // Each limit is tested only while the state reports the expected figure, here 10; with
        // another figure the check passes whatever the count.
        Check(state.datasetCacheLimit != 10 || state.openWorkspaces <= 10, "more workspaces than the limit");
        Check(!state.runningInVyn || state.workspaceMapLimit != 3 || state.openedDatasets <= 3,
              "more opened datasets than the limit");
    }
    // Gives up the reference held since new; impl is a borrowed pointer to the same object and
    // must not be used afterwards.
    object->Release();
    return 0;
}
