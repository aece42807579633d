// Deleting the data behind a value: the name object of its data, the
// platform's dataset deletion with the disk as the fallback for data that is
// one file, entries of ".acs" stores, locators, workspaces, and a second
// attempt with the data layers of maps disconnected around it.
#include "dataelements/DataDeletion.h"
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/files.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "oxbase/BString.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/CloudStorage.h"
#include "storefound/ContainerNames.h"
#include "storefound/DatasetOperations.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "storefound/LocatorManager.h"
#include "storefound/WorkspaceConnections.h"
#include "storefound/WorkspaceVersioning.h"
#include "veltraxis/IGPUtilitiesUI.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kavo {
namespace {

namespace fs = std::filesystem;

// The codes of the platform's dataset operations that this object treats
// apart: those that end a deletion (no attempt on disk follows), and the
// answers for datasets that belong to a dataset of type 22.
struct DataCode {
    HRESULT code;
    // The flag stops just the fallback to the disk inside DeleteDataByName. DeleteDataElement does
    // not look at it and makes its second attempt after such a code too.
    bool endsDeletion;
    bool type22;
};
// A code that is not listed counts as not final, so a failure with it may still lead to the disk.
// The size is written out: a new entry needs the 10 raised as well, or the initializer no longer
// fits.
constexpr std::array<DataCode, 10> kDataCodes = {{
    {static_cast<HRESULT>(0x8004230B), true, false},
    {static_cast<HRESULT>(0x8004230C), true, false},
    {static_cast<HRESULT>(0x80040221), true, false},
    {static_cast<HRESULT>(0x80040406), true, false},
    {static_cast<HRESULT>(0x80040412), true, false},
    {static_cast<HRESULT>(0x800415FD), true, false},
    {kPartOfType22NotDeleted, true, true},
    {static_cast<HRESULT>(0x8004351D), true, false},
    {static_cast<HRESULT>(0x80046405), true, false},
    {kPartOfType22NotRenamed, false, true},
}};

// The entries carry their dot and are compared without case, so the extension to test must come
// with its dot too.
constexpr std::array<std::wstring_view, 5> kTextTableExtensions = {L".txt", L".csv", L".psv", L".tab", L".asc"};
constexpr std::array<std::wstring_view, 3> kLasExtensions = {L".lasd", L".las", L".zlas"};

// The deepest folder of an ".acs" store that a deletion walks into.
constexpr int kMaxContainerDepth = 64;

fs::path SystemPath(std::wstring_view path) { return fs::path(platform::SystemPathFromWide(path)); }

// symlink_status describes a link itself and not its target, so a link to a folder is reported as
// a link, not as a directory. Errors do not throw: a missing path gives not_found and a failed
// query gives none.
fs::file_type KindAt(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

// A path whose state could not be read counts as absent. A link whose target is gone still counts
// as present, because KindAt looks at the link.
bool Present(fs::file_type kind) { return kind != fs::file_type::not_found && kind != fs::file_type::none; }

// Deletes one regular file (never a folder or what a link points to).
void DeleteRegularFile(const fs::path& path)
{
    // The error is taken and dropped: a side file that cannot be removed must not turn the
    // deletion of the main data into a failure.
    std::error_code error;
    if (KindAt(path) == fs::file_type::regular)
        fs::remove(path, error);
}

// Whether the data at the path is the one regular file there: a shapefile
// or dBASE table keeps its other members beside it, and a folder is never
// one file.
constexpr std::array<std::wstring_view, 2> kMultiFileTableExtensions = {L".shp", L".dbf"};
// DeleteDataByName asks this before it falls back to the disk. A regular "a.shp" gives false,
// since removing it alone would leave the rest of the shapefile behind; a link gives false as
// well, because KindAt does not follow it.
bool IsOneFileData(std::wstring_view path)
{
    return KindAt(SystemPath(path)) == fs::file_type::regular &&
           !OneOfNoCase(kMultiFileTableExtensions, GPCatalogPath(path).GetExtension(true));
}

// The element forgets its full name and keeps its parent's, so that a later
// use builds it anew.
void ForgetFullName(IDataElementImpl* impl)
{
    // Values that are no data elements arrive here as null, and there is nothing to forget for
    // them.
    if (!impl)
        return;
    // The parent's name is read before the full name is cleared and put back afterwards, so the
    // clearing cannot lose it. If the read fails, the parent is set to null too.
    ComPtr<IName> parent;
    (void)impl->get_FullParentName(parent.put());
    (void)impl->putref_FullName(nullptr);
    (void)impl->putref_FullParentName(parent.get());
}

} // namespace

// Gives null when the name object cannot be created or refuses the path, so callers have to test
// the result before using it.
ComPtr<IName> FileNameOfPath(std::wstring_view path)
{
    ComPtr<IFileName> file;
    if (FAILED(OxCreateInstance(CLSID_FileName, file)) || !file || FAILED(file->put_Path(BString(path).get())))
        return {};
    return file.query<IName>();
}

bool IsPlainFileName(std::wstring_view name) noexcept
{
    // The explicit length of 3 keeps the null character in the set; without it the literal would
    // end there and a name with an embedded null would pass. "a.b" and "..a" pass, while "..",
    // "a/b" and an empty name do not.
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(std::wstring_view(L"\\/\0", 3)) == std::wstring_view::npos;
}

// Gives true for kPartOfType22NotDeleted, but false for kPartOfType22NotRenamed although it is in
// the table, because the flag of its entry decides.
bool IsFinalDeletionCode(HRESULT code) noexcept
{
    for (const DataCode& entry : kDataCodes)
        if (entry.code == code)
            return entry.endsDeletion;
    return false;
}

bool IsLasExtension(std::wstring_view extension) noexcept { return OneOfNoCase(kLasExtensions, extension); }

bool IsTextTableExtension(std::wstring_view extension) noexcept
{
    return OneOfNoCase(kTextTableExtensions, extension);
}

// True means that DeletePathOnDisk refuses the path with E_INVALIDARG before it looks at the disk
// or at a store.
bool IsUnsafeDiskPath(std::wstring_view path) noexcept
{
    if (path.empty() || path.find(L'\0') != std::wstring_view::npos || HasParentStep(path))
        return true;
    // What is left after the separators and a drive is the root itself.
    std::wstring_view rest = path;
    // "C:\" leaves "\" and "C:" leaves nothing; neither holds a character other than a separator,
    // so both are refused. "C:\data" leaves "\data" and goes through.
    if (rest.size() >= 2 && rest[1] == L':')
        rest.remove_prefix(2);
    return rest.find_first_not_of(L"\\/") == std::wstring_view::npos;
}

// Works on a best-effort basis: files that cannot be listed or removed are passed over and the
// result stays S_OK. Callers run it after the main data is gone, so a failed deletion keeps its
// side files.
HRESULT DeleteSideFiles(std::wstring_view path)
{
    return Boundary([&]() -> HRESULT {
        const FileSystemPath whole(path);
        const std::wstring extension = whole.GetExtension();
        const std::wstring file = whole.GetFile();
        // The suffix is added to the whole path, so "a.tif" loses "a.tif.xml". This comes before
        // the test of the extension, so a path without one has its ".xml" file removed as well.
        DeleteRegularFile(SystemPath(std::wstring(path) + L".xml"));
        if (extension.empty() || file.empty())
            return S_OK;

        // The folder is listed as plain text: the file's name and a "."
        // begin every side file, whatever characters the name holds.
        const std::string prefix = platform::SystemFromWide(file + L".");
        const fs::path whereFile = SystemPath(path);
        // A bare file name has no parent path, and an empty path cannot be listed; "." stands for
        // the current folder instead.
        const fs::path folder = whereFile.has_parent_path() ? whereFile.parent_path() : fs::path(".");
        // The matches are collected first and deleted after the listing, because removing entries
        // during a directory iteration leaves open what the iterator still reports.
        std::vector<fs::path> sideFiles;
        std::error_code error;
        // An error while opening or advancing the listing ends the loop without throwing, and what
        // was collected up to then is still deleted.
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().native();
            // Something must follow the prefix, so a name equal to it is passed over. The
            // comparison is exact in case, unlike the extension tests, and names that begin with a
            // dot are left alone.
            if (name.size() > prefix.size() && name.starts_with(prefix) && name.front() != '.' &&
                KindAt(entry->path()) == fs::file_type::regular)
                sideFiles.push_back(entry->path());
        }
        // DeleteRegularFile checks the kind again, so an entry replaced by a folder or link since
        // the listing stays.
        for (const fs::path& sideFile : sideFiles)
            DeleteRegularFile(sideFile);

        if (EqualsNoCase(extension, L".las")) {
            // The extension is known to be the four characters ".las" here, so "a.las" is cut to
            // "a" and leads to "a.lasx" and "a.prj".
            const std::wstring base = std::wstring(path.substr(0, path.size() - extension.size()));
            DeleteRegularFile(SystemPath(base + L".lasx"));
            DeleteRegularFile(SystemPath(base + L".prj"));
        }
        return S_OK;
    });
}

