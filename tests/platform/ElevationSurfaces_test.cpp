// The elevation surfaces of a project map: the live map hands them out,
// their source layers keep their definitions, a named surface contains its
// layers, and texts that break the form are refused.
#include "com/com_ptr.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ProjectRepository.h"
#include "docmodel/Repository.h"
#include "docmodel/ServiceConnections.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "viewfound/ElevationSurfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The project text up to the value of elevationSurfaces. A test appends the surfaces and then
// "}]}", which closes the map, the list of maps and the project.
const std::wstring kMap = LR"({"maps": [{"name": "Relief", "path": "CIMPATH=map/relief.json", "elevationSurfaces": )";

// Gets the map in two steps: its definition is found by the same CIMPATH that kMap writes, and the
// project then gives the map for that definition. The checks are EXPECT because ASSERT cannot
// stand in a function that returns a value, so a failed step marks the test but does not end it.
ComPtr<IUnknown> MapObject(IVirtualCIMRepository* project)
{
    ComPtr<IUnknown> definition, map;
    EXPECT_EQ(S_OK, project->GetDefinition(BString(L"CIMPATH=map/relief.json").get(), definition.put()));
    EXPECT_TRUE(QueryAs<ICIMMapDefinition>(definition.get()));
    EXPECT_EQ(S_OK, project->GetMapMember(definition.get(), map.put()));
    return map;
}

// Reads the name from the layer's definition and not from the layer, so a match also shows that
// the source layer kept its definition.
std::wstring NameOf(IUnknown* layer)
{
    ComPtr<IUnknown> definition;
    EXPECT_EQ(S_OK, QueryAs<IMEElevationSourceLayer>(layer)->get_Definition(definition.put()));
    BString name;
    EXPECT_EQ(S_OK, QueryAs<ICIMDefinition>(definition.get())->get_Name(name.put()));
    return name.str();
}

