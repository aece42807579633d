// A project text read into map layers: the JSON forms a reader meets
// (repeated keys, escaped strings, numbers of every kind), the texts it
// refuses, and layers and definitions that end apart.
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "geometry/IGeoDataset.h"
#include "oxbase/BString.h"
#include "storefound/ITable.h"
#include "oxbase/ArrayObject.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ProjectLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Wraps a comma-separated run of layer objects in one map named "M". The closing text ends, in
// order, the layer list, the map, the map list and the root object.
std::wstring MapOf(const std::wstring& members)
{
    return LR"({"maps": [{"name": "M", "layers": [)" + members + L"]}]}";
}

std::wstring NameOf(IDataset* layer)
{
    BString name;
    layer->get_Name(name.put());
    return std::wstring(name.view());
}

// The id stays -1 when the object answers no IMELayer, which differs from the 0 expected below for
// a layer whose number cannot be used as an id.
LONG IdOf(IDataset* layer)
{
    LONG id = -1;
    if (auto mapLayer = QueryAs<IMELayer>(layer))
        mapLayer->get_LayerID(&id);
    return id;
}

// The texts are raw literals, so the escapes reach the JSON parser undecoded, in a key as well as
// in values. An id of 9223372036854775808 is 2^63, one past the largest signed 64-bit number, and
// 4.0 is written as a real; both leave the id 0 without refusing the text, while -5 is kept.
TEST(ProjectLayersTextTest, RepeatedKeysKeepTheLastAndEscapedTextsComeWhole)
{
    std::vector<ComPtr<IDataset>> layers;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(
                        MapOf(LR"({"name": "First", "layerId": 1, "name": "Last", "layerId": 2},
                                  {"na\u006De": "La\u0079er \"q\" \\ \u00e9", "layerId": 3},
                                  {"name": "Big", "layerId": 9223372036854775808},
                                  {"name": "Real", "layerId": 4.0},
                                  {"name": "Minus", "layerId": -5})"),
                        L"", L"", layers));
    ASSERT_EQ(5u, layers.size());
    const struct {
        const wchar_t* name;
        LONG id;
    } expected[] = {{L"Last", 2}, {L"Layer \"q\" \\ \u00e9", 3}, {L"Big", 0}, {L"Real", 0}, {L"Minus", -5}};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(expected[i].name, NameOf(layers[i].get()));
        EXPECT_EQ(expected[i].id, IdOf(layers[i].get())) << i;
    }

    // The last of a repeated map list is the one read, and the map found by
    // the last of its names.
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(LR"({"maps": [], "maps": [{"name": "X", "name": "Y",
                                                     "layers": [{"name": "A"}], "layers": [{"name": "B"}]}]})",
                                                 L"", L"Y", layers));
    // The vector came in with five layers and holds one now, so a call replaces the contents
    // instead of adding to them.
    ASSERT_EQ(1u, layers.size());
    EXPECT_EQ(L"B", NameOf(layers[0].get()));
    // Names with escapes, each gathered from the parts the parser hands, in
    // a longer text.
    std::wstring many;
    // The comma goes before every object but the first, since JSON allows none at the end of a
    // list. The numbers run from 0, so the last name is Layer299.
    for (int i = 0; i < 300; ++i)
        many += (i ? L"," : L"") + std::wstring(LR"({"name": "L\u0061yer)") + std::to_wstring(i) + L"\"}";
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(MapOf(many), L"", L"", layers));
    ASSERT_EQ(300u, layers.size());
    EXPECT_EQ(L"Layer299", NameOf(layers[299].get()));
}

