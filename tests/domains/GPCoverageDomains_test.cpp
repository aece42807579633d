/*
 * Exercises the coverage feature class domain, which judges one feature class by type and
 * topology, and the coverage domain, which can hold such a domain and judge a coverage by its
 * children. The tests build domains through the fixture's helpers, drive them over their COM
 * interfaces and read back a status with a message code, a list of types, saved bytes or XML text.
 * The target of a load, read or copy is often a domain already in use, so that state left behind
 * shows up as a difference. A scripted domain and refused class creations cover the failing paths.
 */
#include "domains/GPCoverageDomains.h"

#include "catalogui/GxDomainFilter.h"
#include "domains/GPCodedValueDomain.h"
#include "elemfound/DataElement.h"
#include "elemfound/CoverageElements.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "platform/TestStreams.h"
#include "support/DomainClasses.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClass.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueProbes.h"
#include "veltraxis/IGPCodedValueDomain.h"
#include "veltraxis/IGPUtilities.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using teststreams::Bytes;

// The helpers are static and keep nothing between calls; they wrap the out-parameter calls so that
// a test can compare plain values. A failing status inside a helper is reported but does not stop
// the test.
class CoverageDomainsTest : public ::testing::Test {
protected:
    static ComPtr<IGPCoverageFeatureClassDomain> NewFeatureClassDomain(std::vector<LONG> types = {},
                                                                      bool filterTopology = false,
                                                                      LONG topology = 2)
    {
        auto domain = New<kavo::GPCoverageFeatureClassDomain, IGPCoverageFeatureClassDomain>();
        for (const LONG type : types)
            EXPECT_EQ(S_OK, domain->AddFeatureClassType(type));
        // The setter is called only when an argument differs from the defaults (false, 2), so a
        // domain asked for with defaults shows the state its own construction gave it. A pair such
        // as (false, 4) still goes through the setter, although its filter is off.
        if (filterTopology || topology != 2) {
            EXPECT_EQ(S_OK, domain->SetFilterTopology(filterTopology ? VARIANT_TRUE : VARIANT_FALSE, topology));
        }
        return domain;
    }
    static ComPtr<IGPCoverageDomain> NewCoverageDomain(IGPCoverageFeatureClassDomain* held = nullptr)
    {
        auto domain = New<kavo::GPCoverageDomain, IGPCoverageDomain>();
        if (held) {
            EXPECT_EQ(S_OK, domain->putref_FeatureClassDomain(held));
        }
        return domain;
    }
    // The status of the check and the code of its message (-1: none).
    static HRESULT Check(IUnknown* domain, IGPValue* value, LONG& code)
    {
        ComPtr<IGPMessage> message;
        const HRESULT hr = QueryAs<IGPDomain>(domain)->CheckValue(value, message.put());
        // Callers pass the same variable to several checks. Resetting it here keeps the code of an
        // earlier message from being taken for this one's.
        code = -1;
        if (message) {
            EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        }
        return hr;
    }
    static std::vector<LONG> TypesOf(IGPCoverageFeatureClassDomain* domain)
    {
        LONG count = 0;
        EXPECT_EQ(S_OK, domain->get_FeatureClassTypeCount(&count));
        std::vector<LONG> types;
        for (LONG i = 0; i < count; ++i) {
            LONG type = 0;
            EXPECT_EQ(S_OK, domain->get_FeatureClassType(i, &type));
            types.push_back(type);
        }
        return types;
    }
    static std::pair<bool, LONG> TopologyOf(IGPCoverageFeatureClassDomain* domain)
    {
        VARIANT_BOOL filter = VARIANT_FALSE;
        LONG type = 0;
        EXPECT_EQ(S_OK, domain->get_FilterTopology(&filter));
        EXPECT_EQ(S_OK, domain->get_FilterTopologyType(&type));
        // VARIANT_TRUE is -1, not 1, so the flag is compared with VARIANT_FALSE to get a bool.
        return {filter != VARIANT_FALSE, type};
    }
    static ComPtr<IGPCoverageFeatureClassDomain> HeldBy(IGPCoverageDomain* domain)
    {
        ComPtr<IGPCoverageFeatureClassDomain> held;
        // Holding no domain is an ordinary state: the getter must still return S_OK, and the
        // caller sees it as a null pointer.
        EXPECT_EQ(S_OK, domain->get_FeatureClassDomain(held.put()));
        return held;
    }

