// The data element of a catalog path or a name object: the central builder
// (the platform's own name kinds, then the element parser list, then the
// file system), folder expansion, the element of a plain file, and the
// entry points that hand a path or a name to the builder.
#include "dataelements/ConnectionTexts.h"
#include "dataelements/DEUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/IParseNameString.h"
#include "elemfound/IWorkspaceDataElements.h"
#include "gridfound/RasterPaths.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CategoryMgr.h"
#include "oxbase/File.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "storefound/DatasetComponent.h"
#include "storefound/FileName.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "toolrunner/ParseCatalogPath.h"

#include <array>
#include <string>
#include <string_view>

namespace kavo {
namespace {

// The coverage workspace factory, which lists a coverage folder's
// coverages, and the dataset type of a coverage.
constexpr CLSID kCoverageWorkspaceFactory = MakeGuid("{1D887452-D9F2-11D1-AA81-00C04FA33A15}");
// ExpandFolder uses this twice: to ask the workspace for its dataset names, and to check the type
// of each name that comes back.
constexpr LONG kCoverageDatasetType = 10;
// The table data type, whose values a text table's address becomes.
constexpr CLSID kTableDataType = MakeGuid("{D19DD6FC-2460-42C0-9197-5D2E840AC485}");
// The two name kinds that keep the caller's browse options under option B.
constexpr IID kOptionsKeepingNames[] = {MakeGuid("{BC25E11E-168B-11D2-8D25-0000F8780535}"),
                                        MakeGuid("{837A9CF2-88C9-11D3-9F66-00C04F6BDF06}")};

// Extensions of data that the workspace factories describe, not plain
// files, in their order.
constexpr std::array<std::wstring_view, 31> kFactoryFileExtensions = {
    L".shp",  L".dbf",  L".jpg",  L".tif", L".bmp",  L".jp2", L".dat", L".bil",          L".bip",
    L".bsq",  L".png",  L".img",  L".dwg", L".dxf",  L".dgn", L".rvt", L".ifc",          L".ers",
    L".loc",  L".sid",  L".hgt",  L".geodatabase",   L".sqlite",      L".gpkg",          L".sdat",
    L".hdf",  L".GC",   L".grb",  L".knowledgegraph", L".grib",       L".grib2",
};

// Folder entries that are side files of other data, never children.
constexpr std::array<std::wstring_view, 5> kSideFileExtensions = {L".shx", L".sbx", L".sbn", L".aux", L".rrd"};

// Entries are compared whole, not as parts. The tables carry the leading dot, so the text must
// carry it too: ".shp" is found, "shp" is not.
bool HoldsNoCase(std::span<const std::wstring_view> table, std::wstring_view text) noexcept
{
    for (const std::wstring_view entry : table)
        if (EqualsNoCase(entry, text))
            return true;
    return false;
}

// Both sides are folded before the search, so case makes no difference on either side. An empty
// part is found in every text.
bool ContainsNoCase(std::wstring_view text, std::wstring_view part)
{
    return FoldedText(text).find(FoldedText(part)) != std::wstring::npos;
}

// Looks at the start of the text only; nothing is opened or contacted.
bool IsWebAddress(std::wstring_view text) noexcept
{
    return StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://");
}

// Gives an empty pointer when the array object cannot be made, so callers test the result before
// they use it.
ComPtr<IArray> NewElementArray()
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return {};
    return made.query<IArray>();
}

// The new object keeps its class's defaults for whatever the caller does not set. An empty pointer
// means that it could not be made.
ComPtr<IDEBrowseOptions> NewBrowseOptions()
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(CLSID_DERetrievalOptions, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) ||
        !made)
        return {};
    return made.query<IDEBrowseOptions>();
}

// The class id picks the kind of element (folder, text file or file). The pointer is empty when
// creation fails or the object has no IDataElement face.
ComPtr<IDataElement> NewElement(const CLSID& clsid)
{
    ComPtr<IUnknown> made;
    if (FAILED(OxCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, made.put_void())) || !made)
        return {};
    return made.query<IDataElement>();
}

// The text of a BSTR getter; empty when it fails.
template <class Object, class Getter>
std::wstring TextOf(Object* object, Getter getter)
{
    // A null object, a failed getter and a text that really is empty all give the same empty
    // string. Callers treat the three alike.
    BString text;
    if (!object || FAILED((object->*getter)(text.put())))
        return {};
    return text.str();
}

// Keeps a 16-bit flag of the object and puts it back on every way out.
class FlagScope {
public:
    // The value written on leaving is the one passed in as after, not the one found on entry.
    // Whoever opens a scope therefore states the resting value of the flag, and a scope nested in
    // another on the same flag leaves its own after value behind.
    FlagScope(VARIANT_BOOL& flag, VARIANT_BOOL during, VARIANT_BOOL after) noexcept : flag_(flag), after_(after)
    {
        flag_ = during;
    }
    ~FlagScope() { flag_ = after_; }
    // A copy would write the flag a second time when it ends, perhaps in the middle of another
    // scope.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    // Held by reference, so the flag must outlive the scope. Here the flags are members of the
    // builder object.
    VARIANT_BOOL& flag_;
    VARIANT_BOOL after_;
};

} // namespace

