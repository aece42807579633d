// The map engine's live objects over document-model definitions
// (docmodel/LayerDocument.h): layers, groups and standalone tables, and
// maps. A member's dataset is the data its definition's connection names,
// reached through the geodatabase core's names.
#include "viewfound/MapEngine.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/LongArray.h"
#include "storefound/IFIDSet.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/StorefoundTypes.h"
#include "storefound/WorkspaceKinds.h"
#include "viewfound/ElevationSurfaces.h"

#include <string>
#include <vector>

namespace {

using ObjectList = std::vector<ComPtr<IUnknown>>;

// Puts live map objects over definitions: MapEngineMember stands for a layer, group or standalone
// table, and MapEngineMap for a whole map. Each is created empty through its registered class and
// filled once by Setup, which sorts the children into layers and tables with ReadChildren. After
// that, names and paths are read from the definition, while HandCount and HandChild serve the
// child lists. A member's dataset name and workspace are built on request from its definition's
// connection. Setup has to succeed first, because many getters use the definition without testing
// it.
HRESULT ReadChildren(IArray* children, ObjectList& layers, ObjectList& tables)
{
    LONG count = 0;
    // A null array means no children, which is how a plain layer can be set up.
    if (children)
        RETURN_IF_FAILED(children->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        RETURN_IF_FAILED(children->get_Element(i, child.put()));
        // Null children are dropped, so the indexes that HandChild accepts run without gaps and
        // may differ from those of the source array.
        if (!child)
            continue;
        (QueryAs<IMEStandaloneTable>(child.get()) ? tables : layers).push_back(child);
    }
    return S_OK;
}

// Hands out one child by its zero-based index. With three children, 0 to 2 are valid, while -1 and
// 3 give E_INVALIDARG.
HRESULT HandChild(const ObjectList& list, LONG index, IUnknown** child)
{
    CLEAR_OUT_OR_RETURN(child);
    // The negative test comes first, since the cast would turn -1 into a huge unsigned number.
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= list.size());
    return list[static_cast<std::size_t>(index)].copy_to(child);
}

// The first child of the list whose definition has that name, ignoring case.
HRESULT FindChild(const ObjectList& list, BSTR name, IUnknown** child)
{
    CLEAR_OUT_OR_RETURN(child);
    // Looks at this list alone and does not go down into the children of groups.
    for (const ComPtr<IUnknown>& held : list) {
        // A child that has no ICIMDefinition, or whose name cannot be read, is passed over and
        // does not end the search.
        auto named = QueryAs<ICIMDefinition>(held.get());
        BString own;
        if (named && SUCCEEDED(named->get_Name(own.put())) && kavo::EqualsNoCase(own.view(), BstrView(name)))
            return held.copy_to(child);
    }
    return S_FALSE;
}

HRESULT HandCount(const ObjectList& list, LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(list.size());
    return S_OK;
}

// The workspace kind whose factory opens a connection's workspace path.
storefound::WorkspaceKind KindOfWorkspace(std::wstring_view path)
{
    // Pairs a path ending with the workspace kind it selects.
    struct Ending {
        std::wstring_view extension;
        storefound::WorkspaceKind kind;
    };
    static constexpr Ending kEndings[] = {
        {L".gpkg", storefound::WorkspaceKind::GeoPackage},
        {L".sqlite", storefound::WorkspaceKind::Sqlite},
        {L".gdb", storefound::WorkspaceKind::FileGdb},
        {L".geodatabase", storefound::WorkspaceKind::Geodatabase},
    };
    // The ending alone decides, ignoring case, and the disk is not consulted: "C:\data\City.GDB"
    // gives FileGdb.
    for (const Ending& ending : kEndings)
        if (kavo::EndsWithNoCase(path, ending.extension))
            return ending.kind;
    // A path with none of these endings, such as the plain folder "C:\data", is taken as a
    // shapefile workspace.
    return storefound::WorkspaceKind::Shapefile;
}

// Builds a workspace name from the connection's path and the factory that suits it, without
// opening the workspace. The connection must not be null; both callers check that beforehand.
HRESULT NewWorkspaceName(ICIMDataConnection* connection, IWorkspaceName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    BString path;
    RETURN_IF_FAILED(connection->get_WorkspacePath(path.put()));
    ComPtr<IWorkspaceName> made;
    RETURN_IF_FAILED(
        CoCreateInstance(CLSID_WorkspaceName, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceName::iid, made.put_void()));
    BString progId(storefound::Info(KindOfWorkspace(path.view())).progId);
    RETURN_IF_FAILED(made->put_WorkspaceFactoryProgID(progId.get()));
    RETURN_IF_FAILED(made->put_PathName(path.get()));
    *name = made.detach();
    return S_OK;
}

