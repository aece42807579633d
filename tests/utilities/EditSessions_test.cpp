// Edit sessions of the utilities object: the need-a-session decision and
// the five flags through doubles of the workspace, the dataset and the
// framework's services; ending what was started; the kept session; the
// schema-lock policy; and sessions on workspaces GDAL wrote.
#include "com/PlatformObject.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "com/safearray.h"
#include "com/sync.h"
#include "com/utf8.h"
#include "docmodel/DataConnection.h"
#include "oxbase/BString.h"
#include "oxbase/StandIn.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/EditingServices.h"
#include "recordwork/FenwaCore.h"
#include "storefound/EditProbes.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/TableKinds.h"
#include "storefound/WorkspaceVersioning.h"
#include "support/EditFixtures.h"
#include "support/TemporaryFolders.h"
#include "support/UtilitiesObjectFixture.h"
#include "toolrunner/GeoProcessorResult.h"
#include "viewfound/RepositorySync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

using Calls = std::vector<std::string>;

// A null text becomes an empty string, so a recorded call can be built from a missing argument
// without a test for null. The conversion status is dropped, as the result serves only for
// comparing texts.
std::string Utf8(const wchar_t* text)
{
    std::string bytes;
    (void)Utf8FromWide(text ? text : L"", bytes);
    return bytes;
}

// How the doubles answer; an unset probe is an interface not answered.
struct Probes {
    // The workspace answers w and suppression, the table answers d, mode, e and f. Three states
    // matter: unset refuses the interface, while true and false both answer it. The rows "W set,
    // no D" and "W set, D clear" differ in just that, and one gives S_OK, the other E_FAIL.
    std::optional<bool> w, suppression, d, mode, e, f;
    // Unset makes the workspace refuse ILocalDatabaseTest; a value is what its Test call reports.
    std::optional<bool> localDatabase; // the workspace's test answer
    // The default 2 keeps the local database test out of the decision: with localDatabase set but
    // this type, the table of rows expects no LocalTest call. Type 1 brings the call in.
    LONG workspaceType = 2;
    std::optional<LONG> tableKind;
    // An empty list makes the table refuse IDatasetItemList altogether, so "no items" and "no item
    // list" are the same case here.
    std::vector<std::pair<bool, bool>> items; // flags G and H
    bool hasEditFace = true;
    // A fixed answer for IsBeingEdited. Starting or stopping a session on the double does not
    // change it, so a test sets it by hand.
    bool beingEdited = false;
    bool multiuser = false;
    bool multiuserSupported = true;
    // Only whether the interface is answered can be chosen here. With it answered, a multi-user
    // workspace is expected to be started through plain StartEditing.
    bool exclusion = false;
    HRESULT startEditing = S_OK;
    HRESULT startOperation = S_OK;
    HRESULT stopOperation = S_OK;
    HRESULT stopEditing = S_OK;
    // Lets StopEditing put a new error object on the thread while it still returns stopEditing, so
    // error information can be tested apart from the status.
    bool stopSetsErrorInfo = false;
};

// A flag face of its owner (the flag faces share one operation, so each
// answer is a part of its own that keeps the owner alive).
class FlagAnswer final
    : public platform::PlatformObject<IWorkspaceProbeW, IWorkspaceOperationSuppression, IDatasetProbeD,
                                      IDatasetModeFlag, IDatasetProbeE, IDatasetProbeF> {
public:
    FlagAnswer(bool flag, IUnknown* owner) : flag_(flag), owner_(owner) {}
    HRESULT get_Flag(VARIANT_BOOL* flag) override { return *flag = flag_ ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }

private:
    bool flag_;
    // A counted reference: the workspace or table stays alive as long as a caller holds one of its
    // flag faces.
    ComPtr<IUnknown> owner_;
};

// Answers riid with a flag part when it names one of the flags; false when
// riid is no flag face.
bool AnswerFlagFace(REFIID riid, const std::pair<GUID, const std::optional<bool>*>* faces, std::size_t count,
                    IUnknown* owner, void** ppv, HRESULT& status)
{
    // The return value and the status say different things. True means riid named a flag face and
    // the caller must return status at once, even when that is E_NOINTERFACE for an unset probe.
    // False means the caller goes on with its own interfaces.
    for (std::size_t i = 0; i < count; ++i) {
        if (faces[i].first != riid)
            continue;
        *ppv = nullptr;
        status = E_NOINTERFACE;
        if (faces[i].second->has_value()) {
            // The local pointer takes over the new part's first reference and QueryInterface adds
            // one for the caller. When the local pointer goes, the caller's reference is the one
            // left, and releasing it ends the part.
            auto part = ComPtr<FlagAnswer>::attach(new FlagAnswer(**faces[i].second, owner));
            return part->QueryInterface(riid, ppv), status = S_OK, true;
        }
        return true;
    }
    return false;
}

// An error object with fixed texts. It serves both as the caller's error information and as what a
// failing stop leaves, so tests tell two of them apart by address and not by content.
class ErrorText final : public platform::PlatformObject<IErrorInfo> {
public:
    HRESULT GetGUID(GUID* guid) override { return *guid = GUID{}, S_OK; }
    HRESULT GetSource(BSTR* text) override { return BString(L"edit face").copy_to(text); }
    HRESULT GetDescription(BSTR* text) override { return BString(L"stop failed").copy_to(text); }
    HRESULT GetHelpFile(BSTR* text) override { return BString(L"").copy_to(text); }
    HRESULT GetHelpContext(DWORD* context) override { return *context = 0, S_OK; }
};

