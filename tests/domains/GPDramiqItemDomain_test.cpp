/*
 * Tests a domain object that decides which table items are acceptable, and a choice list that
 * turns the accepted items into named codes. A plain struct describes the domain's whole state;
 * the fixture writes it through the setters and reads it back through the getters, so tests
 * compare complete states rather than single properties. The domain is exercised through checking,
 * listing, streaming, XML and copying. The choice list tests build on the same fixture, passing a
 * table or coverage in a dependency array, optionally with a domain that narrows the result.
 * Expected error codes, byte layouts and defaults are pinned as literal values.
 */
#include "domains/GPDramiqItemDomain.h"

#include "elemfound/XmlSerialize.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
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

#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using teststreams::Bytes;

// The complete state of a domain, with the defaults that a domain reports after reading XML in
// which the optional members are absent. Tests fill it by position, so member order matters: {{4},
// true, true} means type 4, filterIndex on, indexType on. Swapping two bool members would still
// compile but change what many cases test.
struct Filter {
    std::vector<LONG> types;
    bool filterIndex = false;
    bool indexType = false;
    bool showRedefined = true;
    bool showPseudo = true;
    LONG coverageType = 1;
};

// VARIANT_TRUE is -1, not 1, which is why a set flag appears as the bytes FF FF in the stream
// test.
VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Shared helpers for both groups of tests. They are static and take the domain as an argument, so
// one test can work with several domains at once. The scoped members are constructed before the
// test body runs and destroyed after it.
class DramiqItemDomainTest : public ::testing::Test {
protected:
    // Sets every property explicitly, including those equal to the defaults, so the result doesn't
    // depend on what a new object starts with. Types are added in list order, which the stream
    // test relies on. EXPECT is used because the ASSERT macros need a function returning void.
    static ComPtr<IGPDramiqItemDomain> NewDomain(const Filter& filter = {})
    {
        auto domain = New<kavo::GPDramiqItemDomain, IGPDramiqItemDomain>();
        for (const LONG type : filter.types)
            EXPECT_EQ(S_OK, domain->AddItemType(type));
        EXPECT_EQ(S_OK, domain->SetFilterIndex(Flag(filter.filterIndex), Flag(filter.indexType)));
        EXPECT_EQ(S_OK, domain->put_ShowRedefined(Flag(filter.showRedefined)));
        EXPECT_EQ(S_OK, domain->put_ShowPseudo(Flag(filter.showPseudo)));
        EXPECT_EQ(S_OK, domain->put_CoverageFeatureClassType(filter.coverageType));
        return domain;
    }
    // Reads the state back through the public getters only. The types keep the order of their
    // index, so comparing two results also compares order.
    static Filter FilterOf(IGPDramiqItemDomain* domain)
    {
        Filter filter;
        LONG count = 0;
        EXPECT_EQ(S_OK, domain->get_ItemTypeCount(&count));
        for (LONG i = 0; i < count; ++i) {
            LONG type = 0;
            EXPECT_EQ(S_OK, domain->get_ItemType(i, &type));
            filter.types.push_back(type);
        }
        VARIANT_BOOL flags[4] = {};
        EXPECT_EQ(S_OK, domain->get_FilterIndex(&flags[0]));
        EXPECT_EQ(S_OK, domain->get_FilterIndexType(&flags[1]));
        EXPECT_EQ(S_OK, domain->get_ShowRedefined(&flags[2]));
        EXPECT_EQ(S_OK, domain->get_ShowPseudo(&flags[3]));
        EXPECT_EQ(S_OK, domain->get_CoverageFeatureClassType(&filter.coverageType));
        // Any nonzero VARIANT_BOOL counts as true here, so this comparison doesn't check that a
        // getter returns exactly VARIANT_TRUE.
        filter.filterIndex = flags[0] != 0;
        filter.indexType = flags[1] != 0;
        filter.showRedefined = flags[2] != 0;
        filter.showPseudo = flags[3] != 0;
        return filter;
    }
    // Compares member by member, so a failure names the property that differs. A member added to
    // the struct needs a line here and in both helpers above, or it goes untested.
    static void ExpectFilter(const Filter& expected, IGPDramiqItemDomain* domain)
    {
        const Filter actual = FilterOf(domain);
        EXPECT_EQ(expected.types, actual.types);
        EXPECT_EQ(expected.filterIndex, actual.filterIndex);
        EXPECT_EQ(expected.indexType, actual.indexType);
        EXPECT_EQ(expected.showRedefined, actual.showRedefined);
        EXPECT_EQ(expected.showPseudo, actual.showPseudo);
        EXPECT_EQ(expected.coverageType, actual.coverageType);
    }
    // Returns the check's HRESULT and passes the message's error code out through the last
    // parameter.
    static HRESULT Check(IUnknown* domain, IGPValue* value, LONG& code)
    {
        ComPtr<IGPMessage> message;
        const HRESULT hr = QueryAs<IGPDomain>(domain)->CheckValue(value, message.put());
        // -1 stands for "no message", which keeps that apart from code 0, the code an accepted
        // item's message carries.
        code = -1;
        if (message) {
            EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
        }
        return hr;
    }
    // A null array gives an empty list, so a caller that must tell null from empty has to test the
    // pointer itself.
    static std::vector<std::wstring> NamesOf(IArray* items)
    {
        std::vector<std::wstring> names;
        if (!items)
            return names;
        LONG count = 0;
        EXPECT_EQ(S_OK, items->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> item;
            EXPECT_EQ(S_OK, items->get_Element(i, item.put()));
            names.push_back(TextOf(item.get()));
        }
        return names;
    }

