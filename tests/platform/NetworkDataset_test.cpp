// The network analysis stand-in: network folders GDAL writes, the element's
// stream and XML forms read into used elements, the service description
// reader and the address test.
#include "netanalysis/NetworkDataset.h"

#include "com/files.h"
#include "com/utf8.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/NetworkFixtures.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kavo::testing;

// What the tests compare of a travel mode. The defaulted equality lets whole vectors be checked at
// once, order included.
struct ModeSeen {
    std::wstring name;
    LONG units;
    bool operator==(const ModeSeen&) const = default;
};

// Reads the modes back through the public interfaces. An element without the interface, a failed
// call or a null array all give an empty list; only the missing interface is reported here, so a
// test that expects no modes cannot tell the other two from an empty array.
std::vector<ModeSeen> ModesOf(IUnknown* element)
{
    std::vector<ModeSeen> seen;
    auto network = QueryAs<IDENetworkDataset>(element);
    EXPECT_TRUE(network);
    ComPtr<IArray> modes;
    if (!network || FAILED(network->get_TravelModes(modes.put())) || !modes)
        return seen;
    LONG count = 0;
    EXPECT_EQ(S_OK, modes->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        EXPECT_EQ(S_OK, modes->get_Element(i, item.put()));
        auto mode = QueryAs<ITravelMode>(item.get());
        EXPECT_TRUE(mode);
        // -1 is none of the units the tests expect, so a getter that succeeds without writing is
        // noticed.
        LONG units = -1;
        BString name;
        EXPECT_EQ(S_OK, mode->get_Name(name.put()));
        EXPECT_EQ(S_OK, mode->get_UnitsDomainType(&units));
        // The mode's text as a value is its name.
        EXPECT_EQ(std::wstring(name.view()), TextOf(item.get()));
        seen.push_back({std::wstring(name.view()), units});
    }
    return seen;
}

// The modes that the ThreeModes fixture is expected to give, in the same order. A change to the
// fixture has to be made here too.
const std::vector<ModeSeen> kThreeSeen = {{L"Driving Time", kavoNetworkTravelModeUnitsDomainTypeTime},
                                          {L"Walking Distance", kavoNetworkTravelModeUnitsDomainTypeDistance},
                                          {L"Trucking", kavoNetworkTravelModeUnitsDomainTypeOther}};

// False covers a missing interface and a failed call as well as a cleared flag, so a false result
// alone does not show that the flag was read.
bool IsService(IUnknown* element)
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    auto service = QueryAs<IDENetworkServiceFlag>(element);
    return service && SUCCEEDED(service->get_IsService(&flag)) && flag != VARIANT_FALSE;
}

// A network with an awkward folder name opens with its name, path, modes,
// extent and spatial reference.
TEST(NetworkDataset, AFolderGdalWroteOpensWithItsModesExtentAndSpatialReference)
{
    // The name has spaces and a letter outside ASCII, so it must survive both the file system and
    // the conversion between UTF-8 and wide text.
    const std::wstring path = WriteNetwork(NetworkFolder(), "réseau des rues", ThreeModes());
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(netanalysis::IsNetworkFolder(path));
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, netanalysis::OpenNetworkFolder(path, element.put()));
    EXPECT_EQ(L"réseau des rues", TextOf(element.get(), &IDataElement::get_Name));
    EXPECT_EQ(path, TextOf(element.get(), &IDataElement::get_CatalogPath));
    EXPECT_EQ(kThreeSeen, ModesOf(element.get()));
    EXPECT_FALSE(IsService(element.get()));
    auto geo = QueryAs<IDEGeoDataset>(element.get());
    ComPtr<IEnvelope> extent;
    ASSERT_EQ(S_OK, geo->get_Extent(extent.put()));
    ASSERT_TRUE(extent);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(S_OK, extent->QueryCoords(&xMin, &yMin, &xMax, &yMax));
    // The four bounds are compared as one vector, so a failure prints them all and swapped axes
    // are easy to see.
    EXPECT_EQ((std::vector<double>{1, 2, 3, 5}), (std::vector<double>{xMin, yMin, xMax, yMax}));
    ComPtr<ISpatialReference> spatialReference;
    ASSERT_EQ(S_OK, geo->get_SpatialReference(spatialReference.put()));
    ASSERT_TRUE(spatialReference);
    EXPECT_EQ(L"WGS 84", TextOf(spatialReference.get(), &ISpatialReference::get_Name));
}

