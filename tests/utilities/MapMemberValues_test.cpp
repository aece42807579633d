// Map member values: environments found by name without regard to case,
// the UNC share test, the context map's members when there is no context,
// layer values when nothing is registered, and the caller's option flag 4
// left as it was.
#include "com/PlatformObject.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/LayerDocument.h"
#include "docmodel/ServiceConnections.h"
#include "com/utf8.h"
#include "docmodel/DataConnection.h"
#include "elemfound/GPLayer.h"
#include "layers/CompositeLayerKinds.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "oxbase/IGPValue.h"
#include "support/ProjectUtilities.h"
#include "support/ScopedClassList.h"
#include "support/TemporaryFolders.h"
#include "tables/ListTestClasses.h"
#include "framework/GPEnvironment.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "server/Unknown.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPEnvironment.h"
#include "veltraxis/ILayerKinds.h"

#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The checks in this helper are EXPECT rather than ASSERT because it returns a value, and the
// fatal ASSERT macros compile only in functions that return void. A failed put_Name is therefore
// reported, but the environment is still handed back.
ComPtr<IGPEnvironment> Environment(const wchar_t* name)
{
    auto environment = New<GPEnvironment, IGPEnvironment>();
    EXPECT_EQ(S_OK, environment->put_Name(BString(name).get()));
    return environment;
}

TEST_F(UtilitiesObjectTest, EnvironmentsAreFoundByNameWithoutCaseTheFirstWins)
{
    auto object = Object();
    ComPtr<IArray> environments;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, environments));
    const auto first = Environment(L"Workspace");
    // The null entry and the array object go in ahead of the environments, so the search has to
    // step over both before it can reach a match. Without that order a search that stopped at the
    // first odd entry would go unnoticed.
    ASSERT_EQ(S_OK, environments->Add(nullptr));
    ComPtr<IArray> other;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, other));
    ASSERT_EQ(S_OK, environments->Add(other.get())); // no environment: passed over
    ASSERT_EQ(S_OK, environments->Add(first.get()));
    // The second environment differs from the first by case alone, so both match "workspace". The
    // pointer comparison below settles which of the two was returned; a comparison by name without
    // case could not.
    ASSERT_EQ(S_OK, environments->Add(Environment(L"WORKSPACE").get()));

    ComPtr<IGPEnvironment> found;
    ASSERT_EQ(S_OK, object->FindEnvironment(environments.get(), BString(L"workspace").get(), found.put()));
    EXPECT_EQ(first.get(), found.get());
    // The pointer still holds the first environment from the call before, and after the miss it
    // must be null. A name that is not there is S_FALSE, while a missing array or out pointer is
    // E_POINTER, so callers can tell the two apart.
    EXPECT_EQ(S_FALSE, object->FindEnvironment(environments.get(), BString(L"extent").get(), found.put()));
    EXPECT_EQ(nullptr, found.get());
    EXPECT_EQ(E_POINTER, object->FindEnvironment(nullptr, BString(L"workspace").get(), found.put()));
    EXPECT_EQ(E_POINTER, object->FindEnvironment(environments.get(), BString(L"workspace").get(), nullptr));
}