// Stands for a workspace whose interfaces and answers come from Probes and whose edit calls are
// written to a shared list. A call is recorded before its status is returned, so a start that
// fails still shows in the list.
class ProbeWorkspace final
    : public platform::PlatformObject<IWorkspace, IDataset, IWorkspaceEditState, ILocalDatabaseTest,
                                      IMultiuserWorkspaceEdit, IMultiuserEditExclusion> {
    using Base = platform::PlatformObject<IWorkspace, IDataset, IWorkspaceEditState, ILocalDatabaseTest,
                                          IMultiuserWorkspaceEdit, IMultiuserEditExclusion>;

public:
    ProbeWorkspace(const Probes& probes, Calls& calls) : probes_(probes), calls_(calls) {}

    // The class implements the full set of interfaces, and this method decides which can be
    // reached. Flag faces come first because the base does not implement them; then the refusals
    // by Probes; what is left goes to the base.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        const std::pair<GUID, const std::optional<bool>*> flags[] = {
            {IWorkspaceProbeW::iid, &probes_.w}, {IWorkspaceOperationSuppression::iid, &probes_.suppression}};
        if (HRESULT status = S_OK;
            AnswerFlagFace(riid, flags, std::size(flags), static_cast<IWorkspace*>(this), ppv, status))
            return status;
        // IWorkspace and IDataset are not in this list and so are answered whatever the probes
        // say.
        const bool refused = (riid == IWorkspaceEditState::iid && !probes_.hasEditFace) ||
                             (riid == ILocalDatabaseTest::iid && !probes_.localDatabase) ||
                             (riid == IMultiuserWorkspaceEdit::iid && !probes_.multiuser) ||
                             (riid == IMultiuserEditExclusion::iid && !probes_.exclusion);
        if (refused) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }

    // IWorkspace and IDataset
    HRESULT get_WorkspaceFactory(IUnknown** factory) override { return *factory = nullptr, E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override { return *type = probes_.workspaceType, S_OK; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    // Path and name are constants, so two separate ProbeWorkspace objects look like the same
    // workspace to code that compares by path.
    HRESULT get_PathName(BSTR* path) override { return BString(L"/data/probe.gdb").copy_to(path); }
    HRESULT get_Name(BSTR* name) override { return BString(L"probe.gdb").copy_to(name); }
    HRESULT get_FullName(IName** name) override { return *name = nullptr, E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        // The caller receives a reference of its own, so one is added before the pointer is handed
        // out.
        AddRef();
        *workspace = this;
        return S_OK;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    // IWorkspaceEditState
    HRESULT StartEditing(VARIANT_BOOL withUndo) override
    {
        // The undo argument is part of the recorded text, which lets a test check the
        // thread-dependent choice between the two ways to start.
        calls_.push_back(withUndo ? "StartEditing(undo)" : "StartEditing");
        return probes_.startEditing;
    }
    HRESULT StopEditing(VARIANT_BOOL save) override
    {
        calls_.push_back(save ? "StopEditing(save)" : "StopEditing(discard)");
        // The temporary pointer releases its reference at the end of this statement. The error
        // object lives on through the reference that SetErrorInfo takes.
        if (probes_.stopSetsErrorInfo)
            (void)SetErrorInfo(0, ComPtr<IErrorInfo>::attach(new ErrorText).get());
        return probes_.stopEditing;
    }
    HRESULT IsBeingEdited(VARIANT_BOOL* edited) override
    {
        *edited = probes_.beingEdited ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT StartEditOperation() override { return calls_.push_back("StartEditOperation"), probes_.startOperation; }
    HRESULT StopEditOperation() override { return calls_.push_back("StopEditOperation"), probes_.stopOperation; }
    HRESULT AbortEditOperation() override { return calls_.push_back("AbortEditOperation"), S_OK; }

    // The probes
    HRESULT Test(LONG datasetType, LONG value, VARIANT_BOOL* result) override
    {
        // Both arguments are recorded because they come from the table: its get_Type gives 10 and
        // its get_Value gives 7, hence the expected text "LocalTest(10,7)".
        calls_.push_back("LocalTest(" + std::to_string(datasetType) + "," + std::to_string(value) + ")");
        *result = probes_.localDatabase.value_or(false) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT SupportsMultiuserEditSessionMode(LONG mode, VARIANT_BOOL* supported) override
    {
        // The mode shows which reason led to the session: the rows expect 1 when the caller forces
        // it and 0 when the dataset's mode flag asks for it.
        calls_.push_back("Supports(" + std::to_string(mode) + ")");
        *supported = probes_.multiuserSupported ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT StartMultiuserEditing(LONG mode) override
    {
        // Stands in the list where StartEditing would, so a multi-user session is told from a
        // plain one by its text.
        calls_.push_back("StartMultiuser(" + std::to_string(mode) + ")");
        return S_OK;
    }

private:
    // Both are references to objects of the test. They must outlive the workspace, and a change to
    // the probes after construction takes effect with the next call.
    const Probes& probes_;
    Calls& calls_;
};

// One entry of the table's item list. The rows expect an item with G set and H clear to call for a
// session, and one with both set not to.
class ProbeItem final : public platform::PlatformObject<IListedDatasetItem> {
public:
    ProbeItem(bool g, bool h) : g_(g), h_(h) {}
    HRESULT get_FlagG(VARIANT_BOOL* flag) override { return *flag = g_ ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }
    HRESULT get_FlagH(VARIANT_BOOL* flag) override { return *flag = h_ ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }

private:
    bool g_, h_;
};

// A table of the probe workspace with its dataset probes.
class ProbeTable final
    : public platform::PlatformObject<ITable, IDataset, IDatasetItemList, IClassExtensions, ITableKind> {
    using Base = platform::PlatformObject<ITable, IDataset, IDatasetItemList, IClassExtensions, ITableKind>;

public:
    ProbeTable(const Probes& probes, IWorkspace* workspace) : probes_(probes), workspace_(workspace) {}

    // The same order as in the workspace double: flag faces, then refusals, then the base. The
    // owner passed on is the table, so a flag face of the dataset keeps the table alive.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        const std::pair<GUID, const std::optional<bool>*> flags[] = {{IDatasetProbeD::iid, &probes_.d},
                                                                      {IDatasetModeFlag::iid, &probes_.mode},
                                                                      {IDatasetProbeE::iid, &probes_.e},
                                                                      {IDatasetProbeF::iid, &probes_.f}};
        if (HRESULT status = S_OK;
            AnswerFlagFace(riid, flags, std::size(flags), static_cast<ITable*>(this), ppv, status))
            return status;
        // An unset table kind or an empty item list refuses the interface, which tests the
        // decision for datasets that lack these faces.
        if ((riid == ITableKind::iid && !probes_.tableKind) || (riid == IDatasetItemList::iid && probes_.items.empty())) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }

    // ITable
    HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT RowCount(IQueryFilter*, LONG*) override { return E_NOTIMPL; }
    HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
    HRESULT GetRow(LONG, IRow**) override { return E_NOTIMPL; }
    HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT FindField(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }
    // IDataset
    HRESULT get_Name(BSTR* name) override { return BString(L"parcels").copy_to(name); }
    HRESULT get_FullName(IName** name) override { return *name = nullptr, E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Type(LONG* type) override { return *type = 10, S_OK; }
    // Hands out a counted reference to the workspace given at construction; it is through this
    // that a check on the table reaches the edit calls.
    HRESULT get_Workspace(IWorkspace** workspace) override { return workspace_.copy_to(workspace); }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    // The probes
    HRESULT Next(IUnknown** item) override
    {
        *item = nullptr;
        // The position moves forward and is not reset, so a list can be walked once per table.
        // With items {G clear} and {G set, H clear} the calls give the first, the second, then
        // S_FALSE with a null item.
        if (next_ >= probes_.items.size())
            return S_FALSE;
        const auto [g, h] = probes_.items[next_++];
        *item = static_cast<IListedDatasetItem*>(new ProbeItem(g, h));
        // The new item's first reference passes straight to the caller, who has to release it.
        return S_OK;
    }
    HRESULT get_Value(LONG* value) override { return *value = 7, S_OK; }
    HRESULT get_Kind(LONG* kind) override { return *kind = probes_.tableKind.value_or(0), S_OK; }

private:
    const Probes& probes_;
    // Keeps the workspace alive for as long as the table is, so a test may drop its own workspace
    // pointer.
    ComPtr<IWorkspace> workspace_;
    std::size_t next_ = 0;
};

// Stands for the framework's service that edits on behalf of a repository. It writes to the same
// list as the workspace double, so the order of service calls and edit face calls can be read from
// one text.
class DataAccessDouble final : public platform::PlatformObject<IDataAccessService> {
public:
    explicit DataAccessDouble(Calls& calls) : calls_(calls) {}
    HRESULT get_IsEditing(VARIANT_BOOL* editing) override { return *editing = editing_, S_OK; }
    HRESULT StartServiceEditing(LONG repository, const wchar_t* text, SAFEARRAY* faces, SAFEARRAY* modes, LONG,
                                LONG) override
    {
        // Starts at zero, so an array that is missing or cannot be read is recorded as "none" and
        // not as a leftover value. The element is a 64-bit number that holds the face's address.
        LONGLONG face = 0;
        SHORT mode = 0;
        // Looks at the first element of both arrays; further elements would go unnoticed.
        const LONG index = 0;
        (void)SafeArrayGetElement(faces, &index, &face);
        (void)SafeArrayGetElement(modes, &index, &mode);
        // Recorded before start_ is returned, so a refused start is in the list too, followed by
        // whatever the fallback calls.
        calls_.push_back("ServiceStart(" + std::to_string(repository) + "," + Utf8(text) + "," +
                         (face ? "face" : "none") + "," + std::to_string(mode) + ")");
        return start_;
    }
    HRESULT FinishServiceEditing(LONG, LONG, VARIANT_BOOL discard) override
    {
        calls_.push_back(discard ? "ServiceFinish(discard)" : "ServiceFinish(keep)");
        return finish_;
    }
    // True by default, so registering the service is enough to send a check down the service path.
    // The three members are public because tests change them between calls.
    VARIANT_BOOL editing_ = VARIANT_TRUE;
    HRESULT start_ = S_OK;
    HRESULT finish_ = S_OK;

private:
    Calls& calls_;
};

// Reports itself active with one current object, the dataset that is then considered in use by an
// editor.
class EditingServiceDouble final : public platform::PlatformObject<IEditingService> {
public:
    explicit EditingServiceDouble(IUnknown* current) : current_(current) {}
    bool IsActive() override { return true; }
    HRESULT get_CurrentObject(IUnknown** object) override { return current_.copy_to(object); }

private:
    ComPtr<IUnknown> current_;
};

// A service registered with the framework for the test's scope.
class ScopedService {
public:
    // The registration is undone by the destructor, also when an assertion leaves the test early,
    // so later tests do not find the service. Declared after the double, this object is destroyed
    // before it, and the double is still alive when it is taken out.
    ScopedService(REFGUID id, IUnknown* object) : id_(id) { FenwaCore::RegisterService(id, object); }
    ~ScopedService() { FenwaCore::RegisterService(id_, nullptr); }
    // A copy would unregister the service when it goes out of scope, while the first object still
    // counts on it.
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    GUID id_;
};

// Receives the results of one check. The text form puts the five flags into one comparison:
// "00011" means a session and an operation were started here.
struct Flags {
    // 7 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0. A flag the check
    // leaves unwritten therefore shows as '?', and tests can demand that flags are cleared on
    // failure as well.
    VARIANT_BOOL servicePath = 7, alreadyEditing = 7, suppressed = 7, sessionStarted = 7, operationStarted = 7;
    ComPtr<IUnknown> edit;
    std::string Text() const
    {
        // Compares with the two exact values, so a flag set to 1 instead of -1 also comes out as
        // '?'.
        const auto bit = [](VARIANT_BOOL flag) { return flag == VARIANT_TRUE ? '1' : flag == VARIANT_FALSE ? '0' : '?'; };
        return {bit(servicePath), bit(alreadyEditing), bit(suppressed), bit(sessionStarted), bit(operationStarted)};
    }
};

// Binds the doubles to one set of probes and one call list per test. A test sets probes_, runs
// Check on a table or workspace made here, and compares the status, the flag text and the joined
// calls.
class EditSessionsTest : public UtilitiesObjectTest {
protected:
    HRESULT Check(IUnknown* object, bool startOperation, bool force, Flags& flags, const wchar_t* text = L"tool")
    {
        // The out parameters arrive as session face, service path, already editing, suppressed,
        // session started, operation started. EndEditSession takes the same facts in a different
        // order, so the two argument lists must not be copied from one another.
        return Object()->CheckEditSession(object, startOperation ? VARIANT_TRUE : VARIANT_FALSE, text,
                                          force ? VARIANT_TRUE : VARIANT_FALSE, flags.edit.put(), &flags.servicePath,
                                          &flags.alreadyEditing, &flags.suppressed, &flags.sessionStarted,
                                          &flags.operationStarted);
    }
    // The double refers to the fixture's probes_ and calls_, so clearing or changing these later
    // affects objects that exist already.
    ComPtr<ProbeWorkspace> Workspace() { return ComPtr<ProbeWorkspace>::attach(new ProbeWorkspace(probes_, calls_)); }
    ComPtr<ProbeTable> Table(IWorkspace* workspace)
    {
        return ComPtr<ProbeTable>::attach(new ProbeTable(probes_, workspace));
    }
    // Puts one space between calls and none in front: two calls become "StopEditOperation
    // StopEditing(save)", and an empty list gives an empty text.
    static std::string Joined(const Calls& calls)
    {
        std::string text;
        for (const std::string& call : calls)
            text += (text.empty() ? "" : " ") + call;
        return text;
    }
    // Compares this thread with the one registered as the main document thread, which decides
    // whether a newly started session is expected to keep undo.
    static bool OnMainDocumentThread() { return GetCurrentThreadId() == RepositorySync::GetMainThreadId(); }

    Probes probes_;
    Calls calls_;
};

// The decision and what it starts, from a table of the probe workspace:
// flags in the order service path, already editing, suppressed, started
// here, operation started.
TEST_F(EditSessionsTest, DecidesAndStartsAsTheProbesSay)
{
    // Worked out at run time because the test may or may not run on the main document thread. The
    // row "being edited" spells out "StartEditing(undo)" instead: there undo is expected on either
    // thread.
    const std::string undo = OnMainDocumentThread() ? "StartEditing(undo)" : "StartEditing";
    struct Row {
        const char* name;
        Probes probes;
        bool startOperation;
        bool force;
        HRESULT status;
        std::string flags;
        std::string calls;
    };
    // Starts from the default probes and applies one change, so a row shows just what differs from
    // "defaults".
    const auto with = [](auto change) {
        Probes probes;
        change(probes);
        return probes;
    };
    // Rows on failure need care. If the operation cannot start, the session just started is
    // discarded and the flags are "00000". An S_FALSE from the operation is passed on, but the
    // session stays: "00010". E_NOTIMPL from StartEditing counts as success with nothing started,
    // while E_ACCESSDENIED is returned. W set with D clear fails before the force flag can start
    // anything.
    const Row rows[] = {
        {"defaults", {}, true, false, S_OK, "00000", ""},
        {"suppression read", with([](Probes& p) { p.suppression = true; }), true, false, S_OK, "00100", ""},
        {"W set, D clear", with([](Probes& p) { p.w = true, p.d = false, p.e = false; }), true, true, E_FAIL,
         "00000", ""},
        {"W set, D set", with([](Probes& p) { p.w = true, p.d = true; }), true, false, S_OK, "00000", ""},
        {"W set, no D", with([](Probes& p) { p.w = true; }), true, false, S_OK, "00000", ""},
        {"force", {}, true, true, S_OK, "00011", undo + " StartEditOperation"},
        {"force, no operation", {}, false, true, S_OK, "00010", undo},
        {"force, suppressed", with([](Probes& p) { p.suppression = true; }), true, true, S_OK, "00110", undo},
        {"mode flag", with([](Probes& p) { p.mode = true; }), true, false, S_OK, "00011",
         undo + " StartEditOperation"},
        {"E false", with([](Probes& p) { p.e = false; }), false, false, S_OK, "00010", undo},
        {"E true", with([](Probes& p) { p.e = true; }), false, false, S_OK, "00000", ""},
        {"E true, F set", with([](Probes& p) { p.e = true, p.f = true; }), false, false, S_OK, "00010", undo},
        {"item G, not H", with([](Probes& p) { p.items = {{false, false}, {true, false}}; }), false, false, S_OK,
         "00010", undo},
        {"items G and H", with([](Probes& p) { p.items = {{true, true}}; }), false, false, S_OK, "00000", ""},
        {"local database", with([](Probes& p) { p.workspaceType = 1, p.localDatabase = true; }), false, false, S_OK,
         "00010", "LocalTest(10,7) " + undo},
        {"local test, other workspace type", with([](Probes& p) { p.localDatabase = true; }), false, false, S_OK,
         "00000", ""},
        {"table kind 33", with([](Probes& p) { p.tableKind = 33; }), false, false, S_OK, "00010", undo},
        {"table kind 43", with([](Probes& p) { p.tableKind = 43; }), false, false, S_OK, "00010", undo},
        {"table kind 12", with([](Probes& p) { p.tableKind = 12; }), false, false, S_OK, "00000", ""},
        {"no edit face", with([](Probes& p) { p.hasEditFace = false; }), true, true, S_OK, "00000", ""},
        {"start not supported", with([](Probes& p) { p.startEditing = E_NOTIMPL; }), true, true, S_OK, "00000",
         undo},
        {"start fails", with([](Probes& p) { p.startEditing = E_ACCESSDENIED; }), true, true, E_ACCESSDENIED,
         "00000", undo},
        {"operation start fails", with([](Probes& p) { p.startOperation = E_FAIL; }), true, true, E_FAIL, "00000",
         undo + " StartEditOperation StopEditing(discard)"},
        {"operation start S_FALSE", with([](Probes& p) { p.startOperation = S_FALSE; }), true, true, S_FALSE,
         "00010", undo + " StartEditOperation"},
        {"being edited", with([](Probes& p) { p.beingEdited = true; }), true, false, S_OK, "01001",
         "StartEditing(undo) StartEditOperation"},
        {"being edited, no operation", with([](Probes& p) { p.beingEdited = true; }), false, true, S_OK, "01000",
         ""},
        {"multi-user, mode 1", with([](Probes& p) { p.multiuser = true; }), false, true, S_OK, "00010",
         "Supports(1) StartMultiuser(1)"},
        {"multi-user, mode 0", with([](Probes& p) { p.multiuser = true, p.mode = true; }), false, false, S_OK,
         "00010", "Supports(0) StartMultiuser(0)"},
        {"multi-user unsupported", with([](Probes& p) { p.multiuser = true, p.multiuserSupported = false; }), true,
         true, S_OK, "00000", "Supports(1)"},
        {"multi-user excluded", with([](Probes& p) { p.multiuser = true, p.exclusion = true; }), false, true, S_OK,
         "00010", undo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the thread's utilities object, so that nothing it read or kept during one row can
        // influence the next.
        ReleaseThreadUtilities();
        // Must precede the check, as the doubles made below read their answers through probes_.
        probes_ = row.probes;
        calls_.clear();
        auto workspace = Workspace();
        // A new table per row is needed because the item list of a table can be walked once.
        auto table = Table(workspace.get());
        Flags flags;
        EXPECT_EQ(row.status, Check(static_cast<ITable*>(table.get()), row.startOperation, row.force, flags));
        EXPECT_EQ(row.flags, flags.Text());
        EXPECT_EQ(row.calls, Joined(calls_));
        // Positions 1 and 3 of the text are "already editing" and "session started here". The face
        // is expected in just these cases: "01000" and "00010" hand it out, "00100" and "00000"
        // leave it null.
        const bool handedOut = row.flags[1] == '1' || row.flags[3] == '1';
        EXPECT_EQ(handedOut, static_cast<bool>(flags.edit));
        if (handedOut) {
            EXPECT_TRUE(QueryAs<IWorkspaceEditState>(flags.edit.get()));
        }
    }
}

// The left-most workspace of the table behind a table source governs, not
// the workspace the source's own dataset names.
TEST_F(EditSessionsTest, TableSourceIsGovernedByItsTablesWorkspace)
{
    // A joined table whose own dataset face names the decoy workspace, while its source table
    // belongs to the probe workspace. A check that trusted the dataset face would start its
    // session on the decoy.
    class Source final : public platform::PlatformObject<IJoinedTable, IDataset> {
    public:
        Source(ITable* table, IWorkspace* decoy) : table_(table), decoy_(decoy) {}
        HRESULT get_SourceTable(IUnknown** table) override { return QueryTo<IUnknown>(table_.get(), table); }
        HRESULT get_Name(BSTR* name) override { return BString(L"joined").copy_to(name); }
        HRESULT get_FullName(IName** name) override { return *name = nullptr, E_NOTIMPL; }
        HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
        HRESULT get_Type(LONG* type) override { return *type = 10, S_OK; }
        HRESULT get_Workspace(IWorkspace** workspace) override { return decoy_.copy_to(workspace); }
        HRESULT Delete() override { return E_NOTIMPL; }
        HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    private:
        ComPtr<ITable> table_;
        ComPtr<IWorkspace> decoy_;
    };
    // A list of its own makes a call to the wrong workspace visible. It is declared before the
    // decoy, which keeps a reference to it.
    Calls decoyCalls;
    Probes decoyProbes;
    auto decoy = ComPtr<ProbeWorkspace>::attach(new ProbeWorkspace(decoyProbes, decoyCalls));
    auto workspace = Workspace();
    auto table = Table(workspace.get());
    auto source = ComPtr<Source>::attach(new Source(table.get(), decoy.get()));
    Flags flags;
    EXPECT_EQ(S_OK, Check(static_cast<IJoinedTable*>(source.get()), false, true, flags));
    EXPECT_EQ("00010", flags.Text());
    // One call is the start of the session, since no operation was asked for. The count is
    // compared and not the text, because undo depends on the thread.
    EXPECT_EQ(1u, calls_.size());
    EXPECT_TRUE(decoyCalls.empty());

    // A plain workspace is its own governor; no object, no workspace: nothing.
    calls_.clear();
    Flags own;
    EXPECT_EQ(S_OK, Check(static_cast<IWorkspace*>(workspace.get()), false, true, own));
    EXPECT_EQ("00010", own.Text());
    Flags none;
    EXPECT_EQ(S_OK, Check(nullptr, true, true, none));
    EXPECT_EQ("00000", none.Text());
    EXPECT_FALSE(none.edit);
}

// Force, the wish for an operation and a workspace being edited would lead to edit calls in an
// ordinary check. The empty list therefore shows that the refusal comes before them.
TEST_F(EditSessionsTest, DatasetTheEditingServiceHoldsFailsBeforeAnySession)
{
    probes_.beingEdited = true;
    auto workspace = Workspace();
    auto table = Table(workspace.get());
    // Another object of the same workspace path and name counts as the same.
    auto held = Table(workspace.get());
    // The service holds a different table object. It matches the checked one by its fixed name
    // "parcels" and the shared workspace, so comparing addresses would miss it.
    auto service = ComPtr<EditingServiceDouble>::attach(new EditingServiceDouble(static_cast<ITable*>(held.get())));
    ScopedService scoped(kEditingServiceId, static_cast<IEditingService*>(service.get()));
    Flags flags;
    EXPECT_EQ(E_FAIL, Check(static_cast<ITable*>(table.get()), true, true, flags));
    EXPECT_EQ("00000", flags.Text());
    EXPECT_TRUE(calls_.empty());
}

// Walks one service double through success, ending, suppression, refusal, failure and not editing.
// Later steps depend on the values left in the double by earlier ones, so their order matters.
TEST_F(EditSessionsTest, ServiceEditingTakesThePathAndFallsBackOnRefusal)
{
    auto workspace = Workspace();
    auto table = Table(workspace.get());
    auto service = ComPtr<DataAccessDouble>::attach(new DataAccessDouble(calls_));
    ScopedService scoped(IDataAccessService::iid, static_cast<IDataAccessService*>(service.get()));
    // The number given here returns as the first argument of the service start,
    // "ServiceStart(4,...". Where no repository was set, another test expects -1.
    ASSERT_EQ(S_OK, Object()->SetRepository(nullptr, 4));

    Flags flags;
    // Default probes without force start nothing in a local decision. The "10001" below is
    // therefore the work of the service path alone.
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), true, false, flags, L"Append"));
    EXPECT_EQ("10001", flags.Text());
    EXPECT_EQ("ServiceStart(4,Append,face,0)", Joined(calls_));
    EXPECT_TRUE(flags.edit);

    // Ending: a discard finishes discarding first, then keeping; B's status.
    calls_.clear();
    service->finish_ = S_FALSE;
    // The arguments are service path, suppressed, operation started, discard, already editing,
    // session started, face. The S_FALSE set above has to come back unchanged, while the local
    // path turns an S_FALSE from StopEditOperation into S_OK.
    EXPECT_EQ(S_FALSE, Object()->EndEditSession(VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE,
                                                VARIANT_FALSE, VARIANT_FALSE, flags.edit.get()));
    EXPECT_EQ("ServiceFinish(discard) ServiceFinish(keep)", Joined(calls_));

    // A suppressed operation starts nothing on the service path.
    calls_.clear();
    probes_.suppression = true;
    Flags suppressed;
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), true, false, suppressed));
    EXPECT_EQ("10100", suppressed.Text());
    EXPECT_TRUE(calls_.empty());

    // E_UNEXPECTED from the service: the edit face starts the operation.
    probes_.suppression.reset();
    calls_.clear();
    service->start_ = E_UNEXPECTED;
    Flags refused;
    // The flags after this fallback are "10001", the same as for a start the service accepted.
    // Although StartEditing was called, the session flag stays clear.
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), true, false, refused));
    EXPECT_EQ("10001", refused.Text());
    EXPECT_EQ("ServiceStart(4,tool,face,0) StartEditing(undo) StartEditOperation", Joined(calls_));
    // Its end goes to the face it started on, and the session started for
    // the operation ends with it, saved.
    calls_.clear();
    // The flags are passed back just as the check gave them, with the session flag clear. They
    // cannot tell the fallback from real service editing, so the object itself has to remember
    // where the operation began and that a session belongs to it.
    EXPECT_EQ(S_OK, Object()->EndEditSession(refused.servicePath, refused.suppressed, refused.operationStarted,
                                             VARIANT_FALSE, refused.alreadyEditing, refused.sessionStarted,
                                             refused.edit.get()));
    EXPECT_EQ("StopEditOperation StopEditing(save)", Joined(calls_));

    // Any other failure of the service is the answer.
    calls_.clear();
    service->start_ = E_ACCESSDENIED;
    Flags failed;
    EXPECT_EQ(E_ACCESSDENIED, Check(static_cast<ITable*>(table.get()), true, false, failed));
    // The service path flag stays set on failure, and no operation is reported.
    EXPECT_EQ("10000", failed.Text());

    // The service not editing and no pending edit: the local decision.
    calls_.clear();
    // The failing start status is still in place. That the check now returns S_OK shows that the
    // service was not asked to start.
    service->editing_ = VARIANT_FALSE;
    Flags local;
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), true, false, local));
    EXPECT_EQ("00000", local.Text());
}

