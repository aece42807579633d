// The plain layer kinds over the kind table: identity, validation, stream
// forms by document version, document-version answers; layers of real data
// written with GDAL through stream and XML; the elevation surface and LAS
// dataset layers' own members.
#include "layers/GPLayers.h"
#include "layers/GPNetworkDatasetLayer.h"

#include "com/stream.h"
#include "docmodel/DataConnection.h"
#include "layers/GPRasterLayer.h"
#include "elemfound/XMLVersionSupport.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/BString.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IFIDSet.h"
#include "support/DataFixtures.h"
#include "layers/LayerChecks.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "utilities/core/GPUtilities.h"
#include "viewfound/LayerKindFaces.h"
#include "support/ValueProbes.h"
#include "elemfound/IGPVariable.h"
#include "veltraxis/IGxFilterInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Registered by the fixture so that the library can make these classes by class identifier.
// GPCatalogDynamicGroupLayer has no type class here and therefore no row in the table below; it is
// used just where a test names it directly.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false),
    Listed<GPLayer>(),
    Listed<GPLayerType>(),
    Listed<GP3DTilesLayer>(),
    Listed<GP3DTilesLayerType>(),
    Listed<GPCatalogDynamicGroupLayer>(),
    Listed<GPDiagramLayer>(),
    Listed<GPDiagramLayerType>(),
    Listed<GPElevationSurfaceLayer>(),
    Listed<GPElevationSurfaceLayerType>(),
    Listed<GPGraphicsLayer>(),
    Listed<GPGraphicsLayerType>(),
    Listed<GPInternetTiledLayer>(),
    Listed<GPInternetTiledLayerType>(),
    Listed<GPLasDatasetLayer>(),
    Listed<GPLasDatasetLayerType>(),
    Listed<GPMapServerLayer>(),
    Listed<GPMapServerLayerType>(),
    Listed<GPRasterLayer>(),
    Listed<GPRasterLayerType>(),
    Listed<GPNetworkDatasetLayer>(),
    Listed<GPNetworkDatasetLayerType>(),
    Listed<GPTerrainLayer>(),
    Listed<GPTerrainLayerType>(),
    Listed<GPTinLayer>(),
    Listed<GPTinLayerType>(),
    Listed<GPTopologyLayer>(),
    Listed<GPTopologyLayerType>(),
    Listed<GPVectorLayer>(),
    Listed<GPVectorLayerType>(),
};

// The layer classes, the values and the utilities object made by class
// identifier, as the library makes them.
class LayerKinds : public ::testing::Test {
    // Built first and destroyed last, so the value classes are available for as long as the layer
    // classes are registered.
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
};

// One row per kind with a type: the value's and the type's makers.
struct KindRow {
    const LayerKind* kind;
    // A maker instead of a shared object: tests set members, load streams and hand values to
    // holders, and each use must start from a fresh one.
    ComPtr<IGPValue> (*value)();
    ComPtr<IGPDataType> (*type)();
};

// Takes one template argument, so its address fits the maker pointer in KindRow, and tests can
// call it for a class that has no row.
template <class V>
ComPtr<IGPValue> NewValue()
{
    return New<V, IGPValue>();
}
template <class T>
ComPtr<IGPDataType> NewType()
{
    return New<T, IGPDataType>();
}

// KIND_ROW(GPTinLayer) expands to kGPTinLayerKind, NewValue<GPTinLayer> and
// NewType<GPTinLayerType>, so the three names must follow this pattern.
#define KIND_ROW(Name) KindRow{&k##Name##Kind, &NewValue<Name>, &NewType<Name##Type>}
// The holder test picks the layer of another kind from positions 1 and 2, the 3D tiles and the
// diagram layer. When rows are moved, those two places must keep holding two different kinds,
// neither of them the generic one.
const KindRow kRows[] = {
    KIND_ROW(GPLayer),         KIND_ROW(GP3DTilesLayer),      KIND_ROW(GPDiagramLayer),
    KIND_ROW(GPElevationSurfaceLayer), KIND_ROW(GPGraphicsLayer), KIND_ROW(GPInternetTiledLayer),
    KIND_ROW(GPLasDatasetLayer), KIND_ROW(GPMapServerLayer),  KIND_ROW(GPNetworkDatasetLayer), KIND_ROW(GPRasterLayer), KIND_ROW(GPTerrainLayer),
    KIND_ROW(GPTinLayer),      KIND_ROW(GPTopologyLayer),     KIND_ROW(GPVectorLayer),
};
#undef KIND_ROW

