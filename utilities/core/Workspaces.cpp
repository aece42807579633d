// Workspaces shared by the document-model threads: closing the workspace
// behind a workspace name, a dataset or a list of connection files on every
// thread, the repository the host keeps on the object, the portal's first
// federated server, and the extents of the items the workspace service
// lists for a key. What a run on the threads needs is collected here; the
// objects of a thread are fetched anew inside the run.
#include "utilities/core/GPUtilities.h"

#include "cloudlink/ServerConnections.h"
#include "com/errors.h"
#include "com/safearray.h"
#include "dataelements/RepositorySync.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/DataConnection.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/IName.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "recordwork/EditingServices.h"
#include "storefound/DatasetComponent.h"
#include "storefound/IDatasetLookup.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceConnections.h"
#include "storefound/WorkspaceVersioning.h"
#include "toolrunner/GeoprocessingDatasets.h"
#include "toolrunner/ParseCatalogPath.h"
#include "utilities/core/UtilitiesHelpers.h"
#include "veltraxis/IDEUtilities.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/StaticFunctions.h"
#include "viewfound/Tavrin.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <thread>

namespace kavo {
namespace {

// The same number is handed to FindFrameworkService and then indexes services_.framework in
// ListServiceItems, so both uses have to agree on it.
constexpr int kWorkspaceService = 4;
// The dataset type an extension cache refresh is given when no dataset is found.
constexpr LONG kNoDatasetType = 19;

// The items of a listed array, locked while it is walked and destroyed at
// the end.
class ListedItems {
public:
    // Copying is deleted because two holders would destroy the same array. A default-constructed
    // holder owns nothing, and its destructor then returns at once.
    ListedItems() = default;
    ~ListedItems()
    {
        // SafeArrayDestroy refuses an array that still has a lock, so the lock is released first.
        // Destroying the array also releases the IUnknown elements it holds; items taken through
        // At keep their own references.
        if (!array_)
            return;
        if (locked_)
            (void)SafeArrayUnlock(array_);
        (void)SafeArrayDestroy(array_);
    }
    ListedItems(const ListedItems&) = delete;
    ListedItems& operator=(const ListedItems&) = delete;

    // Hands out the raw slot for a call that returns a new array. Use it only on an empty holder,
    // since an array already there would be overwritten without being destroyed.
    SAFEARRAY** put() noexcept { return &array_; }
    // Tells whether an array was delivered at all. An array with zero elements is not empty in
    // this sense; it passes Lock and is then walked zero times.
    bool empty() const noexcept { return !array_; }