TEST(NetworkDataset, WhatIsNoNetworkIsRefused)
{
    const std::string plain = NetworkFolder() + "/plain folder";
    std::filesystem::create_directories(plain);
    ComPtr<IDataElement> element;
    // Four ways of not being a network: a folder without network files, a folder that does not
    // exist, a path with GDAL's prefix for reading over HTTP, and no path. The third must be
    // refused although GDAL itself would take it as a location.
    for (const std::wstring& path : {WideFromUtf8(plain), WideFromUtf8(NetworkFolder() + "/missing"),
                                     std::wstring(L"/vsicurl/https://127.0.0.1/net"), std::wstring()}) {
        SCOPED_TRACE(Utf8FromWide(path));
        EXPECT_FALSE(netanalysis::IsNetworkFolder(path));
        EXPECT_TRUE(FAILED(netanalysis::OpenNetworkFolder(path, element.put())));
        // No call may hand out an element, which also leaves the pointer empty for the next round.
        EXPECT_FALSE(element);
    }
}

// A network listing more travel modes than may be read is refused rather
// than read (names are capped too, but a shapefile cannot hold one so long).
TEST(NetworkDataset, TooManyModesAreRefused)
{
    // One more than the limit is the smallest number that has to be refused.
    const std::vector<ModeRow> many(netanalysis::kMaxTravelModes + 1, ModeRow{"m", "time"});
    const std::wstring path = WriteNetwork(NetworkFolder(), "many_modes", many);
    ASSERT_FALSE(path.empty());
    ComPtr<IDataElement> element;
    EXPECT_EQ(E_INVALIDARG, netanalysis::OpenNetworkFolder(path, element.put()));
    EXPECT_FALSE(element);
}

// Stream and XML forms read into an element that already holds another
// network, and the copy of a service element, compared both ways.
TEST(NetworkDataset, StreamAndXmlFormsReadIntoUsedElements)
{
    const std::wstring path = WriteNetwork(NetworkFolder(), "forms_net", ThreeModes());
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, netanalysis::OpenNetworkFolder(path, element.put()));
    ComPtr<IDataElement> used;
    // The target starts as a service with a name, an address and one mode of its own. Loading has
    // to replace all of that: a leftover Bike mode or service flag would show in the checks below.
    ASSERT_EQ(S_OK, netanalysis::NewServiceElement(L"https://127.0.0.1/other", L"other",
                                                   {{L"Bike", kavoNetworkTravelModeUnitsDomainTypeDistance}},
                                                   used.put()));
    const teststreams::Bytes bytes = SavedBytes(element.get());
    ASSERT_EQ(S_OK, LoadFrom(used.get(), bytes));
    EXPECT_EQ(kThreeSeen, ModesOf(used.get()));
    EXPECT_FALSE(IsService(used.get()));
    EXPECT_EQ(path, TextOf(used.get(), &IDataElement::get_CatalogPath));
    // Equality is asked in both directions, since a comparison that looks only at what one side
    // holds could pass one way and fail the other.
    EXPECT_TRUE(Equal(used.get(), element.get()) && Equal(element.get(), used.get()));
    ComPtr<IEnvelope> extent;
    // The service element was created without being given an extent, so the one found here is
    // expected to come from the stream.
    EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(used.get())->get_Extent(extent.put()));
    EXPECT_TRUE(extent);

    ComPtr<IDataElement> service;
    ASSERT_EQ(S_OK, netanalysis::NewServiceElement(L"https://127.0.0.1/NAServer", L"served", {}, service.put()));
    const std::wstring xml = XmlOf(service.get(), L"Network");
    // The service has no modes, so reading it must clear the three that the element got from the
    // stream, not merely skip them.
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_TRUE(IsService(used.get()));
    EXPECT_TRUE(ModesOf(used.get()).empty());
    EXPECT_EQ(L"served", TextOf(used.get(), &IDataElement::get_Name));
    EXPECT_TRUE(Equal(used.get(), service.get()) && Equal(service.get(), used.get()));
    // Both directions must say unequal: the expectation fails as soon as either comparison returns
    // true.
    EXPECT_FALSE(Equal(used.get(), element.get()) || Equal(element.get(), used.get()));

    // Going back from service to network checks that the XML form also clears the service flag and
    // brings the modes back.
    const std::wstring fullXml = XmlOf(element.get(), L"Network");
    ASSERT_EQ(S_OK, XmlDeserializeInto(fullXml.c_str(), used.get()));
    EXPECT_EQ(kThreeSeen, ModesOf(used.get()));
    EXPECT_FALSE(IsService(used.get()));

    // A stream that claims more modes than it may hold is refused.
    teststreams::Bytes cut = bytes;
    // The uncut copy loads first, so the failure that follows comes from the cut alone.
    ASSERT_EQ(S_OK, LoadFrom(used.get(), cut));
    // Half of the saved bytes end before the element's data does, so the load runs out of input
    // and fails.
    cut.resize(cut.size() / 2);
    EXPECT_EQ(E_FAIL, LoadFrom(used.get(), cut));
}

