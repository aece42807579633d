/*
 * Makes static functions of several libraries callable as COM methods that answer with an HRESULT.
 * Most methods are generated from the row table: the form named in a row picks the facade template
 * that turns the function's result into a status and outs. The methods written by hand below the
 * table need more than one call, an interface conversion, or special care with ownership. They
 * typically query the plain IUnknown arguments for the needed interface, call the library on
 * locals and then fill the outs. The object keeps one piece of state here, the on-demand helper,
 * which is created at its first use.
 */
#include "utilities/core/GPStaticLibsWrapper.h"

#include "cloudlink/StaticFunctions.h"
#include "com/variant.h"
#include "docmodel/CIMFaces.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/DataConnection.h"
#include "echowork/StaticFunctions.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "gridfound/StaticFunctions.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StaticFunctions.h"
#include "recordwork/StaticFunctions.h"
#include "storefound/StaticFunctions.h"
#include "tierwork/StaticFunctions.h"
#include "toolrunner/StaticFunctions.h"
#include "utilities/core/StaticLibsForms.h"
#include "viewfound/StaticFunctions.h"

#include <string>
#include <tuple>
#include <utility>

namespace kavo {

using namespace facade;

// The rows whose form is a facade form: one call of the form over the
// library function and the row's arguments. Reserved rows answer
// E_NOTIMPL; the rows told by hand (Algo) follow below.
#define VELTRAXIS_FACADE_FUNCTION(ns, function)                                                    \
    [](auto&&... handed) -> decltype(auto) { return ns::function(std::forward<decltype(handed)>(handed)...); }
// A row with method M, function N::f, form Pass and arguments (a, b) becomes a method M that
// returns facade::Pass(lambda calling N::f, std::make_tuple(a, b)) inside Boundary. The declared
// and arguments columns bring their own parentheses, which lets their commas pass through the
// macro as one argument. The generic lambda leaves overloads and default arguments to be resolved
// at the call, which a function pointer could not do. make_tuple stores copies, so a value the
// library has to write must be handed over as a pointer or through std::ref.
#define VELTRAXIS_FACADE_BODY(method, ns, function, form, declared, arguments)                     \
    HRESULT GPStaticLibsWrapper::method declared                                                   \
    {                                                                                              \
        return Boundary([&] { return facade::form(VELTRAXIS_FACADE_FUNCTION(ns, function), std::make_tuple arguments); }); \
    }
// Expands to nothing, because a generated body would clash with the hand-written definition of the
// same method.
#define VELTRAXIS_FACADE_BODY_Algo(...)
// The body mentions neither ns nor function, so a reserved row compiles even if the function it
// names is not declared.
#define VELTRAXIS_FACADE_BODY_Reserved(method, ns, function, form, declared, arguments)            \
    HRESULT GPStaticLibsWrapper::method declared { return E_NOTIMPL; }
// One alias per form, since the row macro pastes the form's name onto VELTRAXIS_FACADE_BODY_. A
// new form needs an alias here and a template of the same name in facade; without the alias its
// rows do not compile.
#define VELTRAXIS_FACADE_BODY_Pass VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_Void VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_YesNo VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_AnswerStatus VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ExactlyOne VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_NonzeroOk VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_TrueOrFail VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_AnySuccessOk VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ValidFlag VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_FlagOut VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ValueOut VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_TextOut VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_TextOutIfAny VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_TextOutOnTrue VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_PassFlagOut VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ObjectOut VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ObjectOutKept VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ObjectOutDataConnection VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ObjectResult VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_ObjectResultReleasing VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_Handover VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_HandoverOrFail VELTRAXIS_FACADE_BODY
#define VELTRAXIS_FACADE_BODY_HandoverAlways VELTRAXIS_FACADE_BODY
// Picks the body by token pasting: form TextOut gives VELTRAXIS_FACADE_BODY_TextOut, which is
// VELTRAXIS_FACADE_BODY again and calls facade::TextOut. The folder, stand, result and parameters
// columns are not used here.
#define VELTRAXIS_FACADE_ROW(method, folder, stand, ns, function, result, parameters, form, declared, arguments) \
    VELTRAXIS_FACADE_BODY_##form(method, ns, function, form, declared, arguments)

// Expands the whole table into method definitions, so it has to stand at namespace scope, after
// the form macros.
VELTRAXIS_STATIC_LIBS_ROWS(VELTRAXIS_FACADE_ROW)

namespace {

// VARIANT_TRUE is -1, not 1, so a bool has to be mapped and not just converted. A null out means
// the caller does not want the flag.
void FlagTo(VARIANT_BOOL* out, bool flag)
{
    if (out)
        *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

// A null out is skipped with S_OK, which makes the text optional for the caller.
HRESULT TextTo(BSTR* out, std::wstring_view text) { return out ? String(text).CopyTo(out) : S_OK; }

// The five connection texts and the flag the library fills, each handed
// to its out when the out is given; the library's status is not read.
template <class Source, class Function>
HRESULT ConnectionInfo(const Function& function, Source* source, BSTR* first, BSTR* second, BSTR* third, BSTR* fourth,
                       BSTR* fifth, VARIANT_BOOL* flag)
{
    String texts[5];
    // The library gets the address of this local only when the caller asked for the flag; it takes
    // a C++ bool, which differs in size from VARIANT_BOOL.
    bool local = false;
    (void)function(source, texts[0], texts[1], texts[2], texts[3], texts[4], flag ? &local : nullptr);
    // The outs are filled in order and a failed copy returns at once: the outs before it are then
    // already set, and the later ones and the flag keep what they held.
    BSTR* outs[] = {first, second, third, fourth, fifth};
    for (int i = 0; i < 5; ++i)
        if (outs[i])
            RETURN_IF_FAILED(texts[i].CopyTo(outs[i]));
    FlagTo(flag, local);
    return S_OK;
}

// The print service's facts into the caller's record: all of them after a
// success, the message also after E_INVALIDARG, nothing after any other
// failure. The caller's earlier message is freed when it is replaced.
HRESULT DeliverWebMapResult(HRESULT hr, PrintServiceUtil::ConvertWebMapResult& local, StaticLibsWebMapResult* result)
{
    // On any failure the four numbers in the caller's record keep their earlier values.
    if (SUCCEEDED(hr)) {
        result->width = local.width;
        result->height = local.height;
        result->dpi = local.dpi;
        result->status = local.status;
    }
    // The old message is freed here, so on entry the caller's field must be null or a valid BSTR,
    // not uninitialised memory. The record receives its own copy of the new text.
    if (SUCCEEDED(hr) || hr == E_INVALIDARG) {
        SysFreeString(result->message);
        result->message = local.message ? SysAllocString(local.message) : nullptr;
    }
    // The local record's message belongs to this function and is freed on each path, also when it
    // was not delivered.
    SysFreeString(local.message);
    return hr;
}

// Asked is the interface the given object is queried for, and thereby picks the LayerUtil::Flatten
// overload that does the work.
template <class Asked>
HRESULT FlattenInto(IUnknown* given, IArray* flattened)
{
    RETURN_IF_NULL_OUT(flattened);
    const auto asked = QueryAs<Asked>(given);
    // Elements are appended to what the caller's array already holds. If one Add fails, those
    // added before it stay in the array.
    for (const ComPtr<IUnknown>& element : LayerUtil::Flatten(asked.get()))
        RETURN_IF_FAILED(flattened->Add(element.get()));
    return S_OK;
}

} // namespace

// Does the work of both CMSDCreator methods; convert puts a Convert step before the Analyze step.
HRESULT GPStaticLibsWrapper::RunCreator(IUnknown* mapDocument, IUnknown* manifest, IUnknown* connectionName,
                                        IUnknown** results, bool convert)
{
    CLEAR_OUT_OR_RETURN(results);
    const auto asked = QueryAs<ISVCManifest>(manifest);
    RETURN_HR_IF(E_POINTER, !asked);
    // Analyze after Convert receives what Convert left in the variable.
    IUnknown* made = nullptr;
    // Starts as a success so that Analyze also runs when no Convert came before it.
    HRESULT hr = S_OK;
    {
        // The inner block destroys the creator before the array is handed to the caller.
        CMSDCreator creator(mapDocument, asked.get(), 0, 2, nullptr, false, false);
        if (connectionName)
            creator.SetRudServerConnectionName(connectionName);
        if (convert)
            hr = creator.Convert(&made);
        // A failed Convert skips Analyze, and its status is what the caller gets.
        if (SUCCEEDED(hr))
            hr = creator.Analyze(&made);
    }
    // Takes over the reference whatever the status was, so an array left behind by a failed step
    // is released too.
    const auto array = ComPtr<IUnknown>::attach(made);
    // A success without an array keeps its success status while the out stays cleared, so callers
    // must test the out as well.
    if (FAILED(hr) || !array)
        return hr;
    // The caller gets a reference of its own, and array drops the one it holds on return.
    return QueryTo<IUnknown>(array.get(), results);
}

HRESULT GPStaticLibsWrapper::CMSDCreator_Analyze(IUnknown* mapDocument, IUnknown* manifest, IUnknown* connectionName,
                                                 IUnknown** results)
{
    return Boundary([&] { return RunCreator(mapDocument, manifest, connectionName, results, false); });
}

HRESULT GPStaticLibsWrapper::CMSDCreator_Convert(IUnknown* mapDocument, IUnknown* manifest, IUnknown* connectionName,
                                                 IUnknown** results)
{
    return Boundary([&] { return RunCreator(mapDocument, manifest, connectionName, results, true); });
}

// Only a missing manifest or a missing default cache makes this fail; the statuses of the other
// steps are dropped. The order matters, because the later steps work on what the earlier ones put
// into the manifest.
HRESULT GPStaticLibsWrapper::PublishingUtils_ApplyDefaultCacheSettings(IUnknown* manifest, IUnknown* map,
                                                                       IUnknown* tileCacheInfo, IEnvelope* extent)
{
    return Boundary([&]() -> HRESULT {
        const auto asked = QueryAs<ISVCManifest>(manifest);
        RETURN_HR_IF(E_POINTER, !asked);
        (void)PublishingUtils::SetDefaultMapCacheScales(asked.get(), map);
        ComPtr<IUnknown> initialCache;
        // A failure here returns after the default scales were requested, so the manifest may
        // already have changed.
        RETURN_IF_FAILED(PublishingUtils::GetDefaultInitialCache(tileCacheInfo, extent, -1, false, initialCache.put()));
        // The cache must be in the manifest before the scale sync, which receives nothing but the
        // manifest.
        RETURN_HR_IF(E_FAIL, !initialCache);
        (void)asked->putref_InitialCache(initialCache.get());
        (void)PublishingUtils::SyncInitialCacheScalesWithMinMaxFromConfig(asked.get());
        (void)PublishingUtils::UpdateCacheEstimates(asked.get(), extent, extent, 0);
        return S_OK;
    });
}

HRESULT GPStaticLibsWrapper::Tavrin_GetPortalItemMetadata(IUnknown* admin, IUnknown* item, VARIANT_BOOL flag,
                                                          BSTR* first, BSTR* second)
{
    return Boundary([&]() -> HRESULT {
        // The second text is not checked here and goes to the library as it came.
        RETURN_HR_IF(E_INVALIDARG, !admin || !item || !first);
        const auto access = QueryAs<IItemInfoValueAccess>(item);
        RETURN_HR_IF(E_INVALIDARG, !access);
        // The library works on a plain record, not on the COM item, so the item's values are
        // copied out first. A failed copy is reported as E_FAIL whatever its own status.
        CItemInfoValue record;
        RETURN_HR_IF(E_FAIL, FAILED(access->CopyToRecord(&record)));
        const auto asked = QueryAs<IYatServerObjectAdmin>(admin);
        // Only VARIANT_TRUE itself, -1, counts as set; a caller that passes 1 gets false.
        return Tavrin::GetPortalItemMetadata(asked.get(), &record, flag == VARIANT_TRUE, first, second);
    });
}

HRESULT GPStaticLibsWrapper::Tavrin_JSON2ItemInfoValue(IJSONObject* json, BSTR text, IUnknown** item)
{
    return Boundary([&]() -> HRESULT {
        RETURN_HR_IF(E_INVALIDARG, !json || !item);
        *item = nullptr;
        // The JSON is read into a local record first, so text that cannot be read returns the
        // library's status before any item is created.
        CItemInfoValue record;
        RETURN_IF_FAILED(Tavrin::JSON2ItemInfoValue(json, text, &record));
        ComPtr<IUnknown> made;
        if (FAILED(OxCreateInstance(CLSID_ItemInfo, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
            return E_FAIL;
        // Two interfaces of the same new object: access fills it from the record, and handed is
        // the one given to the caller.
        const auto handed = QueryAs<IItemInfo>(made.get());
        const auto access = QueryAs<IItemInfoValueAccess>(made.get());
        RETURN_HR_IF(E_FAIL, !handed || !access);
        // The out is set only after the item is filled, so a failure leaves it null. The AddRef
        // that follows is needed because handed releases its own reference at the end of the
        // scope.
        RETURN_IF_FAILED(access->SetFromRecord(&record));
        *item = handed.get();
        (*item)->AddRef();
        return S_OK;
    });
}

HRESULT GPStaticLibsWrapper::Tavrin_GetPropertyValue(IUnknown* item, BSTR name, BSTR* value)
{
    return Boundary([&]() -> HRESULT {
        RETURN_HR_IF(E_INVALIDARG, !item || !value);
        *value = nullptr;
        const auto access = QueryAs<IItemInfoValueAccess>(item);
        RETURN_HR_IF(E_INVALIDARG, !access);
        // Unlike in Tavrin_GetPortalItemMetadata, the status of the copy is not read, so the
        // lookup runs on whatever the record then holds.
        CItemInfoValue record;
        (void)access->CopyToRecord(&record);
        return Tavrin::GetPropertyValue(&record, name, value);
    });
}

// The three factory methods here work alike: the pointer the toolrunner function returns goes to
// the caller with no further AddRef, and a null one is reported as E_OUTOFMEMORY.
HRESULT GPStaticLibsWrapper::CreateGpDescribeData(IUnknown* object, IGpDescribeData** described)
{
    RETURN_IF_NULL_OUT(described);
    *described = toolrunner::NewGpDescribeData(object);
    return *described ? S_OK : E_OUTOFMEMORY;
}

HRESULT GPStaticLibsWrapper::CreateGpEnumList(IEnumBSTR* texts, IGpEnumList** list)
{
    RETURN_IF_NULL_OUT(list);
    *list = toolrunner::NewGpEnumList(texts);
    return *list ? S_OK : E_OUTOFMEMORY;
}

HRESULT GPStaticLibsWrapper::CreateGpEnumObject(IGpEnumObject** list)
{
    RETURN_IF_NULL_OUT(list);
    *list = toolrunner::NewGpEnumObject();
    return *list ? S_OK : E_OUTOFMEMORY;
}

// Differs from the Ex variant only in its source, a workspace here and a property set there; the
// template deduces that type from the argument.
HRESULT GPStaticLibsWrapper::GeoprocessingUtil_GetWorkspaceConnectionInfo(IUnknown* workspace, BSTR* first,
                                                                          BSTR* second, BSTR* third, BSTR* fourth,
                                                                          BSTR* fifth, VARIANT_BOOL* flag)
{
    return Boundary([&] {
        return ConnectionInfo(GeoprocessingUtil::GetWorkspaceConnectionInfo, workspace, first, second, third, fourth,
                              fifth, flag);
    });
}

HRESULT GPStaticLibsWrapper::GeoprocessingUtil_GetWorkspaceConnectionInfoEx(IPropertySet* properties, BSTR* first,
                                                                            BSTR* second, BSTR* third, BSTR* fourth,
                                                                            BSTR* fifth, VARIANT_BOOL* flag)
{
    return Boundary([&] {
        return ConnectionInfo(GeoprocessingUtil::GetWorkspaceConnectionInfoEx, properties, first, second, third,
                              fourth, fifth, flag);
    });
}

HRESULT GPStaticLibsWrapper::KAVOSxS_GetCurrentInstallation(BSTR* name, BSTR* version, BSTR* folder)
{
    // This platform always knows its installation: its name, its version
    // and the folder it was installed to.
    return Boundary([&]() -> HRESULT {
        // Kept in a local so that its texts outlive the views TextTo takes of them.
        const KAVOSxS::Installation installation = KAVOSxS::GetCurrentInstallation();
        RETURN_IF_FAILED(TextTo(name, installation.name));
        RETURN_IF_FAILED(TextTo(version, installation.version));
        // What the call returns lives until the end of the full expression, long enough for TextTo
        // to copy it.
        RETURN_IF_FAILED(TextTo(folder, KAVOSxS::GetCurrentInstallDir()));
        return S_OK;
    });
}

HRESULT GPStaticLibsWrapper::KAVOSxS_GetSPBuildInformation(int* servicePack, int* build, BSTR* text)
{
    return Boundary([&]() -> HRESULT {
        std::wstring filled;
        // The two number pointers go straight to the library, while the text is collected in a
        // local and copied out even when there was no answer.
        const bool answered = KAVOSxS::GetSPBuildInformation(servicePack, build, &filled);
        RETURN_IF_FAILED(TextTo(text, filled));
        // S_FALSE is a success code, so a caller that tests only SUCCEEDED cannot tell a missing
        // answer from a given one.
        return answered ? S_OK : S_FALSE;
    });
}

HRESULT GPStaticLibsWrapper::KAVOSxS_GetCurrentInstallResourcesDir(BSTR* folder)
{
    return Boundary([&] { return TextTo(folder, KAVOSxS::GetCurrentInstallResourcesDir()); });
}

HRESULT GPStaticLibsWrapper::RunCallback(BYTE* callback, BYTE* context, bool everyThread)
{
    // A null function would be called on a document-model thread.
    RETURN_HR_IF(E_POINTER, !callback);
    using Callback = HRESULT (*)(BYTE*);
    // The bytes are taken as the address of a function that receives one BYTE pointer and returns
    // an HRESULT; a callback of any other signature is undefined behaviour.
    const auto function = reinterpret_cast<Callback>(callback);
    // Both pointers are captured by value, so the item does not refer to this stack frame. The
    // same context goes to each run of the callback, so it must stay valid for all of them, and
    // under ExecuteAll the runs share it.
    RepositorySync::WorkItem item = [function, context]() -> HRESULT { return function(context); };
    return everyThread ? RepositorySync::InternalExecuteAll(item, true) : RepositorySync::InternalExecuteMain(item, true);
}

HRESULT GPStaticLibsWrapper::RepositorySync_ExecuteAll(BYTE* callback, BYTE* context)
{
    return Boundary([&] { return RunCallback(callback, context, true); });
}

HRESULT GPStaticLibsWrapper::RepositorySync_ExecuteMain(BYTE* callback, BYTE* context)
{
    return Boundary([&] { return RunCallback(callback, context, false); });
}

// The array must come from the caller, since the flattened sublayers are added to it and no new
// array is handed out.
HRESULT GPStaticLibsWrapper::LayerUtil_FlattenCIMSubLayers(IUnknown* sublayers, IArray* flattened)
{
    return Boundary([&] { return FlattenInto<IArrayOfCIMSubLayerBase>(sublayers, flattened); });
}

HRESULT GPStaticLibsWrapper::LayerUtil_FlattenMELayers(IUnknown* layer, IArray* flattened)
{
    return Boundary([&] { return FlattenInto<IMELayer>(layer, flattened); });
}

HRESULT GPStaticLibsWrapper::GPFunctionBase_GetAOI(IUnknown* environments, ISpatialReference* spatialReference,
                                                   IEnvelope** extent)
{
    return Boundary([&]() -> HRESULT {
        CLEAR_OUT_OR_RETURN(extent);
        // GetAOI returns a reference that is now owned here; QueryTo gives the caller a separate
        // one, and this one is released on return.
        const auto envelope = ComPtr<IEnvelope>::attach(GPFunctionBase::GetAOI(environments, spatialReference));
        RETURN_HR_IF(E_FAIL, !envelope);
        return QueryTo<IEnvelope>(envelope.get(), extent);
    });
}

HRESULT GPStaticLibsWrapper::ForwardToOnDemandHelper(IUnknown* argument, IUnknown** result)
{
    return Boundary([&]() -> HRESULT {
        // The helper is made at the first call and kept, so later calls on this wrapper reach the
        // same object with its state. A failed creation leaves helper_ empty, and the next call
        // tries again.
        if (!helper_) {
            ComPtr<IUnknown> made;
            if (FAILED(OxCreateInstance(CLSID_GPOnDemandHelper, nullptr, CLSCTX_ALL, IUnknown::iid,
                                        made.put_void())) ||
                !made)
                return E_FAIL;
            helper_ = QueryAs<IGPOnDemandHelper>(made.get());
            RETURN_HR_IF(E_FAIL, !helper_);
        }
        // The result pointer is not checked here; the helper gets it as it came.
        return helper_->Run(argument, result);
    });
}

HRESULT GPStaticLibsWrapper::CameraUtil_QueryGPSLocation(IUnknown* dataset, double* x, double* y, double* z,
                                                         VARIANT_BOOL* hasX, VARIANT_BOOL* hasY, VARIANT_BOOL* hasZ)
{
    return Boundary([&]() -> HRESULT {
        // The library takes the three coordinates by reference.
        RETURN_HR_IF(E_POINTER, !x || !y || !z);
        // All three start as false, so a flag the library does not touch reports its coordinate as
        // not found.
        bool foundX = false, foundY = false, foundZ = false;
        const HRESULT hr = CameraUtil::QueryGPSLocation(dataset, *x, *y, *z, &foundX, &foundY, &foundZ);
        // The flags go out before the status is returned, on failure as well, and each may be null
        // when the caller does not need it.
        FlagTo(hasX, foundX);
        FlagTo(hasY, foundY);
        FlagTo(hasZ, foundZ);
        return hr;
    });
}

HRESULT GPStaticLibsWrapper::PrintServiceUtil_ConvertWebMapToTerrixProject(BSTR webMap, BSTR templatePath,
                                                                           BSTR projectPath, BSTR format,
                                                                           BSTR options,
                                                                           StaticLibsWebMapResult* result)
{
    return Boundary([&]() -> HRESULT {
        RETURN_IF_NULL_OUT(result);
        // The library writes into a local record, so the caller's record changes only by the rules
        // of DeliverWebMapResult, which also frees the local message.
        PrintServiceUtil::ConvertWebMapResult local;
        const HRESULT hr = PrintServiceUtil::ConvertWebMapToTerrixProject(webMap, templatePath, projectPath, format,
                                                                          options, &local);
        return DeliverWebMapResult(hr, local, result);
    });
}

HRESULT GPStaticLibsWrapper::PrintServiceUtil_DownloadPortalItemIfNecessary(BSTR item, BSTR* path,
                                                                            StaticLibsWebMapResult* result)
{
    return Boundary([&]() -> HRESULT {
        RETURN_IF_NULL_OUT(result);
        PrintServiceUtil::ConvertWebMapResult local;
        // The path goes straight to the library, so what it holds after a failure does not follow
        // the rules that govern the record.
        const HRESULT hr = PrintServiceUtil::DownloadPortalItemIfNecessary(item, path, &local);
        return DeliverWebMapResult(hr, local, result);
    });
}

HRESULT GPStaticLibsWrapper::GPServerUtil2_GetRecordSetFromURLJSON(IJSONObject* json, IUnknown** recordSet)
{
    return Boundary([&]() -> HRESULT {
        RETURN_IF_NULL_OUT(recordSet);
        // An in/out argument: the caller must pass in a record set for the library to fill.
        RETURN_HR_IF(E_FAIL, !*recordSet);
        // The local record set takes over the caller's reference once it
        // holds one of its own.
        ComPtr<IGPRecordSet2> local;
        // Queried before the caller's reference is given up, so an object without the interface
        // leaves the caller's pointer as it was. Traced from one reference held by the caller, the
        // query makes it two, the exchange drops it back to one, and the final detach returns that
        // one to the caller.
        RETURN_IF_FAILED((*recordSet)->QueryInterface(IGPRecordSet2::iid, local.put_void()));
        (void)ComPtr<IUnknown>::attach(std::exchange(*recordSet, nullptr));
        const HRESULT hr = GPServerUtil2::GetRecordSetFromURLJSON(json, local);
        // The record set goes back whatever the library answers, so that
        // the caller still holds one reference.
        if (local)
            *recordSet = static_cast<IUnknown*>(local.detach());
        // Other success codes, such as S_FALSE, are folded into S_OK.
        return FAILED(hr) ? hr : S_OK;
    });
}

HRESULT GPStaticLibsWrapper::Tavrin_GetReportDataSourceInfo(IUnknown* repository, IUnknown* source,
                                                            IUnknown** dataset, IUnknown** table)
{
    return Boundary([&]() -> HRESULT {
        const auto askedRepository = QueryAs<ICIMRepository>(repository);
        const auto askedSource = QueryAs<ICIMReportDataSource>(source);
        // Both outs are released before they are refilled, so on entry each must be null or hold a
        // reference the caller gives up. This check comes first, so a refused call leaves them
        // untouched.
        RETURN_HR_IF(E_POINTER, !askedRepository || !askedSource || !dataset || !table);
        (void)ComPtr<IUnknown>::attach(std::exchange(*dataset, nullptr));
        (void)ComPtr<IUnknown>::attach(std::exchange(*table, nullptr));
        // The pair arrives in smart pointers, and detach moves each reference to the caller
        // without a count change. Either may be null with S_OK, so callers should test both.
        auto [foundDataset, foundTable] = Tavrin::GetReportDataSourceInfo(askedRepository.get(), askedSource.get());
        *dataset = foundDataset.detach();
        *table = foundTable.detach();
        return S_OK;
    });
}

HRESULT GPStaticLibsWrapper::JSONDeserializerPlotwerk_CreateCIMObjectFromJSON(IJSONObject* json, IUnknown** object)
{
    return Boundary([&]() -> HRESULT {
        RETURN_IF_NULL_OUT(object);
        JSONDeserializerPlotwerk deserializer(nullptr);
        *object = deserializer.CreateCIMObjectFromJSON(json);
        return S_OK;
    });
}

HRESULT GPStaticLibsWrapper::GeodesyUtil_FindGeoTransform(IUnknown* transforms, ISpatialReference* from,
                                                          ISpatialReference* to, LONG* direction,
                                                          IUnknown** transformation)
{
    return Boundary([&]() -> HRESULT {
        // The direction is both input and output, so it has to hold a value before the call.
        RETURN_HR_IF(E_POINTER, !direction || !transformation);
        const auto asked = QueryAs<IArrayOfCIMDatumTransform>(transforms);
        // The library works on a copy, which is written back to the caller even when no
        // transformation is found.
        LONG way = *direction;
        *transformation = GeodesyUtil::FindGeoTransform(asked.get(), from, to, way);
        *direction = way;
        return *transformation ? S_OK : E_FAIL;
    });
}

HRESULT GPStaticLibsWrapper::RasterUtil_GetCloudStorage(BSTR path, IUnknown** storage, BSTR* container, BSTR* folder)
{
    return Boundary([&]() -> HRESULT {
        CLEAR_OUT_OR_RETURN(storage);
        ComPtr<IUnknown> found;
        // Container and folder are filled by the library directly, so they may be set even when no
        // storage is handed out.
        const HRESULT hr = RasterUtil::GetCloudStorage(path, found.put(), container, folder);
        // Compared with S_OK and not tested with FAILED, so S_FALSE also returns here, with the
        // storage left cleared.
        if (hr != S_OK)
            return hr;
        RETURN_HR_IF(E_FAIL, !found);
        return QueryTo<IUnknown>(found.get(), storage);
    });
}

HRESULT GPStaticLibsWrapper::AnalyzerHelper_Is3DObjectLayer(IUnknown* layer, LONG* kind, VARIANT_BOOL* is3D)
{
    return Boundary([&]() -> HRESULT {
        RETURN_IF_NULL_OUT(is3D);
        *is3D = VARIANT_FALSE;
        const auto asked = QueryAs<IMELayer>(layer);
        // The library gets a local for the number, so the caller may pass a null kind. The kind is
        // written only for a 3D object layer and keeps its old value otherwise.
        LONG number = 0;
        if (AnalyzerHelper::Is3DObjectLayer(asked.get(), &number)) {
            *is3D = VARIANT_TRUE;
            if (kind)
                *kind = number;
        }
        // A layer that is not 3D is an answer and not an error, so the flag carries the result and
        // the status stays S_OK.
        return S_OK;
    });
}

HRESULT GPStaticLibsWrapper::AnalyzerHelper_IsBuildingLayer(IUnknown* map, IUnknown* layer, BSTR* name,
                                                            VARIANT_BOOL* isBuilding)
{
    return Boundary([&]() -> HRESULT {
        RETURN_IF_NULL_OUT(isBuilding);
        *isBuilding = VARIANT_FALSE;
        const auto askedMap = QueryAs<IMEMap>(map);
        const auto askedLayer = QueryAs<IMELayer>(layer);
        // The name out is handed to the library unchecked, and its answer only decides the flag,
        // not the status.
        if (AnalyzerHelper::IsBuildingLayer(askedMap.get(), askedLayer.get(), name))
            *isBuilding = VARIANT_TRUE;
        return S_OK;
    });
}

// A null in either place gives E_POINTER, so a caller can tell a malformed call from one that is
// not supported.
HRESULT GPStaticLibsWrapper::ForwardPointerPair(void* first, void* second)
{
    // No library function takes the pair here.
    return first && second ? E_NOTIMPL : E_POINTER;
}

} // namespace kavo
