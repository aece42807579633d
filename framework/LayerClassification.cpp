// The classification of a map layer: 38 interface tests in a fixed order,
// on the layer or on its definition, each with the builder of its kind.
// The tests are not exclusive: a later match replaces the value.
#include "framework/LayerSupport.h"

#include "framework/GPDataTypeFactory.h"

#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/DataElement.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "toolrunner/GPFeatureLayerBase.h"
#include "toolrunner/LayerConnections.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kavo {
namespace {

// Where a step's face is asked: the index of the object among those the
// classification asks (Classified::askedOf).
enum class Of : std::uint8_t { Layer, Definition };
// Which object the step's builder is given.
enum class Subject { Layer, FeatureLayer, None };
// How the series goes on after a match.
enum class Then { Next, Stop, Return };

struct Classified;
using Test = bool (*)(const Classified& layer);

struct ClassificationStep {
    int step;
    const wchar_t* kind;
    const IID* face;          // asked of the layer or the definition (null: the test decides)
    Of of;
    bool onlyWhenOutEmpty;    // the guard "out empty"
    Test test;                // beside the face, or in its place
    Subject subject;
    LayerBuilder builder;     // null: the step only records or stops
    CLSID valueClass;
    Then then;
};

// Whether the object answers the face; the face it hands out is let go at
// once.
bool Answers(IUnknown* object, REFIID iid)
{
    if (!object)
        return false;
    void* face = nullptr;
    if (FAILED(object->QueryInterface(iid, &face)) || !face)
        return false;
    static_cast<IUnknown*>(face)->Release();
    return true;
}

// The layer as the tests see it: the caller's layer (held by the caller for
// the whole classification), its map layer face, its definition, the
// feature layer face of step 7, and the steps whose face was answered so
// far (one bit per step number), so that a later test of the same face of
// the same object reads the answer instead of asking again.
struct Classified {
    IDataset* layer = nullptr;
    // The objects a step asks its face of, by Of: the layer and its
    // definition (null without one).
    IUnknown* askedOf[2] = {};
    // The map layer face, the definition, the feature layer face of step 7
    // and its feature class, handed on to the builders.
    LayerFaces faces;
    bool threeDObject = false;
    std::uint64_t answered = 0;