    // Only a one-dimensional array of IUnknown is walked: E_INVALIDARG
    // otherwise, or the array's own error when its type cannot be read.
    HRESULT Lock()
    {
        VARTYPE type = VT_EMPTY;
        RETURN_IF_FAILED(SafeArrayGetVartype(array_, &type));
        RETURN_HR_IF(E_INVALIDARG, type != VT_UNKNOWN || SafeArrayGetDim(array_) != 1);
        RETURN_IF_FAILED(SafeArrayGetLBound(array_, 1, &lower_));
        // locked_ is set only after the lock has succeeded, so the destructor gives back exactly
        // the one lock taken here. The checks above return before it and leave the array merely to
        // be destroyed.
        RETURN_IF_FAILED(SafeArrayLock(array_));
        locked_ = true;
        // The last index from the element count, not the upper bound, which
        // wraps for an empty array at the lowest bound; indices past the
        // largest LONG are none.
        upper_ = std::min<std::int64_t>(std::int64_t{lower_} + array_->rgsabound[0].cElements - 1,
                                        std::numeric_limits<LONG>::max());
        // Three elements from bound 0 give upper_ 2, and no elements from bound 0 give -1, so the
        // walk ends before it starts. Five elements from bound 2147483646 would end at 2147483650
        // and are cut to 2147483647.
        return S_OK;
    }
    std::int64_t lower() const noexcept { return lower_; }
    std::int64_t upper() const noexcept { return upper_; }
    ComPtr<IUnknown> At(LONG index)
    {
        // A failed read leaves the item null, which ListServiceItems passes over, so one
        // unreadable element does not end the walk. SafeArrayGetElement adds a reference for an
        // IUnknown element, and the returned pointer owns it.
        ComPtr<IUnknown> item;
        (void)SafeArrayGetElement(array_, &index, item.put());
        return item;
    }

private:
    SAFEARRAY* array_ = nullptr;
    bool locked_ = false;
    LONG lower_ = 0;
    // Kept in 64 bits so that the walk's counter can step past the largest LONG and stop. The
    // starting pair, 0 and -1, describes an empty walk until Lock sets the real bounds.
    std::int64_t upper_ = -1;
};

// Both disconnecting runs, for a workspace name and for connection files, pass this value to
// ClearDatasetCache on each thread before they let go of the workspace there.
constexpr LONG kDatasetCacheOfWorkspaces = -1001;

bool AnswersRefreshMarker(IUnknown* object)
{
    // Only the answer matters: the pointer is kept as IUnknown so that its reference is released,
    // and no method of the queried interface is called through it.
    ComPtr<IUnknown> marker;
    return object && SUCCEEDED(object->QueryInterface(IDatasetComponent::iid, marker.put_void())) && marker;
}

// Whether the list holds the object (the same pointer or identity).
bool ListHolds(IArray* list, IUnknown* object)
{
    // COM promises one IUnknown pointer per object, while its other interface pointers may differ.
    // Comparing these identities finds an object that was added through another interface; the
    // plain pointer comparison in the loop is just the quicker test.
    const auto identity = QueryAs<IUnknown>(object);
    // Stays 0 when the count cannot be read, and the object then counts as not held.
    LONG count = 0;
    (void)list->get_Count(&count);
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IUnknown> held;
        if (SUCCEEDED(list->get_Element(index, held.put())) && held &&
            (held.get() == object || QueryAs<IUnknown>(held.get()) == identity))
            return true;
    }
    return false;
}

// Refreshes a dataset and gives it back to its workspace when both can.
HRESULT RefreshDatasetIn(IDataset* dataset, IUnknown* workspace)
{
    // A dataset without this interface has nothing to refresh and counts as success, so callers
    // see a failure only from RefreshDataset itself.
    auto refresh = QueryAs<IFeatureClassStatus>(dataset);
    if (!refresh)
        return S_OK;
    // The result is kept while the workspace is told to reset the dataset, which happens even
    // after a failed refresh. A failing reset is ignored and does not change what the caller gets.
    const HRESULT refreshed = refresh->RefreshDataset();
    if (AnswersRefreshMarker(refresh.get()))
        if (auto reset = QueryAs<IWorkspaceDatasetReset>(workspace))
            (void)reset->ResetDataset(dataset);
    return refreshed;
}

// RefreshDataConnectionHere writes the file path under this key and OpenByProperties reads a path
// from it, so both must use the same spelling.
constexpr wchar_t kDatabaseProperty[] = L"DATABASE";

// The calling thread's data element utilities object (its per-thread one).
ComPtr<IDEUtilitiesImpl> ThreadDataElementUtilities()
{
    ComPtr<IDEUtilitiesImpl> utilities;
    (void)OxCreateInstance(CLSID_DEUtilities, utilities);
    return utilities;
}

// The workspace a connection-properties set names, as a factory of that
// class opens it on the calling thread; null when it does not open.
ComPtr<IWorkspace> OpenByProperties(REFCLSID factoryClass, IPropertySet* properties)
{
    // The factory is created on each call rather than passed in, which is what lets the runs on
    // other threads call this and get a workspace of their own thread.
    ComPtr<IUnknown> factory;
    if (FAILED(OxCreateInstance(factoryClass, factory)) || !factory)
        return {};
    // A factory that offers the lookup settles the matter: when the lookup opens nothing the
    // result is null, and the path route below is not tried as a second chance.
    if (auto lookup = factory.query<IWorkspaceFactoryLookup>()) {
        ComPtr<IUnknown> opened;
        (void)lookup->OpenedWorkspace(properties, 0, opened.put());
        return opened.query<IWorkspace>();
    }
    ComPtr<IWorkspace> workspace;
    if (auto opening = factory.query<IWorkspaceFactory>()) {
        Variant path;
        BString key(kDatabaseProperty);
        // The path route needs the property as text. A missing property, a value of another type
        // or a failed open all end in null, so the caller has a single case to test.
        if (FAILED(properties->GetProperty(key.get(), path.put())) || path.get().vt != VT_BSTR ||
            FAILED(opening->OpenFromFile(path.get().bstrVal, 0, workspace.put())))
            workspace = nullptr;
    }
    return workspace;
}

// The connection properties of a workspace: those of its full name.
ComPtr<IPropertySet> ConnectionPropertiesOf(IWorkspace* workspace)
{
    // The way leads from the workspace as a dataset to its full name, and from that name to the
    // properties. A step that fails along it gives null, which callers treat as a workspace that
    // cannot be reopened elsewhere.
    auto dataset = QueryAs<IDataset>(workspace);
    ComPtr<IName> name;
    if (!dataset || FAILED(dataset->get_FullName(name.put())) || !name)
        return {};
    auto workspaceName = name.query<IWorkspaceName>();
    ComPtr<IPropertySet> properties;
    if (workspaceName)
        (void)workspaceName->get_ConnectionProperties(properties.put());
    return properties;
}

// The class identifier the workspace's factory names; false without one.
bool FactoryClassOf(IWorkspace* workspace, CLSID& clsid)
{
    // The identifier is reached through the factory's UID object and written to clsid only by the
    // last call. DisconnectDatasetWorkspace needs it because a CLSID is plain data that can cross
    // to the main thread, where a factory is created from it.
    ComPtr<IUnknown> factory;
    if (FAILED(workspace->get_WorkspaceFactory(factory.put())) || !factory)
        return false;
    auto face = factory.query<IWorkspaceFactory>();
    ComPtr<IUID> uid;
    if (!face || FAILED(face->GetClassUID(uid.put())) || !uid)
        return false;
    auto info = uid.query<IGPClassInfo>();
    return info && SUCCEEDED(info->GetGUID(&clsid, nullptr));
}

// Closes, on the calling thread, the items the workspace lists for the
// dataset name: each is told the name, then closed.
void CloseListedItems(IWorkspace* workspace, BSTR qualifier, BSTR datasetName)
{
    // A workspace without the lookup, or one that finds nothing under the name, has nothing to
    // close, and the function returns quietly.
    auto lookup = QueryAs<IDatasetLookup>(workspace);
    ComPtr<IEnumDatasetName> items;
    if (!lookup || FAILED(lookup->FindTableNames(qualifier, datasetName, items.put())) || !items)
        return;
    (void)items->Reset();
    for (;;) {
        ComPtr<IDatasetName> item;
        // Both the end of the list and an error give something other than S_OK, so either one ends
        // the loop. Testing only for failure would miss S_FALSE, the usual end mark of COM
        // enumerators.
        if (items->Next(item.put()) != S_OK || !item)
            break;
        if (auto naming = item.query<IListedItemNaming>())
            (void)naming->SetDatasetName(datasetName);
        if (auto closing = item.query<IListedItemClosing>())
            (void)closing->CloseItem();
    }
}

// Ends the connection of a workspace opened from connection properties on
// the calling thread, and drops it from the thread's held workspaces.
void EndConnectionHere(IPropertySet* properties, IDEUtilitiesImpl* utilities)
{
    // The properties come from DisconnectConnectionFiles, which opened its files with the same
    // factory class. Opening again here yields the workspace as the running thread sees it, and
    // that is the one whose connection has to end.
    ComPtr<IWorkspace> workspace = OpenByProperties(CLSID_GeodatabaseWorkspaceFactory, properties);
    if (!workspace)
        return;
    if (auto end = workspace.query<IWorkspaceConnectionEnd>())
        (void)end->EndConnection();
    if (auto refresh = workspace.query<IWorkspaceRefresh>())
        (void)refresh->Refresh();
    // Done last, after the connection has ended and the workspace was refreshed. Without a
    // utilities object only this step is left out.
    if (utilities)
        (void)utilities->RemoveHeldWorkspace(workspace.get());
}

// Refreshes, on the calling thread, the workspace of a data-connection
// file, opened through the data-connection factory from its "DATABASE"
// property, and turns its refresh switch off. Nothing without the factory;
// E_FAIL when no property set can be made.
HRESULT RefreshDataConnectionHere(BSTR path)
{
    ComPtr<IUnknown> factory;
    if (FAILED(OxCreateInstance(CLSID_DataConnectionWorkspaceFactory, factory)) || !factory)
        return S_OK;
    const auto opening = factory.query<IWorkspaceFactory>();
    const auto lookup = factory.query<IWorkspaceFactoryLookup>();
    // Both interfaces must be there, although only the lookup is used further down; a factory
    // lacking either one leaves the refresh undone and still counts as success.
    if (!opening || !lookup)
        return S_OK;
    ComPtr<IPropertySet> properties;
    // From here on failures are reported: without a property set holding the path there is nothing
    // to look the workspace up by. A workspace that does not open is passed over, and the result
    // remains S_OK.
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_PropertySet, properties)) || !properties);
    BString key(kDatabaseProperty);
    RETURN_IF_FAILED(properties->SetProperty(key.get(), Variant::FromString(BstrView(path)).get()));
    ComPtr<IUnknown> opened;
    (void)lookup->OpenedWorkspace(properties.get(), 0, opened.put());
    if (auto refresh = opened.query<IWorkspaceRefresh>()) {
        (void)refresh->Refresh();
        (void)refresh->put_RefreshSwitch(VARIANT_FALSE);
    }
    return S_OK;
}

} // namespace

