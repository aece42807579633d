/*
 * Tests a domain that holds a list of data element type names and accepts the elements whose type
 * text is on it. The first tests work on the list itself and on the codes that CheckValue reports.
 * The fixture's tests then take the list through copying, comparing, streams and XML, and use it
 * to pick child elements. Where repeated names matter, the list is loaded from hand-made stream
 * bytes, because AddType drops repeats.
 */
#include "dataelements/DataElementDomain.h"

#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "platform/TestStreams.h"
#include "support/DataFixtures.h"
#include "support/DomainClasses.h"
#include "support/ElementDoubles.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using teststreams::Bytes;
using Texts = std::vector<std::wstring>;

// Makes an element double with just the data element face and a type text, with no data behind it.
ComPtr<IGPValue> ElementOfType(const wchar_t* type)
{
    ElementSpec spec;
    spec.faces = kDataElementFace;
    spec.type = type;
    return MakeElement(spec);
}

// Checks the value and returns the code of the message. -1 means that no message came, so the
// tests that expect 0 also require a message for an accepted value.
LONG CodeOf(IDataElementDomain* domain, IGPValue* value, HRESULT expected)
{
    ComPtr<IGPMessage> message;
    EXPECT_EQ(expected, QueryAs<IGPDomain>(domain)->CheckValue(value, message.put()));
    LONG code = -1;
    if (message) {
        EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
    }
    return code;
}

