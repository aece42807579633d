// Workspaces: a file geodatabase, a GeoPackage or an in-memory dataset
// holding its tables as layers, or a folder holding shapefiles, dBASE
// tables or text tables as files.
#include "GeometryDef.h"
#include "StorefoundObjects.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errorinfo.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "geometry/Geometry.h"
#include "storefound/EditProbes.h"
#include "storefound/FeatureClassCreation.h"
#include "storefound/FeatureClassWriting.h"
#include "storefound/FolderWorkspace.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/IFieldChecker.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/WorkspaceConnections.h"
#include "storefound/WorkspaceFaces.h"
#include "storefound/WorkspaceVersioning.h"

#include <cpl_minixml.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace storefound {
namespace {

namespace fs = std::filesystem;

// Keeps the BSTR's own length, embedded NULs included, so that IsPlainName can refuse them. The
// view borrows the text and must not outlive the BSTR.
std::wstring_view View(BSTR text) { return {text ? text : L"", text ? SysStringLen(text) : 0}; }

// The extension of a file name, folded, with its point; empty when there
// is none.
std::wstring ExtensionOf(std::wstring_view name)
{
    // "roads.old.SHP" gives ".shp". A name that starts with its only point, such as ".csv", is a
    // hidden file's name and has no extension.
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos || dot == 0 ? std::wstring() : kavo::FoldedText(name.substr(dot));
}

// The file extensions of each folder kind's tables, in the order a name
// without extension tries them.
constexpr const wchar_t* kShapefileExtensions[] = {L".shp", L".dbf"};
constexpr const wchar_t* kTextExtensions[] = {L".csv", L".txt", L".tab"};

// The open option of text in a dBASE file that marks no code page.
constexpr const char* kLatin1Text[] = {"ENCODING=ISO-8859-1", nullptr};

// Why a field's name cannot be taken, for a kavoFieldNameErrorType.
const wchar_t* NameProblem(LONG error)
{
    static constexpr struct {
        LONG error;
        const wchar_t* text;
    } kProblems[] = {
        {kavoDuplicatedFieldName, L"another field has the same name, without regard to case"},
        {kavoInvalidCharacter, L"its name holds a character that the workspace does not take in names"},
        {kavoInvalidFieldNameLength, L"its name is longer than the workspace takes"},
        {kavoInvalidStartingCharacter, L"its name does not start with a letter"},
        {kavoEmptyFieldName, L"its name is empty"},
    };
    for (const auto& problem : kProblems)
        if (problem.error == error)
            return problem.text;
    // Reached for an error number the table does not list, so that the message still ends in a
    // reason.
    return L"its name cannot be taken";
}

// Refuses a field of a new table: the calling thread's error information
// names the field and the reason.
HRESULT RefuseField(std::wstring_view name, std::wstring_view reason)
{
    const std::wstring text = L"The field \"" + std::wstring(name) + L"\" cannot be created: " + std::wstring(reason) + L".";
    ComPtr<IErrorInfo> info;
    // The text is an extra: when the error object cannot be made, the caller still gets
    // E_INVALIDARG and only the explanation is missing.
    if (SUCCEEDED(CreateErrorInfoObject(L"Storefound", text.c_str(), info.put())))
        SetErrorInfo(0, info.get());
    return E_INVALIDARG;
}

// A list of dataset names handed out by a workspace.
class DatasetNames final : public platform::PlatformObject<IEnumDatasetName> {
public:
    // Open to the code that builds the list; it is filled before the enumerator is handed out.
    std::vector<ComPtr<IDatasetName>>& names() { return names_; }
    HRESULT Next(IDatasetName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        // The end is S_FALSE with a null name, and stays so until Reset.
        if (next_ >= names_.size())
            return S_FALSE;
        // The caller gets a reference of its own while the list keeps its entry, so the list can
        // be walked again after Reset.
        return names_[next_++].copy_to(name);
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }

private:
    ~DatasetNames() override = default;
    std::vector<ComPtr<IDatasetName>> names_;
    std::size_t next_ = 0;
};

// A file geodatabase's feature dataset, by name: its classes are the
// dataset names of the layers GDAL lists in the group of that name. It opens
// as its workspace, which holds those classes.
class FeatureDatasetName final
    : public platform::PlatformObject<IDatasetName, IName, IFeatureDatasetNames, IFeatureDatasetName> {
public:
    // Takes what it needs when it is made: the classes are those listed at that moment, and the
    // workspace is held by its name, not as an open workspace.
    FeatureDatasetName(std::wstring name, ComPtr<IWorkspaceName> workspace, ComPtr<DatasetNames> classes)
        : name_(std::move(name)), workspace_(std::move(workspace)), classes_(std::move(classes))
    {
    }

    // IDatasetName
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = kavoDTFeatureDataset;
        return S_OK;
    }
    HRESULT put_Category(BSTR) override { return E_NOTIMPL; }
    HRESULT get_WorkspaceName(IWorkspaceName** workspaceName) override { return workspace_.copy_to(workspaceName); }
    HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
    HRESULT get_SubsetNames(IEnumDatasetName** names) override { return get_ClassNames(names); }
    HRESULT get_Category(BSTR* category) override { return BString(L"").copy_to(category); }

    // IName
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return BString(L"").copy_to(text); }
    HRESULT Open(IUnknown** object) override
    {
        CLEAR_OUT_OR_RETURN(object);
        // Opening goes through the workspace's own name, so the caller receives the workspace and
        // finds the feature dataset's classes there.
        const auto opener = workspace_.query<IName>();
        RETURN_HR_IF(E_UNEXPECTED, !opener);
        return opener->Open(object);
    }

    // IFeatureDatasetNames: a fresh list each time, so that walks do not
    // share a position.
    HRESULT get_ClassNames(IEnumDatasetName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return kavo::Boundary([&] {
            ComPtr<DatasetNames> list = ComPtr<DatasetNames>::attach(new DatasetNames);
            // Copies the vector of references: the names themselves are shared, and only the
            // position belongs to the new list.
            list->names() = classes_->names();
            *names = list.detach();
            return S_OK;
        });
    }

private:
    ~FeatureDatasetName() override = default;
    std::wstring name_;
    ComPtr<IWorkspaceName> workspace_;
    ComPtr<DatasetNames> classes_;
};

// Where a new layer goes beyond its name: the feature dataset that holds it
// and the configuration keyword of its storage (GDAL's spelling), when any.
struct LayerPlacement {
    std::wstring featureDataset;
    std::string keyword;
};

// The configuration keyword as the driver offers it among its layer
// creation options (letter case aside); empty when the driver has no such
// option or not that value, so that the keyword is then ignored.
std::string OfferedStorageKeyword(const char* driverName, std::wstring_view keyword)
{
    if (keyword.empty() || !driverName)
        return {};
    EnsureGdal();
    GDALDriverH driver = GDALGetDriverByName(driverName);
    // The driver describes its layer options as XML text: Option elements carrying a name, some of
    // them with Value children that list what they accept.
    const char* list = driver ? GDALGetMetadataItem(driver, GDAL_DS_LAYER_CREATIONOPTIONLIST, nullptr) : nullptr;
    CPLXMLNode* root = list ? CPLParseXMLString(list) : nullptr;
    if (!root)
        return {};
    const std::string wanted = Utf8FromWide(keyword);
    std::string offered;
    // The loop ends as soon as a value is found. The result is the driver's spelling and not the
    // caller's: with a listed value DEFAULTS, the keyword "defaults" comes back as "DEFAULTS".
    for (CPLXMLNode* option = root->psChild; option && offered.empty(); option = option->psNext) {
        if (option->eType != CXT_Element || !EQUAL(option->pszValue, "Option") ||
            !EQUAL(CPLGetXMLValue(option, "name", ""), "CONFIGURATION_KEYWORD"))
            continue;
        for (CPLXMLNode* value = option->psChild; value; value = value->psNext)
            if (value->eType == CXT_Element && EQUAL(value->pszValue, "Value") &&
                EQUAL(CPLGetXMLValue(value, nullptr, ""), wanted.c_str())) {
                // Copied into a string of its own, since the text belongs to the tree that is
                // destroyed below.
                offered = CPLGetXMLValue(value, nullptr, "");
                break;
            }
    }
    CPLDestroyXMLNode(root);
    return offered;
}

// A workspace's two faces each have a get_Type: the workspace type and the
// dataset type.
struct WorkspaceFace : IWorkspace {
    // Both IWorkspace and IDataset declare get_Type with the same signature, and one override in
    // the object would answer for both. Each face therefore seals its own get_Type and forwards it
    // to a method with a distinct name, which the object implements.
    HRESULT get_Type(LONG* type) final { return get_WorkspaceType(type); }
    virtual HRESULT get_WorkspaceType(LONG* type) = 0;

protected:
    // Protected, so that nobody deletes the object through this face; its life is ruled by the
    // reference count.
    ~WorkspaceFace() = default;
};

// The dataset side of the same arrangement: IDataset's get_Type ends in get_DatasetType.
struct WorkspaceDataset : IDataset {
    HRESULT get_Type(LONG* type) final { return get_DatasetType(type); }
    virtual HRESULT get_DatasetType(LONG* type) = 0;

protected:
    ~WorkspaceDataset() = default;
};

// The statements a "Geodatabase" workspace runs, and the pragmas its
// queries read: fixed texts, so that nothing built from data reaches SQLite.
constexpr std::wstring_view kWorkspaceStatements[] = {
    L"PRAGMA SYNCHRONOUS = OFF",
    L"PRAGMA JOURNAL_MODE = OFF",
    L"PRAGMA TEMP_STORE = 1",
};
// One query the definition answers: the table and field names a caller puts, the fixed statement
// run for them, and whether its single value is handed out as a number or as text.
struct PragmaQuery {
    std::wstring_view tables;
    std::wstring_view fields;
    const char* statement;
    bool number;
};
constexpr PragmaQuery kPragmaQueries[] = {
    {L"pragma_synchronous", L"synchronous", "PRAGMA synchronous", true},
    {L"pragma_journal_mode", L"journal_mode", "PRAGMA journal_mode", false},
};

// A row of exactly one column, holding its own copy of the value; it needs neither the cursor nor
// the dataset once made.
class QueryRow final : public platform::PlatformObject<IQueryRow> {
public:
    explicit QueryRow(const VARIANT& value) : value_(value) {}
    HRESULT get_Value(LONG index, VARIANT* value) override
    {
        RETURN_IF_NULL_OUT(value);
        // The caller's VARIANT may be uninitialized memory, and VariantCopy clears its target
        // first, so it must be made empty before the copy. It also leaves a refused index with an
        // empty value.
        VariantInit(value);
        RETURN_HR_IF(E_INVALIDARG, index != 0);
        return VariantCopy(value, &value_.get());
    }

private:
    ~QueryRow() override = default;
    Variant value_;
};

// Hands out its one row once. detach passes the reference to the caller and leaves row_ empty, so
// the second call gives S_FALSE.
class QueryCursor final : public platform::PlatformObject<IQueryCursor> {
public:
    explicit QueryCursor(ComPtr<IQueryRow> row) : row_(std::move(row)) {}
    HRESULT NextRow(IQueryRow** row) override
    {
        CLEAR_OUT_OR_RETURN(row);
        if (!row_)
            return S_FALSE;
        *row = row_.detach();
        return S_OK;
    }

private:
    ~QueryCursor() override = default;
    ComPtr<IQueryRow> row_;
};

