// The travel-mode domain over the travel modes of networks GDAL wrote: its
// checks, list, stream forms by document version and XML words; the choice
// list with and without the domain, from a folder's element and from a
// network dataset layer.
#include "domains/GPNetworkTravelModeDomain.h"

#include "domains/DomainChecks.h"
#include "domains/GPCodedValueDomain.h"
#include "elemfound/DataElement.h"
#include "layers/GPNetworkDatasetLayer.h"
#include "netanalysis/NetworkDataset.h"
#include "oxbase/ArrayObject.h"
#include "support/NetworkFixtures.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "utilities/core/GPUtilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The fixture hands this table to its class list, so the network layer, its type, the domain and
// the choice list are registered for every test in this group. A class that a test creates or
// reads back by its class id has to be reachable from here or from the value classes.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false),
    Listed<GPCodedValueDomain>(),
    Listed<GPNetworkDatasetLayer>(),
    Listed<GPNetworkDatasetLayerType>(),
    Listed<GPNetworkTravelModeDomain>(),
    Listed<GPNetworkTravelModeChoiceList>(),
};

// Members are destroyed in reverse order, so modes_ and element_ release their objects before
// classes_ and values_ end their scopes. Keep the two scoped members declared first.
class TravelModes : public ::testing::Test {
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};

protected:
    void SetUp() override
    {
        // The static makes the network be written once per process, by whichever test runs first;
        // later tests reuse the folder. A failed write stays failed: the empty path then stops
        // each later SetUp at the next line.
        static const std::wstring path = WriteNetwork(NetworkFolder(), "modes_net", ThreeModes());
        ASSERT_FALSE(path.empty());
        path_ = path;
        ASSERT_EQ(S_OK, netanalysis::OpenNetworkFolder(path_, element_.put()));
        ComPtr<IArray> modes;
        ASSERT_EQ(S_OK, QueryAs<IDENetworkDataset>(element_.get())->get_TravelModes(modes.put()));
        // The order of the modes matters: the tests pair modes_[i] with the expected result at the
        // same index.
        for (LONG i = 0; i < 3; ++i) {
            ComPtr<IUnknown> mode;
            ASSERT_EQ(S_OK, modes->get_Element(i, mode.put()));
            modes_.push_back(QueryAs<IGPValue>(mode.get()));
        }
    }

    // Adds the types in the order given. A repeated type still returns S_OK but is stored once, so
    // a list with duplicates can't be built this way; the test that needs one loads it from a
    // stream.
    static ComPtr<IGPNetworkTravelModeDomain> Domain(std::vector<LONG> types)
    {
        auto domain = New<GPNetworkTravelModeDomain, IGPNetworkTravelModeDomain>();
        for (LONG type : types) {
            EXPECT_EQ(S_OK, domain->AddUnitType(type));
        }
        return domain;
    }
    static std::vector<LONG> TypesOf(IGPNetworkTravelModeDomain* domain)
    {
        std::vector<LONG> types;
        LONG count = 0;
        EXPECT_EQ(S_OK, domain->get_UnitTypeCount(&count));
        for (LONG i = 0; i < count; ++i) {
            // Starts at -1, a value no test puts in a domain, so a read that stores nothing shows
            // up in the comparison.
            LONG type = -1;
            EXPECT_EQ(S_OK, domain->get_UnitType(i, &type));
            types.push_back(type);
        }
        return types;
    }
    // The names of the choices for the dependency, or "none" for no list.
    static std::vector<std::wstring> Choices(IUnknown* dependency, IGPDomain* domain, HRESULT expected = S_OK)
    {
        auto list = New<GPNetworkTravelModeChoiceList, IGPChoiceList>();
        ComPtr<IArray> dependencies;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, dependencies));
        // A null dependency leaves the array empty instead of adding a null entry, which is how
        // the case without any dependency is made.
        if (dependency) {
            EXPECT_EQ(S_OK, dependencies->Add(dependency));
        }
        ComPtr<IGPCodedValueDomain> choices;
        EXPECT_EQ(expected, list->GetChoices(dependencies.get(), domain, choices.put()));
        // The word keeps two results apart: no list at all gives {"none"}, while a list that was
        // handed out with no codes gives an empty vector.
        if (!choices)
            return {L"none"};
        std::vector<std::wstring> names;
        LONG count = 0;
        choices->get_CodeCount(&count);
        for (LONG i = 0; i < count; ++i) {
            BString name;
            choices->get_Name(i, name.put());
            names.push_back(name.str());
        }
        return names;
    }

    std::wstring path_;
    ComPtr<IDataElement> element_;
    std::vector<ComPtr<IGPValue>> modes_; // time, distance, other
};

