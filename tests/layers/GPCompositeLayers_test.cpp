// The composite layer kinds over their kind table: which types and values
// each accepts, their child layers through the list, streams and XML, and
// copies between kinds.
#include "layers/CompositeLayerKinds.h"

#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "layers/GPLayers.h"
#include "oxbase/BString.h"
#include "layers/LayerChecks.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

const ListedClass kClasses[] = {
    Listed<GPLayer>(),
    Listed<GPLayerType>(),
    Listed<GPFeatureLayer>(),
    Listed<GPFeatureLayerType>(),
    Listed<GPCatalogLayer>(),
    Listed<GPGroupLayer>(),
    Listed<GPGroupLayerType>(),
    Listed<GPBuildingLayer>(),
    Listed<GPBuildingLayerType>(),
    Listed<GPBuildingDisciplineLayer>(),
    Listed<GPBuildingDisciplineLayerType>(),
    Listed<GPBuildingSceneLayer>(),
    Listed<GPBuildingSceneLayerType>(),
    Listed<GPBuildingSceneDisciplineLayer>(),
    Listed<GPBuildingSceneDisciplineLayerType>(),
    Listed<GPCompositeLayer>(),
    Listed<GPCompositeLayerType>(),
    Listed<GPKMLLayer>(),
    Listed<GPKMLLayerType>(),
    Listed<GPVoxelLayer>(),
    Listed<GPVoxelLayerType>(),
    Listed<GPCadastralFabricLayer>(),
    Listed<GPCadastralFabricLayerType>(),
    Listed<GPParcelLayer>(),
    Listed<GPParcelLayerType>(),
};

class CompositeLayers : public ::testing::Test {
private:
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
};

struct KindRow {
    const LayerKind* kind;
    ComPtr<IGPValue> (*value)();
    ComPtr<IGPDataType> (*type)();
};

#define KIND_ROW(Name) KindRow{&k##Name##Kind, &New<Name, IGPValue>, &New<Name##Type, IGPDataType>}
const KindRow kRows[] = {
    KIND_ROW(GPGroupLayer),         KIND_ROW(GPBuildingLayer),
    KIND_ROW(GPBuildingDisciplineLayer), KIND_ROW(GPBuildingSceneLayer),
    KIND_ROW(GPBuildingSceneDisciplineLayer), KIND_ROW(GPCompositeLayer),
    KIND_ROW(GPKMLLayer),           KIND_ROW(GPVoxelLayer),
    KIND_ROW(GPCadastralFabricLayer), KIND_ROW(GPParcelLayer),
};

// The element type and element each kind takes besides its own layers.
struct ElementFaces {
    const LayerKind* kind;
    IID type, element;
};
const ElementFaces kElementFaces[] = {
    {&kGPKMLLayerKind, IDEFileType::iid, IDEFileType::iid},
    {&kGPCadastralFabricLayerKind, IDECadastralFabricType::iid, IDECadastralFabric::iid},
    {&kGPParcelLayerKind, IDEParcelFabricType::iid, IDEParcelFabric::iid},
};
#undef KIND_ROW

// The generic composite kind takes every composite layer and type.
bool Generic(const KindRow& row) { return row.kind == &kGPCompositeLayerKind; }

ComPtr<IGPValue> Holding(IUnknown* layer, HRESULT status = S_OK)
{
    ElementSpec spec;
    spec.faces = kLayerHolderFace;
    spec.layer = ComPtr<IUnknown>(layer);
    spec.layerStatus = status;
    return MakeElement(std::move(spec));
}