TEST(ProjectLayersTextTest, TextsThatAreNoProjectAreRefused)
{
    // Forty lists around a single number, placed below in a member the layer has no use for. The
    // nesting alone gets the text refused.
    std::wstring deep = L"1";
    for (int i = 0; i < 40; ++i)
        deep = L"[" + deep + L"]";
    // E_INVALIDARG goes with texts that do not parse, have no object at the root, nest too deep or
    // hold a member of the wrong kind; E_FAIL goes with sound objects in which no map is found.
    // The cut to 30 characters ends inside the key "layers". 2147483648 is one more than a LONG
    // holds. A selection entry of 1.0 refuses the text, whereas a layerId of 4.0 above only reads
    // as 0.
    const struct {
        std::wstring text;
        HRESULT status;
    } rows[] = {
        {L"", E_INVALIDARG},
        {L"[]", E_INVALIDARG},
        {L"\"maps\"", E_INVALIDARG},
        {MapOf(LR"({"name": "A"})") + L" x", E_INVALIDARG},
        {L"/* note */" + MapOf(LR"({"name": "A"})"), E_INVALIDARG},
        {MapOf(LR"({"name": "A"})").substr(0, 30), E_INVALIDARG},
        {MapOf(LR"({"name": "A", "extra": )" + deep + L"}"), E_INVALIDARG},
        {MapOf(LR"({"name": "A", "selection": [1.0]})"), E_INVALIDARG},
        {MapOf(LR"({"name": "A", "selection": [2147483648]})"), E_INVALIDARG},
        {MapOf(LR"({"name": "A", "sourceKind": "1"})"), E_INVALIDARG},
        {MapOf(LR"({"name": 5})"), E_INVALIDARG},
        {L"{}", E_FAIL},
        {LR"({"maps": {"name": "M"}})", E_FAIL},
        {LR"({"maps": [{"name": "M"}]})", S_OK},
    };
    for (const auto& row : rows) {
        std::vector<ComPtr<IDataset>> layers;
        // Every row asks for the map "M" by name. In the last row that map exists without a layer
        // list, which is a success with nothing in it. The text's length is printed to tell the
        // rows apart.
        EXPECT_EQ(row.status, viewfound::MapLayersFromText(row.text, L"", L"M", layers)) << row.text.size();
        EXPECT_TRUE(layers.empty());
    }
}

// Texts read one after another on a thread share the buffers it keeps:
// each read comes whole whatever the one before left in them, the layers of
// an earlier read stay as they were, buffers grown past their bound are let
// go, and another thread keeps its own.
TEST(ProjectLayersTextTest, ReadsOnOneThreadReuseItsBuffersAndEachComesWhole)
{
    const auto mapOf = [](int count, const std::wstring& prefix) {
        std::wstring members;
        for (int i = 0; i < count; ++i)
            members += (i ? L", " : L"") + std::wstring(LR"({"name": ")") + prefix + std::to_wstring(i) +
                       LR"(", "displayName": "d\u00e9", "layerId": )" + std::to_wstring(i) + L"}";
        return MapOf(members);
    };
    const auto names = [](const std::vector<ComPtr<IDataset>>& layers) {
        std::vector<std::wstring> out;
        for (const ComPtr<IDataset>& layer : layers)
            out.push_back(NameOf(layer.get()));
        return out;
    };
    const auto expected = [](int count, const std::wstring& prefix) {
        std::vector<std::wstring> out;
        for (int i = 0; i < count; ++i)
            out.push_back(prefix + std::to_wstring(i));
        return out;
    };
    std::vector<ComPtr<IDataset>> first;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(mapOf(300, L"Long"), L"", L"", first));
    EXPECT_GT(viewfound::ProjectBytesKeptByThread(), 0u);
    const struct {
        std::wstring text;
        HRESULT status;
        int count;
        std::wstring prefix;
    } reads[] = {
        {mapOf(3, L"S"), S_OK, 3, L"S"},
        {mapOf(40, L"S").substr(0, 500), E_INVALIDARG, 0, L""},
        {MapOf(LR"({"name": "A", "extra": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})"),
         E_INVALIDARG, 0, L""},
        {mapOf(500, L"M"), S_OK, 500, L"M"},
        {mapOf(1, L"T"), S_OK, 1, L"T"},
    };
    for (const auto& read : reads) {
        std::vector<ComPtr<IDataset>> layers;
        EXPECT_EQ(read.status, viewfound::MapLayersFromText(read.text, L"", L"", layers)) << read.text.size();
        EXPECT_EQ(expected(read.count, read.prefix), names(layers));
    }
    EXPECT_EQ(expected(300, L"Long"), names(first));
    BString display;
    ASSERT_EQ(S_OK, first[299]->get_BrowseName(display.put()));
    EXPECT_EQ(L"d\u00e9", display.view());

    // A text whose buffers pass the bound leaves the thread none kept.
    const std::wstring large = MapOf(LR"({"name": "Big", "displayName": ")" + std::wstring(3u << 20, L'x') + L"\"}");
    std::vector<ComPtr<IDataset>> big;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(large, L"", L"", big));
    EXPECT_EQ(std::vector<std::wstring>{L"Big"}, names(big));
    EXPECT_EQ(0u, viewfound::ProjectBytesKeptByThread());

    std::size_t keptThere = 0;
    std::vector<std::wstring> readThere;
    std::thread other([&] {
        std::vector<ComPtr<IDataset>> layers;
        if (SUCCEEDED(viewfound::MapLayersFromText(mapOf(20, L"O"), L"", L"", layers)))
            readThere = names(layers);
        keptThere = viewfound::ProjectBytesKeptByThread();
    });
    other.join();
    EXPECT_EQ(expected(20, L"O"), readThere);
    EXPECT_GT(keptThere, 0u);
    EXPECT_EQ(0u, viewfound::ProjectBytesKeptByThread());
}