// The caller puts the table and field names, then calls Evaluate, which matches the pair against
// the fixed queries. The names only choose a statement and are not built into one. The definition
// holds the dataset itself, so it can still be evaluated after its workspace object is gone.
class PragmaQueryDef final : public platform::PlatformObject<IQueryDef> {
public:
    explicit PragmaQueryDef(DatasetRef dataset) : dataset_(std::move(dataset)) {}
    HRESULT put_Tables(BSTR tables) override { return Keep(tables_, tables); }
    HRESULT put_SubFields(BSTR fields) override { return Keep(fields_, fields); }
    HRESULT Evaluate(IQueryCursor** cursor) override
    {
        CLEAR_OUT_OR_RETURN(cursor);
        RETURN_HR_IF(E_UNEXPECTED, !dataset_ || !dataset_->handle());
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !dataset_->OnOwnerThread());
        const PragmaQuery* query = nullptr;
        for (const PragmaQuery& known : kPragmaQueries)
            if (kavo::EqualsNoCase(tables_, known.tables) && kavo::EqualsNoCase(fields_, known.fields))
                query = &known;
        // Both names must match one entry, letter case aside. Evaluating before both are put ends
        // here too, as an empty name matches none.
        RETURN_HR_IF(E_INVALIDARG, !query);
        return kavo::Boundary([&]() -> HRESULT {
            OGRLayerH result = GDALDatasetExecuteSQL(dataset_->handle(), query->statement, nullptr, nullptr);
            RETURN_HR_IF(E_FAIL, !result);
            OGRFeatureH feature = OGR_L_GetNextFeature(result);
            Variant value;
            if (feature) {
                // The text belongs to the feature, so it is converted and copied before the
                // feature is destroyed.
                const char* text = OGR_F_GetFieldAsString(feature, 0);
                if (query->number) {
                    value.get().vt = VT_I4;
                    value.get().lVal = static_cast<LONG>(std::strtol(text, nullptr, 10));
                } else {
                    value.get().vt = VT_BSTR;
                    value.get().bstrVal = SysAllocString(FromUtf8(text).c_str());
                }
                OGR_F_Destroy(feature);
            }
            // Released before the missing row is reported, so that the result set goes on both
            // ways out. After its destruction, feature serves only as a sign that there was a row.
            GDALDatasetReleaseResultSet(dataset_->handle(), result);
            RETURN_HR_IF(E_FAIL, !feature);
            auto row = ComPtr<IQueryRow>::attach(new QueryRow(value.get()));
            *cursor = new QueryCursor(std::move(row));
            return S_OK;
        });
    }

private:
    ~PragmaQueryDef() override = default;
    // A null BSTR is kept as empty text, which clears an earlier setting.
    static HRESULT Keep(std::wstring& member, BSTR text)
    {
        return kavo::Boundary([&] {
            member.assign(View(text));
            return S_OK;
        });
    }
    DatasetRef dataset_;
    std::wstring tables_;
    std::wstring fields_;
};

