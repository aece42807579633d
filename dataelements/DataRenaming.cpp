// Renaming the data behind a value to the file part of a second value's
// text: datasets through the platform, files and folders on disk with their
// metadata side file, locators of their locator workspace, and the toolbox
// renames that change a toolbox's format.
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
#include "storefound/DatasetOperations.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "storefound/LocatorManager.h"
#include "toolrunner/Toolbox.h"
#include "veltraxis/IGPMessageManager.h"
#include "veltraxis/IGPUtilitiesUI.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

namespace kavo {
namespace {

// The toolbox renames that are refused, with their message (type 100).
constexpr LONG kErrorMessage = 100;
constexpr LONG kPythonToolboxFormat = 3631;
constexpr LONG kToolboxWithTools = 3632;

constexpr std::array<std::wstring_view, 4> kWorkspaceFileExtensions = {L".kml", L".kmz", L".bdc", L".mfc"};

// The folder part of a path with "/" for every separator, for comparing.
std::wstring FolderKey(std::wstring_view path)
{
    std::wstring folder = GPCatalogPath(path).GetPath(false);
    for (wchar_t& c : folder)
        if (c == L'\\')
            c = L'/';
    return folder;
}

// Whether the target's text names the source's folder or none at all: the
// data is renamed where it lies.
bool NamesSameFolder(std::wstring_view source, std::wstring_view target)
{
    const std::wstring folder = FolderKey(target);
    return folder.empty() || folder == FolderKey(source);
}

void ReportMessage(LONG code, BSTR text)
{
    ComPtr<IGPMessageManager> messages;
    if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, messages)) && messages)
        (void)messages->MessageRequest16(kErrorMessage, code, text);
}

// The part of the source's name after its owner and a ".", for a dataset of
// a database kind: a new name "owner.t2" for "db.owner.t" becomes "t2".
void DropOwnerQualifier(IDataset* dataset, IUnknown* datasetName, std::wstring_view sourceText, std::wstring& newName)
{
    ComPtr<IWorkspace> workspace;
    ComPtr<IUnknown> factory;
    if (SUCCEEDED(dataset->get_Workspace(workspace.put())) && workspace &&
        SUCCEEDED(workspace->get_WorkspaceFactory(factory.put())))
        if (const auto asFactory = QueryAs<IWorkspaceFactory>(factory.get()))
            if (FactoryHasClass(asFactory.get(), CLSID_CadWorkspaceFactory))
                return;
    if (!Answers(datasetName, IFeatureDatasetName::iid) && !Answers(datasetName, IFeatureClassName::iid) &&
        !Answers(datasetName, IDatabaseObjectName::iid))
        return;
    ComPtr<ITableNameParser> parser;
    if (FAILED(OxCreateInstance(CLSID_TableNameParser, parser)) || !parser)
        return;
    BString database, owner, table;
    if (FAILED(parser->ParseTableName(BString(GPCatalogPath(sourceText).GetFile()).get(), database.put(), owner.put(),
                                      table.put())) ||
        owner.empty())
        return;
    const std::wstring qualifier = owner.str() + L".";
    const std::size_t at = newName.find(qualifier);
    if (at != std::wstring::npos)
        newName = newName.substr(at + qualifier.size());
}

// Whether a toolbox holds tools: anything but a toolbox file without tools
// counts as holding some, so it keeps its format.
bool ToolboxHoldsTools(const std::wstring& path)
{
    return !GeoprocessingUtil::IsToolboxEmpty(path);
}

// The toolbox written in the other format at the new path, then the old
// file (and its side file) gone. Nothing that exists at the new path, a
// link included, is ever replaced.
HRESULT ConvertToolbox(const std::wstring& oldPath, const std::wstring& newPath)
{
    std::error_code missing;
    (void)std::filesystem::symlink_status(platform::SystemPathFromWide(newPath), missing);
    RETURN_HR_IF(E_FAIL, !missing);
    ComPtr<IGPToolbox> toolbox;
    RETURN_IF_FAILED(GeoprocessingUtil::OpenToolbox(oldPath, toolbox.put()));
    const auto file = toolbox.query<IGPToolboxFile>();
    RETURN_HR_IF_NULL(E_FAIL, file);
    RETURN_IF_FAILED(file->SaveToPath(BString(newPath).get()));
    toolbox = nullptr;
    RETURN_HR_IF(E_FAIL, !DeleteFileW(oldPath.c_str()));
    (void)_wrename((oldPath + L".xml").c_str(), (newPath + L".xml").c_str());
    return S_OK;
}

} // namespace

