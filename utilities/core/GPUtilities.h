// GPUtilities: the per-thread utilities object. One class with ten faces;
// its slots are built by topic, one source file each (construction and
// destruction, reset, services and host objects, messages, settings and
// sinks, memory workspaces, and the value and path operations in
// GPUtilities.cpp), each overriding its slots of the faces' default
// mixins. Every slot not built yet answers as its face's list says.
// The members stand in one record per topic.
#pragma once

#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/LongArray.h"
#include "oxbase/String.h"
#include "server/BaseArray.h"
#include "server/ConnectionPoints.h"
#include "storefound/FolderWorkspace.h"
#include "storefound/IDatasetLookup.h"
#include "toolrunner/ArchiveUnpack.h"
#include "veltraxis/GPUtilitiesDefaults.h"

#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct IDataAccessService;
struct IGPHistoryConversion;
struct IGPProjectService;
struct IDataset;
struct IGPValueTable;
struct ICIMDefinition;
struct ICIMRepository;
struct IDEUtilitiesImpl;
struct IWorkspace;
struct IWorkspaceFactory;
struct IGPDocumentService;
struct IStorage;
struct IField;
struct IGPDomain;
class GPCatalogPath;
struct IGPOutputService;
struct IGPVariableManager;
struct IGPLayerSupport;

namespace kavo {

struct OutputNameCheck;
struct DefaultOutputRequest;

// The utilities object's outgoing interface.
inline constexpr IID IID_GPUtilitiesEvents = MakeGuid("{B7D4EF49-8FDD-4A67-88CD-B497E42D5969}");

// The per-user settings key the utilities object reads at construction.
inline constexpr wchar_t kUtilitiesSettingsKey[] = L"Software\\KAVO\\Vorlane\\Settings";

// A map member registered by a tool: two interface pointers the record
// owns, a number, and three texts (the last two its path and name).
struct MapMemberRecord {
    ComPtr<IUnknown> definition;
    ComPtr<IUnknown> member;
    // The member's selection (an identifier set), when it came with one.
    ComPtr<IUnknown> selection;
    LONG number = 0;
    String key;
    String path;
    String name;
};

// Two texts the data-layer methods keep together.
struct DataLayerTextPair {
    String first;
    String second;
};

// The per-user settings read once at construction.
struct UtilitiesSettings {
    bool cachingEnabled = true;
    VARIANT_BOOL runOnlyInMainThread = VARIANT_FALSE;
    VARIANT_BOOL skipMapUpdateOfMissingData = VARIANT_FALSE;
};

// Facts of the creating thread, recorded at construction.
struct ThreadFacts {
    bool singleDocumentThread = true;
    bool revertParsing = false;
    bool desktopEdition = false; // the geoprocessing library's answer
    bool hostSide = false;       // the data access framework's answer
    DWORD mainThreadId = 0;
    bool documentThread = false;
    bool mainThread = false;
    bool eventLogEnabled = false;
};

// The repository index tables' hash: FNV-1a over the index's four bytes,
// lowest byte first.
struct RepositoryIndexHash {
    std::size_t operator()(LONG index) const noexcept;
};

// The path and repository (its ICIMRepository face, or null) registered for
// an index.
struct RepositoryPathEntry {
    String path;
    ComPtr<IUnknown> repository;
};

// A repository (its ICIMRepository face, or null) and a text kept together:
// a copy holds its own reference and text.
struct ObjectNamePair {
    ComPtr<IUnknown> repository;
    String name;
};

// A map registered for an index, as CollectMaps lists it.
struct RepositoryMapRecord {
    LONG index = -1;
    ComPtr<IUnknown> repository;
    BString name;
};

// What construction makes and the reset empties: repositories, kept
// objects, lists and tables of the definition and map-member methods.
struct UtilitiesState {
    static constexpr int kArrayCount = 13;
    // The first nine arrays are emptied by a reset of level 0 or 1; four of
    // them (9 to 12) belong to the data-layer methods; the level-10 reset
    // empties four (0 to 3) and the definitions added to the virtual
    // repository are the eleventh.
    static constexpr int kResetArrays = 9;
    static constexpr int kContextArrays = 4;
    static constexpr int kAddedDefinitions = 10;
    // The graph tables: charts and their graph values, parallel by index.
    static constexpr int kGraphObjectArray = 4;
    static constexpr int kGraphValueArray = 5;
    // The first of the data-layer methods' four arrays.
    static constexpr int kDataLayerArrays = 9;

    ComPtr<IUnknown> virtualRepository;
    ComPtr<IUnknown> repositorySource;
    ComPtr<IUnknown> internalMap;
    ComPtr<IUnknown> currentRepository;
    LONG currentRepositoryIndex = -1;
    LONG repositoryId = -1;
    bool appRepositorySet = false;
    std::unordered_map<std::wstring, ComPtr<IUnknown>> objectCache;
    ComPtr<IUnknown> outputService;
    std::array<ComPtr<IArray>, kArrayCount> arrays;
    ComPtr<IUnknown> propertySet;
    ComPtr<IUnknown> numberList;
    ComPtr<IUnknown> auxiliary;