// One class for all kinds, with kind_ deciding what each method does. A database or memory kind
// holds its one GDAL dataset in dataset_, and its tables are layers of it; a folder kind has no
// dataset and opens a file for each table. OpenTable and get_DatasetNames check the owner thread
// and then call Reconnect, because dataset_ is empty after EndConnection. An empty path_ marks a
// workspace that only answers questions about its kind and holds no tables.
class WorkspaceObject final
    : public platform::PlatformObject<WorkspaceFace, IFeatureWorkspace, WorkspaceDataset, IDatasetLookup,
                                      IDatasetExistence, ITableNameQualifier, IWorkspaceVersioningParameters,
                                      IWorkspaceEditState, IRasterWorkspace, IWorkspaceRefresh,
                                      IWorkspaceConnectionEnd, IWorkspaceRegistrations, IDataConnectionFlag> {
    using Base = platform::PlatformObject<WorkspaceFace, IFeatureWorkspace, WorkspaceDataset, IDatasetLookup,
                                          IDatasetExistence, ITableNameQualifier, IWorkspaceVersioningParameters,
                                          IWorkspaceEditState, IRasterWorkspace, IWorkspaceRefresh,
                                          IWorkspaceConnectionEnd, IWorkspaceRegistrations, IDataConnectionFlag>;

public:
    // The versioning face belongs to "Geodatabase" workspaces only; the
    // editing face to those and to the file workspaces GDAL writes; the
    // raster face to the named memory workspaces.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // Faces refused here are not offered to the registered makers either, as the method
        // returns before they are looked up.
        if ((kind_ != WorkspaceKind::Geodatabase && riid == IWorkspaceVersioningParameters::iid) ||
            (riid == IWorkspaceEditState::iid && !HasEditFace()) ||
            (riid == IRasterWorkspace::iid && (!IsMemoryKind(kind_) || path_.empty()))) {
            CLEAR_OUT_OR_RETURN(ppv);
            return E_NOINTERFACE;
        }
        const HRESULT status = Base::QueryInterface(riid, ppv);
        // The registered makers are asked only for interfaces the object does not have, so they
        // add faces but cannot replace a built-in one. A null ppv goes back with the base's own
        // status.
        if (status != E_NOINTERFACE || !ppv)
            return status;
        if (const WorkspaceFaceMaker maker = FindWorkspaceFace(riid))
            return maker(static_cast<WorkspaceFace*>(this), ppv);
        return status;
    }

    // IWorkspaceRefresh: GDAL lists a dataset's layers afresh on every ask,
    // so a refresh has nothing of its own to drop; the switch is kept.
    HRESULT Refresh() override
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return S_OK;
    }
    HRESULT put_RefreshSwitch(VARIANT_BOOL on) override
    {
        refreshSwitch_ = on != VARIANT_FALSE;
        return S_OK;
    }
    // IWorkspaceConnectionEnd: lets go of the GDAL dataset, which closes
    // once the tables opened from it are gone too; the next use opens the
    // file again. Refused while a session is open, whose edits would go.
    HRESULT EndConnection() override
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_HR_IF(E_FAIL, editing_);
        // A memory dataset has no file from which it could be opened again, and a folder kind
        // holds no dataset; for both there is nothing to end.
        if (IsMemoryKind(kind_) || !dataset_)
            return S_FALSE;
        dataset_.reset();
        // Tells Reconnect that the empty dataset_ is to be filled again, unlike that of a folder
        // kind, which is empty by nature.
        ended_ = true;
        return S_OK;
    }

    // IWorkspaceRegistrations: GDAL keeps nothing registered by name.
    HRESULT DropRelationshipName(BSTR) override { return S_FALSE; }
    HRESULT DropFeatureDatasetName(BSTR) override { return S_FALSE; }
    HRESULT DropDatasetName(BSTR) override { return S_FALSE; }

    // IRasterWorkspace: the memory workspace's raster of that name.
    HRESULT OpenRasterDataset(BSTR name, IUnknown** raster) override
    {
        CLEAR_OUT_OR_RETURN(raster);
        const std::wstring_view text = View(name);
        RETURN_HR_IF(E_INVALIDARG, text.empty() || !IsPlainName(text));
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        // Rasters of a memory workspace are found by kind, workspace name and raster name.
        // DropMemoryDataset removes them under the same kind and name.
        return OpenMemoryRaster(kind_, path_, text, static_cast<IWorkspace*>(this), raster);
    }

    // IWorkspaceVersioningParameters
    HRESULT GetParameters(LONG* a, LONG* b, double* c, double* d) override
    {
        // All four pointers are tested before the first is written, so a failed call leaves
        // nothing half filled.
        RETURN_HR_IF(E_POINTER, !a || !b || !c || !d);
        *a = versioning_.a;
        *b = versioning_.b;
        *c = versioning_.c;
        *d = versioning_.d;
        return S_OK;
    }
    HRESULT SetParameters(LONG a, LONG b, double c, double d) override
    {
        // Kept in this object only: another workspace object opened on the same path starts with
        // zeros again.
        versioning_ = {a, b, c, d};
        return S_OK;
    }
    // IDataConnectionFlag: no workspace GDAL opens comes through such a
    // connection.
    HRESULT get_ConnectionFlag(VARIANT_BOOL* flag) override
    {
        RETURN_IF_NULL_OUT(flag);
        *flag = VARIANT_FALSE;
        return S_OK;
    }

    // IWorkspaceEditState: a session is a GDAL transaction of the
    // workspace's dataset, which its open tables write through.
    HRESULT StartEditing(VARIANT_BOOL) override
    {
        // The order matters: kinds without transactions are turned away first, then the connection
        // is restored, the dataset made writable, and only then the transaction started. The
        // argument is not used.
        RETURN_HR_IF(E_NOTIMPL, !EditsInTransactions());
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_IF_FAILED(Reconnect());
        // Tested again after Reconnect, which may have put a new dataset in place; a workspace
        // without a dataset is stopped here as well.
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !dataset_ || !dataset_->OnOwnerThread());
        // Sessions do not nest; a second start fails and leaves the running session as it is.
        RETURN_HR_IF(E_FAIL, editing_);
        // The factory opens files for reading, so the dataset has to be turned writable before
        // GDAL can start a transaction on it.
        RETURN_IF_FAILED(dataset_->MakeWritable());
        RETURN_HR_IF(E_FAIL, !dataset_->handle());
        // A file geodatabase's transactions are emulated: GDAL only starts
        // one when forced.
        const int emulated = kind_ == WorkspaceKind::FileGdb ? TRUE : FALSE;
        RETURN_HR_IF(E_FAIL, GDALDatasetStartTransaction(dataset_->handle(), emulated) != OGRERR_NONE);
        // Set only once GDAL has started the transaction, so that the flag and the transaction
        // agree.
        editing_ = true;
        rolledBack_ = false;
        return S_OK;
    }
    HRESULT StopEditing(VARIANT_BOOL save) override
    {
        RETURN_HR_IF(E_NOTIMPL, !EditsInTransactions());
        // After an aborted operation rolled the session back, discarding
        // it has nothing left to do; saving it cannot succeed.
        if (!editing_ && rolledBack_) {
            rolledBack_ = false;
            return save != VARIANT_FALSE ? E_FAIL : S_OK;
        }
        RETURN_HR_IF(E_FAIL, !editing_);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !dataset_->OnOwnerThread());
        // Both flags fall before GDAL is asked. A commit that fails therefore still ends the
        // session for this object and is not tried again. An operation left open ends with its
        // session.
        editing_ = false;
        operation_ = false;
        const OGRErr ended = save != VARIANT_FALSE ? GDALDatasetCommitTransaction(dataset_->handle())
                                                   : GDALDatasetRollbackTransaction(dataset_->handle());
        return ended == OGRERR_NONE ? S_OK : E_FAIL;
    }
    HRESULT IsBeingEdited(VARIANT_BOOL* edited) override
    {
        RETURN_IF_NULL_OUT(edited);
        *edited = editing_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_EditState(SHORT* state) override
    {
        // The two marks are combined: with an operation open inside a session both bits are set,
        // and with no session the state is 0.
        RETURN_IF_NULL_OUT(state);
        *state = static_cast<SHORT>((editing_ ? kEditing : 0) | (operation_ ? kOperationOpen : 0));
        return S_OK;
    }
    // Operations are savepoints on a GeoPackage; a file geodatabase has
    // none, so its operations only mark their span.
    HRESULT StartEditOperation() override
    {
        RETURN_HR_IF(E_NOTIMPL, !EditsInTransactions());
        // An operation needs a session, and there is one at a time. That is why a single fixed
        // savepoint name is enough.
        RETURN_HR_IF(E_FAIL, !editing_ || operation_);
        if (kind_ == WorkspaceKind::GeoPackage)
            RETURN_IF_FAILED(RunStatement("SAVEPOINT edit_operation"));
        // Set after the savepoint stands, so that a failed start leaves no operation to stop or
        // abort.
        operation_ = true;
        return S_OK;
    }
    HRESULT StopEditOperation() override
    {
        RETURN_HR_IF(E_NOTIMPL, !EditsInTransactions());
        RETURN_HR_IF(E_FAIL, !operation_);
        operation_ = false;
        // Releasing the savepoint merges the operation's edits into the session's transaction.
        // They reach the file for good only when StopEditing saves.
        return kind_ == WorkspaceKind::GeoPackage ? RunStatement("RELEASE SAVEPOINT edit_operation") : S_OK;
    }
    // Without savepoints, aborting the operation rolls the session back.
    HRESULT AbortEditOperation() override
    {
        RETURN_HR_IF(E_NOTIMPL, !EditsInTransactions());
        RETURN_HR_IF(E_FAIL, !operation_);
        operation_ = false;
        if (kind_ == WorkspaceKind::GeoPackage) {
            // Rolling back to a savepoint undoes the edits but leaves the savepoint standing in
            // SQLite, so the release after it is needed to take it away.
            RETURN_IF_FAILED(RunStatement("ROLLBACK TO SAVEPOINT edit_operation"));
            return RunStatement("RELEASE SAVEPOINT edit_operation");
        }
        // On a file geodatabase this undoes the finished operations of the session too: after one
        // completed and one aborted operation, the edits of both are gone.
        RETURN_IF_FAILED(StopEditing(VARIANT_FALSE));
        // Remembered for the caller's own StopEditing, which still follows: with save it gives
        // E_FAIL, without it S_OK, and either way the mark is cleared.
        rolledBack_ = true;
        return S_OK;
    }

    // Wider than EditsInTransactions: a Geodatabase, shapefile or text workspace shows the face
    // and truthfully reports that no session is open, while its StartEditing gives E_NOTIMPL.
    bool HasEditFace() const
    {
        return kind_ == WorkspaceKind::Geodatabase || kind_ == WorkspaceKind::Shapefile ||
               kind_ == WorkspaceKind::TextFile || EditsInTransactions();
    }
    bool EditsInTransactions() const { return kind_ == WorkspaceKind::GeoPackage || kind_ == WorkspaceKind::FileGdb; }
    // A statement of the session's SQLite database.
    HRESULT RunStatement(const char* statement)
    {
        // These statements normally give no result set, so a null result says nothing about
        // success; the error state does. It is cleared first, or an error from an earlier call
        // would be taken for this one's.
        CPLErrorReset();
        OGRLayerH result = GDALDatasetExecuteSQL(dataset_->handle(), statement, nullptr, nullptr);
        if (result)
            GDALDatasetReleaseResultSet(dataset_->handle(), result);
        return CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal ? E_FAIL : S_OK;
    }

    // Called by MakeWorkspace before the object is handed out. The path is kept in UTF-8 as well,
    // the form that GDAL and the file calls take.
    void Init(WorkspaceKind kind, std::wstring path, DatasetRef dataset)
    {
        kind_ = kind;
        path_ = std::move(path);
        utf8Path_ = Utf8FromWide(path_);
        dataset_ = std::move(dataset);
    }
    WorkspaceKind kind() const { return kind_; }

    // IWorkspace
    HRESULT get_WorkspaceFactory(IUnknown** factory) override
    {
        CLEAR_OUT_OR_RETURN(factory);
        // A new factory object of the kind's class, not the one that opened the workspace.
        // KindOfWorkspace uses its class id to recognize the kind.
        return CoCreateInstance(*Info(kind_).factory, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                reinterpret_cast<void**>(factory));
    }
    // Raster kinds list rasters only. The others list feature datasets first, when asked for them
    // or for everything, and then their tables. A type that the workspace has none of gives an
    // empty list and S_OK, so callers test the list and not the status.
    HRESULT get_DatasetNames(LONG datasetType, IEnumDatasetName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_IF_FAILED(Reconnect());
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<DatasetNames> list = ComPtr<DatasetNames>::attach(new DatasetNames);
            ComPtr<IWorkspaceName> workspaceName;
            RETURN_IF_FAILED(MakeWorkspaceName(kind_, path_, workspaceName.put()));
            if (IsRasterKind(kind_)) {
                std::vector<std::wstring> rasters;
                if (datasetType == kavoDTRasterDataset || datasetType == kavoDTAny)
                    RETURN_IF_FAILED(ListRasters(rasters));
                for (const std::wstring& name : rasters) {
                    ComPtr<IDatasetName> datasetName;
                    RETURN_IF_FAILED(MakeDatasetName(kavoDTRasterDataset, name, workspaceName.get(), datasetName.put()));
                    list->names().push_back(std::move(datasetName));
                }
                *names = list.detach();
                return S_OK;
            }
            if (datasetType == kavoDTFeatureDataset || datasetType == kavoDTAny)
                RETURN_IF_FAILED(AddFeatureDatasets(workspaceName.get(), *list));
            // Ends here because the tables below are not of this type; with kavoDTAny the method
            // goes on, and a class inside a feature dataset may then show up in both places.
            if (datasetType == kavoDTFeatureDataset) {
                *names = list.detach();
                return S_OK;
            }
            std::vector<std::pair<std::wstring, bool>> found; // name, has a shape
            RETURN_IF_FAILED(ListDatasets(found));
            for (const auto& [name, featureClass] : found) {
                if (datasetType == kavoDTFeatureClass && !featureClass)
                    continue;
                // Asking for tables also gives the feature classes, each still named with its own
                // type. Only an ask for feature classes narrows the list.
                if (datasetType != kavoDTFeatureClass && datasetType != kavoDTTable && datasetType != kavoDTAny)
                    continue;
                ComPtr<IDatasetName> datasetName;
                RETURN_IF_FAILED(MakeDatasetName(featureClass ? kavoDTFeatureClass : kavoDTTable, name,
                                                 workspaceName.get(), datasetName.put()));
                list->names().push_back(std::move(datasetName));
            }
            *names = list.detach();
            return S_OK;
        });
    }
    HRESULT get_WorkspaceType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = Info(kind_).workspaceType;
        return S_OK;
    }
    // Names and clauses never form statements: a "Geodatabase" workspace
    // runs its three fixed statements, and nothing else does.
    HRESULT ExecuteSQL(BSTR text) override
    {
        const std::wstring_view statement = View(text);
        bool known = false;
        for (const std::wstring_view fixed : kWorkspaceStatements)
            known = known || statement == fixed;
        RETURN_HR_IF(E_NOTIMPL, kind_ != WorkspaceKind::Geodatabase || !known);
        RETURN_HR_IF(E_UNEXPECTED, !dataset_ || !dataset_->handle());
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&]() -> HRESULT {
            const std::string utf8 = Utf8FromWide(statement);
            // As in RunStatement, the error state is the only sign of failure, and it must be
            // cleared before the statement runs.
            CPLErrorReset();
            OGRLayerH result = GDALDatasetExecuteSQL(dataset_->handle(), utf8.c_str(), nullptr, nullptr);
            if (result)
                GDALDatasetReleaseResultSet(dataset_->handle(), result);
            return CPLGetLastErrorType() >= CE_Failure ? E_FAIL : S_OK;
        });
    }
    HRESULT get_PathName(BSTR* path) override { return BString(path_).copy_to(path); }

    // IFeatureWorkspace
    HRESULT OpenTable(BSTR name, ITable** table) override
    {
        CLEAR_OUT_OR_RETURN(table);
        const std::wstring_view text = View(name);
        RETURN_HR_IF(E_INVALIDARG, !IsPlainName(text));
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        // A workspace made without a path, such as those for field checks, has no tables; stopping
        // here keeps FindLayer from using a dataset that is not there.
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), path_.empty());
        // After EndConnection this is where the file is opened again, before FindLayer reads
        // dataset_.
        RETURN_IF_FAILED(Reconnect());
        return kavo::Boundary([&]() -> HRESULT {
            LayerSource source;
            RETURN_IF_FAILED(FindLayer(text, source));
            return MakeTable(std::move(source), table);
        });
    }
    // A "Geodatabase" workspace's query reads one of its pragmas
    // (storefound/WorkspaceVersioning.h); other kinds have no query.
    HRESULT CreateQueryDef(IUnknown** queryDef) override
    {
        CLEAR_OUT_OR_RETURN(queryDef);
        RETURN_HR_IF(E_NOTIMPL, kind_ != WorkspaceKind::Geodatabase);
        return kavo::Boundary([&] {
            *queryDef = static_cast<IQueryDef*>(new PragmaQueryDef(dataset_));
            return S_OK;
        });
    }
    HRESULT CreateTable(BSTR name, IFields* fields, ITable** table) override
    {
        // Without a shape allowed, a geometry field among the fields is refused by ShapeColumnOf.
        return CreateTableWith(name, fields, false, table);
    }
    HRESULT CreateFeatureClass(BSTR name, IFields* fields, IFeatureClass** featureClass) override
    {
        CLEAR_OUT_OR_RETURN(featureClass);
        ComPtr<ITable> table;
        // The table is made first and then asked for its feature class face; the local reference
        // goes on return, so the caller holds the only one taken here.
        RETURN_IF_FAILED(CreateTableWith(name, fields, true, table.put()));
        return QueryTo<IFeatureClass>(table, featureClass);
    }
    // Makes a table in steps: work out the columns, see that the name is free, create the layer,
    // add the columns, write it out, open it. Everything that can be refused from the arguments is
    // refused before the layer exists; a failure after that drops the layer again, so no half-made
    // table stays behind.
    HRESULT CreateTableWith(BSTR name, IFields* fields, bool withShape, ITable** table,
                            const LayerPlacement& placement = {})
    {
        CLEAR_OUT_OR_RETURN(table);
        RETURN_IF_NULL_OUT(fields);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_HR_IF(E_UNEXPECTED, path_.empty());
        RETURN_HR_IF(E_ACCESSDENIED, IsReadOnlyKind(kind_));
        const std::wstring_view text = View(name);
        RETURN_HR_IF(E_INVALIDARG, !IsTableName(text));
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<NewColumn> columns;
            std::wstring oidName;
            NewShape shape;
            // Done before anything is created, so that a field that is refused costs nothing to
            // undo.
            RETURN_IF_FAILED(ColumnsOf(fields, withShape, columns, oidName, shape));
            if (withShape && shape.type == wkbNone)
                return RefuseField(L"", L"a feature class needs a shape field");
            LayerSource probe;
            // In a folder a name without extension is tried with each of the kind's extensions, so
            // "roads" is refused when roads.shp exists, although the new table would be roads.dbf.
            RETURN_HR_IF(STOREFOUND_E_ALREADY_EXISTS, SUCCEEDED(FindLayer(text, probe)));
            // A folder kind has no dataset here; CreateLayer gives its table a file and dataset of
            // its own.
            if (dataset_)
                RETURN_IF_FAILED(dataset_->MakeWritable());
            LayerSource source;
            RETURN_IF_FAILED(CreateLayer(text, oidName, shape, source, placement));
            HRESULT added = S_OK;
            // Stops at the first column that fails, and its status, with the error text set by
            // AddColumn, is what the caller gets.
            for (const NewColumn& column : columns)
                if (FAILED(added = AddColumn(static_cast<OGRLayerH>(source.layer), column)))
                    break;
            if (FAILED(added)) {
                DropLayer(source);
                return added;
            }
            // Some field types share an OGR type, such as a global id and a GUID. Their own type
            // number is kept in the layer's metadata, one line for each field: the number, a
            // blank, the name. Fields that OGR tells apart by itself have kind 0 and are left out.
            std::string kinds;
            for (const NewColumn& column : columns)
                if (column.kind != 0)
                    kinds += std::to_string(column.kind) + ' ' + column.name + '\n';
            if (!kinds.empty() && !IsFolder())
                GDALSetMetadataItem(source.layer, kFieldKindsMetadata, kinds.c_str(), nullptr);
            // The metadata is set before this sync, so that it is part of what is written out.
            if (const HRESULT written = WriteOut(source); FAILED(written)) {
                DropLayer(source);
                return written;
            }
            return MakeTable(std::move(source), table);
        });
    }
    // A feature class placed in one of a file geodatabase's feature
    // datasets (named in any letter case; it must exist) and stored with a
    // configuration keyword that the kind's driver offers; a keyword it
    // does not offer is ignored.
    HRESULT CreatePlacedFeatureClass(BSTR featureDataset, BSTR name, IFields* fields, BSTR keyword,
                                     IFeatureClass** featureClass)
    {
        CLEAR_OUT_OR_RETURN(featureClass);
        // Checked here already, because the feature datasets are read from GDAL before
        // CreateTableWith makes its own check.
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&]() -> HRESULT {
            LayerPlacement placement;
            if (const std::wstring_view container = View(featureDataset); !container.empty()) {
                // Naming a feature dataset in a kind that has none is an error and is not ignored,
                // unlike an unknown keyword.
                RETURN_HR_IF(E_INVALIDARG, kind_ != WorkspaceKind::FileGdb || !IsTableName(container));
                FeatureDatasetList found;
                RETURN_IF_FAILED(ListFeatureDatasets(found));
                // The group's stored spelling is taken over in place of the caller's, so that the
                // class goes into the existing feature dataset and not beside it under another
                // letter case.
                for (const auto& [group, layers] : found)
                    if (kavo::EqualsNoCase(group, container))
                        placement.featureDataset = group;
                RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), placement.featureDataset.empty());
            }
            if (!IsFolder())
                placement.keyword = OfferedStorageKeyword(Info(kind_).driver, View(keyword));
            ComPtr<ITable> table;
            RETURN_IF_FAILED(CreateTableWith(name, fields, true, table.put(), placement));
            return QueryTo<IFeatureClass>(table, featureClass);
        });
    }

    // A new layer of one geometry type, without attribute fields.
    HRESULT CreateFeatureLayer(BSTR name, LONG shapeType, LONG epsgCode, ITable** table)
    {
        // The short way to a feature class: no field list, one geometry type and an EPSG code. It
        // works on an existing dataset only, so folder kinds are turned away.
        CLEAR_OUT_OR_RETURN(table);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_HR_IF(E_NOTIMPL, IsFolder());
        RETURN_HR_IF(E_ACCESSDENIED, IsReadOnlyKind(kind_));
        RETURN_HR_IF(E_UNEXPECTED, path_.empty() || !dataset_);
        const std::wstring_view text = View(name);
        RETURN_HR_IF(E_INVALIDARG, !IsTableName(text));
        OGRwkbGeometryType geometry = wkbUnknown;
        // Lines and polygons become the multi-part types, so that one layer holds shapes of one
        // part and of several alike.
        switch (shapeType) {
        case kavoGeometryPoint: geometry = wkbPoint; break;
        case kavoGeometryMultipoint: geometry = wkbMultiPoint; break;
        case kavoGeometryPolyline: geometry = wkbMultiLineString; break;
        case kavoGeometryPolygon: geometry = wkbMultiPolygon; break;
        default: return E_INVALIDARG;
        }
        return kavo::Boundary([&]() -> HRESULT {
            LayerSource probe;
            RETURN_HR_IF(STOREFOUND_E_ALREADY_EXISTS, SUCCEEDED(FindLayer(text, probe)));
            RETURN_IF_FAILED(dataset_->MakeWritable());
            OGRSpatialReferenceH reference = nullptr;
            // The code 0 asks for a layer without a spatial reference. An unknown code is an
            // error, and the half-made reference is released before returning.
            if (epsgCode != 0) {
                reference = OSRNewSpatialReference(nullptr);
                if (OSRImportFromEPSG(reference, epsgCode) != OGRERR_NONE) {
                    OSRRelease(reference);
                    return E_INVALIDARG;
                }
                // Keeps x before y. EPSG defines many geographic systems, 4326 among them, with
                // latitude first, and coordinates would otherwise be taken in swapped order.
                OSRSetAxisMappingStrategy(reference, OAMS_TRADITIONAL_GIS_ORDER);
            }
            CPLStringList options;
            // The object-id column gets a fixed name here, as no field list is there to name it.
            if (kind_ != WorkspaceKind::InMemory)
                options.SetNameValue("FID", "OBJECTID");
            OGRLayerH layer = GDALDatasetCreateLayer(dataset_->handle(), Utf8FromWide(text).c_str(), reference,
                                                     geometry, options.List());
            // The layer holds what it needs of the reference, so ours is given up whether or not
            // the layer was made; the result is judged only after that.
            if (reference)
                OSRRelease(reference);
            RETURN_HR_IF(E_FAIL, !layer);
            LayerSource source;
            source.kind = kind_;
            source.workspace = ComPtr<IWorkspace>(static_cast<IWorkspace*>(this));
            source.dataset = dataset_;
            source.layer = layer;
            // The same rule as in CreateTableWith: a layer that cannot be written out is taken
            // away again.
            if (const HRESULT written = WriteOut(source); FAILED(written)) {
                DropLayer(source);
                return written;
            }
            return MakeTable(std::move(source), table);
        });
    }

    HRESULT OpenFeatureClass(BSTR name, IFeatureClass** featureClass) override
    {
        CLEAR_OUT_OR_RETURN(featureClass);
        ComPtr<ITable> table;
        RETURN_IF_FAILED(OpenTable(name, table.put()));
        return QueryTo<IFeatureClass>(table, featureClass);
    }

    // IDatasetLookup. Only a file geodatabase holds feature datasets, so a
    // container names nothing in the other kinds.
    HRESULT FindDatasetName(BSTR container, BSTR name, LONG type, IUnknown** found) override
    {
        CLEAR_OUT_OR_RETURN(found);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<DatasetNames> matches;
            RETURN_IF_FAILED(NamesCalled(View(container), View(name), type, matches));
            // One object is wanted here, so no match is an error, and of several matches the first
            // in listing order is taken.
            RETURN_HR_IF(E_FAIL, matches->names().empty());
            return QueryTo<IUnknown>(matches->names().front(), found);
        });
    }
    HRESULT FindTableNames(BSTR container, BSTR name, IEnumDatasetName** names) override
    {
        CLEAR_OUT_OR_RETURN(names);
        return kavo::Boundary([&]() -> HRESULT {
            // Unlike FindDatasetName, no match is an empty list with S_OK.
            ComPtr<DatasetNames> matches;
            RETURN_IF_FAILED(NamesCalled(View(container), View(name), kavoDTAny, matches));
            *names = matches.detach();
            return S_OK;
        });
    }
    HRESULT OpenDatasetOfType(BSTR container, BSTR name, LONG type, IUnknown** dataset) override
    {
        CLEAR_OUT_OR_RETURN(dataset);
        ComPtr<IUnknown> found;
        // Finds the name first and lets the name open itself, so this method needs no knowledge of
        // how each type is opened.
        RETURN_IF_FAILED(FindDatasetName(container, name, type, found.put()));
        const auto datasetName = found.query<IName>();
        RETURN_HR_IF(E_FAIL, !datasetName);
        return datasetName->Open(dataset);
    }

    // IDatasetExistence: in a folder a name with its extension is a file,
    // which the file system finds as it names it.
    HRESULT DatasetExists(LONG type, BSTR name, VARIANT_BOOL* exists) override
    {
        RETURN_IF_NULL_OUT(exists);
        *exists = VARIANT_FALSE;
        return kavo::Boundary([&]() -> HRESULT {
            const std::wstring_view file = View(name);
            // For such a name the type is not looked at: whatever stat finds under it counts, so
            // "readme.pdf" exists although it is no table.
            if (IsFolder() && !ExtensionOf(file).empty()) {
                struct stat info {};
                // A NUL would end the path early for stat, and "a.csv" followed by NUL and more
                // text would then be answered for "a.csv".
                if (file.find(L'\0') == std::wstring_view::npos &&
                    ::stat((utf8Path_ + "/" + Utf8FromWide(file)).c_str(), &info) == 0)
                    *exists = VARIANT_TRUE;
                return S_OK;
            }
            ComPtr<DatasetNames> matches;
            // Without an extension the name is searched among the workspace's datasets. A search
            // that fails returns its error, with the answer still at false.
            RETURN_IF_FAILED(NamesCalled(L"", View(name), type, matches));
            *exists = matches->names().empty() ? VARIANT_FALSE : VARIANT_TRUE;
            return S_OK;
        });
    }

    // ITableNameQualifier
    HRESULT QualifyTableName(BSTR name, BSTR* qualified) override
    {
        CLEAR_OUT_OR_RETURN(qualified);
        const std::wstring_view text = View(name);
        // For a Geodatabase workspace "roads" becomes "main.roads", and "MAIN.roads" stays as it
        // is. The other kinds have an empty prefix, which each name starts with, so their names
        // come back unchanged.
        const std::wstring_view prefix = TablePrefix();
        return kavo::Boundary([&] {
            return BString(kavo::StartsWithNoCase(text, prefix) ? std::wstring(text) : std::wstring(prefix) + std::wstring(text))
                .copy_to(qualified);
        });
    }

    // IDataset
    HRESULT get_Name(BSTR* name) override
    {
        // A memory workspace's path is its name. On disk the name is the last part of the path:
        // "/data/a.gdb" gives "a.gdb".
        const fs::path path(utf8Path_);
        return BString(IsMemoryKind(kind_) ? path_ : FromUtf8(path.filename().c_str())).copy_to(name);
    }
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        ComPtr<IWorkspaceName> workspaceName;
        RETURN_IF_FAILED(MakeWorkspaceName(kind_, path_, workspaceName.put()));
        return QueryTo<IName>(workspaceName, name);
    }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_DatasetType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = kavoDTWorkspace;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        // Building the ComPtr adds a reference and detach hands it over, so the caller owns one as
        // for any returned interface.
        RETURN_IF_NULL_OUT(workspace);
        *workspace = static_cast<IWorkspace*>(ComPtr<WorkspaceObject>(this).detach());
        return S_OK;
    }
    // A memory workspace goes with its tables: the next open of its name
    // finds nothing. Workspaces on disk are not deleted here.
    HRESULT Delete() override
    {
        RETURN_HR_IF(E_NOTIMPL, !IsMemoryKind(kind_));
        // Only the name and its rasters go. This object and the tables opened from it still hold
        // their dataset until they are released.
        return DropMemoryDataset(kind_, path_);
    }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