// Refreshes on the calling thread first, so that a failure there is returned before other threads
// are involved, and then on the remaining document-model threads.
HRESULT GPUtilities::RefreshBDCWorkspace(BSTR path)
{
    return Boundary([&]() -> HRESULT {
        // Taken before the run, because inside the lambda this_thread means whichever thread is
        // executing it. The comparison there keeps the caller from refreshing twice when it is
        // itself one of the threads.
        const std::thread::id caller = std::this_thread::get_id();
        RETURN_IF_FAILED(RefreshDataConnectionHere(path));
        // The text crosses threads; each thread opens its own workspace.
        const BString copied(path);
        // The run borrows the copied text by reference, so ExecuteAll has to finish its runs
        // before it returns; the same holds for the other runs in this code that capture by
        // reference.
        return RepositorySync::ExecuteAll([caller, &copied]() -> HRESULT {
            return std::this_thread::get_id() == caller ? S_OK : RefreshDataConnectionHere(copied.get());
        });
    });
}

// Chooses the way to disconnect by what the object answers, in this order: a list of paths, a
// dataset that is not itself a workspace, then a workspace name. An object that is none of these
// is left alone with S_OK, as is a null one.
HRESULT GPUtilities::DisconnectWorkspace(IUnknown* object)
{
    RETURN_HR_IF(S_OK, !object);
    return Boundary([&]() -> HRESULT {
        auto workspaceName = QueryAs<IWorkspaceName>(object);
        auto workspace = QueryAs<IWorkspace>(object);
        auto dataset = QueryAs<IDataset>(object);
        auto paths = QueryAs<IStringArray>(object);
        // A single object is first checked for existence. The path comes from the workspace, else
        // from the name, else from the dataset's display name, and a location reported as missing
        // ends the call with S_OK. A list skips this because its paths are checked one by one
        // later.
        if (!paths) {
            BString path;
            if (workspace)
                (void)workspace->get_PathName(path.put());
            else if (workspaceName)
                (void)workspaceName->get_PathName(path.put());
            else if (dataset)
                (void)GetDatasetDisplayName(object, path.put());
            VARIANT_BOOL missing = VARIANT_FALSE;
            if (path.get() && SUCCEEDED(CheckNonExistDataPathname(path.c_str(), &missing)) && missing == VARIANT_TRUE)
                return S_OK;
        }
        if (paths)
            return DisconnectConnectionFiles(paths.get());
        if (dataset && !workspace)
            return DisconnectDatasetWorkspace(dataset.get());
        if (!workspaceName)
            return S_OK;
        // The name crosses threads; each thread opens its own workspace.
        (void)RepositorySync::ExecuteAll([&workspaceName]() -> HRESULT {
            // Opening the name gives this thread's workspace. The dataset cache is cleared first,
            // then the workspace goes back to its factory, and the refresh comes last. A thread
            // that cannot open it reports S_OK, so it does not count as a failure.
            auto name = workspaceName.query<IName>();
            ComPtr<IUnknown> opened;
            if (!name || FAILED(name->Open(opened.put())) || !opened)
                return S_OK;
            auto here = opened.query<IWorkspace>();
            if (!here)
                return S_OK;
            if (ComPtr<IDEUtilitiesImpl> utilities = ThreadDataElementUtilities())
                (void)utilities->ClearDatasetCache(kDatasetCacheOfWorkspaces);
            ComPtr<IUnknown> factory;
            if (SUCCEEDED(here->get_WorkspaceFactory(factory.put())) && factory)
                if (auto handBack = factory.query<IWorkspaceFactory2>())
                    (void)handBack->HandBackWorkspace(here.get());
            if (auto refresh = here.query<IWorkspaceRefresh>())
                (void)refresh->Refresh();
            return S_OK;
        });
        BString category;
        if (SUCCEEDED(workspaceName->get_Category(category.put())))
            (void)workspaceName->put_Category(category.get());
        return S_OK;
    });
}

