/*
 * Tests a domain that holds other domains: how it checks values, edits its member list, gathers
 * browse filters, compares, copies, and saves to a stream or XML. Small builders make composites
 * from numeric, coded-value and range members, with a null pointer standing for an empty entry. A
 * hand-made double fills in where a test needs a chosen message type, chosen filters or a member
 * that cannot be cloned. The order of members matters throughout, since it decides who is asked
 * first, the order of messages and filters, and what an index refers to.
 */
#include "domains/GPCompositeDomain.h"

#include "DomainChecks.h"

#include "domains/GPCodedValueDomain.h"
#include "domains/GPNumericDomain.h"
#include "domains/GPRangeDomain.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/Variant.h"
#include "platform/TestStreams.h"
#include "support/DomainClasses.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kavo::testing;
using kavo::GPCompositeDomain;
using teststreams::Bytes;

// A domain that cannot be copied or stored: it hands out a message of the
// type it is given, and offers the browse filters it is given.
class DomainDouble final : public kavo::Unknown, public IGPDomain, public kavo::SaveFiltersAsOpen {
    KAVO_INTERFACES(DomainDouble, IGPDomain, IGxFilterInfo)

public:
    explicit DomainDouble(LONG type, std::vector<std::wstring> filters = {})
        : Unknown(nullptr), type_(type), filters_(std::move(filters))
    {
    }
    static ComPtr<IGPDomain> Make(LONG type, std::vector<std::wstring> filters = {})
    {
        auto made = ComPtr<DomainDouble>::attach(new DomainDouble(type, std::move(filters)));
        return made.query<IGPDomain>();
    }

    // The value is never looked at, so the outcome depends on type_ alone and even a null value
    // passes. The call succeeds for a high type too: a rejection travels in the message, not in
    // the HRESULT.
    HRESULT CheckValue(IGPValue*, IGPMessage** message) override
    {
        ComPtr<IGPMessage> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, made));
        made->put_Type(type_);
        *message = made.detach();
        return S_OK;
    }
    HRESULT get_OpenGxObjectFilters(IArray** filters) override
    {
        *filters = nullptr;
        // With no filters the caller gets success and a null array, not an empty one.
        if (filters_.empty())
            return S_OK;
        kavo::BrowseFilterList list;
        RETURN_IF_FAILED(list.Start());
        for (const auto& filter : filters_)
            RETURN_IF_FAILED(list.AddText(filter));
        return list.HandOut(filters, false);
    }

private:
    // Being private, this rules out stack instances and outside deletes; the object goes away
    // through its reference count.
    ~DomainDouble() override = default;
    LONG type_;
    std::vector<std::wstring> filters_;
};

// Adds members in the order given, so list position equals index. A null member must be accepted
// as well. EXPECT is used because the fatal ASSERT macros cannot appear in a function that returns
// a value.
ComPtr<IGPCompositeDomain> Composite(std::initializer_list<ComPtr<IGPDomain>> members)
{
    auto composite = New<GPCompositeDomain, IGPCompositeDomain>();
    for (const auto& member : members)
        EXPECT_EQ(S_OK, composite->AddDomain(member.get()));
    return composite;
}

// A numeric domain from 0 to 100, both limits inclusive.
ComPtr<IGPDomain> Percent()
{
    auto numeric = New<kavo::GPNumericDomain, IGPNumericDomain>();
    // Only the inclusive flag is set for the low end; the limit of 0 is what the numeric domain
    // starts with.
    numeric->put_LowInclusive(VARIANT_TRUE);
    numeric->SetHighLimit(VARIANT_TRUE, 100);
    return numeric.query<IGPDomain>();
}

ComPtr<IGPDomain> Coded(const wchar_t* codes)
{
    auto coded = New<kavo::GPCodedValueDomain, IGPCodedValueDomain>();
    // One text serves as both lists. The BString temporaries live until the end of the full
    // expression, so the raw pointers stay valid during the call.
    EXPECT_EQ(S_OK, coded->SetCodesFromText(BString(codes).get(), BString(codes).get(), nullptr));
    return coded.query<IGPDomain>();
}

ComPtr<IGPDomain> Range(LONG min, LONG max)
{
    auto range = New<kavo::GPRangeDomain, IRangeDomain>();
    range->put_Min(Variant::FromI4(min).get());
    range->put_Max(Variant::FromI4(max).get());
    return range.query<IGPDomain>();
}