private:
    // A session left open is discarded.
    ~WorkspaceObject() override
    {
        // The dataset belongs to its thread, so a last release on another thread makes no GDAL
        // call from here.
        if (editing_ && dataset_->OnOwnerThread())
            (void)StopEditing(VARIANT_FALSE);
    }

    // The shape column of a new table: its kind of geometry and spatial
    // reference (WKT, empty for none); wkbNone for a table without shapes.
    struct NewShape {
        OGRwkbGeometryType type = wkbNone;
        std::string name;
        std::string spatialReference;
    };
    // A column as AddColumn will create it. The alias is empty when it equals the name, and
    // defaultLiteral is SQL text or empty for no default.
    struct NewColumn {
        std::string name;
        std::string alias;
        OGRFieldType type;
        OGRFieldSubType subType;
        int width;
        int precision;
        bool nullable;
        std::string defaultLiteral;
        // The field type the layer keeps in its metadata; 0 for none.
        LONG kind = 0;
    };

    bool IsFolder() const
    {
        return kind_ == WorkspaceKind::Shapefile || kind_ == WorkspaceKind::TextFile || kind_ == WorkspaceKind::Raster;
    }
    // The prefix of the table names of a SQLite geodatabase.
    std::wstring_view TablePrefix() const
    {
        // Table names of this kind are qualified outward and bare inside: ListDatasets and
        // QualifyTableName add the prefix, FindLayer demands it and strips it. The three have to
        // stay in step.
        return kind_ == WorkspaceKind::Geodatabase ? std::wstring_view(L"main.") : std::wstring_view();
    }
    // True without a dataset: a folder kind is bound to no thread, and after EndConnection there
    // is nothing left that belongs to one.
    bool OnThread() const { return !dataset_ || dataset_->OnOwnerThread(); }

    // The feature datasets of a file geodatabase (the groups GDAL lists as
    // written with its FEATURE_DATASET option), each with its layers' names;
    // none in any other kind.
    using FeatureDatasetList = std::vector<std::pair<std::wstring, std::vector<std::string>>>;
    // Adds to the list and reports "no feature datasets" as S_OK with nothing added, also when the
    // driver offers no root group.
    HRESULT ListFeatureDatasets(FeatureDatasetList& found)
    {
        if (kind_ != WorkspaceKind::FileGdb || !dataset_ || !dataset_->handle())
            return S_OK;
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        GDALGroupH root = GDALDatasetGetRootGroup(dataset_->handle());
        if (!root)
            return S_OK;
        if (char** groups = GDALGroupGetGroupNames(root, nullptr)) {
            for (char** group = groups; *group; ++group) {
                std::vector<std::string> layers;
                // A group that cannot be opened is still listed, with no layers, so its name is
                // not lost.
                if (GDALGroupH inner = GDALGroupOpenGroup(root, *group, nullptr)) {
                    char** names = GDALGroupGetVectorLayerNames(inner, nullptr);
                    for (char** layer = names; layer && *layer; ++layer)
                        layers.emplace_back(*layer);
                    // Names are copied into strings before the lists are freed, and each group
                    // handle is released; the result holds no GDAL memory.
                    CSLDestroy(names);
                    GDALGroupRelease(inner);
                }
                found.emplace_back(FromUtf8(*group), std::move(layers));
            }
            CSLDestroy(groups);
        }
        GDALGroupRelease(root);
        return S_OK;
    }

    // The dataset name of a layer of the dataset (a feature class when it
    // has a shape, else a table); S_FALSE for a type it is not of.
    HRESULT NameOfLayer(const std::string& layerName, LONG type, IWorkspaceName* workspaceName,
                        ComPtr<IDatasetName>& datasetName)
    {
        // S_FALSE is no failure, so RETURN_IF_FAILED lets it pass; callers therefore test whether
        // datasetName was filled. A listed layer that the dataset cannot find by name is treated
        // the same way.
        OGRLayerH layer = GDALDatasetGetLayerByName(dataset_->handle(), layerName.c_str());
        if (!layer)
            return S_FALSE;
        // The layer's geometry type makes the difference between feature class and table. Asked
        // for tables, a feature class passes too, under its own type, as in get_DatasetNames.
        const bool featureClass = OGR_L_GetGeomType(layer) != wkbNone;
        if (type == kavoDTFeatureClass && !featureClass)
            return S_FALSE;
        return MakeDatasetName(featureClass ? kavoDTFeatureClass : kavoDTTable, FromUtf8(layerName.c_str()),
                               workspaceName, datasetName.put());
    }

    // The names of the feature datasets, each listing its classes.
    HRESULT AddFeatureDatasets(IWorkspaceName* workspaceName, DatasetNames& list)
    {
        FeatureDatasetList found;
        RETURN_IF_FAILED(ListFeatureDatasets(found));
        for (auto& [group, layers] : found) {
            // The classes are read now and stored with the feature dataset's name, so enumerating
            // them later does not go back to GDAL.
            ComPtr<DatasetNames> classes = ComPtr<DatasetNames>::attach(new DatasetNames);
            for (const std::string& layerName : layers) {
                ComPtr<IDatasetName> member;
                RETURN_IF_FAILED(NameOfLayer(layerName, kavoDTAny, workspaceName, member));
                if (member)
                    classes->names().push_back(std::move(member));
            }
            list.names().push_back(ComPtr<IDatasetName>::attach(
                new FeatureDatasetName(std::move(group), ComPtr<IWorkspaceName>(workspaceName), std::move(classes))));
        }
        return S_OK;
    }

    // The tables of a feature dataset whose name is name.
    HRESULT NamesInFeatureDataset(std::wstring_view container, std::wstring_view name, LONG type,
                                  ComPtr<DatasetNames>& matches)
    {
        // A container that is not found leaves matches empty with S_OK; the caller decides whether
        // that is an error.
        FeatureDatasetList found;
        RETURN_IF_FAILED(ListFeatureDatasets(found));
        ComPtr<IWorkspaceName> workspaceName;
        for (const auto& [group, layers] : found) {
            if (!kavo::EqualsNoCase(group, container))
                continue;
            // Made only once a container matches, and then shared by the names found in it.
            if (!workspaceName)
                RETURN_IF_FAILED(MakeWorkspaceName(kind_, path_, workspaceName.put()));
            for (const std::string& layerName : layers) {
                if (!kavo::EqualsNoCase(FromUtf8(layerName.c_str()), name))
                    continue;
                ComPtr<IDatasetName> datasetName;
                RETURN_IF_FAILED(NameOfLayer(layerName, type, workspaceName.get(), datasetName));
                if (datasetName)
                    matches->names().push_back(std::move(datasetName));
            }
            // Feature dataset names differ by more than letter case, so the walk ends at the first
            // that matches.
            break;
        }
        return S_OK;
    }

    // The dataset names of a type whose name is name, without regard to
    // case; in a folder a name without extension also finds its files.
    HRESULT NamesCalled(std::wstring_view container, std::wstring_view name, LONG type, ComPtr<DatasetNames>& matches)
    {
        // Set before any early return, so that callers can read the list after every success
        // without a null test.
        matches = ComPtr<DatasetNames>::attach(new DatasetNames);
        if (name.empty())
            return S_OK;
        if (!container.empty())
            return NamesInFeatureDataset(container, name, type, matches);
        ComPtr<IEnumDatasetName> all;
        RETURN_IF_FAILED(get_DatasetNames(type, all.put()));
        // In a folder "roads" matches roads.csv and roads.txt alike, as each candidate is compared
        // without its extension. "roads.csv" is compared whole and finds only that file.
        const bool byBaseName = IsFolder() && ExtensionOf(name).empty();
        for (ComPtr<IDatasetName> next; all->Next(next.put()) == S_OK;) {
            BString text;
            // An entry that cannot give its name is passed over and does not end the search.
            if (FAILED(next->get_Name(text.put())))
                continue;
            std::wstring_view candidate = text.view();
            if (byBaseName)
                candidate.remove_suffix(ExtensionOf(candidate).size());
            if (kavo::EqualsNoCase(candidate, name))
                matches->names().push_back(next);
        }
        return S_OK;
    }

    struct Versioning {
        LONG a = 0;
        LONG b = 0;
        double c = 0.0;
        double d = 0.0;
    } versioning_;

    bool IsTableName(std::wstring_view name) const
    {
        // The rule for names of new tables. In a folder a name may carry only the extension that
        // CreateLayer gives its files: for shapefiles "roads" and "roads.dbf" pass, "roads.shp"
        // and "roads.v2" do not. In the other kinds it must be an identifier.
        const NameRules& rules = Info(kind_).rules;
        if (!IsPlainName(name) || static_cast<LONG>(name.size()) > rules.maxTableName)
            return false;
        if (IsFolder()) {
            const std::wstring extension = ExtensionOf(name);
            return extension.empty() || extension == (kind_ == WorkspaceKind::Shapefile ? L".dbf" : L".csv");
        }
        return IsIdentifier(name);
    }
    // Where names need not be identifiers a comma is still refused, because SplitSubFields splits
    // a list of field names at commas.
    static bool IsFieldName(std::wstring_view name, LONG maxLength, bool identifiersOnly)
    {
        return static_cast<LONG>(name.size()) <= maxLength &&
               (identifiersOnly ? IsIdentifier(name) : IsPlainName(name) && name.find(L',') == std::wstring_view::npos);
    }

    // The layer of a table name: the dataset's layer of that name, or in a
    // folder the file of that name, with the kind's extensions tried in
    // turn when the name has none of them.
    HRESULT FindLayer(std::wstring_view name, LayerSource& source)
    {
        source.kind = kind_;
        // The source carries a reference to this workspace along with the layer.
        source.workspace = ComPtr<IWorkspace>(static_cast<IWorkspace*>(this));
        // Raster kinds list rasters, not tables, so any table name is reported as not found.
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), IsRasterKind(kind_));
        if (!IsFolder()) {
            const std::wstring_view prefix = TablePrefix();
            // In a Geodatabase workspace "main.roads" finds the layer "roads", while the bare
            // "roads" is not found. With the empty prefix of other kinds the test passes for any
            // name.
            RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !kavo::StartsWithNoCase(name, prefix));
            name.remove_prefix(prefix.size());
            OGRLayerH layer =
                dataset_->handle() ? GDALDatasetGetLayerByName(dataset_->handle(), Utf8FromWide(name).c_str()) : nullptr;
            RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !layer);
            // Tables of a database kind share the workspace's dataset, which is how a session's
            // transaction covers their writes.
            source.dataset = dataset_;
            source.layer = layer;
            return S_OK;
        }
        const bool shapefiles = kind_ == WorkspaceKind::Shapefile;
        std::vector<std::wstring> candidates;
        const std::wstring extension = ExtensionOf(name);
        bool hasKnownExtension = false;
        // The two arrays differ in length and so in type; the spans let one expression choose
        // between them.
        for (const wchar_t* known : shapefiles ? std::span<const wchar_t* const>(kShapefileExtensions)
                                               : std::span<const wchar_t* const>(kTextExtensions))
            hasKnownExtension = hasKnownExtension || extension == known;
        if (hasKnownExtension) {
            candidates.emplace_back(name);
        } else {
            // An unknown ending is taken as part of the name: "roads.v2" is tried as
            // "roads.v2.shp" and then "roads.v2.dbf".
            for (const wchar_t* known : shapefiles ? std::span<const wchar_t* const>(kShapefileExtensions)
                                                   : std::span<const wchar_t* const>(kTextExtensions))
                candidates.push_back(std::wstring(name) + known);
        }
        for (const std::wstring& candidate : candidates) {
            // ".txt" and ".tab" files are read as comma separated text too.
            VectorPath where{utf8Path_ + "/" + Utf8FromWide(candidate), Info(kind_).driver, false,
                             !shapefiles && ExtensionOf(candidate) != L".csv"};
            const HRESULT found = CheckEntry(where.utf8, false);
            // Only a missing file leads on to the next extension. Any other failure ends the
            // search, so that an unreadable roads.shp is reported and not hidden behind a
            // roads.dbf.
            if (found == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
                continue;
            RETURN_IF_FAILED(found);
            DatasetRef dataset;
            RETURN_IF_FAILED(OpenVector(where, Access::Read, dataset));
            // Such a file is a dataset with a single layer, so the first one is the table.
            OGRLayerH layer = GDALDatasetGetLayer(dataset->handle(), 0);
            RETURN_HR_IF(STOREFOUND_E_WRONG_KIND, !layer);
            // A dBASE file that marks no code page (no language driver, no
            // ".cpg") holds ISO-8859-1 text, as the shapefile convention has
            // it: read as UTF-8 its accented letters would be lost.
            const char* encoding = GDALGetMetadataItem(layer, "SOURCE_ENCODING", "SHAPEFILE");
            if (shapefiles && (!encoding || !*encoding)) {
                where.openOptions = kLatin1Text;
                // The first dataset is let go of before the file is opened with the new option;
                // the layer taken from it is not used any more and is fetched again below.
                dataset.reset();
                RETURN_IF_FAILED(OpenVector(where, Access::Read, dataset));
                layer = GDALDatasetGetLayer(dataset->handle(), 0);
                RETURN_HR_IF(STOREFOUND_E_WRONG_KIND, !layer);
            }
            source.dataset = std::move(dataset);
            source.layer = layer;
            // The name with its extension, as found, even when the caller gave none.
            source.file = candidate;
            return S_OK;
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

    // Whether a file of the folder can be one of its tables, judged on its
    // name's bytes before any conversion: its extension, folded, is one
    // of the kind's, or the name holds bytes beyond ASCII, whose folding
    // only the full comparison below can judge.
    bool MayBeTableFile(const std::string& file) const
    {
        if (std::any_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return true;
        const std::size_t dot = file.rfind('.');
        // The same rule as in ExtensionOf: a leading point alone makes no extension.
        if (dot == std::string::npos || dot == 0)
            return false;
        const std::string_view extension = std::string_view(file).substr(dot);
        // Folding A to Z is enough here, since the wanted extensions are plain ASCII and names
        // with other bytes were let through above.
        const auto same = [&](const wchar_t* wanted) {
            const std::wstring_view known(wanted);
            return known.size() == extension.size() &&
                   std::equal(known.begin(), known.end(), extension.begin(), [](wchar_t k, char c) {
                       return k == static_cast<wchar_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                   });
        };
        if (kind_ == WorkspaceKind::Shapefile)
            return std::any_of(std::begin(kShapefileExtensions), std::end(kShapefileExtensions), same);
        return std::any_of(std::begin(kTextExtensions), std::end(kTextExtensions), same);
    }

    HRESULT ListDatasets(std::vector<std::pair<std::wstring, bool>>& found)
    {
        if (path_.empty())
            return S_OK;
        if (!IsFolder()) {
            // The layer count is 0 when the dataset has no open handle, which gives an empty list
            // and not an error.
            const int count = dataset_->handle() ? GDALDatasetGetLayerCount(dataset_->handle()) : 0;
            for (int i = 0; i < count; ++i) {
                OGRLayerH layer = GDALDatasetGetLayer(dataset_->handle(), i);
                found.emplace_back(std::wstring(TablePrefix()) + FromUtf8(OGR_L_GetName(layer)),
                                   OGR_L_GetGeomType(layer) != wkbNone);
            }
            return S_OK;
        }
        std::error_code error;
        std::vector<std::wstring> files;
        // The cheap test of the name comes first, so that the file type, which may cost a call to
        // the file system, is asked only for likely tables. A folder that cannot be read gives an
        // empty list.
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(utf8Path_), error))
            if (MayBeTableFile(entry.path().filename().native()) && entry.is_regular_file(error))
                files.push_back(FromUtf8(entry.path().filename().c_str()));
        // A directory is listed in no particular order; sorting makes the listing the same each
        // time.
        std::sort(files.begin(), files.end());
        for (const std::wstring& file : files) {
            const std::wstring extension = ExtensionOf(file);
            const std::wstring base = file.substr(0, file.size() - extension.size());
            // A .dbf file beside a .shp of the same base name holds that shapefile's attributes
            // and is not listed by itself: roads.shp and roads.dbf give one feature class, while a
            // lone codes.dbf gives a table.
            if (kind_ == WorkspaceKind::Shapefile) {
                if (extension == L".shp")
                    found.emplace_back(file, true);
                else if (extension == L".dbf" && std::find(files.begin(), files.end(), base + L".shp") == files.end())
                    found.emplace_back(file, false);
            } else if (extension == L".csv" || extension == L".txt" || extension == L".tab") {
                found.emplace_back(file, false);
            }
        }
        return S_OK;
    }

    // The rasters of a raster kind: in a folder, each file a local raster
    // driver takes for its own (side files are not rasters of their own);
    // in a file, its images or variables (the sub-datasets), else the file.
    HRESULT ListRasters(std::vector<std::wstring>& found)
    {
        if (path_.empty())
            return S_OK;
        if (kind_ != WorkspaceKind::Raster) {
            char** subdatasets = dataset_->handle() ? GDALGetMetadata(dataset_->handle(), "SUBDATASETS") : nullptr;
            // GDAL numbers its sub-datasets from 1 without gaps, SUBDATASET_1_NAME,
            // SUBDATASET_2_NAME and so on, so the first missing key ends the list. A null list
            // ends it at once.
            for (int i = 1;; ++i) {
                const std::string key = "SUBDATASET_" + std::to_string(i) + "_NAME";
                const char* value = CSLFetchNameValue(subdatasets, key.c_str());
                if (!value)
                    break;
                found.push_back(FromUtf8(value));
            }
            // A file without sub-datasets is itself the one raster, listed under its file name.
            if (found.empty() && dataset_->handle())
                found.push_back(FromUtf8(fs::path(utf8Path_).filename().c_str()));
            return S_OK;
        }
        EnsureGdal();
        std::error_code error;
        std::vector<std::wstring> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(utf8Path_), error)) {
            if (!entry.is_regular_file(error))
                continue;
            const std::string file = entry.path().string();
            // Checked before any driver looks at the file; one that does not pass is left out of
            // the list, and the listing goes on.
            if (FAILED(CheckDataset(file, false)))
                continue;
            // Identifying asks the listed drivers whether they know the file without opening it as
            // a dataset, which keeps the listing of a large folder quick.
            if (GDALIdentifyDriverEx(file.c_str(), GDAL_OF_RASTER, kLocalRasterDrivers, nullptr))
                files.push_back(FromUtf8(entry.path().filename().c_str()));
        }
        std::sort(files.begin(), files.end());
        found = std::move(files);
        return S_OK;
    }

    // The OGR columns of a new table; the object-id field gives the name
    // of the object-id column. The in-memory workspace, which holds copies,
    // takes every plain name its driver takes and gives any other field the
    // name the field checker makes of it (the new table keeps the fields'
    // order); every other kind refuses a field whose name it cannot take,
    // saying which and why.
    // The kind of geometry a shape field's definition names, Z and M kept.
    static OGRwkbGeometryType GeometryOf(IGeometryDef* definition)
    {
        // A definition that is missing or cannot be read gives wkbUnknown, a layer that takes any
        // geometry. It does not give wkbNone, which would mean a table without shapes.
        LONG type = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        if (!definition || FAILED(definition->get_GeometryType(&type)) || FAILED(definition->get_HasZ(&hasZ)) ||
            FAILED(definition->get_HasM(&hasM)))
            return wkbUnknown;
        OGRwkbGeometryType geometry = wkbUnknown;
        switch (type) {
        case kavoGeometryPoint: geometry = wkbPoint; break;
        case kavoGeometryMultipoint: geometry = wkbMultiPoint; break;
        case kavoGeometryPolyline: geometry = wkbMultiLineString; break;
        case kavoGeometryPolygon: geometry = wkbMultiPolygon; break;
        default: break;
        }
        // The modifiers are put on top of the basic type: a point with M alone becomes wkbPointM,
        // and a polygon without either stays wkbMultiPolygon.
        return OGR_GT_SetModifier(geometry, hasZ ? TRUE : FALSE, hasM ? TRUE : FALSE);
    }

    // A shape field's column; a text table keeps no shapes.
    HRESULT ShapeColumnOf(IField* field, const std::wstring& name, bool allowed, NewShape& shape)
    {
        if (!allowed)
            return RefuseField(name, L"shapes and rasters are not stored in these tables");
        if (kind_ == WorkspaceKind::TextFile)
            return RefuseField(name, L"text tables keep no shapes");
        // The type starts as wkbNone and GeometryOf does not give that value back, so anything
        // else here means that a shape field came before.
        if (shape.type != wkbNone)
            return RefuseField(name, L"the table has another shape field");
        ComPtr<IGeometryDef> definition;
        RETURN_IF_FAILED(field->get_GeometryDef(definition.put()));
        shape.type = GeometryOf(definition.get());
        shape.name = Utf8FromWide(name);
        ComPtr<ISpatialReference> reference;
        if (definition)
            RETURN_IF_FAILED(definition->get_SpatialReference(reference.put()));
        std::wstring text;
        RETURN_IF_FAILED(SpatialReferenceText(reference.get(), text));
        shape.spatialReference = Utf8FromWide(text);
        return S_OK;
    }

    // Turns the caller's fields into OGR columns. Two fields are taken out of the list on the way:
    // the object-id field gives only its name, and the shape field fills shape. Each name passes
    // three checks in turn: valid characters and length, not blank, not used before. The first
    // problem found is the one reported.
    HRESULT ColumnsOf(IFields* fields, bool withShape, std::vector<NewColumn>& columns, std::wstring& oidName,
                      NewShape& shape)
    {
        // The memory kinds repair a name where the others refuse it, and are bound to no length.
        const bool copies = IsMemoryKind(kind_);
        const LONG maxLength = copies ? std::numeric_limits<LONG>::max() : Info(kind_).rules.maxFieldName;
        const bool identifiersOnly = !copies && Info(kind_).rules.identifiersOnly;
        LONG count = 0;
        RETURN_IF_FAILED(fields->get_FieldCount(&count));
        std::vector<std::wstring> seen;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            RETURN_IF_FAILED(fields->get_Field(i, field.put()));
            BString given, alias;
            LONG type = 0, length = 0, precision = 0, scale = 0;
            VARIANT_BOOL nullable = VARIANT_TRUE;
            RETURN_IF_FAILED(field->get_Name(given.put()));
            RETURN_IF_FAILED(field->get_AliasName(alias.put()));
            RETURN_IF_FAILED(field->get_Type(&type));
            RETURN_IF_FAILED(field->get_Length(&length));
            RETURN_IF_FAILED(field->get_Precision(&precision));
            RETURN_IF_FAILED(field->get_Scale(&scale));
            RETURN_IF_FAILED(field->get_IsNullable(&nullable));
            LONG problem = kavoNoFieldError;
            std::wstring name = ValidName(given.view(), maxLength, identifiersOnly, L"Field", problem);
            // What is left is a name of blanks only.
            if (problem == kavoNoFieldError && !IsFieldName(name, maxLength, identifiersOnly)) {
                problem = kavoEmptyFieldName;
                name = L"Field";
            }
            // UniqueName changes a repeated name into a free one and says that it did. For the
            // memory kinds that result is used, for the others it counts as a duplicate.
            bool duplicated = false;
            name = UniqueName(name, maxLength, seen, &duplicated);
            if (problem == kavoNoFieldError && duplicated)
                problem = kavoDuplicatedFieldName;
            if (problem != kavoNoFieldError && !copies)
                return RefuseField(given.view(), NameProblem(problem));
            // Recorded before the field is sorted by type, so the names of the object-id and shape
            // fields are taken as well and no column can repeat them.
            seen.push_back(name);
            // The object id becomes the layer's FID and not an ordinary column, so only its name
            // is kept. A second one is refused.
            if (type == kavoFieldTypeOID) {
                if (!oidName.empty())
                    return RefuseField(given.view(), L"the table has another object-id field");
                oidName = name;
                continue;
            }
            if (type == kavoFieldTypeGeometry) {
                RETURN_IF_FAILED(ShapeColumnOf(field.get(), name, withShape, shape));
                continue;
            }
            // Starts as a text column without width, which the text, XML and GUID cases below only
            // refine. An alias equal to the name is dropped, as it adds nothing.
            NewColumn column{Utf8FromWide(name), alias.view() == name ? std::string() : Utf8FromWide(alias.view()),
                             OFTString, OFSTNone, 0, 0, nullable != VARIANT_FALSE, {}};
            switch (type) {
            case kavoFieldTypeSmallInteger:
                column.type = OFTInteger;
                column.subType = OFSTInt16;
                break;
            case kavoFieldTypeInteger:
                column.type = OFTInteger;
                break;
            case kavoFieldTypeSingle:
                column.type = OFTReal;
                column.subType = OFSTFloat32;
                break;
            case kavoFieldTypeDouble:
                column.type = OFTReal;
                // A double passes on its precision as the width and its scale as the decimals;
                // both 0 leave the format to the driver.
                column.width = precision;
                column.precision = scale;
                break;
            case kavoFieldTypeString:
            case kavoFieldTypeXML:
                column.width = length;
                break;
            case kavoFieldTypeGUID:
                column.subType = OFSTUUID;
                break;
            case kavoFieldTypeGlobalID:
                column.subType = OFSTUUID;
                // To OGR this is the same as a GUID field, so the type number is kept for the
                // metadata, from which the two can be told apart again.
                column.kind = type;
                break;
            case kavoFieldTypeDate:
                column.type = OFTDateTime;
                break;
            case kavoFieldTypeTimestampOffset:
                column.type = OFTDateTime;
                // Stored as the same OGR type as a plain date; the type number keeps the
                // difference.
                column.kind = type;
                break;
            case kavoFieldTypeDateOnly:
                column.type = OFTDate;
                break;
            case kavoFieldTypeTimeOnly:
                column.type = OFTTime;
                break;
            case kavoFieldTypeBigInteger:
                column.type = OFTInteger64;
                break;
            case kavoFieldTypeBlob:
                column.type = OFTBinary;
                break;
            default:
                return RefuseField(given.view(), L"shapes and rasters are not stored in these tables");
            }
            Variant value;
            RETURN_IF_FAILED(field->get_DefaultValue(value.put()));
            // Worked out after the switch, because the form of the literal depends on the column
            // type chosen there.
            column.defaultLiteral = DefaultLiteral(value, column.type);
            columns.push_back(std::move(column));
        }
        // The name used when the caller gave no object-id field, by kind: FID for shapefiles, OID
        // for text tables, OBJECTID for the rest.
        if (oidName.empty())
            oidName = kind_ == WorkspaceKind::Shapefile ? L"FID" : kind_ == WorkspaceKind::TextFile ? L"OID" : L"OBJECTID";
        return S_OK;
    }

    // A default value as the SQL literal OGR keeps: numbers and texts.
    static std::string DefaultLiteral(const Variant& value, OGRFieldType type)
    {
        // An empty result means that the column gets no default. That is also the answer for a
        // value that cannot be turned into text, so an odd default does not stop the table.
        if (value.IsEmpty() || value.vt() == VT_NULL)
            return {};
        Variant text;
        if (FAILED(value.ChangeTypeTo(text, VT_BSTR, true)))
            return {};
        const std::string utf8 = Utf8FromWide(text.get().bstrVal ? text.get().bstrVal : L"");
        // Numbers stand bare, 5 as 5. Texts are quoted with inner quotes doubled: O'Brien becomes
        // 'O''Brien'.
        if (type == OFTInteger || type == OFTInteger64 || type == OFTReal)
            return utf8;
        // Dates, times and binary columns are created without a default.
        if (type != OFTString)
            return {};
        std::string literal = "'";
        for (char c : utf8) {
            literal += c;
            if (c == '\'')
                literal += '\'';
        }
        return literal + "'";
    }

    // Creates the layer without its attribute columns, which CreateTableWith adds afterwards. A
    // folder kind first gets a new file with a dataset of its own; the other kinds add the layer
    // to the workspace's dataset.
    HRESULT CreateLayer(std::wstring_view name, const std::wstring& oidName, const NewShape& shape,
                        LayerSource& source, const LayerPlacement& placement = {})
    {
        EnsureGdal();
        source.kind = kind_;
        source.workspace = ComPtr<IWorkspace>(static_cast<IWorkspace*>(this));
        CPLStringList options;
        DatasetRef dataset = dataset_;
        std::wstring layerName(name);
        if (IsFolder()) {
            const bool shapefiles = kind_ == WorkspaceKind::Shapefile;
            const std::wstring extension = shapefiles ? L".dbf" : L".csv";
            // The extension is taken off so that it is not doubled: both "roads" and "roads.dbf"
            // give the file roads.dbf with the layer "roads".
            if (ExtensionOf(layerName) == extension)
                layerName.resize(layerName.size() - extension.size());
            GDALDriverH driver = GDALGetDriverByName(Info(kind_).driver);
            RETURN_HR_IF(E_UNEXPECTED, !driver);
            const std::string file = utf8Path_ + "/" + Utf8FromWide(layerName + extension);
            GDALDatasetH created = GDALCreate(driver, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
            RETURN_HR_IF(E_FAIL, !created);
            // From here on dataset is the new file's and no longer the workspace's.
            RETURN_IF_FAILED(AdoptDataset(created, dataset));
            source.file = layerName + extension;
            // The UTF-8 mark matters for reading back: FindLayer reads a dBASE file without an
            // encoding mark as ISO-8859-1. For text tables the option adds a .csvt file that keeps
            // the column types, which CSV alone cannot.
            options.SetNameValue(shapefiles ? "ENCODING" : "CREATE_CSVT", shapefiles ? "UTF-8" : "YES");
        } else if (!IsMemoryKind(kind_)) {
            // Memory kinds do not get the option; when their layer has no object-id column, the
            // name goes into the metadata at the end.
            options.SetNameValue("FID", Utf8FromWide(oidName).c_str());
        }
        if (!placement.featureDataset.empty())
            options.SetNameValue("FEATURE_DATASET", Utf8FromWide(placement.featureDataset).c_str());
        if (!placement.keyword.empty())
            options.SetNameValue("CONFIGURATION_KEYWORD", placement.keyword.c_str());
        const std::string utf8Name = Utf8FromWide(layerName);
        OGRSpatialReferenceH reference = nullptr;
        if (!shape.spatialReference.empty()) {
            reference = OSRNewSpatialReference(nullptr);
            // WKT only: stored text never names a file or an address to read.
            char* text = const_cast<char*>(shape.spatialReference.c_str());
            // Text that cannot be read as WKT does not stop the table: it is made without a
            // spatial reference. The import moves the pointer along and leaves the text as it is,
            // hence the cast.
            if (OSRImportFromWkt(reference, &text) != OGRERR_NONE) {
                OSRRelease(reference);
                reference = nullptr;
            } else {
                OSRSetAxisMappingStrategy(reference, OAMS_TRADITIONAL_GIS_ORDER);
            }
        }
        // Only layers with a shape in a database or memory kind take a name for the geometry
        // column.
        if (shape.type != wkbNone && !shape.name.empty() && !IsFolder())
            options.SetNameValue("GEOMETRY_NAME", shape.name.c_str());
        OGRLayerH layer =
            GDALDatasetCreateLayer(dataset->handle(), utf8Name.c_str(), reference, shape.type, options.List());
        // Given up before the result is judged, so that a failed creation does not leak it.
        if (reference)
            OSRRelease(reference);
        RETURN_HR_IF(E_FAIL, !layer);
        source.dataset = dataset;
        source.layer = layer;
        // A driver that would store the table under another name (a
        // reserved word) does not get it.
        if (utf8Name != OGR_L_GetName(layer)) {
            DropLayer(source);
            return E_INVALIDARG;
        }
        // Layers without an object-id column of their own keep its name.
        if (!IsFolder() && !*OGR_L_GetFIDColumn(layer))
            GDALSetMetadataItem(layer, "STOREFOUND_OID_FIELD", Utf8FromWide(oidName).c_str(), nullptr);
        return S_OK;
    }

    // A database kind's driver creates a new table only with its first row
    // or at a sync; a first row inside a transaction that is rolled back
    // would take the table (and any other table still waiting) with it. So
    // the table is written out as soon as it has its columns.
    HRESULT WriteOut(const LayerSource& source)
    {
        if (IsFolder() || IsMemoryKind(kind_))
            return S_OK;
        // Goes to the layer alone, after its columns and metadata are set. Folder and memory kinds
        // returned above, as this concerns the database drivers.
        return OGR_L_SyncToDisk(static_cast<OGRLayerH>(source.layer)) == OGRERR_NONE ? S_OK : E_FAIL;
    }

    // Takes a table that could not be made whole away again.
    void DropLayer(LayerSource& source)
    {
        if (IsFolder()) {
            // The path is copied while the dataset is still open, and the dataset is let go of
            // before the driver deletes the file. The order cannot be turned round: the
            // description belongs to the dataset.
            const std::string file = GDALGetDescription(source.dataset->handle());
            source.layer = nullptr;
            source.dataset.reset();
            if (GDALDriverH driver = GDALGetDriverByName(Info(kind_).driver))
                GDALDeleteDataset(driver, file.c_str());
            return;
        }
        // GDAL deletes layers by position, so the layer's place is searched first by its handle.
        const int count = GDALDatasetGetLayerCount(source.dataset->handle());
        for (int i = 0; i < count; ++i)
            if (GDALDatasetGetLayer(source.dataset->handle(), i) == source.layer) {
                GDALDatasetDeleteLayer(source.dataset->handle(), i);
                break;
            }
        // The handle is dead after the deletion and must not be used again.
        source.layer = nullptr;
    }

    static HRESULT AddColumn(OGRLayerH layer, const NewColumn& column)
    {
        OGRFieldDefnH defn = OGR_Fld_Create(column.name.c_str(), column.type);
        RETURN_HR_IF(E_OUTOFMEMORY, !defn);
        OGR_Fld_SetSubType(defn, column.subType);
        OGR_Fld_SetWidth(defn, column.width);
        OGR_Fld_SetPrecision(defn, column.precision);
        OGR_Fld_SetNullable(defn, column.nullable);
        if (!column.alias.empty())
            OGR_Fld_SetAlternativeName(defn, column.alias.c_str());
        if (!column.defaultLiteral.empty())
            OGR_Fld_SetDefault(defn, column.defaultLiteral.c_str());
        // Cleared so that the message below tells of this field and not of an earlier call.
        ClearGdalError();
        // TRUE lets the driver approximate what it cannot store exactly, such as a width. It may
        // change the name in the same way, which is why the name is compared afterwards.
        const OGRErr created = OGR_L_CreateField(layer, defn, TRUE);
        OGR_Fld_Destroy(defn);
        const std::wstring name = FromUtf8(column.name.c_str());
        if (created != OGRERR_NONE)
            return RefuseField(name, L"the workspace refused it: " + LastGdalError());
        // A driver that would store the field under another name (a word its
        // database keeps for itself) does not get it.
        OGRFeatureDefnH layerDefn = OGR_L_GetLayerDefn(layer);
        // A new field is appended, so the last one in the definition is the one just created.
        const int count = OGR_FD_GetFieldCount(layerDefn);
        RETURN_HR_IF(E_INVALIDARG, count == 0);
        const char* stored = OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(layerDefn, count - 1));
        // The field already exists at this point; refusing it relies on CreateTableWith, which
        // drops the whole layer when a column fails.
        if (column.name != stored)
            return RefuseField(name, L"the workspace would store it as \"" + FromUtf8(stored) + L"\"");
        return S_OK;
    }

    WorkspaceKind kind_ = WorkspaceKind::InMemory;
    bool editing_ = false;
    bool operation_ = false;
    // Opens the file again after the connection was ended.
    HRESULT Reconnect()
    {
        // Does nothing unless EndConnection was called, so StartEditing, get_DatasetNames and
        // OpenTable can call it each time.
        if (!ended_)
            return S_OK;
        ComPtr<IWorkspaceFactory> factory;
        RETURN_IF_FAILED(CoCreateInstance(*Info(kind_).factory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                          factory.put_void()));
        ComPtr<IWorkspace> fresh;
        BString path(path_);
        // The factory runs the same checks of path and driver as the first open. On failure ended_
        // stays set, and the next use tries again.
        RETURN_IF_FAILED(factory->OpenFromFile(path.get(), 0, fresh.put()));
        // The factory makes its workspaces through MakeWorkspace, so the object behind the
        // interface is a WorkspaceObject and the casts hold. The dataset reference is copied over,
        // and the helper workspace goes at the end of the method.
        dataset_ = static_cast<WorkspaceObject*>(static_cast<WorkspaceFace*>(fresh.get()))->dataset_;
        ended_ = false;
        return S_OK;
    }

    // A file geodatabase's session rolled back by an aborted operation.
    bool rolledBack_ = false;
    // The connection was ended: the dataset is opened again on next use.
    bool ended_ = false;
    bool refreshSwitch_ = true;
    std::wstring path_;
    std::string utf8Path_;
    DatasetRef dataset_;
};

