// DEUtilities: the per-thread data element utilities object. This part holds
// its settings and folders, its property, stub and setting slots, and the
// per-thread caches with their command codes (DEUtilitiesCaches.cpp); the
// catalog path operations answer E_NOTIMPL until they are built.
#pragma once

#include "dataelements/FixedHashTable.h"
#include "server/Unknown.h"
#include "veltraxis/DEUtilitiesDefaults.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "veltraxis/IGPUtilitiesUI.h"

#include "com/casefold.h"
#include "docmodel/CIMRepository.h"
#include "elemfound/DataElement.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/LongArray.h"
#include "oxbase/PropertySet.h"
#include "storefound/INames.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GPValueResolver.h"
#include "toolrunner/ParseCatalogPath.h"

struct ICIMLayerDocument;
struct ICIMRepository;
struct ICIMRepository2;
struct ICloudStore;
struct ILocatorWorkspace;
struct ICoverageName;
struct IFileName;
struct ILocatorName;
struct IServerObjectName;
struct IStringArray;
struct IWebConnectionName;

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavo {

// The host's user-interface bridge, which UIRequest relays to.
inline constexpr CLSID CLSID_HostUIObject = MakeGuid("{51C0A408-7F26-4C55-9721-963A6C89CFF6}");
// The interface of the data element cache object.
inline constexpr IID IID_DataElementCache = MakeGuid("{FA365292-DB48-438A-860C-3CC58BF5B43A}");
// Workspaces that keep their schema locks open while the schema-lock
// setting holds.
inline constexpr IID IID_SchemaLockKeptWorkspace = MakeGuid("{F2DCDCCB-186E-11D3-9F40-00C04F6BDDD9}");
// Workspaces the newer product line keeps out of the workspace cache.
inline constexpr IID IID_UncachedWorkspace = MakeGuid("{1B256191-B380-11D1-9CE6-0000F8780619}");

// The settings key that both utilities objects read (never write).
inline constexpr const wchar_t* kSettingsKey = L"Software\\KAVO\\Vorlane\\Settings";

// Names that a workspace name's list prefers, and server connection names.
inline constexpr IID IID_PreferredNameKind = MakeGuid("{721DB11A-1001-44DC-9670-8577E824AFF2}");
inline constexpr IID IID_RudServerConnectionName = MakeGuid("{298CCE6A-4D86-40EE-8F4A-BEBC419B9A4D}");

// The key of the name caches and the opened datasets: the path in its
// standard form, lower-cased.
std::wstring PathNameKey(std::wstring_view path);

// Whether the object answers the interface iid.
bool Answers(IUnknown* object, REFIID iid) noexcept;

// Whether a data element utilities object lives on the calling thread. The
// per-thread utilities object asks before reaching the thread's instance
// from its destructor: at unload this class's row goes first, and its
// instance with it, so no new one may be made then.
bool DEUtilitiesLiveOnThread() noexcept;

// The ordering of the object's extension tables and ordered maps: code unit
// by code unit after case folding, a prefix before the longer text; a view
// is never less than one at its own address. Views and texts mix, so
// look-ups allocate nothing.
// Whether a factory's class identifier is clsid (any nonzero comparison).
bool FactoryHasClass(IWorkspaceFactory* factory, const GUID& clsid);

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const noexcept
    {
        return a.data() != b.data() && CompareNoCase(a, b) < 0;
    }
};

