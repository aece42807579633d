// The map and layout domains: checks of map values and of map document
// elements opened through the host's project or a project file, the
// children of a project's element, stream forms by document version, XML
// forms read into new and used domains, copies, comparison and filters.
#include "domains/GPMapDomain.h"

#include "domains/DomainChecks.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "layers/GPMap.h"
#include "oxbase/ArrayObject.h"
#include "support/ProjectFiles.h"
#include "support/SchemaData.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "utilities/core/GPUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The two value classes GPMap and GPLayout are listed along with their domains, since the tests
// create both by class id.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false), Listed<GPMap>(),          Listed<GPLayout>(),
    Listed<GPMapDomain>(),      Listed<GPLayoutDomain>(),
};

class MapDomains : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
    ScopedProjectFolder folder_;
    // This initializer calls folder_, so city_ has to stay declared after it: members are built in
    // the order of declaration, whatever an initializer says. It holds the path of the project
    // file that the tests address maps in.
    std::wstring city_ = folder_.WriteCity();
};

// Takes plain numbers, so that tests can pass either the enumerators or bare values such as {1,
// 2}. Entries go in through AddMapType and AddViewingMode in the order given; a type that is
// listed already is not added again.
ComPtr<IGPMapDomain> MapDomain(std::initializer_list<LONG> types, std::initializer_list<LONG> modes = {})
{
    auto domain = Made<IGPMapDomain>(CLSID_GPMapDomain);
    for (LONG type : types)
        EXPECT_EQ(S_OK, domain->AddMapType(static_cast<kavoCIMMapType>(type)));
    for (LONG mode : modes)
        EXPECT_EQ(S_OK, domain->AddViewingMode(static_cast<kavoCIMMapViewingMode>(mode)));
    return domain;
}

// The layout domain is filled by map type only, so unlike MapDomain this takes no modes.
ComPtr<IGPLayoutDomain> LayoutDomain(std::initializer_list<LONG> types)
{
    auto domain = Made<IGPLayoutDomain>(CLSID_GPLayoutDomain);
    for (LONG type : types)
        EXPECT_EQ(S_OK, domain->AddMapType(static_cast<kavoCIMMapType>(type)));
    return domain;
}

// Makes a map value with a given type and viewing mode. The name is the same each time because the
// checks look at the other two.
ComPtr<IGPValue> MapValue(LONG type, LONG mode)
{
    auto map = Made<IGPMap>(CLSID_GPMap);
    EXPECT_EQ(S_OK, map->put_NameString(BString(L"M").get()));
    EXPECT_EQ(S_OK, map->put_MapType(static_cast<kavoCIMMapType>(type)));
    EXPECT_EQ(S_OK, map->put_ViewingMode(static_cast<kavoCIMMapViewingMode>(mode)));
    return map.query<IGPValue>();
}

// Makes a map document element from its path text alone. Type and mode are not set here; the check
// has to find them by opening the map that the text names.
ComPtr<IGPValue> MapElement(const std::wstring& path)
{
    auto element = Made<IDataElement>(CLSID_DEMapDocument);
    EXPECT_EQ(S_OK, element->put_CatalogPath(BString(path).get()));
    return element.query<IGPValue>();
}

LONG CodeOf(IUnknown* domain, IGPValue* value)
{
    const CheckOutcome outcome = CheckWith(domain, value);
    EXPECT_TRUE(outcome.handedOut);
    // Ties the three parts of an outcome together, so the tests need to compare only the code.
    // Code 0 has to come with S_OK, any other code with S_FALSE and message type 100, and a
    // message has to be there in both cases.
    EXPECT_EQ(outcome.code == 0 ? S_OK : S_FALSE, outcome.hr);
    if (outcome.code != 0) {
        EXPECT_EQ(100, outcome.type);
    }
    return outcome.code;
}