// The calling thread's in-memory datasets, by lower-cased name; dropped
// with the thread.
// Keyed by the kind's number and the folded name, so that the kinds keep
// names of their own.
std::map<std::wstring, DatasetRef>& MemoryDatasets()
{
    // Local to the thread, so no lock is needed, and a dataset made on one thread is unknown to
    // the others.
    thread_local std::map<std::wstring, DatasetRef> datasets;
    return datasets;
}

std::wstring MemoryKey(WorkspaceKind kind, std::wstring_view name)
{
    // For a kind numbered 2 and the name "Work" the key is "2:work", so "work" and "WORK" are one
    // workspace within a kind and different ones between kinds.
    return std::to_wstring(static_cast<int>(kind)) + L":" + kavo::FoldedText(name);
}

// The two kinds a field check can be asked for without a workspace.
HRESULT CreateFileSystemWorkspace(IUnknown* outer, REFIID riid, void** ppv)
{
    CLEAR_OUT_OR_RETURN(ppv);
    RETURN_HR_IF(CLASS_E_NOAGGREGATION, outer != nullptr);
    ComPtr<IWorkspace> workspace;
    // The workspace has no path and no dataset. It answers for the kind's name rules, lists
    // nothing and reports every table as not found.
    RETURN_IF_FAILED(MakeWorkspace(WorkspaceKind::Shapefile, std::wstring(), nullptr, workspace.put()));
    return workspace->QueryInterface(riid, ppv);
}

