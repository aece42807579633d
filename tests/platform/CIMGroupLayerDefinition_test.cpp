// The document model's group layer definition: made by the layer helpers,
// written as text and read back, copied into used definitions both ways.
#include "docmodel/CIMGroupLayerDefinition.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "viewfound/LayerUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavo {
namespace {

// Builds a group through the layer helper, then sets the flag through the layer interface and the
// paths through the group interface of the same object. The steps use EXPECT because ASSERT can't
// be used in a function that returns a value, so a failed step is reported and the helper goes on.
ComPtr<ICIMGroupLayerDefinition> Group(const wchar_t* name, VARIANT_BOOL flag, std::vector<std::wstring> layers)
{
    ComPtr<ICIMGroupLayerDefinition> group;
    EXPECT_EQ(S_OK, LayerUtil::CreateGroupLayer(BString(name).get(), nullptr, 0, group.put()));
    EXPECT_EQ(S_OK, group.query<ICIMLayerDefinition>()->put_LayerFlag(flag));
    ComPtr<IStringArray> paths;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, paths));
    for (const auto& layer : layers)
        EXPECT_EQ(S_OK, paths->Add(BString(layer).get()));
    EXPECT_EQ(S_OK, group->put_Layers(paths.get()));
    return group;
}

// A plain copy of what a group holds, so that one EXPECT_EQ can compare whole groups. The
// defaulted comparison takes the layers in order, so {a, b} and {b, a} differ.
struct Parts {
    std::wstring name;
    VARIANT_BOOL flag = VARIANT_FALSE;
    std::vector<std::wstring> layers;
    bool operator==(const Parts&) const = default;
};

// Reads a group's name, flag and paths through the two interfaces that share them. An object that
// lacks either one is reported and gives empty parts, which keeps the calls below from going
// through a null pointer.
Parts PartsOf(IUnknown* object)
{
    Parts parts;
    const auto layer = QueryAs<ICIMLayerDefinition>(object);
    const auto group = QueryAs<ICIMGroupLayerDefinition>(object);
    EXPECT_TRUE(layer && group);
    if (!layer || !group)
        return parts;
    BString name;
    EXPECT_EQ(S_OK, layer->get_Name(name.put()));
    parts.name = name.str();
    EXPECT_EQ(S_OK, layer->get_LayerFlag(&parts.flag));
    ComPtr<IStringArray> paths;
    EXPECT_EQ(S_OK, group->get_Layers(paths.put()));
    LONG count = 0;
    EXPECT_EQ(S_OK, paths->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString path;
        EXPECT_EQ(S_OK, paths->get_Element(i, path.put()));
        parts.layers.push_back(path.str());
    }
    return parts;
}

// Asks only a about b, so the tests call it both ways round where symmetry matters. IsEqual must
// succeed even when the answer is no; a difference is not an error.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

TEST(CIMGroupLayerDefinitionTest, ANewGroupHasItsNameNoFlagNoLayersAndNoData)
{
    ComPtr<ICIMGroupLayerDefinition> group;
    // The second text and the 3 must leave no trace: the parts read back below hold only the name,
    // a false flag and an empty list.
    ASSERT_EQ(S_OK, LayerUtil::CreateGroupLayer(BString(L"Ergebnisse äö").get(), BString(L"ignored").get(), 3,
                                                group.put()));
    EXPECT_EQ((Parts{L"Ergebnisse äö", VARIANT_FALSE, {}}), PartsOf(group.get()));
    ComPtr<ICIMDataConnection> connection;
    EXPECT_EQ(S_OK, group.query<ICIMLayerDefinition>()->get_DataConnection(connection.put()));
    EXPECT_FALSE(connection);
    EXPECT_TRUE(group.query<ICIMObject>());
    EXPECT_EQ(E_POINTER, LayerUtil::CreateGroupLayer(BString(L"x").get(), nullptr, 0, nullptr));
}

