// The scene service layer domains: the layer domain's check over doubles of
// the scene and point cloud layers that the utilities object gives for a
// value, its list, filters, stream forms by version and document, XML
// names, copies and comparisons; the sublayer domain's check and forms.
#include "domains/GPSceneServiceLayerDomain.h"

#include "com/PlatformObject.h"
#include "docmodel/SceneLayers.h"
#include "domains/DomainChecks.h"
#include "domains/GPCodedValueDomain.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPSceneServiceLayer.h"
#include "oxbase/StreamHelpers.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// GPCodedValueDomain is needed as a foreign class: the copy test assigns from one to see a scene
// domain refuse it.
const ListedClass kClasses[] = {
    Listed<GPCodedValueDomain>(),
    Listed<GPSceneServiceLayerDomain>(),
    Listed<GPSceneServiceSubLayerDomain>(),
};

// What a scene layer double answers.
struct SceneLayerState {
    // The defaults describe an integrated mesh layer whose flag is set and whose reads succeed, so
    // a test row names just the fields in which its layer differs.
    LONG type = kavoSceneLayerTypeIntegratedMesh;
    VARIANT_BOOL flag = VARIANT_TRUE;
    // The read statuses are kept apart from the values, so a getter can fail while still writing a
    // plausible value.
    HRESULT typeRead = S_OK;
    HRESULT flagRead = S_OK;
    bool linked = false;
};

// Answers from a state fixed at construction and counts the requests for the linked object, which
// lets a test see what the check asked for as well as what it concluded.
class SceneLayerDouble final : public platform::PlatformObject<ISceneLayer> {
public:
    explicit SceneLayerDouble(SceneLayerState state) : state_(state) {}

    HRESULT get_ServiceFlag(VARIANT_BOOL* flag) override
    {
        *flag = state_.flag;
        // The value is already written when a failing status is returned, so a check that ignored
        // the status would go on with a usable flag and give a wrong answer.
        return state_.flagRead;
    }
    HRESULT get_SceneLayerType(LONG* type) override
    {
        *type = state_.type;
        return state_.typeRead;
    }
    HRESULT get_LinkedObject(IUnknown** linked) override
    {
        // Counted before the answer is made, so a request that finds nothing counts too.
        ++linkedAsks;
        *linked = state_.linked ? QueryAs<IUnknown>(PlainValue().get()).detach() : nullptr;
        // Having no linked object is a success with a null pointer, not a failure. When there is
        // one, detach passes its reference to the caller.
        return S_OK;
    }

    int linkedAsks = 0;

private:
    SceneLayerState state_;
};

// Has no type or flag getters of its own, so the check can know its kind by the interface alone.
class PointCloudDouble final : public platform::PlatformObject<IPointCloudSceneLayer> {};

// Members are built in the order declared and destroyed in reverse: the value classes and the
// class list are in place before the utilities double and outlast it. GiveDataset relies on that
// double being there.
class SceneDomains : public ::testing::Test {
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};