// The file geodatabase counterpart: each ask gives a new workspace without a path.
class LocalDatabaseProvider final : public platform::PlatformObject<IWorkspaceProvider> {
public:
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return MakeWorkspace(WorkspaceKind::FileGdb, std::wstring(), nullptr, workspace);
    }

private:
    ~LocalDatabaseProvider() override = default;
};

// Both registrations are made before the results are combined, so a failure of the first does not
// skip the second.
const bool g_registered = [] {
    const bool files = SUCCEEDED(CoRegisterPlatformFunction(CLSID_FileSystemWorkspace, &CreateFileSystemWorkspace));
    return SUCCEEDED(CoRegisterPlatformFunction(CLSID_LocalDatabaseProvider,
                                                &platform::CreatePlatformObject<LocalDatabaseProvider>)) &&
           files;
}();

} // namespace

bool IsLocalRasterFile(const std::wstring& path)
{
    EnsureGdal();
    const std::string file = Utf8FromWide(path);
    // The check runs before any driver sees the file, and only the local raster drivers are asked,
    // as in ListRasters.
    return SUCCEEDED(CheckDataset(file, false)) &&
           GDALIdentifyDriverEx(file.c_str(), GDAL_OF_RASTER, kLocalRasterDrivers, nullptr) != nullptr;
}

