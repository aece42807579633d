/*
 * Answers calls from scripted data instead of doing the work the function names suggest. A call is
 * recorded under a text name with its rendered arguments, and where a result is needed an answer
 * is looked up by the same text, so the two texts in a function must stay identical. Shared
 * helpers turn an answer into a list, a status with an object, or a filled conversion result.
 * Without an answer, the functions returning a status through those helpers give E_NOTIMPL, and
 * the lists are empty.
 */
#include "viewfound/StaticFunctions.h"

using PrintServiceUtil::ConvertWebMapResult;

#define VELTRAXIS_STATIC_LIBS_FOLDER_viewfound VELTRAXIS_DEFINE_STAND_IN
#include "com/StaticLibsSelect.h"

namespace {

// The list scripted for the function: its object, if any.
std::vector<ComPtr<IUnknown>> ScriptedList(const wchar_t* function)
{
    // Has at most one element. A missing answer and an answer without an object both leave it
    // empty, so the loops over it simply do nothing.
    std::vector<ComPtr<IUnknown>> list;
    if (const platform::StandInAnswer* answer = platform::FindStandInAnswer(function); answer && answer->object)
        list.push_back(answer->object);
    return list;
}

// Treats results as in and out: on entry *results must be null or a reference the caller owns. It
// stays as it was when there is no answer or the answer has no object.
HRESULT ScriptedStatus(const wchar_t* function, IUnknown** results)
{
    const platform::StandInAnswer* answer = platform::FindStandInAnswer(function);
    if (!answer)
        return E_NOTIMPL;
    if (results && answer->object) {
        // Takes over the caller's old reference without adding one, and releases it at the end of
        // the block. The new object is copied out before that, so the swap also holds when both
        // are the same object.
        ComPtr<IUnknown> replaced = ComPtr<IUnknown>::attach(*results);
        *results = nullptr;
        answer->object.copy_to(results);
    }
    // The answer's value is the status itself, so a failure code can come back together with a new
    // object.
    return static_cast<HRESULT>(answer->value);
}

} // namespace

using platform::standin::Render;

// Records the arguments and does nothing else with them; Analyze and Convert depend on their
// scripted answers, not on what was passed here.
CMSDCreator::CMSDCreator(IUnknown* mapDocument, ISVCManifest* manifest, LONG antiAliasing, LONG textAntiAliasing,
                         IUnknown* converterOptions, bool first, bool second)
{
    platform::RecordStandInCall(L"CMSDCreator::CMSDCreator",
                                {Render(mapDocument), Render(manifest), Render(antiAliasing), Render(textAntiAliasing),
                                 Render(converterOptions), Render(first), Render(second)});
}

CMSDCreator::~CMSDCreator() { platform::RecordStandInCall(L"CMSDCreator::~CMSDCreator", {}); }

void CMSDCreator::SetRudServerConnectionName(IUnknown* connectionName)
{
    platform::RecordStandInCall(L"CMSDCreator::SetRudServerConnectionName", {Render(connectionName)});
}

HRESULT CMSDCreator::Analyze(IUnknown** results)
{
    // Recorded before ScriptedStatus runs, because that call may release and replace the object
    // being rendered.
    platform::RecordStandInCall(L"CMSDCreator::Analyze", {Render(results ? *results : nullptr)});
    return ScriptedStatus(L"CMSDCreator::Analyze", results);
}

HRESULT CMSDCreator::Convert(IUnknown** results)
{
    platform::RecordStandInCall(L"CMSDCreator::Convert", {Render(results ? *results : nullptr)});
    return ScriptedStatus(L"CMSDCreator::Convert", results);
}

namespace PrintServiceUtil {
namespace {

// Fills the result according to the scripted status. With value 0 and a text, the caller gets the
// message, status 0, 300 dpi and 800 by 600; with E_FAIL and a text, it gets the message alone and
// the other fields keep their values.
HRESULT Scripted(const wchar_t* function, ConvertWebMapResult* result)
{
    const platform::StandInAnswer* answer = platform::FindStandInAnswer(function);
    if (!answer)
        return E_NOTIMPL;
    const auto hr = static_cast<HRESULT>(answer->value);
    if (result) {
        // An empty text leaves message as the caller had it. Otherwise message is a new BSTR,
        // which overwrites the old pointer without freeing it and has to be released with
        // SysFreeString.
        if (!answer->text.empty())
            result->message = SysAllocStringLen(answer->text.data(), static_cast<UINT>(answer->text.size()));
        if (SUCCEEDED(hr)) {
            result->status = 0;
            result->dpi = 300.0;
            result->width = 800;
            result->height = 600;
        }
    }
    return hr;
}

} // namespace

HRESULT ConvertWebMapToTerrixProject(const wchar_t* webMap, const wchar_t* templatePath, const wchar_t* projectPath,
                                     const wchar_t* format, const wchar_t* options, ConvertWebMapResult* result)
{
    platform::RecordStandInCall(L"PrintServiceUtil::ConvertWebMapToTerrixProject",
                                {Render(webMap), Render(templatePath), Render(projectPath), Render(format),
                                 Render(options), Render(result)});
    return Scripted(L"PrintServiceUtil::ConvertWebMapToTerrixProject", result);
}

// The script can fill result, but path is merely recorded: *path keeps whatever the caller put
// there, even on success.
HRESULT DownloadPortalItemIfNecessary(const wchar_t* item, wchar_t** path, ConvertWebMapResult* result)
{
    platform::RecordStandInCall(L"PrintServiceUtil::DownloadPortalItemIfNecessary",
                                {Render(item), Render(path), Render(result)});
    return Scripted(L"PrintServiceUtil::DownloadPortalItemIfNecessary", result);
}

} // namespace PrintServiceUtil

