// Elevation source layers of a project map's surfaces, found by their path
// and listed with the context map's members; the metadata of map members
// through their connection or their own metadata face; and members without
// a record renewed through the selection service.
#include "com/PlatformObject.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/GPLayer.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StandIn.h"
#include "oxbase/StringArrayObject.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/SelectionService.h"
#include "support/ProjectFiles.h"
#include "support/ProjectUtilities.h"
#include "support/ScopedClassList.h"
#include "support/TemporaryFolders.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueProbes.h"
#include "veltraxis/ILayerKinds.h"
#include "viewfound/MapEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

const ListedClass kClasses[] = {Listed<GPElevationSurfaceLayer>(), Listed<GPFeatureLayer>()};

constexpr wchar_t kMapPath[] = L"CIMPATH=map/relief.json";

// A project of one map with a layer, a table and two elevation surfaces: a
// named one with a source layer, and one without a name whose layer has no
// container.
class ElevationSourcesTest : public ::testing::Test {
protected:
    ElevationSourcesTest()
    {
        std::ofstream(folder_.path() / L"relief.vmnd", std::ios::binary)
            << R"({"maps": [{"name": "Relief", "path": "CIMPATH=map/relief.json",)"
            << R"( "layers": [{"name": "Roads", "dataConnection": {"workspace": "/data/city.gpkg", "dataset": "roads"}}],)"
            << R"( "tables": [{"name": "Owners", "dataConnection": {"workspace": "/data/city.gpkg", "dataset": "owners"}}],)"
            << R"( "elevationSurfaces": [)"
            << R"({"name": "Ground", "layers": [{"name": "Terrain", "imageService": "https://h/arcgis/rest/services/Terrain/ImageServer"}]},)"
            << R"({"layers": [{"name": "Bathymetry", "imageService": "https://h/arcgis/rest/services/Sea/ImageServer"}]}]}]})";
        host_.emplace((folder_.path() / L"relief.vmnd").wstring());
    }
    ~ElevationSourcesTest() override
    {
        host_.reset();
        ReleaseThreadUtilities();
    }

    static ComPtr<GPUtilities> ObjectOfMap() { return ProjectUtilitiesClasses::ObjectOfMap(kMapPath, L"Relief"); }
    static ComPtr<IUnknown> HostProject()
    {
        ComPtr<IVirtualCIMRepository> project;
        EXPECT_EQ(S_OK, docmodel::GetHostProject(project.put()));
        return QueryAs<IUnknown>(project.get());
    }

    ProjectUtilitiesClasses utilities_;
    ScopedClassList classes_{kClasses};
    ScopedFolder folder_;
    std::optional<ScopedHostProject> host_;
};

std::wstring NameStringOf(IUnknown* value)
{
    BString text;
    if (auto layer = QueryAs<IGPLayer>(value))
        (void)layer->get_NameString(text.put());
    return text.str();
}