TEST_F(CompositeLayers, TypesTakeTheirOwnKindAndLayerTypesOnly)
{
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        EXPECT_TRUE(QueryAs<IGPCompositeLayerType>(type.get()));
        EXPECT_TRUE(ValidType(type.get(), row.type().get()));
        EXPECT_TRUE(ValidType(type.get(), TypeAnswering({IDELayerType::iid}).get()));
        EXPECT_FALSE(ValidType(type.get(), TypeAnswering({}).get()));
        EXPECT_FALSE(ValidType(type.get(), New<GPFeatureLayerType, IGPDataType>().get()));
        // Each element type for its kind only.
        for (const ElementFaces& faces : kElementFaces)
            EXPECT_EQ(row.kind == faces.kind, ValidType(type.get(), TypeAnswering({faces.type}).get()));
        for (const KindRow& other : kRows) {
            if (&other != &row) {
                EXPECT_EQ(Generic(row), ValidType(type.get(), other.type().get())) << other.kind->value.name;
            }
        }
    }
}

TEST_F(CompositeLayers, ValuesByKindAndHolders)
{
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        auto own = row.value();
        EXPECT_TRUE(ValidValue(type.get(), own.get()));
        EXPECT_FALSE(ValidValue(type.get(), New<GPFeatureLayer, IGPValue>().get()));
        EXPECT_FALSE(ValidValue(type.get(), PlainValue().get()));
        // Holders of none or of an own layer pass; of another kind not; a
        // failing ask is not looked at.
        EXPECT_TRUE(ValidValue(type.get(), Holding(nullptr).get()));
        EXPECT_TRUE(ValidValue(type.get(), Holding(own.get()).get()));
        EXPECT_TRUE(ValidValue(type.get(), Holding(nullptr, E_FAIL).get()));
        for (const KindRow& other : kRows)
            if (&other != &row) {
                EXPECT_EQ(Generic(row), ValidValue(type.get(), other.value().get())) << other.kind->value.name;
                EXPECT_EQ(Generic(row), ValidValue(type.get(), Holding(other.value().get()).get()))
                    << other.kind->value.name;
            }
        for (const ElementFaces& faces : kElementFaces) {
            ElementSpec element;
            element.markers = {faces.element};
            EXPECT_EQ(row.kind == faces.kind, ValidValue(type.get(), MakeElement(std::move(element)).get()));
        }
        // The building kinds and KML give no list; the fabrics theirs
        // before the layer file filter.
        ComPtr<IArray> filters;
        EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(type.get())->get_OpenGxObjectFilters(filters.put()));
        const bool listed = row.kind == &kGPGroupLayerKind || Generic(row) || row.kind == &kGPVoxelLayerKind ||
                            row.kind == &kGPCadastralFabricLayerKind || row.kind == &kGPParcelLayerKind;
        EXPECT_EQ(listed, filters != nullptr);
        LONG count = 0;
        if (filters && row.kind == &kGPParcelLayerKind) {
            EXPECT_EQ(S_OK, filters->get_Count(&count));
            EXPECT_EQ(2, count);
        }
    }
}

// The document version each value, and each type, is supported from; 0:
// it answers no document-version interface.
TEST_F(CompositeLayers, DocumentVersionThresholds)
{
    const struct {
        const KindRow* row;
        kavoTerrixVersion value, type;
    } cases[] = {
        {&kRows[0], 0, 0}, {&kRows[1], 0, 0}, {&kRows[5], 2, 0}, {&kRows[6], 103, 4}, {&kRows[7], 4, 0}, {&kRows[8], 4, 0},
        {&kRows[9], 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.row->kind->value.name)));
        auto value = c.row->value();
        auto type = c.row->type();
        for (auto [object, from] : {std::pair<IUnknown*, kavoTerrixVersion>{value.get(), c.value}, {type.get(), c.type}}) {
            auto support = QueryAs<IDocumentVersionSupport>(object);
            EXPECT_FALSE(QueryAs<IDocumentVersionSupportGEN>(object));
            ASSERT_EQ(from != 0, support != nullptr);
            if (!support)
                continue;
            VARIANT_BOOL supported = VARIANT_TRUE;
            EXPECT_EQ(S_OK, support->IsSupportedAtVersion(from - 1, &supported));
            EXPECT_FALSE(supported);
            EXPECT_EQ(S_OK, support->IsSupportedAtVersion(from, &supported));
            EXPECT_TRUE(supported);
            ComPtr<IUnknown> standIn;
            EXPECT_EQ(S_OK, support->ConvertToSupportedObject(from - 1, standIn.put()));
            EXPECT_TRUE(object == value.get() ? QueryAs<IGPString>(standIn.get()) != nullptr
                                               : QueryAs<IGPDataType>(standIn.get()) != nullptr);
        }
    }
}