// Gives the element its path, then works down through its children, each joined to the new path of
// its parent. With the path C:\new and a child whose own path ends in roads.shp, the child becomes
// C:\new\roads.shp, and its children go below that. A null element is accepted and nothing
// happens.
HRESULT DEUtilities::SetCatalogPathRecursive(std::wstring_view path, IDataElement* element)
{
    if (!element)
        return S_OK;
    // Read before the path is set, because setting the path can change the name. The kinds tested
    // below get this saved name back.
    BString name;
    element->get_Name(name.put());
    BString text(path);
    if (const auto impl = QueryAs<IDataElementImpl>(element))
        impl->SetCatalogPath(text.get());
    else
        element->put_CatalogPath(text.get());
    // Parquet files and feature and knowledge graph services name their
    // elements themselves: the catalog path does not rename them.
    const bool web = IsWebAddress(path);
    if (ContainsNoCase(path, L".parquet") || (web && ContainsNoCase(path, L"/FeatureServer")) ||
        (web && ContainsNoCase(path, L"/KnowledgeGraphServer")))
        element->put_Name(name.get());

    ComPtr<IArray> children;
    // An element without a child array ends the recursion here, and that counts as success.
    if (FAILED(element->get_Children(children.put())) || !children)
        return S_OK;
    LONG count = 0;
    children->get_Count(&count);
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IUnknown> item;
        children->get_Element(index, item.put());
        // Items that are not data elements are passed over and keep whatever path they have.
        const auto child = item.query<IDataElement>();
        if (!child)
            continue;
        // A child is joined by the file its own path names, so that a file
        // named without its extension keeps it; a child without a path by
        // its name.
        std::wstring last = GPCatalogPath(TextOf(child.get(), &IDataElement::get_CatalogPath)).GetFile();
        if (last.empty())
            last = TextOf(child.get(), &IDataElement::get_Name);
        // Built afresh from the parent's path for each child, so that one sibling's file name does
        // not end up in the path of the next.
        GPCatalogPath below(path);
        below.AppendFile(last);
        SetCatalogPathRecursive(below.str(), child.get());
    }
    return S_OK;
}

// Used when a caller brings no options. Full properties are on, which makes BuildDatasetElement
// open the dataset. The expand level is 1 for dataset names and 0 for others, so a plain folder is
// described without listing its contents.
HRESULT DEUtilities::MakeDefaultBrowseOptions(IName* name, IDEBrowseOptions** options)
{
    RETURN_HR_IF(E_POINTER, !name || !options);
    *options = nullptr;
    const ComPtr<IDEBrowseOptions> made = NewBrowseOptions();
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, made);
    made->put_RetrieveFullProperties(VARIANT_TRUE);
    made->put_ExpandLevel(Answers(name, IDatasetName::iid) ? 1 : 0);
    made->put_RetrieveMetadata(VARIANT_FALSE);
    return QueryTo<IDEBrowseOptions>(made, options);
}

// Builds an element for an existing plain file. An empty path gives S_FALSE. A missing file, a
// folder or an extension from the factory list gives E_FAIL, which MakeDataElementEx takes as a
// sign to look elsewhere. On success the resolved path is left in lastNamePath_ for the caller.
HRESULT DEUtilities::MakeFileDataElement(std::wstring_view path, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    // Cleared before any test, so that a failed call does not leave the path of an earlier one
    // behind.
    lastNamePath_.clear();
    if (path.empty())
        return S_FALSE;
    const std::wstring file = ResolveCatalogPath(std::wstring(path));
    RETURN_HR_IF(E_FAIL, !File(file).Exists() || FileSystemPath(file).IsDirectory());
    // Such data is refused even when the file exists. A path to roads.shp fails here and goes on
    // to the name search, which can describe it as more than a file.
    RETURN_HR_IF(E_FAIL, HoldsNoCase(kFactoryFileExtensions, FileSystemPath(file).GetExtension()));
    const ComPtr<IDataElement> made = NewElement(CLSID_DEFile);
    RETURN_HR_IF_NULL(E_FAIL, made);
    made->put_CatalogPath(BString(file).get());
    lastNamePath_ = file;
    ComPtr<IDEFile> face;
    // The query checks that the new object really is a file element. The caller gets the
    // IDataElement pointer of the same object, with a reference of its own.
    const HRESULT status = made->QueryInterface(IDEFile::iid, face.put_void());
    RETURN_IF_FAILED(status);
    *element = made.get();
    (*element)->AddRef();
    return status;
}

// Makes the parser list on first use and keeps it in elementParsers_. The pointer returned is
// borrowed: the member owns the reference, so callers must not release it. Null means that the
// array could not be made.
IArray* DEUtilities::ElementParsers()
{
    if (auto list = elementParsers_.query<IArray>())
        return list.get();
    const ComPtr<IArray> list = NewElementArray();
    if (!list)
        return nullptr;
    CategoryMgr category(CATID_CatalogPathParsers);
    // Parsers that cannot also build elements are left out, since BuildDataElementFromName needs
    // both faces on one object. The order of the category becomes the order in which parsers are
    // asked.
    for (ComPtr<IParseNameString> parser; category.CreateNext(parser) == S_OK && parser;)
        if (Answers(parser.get(), IWorkspaceDataElements::iid))
            list->Add(parser.get());
    // The member takes its reference before the local pointer gives up its own, which keeps the
    // returned pointer alive.
    elementParsers_ = list.query<IUnknown>();
    return list.get();
}