// One class serves layers, groups and tables. It inherits the interfaces of all three, and
// QueryInterface hides those that do not fit the kind read in Setup, so callers can tell the kinds
// apart by the interfaces they get.
class MapEngineMember final
    : public platform::PlatformObject<IMapEngineObjectSetup, IMELayer, IMEStandaloneTable, IMELayerContainer,
                                      IMEStandaloneTableContainer, IDataset, ICIMDefinition, IMEMemberSelection> {
public:
    // Refuses interfaces that do not fit the kind before the base class can offer them.
    // ReadChildren and GetMapMemberDefinition rely on this: if a layer also answered
    // IMEStandaloneTable, it would be filed among the tables.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // A table answers IMEStandaloneTable and the table container, a group answers IMELayer and
        // both containers, and any other kind answers IMELayer and neither container.
        const bool table = kind_ == static_cast<LONG>(CIMMemberKind::Table);
        const bool group = kind_ == static_cast<LONG>(CIMMemberKind::Group);
        // Groups hold layers and tables; a table may hold tables of its own.
        if (ppv && ((riid == IMELayer::iid && table) || (riid == IMEStandaloneTable::iid && !table) ||
                    (riid == IMELayerContainer::iid && !group) ||
                    (riid == IMEStandaloneTableContainer::iid && !group && !table))) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // The list of what the member holds is its definition's.
        if (ppv && riid == ICIMMemberList::iid && definition_)
            return definition_->QueryInterface(riid, ppv);
        // Interfaces that are not filtered by kind, such as IDataset and IMEMemberSelection, are
        // answered for every kind.
        return PlatformObject::QueryInterface(riid, ppv);
    }

    // Binds the object to its definition, children and selection. The definition must answer both
    // ICIMSourcedDefinition and ICIMDefinition, and a second call after a successful one gives
    // E_INVALIDARG.
    HRESULT Setup(IUnknown* definition, IArray* children, IUnknown* selection) override
    {
        auto sourced = QueryAs<ICIMSourcedDefinition>(definition);
        auto named = QueryAs<ICIMDefinition>(definition);
        RETURN_HR_IF(E_INVALIDARG, !sourced || !named || definition_);
        // The kind has to be known before anyone asks this object for interfaces, since
        // QueryInterface decides by it.
        RETURN_IF_FAILED(sourced->get_Kind(&kind_));
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(ReadChildren(children, layers_, tables_));
            // Anything that is not an ILongArray, a null included, leaves the member without a
            // selection.
            selection_ = QueryAs<ILongArray>(selection);
            // A set definition_ marks the object as in use, so it is stored only after the
            // children have been read.
            definition_ = std::move(named);
            sourced_ = std::move(sourced);
            return S_OK;
        });
    }

    // IMELayer
    HRESULT get_Definition(ICIMDefinition** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        return definition_.copy_to(definition);
    }
    // The layer path is the definition's URI, so put_URI changes what this returns.
    HRESULT get_LayerPath(BSTR* path) override { return definition_->get_URI(path); }
    // Members carry no numeric id, so each one reports -1, through get_MemberID as well; tell
    // members apart by path instead.
    HRESULT get_LayerID(LONG* id) override
    {
        RETURN_IF_NULL_OUT(id);
        *id = -1;
        return S_OK;
    }
    // No extent is worked out here; S_FALSE with an empty result says so without failing.
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        return S_FALSE;
    }
    // IMEStandaloneTable
    HRESULT get_Definition(IUnknown** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        // IMEStandaloneTable declares its definition as IUnknown, hence this second overload over
        // the same held object.
        return QueryTo<IUnknown>(definition_, definition);
    }
    HRESULT get_MemberID(LONG* id) override { return get_LayerID(id); }
    // ICIMDefinition and IMEStandaloneTable::get_URI
    HRESULT get_URI(BSTR* path) override { return definition_->get_URI(path); }
    HRESULT get_Name(BSTR* name) override { return definition_->get_Name(name); }
    // Writes through to the shared definition, so everyone else holding that definition sees the
    // new name.
    HRESULT put_Name(BSTR name) override { return definition_->put_Name(name); }
    HRESULT put_URI(BSTR path) override { return definition_->put_URI(path); }

    HRESULT get_LayerCount(LONG* count) override { return HandCount(layers_, count); }
    HRESULT get_Layer(LONG index, IUnknown** layer) override { return HandChild(layers_, index, layer); }
    // The LONG argument is not used; the search covers direct child layers only.
    HRESULT FindLayer(BSTR name, LONG, IUnknown** layer) override { return FindChild(layers_, name, layer); }
    HRESULT get_StandaloneTableCount(LONG* count) override { return HandCount(tables_, count); }
    HRESULT get_StandaloneTable(LONG index, IUnknown** table) override { return HandChild(tables_, index, table); }

    // IDataset: the definition's name, and the data of its connection.
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        ComPtr<ICIMDataConnection> connection;
        // Connection can succeed without giving one, so the result code and the pointer are both
        // tested; either case becomes E_FAIL.
        RETURN_HR_IF(E_FAIL, FAILED(Connection(connection)) || !connection);
        ComPtr<IWorkspaceName> workspace;
        RETURN_IF_FAILED(NewWorkspaceName(connection.get(), workspace.put()));
        BString dataset;
        RETURN_IF_FAILED(connection->get_Dataset(dataset.put()));
        // The kind picks the class of the name object: tables get a table name, all others a
        // feature class name.
        const CLSID& kind = kind_ == static_cast<LONG>(CIMMemberKind::Table) ? CLSID_TableName : CLSID_FeatureClassName;
        ComPtr<IDatasetName> made;
        RETURN_IF_FAILED(CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, IDatasetName::iid, made.put_void()));
        RETURN_IF_FAILED(made->put_Name(dataset.get()));
        // The dataset's name alone does not say where the data lies; the workspace name supplies
        // the path and the factory.
        RETURN_IF_FAILED(made->putref_WorkspaceName(workspace.get()));
        return QueryTo<IName>(made, name);
    }
    HRESULT get_BrowseName(BSTR* name) override { return definition_->get_Name(name); }
    // Tables report kavoDTTable and every other kind reports kavoDTFeatureClass, the same split as
    // in get_FullName.
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = kind_ == static_cast<LONG>(CIMMemberKind::Table) ? kavoDTTable : kavoDTFeatureClass;
        return S_OK;
    }
    // Goes one step further than get_FullName and really opens the workspace. This object keeps no
    // copy, so each call goes through the name's Open again.
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        ComPtr<ICIMDataConnection> connection;
        RETURN_HR_IF(E_FAIL, FAILED(Connection(connection)) || !connection);
        ComPtr<IWorkspaceName> name;
        RETURN_IF_FAILED(NewWorkspaceName(connection.get(), name.put()));
        ComPtr<IUnknown> opened;
        RETURN_IF_FAILED(QueryAs<IName>(name.get())->Open(opened.put()));
        return QueryTo<IWorkspace>(opened, workspace);
    }
    // A map member is not the data's owner.
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    // Copies the selected ids into a new IFIDSet on each call, so changes the caller makes to that
    // set do not reach the member's own selection.
    HRESULT get_Selection(IFIDSet** selection) override
    {
        CLEAR_OUT_OR_RETURN(selection);
        // Having no selection differs from having an empty one: the first gives S_FALSE and no
        // set, the second S_OK and a set without ids.
        if (!selection_)
            return S_FALSE;
        ComPtr<IFIDSet> made;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_FIDSet, nullptr, CLSCTX_INPROC_SERVER, IFIDSet::iid, made.put_void()));
        LONG count = 0;
        RETURN_IF_FAILED(selection_->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            LONG id = 0;
            RETURN_IF_FAILED(selection_->get_Element(i, &id));
            // A failure on any id drops the whole set, so the caller never gets part of a
            // selection.
            RETURN_IF_FAILED(made->Add(id));
        }
        *selection = made.detach();
        return S_OK;
    }