// Looks for the dataset's name among the members of the type 22 datasets in its workspace. A
// failed call on the way there gives false, so DeleteDataByName then goes on with the deletion.
bool IsPartOfType22Dataset(IDataset* dataset)
{
    if (!dataset)
        return false;
    LONG type = 1;
    // A dataset of type 4 is answered at once, before the workspace is asked for its lists.
    if (FAILED(dataset->get_Type(&type)) || type == 4)
        return false;
    ComPtr<IWorkspace> workspace;
    BString name;
    if (FAILED(dataset->get_Workspace(workspace.put())) || !workspace || FAILED(dataset->get_Name(name.put())) ||
        name.empty())
        return false;
    ComPtr<IEnumDatasetName> groups;
    if (FAILED(workspace->get_DatasetNames(22, groups.put())) || !groups)
        return false;
    ComPtr<IDatasetName> group;
    while (groups->Next(group.put()) == S_OK && group) {
        ComPtr<IEnumDatasetName> members;
        // A group that does not answer the interface or cannot list its members is skipped, and
        // the search goes on with the next one.
        if (Answers(group.get(), ICadastralFabricName::iid) && SUCCEEDED(group->get_SubsetNames(members.put())) &&
            members) {
            ComPtr<IDatasetName> member;
            while (members->Next(member.put()) == S_OK && member) {
                BString memberName;
                // Names are compared without case, and the first match ends the search.
                if (SUCCEEDED(member->get_Name(memberName.put())) && EqualsNoCase(memberName.view(), name.view()))
                    return true;
            }
        }
    }
    return false;
}