std::vector<LONG> TypesOf(IGPMapDomain* domain, bool modes = false)
{
    LONG count = 0;
    // The flag picks which of the two lists is read. Both are returned as plain numbers, so types
    // and modes can be compared with the same kind of vector.
    EXPECT_EQ(S_OK, modes ? domain->get_ViewingModeCount(&count) : domain->get_MapTypeCount(&count));
    std::vector<LONG> values;
    for (LONG i = 0; i < count; ++i) {
        // The two getters write to different enumeration types, so each needs a variable of its
        // own, and only one of them is filled in a pass.
        kavoCIMMapType type{};
        kavoCIMMapViewingMode mode{};
        EXPECT_EQ(S_OK, modes ? domain->get_ViewingMode(i, &mode) : domain->get_MapType(i, &type));
        values.push_back(modes ? static_cast<LONG>(mode) : static_cast<LONG>(type));
    }
    return values;
}

// Maps are judged by type and, where modes are listed, by viewing mode; a
// map document element by the map its text opens; anything else is no map.
TEST_F(MapDomains, ChecksJudgeMapsByTypeAndMode)
{
    // The bare name "Globe" below has no file in it and is looked up in the host's project, so the
    // project has to be in place for the whole test. The elements that carry the path of the
    // project file name their project themselves.
    ScopedHostProject project(city_);
    auto empty = MapDomain({});
    auto maps = MapDomain({kavoCIMMapTypeMap});
    auto globes = MapDomain({}, {kavoCIMMapViewingModeSceneGlobal});
    auto localScenes = MapDomain({kavoCIMMapTypeScene}, {kavoCIMMapViewingModeSceneLocal});
    auto basemapLayouts = LayoutDomain({kavoCIMMapTypeBasemap});
    auto text = Made<IGPValue>(CLSID_GPString);
    // A layout value is no map either. Even the layout domain answers it with 1689, because that
    // domain judges the type of maps and not layouts.
    auto layout = Made<IGPValue>(CLSID_GPLayout);
    const ComPtr<IGPValue> candidates[] = {
        MapValue(0, 3),                 // 0 a map in stereo
        MapValue(1, 1),                 // 1 a local scene
        MapValue(2, 2),                 // 2 a global basemap
        MapElement(L"Globe"),           // 3 the project's global scene, by name
        MapElement(city_ + L"\\topo"),  // 4 a project file's basemap in stereo
        MapElement(city_ + L"\\None"),  // 5 a map that opens nothing: type 0, mode 0
        text,                           // 6
        layout,                         // 7
    };
    struct Row {
        const char* domain;
        IUnknown* object;
        LONG codes[8];
    };
    // An empty list sets no limit, and when both lists are filled both have to fit.
    // Scene/SceneLocal takes candidate 1, with type 1 and mode 1, but refuses candidate 3, which
    // is also a scene but a global one. SceneGlobal lists no types, so it takes the basemap of
    // candidate 2 as well as the scene of candidate 3. A map that does not fit gives 1690, and
    // what is no map gives 1689.
    const Row rows[] = {
        {"empty", empty.get(), {0, 0, 0, 0, 0, 0, 1689, 1689}},
        {"Map", maps.get(), {0, 1690, 1690, 1690, 1690, 0, 1689, 1689}},
        {"SceneGlobal", globes.get(), {1690, 1690, 0, 0, 1690, 1690, 1689, 1689}},
        {"Scene/SceneLocal", localScenes.get(), {1690, 0, 1690, 1690, 1690, 1690, 1689, 1689}},
        {"layout Basemap", basemapLayouts.get(), {1690, 1690, 0, 1690, 0, 1690, 1689, 1689}},
    };
    for (const Row& row : rows)
        for (std::size_t i = 0; i < std::size(candidates); ++i)
            EXPECT_EQ(row.codes[i], CodeOf(row.object, candidates[i].get())) << row.domain << " candidate " << i;
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(empty.get())->CheckValue(text.get(), nullptr));
    // A null value is judged like any other value that is no map and gets 1689, even from a domain
    // without limits.
    EXPECT_EQ(1689, CodeOf(empty.get(), nullptr));
}

