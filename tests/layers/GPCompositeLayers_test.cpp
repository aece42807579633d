// The composite layer kinds over their kind table: which types and values
// each accepts, their child layers through the list, streams and XML,
// copies between kinds, the mosaic kinds' dataset codes, the map-member
// kinds' own answers, and groups of real GeoPackage layers.
#include "layers/CompositeLayerKinds.h"

#include "com/stream.h"
#include "elemfound/DatasetKindElements.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/OxCreateInstance.h"
#include "elemfound/XmlSerialize.h"
#include "layers/GPLayers.h"
#include "oxbase/BString.h"
#include "layers/LayerChecks.h"
#include "support/DataFixtures.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// These classes are put in force for each test through the fixture's ScopedClassList. Every kind
// in kRows has both its value class and its type class here, and a kind added there needs the same
// pair. The other entries serve as children, as sources for copies or as values that a kind must
// accept or refuse. Most tests walk kRows, build fresh objects through its factories and compare
// each answer with one worked out from the row, so one table drives the type, value, stream and
// copy checks.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false),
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
    Listed<GPMosaicLayer>(),
    Listed<GPMosaicLayerType>(),
    Listed<GPTrajectoryLayer>(),
    Listed<GPTrajectoryLayerType>(),
    Listed<GPKnowledgeGraphLayer>(),
    Listed<GPKnowledgeGraphLayerType>(),
    Listed<GPTraceNetworkLayer>(),
    Listed<GPTraceNetworkLayerType>(),
    Listed<GPUtilityNetworkLayer>(),
    Listed<GPUtilityNetworkLayerType>(),
    Listed<GPElevationSurfaceLayer>(),
};

// Members are built in the order they are declared and torn down in reverse, so the class list is
// set up after the value classes and goes away before them.
class CompositeLayers : public ::testing::Test {
private:
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
};

struct KindRow {
    // Identity is by address: the helpers below compare this pointer, never the kind's name or
    // content.
    const LayerKind* kind;
    // Factories instead of ready objects, so a test can take two separate instances of one kind
    // and change them without touching another test.
    ComPtr<IGPValue> (*value)();
    ComPtr<IGPDataType> (*type)();
};

// KIND_ROW(GPVoxelLayer) gives &kGPVoxelLayerKind, &New<GPVoxelLayer, IGPValue> and
// &New<GPVoxelLayerType, IGPDataType>. It relies on the type class being named as the value class
// with Type added.
#define KIND_ROW(Name) KindRow{&k##Name##Kind, &New<Name, IGPValue>, &New<Name##Type, IGPDataType>}
// The order matters, because several tests below pick rows by index: 8 is the cadastral fabric, 10
// the mosaic, 11 the trajectory, 12 the knowledge graph, 13 the trace network and 14 the utility
// network. A new kind belongs at the end, otherwise those tests would silently check other kinds.
const KindRow kRows[] = {
    KIND_ROW(GPGroupLayer),         KIND_ROW(GPBuildingLayer),
    KIND_ROW(GPBuildingDisciplineLayer), KIND_ROW(GPBuildingSceneLayer),
    KIND_ROW(GPBuildingSceneDisciplineLayer), KIND_ROW(GPCompositeLayer),
    KIND_ROW(GPKMLLayer),           KIND_ROW(GPVoxelLayer),
    KIND_ROW(GPCadastralFabricLayer), KIND_ROW(GPParcelLayer),
    KIND_ROW(GPMosaicLayer),        KIND_ROW(GPTrajectoryLayer),
    KIND_ROW(GPKnowledgeGraphLayer), KIND_ROW(GPTraceNetworkLayer),
    KIND_ROW(GPUtilityNetworkLayer),
};

// The element types and elements the kinds take besides their own layers:
// each face with the kinds that take it (a mosaic dataset without a kind
// code counts as of code 0, which only the mosaic type takes).
struct ElementFaces {
    IID face;
    // An empty list is an expectation too: no kind may take the face in that role.
    std::vector<const LayerKind*> typeKinds, valueKinds;
};
// Fabrics, networks and mosaics have one face for the data type and another for the element, so
// each of their rows fills one list only. The file type face counts in both roles for KML. The
// generic composite kind stands in no list, so it is expected to refuse all of these faces.
const ElementFaces kElementFaces[] = {
    {IDEFileType::iid, {&kGPKMLLayerKind}, {&kGPKMLLayerKind}},
    {IDECadastralFabricType::iid, {&kGPCadastralFabricLayerKind}, {}},
    {IDECadastralFabric::iid, {}, {&kGPCadastralFabricLayerKind}},
    {IDEParcelFabricType::iid, {&kGPParcelLayerKind}, {}},
    {IDEParcelFabric::iid, {}, {&kGPParcelLayerKind}},
    {IDEMosaicDatasetType::iid, {&kGPMosaicLayerKind, &kGPTrajectoryLayerKind}, {}},
    {IDEMosaicDataset::iid, {}, {&kGPMosaicLayerKind}},
    {IDETraceNetworkType::iid, {&kGPTraceNetworkLayerKind}, {}},
    {IDETraceNetwork::iid, {}, {&kGPTraceNetworkLayerKind}},
    {IDEUtilityNetworkType::iid, {&kGPUtilityNetworkLayerKind}, {}},
    {IDEUtilityNetwork::iid, {}, {&kGPUtilityNetworkLayerKind}},
};
#undef KIND_ROW