class DEUtilities final : public Unknown,
                          public IDEUtilitiesDefaults,
                          public IDEUtilitiesImplDefaults,
                          public IDEUtilitiesImpl2Defaults,
                          public IWorkspaceDataElementsExtensionDefaults {
    KAVO_INTERFACES(DEUtilities, IDEUtilities, IDEUtilitiesImpl, IDEUtilitiesImpl2, IWorkspaceDataElementsExtension)
    KAVO_IDENTITY(&CLSID_DEUtilities, L"DEUtilities")

public:
    explicit DEUtilities(IUnknown* outer);

    // The current workspace and its one saved copy.
    HRESULT put_CurrentWorkspace(BSTR path) override;
    HRESULT get_CurrentWorkspace(BSTR* path) override;

    // Elements synchronised with browse options, a TIN's properties copied
    // into its element, element arrays compared, and the catalog path of an
    // opened dataset (DataElementSync.cpp).
    HRESULT SyncDataElement(IDataElement* element, IDEBrowseOptions* options) override;
    HRESULT CopyDataElementProperties(IUnknown* source, IUnknown* target) override;
    HRESULT CompareDataElementArrays(IArray* first, IArray* second, VARIANT_BOOL* equal) override;
    HRESULT GetCatalogPathFromDataset(IUnknown* object, BSTR* path) override;
    HRESULT PathOfUnnamedDataset(IDataset* dataset, BSTR* path);
    HRESULT PushCurrentWorkspace() override;
    HRESULT PopCurrentWorkspace() override;
    HRESULT put_FallbackWorkspaceA(BSTR path) override;
    HRESULT HasFallbackWorkspaceA(VARIANT_BOOL* has) override;
    HRESULT put_FallbackWorkspaceB(BSTR path) override;
    HRESULT get_FallbackWorkspaceB(BSTR* path) override;
    HRESULT put_FallbackWorkspaceC(BSTR path) override;
    HRESULT get_FallbackWorkspaceC(BSTR* path) override;

    HRESULT get_IgnoredFlag(VARIANT_BOOL* flag) override;
    HRESULT get_OptionE(VARIANT_BOOL* option) override;
    // The option setters keep the 16-bit value as given; readers test it
    // against zero.
    HRESULT get_OptionA(VARIANT_BOOL* option) override;
    HRESULT put_OptionA(VARIANT_BOOL option) override;
    HRESULT get_OptionB(VARIANT_BOOL* option) override;
    HRESULT put_OptionB(VARIANT_BOOL option) override;
    HRESULT get_OptionC(VARIANT_BOOL* option) override;
    HRESULT put_OptionC(VARIANT_BOOL option) override;
    HRESULT get_OptionD(VARIANT_BOOL* option) override;
    HRESULT put_OptionD(VARIANT_BOOL option) override;

    HRESULT putref_DataElementCache(IUnknown* cache) override;
    HRESULT get_DataElementCache(IUnknown** cache) override;
    HRESULT putref_SpatialReference(ISpatialReference* spatialReference) override;
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override;
    HRESULT CopyHeldPropertySet(IPropertySet* properties) override;
    HRESULT put_RunGPOnlyInMainThread(VARIANT_BOOL flag) override;
    // Relays to the host's user-interface bridge, made once on first use.
    HRESULT UIRequest(IUnknown* argument, IUnknown** result) override;
    HRESULT RefreshBlockSkipZORSchemaLockCheck(VARIANT_BOOL keepUnlocked) override;

    // Elements of drawing, TIN, point collection and building datasets (SourceDatasetElements.cpp).
    HRESULT CreateDataElementForDatasetType(LONG datasetType, IDataElement** element) override;
    HRESULT FillDataElementForDatasetType(LONG datasetType, IUnknown* source, IUnknown* target) override;

    // The caches (DEUtilitiesCaches.cpp).
    HRESULT ResetCaches(ULONG level) override;
    HRESULT ClearDatasetCache(LONG code) override;
    HRESULT AddDatasetToCache(BSTR path, IWorkspace* workspace) override;
    // A miss is E_FAIL with the out cleared.
    HRESULT FindCachedDataset(BSTR path, IUnknown** object) override;
    HRESULT ReleaseCachedObject(IUnknown* object) override;
    // The path's workspace leaves the held lists and the workspace cache
    // too, so that data deleted or renamed since is not found again.
    HRESULT RemoveCachedPath(BSTR path) override;
    HRESULT RemoveHeldWorkspace(IUnknown* object) override;
    HRESULT CacheObjectOfName(IName* name, IUnknown* object) override;
    HRESULT SyncCacheWithRepository() override;
    HRESULT ClearPathCache() override;
    HRESULT DownloadURLToTempFile(BSTR address, BSTR extension, BSTR* filePath) override;
    HRESULT FindPathCacheEntry(BSTR key, IUnknown** object) override;
    HRESULT RemoveCacheByLocation(BSTR path) override;
    HRESULT ClearCacheIfEnabled() override;
    HRESULT get_CachingEnabled(VARIANT_BOOL* enabled, SHORT* second) override;
    HRESULT put_CachingEnabled(VARIANT_BOOL enabled) override;
    HRESULT get_CachingSuspended(VARIANT_BOOL* suspended) override;
    HRESULT put_CachingSuspended(VARIANT_BOOL suspended) override;

    // The workspace factory catalogue (FactoryCatalogue.cpp).
    HRESULT ToggleWorkspaceFactories(VARIANT_BOOL enable) override;
    // Builds the catalogue unless its factory list exists.
    HRESULT LoadFactoryCatalogue();
    // The rank by which the ordered factory list is sorted.
    static LONG RankOfFactory(IWorkspaceFactory* factory);
    enum ExtensionMap { kDatasetExtensions, kAlternateExtensions, kWorkspaceExtensions, kMemberExtensions };
    // The factory a map holds for a lower-case extension with its point;
    // null when none.
    IWorkspaceFactory* FactoryForExtension(ExtensionMap map, const std::wstring& extension) const;
    // The factory of a kind name; null when none of that kind is registered.
    IWorkspaceFactory* FactoryOfKind(std::wstring_view kind);
    IArray* factoryList() const noexcept { return factoryList_.get(); }
    IArray* orderedFactoryList() const noexcept { return orderedFactoryList_.get(); }
    ILongArray* containerTypes() const noexcept { return containerTypes_.get(); }
    std::size_t ExtensionCount(ExtensionMap map) const noexcept { return extensionMaps_[map].size(); }
    std::size_t KindCount() const noexcept { return factoryKinds_.Count(); }

    // Catalog roots and connection names (CatalogRoots.cpp).
    HRESULT GetConnectionFileRoot(BSTR path, BSTR* root) override;
    HRESULT GetConnectionFileName(BSTR path, BSTR* name) override;
    HRESULT GetFileOfPath(BSTR path, BSTR* file) override;
    HRESULT GetParentOfPath(BSTR path, BSTR* parent) override;
    // The file-system form of a catalog path that begins with a virtual
    // catalog root or names a project item or an elevation source layer;
    // any other path unchanged.
    std::wstring ResolveCatalogPath(std::wstring path);
    // The catalog form of a file-system path of a connection file or of one
    // of the product's folders; any other path unchanged.
    std::wstring MakeCatalogRootPath(std::wstring path);
    // For "GDB\GDB\<item>\...": the path of the open project's
    // geodatabase item of that name with the rest appended; any other path,
    // or one that names no item, unchanged.
    std::wstring ProjectItemToFileSystemPath(std::wstring path);

    // Names of a catalog path: the extension tables and the name caches
    // (PathNames.cpp). A data path by its extension or, for a folder, by the
    // grid files it holds; never a path into an in-memory workspace.
    bool IsKnownDataPath(std::wstring_view path);
    // Whether the path's extension sends it to the catalog path parsers.
    static bool IsParserExtension(std::wstring_view path) noexcept;
    // Whether the path's extension is a data extension the system knows.
    static bool HasKnownDataExtension(std::wstring_view path) noexcept;
    // Whether the workspace the dataset cache keeps for a path's workspace
    // holds the path's table; nothing when no such workspace is kept.
    std::optional<bool> TableInCachedWorkspace(const std::wstring& path);
    // The road a catalog path's text chooses before the disk or a cache is
    // asked: blanks around it trimmed, "\" and "/" alike.
    enum class PathRoad { None, Memory, Service, Portal, Root, Parsers, KnownData, Other };
    static PathRoad ClassifyPathText(std::wstring_view path) noexcept;
    // The container a path lies in (its workspace, or the feature dataset
    // inside it) and, when type is given, the data type of that container:
    // a workspace's or a feature dataset's for a known data path, a
    // folder's for an existing folder without an extension; null when
    // neither or when the type cannot be made.
    std::wstring GetContainerPathAndType(std::wstring_view path, IGPDataType** type);
    // Records the names of a path, or (names null) that it gives none, in the
    // name caches while name caching is on and revert parsing off. Paths
    // through ".parquet" files are never recorded.
    void CacheNamesOfPath(std::wstring_view path, IArray* names);
    // The same under a key already made of the path (empty: made here).
    void CacheNamesUnderKey(std::wstring key, std::wstring_view path, IArray* names);

    // Opened workspaces of the names search. HoldWorkspace keeps a
    // workspace alive (on a worker thread, or in the newer line; at most
    // limit + 1 of them); OpenWorkspaceThroughFactory reuses the workspaces
    // of local databases and of remote factories from the workspace cache.
    void HoldWorkspace(IUnknown* workspace);
    HRESULT OpenWorkspaceThroughFactory(IWorkspaceFactory* factory, std::wstring_view path, IWorkspace** workspace);
    // The dataset name to look up in a factory's workspace: a shapefile
    // factory's without ".shp", ".dbf" or ".nd".
    static std::wstring GetDatasetNameForFactory(IWorkspaceFactory* factory, std::wstring_view name);

    // A text against a pattern of "*" runs, without regard to case: S_OK
    // for a match, S_FALSE otherwise; a null out is allowed (PathNames.cpp).
    HRESULT MatchesWildcardPattern(BSTR pattern, BSTR text, VARIANT_BOOL* matches) override;

    // The names search (PathNames.cpp): the name objects a catalog path
    // stands for, from the name caches, the factories, the catalog path
    // parsers, the file system or the folder's shapefile workspace; E_FAIL
    // when it stands for none. The text form first turns "/" into "\".
    HRESULT GetNamesFromPath(std::wstring_view path, IGPDataType* type, IArray** names);
    // The same, the type made only when no name cache answers the path.
    HRESULT GetNamesFromPathOfType(std::wstring_view path, const std::function<ComPtr<IGPDataType>()>& typeOf,
                                   IArray** names);
    HRESULT GetNamesFromPathText(std::wstring_view path, IArray** names);
    HRESULT GetWorkspaceName(BSTR path, IName** name) override;
    HRESULT GetNameFromPathForType(BSTR path, IUnknown* ignored, IGPDataType* type, IName** name) override;
    // Whether the data type accepts the element of a name; every name
    // without a type.
    HRESULT DataTypeAcceptsName(IName* name, IGPDataType* type, VARIANT_BOOL* accepted);
    // Catalog paths become data elements (ElementBuilder.cpp): the central
    // builder of one name's element, the element parser list (parsers that
    // also give elements), folder expansion and the element of a plain
    // file; option E and the building-from-a-name flag are put back on
    // every way out.
    HRESULT MakeDataElement(BSTR path, IDEBrowseOptions* options, IGPDataType* type, IDataElement** element) override;
    HRESULT MakeDataElementEx(BSTR path, IDEBrowseOptions* options, IGPDataType* type, VARIANT_BOOL flag,
                              IDataElement** element) override;
    HRESULT GetDataElementFromName(IName* name, IDataElement** element) override;
    HRESULT GetDataElementFromPathEx(BSTR path, IDEBrowseOptions* options, IArray** elements) override;
    HRESULT ParseCatalogPath(BSTR path, IDEBrowseOptions* options, IGPDataType* type, IUnknown** result) override;
    HRESULT BuildDataElementFromName(IName* name, IDEBrowseOptions* options, IDataElement** element);
    HRESULT SetCatalogPathRecursive(std::wstring_view path, IDataElement* element);
    HRESULT MakeFileDataElement(std::wstring_view path, IDataElement** element);
    HRESULT MakeDefaultBrowseOptions(IName* name, IDEBrowseOptions** options);
    IArray* ElementParsers();
    HRESULT ExpandFolder(const std::wstring& folder, IDEBrowseOptions* options, IDataElement* element);
    // The names a "CIMWKSP=", "CIMDATA=", ".parquet" or service text stands
    // for without the names search; S_OK and none for any other text.
    HRESULT NamesOfConnectionText(std::wstring_view path, IArray** names);

    // Whether a catalog path names existing data, and a project file's map
    // members (PathExistence.cpp).
    HRESULT CatalogPathExists(BSTR path, IGPDataType* type, VARIANT_BOOL* exists) override;
    // ValueDataExistence.cpp: an element with a full name exists; anything
    // else by its text and data type. Always S_OK for a given out.
    HRESULT ValueDataExists(IGPValue* value, VARIANT_BOOL* exists) override;
    HRESULT GetProjectMapMembers(BSTR projectPath, IArray** members, IArray** definitions) override;

    // Name objects of datasets that a path names, which may not exist yet
    // (DatasetNamesOfPath.cpp).
    HRESULT CreateFeatureClassName(BSTR path, IName** name) override;
    HRESULT CreateRasterDatasetName(BSTR path, IName** name) override;
    HRESULT CreateDatasetName(BSTR path, IName** name) override;
    HRESULT CreateTableName(BSTR path, IName** name) override;
    // The feature class, table or raster name of a "CIMDATA=" path; E_FAIL
    // for any other path.
    HRESULT GetNameFromDataConnectionPath(std::wstring_view path, IName** name);
    // The file part of the path, or its base name without extension.
    static std::wstring GetFileOrBaseName(std::wstring_view path, bool baseName);
    // An INFO table's name in the folder the file name holds, its folder
    // asked for an INFO workspace when none opens there.
    HRESULT InfoTableName(IFileName* folder, std::wstring_view path, IName** name);
    // The raster name of a path at a depth of function texts naming their
    // rasters; the service address and function text roads, the first
    // setting handled when the text is a function it can read.
    HRESULT RasterNameOfPath(std::wstring_view text, int depth, IName** name);
    HRESULT RasterNameOfServiceAddress(std::wstring_view address, IName** name);
    HRESULT RasterNameOfFunctionText(std::wstring_view text, int depth, bool& handled, IName** name);
    // The raster of an ordinary path: the name the path has, else a raster
    // dataset name in its workspace.
    HRESULT RasterNameOfStorePath(const std::wstring& path, IName** name);

    // Catalog paths of name objects (NameCatalogPaths.cpp).
    HRESULT GetCatalogPathFromName(IUnknown* name, BSTR* path) override;
    HRESULT GetCatalogPathOfDatasetName(IDatasetName* name, BSTR* path);
    HRESULT GetCatalogPathOfWorkspaceName(IWorkspaceName* name, BSTR* path);
    HRESULT GetCatalogPathOfServerConnectionName(IUnknown* name, BSTR* path);
    HRESULT GetCatalogPathOfServerObjectName(IServerObjectName* name, BSTR* path);
    bool IsOpenableServerConnection(IUnknown* name);
    // Catalog paths of locator, web coverage and service layer names
    // (ServiceCatalogPaths.cpp).
    HRESULT GetCatalogPathOfLocatorName(ILocatorName* name, BSTR* path);
    HRESULT GetCatalogPathOfCoverageName(ICoverageName* name, BSTR* path);
    HRESULT GetCatalogPathOfServiceLayerName(IWebConnectionName* name, REFIID opensTo, BSTR* path);
    // A shapefile folder's catalog path with the extension its dataset type
    // has: ".shp" for feature classes, ".ND" for network datasets, ".dbf"
    // for the rest.
    static std::wstring WithShapefileExtension(const std::wstring& path, LONG datasetType);
    std::wstring WithoutCatalogMarks(const std::wstring& name);

    // The name of a catalog path and the value checks beside it
    // (PathName.cpp).
    HRESULT GetNameFromPath(BSTR path, IGPDataType* type, IName** name) override;
    HRESULT GetNameOfDataElement(IDataElement* element, IName** name);
    HRESULT GetServerConnectionName(IDataElement* element, IName** name) override;
    HRESULT GetDataElementOfGPValue(IDataElement* element, IUnknown** object) override;
    HRESULT CheckDataElementPair(IGPValue* first, IGPValue* second) override;
    const std::wstring& lastNamePath() const noexcept { return lastNamePath_; }

    // Deleting the data of a value (DataDeletion.cpp): through the
    // platform's dataset, on disk, inside an ".acs" store, or as a locator
    // of its locator workspace.
    HRESULT DeleteDataElement(IGPValue* value) override;
    HRESULT DeleteDataByName(IGPValue* value, IName* name);
    HRESULT DeletePathOnDisk(const std::wstring& path);
    HRESULT DeleteContainerEntry(const std::wstring& path, ICloudStore* folders, int depth = 0);
    HRESULT GetLocatorWorkspace(IUnknown* locator, IUnknown** workspace);
    // The name object of a value's data: a file's own name (a LAS file's
    // through the names search), else the element's, else the names search
    // with the value's type and without one; E_FAIL when none is found.
    HRESULT NameOfValueData(IGPValue* value, std::wstring_view text, IGPDataType* type, IName** name);
    // Runs act on the value's locator workspace with the locator's name,
    // the host told before and after (the flag goes with the second call);
    // E_FAIL when the workspace is not found.
    using LocatorAction = std::function<HRESULT(ILocatorWorkspace* locators, BSTR name)>;
    HRESULT WithLocatorWorkspace(IGPValue* value, VARIANT_BOOL forwardFlag, const LocatorAction& act);
    // Renaming the data of a value (DataRenaming.cpp): the new name is the
    // file part of the target's text.
    HRESULT RenameDataElement(IGPValue* source, IGPValue* target) override;
    HRESULT RenamePathOnDisk(const std::wstring& oldPath, const std::wstring& newName);
    // The datasets held open are dropped before data is deleted or renamed
    // unless the object runs only in the main thread with one repository
    // thread.
    void DropOpenDatasets(LONG code);

    // Whether the path mapper is held, made now when it is not.
    bool EnsurePathMapper();
    // The path mapper's path face (replacing text, telling mapped paths).
    IGPPathMapper* pathMapperFace() const noexcept { return pathMapperFace_.get(); }
    // Every catalog path parser of the category, in its order, made once.
    IArray* NameParsers();

    // The search through opened workspaces and factories (FactoryNames.cpp).
    // handled: no other road may be tried for the path.
    HRESULT GetNamesThroughFactories(std::wstring_view path, bool& handled, IArray** names);
    HRESULT GetNamesByExtensionOrService(std::wstring_view path, const GeoprocessingUtil::CatalogPathParts& parts,
                                         bool* handled, IArray** names);
    HRESULT GetNamesFromFactory(IWorkspaceFactory* factory, std::wstring_view path,
                                const GeoprocessingUtil::CatalogPathParts& parts, IArray** names);

    // Table names inside a workspace (TableNames.cpp).
    HRESULT ResolveTablePath(IWorkspace* workspace, ULONG datasetType, BSTR container, BSTR tableName,
                             IArray** names) override;
    // Adds the names of names whose last part is table to list: S_OK when
    // the list then holds one, else S_FALSE. Text tables count only when
    // they open.
    static HRESULT CollectNamedTables(IEnumDatasetName* names, std::wstring_view table, IArray* list);
    // Whether a raster catalog's where clause is one comparison of a plain
    // field name with an integer or a quoted text; no other clause reaches
    // a search.
    static bool IsSingleComparison(std::wstring_view clause) noexcept;

    // The object's own cache operations, which other operations of the
    // object call.
    void AddToOpenedDatasetCache(const std::wstring& path, IUnknown* object);
    bool FindInOpenedDatasetCache(const std::wstring& path, IGPDataType* type, IDataset** dataset);
    bool RemoveNamesOfPath(const std::wstring& path);
    void RemoveCacheByLocationAllThreads(const std::wstring& path, bool act);

    // What the object read when it was built, and the state of its caches
    // (tests, the host).
    struct Folders {
        std::wstring install, locators, catalogSettings, commonCatalog, toolbox, systemToolboxes, mestrelData;
    };
    const Folders& folders() const noexcept { return folders_; }
    struct CacheState {
        bool cachingEnabled, clearOnRequest, cachingSuspended, runOnlyInMainThread, runningInVyn;
        LONG datasetCacheLimit, workspaceMapLimit;
        bool noNameCaching, savedNoNameCaching, nameCaching, savedNameCaching, nestingOpen, noNameCachingBlocked;
        LONG nestingDepth;
        std::size_t openWorkspaces, layerFileMembers, pathObjects, heldWorkspaces, openedDatasets, pathNames,
            pathNoNames;
        bool schemaLockSetting;
    };
    CacheState State() const noexcept;
    // The name caches' entries, which the catalog path search fills.
    void RecordPathNames(const std::wstring& key, IArray* names);
    void RecordPathWithoutNames(const std::wstring& key);
    // Keeps a workspace in the held set whatever the thread and the limit.
    void RecordHeldWorkspace(IUnknown* workspace);
    void RecordPathObject(const std::wstring& key, IUnknown* object);
    void RecordLayerFileMember(const std::wstring& key, const std::wstring& definitionPath);
    IArray* heldWorkspaceList() const noexcept { return heldWorkspaceList_.get(); }
    IPropertySet* operationProperties() const noexcept { return operationProperties_.get(); }

    // Datasets behind paths into layer files and projects: their definitions
    // brought into the application repository and the live member handed
    // back (LayerFileMembers.cpp).
    HRESULT OpenDatasetFromPath(BSTR path, IDataset** dataset) override;
    // Datasets of paths and elements through the opened-dataset cache
    // (CachedDatasetOpening.cpp).
    HRESULT OpenDatasetFromPathCached(BSTR path, IGPDataType* type, IDataset** dataset) override;
    HRESULT OpenDatasetOfDataElement(IDataElement* element, IDataset** dataset) override;
    HRESULT ConvertLayerToMapMember(IUnknown* object, IDataset** member) override;
    HRESULT OpenDatasetInLayerFile(const wchar_t* path, IDataset** dataset);
    HRESULT OpenDatasetOfDocument(const wchar_t* path, IDataset** dataset);
    // True when the path text was answered from the caches; a stored member
    // that is no dataset any more is a miss, and its entries go.
    bool FindCachedLayerFileMember(std::wstring_view path, IDataset** dataset);
    void RememberLayerFileMember(const std::wstring& path, IUnknown* member, IUnknown* object);
    // The paths of the project's members whose name path is memberPath, and
    // the path of the first map holding one; E_FAIL when no list can be made.
    HRESULT FindProjectMemberPaths(ICIMRepository* project, std::wstring memberPath, std::wstring& mapPath,
                                   IStringArray** paths);
    void CollectMatchingMemberPaths(IUnknown* member, const std::wstring& prefix, const std::wstring& target,
                                    IStringArray* paths);
    void CollectDefinitionNamePaths(ICIMRepository* repository, IUnknown* definition, const std::wstring& prefix,
                                    std::vector<std::wstring>& names, std::vector<std::wstring>& paths);
    HRESULT CopyLayerBinaryReference(ICIMRepository* repository, ICIMLayerDocument* document, IUnknown* layer);
    // Versioning parameters carried between instances of a workspace
    // (VersioningParameters.cpp).
    HRESULT SetWorkspaceVersioningParameters(IUnknown* object) override;
    HRESULT SetWorkspaceVersioningParametersFromConnect(IUnknown* object) override;
    // A standalone table of a project's map cloned into the application
    // repository with its selection (StandaloneTables.cpp).
    HRESULT OpenStandaloneTableFromLocation(BSTR location, IDataset** table) override;

private:
    ~DEUtilities() override;

    // The application repository of the utilities link, and its second face
    // when it has one; null when there is none.
    ComPtr<ICIMRepository> AppRepository(ComPtr<ICIMRepository2>* second);
    // The definitions of a layer document added under "internal_map"; the
    // document variant stops at the first top-level member with a live
    // member and answers with it.
    enum class LoadVariant { Member, Document };
    HRESULT LoadLayerDocument(LoadVariant variant, const std::wstring& file, const std::wstring& key,
                              ICIMRepository* repository, ICIMRepository2* second,
                              std::vector<std::wstring>& newTopPaths, IDataset** dataset);
    HRESULT OpenOlderLayerFile(const wchar_t* path, const std::wstring& key, IDataset** dataset);
    HRESULT OpenLayerFileMember(const std::wstring& key, ICIMRepository* repository, ICIMRepository2* second,
                                IDataset** dataset);
    // The project part of OpenDatasetInLayerFile: S_FALSE when it finds
    // nothing and the layer file branches go on.
    HRESULT SearchProjectByParts(const std::wstring& key, IDataset** dataset);
    // The ".vmnd" part of OpenDatasetOfDocument, the same way.
    HRESULT SearchProjectByNamePath(const std::wstring& key, IDataset** dataset);
    // The live layer of the project at the member path, registered and
    // remembered with its selection; S_FALSE when it holds none.
    HRESULT OpenProjectLayer(const std::wstring& project, const std::wstring& memberPath, const std::wstring& key,
                             IDataset** dataset);
    // The openers' common start: the path's key answered from the caches,
    // else open with the application repository (E_FAIL without one).
    using DocumentOpener = std::function<HRESULT(const std::wstring& key, ICIMRepository* repository,
                                                 ICIMRepository2* second)>;
    HRESULT OpenDocumentPath(const wchar_t* path, IDataset** dataset, const DocumentOpener& open);
    // A project's live layer as the dataset, registered with its selection
    // in the map and remembered under the key.
    HRESULT HandOutProjectLayer(ICIMRepository* project, IUnknown* member, const std::wstring& mapPath,
                                const std::wstring& key, IDataset** dataset);
    void AddTemporaryDefinition(IUnknown* definition);

    // The builder's steps: a dataset name's element through its workspace
    // (found: a workspace gave the answer), a workbook's element as a file
    // element, the file system's element of a path, and the element of a
    // text table's address.
    HRESULT BuildDatasetElement(IName* name, IDatasetName* datasetName, IDEBrowseOptions* options,
                                const std::wstring& path, bool& found, IDataElement** element);
    HRESULT WorkbookAsFileElement(ComPtr<IDataElement>& element);
    ComPtr<IDataElement> FileSystemElement(const std::wstring& path, IDEBrowseOptions* options);
    HRESULT TextTableAddressElement(std::wstring_view path, IDataElement** element);
    // The name of a path for a type, looked for with option E off, and the
    // path recorded for it; then the element of that name with the options
    // (the name's defaults when none), the recorded path and the name as
    // its full name.
    HRESULT NameForElement(BSTR path, IGPDataType* type, IName** name, std::wstring& found);
    HRESULT ElementOfFoundName(IName* name, IDEBrowseOptions* options, const std::wstring& found,
                               IDataElement** element);

    void ReadSettings();
    // The thread's utilities object, made on first need; null when it
    // cannot be had.
    IGPUtilitiesImpl* UtilitiesLink();
    // A virtual catalog root's name, loaded by its resource number the
    // first time it is needed.
    const std::wstring& RootText(UINT id);
    void FindFolders();
    // The catalogue's steps.
    void IndexFactories();
    void BuildExtensionMaps();
    // The caches' parts.
    void EmptyNameCaches();
    void EmptyOpenedDatasets(bool keepRoom);
    void EmptyHeldWorkspaces();
    void EmptyHeldWorkspaceList();
    void RefreshUnlocked();
    std::wstring WorkspaceCacheKey(BSTR path) const;

    // Members in the order the object keeps them.
    ComPtr<IGPUtilitiesImpl> utilitiesLink_;
    // The application repository last handed out by the utilities link
    // (its identity) and its repository face, asked for once per object.
    ComPtr<IUnknown> appRepositoryIdentity_;
    ComPtr<ICIMRepository> appRepository_;
    ComPtr<IGPUtilitiesUI> hostUI_;
    ComPtr<IGPOutputService> pathMapper_;
    ComPtr<IGPPathMapper> pathMapperFace_;
    bool hostUIUnavailable_ = false;
    std::wstring currentWorkspace_;
    std::wstring savedWorkspace_;
    std::wstring fallbackWorkspaceB_;
    std::wstring fallbackWorkspaceC_;
    std::wstring fallbackWorkspaceA_;
    // The workspace factory catalogue's extension maps.
    std::map<std::wstring, ComPtr<IWorkspaceFactory>, CaseInsensitiveLess> extensionMaps_[4];
    FixedHashTable<LONG> factoryKinds_;
    FixedHashTable<ComPtr<IUnknown>> openWorkspaceCache_;
    // The document-model paths, kept as the BSTRs a hit hands the
    // repository.
    FixedHashTable<BString> layerFileMemberCache_;
    FixedHashTable<ComPtr<IUnknown>> pathObjectCache_;
    ComPtr<IArray> heldWorkspaceList_;
    VARIANT_BOOL optionE_ = VARIANT_TRUE;
    Folders folders_;
    std::wstring lastNamePath_;
    VARIANT_BOOL buildingFromName_ = VARIANT_FALSE;
    VARIANT_BOOL optionA_ = VARIANT_FALSE;
    VARIANT_BOOL optionB_ = VARIANT_FALSE;
    VARIANT_BOOL optionC_ = VARIANT_TRUE;
    VARIANT_BOOL optionD_ = VARIANT_FALSE;
    ComPtr<IUnknown> spatialReference_;
    ComPtr<IArray> factoryList_;
    ComPtr<IArray> orderedFactoryList_;
    ComPtr<IUnknown> elementParsers_;
    ComPtr<IArray> nameParsers_;
    ComPtr<IUnknown> dataElementCache_;
    ComPtr<ILongArray> containerTypes_;
    bool schemaLockSettingRead_ = false;
    bool schemaLockSetting_ = false;
    bool runningInVyn_ = false;
    LONG datasetCacheLimit_ = 10;
    LONG workspaceMapLimit_ = 3;
    bool cachingSuspended_ = false;
    bool cachingEnabled_ = true;
    bool clearOnRequest_ = true;
    bool builtOnMainThread_ = false;
    bool revertParsing_ = false;
    bool runOnlyInMainThread_ = false;
    bool singleRepositoryThread_ = false;
    std::unordered_map<std::wstring, ComPtr<IUnknown>> openedDatasetCache_;
    std::unordered_map<std::wstring, ComPtr<IArray>> pathNameCache_;
    std::unordered_map<std::wstring, LONG> pathNoNameSet_;
    bool noNameCaching_ = false;
    bool savedNoNameCaching_ = false;
    bool nameCaching_ = true;
    bool savedNameCaching_ = true;
    bool nestingOpen_ = false;
    bool noNameCachingBlocked_ = false;
    LONG nestingDepth_ = 0;
    ComPtr<IPropertySet> operationProperties_;
    bool cacheResetInProgress_ = false;
    std::map<IUnknown*, ComPtr<IUnknown>> heldWorkspaces_;
    std::map<UINT, std::wstring> rootTexts_;
};

} // namespace kavo