private:
    ~MapEngineMember() override = default;

    // Fetches the connection through the definition's data source. A definition without a source
    // gives S_FALSE and leaves the connection empty, which a FAILED test alone would not catch.
    HRESULT Connection(ComPtr<ICIMDataConnection>& connection) const
    {
        ComPtr<ICIMDataSource> source;
        RETURN_IF_FAILED(sourced_->get_DataSource(source.put()));
        return source ? source->get_DataConnection(connection.put()) : S_FALSE;
    }

    // Holds a CIMMemberKind value as a LONG, read from the definition once, in Setup.
    LONG kind_ = 0;
    ComPtr<ICIMDefinition> definition_;
    // The same definition object as definition_, kept under the interface that leads to its data
    // source.
    ComPtr<ICIMSourcedDefinition> sourced_;
    ObjectList layers_;
    ObjectList tables_;
    // Null when the member was set up without a selection.
    ComPtr<ILongArray> selection_;
};

// The live map. Its Setup takes elevation surfaces as the third argument, where a member takes its
// selection. Having no data connection, it implements IDataset for its names and type alone.
class MapEngineMap final : public platform::PlatformObject<IMapEngineObjectSetup, IMEMap, IDataset, IMELayerContainer,
                                                          IMEStandaloneTableContainer, IMEMapSurfaces> {
public:
    HRESULT Setup(IUnknown* definition, IArray* children, IUnknown* surfaces) override
    {
        auto named = QueryAs<ICIMDefinition>(definition);
        // As with a member, a map is set up once; a definition_ that is already held refuses the
        // call.
        RETURN_HR_IF(E_INVALIDARG, !named || definition_);
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(ReadChildren(children, layers_, tables_));
            // Surfaces are gathered in a local list first, so an error while reading them leaves
            // surfaces_ untouched.
            ObjectList read;
            if (auto list = QueryAs<IArray>(surfaces)) {
                LONG count = 0;
                RETURN_IF_FAILED(list->get_Count(&count));
                for (LONG i = 0; i < count; ++i) {
                    ComPtr<IUnknown> surface;
                    RETURN_IF_FAILED(list->get_Element(i, surface.put()));
                    // Elements that do not answer IMEElevationSurface are left out without an
                    // error, so fewer surfaces may come back than were passed in.
                    if (QueryAs<IMEElevationSurface>(surface.get()))
                        read.push_back(std::move(surface));
                }
            }
            surfaces_ = std::move(read);
            definition_ = std::move(named);
            return S_OK;
        });
    }

    HRESULT get_Definition(ICIMDefinition** definition) override
    {
        CLEAR_OUT_OR_RETURN(definition);
        return definition_.copy_to(definition);
    }
    HRESULT get_Name(BSTR* name) override { return definition_->get_Name(name); }
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        // The out value is cleared before refusing, so a caller that ignores the result code does
        // not go on with a stale pointer.
        return E_NOTIMPL;
    }
    HRESULT get_BrowseName(BSTR* name) override { return definition_->get_Name(name); }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 0;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return E_NOTIMPL;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    HRESULT get_LayerCount(LONG* count) override { return HandCount(layers_, count); }
    HRESULT get_Layer(LONG index, IUnknown** layer) override { return HandChild(layers_, index, layer); }
    HRESULT get_StandaloneTableCount(LONG* count) override { return HandCount(tables_, count); }
    HRESULT get_StandaloneTable(LONG index, IUnknown** table) override { return HandChild(tables_, index, table); }

    // Builds a new array on each call. Adding to or removing from it does not alter the map, but
    // the surface objects in it are the map's own.
    HRESULT get_ElevationSurfaces(IArray** surfaces) override
    {
        CLEAR_OUT_OR_RETURN(surfaces);
        ComPtr<IArray> made;
        RETURN_IF_FAILED(
            CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid, made.put_void()));
        for (const ComPtr<IUnknown>& surface : surfaces_)
            RETURN_IF_FAILED(made->Add(surface.get()));
        *surfaces = made.detach();
        return S_OK;
    }