// Adding decoverage after DECoverage succeeds but leaves the count at 2. Indexes start at 0, so
// index 1 gives DEWorkspace, while 2 and -1 are out of range. Removing ignores case as well and
// brings the count down to 1.
TEST(DataElementDomainTest, AddsEachTypeOnceWithoutRegardToCaseAndAlwaysMarksTheChange)
{
    auto domain = New<kavo::DataElementDomain, IDataElementDomain>();
    auto persist = QueryAs<IPersistStream>(domain.get());
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    ASSERT_EQ(S_OK, domain->AddType(BString(L"DECoverage").get()));
    ASSERT_EQ(S_OK, domain->AddType(BString(L"DEWorkspace").get()));
    ASSERT_EQ(S_OK, domain->AddType(BString(L"decoverage").get()));
    LONG count = 0;
    ASSERT_EQ(S_OK, domain->get_TypeCount(&count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(S_OK, persist->IsDirty());
    BString name;
    ASSERT_EQ(S_OK, domain->get_TypeName(1, name.put()));
    EXPECT_EQ(L"DEWorkspace", name.str());
    EXPECT_EQ(E_INVALIDARG, domain->get_TypeName(2, name.put()));
    EXPECT_EQ(E_INVALIDARG, domain->get_TypeName(-1, name.put()));
    ASSERT_EQ(S_OK, domain->RemoveType(BString(L"DEWORKSPACE").get()));
    ASSERT_EQ(S_OK, domain->get_TypeCount(&count));
    EXPECT_EQ(1, count);
}

// An empty list accepts a data element of whatever type but still refuses a plain value. Once the
// list has an entry, 793 reports a data element whose type is not on it, and 794 reports a value
// that is no data element, null included.
TEST(DataElementDomainTest, ChecksTheElementsTypeText)
{
    auto domain = New<kavo::DataElementDomain, IDataElementDomain>();
    const auto coverage = ElementOfType(L"DECoverage");
    const auto table = ElementOfType(L"DETable");
    const auto plain = PlainValue();
    EXPECT_EQ(0, CodeOf(domain.get(), table.get(), S_OK));
    EXPECT_EQ(794, CodeOf(domain.get(), plain.get(), S_FALSE));
    ASSERT_EQ(S_OK, domain->AddType(BString(L"decoverage").get()));
    EXPECT_EQ(0, CodeOf(domain.get(), coverage.get(), S_OK));
    EXPECT_EQ(793, CodeOf(domain.get(), table.get(), S_FALSE));
    EXPECT_EQ(794, CodeOf(domain.get(), nullptr, S_FALSE));
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(domain.get())->CheckValue(coverage.get(), nullptr));
}

class DataElementDomainFormsTest : public ::testing::Test {
protected:
    // Fills the list through AddType, so it holds no repeats, and a domain made with types is
    // already marked as changed.
    static ComPtr<IDataElementDomain> Domain(const Texts& types = {})
    {
        auto domain = New<kavo::DataElementDomain, IDataElementDomain>();
        for (const std::wstring& type : types)
            EXPECT_EQ(S_OK, domain->AddType(BString(type).get()));
        return domain;
    }
    // Reads the list by index, so order, spelling and repeats show as they are stored.
    static Texts TypesOf(IDataElementDomain* domain)
    {
        LONG count = 0;
        EXPECT_EQ(S_OK, domain->get_TypeCount(&count));
        Texts texts;
        for (LONG i = 0; i < count; ++i) {
            BString text;
            EXPECT_EQ(S_OK, domain->get_TypeName(i, text.put()));
            texts.push_back(text.str());
        }
        return texts;
    }
    // A domain holding the texts as a stream gives them, repeats and all.
    static ComPtr<IDataElementDomain> Loaded(const Texts& types)
    {
        // The layout is a two-byte version, a four-byte count, then for each text a four-byte
        // length and two bytes per character, low byte first. One text A gives 1 0, 1 0 0 0, 1 0 0
        // 0, 65 0. Just the low bytes are filled in, so counts, lengths and characters must stay
        // below 256.
        Bytes bytes = {1, 0, static_cast<unsigned char>(types.size()), 0, 0, 0};
        for (const std::wstring& type : types) {
            bytes.insert(bytes.end(), {static_cast<unsigned char>(type.size()), 0, 0, 0});
            for (const wchar_t c : type)
                bytes.insert(bytes.end(), {static_cast<unsigned char>(c), 0});
        }
        // Starts with an entry of its own, so a load that added to the list instead of replacing
        // it would show.
        auto domain = Domain({L"Old"});
        EXPECT_EQ(S_OK, LoadFrom(domain.get(), bytes));
        return domain;
    }

    // GoogleTest makes a new fixture object for each test, so these last for one test. They are
    // set up in the order of their declaration and undone in reverse.
    ScopedValueClasses values_;
    ScopedUtilitiesDoubles utilities_;
    ScopedDomainClasses domains_;
};

TEST_F(DataElementDomainFormsTest, CopiesEqualTheirSourceAndEqualityHoldsBothWays)
{
    // Assign puts the source's list in place of the target's.
    auto target = Domain({L"DETable", L"DEFile"});
    auto source = Loaded({L"DEFeatureClass", L"DEFeatureClass"});
    ASSERT_EQ((Texts{L"DEFeatureClass", L"DEFeatureClass"}), TypesOf(source.get()));
    // The returned bytes are not needed. Domain has already marked the target as changed, so the
    // save comes before Assign, and the changed state is read after it.
    SavedBytes(target.get());
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    EXPECT_EQ((Texts{L"DEFeatureClass", L"DEFeatureClass"}), TypesOf(target.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(target.get())->IsDirty());
    EXPECT_TRUE(Equal(target.get(), source.get()));
    EXPECT_TRUE(Equal(source.get(), target.get()));

    ComPtr<IClone> clone;
    ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->Clone(clone.put()));
    EXPECT_TRUE(Equal(clone.get(), source.get()));
    // Equal and identical are different questions: the clone has the same list but is another
    // object.
    VARIANT_BOOL identical = VARIANT_TRUE;
    ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->IsIdentical(clone.get(), &identical));
    EXPECT_EQ(VARIANT_FALSE, identical);

    // Order and case do not count, so A, B equals b, a. The last case needs a comparison in both
    // directions: both texts of A, A are found in A, B and the counts agree, but B is missing the
    // other way round.
    const struct {
        Texts a, b;
        bool equal;
    } cases[] = {
        {{L"A", L"B"}, {L"b", L"a"}, true},
        {{}, {}, true},
        {{L"A"}, {L"A", L"B"}, false},
        {{L"A", L"A"}, {L"A", L"B"}, false},
    };
    for (const auto& c : cases) {
        const auto a = Loaded(c.a);
        const auto b = Loaded(c.b);
        EXPECT_EQ(c.equal, Equal(a.get(), b.get())) << c.a.size() << " " << c.b.size();
        EXPECT_EQ(c.equal, Equal(b.get(), a.get()));
    }

    // A GPString can be cloned too but is of another class. Assign refuses it as an argument,
    // while the comparison just answers no.
    ComPtr<IClone> text;
    ASSERT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, text));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(target.get())->Assign(text.get()));
    EXPECT_FALSE(Equal(target.get(), text.get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(target.get())->Assign(nullptr));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(target.get())->IsEqual(nullptr, &identical));
}

// A load either replaces the whole list or leaves the old one untouched. Each case therefore
// starts with the entry Old, which must still be there after a failure.
TEST_F(DataElementDomainFormsTest, StreamFormKeepsItsListWhole)
{
    EXPECT_EQ((Bytes{1, 0, 0, 0, 0, 0}), SavedBytes(Domain().get()));
    const Bytes stored = SavedBytes(Domain({L"DETable", L"DEFile"}).get());

    // The damaged forms are made from a good one by changing or cutting bytes. Two bytes of 0xFF
    // read as version -1, which is accepted, while version 2 is not. Cutting two bytes removes the
    // last character of DEFile. The huge count announces 2147483647 texts with none behind it.
    const struct {
        const char* what;
        Bytes bytes;
        HRESULT expected;
        Texts after;
    } cases[] = {
        {"whole", stored, S_OK, {L"DETable", L"DEFile"}},
        {"version -1", [&] { Bytes b = stored; b[0] = b[1] = 0xFF; return b; }(), S_OK, {L"DETable", L"DEFile"}},
        {"version 2", [&] { Bytes b = stored; b[0] = 2; return b; }(), E_FAIL, {L"Old"}},
        {"no count", Bytes{1, 0, 2, 0}, E_FAIL, {L"Old"}},
        {"cut text", Bytes(stored.begin(), stored.end() - 2), E_FAIL, {L"Old"}},
        {"huge count", Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0x7F}, E_FAIL, {L"Old"}},
        {"empty", Bytes{1, 0, 0, 0, 0, 0}, S_OK, {}},
    };
    for (const auto& c : cases) {
        auto domain = Domain({L"Old"});
        EXPECT_EQ(c.expected, LoadFrom(domain.get(), c.bytes)) << c.what;
        EXPECT_EQ(c.after, TypesOf(domain.get())) << c.what;
        // A successful load leaves the domain clean. After a failed one it is still marked as
        // changed, as AddType left it.
        EXPECT_EQ(c.expected == S_OK ? S_FALSE : S_OK, QueryAs<IPersistStream>(domain.get())->IsDirty()) << c.what;
    }
    // The stream keeps texts that differ just in case as two entries, where AddType would have
    // kept one.
    EXPECT_EQ((Texts{L"DETable", L"detable"}), TypesOf(Loaded({L"DETable", L"detable"}).get()));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(Domain().get())->Load(nullptr));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(Domain().get())->Save(nullptr, TRUE));
}