// Gives the expected answer for a kind and a face; false means the kind must refuse it.
bool Among(const std::vector<const LayerKind*>& kinds, const KindRow& row)
{
    return std::find(kinds.begin(), kinds.end(), row.kind) != kinds.end();
}

// The generic composite kind takes every composite layer and type.
bool Generic(const KindRow& row) { return row.kind == &kGPCompositeLayerKind; }
// The knowledge graph and network kinds: a failing holder is the answer.
bool MapMemberKind(const KindRow& row)
{
    return row.kind == &kGPKnowledgeGraphLayerKind || row.kind == &kGPTraceNetworkLayerKind ||
           row.kind == &kGPUtilityNetworkLayerKind;
}

// Makes an element that answers the layer holder face with the given layer and status. A null
// layer with S_OK is a holder of nothing, while a failing status is a holder that cannot be asked.
ComPtr<IGPValue> Holding(IUnknown* layer, HRESULT status = S_OK)
{
    ElementSpec spec;
    spec.faces = kLayerHolderFace;
    spec.layer = ComPtr<IUnknown>(layer);
    spec.layerStatus = status;
    return MakeElement(std::move(spec));
}

// ValidateDataType is tried with the kind's own type, with bare test types that answer a single
// interface, and with every other kind's type.
TEST_F(CompositeLayers, TypesTakeTheirOwnKindAndLayerTypesOnly)
{
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        EXPECT_TRUE(QueryAs<IGPCompositeLayerType>(type.get()));
        // A second instance is passed, so the type has to be recognised by its kind and not by
        // being the same object.
        EXPECT_TRUE(ValidType(type.get(), row.type().get()));
        // The general layer element type is taken by each kind, whereas a type that answers
        // nothing and the feature layer type are taken by none.
        EXPECT_TRUE(ValidType(type.get(), TypeAnswering({IDELayerType::iid}).get()));
        EXPECT_FALSE(ValidType(type.get(), TypeAnswering({}).get()));
        EXPECT_FALSE(ValidType(type.get(), New<GPFeatureLayerType, IGPDataType>().get()));
        // Each element type for its kinds only.
        for (const ElementFaces& faces : kElementFaces)
            EXPECT_EQ(Among(faces.typeKinds, row), ValidType(type.get(), TypeAnswering({faces.face}).get()));
        for (const KindRow& other : kRows) {
            // Comparing addresses works because both loops bind references into kRows; loop
            // variables held by value would never be equal. The own kind is left out here as it
            // was checked above.
            if (&other != &row) {
                // The expectation depends on the asking row alone. The generic composite type
                // takes the group type, but the group type does not take the generic composite
                // type.
                EXPECT_EQ(Generic(row), ValidType(type.get(), other.type().get())) << other.kind->value.name;
            }
        }
    }
}

// The value side of the same rules. A layer may come bare or inside a holder element, and both
// ways must lead to the same answer.
TEST_F(CompositeLayers, ValuesByKindAndHolders)
{
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        auto own = row.value();
        EXPECT_TRUE(ValidValue(type.get(), own.get()));
        // A feature layer is a layer but has no place in these kinds, and a plain value is no
        // layer at all.
        EXPECT_FALSE(ValidValue(type.get(), New<GPFeatureLayer, IGPValue>().get()));
        EXPECT_FALSE(ValidValue(type.get(), PlainValue().get()));
        // Holders of none or of an own layer pass; of another kind not; a
        // failing ask is not looked at, but by the map-member kinds, whose
        // answer it is.
        EXPECT_TRUE(ValidValue(type.get(), Holding(nullptr).get()));
        EXPECT_TRUE(ValidValue(type.get(), Holding(own.get()).get()));
        if (MapMemberKind(row)) {
            ComPtr<IGPMessage> message;
            // Called directly because the exact code matters. E_ACCESSDENIED is used so that the
            // holder's own answer can be told from a general E_FAIL.
            EXPECT_EQ(E_ACCESSDENIED, type->ValidateValue(Holding(nullptr, E_ACCESSDENIED).get(), nullptr, message.put()));
        } else {
            EXPECT_TRUE(ValidValue(type.get(), Holding(nullptr, E_FAIL).get()));
        }
        for (const KindRow& other : kRows)
            if (&other != &row) {
                EXPECT_EQ(Generic(row), ValidValue(type.get(), other.value().get())) << other.kind->value.name;
                // Wrapping must not change the outcome: a holder of a voxel layer is as foreign to
                // the group type as the voxel layer itself.
                EXPECT_EQ(Generic(row), ValidValue(type.get(), Holding(other.value().get()).get()))
                    << other.kind->value.name;
            }
        for (const ElementFaces& faces : kElementFaces) {
            ElementSpec element;
            element.markers = {faces.face};
            // The double carries the face as a marker only, with no kind code, which is why the
            // mosaic face is expected for the mosaic kind and not for the trajectory kind.
            EXPECT_EQ(Among(faces.valueKinds, row), ValidValue(type.get(), MakeElement(std::move(element)).get()));
        }
        // The building kinds and KML give no list; the fabrics theirs
        // before the layer file filter.
        ComPtr<IArray> filters;
        EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(type.get())->get_OpenGxObjectFilters(filters.put()));
        // The trajectory, knowledge graph and network kinds are also without filters. The call
        // still succeeds for them and leaves the array null, so callers have to test the pointer
        // as well as the code.
        const bool listed = row.kind == &kGPGroupLayerKind || Generic(row) || row.kind == &kGPVoxelLayerKind ||
                            row.kind == &kGPCadastralFabricLayerKind || row.kind == &kGPParcelLayerKind ||
                            row.kind == &kGPMosaicLayerKind;
        EXPECT_EQ(listed, filters != nullptr);
        ComPtr<IArray> saveFilters;
        EXPECT_EQ(S_OK, QueryAs<IGxFilterInfo>(type.get())->get_SaveGxObjectFilters(saveFilters.put()));
        EXPECT_EQ(listed, saveFilters != nullptr);
        LONG count = 0;
        // The count is checked just for these two kinds, whose open list holds two filters.
        if (filters && (row.kind == &kGPParcelLayerKind || row.kind == &kGPMosaicLayerKind)) {
            EXPECT_EQ(S_OK, filters->get_Count(&count));
            EXPECT_EQ(2, count);
        }
    }
}