// Whether a validation's message says valid.

TEST_F(LayerKinds, EachKindNamesItsValueAndAcceptsOnlyItsOwnKind)
{
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto value = row.value();
        auto type = row.type();
        ASSERT_TRUE(value && type);
        CLSID clsid{};
        EXPECT_EQ(S_OK, QueryAs<IPersistStream>(value.get())->GetClassID(&clsid));
        EXPECT_EQ(*row.kind->value.clsid, clsid);
        // The value must answer the interface its table row names, and IXMLVersionSupport must be
        // absent from all of them.
        EXPECT_TRUE(layer_rules::Answers(value.get(), row.kind->valueInterface));
        EXPECT_FALSE(layer_rules::Answers(value.get(), IXMLVersionSupport::iid));
        EXPECT_EQ(row.kind->type->Name(), TextOf(type.get(), &IGPDataType::get_Name));
        for (const KindRow& other : kRows) {
            const bool same = &other == &row;
            // The generic type takes every layer value; terrain and TIN
            // types take elevation surface types.
            const bool takesValue = same || row.kind == &kGPLayerKind;
            // Terrain and TIN types take the elevation surface type, yet the line above does not
            // let them take a fresh elevation surface value. As a type the surface might become
            // either; as a value its surface type number decides, and none has been set here.
            const bool takesType = same || row.kind == &kGPLayerKind || (row.kind->acceptsSurfaceTypes && other.kind == &kGPElevationSurfaceLayerKind);
            EXPECT_EQ(takesValue, ValidValue(type.get(), other.value().get())) << other.kind->value.name;
            EXPECT_EQ(takesType, ValidType(type.get(), other.type().get())) << other.kind->value.name;
        }
        // A clone is equal but not identical.
        ComPtr<IClone> copy;
        ASSERT_EQ(S_OK, QueryAs<IClone>(value.get())->Clone(copy.put()));
        // Starts as true, so the expected false has to be written by IsIdentical. The clone is a
        // second object and must differ in identity even though its content is equal.
        VARIANT_BOOL flag = VARIANT_TRUE;
        EXPECT_EQ(S_OK, QueryAs<IClone>(value.get())->IsIdentical(copy.get(), &flag));
        EXPECT_EQ(VARIANT_FALSE, flag);
        EXPECT_TRUE(Equal(copy.get(), value.get()));
    }
}

// A layer file's type passes every kind; an element type passes the kinds
// that take that element; a type that is neither passes none but the
// generic one, which takes only layer types.
TEST_F(LayerKinds, TypesTakeLayerFilesAndTheirElementTypes)
{
    const IID elementTypes[] = {IDETinType::iid, IDETerrainType::iid, IDELasDatasetType::iid, IDETopologyType::iid,
                               IDENetworkDatasetType::iid};
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        EXPECT_TRUE(ValidType(type.get(), TypeAnswering({IDELayerType::iid}).get()));
        EXPECT_FALSE(ValidType(type.get(), TypeAnswering({}).get()));
        // The expectation comes from the table: a row passes the one element type it names. A row
        // that names none of these five must refuse them all.
        for (const IID& elementType : elementTypes)
            EXPECT_EQ(row.kind->elementType == elementType, ValidType(type.get(), TypeAnswering({elementType}).get()));
    }
}