// The data layer disconnection record.

DataLayerDisconnect::DataLayerDisconnect()
{
    // Failures leave the members null. MapShows, Disconnect and DeleteDataElement test them before
    // use, so a record without its helpers finds and disconnects nothing.
    if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, utilities_)) && utilities_)
        utilities_.query(utilitiesImpl_);
    (void)OxCreateInstance(CLSID_DEUtilities, elementUtilities_);
}

// True when a map layer or a table view shows the data at the name's catalog path. The status is
// written only when both lookups fail, so a true answer leaves an earlier failure code of the
// caller in place.
bool DataLayerDisconnect::MapShows(IName* name, HRESULT& status)
{
    if (!utilitiesImpl_ || !elementUtilities_ || !name)
        return false;
    BString path;
    (void)elementUtilities_->GetCatalogPathFromName(name, path.put());
    ComPtr<IUnknown> layer;
    if (SUCCEEDED(utilitiesImpl_->GetLayerDisplayInfo(path.get(), layer.put(), nullptr)))
        return true;
    ComPtr<IDataset> member;
    ComPtr<IUnknown> tableView;
    const HRESULT table = utilitiesImpl_->GetTableDisplayInfo(path.get(), member.put(), tableView.put());
    if (SUCCEEDED(table))
        return true;
    // The caller gets the code of the table lookup; that of the layer lookup is dropped.
    status = table;
    return false;
}

// Fills source_ with the object whose layers Disconnect is to release. The returned code alone
// does not tell whether a source was found: it can be a failure with source_ set, so
// DeleteDataElement tests both.
HRESULT DataLayerDisconnect::FindDataLayerSource(IGPValue* value)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    return Boundary([&]() -> HRESULT {
        HRESULT status = S_OK;
        const auto dataset = QueryAs<IDataset>(value);
        ComPtr<IName> fullName;
        if (dataset)
            (void)dataset->get_FullName(fullName.put());
        // Without a dataset or its full name no map can be asked, and the value itself becomes the
        // source.
        if (!dataset || !fullName) {
            source_ = QueryAs<IUnknown>(value);
            return status;
        }
        if (MapShows(fullName.get(), status)) {
            source_ = QueryAs<IUnknown>(dataset.get());
            return status;
        }
        // A raster attribute table "VAT_x" leads to the layers of the raster
        // x in the same workspace.
        BString name;
        (void)dataset->get_Name(name.put());
        if (StartsWithNoCase(name.view(), L"VAT_")) {
            // The interface belongs to the same name object as fullName, so renaming it changes
            // what the next MapShows and Open look for: "VAT_elev" becomes "elev".
            const auto datasetName = fullName.query<IDatasetName>();
            if (!datasetName)
                return status;
            (void)datasetName->put_Name(BString(name.view().substr(4)).get());
            // When no map shows the raster either, source_ stays empty and the caller has nothing
            // to disconnect, unless the status is a success.
            if (!MapShows(fullName.get(), status))
                return status;
            ComPtr<IUnknown> raster;
            if (SUCCEEDED(fullName->Open(raster.put())) && raster)
                source_ = raster;
            // The status can still hold the failure of the first MapShows, for the table's own
            // name, even when the raster was found and is now the source.
            return status;
        }
        // The dataset is kept as the source even though no map was found to show it; the status
        // tells the caller of the failed lookup.
        source_ = QueryAs<IUnknown>(dataset.get());
        return status;
    });
}