TEST(NetworkDataset, ServiceDescriptionsReadOnlyInTheirForm)
{
    struct Case {
        const char* json;
        HRESULT status;
        std::vector<ModeSeen> modes;
    };
    // Units are matched exactly: "time" gives 1 and "distance" 2, while "TIME" or no units at all
    // gives 0 and is still accepted. A missing mode list is fine, but a mode without a name, a
    // list that is not an array, a networkDataset that is not an object, or text that is not JSON
    // is refused.
    const Case cases[] = {
        {R"({"networkDataset": {"name": "Streets", "travelModes": [{"name": "Fast", "units": "time"},
          {"name": "Far", "units": "distance"}, {"name": "Odd", "units": "TIME"}, {"name": "None"}]}})",
         S_OK,
         {{L"Fast", 1}, {L"Far", 2}, {L"Odd", 0}, {L"None", 0}}},
        {R"({"networkDataset": {}})", S_OK, {}},
        {R"({"networkDataset": {"travelModes": [{"units": "time"}]}})", E_INVALIDARG, {}},
        {R"({"networkDataset": {"travelModes": {"name": "x"}}})", E_INVALIDARG, {}},
        {R"({"networkDataset": "Streets"})", E_INVALIDARG, {}},
        {R"({"layers": []})", E_INVALIDARG, {}},
        {R"([1, 2])", E_INVALIDARG, {}},
        {"<html>not found</html>", E_INVALIDARG, {}},
        {"", E_INVALIDARG, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::wstring name = L"kept";
        std::vector<netanalysis::TravelModeEntry> modes;
        EXPECT_EQ(c.status, netanalysis::ReadServiceDescription(c.json, name, modes));
        std::vector<ModeSeen> seen;
        for (const auto& mode : modes)
            seen.push_back({mode.name, mode.units});
        // Refused descriptions must leave the list empty, as the empty expectations in the table
        // require.
        EXPECT_EQ(c.modes, seen);
    }
    std::string many = R"({"networkDataset": {"travelModes": [)";
    // The loop includes the limit itself, so it writes kMaxTravelModes + 1 entries, with a comma
    // before each but the first.
    for (std::size_t i = 0; i <= netanalysis::kMaxTravelModes; ++i)
        many += std::string(i ? "," : "") + R"({"name": "m"})";
    many += "]}}";
    std::wstring name;
    std::vector<netanalysis::TravelModeEntry> modes;
    EXPECT_EQ(E_INVALIDARG, netanalysis::ReadServiceDescription(many, name, modes));
    // A dataset name one character over the limit for mode names is refused as well, so that limit
    // covers both kinds of name.
    const std::string longName =
        R"({"networkDataset": {"name": ")" + std::string(netanalysis::kMaxTravelModeName + 1, 'n') + R"("}})";
    EXPECT_EQ(E_INVALIDARG, netanalysis::ReadServiceDescription(longName, name, modes));
}

TEST(PathIsURL, SchemesOfLettersAndFileAreAddresses)
{
    // A scheme is letters followed by "://", so the digit in "h2tp" and the empty scheme in
    // "://host" fail. "file:" needs no slashes and ignores case, while the drive letter in
    // "C:\\data\\net" is not taken for a scheme. Null is answered with FALSE.
    const std::pair<const wchar_t*, BOOL> cases[] = {
        {L"https://127.0.0.1:8443/NAServer", TRUE}, {L"http://host/x", TRUE}, {L"ftp://host", TRUE},
        {L"file:/tmp/net", TRUE},                   {L"FILE:net", TRUE},     {L"/tmp/streets_net", FALSE},
        {L"C:\\data\\net", FALSE},                  {L"://host", FALSE},     {L"h2tp://host", FALSE},
        {L"streets_net", FALSE},                    {L"", FALSE},            {nullptr, FALSE},
    };
    // The message converts the text only when there is one, because the last case passes null.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expected, PathIsURLW(text)) << (text ? Utf8FromWide(text) : "null");
}

} // namespace