TEST_F(UtilitiesObjectTest, OnlyUncPathsAreTestedForTheirShare)
{
    struct Case {
        const wchar_t* path;
        VARIANT_BOOL exists;
    };
    // Each backslash is doubled in the literals, so the fourth path is \\server at run time. The
    // expected value describes the answer and not the return code, which is S_OK for each row.
    const Case cases[] = {
        {L"C:\\missing\\roads.shp", VARIANT_TRUE}, // drive paths pass, existing or not
        {L"/tmp", VARIANT_TRUE},
        {L"", VARIANT_TRUE},
        {L"\\\\server", VARIANT_FALSE}, // no share part
        {L"\\\\server\\share\\roads.shp", VARIANT_FALSE},
        {L"//server/share/roads.shp", VARIANT_FALSE}, // slashes read as backslashes
        {L"\\\\?\\UNC\\server\\share", VARIANT_FALSE},
    };
    for (const Case& c : cases) {
        // The variable starts as the opposite of the expected answer, so a call that wrote nothing
        // would fail the check. For /tmp it starts as VARIANT_FALSE and must come back as
        // VARIANT_TRUE.
        VARIANT_BOOL exists = c.exists == VARIANT_TRUE ? VARIANT_FALSE : VARIANT_TRUE;
        EXPECT_EQ(S_OK, Object()->UNCShareExists(BString(c.path).get(), &exists)) << c.path;
        EXPECT_EQ(c.exists, exists) << c.path;
    }
    // The out pointer is required even for a drive path, whose answer needs no look at a share.
    EXPECT_EQ(E_POINTER, Object()->UNCShareExists(BString(L"C:\\").get(), nullptr));
}

TEST_F(UtilitiesObjectTest, NoContextMapGivesEmptyListsAndNoValues)
{
    // No context path is put on this object, which is what leaves it without a context map; the
    // test of groups further down sets one with put_ContextPath.
    auto object = Object();
    ComPtr<IArray> members;
    ComPtr<IStringArray> contexts, paths;
    ASSERT_EQ(S_OK, object->CollectContextMapMembers(members.put(), contexts.put(), paths.put()));
    // Starting at -1 keeps a get_Count that wrote nothing from passing as a count of zero. The
    // lists themselves must be real objects, since the counts are read through them.
    LONG count = -1;
    ASSERT_EQ(S_OK, members->get_Count(&count));
    EXPECT_EQ(0, count);
    ASSERT_EQ(S_OK, contexts->get_Count(&count));
    EXPECT_EQ(0, count);
    ASSERT_EQ(S_OK, paths->get_Count(&count));
    EXPECT_EQ(0, count);
    // The lists of contexts and paths may be left out by passing null, but the list of members may
    // not.
    ASSERT_EQ(S_OK, object->CollectContextMapMembers(members.put(), nullptr, nullptr));
    EXPECT_EQ(E_POINTER, object->CollectContextMapMembers(nullptr, nullptr, nullptr));

    // Nothing to collect: S_OK and no enumerator, with the caller's option
    // flag 4 as it was, on or off.
    for (const VARIANT_BOOL setting : {VARIANT_TRUE, VARIANT_FALSE}) {
        // Both settings are needed: a call that switched the flag off and left it off would pass
        // with VARIANT_FALSE and be caught with VARIANT_TRUE. The inner loop makes two calls for
        // each setting, so the flag has to survive them both.
        ASSERT_EQ(S_OK, object->put_OptionFlag4(setting));
        for (const VARIANT_BOOL flag : {VARIANT_FALSE, VARIANT_TRUE}) {
            ComPtr<IEnumGPValue> values;
            EXPECT_EQ(S_OK, object->GetMapMemberValues(flag, values.put()));
            EXPECT_EQ(nullptr, values.get());
        }
        // The start value -2 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0,
        // so a getter that wrote nothing fails for either setting.
        VARIANT_BOOL after = -2;
        ASSERT_EQ(S_OK, object->get_OptionFlag4(&after));
        EXPECT_EQ(setting, after);
    }
    EXPECT_EQ(E_POINTER, object->GetMapMemberValues(VARIANT_FALSE, nullptr));
}