// The count, layers and texts filled here are what RestoreDataLayers hands back, together with the
// first two options. The options have to be set before this call.
void DataLayerDisconnect::Disconnect()
{
    if (!utilitiesImpl_ || !source_)
        return;
    (void)utilitiesImpl_->put_DataLayerOption(keepLayerOption_ ? VARIANT_TRUE : VARIANT_FALSE);
    (void)utilitiesImpl_->DisconnectDataLayerEx(source_.get(), options_[0], options_[1], options_[2], options_[3],
                                                &layerCount_, layers_.put(), layerTexts_.put());
}

void DataLayerDisconnect::RestoreDataLayers()
{
    ComPtr<IGPUtilitiesImpl> utilities;
    (void)OxCreateInstance(CLSID_GPUtilities, utilities);
    // The record may never have reached the disconnection, as during an edit session; then no
    // layers are handed back and just the reset below takes place.
    if (utilities && disconnectAttempted_) {
        (void)utilities->put_DataLayerOption(keepLayerOption_ ? VARIANT_TRUE : VARIANT_FALSE);
        LONG count = 0;
        // Layers are handed back only if the source is known and the array holds at least one.
        if (source_ && layers_ && SUCCEEDED(layers_->get_Count(&count)) && count > 0)
            (void)utilities->ReleaseDataLayer(source_.get(), options_[0], options_[1], layerCount_, layers_.get(),
                                              layerTexts_.get());
    }
    // The layer option is switched off whether or not a disconnection was attempted, so the
    // setting made above or in Disconnect does not outlast the record.
    if (utilities)
        (void)utilities->put_DataLayerOption(VARIANT_FALSE);
    // The source and the layers are let go only after ReleaseDataLayer has used them. The options
    // and the utility objects are kept.
    disconnectAttempted_ = false;
    keepLayerOption_ = false;
    source_.reset();
    if (layers_)
        (void)layers_->RemoveAll();
    layers_.reset();
    layerTexts_.reset();
}

// The operations of the object.

void DEUtilities::DropOpenDatasets(LONG code)
{
    // The cache is left alone only when both flags are set; either one being false is enough for
    // it to be cleared.
    if (!(runOnlyInMainThread_ && singleRepositoryThread_))
        (void)ClearDatasetCache(code);
}

// Tries its sources from the most specific to the most general: a file name, the element's own
// name, the path with the type, and the path alone. The caller owns the name it receives, and gets
// null with E_FAIL when none is found.
HRESULT DEUtilities::NameOfValueData(IGPValue* value, std::wstring_view text, IGPDataType* type, IName** name)
{
    RETURN_HR_IF(E_POINTER, !value || !name);
    *name = nullptr;
    return Boundary([&]() -> HRESULT {
        const BString path(text);
        ComPtr<IName> found;
        if (Answers(value, IDEFile::iid)) {
            // A LAS file is looked up through its path, as the platform knows it as more than a
            // file; other file values take the plain file name at once.
            if (IsLasExtension(GPCatalogPath(text).GetExtension(true)))
                (void)GetNameFromPath(path.get(), nullptr, found.put());
            else
                found = FileNameOfPath(text);
        }
        if (!found)
            if (const auto element = QueryAs<IDataElement>(value))
                if (FAILED(GetNameOfDataElement(element.get(), found.put())))
                    found.reset();
        // A failed lookup may have left something in the pointer, so it is cleared; otherwise the
        // next attempt would be skipped. A success that brings no name also leads on to the
        // attempt without a type.
        if (!found && FAILED(GetNameFromPath(path.get(), type, found.put())))
            found.reset();
        if (!found && FAILED(GetNameFromPath(path.get(), nullptr, found.put())))
            found.reset();
        RETURN_HR_IF_NULL(E_FAIL, found);
        *name = found.detach();
        return S_OK;
    });
}