// Follows two pieces of state that a reset sets: the readable edit-session flag, which counts as
// already editing, and a pending edit, which takes the service path even when the service says it
// is not editing.
TEST_F(EditSessionsTest, PendingEditNeedsTheServiceAndOnlyItsSetterClearsIt)
{
    // Makes this thread count as the main one for the length of the test. It comes before the
    // object is fetched, and the assertion on Facts() stops the test if the object did not see it.
    RepositorySync::ServingScope main(RepositorySync::Role::Main);
    auto workspace = Workspace();
    auto table = Table(workspace.get());
    auto object = Object();
    ASSERT_TRUE(object->Facts().mainThread);
    EXPECT_EQ(S_OK, object->ResetEditSessionState());
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(S_OK, object->get_EditSessionFlag(&flag));
    EXPECT_EQ(VARIANT_TRUE, flag);

    // Without the service the pending flag does nothing; the edit-session
    // flag counts as being edited.
    Flags flags;
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), false, false, flags));
    EXPECT_EQ("01000", flags.Text());

    auto service = ComPtr<DataAccessDouble>::attach(new DataAccessDouble(calls_));
    // With the service not editing, the pending edit is the one remaining reason for the service
    // path, which the "10000" below then proves.
    service->editing_ = VARIANT_FALSE;
    ScopedService scoped(IDataAccessService::iid, static_cast<IDataAccessService*>(service.get()));
    Flags pending;
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), false, false, pending));
    EXPECT_EQ("10000", pending.Text());

    // A second reset keeps the pending flag; the setter clears it.
    EXPECT_EQ(S_OK, object->ResetEditSessionState());
    Flags still;
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), false, false, still));
    EXPECT_EQ("10000", still.Text());
    // Clearing takes away both effects: the next check is "00000", neither on the service path nor
    // already editing.
    ASSERT_EQ(S_OK, object->put_EditSessionFlag(VARIANT_FALSE));
    Flags cleared;
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), false, false, cleared));
    EXPECT_EQ("00000", cleared.Text());

    // Off the main thread: S_FALSE and the flag cleared.
    HRESULT other = E_FAIL;
    // Starts out true, so the false expected later must have been written by the other thread.
    VARIANT_BOOL otherFlag = VARIANT_TRUE;
    // Work on a second thread goes through that thread's own utilities object. The flag is set
    // there first, otherwise the clearing could not be seen. The results are captured by
    // reference, and join makes them ready to read.
    std::thread([&] {
        {
            auto threadObject = Object();
            (void)threadObject->put_EditSessionFlag(VARIANT_TRUE);
            other = threadObject->ResetEditSessionState();
            (void)threadObject->get_EditSessionFlag(&otherFlag);
        }
        // Runs after the inner block has released the local pointer and while the thread is still
        // alive, so the thread gives up its own object.
        ReleaseThreadUtilities();
    }).join();
    EXPECT_EQ(S_FALSE, other);
    EXPECT_EQ(VARIANT_FALSE, otherFlag);

    // A session started on the main document-model thread keeps undo.
    calls_.clear();
    // The service is still registered but not editing, and the pending edit is gone, so force
    // leads to a local session. The role set at the top of the test makes undo certain here.
    Flags forced;
    EXPECT_EQ(S_OK, Check(static_cast<ITable*>(table.get()), false, true, forced));
    EXPECT_EQ("StartEditing(undo)", Joined(calls_));
}