    ScopedDomainClasses domains_;
    ScopedUtilitiesDoubles utilities_;
};

TEST_F(DramiqItemDomainTest, ItemsPassTheFilter)
{
    const auto character = InfoItem(L"NAME", 2);
    const auto number = InfoItem(L"AREA", 4);
    const auto indexed = InfoItem(L"ID", 2, true);
    const auto redefined = InfoItem(L"PART", 2, false, true);
    const auto pseudo = InfoItem(L"$ID", 2, false, false, true);
    const auto field = FeatureClassElement(1);
    // An empty type list accepts any type. With filterIndex off, indexType has no effect; with it
    // on, an item passes when its indexed state equals indexType, so {true, false} refuses the
    // indexed ID but accepts NAME. Code 797 marks a value that is not an item, or null; 796 marks
    // an item the filter turns down.
    const struct {
        Filter filter;
        IGPValue* value;
        HRESULT expected;
        LONG code;
    } cases[] = {
        {{}, character.get(), S_OK, 0},
        {{}, pseudo.get(), S_OK, 0},
        {{}, field.get(), S_FALSE, 797},
        {{}, nullptr, S_FALSE, 797},
        {{{4}}, character.get(), S_FALSE, 796},
        {{{4}}, number.get(), S_OK, 0},
        {{{}, true, true}, indexed.get(), S_OK, 0},
        {{{}, true, true}, character.get(), S_FALSE, 796},
        {{{}, true, false}, indexed.get(), S_FALSE, 796},
        {{{}, true, false}, character.get(), S_OK, 0},
        {{{}, false, false, false}, redefined.get(), S_FALSE, 796},
        {{{}, false, false, true, false}, pseudo.get(), S_FALSE, 796},
        {{{}, false, false, true, false}, redefined.get(), S_OK, 0},
    };
    for (const auto& c : cases) {
        LONG code = -1;
        // The temporary domain lives until the end of this full statement, so the raw pointer
        // stays valid throughout the check.
        EXPECT_EQ(c.expected, Check(NewDomain(c.filter).get(), c.value, code)) << c.code;
        EXPECT_EQ(c.code, code);
    }
    // The missing out pointer is an error even though this item would pass.
    EXPECT_EQ(E_POINTER, QueryAs<IGPDomain>(NewDomain().get())->CheckValue(character.get(), nullptr));
}