// An empty list writes no TypeArray at all, and reading that form back must clear the list. Two
// spellings of one type come back from XML as one entry, with the first spelling kept. Unlike a
// stream load, reading XML leaves the domain marked as changed.
TEST_F(DataElementDomainFormsTest, XmlFormFoldsTextsEqualWithoutRegardToCase)
{
    const std::wstring empty = XmlOf(Domain().get(), L"Domain");
    EXPECT_NE(std::wstring::npos, empty.find(L"DataElementDomain"));
    EXPECT_EQ(std::wstring::npos, empty.find(L"TypeArray"));

    const std::wstring xml = XmlOf(Loaded({L"DETable", L"detable"}).get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"<TypeArray"));
    EXPECT_NE(std::wstring::npos, xml.find(L"ArrayOfString"));
    auto read = Domain({L"Old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ((Texts{L"DETable"}), TypesOf(read.get()));
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(read.get())->IsDirty());

    ASSERT_EQ(S_OK, XmlDeserializeInto(empty.c_str(), read.get()));
    EXPECT_EQ(Texts{}, TypesOf(read.get()));
}

TEST_F(DataElementDomainFormsTest, ChildElementsOfTheListedTypes)
{
    ElementSpec spec;
    spec.faces = kDataElementFace;
    spec.type = L"DEWorkspace";
    spec.hasChildren = true;
    for (const wchar_t* type : {L"DETable", L"DEFeatureClass", L"detable"})
        spec.children.push_back(ElementOfType(type).query<IUnknown>());
    const auto container = MakeElement(spec);

    // The container holds DETable, DEFeatureClass and detable. DETABLE matches the first and the
    // last, which gives 2; an empty list takes all 3; a type that is not there gives 0.
    const struct {
        Texts types;
        LONG count;
    } cases[] = {{{L"DETABLE"}, 2}, {{}, 3}, {{L"DERasterDataset"}, 0}};
    for (const auto& c : cases) {
        ComPtr<IArray> listed;
        ASSERT_EQ(S_OK, Domain(c.types)->GetChildElements(container.get(), listed.put()));
        LONG count = 0;
        // A null array counts as 0 here, so a result without matches may be null or empty.
        if (listed) {
            EXPECT_EQ(S_OK, listed->get_Count(&count));
        }
        EXPECT_EQ(c.count, count);
    }
    ComPtr<IArray> listed;
    // An element without children is no failure: the call succeeds and leaves the array null. A
    // value that is no data element fails with E_FAIL instead.
    EXPECT_EQ(S_OK, Domain()->GetChildElements(ElementOfType(L"DETable").get(), listed.put()));
    EXPECT_FALSE(listed);
    EXPECT_EQ(E_FAIL, Domain()->GetChildElements(PlainValue().get(), listed.put()));
    EXPECT_EQ(E_POINTER, Domain()->GetChildElements(nullptr, listed.put()));
    EXPECT_EQ(E_POINTER, Domain()->GetChildElements(container.get(), nullptr));
}

// Does the same with an element filled from real data. The sample GeoPackage holds two feature
// classes and one table, so asking for DETable must leave notes alone in the array.
TEST_F(DataElementDomainFormsTest, ChildElementsOfAGeoPackage)
{
    const auto workspace = ElementOfPath(Samples().geoPackage);
    ASSERT_TRUE(workspace);
    ComPtr<IArray> tables;
    ASSERT_EQ(S_OK, Domain({L"DETable"})->GetChildElements(workspace.get(), tables.put()));
    ASSERT_TRUE(tables);
    LONG count = 0;
    ASSERT_EQ(S_OK, tables->get_Count(&count));
    ASSERT_EQ(1, count);
    ComPtr<IUnknown> table;
    ASSERT_EQ(S_OK, tables->get_Element(0, table.put()));
    BString name;
    ASSERT_EQ(S_OK, QueryAs<IDataElement>(table.get())->get_Name(name.put()));
    EXPECT_EQ(L"notes", name.str());
}

} // namespace