TEST_F(UtilitiesObjectTest, RegistrationsOfNoDatasetFailAndSmallServicesAnswer)
{
    auto object = Object();
    ComPtr<IArray> neither;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, neither));
    // The casts give both entries the type IUnknown*, without which the element type of the braced
    // list could not be deduced. The first entry is no object at all, the second an object that is
    // no dataset, and both must fail alike.
    for (IUnknown* dataset : {static_cast<IUnknown*>(nullptr), static_cast<IUnknown*>(neither.get())}) {
        EXPECT_EQ(E_FAIL, object->RegisterMapMemberOfDataset(dataset, nullptr, VARIANT_FALSE));
        EXPECT_EQ(E_FAIL, object->RegisterMapMemberOfDataset2(dataset, nullptr, VARIANT_TRUE));
    }
    // Here null and an unsuitable object part ways: null is E_POINTER, while the array is accepted
    // with S_OK. The registrations above answer E_FAIL to both.
    EXPECT_EQ(E_POINTER, object->SyncFieldDescriptions(nullptr));
    EXPECT_EQ(S_OK, object->SyncFieldDescriptions(neither.get()));
    // It starts as VARIANT_TRUE, so the VARIANT_FALSE checked below must have been written by a
    // call.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ(E_POINTER, object->HasDefinitionSet(nullptr, &has));
    EXPECT_EQ(S_OK, object->HasDefinitionSet(neither.get(), &has));
    EXPECT_EQ(VARIANT_FALSE, has);
    EXPECT_TRUE(GPUtilities::IsLayerSourceKind2(nullptr));
}

// A KML file GDAL writes with two points and a polygon: the layer, then its
// points and polygons as feature layers of id -100 named after it.
TEST_F(UtilitiesObjectTest, KMLLayersAreSplitByTheGeometryTheirFileHolds)
{
    ScopedFolder folder;
    const std::string file = (folder.path() / "sites.kml").string();
    // GDAL finds no driver by name until the drivers are registered, so this has to come before
    // GDALGetDriverByName.
    GDALAllRegister();
    // A vector dataset has no raster size or bands, hence the zeros and GDT_Unknown.
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("KML"), file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, dataset);
    // The type wkbUnknown lets one layer take both points and polygons, and this mixture is what
    // the split is tested on.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, "sites", nullptr, wkbUnknown, nullptr);
    ASSERT_NE(nullptr, layer);
    for (const char* wkt : {"POINT (1 2)", "POINT (3 4)", "POLYGON ((0 0,1 0,1 1,0 0))"}) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGRGeometryH geometry = nullptr;
        // OGR_G_CreateFromWkt moves the pointer it is given past the text it has read, so it gets
        // a local copy and the loop's own pointer stays as it was.
        char* text = const_cast<char*>(wkt);
        ASSERT_EQ(OGRERR_NONE, OGR_G_CreateFromWkt(&text, nullptr, &geometry));
        // The feature takes ownership of the geometry here, so OGR_F_Destroy frees both and the
        // geometry must not be destroyed separately. OGR_L_CreateFeature does not take the feature
        // over, which is why the loop destroys it.
        OGR_F_SetGeometryDirectly(feature, geometry);
        ASSERT_EQ(OGRERR_NONE, OGR_L_CreateFeature(layer, feature));
        OGR_F_Destroy(feature);
    }
    // Closing the dataset finishes writing the file. It must happen before the connection below is
    // used, or the reader could meet an incomplete KML file.
    GDALClose(dataset);

    const ListedClass classes[] = {Listed<GPKMLLayer>(), Listed<GPFeatureLayer>()};
    // The class list is declared before the layers, so it is destroyed after them at the end of
    // the test; the array it is given lives longer still.
    ScopedClassList installed{classes};
    ComPtr<IGPLayer> kml;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPKMLLayer, kml));
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(folder.path().wstring()).get(), BString(L"sites.kml").get(),
                                         connection.put()));
    ASSERT_EQ(S_OK, kml->putref_LayerDataConnection(connection.get()));
    ASSERT_EQ(S_OK, kml->put_NameString(BString(L"Sites").get()));
    ASSERT_EQ(S_OK, kml->put_MapName(BString(L"Map").get()));

    BaseArray<IGPValue*> values;
    // The last argument is 4, yet the layers split off report the id -100 below, so they do not
    // take that number over.
    ASSERT_EQ(S_OK, Object()->AddMapMemberValue(values, kml.get(), BString(L"Map").get(), BString(L"Sites").get(), 4));
    // The array holds plain pointers whose references are given up by ReleaseAndRemoveAll. Each
    // layer is first put in a ComPtr with a reference of its own, so it stays valid after the
    // array is emptied.
    std::vector<ComPtr<IGPLayer>> layers;
    for (IGPValue* value : values)
        layers.push_back(QueryAs<IGPLayer>(value));
    values.ReleaseAndRemoveAll();
    // The layer itself, one layer for the points and one for the polygons make three. The two
    // points share a layer; one layer for each feature would give four.
    ASSERT_EQ(3u, layers.size());
    EXPECT_EQ(kml.get(), layers[0].get());
    const wchar_t* names[] = {L"Sites\\Points", L"Sites\\Polygons"};
    // Index 0 is the KML layer, already compared, so the loop starts at 1 and the names are read
    // at i - 1: layers[1] is Sites\Points and layers[2] is Sites\Polygons.
    for (std::size_t i = 1; i < layers.size(); ++i) {
        ASSERT_TRUE(layers[i]);
        BString name, map;
        LONG id = 0;
        EXPECT_EQ(S_OK, layers[i]->get_NameString(name.put()));
        EXPECT_EQ(S_OK, layers[i]->get_MapName(map.put()));
        EXPECT_EQ(S_OK, layers[i]->get_LayerID(&id));
        EXPECT_EQ(names[i - 1], name.str());
        EXPECT_EQ(L"Map", map.str());
        EXPECT_EQ(-100, id);
    }

    // A connection to no file splits nothing.
    ASSERT_EQ(S_OK, CreateDataConnection(BString(folder.path().wstring()).get(), BString(L"none.kml").get(),
                                         connection.put()));
    ASSERT_EQ(S_OK, kml->putref_LayerDataConnection(connection.get()));
    BaseArray<IGPValue*> alone;
    // The single value left is the one for the KML layer. The call also shows that the map and the
    // name may be null.
    ASSERT_EQ(S_OK, Object()->AddMapMemberValue(alone, kml.get(), nullptr, nullptr, -1));
    EXPECT_EQ(1, alone.GetCount());
    alone.ReleaseAndRemoveAll();
}