// Lists the folder and builds each entry through MakeDataElement, which can come back here for
// subfolders. Entries that belong to other data are left out, and an entry that cannot be built is
// dropped without failing the folder.
HRESULT DEUtilities::ExpandFolder(const std::wstring& folder, IDEBrowseOptions* options, IDataElement* element)
{
    LONG kind = 0;
    VARIANT_BOOL fullProps = VARIANT_FALSE, metadata = VARIANT_FALSE;
    options->get_ExpandLevel(&kind);
    options->get_RetrieveFullProperties(&fullProps);
    options->get_RetrieveMetadata(&metadata);
    const ComPtr<IDEBrowseOptions> childOptions = NewBrowseOptions();
    const ComPtr<IArray> children = NewElementArray();
    RETURN_HR_IF(E_OUTOFMEMORY, !childOptions || !children);
    childOptions->put_RetrieveFullProperties(fullProps);
    // Level 2 on C:\a gives its subfolder C:\a\b level 1, so b is listed too. The entries of b get
    // level 0, so a folder C:\a\b\c appears but is not opened up. With level 1 the subfolders of
    // C:\a already get level 0.
    childOptions->put_RetrieveMetadata(metadata);
    // A folder asked for all descendants expands its children one level.
    childOptions->put_ExpandLevel(kind == 2 ? 1 : 0);

    // Subfolders come from the same cursor as files, which is why each entry is sorted into one or
    // the other below.
    RasterUtil::VSIDirectoryCursor cursor(folder, L"*.*");
    for (std::wstring entry; cursor.Next(entry);) {
        const std::wstring path = FileSystemPath(folder).AppendFile(entry);
        const FileSystemPath item(path);
        const std::wstring extension = item.GetExtension();
        if (item.IsDirectory()) {
            if (EqualsNoCase(extension, L".idb"))
                continue;
            // An info folder that holds arc.dir belongs to the coverages, which are added by name
            // further down. Any other folder called info stays an ordinary child.
            if (EqualsNoCase(entry, L"info") && File(item.AppendFile(L"arc.dir")).Exists())
                continue;
        } else if (!extension.empty()) {
            // Only the last extension counts here. Entries without an extension skip all these
            // tests and are kept.
            if (HoldsNoCase(kSideFileExtensions, extension))
                continue;
            // The extension is cut off and .shp put in its place: for roads.dbf the test is
            // whether roads.shp exists. If it does, the file is part of that shapefile; a .dbf
            // standing alone remains a child. The .xml test below works by position: in
            // roads.shp.xml the eighth character from the end is the dot before shp, while in
            // notes.xml it is a letter, so that file is kept.
            if ((EqualsNoCase(extension, L".dbf") || EqualsNoCase(extension, L".prj")) &&
                File(path.substr(0, path.size() - extension.size()) + L".shp").Exists())
                continue;
            // A side file whose name carries a three-letter extension before
            // ".xml", such as a shapefile's metadata file.
            if (EqualsNoCase(extension, L".xml") && path.size() >= 8 && path[path.size() - 8] == L'.')
                continue;
        }
        ComPtr<IDataElement> child;
        // The inner call gets the reduced options and no data type. Its status is not passed on,
        // so one unreadable entry does not hide the rest.
        if (SUCCEEDED(MakeDataElement(BString(path).get(), childOptions.get(), nullptr, child.put())) && child)
            children->Add(child.get());
    }

    // A coverage folder lists its coverages among the children, by name.
    if (File(FileSystemPath(FileSystemPath(folder).AppendFile(L"info")).AppendFile(L"arc.dir")).Exists()) {
        // Each step depends on the one before it. If the factory, the workspace or the name list
        // is not to be had, the folder keeps its other children and simply lists no coverages.
        ComPtr<IWorkspaceFactory> factory;
        ComPtr<IWorkspace> workspace;
        ComPtr<IEnumDatasetName> names;
        if (SUCCEEDED(OxCreateInstance(kCoverageWorkspaceFactory, factory)) && factory &&
            SUCCEEDED(factory->OpenFromFile(BString(folder).get(), 0, workspace.put())) && workspace &&
            SUCCEEDED(workspace->get_DatasetNames(kCoverageDatasetType, names.put())) && names) {
            names->Reset();
            for (ComPtr<IDatasetName> name; names->Next(name.put()) == S_OK && name;) {
                LONG type = 0;
                const auto asName = name.query<IName>();
                if (FAILED(name->get_Type(&type)) || type != kCoverageDatasetType || !asName)
                    continue;
                ComPtr<IDataElement> coverage;
                if (FAILED(BuildDataElementFromName(asName.get(), childOptions.get(), coverage.put())) || !coverage)
                    continue;
                // The name decides the position in the list, so a coverage without one is left
                // out.
                const std::wstring coverageName = TextOf(coverage.get(), &IDataElement::get_Name);
                if (coverageName.empty())
                    continue;
                // Read again for each coverage, because every one added makes the array longer.
                LONG count = 0;
                children->get_Count(&count);
                LONG at = 0;
                // Finds the first child whose name sorts after the coverage's, ignoring case. With
                // children a and c, coverage b stops at index 1 and goes between them. A child of
                // equal name is passed, so the coverage follows it. Without any greater name the
                // loop ends at count.
                for (; at < count; ++at) {
                    ComPtr<IUnknown> item;
                    children->get_Element(at, item.put());
                    const auto other = item.query<IDataElement>();
                    if (other && CompareNoCase(TextOf(other.get(), &IDataElement::get_Name), coverageName) > 0)
                        break;
                }
                // The end of the list is reached with Add, not Insert. Add also serves when Insert
                // answers S_FALSE, so that the coverage is not lost.
                if (at == count || children->Insert(at, coverage.get()) == S_FALSE)
                    children->Add(coverage.get());
            }
        }
    }
    // Set even when the array is empty, so that an empty folder can be told from one that was not
    // expanded.
    element->putref_Children(children.get());
    element->put_ChildrenExpanded(VARIANT_TRUE);
    return S_OK;
}