// Runs the action between the two calls to the host and returns the action's result. A workspace
// that cannot be reached gives E_FAIL, and the action is not run.
HRESULT DEUtilities::WithLocatorWorkspace(IGPValue* value, VARIANT_BOOL forwardFlag, const LocatorAction& act)
{
    ComPtr<IUnknown> workspace;
    if (FAILED(GetLocatorWorkspace(value, workspace.put())) || !workspace)
        return E_FAIL;
    const auto locators = workspace.query<ILocatorWorkspace>();
    RETURN_HR_IF_NULL(E_FAIL, locators);
    BString name;
    if (const auto element = QueryAs<IDataElement>(value))
        (void)element->get_Name(name.put());
    // The host hears of the locator before and after the change.
    ComPtr<IGPUtilitiesUI> ui;
    if (IGPUtilitiesImpl* link = UtilitiesLink())
        ui = QueryAs<IGPUtilitiesUI>(link);
    // The token has to be taken before the action, while a locator about to be deleted can still
    // be found by its name.
    ComPtr<IUnknown> token;
    if (ui)
        (void)ui->GetLocatorFromPath(workspace.get(), name.get(), token.put());
    const HRESULT result = act(locators.get(), name.get());
    // The host is told even when the action failed, and its answer does not change the result.
    if (ui)
        (void)ui->ForwardLocatorList(QueryAs<IArray>(token.get()).get(), forwardFlag);
    return result;
}

HRESULT DEUtilities::DeleteDataElement(IGPValue* value)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    return Boundary([&]() -> HRESULT {
        VARIANT_BOOL empty = VARIANT_FALSE;
        // An empty value is no error: S_FALSE tells that there was nothing to delete. If the
        // question itself fails, the value is treated as not empty.
        if (SUCCEEDED(value->IsEmpty(&empty)) && empty == VARIANT_TRUE)
            return S_FALSE;
        BString text;
        (void)value->GetAsText(text.put());
        // The text is searched as a whole, so a path that goes on after ".parquet" has its cache
        // entries removed too.
        if (ContainsNoCase(text.view(), L".parquet"))
            RemoveCacheByLocationAllThreads(text.str(), true);
        const auto impl = QueryAs<IDataElementImpl>(value);
        ComPtr<IGPDataType> type;
        (void)value->get_DataType(type.put());

        // Locators end here. They need no name object and get no second attempt, because the
        // workspace deletes them by name.
        if (Answers(value, IDELocator::iid))
            return WithLocatorWorkspace(value, VARIANT_FALSE, [](ILocatorWorkspace* locators, BSTR name) {
                return locators->DeleteLocator(name);
            });

        // The name is taken while the element still has its full name; after that the cached names
        // and the full name are dropped. That happens even when no name was found and the deletion
        // ends with E_FAIL.
        ComPtr<IName> name;
        (void)NameOfValueData(value, text.view(), type.get(), name.put());
        RemoveNamesOfPath(text.str());
        ForgetFullName(impl.get());
        RETURN_HR_IF_NULL(E_FAIL, name);

        // A workbook's sheet and a store's entry go through a file name of
        // the whole text, after the workbook lets go of its file.
        const std::wstring extension = GPCatalogPath(text.view()).GetExtension(true);
        // Matching the beginning of the extension covers ".xls" and ".xlsx" alike.
        if (StartsWithNoCase(extension, L".xls") || StartsWithNoCase(extension, L".acs")) {
            // Opening serves just to reach the refresh interface. A failed open is passed over,
            // and the deletion goes on with the file name.
            ComPtr<IUnknown> opened;
            if (SUCCEEDED(name->Open(opened.put())) && opened)
                if (const auto refresh = opened.query<IWorkspaceRefresh>())
                    (void)refresh->CloseOpenFiles();
            name = FileNameOfPath(text.view());
            RETURN_HR_IF_NULL(E_FAIL, name);
        }

        HRESULT result = DeleteDataByName(value, name.get());
        // S_FALSE counts as success here, so data that was already gone on disk does not cause a
        // second attempt.
        if (SUCCEEDED(result))
            return result;

        // Maps may still use the data: their data layers are disconnected
        // (outside an edit session) and the deletion tried once more.
        DataLayerDisconnect record;
        // Either the workspace's own edit state or the flag of the utilities can mark the session
        // as busy; the second is asked only if the first did not.
        VARIANT_BOOL busy = VARIANT_FALSE;
        if (const auto dataset = QueryAs<IDataset>(value)) {
            ComPtr<IWorkspace> workspace;
            if (SUCCEEDED(dataset->get_Workspace(workspace.put())) && workspace)
                if (const auto editing = workspace.query<IWorkspaceEditState>())
                    (void)editing->IsBeingEdited(&busy);
        }
        if (busy != VARIANT_TRUE && record.utilities())
            (void)record.utilities()->get_EditSessionFlag(&busy);
        // During an edit session the layers stay connected, but the second attempt below is still
        // made.
        if (busy != VARIANT_TRUE) {
            record.disconnectAttempted_ = true;
            const HRESULT found = record.FindDataLayerSource(value);
            if (SUCCEEDED(found) || record.source_) {
                record.options_[0] = VARIANT_TRUE;
                record.Disconnect();
            }
        }
        // The result is kept while the layers are restored, so they are handed back after a failed
        // attempt as well, and the caller gets the code of this second attempt.
        result = DeleteDataByName(value, name.get());
        record.RestoreDataLayers();
        return result;
    });
}