LONG Count(IGPCompositeDomain* composite)
{
    // Starts at -1 so that a call that sets nothing cannot pass for an empty list.
    LONG count = -1;
    EXPECT_EQ(S_OK, composite->get_DomainCount(&count));
    return count;
}

// A null result with S_OK means an empty entry; an index outside the list fails the expectation
// instead.
ComPtr<IGPDomain> MemberAt(IGPCompositeDomain* composite, LONG index)
{
    ComPtr<IGPDomain> member;
    EXPECT_EQ(S_OK, composite->get_Domain(index, member.put()));
    return member;
}

// IsDirty answers S_FALSE for a clean object, which is also a success code, so the result has to
// be compared with S_OK itself.
bool IsDirty(IUnknown* domain) { return QueryAs<IPersistStream>(domain)->IsDirty() == S_OK; }

// The scopes are members so that they span the whole test body. They are destroyed in reverse
// order, domains_ before values_.
class CompositeDomainTest : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedDomainClasses domains_;
};

// --- Checking values ------------------------------------------------------------

TEST_F(CompositeDomainTest, TheFirstAcceptingMemberAnswersAloneElseAllMembersAnswerInOrder)
{
    auto composite = Composite({Percent(), Coded(L"a,b")});

    const CheckOutcome byCode = CheckWith(composite.get(), StringValue(L"a").get());
    EXPECT_EQ(S_OK, byCode.hr);
    EXPECT_EQ(-1, ListCount(byCode.message.get())) << "the coded-value domain's own message";
    EXPECT_EQ(0, byCode.type);

    // 100 lies exactly on the inclusive high limit, so the first member accepts it. A ListCount of
    // -1 shows a single message and not a list.
    const CheckOutcome byNumber = CheckWith(composite.get(), DoubleValue(100).get());
    EXPECT_EQ(S_OK, byNumber.hr);
    EXPECT_EQ(-1, ListCount(byNumber.message.get()));

    // Neither member takes "z", so the result is a list of two: index 0 carries 891 from the
    // numeric domain and index 1 carries 800 from the coded-value domain. The differing codes are
    // what prove the order.
    const CheckOutcome neither = CheckWith(composite.get(), StringValue(L"z").get());
    EXPECT_EQ(S_OK, neither.hr);
    ASSERT_EQ(2, ListCount(neither.message.get()));
    auto list = QueryAs<IGPMessageList>(neither.message.get());
    ComPtr<IGPMessage> first;
    ComPtr<IGPMessage> second;
    ASSERT_EQ(S_OK, list->GetMessage(0, first.put()));
    ASSERT_EQ(S_OK, list->GetMessage(1, second.put()));
    LONG code = 0;
    first->get_ErrorCode(&code);
    EXPECT_EQ(891, code);
    second->get_ErrorCode(&code);
    EXPECT_EQ(800, code);
    EXPECT_EQ(100, neither.type);
}

TEST_F(CompositeDomainTest, EmptyListsEmptyEntriesWarningsAndFailingMembers)
{
    const CheckOutcome none = CheckWith(Composite({}).get(), DoubleValue(1).get());
    EXPECT_EQ(S_OK, none.hr);
    // With no members nobody accepts, so the answer is a list with zero messages rather than a
    // null message.
    EXPECT_EQ(0, ListCount(none.message.get()));

    // An empty entry stands in with a plain message, which reports no problem.
    const CheckOutcome empty = CheckWith(Composite({Percent(), nullptr}).get(), DoubleValue(-1).get());
    // -1 is below the numeric range, so the first member refuses and the empty entry after it
    // decides the result.
    EXPECT_EQ(S_OK, empty.hr);
    EXPECT_EQ(-1, ListCount(empty.message.get()));
    EXPECT_EQ(0, empty.type);

    // A warning is a problem: the list is handed out.
    const CheckOutcome warned = CheckWith(Composite({DomainDouble::Make(50)}).get(), DoubleValue(1).get());
    EXPECT_EQ(1, ListCount(warned.message.get()));
    EXPECT_EQ(50, warned.type);

    // A member's failure ends the check with nothing handed out.
    const CheckOutcome failed = CheckWith(Composite({DomainDouble::Make(100), Percent()}).get(), nullptr);
    // The double's type 100 is no acceptance, so the check moves on to the numeric member, which
    // fails on the null value. The message already gathered is dropped.
    EXPECT_EQ(E_POINTER, failed.hr);
    EXPECT_FALSE(failed.handedOut);
}

// --- The list and its changes ---------------------------------------------------------