// A definition of a name whose members are the definitions at the paths.
class MemberDefinition final : public platform::PlatformObject<ICIMDefinition, ICIMMemberList, ICIMMapContents> {
public:
    MemberDefinition(std::wstring name, std::vector<std::wstring> members)
        : name_(std::move(name)), members_(std::move(members))
    {
    }
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_MemberURIs(IStringArray** paths) override
    {
        // The list is filled completely before the out pointer is written, so an early return on
        // failure leaves the caller's pointer untouched and the ComPtr frees the partial list. On
        // success detach passes the one reference to the caller.
        ComPtr<IStringArray> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, list));
        for (const std::wstring& member : members_)
            RETURN_IF_FAILED(list->Add(BString(member).get()));
        *paths = list.detach();
        return S_OK;
    }

private:
    // The destructor is private, so neither an object on the stack nor a delete from outside
    // compiles, and the object's life is left to its references.
    ~MemberDefinition() override = default;
    std::wstring name_;
    std::vector<std::wstring> members_;
};

// A repository of definitions by path.
class DefinitionRepository final : public platform::PlatformObject<ICIMRepository> {
public:
    void Add(const std::wstring& path, const wchar_t* name, std::vector<std::wstring> members = {})
    {
        // The cast picks one of the interface bases, since several of them lead to IUnknown. The
        // attach takes over the reference the new object starts with and adds none. Adding a path
        // again replaces the definition held there.
        definitions_[path] = ComPtr<IUnknown>::attach(
            static_cast<ICIMDefinition*>(new MemberDefinition(name, std::move(members))));
    }
    HRESULT GetDefinition(BSTR path, IUnknown** definition) override
    {
        // The lookup uses find, so an unknown path is not inserted, and the path must match
        // exactly, case included. A hit is copied into a temporary ComPtr and detached: the caller
        // gets its own reference while the map keeps its own.
        const auto found = definitions_.find(std::wstring(BstrView(path)));
        *definition = found == definitions_.end() ? nullptr : ComPtr<IUnknown>(found->second).detach();
        return *definition ? S_OK : S_FALSE;
    }

private:
    ~DefinitionRepository() override = default;
    std::map<std::wstring, ComPtr<IUnknown>> definitions_;
};