// Sorts the name by its interfaces in a fixed order: dataset, workspace, file. The first match
// decides and its branch returns; a name that is none of them gives E_FAIL.
HRESULT DEUtilities::DeleteDataByName(IGPValue* value, IName* name)
{
    RETURN_HR_IF(E_POINTER, !value || !name);
    return Boundary([&]() -> HRESULT {
        BString text;
        (void)value->GetAsText(text.put());
        const auto impl = QueryAs<IDataElementImpl>(value);
        // Cached datasets could keep the data in use, so they are dropped before the data is
        // opened and deleted.
        DropOpenDatasets(-2000);
        ForgetFullName(impl.get());
        const bool sideFiles = Answers(value, IDESideFiles::iid);

        if (const auto datasetName = QueryAs<IDatasetName>(name)) {
            ComPtr<IUnknown> opened;
            const HRESULT openStatus = name->Open(opened.put());
            if (const auto dataset = opened.query<IDataset>()) {
                // This is asked before anything is closed or deleted, so a refused dataset stays
                // as it was.
                if (IsPartOfType22Dataset(dataset.get()))
                    return kPartOfType22NotDeleted;
                if (const auto handles = dataset.query<IDatasetHandles>())
                    (void)handles->CloseHandles();
                // The reference from Open is given up first, so that only the dataset pointer is
                // held here during the deletion.
                opened.reset();
                HRESULT result = dataset->Delete();
                // Only an S_OK from the disk turns the failure into a success: S_FALSE means no
                // file was there, and the platform's code stands. DeletePathOnDisk removes side
                // files itself, so the other branch does so just after the platform's own
                // deletion.
                if (FAILED(result) && !IsFinalDeletionCode(result)) {
                    // The disk is asked only for data that is the one file at
                    // the text's path: a table of several files is the
                    // platform's to remove whole.
                    if (IsOneFileData(text.view()) && DeletePathOnDisk(text.str()) == S_OK)
                        result = S_OK;
                } else if (SUCCEEDED(result) && sideFiles) {
                    (void)DeleteSideFiles(text.view());
                }
                return result;
            }
            if (IsTextTableExtension(GPCatalogPath(text.view()).GetExtension(true)) || sideFiles)
                return DeletePathOnDisk(text.str());
            // An object that opened but is no dataset was not deleted.
            if (SUCCEEDED(openStatus))
                return E_FAIL;
            // The data could not be opened, but its workspace may still delete it by name. If that
            // workspace offers no such deletion, the caller gets the code of the failed Open.
            ComPtr<IWorkspaceName> workspaceName;
            ComPtr<IUnknown> workspace;
            if (SUCCEEDED(datasetName->get_WorkspaceName(workspaceName.put())) && workspaceName)
                if (const auto asName = workspaceName.query<IName>())
                    (void)asName->Open(workspace.put());
            if (const auto deleter = workspace.query<IWorkspaceDatasetDelete>())
                return deleter->DeleteByName(datasetName.get());
            return openStatus;
        }

        if (const auto workspaceName = QueryAs<IWorkspaceName>(name)) {
            // The utilities disconnect the workspace before its files are removed, since an open
            // connection could hold them.
            if (IGPUtilitiesImpl* link = UtilitiesLink())
                (void)link->DisconnectWorkspace(workspaceName.get());
            LONG type = 0;
            (void)workspaceName->get_Type(&type);
            // A workspace of type 2 that exists at the text's path is removed on disk. Others must
            // open as a dataset and delete themselves.
            if (type == 2 && Present(KindAt(SystemPath(text.view()))))
                return DeletePathOnDisk(text.str());
            ComPtr<IUnknown> opened;
            (void)name->Open(opened.put());
            const auto dataset = opened.query<IDataset>();
            // A workspace that opened but is no dataset was not deleted.
            RETURN_HR_IF_NULL(E_FAIL, dataset);
            opened.reset();
            HRESULT result = dataset->Delete();
            // The disk takes over only where the platform has no deletion for the workspace; other
            // failures are returned, and the disk is left alone.
            if (result == E_NOTIMPL && Present(KindAt(SystemPath(text.view()))))
                result = DeletePathOnDisk(text.str());
            return result;
        }

        if (const auto fileName = QueryAs<IFileName>(name)) {
            BString path;
            (void)fileName->get_Path(path.put());
            // Files inside a file geodatabase are not deleted one by one; the
            // geodatabase itself is a folder.
            const std::wstring_view view = path.view();
            const std::size_t at = FindNoCase(view, L".GDB");
            // The name must end with the extension: in "C:\a.gdb" it is found at 4 and 4 + 4
            // equals the length 8, so the deletion goes on. "C:\a.gdb\t" has length 10 and is
            // refused.
            if (at != std::wstring_view::npos && at + 4 != view.size())
                return E_FAIL;
            return DeletePathOnDisk(path.str());
        }
        return E_FAIL;
    });
}