protected:
    // The utilities double gives the dataset for every layer value (none
    // for a null dataset), or fails with the status.
    void GiveDataset(ComPtr<IUnknown> dataset, HRESULT status = S_OK)
    {
        DataPathHooks hooks;
        // The lambda captures the dataset by value and so holds its own reference. Each call hands
        // out a further one, which lets a single GiveDataset serve several checks in a row.
        hooks.getDatasetOfLayerValue = [dataset, status](IUnknown*, IUnknown** out) {
            *out = ComPtr<IUnknown>(dataset).detach();
            // With a null dataset and the default status this is a success that delivers nothing,
            // a case the check has to catch by itself.
            return status;
        };
        ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    }

    // Fills the list through AddLayerType, which drops repeats: {1, 4, 1} becomes {1, 4}. A list
    // with a repeat has to come from a stream or from XML instead.
    static ComPtr<IGPSceneServiceLayerDomain> LayerDomain(std::vector<LONG> types)
    {
        auto domain = New<GPSceneServiceLayerDomain, IGPSceneServiceLayerDomain>();
        for (LONG type : types) {
            EXPECT_EQ(S_OK, domain->AddLayerType(type));
        }
        return domain;
    }
    static std::vector<LONG> TypesOf(IGPSceneServiceLayerDomain* domain)
    {
        std::vector<LONG> types;
        LONG count = 0;
        EXPECT_EQ(S_OK, domain->get_LayerTypeCount(&count));
        for (LONG i = 0; i < count; ++i) {
            // Starts at -1 so that an output left unwritten shows up in the compared list.
            LONG type = -1;
            EXPECT_EQ(S_OK, domain->get_LayerType(i, &type));
            types.push_back(type);
        }
        return types;
    }
    // Returns the flags in the order cleared, linked, set, the same order SetFlags takes. They
    // start at 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that
    // writes nothing is noticed.
    static std::vector<VARIANT_BOOL> FlagsOf(IGPSceneServiceLayerDomain* domain)
    {
        std::vector<VARIANT_BOOL> flags(3, 1);
        EXPECT_EQ(S_OK, domain->get_AcceptWhenCleared(&flags[0]));
        EXPECT_EQ(S_OK, domain->get_RequireLinkedObject(&flags[1]));
        EXPECT_EQ(S_OK, domain->get_AcceptWhenSet(&flags[2]));
        return flags;
    }
    static void SetFlags(IGPSceneServiceLayerDomain* domain, VARIANT_BOOL cleared, VARIANT_BOOL linked,
                         VARIANT_BOOL set)
    {
        EXPECT_EQ(S_OK, domain->put_AcceptWhenCleared(cleared));
        EXPECT_EQ(S_OK, domain->put_RequireLinkedObject(linked));
        EXPECT_EQ(S_OK, domain->put_AcceptWhenSet(set));
    }
    // Reads the open filters as strings, keeping their order, so a test can compare the whole list
    // at once.
    static std::vector<std::wstring> FilterTexts(IUnknown* domain)
    {
        ComPtr<IArray> filters;
        EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(domain)->get_OpenGxObjectFilters(filters.put()));
        std::vector<std::wstring> texts;
        LONG count = -1;
        // A missing list turns into a marker text, because an empty result has to mean a list that
        // was handed out with nothing in it.
        if (!filters || FAILED(filters->get_Count(&count)))
            return {L"<no list>"};
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            EXPECT_EQ(S_OK, filters->get_Element(i, element.put()));
            texts.push_back(TextOf(QueryAs<IGPString>(element.get()).get(), &IGPString::get_Value));
        }
        return texts;
    }

    ScopedUtilitiesDoubles utilities_;
};

// VARIANT_TRUE is -1, which is why the rows and flag lists below write -1 for a flag that is on.
constexpr VARIANT_BOOL kSet = VARIANT_TRUE;
constexpr VARIANT_BOOL kCleared = VARIANT_FALSE;