// A layer and its definition outlive each other in either order, each
// answering as before.
TEST(ProjectLayersTextTest, ALayerAndItsDefinitionEndApart)
{
    for (const bool layerFirst : {true, false}) {
        std::vector<ComPtr<IDataset>> layers;
        ASSERT_EQ(S_OK, viewfound::MapLayersFromText(MapOf(LR"({"name": "Roads", "layerId": 7})"), L"", L"", layers));
        ComPtr<IDataset> layer = layers.front();
        // The vector holds a reference too. Without this, resetting `layer` below would not end
        // the layer and the first order would prove nothing.
        layers.clear();
        ComPtr<ICIMDefinition> definition;
        ASSERT_EQ(S_OK, QueryAs<IMELayer>(layer.get())->get_Definition(definition.put()));
        if (layerFirst) {
            // The definition was fetched while the layer lived; from here it has to answer from
            // what it holds or keeps alive itself.
            layer.reset();
            BString name;
            EXPECT_EQ(S_OK, definition->get_Name(name.put()));
            EXPECT_EQ(L"Roads", name.view());
        } else {
            definition.reset();
            EXPECT_EQ(L"Roads", NameOf(layer.get()));
            EXPECT_EQ(7, IdOf(layer.get()));
        }
    }
}

// Layers read together end in any order: those kept, and the definitions
// kept of layers that ended, answer as before once the others and the
// read are gone, with names short and long, of ASCII and not.
TEST(ProjectLayersTextTest, LayersReadTogetherEndInAnyOrder)
{
    const auto nameAt = [](int i) {
        const std::wstring number = std::to_wstring(i);
        if (i % 9 == 4)
            return L"L" + number + std::wstring(300, L'x');
        return (i % 11 == 6 ? L"L\u00e9\u4e2d" : L"L") + number;
    };
    std::wstring members;
    for (int i = 0; i < 130; ++i)
        members += (i ? L", " : L"") + std::wstring(LR"({"name": ")") + nameAt(i) + LR"(", "layerId": )" +
                   std::to_wstring(i) + L"}";
    std::vector<ComPtr<IDataset>> layers;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(MapOf(members), L"", L"", layers));
    ASSERT_EQ(130u, layers.size());
    std::vector<std::pair<int, ComPtr<IDataset>>> keptLayers;
    std::vector<std::pair<int, ComPtr<ICIMDefinition>>> keptDefinitions;
    for (int i = 0; i < 130; ++i) {
        if (i % 5 == 0 || i % 9 == 4)
            keptLayers.emplace_back(i, layers[i]);
        if (i % 7 == 3 || i % 11 == 6) {
            ComPtr<ICIMDefinition> definition;
            ASSERT_EQ(S_OK, QueryAs<IMELayer>(layers[i].get())->get_Definition(definition.put()));
            keptDefinitions.emplace_back(i, definition);
        }
    }
    // The others go from the last back, the kept layers from the first on.
    while (!layers.empty())
        layers.pop_back();
    for (auto& [i, layer] : keptLayers) {
        EXPECT_EQ(nameAt(i), NameOf(layer.get()));
        EXPECT_EQ(i, IdOf(layer.get()));
        layer.reset();
    }
    for (const auto& [i, definition] : keptDefinitions) {
        BString name;
        ASSERT_EQ(S_OK, definition->get_Name(name.put()));
        EXPECT_EQ(nameAt(i), name.view());
    }
}

