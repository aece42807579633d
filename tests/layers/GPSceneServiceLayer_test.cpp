// The scene service layer value: its stream form by document version, its
// XML, its copy rules and its document-version answers; the feature layer
// kinds' table covers what its type takes.
#include "layers/GPSceneServiceLayer.h"

#include "elemfound/XmlSerialize.h"
#include "layers/GPFeatureLayers.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"

#include <gtest/gtest.h>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The plain feature layer is registered as well, because the copy test needs a value of a near but
// different class.
const ListedClass kClasses[] = {
    Listed<GPFeatureLayer>(),
    Listed<GPSceneServiceLayer>(),
    Listed<GPSceneServiceLayerType>(),
};

// Fixture that keeps the listed classes registered for the length of one test and builds layers
// with a given name and where clause.
class SceneServiceLayer : public ::testing::Test {
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};

protected:
    // The tests fill a target with "Other" and "1 = 0" before reading into it, so equality
    // afterwards shows that both texts were replaced and not just left at their defaults.
    static ComPtr<IGPValue> Layer(const wchar_t* name, const wchar_t* where)
    {
        auto value = New<GPSceneServiceLayer, IGPValue>();
        EXPECT_EQ(S_OK, QueryAs<IGPLayer>(value.get())->put_NameString(BString(name).get()));
        EXPECT_EQ(S_OK, QueryAs<IGPFeatureLayer>(value.get())->put_WhereClause(BString(where).get()));
        return value;
    }
};

TEST_F(SceneServiceLayer, StreamsSkipTheFiveOldestDocumentsAndLoadVersionOneAlone)
{
    auto value = Layer(L"Buildings", L"height > 10");
    // 4 and 5 sit on either side of the limit: documents below 5 get an empty stream with S_OK,
    // the others a full one.
    for (kavoTerrixVersion document : {0, 4, 5, 10, 100, 370}) {
        SCOPED_TRACE(document);
        teststreams::Bytes bytes;
        ASSERT_EQ(S_OK, SaveFor(document, value.get(), bytes));
        EXPECT_EQ(document < 5, bytes.empty());
        if (bytes.empty())
            continue;
        // The stored version is 1, low byte first, whichever document the value is saved for.
        EXPECT_EQ((teststreams::Bytes{1, 0}), teststreams::Bytes(bytes.begin(), bytes.begin() + 2));
        auto used = Layer(L"Other", L"1 = 0");
        ASSERT_EQ(S_OK, LoadFrom(used.get(), bytes));
        EXPECT_TRUE(Equal(used.get(), value.get()) && Equal(value.get(), used.get()));
        // Loading leaves the value clean, so S_FALSE is expected even though the setters ran on it
        // before.
        EXPECT_EQ(S_FALSE, QueryAs<IPersistStream>(used.get())->IsDirty());
        // Tries the neighbours on both sides of 1, so older and newer versions are both refused.
        // Changing the first byte is enough, as the second is 0.
        for (uint8_t version : {0, 2}) {
            auto changed = bytes;
            changed[0] = version;
            EXPECT_EQ(E_FAIL, LoadFrom(used.get(), changed)) << int{version};
        }
        // A stream that lacks just its last byte must fail and not load in part with a success
        // code.
        EXPECT_EQ(E_FAIL, LoadFrom(used.get(), teststreams::Bytes(bytes.begin(), bytes.end() - 1)));
    }
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(value.get())->Load(nullptr));
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(value.get())->Save(nullptr, TRUE));
}

TEST_F(SceneServiceLayer, XmlReadsBackAndAFailingReadIsTheAnswer)
{
    auto value = Layer(L"Buildings", L"height > 10");
    const std::wstring xml = XmlOf(value.get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPSceneServiceLayer")) << xml;
    auto used = Layer(L"Other", L"1 = 0");
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_TRUE(Equal(used.get(), value.get()) && Equal(value.get(), used.get()));

    // A field info of a type nobody knows cannot be read.
    std::wstring broken = xml;
    const std::size_t at = broken.find(L"<WhereClause");
    // Must stop the test if the element is not found, because inserting at npos would throw.
    ASSERT_NE(std::wstring::npos, at);
    broken.insert(at, L"<FieldInfo xsi:type=\"typens:NoSuchType\"><X>1</X></FieldInfo>");
    // Any failure code will do; what counts is that the failed inner read is not turned into
    // success.
    EXPECT_TRUE(FAILED(XmlDeserializeInto(broken.c_str(), used.get())));
    EXPECT_EQ(E_POINTER, QueryAs<IXMLSerialize>(value.get())->Deserialize(nullptr));
}

TEST_F(SceneServiceLayer, CopiesAndComparisonsStayAmongSceneServiceLayers)
{
    auto value = Layer(L"Buildings", L"height > 10");
    auto copy = Layer(L"Other", L"1 = 0");
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(value.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), value.get()) && Equal(value.get(), copy.get()));

    auto feature = New<GPFeatureLayer, IGPValue>();
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(feature.get())->put_NameString(BString(L"Buildings").get()));
    // The feature layer carries the same name as the copy, so the refusal rests on its class and
    // not on its content.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(feature.get()).get()));
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(copy.get())->Assign(nullptr));
    EXPECT_FALSE(Equal(value.get(), feature.get()));
    // Starts as true, so the false expected below shows that the failing call wrote its answer
    // too.
    VARIANT_BOOL equal = VARIANT_TRUE;
    EXPECT_EQ(E_POINTER, QueryAs<IClone>(value.get())->IsEqual(nullptr, &equal));
    EXPECT_EQ(VARIANT_FALSE, equal);
}

TEST_F(SceneServiceLayer, SupportedFromDocumentVersionFiveThroughTheVariantFace)
{
    auto value = Layer(L"Buildings", L"");
    // The value offers the version question through the GEN interface alone, so a query for the
    // plain one must come back empty.
    EXPECT_FALSE(QueryAs<IDocumentVersionSupport>(value.get()));
    auto support = QueryAs<IDocumentVersionSupportGEN>(value.get());
    ASSERT_TRUE(support);
    for (const auto& [version, expected] : {std::pair{4, VARIANT_FALSE}, {5, VARIANT_TRUE}, {370, VARIANT_TRUE}}) {
        // 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so the check passes only if
        // the call wrote a proper answer.
        VARIANT_BOOL supported = 1;
        EXPECT_EQ(S_OK, support->IsSupportedAtVersion(version, &supported));
        EXPECT_EQ(expected, supported);
    }
    // Filled with a number beforehand, so the VT_NULL below proves that the call replaced it:
    // there is no substitute for older documents.
    Variant replacement = Variant::FromI4(7);
    EXPECT_EQ(S_OK, support->ConvertToSupportedObject(4, &replacement.get()));
    EXPECT_EQ(VT_NULL, replacement.get().vt);
    // Both faces of a feature layer, one state.
    EXPECT_EQ(L"Buildings", TextOf(QueryAs<IGPTableView>(value.get()).get(), &IGPTableView::get_NameString));
    EXPECT_TRUE(QueryAs<IGPTableViewImpl>(value.get()) && QueryAs<IGPSceneServiceLayer>(value.get()));
}

} // namespace