// The type list is judged first and refuses with 366; the layer's flag comes second and refuses
// with 770. An empty list takes any type, yet the type is still read, as the row with the failing
// type read shows.
TEST_F(SceneDomains, TheLayerCheckTakesListedTypesThenTheFlagState)
{
    struct Case {
        const char* name;
        std::vector<LONG> types;
        std::vector<VARIANT_BOOL> flags; // cleared, linked, set; empty: the initial ones
        SceneLayerState layer;
        HRESULT hr;
        LONG code;
        // Expected number of requests for the linked object: 1 when the flag is cleared, cleared
        // is accepted and a linked object is required, otherwise 0.
        int linkedAsks;
    };
    // The row with flag 1 shows that the flag is compared with the two exact values. The domain
    // there refuses both set and cleared, but 1 is neither -1 nor 0, so the layer passes.
    const Case cases[] = {
        {"any type, set", {}, {}, {.type = 3}, S_OK, 0, 0},
        {"type not listed", {1}, {}, {.type = 2}, S_FALSE, 366, 0},
        {"listed, set", {2, 1}, {}, {.type = 1}, S_OK, 0, 0},
        {"cleared, no linked object asked", {}, {}, {.flag = kCleared}, S_OK, 0, 0},
        {"cleared, linked object required, none", {}, {-1, -1, -1}, {.flag = kCleared}, S_FALSE, 770, 1},
        {"cleared, linked object required, there", {}, {-1, -1, -1}, {.flag = kCleared, .linked = true}, S_OK, 0, 1},
        {"cleared, refused", {}, {0, -1, -1}, {.flag = kCleared, .linked = true}, S_FALSE, 770, 0},
        {"set, refused", {}, {-1, 0, 0}, {.flag = kSet}, S_FALSE, 770, 0},
        {"another flag value", {}, {0, -1, 0}, {.flag = 1}, S_OK, 0, 0},
        // A failing read is the answer, the message handed out.
        {"flag read fails", {}, {}, {.flagRead = E_ACCESSDENIED}, E_ACCESSDENIED, 0, 0},
        {"type read fails", {}, {}, {.typeRead = E_NOTIMPL}, E_NOTIMPL, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto domain = LayerDomain(c.types);
        if (!c.flags.empty())
            SetFlags(domain.get(), c.flags[0], c.flags[1], c.flags[2]);
        // The raw pointer is kept to read the counter after the check. The attached pointer next
        // to it takes over the initial reference and keeps the double alive until the row ends.
        auto* layer = new SceneLayerDouble(c.layer);
        auto held = ComPtr<ISceneLayer>::attach(layer);
        GiveDataset(QueryAs<IUnknown>(held.get()));
        // The value itself is a plain one; what is judged is the dataset that the hook returns for
        // it.
        const CheckOutcome outcome = CheckWith(domain.get(), PlainValue().get());
        EXPECT_EQ(c.hr, outcome.hr);
        // Holds for the failing rows as well: a message object comes back even when the status is
        // an error.
        EXPECT_TRUE(outcome.handedOut);
        EXPECT_EQ(c.code, outcome.code);
        EXPECT_EQ(c.linkedAsks, layer->linkedAsks);
    }
}

TEST_F(SceneDomains, APointCloudLayerIsOfTypeFourAndDatasetsOfNoSceneFail)
{
    auto cloud = ComPtr<IUnknown>::attach(static_cast<IPointCloudSceneLayer*>(new PointCloudDouble));
    GiveDataset(cloud);
    // An empty list and {4} take the point cloud, {1} refuses it, which fixes its type as 4
    // although the double never reports a number.
    const struct {
        std::vector<LONG> types;
        HRESULT hr;
    } cases[] = {{{}, S_OK}, {{4}, S_OK}, {{1}, S_FALSE}};
    for (const auto& c : cases) {
        auto domain = LayerDomain(c.types);
        // The flags of a point cloud layer are never asked for.
        SetFlags(domain.get(), 0, -1, 0);
        const CheckOutcome outcome = CheckWith(domain.get(), PlainValue().get());
        EXPECT_EQ(c.hr, outcome.hr);
        // Both flag states are refused by this domain, so a flag check would have given 770; 0 or
        // 366 shows that the type alone decided.
        EXPECT_EQ(c.hr == S_OK ? 0 : 366, outcome.code);
    }

    auto domain = LayerDomain({});
    // A dataset that is neither kind of scene layer is an error, not a refusal: E_FAIL instead of
    // S_FALSE. A null dataset delivered with success ends the same way.
    GiveDataset(QueryAs<IUnknown>(PlainValue().get()));
    CheckOutcome outcome = CheckWith(domain.get(), PlainValue().get());
    EXPECT_EQ(E_FAIL, outcome.hr);
    EXPECT_TRUE(outcome.handedOut);
    GiveDataset(nullptr);
    EXPECT_EQ(E_FAIL, CheckWith(domain.get(), PlainValue().get()).hr);
    // A failing lookup passes its own status on instead of becoming E_FAIL.
    GiveDataset(nullptr, E_ACCESSDENIED);
    EXPECT_EQ(E_ACCESSDENIED, CheckWith(domain.get(), PlainValue().get()).hr);
    // The hook still fails with E_ACCESSDENIED here, so E_POINTER shows that the missing output
    // pointer takes precedence over the lookup's failure.
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(domain.get())->CheckValue(PlainValue().get(), nullptr));
}

