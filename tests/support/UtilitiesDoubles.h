// Doubles of the per-thread utilities object and data element utilities
// object, installed for their class identifiers for the life of a test. Like
// the real ones, each thread gets its own instance.
#pragma once

#include "com/unknown.h"
#include "elemfound/Forward.h"

#include <functional>
#include <string>

struct IDEBrowseOptions;
struct IField;
struct IFields;
struct IGPDataType;
struct IGPValue;

namespace kavo::testing {

// What the utilities double answers for the data path operations that a
// test gives behaviour (each unset one answers E_NOTIMPL). Objects are
// handed through IUnknown. IsSamePathPrefix needs no hook: the double
// matches as the data element utilities do.
struct DataPathHooks {
    std::function<HRESULT(BSTR path, IDEBrowseOptions* options, IUnknown** element)> makeDataElement;
    std::function<HRESULT(BSTR path, IUnknown** member)> getMapMemberFromPath;
    std::function<HRESULT(IGPValue* value, IUnknown** dataset)> getDatasetOfDataElement;
    // IGPUtilities4::GetDatasetOfLayerValue: the map's dataset of a layer value.
    std::function<HRESULT(IUnknown* value, IUnknown** dataset)> getDatasetOfLayerValue = {};
    // IGPUtilities4::GetFields; IGPUtilitiesImpl::GetFields and GetFieldsEx;
    // IGPUtilitiesImpl::GetDisplayTableInfo.
    std::function<HRESULT(IUnknown* value, IFields** fields)> getFields = {};
    std::function<HRESULT(IGPValue* value, IFields** fields)> getFieldsEx = {};
    std::function<HRESULT(IUnknown* value, IFields* fields)> getDisplayTableInfo = {};
    // IGPUtilities4::GetDataElementFromPath: the name object of a path.
    std::function<HRESULT(BSTR path, IUnknown** name)> getDataElementFromPath = {};
    // IGPUtilities4::GetDataElementFromName: the element of a name object.
    std::function<HRESULT(IName* name, IDataElement** element)> getDataElementFromName = {};
    // IGPUtilities4::FindField: a value's field of a name.
    std::function<HRESULT(IUnknown* value, BSTR name, IField** field)> findField = {};
    // IGPUtilities4::GetReportDataSource: the data behind a value.
    std::function<HRESULT(IUnknown* value, IUnknown** source)> getReportDataSource = {};
    // IGPUtilities4::GetQueryFilterOfLayerEx: the table behind a value (no
    // filter is handed out); AddStandaloneTable: the standalone table of a
    // name.
    std::function<HRESULT(IUnknown* value, IUnknown** table)> getQueryFilterOfLayerEx = {};
    std::function<HRESULT(BSTR path, IUnknown** member)> addStandaloneTable = {};
    // IGPUtilities4::MakeOutputDataElement: the element of a path.
    std::function<HRESULT(BSTR path, IGPDataType* type, IUnknown** element)> makeOutputDataElement = {};
    // IGPUtilities4::GetMapMemberAndDatasetFromPath and AddStandaloneTableEx:
    // the open map's layer or table of a path or name (either out may stay
    // none).
    std::function<HRESULT(BSTR path, IUnknown** member, IUnknown** value)> getMapMemberAndDatasetFromPath = {};
    std::function<HRESULT(BSTR path, IUnknown** member, IUnknown** tableView)> addStandaloneTableEx = {};
    // IGPUtilitiesImpl::GetLayerValueDatasetEx: a map member's display table.
    std::function<HRESULT(IUnknown* member, IUnknown** displayTable)> getLayerValueDatasetEx = {};
    // IGPUtilities4::CreateFeatureClassName and OpenDatasetFromDataElement:
    // the name object of an output's path.
    std::function<HRESULT(BSTR path, IUnknown** name)> createFeatureClassName = {};
    std::function<HRESULT(BSTR path, IUnknown** name)> openDatasetFromDataElement = {};
    // IGPUtilities4::CreateDefaultOutputValue: an output's default value.
    std::function<HRESULT(BSTR suffix, IGPValue* input, BSTR extension, LONG maxNameLength, IGPValue** value)>
        createDefaultOutputValue = {};
    // IGPUtilities4::SetValueOfElement: a variable's value refreshed from an
    // element.
    std::function<HRESULT(IUnknown* value, IUnknown* element)> setValueOfElement = {};
};

// What the utilities double answers about the project, its maps and the
// host (each unset one answers E_NOTIMPL, the host call hands out nothing).
struct ProjectHooks {
    std::function<HRESULT(BSTR path, IUnknown** member)> queryMapMemberFromPath;
    // GetRepository's repository and get_ContextPath's path.
    std::function<HRESULT(IUnknown** repository)> getRepository;
    std::function<HRESULT(BSTR* path)> getContextPath;
    // The host's display extent, as ForwardToHostUI40 hands it out.
    std::function<void(IUnknown** envelope)> hostDisplayExtent;
    // The table view of the document's standalone table of a name or path.
    std::function<HRESULT(BSTR path, IUnknown** tableView)> addTableViewToDocument = {};
    // IGPGraphUtilities::CreateGraphFromFile: the graph value of a text.
    std::function<HRESULT(BSTR path, IUnknown** graph)> createGraphFromFile = {};
    // IGPUtilitiesImpl::GetReportCIMDef: the project's report of a name.
    std::function<HRESULT(BSTR name, IUnknown** report)> getReportCIMDef = {};
    // IGPUtilitiesImpl::AddDataToMap: a data connection's text added to the
    // open map (the out text may be null).
    std::function<HRESULT(BSTR connection, BSTR name, BSTR* added)> addDataToMap = {};
};

class ScopedUtilitiesDoubles {
public:
    ScopedUtilitiesDoubles();
    ~ScopedUtilitiesDoubles();
    ScopedUtilitiesDoubles(const ScopedUtilitiesDoubles&) = delete;
    ScopedUtilitiesDoubles& operator=(const ScopedUtilitiesDoubles&) = delete;