TEST(CIMGroupLayerDefinitionTest, ItsTextReadsBackIntoAnEqualGroup)
{
    // The name holds all three characters that XML text has to escape, so a writer that left them
    // raw would break the reading back.
    const auto group = Group(L"Transport <&>", VARIANT_TRUE, {L"CIMPATH=map/roads.json", L"CIMPATH=map/rail.json"});
    ComPtr<IXmlTextSerializer> serializer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_XmlTextSerializer, serializer));
    BString text;
    ASSERT_EQ(S_OK, serializer->WriteToText(group.query<IXMLSerialize>().get(), nullptr, nullptr, text.put()));
    ComPtr<IUnknown> read;
    ASSERT_EQ(S_OK, serializer->ReadFromText(text.get(), 0, 0, read.put()));
    EXPECT_EQ(PartsOf(group.get()), PartsOf(read.get()));
    EXPECT_TRUE(Equal(group.get(), read.get()) && Equal(read.get(), group.get()));

    // Read into used groups, a document's parts replace what they held.
    const auto used = Group(L"old", VARIANT_TRUE, {L"old/path"});
    BString xml;
    ASSERT_EQ(S_OK, XmlSerializeObject(group.get(), L"Group", xml.put()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_EQ(PartsOf(group.get()), PartsOf(used.get()));
    // The empty group is the harder case: a reader that skipped empty or absent elements would
    // leave the name, the true flag and the two paths from the previous read in place.
    ASSERT_EQ(S_OK, XmlSerializeObject(Group(L"", VARIANT_FALSE, {}).get(), L"Group", xml.put()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_EQ((Parts{L"", VARIANT_FALSE, {}}), PartsOf(used.get()));
}

TEST(CIMGroupLayerDefinitionTest, CopiesAreEqualBothWaysAndIndependent)
{
    const auto group = Group(L"Transport", VARIANT_TRUE, {L"a", L"b"});
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, group.query<IClone>()->Clone(copy.put()));
    EXPECT_TRUE(Equal(group.get(), copy.get()) && Equal(copy.get(), group.get()));

    const auto used = Group(L"old", VARIANT_FALSE, {L"x", L"y", L"z"});
    // The target holds three paths and the source two, so an Assign that only overwrote entries
    // would leave "z" behind.
    ASSERT_EQ(S_OK, used.query<IClone>()->Assign(group.query<IClone>().get()));
    EXPECT_EQ(PartsOf(group.get()), PartsOf(used.get()));
    EXPECT_TRUE(Equal(used.get(), group.get()));

    // A change to the copy leaves the original as it was.
    ASSERT_EQ(S_OK, QueryAs<ICIMLayerDefinition>(copy.get())->put_LayerFlag(VARIANT_FALSE));
    // Only the flag differs here, so this also shows that the flag takes part in the comparison
    // from either side.
    EXPECT_FALSE(Equal(group.get(), copy.get()) || Equal(copy.get(), group.get()));
    EXPECT_EQ(VARIANT_TRUE, PartsOf(group.get()).flag);

    // Each difference counts; a plain layer definition is no group.
    EXPECT_FALSE(Equal(group.get(), Group(L"transport", VARIANT_TRUE, {L"a", L"b"}).get()));
    // The shorter list is a prefix of the longer one, so comparing only the paths both groups have
    // would wrongly find them equal.
    EXPECT_FALSE(Equal(group.get(), Group(L"Transport", VARIANT_TRUE, {L"a"}).get()));
    ComPtr<IClone> plain;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_CIMLayerDefinition, plain));
    EXPECT_FALSE(Equal(group.get(), plain.get()));
    // Comparing with an object of another class succeeds and says no, but assigning from one is an
    // invalid argument.
    EXPECT_EQ(E_INVALIDARG, group.query<IClone>()->Assign(plain.get()));
    EXPECT_EQ(PartsOf(copy.get()).name, L"Transport");
}

} // namespace
} // namespace kavo