TEST_F(DramiqItemDomainTest, EverySetterMarksTheDomainChanged)
{
    const auto domain = NewDomain();
    auto persist = QueryAs<IPersistStream>(domain.get());
    // The repeated AddItemType(2) and the removal of 9, which was never added, leave the list as
    // it was, yet both must still return S_OK and mark the domain dirty.
    const std::vector<std::function<HRESULT()>> setters = {
        [&] { return domain->put_ShowPseudo(VARIANT_FALSE); },
        [&] { return domain->put_ShowRedefined(VARIANT_FALSE); },
        [&] { return domain->SetFilterIndex(VARIANT_TRUE, VARIANT_FALSE); },
        [&] { return domain->put_CoverageFeatureClassType(3); },
        [&] { return domain->AddItemType(2); },
        [&] { return domain->AddItemType(2); },
        [&] { return domain->RemoveItemType(9); },
    };
    for (const auto& set : setters) {
        // Saving is done for its side effect: it clears the dirty flag, so the S_OK below can come
        // only from the setter under test.
        SavedBytes(domain.get());
        ASSERT_EQ(S_FALSE, persist->IsDirty());
        ASSERT_EQ(S_OK, set());
        EXPECT_EQ(S_OK, persist->IsDirty());
    }
    // Adding 2 twice stored it once, leaving index 0 as the only valid one; 1 and -1 probe just
    // past either end.
    EXPECT_EQ((std::vector<LONG>{2}), FilterOf(domain.get()).types);
    LONG type = 0;
    EXPECT_EQ(E_INVALIDARG, domain->get_ItemType(1, &type));
    EXPECT_EQ(E_INVALIDARG, domain->get_ItemType(-1, &type));
    EXPECT_EQ(E_POINTER, domain->get_ShowPseudo(nullptr));
}

TEST_F(DramiqItemDomainTest, GetItemsListsTheTableOfTheValue)
{
    const auto table = InfoTable({InfoItem(L"AREA", 4), InfoItem(L"NAME", 2), InfoItem(L"PERIMETER", 4)});
    const auto domain = NewDomain({{4}});
    ComPtr<IArray> items;
    ASSERT_EQ(S_OK, domain->GetItems(table.get(), items.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"AREA", L"PERIMETER"}), NamesOf(items.get()));

    // A coverage gives the table of its feature class of the domain's type.
    const auto coverage = Coverage({CoverageFeatureClass(2, 2, {InfoItem(L"LENGTH", 4)}),
                                    CoverageFeatureClass(1, 2, {InfoItem(L"X", 4), InfoItem(L"Y", 3)})});
    // The domain still has coverage type 1, so the second feature class is chosen although it
    // comes later in the coverage. Y has type 3 and fails the type filter, leaving X.
    ASSERT_EQ(S_OK, domain->GetItems(coverage.get(), items.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"X"}), NamesOf(items.get()));
    ASSERT_EQ(S_OK, domain->put_CoverageFeatureClassType(2));
    ASSERT_EQ(S_OK, domain->GetItems(coverage.get(), items.put()));
    EXPECT_EQ((std::vector<std::wstring>{L"LENGTH"}), NamesOf(items.get()));
    // No feature class has type 5. That is not an error: the call succeeds and the pointer ends up
    // null, without the list from the previous call.
    ASSERT_EQ(S_OK, domain->put_CoverageFeatureClassType(5));
    ASSERT_EQ(S_OK, domain->GetItems(coverage.get(), items.put()));
    EXPECT_FALSE(items);

    EXPECT_EQ(E_POINTER, domain->GetItems(nullptr, items.put()));
    EXPECT_EQ(E_POINTER, domain->GetItems(table.get(), nullptr));
}

TEST_F(DramiqItemDomainTest, StreamFormAndItsVersions)
{
    const Filter filter{{4, 2}, true, false, false, true, 3};
    const auto domain = NewDomain(filter);
    const Bytes saved = SavedBytes(domain.get());
    // Little-endian layout: a 2-byte version 1, a 4-byte count of 2, the types 4 and 2, the
    // coverage type 3, then four 2-byte flags in the order filterIndex, indexType, showRedefined,
    // showPseudo. That makes 26 bytes for two types.
    EXPECT_EQ((Bytes{1, 0, 2, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}), saved);
    // Starts with type 1 so that the comparison fails if loading appends to the old list instead
    // of replacing it.
    const auto loaded = NewDomain({{1}});
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), saved));
    ExpectFilter(filter, loaded.get());
    EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(loaded.get())->IsDirty());

    // A type the stream repeats is read once, so equality holds both ways.
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), Bytes{1, 0, 2, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                                 0xFF, 0xFF, 0xFF, 0xFF}));
    const auto four = NewDomain({{4}});
    EXPECT_TRUE(Equal(loaded.get(), four.get()));
    EXPECT_TRUE(Equal(four.get(), loaded.get()));

    // The first stream has version 2, which is refused. The second has a known version, no types
    // and coverage type 1, but ends before the flags.
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), Bytes{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), Bytes{1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(loaded.get())->Save(nullptr, TRUE));
}

