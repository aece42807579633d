// The utilities object's construction from the per-user settings and the
// thread's facts, and its destruction.
#include "utilities/core/GPUtilities.h"

#include "com/debugoutput.h"
#include "com/registry.h"
#include "com/sync.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/Repository.h"
#include "oxbase/BString.h"
#include "oxbase/LongArray.h"
#include "oxbase/PropertySet.h"
#include "recordwork/FenwaCore.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPValueResolver.h"
#include "utilities/core/CreateMember.h"
#include "veltraxis/IDEUtilities.h"
#include "veltraxis/IGPCIMRepository.h"
#include "viewfound/RepositorySync.h"

namespace kavo {
namespace {

// The name of the map the utilities object keeps in its own repository.
constexpr const wchar_t* kInternalMapName = L"Internal_Map";
// The output service object and the face the output methods use.
// The host's auxiliary object, made last and released first.
constexpr CLSID CLSID_AuxiliaryObject = MakeGuid("{3FB7EB93-4BD9-45AE-84F8-4F67EE47B1E1}");
constexpr IID IID_AuxiliaryObject = MakeGuid("{B0FDFEB3-E998-4384-881C-7DF9B8AC67D8}");

// Hash tables start with this many buckets and grow past one entry per
// bucket; the object cache starts with 17.
constexpr std::size_t kTableBuckets = 8;
constexpr std::size_t kObjectCacheBuckets = 17;

// A 32-bit registry value of the settings key; false, leaving the default,
// when it is missing or of another type.
bool ReadDword(HKEY key, const wchar_t* name, DWORD& value)
{
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    value = data;
    return true;
}

template <class Table>
void PrepareTable(Table& table, std::size_t buckets)
{
    table.max_load_factor(1.0f);
    table.rehash(buckets);
}

} // namespace

GPUtilities::GPUtilities(IUnknown* outer) : ConnectionPointContainer(outer)
{
    CreateMembers();
    ReadSettings();
    RecordThreadFacts();
    if (state_.virtualRepository)
        (void)state_.virtualRepository->QueryInterface(IGPCIMRepository::iid, state_.repositorySource.put_void());
    state_.currentRepository = state_.virtualRepository;
    ConnectDataElementUtilities();
    BuildInternalMap();
    // A point that cannot be made leaves the list empty; the object works on.
    (void)AddConnectionPoint(IID_GPUtilitiesEvents, kFirstConnectionCookie);
    state_.auxiliary = CreateMember(CLSID_AuxiliaryObject, IID_AuxiliaryObject);
}

void GPUtilities::CreateMembers()
{
    state_.virtualRepository = CreateMember(CLSID_GPCIMRepository, ICIMRepository::iid);
    for (auto& array : state_.arrays)
        array = CreateMember<IArray>(CLSID_ArrayObject);
    state_.outputService = CreateMember(CLSID_GPValueResolver, IGPOutputService::iid);
    state_.propertySet = CreateMember(CLSID_PropertySet, IPropertySet::iid);
    state_.numberList = CreateMember(CLSID_LongArray, ILongArray::iid);
    PrepareTable(state_.objectCache, kObjectCacheBuckets);
    PrepareTable(state_.repositoryPaths, kTableBuckets);
    PrepareTable(state_.threadRepositories, kTableBuckets);
    PrepareTable(state_.recordCache, kTableBuckets);
}

void GPUtilities::ReadSettings()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUtilitiesSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD value = 0;
    if (ReadDword(key, L"DisableGPCaching", value))
        settings_.cachingEnabled = !(value == 1 || value == 3 || value == 4);
    if (ReadDword(key, L"RunGPOnlyInMainThread", value))
        settings_.runOnlyInMainThread = value == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    if (ReadDword(key, L"SkipMapUpdateNonExistsDataPathnames", value))
        settings_.skipMapUpdateOfMissingData = value == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    RegCloseKey(key);
}

void GPUtilities::RecordThreadFacts()
{
    facts_.desktopEdition = FenwaCore::IsRunningInVyn();
    facts_.hostSide = FenwaCore::IsRunningInVyn();
    facts_.mainThreadId = RepositorySync::GetMainThreadId();
    facts_.mainThread = RepositorySync::IsMainThread();
    facts_.documentThread = RepositorySync::IsCIMThread();
    facts_.singleDocumentThread = RepositorySync::GetCIMPoolSize() == 1;
    facts_.revertParsing = false;
    facts_.eventLogEnabled = EventLog::IsEnabled();
}

// A map definition named "Internal_Map", stored in the object's own
// repository under the path the repository gives it; any step that fails
// leaves the internal map null.
void GPUtilities::BuildInternalMap()
{
    auto repository = QueryAs<ICIMRepository>(state_.virtualRepository.get());
    if (!repository)
        return;
    ComPtr<IUnknown> made = CreateMember(CLSID_CIMMapDefinition, ICIMMapDefinition::iid);
    auto definition = QueryAs<ICIMDefinition>(made.get());
    if (!definition)
        return;
    BString name(kInternalMapName);
    ComPtr<IUnknown> added;
    BString path;
    ComPtr<IUnknown> stored;
    if (FAILED(definition->put_Name(name.get())) ||
        FAILED(repository->AddDefinition(definition.get(), name.get(), added.put())) || !added)
        return;
    auto named = QueryAs<ICIMDefinition>(added.get());
    if (!named || FAILED(named->get_URI(path.put())) || path.empty() ||
        FAILED(definition->put_URI(path.get())) ||
        repository->GetDefinition(path.get(), stored.put()) != S_OK)
        return;
    state_.internalMap = std::move(stored);
}

void GPUtilities::ConnectDataElementUtilities()
{
    ComPtr<IDEUtilitiesImpl> internal = DataElementUtilitiesImpl();
    if (internal && settings_.runOnlyInMainThread == VARIANT_TRUE)
        (void)internal->put_RunGPOnlyInMainThread(VARIANT_TRUE);
}

GPUtilities::~GPUtilities()
{
    OutputDebugStringW(L"GPUtilities shutdown\n");
    services_.appHost = nullptr;
    state_.auxiliary = nullptr;
    (void)ClearMemoryWorkspaces(0);
    // Off the main thread the level-0 reset keeps the memory workspace's
    // factory; the workspace goes now.
    if (memoryWorkspaces_.memory) {
        DeleteMemoryWorkspace(memoryWorkspaces_.memory.get(), kMemoryWorkspaceName);
        memoryWorkspaces_.memory = nullptr;
    }
    options_.environmentManager = nullptr;
    DeleteRecordsFrom(0);
    state_.objectList.ReleaseAndRemoveAll();
    for (DataLayerTextPair* pair : state_.dataLayerPairs)
        delete pair;
    state_.dataLayerPairs.RemoveAll();
}

} // namespace kavo