TEST_F(TravelModes, ModesOfListedUnitTypesPassOthersAndNonModesDoNot)
{
    struct Case {
        std::vector<LONG> types;
        std::vector<LONG> expected; // per mode: 0 passes, else the message number
    };
    // The modes have unit types 1, 2 and 0 in that order. With {2, 0} the first mode's 1 is not
    // listed and gives 3069, while the other two pass; with an empty list nothing passes, so empty
    // does not mean unrestricted.
    const Case cases[] = {
        {{1}, {0, 3069, 3069}},
        {{2, 0}, {3069, 0, 0}},
        {{}, {3069, 3069, 3069}},
    };
    for (const Case& c : cases) {
        auto domain = Domain(c.types);
        for (std::size_t i = 0; i < modes_.size(); ++i) {
            SCOPED_TRACE(i);
            const CheckOutcome outcome = CheckWith(domain.get(), modes_[i].get());
            EXPECT_EQ(c.expected[i] == 0 ? S_OK : S_FALSE, outcome.hr);
            EXPECT_EQ(c.expected[i], outcome.code);
        }
        // The text equals the name of the first mode, yet it fails with 3070 even where that mode
        // passes: the kind of value decides, not its text.
        const CheckOutcome text = CheckWith(domain.get(), StringValue(L"Driving Time").get());
        EXPECT_EQ(S_FALSE, text.hr);
        EXPECT_EQ(3070, text.code);
    }
}

TEST_F(TravelModes, TheListAddsOnceAndRemovesEveryOccurrence)
{
    auto domain = Domain({1, 1, 2});
    EXPECT_EQ((std::vector<LONG>{1, 2}), TypesOf(domain.get()));
    LONG type = 0;
    // Two types are left after the duplicate is dropped, so index 2 is the first one past the end.
    EXPECT_EQ(E_INVALIDARG, domain->get_UnitType(2, &type));
    EXPECT_EQ(E_INVALIDARG, domain->get_UnitType(-1, &type));
    EXPECT_EQ(E_POINTER, domain->get_UnitType(0, nullptr));

    // A stream that holds a unit type twice loads both; removing drops both.
    auto twice = StreamFor(370);
    // The stream form is a 16-bit version, a 32-bit count and then the types. Here that is version
    // 1, count 3 and the types 1, 2, 1, written by hand because AddUnitType would refuse the
    // second 1.
    ASSERT_EQ(S_OK, OxStreamWrite(twice.get(), SHORT{1}));
    for (LONG value : {3, 1, 2, 1})
        ASSERT_EQ(S_OK, OxStreamWrite(twice.get(), value));
    // Load reads from the current position, so the stream must go back to its start after the
    // writes.
    ASSERT_EQ(S_OK, twice->Seek({}, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->Load(twice.get()));
    EXPECT_EQ((std::vector<LONG>{1, 2, 1}), TypesOf(domain.get()));
    // Load replaces the list and leaves the domain unchanged in the sense of IsDirty; the removal
    // below sets the flag again.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(domain.get())->IsDirty());
    ASSERT_EQ(S_OK, domain->RemoveUnitType(1));
    EXPECT_EQ((std::vector<LONG>{2}), TypesOf(domain.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(domain.get())->IsDirty());
}

TEST_F(TravelModes, StreamsFollowTheDocumentVersion)
{
    auto domain = Domain({2, 0});
    const struct {
        kavoTerrixVersion document;
        bool written;
    } cases[] = {{204, false}, {205, true}, {370, true}, {10, false}};
    // Saving for a document older than 205 succeeds but writes no bytes, so a caller can't tell
    // from the result code that the domain was left out. The version is compared as a plain
    // number, which puts 10 among the old ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        teststreams::Bytes bytes;
        EXPECT_EQ(S_OK, SaveFor(c.document, domain.get(), bytes));
        EXPECT_EQ(c.written, !bytes.empty());
        VARIANT_BOOL supported = VARIANT_FALSE;
        EXPECT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(domain.get())->IsSupportedAtVersion(c.document, &supported));
        EXPECT_EQ(c.document >= 205, supported != VARIANT_FALSE);
    }
    // The two null stream results differ on purpose of the check: E_INVALIDARG from Save,
    // E_POINTER from Load.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IPersistStream>(domain.get())->Save(nullptr, TRUE));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(domain.get())->Load(nullptr));
    // Starts with a type that the saved domain lacks, so the result shows that Load replaces the
    // list and does not append to it.
    auto used = Domain({1});
    ASSERT_EQ(S_OK, LoadFrom(used.get(), SavedBytes(domain.get())));
    EXPECT_EQ((std::vector<LONG>{2, 0}), TypesOf(used.get()));
    // Version 2 followed by a count of 0. The layout is complete, so the failure comes from the
    // version and not from a short stream.
    teststreams::Bytes future{2, 0, 0, 0, 0, 0};
    EXPECT_EQ(E_FAIL, LoadFrom(used.get(), future));
}