private:
    ~MapEngineMap() override = default;
    ComPtr<ICIMDefinition> definition_;
    ObjectList layers_;
    ObjectList tables_;
    ObjectList surfaces_;
};

// The initialiser runs when the module is loaded and makes both classes known under their class
// ids. The second registration is tried only if the first succeeded.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_MapEngineMember, &platform::CreatePlatformObject<MapEngineMember>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_MapEngineMap, &platform::CreatePlatformObject<MapEngineMap>));

} // namespace

// Gets the definition of a layer, group or table through whichever interface the member answers.
// An object that is neither, such as a MapEngineMap, gives S_FALSE.
HRESULT GetMapMemberDefinition(IUnknown* member, ICIMDefinition** definition)
{
    CLEAR_OUT_OR_RETURN(definition);
    // Groups take this branch too, since they answer IMELayer; tables refuse it and go on below.
    if (auto layer = QueryAs<IMELayer>(member))
        return layer->get_Definition(definition);
    auto table = QueryAs<IMEStandaloneTable>(member);
    ComPtr<IUnknown> held;
    if (!table || FAILED(table->get_Definition(held.put())) || !held)
        return S_FALSE;
    // Tables hand their definition out as IUnknown, so the typed interface is asked for here, and
    // a refusal becomes S_FALSE like the other misses.
    return held->QueryInterface(ICIMDefinition::iid, reinterpret_cast<void**>(definition)) == S_OK ? S_OK : S_FALSE;
}