    // Both members are set up before each test body and taken down after it in reverse order, so
    // they cover every domain the body creates.
    ScopedDomainClasses domains_;
    ScopedUtilitiesDoubles utilities_;
};

// A value that is not a coverage feature class, null included, is refused with 806; one of the
// right kind but the wrong type or topology gets 805. An empty type list accepts every type here,
// and the topology number counts only while its filter is on: the {3} polygon of topology 1 passes
// against the number 2.
TEST_F(CoverageDomainsTest, FeatureClassesPassByTypeAndTopology)
{
    const auto point = CoverageFeatureClass(1, 2);
    const auto polygon = CoverageFeatureClass(3, 1);
    const auto noTopology = CoverageFeatureClass(1, 1);
    const auto geodatabase = FeatureClassElement(1);
    const struct {
        std::vector<LONG> types;
        bool filterTopology;
        LONG topology;
        IGPValue* value;
        HRESULT expected;
        // Zero is expected for a passing value because the check hands out a message then too; -1
        // would mean that no message came at all.
        LONG code;
    } cases[] = {
        {{}, false, 2, point.get(), S_OK, 0},
        {{}, false, 2, geodatabase.get(), S_FALSE, 806},
        {{}, false, 2, nullptr, S_FALSE, 806},
        {{3}, false, 2, point.get(), S_FALSE, 805},
        {{3}, false, 2, polygon.get(), S_OK, 0},
        {{}, true, 2, point.get(), S_OK, 0},
        {{}, true, 2, noTopology.get(), S_FALSE, 805},
        {{1, 3}, true, 1, polygon.get(), S_OK, 0},
    };
    for (const auto& c : cases) {
        // In the last case the polygon has type 3, found in {1, 3}, and topology 1, equal to the
        // wanted 1, so both tests must pass together for S_OK.
        const auto domain = NewFeatureClassDomain(c.types, c.filterTopology, c.topology);
        LONG code = -1;
        EXPECT_EQ(c.expected, Check(domain.get(), c.value, code)) << c.code;
        EXPECT_EQ(c.code, code);
    }
    // The message pointer is required even for a value that would pass, since the point is
    // accepted by a default domain.
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(NewFeatureClassDomain().get())->CheckValue(point.get(), nullptr));
}

TEST_F(CoverageDomainsTest, GetFeatureClassesListsThePassingChildrenInOrder)
{
    const auto arcs = CoverageFeatureClass(2, 2);
    const auto polygons = CoverageFeatureClass(3, 2);
    const auto morePolygons = CoverageFeatureClass(3, 1);
    // The plain value between the feature classes checks that a child of another kind is passed
    // over instead of ending the listing.
    const auto coverage = Coverage({arcs, PlainValue(), polygons, morePolygons});
    const auto domain = NewFeatureClassDomain({3});

    ComPtr<IArray> found;
    ASSERT_EQ(S_OK, domain->GetFeatureClasses(coverage.get(), found.put()));
    ASSERT_TRUE(found);
    LONG count = 0;
    ASSERT_EQ(S_OK, found->get_Count(&count));
    // Two of the four children are of type 3. The topologies 2 and 1 make no difference because
    // the filter is off.
    ASSERT_EQ(2, count);
    ComPtr<IUnknown> first;
    ASSERT_EQ(S_OK, found->get_Element(0, first.put()));
    EXPECT_TRUE(IsSameObject(first.get(), polygons.get()));

    // None passes: no array; not a coverage: E_INVALIDARG.
    const auto strict = NewFeatureClassDomain({9});
    // S_OK alone does not promise an array, so a caller has to test the pointer as well before
    // using it.
    ASSERT_EQ(S_OK, strict->GetFeatureClasses(coverage.get(), found.put()));
    EXPECT_FALSE(found);
    EXPECT_EQ(E_INVALIDARG, domain->GetFeatureClasses(arcs.get(), found.put()));
    EXPECT_EQ(E_POINTER, domain->GetFeatureClasses(nullptr, found.put()));
    EXPECT_EQ(E_POINTER, domain->GetFeatureClasses(coverage.get(), nullptr));
}