// A group of two below the context map: three entries in each list, the
// sub-members' paths below the group's name; a member path the repository
// does not know is passed over.
TEST_F(UtilitiesObjectTest, ContextMapMembersIncludeTheMembersOfGroups)
{
    auto object = Object();
    auto repository = ComPtr<DefinitionRepository>::attach(new DefinitionRepository);
    repository->Add(L"map://main", L"Main", {L"layer://group", L"layer://gone"});
    repository->Add(L"layer://group", L"Group", {L"layer://a", L"layer://b"});
    repository->Add(L"layer://a", L"Roads");
    repository->Add(L"layer://b", L"Rivers");
    // The context path is where the collection starts; it must equal a key of the repository, here
    // the one of Main.
    ASSERT_EQ(S_OK, object->put_ContextPath(BString(L"map://main").get()));
    ASSERT_EQ(S_OK, object->put_ContextName(BString(L"Main").get()));

    const ContextMapMembers collected = CollectOver(object.get(), static_cast<ICIMRepository*>(repository.get()));
    ASSERT_EQ(S_OK, collected.status);
    LONG count = 0;
    ASSERT_EQ(S_OK, collected.members->get_Count(&count));
    // Main leads to Group, and Group to Roads and Rivers, which makes three entries. Main itself
    // is not listed, and the unknown member adds nothing.
    EXPECT_EQ(3, count);
    // The context is repeated for each entry, so one index reads both lists together.
    EXPECT_EQ((std::vector<std::wstring>{L"map://main", L"map://main", L"map://main"}),
              Texts(collected.contexts.get()));
    // The order matters too: a group comes before its members, and they keep the order in which
    // the group names them.
    EXPECT_EQ((std::vector<std::wstring>{L"Group", L"Group\\Roads", L"Group\\Rivers"}), Texts(collected.paths.get()));
}

// Option flag 8 lets a layer value's selection be renewed from its map
// member; a value of no member keeps its own.
TEST_F(UtilitiesObjectTest, LayerSelectionsAreRenewedOnlyForMembersWhileOptionFlag8IsOn)
{
    const ListedClass classes[] = {Listed<GPFeatureLayer>()};
    ScopedClassList installed{classes};
    auto object = Object();
    // The set is returned beside its layer so that the test can later tell by pointer whether the
    // layer still holds that very object.
    const auto layerOf = [](LONG id) {
        ComPtr<IGPLayer> layer;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPFeatureLayer, layer));
        ComPtr<IFIDSet> set;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, set));
        EXPECT_EQ(S_OK, layer->put_LayerID(id));
        EXPECT_EQ(S_OK, layer->putref_FIDSet(set.get()));
        return std::make_pair(layer, set);
    };
    const auto held = [](IGPLayer* layer) {
        ComPtr<IFIDSet> set;
        (void)layer->get_FIDSet(set.put());
        return set;
    };

    const auto [alone, aloneSet] = layerOf(-1);
    // The id -1 stands for a value of no member, so its set must stay the same object.
    EXPECT_EQ(S_FALSE, object->RefreshLayerSelection(alone.get(), VARIANT_FALSE));
    EXPECT_EQ(aloneSet.get(), held(alone.get()).get());

    const auto [member, memberSet] = layerOf(3);
    ASSERT_EQ(S_OK, object->put_OptionFlag8(VARIANT_FALSE));
    EXPECT_EQ(S_FALSE, object->RefreshLayerSelection(member.get(), VARIANT_FALSE));
    EXPECT_EQ(memberSet.get(), held(member.get()).get());
    ASSERT_EQ(S_OK, object->put_OptionFlag8(VARIANT_TRUE));
    // The result is S_FALSE with the flag off and with it on, so it does not tell whether the set
    // changed; the pointer comparisons do. The second one would also hold if the layer were left
    // with no set at all.
    EXPECT_EQ(S_FALSE, object->RefreshLayerSelection(member.get(), VARIANT_FALSE));
    EXPECT_NE(memberSet.get(), held(member.get()).get());

    EXPECT_EQ(E_POINTER, object->RefreshLayerSelection(nullptr, VARIANT_FALSE));
    EXPECT_EQ(E_POINTER, object->RefreshMapMemberRegistration(nullptr));
    // An object that is no map member, here a bare set of ids, is S_FALSE and not an error; null
    // above is E_POINTER.
    EXPECT_EQ(S_FALSE, object->RefreshMapMemberRegistration(aloneSet.get()));
}