// Without a utilities object the check cannot find the dataset.
TEST(SceneDomainsAlone, TheLayerCheckWithoutAUtilitiesObjectIsUnexpected)
{
    // A plain TEST is used because the fixture's utilities_ member would supply the object that
    // has to be absent.
    ScopedValueClasses values;
    auto domain = New<GPSceneServiceLayerDomain, IUnknown>();
    const CheckOutcome outcome = CheckWith(domain.get(), PlainValue().get());
    EXPECT_EQ(E_UNEXPECTED, outcome.hr);
}

// The sublayer domain judges the value's own class, so no dataset is set up for it.
TEST_F(SceneDomains, TheSubLayerCheckTakesSceneServiceLayersAlone)
{
    auto domain = New<GPSceneServiceSubLayerDomain, IUnknown>();
    auto scene = New<GPSceneServiceLayer, IGPValue>();
    CheckOutcome outcome = CheckWith(domain.get(), scene.get());
    EXPECT_EQ(S_OK, outcome.hr);
    EXPECT_EQ(0, outcome.code);

    auto feature = New<GPFeatureLayer, IGPValue>();
    // The name is given so that it can be looked for in the refusal's description.
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(feature.get())->put_NameString(BString(L"roads").get()));
    outcome = CheckWith(domain.get(), feature.get());
    EXPECT_EQ(S_FALSE, outcome.hr);
    EXPECT_EQ(966, outcome.code);
    EXPECT_NE(std::wstring::npos, outcome.description.find(L"roads"));

    // A value that is no layer is refused as well, but its message has neither code nor text. A
    // caller has to go by S_FALSE, not by a nonzero code.
    outcome = CheckWith(domain.get(), StringValue(L"roads").get());
    EXPECT_EQ(S_FALSE, outcome.hr);
    EXPECT_TRUE(outcome.handedOut);
    EXPECT_EQ(0, outcome.code);
    EXPECT_TRUE(outcome.description.empty());
}

TEST_F(SceneDomains, TheListAddsOnceMarksChangedAndTheFlagSettersDoNot)
{
    auto domain = LayerDomain({1, 4, 1});
    EXPECT_EQ((std::vector<LONG>{1, 4}), TypesOf(domain.get()));
    LONG type = 0;
    // The list holds two types, so index 2 is the first one past the end.
    EXPECT_EQ(E_INVALIDARG, domain->get_LayerType(2, &type));
    EXPECT_EQ(E_INVALIDARG, domain->get_LayerType(-1, &type));
    EXPECT_EQ(E_POINTER, domain->get_LayerType(0, nullptr));
    EXPECT_EQ(E_POINTER, domain->get_AcceptWhenSet(nullptr));
    // The initial flags: cleared and set layers are both accepted and no linked object is
    // required.
    EXPECT_EQ((std::vector<VARIANT_BOOL>{-1, 0, -1}), FlagsOf(domain.get()));

    auto persist = QueryAs<IPersistStream>(domain.get());
    // Saving clears the changed mark, which gives the next step a known starting point.
    const auto clean = [&] { SavedBytes(domain.get()); };
    clean();
    // All three flags change here, yet IsDirty still answers S_FALSE. A caller that saves only
    // when the domain is dirty would lose a change of flags alone.
    SetFlags(domain.get(), 0, -1, 0);
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    // 4 is already listed: the list stays as it is, but the call marks the domain all the same.
    EXPECT_EQ(S_OK, domain->AddLayerType(4));
    EXPECT_EQ(S_OK, persist->IsDirty());
    clean();
    // Removing a type that is not listed succeeds and marks the domain too.
    EXPECT_EQ(S_OK, domain->RemoveLayerType(9));
    EXPECT_EQ(S_OK, persist->IsDirty());
    EXPECT_EQ(S_OK, domain->RemoveLayerType(1));
    EXPECT_EQ((std::vector<LONG>{4}), TypesOf(domain.get()));
}