TEST_F(CoverageDomainsTest, FeatureClassDomainStreamVersionsAndRepeatedTypes)
{
    const auto domain = NewFeatureClassDomain({3, 5}, true, 7);
    const Bytes saved = SavedBytes(domain.get());
    // The layout is little-endian: a two-byte version 2, a four-byte count 2, the types 3 and 5,
    // the filter flag as a VARIANT_BOOL (FF FF for true) and the topology number 7, twenty bytes
    // in all. Changing any of it breaks streams already stored.
    EXPECT_EQ((Bytes{2, 0, 2, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 7, 0, 0, 0}), saved);
    // S_FALSE means unchanged: the types and the topology set above had marked the domain, and the
    // save has to clear that.
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(domain.get())->IsDirty());

    // Loaded into a used domain: the same state, the changed mark cleared.
    const auto loaded = NewFeatureClassDomain({1}, false, 4);
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), saved));
    EXPECT_TRUE(Equal(loaded.get(), domain.get()));
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());

    // A version 1 stream has no topology pair: it reads as the defaults.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), Bytes{1, 0, 1, 0, 0, 0, 6, 0, 0, 0}));
    EXPECT_EQ((std::vector<LONG>{6}), TypesOf(loaded.get()));
    // The load before this one left (true, 7) in the same object, so getting (false, 2) shows that
    // an old stream resets the pair and does not merely skip it.
    EXPECT_EQ((std::pair<bool, LONG>{false, 2}), TopologyOf(loaded.get()));

    // A type the stream repeats is read once, so equality holds both ways.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), Bytes{2, 0, 2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    const auto three = NewFeatureClassDomain({3});
    EXPECT_EQ((std::vector<LONG>{3}), TypesOf(loaded.get()));
    // The stream announces two types, both 3. The loader has to consume both entries even though
    // it keeps one, or the topology pair behind them would be read from the wrong place and
    // equality would fail.
    EXPECT_TRUE(Equal(loaded.get(), three.get()));
    EXPECT_TRUE(Equal(three.get(), loaded.get()));

    // Version 3 is followed by a complete count of zero, so the version is what the loader turns
    // down.
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), Bytes{3, 0, 0, 0, 0, 0}));
    // This stream breaks off after one of the two bytes of the filter flag; a partly read pair
    // must fail and not fall back to the defaults.
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), Bytes{2, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0xFF}));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(loaded.get())->Load(nullptr));
}

