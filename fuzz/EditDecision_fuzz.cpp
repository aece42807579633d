// The edit session decision over doubles whose every answer the bytes
// choose: the workspace's probes and type, whether it is being edited,
// multi-user support, a start answering E_NOTIMPL, the dataset probes, the
// data access service's editing and the editing service's dataset. Then
// CheckEditSession and EndEditSession with its flags. No crash, no leak;
// every session and operation the doubles started is ended.
#include "FuzzTarget.h"
#include "UtilitiesFuzzing.h"

#include "com/PlatformObject.h"
#include "com/safearray.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "recordwork/EditingServices.h"
#include "recordwork/FenwaCore.h"
#include "storefound/ClassExtensions.h"
#include "storefound/EditProbes.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/TableKinds.h"
#include "storefound/WorkspaceVersioning.h"
#include "veltraxis/IGPUtilities.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// What the bytes chose.
struct Answers {
    // Unset is a third answer: the double's QueryInterface refuses that face with E_NOINTERFACE,
    // while false and true mean the face is there and gives that value.
    std::optional<bool> w, suppression, d, mode, e, f, localDatabase;
    std::optional<LONG> tableKind;
    // Read overwrites this with a value from 0 to 3 for every input, so the 2 stands only in an
    // Answers made without it.
    LONG workspaceType = 2;
    // editFace, multiuser and exclusion decide whether the workspace hands out a face at all;
    // beingEdited and multiuserSupported are what its methods then report.
    bool editFace = true, beingEdited = false, multiuser = false, multiuserSupported = false, exclusion = false;
    bool item = false;
    // The doubles return these as they are. For the two starts they also decide whether anything
    // opens, since only S_OK marks a session or operation as open.
    HRESULT startEditing = S_OK, startOperation = S_OK, stopOperation = S_OK, stopEditing = S_OK;
    // dataAccess decides whether the service is registered, serviceEditing what it reports, and
    // serviceStart whether its start succeeds.
    bool dataAccess = false, serviceEditing = false, serviceStart = true, editingServiceHolds = false;
    bool pending = false;
};

// What the doubles have open; they refuse, as a workspace does, to start
// what is open or to end what is not.
struct Counts {
    // The fuzz entry clears these before each input and checks after EndEditSession that all three
    // are false again.
    bool session = false, operation = false, serviceSession = false;
};

Answers& Chosen()
{
    // One set for the process. The doubles read it at the time of each call, so it has to be
    // filled before the utilities object can reach them.
    static Answers answers;
    return answers;
}
Counts& Open()
{
    static Counts counts;
    return counts;
}

std::optional<bool> Tri(unsigned bits)
{
    // Only the low two bits count, so callers shift and need not mask. Both 0 and 3 give unset:
    // for 0x12, Tri(0x12) is true, Tri(0x12 >> 2) is unset and Tri(0x12 >> 4) is false.
    switch (bits & 3) {
    case 1:
        return false;
    case 2:
        return true;
    default:
        return std::nullopt;
    }
}

// The six interfaces share one get_Flag signature, so a single override answers for whichever of
// them was asked for.
class Flag final : public platform::PlatformObject<IWorkspaceProbeW, IWorkspaceOperationSuppression, IDatasetProbeD,
                                                    IDatasetModeFlag, IDatasetProbeE, IDatasetProbeF> {
public:
    Flag(bool flag, IUnknown* owner) : flag_(flag), owner_(owner) {}
    HRESULT get_Flag(VARIANT_BOOL* flag) override { return *flag = flag_ ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }

private:
    bool flag_;
    // Keeps the workspace or table alive while a caller holds only the flag. The owner keeps no
    // pointer back, so the two form no cycle.
    ComPtr<IUnknown> owner_;
};