// An element of a kind's data passes that kind's type alone; an element
// that answers two kinds' markers passes both.
TEST_F(LayerKinds, ValuesTakeTheElementsOfTheirKind)
{
    const std::vector<IID> elements[] = {{IDETin::iid}, {IDETerrain::iid}, {IDELasDataset::iid},
                                         {IDETopology::iid}, {IDETin::iid, IDETopology::iid}};
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        for (const auto& markers : elements) {
            ElementSpec spec;
            spec.faces = kDataElementFace;
            spec.markers = markers;
            // GUID_NULL marks a kind that takes no element. For the element with both markers, the
            // TIN and the topology rows expect true and the terrain row false.
            const bool own = row.kind->elementValue != GUID_NULL &&
                             std::find(markers.begin(), markers.end(), row.kind->elementValue) != markers.end();
            EXPECT_EQ(own, ValidValue(type.get(), MakeElement(std::move(spec)).get())) << markers.size();
        }
        EXPECT_FALSE(ValidValue(type.get(), PlainValue().get()));
    }
}

// A value holding a layer, by the kind's holder rule: the generic type takes
// any holder unasked, the graphics type none; the others take one that
// holds none or a layer of the kind, and only the diagram type passes a
// failing holder's status on.
TEST_F(LayerKinds, HoldersFollowTheirKindsRule)
{
    // The four states a holder can be in: no layer, a layer of the row's own kind, one of another
    // kind, and a holder whose answer is a failure.
    enum Holds { kNothing, kOwn, kOther, kFailing };
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        const HolderRule rule = row.kind->holder;
        // Row 1 borrows from row 2 and all other rows borrow from row 1, so the borrowed layer is
        // never of the row's own kind.
        const KindRow& other = &row == &kRows[1] ? kRows[2] : kRows[1];
        for (Holds holds : {kNothing, kOwn, kOther, kFailing}) {
            SCOPED_TRACE(static_cast<int>(holds));
            ElementSpec spec;
            spec.faces = kLayerHolderFace;
            if (holds == kOwn)
                spec.layer = QueryAs<IUnknown>(row.value().get());
            if (holds == kOther)
                spec.layer = QueryAs<IUnknown>(other.value().get());
            if (holds == kFailing)
                spec.layerStatus = E_FAIL;
            auto holder = MakeElement(std::move(spec));
            ComPtr<IGPMessage> message;
            // Calls ValidateValue directly because the status matters here as well as the message.
            const HRESULT hr = row.type()->ValidateValue(holder.get(), nullptr, message.put());
            // Under this rule the holder's E_FAIL comes back as the call's own status, so the
            // message is not looked at. Under the other rules the call still returns S_OK.
            if (rule == HolderRule::kAskHeldPassFailure && holds == kFailing) {
                EXPECT_EQ(E_FAIL, hr);
                continue;
            }
            EXPECT_EQ(S_OK, hr);
            // kAcceptAny is valid in all four states and kNone in none. For the remaining rules
            // just the other kind's layer is refused, so a failing holder whose status is not
            // passed on counts as valid, like an empty one.
            const bool valid = rule == HolderRule::kAcceptAny || (rule != HolderRule::kNone && holds != kOther);
            EXPECT_EQ(valid, SaysValid(message.get()));
        }
    }
}

// A graphics layer value is one whose dataset is a map's graphics layer.
TEST_F(LayerKinds, TheGraphicsTypeTakesAValueOfAGraphicsLayer)
{
    // Replaces the utilities for the length of the test, so the hook below decides which dataset a
    // layer value has.
    ScopedUtilitiesDoubles doubles;
    const struct {
        std::vector<IID> datasetAnswers;
        bool valid;
    } cases[] = {{{ICIMGraphicsLayer::iid}, true}, {{}, false}};
    for (const auto& c : cases) {
        DataPathHooks hooks;
        // The same kind of plain value is validated in both cases; the dataset returned here is
        // the one difference. detach gives the reference to the caller, who must release it. The
        // hook refers to c of the current pass and is replaced in the next.
        hooks.getDatasetOfLayerValue = [&](IUnknown*, IUnknown** dataset) {
            *dataset = QueryAs<IUnknown>(TypeAnswering(c.datasetAnswers).get()).detach();
            return S_OK;
        };
        ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
        EXPECT_EQ(c.valid, ValidValue(NewType<GPGraphicsLayerType>().get(), PlainValue().get()));
    }
}