    BaseArray<MapMemberRecord*> records;
    ULONG keepCount = 0;
    std::map<std::wstring, LONG> memberNames;
    std::map<std::wstring, ComPtr<IUnknown>> memberLookup;
    bool mapDocumentLoaded = false;
    BaseArray<IUnknown*> objectList;
    bool objectListFlag = false;
    BaseArray<DataLayerTextPair*> dataLayerPairs;
    std::array<ComPtr<IUnknown>, 6> blockedTools;
    std::set<std::wstring> missingDataPaths;
    bool valueBasedExistence = true;
    std::unordered_map<LONG, RepositoryPathEntry, RepositoryIndexHash> repositoryPaths;
    std::unordered_map<LONG, ObjectNamePair, RepositoryIndexHash> threadRepositories;
    // The highest index RegisterRepositoryPath has seen, and the index of
    // the virtual repository's record (set by no operation here).
    LONG highestRepositoryIndex = -1;
    LONG virtualRepositoryIndex = -1;
    std::unordered_map<std::wstring, bool> recordCache;
    // Definitions added to the virtual repository for a while: the reset
    // removes them from it by their paths.
    ComPtr<IArray> pendingDefinitions;
    // The private folders packages were unpacked into for values of their
    // entries; a reset of level 0 and the object's end remove them.
    std::vector<ArchiveUnpack::PrivateFolder> unpackedPackages;
};

// Services of the framework and the host, found on first use.
struct UtilitiesServices {
    std::array<ComPtr<IUnknown>, 5> framework;
    ComPtr<IGPUtilitiesUI> hostUI;
    bool hostUITried = false;
    ComPtr<IUnknown> hostService;
    ComPtr<IUnknown> appHostFactory;
    ComPtr<IUnknown> appHost;
    // Whether this object has used the thread's data element utilities
    // since its last full reset. It keeps no reference: that object keeps
    // one on this one, and each use obtains the thread's instance.
    bool dataElementUtilitiesUsed = false;
    // Whether the instance used was the library's own, which can be gone
    // (released at unload) before this object goes.
    bool dataElementUtilitiesOwn = false;
};

// The message manager both message faces pass their calls on to.
struct UtilitiesMessages {
    ComPtr<IGPMessageManager> manager;
    ComPtr<IGPMessageManagerImpl> managerImpl;
};

// The flags, sinks and small properties callers tune the object with.
struct UtilitiesOptions {
    VARIANT_BOOL optionFlag1 = VARIANT_FALSE;
    VARIANT_BOOL optionFlag2 = VARIANT_FALSE;
    VARIANT_BOOL optionFlag3 = VARIANT_TRUE;
    VARIANT_BOOL optionFlag4 = VARIANT_FALSE;
    VARIANT_BOOL optionFlag5 = VARIANT_FALSE;
    VARIANT_BOOL optionFlag6 = VARIANT_TRUE;
    VARIANT_BOOL optionFlag7 = VARIANT_TRUE;
    bool optionFlag8 = true;
    VARIANT_BOOL scriptAnalysis = VARIANT_TRUE;
    VARIANT_BOOL toolAnalysis = VARIANT_TRUE;
    VARIANT_BOOL editSession = VARIANT_FALSE;
    bool pendingEdit = false;
    LONG integerOption = 8;
    bool dataLayerOption = false;
    // Whether raster or surface layers (layerData) and raster layers are
    // among the layer data types a caller set; both until one is set.
    bool layerData = true;
    bool rasterLayerData = true;
    VARIANT_BOOL threadCapsuleA = VARIANT_TRUE;
    bool threadCapsuleB = false;
    VARIANT_BOOL dataElementOptionA = VARIANT_FALSE;
    VARIANT_BOOL dataElementOptionB = VARIANT_FALSE;
    VARIANT_BOOL dataElementOptionC = VARIANT_FALSE;
    String contextPath;
    String contextName;
    ComPtr<IUnknown> layerDataTypeCache;
    ComPtr<IUnknown> messageSink;
    ComPtr<IUnknown> environmentManager;
    ComPtr<IUnknown> resultArrays[2];
    // Whether image service connections make elevation surface layers.
    bool imageServiceElevation = true;
    // Whether the context map's members include its elevation source layers.
    bool elevationListing = true;
};

// The names of the three memory workspaces.
inline constexpr wchar_t kInMemoryWorkspaceName[] = L"GPInMemoryWorkspace";
inline constexpr wchar_t kMemoryWorkspaceName[] = L"GPVynMemoryWorkspace";
inline constexpr wchar_t kArrowTableWorkspaceName[] = L"GPArrowTableWorkspace";

// Whether a catalog path names data of the in-memory workspace: "in_memory\"
// or "in_memory/" at its first character, in any case; the table's name
// follows the prefix.
bool IsInMemoryCatalogPath(std::wstring_view path) noexcept;
inline constexpr std::size_t kInMemoryPrefixLength = 10;

// Opens the workspace of the name through the factory and deletes it; a
// missing factory or workspace, or one that is no dataset, is left alone.
void DeleteMemoryWorkspace(IWorkspaceFactory* factory, const wchar_t* name) noexcept;

// The factories of the three memory workspace kinds.
struct UtilitiesMemoryWorkspaces {
    ComPtr<IWorkspaceFactory> inMemory;
    ComPtr<IWorkspaceFactory> memory;
    ComPtr<IWorkspaceFactory> arrowTable;
};

// The "geographicTransformations" text of the last rebuild of the default
// transformation set.
struct UtilitiesTransformations {
    String lastText;
    bool lastTextValid = false;
};

// The matching flag the definition matching reads (0 or 1).
struct UtilitiesDatasetCopies {
    BYTE matchingFlag = 0;
};

// The row buffers' members: the field map of unpacking and the object array
// callers collect into.
struct UtilitiesRowBuffers {
    ComPtr<ILongArray> unpackFieldMap;
    ComPtr<IArray> rowArray;
};

// The timestamp text a run's outputs share, and the flag callers set
// beside it (read by no operation here).
struct UtilitiesTimestamp {
    String stored;
    VARIANT_BOOL flag = VARIANT_FALSE;
};

// The probe answers that decide whether a tool needs its own edit session,
// each at the default a missing probe gives.
struct EditProbeAnswers {
    bool sessionTableKind = false; // the table's kind is 33 or 43
    bool modeFlag = false;
    bool flagE = true; // E, counted false when F is set
    bool force = false;
    bool localDatabase = false;
    bool itemFound = false;
};
bool EditSessionNeeded(const EditProbeAnswers& answers) noexcept;

// The session PrepareEditSession keeps until FinishEditSession: the edit
// face and the five flags in CheckEditSession's order.
struct KeptEditSession {
    ComPtr<IUnknown> edit;
    VARIANT_BOOL servicePath = VARIANT_FALSE;
    VARIANT_BOOL alreadyEditing = VARIANT_FALSE;
    VARIANT_BOOL operationSuppressed = VARIANT_FALSE;
    VARIANT_BOOL sessionStarted = VARIANT_FALSE;
    VARIANT_BOOL operationStarted = VARIANT_FALSE;
};

// The host UI bridge's own members: the repository workspace path.
struct UtilitiesHostBridge {
    String repositoryWorkspacePath;
    // The history service's locator registration, found once.
    ComPtr<IUnknown> locatorService;
};

// The nesting count and the objects collected for the host.
struct UtilitiesHistory {
    LONG nestingLevel = 0;
    ComPtr<IArray> collected;
};

// The repository and path the host keeps on the object.
struct UtilitiesWorkspaces {
    ComPtr<ICIMRepository> repository;
    BString repositoryPath;
};

// The folder workspace the last default output in a plain folder asked
// for its files, kept with the folder's entry as it was before the open:
// while the same folder shows the same entry, an open now would succeed
// as that one did, and the workspace answers as a fresh one would.
struct KeptFolderWorkspace {
    std::wstring path;
    storefound::FolderEntry entry;
    ComPtr<IDatasetExistence> existence;
};

// Edit sessions: the kept session, the editing service (looked up again
// while null) and the schema-lock block, read once.
struct UtilitiesEditSessions {
    KeptEditSession kept;
    ComPtr<IUnknown> editingService;
    bool schemaLockRead = false;
    bool schemaLockBlocked = false;
    // The edit face on which a service start that fell back to the
    // workspace started a session of its own, ended with its operation.
    ComPtr<IUnknown> fallbackSession;
};

// The validation members: the dependencies of the parameter being
// validated (set only while it is), and the data type names by display
// name, compared as plain text, filled on first need.
struct UtilitiesValidation {
    ComPtr<IArray> currentDependencies;
    std::multimap<std::wstring, std::wstring> dataTypeNames;
};

// The layer support of every data type factory of the category, in
// category order, filled at the first need and kept until a reset of
// level 0.
struct UtilitiesLayerFactories {
    BaseArray<IGPLayerSupport*> supports;
    bool filled = false;
};

class GPUtilities final : public ConnectionPointContainer,
                          public IGPUtilities4Defaults,
                          public IGPUtilitiesUIDefaults,
                          public IGPUtilitiesImplDefaults,
                          public IGPMessageManagerDefaults,
                          public IGPMessageManagerImplDefaults,
                          public IGPGraphUtilitiesDefaults,
                          public IGPMosaicDatasetUtilitiesDefaults,
                          public IGPRasterUtilitiesDefaults,
                          public IGPUtilitiesExtraDefaults {
    KAVO_INTERFACES(GPUtilities, IGPUtilities4, AnswerAs<IGPUtilities2Identifier, IGPUtilities4>,
                    AnswerAs<IGPUtilities3Identifier, IGPUtilities4>, AnswerAs<IGPUtilities4Identifier, IGPUtilities4>,
                    IGPUtilitiesImpl, IGPUtilitiesUI, IGPMessageManager, IGPMessageManagerImpl, IGPGraphUtilities,
                    IGPMosaicDatasetUtilities, IGPRasterUtilities, IConnectionPointContainer, IGPUtilitiesExtra)
    KAVO_IDENTITY(&CLSID_GPUtilities, L"GPUtilities")

public:
    // Reads the settings, records the thread's facts and makes the members;
    // a member that cannot be made stays null. std::bad_alloc when the
    // object's own lists cannot be had.
    explicit GPUtilities(IUnknown* outer);

    // The two operations of the class itself, after the identity's.
    // ForwardToAppHost: the argument handed to the application host's
    // forwarded operation; E_POINTER without one.
    virtual HRESULT ForwardToAppHost(IUnknown* argument);
    // The raster dataset of a raster or image service value whose text is
    // a web address (utilities/outputs/ServicePaths.cpp); S_FALSE for any
    // other value.
    virtual HRESULT GetServiceURLOfValue(IUnknown* value, IUnknown** rasterDataset);

    // Construction
    const UtilitiesSettings& Settings() const noexcept { return settings_; }
    // Whether the object caches, as the settings made it.
    HRESULT get_CachingEnabled(VARIANT_BOOL* enabled) override;
    const ThreadFacts& Facts() const noexcept { return facts_; }
    // The state a reset works on, for the map-member and definition methods.
    UtilitiesState& State() noexcept { return state_; }

    // Reset
    HRESULT ClearMemoryWorkspaces(LONG level) override;

    // Services and host objects
    HRESULT GetService(LONG kind, IUnknown** service) override;
    HRESULT GetDataElementUtilities(IDEUtilities** utilities) override;
    HRESULT ActivateAppHost() override;
    HRESULT GetAppHostInterface(IUnknown** host) override;
    HRESULT QueryHostObjectA(IUnknown** object) override;
    HRESULT QueryHostObjectB(IUnknown** object) override;
    HRESULT ForwardToServiceA(LONG value, IUnknown* first, IUnknown* second) override;
    HRESULT ForwardToServiceB(LONG value, IUnknown* first, IUnknown* second, IUnknown* third,
                              IUnknown* fourth) override;
    // The host UI object, created on the first call only; true when one is
    // held afterwards.
    bool EnsureHostUI();

    // Repository threads (RepositoryThreads.cpp): which repository and path
    // belong to which index, the maps registered per index, and the thread
    // capsules run on every document-model thread.
    HRESULT DoThreadCapsule(BSTR command, IUnknown* capsule) override;
    HRESULT SetRepositoryByIndex(LONG index) override;
    HRESULT RegisterRepositoryPath(LONG index, BSTR path, IUnknown* repository) override;
    HRESULT GetRepositoryPathOfID(LONG index, BSTR* path, IUnknown** repository) override;
    HRESULT RegisterThreadRepository(LONG index, IUnknown* repository, BSTR name) override;
    HRESULT UnregisterThreadRepository(LONG index) override;
    HRESULT GetRepositoryThreadNames(LONG index, ILongArray** numbers, IStringArray** names,
                                     IArray** repositories) override;
    // The records of the thread repository table of the index (-1: all),
    // then the virtual repository's; true when the virtual repository's was
    // added, else whether the table gave any.
    bool CollectMaps(LONG index, std::vector<RepositoryMapRecord>& records);
    LONG CurrentRepositoryIndex() const noexcept { return state_.currentRepositoryIndex; }
    // The index this thread works on when no repository id is set (-1: none).
    HRESULT get_CurrentRepositoryIndex(LONG* index) override;

    // History, results and the application repository (History.cpp).
    HRESULT EnterNesting(VARIANT_BOOL enter) override;
    HRESULT get_NestingLevel(LONG* level) override;
    HRESULT GetAppRepositorySourcePath(BSTR* path) override;
    // The object's own repository opened from the project path becomes the
    // current repository; the reset empties it again.
    HRESULT SetAppRepositoryPath(BSTR projectPath) override;
    HRESULT ResetAppRepositoryProperties() override;
    HRESULT AddCollectedObject(IUnknown* object) override;
    // The later entry that is the object or ran a process of its name; at
    // most one. E_FAIL for an object without a named process.
    HRESULT RemoveCollectedObject(IUnknown* object) override;
    // The live array, not a copy.
    HRESULT get_CollectedObjects(IArray** objects) override;
    HRESULT MakeValueTableName(IUnknown* value, BSTR proposed, BSTR* name) override;
    // The history entry of the name (letter case aside) converted, else the
    // first collected result of that name.
    HRESULT GetResultByName(BSTR name, IGeoProcessorResult** result) override;
    // The project's history items, the last first: "<title> <display
    // date>" and the trimmed path of each whose history file reads.
    HRESULT GetGPHistoryData(IStringArray** displayTexts, IStringArray** paths) override;
    // Through the history service: on the main thread in the host
    // application, else on this one.
    HRESULT ConvertGPHistoryToResult(BSTR historyPath, IGeoProcessorResult** result, LONGLONG* ticks) override;
    HRESULT ConvertResultToGPHistory(IGeoProcessorResult* result, LONGLONG ticks, BSTR* historyPath) override;
    // A history item of the result (keyed "Foreground#0:<seconds>"): handed
    // out when asked for, else added to the project through the project
    // service.
    HRESULT AddResultToGPHistory(IUnknown* subject, IUnknown** item) override;
    // AddDataToMapEx at the end of the map (-1) with no add-data options.
    HRESULT AddDataToMap(BSTR path, BSTR name, BSTR* result) override;

    // Host UI bridge (HostBridge.cpp): the requests passed to the host UI
    // object, with their fixed answers without one.
    HRESULT ForwardToHostUI20(IUnknown** object) override;
    HRESULT HostUIRequest24(IUnknown* argument1, IUnknown* argument2, IUnknown* argument3, IUnknown* argument4,
                            IUnknown* argument5, IUnknown* argument6, SHORT argument7) override;
    HRESULT ForwardToHostUI29(IUnknown** object) override;
    HRESULT ForwardToHostUI30(IUnknown** object) override;
    HRESULT ForwardToHostUI31(IUnknown** object) override;
    HRESULT ForwardToHostUI32() override;
    HRESULT ForwardToHostUI33(IUnknown* object) override;
    HRESULT ForwardToHostUI34() override;
    HRESULT ForwardToHostUI35(LONGLONG argument) override;
    HRESULT ForwardToHostUI36(LONGLONG argument) override;
    HRESULT ForwardToHostUI39(LONGLONG argument) override;
    HRESULT ForwardToHostUI40(LONGLONG argument) override;
    HRESULT ForwardToHostUI41(LONG argument) override;
    HRESULT ForwardToHostUI42(LONGLONG argument) override;
    HRESULT ForwardToHostUI45(IUnknown** object) override;
    // Keeps the service a provider hands in; E_NOTIMPL, letting the held
    // one go, for anything else.
    HRESULT QueryHostService(IUnknown* unused1, IUnknown* unused2, IUnknown* provider) override;
    HRESULT CreateHostHelperObject(IUnknown* argument1, IUnknown* argument2, IUnknown* argument3,
                                   IUnknown* argument4) override;
    HRESULT put_RepositoryWorkspacePath(BSTR path) override;
    // The workspace name of the repository workspace path, else of the
    // current repository's project (S_OK and none when it has none).
    HRESULT ResolveRepositoryWorkspace(IName** name) override;
    // The locator service's locator of the trimmed path without ".loc".
    HRESULT GetLocatorFromPath(IUnknown* container, BSTR path, IUnknown** locator) override;
    HRESULT ForwardLocatorList(IArray* list, VARIANT_BOOL flag) override;
    // The locator file of a file-system locator value, registered with the
    // history service or added to the project as a locators connection;
    // S_FALSE when anything on the way is missing.
    HRESULT AddLocatorFile(IUnknown* value, BSTR locatorName) override;
    HRESULT AddLocatorsConnectionItem(IUnknown* value, BSTR locatorName) override;
    // The project's valid batch locators, one per key (letter case aside).
    HRESULT GetLocatorsConnection(IEnumGPValue** locators) override;
    // The context map's transformations, each the other way round; S_OK and
    // none outside the desktop edition.
    HRESULT GetAppGTSet(IGeoTransformationOperationSet** set) override;
    // History, results and the application repository (History.cpp).
    HRESULT NotifyAppRepository(IUnknown* argument) override;
    HRESULT GetResultOfGPHistoryItem(BSTR title, IGeoProcessorResult** result) override;
    // The map members of the matching definitions that have one, with their
    // names; the outs untouched when none has.
    HRESULT CollectMatchingCIMDefs(IUnknown* object, VARIANT_BOOL second, IArray** definitions,
                                   IStringArray** names) override;
    // Obtains the application host when none is held; true only when this
    // call obtained it.
    bool EnsureAppHost();
    // The thread's data element utilities, recording the use; null when it
    // cannot be had.
    ComPtr<IDEUtilities> DataElementUtilities();
    ComPtr<IDEUtilitiesImpl> DataElementUtilitiesImpl();
    // The internal face of the thread's instance when this object used it
    // and it is still there; null otherwise (nothing is made anew).
    ComPtr<IDEUtilitiesImpl> UsedDataElementUtilitiesImpl();

    // Missing-data paths and data added to the open map: kept and done on
    // the main thread's object, carried there from other threads.
    HRESULT AddNonExistDataPathname(const wchar_t* path) override;
    HRESULT CheckNonExistDataPathname(const wchar_t* path, VARIANT_BOOL* missing) override;
    HRESULT ClearNonExistDataPathname() override;
    HRESULT SetSkipMapObjNonExistData(VARIANT_BOOL skip) override;
    HRESULT GetSkipMapObjNonExistData(VARIANT_BOOL* skip) override;
    HRESULT AddDataToMapEx(BSTR path, BSTR name, LONG option, IPropertySet* properties, BSTR* result) override;

    // Timestamps: one text per object from UpdateTimestamp until
    // ClearTimestamp, the current local time otherwise.
    HRESULT put_TimestampFlag(VARIANT_BOOL flag) override;
    HRESULT GetTimestampString(BSTR* timestamp) override;
    HRESULT UpdateTimestamp() override;
    HRESULT ClearTimestamp() override;
    // The clock the timestamps read (seconds since the epoch); null restores
    // the system clock. For tests.
    static void SetTimestampClockForTests(std::time_t (*clock)()) noexcept;

    // Display paths of map members and data layers (DisplayPaths.cpp): the
    // catalog path of the dataset behind a definition or data layer, put
    // together from the data connection's parts for the kinds that are
    // built that way, else from the name of the dataset they describe;
    // with topLevel set, a joined table's name is that of the table at the
    // top of its joins.
    HRESULT GetDatasetDisplayName(IUnknown* object, BSTR* name) override;
    HRESULT GetDatasetDisplayName(IUnknown* object, BSTR* out, bool topLevel);
    // The layer a name or path stands for: a map member by path, a
    // registered member by its data's display path, a layer by name.
    HRESULT GetLayerDisplayInfo(BSTR name, IUnknown** object, IGPLayer** layer) override;
    HRESULT GetDisplayInfoForPaths(BSTR text, BSTR prefix, IUnknown* object, IUnknown** result,
                                   IUnknown** second) override;

    // Messages
    HRESULT GetMessage(LONG number, BSTR* text) override;
    HRESULT GetMessageOfType(LONG type, LONG number, BSTR* text) override;
    HRESULT MessageRequest05(LONG type, LONG code, IGPMessage* message) override;
    HRESULT MessageRequest06(LONG type, LONG code, BSTR text1, IGPMessages* messages) override;
    HRESULT MessageRequest07(LONG type, LONG code, BSTR text1, BSTR text2, IGPMessages* messages) override;
    HRESULT MessageRequest08(LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, IGPMessages* messages) override;
    HRESULT MessageRequest09(LONG type, LONG code, BSTR text1, BSTR text2, BSTR text3, BSTR text4,
                             IGPMessages* messages) override;
    HRESULT MessageRequest10() override;
    HRESULT MessageRequest11() override;
    HRESULT MessageRequest12() override;
    HRESULT MessageRequest13() override;
    HRESULT MessageRequest14() override;
    HRESULT AddMessageCode(LONG type, LONG code) override;
    HRESULT MessageRequest16(LONG type, LONG code, BSTR text) override;
    HRESULT MessageRequest17() override;
    HRESULT MessageRequest18(LONG type, LONG code, BSTR text) override;
    HRESULT MessageRequest19() override;
    HRESULT MessageRequest20() override;
    HRESULT MessageRequest21() override;
    HRESULT MessageRequest22() override;
    HRESULT MessageRequest23() override;
    HRESULT MessageRequest24() override;
    HRESULT MessageRequest25() override;
    HRESULT MessageImplRequest03() override;
    HRESULT MessageImplRequest04() override;
    HRESULT MessageImplRequest05() override;
    HRESULT MessageImplRequest06() override;
    HRESULT MessageImplRequest07() override;
    HRESULT MessageImplRequest08() override;
    HRESULT MessageImplRequest09() override;

    // Settings and sinks
    HRESULT get_OptionFlag1(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag1(VARIANT_BOOL flag) override;
    HRESULT get_OptionFlag2(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag2(VARIANT_BOOL flag) override;
    HRESULT get_OptionFlag3(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag3(VARIANT_BOOL flag) override;
    HRESULT get_OptionFlag4(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag4(VARIANT_BOOL flag) override;
    HRESULT get_OptionFlag5(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag5(VARIANT_BOOL flag) override;
    HRESULT get_OptionFlag6(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag6(VARIANT_BOOL flag) override;
    HRESULT get_OptionFlag7(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag7(VARIANT_BOOL flag) override;
    HRESULT get_OptionFlag8(VARIANT_BOOL* flag) override;
    HRESULT put_OptionFlag8(VARIANT_BOOL flag) override;
    HRESULT get_ScriptAnalysisFlag(VARIANT_BOOL* flag) override;
    HRESULT put_ScriptAnalysisFlag(VARIANT_BOOL flag) override;
    HRESULT get_ToolAnalysisFlag(VARIANT_BOOL* flag) override;
    HRESULT put_ToolAnalysisFlag(VARIANT_BOOL flag) override;
    HRESULT get_EditSessionFlag(VARIANT_BOOL* flag) override;
    HRESULT put_EditSessionFlag(VARIANT_BOOL flag) override;
    HRESULT get_IntegerOption(LONG* option) override;
    HRESULT put_IntegerOption(LONG option) override;
    HRESULT put_DataLayerOption(VARIANT_BOOL option) override;
    HRESULT put_ThreadCapsuleFlagA(VARIANT_BOOL flag) override;
    HRESULT put_ThreadCapsuleFlagB(VARIANT_BOOL flag) override;
    HRESULT get_RunGPOnlyInMainThread(VARIANT_BOOL* flag) override;
    HRESULT put_DataElementOptions(VARIANT_BOOL option) override;
    HRESULT get_DataElementOptionA(VARIANT_BOOL* option) override;
    HRESULT put_DataElementOptionB(VARIANT_BOOL option) override;
    HRESULT get_DataElementOptionB(VARIANT_BOOL* option) override;
    HRESULT put_DataElementOptionC(VARIANT_BOOL option) override;
    HRESULT put_ContextPath(BSTR path) override;
    HRESULT get_ContextPath(BSTR* path) override;
    HRESULT put_ContextName(BSTR name) override;
    HRESULT get_ContextName(BSTR* name) override;
    HRESULT get_IsRunningInHostApplication(VARIANT_BOOL* running) override;
    HRESULT get_IsHostSide(VARIANT_BOOL* hostSide) override;
    HRESULT putref_MessageSink(IUnknown* sink) override;
    HRESULT get_MessageSink(IUnknown** sink) override;
    HRESULT putref_EnvironmentManager(IUnknown* environments) override;
    HRESULT get_EnvironmentManager(IUnknown** environments) override;
    HRESULT WriteDebugMessage(BSTR text) override;
    HRESULT AddToRecordCache(IStringArray* texts) override;
    HRESULT ClearRecordCache() override;
    HRESULT SetRepository(IUnknown* repository, LONG id) override;
    // The repository set on the object, else the host's open project, and
    // its identifier (-1: none; S_FALSE without a repository).
    HRESULT GetRepository(IUnknown** repository, LONG* index) override;
    // The open project's path; E_FAIL and an empty text without one.
    HRESULT GetAppRepositoryPath(BSTR* path) override;
    // The layer value of the context map's elevation source layer that the
    // path names ("[ELEVATION_SURFACE_LAYER]\surface\layer"); E_FAIL when none
    // matches or the path has no such prefix (MapMemberValues.cpp).
    HRESULT GetElevationSourceLayers(BSTR path, IGPElevationSurfaceLayer** layer) override;
    HRESULT NotifyServiceOfAppRepository() override;
    HRESULT get_LayerDataTypeCache(IUnknown** cache) override;
    HRESULT ReleaseCachedServices() override;
    HRESULT HasMatchingCIMDefs(IUnknown* value, VARIANT_BOOL* hasMatches) override;
    using IGPUtilitiesImplDefaults::UnregisterMapMember;
    HRESULT UnregisterMapMember(IDataset* member) override;
    HRESULT UnregisterMapMemberAlt(IDataset* member) override;
    HRESULT SaveMapLayersToLayerFile(BSTR path, IDataset* member) override;
    // The flags the data-layer and map-member methods read.
    const UtilitiesOptions& Options() const noexcept { return options_; }
    // Whether a text was entered in the record cache (lower-cased).
    bool InRecordCache(std::wstring_view text) const;

    // The application repository and its map members (AppRepository.cpp)
    HRESULT get_AppRepository(IUnknown** repository) override;
    HRESULT AddPendingInternalDefinition(IUnknown* definition) override;
    HRESULT RegisterMapMember(IUnknown* member, IFIDSet* fidSet) override;
    HRESULT CloneStandaloneTablesToRepository(IUnknown* member, IUnknown* repository, BSTR mapPath,
                                              IDataset** clone) override;
    HRESULT OpenDatasetFromPath(BSTR path, IDataset** dataset) override;
    HRESULT SetWorkspaceVersioningParameters(IUnknown* object) override;
    // Removes the pending definitions from the virtual repository and
    // empties their list.
    void RemovePendingDefinitions();
    // The clones of the tables a table member holds, listed in its
    // definition's copy.
    HRESULT CloneHeldTables(IUnknown* definition, IUnknown* member, IUnknown* repository, BSTR mapPath,
                            IUnknown* copy);
    const BaseArray<MapMemberRecord*>& Records() const noexcept { return state_.records; }

    // Memory workspaces
    HRESULT GetInMemoryWorkspace(IWorkspace** workspace) override;
    HRESULT GetMemoryWorkspace(IWorkspace** workspace) override;
    HRESULT GetArrowTableWorkspace(IWorkspace** workspace) override;

    // Data element forwarders (utilities/outputs/DataElementForwarders.cpp):
    // each hands its call to the thread's data element utilities and
    // answers that status; E_UNEXPECTED, calling nothing, when that object
    // cannot be had.
    HRESULT put_CurrentWorkspace(BSTR path) override;
    HRESULT get_CurrentWorkspace(BSTR* path) override;
    HRESULT get_IgnoredObject(IUnknown** object) override;
    HRESULT get_IgnoredFlag(VARIANT_BOOL* flag) override;
    HRESULT put_IgnoredFlag(VARIANT_BOOL flag) override;
    HRESULT SyncDataElement(IDataElement* element, IDEBrowseOptions* options) override;
    // The table name of a path (the fourth of the name makers).
    HRESULT OpenDatasetFromDataElement(BSTR path, IName** name) override;
    HRESULT ReservedDataElementCall(IUnknown* argument) override;
    HRESULT GetDataElementFromPath(BSTR path, IName** name) override;
    // The name object of the data a path names, of the type when one is given.
    HRESULT GetDataElementFromPath(BSTR path, IGPDataType* type, IName** name);
    HRESULT GetDataElementTypeless(BSTR path, IUnknown** object) override;
    HRESULT GetDataElementOfGPValue(IDataElement* element, IUnknown** object) override;
    HRESULT UIRequestViaDEUtilities(IUnknown* argument, IUnknown** result) override;
    HRESULT GetWorkspaceDataElement(BSTR path, IName** workspaceName) override;
    HRESULT GetParentOfPath(BSTR path, BSTR* parent);
    HRESULT OpenStandaloneTableFromLocation(BSTR location, IDataset** table) override;
    HRESULT putref_DataElementCache(IUnknown* cache) override;
    HRESULT get_DataElementCache(IUnknown** cache) override;
    HRESULT ForwardToDataElementUtilitiesImpl37(BSTR projectPath, IArray** members, IArray** definitions) override;
    // Whether data of the type (any, without one) is at the path; false
    // when the data element utilities cannot be had.
    void DataOfTypeExists(BSTR path, IGPDataType* type, VARIANT_BOOL* exists);
    // The own property set emptied, then given the set's items; the set (or
    // none) handed on. S_OK whatever the data element utilities answer.
    HRESULT CopyDataElementUtilitiesProperties(IPropertySet* properties) override;
    // Empties the data element utilities' dataset caches and refreshes its
    // schema-lock setting; S_OK.
    HRESULT ResetDataElementCaches() override;
    // Keeps the flag and hands it on.
    HRESULT put_RunGPOnlyInMainThread(VARIANT_BOOL flag) override;
    // A cursor over the rows a value shows, with no geometry or field list.
    HRESULT GetQueryFilterOfValue(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, ICursor** cursor) override;
    HRESULT GetQueryFilterOfValue2(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment,
                                   ICursor** cursor) override;
    // The extent of a value: an extent value's kind and envelope, else kind
    // 3 and a copy of the envelope of its geographic data element or of the
    // geographic dataset behind it (none when there is none). S_OK.
    HRESULT GetExtentOfValue(IUnknown* value, LONG* kind, IEnvelope** extent) override;

    // Datasets of values and paths (utilities/outputs/DatasetsOfValues.cpp)
    // The dataset behind a value: its layer's or table view's, an image
    // service's, else its data element's opened (S_OK and none for an
    // element of no path); E_FAIL when the value gives no element.
    HRESULT GetServiceDataPath(IUnknown* value, IDataset** dataset) override;
    HRESULT GetWorkspaceFromPath(BSTR path, IDataset** workspace) override;
    // The dataset of a path: the data element utilities', else the open
    // map's layer or standalone table of that name, else a geodatabase's
    // member opened by name. S_FALSE for an empty path.
    HRESULT GetWorkspaceFromPathEx(BSTR path, IGPDataType* type, IDataset** workspace) override;
    HRESULT IsInputWorkspaceBeingEdited(IUnknown* context, IArray* parameters, VARIANT_BOOL* beingEdited) override;
    // The data source object behind a value: its layer's or opened
    // dataset's raster, taken through its data source, raster faces or a
    // map cache where one applies. S_FALSE for a null value, E_FAIL when no
    // route yields an object.
    HRESULT GetDatasetOfDataElement(IGPValue* value, IUnknown** object) override;

    // Name objects of outputs (utilities/outputs/OutputNameMakers.cpp): the
    // names the data element utilities and the raster name factory make of
    // a path; a failure leaves message 873, with the path masked, as the
    // thread's error information and answers the maker's status.
    HRESULT CreateFeatureClassName(BSTR path, IName** name) override;
    HRESULT CreateRasterDatasetName(BSTR path, IName** name) override;
    HRESULT CreateRasterCatalogName(BSTR path, IName** name) override;
    // With the flag the raster name factory's raster name, else the table
    // name of the path.
    HRESULT CreateRasterName(BSTR path, VARIANT_BOOL flag, IName** name) override;

    // Path forms (utilities/outputs/PathForms.cpp)
    // The long-name form of a path that names something on disk, a
    // separator at its end dropped (not a drive root's); with mode 1 only
    // its folder is converted and unwanted spaces are removed. Network
    // paths pass unchanged. An elevation surface source layer's path
    // becomes its data's catalog path. S_OK.
    HRESULT GetLongPathForm(std::wstring_view path, LONG mode, BSTR* form);
    // The dataset of a data layer: its data source's, else the opened name
    // of its dataset. S_OK and none for a null layer or a name of no data.
    HRESULT GetDatasetOfDataLayer(IUnknown* layer, IDataset** dataset);
    // The raster dataset of an element: its opened full name, else the
    // raster its catalog path makes. E_INVALIDARG for a null element.
    HRESULT GetRasterDatasetOfDataElement(IDataElement* element, IRasterDataset** raster);

    // Default outputs (utilities/outputs/DefaultOutputs.cpp)
    // Whether the message (index -1), or the message of a list at the
    // index, is an error: VARIANT_FALSE for a type below 100.
    HRESULT IsErrorMessage(IUnknown* messages, LONG index, VARIANT_BOOL* isError) override;
    // The default value of an output parameter that was not altered: a free
    // path named after the input (S_OK with the value), the output's own
    // value when it is kept, its value emptied for an empty input.
    HRESULT CreateDefaultOutputValue(IUnknown* environments, BSTR suffix, IGPParameter3* output, IGPValue* input,
                                     BSTR extension, LONG maxNameLength, IGPValue** value) override;
    // The database kind of a path: 1 local geodatabases, 2 enterprise and
    // service databases, 0 anything else.
    static LONG WorkspaceKindOfPath(std::wstring_view path);
    // The input a variable resolution stands for, with the output type it
    // then asks for.
    void ResolveDefaultOutputInput(IGPOutputService* service, IGPVariableManager* variables, ComPtr<IGPValue>& input,
                                   ComPtr<IGPDataType>& outputType);
    // The name builder: S_OK with the new value, S_FALSE when the current
    // output stays, E_FAIL when no free name can be had.
    HRESULT BuildDefaultOutput(const DefaultOutputRequest& request, IGPValue** value);
    // The existence question of a plain folder's own workspace, the one its
    // shapefiles and tables lie in, the folder showing the entry given;
    // null when it cannot be opened.
    ComPtr<IDatasetExistence> FolderWorkspaceExistence(const std::wstring& folder,
                                                       const storefound::FolderEntry& entry);

    // Data type tests (utilities/outputs/DataTypeTests.cpp): composites are
    // searched member by member at any depth.
    // A raster layer type, or a composite holding one.
    static bool IsRasterLayerDataType(IGPDataType* type);
    // A graph type, or a composite holding one.
    static HRESULT ContainsGraphType(IGPDataType* type, VARIANT_BOOL* contains);
    // A type of the multivalue kind {5CEA7586-...}, found also through a
    // multivalue type's member type.
    static HRESULT ContainsMultiValueType(IGPDataType* type, VARIANT_BOOL* contains);
    // elements: some member is a data element type that is no record set
    // type; layers: some member is a layer type that is no data element type.
    static HRESULT ContainsLayerOrRecordSetType(IGPDataType* type, VARIANT_BOOL* elements, VARIANT_BOOL* layers);

    // Element values (utilities/outputs/ElementValues.cpp)
    // The value that a variable, parameter or environment carries,
    // following element references; any other value is itself. A null
    // element, or one that is none of these, gives no value and S_OK.
    HRESULT UnpackGPValue(IUnknown* element, IGPValue** value) override;
    // The new value on the variable at the end of the element's chain, or
    // on the parameter or environment itself; E_FAIL for any other element.
    HRESULT SetValueOfElement(IUnknown* value, IUnknown* element) override;
    HRESULT IsElementValueDerived(IUnknown* element, VARIANT_BOOL* derived) override;
    // The project's geoprocessing items added to the host, its workspace
    // made current and the project kept as the repository; the answers are
    // what UnsetGPEnvironmentProject takes to undo it.
    HRESULT SetGPEnvironmentProjectByPath(BSTR path, VARIANT_BOOL mainThread, IStringArray** addedItems,
                                          BSTR* previousWorkspace) override;
    HRESULT UnsetGPEnvironmentProject(VARIANT_BOOL mainThread, IStringArray* items, BSTR workspace) override;
    HRESULT CheckBlockedTool(IUnknown* item, BSTR scriptPath, IGPMessages** messages) override;

    // Values from paths (utilities/outputs/ValuesFromPaths.cpp): the value
    // a parameter's text stands for with its data type; mode 0 resolves an
    // input, mode 1 makes an output (any other mode: the type makes it).
    HRESULT MakeDataElementFromValue(BSTR path, IGPDataType* type, LONG mode, IGPValue** value) override;
    HRESULT MakeDataElementFromValueEx(BSTR path, IGPDataType* type, LONG mode, VARIANT_BOOL fallback,
                                       IGPValue** value) override;
    // A project item, a graph, a raster address with a token, else the data
    // element of the path's long form; else the type's value of it.
    HRESULT MakeValueFromPath(BSTR path, IGPDataType* type, LONG mode, VARIANT_BOOL fallback, IGPValue** value);
    // An output's element made by the type in the workspace its parent (or
    // the current workspace) names, with that workspace's element.
    HRESULT MakeOutputElementInWorkspace(BSTR path, IGPDataType* type, IDataElement** element,
                                         IDataElement** workspaceElement);
    // E_POINTER for a null out, as every operation here.
    HRESULT MakeOutputDataElement(BSTR name, IGPDataType* type, BSTR workspacePath, IDataElement** element) override;
    HRESULT MakeFeatureLayerValue(BSTR path, IGPValue** value) override;
    HRESULT MakeRasterDataElement(BSTR path, IRasterDataset** raster) override;
    HRESULT MakeDataElementOfType(BSTR path, IFeatureDataset** dataset) override;
    HRESULT MakeTableDataElement(BSTR path, ITable** table) override;
    HRESULT OpenDatasetOfKind1(BSTR path, IDataset** dataset) override;
    HRESULT OpenDatasetOfKind2(BSTR path, IDataset** dataset) override;

    // The element of the table a local path names (a CSV or text file, a
    // dBASE table, a GeoPackage or file geodatabase table, a relative path
    // taken from the current directory), else of the raster GDAL opens
    // there, else of a network folder, else what a file data type makes of
    // it; else the element the data element utilities make of the path
    // (MakeDataElementEx with the flag set).
    HRESULT MakeDataElement(BSTR path, IGPDataType* type, IDEBrowseOptions* options, IDataElement** element) override;
    HRESULT MakeDataElementEx(BSTR path, IGPDataType* type, IDEBrowseOptions* options, VARIANT_BOOL flag,
                              IDataElement** element) override;
    HRESULT GetDataElementFromPathEx(BSTR path, IDEBrowseOptions* options, IArray** elements) override;
    // The element of the table, raster or network folder at a local path;
    // the failing status of the table's opening when none is made.
    HRESULT MakeLocalDataElement(BSTR path, IDataElement** element);
    // The element a file data type makes of a path; E_NOINTERFACE for a
    // type of another kind.
    HRESULT MakeFileTypeElement(BSTR path, IGPDataType* type, IDataElement** element);

    // The table or dataset element behind a value: a data element itself,
    // a layer's data element, a table view's table element. None (S_OK)
    // for any other value.
    HRESULT GetReportDataSource(IUnknown* value, IUnknown** table) override;
    // The table behind a value, opened from its catalog path through the
    // data access stand-in: a table view's table element, a layer's data
    // element, a data element's own path, a record set's source path; the
    // filter joins the view's or layer's where clause and its map member's
    // definition query, and keeps to the value's selection when it has one.
    // E_INVALIDARG for any other value; a path that opens no table gives its
    // failure.
    HRESULT GetQueryFilterOfLayerEx(IUnknown* value, ITable** table, IQueryFilter** filter) override;
    // The same for a feature class; E_NOINTERFACE for a table of no shapes.
    HRESULT GetQueryFilterOfLayer(IUnknown* value, IFeatureClass** featureClass, IQueryFilter** filter) override;
    // The layer of the host's open project that a name or a path of names
    // ("Transport\Roads") names in any of its maps, letter case aside
    // (LayerValues.cpp); none, and S_OK, when nothing matches.
    HRESULT GetMapMemberFromPath(BSTR path, IDataset** member) override;
    // The layer value of a map member: the thread's data type factory's
    // layer support (LayerValues.cpp). None, and S_OK, when it makes none.
    HRESULT GetLayerValues(IUnknown* member, IGPLayer** layer) override;
    // The same for a member of any document-model thread: each thread's
    // project is the host's one open project here.
    HRESULT GetLayerValuesEx(IUnknown* member, LONG repositoryId, IGPLayer** layer) override;

    // The open project's layers and definitions (utilities/cim/MapMemberLookups.cpp).
    // The map member a layer name, layer path or "map\layer" path names,
    // a "CIMPATH=" path of the open project or of the object's repository,
    // or a member path into a layer file, asked for as the interface, with
    // its layer value; both null (S_OK) when nothing matches, S_FALSE for
    // an empty path; a layer file that cannot be read gives its failure.
    HRESULT GetMapMemberFromPathEx(BSTR path, REFIID iid, IDataset** member, IGPValue** layerValue) override;
    // The definition of the layer of that name in the map at the index (-1:
    // any), as the interface; none and S_FALSE when there is none. The flag
    // and the two selectors are not used yet.
    HRESULT GetCIMDefFromNameString(BSTR name, LONG mapIndex, LONG flag, SHORT first, SHORT second, REFIID iid,
                                    IUnknown** definition);
    // The map member a definition describes: the same definition, or one of
    // the same name over an equal data connection. E_FAIL when none does.
    HRESULT GetCIMDefsOfMaps(IUnknown* definition, IUnknown** member) override;
    // The definition at a "CIMPATH=" (or "cimpath=") path, backslashes read
    // as slashes: the object's own repository's, else the open project's,
    // as the repository holds it. E_FAIL when none knows the path.
    HRESULT GetCIMDefFromCIMPathNoUpdate(BSTR path, IUnknown** definition) override;
    // Group layers added to the open map (utilities/cim/GroupLayers.cpp): a
    // new group definition of the name with the flag, its text added
    // through AddDataToMapEx under the group text at the position; the
    // added group's reference text goes out. E_FAIL when no group can be
    // made.
    HRESULT CreateGroupLayerDefinition(BSTR name, BSTR group, VARIANT_BOOL flag, LONG position, BSTR* text);
    HRESULT CreateGroupLayer(BSTR name, BSTR* text) override;
    HRESULT CreateGroupLayerEx(BSTR name, VARIANT_BOOL flag, LONG count, BSTR* text) override;
    // Standalone tables and map-member records (MapMembers.cpp).
    // The standalone table a path names: a registered one by its name or
    // path, a table of the open project by its name or "map\table", a table
    // of a layer file; nothing is added to the project. S_FALSE for a blank
    // path; none and S_OK when nothing matches.
    HRESULT AddStandaloneTable(BSTR path, IDataset** member) override;
    HRESULT AddStandaloneTableEx(BSTR path, IDataset** member, IGPTableView** tableView) override;
    // A new table view value of a standalone table: its table element, its
    // definition, its map and its place there.
    HRESULT GetTableViewOfStandaloneTable(IUnknown* member, IUnknown** tableView) override;
    HRESULT GetTableViewOfStandaloneTableEx(IUnknown* member, LONG threadIndex, IUnknown** tableView) override;
    // The repository index, map path, member id and full path of a
    // definition: a registered record's id and name first, the open
    // project's map of the member; -1 and empty where unknown, and the
    // definition's name for a full path shorter than two characters.
    HRESULT GetMapAndIDFromCIMPath(IUnknown* definition, LONG* repositoryIndex, BSTR* mapPath, LONG* memberId,
                                   BSTR* fullPath) override;
    HRESULT GetMapAndIDFromCIMPathEx(IUnknown* definition, LONG threadIndex, LONG* repositoryIndex, BSTR* mapPath,
                                     LONG* memberId, BSTR* fullPath) override;
    // The definition stored in the object's own repository, its live member
    // registered with the FID set and handed out (the out may be null).
    HRESULT RegisterCIMDefinition(IUnknown* definition, IFIDSet* fidSet, IDataset** member) override;
    // Removes the records of the member or of its definition's path;
    // S_FALSE when there were none.
    HRESULT UnregisterMapMember(IUnknown* member) override;

    // Datasets of layer and table values (DataLayers.cpp).
    // The definition a layer or table view value holds; null when none.
    static ComPtr<ICIMDefinition> DefinitionOfLayerOrTableView(IUnknown* value);
    // The map member of the open project a layer or table value shows: the
    // member over the value's definition, else the layer (mode 0 or 1) or
    // standalone table (mode 0 or 2) its definition's name or its text
    // names. S_FALSE and none when nothing matches.
    HRESULT GetMapMemberOfValue(IUnknown* value, LONG mode, IDataset** member) override;
    // The dataset of the map member a layer value (a table view value)
    // shows; E_FAIL when there is none.
    HRESULT GetDatasetFromValue(IUnknown* value, IDataset** dataset);
    HRESULT GetDatasetOfTableView(IUnknown* value, IDataset** dataset);
    // Either of the two for a layer or table view value; E_FAIL for others.
    HRESULT GetDatasetOfLayer(IUnknown* value, IUnknown** dataset);
    // The dataset of a map member (itself) or of a definition: the
    // project's member over it, else the member the repository (given, else
    // the current one) makes of it, else the definition itself.
    HRESULT GetDatasetFromLayerValue(IUnknown* repository, IUnknown* member, IDataset** dataset);
    // The dataset of a layer value's member, or of a layer element's path;
    // E_FAIL for other values.
    HRESULT GetDatasetOfLayerValue(IUnknown* value, IUnknown** dataset) override;
    // The dataset of a table view value's member; none and S_OK without one.
    HRESULT GetDatasetOfLayerOrTable(IUnknown* value, IDataset** dataset) override;
    // A table element value itself; with wantTable the table of the map
    // member a layer's name names, else the layer's table element. None and
    // S_OK when there is none.
    HRESULT GetLayerValueDataset(IUnknown* value, VARIANT_BOOL wantTable, IUnknown** result) override;
    // The data behind a value: a data element's opened data, a layer's or
    // table view's map member.
    HRESULT GetLayerFileOfValue(IUnknown* value, IUnknown** object) override;
    // The internal map's definition, made again when a reset released it.
    HRESULT GetInternalMapDefinition(IUnknown** definition) override;
    // Keeps the caller's layer data type and sets the layer data flags from
    // its raster and surface kinds.
    HRESULT GetLayerDataTypes(IUnknown* dataType) override;
    // Selections of layer and table values (DataLayerSelections.cpp).
    // Restricts the target query filter to the rows of a selection that is
    // not empty; anything else leaves it alone.
    static void GetFIDSetFromSelection(IUnknown* target, ISelectionSet* selection);
    // The identifier set of an object's selection: a value's own when it
    // stands for no map member, else the set a registered record of the
    // member's path holds, else the map's selection of the member, else the
    // value's own. None and S_OK when nothing is selected.
    HRESULT MakeLayerValueWithSelection(IUnknown* object, IFIDSet** fidSet) override;
    HRESULT MakeLayerValueWithSelectionEx(IUnknown* object, LONG repositoryIndex, IFIDSet** fidSet) override;
    // The value's identifier set given to the registered records of its
    // member's path: S_OK when one took it, S_FALSE when none did or the
    // value is no layer or table view.
    HRESULT GetSelectionOfLayerValue(IUnknown* value, IUnknown* unused) override;
    HRESULT GetSelectionOfLayerValueEx(IUnknown* value, LONG repositoryIndex) override;
    // The selected rows of a value that its where clauses admit; none and
    // S_OK without a selection. The area is not used.
    HRESULT GetSelectionSet(IUnknown* value, IUnknown* area, ISelectionSet** selection) override;
    // A search cursor over the rows a value shows (its selection, else its
    // table with the value's filter), limited to the geometry's envelope and
    // the fields given. Update cursors (the second forms) are not to be had
    // on this platform: E_FAIL.
    HRESULT BuildQueryFilter(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry,
                             IStringArray* fields, ICursor** cursor) override;
    HRESULT BuildQueryFilter2(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry,
                              IStringArray* fields, ICursor** cursor) override;
    HRESULT BuildQueryFilterFromSelection(IUnknown* value, ISelectionSet* selection, VARIANT_BOOL flag,
                                          IUnknown* environment, IGeometry* geometry, IStringArray* fields,
                                          ICursor** cursor) override;
    HRESULT BuildQueryFilterFromSelection2(IUnknown* value, ISelectionSet* selection, VARIANT_BOOL flag,
                                           IUnknown* environment, IGeometry* geometry, IStringArray* fields,
                                           ICursor** cursor) override;
    // Data layers (utilities/layers/DataLayerSteps.cpp): none are made yet,
    // so the clean-up has nothing to do (S_OK), and the refresh of the
    // layers of outputs clears the data layer option.
    HRESULT CleanUpDataLayers(LONG code) override;
    HRESULT RefreshLayersOfOutputs(IUnknown* tool, LONG code, IArray* definitions, IStringArray* mapPaths) override;
    // No map holds data layers here: the disconnection disconnects none
    // (the count is a repository hint and stays as given), the release puts
    // none back, and no standalone table of a map is found for a path.
    HRESULT DisconnectDataLayerEx(IUnknown* data, VARIANT_BOOL dropCachedPaths, VARIANT_BOOL skipHostDisconnect,
                                  VARIANT_BOOL matchRelated, VARIANT_BOOL keepRelationshipMatches,
                                  LONG* repositoryHint, IArray** definitions, IStringArray** mapPaths) override;
    HRESULT ReleaseDataLayer(IUnknown* data, VARIANT_BOOL dropCachedPath, VARIANT_BOOL skip, LONG code,
                             IArray* releaseDefinitions, IStringArray* releaseMapPaths) override;
    HRESULT GetTableDisplayInfo(BSTR name, IDataset** member, IUnknown** tableView) override;
    // The registered record whose path is that path (backslashes read as
    // slashes, letter case aside), the newest first; null and S_FALSE when
    // none is. The record stays the object's.
    HRESULT FindMapMemberRecord(std::wstring_view path, MapMemberRecord** record) const;
    // The project's layer definitions over the data of the object (a value,
    // data element, dataset or definition), compared by the standard form
    // of their display paths, with their names, parallel by index; empty
    // lists when none is. E_POINTER for a null object or first out.
    HRESULT FindMatchingCIMDefs(IUnknown* value, VARIANT_BOOL a, IArray** definitions, IStringArray** names) override;
    HRESULT FindMatchingCIMDefsEx(IUnknown* value, VARIANT_BOOL a, VARIANT_BOOL b, IArray** definitions,
                                  IStringArray** names) override;
    // A map member's display table: its definition's, as the map engine
    // hands it out. S_FALSE and none for a member without one.
    HRESULT GetLayerValueDatasetEx(IUnknown* member, ILayerDataSource** source) override;
    // GetMapMemberFromPathEx for any member, with its layer value.
    HRESULT GetMapMemberAndDatasetFromPath(BSTR path, IDataset** member, IGPValue** layerValue) override;

    // Data tests and copies (utilities/outputs/DataTests.cpp).
    // Whether a data type or value denotes data: data elements, maps,
    // layouts, layers and table views, a composite by its first member, a
    // value table by its first column; record sets are no data.
    HRESULT IsDataValue(IUnknown* object, VARIANT_BOOL* isData) override;
    // Whether the object itself answers the face of a data kind (a record
    // set or its type is none).
    static bool AnswersDataKind(IUnknown* object);
    // Whether the data behind a value exists, inside one dataset cache
    // nesting; S_FALSE when nothing unpacks.
    HRESULT ValueDataExists(IGPValue* value, VARIANT_BOOL check, VARIANT_BOOL* exists) override;
    HRESULT ValueDataExistsNoCache(IGPValue* value, VARIANT_BOOL* exists) override;
    // The source's data copied to the output's path (a local path that
    // holds nothing yet).
    HRESULT CopyValueToOutput(IGPValue* source, IGPValue* output) override;
    // No server connections are known yet: none, and S_OK.
    HRESULT GetServerConnectionName(IUnknown* element, IName** name) override;
    // The layer value of the map member that GetMapMemberFromPath finds;
    // S_FALSE and none when there is none or it makes no value.
    HRESULT QueryMapMemberFromPath(BSTR path, IUnknown* unused, IGPLayer** layer) override;
    // Nor does it name a standalone table: S_FALSE and none.
    HRESULT AddTableViewToDocument(BSTR path, IUnknown* second, IGPTableView** tableView) override;
    // Graphs (Graphs.cpp): graph values of charts, chart files and names,
    // their data tables and stored forms (utilities/core/GraphStore.h), and
    // the thread's graph tables.
    HRESULT CreateGraphFromFile(BSTR path, IGPGraph** graph) override;
    HRESULT CreateGraphValue(IUnknown* graphObject, IGPGraph** graph) override;
    HRESULT CopyGraphData(IUnknown* source, IGPGraphDataTable** table) override;
    HRESULT WriteGraphData(IUnknown* source, VARIANT* serialized) override;
    HRESULT LoadGraph(VARIANT serialized, IUnknown** graphObject) override;
    HRESULT SaveGraph(IUnknown* graphObject, VARIANT* serialized) override;
    HRESULT AddGraphTables(IUnknown* graphObject) override;
    HRESULT AddGraphTablesEx(IUnknown* graphObject, IGPGraph* graph) override;
    HRESULT RemoveGraphByName(BSTR name) override;
    HRESULT RemoveGraph(IUnknown* graphObject) override;
    HRESULT EnumGraphValues(VARIANT_BOOL hostOnly, IEnumGPValue** graphs) override;
    HRESULT FindGraph(BSTR name, IUnknown** graphObject, IGPGraph** graph) override;
    HRESULT MakeGraphOutputName(IUnknown* container, BSTR suffix, LONG maxLength, IGPValue* value, IGPValue* output,
                                BSTR* name, IGPGraph** graph) override;
    // The pair of the graph tables whose chart or graph value has the name
    // (letter case aside; charts first): its index, its chart as the graph
    // name face (null when the pair holds none) and, when asked, its value.
    // S_FALSE and -1 when none has it.
    HRESULT FindGraphInTables(std::wstring_view name, LONG* index, IUnknown** graphObject, IGPGraph** graph);
    // The chart of a ".tee" or ".grf" data element, named after its path;
    // none for another path.
    HRESULT LoadGraphOfDataElement(IUnknown* element, IUnknown** graphObject);
    // The chart file at the path, read by the first chart class or else the
    // second.
    HRESULT LoadGraphFile(BSTR path, IUnknown** graphObject);
    HRESULT MakeGraphDataTable(IUnknown* graphObject, IGPGraphDataTable** table);
    // Mosaic datasets and rasters (MosaicRaster.cpp): ready-made
    // parameters (a member or value whose class cannot be made is left
    // unset), a value's raster builder and an image service's size check.
    HRESULT MakeMosaicDatasetParameter(IGPParameter** parameter) override;
    HRESULT MakeTableOrRasterParameter(IGPParameter** parameter) override;
    HRESULT MakeMosaicInputParameter(IGPParameter** parameter) override;
    HRESULT MakeRasterInputParameter(IGPParameter** parameter) override;
    HRESULT MakeRasterTypeParameter(IGPParameter** parameter) override;
    HRESULT GetRasterBuilder(IUnknown* value, IUnknown** builder) override;
    // The mosaic dataset behind a value (its map member's, or its data's),
    // with the catalog rows or the query filter of the member's selection
    // when the member has a definition set. E_FAIL without one.
    HRESULT GetMosaicSelectionFIDSet(IUnknown* value, IUnknown** mosaicDataset, ISelectionSet** selection) override;
    HRESULT GetMosaicQueryFilter(IUnknown* value, IUnknown** mosaicDataset, IQueryFilter** filter) override;
    // The input that stands for a raster value: its text (a server's data
    // store item resolved), or the name object of a remote workspace's
    // data, a raster dataset or catalog or a service, or a layer's dataset
    // name with the layer's selection when it has a definition set.
    HRESULT GetRasterInputOfValue(IUnknown* value, VARIANT* input, ISelectionSet** selection) override;
    // E_INVALIDARG for a raster without an image service, an empty extent
    // or a cell size that is 0 or less or not finite; a count of columns or
    // rows above the service's limits fails through the raster error chain
    // with the limits' text (and, in a server, as an error message).
    HRESULT CheckRasterAnalysisEnvironment(IUnknown* raster, IGPEnvironmentManager* environments) override;
    enum class MosaicFilterKind { None, Selection, QueryFilter };
    struct MosaicLookup;
    HRESULT FindMosaicOfValue(IUnknown* value, MosaicFilterKind filterKind, MosaicLookup& found);
    // Whether the text matches the pattern as the data element utilities
    // match it: "*" any run, "^*" a star, without regard to case. S_OK and
    // true, or S_FALSE and false; a null out is allowed.
    HRESULT IsSamePathPrefix(BSTR pattern, BSTR path, VARIANT_BOOL* matches) override;

    // The element the data element utilities build of a name object (a
    // feature class element for a feature class, "in_memory\<name>" for
    // the in-memory workspace's), the name its full name.
    HRESULT GetDataElementFromName(IName* name, IDataElement** element) override;

    // The map, layout or report of that name (letter case aside) in the
    // host's open project, as a new value with its name, path, the main
    // document-model thread and, for a map, its definition code, type and
    // viewing mode. S_FALSE and none for an empty name, a name the project
    // does not hold, or no open project. The first out of the forms that
    // have one always stays null; the repository index and path are not
    // used (there is one open project).
    HRESULT GetMapCIMDefEx(BSTR name, LONG repositoryIndex, BSTR repositoryPath, IUnknown** object,
                           IGPMap** map) override;
    HRESULT GetMapCIMDef(BSTR name, IUnknown** object, IGPMap** map) override;
    HRESULT GetMapCIMDefByName(BSTR name, IUnknown* unused, IGPMap** map) override;
    HRESULT GetLayoutCIMDefEx(BSTR name, IUnknown** object, IGPLayout** layout) override;
    HRESULT GetLayoutCIMDef(BSTR name, IUnknown* unused, IGPLayout** layout) override;
    HRESULT GetReportCIMDef(BSTR name, IUnknown* unused, IGPReport** report) override;

    // Output spatial reference
    HRESULT GetOutputCoordinateSystem(IGPEnvironmentManager* environments, ISpatialReference* input, IEnvelope* extent,
                                      double mMin, double mMax, double zMin, double zMax, IUnknown* location,
                                      ISpatialReference** result) override;
    HRESULT GenerateOutputSpatialReference(IGPEnvironmentManager* environments, ISpatialReference* input,
                                           ISpatialReference* outputCoordinateSystem, IEnvelope* extent, double mMin,
                                           double mMax, double zMin, double zMax, IUnknown* location,
                                           ISpatialReference** result) override;
    HRESULT GenerateSpatialReference(IArray* inputs, ITable* table, double number, ISpatialReference** spatialReference,
                                     IEnvelope** extent, VARIANT_BOOL* mFlag, double* mMin, double* mMax,
                                     VARIANT_BOOL* zFlag, double* zMin, double* zMax) override;
    HRESULT GetSpatialGridSizes(IGPEnvironmentManager* environments, IUnknown* reserved1, double grid1, double grid2,
                                double grid3, IUnknown* reserved2, IUnknown* geometryDefinition) override;
    // The number of the named environment's value; 0.0 when any link of the
    // way to it is missing.
    static double GetEnvironmentDouble(IGPEnvironmentManager* environments, const wchar_t* name);
    // The unit code (kavoUnits) of a spatial reference's linear unit; 11 for
    // a geographic system, 0 for none.
    static LONG GetSpatialReferenceUnits(ISpatialReference* spatialReference);
    // Both missing or the same object, else the first's comparison (or, for
    // one without it, IClone equality) decides.
    static bool IsSameSpatialReference(ISpatialReference* first, ISpatialReference* second);

    // Geographic transformations
    HRESULT GetGeoTransformationsEnv(IGPEnvironmentManager* environments, IStringArray** names) override;
    HRESULT GetGeoTransformations(IGPParameter* parameter, IUnknown* reserved, ISpatialReference* input,
                                  ISpatialReference* output, IGPMessage* message) override;
    HRESULT GetGeoTransformationsEx(IGPValue* value, ISpatialReference* input, ISpatialReference* output,
                                    IGeoTransformation** transformation) override;
    using TransformationList = std::vector<ComPtr<IGeoTransformation>>;
    // The shared steps of the transformation methods.
    static bool IsSameGeographicSystem(ISpatialReference* first, ISpatialReference* second);
    static ComPtr<IGeoTransformation> FindTransformationByName(std::wstring_view name, const TransformationList& list);
    static bool CollectDirectTransformations(ISpatialReference* a, ISpatialReference* b, TransformationList& found,
                                             const TransformationList& candidates);
    static bool CollectTransformationsTouching(ISpatialReference* a, TransformationList& found,
                                               const TransformationList& candidates);
    static bool GetOtherEndOfTransformation(ISpatialReference* a, IGeoTransformation* transformation,
                                            ComPtr<ISpatialReference>& other);

    // Row buffers
    HRESULT GetRowValueStorage(IRow* row, void** storage) override;
    HRESULT CopyRowValues(IRow* row, VARIANT** values) override;
    HRESULT SetRowValues(IRow* row, LONG shapeField, VARIANT* values) override;
    HRESULT AllocRowValues(IRow* row, VARIANT** values) override;
    HRESULT FreeRowValues(IRow* row, VARIANT* values) override;
    HRESULT ReadRowBlock(ICursor* cursor, LONG rowCount, VARIANT** block, LONG* rowsRead) override;
    HRESULT AllocRowBlock(ICursor* cursor, LONG rowCount, VARIANT** block) override;
    HRESULT FreeRowBlock(ICursor* cursor, VARIANT* block, LONG rowCount) override;
    HRESULT InsertRowBlock(ICursor* insertCursor, IRowBuffer* buffer, LONG shapeField, VARIANT* block,
                           LONG rowCount) override;
    HRESULT PackRowsToBytes(ICursor* cursor, LONG rowCount, LONG* rowsPacked, VARIANT* bytes) override;
    HRESULT UnpackRowsFromBytes(ICursor* insertCursor, IRowBuffer* buffer, LONG shapeField, VARIANT* bytes,
                                LONG rowCount) override;
    HRESULT putref_UnpackFieldMap(ILongArray* fieldMap) override;
    HRESULT get_RowArray(IArray** rows) override;
    HRESULT AddToRowArray(IUnknown* object) override;
    HRESULT ClearRowArray() override;

    // Consolidation changes (utilities/outputs/Consolidation.cpp): the rows
    // a consolidated geodatabase records as inserted, updated and deleted,
    // written to their source datasets in workspaces the user allowed.
    HRESULT ApplyConsolidationChanges(IDataElement* workspace, IGPMessages* messages,
                                      IUnknown* cancelTracker) override;
    // Which field of a table of changed rows feeds each field of a target.
    struct DeltaFieldMap {
        std::vector<LONG> entries; // per target field: the changed rows' field, or -1
        std::wstring keyName;      // the target's global key field, or empty
        LONG targetKeyIndex = -1;
        LONG keyIndex = -1; // the changed rows' global key field, or -1
    };
    HRESULT MapDeltaFields(ITable* target, ITable* changes, DeltaFieldMap& map);

    // Result files and geoprocessing packages opened into the history and
    // the open map (utilities/core/ResultPackages.cpp): each tool run of the
    // result a result, each layer and table on the map under a group named
    // after the result. Paths inside the result are taken against the
    // result file's folder; the current directory is left alone. A
    // package is unpacked into a private folder kept until a reset of
    // level 0 or the object's end.
    HRESULT OpenResultPackageEx(const wchar_t* path, LONG* resultCount, LONG* layerCount, LONG* tableCount) override;
    HRESULT OpenResultPackage(const wchar_t* path) override;
    // One stored layer on the map under the group (null: the map itself),
    // a stored group as a new group with its layers in order.
    HRESULT AddPackageLayer(IUnknown* layer, BSTR group);
    // The composites of a result added with their members as a whole
    // through the document service: kind-S layers and composite tables, or
    // kind-G layers. What no composite holds is left in the arrays for the
    // caller to add on its own. S_FALSE when there is no composite of the
    // kinds, E_UNEXPECTED without the document service.
    HRESULT AddCompositeMembersOfResult(IArray* layers, IArray* tables, BSTR group);
    HRESULT AddGroupMembersOfResult(IArray* layers, IArray* tables, BSTR group);
    // Their steps: the members' definition texts as the document service
    // converts them, a composite added through it, a package's result file
    // (the package path when it holds none), a result of a tool run added
    // to the history, and the streams of an older result file (false when
    // the layers and tables end in a failure).
    HRESULT ConvertMemberTexts(IGPDocumentService* service, const std::vector<ComPtr<IUnknown>>& members,
                               std::vector<BString>& converted);
    HRESULT AddCompositeToMap(IGPDocumentService* service, IUnknown* composite, BSTR group);
    HRESULT OpenPackageResult(const wchar_t* path, std::wstring_view extension, std::wstring& resultPath);
    HRESULT AddResultOfProcess(IUnknown* process);
    // A member's definition text added to the open map at the end, under
    // the group.
    HRESULT AddResultMemberToMap(BSTR text, BSTR group);
    bool AddStoredLayersAndTables(IStorage* storage, const std::wstring& folder);
    void AddStoredProcesses(IStorage* storage, const std::wstring& folder);

    // Toolboxes from function families (utilities/outputs/CategoryToolboxes.cpp):
    // a ".tbx" toolbox of the family's functions in the folder, named as the
    // caller asks (a plain file name, else E_INVALIDARG). E_FAIL when a file
    // or toolbox of that name is there already; S_OK when no family matches.
    HRESULT CreateToolboxFromCategory(BSTR familyName, BSTR folder, BSTR toolboxName) override;
    // Enterprise paths (utilities/outputs/EnterprisePaths.cpp).
    // The last component of a path through a connection file qualified
    // with the connection's database and user by the workspace's SQL
    // syntax; any other path, or one whose workspace cannot be had, comes
    // back as it is (S_OK).
    HRESULT QualifyCatalogPath(BSTR path, BSTR* qualified) override;
    HRESULT QualifyDataElementPath(IGPValue* value) override;
    // The value's path with its last component reduced to the bare table
    // name; a value that unpacks to nothing gives an empty text and S_OK.
    HRESULT GetUnqualifiedName(IGPValue* value, BSTR* name) override;
    // Whether the per-user "ParseDBCONN" setting is on, read afresh: on
    // unless it is a number other than 1.
    static bool IsParseDBCONNEnabled();
    // Whether tools can take the value's data: it needs no newer
    // geodatabase release than theirs, or lies in memory or scratch space;
    // a value table when every cell can.
    static bool IsGeodatabaseReleaseSupported(IGPUtilities4* utilities, IGPValue* value);
    // The workspace of a path's workspace name, or a feature dataset's
    // workspace; null when there is none.
    ComPtr<IWorkspace> WorkspaceOfPath(BSTR path);

    // Output names (utilities/outputs/OutputNames.cpp): S_OK with the
    // message filled for a naming problem, S_FALSE when the name passes
    // (the message then tells whether and where the output exists).
    HRESULT ValidateOutputName(IGPParameter* parameter, IGPValue* value, IGPMessage* message, IUnknown* environments,
                               VARIANT_BOOL* exists) override;
    // Whether the dataset a value names exists in its geodatabase, and its
    // full path there, with a feature dataset the path leaves out
    // (utilities/outputs/DatasetNameOfPath.cpp).
    HRESULT GetDatasetNameOfPath(IGPValue* value, VARIANT_BOOL* exists, BSTR* path) override;

    // Dataset copies (utilities/outputs/DatasetCopies.cpp)
    HRESULT CopyDataset(IGPValue* source, VARIANT_BOOL applyOutputEnvironments, BSTR targetPath) override;
    HRESULT put_MatchingFlag(VARIANT_BOOL flag) override;
    HRESULT get_MatchingFlag(VARIANT_BOOL* flag) override;
    // The table behind a value: a record set's own table when it holds its
    // rows, an in-memory path's table, else GetQueryFilterOfLayerEx's.
    HRESULT TableOfValue(IGPValue* value, ITable** table);

    // Memory copies (utilities/outputs/MemoryCopies.cpp)
    HRESULT CopyMemoryValue(IGPValue* value, BSTR workspacePath, IGPValue** copy) override;
    // values: the caller's collection, a property set that receives each
    // new value (an object) under its parameter's name.
    HRESULT CopyMemoryParameterValuesTo(IArray* parameters, IUnknown* values, VARIANT_BOOL inputsOnly,
                                        BSTR workspacePath) override;
    HRESULT CopyMemoryParameterValues(IArray* parameters, IUnknown* values, VARIANT_BOOL inputsOnly) override;
    HRESULT CopyMemoryInputValues(IArray* parameters, IUnknown* values) override;
    // The value's data copied under a free name into the workspace, and a
    // value of the copy; no copy (S_FALSE) for a value without text.
    HRESULT CopyValueToWorkspace(IGPValue* value, BSTR workspacePath, IGPValue** copy);

    // Feature classes (utilities/outputs/FeatureClasses.cpp): created with
    // the environment's output spatial reference (else the source's), the
    // shape field's spatial index built anew, one feature class exported
    // into another.
    HRESULT CreateFeatureClass(BSTR outputPath, BSTR option, IEnvelope* extent, IUnknown* spatialReferenceSource,
                               IGPEnvironmentManager* environments, IFields* fields,
                               IFeatureClass** featureClass) override;
    HRESULT RebuildSpatialIndex(IUnknown* value) override;
    // The rebuild on a table (a joined table's source in its place): the
    // index of the shape field alone is deleted and a new one added; an
    // equal index that stays is no error. Nothing for a table without a
    // workspace or a geometry shape field.
    static HRESULT RebuildSpatialIndexOfTable(IUnknown* table);
    HRESULT ExportFeatureClass(IDataElement* input, IDataElement* output) override;
    // The export's output fields: the input name's fields, cloned, without
    // the prefixes of joined and qualified inputs, checked for the output
    // name's workspace. E_FAIL without either name or the input's table.
    static HRESULT ExportOutputFields(IUnknown* inputName, IUnknown* outputName, IFields** fields);

    // Fields (utilities/outputs/Fields.cpp): the fields of whatever a value
    // holds, its data source's (a raster's attribute table for a raster),
    // else those of the value its text and data type make; S_FALSE when
    // nothing has fields. A field by name: names first, then aliases
    // (FindField), or either in one pass with unqualified names as a last
    // try (FindFieldEx); S_FALSE when none matches.
    HRESULT GetFields(IUnknown* value, IFields** fields) override;
    HRESULT GetFields(IGPValue* value, IFields** fields) override;
    HRESULT GetFieldsEx(IGPValue* value, IFields** fields, IUnknown** source) override;
    HRESULT FindField(IUnknown* value, BSTR name, IField** field) override;
    HRESULT FindField(IGPValue* value, BSTR name, IField** field) override;
    HRESULT FindFieldEx(IGPValue* value, BSTR name, VARIANT_BOOL unqualified, LONG* index, IField** field) override;
    HRESULT HasField(IUnknown* value, IField* field, VARIANT_BOOL* hasField) override;
    // Child data elements (utilities/outputs/ChildDataElements.cpp): the
    // element's own children, else the items that the item catalog of the
    // workspace two levels up relates to the path; E_UNEXPECTED when that
    // workspace keeps no catalog face.
    HRESULT GetChildDataElements(IDataElement* element, IDataElementArray** children) override;

    // Service paths (utilities/outputs/ServicePaths.cpp): the data-layer
    // records the clean-up reads, one entry in each of the five lists;
    // whether a value is edited through its service; the dataset of a
    // service address (none: nothing is fetched from here); the name object
    // of a scene service address or of a path below a server connection
    // file; the image service layers of values.
    HRESULT ReservedArrayCall(IUnknown* unused1, IUnknown* unused2, IUnknown* unused3, IUnknown** first,
                              IUnknown** second) override;
    HRESULT AddObjectToArray(IUnknown* dataLayer, IArray* first, IUnknown* third, IArray* second) override;
    HRESULT AddToObjectArray(IUnknown* dataLayer, IArray* first, IUnknown* third, IArray* second, SHORT flag);
    bool IsLayerValueEditable(IUnknown* value);
    HRESULT GetServiceDataConnection(BSTR address, IDataset** dataset);
    HRESULT ResolveServicePath(BSTR text, IName** name) override;
    HRESULT GetImageServiceDataElement(IUnknown* value, IUnknown** dataLayer);
    HRESULT NormalizeImageServiceURL(IUnknown* value, IUnknown** dataLayer);
    // The address an image service layer is given: leading blanks dropped,
    // "/rest" dropped; false unless it begins with "http" and names
    // "/ImageServer" at its eighth character or later.
    static bool NormalizedImageServiceAddress(std::wstring_view text, std::wstring& address);

    // Map member values (utilities/outputs/MapMemberValues.cpp): an
    // environment by name; values, datasets and definitions registered with
    // their map members; the layer values of the registered members, or of
    // the context map's members; the context map's members below each
    // other, with the context path (list A) and their member paths (list B);
    // the UNC share test and field-description synchronisation.
    HRESULT FindEnvironment(IArray* environments, BSTR name, IGPEnvironment** environment) override;
    HRESULT RegisterMapMemberOfValue(IUnknown* value) override;
    HRESULT RegisterMapMemberOfValue2(IUnknown* value) override;
    HRESULT RegisterMapMemberOfDataset(IUnknown* dataset, IUnknown* source, VARIANT_BOOL flag) override;
    HRESULT RegisterMapMemberOfDataset2(IUnknown* dataset, IUnknown* source, VARIANT_BOOL flag) override;
    HRESULT HasDefinitionSet(IUnknown* value, VARIANT_BOOL* hasSet) override;
    // With apply set, the value's selection given to its records; else,
    // while option flag 8 is on, a layer or table view value's selection
    // renewed from its member (S_FALSE).
    HRESULT RefreshLayerSelection(IUnknown* value, VARIANT_BOOL apply) override;
    // A layer or table view value's selection cleared and given to its
    // records; for a map layer or standalone table with a record, the
    // records of the same data and path given its member (S_OK), and one
    // without a record renewed through the selection service.
    HRESULT RefreshMapMemberRegistration(IUnknown* object) override;
    HRESULT GetMapMemberValues(VARIANT_BOOL flag, IEnumGPValue** values) override;
    HRESULT CollectContextMapMembers(IArray** members, IStringArray** contexts, IStringArray** paths);
    HRESULT AddMapMemberTree(ICIMRepository* repository, std::wstring_view path, IArray* members,
                             IStringArray* contexts, IStringArray* paths, IUnknown* definition,
                             std::wstring_view context);
    // The member's layer value (the member itself when it is one) appended.
    HRESULT AddMapMemberValue(BaseArray<IGPValue*>& values, IUnknown* member, BSTR mapName, BSTR layerName,
                              LONG layerId);
    HRESULT AddKMLSublayers(BaseArray<IGPValue*>& values, IGPLayer* layer);
    static bool IsLayerSourceKind2(IUnknown* definition);
    // The layer value the first data type factory makes for the member's
    // dataset, with its map and layer names, layer and repository ids and
    // an empty identifier set; S_OK and none when no factory makes one.
    // Names left empty, and ids left -1, come from the member's definition.
    HRESULT MakeLayerValueOfMapMember(IUnknown* member, BSTR mapName, BSTR layerName, LONG layerId,
                                      LONG repositoryId, IGPLayer** layer);
    // Fills the data type factory list unless it is filled.
    HRESULT FillDataTypeFactories();
    void ReleaseDataTypeFactories();
    // The elevation surface layer value of a source layer: its path, its
    // name and its connection; the dataset's kind and data element for a
    // standard connection, kind 12 for an image service. S_FALSE for a null
    // connection or out; none, and S_OK, for any other connection.
    HRESULT MakeElevationSurfaceLayerValue(std::wstring_view path, BSTR name, IUnknown* connection,
                                           IGPElevationSurfaceLayer** layer);
    // Always S_OK (E_POINTER for a null out): a drive path counts as an
    // existing share; a UNC path only when its server and share exist.
    HRESULT UNCShareExists(BSTR path, VARIANT_BOOL* exists) override;
    HRESULT SyncFieldDescriptions(IUnknown* object) override;
    // The metadata of a map member's data: through its document-model
    // definition's connection, else its own metadata face.
    HRESULT GetMetadataOfMapMember(IUnknown* value, IPropertySet** metadata) override;

    // Edit sessions (EditSessions.cpp)
    HRESULT CheckEditSession(IUnknown* object, VARIANT_BOOL startOperation, const wchar_t* text, VARIANT_BOOL force,
                             IUnknown** workspaceEdit, VARIANT_BOOL* servicePath, VARIANT_BOOL* alreadyEditing,
                             VARIANT_BOOL* operationSuppressed, VARIANT_BOOL* sessionStarted,
                             VARIANT_BOOL* operationStarted) override;
    HRESULT EndEditSession(VARIANT_BOOL servicePath, VARIANT_BOOL operationSuppressed, VARIANT_BOOL operationStarted,
                           VARIANT_BOOL discard, VARIANT_BOOL alreadyEditing, VARIANT_BOOL sessionStarted,
                           IUnknown* workspaceEdit) override;
    // E_UNEXPECTED, changing nothing, while a session is kept.
    HRESULT PrepareEditSession(IUnknown* object) override;
    HRESULT FinishEditSession(VARIANT_BOOL discard) override;
    HRESULT StartServiceEditing(IUnknown* workspaceEdit, SHORT mode, VARIANT_BOOL privateSession,
                                const wchar_t* text) override;
    HRESULT FinishServiceEditingA(IUnknown* workspaceEdit) override;
    HRESULT FinishServiceEditingB(IUnknown* workspaceEdit) override;
    HRESULT ResetEditSessionState() override;
    HRESULT IsSchemaLockPolicyTool(IUnknown* tool, VARIANT_BOOL* answer) override;
    HRESULT IsSchemaLockCheckSkipBlocked(IUnknown* object) override;
    const KeptEditSession& KeptSession() const noexcept { return editSessions_.kept; }

    // Workspaces (Workspaces.cpp)
    // Refreshes the workspace of a data-connection file on the calling
    // thread and on every other document-model thread.
    HRESULT RefreshBDCWorkspace(BSTR path) override;
    // Closes the workspace of a workspace name on every document-model
    // thread, the items of a dataset on the main thread, or the workspaces
    // of a list of connection files on every thread; S_OK for anything
    // else and for data recorded as missing.
    HRESULT DisconnectWorkspace(IUnknown* object) override;
    // Drops a relationship class's, feature dataset's or table's name from
    // its workspace's registrations on every document-model thread; S_OK at
    // once when called on one of them.
    HRESULT UnregisterFromWorkspace(IUnknown* object) override;
    // The server connection name of the portal's first federated server
    // with an address; E_FAIL when none has one.
    HRESULT GetFederatedServerName(IName** name) override;
    HRESULT SetVirtualRepository(IUnknown* repository, BSTR path) override;
    HRESULT GetVirtualRepository(IUnknown** repository, BSTR* path) override;
    // The union of the envelopes of the listed items with a geometry; none
    // and S_OK without the service, a list or such an item.
    HRESULT GetServiceEnvelope(BSTR key, IEnvelope** envelope) override;
    // The extent of the first listed item that answers one; S_FALSE when
    // none does.
    HRESULT GetServiceExtent(BSTR key, IEnvelope** envelope) override;
    // Refreshes, on the main thread, the extension cache of the workspace
    // of a path; S_FALSE while that workspace is being edited.
    HRESULT RefreshWorkspaceExtensionCache(BSTR path) override;
    HRESULT RefreshFeatureDataset(IUnknown* object) override;
    // Refreshes the feature dataset an object names here and, where maps
    // use it, on every document-model thread (else on the main thread);
    // S_OK with nothing done for one the visited list already holds.
    HRESULT RefreshFeatureDatasetEx(IUnknown* object, IArray* visited);
    // Whether the data behind a value carries the flag its data source
    // reports (utilities/outputs/ServicePaths.cpp); false for anything
    // that cannot be resolved.
    bool GetLayerDataConnection(IUnknown* object);

    // Validation (utilities/outputs/Validation.cpp): a tool's parameters,
    // one message per parameter, and one parameter's value.
    HRESULT ValidateParameters(IArray* parameters, IArray* values, VARIANT_BOOL updateValues,
                               VARIANT_BOOL acceptDerived, IUnknown* environments, IGPMessages** messages) override;
    HRESULT ValidateParameter(IGPParameter3* parameter, IUnknown* element, VARIANT_BOOL updateValues,
                              VARIANT_BOOL acceptDerived, IUnknown* environments, IGPMessage* message) override;
    // The dependencies the parameter being validated has; null otherwise.
    IArray* CurrentDependencies() const noexcept { return validation_.currentDependencies.get(); }
    // Field checks (utilities/outputs/FieldChecks.cpp): a field-name value
    // looked up in the table its parameter depends on (index: the column
    // of a value table or member of a composite, -1 for none), and the
    // labels of a field picker.
    HRESULT CheckFieldValue(IGPParameter3* definition, IUnknown* element, IGPValue* value, bool derived,
                            IArray* parameters, IArray* values, IGPMessage* message, LONG index,
                            IGPValue* dependencyValue);
    HRESULT FormatFieldList(IUnknown* list, IStringArray** labels) override;

private:
    // Validation: the steps of a tool's validation, parameter by parameter,
    // and the check of one value.
    void ApplyEnvironmentDefault(IGPParameter3* definition, IGPParameter3* face, IUnknown* element,
                                 IGPEnvironmentManager* environments);
    void CheckOutputIsNoInput(IGPParameter3* face, IUnknown* element, IArray* dependencies, IGPMessage* message);
    void EmptyDerivedOutput(IUnknown* element, IArray* dependencies);
    // The value a field value stands for: the value behind it (when
    // unpack is set), then the output service's resolution of that.
    ComPtr<IGPValue> ResolvedFieldValue(IGPValue* value, IUnknown* variables, bool unpack);
    void CheckFieldValues(IGPParameter3* definition, IUnknown* element, IGPValue* value, IArray* parameters,
                          IArray* values, IGPMessage* message, IUnknown* variables);
    void TakeUnitsFromInput(IGPValue* value, IArray* dependencies);
    HRESULT RejectOverwrittenInputs(IArray* parameters, IArray* values, IGPMessages* messages);
    HRESULT CheckExistenceAndOutput(IGPValue* value, IGPParameter3* definition, IGPMessage* message,
                                    VARIANT_BOOL acceptDerived, bool derived, VARIANT_BOOL updateValues,
                                    IUnknown* environments);
    // A field-name value brought up to date with the table it depends on,
    // or turned into that table's field where the parameter's composite
    // type refuses it as text; value is the one the element holds after.
    void RepairFieldValue(IGPParameter3* parameter, IGPParameter3* face, IUnknown* element, ComPtr<IGPValue>& value);
    bool ValueFitsDataType(IGPValue* value, IGPDataType* type, IGPDomain* domain);
    bool FieldFromName(IGPValue* value, IGPDataType* type, IGPDomain* domain, ComPtr<IGPValue>& converted);
    bool RefreshField(IGPValue* value, IGPValue* dependencyValue);
    // The field of the dependency's table (the first current dependency,
    // else the given value's) that the name finds; null for none.
    ComPtr<IField> DependencyField(IGPValue* dependencyValue, BSTR name);
    bool DataTypeNameAccepted(const std::wstring& text, IGPDomain* domain);

    // Element values: one step (a variable's, parameter's or environment's
    // value, a plain value itself, else none); the walk to the end of a
    // chain; whether the element's value text names inline variables.
    static HRESULT GetElementValue(IUnknown* element, IGPValue** value);
    static HRESULT UnpackElementValue(IUnknown* element, IGPValue** value);
    HRESULT HasInlineVariables(IUnknown* element, VARIANT_BOOL* has);

    // Graphs
    IArray* GraphObjects() noexcept;
    IArray* GraphValues() noexcept;
    bool TablesHoldGraph(IUnknown* graphObject);
    // Appends the graph value, or one made of the chart.
    HRESULT AppendGraphValue(BaseArray<IGPValue*>& list, IGPGraph* graph, IUnknown* graphObject);
    // Data tests
    bool AcceptsAsData(IUnknown* object);
    HRESULT CellsExist(IGPValueTable* table, VARIANT_BOOL check, VARIANT_BOOL* exists);
    HRESULT KindDataExists(ComPtr<IGPValue>& value, BString& text, VARIANT_BOOL* exists);

    // Output names
    HRESULT CheckGeodatabaseName(OutputNameCheck& check, IGPValue* copy);
    HRESULT CheckDatabaseName(OutputNameCheck& check, const GPCatalogPath& catalogPath);
    HRESULT CheckVariableName(OutputNameCheck& check, std::wstring& name);
    void CheckOutputExists(OutputNameCheck& check, IGPValue* value, VARIANT_BOOL* exists);

    // Dataset copies
    HRESULT CopyRasterDataset(IGPValue* source, BSTR targetPath);
    HRESULT CopyTableDataset(IGPValue* source, VARIANT_BOOL applyOutputEnvironments, BSTR targetPath);
    // Memory copies
    // The open project's path, the workspace of copies when none is given:
    // only while a context path is set; S_FALSE and empty without one.
    HRESULT ProjectWorkspacePath(BSTR* path);
    HRESULT CopyParameterValue(IGPParameter* parameter, IUnknown* values, BSTR workspacePath);

    // Edit sessions
    // The data access service when the framework has it loaded (the
    // workspace service's being loaded tells, when asked for).
    static ComPtr<IDataAccessService> DataAccessService(bool testWorkspaceService);
    // The data access service while service editing is on: it edits, or a
    // pending edit was switched on; null otherwise.
    ComPtr<IDataAccessService> EditingDataAccessService();
    bool EditingServiceHolds(IDataset* dataset);
    HRESULT FinishServiceEditing(IUnknown* workspaceEdit, bool discard);
    // Workspaces
    // Hands each item the workspace service lists for the key to the sink
    // until it answers true (S_OK then); S_FALSE when none did or there is
    // no list, the array's failure when it is of another kind.
    using ListedItemsSink = std::function<bool(IUnknown*)>;
    HRESULT ListServiceItems(BSTR key, ListedItemsSink& sink);
    HRESULT DisconnectDatasetWorkspace(IDataset* dataset);
    // E_FAIL, running nothing, when the factory or the array cannot be made.
    HRESULT DisconnectConnectionFiles(IStringArray* paths);

    // Writes the shutdown line, resets at level 0 and drops the memory
    // workspace; the members go in reverse order.
    ~GPUtilities() override;

    // Construction
    void ReadSettings();
    void RecordThreadFacts();
    void CreateMembers();
    void BuildInternalMap();
    void ConnectDataElementUtilities();

    // Values from paths: an output of a data element type, of the kind and
    // extension its type and workspace call for.
    HRESULT MakeOutputValue(BSTR path, IGPDataType* type, IGPValue** value);
    HRESULT OpenDatasetOfKind(BSTR path, REFIID kind, IDataset** dataset);
    // Name objects of outputs: the maker's name of the path, its failure
    // reported with the maker's name.
    template <class Make>
    HRESULT MakeOutputName(const wchar_t* maker, BSTR path, Make&& make);

    // Reset
    void DeleteRecordsFrom(ULONG first);
    void DropMemoryWorkspaces();
    void ReleaseLevelZeroMembers();
    void ResetContext();

    // Services
    void FindFrameworkService(int kind);
    // A member of no map-member record renewed through the selection
    // service: S_FALSE without a service or a map index.
    HRESULT RefreshThroughSelectionService(ICIMDefinition* definition);

    // The collected-objects array, made on first use.
    HRESULT CollectedObjects();
    // The history service's conversion face, found on first use.
    ComPtr<IGPHistoryConversion> HistoryConversion();
    // The project service (kind 3), found on first use.
    ComPtr<IGPProjectService> ProjectService();

    // Host UI bridge: the request passed on as its row of the forwarding
    // table says.
    template <class Call>
    HRESULT ForwardToHostUI(int slot, Call call);

    // Data layers
    HRESULT GetDatasetOfValueInMode(IUnknown* value, LONG mode, IDataset** dataset);
    // The value's selection, then a search (or update) cursor over it.
    HRESULT OpenCursorOfValue(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry,
                              IStringArray* fields, ICursor** cursor, bool update);

    // Messages
    IGPMessageManager* MessageManager();
    IGPMessageManagerImpl* MessageManagerImpl();

    // Memory workspaces
    HRESULT OpenMemoryWorkspace(REFCLSID factoryClass, ComPtr<IWorkspaceFactory>& factory, const wchar_t* name,
                                const wchar_t* connection, IWorkspace** workspace);

    UtilitiesSettings settings_;
    ThreadFacts facts_;
    UtilitiesState state_;
    UtilitiesServices services_;
    UtilitiesMessages messages_;
    UtilitiesOptions options_;
    UtilitiesMemoryWorkspaces memoryWorkspaces_;
    UtilitiesTransformations transformations_;
    UtilitiesRowBuffers rowBuffers_;
    UtilitiesDatasetCopies datasetCopies_;
    UtilitiesTimestamp timestamp_;
    UtilitiesEditSessions editSessions_;
    UtilitiesWorkspaces workspaces_;
    UtilitiesHostBridge hostBridge_;
    UtilitiesHistory history_;
    // The package object of the last package opened, whose private folder
    // holds what it unpacked.
    ComPtr<IUnknown> openedPackage_;
    UtilitiesValidation validation_;
    UtilitiesLayerFactories layerFactories_;
    KeptFolderWorkspace keptFolder_;
};

} // namespace kavo