// The XML form names only what differs from the defaults, so the reader has to treat a missing
// element as an order to restore the default, not to leave the field alone.
TEST_F(CoverageDomainsTest, FeatureClassDomainXmlLeavesDefaultsOutAndReadsFromThem)
{
    const auto plain = NewFeatureClassDomain();
    const std::wstring defaults = XmlOf(plain.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, defaults.find(L"typens:GPCoverageFeatureClassDomain"));
    EXPECT_EQ(std::wstring::npos, defaults.find(L"TypeArray"));
    EXPECT_EQ(std::wstring::npos, defaults.find(L"FilterTopology"));

    // Read into a used domain, the defaults' XML gives the defaults back.
    const auto used = NewFeatureClassDomain({2}, true, 5);
    ASSERT_EQ(S_OK, XmlDeserializeInto(defaults.c_str(), used.get()));
    EXPECT_TRUE(TypesOf(used.get()).empty());
    EXPECT_EQ((std::pair<bool, LONG>{false, 2}), TopologyOf(used.get()));
    // Reading from XML leaves the domain marked as changed, whereas loading from a stream clears
    // the mark.
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->IsDirty());

    // Types by name, a type the converter cannot name left out, the
    // topology number read back as an integer.
    const auto full = NewFeatureClassDomain({1, 99, 3}, true, 4);
    // Type 1 is written as Point and type 3 as Polygon, in list order. Type 99 is dropped without
    // an error, so this domain does not survive the round trip whole: {1, 99, 3} comes back as {1,
    // 3}.
    const std::wstring xml = XmlOf(full.get(), L"Domain");
    const std::size_t point = xml.find(L"<String>Point</String>");
    ASSERT_NE(std::wstring::npos, point);
    EXPECT_LT(point, xml.find(L"<String>Polygon</String>"));
    EXPECT_EQ(std::wstring::npos, xml.find(L"99"));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_EQ((std::vector<LONG>{1, 3}), TypesOf(used.get()));
    EXPECT_EQ((std::pair<bool, LONG>{true, 4}), TopologyOf(used.get()));
}

TEST_F(CoverageDomainsTest, FeatureClassDomainCopiesReplaceAndCompareTheWholeState)
{
    const auto source = NewFeatureClassDomain({1, 3}, true, 1);
    const auto target = NewFeatureClassDomain({7});
    // Assign replaces and does not merge: the target's type 7 must be gone, leaving exactly {1,
    // 3}.
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_EQ((std::vector<LONG>{1, 3}), TypesOf(target.get()));
    EXPECT_TRUE(Equal(target.get(), source.get()));

    // A copy from a default source equals it.
    const auto plain = NewFeatureClassDomain();
    // The target now holds {1, 3} with (true, 1). Equality with a default source needs both the
    // list emptied and the topology pair put back.
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(plain.get()).get()));
    EXPECT_TRUE(Equal(target.get(), plain.get()));
    ComPtr<IClone> clone;
    ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->Clone(clone.put()));
    EXPECT_TRUE(Equal(clone.get(), source.get()));

    // The types and the flag agree and only the topology number differs, 1 against 2, which is
    // enough to make the two unequal.
    EXPECT_FALSE(Equal(source.get(), NewFeatureClassDomain({1, 3}, true, 2).get()));
    // A domain of another class is simply unequal, while copying from one is an argument error.
    EXPECT_FALSE(Equal(source.get(), NewCoverageDomain().get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(NewCoverageDomain().get()).get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(target.get())->Assign(nullptr));
}

// A feature class domain whose check answers as the test says.
class CheckingDomain final : public kavo::Unknown, public IGPDomain, public IGPCoverageFeatureClassDomain {
    // Both interfaces are needed: the coverage domain takes the object as a feature class domain,
    // and the check is a method of IGPDomain.
    KAVO_INTERFACES(CheckingDomain, IGPDomain, IGPCoverageFeatureClassDomain)

public:
    using Answer = std::function<HRESULT(IGPMessage** message)>;
    explicit CheckingDomain(Answer answer) : Unknown(nullptr), answer_(std::move(answer)) {}