ComPtr<IGPValue> NamedLayer(const wchar_t* name)
{
    auto layer = New<GPFeatureLayer, IGPValue>();
    QueryAs<IGPLayer>(layer.get())->put_NameString(BString(name).get());
    return layer;
}

template <class T = GPGroupLayer>
ComPtr<IGPValue> GroupOf(std::initializer_list<const wchar_t*> names)
{
    auto group = New<T, IGPValue>();
    auto composite = QueryAs<IGPCompositeLayer>(group.get());
    for (const wchar_t* name : names)
        EXPECT_EQ(S_OK, composite->Add(QueryAs<IGPLayer>(NamedLayer(name).get()).get()));
    return group;
}

TEST_F(CompositeLayers, ChildrenFollowTheLayerPartInStreamsAndXml)
{
    auto group = GroupOf({L"a", L"b"});
    QueryAs<IGPLayer>(group.get())->put_NameString(BString(L"Transport").get());
    const teststreams::Bytes bytes = SavedBytes(group.get());
    // Version 1, then the layer base's part: an empty group's form is the
    // version, a layer base part and a zero count.
    auto empty = New<GPGroupLayer, IGPValue>();
    const teststreams::Bytes emptyBytes = SavedBytes(empty.get());
    ASSERT_GT(emptyBytes.size(), 6u);
    EXPECT_EQ((teststreams::Bytes{1, 0}), teststreams::Bytes(emptyBytes.begin(), emptyBytes.begin() + 2));
    EXPECT_EQ((teststreams::Bytes{0, 0, 0, 0}), teststreams::Bytes(emptyBytes.end() - 4, emptyBytes.end()));

    // Read into a used group, a group of another kind of the same form and
    // from version 0.
    auto loaded = GroupOf({L"old"});
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(loaded.get()));
    EXPECT_EQ(L"Transport", TextOf(QueryAs<IGPLayer>(loaded.get()).get(), &IGPLayer::get_NameString));
    EXPECT_TRUE(Equal(loaded.get(), group.get()));
    EXPECT_TRUE(Equal(group.get(), loaded.get()));
    auto zero = bytes;
    zero[0] = 0;
    auto fromZero = New<GPBuildingLayer, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(fromZero.get(), zero));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(fromZero.get()));

    // Version 2 and a cut stream fail and leave no children.
    auto two = bytes;
    two[0] = 2;
    auto refused = GroupOf({L"old"});
    EXPECT_EQ(E_FAIL, LoadFrom(refused.get(), two));
    EXPECT_EQ(E_FAIL, LoadFrom(refused.get(), teststreams::Bytes(bytes.begin(), bytes.end() - 3)));
    EXPECT_TRUE(ChildNames(refused.get()).empty());
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(refused.get())->Load(nullptr));

    // XML names the class and carries "Layers"; a layer without children
    // leaves it out, and reading that drops the reader's children.
    const std::wstring xml = XmlOf(group.get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPGroupLayer"));
    EXPECT_NE(std::wstring::npos, xml.find(L"Layers"));
    auto fromXml = GroupOf({L"old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fromXml.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(fromXml.get()));
    EXPECT_TRUE(Equal(fromXml.get(), group.get()));
    auto named = New<GPGroupLayer, IGPValue>();
    QueryAs<IGPLayer>(named.get())->put_NameString(BString(L"n").get());
    const std::wstring bare = XmlOf(named.get(), L"Value");
    EXPECT_EQ(std::wstring::npos, bare.find(L"Layers"));
    auto drops = GroupOf({L"old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(bare.c_str(), drops.get()));
    EXPECT_TRUE(ChildNames(drops.get()).empty());
}

TEST_F(CompositeLayers, GroupsOfGroupsAndNestingLimit)
{
    auto inner = GroupOf({L"a"});
    auto outer = GroupOf<GPBuildingSceneLayer>({L"b"});
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(outer.get())->Add(QueryAs<IGPLayer>(inner.get()).get()));
    auto loaded = New<GPBuildingSceneLayer, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(outer.get())));
    ComPtr<IGPLayer> child;
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(loaded.get())->get_Layer(1, child.put()));
    ASSERT_TRUE(QueryAs<IGPGroupLayer>(child.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), ChildNames(QueryAs<IGPValue>(child.get()).get()));

    auto nest = [](int depth) {
        ComPtr<IGPValue> layer = New<GPGroupLayer, IGPValue>();
        for (int i = 0; i < depth; ++i) {
            auto next = New<GPGroupLayer, IGPValue>();
            QueryAs<IGPCompositeLayer>(next.get())->Add(QueryAs<IGPLayer>(layer.get()).get());
            layer = next;
        }
        return layer;
    };
    EXPECT_EQ(S_OK, LoadFrom(New<GPGroupLayer, IGPValue>().get(), SavedBytes(nest(kMaxLayerNesting - 1).get())));
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPGroupLayer, IGPValue>().get(), SavedBytes(nest(kMaxLayerNesting + 1).get())));
}

