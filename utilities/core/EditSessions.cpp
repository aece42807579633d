// Edit sessions for tools that write: whether the data needs a session,
// starting it (through the data access service when service editing is on,
// on the workspace's own edit face otherwise), ending exactly what was
// started, the session kept on the object, and the schema-lock policy.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "com/registry.h"
#include "com/safearray.h"
#include "com/sync.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/EditingServices.h"
#include "recordwork/FenwaCore.h"
#include "storefound/EditProbes.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/TableKinds.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/GPFunctionBase.h"
#include "toolrunner/GeoProcessorResult.h"
#include "toolrunner/LayerConnections.h"
#include "viewfound/StaticFunctions.h"
#include "viewfound/Tavrin.h"

#include <string_view>
#include <utility>

namespace kavo {
namespace {

// Reported when a workspace that needs it edits a dataset that does not allow it.
constexpr LONG kEditNotAllowedMessage = 160946;
constexpr LONG kErrorMessageType = 100;
constexpr wchar_t kPrepareEditText[] = L"Geoprocessing";

// The tools that always need exclusive schema access.
constexpr std::wstring_view kSchemaLockPolicyTools[] = {
    L"EnableEnterpriseGeodatabase", L"UpgradeGDB", L"UpgradeDataset", L"DeleteSchemaGeodatabase", L"Compress",
};

// LocalDatabaseResult compares this with the workspace's type first, so a workspace of another
// type never reaches the dataset test.
constexpr LONG kLocalDatabaseWorkspaceType = 1;
// A match with either code sets sessionTableKind, which is enough on its own for EditSessionNeeded
// to answer true.
constexpr LONG kSessionTableKinds[] = {33, 43};
constexpr wchar_t kEnterpriseFactoryType[] = L"ZOR";

// A flag face's answer, or the default when the object does not answer it
// or cannot read it.
template <class Face>
bool ReadFlag(IUnknown* object, bool fallback)
{
    // The fallback decides what silence means, so callers pick it to match the harmless answer:
    // true for a permission, false for a restriction.
    auto face = QueryAs<Face>(object);
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (!face || FAILED(face->get_Flag(&flag)))
        return fallback;
    // Whatever is not VARIANT_FALSE counts as set, so an object that answers 1 instead of -1 is
    // still read as true.
    return flag != VARIANT_FALSE;
}

// Whether the dataset's item list holds an item with flag G set and H clear.
bool FindsSessionItem(IDataset* dataset)
{
    auto items = QueryAs<IDatasetItemList>(dataset);
    if (!items)
        return false;
    // The search stops at the first match, at the first Next that is not S_OK, or at a null item.
    for (;;) {
        ComPtr<IUnknown> item;
        if (items->Next(item.put()) != S_OK || !item)
            return false;
        auto listed = item.query<IListedDatasetItem>();
        VARIANT_BOOL g = VARIANT_FALSE;
        VARIANT_BOOL h = VARIANT_FALSE;
        // An item that lacks the face or fails either read is passed over and does not end the
        // search.
        if (listed && SUCCEEDED(listed->get_FlagG(&g)) && SUCCEEDED(listed->get_FlagH(&h)) && g != VARIANT_FALSE &&
            h == VARIANT_FALSE)
            return true;
    }
}

// The workspace's local-database test of the dataset; false when any part
// is missing or the test fails.
bool LocalDatabaseResult(IWorkspace* workspace, IDataset* dataset)
{
    LONG type = 0;
    if (FAILED(workspace->get_Type(&type)) || type != kLocalDatabaseWorkspaceType)
        return false;
    auto test = QueryAs<ILocalDatabaseTest>(workspace);
    auto source = QueryAs<IClassExtensions>(dataset);
    LONG value = 0;
    LONG datasetType = 0;
    // Both values are inputs of the test below, so a failed read answers false instead of testing
    // with a zero.
    if (!test || !source || FAILED(source->get_Value(&value)) || FAILED(dataset->get_Type(&datasetType)))
        return false;
    VARIANT_BOOL result = VARIANT_FALSE;
    return SUCCEEDED(test->Test(datasetType, value, &result)) && result != VARIANT_FALSE;
}

// A table without the kind face, or one whose kind cannot be read, counts as an ordinary table.
bool IsSessionTableKind(ITable* table)
{
    auto kind = QueryAs<ITableKind>(table);
    LONG code = 0;
    if (!kind || FAILED(kind->get_Kind(&code)))
        return false;
    for (const LONG known : kSessionTableKinds)
        if (code == known)
            return true;
    return false;
}

// Hands out the edit face as the caller's edit interface.
void HandOut(IWorkspaceEditState* edit, IUnknown** out)
{
    // With no edit face the output is not written, so the caller must have set it to null before.
    // CheckEditSession does that at its start. On success the query adds a reference that the
    // caller owns.
    if (edit)
        (void)edit->QueryInterface(IWorkspaceEditState::iid, reinterpret_cast<void**>(out));
}

// Takes the thread's error information on entry and, unless the calls in
// between left new information, sets the taken one back on leaving.
class KeptErrorInfo {
public:
    // GetErrorInfo also clears the thread's error object. The calls that follow therefore start
    // with none, and whatever the destructor finds was set by them.
    KeptErrorInfo() { (void)GetErrorInfo(0, held_.put()); }
    ~KeptErrorInfo()
    {
        // Reading the fresh information clears it too, so it has to be set again even when it wins
        // over the held one. With neither present, null is set and the thread stays without error
        // information.
        ComPtr<IErrorInfo> fresh;
        (void)GetErrorInfo(0, fresh.put());
        (void)SetErrorInfo(0, fresh ? fresh.get() : held_.get());
    }
    // A copy would set the same held information back a second time, possibly over newer
    // information.
    KeptErrorInfo(const KeptErrorInfo&) = delete;
    KeptErrorInfo& operator=(const KeptErrorInfo&) = delete;

private:
    // Null when the thread had no error information on entry.
    ComPtr<IErrorInfo> held_;
};

} // namespace

// One answer is enough to ask for a session. flagE counts the other way round from the rest: with
// flagE true and the others false the result is false, and turning flagE false alone makes it
// true.
bool EditSessionNeeded(const EditProbeAnswers& answers) noexcept
{
    return answers.sessionTableKind || answers.modeFlag || !answers.flagE || answers.force ||
           answers.localDatabase || answers.itemFound;
}

// The argument only selects which id must be loaded. The service looked up and returned is the
// data access service in both cases, and null means it is not available.
ComPtr<IDataAccessService> GPUtilities::DataAccessService(bool testWorkspaceService)
{
    if (!FenwaCore::IsServiceLoaded(testWorkspaceService ? kWorkspaceServiceId : IDataAccessService::iid))
        return {};
    // The pointer from FindService is attached, so the reference it carries is taken over and
    // released by the ComPtr, not counted again.
    auto found = ComPtr<IUnknown>::attach(FenwaCore::FindService(IDataAccessService::iid));
    return found ? found.query<IDataAccessService>() : ComPtr<IDataAccessService>();
}

// Decides between the two ways of editing: a non-null result sends callers through the service,
// null sends them to the workspace's own edit face. It is asked afresh at the start and at the end
// of an operation, so the answer can differ between them.
ComPtr<IDataAccessService> GPUtilities::EditingDataAccessService()
{
    auto service = DataAccessService(false);
    if (!service)
        return {};
    VARIANT_BOOL editing = VARIANT_FALSE;
    if (SUCCEEDED(service->get_IsEditing(&editing)) && editing != VARIANT_FALSE)
        return service;
    // pendingEdit, set by ResetEditSessionState, makes the service count as editing although it
    // answered no or its state could not be read.
    return options_.pendingEdit ? service : ComPtr<IDataAccessService>();
}

// Tells whether the editing service is active and currently holds this same dataset.
// CheckEditSession refuses to go on when it does.
bool GPUtilities::EditingServiceHolds(IDataset* dataset)
{
    // The service is looked up once and kept. While the lookup yields nothing it is tried again on
    // each call.
    if (!editSessions_.editingService)
        editSessions_.editingService = ComPtr<IUnknown>::attach(FenwaCore::FindService(kEditingServiceId));
    auto service = editSessions_.editingService.query<IEditingService>();
    if (!service || !service->IsActive())
        return false;
    ComPtr<IUnknown> current;
    if (FAILED(service->get_CurrentObject(current.put())) || !current)
        return false;
    auto held = current.query<IDataset>();
    // A nonzero answer from CompareDataset is taken as a match here, unlike a comparison where
    // zero means equal.
    return held && Tavrin::CompareDataset(held.get(), dataset) != 0;
}

// Works in stages: find the dataset and its workspace, refuse what must not be edited, use the
// service if it is editing, join a session already open, and only then start one if the probes ask
// for it. The output flags record what was started and are what EndEditSession needs later. S_OK
// alone does not mean that a session exists; the flags tell.
HRESULT GPUtilities::CheckEditSession(IUnknown* object, VARIANT_BOOL startOperation, const wchar_t* text,
                                      VARIANT_BOOL force, IUnknown** workspaceEdit, VARIANT_BOOL* servicePath,
                                      VARIANT_BOOL* alreadyEditing, VARIANT_BOOL* operationSuppressed,
                                      VARIANT_BOOL* sessionStarted, VARIANT_BOOL* operationStarted)
{
    // The null check comes before the outputs are cleared, and they are cleared before other work,
    // so on every later return they describe just what was done.
    RETURN_HR_IF(E_POINTER, !workspaceEdit || !servicePath || !alreadyEditing || !operationSuppressed ||
                                !sessionStarted || !operationStarted);
    *workspaceEdit = nullptr;
    *servicePath = *alreadyEditing = *operationSuppressed = *sessionStarted = *operationStarted = VARIANT_FALSE;
    return Boundary([&]() -> HRESULT {
        auto workspace = QueryAs<IWorkspace>(object);
        auto table = QueryAs<ITable>(object);
        if (!workspace) {
            // For a joined table the table behind it is probed instead of the join. If that table
            // cannot be had, table becomes null and the dataset is taken from the object itself.
            if (auto source = QueryAs<IJoinedTable>(object)) {
                ComPtr<IUnknown> behind;
                (void)source->get_SourceTable(behind.put());
                table = QueryAs<ITable>(behind.get());
            }
        }
        auto dataset = table ? table.query<IDataset>() : ComPtr<IDataset>();
        if (!dataset)
            dataset = QueryAs<IDataset>(object);
        // Once there is a dataset its leftmost workspace replaces the one queried from the object.
        // If that lookup yields nothing, the call ends below with no session.
        if (dataset) {
            workspace = nullptr;
            (void)GPFunctionBase::GetLeftMostWS(dataset.get(), workspace.put());
        }
        // Data without a workspace has nothing to edit through, which is a success with the
        // outputs still clear.
        if (!workspace)
            return S_OK;

        // The dataset's fallback is true, so a missing or unreadable flag counts as allowed. Only
        // a clear no, in a workspace whose own probe is set, is refused with the message.
        if (ReadFlag<IWorkspaceProbeW>(workspace.get(), false) && QueryAs<IDatasetProbeD>(dataset.get()) &&
            !ReadFlag<IDatasetProbeD>(dataset.get(), true)) {
            (void)AddMessageCode(kErrorMessageType, kEditNotAllowedMessage);
            return E_FAIL;
        }
        const bool privateSession = dataset && GPFunctionBase::HasPrivateEditSession(dataset.get());
        // Refused before anything has been started, so the caller has nothing to undo.
        if (dataset && EditingServiceHolds(dataset.get()))
            return E_FAIL;

        // May be null. The service path still goes on then, with no edit face handed out, while
        // the workspace path gives up further down.
        auto edit = workspace.query<IWorkspaceEditState>();
        if (ReadFlag<IWorkspaceOperationSuppression>(workspace.get(), false))
            *operationSuppressed = VARIANT_TRUE;
        // Read once and used three times: as a probe answer, as the mode passed to the service,
        // and to choose the multiuser mode.
        const bool modeFlag = dataset && ReadFlag<IDatasetModeFlag>(dataset.get(), false);
        // Suppression removes only the operation, not the session. With startOperation true and
        // suppression on this is false, so a session may start while operationStarted stays clear,
        // and EndEditSession then leaves the operation alone.
        const bool startsOperation = startOperation != VARIANT_FALSE && *operationSuppressed == VARIANT_FALSE;
        // Shared by the service path and by the path that joins an open session.
        const auto startThroughService = [&]() -> HRESULT {
            const HRESULT started = StartServiceEditing(edit.get(), modeFlag ? VARIANT_TRUE : VARIANT_FALSE,
                                                        privateSession ? VARIANT_TRUE : VARIANT_FALSE, text);
            // Only S_OK marks the operation as started. Another success code is returned to the
            // caller but leaves nothing for EndEditSession to stop.
            if (started == S_OK)
                *operationStarted = VARIANT_TRUE;
            return started;
        };

        // While the service is editing, the probes for needing a session are not asked at all.
        // sessionStarted stays clear because no workspace session was begun here.
        if (EditingDataAccessService()) {
            *servicePath = VARIANT_TRUE;
            HandOut(edit.get(), workspaceEdit);
            return startsOperation ? startThroughService() : S_OK;
        }

        EditProbeAnswers answers;
        answers.force = force != VARIANT_FALSE;
        // Without a dataset these answers keep the defaults of EditProbeAnswers.
        if (dataset) {
            answers.modeFlag = modeFlag;
            // The fallbacks make a dataset that answers neither probe give flagE true, which does
            // not ask for a session. E answering no, or F answering yes, turns flagE false and so
            // requires one.
            answers.flagE = ReadFlag<IDatasetProbeE>(dataset.get(), true) &&
                            !ReadFlag<IDatasetProbeF>(dataset.get(), false);
            answers.itemFound = FindsSessionItem(dataset.get());
            answers.localDatabase = LocalDatabaseResult(workspace.get(), dataset.get());
        }
        answers.sessionTableKind = table && IsSessionTableKind(table.get());
        // Worked out here but applied only after the check for an open session, so an open session
        // is joined even for data that would not need one.
        const bool needed = EditSessionNeeded(answers);

        if (!edit)
            return S_OK;
        VARIANT_BOOL beingEdited = VARIANT_FALSE;
        // If the workspace cannot say whether it is being edited, the call succeeds without
        // starting a session.
        if (FAILED(edit->IsBeingEdited(&beingEdited)))
            return S_OK;
        // The option set by ResetEditSessionState stands in when the workspace itself says it is
        // not being edited.
        if (beingEdited == VARIANT_FALSE)
            beingEdited = options_.editSession;

        // The caller joins a session it did not start: sessionStarted stays clear, so that flag
        // will not close it. If the service does not take the operation, StartServiceEditing opens
        // a session on the workspace and remembers it in fallbackSession, by which EndEditSession
        // knows to stop it.
        if (beingEdited != VARIANT_FALSE) {
            HandOut(edit.get(), workspaceEdit);
            *alreadyEditing = VARIANT_TRUE;
            return startsOperation ? startThroughService() : S_OK;
        }
        if (!needed)
            return S_OK;

        HRESULT started = S_OK;
        auto multiuser = edit.query<IMultiuserWorkspaceEdit>();
        // Multiuser editing is chosen only if the workspace offers it and does not also carry the
        // exclusion face; otherwise the plain StartEditing is used.
        if (multiuser && !edit.query<IMultiuserEditExclusion>()) {
            // A set mode flag gives mode 0, a clear one mode 1. The same value must go to the
            // support test and to the start.
            const LONG mode = modeFlag ? 0 : 1;
            VARIANT_BOOL supported = VARIANT_FALSE;
            // A mode that is unsupported or cannot be tested is not an error: the caller goes on
            // without a session.
            if (FAILED(multiuser->SupportsMultiuserEditSessionMode(mode, &supported)) || supported == VARIANT_FALSE)
                return S_OK;
            started = multiuser->StartMultiuserEditing(mode);
        } else {
            // StartEditing gets true only on the thread recorded as the main one.
            const bool mainDocumentThread = GetCurrentThreadId() == facts_.mainThreadId;
            started = edit->StartEditing(mainDocumentThread ? VARIANT_TRUE : VARIANT_FALSE);
            // E_NOTIMPL is read as a workspace without edit sessions and becomes a success with
            // nothing started. Other failures are returned below.
            if (started == E_NOTIMPL)
                return S_OK;
        }
        RETURN_IF_FAILED(started);
        // Handed out only after the start has succeeded, so a failed start leaves the caller no
        // edit face to release.
        HandOut(edit.get(), workspaceEdit);
        *sessionStarted = VARIANT_TRUE;
        if (!startsOperation)
            return S_OK;
        // Comes after the session start, because an edit operation can only be opened inside an
        // edit session.
        const HRESULT operation = edit->StartEditOperation();
        if (FAILED(operation)) {
            // The session is gone again: the caller has nothing to end.
            (void)edit->StopEditing(VARIANT_FALSE);
            (void)ComPtr<IUnknown>::attach(std::exchange(*workspaceEdit, nullptr));
            *sessionStarted = VARIANT_FALSE;
            return operation;
        }
        // With another success code the session stays open and sessionStarted stays set, but no
        // operation is recorded.
        if (operation == S_OK)
            *operationStarted = VARIANT_TRUE;
        return operation;
    });
}

// Takes the values CheckEditSession gave out and ends only what they mark as started. The two
// unnamed flags, operationSuppressed and alreadyEditing, do not influence the result.
HRESULT GPUtilities::EndEditSession(VARIANT_BOOL servicePath, VARIANT_BOOL, VARIANT_BOOL operationStarted,
                                    VARIANT_BOOL discard, VARIANT_BOOL, VARIANT_BOOL sessionStarted,
                                    IUnknown* workspaceEdit)
{
    // Must be built before the calls below, so that the error that made the caller stop survives a
    // quiet ending.
    KeptErrorInfo kept;
    if (servicePath != VARIANT_FALSE) {
        // On the service path nothing but an operation can have been started, so without one there
        // is nothing to finish.
        if (operationStarted == VARIANT_FALSE)
            return S_OK;
        if (discard != VARIANT_FALSE)
            (void)FinishServiceEditingA(workspaceEdit);
        return FinishServiceEditingB(workspaceEdit);
    }
    auto edit = QueryAs<IWorkspaceEditState>(workspaceEdit);
    // A null or unsuitable edit face means that no workspace session was handed out, which is a
    // success.
    if (!edit)
        return S_OK;
    HRESULT operation = S_OK;
    HRESULT session = S_OK;
    // The operation is closed before the session that contains it.
    if (operationStarted != VARIANT_FALSE)
        operation = discard != VARIANT_FALSE ? edit->AbortEditOperation() : edit->StopEditOperation();
    // A session started for the operation of a session thought open ends
    // here as well.
    const bool startedForOperation =
        editSessions_.fallbackSession && editSessions_.fallbackSession == QueryAs<IUnknown>(edit.get());
    // Forgotten before the stop, so a later call cannot stop the same session again.
    if (startedForOperation)
        editSessions_.fallbackSession = nullptr;
    // StopEditing takes whether to save, the opposite of discard: discard true passes
    // VARIANT_FALSE. The session is stopped even when ending the operation failed, so it does not
    // stay open.
    if (sessionStarted != VARIANT_FALSE || startedForOperation)
        session = edit->StopEditing(discard != VARIANT_FALSE ? VARIANT_FALSE : VARIANT_TRUE);
    // The operation's failure comes first; the session's result is reported only if the operation
    // ended well.
    return FAILED(operation) ? operation : session;
}

HRESULT GPUtilities::PrepareEditSession(IUnknown* object)
{
    // A kept session is ended by FinishEditSession; dropping it here would
    // lose the session and its locks.
    KeptEditSession& kept = editSessions_.kept;
    // The test covers what would need ending. The other two flags may remain from a check that
    // started nothing and do not block a new one.
    RETURN_HR_IF(E_UNEXPECTED, kept.edit || kept.servicePath || kept.sessionStarted || kept.operationStarted);
    kept = KeptEditSession{};
    // Always asks for an operation and never forces a session, so data that needs none leaves the
    // kept state with nothing to end.
    const HRESULT checked = CheckEditSession(object, VARIANT_TRUE, kPrepareEditText, VARIANT_FALSE, kept.edit.put(),
                                             &kept.servicePath, &kept.alreadyEditing, &kept.operationSuppressed,
                                             &kept.sessionStarted, &kept.operationStarted);
    // Other success codes become S_OK, so callers can compare with S_OK directly.
    return FAILED(checked) ? checked : S_OK;
}

// The counterpart of PrepareEditSession. With nothing kept, the flags are clear and the edit face
// is null, so EndEditSession does nothing and answers S_OK.
HRESULT GPUtilities::FinishEditSession(VARIANT_BOOL discard)
{
    KeptEditSession& kept = editSessions_.kept;
    const HRESULT ended = EndEditSession(kept.servicePath, kept.operationSuppressed, kept.operationStarted, discard,
                                         kept.alreadyEditing, kept.sessionStarted, kept.edit.get());
    // Cleared even if the ending failed, which lets PrepareEditSession run again. It must follow
    // EndEditSession, which still uses the kept edit face.
    kept = KeptEditSession{};
    return ended;
}

// Asks the service first and falls back to the workspace's own edit face if there is no editing
// service or it answers E_UNEXPECTED. In the fallback it starts both a session and an operation,
// and notes the session in fallbackSession for the finishing methods.
HRESULT GPUtilities::StartServiceEditing(IUnknown* workspaceEdit, SHORT mode, VARIANT_BOOL, const wchar_t* text)
{
    return Boundary([&]() -> HRESULT {
        if (auto service = EditingDataAccessService()) {
            SAFEARRAY* faces = SafeArrayCreateVector(VT_I8, 0, 1);
            SAFEARRAY* modes = SafeArrayCreateVector(VT_I2, 0, 1);
            // Remains the result if either array could not be made. As it is not E_UNEXPECTED, it
            // is returned and the fallback is not tried.
            HRESULT started = E_OUTOFMEMORY;
            if (faces && modes) {
                const LONG index = 0;
                // The array holds the bare pointer value and adds no reference, so the caller must
                // keep workspaceEdit alive during the call.
                const LONGLONG pointer = static_cast<LONGLONG>(reinterpret_cast<std::uintptr_t>(workspaceEdit));
                (void)SafeArrayPutElement(faces, &index, &pointer);
                (void)SafeArrayPutElement(modes, &index, &mode);
                started = service->StartServiceEditing(state_.repositoryId, text, faces, modes, 0, 0);
            }
            // Destroyed separately, since one array may exist when creating the other failed.
            if (faces)
                (void)SafeArrayDestroy(faces);
            if (modes)
                (void)SafeArrayDestroy(modes);
            // E_UNEXPECTED alone means that the workspace should be tried. Any other result,
            // failure or not, is the service's final answer.
            if (started != E_UNEXPECTED)
                return started;
        }
        auto edit = QueryAs<IWorkspaceEditState>(workspaceEdit);
        RETURN_HR_IF(E_FAIL, !edit);
        const HRESULT started = edit->StartEditing(VARIANT_TRUE);
        if (FAILED(started))
            return started;
        // The session started here ends with its operation; without an
        // operation nothing would end it, so it is stopped at once.
        const HRESULT operation = edit->StartEditOperation();
        if (FAILED(operation))
            (void)edit->StopEditing(VARIANT_FALSE);
        else
            editSessions_.fallbackSession = QueryAs<IUnknown>(edit.get());
        // On success the session is remembered by its IUnknown, the one pointer that COM
        // guarantees to be the same for an object whichever face it is queried from.
        return operation;
    });
}

// Mirrors StartServiceEditing: the service finishes the operation unless the workspace fallback
// started it, and E_UNEXPECTED from the service again leads to the workspace.
HRESULT GPUtilities::FinishServiceEditing(IUnknown* workspaceEdit, bool discard)
{
    // An operation the service refused to start is ended where it started.
    const bool startedHere =
        editSessions_.fallbackSession && editSessions_.fallbackSession == QueryAs<IUnknown>(workspaceEdit);
    // A null service skips this block, so an operation begun on the workspace is never given to
    // the service, even if the service has started editing since.
    if (auto service = startedHere ? ComPtr<IDataAccessService>() : EditingDataAccessService()) {
        const HRESULT finished =
            service->FinishServiceEditing(state_.repositoryId, 0, discard ? VARIANT_TRUE : VARIANT_FALSE);
        if (finished != E_UNEXPECTED)
            return finished;
    }
    auto edit = QueryAs<IWorkspaceEditState>(workspaceEdit);
    // Unlike EndEditSession, a missing edit face is a failure here, because the caller reported an
    // operation to end.
    RETURN_HR_IF(E_FAIL, !edit);
    HRESULT ended = discard ? edit->AbortEditOperation() : edit->StopEditOperation();
    // A session this object started for the operation ends with it, saved
    // unless discarded.
    if (editSessions_.fallbackSession && editSessions_.fallbackSession == QueryAs<IUnknown>(edit.get())) {
        editSessions_.fallbackSession = nullptr;
        const HRESULT stopped = edit->StopEditing(discard ? VARIANT_FALSE : VARIANT_TRUE);
        // Keeps the first failure: the stop's result counts only if the operation itself ended
        // well.
        if (SUCCEEDED(ended))
            ended = stopped;
    }
    return ended;
}

// Ends the operation and throws its edits away.
HRESULT GPUtilities::FinishServiceEditingA(IUnknown* workspaceEdit) { return FinishServiceEditing(workspaceEdit, true); }

// Ends the operation and keeps its edits.
HRESULT GPUtilities::FinishServiceEditingB(IUnknown* workspaceEdit)
{
    return FinishServiceEditing(workspaceEdit, false);
}

// Off the main thread it clears the option and answers S_FALSE, leaving pendingEdit as it was. On
// the main thread it sets both, so that CheckEditSession treats the workspace as being edited and
// an available data access service as editing.
HRESULT GPUtilities::ResetEditSessionState()
{
    options_.editSession = VARIANT_FALSE;
    if (!facts_.mainThread)
        return S_FALSE;
    options_.editSession = VARIANT_TRUE;
    options_.pendingEdit = true;
    (void)DataAccessService(true);
    return S_OK;
}

// Answers by name whether a tool is on the list, unless the main-thread setting has already
// decided.
HRESULT GPUtilities::IsSchemaLockPolicyTool(IUnknown* tool, VARIANT_BOOL* answer)
{
    RETURN_HR_IF(E_POINTER, !tool || !answer);
    // Only the exact value VARIANT_TRUE counts. The tool's name is not looked at then, so a tool
    // without a readable name also gets true.
    if (settings_.runOnlyInMainThread == VARIANT_TRUE) {
        *answer = VARIANT_TRUE;
        return S_OK;
    }
    *answer = VARIANT_FALSE;
    auto named = QueryAs<IMdProcess>(tool);
    // From here on a failure returns with the answer already set to false.
    RETURN_HR_IF(E_FAIL, !named);
    ComPtr<IStringArray> names;
    RETURN_HR_IF(E_FAIL, FAILED(named->get_NameObject(names.put())) || !names);
    BString name;
    // Only the first element of the name array is compared, ignoring case: "upgradegdb" matches
    // UpgradeGDB.
    RETURN_HR_IF(E_FAIL, FAILED(names->get_Element(0, name.put())));
    for (const std::wstring_view known : kSchemaLockPolicyTools)
        if (EqualsNoCase(name.view(), known))
            *answer = VARIANT_TRUE;
    return S_OK;
}

// The answer is the result code itself: S_OK means blocked, a failure means not blocked or not
// determined. It needs both the registry setting and a connection of the enterprise factory type.
HRESULT GPUtilities::IsSchemaLockCheckSkipBlocked(IUnknown* object)
{
    // The registry is read once for each object of this class, so a later change of the setting is
    // not seen. The mark is set before reading, so a missing key is not tried again.
    if (!editSessions_.schemaLockRead) {
        editSessions_.schemaLockRead = true;
        editSessions_.schemaLockBlocked = false;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUtilitiesSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD type = 0;
            DWORD value = 0;
            DWORD size = sizeof value;
            // The setting counts only as a REG_DWORD equal to 1. Another type, another number, or
            // data too large for the buffer leaves it off.
            if (RegQueryValueExW(key, L"BlockSkipZORSchemaLockCheck", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                 &size) == ERROR_SUCCESS &&
                type == REG_DWORD && value == 1)
                editSessions_.schemaLockBlocked = true;
            RegCloseKey(key);
        }
    }
    // Tested before the object, so a null object gives E_FAIL while the setting is off and
    // E_POINTER while it is on.
    RETURN_HR_IF(E_FAIL, !editSessions_.schemaLockBlocked);
    RETURN_HR_IF(E_POINTER, !object);
    return Boundary([&]() -> HRESULT {
        ComPtr<ICIMDataConnection> connection;
        // A definition does not carry the connection itself, so it is fetched from its data
        // element; if none is found, the check below answers E_POINTER.
        if (auto definition = QueryAs<ICIMDefinition>(object)) {
            ComPtr<IUnknown> found;
            (void)GeoprocessingUtil::GetDataConnectionFromDataElement(definition.get(), found.put());
            connection = QueryAs<ICIMDataConnection>(found.get());
        } else {
            connection = QueryAs<ICIMDataConnection>(object);
            RETURN_HR_IF(E_POINTER, !connection);
            if (auto dataset = QueryAs<IDataset>(object)) {
                ComPtr<IUnknown> own;
                (void)Tavrin::GetDataConnectionFromDataset(dataset.get(), nullptr, own.put());
                connection = QueryAs<ICIMDataConnection>(own.get());
            }
        }
        RETURN_HR_IF(E_POINTER, !connection);
        BString type, second;
        (void)Tavrin::GetWorkspaceFactoryTypeFromDataConnection(connection.get(), type.put(), second.put());
        // The lookup's own result is ignored; a type that does not match, ignoring case, gives
        // E_FAIL.
        return EqualsNoCase(type.view(), kEnterpriseFactoryType) ? S_OK : E_FAIL;
    });
}

} // namespace kavo