TEST_F(DramiqItemDomainTest, XmlLeavesDefaultsOutAndReadsFromThem)
{
    const std::wstring defaults = XmlOf(NewDomain().get(), L"Domain");
    // The coverage type is written even when it has its default, 1, which appears as Point; the
    // other members are left out at their defaults.
    EXPECT_NE(std::wstring::npos, defaults.find(L"<CoverageFeatureClassType>Point</CoverageFeatureClassType>"));
    for (const wchar_t* absent : {L"TypeArray", L"FilterIndex", L"ShowRedefined", L"ShowPseudo"})
        EXPECT_EQ(std::wstring::npos, defaults.find(absent)) << absent;

    const std::wstring xml = XmlOf(NewDomain({{3}, false, false, false}).get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"<ShowRedefined>false</ShowRedefined>"));
    const auto fresh = NewDomain();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fresh.get()));
    ExpectFilter({{3}, false, false, false, true, 1}, fresh.get());

    // Read into a used domain, an absent member means its default.
    const auto used = NewDomain({{2, 4}, true, true, false, false, 2});
    ASSERT_EQ(S_OK, XmlDeserializeInto(defaults.c_str(), used.get()));
    ExpectFilter({}, used.get());

    // A type the converter cannot name is left out; so is a name it cannot
    // read.
    const std::wstring unknown = XmlOf(NewDomain({{99, 6}}).get(), L"Domain");
    ASSERT_EQ(S_OK, XmlDeserializeInto(unknown.c_str(), used.get()));
    EXPECT_EQ((std::vector<LONG>{6}), FilterOf(used.get()).types);
}

TEST_F(DramiqItemDomainTest, CopiesReplaceAndCompareTheWholeState)
{
    const Filter filter{{4}, true, true, true, false, 2};
    const auto source = NewDomain(filter);
    // The target's types 1 and 2 must be gone after the copy; a merge would leave {1, 2, 4}.
    const auto target = NewDomain({{1, 2}});
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    ExpectFilter(filter, target.get());
    EXPECT_TRUE(Equal(target.get(), source.get()));

    const auto plain = NewDomain();
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(plain.get()).get()));
    EXPECT_TRUE(Equal(target.get(), plain.get()));
    // Assigning an object to itself must keep its state. An implementation that cleared its type
    // list before copying from the source would lose type 4 here.
    ASSERT_EQ(S_OK, QueryAs<IClone>(source.get())->Assign(QueryAs<IClone>(source.get()).get()));
    ExpectFilter(filter, source.get());

    // Differs from the source in one flag only, so equality has to look beyond the type list.
    Filter other = filter;
    other.showPseudo = true;
    EXPECT_FALSE(Equal(source.get(), NewDomain(other).get()));
    auto choices = New<kavo::GPDramiqItemChoiceList, IClone>();
    EXPECT_FALSE(Equal(source.get(), choices.get()));
    // Assign refuses an object of a different class with E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(target.get())->Assign(choices.get()));
}

// Adds a choice list to the domain fixture. The base part is constructed first and destroyed last,
// so its scoped members surround the lifetime of the list.
class ChoiceListTest : public DramiqItemDomainTest {
protected:
    // Builds the array that GetChoices takes as its first argument. An empty list gives an empty
    // array, which is a different input from a null one.
    static ComPtr<IArray> Dependencies(std::initializer_list<IUnknown*> values)
    {
        ComPtr<IArray> array;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, array));
        for (IUnknown* value : values)
            EXPECT_EQ(S_OK, array->Add(value));
        return array;
    }
    static std::vector<std::wstring> CodeNames(IGPCodedValueDomain* codes)
    {
        std::vector<std::wstring> names;
        LONG count = 0;
        EXPECT_EQ(S_OK, codes->get_CodeCount(&count));
        for (LONG i = 0; i < count; ++i) {
            BString name;
            EXPECT_EQ(S_OK, codes->get_Name(i, name.put()));
            names.push_back(name.str());
        }
        return names;
    }

    ComPtr<IGPChoiceList> list_ = New<kavo::GPDramiqItemChoiceList, IGPChoiceList>();
};