// The browse filters by the kind's rule: the layer file filter alone, none,
// or the kind's own list in its order; open and save alike.
TEST_F(LayerKinds, FiltersFollowTheirKindsRuleInOrder)
{
    // Lists the filter names in array order. A null array gives an empty list, which is how a kind
    // without filters appears.
    auto namesOf = [](IArray* filters) {
        std::vector<std::wstring> names;
        LONG count = 0;
        if (filters && SUCCEEDED(filters->get_Count(&count)))
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> filter;
                filters->get_Element(i, filter.put());
                names.push_back(TextOf(QueryAs<IGxObjectFilter>(filter.get()).get(), &IGxObjectFilter::get_Name));
            }
        return names;
    };
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        std::vector<std::wstring> expected;
        // The span chosen below can point into this array, so the array has to live as long as the
        // span does, to the end of the pass.
        const CLSID layerFiles[] = {CLSID_GxFilterLayers};
        std::span<const CLSID> classes = row.kind->filters == FilterRule::kBaseFilters ? std::span<const CLSID>(layerFiles)
                                         : row.kind->filters == FilterRule::kOwnFilters ? row.kind->ownFilters
                                                                                        : std::span<const CLSID>();
        // The expected names come from filters made here. They are other objects than those the
        // type returns, so names are compared and not pointers, and the vector comparison checks
        // the order as well.
        for (const CLSID& filterClass : classes) {
            ComPtr<IGxObjectFilter> filter;
            ASSERT_EQ(S_OK, OxCreateInstance(filterClass, filter));
            expected.push_back(TextOf(filter.get(), &IGxObjectFilter::get_Name));
        }
        auto info = QueryAs<IGxFilterInfo>(row.type().get());
        ComPtr<IArray> open;
        ComPtr<IArray> save;
        ASSERT_EQ(S_OK, info->get_OpenGxObjectFilters(open.put()));
        ASSERT_EQ(S_OK, info->get_SaveGxObjectFilters(save.put()));
        // A kind without filters must give a null array, not an empty one; for the names alone the
        // two would look the same.
        EXPECT_EQ(expected.empty(), !open);
        EXPECT_EQ(expected, namesOf(open.get()));
        EXPECT_EQ(expected, namesOf(save.get()));
    }
}

TEST_F(LayerKinds, ElevationSurfacesAreTerrainsAtTwentyAndTinsAtFourteen)
{
    // One class of value is judged by its number alone. 20 passes the terrain type, 14 the TIN
    // type, and -1 passes neither, so an elevation surface is not accepted merely for being one.
    const struct {
        LONG surfaceType;
        bool terrain, tin;
    } cases[] = {{20, true, false}, {14, false, true}, {-1, false, false}};
    auto terrain = NewType<GPTerrainLayerType>();
    auto tin = NewType<GPTinLayerType>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surfaceType);
        auto surface = NewValue<GPElevationSurfaceLayer>();
        ASSERT_EQ(S_OK, QueryAs<IGPElevationSurfaceLayer>(surface.get())->put_SurfaceType(c.surfaceType));
        EXPECT_EQ(c.terrain, ValidValue(terrain.get(), surface.get()));
        EXPECT_EQ(c.tin, ValidValue(tin.get(), surface.get()));
    }
}