TEST_F(EditSessionsTest, EndEditSessionEndsWhatWasStartedAndKeepsErrorInformation)
{
    auto workspace = Workspace();
    // A plain pointer without a reference of its own; the workspace variable keeps the object
    // alive to the end of the test.
    IUnknown* edit = static_cast<IWorkspaceEditState*>(workspace.get());
    auto object = Object();
    struct Row {
        const char* name;
        bool operationStarted, discard, sessionStarted;
        HRESULT stopOperation, stopEditing;
        HRESULT status;
        const char* calls;
    };
    // Operation and session are ended independently, the operation first. In "operation failure
    // first" StopEditing still runs after the failure, and the earlier E_FAIL wins over
    // E_ACCESSDENIED. An S_FALSE from the operation becomes S_OK. "nothing" asks for a discard but
    // makes no call, as nothing was started.
    const Row rows[] = {
        {"keep both", true, false, true, S_OK, S_OK, S_OK, "StopEditOperation StopEditing(save)"},
        {"discard both", true, true, true, S_OK, S_OK, S_OK, "AbortEditOperation StopEditing(discard)"},
        {"operation only", true, false, false, S_FALSE, S_OK, S_OK, "StopEditOperation"},
        {"session status", false, false, true, S_OK, E_ACCESSDENIED, E_ACCESSDENIED, "StopEditing(save)"},
        {"operation failure first", true, false, true, E_FAIL, E_ACCESSDENIED, E_FAIL,
         "StopEditOperation StopEditing(save)"},
        {"nothing", false, true, false, S_OK, S_OK, S_OK, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls_.clear();
        probes_.stopOperation = row.stopOperation;
        probes_.stopEditing = row.stopEditing;
        const auto flag = [](bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; };
        // Suppressed and already editing are passed as true for the whole table. The expected
        // calls show that neither keeps a started operation or session from being ended.
        EXPECT_EQ(row.status, object->EndEditSession(VARIANT_FALSE, VARIANT_TRUE, flag(row.operationStarted),
                                                     flag(row.discard), VARIANT_TRUE, flag(row.sessionStarted), edit));
        EXPECT_EQ(row.calls, Joined(calls_));
    }

    // The caller's error information survives calls that set none, and
    // gives way to what a call sets.
    probes_ = {};
    auto callers = ComPtr<IErrorInfo>::attach(new ErrorText);
    ASSERT_EQ(S_OK, SetErrorInfo(0, callers.get()));
    EXPECT_EQ(S_OK, object->EndEditSession(VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                           VARIANT_TRUE, edit));
    ComPtr<IErrorInfo> after;
    // Reading the error information also takes it off the thread, as usual in COM. That is why the
    // second half of the test sets the caller's object again.
    ASSERT_EQ(S_OK, GetErrorInfo(0, after.put()));
    EXPECT_EQ(callers.get(), after.get());

    ASSERT_EQ(S_OK, SetErrorInfo(0, callers.get()));
    probes_.stopSetsErrorInfo = true;
    EXPECT_EQ(S_OK, object->EndEditSession(VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                           VARIANT_TRUE, edit));
    ComPtr<IErrorInfo> fresh;
    ASSERT_EQ(S_OK, GetErrorInfo(0, fresh.put()));
    EXPECT_TRUE(fresh);
    // Both error objects carry the same texts, so only the addresses can show that the stop's own
    // object replaced the caller's.
    EXPECT_NE(callers.get(), fresh.get());
}

// Follows the session that the object keeps between PrepareEditSession and FinishEditSession. A
// prepare that started something has to be finished before the next one, or that next one is
// refused.
TEST_F(EditSessionsTest, KeptSessionIsRefusedTwiceAndEndedByFinish)
{
    auto workspace = Workspace();
    auto table = Table(workspace.get());
    // Takes effect although the table exists already, because the table reads the fixture's
    // probes. Prepare does not force a session, so this flag is what makes it start one.
    probes_.mode = true;
    auto object = Object();
    ASSERT_EQ(S_OK, object->PrepareEditSession(static_cast<ITable*>(table.get())));
    EXPECT_TRUE(object->KeptSession().edit);
    EXPECT_EQ(VARIANT_TRUE, object->KeptSession().sessionStarted);
    EXPECT_EQ(VARIANT_TRUE, object->KeptSession().operationStarted);

    // A second prepare would lose the live session: refused, nothing changed.
    calls_.clear();
    // The list was cleared just before, so its staying empty shows that the refusal comes before
    // any edit call.
    EXPECT_EQ(E_UNEXPECTED, object->PrepareEditSession(static_cast<ITable*>(table.get())));
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(object->KeptSession().edit);

    EXPECT_EQ(S_OK, object->FinishEditSession(VARIANT_TRUE));
    EXPECT_EQ("AbortEditOperation StopEditing(discard)", Joined(calls_));
    EXPECT_FALSE(object->KeptSession().edit);
    EXPECT_EQ(VARIANT_FALSE, object->KeptSession().sessionStarted);

    // Prepare passes "Geoprocessing" and force false; a success is S_OK.
    probes_ = {};
    // The check itself passes an S_FALSE from the operation on, as the row "operation start
    // S_FALSE" shows. Prepare has to turn it into S_OK.
    probes_.startOperation = S_FALSE;
    probes_.mode = true;
    EXPECT_EQ(S_OK, object->PrepareEditSession(static_cast<ITable*>(table.get())));
    // Ends the session that this prepare kept even though its operation did not start; left open,
    // it would make the next prepare return E_UNEXPECTED.
    EXPECT_EQ(S_OK, object->FinishEditSession(VARIANT_FALSE));
    probes_ = {};
    calls_.clear();
    // Default probes call for no session. Prepare succeeds without any edit call, and the finish
    // that follows succeeds with nothing to end.
    EXPECT_EQ(S_OK, object->PrepareEditSession(static_cast<ITable*>(table.get())));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(S_OK, object->FinishEditSession(VARIANT_FALSE));

    auto service = ComPtr<DataAccessDouble>::attach(new DataAccessDouble(calls_));
    ScopedService scoped(IDataAccessService::iid, static_cast<IDataAccessService*>(service.get()));
    EXPECT_EQ(S_OK, object->PrepareEditSession(static_cast<ITable*>(table.get())));
    EXPECT_EQ("ServiceStart(-1,Geoprocessing,face,0)", Joined(calls_));
    EXPECT_EQ(S_OK, object->FinishEditSession(VARIANT_FALSE));
}

// With no service registered, the first method falls back to aborting the operation and the second
// to stopping it. Neither touches the session, as the list holds no StopEditing.
TEST_F(EditSessionsTest, FinishingServiceEditingWithoutTheServiceUsesTheEditFace)
{
    auto workspace = Workspace();
    auto object = Object();
    IUnknown* edit = static_cast<IWorkspaceEditState*>(workspace.get());
    EXPECT_EQ(S_OK, object->FinishServiceEditingA(edit));
    EXPECT_EQ(S_OK, object->FinishServiceEditingB(edit));
    EXPECT_EQ("AbortEditOperation StopEditOperation", Joined(calls_));
    // Without a service and without a face there is nothing to act on, and both finishing and
    // starting answer E_FAIL.
    EXPECT_EQ(E_FAIL, object->FinishServiceEditingA(nullptr));
    EXPECT_EQ(E_FAIL, object->StartServiceEditing(nullptr, 0, VARIANT_FALSE, L"tool"));
}

// A tool reduced to its name. A null name makes the name lookup fail, which serves the row that
// expects E_FAIL.
class NamedTool final : public platform::PlatformObject<IMdProcess> {
public:
    explicit NamedTool(const wchar_t* name) : name_(name) {}
    HRESULT get_NameObject(IStringArray** names) override
    {
        *names = nullptr;
        // The result was set to null beforehand, so this exit and the failures below leave the
        // caller with no half-made array.
        if (!name_)
            return E_FAIL;
        ComPtr<IStringArray> made;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_StringArrayObject, nullptr, CLSCTX_INPROC_SERVER, IStringArray::iid,
                                          made.put_void()));
        RETURN_IF_FAILED(made->Add(BString(name_).get()));
        *names = made.detach();
        return S_OK;
    }