// The folder workspace's entry: what its open looks at in the folder
// itself, read with the one stat a caller's folder test makes anyway.
bool ReadFolderEntry(std::wstring_view path, FolderEntry& entry)
{
    // A NUL inside the path would make stat look at a shorter path than the one asked for.
    if (path.empty() || path.find(L'\0') != std::wstring_view::npos)
        return false;
    try {
        struct stat info {};
        // A path that exists but is no folder is refused as well. The entry is written only after
        // both tests, so a false answer leaves it untouched.
        if (::stat(platform::SystemPathFromWide(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        entry.device = static_cast<std::uint64_t>(info.st_dev);
        entry.inode = static_cast<std::uint64_t>(info.st_ino);
        entry.mode = static_cast<std::uint32_t>(info.st_mode);
        entry.owner = static_cast<std::uint32_t>(info.st_uid);
        entry.group = static_cast<std::uint32_t>(info.st_gid);
        entry.changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
        entry.changedNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
        return true;
    } catch (...) {
        // Converting the path may throw; the caller then gets the plain answer false.
        return false;
    }
}

HRESULT MakeWorkspace(WorkspaceKind kind, std::wstring path, DatasetRef dataset, IWorkspace** workspace)
{
    CLEAR_OUT_OR_RETURN(workspace);
    return kavo::Boundary([&] {
        // attach takes over the count the new object starts with. The fields are set before the
        // pointer is handed out, and nothing is opened here: a null dataset and an empty path are
        // allowed.
        ComPtr<WorkspaceObject> made = ComPtr<WorkspaceObject>::attach(new WorkspaceObject);
        made->Init(kind, std::move(path), std::move(dataset));
        *workspace = static_cast<IWorkspace*>(made.detach());
        return S_OK;
    });
}

// Goes by the class id of the workspace's factory and not by a cast, so it works through
// interfaces alone. kind is written only on success.
HRESULT KindOfWorkspace(IWorkspace* workspace, WorkspaceKind& kind)
{
    RETURN_IF_NULL_OUT(workspace);
    ComPtr<IUnknown> factory;
    RETURN_IF_FAILED(workspace->get_WorkspaceFactory(factory.put()));
    ComPtr<IWorkspaceFactory> face = factory.query<IWorkspaceFactory>();
    RETURN_HR_IF(E_INVALIDARG, !face);
    ComPtr<IUID> uid;
    RETURN_IF_FAILED(face->GetClassUID(uid.put()));
    ComPtr<IGPClassInfo> info = uid.query<IGPClassInfo>();
    GUID clsid{};
    RETURN_HR_IF(E_INVALIDARG, !info || FAILED(info->GetGUID(&clsid, nullptr)));
    const KindInfo* found = FindKindByFactory(clsid);
    // A factory that is none of those in the table is an error of the argument.
    RETURN_HR_IF(E_INVALIDARG, !found);
    kind = found->kind;
    return S_OK;
}

HRESULT FindMemoryDataset(WorkspaceKind kind, std::wstring_view name, DatasetRef& dataset)
{
    return kavo::Boundary([&]() -> HRESULT {
        auto& datasets = MemoryDatasets();
        const auto found = datasets.find(MemoryKey(kind, name));
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), found == datasets.end());
        // The same dataset is shared, not copied, so that workspaces opened under one name on this
        // thread see the same tables.
        dataset = found->second;
        return S_OK;
    });
}

HRESULT CreateMemoryDataset(WorkspaceKind kind, std::wstring_view name, DatasetRef& dataset)
{
    EnsureGdal();
    return kavo::Boundary([&]() -> HRESULT {
        auto& datasets = MemoryDatasets();
        const std::wstring key = MemoryKey(kind, name);
        RETURN_HR_IF(STOREFOUND_E_ALREADY_EXISTS, datasets.count(key) != 0);
        // The memory kinds share one driver. The kind counts only for the key, which keeps their
        // names apart.
        GDALDriverH driver = GDALGetDriverByName(Info(WorkspaceKind::InMemory).driver);
        RETURN_HR_IF(E_UNEXPECTED, !driver);
        GDALDatasetH created = GDALCreate(driver, Utf8FromWide(name).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        RETURN_HR_IF(E_FAIL, !created);
        RETURN_IF_FAILED(AdoptDataset(created, dataset));
        // The map's reference keeps the tables alive while no workspace of the name is open, until
        // DropMemoryDataset or the end of the thread.
        datasets.emplace(key, dataset);
        return S_OK;
    });
}

HRESULT DropMemoryDataset(WorkspaceKind kind, std::wstring_view name)
{
    return kavo::Boundary([&]() -> HRESULT {
        auto& datasets = MemoryDatasets();
        const auto found = datasets.find(MemoryKey(kind, name));
        // Dropping a name that is not there is S_FALSE, which callers may treat as done.
        RETURN_HR_IF(S_FALSE, found == datasets.end());
        // Objects still holding the dataset keep it until they go; the name
        // no longer finds it, so the next workspace of the name is empty.
        datasets.erase(found);
        DropMemoryRasters(kind, name);
        return S_OK;
    });
}

const KindInfo& Info(WorkspaceKind kind)
{
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return info;
    // A kind missing from the table falls back to its first entry, so the reference returned is
    // valid for any value.
    return kKinds[0];
}

// The first entry with the class id wins. GeoPackage and SQLite share one class, so their order in
// the table decides which of the two is given.
const KindInfo* FindKindByFactory(REFCLSID factory)
{
    for (const KindInfo& info : kKinds)
        if (*info.factory == factory)
            return &info;
    return nullptr;
}

// Main names are searched before aliases, letter case aside, so an alias cannot hide another
// kind's own name. Null means that the name is unknown.
const KindInfo* FindKindByProgId(std::wstring_view progId)
{
    for (const KindInfo& info : kKinds)
        if (kavo::EqualsNoCase(info.progId, progId))
            return &info;
    for (const ProgIdAlias& alias : kProgIdAliases)
        if (kavo::EqualsNoCase(alias.progId, progId))
            return &Info(alias.kind);
    return nullptr;
}

// The driver follows from kind and extension together: "/data/a.KMZ" as Kml gives LIBKML, the same
// path as Cad gives null. GeoPackage has a ".sqlite" row because its factory locates the file
// under its own kind before OpenFromFile changes it to Sqlite. Kinds without a row, such as the
// folder kinds, give null.
const char* DriverOf(WorkspaceKind kind, std::wstring_view path)
{
    struct Row {
        WorkspaceKind kind;
        const wchar_t* extension;
        const char* driver;
    };
    static constexpr Row kRows[] = {
        {WorkspaceKind::FileGdb, L".gdb", "OpenFileGDB"},
        {WorkspaceKind::GeoPackage, L".gpkg", "GPKG"},
        {WorkspaceKind::GeoPackage, L".sqlite", "SQLite"},
        {WorkspaceKind::Sqlite, L".sqlite", "SQLite"},
        {WorkspaceKind::Geodatabase, L".geodatabase", "SQLite"},
        {WorkspaceKind::Cad, L".dxf", "DXF"},
        {WorkspaceKind::Cad, L".dgn", "DGN"},
        {WorkspaceKind::Kml, L".kml", "KML"},
        {WorkspaceKind::Kml, L".kmz", "LIBKML"},
        {WorkspaceKind::NetCdf, L".nc", "netCDF"},
        {WorkspaceKind::Nitf, L".ntf", "NITF"},
        {WorkspaceKind::Nitf, L".nitf", "NITF"},
        {WorkspaceKind::Nitf, L".nsf", "NITF"},
        {WorkspaceKind::Nitf, L".nsif", "NITF"},
        {WorkspaceKind::Nitf, L".r9", "NITF"},
        {WorkspaceKind::Excel, L".xlsx", "XLSX"},
        {WorkspaceKind::Excel, L".xls", "XLS"},
    };
    for (const Row& row : kRows)
        if (row.kind == kind && kavo::EndsWithNoCase(path, row.extension))
            return row.driver;
    return nullptr;
}

} // namespace storefound

HRESULT CreateFeatureClassIn(IWorkspace* workspace, BSTR featureDataset, BSTR name, IFields* fields, BSTR keyword,
                             IFeatureClass** featureClass)
{
    CLEAR_OUT_OR_RETURN(featureClass);
    const auto face = QueryAs<IFeatureWorkspace>(workspace);
    // The placed creation is a method of the class and on no interface, so the object itself is
    // needed. A workspace of another implementation gives null here and is refused. face keeps the
    // object alive during the call.
    auto* object = dynamic_cast<storefound::WorkspaceObject*>(face.get());
    RETURN_HR_IF_NULL(E_INVALIDARG, object);
    return object->CreatePlacedFeatureClass(featureDataset, name, fields, keyword, featureClass);
}

HRESULT CreateFeatureClass(IWorkspace* workspace, BSTR name, LONG shapeType, LONG epsgCode,
                           IFeatureClass** featureClass)
{
    CLEAR_OUT_OR_RETURN(featureClass);
    const auto face = QueryAs<IFeatureWorkspace>(workspace);
    // The same way in as above: CreateFeatureLayer is no interface method, so only workspaces made
    // here can serve the call.
    auto* object = dynamic_cast<storefound::WorkspaceObject*>(face.get());
    RETURN_HR_IF_NULL(E_INVALIDARG, object);
    ComPtr<ITable> table;
    RETURN_IF_FAILED(object->CreateFeatureLayer(name, shapeType, epsgCode, table.put()));
    return QueryTo<IFeatureClass>(table, featureClass);
}