TEST_F(CompositeDomainTest, ListOperationsCheckTheirIndexAndMarkTheChange)
{
    auto composite = Composite({Percent(), Range(1, 2)});
    ComPtr<IGPDomain> member;
    // Two entries make 0 and 1 valid, so these are the nearest indexes outside on either side.
    for (const LONG outside : {-1L, 2L}) {
        EXPECT_EQ(E_INVALIDARG, composite->get_Domain(outside, member.put()));
        EXPECT_EQ(E_INVALIDARG, composite->RemoveDomain(outside));
        EXPECT_EQ(E_INVALIDARG, composite->ReplaceDomain(outside, nullptr));
    }
    EXPECT_EQ(E_POINTER, composite->get_Domain(0, nullptr));
    EXPECT_EQ(E_POINTER, composite->get_DomainCount(nullptr));

    // Assign and Deserialize read from an empty composite, so the change must be marked even when
    // no member is copied in. Loading counts as a change as well.
    const std::pair<const char*, std::function<HRESULT(IGPCompositeDomain*)>> operations[] = {
        {"AddDomain", [](IGPCompositeDomain* c) { return c->AddDomain(nullptr); }},
        {"RemoveDomain", [](IGPCompositeDomain* c) { return c->RemoveDomain(0); }},
        {"ReplaceDomain", [](IGPCompositeDomain* c) { return c->ReplaceDomain(1, Percent().get()); }},
        {"Assign", [](IGPCompositeDomain* c) { return AssignFrom(c, Composite({}).get()); }},
        {"Load", [](IGPCompositeDomain* c) { return LoadFrom(c, SavedBytes(Composite({Percent()}).get())); }},
        {"Deserialize", [](IGPCompositeDomain* c) { return ReadXmlOf(Composite({}).get(), c); }},
    };
    for (const auto& [what, operation] : operations) {
        auto changed = Composite({Percent(), Range(1, 2)});
        // Building the composite already marked it changed; saving clears that. Without this step
        // the final check would pass whatever the operation did.
        SavedBytes(changed.get());
        ASSERT_FALSE(IsDirty(changed.get()));
        ASSERT_EQ(S_OK, operation(changed.get())) << what;
        EXPECT_TRUE(IsDirty(changed.get())) << what;
    }

    ASSERT_EQ(S_OK, composite->RemoveDomain(0));
    EXPECT_EQ(1, Count(composite.get()));
    EXPECT_TRUE(QueryAs<IRangeDomain>(MemberAt(composite.get(), 0).get())) << "later entries move up";
    ASSERT_EQ(S_OK, composite->ReplaceDomain(0, nullptr));
    // The entry is still there but empty: had it been removed, index 0 would be out of range and
    // MemberAt would report E_INVALIDARG.
    EXPECT_FALSE(MemberAt(composite.get(), 0));
}

TEST_F(CompositeDomainTest, FiltersAreTheMembersOwnOrTheDataTypeFilter)
{
    auto composite = Composite({DomainDouble::Make(0, {L"filter_a", L"filter_b"}), Coded(L"x"), nullptr});
    ComPtr<IArray> filters;
    ASSERT_EQ(S_OK, QueryAs<IGxFilterInfo>(composite.get())->get_OpenGxObjectFilters(filters.put()));
    ASSERT_TRUE(filters);
    std::vector<std::wstring> texts;
    LONG count = 0;
    filters->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> filter;
        filters->get_Element(i, filter.put());
        texts.push_back(TextOf(filter.get()));
    }
    // The double gives its two filters, while the coded-value member and the empty entry give one
    // data type filter each: 2 + 1 + 1 = 4, with the duplicate kept.
    EXPECT_EQ((std::vector<std::wstring>{L"filter_a", L"filter_b", L"filter_datatype", L"filter_datatype"}), texts);

    ComPtr<IArray> saved;
    ASSERT_EQ(S_OK, QueryAs<IGxFilterInfo>(composite.get())->get_SaveGxObjectFilters(saved.put()));
    EXPECT_TRUE(saved);
    ASSERT_EQ(S_OK, QueryAs<IGxFilterInfo>(Composite({}).get())->get_OpenGxObjectFilters(filters.put()));
    EXPECT_FALSE(filters);
}

// --- Copies ---------------------------------------------------------------------------