private:
    // The text is not copied. The rows pass string literals, which live for the whole run.
    const wchar_t* name_;
};

TEST_F(EditSessionsTest, SchemaLockPolicyToolsByNameWithoutCase)
{
    auto object = Object();
    struct Row {
        const wchar_t* name;
        HRESULT status;
        VARIANT_BOOL answer;
    };
    // Names match as a whole and without regard to case: "compress" and "UPGRADEDATASET" are
    // found, "Compress2" is not. A tool outside the list is still a success with a false answer; a
    // name that cannot be read is a failure.
    const Row rows[] = {
        {L"compress", S_OK, VARIANT_TRUE},
        {L"UpgradeGDB", S_OK, VARIANT_TRUE},
        {L"UPGRADEDATASET", S_OK, VARIANT_TRUE},
        {L"EnableEnterpriseGeodatabase", S_OK, VARIANT_TRUE},
        {L"DeleteSchemaGeodatabase", S_OK, VARIANT_TRUE},
        {L"Buffer", S_OK, VARIANT_FALSE},
        {L"Compress2", S_OK, VARIANT_FALSE},
        {nullptr, E_FAIL, VARIANT_FALSE},
    };
    for (const Row& row : rows) {
        auto tool = ComPtr<NamedTool>::attach(new NamedTool(row.name));
        // Neither true nor false, so the comparison below shows that the answer is written in each
        // row, including the one that fails.
        VARIANT_BOOL answer = 7;
        EXPECT_EQ(row.status, object->IsSchemaLockPolicyTool(static_cast<IMdProcess*>(tool.get()), &answer));
        EXPECT_EQ(row.answer, answer);
    }
    VARIANT_BOOL answer = VARIANT_FALSE;
    auto workspace = Workspace();
    // A workspace is not a tool and gives E_FAIL, whereas a null object or a null result pointer
    // gives E_POINTER.
    EXPECT_EQ(E_FAIL, object->IsSchemaLockPolicyTool(static_cast<IWorkspace*>(workspace.get()), &answer));
    EXPECT_EQ(E_POINTER, object->IsSchemaLockPolicyTool(nullptr, &answer));
    EXPECT_EQ(E_POINTER, object->IsSchemaLockPolicyTool(static_cast<IWorkspace*>(workspace.get()), nullptr));
}