    bool AnsweredAt(int step) const noexcept { return (answered >> step) & 1u; }
};

// Step 11: the feature class holds one of the two 3D object extensions.
constexpr CLSID kObjectExtensions[] = {MakeGuid("{120E3A21-5697-4E1B-B24C-A2380527594D}"),
                                       MakeGuid("{5CDA102A-3E8C-4E54-AA5D-023C247F28F3}")};

bool HoldsObjectExtension(const Classified& c)
{
    auto extensions = QueryAs<IClassExtensions>(c.faces.featureClass.get());
    if (!extensions)
        return false;
    bool holds = false;
    for (const CLSID& extension : kObjectExtensions) {
        VARIANT_BOOL has = VARIANT_FALSE;
        if (SUCCEEDED(extensions->HasExtension(extension, &has)) && has)
            holds = true;
    }
    return holds;
}

bool IsThreeDObject(const Classified& c) { return c.threeDObject; }

// Step 16: a feature layer of no other feature-family kind: its definition
// no source kind layer, and none of the kinds the annotation, dimension,
// catalog and oriented imagery steps asked it for.
constexpr int kOtherFeatureKindSteps[] = {8, 12, 13, 15};

bool IsPlainFeature(const Classified& c)
{
    if (!c.faces.featureLayer || c.threeDObject)
        return false;
    if (Answers(c.faces.definition.get(), ICIMSourceKindLayer::iid))
        return false;
    for (const int step : kOtherFeatureKindSteps)
        if (c.AnsweredAt(step))
            return false;
    return true;
}

// Step 24: a group that step 23 did not find a diagram.
bool IsGroupNotDiagram(const Classified& c) { return !c.AnsweredAt(23); }

bool IsSceneService(const Classified& c)
{
    return Answers(c.layer, IPointCloudSceneLayer::iid) || Answers(c.layer, ISceneLayer::iid);
}

// Step, kind, face and where it is asked, the guard, the test beside or in
// place of the face, what the builder is given, the builder, the value
// class, and how the series goes on.
// clang-format off
constexpr std::array<ClassificationStep, 38> kClassification{{
    { 1, L"TIN", &ICIMTinLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeTinLayerValue, MakeGuid("{1FF73FB6-1D74-4722-A785-DFA1F8327AB5}"), Then::Next},
    { 2, L"terrain", &ICIMTerrainLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeTerrainLayerValue, MakeGuid("{ADEFCF2A-9695-4422-82FC-906F44FC49F6}"), Then::Next},
    { 3, L"LAS dataset", &ICIMLasDatasetLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeLasDatasetLayerValue, MakeGuid("{F83945EE-CB37-4AC7-98EC-F25446A90A5D}"), Then::Next},
    { 4, L"topology", &ICIMTopologyLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeTopologyLayerValue, MakeGuid("{C17D7148-66E8-498D-855B-6C5D352EF69A}"), Then::Next},
    { 5, L"raster catalog", &ICIMRasterCatalogLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeRasterCatalogLayerValue, MakeGuid("{608F0FF1-DFEC-4881-A651-2BC5CE5ACD73}"), Then::Next},
    { 6, L"raster", &ICIMRasterLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeRasterLayerValue, MakeGuid("{89312279-B7E6-4787-BE93-9B25CD94D768}"), Then::Next},
    { 7, L"feature layer face", &ICIMFeatureLayer::iid, Of::Layer, false, nullptr, Subject::None, nullptr, {}, Then::Next},
    { 8, L"annotation", &ICIMAnnotationLayer::iid, Of::Definition, false, nullptr, Subject::FeatureLayer, MakeFeatureLayerValue, MakeGuid("{2A088D68-925C-4E31-86C3-4D9868811FEE}"), Then::Next},
    { 9, L"knowledge graph", &ICIMKnowledgeGraphLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeKnowledgeGraphLayerValue, MakeGuid("{0C02D6A9-A45E-43D5-90B4-1B7178859389}"), Then::Next},
    {10, L"3D tiles", &ICIM3DTilesLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeNameOnlyLayerValue, MakeGuid("{85ACC058-CD6F-41F3-ABF0-74ED321F603C}"), Then::Next},
    {11, L"3D object feature", nullptr, Of::Layer, false, IsThreeDObject, Subject::FeatureLayer, MakeFeatureLayerValue, MakeGuid("{86113F53-E723-4C12-9E08-B0C0646AC6E3}"), Then::Next},
    {12, L"dimension", &ICIMDimensionLayer::iid, Of::Definition, false, nullptr, Subject::FeatureLayer, MakeFeatureLayerValue, MakeGuid("{1A761B28-F0F8-44F6-9354-32FCD691B21D}"), Then::Next},
    {13, L"catalog", &ICIMCatalogLayer::iid, Of::Definition, false, nullptr, Subject::FeatureLayer, MakeCatalogLayerValue, MakeGuid("{6661E9B2-EB7F-411D-9BD5-65B7B3A3C281}"), Then::Next},
    {14, L"catalog dynamic group", &ICIMCatalogDynamicGroupLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeCatalogDynamicGroupLayerValue, MakeGuid("{10907EC7-825D-4689-99B8-B7546992BF41}"), Then::Next},
    {15, L"oriented imagery", &ICIMOrientedImageryLayer::iid, Of::Definition, false, nullptr, Subject::FeatureLayer, MakeFeatureLayerValue, MakeGuid("{22EDEFC2-2170-4189-9D3D-3388FEC4585C}"), Then::Next},
    {16, L"plain feature", nullptr, Of::Layer, false, IsPlainFeature, Subject::FeatureLayer, MakeFeatureLayerValue, MakeGuid("{0E3D6DF3-8D43-4A0E-8290-8AB86297AB17}"), Then::Next},
    {17, L"network dataset", &ICIMNetworkDatasetLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeNetworkDatasetLayerValue, MakeGuid("{C9C873DC-BA4E-47DB-AE78-75ADB28FA99E}"), Then::Next},
    {18, L"utility network", &ICIMUtilityNetworkLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeNetworkComponentLayerValue, MakeGuid("{001F3EB3-4623-4FB6-8199-0D172FAB22B6}"), Then::Next},
    {19, L"trace network", &ICIMTraceNetworkLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeNetworkComponentLayerValue, MakeGuid("{1DC20130-0AD6-4773-8841-778407A38BBE}"), Then::Next},
    {20, L"mosaic", &ICIMMosaicLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeMosaicLayerValue, MakeGuid("{BF2DB6EA-4517-44CB-A7C4-ADF9F63D4E35}"), Then::Next},
    {21, L"trajectory", &ICIMTrajectoryLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeTrajectoryLayerValue, MakeGuid("{BD0B1481-C520-4754-AC10-07BC4402CC1D}"), Then::Next},
    {22, L"unsupported", &IMEUnsupportedLayer::iid, Of::Layer, false, nullptr, Subject::None, nullptr, {}, Then::Stop},
    {23, L"diagram", &ICIMDiagramLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeDiagramLayerValue, MakeGuid("{1DF54358-2DD8-410C-8B4B-11CED83A3262}"), Then::Next},
    {24, L"group", &ICIMGroupLayer::iid, Of::Layer, false, IsGroupNotDiagram, Subject::Layer, MakeGroupLayerValue, MakeGuid("{10957268-803E-4CB4-BD9C-C2B660B98BDF}"), Then::Next},
    {25, L"subtype group", &ICIMSubtypeGroupLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeSubtypeGroupLayerValue, MakeGuid("{E3397E82-031F-41C8-B84F-C7ADC26DE352}"), Then::Next},
    {26, L"parcel fabric (older kind)", &ICIMCadastralFabricLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeFabricLayerValue, MakeGuid("{6F5D8DFB-A04B-4741-8823-90EF1C56FDF1}"), Then::Next},
    {27, L"parcel fabric", &ICIMParcelLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeFabricLayerValue, MakeGuid("{DEEB8EE6-AE2C-4983-A14D-6E87734ACD62}"), Then::Next},
    {28, L"voxel", &ICIMVoxelLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeVoxelLayerValue, MakeGuid("{BF96F051-68F1-4250-BD2B-433635DDB6DA}"), Then::Next},
    {29, L"building", &ICIMBuildingLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeBuildingFamilyLayerValue, MakeGuid("{34088CD4-C184-4C11-BE6B-90D0246C5740}"), Then::Next},
    {30, L"building discipline", &ICIMBuildingDisciplineLayer::iid, Of::Definition, false, nullptr, Subject::Layer, MakeBuildingFamilyLayerValue, MakeGuid("{C7487647-C173-47A5-BBED-FA6E17230889}"), Then::Next},
    {31, L"building scene", &IMEBuildingSceneLayer::iid, Of::Layer, true, nullptr, Subject::Layer, MakeBuildingFamilyLayerValue, MakeGuid("{8CC5F9F0-3B05-4912-B72F-F94A419C9D45}"), Then::Next},
    {32, L"building scene discipline", &IMEBuildingSceneDisciplineLayer::iid, Of::Layer, true, nullptr, Subject::Layer, MakeBuildingFamilyLayerValue, MakeGuid("{582CB2C4-5C92-4974-933C-8B719A26EBE3}"), Then::Next},
    {33, L"map server", &IMEMapServerLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeNameOnlyLayerValue, MakeGuid("{60C614B0-B350-4E9E-8C84-6C2BDF0774FA}"), Then::Next},
    {34, L"tiled service", &ICIMInternetTiledLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeNameOnlyLayerValue, MakeGuid("{E5110091-587D-4000-806F-39722E3C092A}"), Then::Next},
    {35, L"KML", &IMEKMLLayer::iid, Of::Layer, false, nullptr, Subject::Layer, MakeKMLLayerValue, MakeGuid("{EE72C42A-C20B-4F33-8817-510C284772E1}"), Then::Return},
    {36, L"scene service", nullptr, Of::Layer, true, IsSceneService, Subject::Layer, MakeSceneServiceLayerValue, MakeGuid("{9567F5FC-8424-46BD-9D26-7B73A5FDB25E}"), Then::Next},
    {37, L"graphics", &ICIMGraphicsLayer::iid, Of::Layer, true, nullptr, Subject::Layer, MakeNameOnlyLayerValue, MakeGuid("{297D18CE-F4FF-4533-9A4E-E1DFA95BF1B4}"), Then::Next},
    {38, L"vector tile", &ICIMVectorTileLayer::iid, Of::Layer, true, nullptr, Subject::Layer, MakeNameOnlyLayerValue, MakeGuid("{CAE706A6-1A7A-4BD6-8762-E4CAB053E662}"), Then::Next},
}};
// clang-format on

// The steps that later tests read the answer of ask their face without a
// guard, so their answer is known whenever those tests run.
static_assert(kClassification.size() < 64);
static_assert([] {
    for (const int step : kOtherFeatureKindSteps) {
        const ClassificationStep& asked = kClassification[static_cast<std::size_t>(step - 1)];
        if (asked.step != step || asked.of != Of::Definition || !asked.face || asked.onlyWhenOutEmpty ||
            asked.test)
            return false;
    }
    const ClassificationStep& diagram = kClassification[22];
    return diagram.step == 23 && diagram.face == &ICIMDiagramLayer::iid && diagram.of == Of::Layer &&
           !diagram.onlyWhenOutEmpty && !diagram.test;
}());

// The object a step's builder is given, held in held where it is asked for.
IUnknown* SubjectOf(const ClassificationStep& step, const Classified& c, ComPtr<IUnknown>& held)
{
    switch (step.subject) {
    case Subject::Layer:
        return c.layer;
    case Subject::FeatureLayer:
        if (!c.faces.featureLayer || FAILED(c.faces.featureLayer->QueryInterface(IDataset::iid, held.put_void())))
            held.reset();
        return held.get();
    case Subject::None:
        break;
    }
    return nullptr;
}

// The finishing step: the layer's display name, its definition's data
// connection, the definition and the layer ID, in place of what the
// builders set.
void Finish(const Classified& c, IGPLayer* value)
{
    if (!c.faces.mapLayer || !value)
        return;
    BString displayName;
    const bool browseNamed = SUCCEEDED(c.layer->get_BrowseName(displayName.put())) && !displayName.view().empty();
    auto fill = QueryAs<IGPFeatureLayerFill>(value);
    // A value named after the layer shows that name: it holds the text once.
    const bool nameShown = !browseNamed && fill && c.faces.valueNamedAfterLayer;
    if (!browseNamed && !nameShown && FAILED(c.layer->get_Name(displayName.put())))
        displayName.reset();
    ComPtr<IUnknown> connection;
    GeoprocessingUtil::GetDataConnectionFromDataElement(c.faces.definition.get(), connection.put());
    LONG id = 0;
    const bool hasId = SUCCEEDED(c.faces.mapLayer->get_LayerID(&id));
    // A feature layer value takes them all in one call.
    if (fill) {
        BSTR taken = displayName.get();
        if (SUCCEEDED(fill->FinishLayer(nameShown ? nullptr : &taken, connection.get(), c.faces.definition.get(),
                                        hasId ? &id : nullptr)) &&
            (nameShown || !taken)) {
            if (!nameShown)
                (void)displayName.detach();
            return;
        }
    }
    if (nameShown && FAILED(c.layer->get_Name(displayName.put())))
        displayName.reset();
    value->putref_LayerDataConnection(connection.get());
    value->putref_LayerDefinition(c.faces.definition.get());
    value->put_DisplayName(displayName.get());
    if (hasId)
        value->put_LayerID(id);
}

// The depth of the layer values being built on this thread, children
// included.
thread_local int t_depth = 0;

struct DepthScope {
    DepthScope() noexcept { ++t_depth; }
    ~DepthScope() { --t_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

// Step 7 asks the feature layer face and its feature class, which the
// tests and builders after it are given; the steps around it run alike.
constexpr std::size_t kFeatureLayerStep = 6;
static_assert(kClassification[kFeatureLayerStep].step == 7 && !kClassification[kFeatureLayerStep].builder);

// Runs step I of the table on the classified layer: a match builds its
// kind's value, replacing the running value and status. The step's entry
// is a constant here, so a step costs its face query and little else.
// False ends the classification with the status (a stop or a return).
template <std::size_t I>
bool RunStep(const LayerBuild& build, Classified& c, ComPtr<IGPLayer>& value, HRESULT& status)
{
    constexpr const ClassificationStep& step = kClassification[I];
    if constexpr (step.onlyWhenOutEmpty)
        if (value)
            return true;
    if constexpr (step.face != nullptr) {
        if (!Answers(c.askedOf[static_cast<std::size_t>(step.of)], *step.face))
            return true;
        c.answered |= std::uint64_t{1} << step.step;
    }
    if constexpr (step.test != nullptr)
        if (!step.test(c))
            return true;
    if constexpr (step.then == Then::Stop) {
        status = E_FAIL;
        return false;
    } else {
        static_assert(step.builder != nullptr);
        ComPtr<IUnknown> held;
        c.faces.valueNamedAfterLayer = false;
        status = step.builder(build, SubjectOf(step, c, held), step.valueClass, value);
        return step.then != Then::Return;
    }
}

// Runs steps First + I in order, until one ends the classification.
template <std::size_t First, std::size_t... I>
bool RunSteps(std::index_sequence<I...>, const LayerBuild& build, Classified& c, ComPtr<IGPLayer>& value,
              HRESULT& status)
{
    return (RunStep<First + I>(build, c, value, status) && ...);
}

HRESULT Classify(const LayerBuild& build, IDataset* layer, ComPtr<IGPLayer>& value)
{
    HRESULT status = E_FAIL;
    Classified c;
    c.layer = layer;
    c.faces.dataset = layer;
    c.faces.mapLayer = QueryAs<IMELayer>(layer);
    if (c.faces.mapLayer && FAILED(c.faces.mapLayer->get_Definition(c.faces.definition.put())))
        c.faces.definition.reset();
    c.askedOf[static_cast<std::size_t>(Of::Layer)] = layer;
    c.askedOf[static_cast<std::size_t>(Of::Definition)] = c.faces.definition.get();
    if (!RunSteps<0>(std::make_index_sequence<kFeatureLayerStep>{}, build, c, value, status))
        return status;
    c.faces.featureLayer = QueryAs<ICIMFeatureLayer>(layer);
    if (c.faces.featureLayer && FAILED(c.faces.featureLayer->get_FeatureClass(c.faces.featureClass.put())))
        c.faces.featureClass.reset();
    c.threeDObject = HoldsObjectExtension(c);
    // The builders after step 7 are handed the faces asked so far.
    LayerBuild classified = build;
    classified.faces = &c.faces;
    constexpr std::size_t kAfterFeatureLayer = kFeatureLayerStep + 1;
    if (!RunSteps<kAfterFeatureLayer>(std::make_index_sequence<kClassification.size() - kAfterFeatureLayer>{},
                                      classified, c, value, status))
        return status;
    if (FAILED(status))
        return status;
    Finish(c, value.get());
    return status;
}

} // namespace

HRESULT CreateLayerValue(const LayerBuild& build, IDataset* layer, IGPLayer** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_HR_IF(E_UNEXPECTED, !build.utilities || !build.utilitiesImpl || !build.dataElementUtilities ||
                                   !build.dataElementUtilitiesImpl);
    RETURN_HR_IF(E_FAIL, t_depth >= kMaxLayerDepth);
    return Boundary([&]() -> HRESULT {
        DepthScope depth;
        ComPtr<IGPLayer> made;
        const HRESULT status = Classify(build, layer, made);
        // A failure hands out no value, whatever a builder had made.
        if (FAILED(status))
            return status;
        *value = made.detach();
        return status;
    });
}

HRESULT GPDataTypeFactory::CreateLayerValue(IDataset* layer, IGPLayer** value)
{
    if (!elementBuilder_)
        OxCreateInstance(CLSID_DataElementBuilder, elementBuilder_);
    const LayerBuild build{utilities_.get(), utilitiesImpl_.get(), dataElementUtilities_.get(),
                           dataElementUtilitiesImpl_.get(), this, &layerParts_, elementBuilder_.get()};
    return kavo::CreateLayerValue(build, layer, value);
}

HRESULT GPDataTypeFactory::ReservedLayerCall() { return E_FAIL; }

} // namespace kavo