// Gathers the dataset's name, the workspace's connection properties and the factory class on the
// calling thread, then reopens the workspace from them on the main thread and closes the items
// listed there. E_FAIL means the workspace could not be described well enough to reopen it; a
// reopening that fails is passed over.
HRESULT GPUtilities::DisconnectDatasetWorkspace(IDataset* dataset)
{
    BString datasetName;
    (void)dataset->get_Name(datasetName.put());
    // Feature classes of a feature dataset would be listed under its name;
    // GDAL's classes are listed from the workspace itself.
    BString qualifier(L"");
    ComPtr<IWorkspace> workspace;
    RETURN_HR_IF(E_FAIL, FAILED(dataset->get_Workspace(workspace.put())) || !workspace);
    ComPtr<IPropertySet> properties = ConnectionPropertiesOf(workspace.get());
    CLSID factoryClass{};
    RETURN_HR_IF(E_FAIL, !properties || !FactoryClassOf(workspace.get(), factoryClass));
    return RepositorySync::ExecuteMain([&, factoryClass]() -> HRESULT {
        if (ComPtr<IWorkspace> opened = OpenByProperties(factoryClass, properties.get()))
            CloseListedItems(opened.get(), qualifier.get(), datasetName.get());
        return S_OK;
    });
}

// Works in two passes: the calling thread opens each file just to collect its connection
// properties, then every document-model thread opens its own workspace from those properties and
// ends that connection.
HRESULT GPUtilities::DisconnectConnectionFiles(IStringArray* paths)
{
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IArray> collected;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GeodatabaseWorkspaceFactory, factory)) || !factory ||
                             FAILED(OxCreateInstance(CLSID_ArrayObject, collected)) || !collected);
    LONG count = 0;
    (void)paths->get_Count(&count);
    for (LONG index = 0; index < count; ++index) {
        BString path;
        if (FAILED(paths->get_Element(index, path.put())))
            continue;
        VARIANT_BOOL missing = VARIANT_FALSE;
        // A missing path ends the collecting, whereas one that cannot be read or opened is merely
        // skipped. With a good, an unopenable and a missing path followed by another good one,
        // only the first is collected and disconnected.
        if (SUCCEEDED(CheckNonExistDataPathname(path.c_str(), &missing)) && missing == VARIANT_TRUE)
            break;
        ComPtr<IWorkspace> workspace;
        if (FAILED(factory->OpenFromFile(path.get(), 0, workspace.put())) || !workspace)
            continue;
        if (ComPtr<IPropertySet> properties = ConnectionPropertiesOf(workspace.get()))
            (void)collected->Add(properties.get());
    }
    return RepositorySync::ExecuteAll([&collected]() -> HRESULT {
        // Fetched once per thread and shared by the loop below. It may be null, in which case
        // connections are still ended but nothing is dropped from the held workspaces.
        ComPtr<IDEUtilitiesImpl> utilities = ThreadDataElementUtilities();
        if (utilities)
            (void)utilities->ClearDatasetCache(kDatasetCacheOfWorkspaces);
        LONG elements = 0;
        (void)collected->get_Count(&elements);
        for (LONG index = 0; index < elements; ++index) {
            ComPtr<IUnknown> element;
            if (FAILED(collected->get_Element(index, element.put())) || !element)
                continue;
            if (auto properties = element.query<IPropertySet>())
                EndConnectionHere(properties.get(), utilities.get());
        }
        return S_OK;
    });
}