TEST_F(EditSessionsTest, EveryToolNeedsSchemaLocksWhenRunOnlyInMainThread)
{
    // Written before the object is fetched, so the object can find the value whenever it reads it.
    ScopedUtilitiesSettings::SetNumber(L"RunGPOnlyInMainThread", 1);
    auto workspace = Workspace();
    VARIANT_BOOL answer = VARIANT_FALSE;
    // A plain workspace is passed on purpose. Without the setting the same call returns E_FAIL, so
    // the setting is seen to answer before the object is looked at as a tool.
    EXPECT_EQ(S_OK, Object()->IsSchemaLockPolicyTool(static_cast<IWorkspace*>(workspace.get()), &answer));
    EXPECT_EQ(VARIANT_TRUE, answer);
}

// A standard data connection of a factory code.
class Connection final : public platform::PlatformObject<ICIMDataConnection, IStandardDataConnection> {
public:
    explicit Connection(LONG code) : code_(code) {}
    HRESULT get_WorkspacePath(BSTR* path) override { return BString(L"/data/db.sde").copy_to(path); }
    HRESULT get_Dataset(BSTR* name) override { return BString(L"parcels").copy_to(name); }
    HRESULT get_WorkspaceConnectionString(BSTR* text) override { return BString(L"").copy_to(text); }
    HRESULT get_WorkspaceFactory(LONG* code) override { return *code = code_, S_OK; }

private:
    LONG code_;
};