HRESULT DEUtilities::RenameDataElement(IGPValue* source, IGPValue* target)
{
    RETURN_HR_IF(E_POINTER, !source || !target);
    return Boundary([&]() -> HRESULT {
        DropOpenDatasets(-2000);
        BString sourceText, targetText;
        (void)source->GetAsText(sourceText.put());
        ComPtr<IGPDataType> type;
        (void)source->get_DataType(type.put());
        (void)target->GetAsText(targetText.put());
        std::wstring newName = GPCatalogPath(targetText.view()).GetFile();
        // The data keeps its folder: a new name is one plain name, and a
        // target that names a folder names the source's own.
        RETURN_HR_IF(E_INVALIDARG, !IsPlainFileName(newName) || !NamesSameFolder(sourceText.view(), targetText.view()));
        RemoveCacheByLocationAllThreads(sourceText.str(), true);

        const std::wstring sourceExtension = GPCatalogPath(sourceText.view()).GetExtension(true);
        const std::wstring targetExtension = GPCatalogPath(targetText.view()).GetExtension(true);
        const bool toolbox = EqualsNoCase(sourceExtension, L".tbx") || EqualsNoCase(sourceExtension, L".quvt") ||
                             EqualsNoCase(sourceExtension, L".pyt");
        if (toolbox && (targetExtension.empty() || !EqualsNoCase(sourceExtension, targetExtension))) {
            if (EqualsNoCase(sourceExtension, L".pyt")) {
                ReportMessage(kPythonToolboxFormat, sourceText.get());
                return E_FAIL;
            }
            if (ToolboxHoldsTools(sourceText.str())) {
                ReportMessage(kToolboxWithTools, sourceText.get());
                return E_FAIL;
            }
        }

        if (Answers(source, IDELocator::iid)) {
            const BString renamed(newName);
            return WithLocatorWorkspace(source, VARIANT_TRUE, [&](ILocatorWorkspace* locators, BSTR name) {
                return locators->RenameLocator(name, renamed.get());
            });
        }

        ComPtr<IName> name;
        (void)NameOfValueData(source, sourceText.view(), type.get(), name.put());
        RETURN_HR_IF_NULL(E_FAIL, name);
        BString path;
        (void)GetCatalogPathFromName(name.get(), path.put());
        RemoveCacheByLocationAllThreads(path.str(), true);
        const bool sideFiles = Answers(source, IDESideFiles::iid);

        if (const auto datasetName = name.query<IDatasetName>()) {
            ComPtr<IUnknown> opened;
            (void)name->Open(opened.put());
            const auto dataset = opened.query<IDataset>();
            opened.reset();
            if (!dataset) {
                if (IsTextTableExtension(GPCatalogPath(path.view()).GetExtension(true)) || sideFiles ||
                    Answers(source, IDEFile::iid))
                    return RenamePathOnDisk(sourceText.str(), newName);
                // Nothing was renamed.
                return E_FAIL;
            }
            const std::wstring bare = GPCatalogPath(targetText.view()).GetExtension(false);
            if (EqualsNoCase(bare, L"shp") || EqualsNoCase(bare, L"dbf"))
                newName = GPCatalogPath(targetText.view()).GetBaseName();
            DropOwnerQualifier(dataset.get(), datasetName.get(), sourceText.view(), newName);
            if (IsPartOfType22Dataset(dataset.get()))
                return kPartOfType22NotRenamed;
            HRESULT result = dataset->Rename(BString(newName).get());
            if (SUCCEEDED(result)) {
                const auto element = QueryAs<IDataElement>(target);
                if (Answers(dataset.get(), IMosaicDataset::iid) && element) {
                    BString actual;
                    (void)dataset->get_Name(actual.put());
                    if (!(!newName.empty() && !actual.empty() && EqualsNoCase(newName, actual.view()))) {
                        const std::wstring catalogPath = GPCatalogPath(sourceText.view()).GetPath(true) + actual.str();
                        (void)element->put_CatalogPath(BString(catalogPath).get());
                        (void)element->put_Name(actual.get());
                        newName = actual.str();
                    }
                }
                if (const auto alias = dataset.query<IDatasetAlias>())
                    (void)alias->put_AliasName(BString(newName).get());
            } else if (sideFiles) {
                result = RenamePathOnDisk(sourceText.str(), newName);
            }
            return result;
        }

        if (const auto workspaceName = name.query<IWorkspaceName>()) {
            BString workspacePath;
            (void)workspaceName->get_PathName(workspacePath.put());
            if (OneOfNoCase(kWorkspaceFileExtensions, FileSystemPath(workspacePath.view()).GetExtension()))
                return RenamePathOnDisk(workspacePath.str(), newName);
            if (EqualsNoCase(targetExtension, L".geodatabase"))
                newName = GPCatalogPath(targetText.view()).GetBaseName();
            ComPtr<IUnknown> opened;
            (void)name->Open(opened.put());
            const auto dataset = opened.query<IDataset>();
            // A workspace that opened as no dataset was not renamed.
            RETURN_HR_IF_NULL(E_FAIL, dataset);
            opened.reset();
            return dataset->Rename(BString(newName).get());
        }

        if (const auto fileName = name.query<IFileName>()) {
            BString filePath;
            (void)fileName->get_Path(filePath.put());
            return RenamePathOnDisk(filePath.str(), newName);
        }
        return E_FAIL;
    });
}

HRESULT DEUtilities::RenamePathOnDisk(const std::wstring& oldPath, const std::wstring& newName)
{
    RETURN_HR_IF(E_INVALIDARG, IsUnsafeDiskPath(oldPath) || !IsPlainFileName(newName));
    return Boundary([&]() -> HRESULT {
        DropOpenDatasets(-2001);
        const FileSystemPath old(oldPath);
        const std::wstring folder = old.GetPath();
        const auto placed = [&](const std::wstring& name) {
            return folder.empty() ? name : FileSystemPath(folder).AppendFile(name);
        };
        if (old.IsDirectory())
            return _wrename(oldPath.c_str(), placed(newName).c_str()) == 0 ? S_OK : E_FAIL;

        const std::wstring oldExtension = old.GetExtension();
        const std::wstring newExtension = FileSystemPath(newName).GetExtension();
        if ((EqualsNoCase(oldExtension, L".tbx") && EqualsNoCase(newExtension, L".quvt")) ||
            (EqualsNoCase(oldExtension, L".quvt") && EqualsNoCase(newExtension, L".tbx")))
            return ConvertToolbox(oldPath, placed(newName));

        const std::wstring targetName = newExtension.empty() ? newName + oldExtension : newName;
        const std::wstring newPath = placed(targetName);
        // Neither the file nor its side file ever replaces one that exists.
        if (_wrename(oldPath.c_str(), newPath.c_str()) != 0)
            return E_FAIL;
        (void)_wrename((oldPath + L".xml").c_str(), (newPath + L".xml").c_str());
        return S_OK;
    });
}

} // namespace kavo