TEST_F(LayerKinds, StreamsFollowTheirKindsRuleByDocumentVersion)
{
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto value = row.value();
        for (kavoTerrixVersion document = 0; document <= 5; ++document) {
            teststreams::Bytes bytes;
            ASSERT_EQ(S_OK, SaveFor(document, value.get(), bytes));
            // Before document version 5 these two rules write nothing: the save succeeds and
            // leaves no bytes. There is nothing to load back then, so the pass ends at the check
            // below.
            const bool nothing = document < 5 && (row.kind->stream == StreamRule::kSavedFromSixth ||
                                                  row.kind->stream == StreamRule::kLasDataset);
            EXPECT_EQ(nothing, bytes.empty()) << document;
            if (bytes.empty())
                continue;
            auto loaded = row.value();
            EXPECT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
            EXPECT_TRUE(Equal(loaded.get(), value.get()));
            // Version 0 loads for the version-1 kinds, 2 for none of the others.
            for (SHORT version : {SHORT{0}, SHORT{2}, SHORT{3}}) {
                // Overwrites the low byte of the version at the start of the stream and leaves the
                // rest as saved, so the version alone can change the outcome. Version 0 loads
                // under kVersion1 and kSurfaceTypeFirst, while 3 fails for every rule tested here.
                auto changed = bytes;
                changed[0] = static_cast<uint8_t>(version);
                const bool accepted = (version == 0 && (row.kind->stream == StreamRule::kVersion1 ||
                                                        row.kind->stream == StreamRule::kSurfaceTypeFirst));
                // Two cases are left out. The base form is not tested for altered versions here,
                // and a LAS stream marked as version 2 would also need the kept element after it,
                // which a later test adds.
                if (row.kind->stream == StreamRule::kBaseForm || (version == 2 && row.kind->stream == StreamRule::kLasDataset))
                    continue;
                EXPECT_EQ(accepted ? S_OK : E_FAIL, LoadFrom(row.value().get(), changed)) << version;
            }
        }
    }
}

TEST_F(LayerKinds, DocumentVersionAnswers)
{
    auto generic = NewValue<GPLayer>();
    VARIANT_BOOL supported = VARIANT_TRUE;
    auto support = QueryAs<IDocumentVersionSupport>(generic.get());
    ASSERT_TRUE(support);
    // Version 4 is the last one refused and 5 the first one supported. The flag starts as true, so
    // the first answer has to be written to pass.
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(4, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    EXPECT_EQ(S_OK, support->IsSupportedAtVersion(5, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);

    auto tiles = QueryAs<IDocumentVersionSupportGEN>(NewValue<GP3DTilesLayer>().get());
    ASSERT_TRUE(tiles);
    // A zeroed VARIANT is VT_EMPTY, so VT_NULL below shows that the call wrote its answer: it
    // succeeds, but there is no object to stand in for the layer.
    VARIANT stand{};
    EXPECT_EQ(S_OK, tiles->ConvertToSupportedObject(4, &stand));
    EXPECT_EQ(VT_NULL, stand.vt);

    auto terrain = NewValue<GPTerrainLayer>();
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(terrain.get())->put_NameString(BString(L"Peaks").get()));
    ComPtr<IUnknown> replacement;
    // The terrain layer, by contrast, does get a replacement, and its text is the layer's name.
    ASSERT_EQ(S_OK, QueryAs<IDocumentVersionSupport>(terrain.get())->ConvertToSupportedObject(1, replacement.put()));
    EXPECT_EQ(L"Peaks", TextOf(replacement.get()));
    // The elevation surface layer does not answer this interface at all, so callers must check the
    // query before using the result.
    EXPECT_FALSE(QueryAs<IDocumentVersionSupport>(NewValue<GPElevationSurfaceLayer>().get()));
}

TEST_F(LayerKinds, TheElevationSurfaceTypeTravelsThroughStreamAndXml)
{
    auto surface = NewValue<GPElevationSurfaceLayer>();
    ASSERT_EQ(S_OK, QueryAs<IGPElevationSurfaceLayer>(surface.get())->put_SurfaceType(20));
    auto fromStream = NewValue<GPElevationSurfaceLayer>();
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(surface.get())));
    ComPtr<IGPValue> fromXml;
    // Makes the object from its class name, unlike XmlDeserializeInto, which fills an existing
    // one. The name must be that of a registered class.
    ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(surface.get(), L"Value").c_str(), L"GPElevationSurfaceLayer",
                                         IGPValue::iid, fromXml.put_void()));
    for (IGPValue* copy : {fromStream.get(), fromXml.get()}) {
        // Starts at 0, so the 20 must have come from the copy. Equality alone would not show this
        // if the comparison left the surface type out.
        LONG type = 0;
        EXPECT_EQ(S_OK, QueryAs<IGPElevationSurfaceLayer>(copy)->get_SurfaceType(&type));
        EXPECT_EQ(20, type);
        EXPECT_TRUE(Equal(copy, surface.get()));
    }
}