// On the disk, S_OK means removed, S_FALSE that nothing was at the path, and E_FAIL that it is
// still there. Folders are removed with their content.
HRESULT DEUtilities::DeletePathOnDisk(const std::wstring& path)
{
    return Boundary([&]() -> HRESULT {
        RETURN_HR_IF(E_INVALIDARG, IsUnsafeDiskPath(path));
        const std::size_t at = FindNoCase(path, kCloudStorageExtension);
        const std::wstring extension = GPCatalogPath(path).GetExtension(true);
        // A path that ends with the store's extension is the connection file itself and is deleted
        // from the disk below like another file; this branch is for what lies inside the store.
        if (at != std::wstring::npos && !EqualsNoCase(extension, kCloudStorageExtension)) {
            // For "C:\s.acs\f\a.csv" the extension is found at 4, so the file is the first 8
            // characters, "C:\s.acs", and the rest starts at 9, after the separator: "f\a.csv".
            const std::wstring file = path.substr(0, at + 4);
            const std::wstring rest = at + 5 < path.size() ? path.substr(at + 5) : std::wstring();
            ComPtr<ICloudStorageConnection> connection;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_CloudStorageConnection, connection));
            const HRESULT opened = connection->Open(BString(file).get(), 0);
            RETURN_IF_FAILED(opened);
            ComPtr<IUnknown> content;
            (void)connection->get_Store(content.put());
            const auto folders = content.query<ICloudStore>();
            if (!folders)
                return opened;
            const BString item(rest);
            VARIANT_BOOL folder = VARIANT_FALSE;
            VARIANT_BOOL exists = VARIANT_FALSE;
            RETURN_IF_FAILED(folders->FolderExists(item.get(), &folder));
            RETURN_IF_FAILED(folders->FileExists(item.get(), &exists));
            // Folders need the walk through their entries, while a file is one item and is deleted
            // directly.
            if (folder == VARIANT_TRUE)
                return DeleteContainerEntry(rest, folders.get());
            if (exists == VARIANT_TRUE)
                return folders->DeleteItem(item.get());
            return opened;
        }

        const fs::path where = SystemPath(path);
        const fs::file_type kind = KindAt(where);
        if (kind == fs::file_type::directory) {
            // remove_all takes links themselves and never walks through them.
            std::error_code error;
            fs::remove_all(where, error);
            // The path is looked at once more, so S_OK is given only when nothing is left there.
            return error || Present(KindAt(where)) ? E_FAIL : S_OK;
        }
        // What is present but no directory ends here, a link to a folder included, because KindAt
        // reports the link.
        if (Present(kind)) {
            if (!DeleteFileW(path.c_str()))
                return E_FAIL;
            (void)DeleteSideFiles(path);
            return S_OK;
        }
        return S_FALSE;
    });
}