// Drops the dataset's name from the registrations of the workspace on the document-model threads.
// The kind and the names are worked out on the calling thread, so each run only has to open its
// workspace and call the matching drop method.
HRESULT GPUtilities::UnregisterFromWorkspace(IUnknown* object)
{
    // The document-model threads keep their registrations themselves.
    RETURN_HR_IF(S_OK, facts_.documentThread || facts_.mainThread);
    auto dataset = QueryAs<IDataset>(object);
    RETURN_HR_IF(E_FAIL, !dataset);
    enum class Kind { Relationship, FeatureDataset, Table };
    Kind kind = Kind::Table;
    // The order decides for an object that answers several of these interfaces: the relationship
    // class wins over the feature dataset, and both over the table. An object answering none is
    // refused before any thread is involved.
    if (QueryAs<IRelationshipClass>(object))
        kind = Kind::Relationship;
    else if (QueryAs<IFeatureDataset>(object))
        kind = Kind::FeatureDataset;
    else if (!QueryAs<ITable>(object))
        return E_FAIL;
    return Boundary([&]() -> HRESULT {
        ComPtr<IWorkspace> workspace;
        (void)dataset->get_Workspace(workspace.put());
        auto workspaceDataset = workspace.query<IDataset>();
        RETURN_HR_IF(E_FAIL, !workspaceDataset);
        BString datasetName;
        (void)dataset->get_Name(datasetName.put());
        ComPtr<IName> workspaceName;
        RETURN_HR_IF(E_FAIL, FAILED(workspaceDataset->get_FullName(workspaceName.put())) || !workspaceName);
        // When a data connection can be made from the name, each thread opens its workspace
        // through it; otherwise this stays null and the threads open the workspace name itself.
        ComPtr<IUnknown> connection;
        if (FAILED(Tavrin::GetDataConnectionFromIName(workspaceName.get(), nullptr, connection.put())))
            connection = nullptr;
        return RepositorySync::ExecuteAll([&, kind]() -> HRESULT {
            ComPtr<IUnknown> opened;
            if (auto standard = connection.query<ICIMDataConnection>())
                (void)Tavrin::GetWorkspaceFromDataConn(standard.get(), opened.put());
            else
                (void)workspaceName->Open(opened.put());
            auto registrations = opened.query<IWorkspaceRegistrations>();
            // Unlike the disconnecting runs, a thread that gets no workspace, or one without
            // registrations, reports E_FAIL here, since the name could not be dropped on it.
            RETURN_HR_IF(E_FAIL, !registrations || !opened.query<IWorkspace>());
            switch (kind) {
            case Kind::Relationship:
                return registrations->DropRelationshipName(datasetName.get());
            case Kind::FeatureDataset:
                return registrations->DropFeatureDatasetName(datasetName.get());
            case Kind::Table:
                break;
            }
            return registrations->DropDatasetName(datasetName.get());
        });
    });
}