// The wanted path is the container and the layer's name, letter case and
// slashes aside; a layer without a container is its name alone. The
// value keeps the path it was asked by.
TEST_F(ElevationSourcesTest, SourceLayersAreFoundByTheirContainerAndName)
{
    auto object = ObjectOfMap();
    struct Case {
        const wchar_t* path;
        HRESULT expected;
        const wchar_t* display;
    };
    const Case cases[] = {
        {L"[ELEVATION_SURFACE_LAYER]\\Ground\\Terrain", S_OK, L"Terrain"},
        {L"[elevation_surface_layer]/ground/TERRAIN", S_OK, L"Terrain"},
        {L"[ELEVATION_SURFACE_LAYER]\\Bathymetry", S_OK, L"Bathymetry"},
        {L"[ELEVATION_SURFACE_LAYER]\\Ground\\Bathymetry", E_FAIL, nullptr},
        {L"[ELEVATION_SURFACE_LAYER]\\Terrain", E_FAIL, nullptr},
        {L"[ELEVATION_SURFACE_LAYER]\\Ground\\Missing", E_FAIL, nullptr},
        {L"Ground\\Terrain", E_FAIL, nullptr},
        {L"", S_FALSE, nullptr},
    };
    for (const Case& c : cases) {
        ComPtr<IGPElevationSurfaceLayer> layer;
        EXPECT_EQ(c.expected, object->GetElevationSourceLayers(BString(c.path).get(), layer.put())) << c.path;
        if (!c.display) {
            EXPECT_FALSE(layer) << c.path;
            continue;
        }
        ASSERT_TRUE(layer) << c.path;
        LONG kind = 0;
        EXPECT_EQ(S_OK, layer->get_SurfaceType(&kind));
        EXPECT_EQ(12, kind);
        EXPECT_EQ(c.path, NameStringOf(layer.get()));
        BString display;
        EXPECT_EQ(S_OK, QueryAs<IGPLayer>(layer.get())->get_DisplayName(display.put()));
        EXPECT_EQ(c.display, display.str());
    }
    EXPECT_EQ(E_POINTER, object->GetElevationSourceLayers(BString(cases[0].path).get(), nullptr));

    // Without the context map there are no source layers to find.
    ASSERT_EQ(S_OK, object->put_ContextPath(BString(L"CIMPATH=map/other.json").get()));
    ComPtr<IGPElevationSurfaceLayer> none;
    EXPECT_EQ(E_FAIL, object->GetElevationSourceLayers(BString(cases[0].path).get(), none.put()));
}

// The context map's source layers follow its members in the array and in
// list A; list B names only the members.
TEST_F(ElevationSourcesTest, ContextMapMembersIncludeTheSourceLayersOfItsSurfaces)
{
    auto object = ObjectOfMap();
    const ContextMapMembers collected = CollectOver(object.get(), HostProject().get());
    ASSERT_EQ(S_OK, collected.status);

    LONG count = 0;
    ASSERT_EQ(S_OK, collected.members->get_Count(&count));
    ASSERT_EQ(4, count);
    EXPECT_EQ(std::vector<std::wstring>(4, kMapPath), Texts(collected.contexts.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Roads", L"Owners"}), Texts(collected.paths.get()));
    std::vector<std::wstring> sources;
    for (LONG i = 2; i < count; ++i) {
        ComPtr<IUnknown> member;
        ASSERT_EQ(S_OK, collected.members->get_Element(i, member.put()));
        ASSERT_TRUE(QueryAs<IGPElevationSurfaceLayer>(member.get()));
        sources.push_back(NameStringOf(member.get()));
    }
    EXPECT_EQ((std::vector<std::wstring>{L"[ELEVATION_SURFACE_LAYER]/Ground/Terrain",
                                         L"[ELEVATION_SURFACE_LAYER]/Bathymetry"}),
              sources);
}

// --- Metadata -----------------------------------------------------------------------------

// A layer definition with a document-model path and a connection.
class PathedLayerDefinition final : public platform::PlatformObject<ICIMDefinition, ICIMLayerDefinition> {
public:
    explicit PathedLayerDefinition(ICIMDataConnection* connection) : connection_(connection) {}
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(L"Roads", name); }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_URI(BSTR* path) override { return CopyToBstr(L"CIMPATH=map/relief.json/roads", path); }
    HRESULT get_DataConnection(ICIMDataConnection** connection) override { return connection_.copy_to(connection); }
    HRESULT putref_DataConnection(ICIMDataConnection*) override { return E_NOTIMPL; }

private:
    ~PathedLayerDefinition() override = default;
    ComPtr<ICIMDataConnection> connection_;
};

// An object with metadata of its own, and a name that opens one.
class MetadataHolder final : public platform::PlatformObject<IMetadata> {
public:
    explicit MetadataHolder(IPropertySet* metadata) : metadata_(metadata) {}
    HRESULT get_Metadata(IPropertySet** metadata) override { return metadata_.copy_to(metadata); }
    HRESULT put_Metadata(IPropertySet*) override { return E_NOTIMPL; }

private:
    ~MetadataHolder() override = default;
    ComPtr<IPropertySet> metadata_;
};
class NameOfHolder final : public platform::PlatformObject<IName> {
public:
    explicit NameOfHolder(IUnknown* opened) : opened_(opened) {}
    HRESULT put_NameString(BSTR) override { return E_NOTIMPL; }
    HRESULT get_NameString(BSTR* text) override { return CopyToBstr(L"", text); }
    HRESULT Open(IUnknown** object) override { return opened_.copy_to(object); }

private:
    ~NameOfHolder() override = default;
    ComPtr<IUnknown> opened_;
};

ComPtr<IPropertySet> NewPropertySet()
{
    ComPtr<IPropertySet> made;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, made));
    return made;
}