// The children of a project's element that are maps the domain accepts,
// in order; the list even empty when there are children; none without.
TEST_F(MapDomains, FilterChildrenKeepsTheAcceptedMapsOfAContainer)
{
    auto container = Made<IDataElement>(CLSID_DEFile);
    ASSERT_EQ(S_OK, container->put_CatalogPath(BString(city_).get()));
    auto children = Made<IArray>(CLSID_ArrayObject);
    // The children go in by the order of the kCityMaps rows, which is the order the expected names
    // follow. The string added after them is there to show what becomes of a child that is no map.
    for (const ProjectMapRow& row : kCityMaps)
        ASSERT_EQ(S_OK, children->Add(MapElement(city_ + L"\\" + row.name).get()));
    ASSERT_EQ(S_OK, children->Add(Made<IGPValue>(CLSID_GPString).get()));
    ASSERT_EQ(S_OK, container->putref_Children(children.get()));
    auto value = QueryAs<IGPValue>(container.get());

    // Cuts the text of each child down to the last part of its path, so the expected lists can
    // give bare map names.
    auto names = [](IArray* passing) {
        std::vector<std::wstring> found;
        LONG count = 0;
        EXPECT_EQ(S_OK, passing->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            EXPECT_EQ(S_OK, passing->get_Element(i, child.put()));
            found.push_back(GPCatalogPath(TextOf(child.get())).GetFile());
        }
        return found;
    };
    ComPtr<IArray> passing;
    ASSERT_EQ(S_OK, MapDomain({kavoCIMMapTypeScene, kavoCIMMapTypeBasemap})->FilterChildren(value.get(), passing.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"Scene2", L"Globe", L"Topo"}), names(passing.get()));
    // The layout domain filters by the same rules, and its result replaces the one that the
    // pointer held from the call before.
    ASSERT_EQ(S_OK, LayoutDomain({kavoCIMMapTypeContainmentMap})->FilterChildren(value.get(), passing.put()));
    EXPECT_EQ(std::vector<std::wstring>{L"Rooms"}, names(passing.get()));
    // The test alone decides: an empty domain keeps the string too.
    ASSERT_EQ(S_OK, MapDomain({})->FilterChildren(value.get(), passing.put()));
    // Seven counts the string along with the maps. CheckValue refuses a string with 1689 even for
    // an empty domain, so the filter is not simply CheckValue applied to each child.
    EXPECT_EQ(7u, names(passing.get()).size());
    ASSERT_EQ(S_OK, MapDomain({}, {kavoCIMMapViewingModeMapStereo, kavoCIMMapViewingModeSceneLocal})
                        ->FilterChildren(value.get(), passing.put()));
    // No types are given, so the modes decide alone and either one is enough: Scene2 is a local
    // scene and Topo a basemap in stereo.
    EXPECT_EQ((std::vector<std::wstring>{L"Scene2", L"Topo"}), names(passing.get()));
    ASSERT_EQ(S_OK, MapDomain({kavoCIMMapTypeNetworkDiagram}, {kavoCIMMapViewingModeSceneGlobal})
                        ->FilterChildren(value.get(), passing.put()));
    // There were children but none fits, so an empty array comes back. Names reads its count
    // without a null test, so this also shows that the array is there.
    EXPECT_TRUE(names(passing.get()).empty());

    auto bare = Made<IGPValue>(CLSID_DEFile);
    // Without children the call succeeds and leaves the pointer null. A caller thus has two forms
    // of "nothing" to handle, the null pointer and the empty array above.
    EXPECT_EQ(S_OK, MapDomain({})->FilterChildren(bare.get(), passing.put()));
    EXPECT_FALSE(passing);
    // A map value is a valid value but no element that could have children, so it is an invalid
    // argument. A null value gets E_POINTER instead.
    EXPECT_EQ(E_INVALIDARG, MapDomain({})->FilterChildren(MapValue(0, 0).get(), passing.put()));
    EXPECT_EQ(E_POINTER, MapDomain({})->FilterChildren(nullptr, passing.put()));
    EXPECT_EQ(E_POINTER, LayoutDomain({})->FilterChildren(value.get(), nullptr));
}