// The document version each value, and each type, is supported from; 0:
// it answers no document-version interface.
TEST_F(CompositeLayers, DocumentVersionThresholds)
{
    // The value and the type of one kind may start at different versions: the KML value at 103 but
    // its type at 4, and the generic composite value at 2 while its type answers no such
    // interface.
    const struct {
        const KindRow* row;
        kavoTerrixVersion value, type;
    } cases[] = {
        {&kRows[0], 0, 0}, {&kRows[1], 0, 0}, {&kRows[5], 2, 0}, {&kRows[6], 103, 4}, {&kRows[7], 4, 0}, {&kRows[8], 4, 0},
        {&kRows[9], 4, 0}, {&kRows[10], 4, 4}, {&kRows[11], 11, 11}, {&kRows[12], 0, 0}, {&kRows[13], 0, 0},
        {&kRows[14], 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.row->kind->value.name)));
        auto value = c.row->value();
        auto type = c.row->type();
        // The value and the type go through the same steps, each with its own threshold.
        for (auto [object, from] : {std::pair<IUnknown*, kavoTerrixVersion>{value.get(), c.value}, {type.get(), c.type}}) {
            auto support = QueryAs<IDocumentVersionSupport>(object);
            EXPECT_FALSE(QueryAs<IDocumentVersionSupportGEN>(object));
            // A threshold of 0 means the interface must be absent, and then there is nothing more
            // to ask.
            ASSERT_EQ(from != 0, support != nullptr);
            if (!support)
                continue;
            VARIANT_BOOL supported = VARIANT_TRUE;
            // The version just below the threshold and the threshold itself are tried, for the KML
            // value 102 and 103. The flag starts as true, so the first answer has to be written
            // and cannot be a leftover.
            EXPECT_EQ(S_OK, support->IsSupportedAtVersion(from - 1, &supported));
            EXPECT_FALSE(supported);
            EXPECT_EQ(S_OK, support->IsSupportedAtVersion(from, &supported));
            EXPECT_TRUE(supported);
            ComPtr<IUnknown> standIn;
            // Below the threshold an object is replaced by something older versions know: a value
            // by a string value, a type by another data type.
            EXPECT_EQ(S_OK, support->ConvertToSupportedObject(from - 1, standIn.put()));
            EXPECT_TRUE(object == value.get() ? QueryAs<IGPString>(standIn.get()) != nullptr
                                               : QueryAs<IGPDataType>(standIn.get()) != nullptr);
        }
    }
}

// A feature layer with nothing but a name, cheap to make and easy to find again through
// ChildNames.
ComPtr<IGPValue> NamedLayer(const wchar_t* name)
{
    auto layer = New<GPFeatureLayer, IGPValue>();
    QueryAs<IGPLayer>(layer.get())->put_NameString(BString(name).get());
    return layer;
}