// Image service connections make elevation surface layers of kind 12,
// whatever their address; other services and no connection make none.
TEST_F(UtilitiesObjectTest, ImageServiceConnectionsMakeElevationLayersOfKind12)
{
    const ListedClass classes[] = {Listed<GPElevationSurfaceLayer>()};
    ScopedClassList installed{classes};
    auto object = Object();
    const wchar_t* path = L"[ELEVATION_SURFACE_LAYER]\\Ground\\dem";
    // The second address goes on after ImageServer, and the kind must still be 12.
    for (const wchar_t* address :
         {L"https://h/arcgis/rest/services/dem/ImageServer", L"https://h/arcgis/rest/services/dem/ImageServer/x"}) {
        ComPtr<ICIMRudServiceConnection> service;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMRudServiceConnection, service));
        // The type is in lower case here while the address spells it ImageServer. The MapServer
        // connection below gives no layer, and it has no address set.
        ASSERT_EQ(S_OK, service->put_ServiceType(BString(L"imageserver").get()));
        ASSERT_EQ(S_OK, service->put_URL(BString(address).get()));
        ComPtr<IGPElevationSurfaceLayer> layer;
        ASSERT_EQ(S_OK, object->MakeElevationSurfaceLayerValue(path, BString(L"dem").get(), service.get(), layer.put()))
            << address;
        ASSERT_TRUE(layer) << address;
        LONG kind = 0;
        EXPECT_EQ(S_OK, layer->get_SurfaceType(&kind));
        EXPECT_EQ(12, kind);
        auto value = QueryAs<IGPLayer>(layer.get());
        BString name, display;
        EXPECT_EQ(S_OK, value->get_NameString(name.put()));
        EXPECT_EQ(S_OK, value->get_DisplayName(display.put()));
        // The full path, with its bracketed prefix, becomes the name of the value, and the short
        // text becomes its display name.
        EXPECT_EQ(path, name.str());
        EXPECT_EQ(L"dem", display.str());
    }
    ComPtr<ICIMRudServiceConnection> map;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMRudServiceConnection, map));
    ASSERT_EQ(S_OK, map->put_ServiceType(BString(L"MapServer").get()));
    ComPtr<IGPElevationSurfaceLayer> none;
    // Another service type is S_OK with no layer, and no connection is S_FALSE. A caller must
    // therefore look at the pointer and not take S_OK to mean that a layer was made.
    EXPECT_EQ(S_OK, object->MakeElevationSurfaceLayerValue(path, nullptr, map.get(), none.put()));
    EXPECT_EQ(nullptr, none.get());
    EXPECT_EQ(S_FALSE, object->MakeElevationSurfaceLayerValue(path, nullptr, nullptr, none.put()));
}

} // namespace