TEST_F(CompositeLayers, AssignBetweenKindsCopiesChildrenDeeply)
{
    auto group = GroupOf({L"a", L"b"});
    // Any composite value is a source, the catalog layer too; a plain
    // layer is not.
    auto building = GroupOf<GPBuildingLayer>({L"old"});
    ASSERT_EQ(S_OK, QueryAs<IClone>(building.get())->Assign(QueryAs<IClone>(group.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(building.get()));
    EXPECT_TRUE(Equal(building.get(), group.get()));
    EXPECT_TRUE(Equal(group.get(), building.get()));
    ComPtr<IGPLayer> child;
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(building.get())->get_Layer(0, child.put()));
    ASSERT_EQ(S_OK, child->put_NameString(BString(L"changed").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(group.get()));
    EXPECT_FALSE(Equal(building.get(), group.get()));

    auto catalog = New<GPCatalogLayer, IGPValue>();
    QueryAs<IGPCompositeLayer>(catalog.get())->Add(QueryAs<IGPLayer>(NamedLayer(L"c").get()).get());
    ASSERT_EQ(S_OK, QueryAs<IClone>(group.get())->Assign(QueryAs<IClone>(catalog.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"c"}), ChildNames(group.get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(group.get())->Assign(QueryAs<IClone>(NamedLayer(L"x").get()).get()));
    EXPECT_FALSE(Equal(group.get(), NamedLayer(L"x").get()));

    // The voxel layer takes its own kind only; a refused source leaves its
    // children.
    auto voxel = GroupOf<GPVoxelLayer>({L"v"});
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(voxel.get())->Assign(QueryAs<IClone>(building.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"v"}), ChildNames(voxel.get()));
    EXPECT_FALSE(Equal(voxel.get(), GroupOf({L"v"}).get()));
    auto voxelCopy = New<GPVoxelLayer, IGPValue>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(voxelCopy.get())->Assign(QueryAs<IClone>(voxel.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"v"}), ChildNames(voxelCopy.get()));
    EXPECT_TRUE(Equal(voxelCopy.get(), voxel.get()));

    // Empty clears the children.
    ASSERT_EQ(S_OK, group->Empty());
    EXPECT_TRUE(ChildNames(group.get()).empty());
    EXPECT_TRUE(Equal(group.get(), New<GPGroupLayer, IGPValue>().get()));
}

} // namespace