// Builds a composite layer whose children follow the order of the names. T may be any class that
// answers IGPCompositeLayer. Many tests fill a target with a child called "old" this way, so that
// a load or copy that merely appends is caught.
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
    // Two bytes of version and four of count make six, so anything above that is the layer part
    // between them.
    ASSERT_GT(emptyBytes.size(), 6u);
    // The version is stored with its low byte first, so 1 reads as the bytes 1, 0.
    EXPECT_EQ((teststreams::Bytes{1, 0}), teststreams::Bytes(emptyBytes.begin(), emptyBytes.begin() + 2));
    // The child count takes the last four bytes, and the children would follow it. The test of a
    // refused child further down relies on this layout.
    EXPECT_EQ((teststreams::Bytes{0, 0, 0, 0}), teststreams::Bytes(emptyBytes.end() - 4, emptyBytes.end()));

    // Read into a used group, a group of another kind of the same form and
    // from version 0.
    auto loaded = GroupOf({L"old"});
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    // The earlier child "old" is gone: loading replaces the children and does not add to them.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(loaded.get()));
    EXPECT_EQ(L"Transport", TextOf(QueryAs<IGPLayer>(loaded.get()).get(), &IGPLayer::get_NameString));
    // Equality is asked from both sides because each object runs its own comparison, and one side
    // could be more lenient than the other.
    EXPECT_TRUE(Equal(loaded.get(), group.get()));
    EXPECT_TRUE(Equal(group.get(), loaded.get()));
    auto zero = bytes;
    // Changing the low byte is enough to turn version 1 into version 0.
    zero[0] = 0;
    // The bytes of a group load into a building layer, so the kind of the reader decides what the
    // result is, not the stream.
    auto fromZero = New<GPBuildingLayer, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(fromZero.get(), zero));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(fromZero.get()));

    // Version 2 and a cut stream fail and leave no children.
    auto two = bytes;
    two[0] = 2;
    auto refused = GroupOf({L"old"});
    EXPECT_EQ(E_FAIL, LoadFrom(refused.get(), two));
    // Cutting three bytes off the end breaks the last child, after "a" could already have been
    // read. A half-read list must not be left behind.
    EXPECT_EQ(E_FAIL, LoadFrom(refused.get(), teststreams::Bytes(bytes.begin(), bytes.end() - 3)));
    EXPECT_TRUE(ChildNames(refused.get()).empty());
    EXPECT_EQ(E_POINTER, QueryAs<IPersistStream>(refused.get())->Load(nullptr));

    // XML names the class and carries "Layers"; a layer without children
    // leaves it out, and reading that drops the reader's children.
    const std::wstring xml = XmlOf(group.get(), L"Value");
    EXPECT_NE(std::wstring::npos, xml.find(L"GPGroupLayer"));
    EXPECT_NE(std::wstring::npos, xml.find(L"Layers"));
    auto fromXml = GroupOf({L"old"});
    // As with streams, reading XML into a used group replaces what it held.
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fromXml.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(fromXml.get()));
    EXPECT_TRUE(Equal(fromXml.get(), group.get()));
    auto named = New<GPGroupLayer, IGPValue>();
    QueryAs<IGPLayer>(named.get())->put_NameString(BString(L"n").get());
    const std::wstring bare = XmlOf(named.get(), L"Value");
    // A missing Layers element therefore means no children, not children left as they are.
    EXPECT_EQ(std::wstring::npos, bare.find(L"Layers"));
    auto drops = GroupOf({L"old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(bare.c_str(), drops.get()));
    EXPECT_TRUE(ChildNames(drops.get()).empty());
}

// Children that are composite layers themselves must come back with their own class and their own
// children.
TEST_F(CompositeLayers, GroupsOfGroupsAndNestingLimit)
{
    auto inner = GroupOf({L"a"});
    auto outer = GroupOf<GPBuildingSceneLayer>({L"b"});
    // Added after "b", so the inner group is child 1 when the outer layer is read back.
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(outer.get())->Add(QueryAs<IGPLayer>(inner.get()).get()));
    auto loaded = New<GPBuildingSceneLayer, IGPValue>();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(outer.get())));
    ComPtr<IGPLayer> child;
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(loaded.get())->get_Layer(1, child.put()));
    ASSERT_TRUE(QueryAs<IGPGroupLayer>(child.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a"}), ChildNames(QueryAs<IGPValue>(child.get()).get()));

    // Wraps an empty group in depth further groups, so nest(2) is three groups, one inside the
    // other.
    auto nest = [](int depth) {
        ComPtr<IGPValue> layer = New<GPGroupLayer, IGPValue>();
        for (int i = 0; i < depth; ++i) {
            auto next = New<GPGroupLayer, IGPValue>();
            QueryAs<IGPCompositeLayer>(next.get())->Add(QueryAs<IGPLayer>(layer.get()).get());
            layer = next;
        }
        return layer;
    };
    // The limit guards loading, where the depth is set by the stream's content. These two checks
    // stand one below and one above kMaxLayerNesting and leave the exact boundary open.
    EXPECT_EQ(S_OK, LoadFrom(New<GPGroupLayer, IGPValue>().get(), SavedBytes(nest(kMaxLayerNesting - 1).get())));
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPGroupLayer, IGPValue>().get(), SavedBytes(nest(kMaxLayerNesting + 1).get())));
}