    HRESULT CheckValue(IGPValue*, IGPMessage** message) override { return answer_(message); }
    // Apart from CheckValue every method answers E_NOTIMPL, so the outcome of a test can rest only
    // on the scripted answer.
    HRESULT get_FeatureClassTypeCount(LONG*) override { return E_NOTIMPL; }
    HRESULT get_FeatureClassType(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT AddFeatureClassType(LONG) override { return E_NOTIMPL; }
    HRESULT RemoveFeatureClassType(LONG) override { return E_NOTIMPL; }
    HRESULT GetFeatureClasses(IGPValue*, IArray**) override { return E_NOTIMPL; }
    HRESULT SetFilterTopology(VARIANT_BOOL, LONG) override { return E_NOTIMPL; }
    HRESULT get_FilterTopology(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_FilterTopologyType(LONG*) override { return E_NOTIMPL; }

private:
    // The private destructor leaves the reference count as the only way to end the object's life;
    // a stack instance or an outside delete does not compile.
    ~CheckingDomain() override = default;
    Answer answer_;
};

// Anything but a coverage gives 804, with or without a held domain. With one held, a coverage
// whose children all fail gives 803, and a single passing child is enough. A coverage with nothing
// to judge passes, both when its children were never set and when their list is empty.
TEST_F(CoverageDomainsTest, CoveragesPassWhenOneFeatureClassPasses)
{
    const auto polygons = NewFeatureClassDomain({3});
    ElementSpec childless;
    childless.faces = kDataElementFace | kCoverageFace;
    const auto withoutChildren = MakeElement(childless);
    const auto shapefile = FeatureClassElement(1);
    const auto arcsOnly = Coverage({CoverageFeatureClass(2, 2)});
    const auto mixed = Coverage({CoverageFeatureClass(2, 2), CoverageFeatureClass(3, 2)});
    const auto empty = Coverage({});
    const struct {
        IGPCoverageFeatureClassDomain* held;
        IGPValue* value;
        HRESULT expected;
        LONG code;
    } cases[] = {
        {nullptr, arcsOnly.get(), S_OK, 0},
        {nullptr, shapefile.get(), S_FALSE, 804},
        {polygons.get(), shapefile.get(), S_FALSE, 804},
        {polygons.get(), arcsOnly.get(), S_FALSE, 803},
        {polygons.get(), mixed.get(), S_OK, 0},
        {polygons.get(), withoutChildren.get(), S_OK, 0},
        {polygons.get(), empty.get(), S_OK, 0},
    };
    for (const auto& c : cases) {
        LONG code = -1;
        // For the mixed coverage the type 2 child fails against {3} and the type 3 child passes,
        // so the result is S_OK with code 0.
        EXPECT_EQ(c.expected, Check(NewCoverageDomain(c.held).get(), c.value, code)) << c.code;
        EXPECT_EQ(c.code, code);
    }
}

TEST_F(CoverageDomainsTest, CoverageIsRefreshedOneLevelDownBeforeItsChildrenAreRead)
{
    LONG level = -1;
    IDataElement* refreshed = nullptr;
    // The handler writes to locals of this test through references, so it must not be called once
    // the test body has ended.
    ScopedUtilitiesDoubles::OnSyncDataElement([&](IDataElement* element, IDERetrievalOptions* options) {
        refreshed = element;
        EXPECT_EQ(S_OK, options->get_ExpandLevel(&level));
        return S_OK;
    });
    const auto coverage = Coverage({CoverageFeatureClass(3, 2)});
    LONG code = -1;
    EXPECT_EQ(S_OK, Check(NewCoverageDomain(NewFeatureClassDomain({3}).get()).get(), coverage.get(), code));
    EXPECT_EQ(1, level);
    // The two pointers are of different interfaces, so they are compared as COM identities and not
    // by address.
    EXPECT_TRUE(IsSameObject(QueryAs<IUnknown>(refreshed).get(), coverage.get()));

    // Without the utilities object or the options, the check ends with that
    // creation's status.
    const auto domain = NewCoverageDomain(NewFeatureClassDomain({3}).get());
    {
        // The braces limit the refusal to one class at a time. Its status must come out of the
        // check unchanged, not turned into S_FALSE with a code, so that a caller can tell a broken
        // setup from a refused value.
        ScopedClass refused(CLSID_GPUtilities, ScopedClass::Refusing());
        EXPECT_EQ(E_OUTOFMEMORY, Check(domain.get(), coverage.get(), code));
    }
    {
        ScopedClass refused(CLSID_DERetrievalOptions, ScopedClass::Refusing());
        EXPECT_EQ(E_OUTOFMEMORY, Check(domain.get(), coverage.get(), code));
    }
}

// A child counts as passing only if its check succeeds and also gives a message; S_OK without one
// is not enough. The child's E_FAIL does not travel up either: the coverage is just refused with
// 803.
TEST_F(CoverageDomainsTest, AChildWhoseCheckFailsOrGivesNoMessageIsRefused)
{
    const auto coverage = Coverage({CoverageFeatureClass(3, 2)});
    const std::vector<CheckingDomain::Answer> answers = {
        [](IGPMessage** message) {
            *message = nullptr;
            return E_FAIL;
        },
        [](IGPMessage** message) {
            *message = nullptr;
            return S_OK;
        },
    };
    for (const auto& answer : answers) {
        // A new object starts with a reference of its own, which attach takes over without adding
        // another.
        auto held = ComPtr<CheckingDomain>::attach(new CheckingDomain(answer));
        LONG code = -1;
        EXPECT_EQ(S_FALSE, Check(NewCoverageDomain(held.get()).get(), coverage.get(), code));
        EXPECT_EQ(803, code);
    }
}

TEST_F(CoverageDomainsTest, CoverageDomainStreamTakesOnlyTheFeatureClassDomain)
{
    const auto domain = NewCoverageDomain(NewFeatureClassDomain({3}, true, 1).get());
    const Bytes saved = SavedBytes(domain.get());
    const auto loaded = NewCoverageDomain();
    // The stream carries the held domain as a whole object, so a domain that started without one
    // gets types and topology back and compares equal.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), saved));
    EXPECT_TRUE(Equal(loaded.get(), domain.get()));

    // Without a held domain: the version and the null identifier.
    Bytes empty(18, 0);
    // Two bytes of version 1 and sixteen of an all-zero class identifier make up the eighteen
    // bytes.
    empty[0] = 1;
    EXPECT_EQ(empty, SavedBytes(NewCoverageDomain().get()));
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), empty));
    // The object still held a domain from the load before, which the null identifier has to
    // remove.
    EXPECT_FALSE(HeldBy(loaded.get()));

    // Another class in the object's place is refused unread.
    auto other = teststreams::NewStream();
    ASSERT_EQ(S_OK, OxStreamWrite(other.get(), SHORT{1}));
    // The coded value domain is saved in proper form behind a valid version, so the load fails
    // because of the object's class and not because of damaged bytes.
    auto coded = New<kavo::GPCodedValueDomain, IUnknown>();
    ASSERT_EQ(S_OK, SaveObject(other.get(), coded.get(), TRUE));
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), teststreams::AllBytes(other.get())));
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), Bytes{2, 0}));
}

