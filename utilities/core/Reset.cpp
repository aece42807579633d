// The utilities object's reset: level 0 drops everything it can make again,
// level 1 keeps the leading map-member records, level 10 resets the
// context; every level drops the host service.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "docmodel/CIMRepository.h"
#include "storefound/IWorkspace.h"
#include "veltraxis/IDEUtilities.h"

namespace kavo {

HRESULT GPUtilities::ClearMemoryWorkspaces(LONG level)
{
    // Each step goes on whatever the one before it answered; the reset
    // always succeeds.
    (void)Boundary([&] {
        if (level == 0 || level == 1) {
            state_.memberLookup.clear();
            state_.objectCache.clear();
            DeleteRecordsFrom(level == 1 ? state_.keepCount : 0);
            for (int i = 0; i < UtilitiesState::kResetArrays; ++i)
                if (state_.arrays[i])
                    (void)state_.arrays[i]->RemoveAll();
            state_.missingDataPaths.clear();
            state_.recordCache.clear();
            DropMemoryWorkspaces();
            if (level == 0)
                ReleaseLevelZeroMembers();
        } else if (level == 10) {
            ResetContext();
        }
        services_.hostService = nullptr;
        if (level != 0 && level != 1)
            return S_OK;
        if (ComPtr<IDEUtilitiesImpl> internal = UsedDataElementUtilitiesImpl())
            (void)internal->ClearPathCache();
        RemovePendingDefinitions();
        ComPtr<ICIMRepository> virtualPart;
        if (state_.virtualRepository &&
            SUCCEEDED(state_.virtualRepository->QueryInterface(IVirtualCIMRepositoryIdentity::iid,
                                                                virtualPart.put_void())) &&
            virtualPart)
            (void)virtualPart->DiscardVirtualContent();
        state_.internalMap = nullptr;
        return S_OK;
    });
    return S_OK;
}

void GPUtilities::DeleteRecordsFrom(ULONG first)
{
    BaseArray<MapMemberRecord*>& records = state_.records;
    const int count = records.GetCount();
    const int keep = first < static_cast<ULONG>(count) ? static_cast<int>(first) : count;
    for (int i = keep; i < count; ++i)
        delete records[i];
    if (keep == 0)
        records.RemoveAll();
    else if (keep < count)
        (void)records.Remove(count - keep, keep);
}

void GPUtilities::DropMemoryWorkspaces()
{
    DeleteMemoryWorkspace(memoryWorkspaces_.inMemory.get(), kInMemoryWorkspaceName);
    DeleteMemoryWorkspace(memoryWorkspaces_.arrowTable.get(), kArrowTableWorkspaceName);
    if (facts_.mainThread)
        DeleteMemoryWorkspace(memoryWorkspaces_.memory.get(), kMemoryWorkspaceName);
}

void GPUtilities::ReleaseLevelZeroMembers()
{
    if (facts_.mainThread)
        memoryWorkspaces_.memory = nullptr;
    state_.repositoryPaths.clear();
    state_.threadRepositories.clear();
    state_.unpackedPackages.clear();
    if (ComPtr<IDEUtilitiesImpl> internal = UsedDataElementUtilitiesImpl())
        (void)internal->ResetCaches(0);
    services_.dataElementUtilitiesUsed = false;
    if (services_.hostUI)
        (void)services_.hostUI->ClearMemoryWorkspaces(0);
    memoryWorkspaces_.inMemory = nullptr;
    memoryWorkspaces_.arrowTable = nullptr;
    state_.objectList.ReleaseAndRemoveAll();
    state_.objectListFlag = false;
    // The internal face stays: later calls through it keep reaching the
    // manager they reached before.
    messages_.manager = nullptr;
    for (auto& tool : state_.blockedTools)
        tool = nullptr;
    for (DataLayerTextPair* pair : state_.dataLayerPairs)
        delete pair;
    state_.dataLayerPairs.RemoveAll();
    openedPackage_ = nullptr;
    // The folder workspace kept for default outputs is a cache: it goes too.
    keptFolder_ = {};
    ReleaseDataTypeFactories();
}

void GPUtilities::ResetContext()
{
    if (!options_.contextPath.empty())
        DeleteRecordsFrom(state_.keepCount);
    for (int i = 0; i < UtilitiesState::kContextArrays; ++i)
        if (state_.arrays[i])
            (void)state_.arrays[i]->RemoveAll();
    // The definitions added to the virtual repository leave it with the
    // repository wrapper's removal; until then only the list is emptied.
    if (ComPtr<IArray>& added = state_.arrays[UtilitiesState::kAddedDefinitions])
        (void)added->RemoveAll();
    RemovePendingDefinitions();
}

} // namespace kavo