TEST_F(SceneDomains, FiltersFollowTheListedTypes)
{
    // Five types give three filters: a type without one is passed over and does not fail the call.
    EXPECT_EQ((std::vector<std::wstring>{L"kavo_browseDialogFilters_sceneServiceLayers_point",
                                         L"kavo_browseDialogFilters_sceneServiceLayerAndSlpkFiles",
                                         L"kavo_browseDialogFilters_sceneServiceLayers_pointCloud"}),
              FilterTexts(LayerDomain({2, 0, 9, 1, 4}).get()));
    // A list of no filters is still handed out.
    EXPECT_TRUE(FilterTexts(LayerDomain({0, 7}).get()).empty());
    // An empty type list accepts any layer in the check but contributes no filter here.
    EXPECT_TRUE(FilterTexts(LayerDomain({}).get()).empty());
    // The sublayer domain has no type list; its single filter is fixed.
    EXPECT_EQ((std::vector<std::wstring>{L"kavo_browseDialogFilters_services_scene_sublayer"}),
              FilterTexts(New<GPSceneServiceSubLayerDomain, IUnknown>().get()));
    ComPtr<IArray> saved;
    EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(LayerDomain({3}).get())->get_SaveGxObjectFilters(saved.put()));
    EXPECT_TRUE(saved);
}