TEST_F(LayerKinds, TextThatNamesNoMapMemberIsKeptAsTheName)
{
    for (auto value : {NewValue<GPCatalogDynamicGroupLayer>(), NewValue<GPDiagramLayer>(), NewValue<GP3DTilesLayer>()}) {
        ComPtr<IGPMessage> message;
        // S_FALSE still counts as success: the text finds no map member, but the value keeps it
        // and gives it back as its own text.
        EXPECT_EQ(S_FALSE, value->SetAsText(BString(L"City Mesh").get(), message.put()));
        EXPECT_EQ(L"City Mesh", TextOf(value.get()));
    }
}

TEST_F(LayerKinds, LayersOfRealDataKeepElementExtentAndSpatialReference)
{
    for (const std::wstring& path : {Samples().geoPackage + L"/points", Samples().geoPackage + L"/zones",
                                     Samples().fileGdb + L"/roads"}) {
        SCOPED_TRACE(::testing::PrintToString(path));
        auto type = NewType<GPTopologyLayerType>();
        ComPtr<IGPValue> value;
        // CreateValue makes a topology layer from each of these paths, although validation would
        // ask for a topology element. Here the layer just carries the element, extent and spatial
        // reference of real data.
        ASSERT_EQ(S_OK, type->CreateValue(BString(path).get(), value.put()));
        ASSERT_TRUE(QueryAs<IGPTopologyLayer>(value.get()));
        auto fromStream = NewValue<GPTopologyLayer>();
        ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(value.get())));
        ComPtr<IGPValue> fromXml;
        ASSERT_EQ(S_OK, XmlDeserializeObject(XmlOf(value.get(), L"Value").c_str(), L"GPTopologyLayer",
                                             IGPValue::iid, fromXml.put_void()));
        // The layer itself is checked along with its two copies, so a member missing from the
        // start is not mistaken for one lost in the stream or the XML.
        for (IGPValue* copy : {value.get(), fromStream.get(), fromXml.get()}) {
            EXPECT_EQ(path, TextOf(copy));
            ComPtr<IEnvelope> extent;
            ComPtr<ISpatialReference> reference;
            EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(copy)->get_Extent(extent.put()));
            EXPECT_EQ(S_OK, QueryAs<IDEGeoDataset>(copy)->get_SpatialReference(reference.put()));
            EXPECT_TRUE(extent && reference);
            EXPECT_TRUE(Equal(copy, value.get()));
        }
    }
}

// A layer holding a selection, a data connection and variables, written in
// both forms and read into a layer that already holds others of each.
ComPtr<IGPValue> LayerWithEveryMember()
{
    // Two calls to this function give separate but equal layers, so a test can change one and
    // compare it with the other. It uses EXPECT because gtest's ASSERT macros do not work in a
    // function that returns a value.
    auto value = NewValue<GPTopologyLayer>();
    auto layer = QueryAs<IGPLayer>(value.get());
    ComPtr<IFIDSet> fids;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_FIDSet, fids));
    fids->Add(4);
    fids->Add(11);
    ComPtr<ICIMDataConnection> connection;
    EXPECT_EQ(S_OK, CreateDataConnection(BString(L"/data/city.gpkg").get(), BString(L"parcels").get(),
                                         connection.put()));
    ComPtr<IGPVariable> variable;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPVariable, variable));
    EXPECT_EQ(S_OK, variable->put_Name(BString(L"Zone").get()));
    ComPtr<IArray> variables;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, variables));
    variables->Add(variable.get());
    // A null entry is allowed in the list and counts: the forms must bring back two entries, the
    // variable and the empty place.
    variables->Add(nullptr);
    EXPECT_EQ(S_OK, layer->put_NameString(BString(L"Parcels").get()));
    EXPECT_EQ(S_OK, layer->putref_FIDSet(fids.get()));
    EXPECT_EQ(S_OK, layer->putref_LayerDataConnection(connection.get()));
    EXPECT_EQ(S_OK, QueryAs<IGPValueExpression>(value.get())->putref_Variables(variables.get()));
    return value;
}

