/*
 * Checks a domain that admits field info values and may hold a coded-value domain. NewDomain makes
 * one with or without codes, HoldsCodes asks whether codes are there, and the tests send such
 * domains through CheckValue, the stream form, the XML form and Assign. The held domain is
 * optional state, so taking over a state without codes has to clear codes already held; the tests
 * read and assign into filled targets to show it.
 */
#include "fields/GPFieldInfoDomain.h"

#include "elemfound/XmlSerialize.h"
#include "fields/FieldInfoFixture.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fieldinfo_test;
using kavo::testing::Equal;
using kavo::testing::XmlOf;

class FieldInfoDomainTest : public FieldInfoTest {
protected:
    static ComPtr<IGPFieldInfoDomain> NewDomain(bool withCodes = false)
    {
        ComPtr<IGPFieldInfoDomain> domain;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_GPFieldInfoDomain, nullptr, CLSCTX_INPROC_SERVER,
                                         IGPFieldInfoDomain::iid, domain.put_void()));
        if (withCodes) {
            ComPtr<IGPCodedValueDomain> codes;
            EXPECT_EQ(S_OK, CoCreateInstance(CLSID_GPCodedValueDomain, nullptr, CLSCTX_INPROC_SERVER,
                                             IGPCodedValueDomain::iid, codes.put_void()));
            EXPECT_EQ(S_OK, codes->AddStringCode(BString(L"A").get(), BString(L"Alpha").get()));
            EXPECT_EQ(S_OK, domain->putref_CodedValueDomain(codes.get()));
        }
        return domain;
    }
    // Tells whether a coded-value domain is held, not which codes it has.
    static bool HoldsCodes(IGPFieldInfoDomain* domain)
    {
        ComPtr<IGPCodedValueDomain> held;
        EXPECT_EQ(S_OK, domain->get_CodedValueDomain(held.put()));
        return held != nullptr;
    }

    kavo::testing::ScopedUtilitiesDoubles utilities_;
};

TEST_F(FieldInfoDomainTest, AdmitsFieldInfosOnly)
{
    auto domain = NewDomain(true).query<IGPDomain>();
    ComPtr<IGPMessage> message;
    auto info = FieldInfoOf({{0, L"a", L"a", VARIANT_TRUE, 0}});
    ASSERT_EQ(S_OK, domain->CheckValue(info.query<IGPValue>().get(), message.put()));
    // Starts at -1, so the 0 has to come from the message.
    LONG code = -1;
    ASSERT_EQ(S_OK, message->get_ErrorCode(&code));
    EXPECT_EQ(0, code);

    auto string = kavo::testing::New<kavo::GPString, IGPValue>();
    // A refusal is S_FALSE, which SUCCEEDED counts as success; the reason is in the message, as an
    // error with its code.
    ASSERT_EQ(S_FALSE, domain->CheckValue(string.get(), message.put()));
    LONG type = 0;
    ASSERT_EQ(S_OK, message->get_ErrorCode(&code));
    ASSERT_EQ(S_OK, message->get_Type(&type));
    EXPECT_EQ(813, code);
    EXPECT_EQ(GPMessageTypeError, type);
    EXPECT_EQ(E_POINTER, domain->CheckValue(string.get(), nullptr));
}

TEST_F(FieldInfoDomainTest, TheCodedValueDomainTravelsThroughStreamAndXml)
{
    auto domain = NewDomain(true);
    ComPtr<IStream> stream = teststreams::NewStream();
    ASSERT_EQ(S_OK, SaveObject(stream.get(), domain.get()));
    teststreams::Rewind(stream.get());
    ComPtr<IGPFieldInfoDomain> loaded;
    ASSERT_EQ(S_OK, LoadObject(stream.get(), loaded));
    EXPECT_TRUE(HoldsCodes(loaded.get()));
    EXPECT_TRUE(Equal(domain.get(), loaded.get()));

    const std::wstring xml = XmlOf(domain.get(), L"Domain");
    EXPECT_NE(std::wstring::npos, xml.find(L"typens:GPFieldInfoDomain\"")) << std::string(xml.begin(), xml.end());
    EXPECT_NE(std::wstring::npos, xml.find(L"<GPCodedValueDomain")) << std::string(xml.begin(), xml.end());
    auto read = NewDomain();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_TRUE(Equal(domain.get(), read.get()));

    // XML without the element clears the held one.
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(NewDomain().get(), L"Domain").c_str(), read.get()));
    EXPECT_FALSE(HoldsCodes(read.get()));

    // A stream that names another class is refused.
    teststreams::Bytes bytes = teststreams::AllBytes(stream.get());
    // SaveObject puts 16 bytes in front of the object's own data. Load is called directly here, so
    // those are cut off, and the changed byte is the third of the rest. XOR with 0xFF alters it
    // whatever its value.
    bytes[16 + 2] ^= 0xFF;
    EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(NewDomain().get())->Load(teststreams::StreamOn(
        teststreams::Bytes(bytes.begin() + 16, bytes.end())).get()));
}

// A copy is the source's state: a source without a coded-value domain
// leaves the copy without one, so that the two are equal.
TEST_F(FieldInfoDomainTest, CopiesAreEqualToTheirSource)
{
    auto target = NewDomain(true);
    auto bare = NewDomain();
    // The target has codes, so a copy that skipped a missing domain would leave them in place and
    // fail both checks below.
    ASSERT_EQ(S_OK, target.query<IClone>()->Assign(bare.query<IClone>().get()));
    EXPECT_FALSE(HoldsCodes(target.get()));
    EXPECT_TRUE(Equal(target.get(), bare.get()));

    auto withCodes = NewDomain(true);
    ASSERT_EQ(S_OK, target.query<IClone>()->Assign(withCodes.query<IClone>().get()));
    EXPECT_TRUE(HoldsCodes(target.get()));
    EXPECT_TRUE(Equal(target.get(), withCodes.get()));
    EXPECT_FALSE(Equal(target.get(), bare.get()));

    VARIANT_BOOL equal = VARIANT_TRUE;
    auto info = NewFieldInfo();
    // An object of another class gets an answer from IsEqual (S_OK and false) but an error from
    // Assign, which has no state to take over from it.
    EXPECT_EQ(S_OK, target.query<IClone>()->IsEqual(info.query<IClone>().get(), &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
    EXPECT_EQ(E_INVALIDARG, target.query<IClone>()->Assign(info.query<IClone>().get()));
    EXPECT_EQ(E_POINTER, target->get_CodedValueDomain(nullptr));
}

} // namespace