TEST_F(CompositeLayers, AssignBetweenKindsCopiesChildrenDeeply)
{
    auto group = GroupOf({L"a", L"b"});
    // Any composite value is a source, the catalog layer too; a plain
    // layer is not.
    auto building = GroupOf<GPBuildingLayer>({L"old"});
    // The building layer gives up its child "old" and takes the group's two. Equality holds across
    // these kinds as well.
    ASSERT_EQ(S_OK, QueryAs<IClone>(building.get())->Assign(QueryAs<IClone>(group.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(building.get()));
    EXPECT_TRUE(Equal(building.get(), group.get()));
    EXPECT_TRUE(Equal(group.get(), building.get()));
    ComPtr<IGPLayer> child;
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(building.get())->get_Layer(0, child.put()));
    // Renames a child of the copy. If the copy shared its children with the source, the group
    // would show "changed" too; instead the group keeps its names and the two layers stop being
    // equal.
    ASSERT_EQ(S_OK, child->put_NameString(BString(L"changed").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(group.get()));
    EXPECT_FALSE(Equal(building.get(), group.get()));

    auto catalog = New<GPCatalogLayer, IGPValue>();
    QueryAs<IGPCompositeLayer>(catalog.get())->Add(QueryAs<IGPLayer>(NamedLayer(L"c").get()).get());
    ASSERT_EQ(S_OK, QueryAs<IClone>(group.get())->Assign(QueryAs<IClone>(catalog.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"c"}), ChildNames(group.get()));
    // A feature layer has no list of children to copy, so it is refused as an argument.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(group.get())->Assign(QueryAs<IClone>(NamedLayer(L"x").get()).get()));
    EXPECT_FALSE(Equal(group.get(), NamedLayer(L"x").get()));

    // The voxel layer takes its own kind only; a refused source leaves its
    // children.
    auto voxel = GroupOf<GPVoxelLayer>({L"v"});
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(voxel.get())->Assign(QueryAs<IClone>(building.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"v"}), ChildNames(voxel.get()));
    // Same child name, different kind: the voxel layer does not count a group as equal even when
    // the contents match.
    EXPECT_FALSE(Equal(voxel.get(), GroupOf({L"v"}).get()));
    auto voxelCopy = New<GPVoxelLayer, IGPValue>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(voxelCopy.get())->Assign(QueryAs<IClone>(voxel.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"v"}), ChildNames(voxelCopy.get()));
    EXPECT_TRUE(Equal(voxelCopy.get(), voxel.get()));

    // Empty clears the children.
    ASSERT_EQ(S_OK, group->Empty());
    EXPECT_TRUE(ChildNames(group.get()).empty());
    // An emptied group cannot be told from a new one, so nothing but its children may linger
    // either.
    EXPECT_TRUE(Equal(group.get(), New<GPGroupLayer, IGPValue>().get()));
}

// With a code it makes the platform's own mosaic dataset and sets the code on it. Without one it
// makes a double that carries only the mosaic marker, because a dataset that lacks the kind
// interface cannot be made from the real class here.
ComPtr<IGPValue> MosaicDataset(std::optional<LONG> kind)
{
    if (!kind) {
        ElementSpec spec;
        spec.markers = {IDEMosaicDataset::iid};
        return MakeElement(std::move(spec));
    }
    ComPtr<IGPValue> element;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DEMosaicDataset, element));
    EXPECT_EQ(S_OK, SetMosaicDatasetKind(element.get(), *kind));
    return element;
}

// Makes an elevation surface layer that differs from a new one in its surface type alone.
ComPtr<IGPValue> Surface(LONG type)
{
    auto surface = New<GPElevationSurfaceLayer, IGPValue>();
    EXPECT_EQ(S_OK, QueryAs<IGPElevationSurfaceLayer>(surface.get())->put_SurfaceType(type));
    return surface;
}

// Mosaic datasets by their kind code (none: no kind face, code 0), and
// elevation surfaces of mosaic datasets.
TEST_F(CompositeLayers, MosaicAndTrajectoryTypesTellDatasetsByKind)
{
    // No case is taken by both types. Code 3 still goes to the mosaic type, so that type is not
    // tied to code 0, while the trajectory type wants its own code exactly. Of the two surfaces
    // the mosaic type takes the one of type 29, and the trajectory type takes neither.
    const struct {
        ComPtr<IGPValue> value;
        bool mosaic, trajectory;
    } cases[] = {
        {MosaicDataset(0), true, false},           {MosaicDataset(kTrajectoryDatasetKind), false, true},
        {MosaicDataset(3), true, false},           {MosaicDataset(std::nullopt), true, false},
        {Surface(29), true, false},                {Surface(20), false, false},
    };
    auto mosaic = New<GPMosaicLayerType, IGPDataType>();
    auto trajectory = New<GPTrajectoryLayerType, IGPDataType>();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].mosaic, ValidValue(mosaic.get(), cases[i].value.get()));
        EXPECT_EQ(cases[i].trajectory, ValidValue(trajectory.get(), cases[i].value.get()));
    }
    // The helper works on datasets; a mosaic layer handed to it is refused rather than searched
    // for its dataset.
    EXPECT_EQ(E_INVALIDARG, SetMosaicDatasetKind(New<GPMosaicLayer, IGPValue>().get(), 8));

    // A mosaic layer keeps its dataset and the dataset's kind through both
    // forms, read into a used layer.
    auto layer = GroupOf<GPTrajectoryLayer>({L"old"});
    auto dataset = MosaicDataset(kTrajectoryDatasetKind);
    // The ampersand has to be escaped in XML and the umlaut lies outside ASCII, so a form that
    // treats either carelessly would return another path.
    QueryAs<IDataElement>(dataset.get())->put_CatalogPath(BString(L"C:/data/Flüge & Routen.gdb/tracks").get());
    auto trajectoryLayer = New<GPTrajectoryLayer, IGPValue>();
    // The layer refers to the dataset itself, which is then written as part of the layer.
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(trajectoryLayer.get())->putref_DataElement(QueryAs<IDataElement>(dataset.get()).get()));
    ASSERT_EQ(S_OK, LoadFrom(layer.get(), SavedBytes(trajectoryLayer.get())));
    auto fromXml = GroupOf<GPTrajectoryLayer>({L"old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(trajectoryLayer.get(), L"Value").c_str(), fromXml.get()));
    for (IGPValue* copy : {layer.get(), fromXml.get()}) {
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, QueryAs<IGPLayer>(copy)->get_DataElement(element.put()));
        LONG kind = 0;
        // The interface must be there before the code is read, since a dataset restored without it
        // would count as code 0 and become a mosaic.
        ASSERT_TRUE(QueryAs<IDEMosaicDatasetKind>(element.get()));
        EXPECT_EQ(S_OK, QueryAs<IDEMosaicDatasetKind>(element.get())->get_Kind(&kind));
        EXPECT_EQ(kTrajectoryDatasetKind, kind);
        EXPECT_EQ(L"C:/data/Flüge & Routen.gdb/tracks", TextOf(element.get()));
        EXPECT_TRUE(ChildNames(copy).empty());
        EXPECT_TRUE(Equal(copy, trajectoryLayer.get()));
        EXPECT_TRUE(Equal(trajectoryLayer.get(), copy));
        // The restored layer is still accepted by its own type.
        EXPECT_TRUE(ValidValue(New<GPTrajectoryLayerType, IGPDataType>().get(), copy));
    }
}