TEST_F(LayerKinds, SelectionConnectionAndVariablesSurviveEveryForm)
{
    auto value = LayerWithEveryMember();
    // The target starts with one more identifier than the source, 4, 11 and 99. If a form merged
    // instead of replacing, the count would be 3 and not the expected 2. This relies on get_FIDSet
    // handing out the layer's own set.
    auto used = [] {
        auto other = LayerWithEveryMember();
        ComPtr<IFIDSet> fids;
        QueryAs<IGPLayer>(other.get())->get_FIDSet(fids.put());
        fids->Add(99);
        return other;
    };
    auto fromStream = used();
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(value.get())));
    auto fromXml = used();
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(value.get(), L"Value").c_str(), fromXml.get()));
    auto copy = used();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(value.get()).get()));
    // Stream, XML and Assign each have their own path through the members, so all three results go
    // through the same checks.
    for (IGPValue* read : {fromStream.get(), fromXml.get(), copy.get()}) {
        EXPECT_TRUE(Equal(read, value.get()));
        EXPECT_TRUE(Equal(value.get(), read));
        ComPtr<IFIDSet> fids;
        ComPtr<IUnknown> connection;
        ComPtr<IArray> variables;
        ASSERT_EQ(S_OK, QueryAs<IGPLayer>(read)->get_FIDSet(fids.put()));
        ASSERT_EQ(S_OK, QueryAs<IGPLayer>(read)->get_LayerDataConnection(connection.put()));
        ASSERT_EQ(S_OK, QueryAs<IGPValueExpression>(read)->get_Variables(variables.put()));
        ASSERT_TRUE(fids && connection && variables);
        LONGLONG ids = 0;
        fids->get_Count(&ids);
        EXPECT_EQ(2, ids);
        EXPECT_EQ(L"/data/city.gpkg", TextOf(QueryAs<ICIMDataConnection>(connection.get()).get(),
                                             &ICIMDataConnection::get_WorkspacePath));
        LONG count = 0;
        variables->get_Count(&count);
        // Stops the test on a wrong count, since the next lines read and use entry 0.
        ASSERT_EQ(2, count);
        ComPtr<IUnknown> variable;
        variables->get_Element(0, variable.put());
        EXPECT_EQ(L"Zone", TextOf(QueryAs<IGPVariable>(variable.get()).get(), &IGPVariable::get_Name));
    }
    // A copy holds its own variables: renaming the source's leaves it alone.
    ComPtr<IArray> own;
    ComPtr<IUnknown> first;
    QueryAs<IGPValueExpression>(value.get())->get_Variables(own.put());
    // This is the variable object the source layer holds, not a copy, so renaming it changes the
    // source. The earlier Assign must have made a new variable for the copy, or both would change
    // and stay equal.
    own->get_Element(0, first.put());
    QueryAs<IGPVariable>(first.get())->put_Name(BString(L"Other").get());
    EXPECT_FALSE(Equal(copy.get(), value.get()));
    EXPECT_FALSE(Equal(value.get(), copy.get()));

    // Only variables make a list; no list and an empty one differ.
    ComPtr<IArray> strangers;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, strangers));
    // A plain value is no variable, so the whole list is refused with E_INVALIDARG. After
    // RemoveAll the same list object is accepted, which shows that the content was the reason.
    strangers->Add(QueryAs<IUnknown>(PlainValue().get()).get());
    EXPECT_EQ(E_INVALIDARG, QueryAs<IGPValueExpression>(copy.get())->putref_Variables(strangers.get()));
    ASSERT_EQ(S_OK, strangers->RemoveAll());
    auto none = NewValue<GPTopologyLayer>();
    auto empty = NewValue<GPTopologyLayer>();
    ASSERT_EQ(S_OK, QueryAs<IGPValueExpression>(empty.get())->putref_Variables(strangers.get()));
    // Here an empty list and no list are different states, unlike the children of a catalog layer.
    // The stream has to keep them apart too, which the reload below checks.
    EXPECT_FALSE(Equal(none.get(), empty.get()));
    auto reloaded = NewValue<GPTopologyLayer>();
    ASSERT_EQ(S_OK, LoadFrom(reloaded.get(), SavedBytes(empty.get())));
    EXPECT_TRUE(Equal(reloaded.get(), empty.get()));
}