// Reads the portal's federated servers as JSON text and returns the name of the first one that has
// a usable url and yields a connection. E_FAIL when the list cannot be fetched or parsed, or when
// no entry qualifies.
HRESULT GPUtilities::GetFederatedServerName(IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    return Boundary([&]() -> HRESULT {
        BString text;
        if (FAILED(ServiceUtilities::GetFederatedServers(nullptr, nullptr, nullptr, text.put())))
            return E_FAIL;
        ComPtr<IJSONArray> servers;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_JSONListObject, servers)) || !servers);
        RETURN_HR_IF(E_FAIL, FAILED(servers->ParseString(text.get())));
        LONG count = 0;
        (void)servers->get_Count(&count);
        for (LONG index = 0; index < count; ++index) {
            Variant element;
            // An entry that is not an object, has no url or has an empty one is skipped, so a
            // single incomplete entry does not hide the servers after it.
            if (FAILED(servers->get_Element(index, element.put())) || element.get().vt != VT_UNKNOWN ||
                !element.get().punkVal)
                continue;
            auto server = QueryAs<IJSONObject>(element.get().punkVal);
            BString url;
            VARIANT_BOOL found = VARIANT_FALSE;
            BString key(L"url");
            if (!server || FAILED(server->TryGetValueAsString(key.get(), url.put(), &found)) || found == VARIANT_FALSE ||
                url.view().empty())
                continue;
            ComPtr<IUnknown> connection;
            // The first connection found settles the call: if it does not answer IName, that error
            // is returned and later servers are not tried.
            if (SUCCEEDED(GPServerUtil::GetRudServerConnectionName(url.c_str(), connection.put())) && connection)
                return QueryTo<IName>(connection.get(), name);
        }
        return E_FAIL;
    });
}

HRESULT GPUtilities::SetVirtualRepository(IUnknown* repository, BSTR path)
{
    // An object that does not answer ICIMRepository leaves no repository kept, yet the path below
    // is stored all the same. A null path is stored as empty text.
    workspaces_.repository = QueryAs<ICIMRepository>(repository);
    return Boundary([&] {
        workspaces_.repositoryPath = BString(path ? path : L"");
        return S_OK;
    });
}

HRESULT GPUtilities::GetVirtualRepository(IUnknown** repository, BSTR* path)
{
    // Both outs are checked before either is written, so a refused call leaves the caller's
    // variables untouched. With no repository kept, that out is null while the path is still
    // returned; a repository handed out carries a reference the caller must release.
    RETURN_HR_IF(E_POINTER, !repository || !path);
    *repository = nullptr;
    *path = nullptr;
    if (workspaces_.repository)
        (void)workspaces_.repository->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(repository));
    return workspaces_.repositoryPath.copy_to(path);
}

// Feeds the listed items to the sink until it returns true. S_OK therefore means that the sink
// accepted an item, and S_FALSE that there was no service, no list or no item it wanted.
HRESULT GPUtilities::ListServiceItems(BSTR key, ListedItemsSink& sink)
{
    FindFrameworkService(kWorkspaceService);
    auto list = services_.framework[kWorkspaceService].query<IWorkspaceServiceList>();
    if (!list)
        return S_FALSE;
    ListedItems items;
    if (FAILED(list->ListItems(key, items.put())) || items.empty())
        return S_FALSE;
    RETURN_IF_FAILED(items.Lock());
    // Counted wide, so that an array ending at the largest index ends.
    for (std::int64_t index = items.lower(); index <= items.upper(); ++index)
        if (ComPtr<IUnknown> item = items.At(static_cast<LONG>(index)); item && sink(item.get()))
            return S_OK;
    return S_FALSE;
}