// A definition, given directly or held by a layer value, hands its
// connection and path to the platform, whose answer is the result.
TEST_F(UtilitiesObjectTest, MetadataOfADefinitionComesFromItsConnectionAndPath)
{
    const ListedClass classes[] = {Listed<GPFeatureLayer>()};
    ScopedClassList installed{classes};
    auto object = Object();
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, CreateDataConnection(BString(L"/data/city.gpkg").get(), BString(L"roads").get(),
                                         connection.put()));
    auto definition = ComPtr<PathedLayerDefinition>::attach(new PathedLayerDefinition(connection.get()));
    ComPtr<IGPLayer> layer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFeatureLayer, layer));
    ASSERT_EQ(S_OK, layer->putref_LayerDefinition(static_cast<ICIMDefinition*>(definition.get())));

    const auto answer = NewPropertySet();
    platform::SetStandInAnswer(L"Tavrin::GetMetadataFromDataConnection", S_OK, answer.get());
    for (IUnknown* value : {static_cast<IUnknown*>(static_cast<ICIMDefinition*>(definition.get())),
                            static_cast<IUnknown*>(layer.get())}) {
        (void)platform::TakeStandInCalls();
        ComPtr<IPropertySet> metadata;
        EXPECT_EQ(S_OK, object->GetMetadataOfMapMember(value, metadata.put()));
        EXPECT_TRUE(IsSameObject(answer.get(), metadata.get()));
        const auto calls = platform::TakeStandInCalls();
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(L"Tavrin::GetMetadataFromDataConnection", calls[0].function);
        ASSERT_EQ(3u, calls[0].arguments.size());
        EXPECT_EQ(platform::standin::RenderPointer(connection.get()), calls[0].arguments[0]);
        EXPECT_EQ(platform::standin::RenderText(L"CIMPATH=map/relief.json/roads"), calls[0].arguments[1]);
    }
    // By default the platform has no metadata to give.
    platform::ClearStandInAnswers();
    ComPtr<IPropertySet> none;
    EXPECT_EQ(E_NOTIMPL, object->GetMetadataOfMapMember(layer.get(), none.put()));
    EXPECT_FALSE(none);
}

// Without a definition: the object's own metadata, or that of what a name
// opens; nothing with metadata is E_FAIL.
TEST_F(UtilitiesObjectTest, MetadataWithoutADefinitionIsTheObjectsOwn)
{
    auto object = Object();
    const auto answer = NewPropertySet();
    auto holder = ComPtr<IUnknown>::attach(static_cast<IMetadata*>(new MetadataHolder(answer.get())));
    auto name = ComPtr<IUnknown>::attach(static_cast<IName*>(new NameOfHolder(holder.get())));
    auto emptyName = ComPtr<IUnknown>::attach(static_cast<IName*>(new NameOfHolder(nullptr)));
    for (IUnknown* value : {holder.get(), name.get()}) {
        ComPtr<IPropertySet> metadata;
        EXPECT_EQ(S_OK, object->GetMetadataOfMapMember(value, metadata.put()));
        EXPECT_TRUE(IsSameObject(answer.get(), metadata.get()));
    }
    ComPtr<IPropertySet> metadata;
    EXPECT_EQ(E_FAIL, object->GetMetadataOfMapMember(emptyName.get(), metadata.put()));
    EXPECT_EQ(E_FAIL, object->GetMetadataOfMapMember(answer.get(), metadata.put()));
    EXPECT_EQ(E_POINTER, object->GetMetadataOfMapMember(nullptr, metadata.put()));
    EXPECT_EQ(E_POINTER, object->GetMetadataOfMapMember(holder.get(), nullptr));
}