TEST(ElevationSurfacesTest, SourceLayersAreListedInOrderAndContainedByNamedSurfaces)
{
    ComPtr<IVirtualCIMRepository> project;
    // Two surfaces: "Ground" holds a layer of local data and one of an image service, and a
    // surface without a name holds "Sea". The layers come out as one flat list, surface by
    // surface, hence three.
    ASSERT_EQ(S_OK, docmodel::NewProjectFromText(
                        kMap + LR"([{"name": "Ground", "layers": [{"name": "dem", "dataConnection": )"
                                   LR"({"workspace": "/data/dem", "dataset": "dem.tif"}},)"
                                   LR"({"name": "Terrain", "imageService": "https://h/rest/services/T/ImageServer"}]},)"
                                   LR"({"layers": [{"name": "Sea", "imageService": "https://h/rest/services/S/ImageServer"}]}]}]})",
                        project.put()));
    const ComPtr<IUnknown> map = MapObject(project.get());
    ComPtr<IArray> surfaces, layers;
    ASSERT_EQ(S_OK, QueryAs<IMEMapSurfaces>(map.get())->get_ElevationSurfaces(surfaces.put()));
    ASSERT_EQ(S_OK, ElevationSurfaceLayerUtil::GetAllElevationSourceLayers(surfaces.get(), layers.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, layers->get_Count(&count));
    ASSERT_EQ(3, count);
    const wchar_t* const names[] = {L"dem", L"Terrain", L"Sea"};
    // The null entry stands for "Sea": its surface has no name, so the search answers S_FALSE and
    // leaves the container null although a surface does hold the layer.
    const wchar_t* const containers[] = {L"Ground", L"Ground", nullptr};
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> layer;
        ASSERT_EQ(S_OK, layers->get_Element(i, layer.put()));
        EXPECT_EQ(names[i], NameOf(layer.get()));
        ComPtr<IDataset> container;
        const HRESULT found =
            ElevationSurfaceLayerUtil::FindElevationSourceLayerContainer(surfaces.get(), layer.get(), container.put());
        // The container is null in this case, so the turn must end before its name is asked for.
        if (!containers[i]) {
            EXPECT_EQ(S_FALSE, found);
            EXPECT_FALSE(container);
            continue;
        }
        ASSERT_EQ(S_OK, found);
        BString name;
        EXPECT_EQ(S_OK, container->get_Name(name.put()));
        EXPECT_EQ(containers[i], name.str());
    }

    // The image service's address is kept by the layer's connection, which
    // names no local data.
    ComPtr<IUnknown> terrain, definition;
    // Index 1 is "Terrain", the second layer of the first surface and one given by an
    // imageService.
    ASSERT_EQ(S_OK, layers->get_Element(1, terrain.put()));
    ASSERT_EQ(S_OK, QueryAs<IMEElevationSourceLayer>(terrain.get())->get_Definition(definition.put()));
    ComPtr<ICIMDataConnection> connection;
    ASSERT_EQ(S_OK, QueryAs<ICIMLayerDefinition>(definition.get())->get_DataConnection(connection.put()));
    BString address, workspace;
    ASSERT_EQ(S_OK, QueryAs<ICIMRudServiceConnection>(connection.get())->get_URL(address.put()));
    EXPECT_EQ(L"https://h/rest/services/T/ImageServer", address.str());
    // A service connection still answers S_OK for the workspace path, with an empty text in place
    // of an error.
    EXPECT_EQ(S_OK, connection->get_WorkspacePath(workspace.put()));
    EXPECT_EQ(L"", workspace.str());

    // A layer no surface holds has no container; a map without surfaces
    // lists none.
    ComPtr<IDataset> none;
    // The map itself serves as an object that is no source layer of these surfaces. The answer is
    // S_FALSE, the same as for a layer in a surface without a name.
    EXPECT_EQ(S_FALSE, ElevationSurfaceLayerUtil::FindElevationSourceLayerContainer(surfaces.get(), map.get(),
                                                                                    none.put()));
    ComPtr<IVirtualCIMRepository> plain;
    ASSERT_EQ(S_OK, docmodel::NewProjectFromText(LR"({"maps": [{"name": "Relief", "path": "CIMPATH=map/relief.json"}]})",
                                                 plain.put()));
    ComPtr<IArray> noSurfaces;
    // Leaving out elevationSurfaces is allowed, and the map then hands out an empty array rather
    // than a null one. The array is used after the temporary map pointer is gone, so it is held by
    // its own reference.
    ASSERT_EQ(S_OK, QueryAs<IMEMapSurfaces>(MapObject(plain.get()).get())->get_ElevationSurfaces(noSurfaces.put()));
    ASSERT_EQ(S_OK, noSurfaces->get_Count(&count));
    // The count still held 3 from the first map, so 0 here shows that get_Count wrote it.
    EXPECT_EQ(0, count);
}

TEST(ElevationSurfacesTest, SurfacesThatBreakTheFormRefuseTheProject)
{
    // Each text breaks one rule. In order: the surfaces are no array, a surface is no object, a
    // name is no text, the layers are no array, a layer has no name, its name is empty, its
    // address is empty, its address is no text, it has both an image service and a data
    // connection, and its workspace is a web address.
    const wchar_t* const broken[] = {
        LR"({"name": "Ground"})",
        LR"([[]])",
        LR"([{"name": 3}])",
        LR"([{"layers": {}}])",
        LR"([{"layers": [{"imageService": "https://h/S/ImageServer"}]}])",
        LR"([{"layers": [{"name": "", "imageService": "https://h/S/ImageServer"}]}])",
        LR"([{"layers": [{"name": "Sea", "imageService": ""}]}])",
        LR"([{"layers": [{"name": "Sea", "imageService": 1}]}])",
        (LR"([{"layers": [{"name": "Sea", "imageService": "https://h/S/ImageServer", "dataConnection": )"
         LR"({"workspace": "/data/dem", "dataset": "dem.tif"}}]}])"),
        LR"([{"layers": [{"name": "dem", "dataConnection": {"workspace": "https://h/dem", "dataset": "dem.tif"}}]}])",
    };
    for (const wchar_t* surfaces : broken) {
        ComPtr<IVirtualCIMRepository> project;
        // One broken surface refuses the whole project: no project comes back that merely lacks
        // the surface. The text is printed so that a failure tells which case it was.
        EXPECT_EQ(E_FAIL, docmodel::NewProjectFromText(kMap + surfaces + L"}]}", project.put())) << surfaces;
        EXPECT_FALSE(project) << surfaces;
    }
}

} // namespace