TEST_F(CompositeDomainTest, EqualityComparesTheCountsAndEveryEntryBothWays)
{
    auto two = Composite({Percent(), Range(1, 2)});
    auto three = Composite({Percent(), Range(1, 2), Coded(L"a")});
    // The first two entries match, so a comparison that walked only the shorter list would call
    // these equal. Both directions are tried for that reason.
    EXPECT_FALSE(Equal(three.get(), two.get()));
    EXPECT_FALSE(Equal(two.get(), three.get()));
    EXPECT_TRUE(Equal(two.get(), Composite({Percent(), Range(1, 2)}).get()));
    EXPECT_FALSE(Equal(two.get(), Composite({Percent(), Range(1, 3)}).get()));
    EXPECT_FALSE(Equal(two.get(), Composite({Percent(), nullptr}).get()));
    EXPECT_TRUE(Equal(Composite({nullptr}).get(), Composite({nullptr}).get()));
    EXPECT_FALSE(Equal(two.get(), Percent().get()));
}

TEST_F(CompositeDomainTest, AssignCopiesEachMemberAndLeavesAnEmptyEntryForOneThatCannotBeCopied)
{
    auto source = Composite({Percent(), DomainDouble::Make(0), Range(1, 2)});
    // Starts longer than the source, so a count of 3 afterwards shows that the old members were
    // replaced, not overwritten in part.
    auto target = Composite({Coded(L"a"), Coded(L"b"), Coded(L"c"), Coded(L"d")});
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
    ASSERT_EQ(3, Count(target.get()));
    EXPECT_TRUE(Equal(MemberAt(target.get(), 0).get(), MemberAt(source.get(), 0).get()));
    // Equal but not the same object: the copy owns its own members, and later edits to one
    // composite's member do not reach the other.
    EXPECT_FALSE(IsSameObject(MemberAt(target.get(), 0).get(), MemberAt(source.get(), 0).get()));
    EXPECT_FALSE(MemberAt(target.get(), 1));
    EXPECT_TRUE(QueryAs<IRangeDomain>(MemberAt(target.get(), 2).get()));

    // Assigned from itself, it keeps its members.
    ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(target.get()).get()));
    // Clearing the target before reading the source would leave nothing to copy here.
    EXPECT_EQ(3, Count(target.get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(Percent().get()).get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(target.get())->Assign(nullptr));
}

// --- Persistence ------------------------------------------------------------------------

TEST_F(CompositeDomainTest, StreamFormKeepsMembersAndEmptyEntriesInOrder)
{
    auto composite = Composite({Range(1, 2), nullptr, Percent()});
    const Bytes bytes = SavedBytes(composite.get());
    ASSERT_GE(bytes.size(), 6u);
    // The leading 1 takes two bytes, low byte first, followed by the entry count in four. The
    // count is 3 because the empty entry is included.
    EXPECT_EQ((Bytes{1, 0, 3, 0, 0, 0}), Bytes(bytes.begin(), bytes.begin() + 6));
    auto read = Composite({Coded(L"x")});
    ASSERT_EQ(S_OK, LoadFrom(read.get(), bytes));
    EXPECT_TRUE(Equal(read.get(), composite.get()));

    Bytes newer = bytes;
    newer[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), newer));
    // The changed first byte is refused before the list is touched, so the three entries loaded
    // earlier remain.
    EXPECT_EQ(3, Count(read.get()));
    // A stream cut inside the last member keeps the members read before it.
    EXPECT_EQ(E_FAIL, LoadFrom(read.get(), Bytes(bytes.begin(), bytes.end() - 1)));
    // The range and the empty entry were complete, and only the numeric member was cut. A failed
    // load can therefore leave a shorter list behind.
    EXPECT_EQ(2, Count(read.get()));
}

TEST_F(CompositeDomainTest, XmlHoldsTheMembersAsAnArray)
{
    const std::wstring emptyXml = XmlOf(Composite({}).get(), L"Domain");
    // An empty composite writes no array element at all.
    EXPECT_EQ(std::wstring::npos, emptyXml.find(L"GPDomainArray")) << emptyXml;

    auto composite = Composite({Range(1, 2), Percent()});
    const std::wstring xml = XmlOf(composite.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"ArrayOfGPDomain")) << xml;
    auto read = Composite({Coded(L"x")});
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get())) << xml;
    EXPECT_TRUE(Equal(read.get(), composite.get())) << xml;

    // Empty entries are written as nil items and not read back.
    auto withEmpty = Composite({nullptr, Percent()});
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(withEmpty.get(), L"Domain").c_str(), read.get()));
    // Two entries went out and one came back, so the numeric member moves from index 1 to 0.
    // Unlike the stream form, XML does not keep positions when there are empty entries.
    EXPECT_EQ(1, Count(read.get()));
}

} // namespace
