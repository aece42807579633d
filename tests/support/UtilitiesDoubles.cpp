/*
 * Replaces the two utilities classes with doubles whose answers a test scripts. A
 * ScopedUtilitiesDoubles resets the shared state and registers a singleton factory for each class,
 * so code that creates either class receives a double. A scripted operation usually clears its out
 * parameters, takes a copy of the current hook set, which also counts the call, and runs the
 * matching hook. Hooks, flags and counters live at namespace scope and not in the doubles, so one
 * setting reaches the instances of every thread. The scope must therefore exist before the code
 * under test asks for either class, and two scopes alive at once would overwrite each other's
 * state.
 */
#include "support/UtilitiesDoubles.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "domains/WildcardPattern.h"
#include "elemfound/GPName.h"
#include "elemfound/GPValue.h"
#include "oxbase/BString.h"
#include "server/ClassFactory.h"
#include "server/Unknown.h"
#include "utilities/core/GraphStore.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace kavo::testing {
namespace {

// The option flags are atomic because a double on another thread may read them while the test
// changes them.
std::atomic<bool> g_optionA{false};
std::atomic<bool> g_optionB{false};
// These two count constructions and are never decremented, so they tell how many doubles were
// made, not how many are alive. Only the constructor of ScopedUtilitiesDoubles sets them back to
// zero.
std::atomic<LONG> g_utilities{0};
std::atomic<LONG> g_dataElementUtilities{0};
// Set and cleared by the test's own thread while no double is in use.
ScopedUtilitiesDoubles::UnpackHook g_unpack;
ScopedUtilitiesDoubles::SyncHook g_sync;
ScopedUtilitiesDoubles::ConnectionNameHook g_connectionName;
ScopedUtilitiesDoubles::IsDataHook g_isData;
ScopedUtilitiesDoubles::LayerFileHook g_layerFile;
ScopedUtilitiesDoubles::MakeFromValueHook g_makeFromValue;
// Guards both hook sets and the call counts. The single hooks above are read without it, which is
// why they may change only while no double is in use.
std::mutex g_hooksLock;
DataPathHooks g_hooks;
ProjectHooks g_projectHooks;
// Keyed by the operation string that a method passes to Hooks or Project. Both hook sets share
// this one map, so an operation string has to be unique across the two.
std::map<std::string, LONG> g_calls;
// Kept only as an identity to compare and never dereferenced, so it may outlive the double it
// points to. It is atomic because LastAnsweringDouble reads it without the lock.
std::atomic<const void*> g_lastAnswering{nullptr};

// The hooks, the call counted for the double that answers it.
void Count(const void* answering, const char* operation)
{
    // Both callers already hold g_hooksLock. An operation not seen before starts at zero in the
    // map, so its first call leaves a count of 1.
    ++g_calls[operation];
    g_lastAnswering = answering;
}
// Returns a copy so that the hook runs after the lock is released. The mutex is not recursive, so
// a hook that called another counted operation, or replaced the hooks, would otherwise deadlock.
// The copy also keeps a running hook alive when another thread installs a new set.
DataPathHooks Hooks(const void* answering, const char* operation)
{
    std::lock_guard guard(g_hooksLock);
    // Counting does not depend on a hook being set, so an operation that ends in E_NOTIMPL still
    // shows up in Calls.
    Count(answering, operation);
    return g_hooks;
}
ProjectHooks Project(const void* answering, const char* operation)
{
    std::lock_guard guard(g_hooksLock);
    Count(answering, operation);
    return g_projectHooks;
}

// An empty std::function would throw when invoked, so it is tested first and answered with
// E_NOTIMPL. Callers pass a member of the temporary that Hooks or Project returns. That temporary
// lives until the end of the full expression, so the reference stays valid while the hook runs.
template <class Hook, class... Args>
HRESULT Call(const Hook& hook, Args... args)
{
    return hook ? hook(args...) : E_NOTIMPL;
}

// One object answers for all four interfaces, and operations not overridden here fall to the
// Defaults bases. A new scripted operation needs a hook member in DataPathHooks or ProjectHooks,
// an override that clears its out parameters, and a Call with its own operation string.
class GPUtilitiesDouble final : public Unknown,
                                public IGPUtilities4Defaults,
                                public IGPUtilitiesImplDefaults,
                                public IGPUtilitiesUIDefaults,
                                public IGPGraphUtilitiesDefaults {
    KAVO_INTERFACES(GPUtilitiesDouble, IGPUtilities4, AnswerAs<IGPUtilities2Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities3Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities4Identifier, IGPUtilities4>, IGPUtilitiesImpl, IGPUtilitiesUI,
                    IGPGraphUtilities)

public:
    explicit GPUtilitiesDouble(IUnknown* outer) : Unknown(outer) { ++g_utilities; }

    using IGPUtilitiesImplDefaults::GetFields;
    using IGPUtilitiesImplDefaults::FindField;

    HRESULT get_DataElementOptionA(VARIANT_BOOL* option) override
    {
        RETURN_IF_NULL_OUT(option);
        *option = g_optionA ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_DataElementOptionB(VARIANT_BOOL* option) override
    {
        RETURN_IF_NULL_OUT(option);
        *option = g_optionB ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT UnpackGPValue(IUnknown* value, IGPValue** unpacked) override
    {
        // The hook comes before the null check, so it receives the out pointer just as the caller
        // passed it and is responsible for checking and filling it.
        if (g_unpack)
            return g_unpack(value, unpacked);
        // Without a hook the value is queried for IGPValue, and detach passes that reference to
        // the caller, who has to release it.
        RETURN_IF_NULL_OUT(unpacked);
        *unpacked = QueryAs<IGPValue>(value).detach();
        return S_OK;
    }
    HRESULT SyncDataElement(IDataElement* element, IDEBrowseOptions* options) override
    {
        return g_sync ? g_sync(element, options) : S_OK;
    }
    HRESULT GetServerConnectionName(IUnknown* element, IName** name) override
    {
        if (g_connectionName)
            return g_connectionName(element, name);
        CLEAR_OUT_OR_RETURN(name);
        return S_OK;
    }

    HRESULT MakeDataElement(BSTR path, IGPDataType*, IDEBrowseOptions* options, IDataElement** element) override
    {
        // Clearing first means that a missing hook, or one that fails without writing, leaves the
        // caller with null instead of an old pointer.
        CLEAR_OUT_OR_RETURN(element);
        // The cast only lets the hook write into the caller's slot and converts nothing. The hook
        // must store the object's IDataElement pointer, with a reference for the caller, although
        // its parameter is typed IUnknown. The same holds for the other casted out parameters,
        // each with its own interface.
        return Call(Hooks(this, "MakeDataElement").makeDataElement, path, options,
                    reinterpret_cast<IUnknown**>(element));
    }
    HRESULT MakeOutputDataElement(BSTR path, IGPDataType* type, BSTR, IDataElement** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        return Call(Hooks(this, "MakeOutputDataElement").makeOutputDataElement, path, type,
                    reinterpret_cast<IUnknown**>(element));
    }
    HRESULT GetMapMemberAndDatasetFromPath(BSTR path, IDataset** member, IGPValue** value) override
    {
        // Both outs are required. A call that lacks one returns E_POINTER before Hooks runs, so it
        // is not counted and does not change the last answering double.
        RETURN_HR_IF(E_POINTER, !member || !value);
        *member = nullptr;
        *value = nullptr;
        return Call(Hooks(this, "GetMapMemberAndDatasetFromPath").getMapMemberAndDatasetFromPath, path,
                    reinterpret_cast<IUnknown**>(member), reinterpret_cast<IUnknown**>(value));
    }
    HRESULT AddStandaloneTableEx(BSTR path, IDataset** member, IGPTableView** tableView) override
    {
        RETURN_HR_IF(E_POINTER, !member || !tableView);
        *member = nullptr;
        *tableView = nullptr;
        return Call(Hooks(this, "AddStandaloneTableEx").addStandaloneTableEx, path,
                    reinterpret_cast<IUnknown**>(member), reinterpret_cast<IUnknown**>(tableView));
    }
    HRESULT GetLayerValueDatasetEx(IUnknown* member, ILayerDataSource** displayTable) override
    {
        CLEAR_OUT_OR_RETURN(displayTable);
        return Call(Hooks(this, "GetLayerValueDatasetEx").getLayerValueDatasetEx, member,
                    reinterpret_cast<IUnknown**>(displayTable));
    }
    HRESULT GetMapMemberFromPath(BSTR path, IDataset** member) override
    {
        CLEAR_OUT_OR_RETURN(member);
        return Call(Hooks(this, "GetMapMemberFromPath").getMapMemberFromPath, path,
                    reinterpret_cast<IUnknown**>(member));
    }
    HRESULT MakeDataElementFromValue(BSTR text, IGPDataType* type, LONG, IGPValue** value) override
    {
        CLEAR_OUT_OR_RETURN(value);
        // This hook stands outside the two hook sets, so the call is not counted and Calls answers
        // 0 for it. The LONG argument is not passed on.
        return Call(g_makeFromValue, text, type, value);
    }
    HRESULT GetDatasetOfDataElement(IGPValue* value, IUnknown** dataset) override
    {
        CLEAR_OUT_OR_RETURN(dataset);
        return Call(Hooks(this, "GetDatasetOfDataElement").getDatasetOfDataElement, value, dataset);
    }
    HRESULT GetDatasetOfLayerValue(IUnknown* value, IUnknown** dataset) override
    {
        CLEAR_OUT_OR_RETURN(dataset);
        return Call(Hooks(this, "GetDatasetOfLayerValue").getDatasetOfLayerValue, value, dataset);
    }
    HRESULT FindField(IUnknown* value, BSTR name, IField** field) override
    {
        CLEAR_OUT_OR_RETURN(field);
        return Call(Hooks(this, "FindField").findField, value, name, field);
    }
    HRESULT GetQueryFilterOfLayerEx(IUnknown* value, ITable** table, IQueryFilter** filter) override
    {
        CLEAR_OUT_OR_RETURN(table);
        // The filter is optional, unlike the table. It is set to null when asked for and the hook
        // never sees it, so a caller always gets a table without a filter.
        if (filter)
            *filter = nullptr;
        return Call(Hooks(this, "GetQueryFilterOfLayerEx").getQueryFilterOfLayerEx, value,
                    reinterpret_cast<IUnknown**>(table));
    }
    HRESULT AddStandaloneTable(BSTR path, IDataset** member) override
    {
        CLEAR_OUT_OR_RETURN(member);
        return Call(Hooks(this, "AddStandaloneTable").addStandaloneTable, path, reinterpret_cast<IUnknown**>(member));
    }
    HRESULT GetReportDataSource(IUnknown* value, IUnknown** source) override
    {
        CLEAR_OUT_OR_RETURN(source);
        return Call(Hooks(this, "GetReportDataSource").getReportDataSource, value, source);
    }
    HRESULT QueryMapMemberFromPath(BSTR path, IUnknown*, IGPLayer** member) override
    {
        CLEAR_OUT_OR_RETURN(member);
        return Call(Project(this, "QueryMapMemberFromPath").queryMapMemberFromPath, path,
                    reinterpret_cast<IUnknown**>(member));
    }
    // The graph service keeps charts as the utilities object does.
    HRESULT LoadGraph(VARIANT serialized, IUnknown** graphObject) override
    {
        return LoadGraphObject(serialized, graphObject);
    }
    HRESULT SaveGraph(IUnknown* graphObject, VARIANT* serialized) override
    {
        return SaveGraphObject(graphObject, serialized);
    }
    HRESULT CreateGraphFromFile(BSTR path, IGPGraph** graph) override
    {
        CLEAR_OUT_OR_RETURN(graph);
        return Call(Project(this, "CreateGraphFromFile").createGraphFromFile, path,
                    reinterpret_cast<IUnknown**>(graph));
    }
    HRESULT AddTableViewToDocument(BSTR path, IUnknown*, IGPTableView** tableView) override
    {
        CLEAR_OUT_OR_RETURN(tableView);
        return Call(Project(this, "AddTableViewToDocument").addTableViewToDocument, path,
                    reinterpret_cast<IUnknown**>(tableView));
    }
    HRESULT GetRepository(IUnknown** repository, LONG* index) override
    {
        // The hook supplies only the repository, and the index handed out stays 0.
        RETURN_HR_IF(E_POINTER, !repository || !index);
        *repository = nullptr;
        *index = 0;
        return Call(Project(this, "GetRepository").getRepository, repository);
    }
    HRESULT get_ContextPath(BSTR* path) override
    {
        CLEAR_OUT_OR_RETURN(path);
        return Call(Project(this, "get_ContextPath").getContextPath, path);
    }
    HRESULT ForwardToHostUI40(LONGLONG argument) override
    {
        // The integer argument carries the address of an IUnknown pointer slot. The hook runs only
        // if that address is not null and hostDisplayExtent is set. Otherwise the slot keeps its
        // old content, so the caller must initialise it. The call is counted and answers S_OK
        // either way.
        const auto hooks = Project(this, "ForwardToHostUI40");
        if (auto** envelope = reinterpret_cast<IUnknown**>(argument); envelope && hooks.hostDisplayExtent)
            hooks.hostDisplayExtent(envelope);
        return S_OK;
    }
    HRESULT IsSamePathPrefix(BSTR pattern, BSTR path, VARIANT_BOOL* matches) override
    {
        return AnswerWildcardPattern(pattern, path, matches);
    }
    HRESULT GetFields(IUnknown* value, IFields** fields) override
    {
        // The two GetFields overloads differ only in the type of the value, so a caller's static
        // pointer type picks the hook: IUnknown leads to getFields, IGPValue to getFieldsEx. The
        // out pointer is not cleared here, so the hook has to set it.
        return Call(Hooks(this, "GetFields").getFields, value, fields);
    }
    HRESULT GetFields(IGPValue* value, IFields** fields) override
    {
        // Shares its hook with GetFieldsEx but counts under its own string, so a test can tell
        // which of the two was called. Calls("GetFields") does not include this overload.
        return Call(Hooks(this, "GetFieldsOfImpl").getFieldsEx, value, fields);
    }
    HRESULT GetFieldsEx(IGPValue* value, IFields** fields, IUnknown**) override
    {
        // The last out parameter is neither written nor passed to the hook, so it keeps whatever
        // the caller put there.
        return Call(Hooks(this, "GetFieldsEx").getFieldsEx, value, fields);
    }
    HRESULT GetDisplayTableInfo(IUnknown* value, IFields* fields) override
    {
        // Here fields is an object the caller already owns and the hook fills, not a slot for a
        // new one, so there is nothing to clear.
        return Call(Hooks(this, "GetDisplayTableInfo").getDisplayTableInfo, value, fields);
    }
    HRESULT IsDataValue(IUnknown* object, VARIANT_BOOL* isData) override
    {
        // Preset to false, so a hook that returns without writing also reads as "not data".
        RETURN_IF_NULL_OUT(isData);
        *isData = VARIANT_FALSE;
        return g_isData ? g_isData(object, isData) : S_OK;
    }
    HRESULT GetLayerFileOfValue(IUnknown* value, IUnknown** layerFile) override
    {
        CLEAR_OUT_OR_RETURN(layerFile);
        return g_layerFile ? g_layerFile(value, layerFile) : S_OK;
    }
    HRESULT CreateFeatureClassName(BSTR path, IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return Call(Hooks(this, "CreateFeatureClassName").createFeatureClassName, path,
                    reinterpret_cast<IUnknown**>(name));
    }
    HRESULT OpenDatasetFromDataElement(BSTR path, IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return Call(Hooks(this, "OpenDatasetFromDataElement").openDatasetFromDataElement, path,
                    reinterpret_cast<IUnknown**>(name));
    }
    HRESULT CreateDefaultOutputValue(IUnknown*, BSTR suffix, IGPParameter3*, IGPValue* input, BSTR extension,
                                     LONG maxNameLength, IGPValue** value) override
    {
        CLEAR_OUT_OR_RETURN(value);
        // The hook sees only the suffix, input, extension and length limit. The first object and
        // the parameter are dropped.
        return Call(Hooks(this, "CreateDefaultOutputValue").createDefaultOutputValue, suffix, input, extension,
                    maxNameLength, value);
    }
    HRESULT SetValueOfElement(IUnknown* value, IUnknown* element) override
    {
        return Call(Hooks(this, "SetValueOfElement").setValueOfElement, value, element);
    }
    HRESULT GetReportCIMDef(BSTR name, IUnknown*, IGPReport** report) override
    {
        CLEAR_OUT_OR_RETURN(report);
        return Call(Project(this, "GetReportCIMDef").getReportCIMDef, name, reinterpret_cast<IUnknown**>(report));
    }
    HRESULT GetDataElementFromName(IName* name, IDataElement** element) override
    {
        CLEAR_OUT_OR_RETURN(element);
        return Call(Hooks(this, "GetDataElementFromName").getDataElementFromName, name, element);
    }
    HRESULT AddDataToMap(BSTR connection, BSTR name, BSTR* added) override
    {
        // The text is optional, so a null pointer is accepted and reaches the hook unchanged.
        if (added)
            *added = nullptr;
        return Call(Project(this, "AddDataToMap").addDataToMap, connection, name, added);
    }
    HRESULT GetDataElementFromPath(BSTR path, IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return Call(Hooks(this, "GetDataElementFromPath").getDataElementFromPath, path,
                    reinterpret_cast<IUnknown**>(name));
    }

private:
    // Private, so a double cannot live on the stack or be deleted from outside. It goes through
    // the virtual destructor of its base.
    ~GPUtilitiesDouble() override = default;
};

// Accepts its settings and forgets them: a workspace that was put is not stored, and reading it
// back gives null with S_OK.
class DEUtilitiesDouble final : public Unknown,
                                public IDEUtilitiesDefaults,
                                public IDEUtilitiesImplDefaults {
    KAVO_INTERFACES(DEUtilitiesDouble, IDEUtilities, IDEUtilitiesImpl)

public:
    explicit DEUtilitiesDouble(IUnknown* outer) : Unknown(outer) { ++g_dataElementUtilities; }

    HRESULT put_FallbackWorkspaceB(BSTR) override { return S_OK; }
    HRESULT get_FallbackWorkspaceB(BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        return S_OK;
    }
    HRESULT ClearDatasetCache(LONG) override { return S_OK; }

private:
    ~DEUtilitiesDouble() override = default;
};

void Install(REFCLSID clsid, IClassFactory* made)
{
    // Adopts the reference that came with new and releases it on return. A plain copy would add a
    // second reference and leak the factory.
    auto factory = ComPtr<IClassFactory>::attach(made);
    EXPECT_EQ(S_OK, CoRegisterPlatformClass(clsid, factory.get()));
}

} // namespace

// All state is reset before the factories are registered, so a double made through them cannot see
// the hooks or options of an earlier test.
ScopedUtilitiesDoubles::ScopedUtilitiesDoubles()
{
    g_optionA = false;
    g_optionB = false;
    g_utilities = 0;
    g_dataElementUtilities = 0;
    g_unpack = nullptr;
    g_sync = nullptr;
    g_connectionName = nullptr;
    g_isData = nullptr;
    g_layerFile = nullptr;
    g_makeFromValue = nullptr;
    SetDataPathHooks({});
    SetProjectHooks({});
    Install(CLSID_GPUtilities, new SingletonClassFactory<GPUtilitiesDouble>());
    Install(CLSID_DEUtilities, new SingletonClassFactory<DEUtilitiesDouble>());
}

// Dropping the hooks also frees what their captures hold, so nothing a test captured stays alive
// in these globals. The creation counters are left alone and can still be read until the next
// scope starts.
ScopedUtilitiesDoubles::~ScopedUtilitiesDoubles()
{
    SetDataPathHooks({});
    SetProjectHooks({});
    CoRevokePlatformClass(CLSID_GPUtilities);
    CoRevokePlatformClass(CLSID_DEUtilities);
    g_unpack = nullptr;
    g_sync = nullptr;
    g_connectionName = nullptr;
    g_isData = nullptr;
    g_layerFile = nullptr;
    g_makeFromValue = nullptr;
}

// Passing nullptr to any of these setters brings back the behaviour without a hook.
void ScopedUtilitiesDoubles::OnUnpackGPValue(UnpackHook hook) { g_unpack = std::move(hook); }
void ScopedUtilitiesDoubles::OnSyncDataElement(SyncHook hook) { g_sync = std::move(hook); }
void ScopedUtilitiesDoubles::OnGetServerConnectionName(ConnectionNameHook hook) { g_connectionName = std::move(hook); }
void ScopedUtilitiesDoubles::OnIsDataValue(IsDataHook hook) { g_isData = std::move(hook); }
void ScopedUtilitiesDoubles::OnGetLayerFileOfValue(LayerFileHook hook) { g_layerFile = std::move(hook); }
void ScopedUtilitiesDoubles::OnMakeDataElementFromValue(MakeFromValueHook hook) { g_makeFromValue = std::move(hook); }

void ScopedUtilitiesDoubles::SetDataElementOptions(bool optionA, bool optionB) noexcept
{
    g_optionA = optionA;
    g_optionB = optionB;
}

void ScopedUtilitiesDoubles::SetDataPathHooks(DataPathHooks hooks)
{
    std::lock_guard guard(g_hooksLock);
    g_hooks = std::move(hooks);
    // Setting either hook set clears the counts of both. After two GetRepository calls,
    // SetDataPathHooks makes Calls("GetRepository") answer 0, so read the counts before changing
    // hooks in the middle of a test.
    g_calls.clear();
    g_lastAnswering = nullptr;
}

void ScopedUtilitiesDoubles::SetProjectHooks(ProjectHooks hooks)
{
    std::lock_guard guard(g_hooksLock);
    g_projectHooks = std::move(hooks);
    g_calls.clear();
    g_lastAnswering = nullptr;
}

// Looks up with find, so asking about an operation does not add it to the map. An unknown or
// misspelt operation answers 0, just like one that was not called.
LONG ScopedUtilitiesDoubles::Calls(const std::string& operation)
{
    std::lock_guard guard(g_hooksLock);
    const auto found = g_calls.find(operation);
    return found == g_calls.end() ? 0 : found->second;
}

const void* ScopedUtilitiesDoubles::LastAnsweringDouble() noexcept { return g_lastAnswering; }

// Works through the class objects, so it reaches whichever factory is registered at the time. A
// class that cannot be found, or whose factory has no ISingleton, is skipped without failing the
// test.
void ScopedUtilitiesDoubles::ReleaseThreadInstances()
{
    for (const CLSID* clsid : {&CLSID_GPUtilities, &CLSID_DEUtilities}) {
        ComPtr<ISingleton> singleton;
        if (SUCCEEDED(CoGetClassObject(*clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
            singleton->ReleaseInstance();
    }
}

LONG ScopedUtilitiesDoubles::UtilitiesCreated() noexcept { return g_utilities; }
LONG ScopedUtilitiesDoubles::DataElementUtilitiesCreated() noexcept { return g_dataElementUtilities; }

} // namespace kavo::testing