TEST_F(ChoiceListTest, OffersTheItemsTheDomainAccepts)
{
    const auto table = InfoTable({InfoItem(L"AREA", 4), InfoItem(L"NAME", 2), InfoItem(L"PERIMETER", 4)});
    const auto dependencies = Dependencies({table.get()});
    ComPtr<IGPCodedValueDomain> codes;
    // With no domain passed, nothing is filtered by type and all three items are offered in table
    // order.
    ASSERT_EQ(S_OK, list_->GetChoices(dependencies.get(), nullptr, codes.put()));
    ASSERT_TRUE(codes);
    EXPECT_EQ((std::vector<std::wstring>{L"AREA", L"NAME", L"PERIMETER"}), CodeNames(codes.get()));

    const auto numbers = NewDomain({{4}});
    ASSERT_EQ(S_OK, list_->GetChoices(dependencies.get(), QueryAs<IGPDomain>(numbers.get()).get(), codes.put()));
    ASSERT_TRUE(codes);
    EXPECT_EQ((std::vector<std::wstring>{L"AREA", L"PERIMETER"}), CodeNames(codes.get()));
    ComPtr<IGPValue> first;
    ASSERT_EQ(S_OK, codes->get_Value(0, first.put()));
    EXPECT_EQ(L"AREA", TextOf(first.get()));

    // A coverage gives the table of its feature class of the domain's type.
    const auto coverage = Coverage({CoverageFeatureClass(1, 2, {InfoItem(L"X", 4)}),
                                    CoverageFeatureClass(3, 2, {InfoItem(L"Y", 4)})});
    ASSERT_EQ(S_OK, numbers->put_CoverageFeatureClassType(3));
    ASSERT_EQ(S_OK, list_->GetChoices(Dependencies({coverage.get()}).get(), QueryAs<IGPDomain>(numbers.get()).get(),
                                      codes.put()));
    ASSERT_TRUE(codes);
    EXPECT_EQ((std::vector<std::wstring>{L"Y"}), CodeNames(codes.get()));
    // None passes, or no table: no list.
    ASSERT_EQ(S_OK, list_->GetChoices(Dependencies({coverage.get()}).get(), nullptr, codes.put()));
    ASSERT_TRUE(codes);
    EXPECT_EQ((std::vector<std::wstring>{L"X"}), CodeNames(codes.get()));
    // A value that has no table still gives S_OK; the null result alone tells the caller that
    // there are no choices.
    ASSERT_EQ(S_OK, list_->GetChoices(Dependencies({PlainValue().get()}).get(), nullptr, codes.put()));
    EXPECT_FALSE(codes);
}

TEST_F(ChoiceListTest, WithoutDependenciesOrObjectsItAnswersWithoutChoices)
{
    ComPtr<IGPCodedValueDomain> codes;
    EXPECT_EQ(S_FALSE, list_->GetChoices(nullptr, nullptr, codes.put()));
    EXPECT_EQ(S_FALSE, list_->GetChoices(Dependencies({}).get(), nullptr, codes.put()));
    // The null out pointer is reported as E_POINTER although the missing dependencies alone would
    // give S_FALSE.
    EXPECT_EQ(E_POINTER, list_->GetChoices(nullptr, nullptr, nullptr));
    const auto table = InfoTable({InfoItem(L"AREA", 4)});
    const auto dependencies = Dependencies({table.get()});

    // Unpacking that succeeds but yields no value counts as having no choices, whereas a failure,
    // as in the next handler, is returned to the caller unchanged.
    ScopedUtilitiesDoubles::OnUnpackGPValue([](IUnknown*, IGPValue** value) {
        *value = nullptr;
        return S_OK;
    });
    EXPECT_EQ(S_FALSE, list_->GetChoices(dependencies.get(), nullptr, codes.put()));
    ScopedUtilitiesDoubles::OnUnpackGPValue([](IUnknown*, IGPValue**) { return E_ACCESSDENIED; });
    EXPECT_EQ(E_ACCESSDENIED, list_->GetChoices(dependencies.get(), nullptr, codes.put()));
    // Removes the failing handler, so that the errors below come from the refused classes instead.
    ScopedUtilitiesDoubles::OnUnpackGPValue(nullptr);
    {
        // Each refusal sits in its own block, so the first one has ended before the second begins
        // and the two failures are tested separately.
        ScopedClass refused(CLSID_GPUtilities, ScopedClass::Refusing());
        EXPECT_EQ(E_OUTOFMEMORY, list_->GetChoices(dependencies.get(), nullptr, codes.put()));
    }
    {
        ScopedClass refused(CLSID_GPCodedValueDomain, ScopedClass::Refusing());
        EXPECT_EQ(E_OUTOFMEMORY, list_->GetChoices(dependencies.get(), nullptr, codes.put()));
    }
    EXPECT_FALSE(codes);
}