// Unites the envelopes of all items that have a geometry. If the first and third of three items
// have one, the result is the first's envelope united with the third's. With none, the call
// succeeds and the envelope stays null, so callers must test the pointer.
HRESULT GPUtilities::GetServiceEnvelope(BSTR key, IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    return Boundary([&]() -> HRESULT {
        ComPtr<IEnvelope> united;
        // The sink returns false on each path, so the walk reaches the last item. ListServiceItems
        // then ends with S_FALSE, which is no failure and passes the check below.
        ListedItemsSink unite = [&](IUnknown* item) {
            auto shaped = QueryAs<IServiceItemGeometry>(item);
            ComPtr<IGeometry> geometry;
            ComPtr<IEnvelope> own;
            if (!shaped || FAILED(shaped->get_Geometry(geometry.put())) || !geometry ||
                FAILED(geometry->get_Envelope(own.put())) || !own)
                return false;
            if (!united)
                united = own;
            else
                (void)united->Union(own.get());
            return false;
        };
        RETURN_IF_FAILED(ListServiceItems(key, unite));
        return united ? QueryTo<IEnvelope>(united.get(), envelope) : S_OK;
    });
}

// Takes the extent of the first item that can give one instead of uniting them, and returns
// S_FALSE with a null envelope when no item can.
HRESULT GPUtilities::GetServiceExtent(BSTR key, IEnvelope** envelope)
{
    CLEAR_OUT_OR_RETURN(envelope);
    return Boundary([&]() -> HRESULT {
        ListedItemsSink answer = [&](IUnknown* item) {
            auto extent = QueryAs<IServiceItemExtent>(item);
            if (!extent)
                return false;
            ComPtr<IEnvelope> found;
            // Compared with S_OK exactly, so an item answering S_FALSE is passed over like a
            // failed one. On a match the reference is detached into the out, and returning true
            // stops the walk.
            if (extent->GetExtent(found.put()) != S_OK)
                return false;
            *envelope = found.detach();
            return true;
        };
        return ListServiceItems(key, answer);
    });
}

// Refreshes the cache on the main thread, with the dataset type found on the calling thread. When
// the path leads to no dataset here, the placeholder type is passed on instead of failing.
HRESULT GPUtilities::RefreshWorkspaceExtensionCache(BSTR path)
{
    return Boundary([&]() -> HRESULT {
        // The dataset's type is read here, with this thread's utilities.
        LONG datasetType = kNoDatasetType;
        ComPtr<IGPUtilities4> here;
        ComPtr<IDataset> dataset;
        if (SUCCEEDED(OxCreateInstance(CLSID_GPUtilities, here)) && here &&
            SUCCEEDED(here->GetWorkspaceFromPath(path, dataset.put())) && dataset)
            (void)dataset->get_Type(&datasetType);
        const BString text(path);
        return RepositorySync::ExecuteMain([&text, datasetType]() -> HRESULT {
            GeoprocessingUtil::CatalogPathParts parts;
            // A nonzero parse result is returned as the run's result, before any workspace is
            // opened.
            if (const LONG parsed = GeoprocessingUtil::ParseCatalogPath(text.view(), parts))
                return parsed;
            ComPtr<IGPUtilities4> main;
            ComPtr<IDataset> opened;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPUtilities, main));
            (void)main->GetWorkspaceFromPath(BString(parts.workspacePath).get(), opened.put());
            auto workspace = QueryAs<IWorkspace>(opened.get());
            VARIANT_BOOL edited = VARIANT_FALSE;
            // A workspace that cannot tell its edit state is treated as not being edited. One that
            // is being edited keeps its cache, and the S_FALSE below tells the caller that the
            // refresh was left out.
            if (auto edit = QueryAs<IWorkspaceEditState>(workspace.get()); edit && FAILED(edit->IsBeingEdited(&edited)))
                edited = VARIANT_FALSE;
            if (edited != VARIANT_FALSE)
                return S_FALSE;
            return GeoprocessingUtil::RefreshWorkspaceExtensionCache(workspace.get(), datasetType,
                                                                     parts.fourth.c_str(), parts.datasetName.c_str());
        });
    });
}

// Without a visited list nothing is remembered between calls, so the same feature dataset is
// refreshed anew each time.
HRESULT GPUtilities::RefreshFeatureDataset(IUnknown* object) { return RefreshFeatureDatasetEx(object, nullptr); }