TEST_F(CoverageDomainsTest, CoverageDomainXmlCarriesTheHeldDomain)
{
    const auto domain = NewCoverageDomain(NewFeatureClassDomain({2}).get());
    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"<GPCoverageFeatureClassDomain"));
    const auto used = NewCoverageDomain(NewFeatureClassDomain({9}).get());
    // The used domain held {9}; equality shows that the held domain from the XML took its place.
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_TRUE(Equal(used.get(), domain.get()));

    const std::wstring bare = XmlOf(NewCoverageDomain().get(), L"Domain");
    EXPECT_EQ(std::wstring::npos, bare.find(L"<GPCoverageFeatureClassDomain"));
    ASSERT_EQ(S_OK, XmlDeserializeInto(bare.c_str(), used.get()));
    // A missing element means no held domain, so reading it drops the one taken over from the
    // earlier XML.
    EXPECT_FALSE(HeldBy(used.get()));
}

TEST_F(CoverageDomainsTest, CoverageDomainCopiesTheSourcesStateHeldDomainOrNone)
{
    const auto target = NewCoverageDomain(NewFeatureClassDomain({3}).get());
    const auto plain = NewCoverageDomain();
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(plain.get()).get()));
    // Copying from a source without a held domain has to clear the target's own, not keep it as a
    // fallback.
    EXPECT_FALSE(HeldBy(target.get()));
    EXPECT_TRUE(Equal(target.get(), plain.get()));

    // The copy is a clone: changing the source's domain leaves it alone.
    const auto sourceHeld = NewFeatureClassDomain({1});
    const auto source = NewCoverageDomain(sourceHeld.get());
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_TRUE(Equal(target.get(), source.get()));
    EXPECT_FALSE(IsSameObject(HeldBy(target.get()).get(), sourceHeld.get()));
    // The source keeps the very object it was given, so adding type 2 here turns its state into
    // {1, 2}, while the target's clone stays at {1}.
    ASSERT_EQ(S_OK, sourceHeld->AddFeatureClassType(2));
    EXPECT_FALSE(Equal(target.get(), source.get()));
    // One side holds a domain and the other none; both directions are compared because either
    // operand may be the one with the null pointer.
    EXPECT_FALSE(Equal(target.get(), plain.get()));
    EXPECT_FALSE(Equal(plain.get(), target.get()));

    ComPtr<IGPCoverageFeatureClassDomain> none;
    EXPECT_EQ(S_OK, plain->get_FeatureClassDomain(none.put()));
    EXPECT_FALSE(none);
    EXPECT_EQ(E_POINTER, plain->get_FeatureClassDomain(nullptr));
}