// A domain whose check fails or hands out no message.
class SilentDomain final : public kavo::Unknown, public IGPDomain {
    KAVO_INTERFACES(SilentDomain, IGPDomain)

public:
    explicit SilentDomain(HRESULT answer) : Unknown(nullptr), answer_(answer) {}
    HRESULT CheckValue(IGPValue*, IGPMessage** message) override
    {
        *message = nullptr;
        // With S_OK and no message, the HRESULT alone would suggest acceptance, so a caller must
        // look at the message as well.
        return answer_;
    }

private:
    // A private destructor rules out stack instances and outside deletes, leaving the reference
    // count to end the object's life.
    ~SilentDomain() override = default;
    HRESULT answer_;
};

TEST_F(ChoiceListTest, AnItemWhoseCheckFailsOrGivesNoMessageIsNotOffered)
{
    // The table's own pointer is released at the end of this statement, so the loop depends on the
    // array holding a reference to it.
    const auto dependencies = Dependencies({InfoTable({InfoItem(L"AREA", 4)}).get()});
    for (const HRESULT answer : {E_FAIL, S_OK}) {
        // Takes over the reference that the new object starts with, without adding another.
        auto domain = ComPtr<SilentDomain>::attach(new SilentDomain(answer));
        ComPtr<IGPCodedValueDomain> codes;
        // A failing check only drops its item: E_FAIL does not reach the caller, and with no item
        // left the result is null.
        EXPECT_EQ(S_OK, list_->GetChoices(dependencies.get(), domain.get(), codes.put()));
        EXPECT_FALSE(codes);
    }
}

TEST_F(ChoiceListTest, ChoiceListsAreAlwaysEqualAndPersistOnlyAVersion)
{
    auto clone = QueryAs<IClone>(list_.get());
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, clone->Clone(copy.put()));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(IsSameObject(copy.get(), list_.get()));
    EXPECT_TRUE(Equal(copy.get(), list_.get()));
    // The choice list reports itself equal even to a domain, while a domain compared with a choice
    // list gives false, so the order of the arguments matters.
    EXPECT_TRUE(Equal(list_.get(), NewDomain().get()));
    // Starts as true so that the check below fails if IsIdentical leaves it unwritten.
    VARIANT_BOOL identical = VARIANT_TRUE;
    ASSERT_EQ(S_OK, clone->IsIdentical(copy.get(), &identical));
    EXPECT_FALSE(identical);
    EXPECT_EQ(E_POINTER, clone->Assign(nullptr));

    // The whole stream is the 2-byte version 1, as the list has no state to save; version 2 is
    // refused.
    EXPECT_EQ((Bytes{1, 0}), SavedBytes(list_.get()));
    EXPECT_EQ(E_FAIL, LoadFrom(list_.get(), Bytes{2, 0}));
    EXPECT_EQ(S_OK, LoadFrom(list_.get(), Bytes{1, 0}));
    const std::wstring xml = XmlOf(list_.get(), L"Choices");
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:GPDramiqItemChoiceList"));
    EXPECT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), list_.get()));
    CLSID clsid{};
    ASSERT_EQ(S_OK, QueryAs<IPersistStream>(list_.get())->GetClassID(&clsid));
    EXPECT_EQ(CLSID_GPDramiqItemChoiceList, clsid);
}

} // namespace