// Tries the routes in a fixed order: a workspace's own element, the dataset's element, the
// parsers, and last the file system. The first route that settles the matter ends the search. A
// null name gives S_FALSE and a name without a catalog path gives S_OK, both with no element, so
// callers must test the pointer as well as the status.
HRESULT DEUtilities::BuildDataElementFromName(IName* name, IDEBrowseOptions* options, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    if (!name)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        // Both objects are held for the whole call, since the work below runs through many other
        // objects.
        const ComPtr<IName> held(name);
        const ComPtr<IDEBrowseOptions> heldOptions(options);

        BString catalogPath;
        static_cast<IDEUtilitiesImpl*>(this)->GetCatalogPathFromName(name, catalogPath.put());
        const std::wstring path = catalogPath.str();
        if (path.empty())
            return S_OK;

        // Workspaces give their own element.
        if (const auto workspaceName = held.query<IWorkspaceName>()) {
            // The cache is keyed by catalog path. What it returns is used only if it is a
            // workspace; otherwise the name is opened and the workspace is stored for later calls.
            ComPtr<IUnknown> cached;
            ComPtr<IWorkspace> workspace;
            if (SUCCEEDED(FindCachedDataset(catalogPath.get(), cached.put())) && cached)
                workspace = cached.query<IWorkspace>();
            if (!workspace) {
                ComPtr<IUnknown> opened;
                // A workspace that cannot be opened ends the build with that error; the later
                // routes are not tried.
                RETURN_IF_FAILED(name->Open(opened.put()));
                workspace = opened.query<IWorkspace>();
                if (workspace)
                    AddDatasetToCache(catalogPath.get(), workspace.get());
            }
            // A workspace that cannot describe itself falls through to the routes below. One that
            // can gets the caller's own options, since option B takes effect only further down.
            if (const auto elements = workspace.query<IWorkspaceDataElements>()) {
                ComPtr<IDataElement> made;
                const HRESULT status = elements->GetWorkspaceElement(options, made.put());
                if (!made)
                    return status;
                // The path must be in place before the workbook step, which copies it into the new
                // element. The extension is compared without a dot here, unlike in the tables
                // above.
                SetCatalogPathRecursive(path, made.get());
                if (const std::wstring extension = TextOf(made.get(), &IDataElement::GetExtension);
                    EqualsNoCase(extension, L"xls") || EqualsNoCase(extension, L"xlsx"))
                    RETURN_IF_FAILED(WorkbookAsFileElement(made));
                return QueryTo<IDataElement>(made, element);
            }
        }

        ComPtr<IDEBrowseOptions> used(options);
        // With option B on, names of other kinds get fresh options with the retrieve flags off.
        // Full properties being off, BuildDatasetElement then asks the workspace about the name
        // and does not open the dataset. The caller's options object is left unchanged.
        if (optionB_ != VARIANT_FALSE && !Answers(name, kOptionsKeepingNames[0]) &&
            !Answers(name, kOptionsKeepingNames[1])) {
            used = NewBrowseOptions();
            RETURN_HR_IF_NULL(E_OUTOFMEMORY, used);
            used->put_RetrieveChildProperties(VARIANT_FALSE);
            used->put_RetrieveMetadata(VARIANT_FALSE);
            used->put_RetrieveExtendedProperties(VARIANT_FALSE);
            used->put_RetrieveFullProperties(VARIANT_FALSE);
        }

        if (const auto datasetName = held.query<IDatasetName>()) {
            // Tells a settled answer from "not mine". S_OK with found still false sends the name
            // on to the parsers and the file system.
            bool found = false;
            const HRESULT status = BuildDatasetElement(name, datasetName.get(), used.get(), path, found, element);
            if (found || FAILED(status))
                return status;
        }

        std::wstring filePath;
        if (const auto fileName = held.query<IFileName>()) {
            BString text;
            RETURN_IF_FAILED(fileName->get_Path(text.put()));
            filePath = text.str();
            // Set only while GetDataElementFromName runs. The path is then searched again, and a
            // name of a richer kind replaces the plain file name. The recursion ends there,
            // because the new name is not a file name and so does not reach this branch again.
            if (buildingFromName_ != VARIANT_FALSE) {
                ComPtr<IName> other;
                if (SUCCEEDED(GetNameFromPath(catalogPath.get(), nullptr, other.put())) && other &&
                    !Answers(other.get(), IFileName::iid))
                    return BuildDataElementFromName(other.get(), used.get(), element);
            }
        } else {
            filePath = ResolveCatalogPath(path);
        }

        // Folders go straight to the file system route unless revertParsing_ is set; anything else
        // is offered to the parsers first.
        if (!FileSystemPath(filePath).IsDirectory() || revertParsing_) {
            if (IArray* parsers = ElementParsers()) {
                BString text(filePath);
                LONG count = 0;
                parsers->get_Count(&count);
                for (LONG index = 0; index < count; ++index) {
                    ComPtr<IUnknown> entry;
                    parsers->get_Element(index, entry.put());
                    const auto parser = entry.query<IParseNameString>();
                    VARIANT_BOOL accepted = VARIANT_FALSE;
                    // Only an exact VARIANT_TRUE counts as acceptance. A parser that fails or
                    // declines leaves the turn to the next one.
                    if (!parser || FAILED(parser->CanParse(text.get(), &accepted)) || accepted != VARIANT_TRUE)
                        continue;
                    const auto elements = entry.query<IWorkspaceDataElements>();
                    ComPtr<IDataElement> made;
                    // Accepting the text is not enough: if the parser then produces no element,
                    // the search goes on, and its error is not reported.
                    if (!elements || FAILED(elements->GetDataElements(name, used.get(), made.put())) || !made)
                        continue;
                    SetCatalogPathRecursive(path, made.get());
                    *element = made.detach();
                    return S_OK;
                }
            }
        }

        // The last resort. An empty result means that the path neither exists nor is a dataset
        // URL, and the whole build fails.
        ComPtr<IDataElement> made = FileSystemElement(filePath, used.get());
        RETURN_HR_IF_NULL(E_FAIL, made);
        // Replaces the file path that FileSystemElement set with the catalog path of the name, in
        // the children as well.
        SetCatalogPathRecursive(path, made.get());
        *element = made.detach();
        return S_OK;
    });
}