// Words read back exactly; one differing in case, or a value outside the
// table written as the word of 0, reads 0.
TEST_F(TravelModes, XmlWordsAreComparedExactly)
{
    // The 7 has no word of its own, so {2, 7, 1} comes back as {2, 0, 1}: the entry keeps its
    // place and only its value is lost.
    auto domain = Domain({2, 7, 1});
    auto used = Domain({1});
    ASSERT_EQ(S_OK, ReadXmlOf(domain.get(), used.get()));
    EXPECT_EQ((std::vector<LONG>{2, 0, 1}), TypesOf(used.get()));
    // Reading XML marks the domain as changed, unlike Load from a stream.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->IsDirty());

    std::wstring xml = XmlOf(Domain({1}).get(), L"Domain");
    const std::size_t at = xml.find(L"TypeTime");
    // Must stop the test here, since replace throws when given npos as its position.
    ASSERT_NE(std::wstring::npos, at);
    xml.replace(at, 8, L"Typetime");
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_EQ((std::vector<LONG>{0}), TypesOf(used.get()));

    // The domain still holds the 0 from the step before, so an empty result shows that reading an
    // empty list clears the old one.
    ASSERT_EQ(S_OK, ReadXmlOf(Domain({}).get(), used.get()));
    EXPECT_TRUE(TypesOf(used.get()).empty());
}

TEST_F(TravelModes, CopiesKeepTheOrderAndCompareByIt)
{
    auto domain = Domain({2, 1});
    auto copy = Domain({0});
    ASSERT_EQ(S_OK, AssignFrom(copy.get(), domain.get()));
    EXPECT_EQ((std::vector<LONG>{2, 1}), TypesOf(copy.get()));
    EXPECT_TRUE(Equal(copy.get(), domain.get()) && Equal(domain.get(), copy.get()));
    // The same types in another order are not equal, and the answer is the same from both sides.
    auto reversed = Domain({1, 2});
    EXPECT_FALSE(Equal(reversed.get(), domain.get()) || Equal(domain.get(), reversed.get()));
    EXPECT_EQ(E_INVALIDARG, AssignFrom(copy.get(), New<GPCodedValueDomain, IUnknown>().get()));
}

TEST_F(TravelModes, ChoicesComeFromTheFirstDependencysNetwork)
{
    // The names in the order of the network's modes; the unfiltered lists below must keep that
    // order.
    const std::vector<std::wstring> all{L"Driving Time", L"Walking Distance", L"Trucking"};
    EXPECT_EQ(all, Choices(element_.get(), nullptr));
    // A domain of another kind lists every mode.
    EXPECT_EQ(all, Choices(element_.get(), New<GPCodedValueDomain, IGPDomain>().get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Driving Time"}),
              Choices(element_.get(), QueryAs<IGPDomain>(Domain({1}).get()).get()));
    // An empty domain takes none, and the list is still handed out.
    EXPECT_TRUE(Choices(element_.get(), QueryAs<IGPDomain>(Domain({}).get()).get()).empty());

    // A network dataset layer as the dependency: its element's modes.
    ComPtr<IGPValue> layer;
    auto layerType = New<GPNetworkDatasetLayerType, IGPDataType>();
    // The layer value is made from the path of the network folder, so it must list the same modes
    // as the folder's element.
    ASSERT_EQ(S_OK, layerType->CreateValue(BString(path_).get(), layer.put()));
    EXPECT_EQ(all, Choices(layer.get(), nullptr));

    // No dependency, no network, no modes: no list.
    EXPECT_EQ((std::vector<std::wstring>{L"none"}), Choices(nullptr, nullptr, S_FALSE));
    // A string is a valid value but leads to no network, which gives S_FALSE rather than an error
    // code.
    EXPECT_EQ((std::vector<std::wstring>{L"none"}), Choices(StringValue(L"x").get(), nullptr, S_FALSE));
    ComPtr<IDataElement> empty;
    ASSERT_EQ(S_OK, netanalysis::NewServiceElement(L"https://127.0.0.1/s", L"s", {}, empty.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"none"}), Choices(empty.get(), nullptr, S_FALSE));
    auto list = New<GPNetworkTravelModeChoiceList, IGPChoiceList>();
    ComPtr<IGPCodedValueDomain> choices;
    // Called directly because the helper always passes an array; a null array also counts as no
    // dependency.
    EXPECT_EQ(S_FALSE, list->GetChoices(nullptr, nullptr, choices.put()));
}

TEST_F(TravelModes, TheChoiceListIsStatelessAndAlwaysEqual)
{
    auto list = New<GPNetworkTravelModeChoiceList, IUnknown>();
    auto other = New<GPNetworkTravelModeChoiceList, IUnknown>();
    EXPECT_TRUE(Equal(list.get(), other.get()));
    const teststreams::Bytes bytes = SavedBytes(list.get());
    // The whole stream form is a 16-bit version with its low byte first, as the object has no
    // state to store.
    EXPECT_EQ((teststreams::Bytes{1, 0}), bytes);
    EXPECT_EQ(S_OK, LoadFrom(other.get(), bytes));
    // As a signed 16-bit number FF FF is -1, which is not above version 1 and loads; 2 is above it
    // and fails.
    EXPECT_EQ(S_OK, LoadFrom(other.get(), teststreams::Bytes{0xFF, 0xFF}));
    EXPECT_EQ(E_FAIL, LoadFrom(other.get(), teststreams::Bytes{2, 0}));
    EXPECT_NE(std::wstring::npos, XmlOf(list.get(), L"List").find(L"GPNetworkTravelModeChoiceList"));
}

} // namespace