namespace PublishingUtils {

// These are constant objects whose template argument gives the call signature. A const object at
// namespace scope has internal linkage unless an earlier declaration says extern, so use from
// other files depends on such a declaration.
const ::platform::StandIn<HRESULT(ISVCManifest*, IUnknown*)> SetDefaultMapCacheScales{
    L"PublishingUtils::SetDefaultMapCacheScales"};
const ::platform::StandIn<HRESULT(IUnknown*, IEnvelope*, LONG, bool, IUnknown**)> GetDefaultInitialCache{
    L"PublishingUtils::GetDefaultInitialCache"};
const ::platform::StandIn<HRESULT(ISVCManifest*)> SyncInitialCacheScalesWithMinMaxFromConfig{
    L"PublishingUtils::SyncInitialCacheScalesWithMinMaxFromConfig"};
const ::platform::StandIn<HRESULT(ISVCManifest*, IEnvelope*, IEnvelope*, LONG)> UpdateCacheEstimates{
    L"PublishingUtils::UpdateCacheEstimates"};

} // namespace PublishingUtils

namespace LayerUtil {

std::vector<ComPtr<IUnknown>> Flatten(IArrayOfCIMSubLayerBase* sublayers)
{
    // The parameter type is part of the text so that the two overloads can be scripted separately.
    platform::RecordStandInCall(L"LayerUtil::Flatten(IArrayOfCIMSubLayerBase*)", {Render(sublayers)});
    return ScriptedList(L"LayerUtil::Flatten(IArrayOfCIMSubLayerBase*)");
}

std::vector<ComPtr<IUnknown>> Flatten(IMELayer* layer)
{
    platform::RecordStandInCall(L"LayerUtil::Flatten(IMELayer*)", {Render(layer)});
    return ScriptedList(L"LayerUtil::Flatten(IMELayer*)");
}

// Calls back synchronously, at most once, with the scripted object. The pointer is borrowed from a
// list that lives until the loop ends, so a callback that keeps it must add its own reference.
void ForEachStandaloneTable(ICIMStandaloneTableContainer* container, StaticLibsTableCallback callback, void* argument)
{
    platform::RecordStandInCall(L"LayerUtil::ForEachStandaloneTable(ICIMStandaloneTableContainer*)",
                                {Render(container), Render(reinterpret_cast<void*>(callback)), Render(argument)});
    for (const ComPtr<IUnknown>& table : ScriptedList(L"LayerUtil::ForEachStandaloneTable(ICIMStandaloneTableContainer*)"))
        callback(table.get(), argument);
}

void ForEachStandaloneTable(IMEStandaloneTableContainer* container, StaticLibsTableCallback callback, void* argument)
{
    platform::RecordStandInCall(L"LayerUtil::ForEachStandaloneTable(IMEStandaloneTableContainer*)",
                                {Render(container), Render(reinterpret_cast<void*>(callback)), Render(argument)});
    for (const ComPtr<IUnknown>& table : ScriptedList(L"LayerUtil::ForEachStandaloneTable(IMEStandaloneTableContainer*)"))
        callback(table.get(), argument);
}

} // namespace LayerUtil

namespace Tavrin {

StaticLibsDatasetAndTable GetReportDataSourceInfo(ICIMRepository* repository, ICIMReportDataSource* source)
{
    platform::RecordStandInCall(L"Tavrin::GetReportDataSourceInfo", {Render(repository), Render(source)});
    const platform::StandInAnswer* answer = platform::FindStandInAnswer(L"Tavrin::GetReportDataSourceInfo");
    if (!answer)
        return {};
    // The value acts as a flag for the second member: with 1 both members hold the same object,
    // with 0 the second is null.
    return {answer->object, answer->value ? answer->object : ComPtr<IUnknown>()};
}

} // namespace Tavrin

JSONDeserializerPlotwerk::JSONDeserializerPlotwerk(const wchar_t* context)
{
    platform::RecordStandInCall(L"JSONDeserializerPlotwerk::JSONDeserializerPlotwerk", {Render(context)});
}

IUnknown* JSONDeserializerPlotwerk::CreateCIMObjectFromJSON(IJSONObject* json)
{
    platform::RecordStandInCall(L"JSONDeserializerPlotwerk::CreateCIMObjectFromJSON", {Render(json)});
    // The looked-up answer is passed on without a null check, so Result has to handle a function
    // that has no script.
    return platform::standin::Result<IUnknown*>(
        platform::FindStandInAnswer(L"JSONDeserializerPlotwerk::CreateCIMObjectFromJSON"));
}