// The map domain writes version 3 without modes for the newer line's early
// documents and version 4 with them for later ones, nothing for the older
// line; loading empties both lists first. The layout domain always writes
// version 1.
TEST_F(MapDomains, StreamFormsByDocumentVersion)
{
    auto domain = MapDomain({kavoCIMMapTypeScene, kavoCIMMapTypeBasemap}, {kavoCIMMapViewingModeSceneLocal});
    teststreams::Bytes bytes;
    // For this document version the save succeeds with no bytes written, so the status alone does
    // not tell whether anything was stored.
    ASSERT_EQ(S_OK, SaveFor(5, domain.get(), bytes));
    EXPECT_TRUE(bytes.empty());
    // Version 3 in two bytes, then the count 2 and the types 1 (Scene) and 2 (Basemap) in four
    // bytes each, low byte first. The domain's viewing mode is lost in this form.
    const teststreams::Bytes early{3, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    // The same types under version 4, followed by a count of 1 and the mode 1 (SceneLocal).
    const teststreams::Bytes late{4, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Together with the next loop this brackets the change of form: document version 200 still
    // gets the early form and 202 already gets the late one.
    for (kavoTerrixVersion version : {100, 104, 200}) {
        ASSERT_EQ(S_OK, SaveFor(version, domain.get(), bytes));
        EXPECT_EQ(early, bytes) << version;
    }
    for (kavoTerrixVersion version : {202, 370}) {
        ASSERT_EQ(S_OK, SaveFor(version, domain.get(), bytes));
        EXPECT_EQ(late, bytes) << version;
    }
    // The domain starts with a type and a mode of its own. Version 3 has no list of modes, so the
    // old mode would outlive the load if only the lists found in the stream were replaced.
    auto used = MapDomain({kavoCIMMapTypeMap}, {kavoCIMMapViewingModeMapStereo});
    ASSERT_EQ(S_OK, LoadFrom(used.get(), early));
    EXPECT_EQ((std::vector<LONG>{1, 2}), TypesOf(used.get()));
    EXPECT_TRUE(TypesOf(used.get(), true).empty());
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(used.get())->IsDirty());
    ASSERT_EQ(S_OK, LoadFrom(used.get(), late));
    EXPECT_TRUE(Equal(used.get(), domain.get()));
    teststreams::Bytes newer = late;
    // 5 is one above the highest version the map domain writes, and it is refused although the
    // rest of the stream is well formed.
    newer[0] = 5;
    EXPECT_EQ(E_FAIL, LoadFrom(used.get(), newer));
    // The last mode takes four bytes, and cutting two of them leaves it incomplete.
    EXPECT_EQ(E_FAIL, LoadFrom(used.get(), teststreams::Bytes(late.begin(), late.end() - 2)));

    auto layouts = LayoutDomain({kavoCIMMapTypeBasemap});
    for (kavoTerrixVersion version : {5, 100, 370}) {
        ASSERT_EQ(S_OK, SaveFor(version, layouts.get(), bytes));
        // The bytes are version 1, a count of 1 and the type 2 (Basemap). They are the same for
        // document version 5, where the map domain writes nothing.
        EXPECT_EQ((teststreams::Bytes{1, 0, 1, 0, 0, 0, 2, 0, 0, 0}), bytes) << version;
    }
    EXPECT_EQ(E_FAIL, LoadFrom(layouts.get(), teststreams::Bytes{2, 0, 0, 0, 0, 0}));
}

// Both lists read back from XML into new and used domains, modes also
// without types; unknown words are 0; the layout domain knows Basemap.
TEST_F(MapDomains, XmlFormsReadBackIntoNewAndUsedDomains)
{
    // Covers both lists, modes alone, types alone and neither, so that each list is also read when
    // the other one is missing.
    const ComPtr<IGPMapDomain> written[] = {
        MapDomain({kavoCIMMapTypeScene, kavoCIMMapTypeBasemap}, {kavoCIMMapViewingModeSceneLocal}),
        MapDomain({}, {kavoCIMMapViewingModeSceneGlobal, kavoCIMMapViewingModeMapStereo}),
        MapDomain({kavoCIMMapTypeNetworkDiagram, kavoCIMMapTypeContainmentMap, kavoCIMMapTypeMap}),
        MapDomain({}),
    };
    for (const auto& domain : written) {
        const std::wstring xml = XmlOf(domain.get(), L"Domain");
        EXPECT_NE(std::wstring::npos, xml.find(L"GPMapDomain")) << Utf8FromWide(xml);
        auto fresh = Made<IGPMapDomain>(CLSID_GPMapDomain);
        // The used domain holds a type and a mode that have to be gone after each read. The last
        // written domain is the hard case, as its document has no entries to put in their place.
        auto used = MapDomain({kavoCIMMapTypeMap, kavoCIMMapTypeMap}, {kavoCIMMapViewingModeMap});
        for (IGPMapDomain* read : {fresh.get(), used.get()}) {
            ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read)) << Utf8FromWide(xml);
            EXPECT_EQ(TypesOf(domain.get()), TypesOf(read));
            EXPECT_EQ(TypesOf(domain.get(), true), TypesOf(read, true));
        }
    }
    std::wstring xml = XmlOf(written[0].get(), L"Domain");
    // The angle brackets are part of the search, so ">Scene<" cannot hit the mode SceneLocal. The
    // numbers 7 and 12 are the lengths of the two searched texts, brackets included, and have to
    // change along with them.
    xml.replace(xml.find(L">Scene<"), 7, L">Globe<");
    xml.replace(xml.find(L">SceneLocal<"), 12, L">Orbit<");
    auto read = Made<IGPMapDomain>(CLSID_GPMapDomain);
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    // An unknown word keeps its place as 0 instead of being dropped: Globe becomes 0 and Basemap
    // stays 2. Since 0 is also the value of the Map type, the two cannot be told apart after
    // reading.
    EXPECT_EQ((std::vector<LONG>{0, 2}), TypesOf(read.get()));
    EXPECT_EQ(std::vector<LONG>{0}, TypesOf(read.get(), true));

    auto layouts = LayoutDomain({kavoCIMMapTypeBasemap, kavoCIMMapTypeScene});
    const std::wstring layoutXml = XmlOf(layouts.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, layoutXml.find(L">Basemap<"));
    // The layout domain has no word of its own for a scene. The entry is still written, as the
    // count of 2 below shows, but it comes back as Map, so this form does not bring back each
    // type.
    EXPECT_EQ(std::wstring::npos, layoutXml.find(L">Scene<"));
    auto readLayouts = LayoutDomain({kavoCIMMapTypeContainmentMap});
    ASSERT_EQ(S_OK, XmlDeserializeInto(layoutXml.c_str(), readLayouts.get()));
    LONG count = 0;
    kavoCIMMapType first{}, second{};
    ASSERT_EQ(S_OK, readLayouts->get_MapTypeCount(&count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(S_OK, readLayouts->get_MapType(0, &first));
    EXPECT_EQ(S_OK, readLayouts->get_MapType(1, &second));
    EXPECT_EQ(kavoCIMMapTypeBasemap, first);
    EXPECT_EQ(kavoCIMMapTypeMap, second);
}

// Copies carry both lists; equality compares them as multisets both ways.
TEST_F(MapDomains, CopiesCarryTypesAndModesAndCompareAsMultisets)
{
    auto source = MapDomain({kavoCIMMapTypeScene}, {kavoCIMMapViewingModeSceneGlobal});
    // The copy starts with more modes than the source has, so an assignment that only added or
    // overwrote entries would leave one behind.
    auto copy = MapDomain({kavoCIMMapTypeMap}, {kavoCIMMapViewingModeMap, kavoCIMMapViewingModeMapStereo});
    ASSERT_EQ(S_OK, AssignFrom(copy.get(), source.get()));
    EXPECT_EQ(std::vector<LONG>{1}, TypesOf(copy.get()));
    EXPECT_EQ(std::vector<LONG>{2}, TypesOf(copy.get(), true));
    EXPECT_TRUE(Equal(copy.get(), source.get()));

    // Lists with repeats, as a stream may hold them.
    auto twice = Made<IGPMapDomain>(CLSID_GPMapDomain);
    // Version 3 with a count of 2 and two zeros, so Map stands in the list twice. Only a stream
    // gives such a list here, because AddMapType does not take a listed type again.
    ASSERT_EQ(S_OK, LoadFrom(twice.get(), teststreams::Bytes{3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    auto mixed = MapDomain({kavoCIMMapTypeMap, kavoCIMMapTypeScene});
    // Against {Map, Scene} the counts agree and both entries of {Map, Map} are found, so a search
    // in one direction would call them equal. Asking both ways guards against that.
    EXPECT_FALSE(Equal(twice.get(), mixed.get()));
    EXPECT_FALSE(Equal(mixed.get(), twice.get()));
    auto twiceCopy = Made<IGPMapDomain>(CLSID_GPMapDomain);
    ASSERT_EQ(S_OK, AssignFrom(twiceCopy.get(), twice.get()));
    EXPECT_TRUE(Equal(twiceCopy.get(), twice.get()));
    EXPECT_TRUE(Equal(MapDomain({1, 2}).get(), MapDomain({2, 1}).get()));
    // These two share the type and differ only in the viewing mode, so a comparison of types alone
    // would fail here.
    EXPECT_FALSE(Equal(MapDomain({1}, {1}).get(), MapDomain({1}, {2}).get()));
    // The type lists are equal, but a map domain and a layout domain are different classes and so
    // are unequal. Assigning one to the other, below, is refused as an invalid argument.
    EXPECT_FALSE(Equal(MapDomain({1}).get(), LayoutDomain({1}).get()));
    EXPECT_TRUE(Equal(LayoutDomain({2, 0}).get(), LayoutDomain({0, 2}).get()));
    EXPECT_EQ(E_INVALIDARG, AssignFrom(copy.get(), LayoutDomain({}).get()));

    // Adding a listed type changes nothing but the dirty mark.
    auto saved = MapDomain({kavoCIMMapTypeScene});
    teststreams::Bytes bytes;
    // Saving clears the dirty mark, as the next line confirms. Only then can the S_OK from IsDirty
    // further down be put down to the repeated add.
    ASSERT_EQ(S_OK, SaveFor(370, saved.get(), bytes));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(saved.get())->IsDirty());
    ASSERT_EQ(S_OK, saved->AddMapType(kavoCIMMapTypeScene));
    EXPECT_EQ(std::vector<LONG>{1}, TypesOf(saved.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(saved.get())->IsDirty());
    kavoCIMMapType type{};
    // The list has one entry, so 1 lies just past its end.
    EXPECT_EQ(E_INVALIDARG, saved->get_MapType(1, &type));
    EXPECT_EQ(E_INVALIDARG, saved->get_MapType(-1, &type));
    EXPECT_EQ(E_POINTER, saved->get_MapType(0, nullptr));
}

// The composite maps' import for each Map or Basemap type; other types add
// nothing, and the list is handed out even empty.
TEST_F(MapDomains, FiltersListTheCompositeImportForMapsAndBasemaps)
{
    struct Case {
        ComPtr<IUnknown> domain;
        LONG filters;
    };
    // The second number is how many filters are expected. In the first row three types give two
    // filters, one for Map and one for Basemap, while Scene adds none.
    const Case cases[] = {
        {MapDomain({kavoCIMMapTypeMap, kavoCIMMapTypeScene, kavoCIMMapTypeBasemap}).query<IUnknown>(), 2},
        {MapDomain({kavoCIMMapTypeScene}).query<IUnknown>(), 0},
        {MapDomain({}).query<IUnknown>(), 0},
        {LayoutDomain({kavoCIMMapTypeBasemap}).query<IUnknown>(), 1},
    };
    for (const Case& c : cases) {
        auto info = QueryAs<IGxFilterInfo>(c.domain.get());
        // Opening and saving have to offer the same filters, so both getters go through the same
        // checks.
        for (auto get : {&IGxFilterInfo::get_OpenGxObjectFilters, &IGxFilterInfo::get_SaveGxObjectFilters}) {
            ComPtr<IArray> filters;
            ASSERT_EQ(S_OK, (info.get()->*get)(filters.put()));
            // The array is required even where the count is 0, so a caller of these domains may
            // read the count without testing for null first.
            ASSERT_TRUE(filters);
            LONG count = -1;
            ASSERT_EQ(S_OK, filters->get_Count(&count));
            EXPECT_EQ(c.filters, count);
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> filter;
                ASSERT_EQ(S_OK, filters->get_Element(i, filter.put()));
                // The same filter is expected at each index. A domain with Map and Basemap lists
                // it twice, so repeats are not folded.
                EXPECT_EQ(L"kavo_browseDialogFilters_composite_maps_import", TextOf(filter.get()));
            }
        }
    }
}

} // namespace