// The platform's fabric and network elements pass the layer type of their
// kind alone, and so does their own data type; a layer keeps its element
// through its stream.
TEST_F(CompositeLayers, PlatformElementsPassTheTypeOfTheirKind)
{
    // Elements made by the platform take the place of the marker doubles used above, so this
    // checks that the real classes carry the faces listed in kElementFaces.
    const struct {
        CLSID element;
        const KindRow* row;
    } cases[] = {{CLSID_DECadastralFabric, &kRows[8]}, {CLSID_DEParcelFabric, &kRows[9]},
                 {CLSID_DETraceNetwork, &kRows[13]}, {CLSID_DEUtilityNetwork, &kRows[14]},
                 {CLSID_DEMosaicDataset, &kRows[10]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.row->kind->value.name)));
        ComPtr<IGPValue> element;
        ASSERT_EQ(S_OK, OxCreateInstance(c.element, element));
        ComPtr<IGPDataType> elementType;
        ASSERT_EQ(S_OK, element->get_DataType(elementType.put()));
        ASSERT_TRUE(elementType);
        for (const KindRow& row : kRows) {
            if (Generic(row))
                continue;
            // The comparison is by address, with c.row pointing into the same table that the loop
            // walks by reference.
            EXPECT_EQ(&row == c.row, ValidValue(row.type().get(), element.get())) << row.kind->value.name;
            // A mosaic dataset's data type carries no kind code, so the trajectory type takes it
            // as well. The dataset itself has the default code and passes only the mosaic type.
            const bool typeTaken = &row == c.row || (c.row == &kRows[10] && &row == &kRows[11]);
            EXPECT_EQ(typeTaken, ValidType(row.type().get(), elementType.get())) << row.kind->value.name;
        }
        QueryAs<IDataElement>(element.get())->put_CatalogPath(BString(L"Netze/Süd 1").get());
        auto layer = c.row->value();
        ASSERT_EQ(S_OK, QueryAs<IGPLayer>(layer.get())->putref_DataElement(QueryAs<IDataElement>(element.get()).get()));
        auto loaded = c.row->value();
        // The layer is read into a new layer of the same kind, and the element must come back
        // equal, with its path intact.
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(layer.get())));
        ComPtr<IDataElement> kept;
        ASSERT_EQ(S_OK, QueryAs<IGPLayer>(loaded.get())->get_DataElement(kept.put()));
        EXPECT_TRUE(Equal(kept.get(), element.get()));
        EXPECT_EQ(L"Netze/Süd 1", TextOf(kept.get()));
        EXPECT_TRUE(Equal(loaded.get(), layer.get()));
    }
    // The file element's type is the file data type the KML type takes.
    ComPtr<IGPValue> file;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFile, file));
    ComPtr<IGPDataType> fileType;
    ASSERT_EQ(S_OK, file->get_DataType(fileType.put()));
    EXPECT_TRUE(ValidType(New<GPKMLLayerType, IGPDataType>().get(), fileType.get()));
    // The counterpart: a kind that is not meant for files refuses the same type.
    EXPECT_FALSE(ValidType(New<GPVoxelLayerType, IGPDataType>().get(), fileType.get()));
}