TEST_F(EditSessionsTest, SchemaLockSkipBlockIsReadOnceAndOnlyForEnterpriseConnections)
{
    // Codes that the Connection double reports as its workspace factory. With the same setting in
    // force, 0 is expected to give S_OK and 1 to give E_FAIL.
    constexpr LONG kEnterprise = 0;
    constexpr LONG kFileGdb = 1;
    ScopedUtilitiesSettings::SetNumber(L"BlockSkipZORSchemaLockCheck", 1);
    auto object = Object();
    auto enterprise = ComPtr<Connection>::attach(new Connection(kEnterprise));
    auto file = ComPtr<Connection>::attach(new Connection(kFileGdb));
    // The status itself is the answer: S_OK means that skipping the check is blocked, E_FAIL that
    // it is not.
    EXPECT_EQ(S_OK, object->IsSchemaLockCheckSkipBlocked(static_cast<ICIMDataConnection*>(enterprise.get())));
    EXPECT_EQ(E_FAIL, object->IsSchemaLockCheckSkipBlocked(static_cast<ICIMDataConnection*>(file.get())));
    EXPECT_EQ(E_POINTER, object->IsSchemaLockCheckSkipBlocked(nullptr));
    // A plain dataset gives no data connection.
    auto workspace = Workspace();
    EXPECT_EQ(E_POINTER, object->IsSchemaLockCheckSkipBlocked(static_cast<IWorkspace*>(workspace.get())));

    // The value changed afterwards: the first reading still answers.
    ScopedUtilitiesSettings::SetNumber(L"BlockSkipZORSchemaLockCheck", 0);
    // The same object is asked again without releasing the thread's utilities in between, which is
    // what makes this a test of the stored reading.
    EXPECT_EQ(S_OK, object->IsSchemaLockCheckSkipBlocked(static_cast<ICIMDataConnection*>(enterprise.get())));
}