// Stored texts with a zero character are refused: XML could not carry them.
TEST_F(LayerKinds, AStoredTextWithAZeroCharacterIsRefused)
{
    auto value = NewValue<GPLayer>();
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(value.get())->put_MapName(BString(L"abc").get()));
    teststreams::Bytes bytes = SavedBytes(value.get());
    // The text abc as UTF-16 with the low byte first, two bytes per character, which is how it
    // lies in the stream.
    const teststreams::Bytes abc = {'a', 0, 'b', 0, 'c', 0};
    auto at = std::search(bytes.begin(), bytes.end(), abc.begin(), abc.end());
    // The write below goes through this iterator, so the search must have found the text.
    ASSERT_NE(bytes.end(), at);
    // Offset 2 is the low byte of the b. Its high byte is already 0, so the character becomes zero
    // while the stream keeps its size and any stored length stays right. The text itself is then
    // the one reason to refuse.
    at[2] = 0;
    auto loaded = NewValue<GPLayer>();
    EXPECT_EQ(E_FAIL, LoadFrom(loaded.get(), bytes));
}

TEST_F(LayerKinds, TheLasLayerKeepsTheElementItIsGiven)
{
    auto las = NewValue<GPLasDatasetLayer>();
    auto layer = QueryAs<IGPLayer>(las.get());
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DELasDataset, element));
    ASSERT_EQ(S_OK, element->put_CatalogPath(BString(L"/data/city.lasd").get()));
    ASSERT_EQ(S_OK, layer->putref_DataElement(element.get()));
    // Makes sure the interface really belongs to a GPLasDatasetLayer, the class that keeps the
    // element.
    auto* kept = dynamic_cast<GPLasDatasetLayer*>(layer.get());
    ASSERT_TRUE(kept);

    // A copy keeps its own copy; a layer that keeps none is unequal.
    auto copy = NewValue<GPLasDatasetLayer>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(las.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), las.get()));
    // Takes the element away from the copy alone. The two were equal just before, so the kept
    // element must be part of the comparison.
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(copy.get())->putref_DataElement(nullptr));
    EXPECT_FALSE(Equal(copy.get(), las.get()));

    // The current document's stream (version 1) leaves the kept element out,
    // so the reloaded layer is unequal; version 2 brings it along.
    teststreams::Bytes bytes = SavedBytes(las.get());
    // Loading succeeds even though the element is missing, so a caller learns of the loss by
    // comparing and not from the status.
    auto reloaded = NewValue<GPLasDatasetLayer>();
    ASSERT_EQ(S_OK, LoadFrom(reloaded.get(), bytes));
    EXPECT_FALSE(Equal(reloaded.get(), las.get()));
    // Version 2: the same, and the kept element after it.
    ComPtr<IStream> keptStream;
    ASSERT_EQ(S_OK, CreateMemoryStream(keptStream.put()));
    // Writes the element on its own, in the object form a layer stream would contain, so that it
    // can be appended below.
    ASSERT_EQ(S_OK, SaveObject(keptStream.get(), QueryAs<IPersistStream>(element.get()).get(), FALSE));
    teststreams::Bytes version2 = bytes;
    // Turns the version 1 stream into version 2: the first byte becomes 2 and the element's bytes
    // follow at the very end. Everything between stays the same, so the equality below must come
    // from the appended element.
    version2[0] = 2;
    const teststreams::Bytes keptBytes = teststreams::AllBytes(keptStream.get());
    version2.insert(version2.end(), keptBytes.begin(), keptBytes.end());
    auto fromVersion2 = NewValue<GPLasDatasetLayer>();
    ASSERT_EQ(S_OK, LoadFrom(fromVersion2.get(), version2));
    EXPECT_TRUE(Equal(fromVersion2.get(), las.get()));
}

} // namespace