// Describes a dataset in one of two ways. With full properties wanted it opens the dataset and
// asks it, or its workspace, for the element. Otherwise, or when that leads nowhere, it opens only
// the workspace and asks it about the name. If found is true, the status and element are final; if
// it is false with S_OK, the caller goes on to other routes.
HRESULT DEUtilities::BuildDatasetElement(IName* name, IDatasetName* datasetName, IDEBrowseOptions* options,
                                         const std::wstring& path, bool& found, IDataElement** element)
{
    found = false;
    VARIANT_BOOL fullProps = VARIANT_FALSE;
    // Without options full properties count as not wanted, so the dataset is not opened.
    if (options)
        RETURN_IF_FAILED(options->get_RetrieveFullProperties(&fullProps));
    if (fullProps != VARIANT_FALSE) {
        ComPtr<IUnknown> opened;
        // A dataset that does not open is no error yet, as its workspace may still be able to
        // describe it by name.
        if (SUCCEEDED(name->Open(opened.put())) && opened) {
            // These datasets make their own element. If none comes back, the workspace of the
            // opened dataset is asked next.
            if (Answers(opened.get(), IOwnDataElementDataset::iid)) {
                const auto maker = opened.query<IDatasetComponent>();
                RETURN_HR_IF_NULL(E_UNEXPECTED, maker);
                ComPtr<IUnknown> made;
                maker->get_DataElement(made.put());
                if (auto own = made.query<IDataElement>()) {
                    SetCatalogPathRecursive(path, own.get());
                    found = true;
                    *element = own.detach();
                    return S_OK;
                }
            }
            if (const auto dataset = opened.query<IDataset>()) {
                ComPtr<IWorkspace> workspace;
                dataset->get_Workspace(workspace.put());
                if (const auto elements = workspace.query<IWorkspaceDataElements>()) {
                    // Set before the call, so that a refusal by the workspace is final too and the
                    // name route below is not tried after it.
                    found = true;
                    ComPtr<IDataElement> made;
                    const HRESULT status = elements->GetDataElements(opened.get(), options, made.put());
                    if (!made)
                        return status;
                    SetCatalogPathRecursive(path, made.get());
                    *element = made.detach();
                    return S_OK;
                }
            }
        }
    }
    ComPtr<IWorkspaceName> workspaceName;
    datasetName->get_WorkspaceName(workspaceName.put());
    const auto workspaceAsName = workspaceName.query<IName>();
    // Without a workspace there is nobody to ask. found stays false and the caller carries on.
    if (!workspaceAsName)
        return S_OK;
    ComPtr<IUnknown> workspace;
    // Unlike a dataset that does not open, a workspace that does not open is reported, and the
    // caller stops on it.
    RETURN_IF_FAILED(workspaceAsName->Open(workspace.put()));
    const auto elements = workspace.query<IWorkspaceDataElements>();
    if (!elements)
        return S_OK;
    found = true;
    ComPtr<IDataElement> made;
    // Here the name itself is passed, where the full-properties route passes the opened dataset.
    const HRESULT status = elements->GetDataElements(name, options, made.put());
    if (!made)
        return status;
    SetCatalogPathRecursive(path, made.get());
    *element = made.detach();
    return S_OK;
}

// Turns the workspace element of an Excel workbook into a file element with the same path, flags,
// children and metadata. The caller's pointer is replaced only at the end, so on failure it still
// holds the workspace element.
HRESULT DEUtilities::WorkbookAsFileElement(ComPtr<IDataElement>& element)
{
    const ComPtr<IDataElement> file = NewElement(CLSID_DEFile);
    RETURN_HR_IF_NULL(E_FAIL, file);
    BString path;
    element->get_CatalogPath(path.put());
    file->put_CatalogPath(path.get());
    // Reused for each property in turn. Every use first checks that its getter succeeded, so a
    // value left from the step before is not taken for a new one.
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (SUCCEEDED(element->get_FullPropsRetrieved(&flag)))
        file->put_FullPropsRetrieved(flag);
    // The expanded flag and the children go together. The child array is handed over as it is, so
    // both elements refer to the same one.
    if (SUCCEEDED(element->get_ChildrenExpanded(&flag)) && flag != VARIANT_FALSE) {
        file->put_ChildrenExpanded(flag);
        ComPtr<IArray> children;
        if (SUCCEEDED(element->get_Children(children.put())) && children)
            file->putref_Children(children.get());
    }
    // The flag is carried over even when the metadata itself cannot be, since that needs IMetadata
    // on both sides.
    if (SUCCEEDED(element->get_MetadataRetrieved(&flag)) && flag != VARIANT_FALSE) {
        file->put_MetadataRetrieved(flag);
        const auto from = element.query<IMetadata>();
        const auto into = file.query<IMetadata>();
        ComPtr<IPropertySet> metadata;
        if (from && into && SUCCEEDED(from->get_Metadata(metadata.put())))
            into->put_Metadata(metadata.get());
    }
    element = file;
    return S_OK;
}