// --- Renewal through the selection service ------------------------------------------------

// Records the service's calls; answers the map index it is told.
class SelectionServiceDouble final : public platform::PlatformObject<ISelectionService> {
public:
    HRESULT GetMapIndex(LONG repository, BSTR mapPath, LONG* index) override
    {
        calls.push_back(L"index " + std::to_wstring(repository) + L" " + std::wstring(BstrView(mapPath)));
        *index = mapIndex;
        return S_OK;
    }
    HRESULT RefreshMember(LONG index, LONG memberId, LONG first, LONG second) override
    {
        return Record(L"member ", index, memberId, first, second);
    }
    HRESULT RefreshTableMember(LONG index, LONG memberId, LONG first, LONG second) override
    {
        return Record(L"table ", index, memberId, first, second);
    }
    HRESULT CloseMap(LONG index) override
    {
        calls.push_back(L"close " + std::to_wstring(index));
        return S_OK;
    }
    std::vector<std::wstring> calls;
    LONG mapIndex = -1;

private:
    ~SelectionServiceDouble() override = default;
    HRESULT Record(const wchar_t* kind, LONG index, LONG memberId, LONG first, LONG second)
    {
        calls.push_back(kind + std::to_wstring(index) + L" " + std::to_wstring(memberId) + L" " +
                        std::to_wstring(first) + L" " + std::to_wstring(second));
        // A status of its own, which the renewal hands back.
        return 0x00000002;
    }
};

// Registers the service for a scope.
class ScopedSelectionService {
public:
    ScopedSelectionService() : service_(ComPtr<SelectionServiceDouble>::attach(new SelectionServiceDouble))
    {
        EXPECT_TRUE(FenwaCore::RegisterService(ISelectionService::iid, static_cast<ISelectionService*>(service_.get())));
    }
    ~ScopedSelectionService() { (void)FenwaCore::RegisterService(ISelectionService::iid, nullptr); }
    ScopedSelectionService(const ScopedSelectionService&) = delete;
    ScopedSelectionService& operator=(const ScopedSelectionService&) = delete;
    SelectionServiceDouble& operator*() const { return *service_; }

private:
    ComPtr<SelectionServiceDouble> service_;
};

// A member of no record is handed to the service by its map's index: a
// table through the table operation, a layer through the plain one, then
// the map is closed; the operation's status is the answer. A map the
// service does not know (-1) is S_FALSE.
TEST_F(ElevationSourcesTest, MembersWithoutARecordAreRenewedThroughTheSelectionService)
{
    auto object = ObjectOfMap();
    object->State().repositoryId = 4;
    ComPtr<IUnknown> layer, table;
    ASSERT_EQ(S_OK, HostProject().query<ICIMRepository>()->GetDefinition(BString(L"CIMPATH=map/relief.json/1").get(),
                                                                        layer.put()));
    ASSERT_EQ(S_OK, HostProject().query<ICIMRepository>()->GetDefinition(BString(L"CIMPATH=map/relief.json/2").get(),
                                                                        table.put()));
    ASSERT_TRUE(QueryAs<IMELayer>(layer.get()));
    ASSERT_TRUE(QueryAs<IMEStandaloneTable>(table.get()));

    // No service: nothing can renew the member.
    EXPECT_EQ(S_FALSE, object->RefreshMapMemberRegistration(table.get()));
    ScopedSelectionService service;
    EXPECT_EQ(S_FALSE, object->RefreshMapMemberRegistration(table.get()));
    (*service).mapIndex = 7;
    EXPECT_EQ(HRESULT{2}, object->RefreshMapMemberRegistration(table.get()));
    EXPECT_EQ(HRESULT{2}, object->RefreshMapMemberRegistration(layer.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"index 4 CIMPATH=map/relief.json", L"index 4 CIMPATH=map/relief.json",
                                         L"table 7 -1 0 0", L"close 7", L"index 4 ", L"member 7 -1 0 0", L"close 7"}),
              (*service).calls);
}

} // namespace