TEST_F(EditSessionsTest, SchemaLockSkipIsNotBlockedUnlessTheValueIsDwordOne)
{
    struct Row {
        const char* name;
        DWORD type;
        DWORD value;
    };
    const Row rows[] = {{"two", REG_DWORD, 2}, {"text", REG_SZ, 1}, {"zero", REG_DWORD, 0}};
    // An enterprise connection, so a failure in the rows comes from the setting and not from the
    // kind of connection.
    auto enterprise = ComPtr<Connection>::attach(new Connection(0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The setting is read once per object. Without this release the later rows would be
        // answered from the first row's reading and prove nothing.
        ReleaseThreadUtilities();
        // The text row stores the string "1" with its terminator, two characters in size. It looks
        // like the blocking value but has the wrong type, and so must not block.
        if (row.type == REG_SZ)
            ScopedUtilitiesSettings::Set(L"BlockSkipZORSchemaLockCheck", REG_SZ, L"1", 2 * sizeof(wchar_t));
        else
            ScopedUtilitiesSettings::SetNumber(L"BlockSkipZORSchemaLockCheck", row.value);
        auto object = Object();
        EXPECT_EQ(E_FAIL, object->IsSchemaLockCheckSkipBlocked(static_cast<ICIMDataConnection*>(enterprise.get())));
        // Once read, a later change is not seen.
        ScopedUtilitiesSettings::SetNumber(L"BlockSkipZORSchemaLockCheck", 1);
        // The setting is now a number 1, which would block on a first reading. E_FAIL here shows
        // that a negative reading is stored as well as a positive one.
        EXPECT_EQ(E_FAIL, object->IsSchemaLockCheckSkipBlocked(static_cast<ICIMDataConnection*>(enterprise.get())));
    }
}

// Sessions on workspaces GDAL wrote, through the workspace factories.
class EditSessionsOnDataTest : public EditSessionsTest {
protected:
    void SetUp() override
    {
        EditSessionsTest::SetUp();
        // The folder name has spaces, umlauts and an ampersand, so the paths also test the
        // conversion between UTF-8 and wide text and any quoting on the way to GDAL.
        folder_ = NewTemporaryFolder("edit sessions Ä&ö ");
    }
    void TearDown() override
    {
        // Receives the error of the removal and is not looked at, so a folder that cannot be
        // deleted neither throws nor fails the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        EditSessionsTest::TearDown();
    }
    ComPtr<ITable> OpenParcels(REFCLSID factoryClass, const std::string& path)
    {
        ComPtr<IWorkspaceFactory> factory;
        EXPECT_EQ(S_OK, CoCreateInstance(factoryClass, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                         factory.put_void()));
        ComPtr<IWorkspace> workspace;
        // A workspace that cannot be opened gives an empty pointer and no message here. Callers
        // assert on the table before they use it.
        if (!factory || FAILED(factory->OpenFromFile(BString(WideFromUtf8(path)).get(), 0, workspace.put())))
            return {};
        auto features = workspace.query<IFeatureWorkspace>();
        ComPtr<ITable> table;
        if (features) {
            // An expectation and not an assertion, because the fatal kind returns without a value
            // and cannot stand in a function that returns a table.
            EXPECT_EQ(S_OK, features->OpenTable(BString(L"parcels").get(), table.put()));
        }
        return table;
    }
    static void AddRow(ITable* table)
    {
        ComPtr<IRow> row;
        // A fatal failure leaves this helper but not the test that called it; the row counts at
        // the end would then show the missing row.
        ASSERT_EQ(S_OK, table->CreateRow(row.put()));
        ASSERT_EQ(S_OK, row->Store());
    }
    std::filesystem::path folder_;
};

TEST_F(EditSessionsOnDataTest, RowWrittenInTheSessionIsKeptOrDiscarded)
{
    struct Row {
        const char* name;
        EditFixtureKind kind;
        const CLSID* factory;
        const char* file;
    };
    const Row rows[] = {
        {"GeoPackage", EditFixtureKind::GeoPackage, &CLSID_SqlWorkspaceFactory, "Städte & Orte.gpkg"},
        {"file geodatabase", EditFixtureKind::FileGdb, &CLSID_FileGDBWorkspaceFactory, "Netz 'alt'.gdb"},
    };
    for (const Row& row : rows) {
        for (const bool discard : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (discard ? ", discard" : ", keep"));
            // Keep and discard use the same path one after the other. The count of 1 asserted
            // after writing the fixture makes sure that a row kept by the first pass is not
            // carried into the second.
            const std::string path = (folder_ / row.file).string();
            WriteEditFixture(row.kind, path);
            ASSERT_EQ(1, CountFixtureRows(row.kind, path));
            {
                // The table and the flags live in this block, so their references to the workspace
                // are gone before the rows in the file are counted.
                auto table = OpenParcels(*row.factory, path);
                ASSERT_TRUE(table);
                Flags flags;
                ASSERT_EQ(S_OK, Check(table.get(), true, true, flags));
                EXPECT_EQ("00011", flags.Text());
                AddRow(table.get());
                EXPECT_EQ(S_OK, Object()->EndEditSession(flags.servicePath, flags.suppressed, flags.operationStarted,
                                                         discard ? VARIANT_TRUE : VARIANT_FALSE, flags.alreadyEditing,
                                                         flags.sessionStarted, flags.edit.get()));
                VARIANT_BOOL edited = VARIANT_TRUE;
                // The face outlives the end of the session, since the flags still hold it, and it
                // must then report that no session is open.
                ASSERT_EQ(S_OK, QueryAs<IWorkspaceEditState>(flags.edit.get())->IsBeingEdited(&edited));
                EXPECT_EQ(VARIANT_FALSE, edited);
            }
            // Drops what the utilities object may still hold, so the count below reads the file as
            // the finished session left it.
            ReleaseThreadUtilities();
            // The fixture has one row and the session adds one: kept gives 2, discarded gives 1.
            EXPECT_EQ(discard ? 1 : 2, CountFixtureRows(row.kind, path));
        }
    }
}

// Operations: a GeoPackage rolls back to the operation's start; a file
// geodatabase, without savepoints, rolls the whole session back.
TEST_F(EditSessionsOnDataTest, AbortingAnOperationUndoesItsRows)
{
    struct Row {
        const char* name;
        EditFixtureKind kind;
        const CLSID* factory;
        const char* file;
        bool sessionAfterAbort;
        long long rowsAfter;
    };
    // The fixture holds 1 row. One more is added in the session and another in the operation, then
    // the operation is aborted. The GeoPackage loses just the last, and saving leaves 2. The file
    // geodatabase loses both along with the session, which leaves 1.
    const Row rows[] = {
        {"GeoPackage", EditFixtureKind::GeoPackage, &CLSID_SqlWorkspaceFactory, "ops.gpkg", true, 2},
        {"file geodatabase", EditFixtureKind::FileGdb, &CLSID_FileGDBWorkspaceFactory, "ops.gdb", false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder_ / row.file).string();
        WriteEditFixture(row.kind, path);
        {
            auto table = OpenParcels(*row.factory, path);
            ASSERT_TRUE(table);
            ComPtr<IWorkspace> workspace;
            // The workspace is taken from the table, so the edit calls and the rows go through the
            // same connection.
            ASSERT_EQ(S_OK, QueryAs<IDataset>(table.get())->get_Workspace(workspace.put()));
            auto edit = workspace.query<IWorkspaceEditState>();
            ASSERT_TRUE(edit);
            // An operation needs a session around it. The repeated StartEditing and
            // StartEditOperation calls below fail likewise: neither sessions nor operations nest.
            EXPECT_EQ(E_FAIL, edit->StartEditOperation());
            ASSERT_EQ(S_OK, edit->StartEditing(VARIANT_FALSE));
            EXPECT_EQ(E_FAIL, edit->StartEditing(VARIANT_FALSE));
            // Written in the session but before the operation, this row is the one that separates
            // the two formats.
            AddRow(table.get());
            ASSERT_EQ(S_OK, edit->StartEditOperation());
            EXPECT_EQ(E_FAIL, edit->StartEditOperation());
            AddRow(table.get());
            EXPECT_EQ(S_OK, edit->AbortEditOperation());
            VARIANT_BOOL edited = VARIANT_FALSE;
            ASSERT_EQ(S_OK, edit->IsBeingEdited(&edited));
            EXPECT_EQ(row.sessionAfterAbort, edited == VARIANT_TRUE);
            // Saving a session the abort rolled back fails, not silently.
            EXPECT_EQ(row.sessionAfterAbort ? S_OK : E_FAIL, edit->StopEditing(VARIANT_TRUE));
            // Fails for both formats, as by now neither has a session left: the GeoPackage's was
            // just saved, the file geodatabase's ended with the abort.
            EXPECT_EQ(E_FAIL, edit->StopEditing(VARIANT_TRUE));
        }
        EXPECT_EQ(row.rowsAfter, CountFixtureRows(row.kind, path));
    }
}

TEST_F(EditSessionsOnDataTest, ShapefileStartsNoSession)
{
    // The path names a folder, which the shapefile factory opens as the workspace; the table
    // "parcels" is looked up inside it.
    const std::string path = (folder_ / "Flurstücke").string();
    WriteEditFixture(EditFixtureKind::Shapefile, path);
    auto table = OpenParcels(CLSID_ShapefileWorkspaceFactory, path);
    ASSERT_TRUE(table);
    Flags flags;
    // Both force and an operation are asked for, yet the check succeeds with no flag set and no
    // face. The probe rows "no edit face" and "start not supported" expect the same outcome.
    EXPECT_EQ(S_OK, Check(table.get(), true, true, flags));
    EXPECT_EQ("00000", flags.Text());
    EXPECT_FALSE(flags.edit);
}

} // namespace