// Describes a path from the disk alone and expands it if it is a folder and the options ask for
// that. An empty result means that there is nothing at the path.
ComPtr<IDataElement> DEUtilities::FileSystemElement(const std::wstring& path, IDEBrowseOptions* options)
{
    // Dataset URLs are let through without being on disk.
    if (!FileSystemPath(path).Exists() && !gridfound::IsDatasetURL(path))
        return {};
    // Being a folder comes before the extension: a folder named notes.txt becomes a folder
    // element, not a text file.
    const bool folder = RasterUtil::FolderExistsHelper(path);
    const CLSID& kind = folder                                                ? CLSID_DEFolder
                        : GeoprocessingUtil::IsSupportedTextExtension(path) ? CLSID_DETextFile
                                                                              : CLSID_DEFile;
    ComPtr<IDataElement> made = NewElement(kind);
    if (!made)
        return {};
    made->put_CatalogPath(BString(path).get());
    made->put_Name(BString(FileSystemPath(path).GetBaseName()).get());
    // Marked as complete whatever the options asked for.
    made->put_FullPropsRetrieved(VARIANT_TRUE);
    LONG level = 0;
    // The result of the expansion is not checked. A folder that cannot be listed is still
    // returned, without the expanded mark.
    if (folder && options && SUCCEEDED(options->get_ExpandLevel(&level)) && level != 0)
        ExpandFolder(path, options, made.get());
    return made;
}

HRESULT DEUtilities::MakeDataElement(BSTR path, IDEBrowseOptions* options, IGPDataType* type, IDataElement** element)
{
    return MakeDataElementEx(path, options, type, VARIANT_TRUE, element);
}

// Tries three sources in turn: a plain file if the data type is a data element type, then the name
// search, then a text table at a web address. An empty path is refused at once.
HRESULT DEUtilities::MakeDataElementEx(BSTR path, IDEBrowseOptions* options, IGPDataType* type, VARIANT_BOOL,
                                       IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    const std::wstring_view text = BstrView(path);
    RETURN_HR_IF(E_INVALIDARG, text.empty());
    return Boundary([&]() -> HRESULT {
        const ComPtr<IGPDataType> heldType(type);
        const ComPtr<IDEBrowseOptions> heldOptions(options);
        lastNamePath_.clear();

        // Data element types take plain files at once, relative ones from
        // the current and fallback workspaces.
        const std::wstring extension = GPCatalogPath(text).GetExtension(true);
        // Layer files exist on disk as well, but they are meant to be found by the name search, so
        // they do not take the short way as plain files.
        if (GeoprocessingUtil::IsDataTypeDEType(type) && !EqualsNoCase(extension, L".lyr") &&
            !EqualsNoCase(extension, L".lyrx")) {
            ComPtr<IDataElement> file;
            // The text is tried as given first, then below each workspace in the order listed, and
            // the first file that exists wins. For sub\a.txt and the current workspace C:\w the
            // second try is C:\w\sub\a.txt.
            if (FAILED(MakeFileDataElement(text, file.put())) || !file) {
                for (const std::wstring* base :
                     {&currentWorkspace_, &fallbackWorkspaceA_, &fallbackWorkspaceB_, &fallbackWorkspaceC_}) {
                    // An unset workspace would turn a.txt into \a.txt, which Windows reads from
                    // the root of the current drive.
                    if (base->empty())
                        continue;
                    file.reset();
                    if (SUCCEEDED(MakeFileDataElement(*base + L"\\" + std::wstring(text), file.put())) && file)
                        break;
                }
            }
            if (file) {
                // The resolved path left by MakeFileDataElement. With it the element carries the
                // full path of the file that was found, not the relative text of the caller.
                const std::wstring found = lastNamePath_;
                if (!found.empty())
                    SetCatalogPathRecursive(found, file.get());
                return QueryTo<IDataElement>(file, element);
            }
        }

        ComPtr<IName> name;
        std::wstring found;
        // A failed search ends the call. Only a search that succeeds without a name leads to the
        // web address test.
        RETURN_IF_FAILED(NameForElement(path, type, name.put(), found));
        if (!name)
            return TextTableAddressElement(text, element);
        return ElementOfFoundName(name.get(), options, found, element);
    });
}

// Runs the name search with option E off and turns it on again afterwards, whatever it was before.
// DataTypeAcceptsName reads the same flag: off, it validates the whole value; on, only the data
// type.
HRESULT DEUtilities::NameForElement(BSTR path, IGPDataType* type, IName** name, std::wstring& found)
{
    FlagScope search(optionE_, VARIANT_FALSE, VARIANT_TRUE);
    const HRESULT status = GetNameFromPath(path, type, name);
    // Copied at once, because building the element can clear lastNamePath_ again: expanding a
    // folder calls MakeDataElement for each entry.
    found = lastNamePath_;
    return status;
}