// The knowledge graph, trace network and utility network kinds: null
// arguments, stream failures passed on, copies of the layer part only.
TEST_F(CompositeLayers, MapMemberKindsAnswerByTheirOwnRules)
{
    // The second column is the answer to a null argument. The knowledge graph kind treats it as an
    // invalid argument, the two network kinds as a bad pointer.
    const struct {
        const KindRow* row;
        HRESULT null;
    } cases[] = {{&kRows[12], E_INVALIDARG}, {&kRows[13], E_POINTER}, {&kRows[14], E_POINTER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.row->kind->value.name)));
        auto type = c.row->type();
        // A caller's stale message pointer is cleared even for a null type
        // or value.
        ComPtr<IGPMessage> stale;
        ASSERT_EQ(S_OK, type->ValidateDataType(type.get(), stale.put()));
        // A second, unowned pointer to the message that stale keeps alive. The callee overwrites
        // it with null without releasing anything, so stale still holds the one reference and can
        // serve again below.
        IGPMessage* message = stale.get();
        EXPECT_EQ(c.null, type->ValidateDataType(nullptr, &message));
        EXPECT_EQ(nullptr, message);
        message = stale.get();
        EXPECT_EQ(c.null, type->ValidateValue(nullptr, nullptr, &message));
        EXPECT_EQ(nullptr, message);
        // A missing place for the result is E_POINTER for all three kinds, whatever they answer to
        // a null input.
        EXPECT_EQ(E_POINTER, type->ValidateDataType(type.get(), nullptr));
        VARIANT_BOOL identical = VARIANT_TRUE;
        // Being identical to null is an error for the knowledge graph kind, but a plain false with
        // S_OK for the networks. In both cases the flag, true beforehand, must be cleared.
        EXPECT_EQ(c.null == E_INVALIDARG ? E_INVALIDARG : S_OK, QueryAs<IClone>(type.get())->IsIdentical(nullptr, &identical));
        EXPECT_FALSE(identical);

        auto value = c.row->value();
        auto clone = QueryAs<IClone>(value.get());
        identical = VARIANT_TRUE;
        EXPECT_EQ(c.null == E_INVALIDARG ? E_INVALIDARG : S_OK, clone->IsIdentical(nullptr, &identical));
        EXPECT_FALSE(identical);
        EXPECT_EQ(c.null, clone->Assign(nullptr));
        VARIANT_BOOL equal = VARIANT_TRUE;
        // Unlike IsIdentical, IsEqual with null is an error for the networks too, and again false
        // is written along with the error code.
        EXPECT_EQ(c.null, clone->IsEqual(nullptr, &equal));
        EXPECT_FALSE(equal);
        EXPECT_EQ(E_POINTER, clone->IsEqual(clone.get(), nullptr));
        EXPECT_EQ(c.null, QueryAs<IPersistStream>(value.get())->Load(nullptr));
        EXPECT_EQ(c.null, QueryAs<IPersistStream>(value.get())->Save(nullptr, TRUE));

        // A refused child's own code (a class that is no layer), where the
        // group layer says E_FAIL; either way no child is kept.
        for (auto layer : {c.row->value(), New<GPGroupLayer, IGPValue>()}) {
            auto bytes = SavedBytes(layer.get());
            // A childless layer ends in its four-byte count, low byte first, so setting the first
            // of them to 1 announces one child. The class id appended next is where the reader
            // expects that child's class.
            bytes[bytes.size() - 4] = 1;
            const auto* clsid = reinterpret_cast<const unsigned char*>(&CLSID_Envelope);
            bytes.insert(bytes.end(), clsid, clsid + sizeof(CLSID));
            // The map-member kinds pass on the code of the refusal itself, so a caller can tell a
            // class that is not allowed from a damaged stream.
            EXPECT_EQ(QueryAs<IGPGroupLayer>(layer.get()) ? E_FAIL : E_ACCESSDENIED, LoadFrom(layer.get(), bytes));
            EXPECT_TRUE(ChildNames(layer.get()).empty());
        }
        auto two = SavedBytes(value.get());
        two[0] = 2;
        // An unknown version is E_FAIL here as in the group layer; the differing codes concern
        // children and null arguments.
        EXPECT_EQ(E_FAIL, LoadFrom(value.get(), two));

        // Text without a project keeps the text as the name.
        ComPtr<IGPMessage> set;
        // S_FALSE is a success code. A caller that looks only for failures goes on with a layer
        // that has a name but no layer found behind it.
        EXPECT_EQ(S_FALSE, value->SetAsText(BString(L"Netz Süd").get(), set.put()));
        EXPECT_EQ(L"Netz Süd", TextOf(value.get()));

        // Copies between layers of the kind take the layer part and leave
        // the target's children; another kind is refused.
        auto source = c.row->value();
        QueryAs<IGPCompositeLayer>(source.get())->Add(QueryAs<IGPLayer>(NamedLayer(L"a").get()).get());
        QueryAs<IGPLayer>(source.get())->put_NameString(BString(L"Source").get());
        auto target = c.row->value();
        QueryAs<IGPCompositeLayer>(target.get())->Add(QueryAs<IGPLayer>(NamedLayer(L"t1").get()).get());
        QueryAs<IGPCompositeLayer>(target.get())->Add(QueryAs<IGPLayer>(NamedLayer(L"t2").get()).get());
        // The source is named "Source" and has the child "a"; the target has "t1" and "t2".
        // Afterwards the target is called "Source" and still has "t1" and "t2".
        ASSERT_EQ(S_OK, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(source.get()).get()));
        EXPECT_EQ(L"Source", TextOf(target.get()));
        EXPECT_EQ((std::vector<std::wstring>{L"t1", L"t2"}), ChildNames(target.get()));
        // Equality leaves the children out as well: "a" on one side and "t1", "t2" on the other
        // still compare equal. Code that needs equal children has to compare the lists itself.
        EXPECT_TRUE(Equal(target.get(), source.get()));
        EXPECT_TRUE(Equal(source.get(), target.get()));
        EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(target.get())->Assign(QueryAs<IClone>(GroupOf({L"g"}).get()).get()));
        // The group has the same children as the target, yet it is of another kind and so not
        // equal.
        EXPECT_FALSE(Equal(target.get(), GroupOf({L"t1", L"t2"}).get()));
        // Their stream carries the children all the same.
        auto loaded = c.row->value();
        // Saving and loading therefore keep more than Assign does, and one cannot stand in for the
        // other.
        ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(target.get())));
        EXPECT_EQ((std::vector<std::wstring>{L"t1", L"t2"}), ChildNames(loaded.get()));
    }
}