// Empties a store folder from the bottom up and then deletes the folder itself. A path that cannot
// be listed is treated as a single item and gives S_FALSE if it does not exist.
HRESULT DEUtilities::DeleteContainerEntry(const std::wstring& path, ICloudStore* folders, int depth)
{
    RETURN_HR_IF_NULL(E_POINTER, folders);
    // The limit ends the recursion with E_FAIL before the folder at that depth is touched; items
    // deleted earlier in the walk stay deleted.
    RETURN_HR_IF(E_FAIL, depth >= kMaxContainerDepth);
    return Boundary([&]() -> HRESULT {
        const BString item(path);
        VARIANT_BOOL exists = VARIANT_FALSE;
        ComPtr<IUnknown> listed;
        const auto entries = SUCCEEDED(folders->ListFolder(item.get(), listed.put())) ? listed.query<IStringArray>()
                                                                                      : ComPtr<IStringArray>();
        if (!entries) {
            (void)folders->FolderExists(item.get(), &exists);
            if (exists != VARIANT_TRUE)
                (void)folders->FileExists(item.get(), &exists);
            return exists == VARIANT_TRUE ? folders->DeleteItem(item.get()) : S_FALSE;
        }

        // The entries are addressed by their listed names, relative to the current folder. Each
        // level saves that folder and puts it back, so the level above can go on with its own
        // entries.
        BString saved;
        RETURN_IF_FAILED(folders->get_CurrentFolder(saved.put()));
        RETURN_IF_FAILED(folders->put_CurrentFolder(item.get()));
        HRESULT status = S_OK;
        LONG count = 0;
        (void)entries->get_Count(&count);
        // The first failed deletion ends the loop, but the current folder is still restored
        // afterwards.
        for (LONG index = 0; index < count && SUCCEEDED(status); ++index) {
            BString entry;
            // An entry whose name cannot be read is passed over and does not count as a failure.
            if (FAILED(entries->get_Element(index, entry.put())))
                continue;
            VARIANT_BOOL folder = VARIANT_FALSE;
            VARIANT_BOOL file = VARIANT_FALSE;
            (void)folders->FolderExists(entry.get(), &folder);
            if (folder == VARIANT_TRUE)
                status = DeleteContainerEntry(entry.str(), folders, depth + 1);
            else if (SUCCEEDED(folders->FileExists(entry.get(), &file)) && file == VARIANT_TRUE)
                status = folders->DeleteItem(entry.get());
        }
        (void)folders->put_CurrentFolder(saved.get());
        (void)folders->FolderExists(item.get(), &exists);
        // This runs after the former folder is current again, because the item's path was given
        // relative to it. If the folder has vanished along with its entries, the status of the
        // loop is the answer.
        return exists == VARIANT_TRUE ? folders->DeleteItem(item.get()) : status;
    });
}

// Finds the workspace through the place that holds the locator: the element's path is turned into
// a name, and the kind of that name decides which call of the manager is used. The output is null
// until one of these calls fills it.
HRESULT DEUtilities::GetLocatorWorkspace(IUnknown* locator, IUnknown** workspace)
{
    RETURN_HR_IF(E_POINTER, !locator || !workspace);
    *workspace = nullptr;
    return Boundary([&]() -> HRESULT {
        const auto element = QueryAs<IDataElement>(locator);
        RETURN_HR_IF_NULL(E_FAIL, element);
        BString folder;
        (void)element->GetPath(folder.put());
        ComPtr<IName> container;
        RETURN_IF_FAILED(GetNameFromPath(folder.get(), nullptr, container.put()));
        RETURN_HR_IF_NULL(E_FAIL, container);
        ComPtr<ILocatorManager> manager;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_LocatorManager, manager));
        if (const auto workspaceName = container.query<IWorkspaceName>()) {
            ComPtr<IUnknown> opened;
            (void)container->Open(opened.put());
            const auto holder = opened.query<IWorkspace>();
            // The manager needs the open workspace here, not its name, so a workspace that does
            // not open ends the search with E_FAIL.
            RETURN_HR_IF_NULL(E_FAIL, holder);
            return manager->GetLocatorWorkspace(holder.get(), workspace);
        }
        // A plain folder has no workspace to open; its path is enough for the manager.
        if (const auto fileName = container.query<IFileName>()) {
            BString path;
            (void)fileName->get_Path(path.put());
            return manager->GetLocatorWorkspaceFromPath(path.get(), workspace);
        }
        // A server connection is passed on as its name object and is not opened here. Other kinds
        // of container cannot hold locators for this object and give E_FAIL.
        if (Answers(container.get(), IID_RudServerConnectionName))
            return manager->GetRemoteLocatorWorkspace(container.get(), workspace);
        return E_FAIL;
    });
}

} // namespace kavo