// The shared last step of MakeDataElementEx and ParseCatalogPath: builds the element, gives it the
// path the search settled on, and attaches the name it came from. The builder's status is returned
// as it is, next to whatever element was made.
HRESULT DEUtilities::ElementOfFoundName(IName* name, IDEBrowseOptions* options, const std::wstring& found,
                                        IDataElement** element)
{
    ComPtr<IDEBrowseOptions> used(options);
    // If the default options cannot be made, the pointer stays null and the build goes on, as the
    // steps that read the options test for null.
    if (!used)
        MakeDefaultBrowseOptions(name, used.put());
    ComPtr<IDataElement> made;
    const HRESULT status = BuildDataElementFromName(name, used.get(), made.put());
    if (made) {
        if (!found.empty())
            SetCatalogPathRecursive(found, made.get());
        if (const auto impl = made.query<IDataElementImpl>())
            impl->putref_FullName(name);
    }
    *element = made.detach();
    return status;
}

// Accepts a web address with a text extension and returns a table value for it. The address must
// first be confirmed as an existing text file. Every refusal along the way is E_FAIL.
HRESULT DEUtilities::TextTableAddressElement(std::wstring_view path, IDataElement** element)
{
    if (!IsWebAddress(path) || !GeoprocessingUtil::IsSupportedTextExtension(path))
        return E_FAIL;
    ComPtr<IGPDataType> textFileType;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_DETextFileType, textFileType)) || !textFileType);
    VARIANT_BOOL exists = VARIANT_FALSE;
    BString text(path);
    // The check is made with the text file type, although the value created below is of the table
    // type.
    if (FAILED(static_cast<IDEUtilitiesImpl*>(this)->CatalogPathExists(text.get(), textFileType.get(), &exists)) || exists != VARIANT_TRUE)
        return E_FAIL;
    ComPtr<IGPDataType> tableType;
    ComPtr<IGPValue> value;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(kTableDataType, tableType)) || !tableType);
    if (FAILED(tableType->CreateValue(text.get(), value.put())) || !value)
        return E_FAIL;
    return QueryTo<IDataElement>(value, element);
}

// Builds the element of a name the caller already holds, with default options, and attaches the
// name to it. A null name gets no options and comes back from the builder as S_FALSE.
HRESULT DEUtilities::GetDataElementFromName(IName* name, IDataElement** element)
{
    CLEAR_OUT_OR_RETURN(element);
    return Boundary([&]() -> HRESULT {
        const ComPtr<IName> held(name);
        ComPtr<IDEBrowseOptions> options;
        if (name)
            MakeDefaultBrowseOptions(name, options.put());
        // Lets the builder look for a richer name behind a plain file name. The flag is cleared on
        // every way out, so that later builds from a path are not affected.
        FlagScope building(buildingFromName_, VARIANT_TRUE, VARIANT_FALSE);
        ComPtr<IDataElement> made;
        const HRESULT status = BuildDataElementFromName(name, options.get(), made.put());
        if (SUCCEEDED(status) && made)
            if (const auto impl = made.query<IDataElementImpl>())
                impl->putref_FullName(name);
        *element = made.detach();
        return status;
    });
}

// Returns either a name or an element, so the caller has to ask the result what it is. No name
// found is an error here; the web address test of MakeDataElementEx does not apply.
HRESULT DEUtilities::ParseCatalogPath(BSTR path, IDEBrowseOptions* options, IGPDataType* type, IUnknown** result)
{
    CLEAR_OUT_OR_RETURN(result);
    RETURN_HR_IF(E_INVALIDARG, BstrView(path).empty());
    return Boundary([&]() -> HRESULT {
        const ComPtr<IGPDataType> heldType(type);
        const ComPtr<IDEBrowseOptions> heldOptions(options);
        lastNamePath_.clear();
        ComPtr<IName> name;
        std::wstring found;
        RETURN_IF_FAILED(NameForElement(path, type, name.put(), found));
        RETURN_HR_IF_NULL(E_FAIL, name);
        // A dataset name is returned as it is, and no element is built for it.
        if (Answers(name.get(), IDatasetName::iid))
            return QueryTo<IUnknown>(name, result);
        ComPtr<IDataElement> made;
        const HRESULT status = ElementOfFoundName(name.get(), options, found, made.put());
        // The element is handed over even if the status beside it is not plain success.
        if (made)
            QueryTo<IUnknown>(made, result);
        return status;
    });
}