// Takes both minimums first, then both maximums.
ComPtr<IEnvelope> Box(double xMin, double yMin, double xMax, double yMax)
{
    ComPtr<IEnvelope> box;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, box));
    EXPECT_EQ(S_OK, box->PutCoords(xMin, yMin, xMax, yMax));
    return box;
}

// Returns the four sides as one vector so that tests can compare them in a single step. A layer
// without an extent answers S_OK with a null envelope, which becomes an empty vector.
std::vector<double> Coords(IUnknown* value)
{
    ComPtr<IEnvelope> extent;
    EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(value)->get_Extent(extent.put()));
    if (!extent)
        return {};
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    EXPECT_EQ(S_OK, extent->QueryCoords(&xMin, &yMin, &xMax, &yMax));
    return {xMin, yMin, xMax, yMax};
}

// Without an extent of its own a composite layer spans its children, and
// the children's envelopes stay as they were.
TEST_F(CompositeLayers, ExtentIsOwnElseTheUnionOfTheChildren)
{
    auto group = GroupOf({L"a", L"b", L"c"});
    auto composite = QueryAs<IGPCompositeLayer>(group.get());
    // None of the children has an extent yet, so there is nothing to span and the group has none
    // either.
    EXPECT_TRUE(Coords(group.get()).empty());
    ComPtr<IGPLayer> a, b;
    composite->get_Layer(0, a.put());
    composite->get_Layer(1, b.put());
    QueryAs<IDEGeoDataset>(a.get())->putref_Extent(Box(0, 0, 2, 2).get());
    QueryAs<IDEGeoDataset>(b.get())->putref_Extent(Box(1, -1, 5, 1).get());
    // Smallest minimums and largest maximums of the two boxes: min(0, 1) = 0, min(0, -1) = -1,
    // max(2, 5) = 5 and max(2, 1) = 2. The third child still has no extent and must be passed
    // over, not counted as a box at the origin.
    EXPECT_EQ((std::vector<double>{0, -1, 5, 2}), Coords(group.get()));
    // Growing the first child's envelope in place to build the union would show here.
    EXPECT_EQ((std::vector<double>{0, 0, 2, 2}), Coords(a.get()));
    // The group's own box wins outright, even though it touches none of the children.
    QueryAs<IDEGeoDataset>(group.get())->putref_Extent(Box(7, 7, 8, 8).get());
    EXPECT_EQ((std::vector<double>{7, 7, 8, 8}), Coords(group.get()));
}

// A group of two feature layers of a GeoPackage written with GDAL (with an
// awkward file name), made by the feature layer type from their paths.
TEST_F(CompositeLayers, AGroupOfGeoPackageLayersSurvivesStreamAndXml)
{
    auto featureType = New<GPFeatureLayerType, IGPDataType>();
    auto group = New<GPGroupLayer, IGPValue>();
    QueryAs<IGPLayer>(group.get())->put_NameString(BString(L"Städte").get());
    for (const wchar_t* name : {L"/parcels", L"/solids"}) {
        ComPtr<IGPValue> child;
        // The type turns the path text into a layer of the real data, so these children have
        // extents and references that were not set by hand.
        ASSERT_EQ(S_OK, featureType->CreateValue(BString(CityGeoPackage() + name).get(), child.put()));
        ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(group.get())->Add(QueryAs<IGPLayer>(child.get()).get()));
    }
    const std::vector<double> extent = Coords(group.get());
    // Without this check a missing extent would compare equal to a missing extent in the copies,
    // and the later comparison would prove nothing.
    ASSERT_EQ(4u, extent.size());
    ComPtr<ISpatialReference> reference;
    // The group was never given a reference, so the one it answers comes from its children.
    EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(group.get())->get_SpatialReference(reference.put()));
    EXPECT_TRUE(reference);

    auto fromStream = GroupOf({L"old"});
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(group.get())));
    auto fromXml = GroupOf({L"old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(group.get(), L"Value").c_str(), fromXml.get()));
    for (IGPValue* copy : {fromStream.get(), fromXml.get()}) {
        LONG count = 0;
        ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(copy)->get_Count(&count));
        ASSERT_EQ(2, count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPLayer> child;
            ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(copy)->get_Layer(i, child.put()));
            // The children must return as feature layers and not merely as some layer with the
            // right name.
            EXPECT_TRUE(QueryAs<IGPFeatureLayer>(child.get()));
            // Order matters: the first child is the parcels layer, the second the solids layer,
            // each with its full path.
            EXPECT_EQ(CityGeoPackage() + (i == 0 ? L"/parcels" : L"/solids"), TextOf(child.get()));
        }
        // The sides are compared exactly, so neither form may round the coordinates it stores.
        EXPECT_EQ(extent, Coords(copy));
        EXPECT_TRUE(Equal(copy, group.get()));
        EXPECT_TRUE(Equal(group.get(), copy));
    }
}

} // namespace
