#include "dataelements/DataElementDomain.h"

#include "oxbase/BString.h"
#include "support/ElementDoubles.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo::testing;

ComPtr<IGPValue> ElementOfType(const wchar_t* type)
{
    ElementSpec spec;
    spec.faces = kDataElementFace;
    spec.type = type;
    return MakeElement(spec);
}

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

} // namespace