    // What get_DataElementOptionA and get_DataElementOptionB answer, on
    // every thread.
    static void SetDataElementOptions(bool optionA, bool optionB) noexcept;
    // What the utilities double's operations do, for the life of the
    // doubles (on every thread). Without a hook, UnpackGPValue answers the
    // value itself as IGPValue, SyncDataElement does nothing and
    // GetServerConnectionName gives no name, IsDataValue answers false and
    // GetLayerFileOfValue gives no layer file; each answers S_OK.
    using UnpackHook = std::function<HRESULT(IUnknown* value, IGPValue** unpacked)>;
    using SyncHook = std::function<HRESULT(IDataElement* element, IDEBrowseOptions* options)>;
    using ConnectionNameHook = std::function<HRESULT(IUnknown* element, IName** name)>;
    using IsDataHook = std::function<HRESULT(IUnknown* object, VARIANT_BOOL* isData)>;
    using LayerFileHook = std::function<HRESULT(IUnknown* value, IUnknown** layerFile)>;
    static void OnUnpackGPValue(UnpackHook hook);
    static void OnSyncDataElement(SyncHook hook);
    static void OnGetServerConnectionName(ConnectionNameHook hook);
    static void OnIsDataValue(IsDataHook hook);
    static void OnGetLayerFileOfValue(LayerFileHook hook);
    // MakeDataElementFromValue answers E_NOTIMPL without a hook.
    using MakeFromValueHook = std::function<HRESULT(BSTR text, IGPDataType* type, IGPValue** value)>;
    static void OnMakeDataElementFromValue(MakeFromValueHook hook);
    // The data path behaviour, on every thread, until the doubles go.
    static void SetDataPathHooks(DataPathHooks hooks);
    static void SetProjectHooks(ProjectHooks hooks);
    // How many objects of each double have been made since installation.
    static LONG UtilitiesCreated() noexcept;
    static LONG DataElementUtilitiesCreated() noexcept;
    // How many times a data path or project operation was called since the
    // hooks were last set ("MakeDataElement", "GetRepository", ... by its slot name), and
    // which thread's double answered the last call.
    static LONG Calls(const std::string& operation);
    static const void* LastAnsweringDouble() noexcept;
    // Lets the calling thread's doubles go (a thread the test started calls
    // it before it ends).
    static void ReleaseThreadInstances();
};

} // namespace kavo::testing