// A definition renamed leaves its layer's name as it was, before and after
// the layer ends.
TEST(ProjectLayersTextTest, ADefinitionIsRenamedApartFromItsLayer)
{
    std::vector<ComPtr<IDataset>> layers;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(MapOf(LR"({"name": "Roads"}, {"name": "Rails"})"), L"", L"", layers));
    ComPtr<ICIMDefinition> roads;
    ComPtr<ICIMDefinition> rails;
    ASSERT_EQ(S_OK, QueryAs<IMELayer>(layers[0].get())->get_Definition(roads.put()));
    ASSERT_EQ(S_OK, QueryAs<IMELayer>(layers[1].get())->get_Definition(rails.put()));
    BString renamed(L"Streets");
    // Only the first definition is renamed. The second, from the same text, shows that the change
    // does not spread.
    ASSERT_EQ(S_OK, roads->put_Name(renamed.get()));
    EXPECT_EQ(L"Roads", NameOf(layers[0].get()));
    // Ends both layers, as nothing else here holds them, before the definitions are read again.
    layers.clear();
    // The first element is spelled as a std::pair because the element type is deduced from it; the
    // second pair of braces then converts to that type. The pointers are borrowed from `roads` and
    // `rails`, which outlive the loop.
    for (const auto& [definition, expected] : {std::pair{roads.get(), L"Streets"}, {rails.get(), L"Rails"}}) {
        BString name;
        ASSERT_EQ(S_OK, definition->get_Name(name.put()));
        EXPECT_EQ(expected, name.view());
    }
}

// A definition that outlives its layer keeps what it holds of its own
// (sublayer paths, field descriptions), hands out one identity from each
// of its faces, and answers none of its layer's.
TEST(ProjectLayersTextTest, ADefinitionKeepsItsOwnPartsAfterItsLayerEnds)
{
    std::vector<ComPtr<IDataset>> layers;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(
                        MapOf(LR"({"name": "Stops", "layerKind": "Catalog", "sublayers": ["a\\b", "c"],)"
                              LR"( "fields": [{"name": "F", "alias": "Eff"}]})"),
                        L"", L"", layers));
    ComPtr<ICIMDefinition> definition;
    ASSERT_EQ(S_OK, QueryAs<IMELayer>(layers.front().get())->get_Definition(definition.put()));
    layers.clear();

    auto catalog = QueryAs<ICIMCatalogLayer>(definition.get());
    ASSERT_TRUE(catalog);
    BString first;
    BString second;
    ASSERT_EQ(S_OK, catalog->get_FirstSublayerPath(first.put()));
    ASSERT_EQ(S_OK, catalog->get_SecondSublayerPath(second.put()));
    EXPECT_EQ(L"a\\b", first.view());
    EXPECT_EQ(L"c", second.view());
    ComPtr<IArray> descriptions;
    ASSERT_EQ(S_OK, QueryAs<ICIMDisplayTableDefinition>(definition.get())->get_FieldDescriptions(descriptions.put()));
    LONG count = 0;
    ASSERT_EQ(S_OK, descriptions->get_Count(&count));
    EXPECT_EQ(1, count);

    const auto identity = QueryAs<IUnknown>(definition.get());
    EXPECT_EQ(identity.get(), QueryAs<IUnknown>(catalog.get()).get());
    EXPECT_EQ(identity.get(), QueryAs<IUnknown>(QueryAs<ICIMLayerDefinition>(definition.get()).get()).get());
    EXPECT_FALSE(QueryAs<IDataset>(definition.get()));
    EXPECT_FALSE(QueryAs<IMELayer>(definition.get()));
    EXPECT_FALSE(QueryAs<ICIMFeatureLayer>(definition.get()));
}

// Layers over data paths that alternate each find their own data.
TEST(ProjectLayersTextTest, LayersOverAlternatingPathsNameTheirOwnData)
{
    std::vector<ComPtr<IDataset>> layers;
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(MapOf(LR"({"name": "A1", "data": "a.gpkg/a"},)"
                                                       LR"( {"name": "B", "data": "b.gpkg/b"},)"
                                                       LR"( {"name": "A2", "data": "a.gpkg/a"})"),
                                                 L"base", L"", layers));
    ASSERT_EQ(3u, layers.size());
    for (const auto& [index, expected] : {std::pair{0, L"a"}, {1, L"b"}, {2, L"a"}}) {
        ComPtr<ICIMDefinition> definition;
        ASSERT_EQ(S_OK, QueryAs<IMELayer>(layers[index].get())->get_Definition(definition.put()));
        ComPtr<ICIMDataConnection> connection;
        ASSERT_EQ(S_OK, QueryAs<ICIMLayerDefinition>(definition.get())->get_DataConnection(connection.put()));
        ASSERT_TRUE(connection);
        BString dataset;
        ASSERT_EQ(S_OK, connection->get_Dataset(dataset.put()));
        EXPECT_EQ(expected, dataset.view()) << index;
    }
}

} // namespace