// Answers a flag face with a part of its own, or refuses it when unset.
bool FlagFace(REFIID riid, std::initializer_list<std::pair<IID, std::optional<bool>>> faces, IUnknown* owner,
              void** ppv, HRESULT& status)
{
    // The return value says whether the interface is one of the listed faces, not whether it was
    // given. A listed but unset face returns true with E_NOINTERFACE in status, which stops the
    // caller from trying its base class.
    for (const auto& [iid, answer] : faces) {
        if (iid != riid)
            continue;
        *ppv = nullptr;
        status = E_NOINTERFACE;
        // The temporary gives up the creation reference at the end of the statement, so the caller
        // is left with just the one that QueryInterface added.
        if (answer)
            status = ComPtr<Flag>::attach(new Flag(*answer, owner))->QueryInterface(riid, ppv);
        return true;
    }
    return false;
}

class Workspace final : public platform::PlatformObject<IWorkspace, IDataset, IWorkspaceEditState, ILocalDatabaseTest,
                                                         IMultiuserWorkspaceEdit, IMultiuserEditExclusion> {
    using Base = platform::PlatformObject<IWorkspace, IDataset, IWorkspaceEditState, ILocalDatabaseTest,
                                          IMultiuserWorkspaceEdit, IMultiuserEditExclusion>;

public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        const Answers& a = Chosen();
        // Flag faces come first because they live on separate Flag objects and are not among the
        // interfaces this class implements.
        if (HRESULT status = S_OK; FlagFace(riid, {{IWorkspaceProbeW::iid, a.w}, {IWorkspaceOperationSuppression::iid, a.suppression}},
                                             static_cast<IWorkspace*>(this), ppv, status))
            return status;
        // The class implements these four faces whatever the bytes say, so the refusal has to come
        // before the base class, which would hand them out.
        if ((riid == IWorkspaceEditState::iid && !a.editFace) || (riid == ILocalDatabaseTest::iid && !a.localDatabase) ||
            (riid == IMultiuserWorkspaceEdit::iid && !a.multiuser) ||
            (riid == IMultiuserEditExclusion::iid && !a.exclusion)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }
    HRESULT get_WorkspaceFactory(IUnknown** factory) override { return *factory = nullptr, E_NOTIMPL; }
    HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override { return *type = Chosen().workspaceType, S_OK; }
    HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
    HRESULT get_PathName(BSTR* path) override { return BString(L"/data/fuzz.gdb").copy_to(path); }
    HRESULT get_Name(BSTR* name) override { return BString(L"fuzz.gdb").copy_to(name); }
    HRESULT get_FullName(IName** name) override { return *name = nullptr, E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        // The caller receives a counted reference and will release it, so one is added before the
        // pointer is handed over.
        AddRef();
        *workspace = this;
        return S_OK;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    HRESULT StartEditing(VARIANT_BOOL) override
    {
        // A workspace already being edited refuses a start just as one with an open session does,
        // so beingEdited never leads to a session that needs ending.
        if (Open().session || Chosen().beingEdited)
            return E_FAIL;
        // E_NOTIMPL and E_FAIL leave the session closed, so after a failed start there is nothing
        // to stop.
        Open().session = Chosen().startEditing == S_OK;
        return Chosen().startEditing;
    }
    HRESULT StopEditing(VARIANT_BOOL) override
    {
        // beingEdited alone is not enough here: an edit that was not begun through StartEditing
        // cannot be stopped through this double.
        if (!Open().session)
            return E_FAIL;
        // Both flags clear before the chosen status is returned, so a stop answering E_FAIL still
        // counts as having ended the session, along with an operation left open in it.
        Open().session = Open().operation = false;
        return Chosen().stopEditing;
    }
    HRESULT IsBeingEdited(VARIANT_BOOL* edited) override
    {
        *edited = Chosen().beingEdited || Open().session ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT StartEditOperation() override
    {
        // Only a second operation is refused; an open session is not required.
        if (Open().operation)
            return E_FAIL;
        Open().operation = Chosen().startOperation == S_OK;
        return Chosen().startOperation;
    }
    HRESULT StopEditOperation() override
    {
        if (!Open().operation)
            return E_FAIL;
        // Cleared even when the chosen status is a failure, so a failing stop leaves no operation
        // for a later abort, which would get E_FAIL.
        Open().operation = false;
        return Chosen().stopOperation;
    }
    // Does not use the stopOperation answer: aborting an open operation succeeds on every input.
    HRESULT AbortEditOperation() override
    {
        if (!Open().operation)
            return E_FAIL;
        Open().operation = false;
        return S_OK;
    }
    HRESULT Test(LONG, LONG, VARIANT_BOOL* result) override
    {
        *result = Chosen().localDatabase.value_or(false) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT SupportsMultiuserEditSessionMode(LONG, VARIANT_BOOL* supported) override
    {
        *supported = Chosen().multiuserSupported ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Shares the guard, the chosen status and the session flag with the plain start, so
    // StopEditing ends either kind.
    HRESULT StartMultiuserEditing(LONG) override { return StartEditing(VARIANT_FALSE); }
};

class Item final : public platform::PlatformObject<IListedDatasetItem> {
public:
    HRESULT get_FlagG(VARIANT_BOOL* flag) override { return *flag = VARIANT_TRUE, S_OK; }
    HRESULT get_FlagH(VARIANT_BOOL* flag) override { return *flag = VARIANT_FALSE, S_OK; }
};

class Table final : public platform::PlatformObject<ITable, IDataset, IDatasetItemList, IClassExtensions, ITableKind> {
    using Base = platform::PlatformObject<ITable, IDataset, IDatasetItemList, IClassExtensions, ITableKind>;

public:
    // The table holds the workspace and the workspace knows nothing of the table, so both go once
    // the outside references are dropped.
    explicit Table(IWorkspace* workspace) : workspace_(workspace) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        const Answers& a = Chosen();
        if (HRESULT status = S_OK;
            FlagFace(riid, {{IDatasetProbeD::iid, a.d}, {IDatasetModeFlag::iid, a.mode}, {IDatasetProbeE::iid, a.e},
                            {IDatasetProbeF::iid, a.f}},
                     static_cast<ITable*>(this), ppv, status))
            return status;
        // As in the workspace, the base class implements these faces, so an unset kind or an
        // unchosen item list must be refused before it is asked.
        if ((riid == ITableKind::iid && !a.tableKind) || (riid == IDatasetItemList::iid && !a.item)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(riid, ppv);
    }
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
    HRESULT get_Name(BSTR* name) override { return BString(L"parcels").copy_to(name); }
    HRESULT get_FullName(IName** name) override { return *name = nullptr, E_NOTIMPL; }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Type(LONG* type) override { return *type = 10, S_OK; }
    HRESULT get_Workspace(IWorkspace** workspace) override { return workspace_.copy_to(workspace); }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    HRESULT Next(IUnknown** item) override
    {
        *item = nullptr;
        // The list yields one item and then S_FALSE with a null pointer. It cannot be rewound, but
        // every input makes a new table.
        if (listed_)
            return S_FALSE;
        listed_ = true;
        *item = static_cast<IListedDatasetItem*>(new Item);
        return S_OK;
    }
    HRESULT get_Value(LONG* value) override { return *value = 7, S_OK; }
    // The fallback matters only for form, because QueryInterface refuses ITableKind when no kind
    // was chosen.
    HRESULT get_Kind(LONG* kind) override { return *kind = Chosen().tableKind.value_or(0), S_OK; }

private:
    ComPtr<IWorkspace> workspace_;
    bool listed_ = false;
};

class DataAccess final : public platform::PlatformObject<IDataAccessService> {
public:
    HRESULT get_IsEditing(VARIANT_BOOL* editing) override
    {
        // Reports the chosen answer and not Open().serviceSession, so starting a session here does
        // not change it.
        return *editing = Chosen().serviceEditing ? VARIANT_TRUE : VARIANT_FALSE, S_OK;
    }
    HRESULT StartServiceEditing(LONG, const wchar_t*, SAFEARRAY*, SAFEARRAY*, LONG, LONG) override
    {
        // A refused start returns before the flag is set, so no service session has to be
        // finished.
        if (!Chosen().serviceStart)
            return E_UNEXPECTED;
        Open().serviceSession = true;
        return S_OK;
    }
    HRESULT FinishServiceEditing(LONG, LONG, VARIANT_BOOL) override
    {
        // Discarding and then finishing end one session.
        Open().serviceSession = false;
        return S_OK;
    }
};

// The utilities object keeps the editing service it found, so one service
// serves every input with the dataset the input chose.
class Editing final : public platform::PlatformObject<IEditingService> {
public:
    bool IsActive() override { return true; }
    HRESULT get_CurrentObject(IUnknown** object) override { return current.copy_to(object); }
    // Null stands for an editing service without a dataset. The fuzz entry sets this for each
    // input and clears it afterwards.
    ComPtr<IUnknown> current;
};

Editing& EditingService()
{
    // Made and registered on the first call only. The static pointer keeps the service reachable
    // until the process ends, so a leak checker does not report it.
    static Editing* service = [] {
        auto* made = new Editing;
        FenwaCore::RegisterService(kEditingServiceId, static_cast<IEditingService*>(made));
        return made;
    }();
    return *service;
}

// Indexed by two bits. S_OK stands twice so that half of the values let the session start.
constexpr HRESULT kStarts[] = {S_OK, S_OK, E_NOTIMPL, E_FAIL};
constexpr LONG kKinds[] = {33, 43, 0, 5};

Answers Read(const std::uint8_t* data, std::size_t size, std::uint8_t& call)
{
    // Missing bytes read as zero and those past the sixth are ignored, so every input, even an
    // empty one, gives a full set of answers.
    std::uint8_t b[6] = {};
    for (std::size_t i = 0; i < size && i < 6; ++i)
        b[i] = data[i];
    Answers a;
    // Inverted, so that a zero byte leaves the edit face in place; serviceStart is inverted
    // likewise.
    a.editFace = !(b[0] & 1);
    a.beingEdited = b[0] & 2;
    a.multiuser = b[0] & 4;
    a.multiuserSupported = b[0] & 8;
    a.exclusion = b[0] & 16;
    // Takes bits 5 and 6. The shift also brings bit 7 down, but Tri masks it off, leaving it free
    // for the item: 0xC0 gives a true localDatabase and an item.
    a.localDatabase = Tri(b[0] >> 5);
    a.item = b[0] & 0x80;
    a.w = Tri(b[1]);
    a.suppression = Tri(b[1] >> 2);
    a.d = Tri(b[1] >> 4);
    a.mode = Tri(b[1] >> 6);
    a.e = Tri(b[2]);
    a.f = Tri(b[2] >> 2);
    // Bit 4 says whether there is a kind and bits 5 and 6 choose it: 0x30 gives index 1, which is
    // 43, while 0x20 leaves it unset.
    if (b[2] & 0x10)
        a.tableKind = kKinds[(b[2] >> 5) & 3];
    a.workspaceType = b[3] & 3;
    // Bits 2 and 3 pick the status: 0x08 gives index 2, E_NOTIMPL, and 0x0C gives E_FAIL.
    a.startEditing = kStarts[(b[3] >> 2) & 3];
    a.startOperation = (b[3] & 0x10) ? E_FAIL : S_OK;
    a.stopOperation = (b[3] & 0x20) ? E_FAIL : S_OK;
    a.stopEditing = (b[3] & 0x40) ? E_FAIL : S_OK;
    a.dataAccess = b[4] & 1;
    a.serviceEditing = b[4] & 2;
    a.serviceStart = !(b[4] & 4);
    a.editingServiceHolds = b[4] & 8;
    a.pending = b[4] & 16;
    // Kept apart from the answers because it shapes the calls: bits 0 and 1 are flags for
    // CheckEditSession, bit 2 is one for EndEditSession, and bits 3 and 4 choose the object.
    call = b[5];
    return a;
}

} // namespace

void fuzztarget::WriteSeeds(Seeds& seeds)
{
    // The defaults, a forced session with an operation, W set with D clear,
    // service editing, a start that is not built, a failing operation start.
    seeds.Add({0, 0, 0, 0, 0, 0});
    seeds.Add({0, 0, 0, 0, 0, 3});
    // 0x12 sets w, clears d and leaves suppression and mode unset; the 0x01 after it makes e
    // false.
    seeds.Add({0, 0x12, 0x01, 0, 0, 3});
    // 0x13 registers the data access service, has it report editing and sets the pending flag. The
    // next seed's 0x17 adds bit 2, which makes the service's start fail.
    seeds.Add({0, 0, 0, 0, 0x13, 3});
    seeds.Add({0, 0, 0, 0, 0x17, 3});
    seeds.Add({0, 0, 0, 0, 0x08, 3});
    seeds.Add({0, 0, 0, 0x08, 0, 3});
    seeds.Add({0, 0, 0, 0x10, 0, 7});
    // Multi-user editing offered and supported, table kind 43 and workspace type 1, with only the
    // first CheckEditSession flag set.
    seeds.Add({0x04 | 0x08, 0, 0x30, 0x01, 0, 1});
    // The flag bytes that choose the decision's branches.
    for (std::uint8_t flag : {0x01, 0x03, 0x07, 0x08, 0x10, 0x12, 0x13, 0x17, 0x30})
        seeds.Word(Bytes{flag});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Comes before OxCreateInstance, which needs the utilities class to be installed.
    utilitiesfuzzing::InstallUtilitiesClasses();
    std::uint8_t call = 0;
    Chosen() = Read(data, size, call);
    // Without this, something an earlier input left open would make this input's starts fail and
    // its checks fire.
    Open() = Counts{};
    ComPtr<IGPUtilities4> utilities;
    // Leaves before a double is made or a service registered, so this exit has nothing to undo.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities)
        return 0;
    {
        // The inner scope ends the doubles' local references before the utilities object declared
        // outside it is released.
        auto workspace = ComPtr<Workspace>::attach(new Workspace);
        auto table = ComPtr<Table>::attach(new Table(workspace.get()));
        auto dataAccess = ComPtr<DataAccess>::attach(new DataAccess);
        // The cast picks one base, as Table reaches IUnknown through several, and QueryAs then
        // gets the table's own identity pointer.
        EditingService().current =
            Chosen().editingServiceHolds ? QueryAs<IUnknown>(static_cast<ITable*>(table.get())) : ComPtr<IUnknown>();
        FenwaCore::RegisterService(IDataAccessService::iid,
                                   Chosen().dataAccess ? static_cast<IDataAccessService*>(dataAccess.get()) : nullptr);
        // Written for false as well as true, so the flag comes from this input and not from an
        // earlier one.
        if (auto impl = utilities.query<IGPUtilitiesImpl>())
            (void)impl->put_EditSessionFlag(Chosen().pending ? VARIANT_TRUE : VARIANT_FALSE);

        // Mostly a table of the workspace, sometimes the workspace itself.
        IUnknown* object = (call & 0x18) == 0x08 ? static_cast<IUnknown*>(static_cast<IWorkspace*>(workspace.get()))
                                                 : static_cast<IUnknown*>(static_cast<ITable*>(table.get()));
        ComPtr<IUnknown> edit;
        // Set to false first because the status of CheckEditSession is ignored: EndEditSession
        // runs even after a failure and must not be given uninitialized flags.
        VARIANT_BOOL servicePath = VARIANT_FALSE, already = VARIANT_FALSE, suppressed = VARIANT_FALSE,
                     started = VARIANT_FALSE, operation = VARIANT_FALSE;
        (void)utilities->CheckEditSession(object, (call & 1) ? VARIANT_TRUE : VARIANT_FALSE, L"fuzz",
                                          (call & 2) ? VARIANT_TRUE : VARIANT_FALSE, edit.put(), &servicePath,
                                          &already, &suppressed, &started, &operation);
        (void)utilities->EndEditSession(servicePath, suppressed, operation, (call & 4) ? VARIANT_TRUE : VARIANT_FALSE,
                                        already, started, edit.get());
        // These hold for failing stops too, because the doubles clear their flags whatever status
        // they return. What fires them is an end that was never asked for.
        FUZZ_CHECK(!Open().operation);
        FUZZ_CHECK(!Open().session);
        FUZZ_CHECK(!Open().serviceSession);

        // The registry outlives this scope, so it must stop naming this input's double before the
        // next input runs.
        FenwaCore::RegisterService(IDataAccessService::iid, nullptr);
        // The service lives as long as the process, and its reference would otherwise keep this
        // table, and through it the workspace, alive past the input.
        EditingService().current = nullptr;
    }
    return 0;
}