TEST_F(CoverageDomainsTest, BrowseFilterShowsWhatTheDomainAccepts)
{
    const auto domain = NewCoverageDomain();
    auto filterInfo = QueryAs<IGxFilterInfo>(domain.get());
    // Checks that the array holds exactly one entry and returns it as a domain filter, for the
    // open and the save list alike.
    const auto filterOf = [&](IArray* filters) {
        EXPECT_TRUE(filters);
        LONG count = 0;
        EXPECT_EQ(S_OK, filters->get_Count(&count));
        EXPECT_EQ(1, count);
        ComPtr<IUnknown> element;
        EXPECT_EQ(S_OK, filters->get_Element(0, element.put()));
        return QueryAs<IGxDomainFilter>(element.get());
    };
    {
        // Gives the coverage data type a name for the length of this block; the filter takes both
        // its name and its description from it.
        ScopedClass type(CLSID_DECoverageType, DataTypeNamed(L"Coverage"));
        ComPtr<IArray> filters;
        ASSERT_EQ(S_OK, filterInfo->get_OpenGxObjectFilters(filters.put()));
        auto filter = filterOf(filters.get());
        ASSERT_TRUE(filter);
        EXPECT_EQ(L"Coverage", TextOf(filter.get(), &IGxDomainFilter::get_Name));
        EXPECT_EQ(L"Coverage", TextOf(filter.get(), &IGxDomainFilter::get_Description));
        ComPtr<IGPDomain> shown;
        ComPtr<IGPDomain> containers;
        ASSERT_EQ(S_OK, filter->get_ObjectDomain(shown.put()));
        ASSERT_EQ(S_OK, filter->get_ContainerDomain(containers.put()));
        // The filter refers to the domain itself and not to a copy, so later changes to the domain
        // reach the browse dialog. No container domain is set.
        EXPECT_TRUE(IsSameObject(shown.get(), domain.get()));
        EXPECT_FALSE(containers);
        ASSERT_EQ(S_OK, filterInfo->get_SaveGxObjectFilters(filters.put()));
        EXPECT_TRUE(filterOf(filters.get()));
    }
    // Without the data type the texts stay empty; without the filter class
    // nothing is handed out.
    ComPtr<IArray> filters;
    ASSERT_EQ(S_OK, filterInfo->get_OpenGxObjectFilters(filters.put()));
    EXPECT_EQ(L"", TextOf(filterOf(filters.get()).get(), &IGxDomainFilter::get_Name));
    {
        ScopedClass refused(CLSID_GxDomainFilter, ScopedClass::Refusing());
        // Failing to create the filter is not reported as an error: the call succeeds and the
        // array is null.
        ASSERT_EQ(S_OK, filterInfo->get_OpenGxObjectFilters(filters.put()));
        EXPECT_FALSE(filters);
    }
    EXPECT_EQ(E_POINTER, filterInfo->get_OpenGxObjectFilters(nullptr));
}

} // namespace