// Reads the text as a connection first, then as a path, then as a path below two workspaces, and
// builds an element for each name found. If no element can be built, the result is S_OK with a
// null array.
HRESULT DEUtilities::GetDataElementFromPathEx(BSTR path, IDEBrowseOptions* options, IArray** elements)
{
    CLEAR_OUT_OR_RETURN(elements);
    const std::wstring_view text = BstrView(path);
    RETURN_HR_IF(E_INVALIDARG, text.empty());
    return Boundary([&]() -> HRESULT {
        const ComPtr<IDEBrowseOptions> heldOptions(options);
        ComPtr<IArray> names;
        HRESULT status = NamesOfConnectionText(text, names.put());
        LONG count = 0;
        if (names)
            names->get_Count(&count);
        // A connection reading that fails or finds nothing is not an error; the text is then taken
        // as a path.
        if (FAILED(status) || count == 0) {
            names.reset();
            lastNamePath_.clear();
            status = GetNamesFromPathText(text, names.put());
            for (const std::wstring* base : {&currentWorkspace_, &fallbackWorkspaceA_}) {
                // Tested at the top of each round, so no workspace is tried once names have been
                // found.
                if (SUCCEEDED(status) && names)
                    break;
                if (base->empty())
                    continue;
                ComPtr<IName> workspace;
                // Text that names a workspace by itself is not relative, so it is not joined to
                // another one. The status of the first search then stands.
                if (SUCCEEDED(GetWorkspaceName(path, workspace.put())) && workspace)
                    break;
                const std::wstring joined = *base + L"\\" + std::wstring(text);
                names.reset();
                status = GetNamesFromPathText(joined, names.put());
                // Records the joined path, since that is the one that led to the names.
                if (SUCCEEDED(status) && names)
                    lastNamePath_ = joined;
            }
            RETURN_IF_FAILED(status);
        }
        // Counted again, because the array may be a different one from the connection array
        // counted above, or none at all.
        count = 0;
        if (names)
            names->get_Count(&count);
        const ComPtr<IArray> found = NewElementArray();
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, found);
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IUnknown> item;
            names->get_Element(index, item.put());
            const auto name = item.query<IName>();
            if (!name)
                continue;
            // Chosen for each name separately, as the default expand level depends on the kind of
            // name.
            ComPtr<IDEBrowseOptions> used(options);
            if (!used)
                MakeDefaultBrowseOptions(name.get(), used.put());
            ComPtr<IDataElement> made;
            // The status is dropped on purpose of the loop: a name that gives no element is
            // skipped, so the result can be shorter than the list of names.
            BuildDataElementFromName(name.get(), used.get(), made.put());
            if (!made)
                continue;
            if (const auto impl = made.query<IDataElementImpl>())
                impl->putref_FullName(name.get());
            found->Add(made.get());
        }
        LONG built = 0;
        found->get_Count(&built);
        if (built > 0)
            return found.copy_to(elements);
        return S_OK;
    });
}

// Collects the names that connection texts stand for. Text without a known prefix gives an empty
// array, not a null one, and GetDataElementFromPathEx takes a count of 0 as a sign to search by
// path.
HRESULT DEUtilities::NamesOfConnectionText(std::wstring_view path, IArray** names)
{
    // Document-model connections name their workspace or dataset.
    // ".parquet" files and feature, image and knowledge graph services open
    // through objects this platform does not have: they stand for no name
    // here, and the names search decides.
    CLEAR_OUT_OR_RETURN(names);
    return Boundary([&]() -> HRESULT {
        const ComPtr<IArray> found = NewElementArray();
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, found);
        const struct {
            std::wstring_view prefix;
            HRESULT (*read)(std::wstring_view, IName**);
        } kinds[] = {{kWorkspaceConnectionPrefix, &NameOfWorkspaceConnectionText},
                     {kDataConnectionPrefix, &NameOfDataConnectionText}};
        // Both kinds are tried, so a text holding both prefixes can give two names, the workspace
        // first.
        for (const auto& kind : kinds) {
            // The prefix may stand anywhere in the text, but its case must match. The reader gets
            // only what follows it. A reader that fails adds nothing, and the other kind is still
            // tried.
            const std::size_t at = path.find(kind.prefix);
            ComPtr<IName> name;
            if (at != std::wstring_view::npos &&
                SUCCEEDED(kind.read(path.substr(at + kind.prefix.size()), name.put())) && name)
                RETURN_IF_FAILED(found->Add(name.get()));
        }
        return found.copy_to(names);
    });
}

// Decides whether a data type takes what a name stands for, by building a light element and
// letting the type validate it. Without a type everything is accepted. With a type but no name the
// answer is no, with S_OK.
HRESULT DEUtilities::DataTypeAcceptsName(IName* name, IGPDataType* type, VARIANT_BOOL* accepted)
{
    RETURN_IF_NULL_OUT(accepted);
    *accepted = type ? VARIANT_FALSE : VARIANT_TRUE;
    if (!type || !name)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        const ComPtr<IGPDataType> heldType(type);
        const ComPtr<IDEBrowseOptions> options = NewBrowseOptions();
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, options);
        // Nothing is expanded and no full properties or metadata are fetched, which keeps the
        // check cheap: a dataset is then described through its workspace without being opened.
        options->put_RetrieveFullProperties(VARIANT_FALSE);
        options->put_ExpandLevel(0);
        options->put_RetrieveMetadata(VARIANT_FALSE);
        ComPtr<IDataElement> element;
        RETURN_IF_FAILED(BuildDataElementFromName(name, options.get(), element.put()));
        const auto value = element.query<IGPValue>();
        // An element that is no value cannot be validated. The answer stays no, and S_FALSE marks
        // that no validation took place.
        if (!value)
            return S_FALSE;
        ComPtr<IGPMessage> message;
        // With option E off the type judges the value itself. With it on, only the value's own
        // data type is compared, which asks less of the element.
        if (optionE_ == VARIANT_FALSE) {
            RETURN_IF_FAILED(type->ValidateValue(value.get(), nullptr, message.put()));
        } else {
            ComPtr<IGPDataType> own;
            if (FAILED(value->get_DataType(own.put())) || !own)
                return S_FALSE;
            RETURN_IF_FAILED(type->ValidateDataType(own.get(), message.put()));
        }
        // A message that is no error accepts.
        VARIANT_BOOL error = VARIANT_TRUE;
        // The answer turns to yes only through a message that reports no error. Without a message,
        // or if it cannot be read, it remains no.
        if (message && SUCCEEDED(message->IsError(&error)))
            *accepted = error ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    });
}

} // namespace kavo