TEST_F(SceneDomains, TheStreamCarriesTheFlagsFromVersionTwo)
{
    auto domain = LayerDomain({4, 2});
    SetFlags(domain.get(), 0, -1, 0);
    // The layout is a two byte version, a four byte count, four bytes per type and, from version
    // 2, three two byte flags, low byte first. For {4, 2} that makes 2 + 4 + 8 + 6 = 20 bytes.
    // Documents 209 and 10 get version 1, which ends after the types at 14 bytes, so the flags are
    // lost there.
    const struct {
        kavoTerrixVersion document;
        teststreams::Bytes expected;
    } cases[] = {
        {370, {2, 0, 2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
        {209, {1, 0, 2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0}},
        {10, {1, 0, 2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        teststreams::Bytes bytes;
        EXPECT_EQ(S_OK, SaveFor(c.document, domain.get(), bytes));
        EXPECT_EQ(c.expected, bytes);
    }

    // Read into a used domain: a version 1 stream gives the initial flags,
    // and a type the stream lists twice stays twice.
    auto used = LayerDomain({3});
    // Moves the flags off their initial values, since otherwise the reset by a version 1 stream
    // could not be seen.
    SetFlags(used.get(), 0, -1, 0);
    ASSERT_EQ(S_OK, LoadFrom(used.get(), teststreams::Bytes{1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ((std::vector<LONG>{1, 1}), TypesOf(used.get()));
    EXPECT_EQ((std::vector<VARIANT_BOOL>{-1, 0, -1}), FlagsOf(used.get()));
    // Loading a stream leaves the domain unchanged in the sense of IsDirty, unlike reading XML or
    // copying, which mark it.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(used.get())->IsDirty());
    // Equality covers the flags, so this round trip shows that they survive in version 2.
    ASSERT_EQ(S_OK, LoadFrom(used.get(), SavedBytes(domain.get())));
    EXPECT_TRUE(Equal(used.get(), domain.get()));

    // A version above 2 is refused even though the rest would read as an empty list.
    EXPECT_EQ(E_FAIL, LoadFrom(used.get(), teststreams::Bytes{3, 0, 0, 0, 0, 0}));
    // Cut in the flags.
    EXPECT_EQ(E_FAIL, LoadFrom(used.get(), teststreams::Bytes{2, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(used.get())->Load(nullptr));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(used.get())->Save(nullptr, TRUE));

    auto sub = New<GPSceneServiceSubLayerDomain, IUnknown>();
    // With no state to keep, the sublayer domain writes its version alone. Version 0 is accepted
    // on reading, version 2 is not.
    EXPECT_EQ((teststreams::Bytes{1, 0}), SavedBytes(sub.get()));
    EXPECT_EQ(S_OK, LoadFrom(sub.get(), teststreams::Bytes{0, 0}));
    EXPECT_EQ(E_FAIL, LoadFrom(sub.get(), teststreams::Bytes{2, 0}));
}

TEST_F(SceneDomains, XmlNamesTheTypesAndLeavesTheFlagsOut)
{
    auto domain = LayerDomain({4, 1, 9});
    SetFlags(domain.get(), 0, -1, 0);
    std::wstring xml = XmlOf(domain.get(), L"Domain");
    // The names in list order; 9 is written as the name of 1.
    std::size_t at = 0;
    for (const wchar_t* name : {L">PointCloud<", L">IntegratedMesh<", L">IntegratedMesh<"}) {
        at = xml.find(name, at);
        ASSERT_NE(std::wstring::npos, at) << xml;
        // Steps past the start of the match, so the second IntegratedMesh has to be a later
        // occurrence and not the same one again.
        ++at;
    }
    // Since the flags are not written, a domain read from XML falls back to the initial ones, as
    // the next block shows.
    EXPECT_EQ(std::wstring::npos, xml.find(L"Accept"));

    auto used = LayerDomain({3});
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    // The old {3} is replaced, not extended. The trip is lossy: 9 comes back as 1, and the repeat
    // this creates is kept.
    EXPECT_EQ((std::vector<LONG>{4, 1, 1}), TypesOf(used.get()));
    EXPECT_EQ((std::vector<VARIANT_BOOL>{-1, 0, -1}), FlagsOf(used.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->IsDirty());

    // Names without regard to case; an unknown name reads 0.
    for (const auto& [from, to] : {std::pair{L"PointCloud", L"pointcloud"}, {L"IntegratedMesh", L"Mesh"}})
        xml.replace(xml.find(from), std::wcslen(from), to);
    // The replacement changed just the first occurrence of each name, so the list now reads
    // pointcloud, Mesh, IntegratedMesh and gives 4, 0, 1.
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_EQ((std::vector<LONG>{4, 0, 1}), TypesOf(used.get()));

    // Reading an empty list clears the three types left from before.
    ASSERT_EQ(S_OK, ReadXmlOf(LayerDomain({}).get(), used.get()));
    EXPECT_TRUE(TypesOf(used.get()).empty());

    auto sub = New<GPSceneServiceSubLayerDomain, IUnknown>();
    const std::wstring subXml = XmlOf(sub.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, subXml.find(L"GPSceneServiceSubLayerDomain"));
    EXPECT_EQ(S_OK, XmlDeserializeInto(subXml.c_str(), sub.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(sub.get())->IsDirty());
}

TEST_F(SceneDomains, CopiesCollapseRepeatsAndComparisonsHoldBothWays)
{
    // {1, 1} (a stream may hold it) against {1, 2}: unequal either way.
    auto twice = LayerDomain({});
    // Loaded from a stream because AddLayerType would drop the second 1.
    ASSERT_EQ(S_OK, LoadFrom(twice.get(), teststreams::Bytes{1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    auto pair = LayerDomain({1, 2});
    // Both lists have two entries and each entry of {1, 1} is found in {1, 2}, so a comparison in
    // one direction would call them equal. The 2 is missed only when looking from the other side.
    EXPECT_FALSE(Equal(twice.get(), pair.get()));
    EXPECT_FALSE(Equal(pair.get(), twice.get()));
    // Order does not count in a comparison, though copies and streams keep it.
    auto reversed = LayerDomain({2, 1});
    EXPECT_TRUE(Equal(pair.get(), reversed.get()) && Equal(reversed.get(), pair.get()));
    ASSERT_EQ(S_OK, reversed->put_AcceptWhenSet(0));
    EXPECT_FALSE(Equal(pair.get(), reversed.get()) || Equal(reversed.get(), pair.get()));

    // Starts with a type of its own to show that assignment replaces the list.
    auto copy = LayerDomain({3});
    ASSERT_EQ(S_OK, AssignFrom(copy.get(), twice.get()));
    EXPECT_EQ((std::vector<LONG>{1}), TypesOf(copy.get()));
    ASSERT_EQ(S_OK, AssignFrom(copy.get(), reversed.get()));
    EXPECT_EQ((std::vector<LONG>{2, 1}), TypesOf(copy.get()));
    EXPECT_EQ((std::vector<VARIANT_BOOL>{-1, 0, 0}), FlagsOf(copy.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(copy.get())->IsDirty());
    // Assigning from another class is an error, while comparing with one is simply unequal.
    EXPECT_EQ(E_INVALIDARG, AssignFrom(copy.get(), New<GPCodedValueDomain, IUnknown>().get()));
    EXPECT_FALSE(Equal(copy.get(), New<GPSceneServiceSubLayerDomain, IUnknown>().get()));

    auto sub = New<GPSceneServiceSubLayerDomain, IUnknown>();
    EXPECT_TRUE(Equal(sub.get(), New<GPSceneServiceSubLayerDomain, IUnknown>().get()));
    EXPECT_FALSE(Equal(sub.get(), copy.get()));
    EXPECT_EQ(S_OK, AssignFrom(sub.get(), New<GPSceneServiceSubLayerDomain, IUnknown>().get()));
    EXPECT_EQ(E_INVALIDARG, AssignFrom(sub.get(), copy.get()));
}

TEST_F(SceneDomains, FeatureClassesAreTheElementsFeatureClassChildren)
{
    ElementSpec spec;
    spec.faces = kDataElementFace;
    spec.hasChildren = true;
    // The plain value between the two feature classes has to be skipped, which leaves a count of
    // 2.
    spec.children = {QueryAs<IUnknown>(FeatureClassElement(1).get()), QueryAs<IUnknown>(PlainValue().get()),
                     QueryAs<IUnknown>(FeatureClassElement(11).get())};
    auto container = MakeElement(spec);
    auto domain = LayerDomain({});
    ComPtr<IArray> classes;
    ASSERT_EQ(S_OK, domain->GetFeatureClasses(container.get(), classes.put()));
    LONG count = 0;
    ASSERT_TRUE(classes);
    EXPECT_EQ(S_OK, classes->get_Count(&count));
    EXPECT_EQ(2, count);

    // Without a feature class child the call succeeds with a null list, where the filter getter
    // above hands out an empty one. The earlier list is still held in classes, so the null also
    // shows that the output was replaced.
    spec.children = {QueryAs<IUnknown>(PlainValue().get())};
    ASSERT_EQ(S_OK, domain->GetFeatureClasses(MakeElement(spec).get(), classes.put()));
    EXPECT_FALSE(classes);
    EXPECT_EQ(E_INVALIDARG, domain->GetFeatureClasses(PlainValue().get(), classes.put()));
    EXPECT_EQ(E_POINTER, domain->GetFeatureClasses(container.get(), nullptr));
}

TEST_F(SceneDomains, BothAreSupportedAtEveryDocumentVersionButZero)
{
    for (auto domain : {QueryAs<IUnknown>(LayerDomain({}).get()), New<GPSceneServiceSubLayerDomain, IUnknown>()}) {
        auto support = QueryAs<IDocumentVersionSupport>(domain.get());
        ASSERT_TRUE(support);
        for (const auto& [version, expected] : {std::pair{0, VARIANT_FALSE}, {1, VARIANT_TRUE}, {370, VARIANT_TRUE}}) {
            // 1 is neither of the two VARIANT_BOOL values, so an unwritten answer would match no
            // expectation.
            VARIANT_BOOL supported = 1;
            EXPECT_EQ(S_OK, support->IsSupportedAtVersion(version, &supported));
            EXPECT_EQ(expected, supported);
        }
        ComPtr<IUnknown> replacement;
        // Even for version 0, which is not supported, no substitute is offered: the call succeeds
        // and the replacement is null, so a caller has to test the pointer.
        EXPECT_EQ(S_OK, support->ConvertToSupportedObject(0, replacement.put()));
        EXPECT_FALSE(replacement);
        EXPECT_EQ(E_POINTER, support->IsSupportedAtVersion(1, nullptr));
    }
}

} // namespace