// Refreshes a feature dataset on this thread and then on the threads that may have it open. A
// caller going through several objects can pass one visited list, so that objects naming the same
// feature dataset cause a single refresh. An object with a layer data connection is left alone
// with S_FALSE.
HRESULT GPUtilities::RefreshFeatureDatasetEx(IUnknown* object, IArray* visited)
{
    RETURN_HR_IF_NULL(E_POINTER, object);
    if (GetLayerDataConnection(object))
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        // The name of the feature dataset: the object's, else what its
        // value's text names.
        ComPtr<IUnknown> name = QueryAs<IUnknown>(QueryAs<IFeatureDatasetName>(object).get());
        // For a value, the name found through its data element or text replaces the one queried
        // above, even when nothing was found; the call then ends in E_FAIL at the opener check.
        if (auto value = QueryAs<IGPValue>(object)) {
            BString text;
            (void)value->GetAsText(text.put());
            const BString path(GPCatalogPath(text.view()).GetPath(false));
            ComPtr<IName> found;
            if (auto element = QueryAs<IDataElement>(object)) {
                (void)GetServerConnectionName(element.get(), found.put());
            } else {
                ComPtr<IDataset> dataset;
                if (SUCCEEDED(GetWorkspaceFromPath(path.get(), dataset.put())) &&
                    AnswersInterface(dataset.get(), IFeatureDataset::iid))
                    (void)dataset->get_FullName(found.put());
            }
            name = QueryAs<IUnknown>(QueryAs<IFeatureDatasetName>(found.get()).get());
        }
        auto opener = QueryAs<IName>(name.get());
        RETURN_HR_IF_NULL(E_FAIL, opener);
        ComPtr<IUnknown> opened;
        (void)opener->Open(opened.put());
        const bool featureDataset = AnswersInterface(opened.get(), IFeatureDataset::iid);
        // The dataset is entered in the list before it is refreshed, so a later call with the same
        // list returns S_OK at once, even if this refresh fails. Objects that are not feature
        // datasets are never entered.
        if (featureDataset && visited) {
            if (ListHolds(visited, opened.get()))
                return S_OK;
            RETURN_IF_FAILED(visited->Add(opened.get()));
        }
        auto dataset = featureDataset ? QueryAs<IDataset>(opened.get()) : ComPtr<IDataset>();
        RETURN_HR_IF_NULL(E_FAIL, dataset);
        BString datasetName;
        (void)dataset->get_Name(datasetName.put());
        ComPtr<IWorkspace> workspace;
        RETURN_HR_IF(E_FAIL, FAILED(dataset->get_Workspace(workspace.put())) || !workspace);

        ComPtr<IArray> users;
        ComPtr<IStringArray> mapPaths;
        (void)FindMatchingCIMDefs(dataset.get(), VARIANT_TRUE, users.put(), mapPaths.put());
        LONG usersCount = 0;
        // True only when matching definitions were counted; a failed search or count is treated as
        // not in use and narrows the refresh to fewer threads.
        const bool inUse = users && SUCCEEDED(users->get_Count(&usersCount)) && usersCount > 0;
        // This connection is what crosses to the other threads, along with the dataset's name. If
        // none can be made it stays null, and the runs there return S_OK without refreshing.
        ComPtr<ICIMDataConnection> connection;
        (void)Tavrin::GetWorkspaceConnectionFromWorkspace(workspace.get(), connection.put());

        // This thread's dataset comes first, and its failure ends the call with E_FAIL before
        // other threads are asked. Failures on those threads are ignored by the run below.
        RETURN_HR_IF(E_FAIL, FAILED(RefreshDatasetIn(dataset.get(), workspace.get())));

        // Each thread reopens the feature dataset from the connection and
        // refreshes its own.
        const auto refreshThere = [&connection, &datasetName]() -> HRESULT {
            ComPtr<IUnknown> there;
            if (!connection || FAILED(Tavrin::GetWorkspaceFromDataConn(connection.get(), there.put())) || !there)
                return S_OK;
            ComPtr<IUnknown> reopened;
            if (auto features = QueryAs<IFeatureWorkspace>(there.get()))
                (void)features->OpenFeatureDataset(datasetName.get(), reopened.put());
            if (auto again = QueryAs<IDataset>(reopened.get()))
                (void)RefreshDatasetIn(again.get(), there.get());
            return S_OK;
        };
        // A dataset used by definitions is refreshed on all document-model threads. One that is
        // not used needs only the main thread, and when this already is the main thread the
        // refresh above was enough.
        if (inUse)
            return RepositorySync::ExecuteAll(refreshThere);
        if (!facts_.mainThread)
            return RepositorySync::ExecuteMain(refreshThere);
        return S_OK;
    });
}

} // namespace kavo
