// The factory's layer support over doubles of map layers: the order of the
// kind tests, the finishing step, the child layers and their names, light
// mode, the failures, and feature layers over a real GeoPackage.
#include "framework/FeatureClassParts.h"
#include "framework/GPDataTypeFactory.h"
#include "framework/LayerSupport.h"

#include "com/activation.h"
#include "com/stream.h"
#include "com/utf8.h"
#include "dataelements/DEUtilities.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/ProjectRepository.h"
#include "elemfound/DataElement.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/IDETable.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "layers/CompositeLayerKinds.h"
#include "layers/FeatureLayerKinds.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "layers/GPNetworkDatasetLayer.h"
#include "layers/GPRasterLayer.h"
#include "layers/GPSceneServiceLayer.h"
#include "layers/LayerKinds.h"
#include "fields/GPFieldInfo.h"
#include "fields/GPFieldInfoProperty.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "server/ClassFactory.h"
#include "storefound/FeatureClassWriting.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "support/DataFixtures.h"
#include "support/LayerProject.h"
#include "support/RasterFixtures.h"
#include "support/ScopedClass.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "utilities/core/GPUtilities.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/RasterLayerInterfaces.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/ProjectLayers.h"
#include "viewfound/Tavrin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// --- Doubles ---------------------------------------------------------------

struct GuidLess {
    // std::set needs an order and GUID has none, so this compares raw bytes. A GUID is 16 bytes
    // without padding, so equal ids compare equal and the order is strict. The order means nothing
    // beyond lookup and does not follow the printed form of the ids.
    bool operator()(const GUID& a, const GUID& b) const noexcept { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// Every face a double can answer; it answers those it is told.
#define LAYER_DOUBLE_FACES(X)                                                                      \
    X(IDataset) X(IMELayer) X(IGeoDataset) X(IMELayerContainer) X(ICIMDefinition) X(ICIMLayerDefinition) \
    X(ICIMDisplayTableDefinition) X(ICIMCatalogLayer) X(IClassExtensions) X(ITable) X(IFeatureClass)   \
    X(IRasterBandCollection) X(ICIMFeatureLayer) X(ICIMNetworkDatasetLayer) X(IDatasetComponent)       \
    X(IConnectionDataset) X(ICIMRasterLayer) X(IRasterLayerEx) X(IFunctionRasterSource)                \
    X(ICIMTinLayerDefinition) X(ICIMTopologyLayerDefinition) X(ICIMLasDatasetLayer) X(ICIMKMLLayer)    \
    X(ICIMMosaicLayer) X(ICIMTrajectoryLayer) X(ICIMDiagramLayerDefinition) X(ICIMParcelLayer)         \
    X(ICIMBuildingLayer) X(ICIMBuildingSceneLayer) X(ICIMTinLayer) X(ICIMTopologyLayer)                \
    X(ICIM3DTilesLayer) X(IMEMapServerLayer) X(ICIMMapServerLayer) X(ICIMInternetTiledLayer)           \
    X(ICIMGraphicsLayer) X(ICIMVectorTileLayer) X(ICIMGroupLayer) X(ICIMDiagramLayer)                  \
    X(IMEBuildingSceneLayer) X(ICIMKnowledgeGraphLayer) X(ICIMCatalogDynamicGroupLayer) X(IMEKMLLayer) \
    X(IMEUnsupportedLayer) X(ICIMSourceKindLayer) X(IFeatureClassPathEscape) X(ICIMRasterCatalogLayer) \
    X(IRasterLayerSource) X(IRasterAttributeSource) X(ITin) X(ICIMSubtypeGroupLayer) X(IPointCloudSceneLayer) \
    X(ISceneLayer) X(IMESceneFeatureSource) X(ICIMFeatureSource)

// Leaves a comma after each base, so the expanded list has to be followed by one more base in the
// class head.
#define LAYER_DOUBLE_BASE(Face) public Face,
// Expands to one test per face. The cast has to name the face itself: each base has its own
// subobject and vtable, so the address stored in the void pointer must be that face's, or the
// caller would call through the wrong vtable.
#define LAYER_DOUBLE_CAST(Face)                                                                    \
    if (riid == Face::iid)                                                                         \
        face = static_cast<Face*>(this);

// Empty on purpose: it follows the last comma that LAYER_DOUBLE_BASE leaves and so closes the base
// list.
class DoubleBase {};

// A COM object of the test that answers the faces it is told, each with
// the objects and texts below.
class Double : LAYER_DOUBLE_FACES(LAYER_DOUBLE_BASE) public DoubleBase {
public:
    // The ids that QueryInterface accepts besides IUnknown. It is read at each query, so a test
    // can add a face after the object has been handed out. An id put here that is not in
    // LAYER_DOUBLE_FACES still gets E_NOINTERFACE, since no cast matches it.
    std::set<GUID, GuidLess> faces;
    std::wstring name;
    std::wstring browseName;
    std::wstring firstPath;
    std::wstring secondPath;
    std::wstring fieldName;
    LONG layerId = 0;
    // The count that get_Count reports. It is independent of the dataset field, and Item ignores
    // its index, so with bands = 2 both bands hand out the same dataset.
    LONG bands = 1;
    // What get_LayerCount and get_Layer serve. Filling it has no effect on a caller until the
    // object also answers IMELayerContainer, which is why AddChildren does both.
    std::vector<ComPtr<IUnknown>> children;
    // Queried for ICIMDefinition when asked for. Left null, get_Definition still answers S_OK and
    // hands out null.
    ComPtr<IUnknown> definition;
    ComPtr<IUnknown> connection;   // of every connection face
    ComPtr<IUnknown> featureClass; // the feature layer's
    ComPtr<IUnknown> dataset;      // the network's, the carried one, a band's
    ComPtr<IUnknown> element;      // the dataset component's
    ComPtr<IUnknown> raster;
    ComPtr<IUnknown> functionRaster;
    ComPtr<IUnknown> workspace;
    ComPtr<IFields> fields;
    ComPtr<IArray> descriptions;
    std::vector<GUID> extensions;
    std::vector<std::wstring> sublayerPaths; // the subtype group's
    ComPtr<IUnknown> featureSource;         // the scene layer's
    bool opened = false;                     // a feature source's table, once opened

    // The count starts at 1, so attach takes that first reference over without adding another. A
    // pointer that added its own reference here would keep the object alive for good.
    static ComPtr<Double> New() { return ComPtr<Double>::attach(new Double()); }
    // Double reaches IUnknown through many bases, so a direct conversion to IUnknown is ambiguous.
    // Going through IDataset picks one base, the same one QueryInterface uses for IUnknown, and
    // the casts back to Double rely on that choice.
    IDataset* AsDataset() { return static_cast<IDataset*>(this); }
    Double& Answers(const GUID& iid)
    {
        faces.insert(iid);
        return *this;
    }
    // Answers iid, handing out the object through it.
    Double& Hands(const GUID& iid, IUnknown* object)
    {
        // Holds its own reference before storing, so a caller may pass a pointer whose temporary
        // owner goes away at the end of the statement. The id then picks the slot:
        // ICIMFeatureLayer fills featureClass, the two dataset faces fill dataset,
        // IDatasetComponent fills element, and other ids fill connection. Two faces that share a
        // slot share the object, and the later call wins. A null object makes a face that answers
        // but has nothing to give.
        ComPtr<IUnknown> held(object);
        if (iid == ICIMFeatureLayer::iid)
            featureClass = held;
        else if (iid == IConnectionDataset::iid || iid == ICIMNetworkDatasetLayer::iid)
            dataset = held;
        else if (iid == IDatasetComponent::iid)
            element = held;
        else
            connection = held;
        // Registers the face as well, so one call both fills the slot and makes it reachable, and
        // calls can be chained.
        return Answers(iid);
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // The out pointer is checked first and then cleared, so a refused face leaves null behind,
        // as COM callers expect.
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered without being listed, and through the IDataset base each time,
        // which keeps the object's identity pointer the same from every face.
        void* face = nullptr;
        if (riid == IUnknown::iid)
            face = static_cast<IDataset*>(this);
        else if (faces.count(riid)) {
            // The list expands to a row of separate if statements, hence the braces. At most one
            // of them matches, as the ids differ.
            LAYER_DOUBLE_FACES(LAYER_DOUBLE_CAST)
        }
        if (!face)
            return E_NOINTERFACE;
        // The reference is added before the pointer is handed out. The caller owns it and has to
        // release it.
        AddRef();
        *ppv = face;
        return S_OK;
    }
    // The count is a plain integer, not an atomic one, so a double has to stay on the thread that
    // uses it. The test with two threads works on layers read by the map engine instead.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The new count is copied before the delete, because refs_ is gone with the object by the
        // time of the return.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    // IDataset, and the faces that name a layer
    HRESULT get_Name(BSTR* text) override { return Text(name, text); }
    HRESULT get_FullName(IName** fullName) override
    {
        *fullName = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_BrowseName(BSTR* text) override { return Text(browseName, text); }
    HRESULT get_Type(LONG* type) override
    {
        *type = 5;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** held) override
    {
        *held = nullptr;
        // No workspace is not a failure: the answer is S_OK with null. A workspace that is set but
        // does not answer IWorkspace passes its own query result on.
        return workspace ? workspace->QueryInterface(IWorkspace::iid, reinterpret_cast<void**>(held)) : S_OK;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    // IMELayer
    HRESULT get_Definition(ICIMDefinition** held) override
    {
        *held = nullptr;
        return definition ? definition->QueryInterface(ICIMDefinition::iid, reinterpret_cast<void**>(held)) : S_OK;
    }
    HRESULT get_LayerPath(BSTR* path) override { return Text(L"Map\\" + name, path); }
    HRESULT get_LayerID(LONG* id) override
    {
        *id = layerId;
        return S_OK;
    }
    // Gives a new square envelope from 0,0 to 10,10 at each call. Tests that look for an area of
    // interest check that one exists, and it can come from here without any data being opened.
    HRESULT get_Extent(IEnvelope** extent) override { return NewExtent(extent); }

    // IGeoDataset
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        *spatialReference = nullptr;
        return S_OK;
    }

    // IMELayerContainer
    HRESULT get_LayerCount(LONG* count) override
    {
        *count = static_cast<LONG>(children.size());
        return S_OK;
    }
    HRESULT get_Layer(LONG index, IUnknown** layer) override
    {
        // The range is checked before the cast to an unsigned index, which would otherwise turn -1
        // into a huge position.
        if (index < 0 || index >= static_cast<LONG>(children.size()))
            return E_INVALIDARG;
        return children[static_cast<std::size_t>(index)].copy_to(layer);
    }

    // ICIMLayerDefinition
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    // This overload and the one below differ only in the type of their out parameter. This one
    // belongs to the layer definition and hands out null with S_OK, so a test's connection is not
    // found this way.
    HRESULT get_DataConnection(ICIMDataConnection** held) override
    {
        *held = nullptr;
        return S_OK;
    }
    HRESULT putref_DataConnection(ICIMDataConnection*) override { return E_NOTIMPL; }
    // The connection faces
    HRESULT get_DataConnection(IUnknown** held) override { return connection.copy_to(held); }

    // ICIMDisplayTableDefinition
    HRESULT get_FieldDescriptions(IArray** held) override { return descriptions.copy_to(held); }
    HRESULT putref_FieldDescriptions(IArray*) override { return E_NOTIMPL; }

    // ICIMCatalogLayer
    HRESULT get_FirstSublayerPath(BSTR* path) override { return Text(firstPath, path); }
    HRESULT get_SecondSublayerPath(BSTR* path) override { return Text(secondPath, path); }

    // IClassExtensions
    HRESULT HasExtension(REFCLSID extension, VARIANT_BOOL* has) override
    {
        *has = VARIANT_FALSE;
        for (const GUID& held : extensions)
            if (held == extension)
                *has = VARIANT_TRUE;
        return S_OK;
    }

    // ITable and IFeatureClass
    HRESULT get_Fields(IFields** held) override { return fields.copy_to(held); }
    // Row access and the shape questions are refused. A double can thus pass as a named feature
    // class or give its fields, but tests that need rows, extents or a shape type use a class
    // opened from a GeoPackage.
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT RowCount(IQueryFilter*, LONG*) override { return E_NOTIMPL; }
    HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
    HRESULT GetRow(LONG, IRow**) override { return E_NOTIMPL; }
    HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT FindField(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
    HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }
    HRESULT Search(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
    HRESULT get_ShapeType(LONG*) override { return E_NOTIMPL; }
    HRESULT get_ShapeFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_HasZ(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_HasM(VARIANT_BOOL*) override { return E_NOTIMPL; }

    // The raster faces
    HRESULT get_Count(LONG* count) override
    {
        *count = bands;
        return S_OK;
    }
    HRESULT Item(LONG, IUnknown** held) override { return dataset.copy_to(held); }
    HRESULT get_Raster(IUnknown** held) override { return raster.copy_to(held); }
    HRESULT get_FieldName(BSTR* text) override { return Text(fieldName, text); }
    HRESULT get_FunctionRaster(IUnknown** held) override { return functionRaster.copy_to(held); }

    // The faces of one object
    HRESULT get_FeatureClass(IUnknown** held) override { return featureClass.copy_to(held); }
    HRESULT get_NetworkDataset(IUnknown** held) override { return dataset.copy_to(held); }
    HRESULT get_DataElement(IUnknown** held) override { return element.copy_to(held); }
    HRESULT get_OpenedDataset(IUnknown** held) override { return dataset.copy_to(held); }

    // ICIMSubtypeGroupLayer
    HRESULT get_SublayerPaths(IStringArray** paths) override
    {
        // Builds a new array from the current paths at each call, so a test can change
        // sublayerPaths between two builds. The detach passes the array's reference to the caller.
        ComPtr<IStringArray> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_StringArrayObject, made));
        for (const std::wstring& path : sublayerPaths)
            made->Add(BString(path).get());
        *paths = made.detach();
        return S_OK;
    }

    // IMESceneFeatureSource, and the feature source whose table opens on demand
    HRESULT get_FeatureSource(IUnknown** held) override { return featureSource.copy_to(held); }
    // Until Open has been called the table is null with S_OK, so a caller that wants fields has to
    // open the source first and ask again. The flag stays set, which lets a test see that Open was
    // called.
    HRESULT get_FeatureTable(IUnknown** held) override
    {
        *held = nullptr;
        return opened ? featureClass.copy_to(held) : S_OK;
    }
    HRESULT Open() override
    {
        opened = true;
        return S_OK;
    }
    HRESULT Refresh() override { return S_OK; }

private:
    // The private constructor sends creation through New and its owning pointer, and the private
    // destructor leaves deletion to Release. A Double on the stack, which Release could try to
    // delete, does not build.
    Double() = default;
    virtual ~Double() = default;

    // Allocates a new BSTR that the caller frees. An unset text comes back as an empty string
    // rather than as a failure, so tests see L"" for a name nobody gave.
    static HRESULT Text(const std::wstring& text, BSTR* out)
    {
        *out = SysAllocString(text.c_str());
        return S_OK;
    }
    static HRESULT NewExtent(IEnvelope** extent)
    {
        ComPtr<IEnvelope> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Envelope, made));
        made->PutCoords(0, 0, 10, 10);
        *extent = made.detach();
        return S_OK;
    }

    // Starts at the one reference that New hands to its caller.
    ULONG refs_ = 1;
};

// A map layer named name with its definition, answering IDataset, IMELayer
// and IGeoDataset.
ComPtr<Double> MapLayer(const std::wstring& name, LONG id = 7)
{
    // The three basic faces alone make no value: building a layer with nothing more answers
    // E_FAIL. Tests add the kind faces to the layer, to its definition, or to both.
    auto layer = Double::New();
    layer->name = name;
    layer->layerId = id;
    layer->faces = {IDataset::iid, IMELayer::iid, IGeoDataset::iid};
    // The pointer returned by New lets go at the end of this statement, so the definition lives on
    // through the reference taken here. The cast through IDataset is what DefinitionOf undoes.
    layer->definition = ComPtr<IUnknown>(static_cast<IDataset*>(Double::New().get()));
    auto definition = static_cast<Double*>(static_cast<IDataset*>(layer->definition.get()));
    // The definition starts with one face, enough for get_Definition to succeed. A kind that is
    // read from the definition has to be added through DefinitionOf.
    definition->faces = {ICIMDefinition::iid};
    return layer;
}

// Reaches the definition that MapLayer made. The casts are unchecked: they hold because that
// object is a Double stored through its IDataset base. With a definition of another type, or one
// stored through another face, the address would be wrong.
Double& DefinitionOf(Double& layer)
{
    return *static_cast<Double*>(static_cast<IDataset*>(layer.definition.get()));
}

void AddChildren(Double& parent, std::vector<ComPtr<Double>> children)
{
    // Makes the parent a container and appends, so a second call adds to the children already
    // there. The parent holds its own references, and the caller's pointers may go away
    // afterwards.
    parent.faces.insert(IMELayerContainer::iid);
    for (auto& child : children)
        parent.children.emplace_back(static_cast<IDataset*>(child.get()));
}

// --- Fixture ---------------------------------------------------------------

const ListedClass kClasses[] = {
    Listed<GPFeatureLayer>(),
    Listed<GPAnnotationLayer>(),
    Listed<GPDimensionLayer>(),
    Listed<GP3DObjectFeatureLayer>(),
    Listed<GPCatalogLayer>(),
    Listed<GPRasterCatalogLayer>(),
    Listed<GPGroupLayer>(),
    Listed<GPDiagramLayer>(),
    Listed<GPBuildingLayer>(),
    Listed<GPBuildingSceneLayer>(),
    Listed<GPKMLLayer>(),
    Listed<GPVoxelLayer>(),
    Listed<GPMosaicLayer>(),
    Listed<GPTrajectoryLayer>(),
    Listed<GPParcelLayer>(),
    Listed<GPKnowledgeGraphLayer>(),
    Listed<GPLasDatasetLayer>(),
    Listed<GPTopologyLayer>(),
    Listed<GPNetworkDatasetLayer>(),
    Listed<GPMapServerLayer>(),
    Listed<GPInternetTiledLayer>(),
    Listed<GP3DTilesLayer>(),
    Listed<GPGraphicsLayer>(),
    Listed<GPVectorLayer>(),
    Listed<GPCatalogDynamicGroupLayer>(),
    Listed<GPRasterLayer>(),
    Listed<GPSubtypeLayer>(),
    Listed<GPSceneServiceLayer>(),
    Listed<GPFieldInfo>(),
    Listed<GPFieldInfoProperty>(),
};

// Asks the registered class object to drop the instance it keeps. If the class is not registered,
// or its factory does not answer ISingleton, nothing happens, so this has to run while the
// registration still stands.
void ReleaseThreadInstance(REFCLSID clsid)
{
    ComPtr<ISingleton> singleton;
    if (SUCCEEDED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid, singleton.put_void())))
        singleton->ReleaseInstance();
}

// Registers the value classes and the three singletons for one test and clears the singletons'
// instances afterwards, so that options such as light mode and parts kept by the factory do not
// reach the next test.
class LayerSupportTest : public ::testing::Test {
protected:
    // A destructor body runs before the members are destroyed, so the class registrations below
    // are still in place while the instances are released. Done after them, the lookups would find
    // no class and the instances would stay.
    ~LayerSupportTest() override
    {
        ReleaseThreadInstance(CLSID_GPDataTypeFactory);
        ReleaseThreadInstance(CLSID_GPUtilities);
        ReleaseThreadInstance(CLSID_DEUtilities);
    }

    static ComPtr<IGPLayerSupport> Support()
    {
        ComPtr<IGPLayerSupport> support;
        // An expectation, not an assertion: the fatal form returns without a value and so fits
        // only in functions that return void, such as SetLight below.
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPDataTypeFactory, support));
        return support;
    }
    // Light mode is a flag on the GPUtilities object. The local pointer goes away at the end, but
    // the class is a singleton, so the factory sees the flag in a later build. It stays on until
    // it is set back, and tests that go on to full mode have to do that themselves.
    static void SetLight(bool light)
    {
        ComPtr<IGPUtilitiesImpl> utilities;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
        utilities->put_OptionFlag4(light ? VARIANT_TRUE : VARIANT_FALSE);
    }
    // Goes through the same interface call as a client would. Tests often hand in a pointer that
    // holds an earlier value and then check that a failure leaves it empty.
    static HRESULT Build(Double& layer, ComPtr<IGPLayer>& value)
    {
        return Support()->CreateLayerValue(static_cast<IDataset*>(&layer), value.put());
    }

    // Members are set up in this order and torn down in reverse, so the factory is registered
    // last, when the classes it creates are already there, and is the first to go.
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
    ScopedClass deUtilities_{CLSID_DEUtilities, new SingletonClassFactory<DEUtilities>()};
    ScopedClass utilities_{CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>()};
    ScopedClass factory_{CLSID_GPDataTypeFactory, new SingletonClassFactory<GPDataTypeFactory>()};
};

// The result is zeroed first, so a null or unknown value gives an id that equals none of the
// expected classes. The comparison then fails with a message and the test goes on.
GUID ClassOf(IUnknown* value)
{
    GUID clsid{};
    if (auto persist = QueryAs<IPersist>(value))
        persist->GetClassID(&clsid);
    return clsid;
}

// Needs a value that is not null, so callers check the build result first.
std::wstring NameStringOf(IGPLayer* value)
{
    BString name;
    value->get_NameString(name.put());
    return name.str();
}

// --- The interface ---------------------------------------------------------

TEST_F(LayerSupportTest, AnswersAfterTheFactoryFaceAndRefusesWhatItCannotBuild)
{
    auto support = Support();
    ASSERT_TRUE(support);
    EXPECT_EQ(E_FAIL, support->ReservedLayerCall());
    // Both arguments are null here, and the answer is E_POINTER, so the out pointer is looked at
    // before the layer. With a valid out pointer a null layer gives E_FAIL.
    EXPECT_EQ(E_POINTER, support->CreateLayerValue(nullptr, nullptr));
    ComPtr<IGPLayer> value;
    EXPECT_EQ(E_FAIL, support->CreateLayerValue(nullptr, value.put()));
    EXPECT_FALSE(value);
    // A layer with its name, definition and extent but no kind face matches none of the kind
    // tests, and that is a failure rather than an empty success.
    auto plain = MapLayer(L"Nothing");
    EXPECT_EQ(E_FAIL, Build(*plain, value));
    EXPECT_FALSE(value);
}

// A plain test without the fixture, because the fixture registers a working GPUtilities. Here that
// class refuses to be created, while the factory itself can still be made.
TEST(LayerSupportWithoutUtilities, AnswersUnexpected)
{
    ScopedClass refusing{CLSID_GPUtilities, ScopedClass::Refusing()};
    ScopedClass factory{CLSID_GPDataTypeFactory, new SingletonClassFactory<GPDataTypeFactory>()};
    ComPtr<IGPLayerSupport> support;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPDataTypeFactory, support));
    auto layer = MapLayer(L"Roads");
    // A graphics layer gives a value under the fixture, so the E_UNEXPECTED below comes from the
    // refused utilities and not from an unknown kind.
    layer->Answers(ICIMGraphicsLayer::iid);
    ComPtr<IGPLayer> value;
    EXPECT_EQ(E_UNEXPECTED, support->CreateLayerValue(static_cast<IDataset*>(layer.get()), value.put()));
    EXPECT_FALSE(value);
    // The test's own pointer goes first, then the instance the class keeps, both while the factory
    // class is still registered.
    support.reset();
    ReleaseThreadInstance(CLSID_GPDataTypeFactory);
}

// --- The kinds -------------------------------------------------------------

struct KindCase {
    // Printed with a failed expectation, since the cases share one loop and one line of checks.
    const char* what;
    // Adds the faces that make a bare map layer this kind. It may touch the layer, its definition
    // or both, depending on where the kind is read.
    std::function<void(Double& layer)> dress;
    CLSID expected;
};

TEST_F(LayerSupportTest, EachKindGivesItsValueClass)
{
    const KindCase cases[] = {
        {"knowledge graph", [](Double& l) { DefinitionOf(l).Answers(ICIMKnowledgeGraphLayer::iid); },
         CLSID_GPKnowledgeGraphLayer},
        {"3D tiles", [](Double& l) { l.Answers(ICIM3DTilesLayer::iid); }, CLSID_GP3DTilesLayer},
        {"map server", [](Double& l) { l.Answers(IMEMapServerLayer::iid).Answers(ICIMMapServerLayer::iid); },
         CLSID_GPMapServerLayer},
        {"tiled service", [](Double& l) { l.Answers(ICIMInternetTiledLayer::iid); }, CLSID_GPInternetTiledLayer},
        {"graphics", [](Double& l) { l.Answers(ICIMGraphicsLayer::iid); }, CLSID_GPGraphicsLayer},
        {"vector tile", [](Double& l) { l.Answers(ICIMVectorTileLayer::iid); }, CLSID_GPVectorLayer},
        {"group", [](Double& l) { l.Answers(ICIMGroupLayer::iid); }, CLSID_GPGroupLayer},
        {"group and diagram", [](Double& l) {
             // With both the group and the diagram faces the value is the diagram's. A layer that
             // is a group as well must not end up as a plain GPGroupLayer.
             l.Answers(ICIMGroupLayer::iid).Answers(ICIMDiagramLayer::iid).Answers(ICIMDiagramLayerDefinition::iid);
         }, CLSID_GPDiagramLayer},
        {"building", [](Double& l) {
             DefinitionOf(l).Answers(ICIMBuildingLayer::iid);
             l.Answers(ICIMBuildingLayer::iid);
         }, CLSID_GPBuildingLayer},
        {"catalog dynamic group", [](Double& l) {
             DefinitionOf(l).Answers(ICIMCatalogDynamicGroupLayer::iid);
             l.Answers(ICIMCatalogDynamicGroupLayer::iid);
         }, CLSID_GPCatalogDynamicGroupLayer},
        {"LAS dataset that does not open", [](Double& l) {
             DefinitionOf(l).Answers(ICIMLasDatasetLayer::iid);
             // The connection is a double that answers no face, so no dataset can be had from it.
             // The value is made all the same, unlike a topology, whose wrong dataset is a
             // failure.
             l.Hands(ICIMLasDatasetLayer::iid, static_cast<IDataset*>(Double::New().get()));
         }, CLSID_GPLasDatasetLayer},
        {"trajectory", [](Double& l) { DefinitionOf(l).Answers(ICIMTrajectoryLayer::iid); }, CLSID_GPTrajectoryLayer},
        // Building scene keeps the group's value; map server replaces it.
        {"group then building scene", [](Double& l) {
             // The building scene faces come on top of a group that has already given a value, and
             // they do not displace it. Compare the next case, where a later kind does. Changing
             // the order of the kind tests would show in these two.
             l.Answers(ICIMGroupLayer::iid).Answers(IMEBuildingSceneLayer::iid);
             l.Answers(ICIMBuildingSceneLayer::iid);
         }, CLSID_GPGroupLayer},
        {"group then map server", [](Double& l) {
             l.Answers(ICIMGroupLayer::iid).Answers(IMEMapServerLayer::iid).Answers(ICIMMapServerLayer::iid);
         }, CLSID_GPMapServerLayer},
    };
    for (const KindCase& c : cases) {
        // A new layer for each case, since faces can be added but are not taken away, and one left
        // from an earlier case could decide the next.
        auto layer = MapLayer(L"Layer");
        c.dress(*layer);
        ComPtr<IGPLayer> value;
        // Expectations rather than assertions let the remaining cases run after one has failed.
        EXPECT_EQ(S_OK, Build(*layer, value)) << c.what;
        EXPECT_EQ(c.expected, ClassOf(value.get())) << c.what;
    }
}

TEST_F(LayerSupportTest, KmlReturnsAtOnceWithItsOwnLayerId)
{
    auto layer = MapLayer(L"Tracks", 9);
    // The KML face answers but its connection is null, and the build still succeeds.
    layer->Answers(IMEKMLLayer::iid).Hands(ICIMKMLLayer::iid, nullptr);
    layer->browseName = L"Shown";
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    EXPECT_EQ(CLSID_GPKMLLayer, ClassOf(value.get()));
    BString display;
    LONG id = 0;
    value->get_DisplayName(display.put());
    value->get_LayerID(&id);
    // For other kinds the finishing step would have put "Shown" here. The empty display name shows
    // that a KML layer returns before that step, and the id of 9 shows that it is set on the way
    // by the KML branch itself.
    EXPECT_EQ(L"", display.str());
    EXPECT_EQ(9, id);
}

TEST_F(LayerSupportTest, FailuresHandOutNoValue)
{
    // An unsupported layer fails even after a value was made, and that
    // value is released.
    auto unsupported = MapLayer(L"Odd");
    // The 3D tiles face alone gives a value, so the failure comes from the unsupported face. The
    // order matters: the value exists by then and has to be dropped before the return.
    unsupported->Answers(ICIM3DTilesLayer::iid).Answers(IMEUnsupportedLayer::iid);
    ComPtr<IGPLayer> value;
    EXPECT_EQ(E_FAIL, Build(*unsupported, value));
    EXPECT_FALSE(value);

    // A feature layer whose definition is only of the source kind.
    auto sourceKind = MapLayer(L"Source");
    // The null feature class is not what fails here, as a feature layer with none still gives S_OK
    // and an empty element. What fails is the definition's source kind, which keeps the plain
    // feature layer fallback from making a value.
    sourceKind->Hands(ICIMFeatureLayer::iid, nullptr);
    DefinitionOf(*sourceKind).Answers(ICIMSourceKindLayer::iid);
    EXPECT_EQ(E_FAIL, Build(*sourceKind, value));
    EXPECT_FALSE(value);

    // A topology whose dataset is no topology.
    auto topology = MapLayer(L"Rules");
    // The way to the dataset is layer, then connection, then the connection's opened dataset. This
    // last object answers IDataset but nothing of a topology, so the failure comes at the end of a
    // chain that otherwise works.
    auto notTopology = Double::New();
    notTopology->faces = {IDataset::iid};
    auto carrier = Double::New();
    carrier->Hands(IConnectionDataset::iid, static_cast<IDataset*>(notTopology.get()));
    topology->Answers(ICIMTopologyLayer::iid)
        .Hands(ICIMTopologyLayerDefinition::iid, static_cast<IDataset*>(carrier.get()));
    EXPECT_EQ(E_FAIL, Build(*topology, value));
    EXPECT_FALSE(value);

    // A network dataset layer without its network dataset.
    auto network = MapLayer(L"Streets");
    network->Hands(ICIMNetworkDatasetLayer::iid, nullptr);
    EXPECT_EQ(E_FAIL, Build(*network, value));
    EXPECT_FALSE(value);
}

// --- Children and their names ----------------------------------------------

std::vector<std::wstring> ChildNames(IGPLayer* value)
{
    // Lists names in depth-first order: a child, then what lies below it, then the next child. The
    // name of the value handed in is left out. A value that is no composite gives an empty list,
    // the same as a composite without children, so tests that need to tell them apart check the
    // class too.
    std::vector<std::wstring> names;
    auto composite = QueryAs<IGPCompositeLayer>(value);
    LONG count = 0;
    if (!composite || FAILED(composite->get_Count(&count)))
        return names;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPLayer> child;
        composite->get_Layer(i, child.put());
        names.push_back(NameStringOf(child.get()));
        // The call for the child returns its whole subtree already in order, so appending it keeps
        // the order without any depth being passed along.
        for (const std::wstring& below : ChildNames(child.get()))
            names.push_back(below);
    }
    return names;
}

// Builds Transport with the children Roads and "Rail\Tracks", and Lanes under Roads. The second
// name holds a backslash of its own, which the prefix rule takes as a sign that it is prefixed
// already. The returned parent keeps the tree alive.
ComPtr<Double> TransportGroup()
{
    auto lanes = MapLayer(L"Lanes");
    lanes->Answers(ICIMGraphicsLayer::iid);
    auto roads = MapLayer(L"Roads");
    roads->Answers(ICIMGroupLayer::iid);
    AddChildren(*roads, {lanes});
    auto named = MapLayer(L"Rail\\Tracks");
    named->Answers(ICIMGraphicsLayer::iid);
    auto transport = MapLayer(L"Transport");
    transport->Answers(ICIMGroupLayer::iid);
    AddChildren(*transport, {roads, named});
    return transport;
}

TEST_F(LayerSupportTest, GroupChildrenArePrefixedDepthFirst)
{
    // Each group names its own children first; the top group's prefix
    // then passes names that hold a backslash already.
    auto transport = TransportGroup();
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*transport, value));
    // Building Roads first turns Lanes into "Roads\Lanes". Transport then prefixes Roads, which
    // has no backslash, and leaves "Roads\Lanes" and "Rail\Tracks" as they are. Hence
    // "Transport\Roads" but not "Transport\Roads\Lanes".
    EXPECT_EQ((std::vector<std::wstring>{L"Transport\\Roads", L"Roads\\Lanes", L"Rail\\Tracks"}),
              ChildNames(value.get()));
    ComPtr<IEnvelope> area;
    EXPECT_EQ(S_OK, value->get_AreaOfInterest(area.put()));
    EXPECT_TRUE(area);

    // Light mode: no children and no area of interest.
    SetLight(true);
    ASSERT_EQ(S_OK, Build(*transport, value));
    EXPECT_TRUE(ChildNames(value.get()).empty());
    // The envelope from full mode is dropped first. Otherwise the check below could pass or fail
    // on the old pointer rather than on what light mode gives.
    area.reset();
    value->get_AreaOfInterest(area.put());
    EXPECT_FALSE(area);
    SetLight(false);
}

// Makes a value straight from its class, without a map layer, so the prefix rule can be tried on
// names that no build has touched yet.
ComPtr<IGPLayer> NamedValue(const CLSID& clsid, const wchar_t* name)
{
    ComPtr<IGPLayer> value;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, value));
    BString text(name);
    value->put_NameString(text.get());
    return value;
}

TEST_F(LayerSupportTest, PrefixRuleUsesTheTopParentsName)
{
    auto roads = NamedValue(CLSID_GPGroupLayer, L"Roads");
    auto lanes = NamedValue(CLSID_GPGraphicsLayer, L"Lanes");
    auto kept = NamedValue(CLSID_GPGraphicsLayer, L"Rail\\Tracks");
    QueryAs<IGPCompositeLayer>(roads.get())->Add(lanes.get());
    QueryAs<IGPCompositeLayer>(roads.get())->Add(kept.get());

    BString shortName(L"T");
    BString parent(L"Transport");
    // Both calls answer S_FALSE and change nothing: a parent name of one letter is not used as a
    // prefix, and there is nothing to name in a null value. The check on "Roads" below confirms
    // that the first call left the name alone.
    EXPECT_EQ(S_FALSE, PrefixChildLayerNames(roads.get(), shortName.get()));
    EXPECT_EQ(S_FALSE, PrefixChildLayerNames(nullptr, parent.get()));
    EXPECT_EQ(L"Roads", NameStringOf(roads.get()));
    EXPECT_EQ(S_OK, PrefixChildLayerNames(roads.get(), parent.get()));
    EXPECT_EQ(L"Transport\\Roads", NameStringOf(roads.get()));
    // Lanes has no prefix yet when the call runs, so it takes the name that was handed in and
    // becomes "Transport\Lanes", not "Roads\Lanes". In a built tree the inner group has named it
    // first, which is why the group test above sees the other form.
    EXPECT_EQ((std::vector<std::wstring>{L"Transport\\Lanes", L"Rail\\Tracks"}), ChildNames(roads.get()));
}

TEST_F(LayerSupportTest, NestingDeeperThanTheCapIsSkipped)
{
    auto top = MapLayer(L"Level0");
    top->Answers(ICIMGroupLayer::iid);
    // Every level stays held here as well as by its parent, so the chain is
    // released only when the test ends.
    std::vector<ComPtr<Double>> levels{top};
    for (int level = 1; level < 100; ++level) {
        levels.push_back(MapLayer(L"Level" + std::to_wstring(level)));
        levels.back()->Answers(ICIMGroupLayer::iid);
        // The new level was pushed just before, so the one in front of it, at size minus two, is
        // its parent.
        AddChildren(*levels[levels.size() - 2], {levels.back()});
    }
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*top, value));
    const auto names = ChildNames(value.get());
    // The top layer counts as a level but ChildNames leaves it out, hence one less than the cap.
    // With a cap of 10 the list would be Level1 to Level9. Without a cap it would hold 99 names,
    // so the chain has to stay longer than the cap for this to show anything. The build itself
    // succeeds, and the deeper levels are just left out.
    EXPECT_EQ(static_cast<std::size_t>(kMaxLayerDepth - 1), names.size());
}

TEST_F(LayerSupportTest, MosaicChildrenComeInEveryModeAndParcelChildrenOnlyInLightMode)
{
    auto element = layersupport::NewElement(CLSID_DEParcelFabric);
    ASSERT_TRUE(element);
    auto fabric = Double::New();
    fabric->faces = {IDataset::iid};
    fabric->name = L"Fabric";
    // The parcel layer reaches its element in steps: the layer's connection gives the fabric as
    // its opened dataset, and the fabric hands out a ready data element as a dataset component.
    fabric->Hands(IDatasetComponent::iid, element.get());
    auto connection = Double::New();
    connection->Hands(IConnectionDataset::iid, static_cast<IDataset*>(fabric.get()));
    auto parcel = MapLayer(L"Parcels");
    DefinitionOf(*parcel).Answers(ICIMParcelLayer::iid);
    parcel->Hands(ICIMParcelLayer::iid, static_cast<IDataset*>(connection.get()));
    auto lots = MapLayer(L"Lots");
    lots->Answers(ICIMGraphicsLayer::iid);
    AddChildren(*parcel, {lots});

    auto mosaicConnection = Double::New();
    auto mosaicDataset = Double::New();
    mosaicDataset->faces = {IDataset::iid};
    mosaicConnection->Hands(IConnectionDataset::iid, static_cast<IDataset*>(mosaicDataset.get()));
    auto mosaic = MapLayer(L"Imagery");
    // Here the connection hangs on the definition, while the parcel layer above carries it on the
    // layer. Each kind is dressed where its connection is read from.
    DefinitionOf(*mosaic).Hands(ICIMMosaicLayer::iid, static_cast<IDataset*>(mosaicConnection.get()));
    auto footprints = MapLayer(L"Footprint");
    footprints->Answers(ICIMGraphicsLayer::iid);
    AddChildren(*mosaic, {footprints});

    // Both values are built in both modes. The parcel gives "Parcels\Lots" in light mode and no
    // children otherwise, the reverse of a group. The mosaic gives its child both times. The
    // parcel's data element is there in either mode.
    for (const bool light : {false, true}) {
        SetLight(light);
        ComPtr<IGPLayer> value;
        ASSERT_EQ(S_OK, Build(*parcel, value)) << light;
        EXPECT_EQ(light ? std::vector<std::wstring>{L"Parcels\\Lots"} : std::vector<std::wstring>{},
                  ChildNames(value.get()))
            << light;
        ComPtr<IDataElement> held;
        value->get_DataElement(held.put());
        EXPECT_TRUE(held);
        ASSERT_EQ(S_OK, Build(*mosaic, value)) << light;
        EXPECT_EQ(CLSID_GPMosaicLayer, ClassOf(value.get()));
        EXPECT_EQ(std::vector<std::wstring>{L"Imagery\\Footprint"}, ChildNames(value.get())) << light;
    }
    SetLight(false);
}

TEST_F(LayerSupportTest, DiagramWithChildrenGetsAnAreaButNoChildValues)
{
    auto diagram = MapLayer(L"Diagram");
    // The group face is left out, so the children can only come through the diagram branch. That
    // branch takes the layer's extent as the area of interest but makes no values for the
    // children.
    diagram->Answers(ICIMDiagramLayer::iid).Answers(ICIMDiagramLayerDefinition::iid);
    auto child = MapLayer(L"Edges");
    child->Answers(ICIMGraphicsLayer::iid);
    AddChildren(*diagram, {child});
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*diagram, value));
    EXPECT_TRUE(ChildNames(value.get()).empty());
    ComPtr<IEnvelope> area;
    value->get_AreaOfInterest(area.put());
    EXPECT_TRUE(area);
}

TEST_F(LayerSupportTest, OneBandRasterIsDescribedByItsBandNotByAFunctionOfSeveral)
{
    auto band = Double::New();
    band->faces = {IDataset::iid};
    band->name = L"/data/dem.tif";
    auto function = Double::New();
    function->faces = {IDataset::iid, IRasterBandCollection::iid};
    // Three bands against the raster's one. The counts do not agree, so the function raster is
    // passed over and the element describes the dataset behind the single band. Its path is the
    // band's name.
    function->bands = 3;
    auto raster = Double::New();
    raster->faces = {IRasterBandCollection::iid, IFunctionRasterSource::iid};
    raster->bands = 1;
    raster->dataset = ComPtr<IUnknown>(band->AsDataset());
    raster->functionRaster = ComPtr<IUnknown>(function->AsDataset());
    auto layer = MapLayer(L"Elevation");
    layer->Answers(ICIMRasterLayer::iid);
    layer->raster = ComPtr<IUnknown>(raster->AsDataset());
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    EXPECT_EQ(CLSID_GPRasterLayer, ClassOf(value.get()));
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, value->get_DataElement(element.put()));
    ASSERT_TRUE(element);
    EXPECT_EQ(CLSID_DERasterDataset, ClassOf(element.get()));
    BString path;
    element->get_CatalogPath(path.put());
    EXPECT_EQ(L"/data/dem.tif", path.str());

    // A raster without its band dataset gives no value.
    raster->dataset.reset();
    // The layer still answers as a raster and still has its function raster, but with no dataset
    // behind the band the build fails, and the value from before is gone.
    EXPECT_EQ(E_FAIL, Build(*layer, value));
    EXPECT_FALSE(value);
}

// A function raster of several bands over a raster of as many is described
// by its own element: the attribute table of the raster its bands read, then
// its bands, each expanded and named under the element's path; the value
// field comes from that table unless it is its first field.
TEST_F(LayerSupportTest, AFunctionRasterGetsItsElementWithTheTableAndBandsUnderIt)
{
    // A real sample file, because the attribute table has to be read from it. The band double
    // answers IDataset alone, so its name is what leads to the file.
    const std::wstring landcover = SharedRasterSamples().landcover;
    auto band = Double::New();
    band->faces = {IDataset::iid};
    band->name = landcover;
    auto function = Double::New();
    function->faces = {IDataset::iid, IRasterBandCollection::iid};
    function->name = L"/work/functions/ndvi";
    // Two bands here and two on the raster below: equal counts make the layer be described by the
    // function raster. The one-band test has three against one and gets a plain raster dataset.
    function->bands = 2;
    function->dataset = ComPtr<IUnknown>(band->AsDataset());
    auto raster = Double::New();
    raster->faces = {IRasterBandCollection::iid, IFunctionRasterSource::iid};
    raster->bands = 2;
    raster->dataset = ComPtr<IUnknown>(band->AsDataset());
    raster->functionRaster = ComPtr<IUnknown>(function->AsDataset());
    auto layer = MapLayer(L"Vegetation");
    layer->Answers(ICIMRasterLayer::iid);
    layer->raster = ComPtr<IUnknown>(raster->AsDataset());

    // The same layer is built twice with another value field. "Count" is found in the table and
    // handed out. "Value" is the table's first field, and for that one get_Field still answers
    // S_OK but with null.
    for (const auto& [fieldName, given] : {std::pair{L"Count", true}, std::pair{L"Value", false}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(fieldName)));
        layer->fieldName = fieldName;
        ComPtr<IGPLayer> value;
        ASSERT_EQ(S_OK, Build(*layer, value));
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, value->get_DataElement(element.put()));
        ASSERT_TRUE(element);
        EXPECT_EQ(CLSID_DERasterFunctionDataset, ClassOf(element.get()));
        ComPtr<IArray> children;
        ASSERT_EQ(S_OK, element->get_Children(children.put()));
        ASSERT_TRUE(children);
        LONG count = 0;
        ASSERT_EQ(S_OK, children->get_Count(&count));
        std::vector<std::wstring> paths;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> item;
            ASSERT_EQ(S_OK, children->get_Element(i, item.put()));
            auto child = QueryAs<IDataElement>(item.get());
            VARIANT_BOOL expanded = VARIANT_FALSE;
            EXPECT_EQ(S_OK, child->get_ChildrenExpanded(&expanded));
            EXPECT_EQ(VARIANT_TRUE, expanded);
            BString path;
            child->get_CatalogPath(path.put());
            paths.push_back(path.str());
        }
        // The order matters: the table first, then the bands counted from 1. Each path is the
        // element's own path, a backslash and a name, and the table takes the file name of the
        // raster the band reads, so "/work/functions/ndvi" gives
        // "/work/functions/ndvi\landcover.tif".
        EXPECT_EQ((std::vector<std::wstring>{L"/work/functions/ndvi\\landcover.tif", L"/work/functions/ndvi\\Band_1",
                                             L"/work/functions/ndvi\\Band_2"}),
                  paths);
        ComPtr<IField> field;
        ASSERT_EQ(S_OK, QueryAs<IGPRasterLayer2>(value.get())->get_Field(field.put()));
        ASSERT_EQ(given, static_cast<bool>(field));
        if (field) {
            BString name;
            field->get_Name(name.put());
            EXPECT_EQ(L"Count", name.str());
        }
    }
}

// --- Feature layers --------------------------------------------------------

// The feature class of a GeoPackage layer.
ComPtr<IUnknown> OpenGeoPackageClass(const std::wstring& path, const wchar_t* name)
{
    // Opens the file through the workspace factory and returns the class as a plain IUnknown, the
    // form in which Hands and the doubles store it. The workspace pointers are let go on return.
    ComPtr<IWorkspaceFactory> factory;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
    ComPtr<IWorkspace> workspace;
    BString file(path);
    EXPECT_EQ(S_OK, factory->OpenFromFile(file.get(), 0, workspace.put()));
    auto features = QueryAs<IFeatureWorkspace>(workspace.get());
    ComPtr<IFeatureClass> featureClass;
    BString layer(name);
    EXPECT_EQ(S_OK, features->OpenFeatureClass(layer.get(), featureClass.put()));
    return ComPtr<IUnknown>(static_cast<IUnknown*>(featureClass.get()));
}

TEST_F(LayerSupportTest, FinishingStepSetsDisplayNameLayerIdAndDefinition)
{
    auto featureClass = OpenGeoPackageClass(Samples().geoPackage, L"points");
    ASSERT_TRUE(featureClass);
    auto graphics = MapLayer(L"Roads", 42);
    graphics->Answers(ICIMGraphicsLayer::iid);
    auto features = MapLayer(L"Roads", 42);
    features->Hands(ICIMFeatureLayer::iid, featureClass.get());
    // Two kinds go through the same checks because they are made in different branches: graphics
    // directly, the feature layer from a class. Both have to end in the same finishing step.
    for (Double* layer : {graphics.get(), features.get()}) {
        for (const wchar_t* browse : {L"", L"Main roads"}) {
            layer->browseName = browse;
            ComPtr<IGPLayer> value;
            ASSERT_EQ(S_OK, Build(*layer, value));
            BString display;
            LONG id = 0;
            ComPtr<ICIMDefinition> definition;
            value->get_DisplayName(display.put());
            value->get_LayerID(&id);
            value->get_LayerDefinition(definition.put());
            // An empty browse name falls back to the layer's name, so the two rounds give "Roads"
            // and "Main roads". The name string below stays "Roads" in both, since the browse name
            // touches the display name alone.
            EXPECT_EQ(*browse ? std::wstring(browse) : L"Roads", display.str());
            EXPECT_EQ(L"Roads", NameStringOf(value.get()));
            EXPECT_EQ(42, id);
            EXPECT_TRUE(definition);
        }
    }
}

// A feature child shows its own name after its parent's prefix.
TEST_F(LayerSupportTest, PrefixedFeatureChildKeepsItsDisplayName)
{
    auto featureClass = OpenGeoPackageClass(Samples().geoPackage, L"points");
    ASSERT_TRUE(featureClass);
    auto roads = MapLayer(L"Roads");
    roads->Hands(ICIMFeatureLayer::iid, featureClass.get());
    auto transport = MapLayer(L"Transport");
    transport->Answers(ICIMGroupLayer::iid);
    AddChildren(*transport, {roads});
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*transport, value));
    ComPtr<IGPLayer> child;
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(value.get())->get_Layer(0, child.put()));
    ASSERT_TRUE(child);
    EXPECT_EQ(CLSID_GPFeatureLayer, ClassOf(child.get()));
    // The prefix goes into the name string. The display name was set when the child was built,
    // before the parent prefixed it, and is not touched again.
    EXPECT_EQ(L"Transport\\Roads", NameStringOf(child.get()));
    BString display;
    child->get_DisplayName(display.put());
    EXPECT_EQ(L"Roads", display.str());
}

// A field description of the display table.
ComPtr<IUnknown> Description(const wchar_t* field, const wchar_t* alias, bool visible)
{
    // The texts are handed over as BSTRs that this function frees on return, and the description
    // is returned as IUnknown so that it can go straight into an array.
    ComPtr<ICIMFieldDescription> made;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_CIMFieldDescription, made));
    BString name(field);
    BString shown(alias);
    made->put_FieldName(name.get());
    made->put_Alias(shown.get());
    made->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE);
    return ComPtr<IUnknown>(static_cast<IUnknown*>(made.get()));
}

TEST_F(LayerSupportTest, FeatureLayerOfAGeoPackageKeepsRequiredFieldsVisible)
{
    auto featureClass = OpenGeoPackageClass(Samples().geoPackage, L"points");
    ASSERT_TRUE(featureClass);
    auto layer = MapLayer(L"Points");
    layer->Hands(ICIMFeatureLayer::iid, featureClass.get());
    Double& definition = DefinitionOf(*layer);
    // The field descriptions are read from the layer's definition, not from the layer, so the face
    // and the array are both set there.
    definition.faces.insert(ICIMDisplayTableDefinition::iid);
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, definition.descriptions));
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, QueryAs<ITable>(featureClass.get())->get_Fields(fields.put()));
    ComPtr<IField> first;
    ComPtr<IField> last;
    LONG count = 0;
    fields->get_FieldCount(&count);
    // Leaves room for the object-id field, the last field and at least one between them that no
    // description mentions.
    ASSERT_GE(count, 3);
    fields->get_Field(0, first.put());
    fields->get_Field(count - 1, last.put());
    BString idName;
    BString lastName;
    first->get_Name(idName.put());
    last->get_Name(lastName.put());
    // The object-id field hidden (but required in SQLite), the last field
    // hidden under an upper-case name with an alias, and an unknown field.
    std::wstring upper(lastName.view());
    // The description then differs from the real field name in case alone. The alias "Label" found
    // below shows that the two are matched without regard to case.
    for (auto& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    definition.descriptions->Add(Description(idName.c_str(), L"Id", false).get());
    definition.descriptions->Add(Description(upper.c_str(), L"Label", false).get());
    definition.descriptions->Add(Description(L"nowhere", L"None", true).get());

    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    EXPECT_EQ(CLSID_GPFeatureLayer, ClassOf(value.get()));
    ComPtr<IGPFieldInfo> info;
    ASSERT_EQ(S_OK, QueryAs<IGPFeatureLayer>(value.get())->get_FieldInfo(info.put()));
    ASSERT_TRUE(info);
    LONG entries = 0;
    info->get_Count(&entries);
    // One entry for each field of the class: a field without a description still gets an entry,
    // and the description of "nowhere" adds none.
    EXPECT_EQ(count, entries);
    // Starts as the opposite of what is expected, so a call that wrote nothing would not pass.
    VARIANT_BOOL visible = VARIANT_FALSE;
    info->get_Visible(0, &visible);
    EXPECT_EQ(VARIANT_TRUE, visible);
    info->get_Visible(count - 1, &visible);
    EXPECT_EQ(VARIANT_FALSE, visible);
    BString alias;
    // The alias comes from the hidden field's description, so a description is applied as a whole
    // even when it hides its field.
    QueryAs<IGPFieldInfo3>(info.get())->get_FieldAlias(count - 1, alias.put());
    EXPECT_EQ(L"Label", alias.str());

    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, value->get_DataElement(element.put()));
    ASSERT_TRUE(element);
    BString type;
    BString path;
    element->get_Type(type.put());
    element->get_CatalogPath(path.put());
    EXPECT_EQ(L"DEFeatureClass", type.str());
    EXPECT_NE(std::wstring::npos, path.view().find(L"points"));

    // Light mode: no field info at all.
    SetLight(true);
    ASSERT_EQ(S_OK, Build(*layer, value));
    // The earlier field info is dropped first, so that the null check speaks of the new value.
    info.reset();
    QueryAs<IGPFeatureLayer>(value.get())->get_FieldInfo(info.put());
    EXPECT_FALSE(info);
    SetLight(false);
}

TEST_F(LayerSupportTest, RasterCatalogKeepsItsFieldInfoInLightModeWithoutTheRequiredRule)
{
    auto featureClass = OpenGeoPackageClass(Samples().geoPackage, L"points");
    ASSERT_TRUE(featureClass);
    auto layer = MapLayer(L"Scenes");
    // Both faces are needed: the first picks the raster catalog, the second supplies the class
    // whose fields are listed.
    layer->Answers(ICIMRasterCatalogLayer::iid).Hands(ICIMFeatureLayer::iid, featureClass.get());
    // Its definition is of the source kind, so the plain feature layer
    // fallback does not replace its value.
    Double& definition = DefinitionOf(*layer);
    definition.faces.insert(ICIMDisplayTableDefinition::iid);
    definition.Answers(ICIMSourceKindLayer::iid);
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, definition.descriptions));
    // Hides the object-id field, as in the feature layer test. There the field stays visible
    // because SQLite requires it. Here it ends up hidden, since a raster catalog takes the
    // description as it stands.
    definition.descriptions->Add(Description(L"fid", L"Id", false).get());
    SetLight(true);
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    SetLight(false);
    EXPECT_EQ(CLSID_GPRasterCatalogLayer, ClassOf(value.get()));
    ComPtr<IGPFieldInfo> info;
    ASSERT_EQ(S_OK, QueryAs<IGPFeatureLayer>(value.get())->get_FieldInfo(info.put()));
    ASSERT_TRUE(info);
    // Starts as visible, so the hidden answer has to come from the call.
    VARIANT_BOOL visible = VARIANT_TRUE;
    info->get_Visible(0, &visible);
    EXPECT_EQ(VARIANT_FALSE, visible);

    // Without a feature class there is no value.
    layer->featureClass.reset();
    // The light flag is off again by now, and the definition is still of the source kind, so
    // nothing takes over when the catalog has no class.
    EXPECT_EQ(E_FAIL, Build(*layer, value));
    EXPECT_FALSE(value);
}

TEST_F(LayerSupportTest, SceneServiceLayerOpensItsFeatureSourceForFieldInfoAndElement)
{
    auto featureClass = OpenGeoPackageClass(Samples().geoPackage, L"points");
    ASSERT_TRUE(featureClass);
    ComPtr<IFields> fields;
    ASSERT_EQ(S_OK, QueryAs<ITable>(featureClass.get())->get_Fields(fields.put()));
    LONG count = 0;
    fields->get_FieldCount(&count);
    ASSERT_GE(count, 2);
    ComPtr<IField> first, last;
    fields->get_Field(0, first.put());
    fields->get_Field(count - 1, last.put());
    BString idName, lastName;
    first->get_Name(idName.put());
    last->get_Name(lastName.put());

    // Builds a scene layer with a new source each time, as the source remembers that it was
    // opened. The pair hands the source back too, because the test looks at its opened flag after
    // the build. The layer holds its own reference to it.
    const auto sceneOf = [&](const GUID& face) {
        auto source = Double::New();
        source->faces = {ICIMFeatureSource::iid, ICIMDisplayTableDefinition::iid};
        source->featureClass = ComPtr<IUnknown>(featureClass.get());
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, source->descriptions));
        source->descriptions->Add(Description(idName.c_str(), L"Id", false).get());
        source->descriptions->Add(Description(lastName.c_str(), L"Last", false).get());
        auto layer = MapLayer(L"Scene");
        layer->Answers(face).Answers(IMESceneFeatureSource::iid);
        layer->featureSource = ComPtr<IUnknown>(static_cast<IDataset*>(source.get()));
        return std::pair{layer, source};
    };
    // Either scene face makes the value; the source's table is opened when
    // it has none yet.
    for (const GUID& face : {IPointCloudSceneLayer::iid, ISceneLayer::iid}) {
        auto [layer, source] = sceneOf(face);
        ComPtr<IGPLayer> value;
        ASSERT_EQ(S_OK, Build(*layer, value));
        // get_FeatureTable gives null until Open, so the field info and element checked below
        // depend on this flag having been set by the build.
        EXPECT_TRUE(source->opened);
        EXPECT_EQ(CLSID_GPSceneServiceLayer, ClassOf(value.get()));
        EXPECT_EQ(L"Scene", NameStringOf(value.get()));
        ComPtr<IGPFieldInfo> info;
        ASSERT_EQ(S_OK, QueryAs<IGPFeatureLayer>(value.get())->get_FieldInfo(info.put()));
        ASSERT_TRUE(info);
        // The object-id field stays visible as a required field; the other
        // hidden one does not.
        VARIANT_BOOL visible = VARIANT_FALSE;
        info->get_Visible(0, &visible);
        EXPECT_EQ(VARIANT_TRUE, visible);
        info->get_Visible(count - 1, &visible);
        EXPECT_EQ(VARIANT_FALSE, visible);
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, value->get_DataElement(element.put()));
        ASSERT_TRUE(element);
        BString type, path;
        element->get_Type(type.put());
        element->get_CatalogPath(path.put());
        EXPECT_EQ(L"DEFeatureClass", type.str());
        EXPECT_NE(std::wstring::npos, path.view().find(L"points"));
    }

    // Light mode: the element without field info.
    auto [layer, source] = sceneOf(IPointCloudSceneLayer::iid);
    // The value is built in light mode and read after the mode is switched back. Leaving out the
    // field info is settled when the value is made, and asking later does not bring it back.
    SetLight(true);
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    SetLight(false);
    ComPtr<IGPFieldInfo> info;
    QueryAs<IGPFeatureLayer>(value.get())->get_FieldInfo(info.put());
    EXPECT_FALSE(info);
    ComPtr<IDataElement> element;
    value->get_DataElement(element.put());
    EXPECT_TRUE(element);
}

TEST_F(LayerSupportTest, FeatureClassPathChoosesTheElementClass)
{
    struct PathCase {
        // The name that the feature class gives as a dataset, which is where the element's path
        // comes from.
        const wchar_t* name;
        // Whether the class answers IFeatureClassPathEscape. Only then is "%" taken as an escape
        // and dropped: "roads.%shp" becomes "roads.shp" and counts as a shapefile. Without the
        // face the same name is kept letter for letter and gives an ordinary feature class.
        bool escaped;
        const wchar_t* type;
        const wchar_t* path;
    };
    const PathCase cases[] = {
        {L"roads.%shp", true, L"DEShapefileFeatureClass", L"roads.shp"},
        {L"roads.SHP", false, L"DEShapefileFeatureClass", L"roads.SHP"},
        {L"roads.%shp", false, L"DEFeatureClass", L"roads.%shp"},
        {L"roads", true, L"DEFeatureClass", L"roads"},
    };
    for (const PathCase& c : cases) {
        auto featureClass = Double::New();
        // Just a named dataset: with no table face there are no fields to read, and the element is
        // chosen from the path alone.
        featureClass->faces = {IDataset::iid};
        featureClass->name = c.name;
        if (c.escaped)
            featureClass->Answers(IFeatureClassPathEscape::iid);
        auto layer = MapLayer(L"Roads");
        layer->Hands(ICIMFeatureLayer::iid, static_cast<IDataset*>(featureClass.get()));
        ComPtr<IGPLayer> value;
        ASSERT_EQ(S_OK, Build(*layer, value)) << c.name;
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, value->get_DataElement(element.put()));
        ASSERT_TRUE(element);
        BString type;
        BString path;
        element->get_Type(type.put());
        element->get_CatalogPath(path.put());
        EXPECT_EQ(c.type, type.str()) << c.name;
        EXPECT_EQ(c.path, path.str()) << c.name;
    }

    // No feature class: an empty feature class element, and S_OK.
    auto bare = MapLayer(L"Bare");
    bare->Hands(ICIMFeatureLayer::iid, nullptr);
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*bare, value));
    ComPtr<IDataElement> element;
    value->get_DataElement(element.put());
    ASSERT_TRUE(element);
    BString type;
    element->get_Type(type.put());
    EXPECT_EQ(L"DEFeatureClass", type.str());
}

TEST_F(LayerSupportTest, ThreeDObjectLayerSkipsThePlainFallback)
{
    auto featureClass = Double::New();
    featureClass->faces = {IDataset::iid, IClassExtensions::iid};
    featureClass->name = L"buildings";
    // HasExtension answers true for this id alone. Without it the same layer would be an ordinary
    // feature layer over a class named "buildings". The check below makes sure that the plain
    // branch does not replace the value afterwards.
    featureClass->extensions = {MakeGuid("{5CDA102A-3E8C-4E54-AA5D-023C247F28F3}")};
    auto layer = MapLayer(L"Buildings");
    layer->Hands(ICIMFeatureLayer::iid, static_cast<IDataset*>(featureClass.get()));
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    EXPECT_EQ(CLSID_GP3DObjectFeatureLayer, ClassOf(value.get()));
}

TEST_F(LayerSupportTest, CatalogLayerWithoutSublayerPathsKeepsItsArea)
{
    auto layer = MapLayer(L"Catalog");
    // A null feature class is enough here, as the kind is read from the definition. Both sublayer
    // paths of the definition are left empty, so no child is looked up, while the area still comes
    // from the layer's own extent.
    layer->Hands(ICIMFeatureLayer::iid, nullptr);
    DefinitionOf(*layer).faces.insert(ICIMCatalogLayer::iid);
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    EXPECT_EQ(CLSID_GPCatalogLayer, ClassOf(value.get()));
    EXPECT_TRUE(ChildNames(value.get()).empty());
    ComPtr<IEnvelope> area;
    value->get_AreaOfInterest(area.put());
    EXPECT_TRUE(area);
}

} // namespace

// --- Layers of a project file ------------------------------------------------

namespace {

// Adds an open project to the fixture, so that names and paths can be resolved to map layers.
class ProjectLayersTest : public LayerSupportTest {
protected:
    // The project member is built before this body runs, so its path can be used, and the base
    // fixture has registered the classes by then. A constructor cannot use the fatal assertions,
    // hence the expectation.
    ProjectLayersTest() { EXPECT_EQ(S_OK, docmodel::OpenHostProject(project_.projectPath())); }
    // Closes the project while its files still exist, since the project member is destroyed after
    // this body, and before the base fixture releases the singletons.
    ~ProjectLayersTest() override { docmodel::CloseHostProject(); }

    // The value of the open project's layer of that name or path.
    static ComPtr<IGPLayer> ValueOf(const wchar_t* nameOrPath, HRESULT expected = S_OK)
    {
        // Takes the same two steps as a tool would: the utilities find the map member by name or
        // by a path such as "Transport\Roads\Lanes", and the factory makes a value from it.
        ComPtr<IGPUtilities4> utilities;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
        BString path(nameOrPath);
        ComPtr<IDataset> member;
        EXPECT_EQ(S_OK, utilities->GetMapMemberFromPath(path.get(), member.put()));
        EXPECT_TRUE(member) << nameOrPath;
        ComPtr<IGPLayer> value;
        EXPECT_EQ(expected, Support()->CreateLayerValue(member.get(), value.put())) << nameOrPath;
        return value;
    }
    static std::wstring ElementText(IGPLayer* value, HRESULT (IDataElement::*get)(BSTR*))
    {
        ComPtr<IDataElement> element;
        if (!value || FAILED(value->get_DataElement(element.put())) || !element)
            return L"<none>";
        BString text;
        (element.get()->*get)(text.put());
        return text.str();
    }

    LayerProject project_;
};

// The map engine reads its layers from the members the document model
// reads: "kind" stays the document model's word, the layer's own is
// "layerKind", and only groups hold children.
TEST(ProjectLayerMembersTest, LayersComeFromTheMapMembersInTheDocumentModelsWords)
{
    // Wraps the given layer objects in a project with one map, so each case below spells out its
    // layers alone.
    const auto text = [](const std::wstring& members) {
        return LR"({"maps": [{"name": "M", "path": "CIMPATH=map/m.json", "layers": [)" + members + L"]}]}";
    };
    std::vector<ComPtr<IDataset>> layers;
    // The first layer names no kind at all and comes out as a feature layer without a container
    // face. The second is a group by "kind" alone, and its child takes its kind from "layerKind".
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(text(LR"({"name": "Plain"}, {"name": "G", "kind": "group", "layers": [
                       {"name": "Inner", "kind": "layer", "layerKind": "graphics"}]})"),
                                                  L"", L"", layers));
    ASSERT_EQ(2u, layers.size());
    EXPECT_TRUE(QueryAs<ICIMFeatureLayer>(layers[0].get()));
    EXPECT_FALSE(QueryAs<IMELayerContainer>(layers[0].get()));
    EXPECT_TRUE(QueryAs<ICIMGroupLayer>(layers[1].get()));
    // The path starts at the layer list and names no map.
    auto inner = viewfound::FindMapLayer(layers, L"G\\Inner");
    ASSERT_TRUE(inner);
    EXPECT_TRUE(QueryAs<ICIMGraphicsLayer>(inner.get()));

    // A kind word matches in any case, a word beyond ASCII by its folded
    // characters (the Kelvin sign folds to "k").
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(text(LR"({"name": "A", "layerKind": "GROUP"},
                       {"name": "B", "layerKind": "\u212Aml"}, {"name": "C", "layerKind": "tErRaIn"})"),
                                                  L"", L"", layers));
    // The list held two layers before this call and holds three after it, so the result replaces
    // what was there and is not appended.
    ASSERT_EQ(3u, layers.size());
    EXPECT_TRUE(QueryAs<ICIMGroupLayer>(layers[0].get()));
    EXPECT_TRUE(QueryAs<IMEKMLLayer>(layers[1].get()));
    EXPECT_TRUE(QueryAs<ICIMTerrainLayer>(layers[2].get()));

    // The older list of its own is no longer read.
    ASSERT_EQ(S_OK, viewfound::MapLayersFromText(
                        LR"({"maps": [{"name": "M", "path": "CIMPATH=map/m.json", "mapLayers": [{"name": "A"}]}]})", L"",
                        L"", layers));
    EXPECT_TRUE(layers.empty());

    // Texts that are refused as a whole: "table" is no layer, "Feature" is a layer kind put under
    // "kind", numbers are no words, and "Nonesuch" and "Féature" match no kind. The last one has
    // children but says group under "layerKind" alone. The same word without children was accepted
    // above, so it is the children that need "kind" to be "group".
    for (const wchar_t* refused : {LR"({"name": "T", "kind": "table"})", LR"({"name": "F", "kind": "Feature"})",
                                   LR"({"name": "N", "kind": 3})", LR"({"name": "U", "layerKind": "Nonesuch"})",
                                   LR"({"name": "W", "layerKind": 7})", LR"({"name": "E", "layerKind": "Féature"})",
                                   LR"({"name": "P", "layerKind": "Group", "layers": [{"name": "C"}]})"}) {
        EXPECT_EQ(E_INVALIDARG, viewfound::MapLayersFromText(text(refused), L"", L"", layers)) << refused;
        EXPECT_TRUE(layers.empty()) << refused;
    }
}

TEST_F(ProjectLayersTest, FeatureLayersOverEachDataSourceCarryTheirFieldInfoAndElement)
{
    auto points = ValueOf(L"Points");
    ASSERT_TRUE(points);
    EXPECT_EQ(CLSID_GPFeatureLayer, ClassOf(points.get()));
    BString display;
    LONG id = 0;
    points->get_DisplayName(display.put());
    points->get_LayerID(&id);
    EXPECT_EQ(L"Town points", display.str());
    EXPECT_EQ(3, id);
    ComPtr<IUnknown> connection;
    points->get_LayerDataConnection(connection.put());
    EXPECT_TRUE(connection);

    ComPtr<IGPFieldInfo> info;
    ASSERT_EQ(S_OK, QueryAs<IGPFeatureLayer>(points.get())->get_FieldInfo(info.put()));
    ASSERT_TRUE(info);
    struct Expected {
        const wchar_t* field;
        VARIANT_BOOL visible;
        const wchar_t* alias;
        // Used as a yes or no: the loop turns a split rule other than zero into 1 before it
        // compares, so the test does not depend on the rule's own number.
        LONG split;
    };
    // The hidden object-id field stays visible: it is required in SQLite.
    for (const Expected& e : {Expected{L"fid", VARIANT_TRUE, L"Id", 0}, Expected{L"name", VARIANT_TRUE, L"Place name", 1},
                              Expected{L"code", VARIANT_FALSE, L"Code", 0}}) {
        BString field(e.field);
        LONG position = -1;
        ASSERT_EQ(S_OK, info->FindField(field.get(), &position)) << e.field;
        VARIANT_BOOL visible = VARIANT_FALSE;
        LONG split = -1;
        BString alias;
        info->get_Visible(position, &visible);
        info->get_SplitRule(position, &split);
        QueryAs<IGPFieldInfo3>(info.get())->get_FieldAlias(position, alias.put());
        EXPECT_EQ(e.visible, visible) << e.field;
        EXPECT_EQ(e.alias, alias.str()) << e.field;
        EXPECT_EQ(e.split, split != 0 ? 1 : 0) << e.field;
    }
    EXPECT_EQ(L"DEFeatureClass", ElementText(points.get(), &IDataElement::get_Type));
    // The path of a GeoPackage class is the file, a slash and the table's name.
    EXPECT_EQ(project_.geoPackage() + L"/points", ElementText(points.get(), &IDataElement::get_CatalogPath));

    auto roads = ValueOf(L"Roads GDB");
    EXPECT_EQ(L"DEFeatureClass", ElementText(roads.get(), &IDataElement::get_Type));
    EXPECT_NE(std::wstring::npos, ElementText(roads.get(), &IDataElement::get_CatalogPath).find(L"roads.gdb"));
    auto wells = ValueOf(L"Wells");
    ComPtr<IDataElement> wellsElement;
    ASSERT_EQ(S_OK, wells->get_DataElement(wellsElement.put()));
    EXPECT_EQ(CLSID_DEShapeFile, ClassOf(wellsElement.get()));
    EXPECT_NE(std::wstring::npos, ElementText(wells.get(), &IDataElement::get_CatalogPath).find(L"wells.shp"));

    // A data path that climbs out of the project's folder names no data.
    auto escape = ValueOf(L"Escape");
    EXPECT_EQ(L"DEFeatureClass", ElementText(escape.get(), &IDataElement::get_Type));
    EXPECT_EQ(L"", ElementText(escape.get(), &IDataElement::get_CatalogPath));
}

TEST_F(ProjectLayersTest, RasterGroupsAndCatalogsInFullAndLightMode)
{
    auto raster = ValueOf(L"Elevation");
    EXPECT_EQ(CLSID_GPRasterLayer, ClassOf(raster.get()));
    EXPECT_EQ(L"DERasterDataset", ElementText(raster.get(), &IDataElement::get_Type));
    EXPECT_NE(std::wstring::npos, ElementText(raster.get(), &IDataElement::get_CatalogPath).find(L"dem.tif"));

    // The same naming order as with the doubles, here through layers read from a project file. The
    // temporary value lives until the end of the statement, which is long enough for ChildNames to
    // walk it.
    EXPECT_EQ((std::vector<std::wstring>{L"Transport\\Roads", L"Roads\\Lanes"}), ChildNames(ValueOf(L"Transport").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Catalog\\Points", L"Catalog\\Wells"}), ChildNames(ValueOf(L"Catalog").get()));
    auto empty = ValueOf(L"Empty cat");
    EXPECT_TRUE(ChildNames(empty.get()).empty());
    ComPtr<IEnvelope> area;
    empty->get_AreaOfInterest(area.put());
    EXPECT_TRUE(area);
    // A child is found by its path of names as well.
    EXPECT_EQ(CLSID_GPGraphicsLayer, ClassOf(ValueOf(L"Transport\\Roads\\Lanes").get()));

    SetLight(true);
    ComPtr<IGPFieldInfo> info;
    QueryAs<IGPFeatureLayer>(ValueOf(L"Points").get())->get_FieldInfo(info.put());
    EXPECT_FALSE(info);
    EXPECT_TRUE(ChildNames(ValueOf(L"Transport").get()).empty());
    EXPECT_TRUE(ChildNames(ValueOf(L"Catalog").get()).empty());
    SetLight(false);
}

TEST_F(ProjectLayersTest, SubtypeGroupTakesItsSublayersByPathOutsideLightMode)
{
    // The layer is a double that is not part of the project. Its sublayer paths are looked up in
    // the open project, which is why this test needs one, and the layers found there become its
    // children under the name "Subtypes".
    auto featureClass = OpenGeoPackageClass(project_.geoPackage(), L"points");
    auto layer = MapLayer(L"Subtypes");
    layer->Answers(ICIMSubtypeGroupLayer::iid).Hands(ICIMFeatureLayer::iid, featureClass.get());
    // A path that names no layer is passed over.
    layer->sublayerPaths = {L"Points", L"Nonesuch", L"Wells"};
    ComPtr<IGPLayer> value;
    ASSERT_EQ(S_OK, Build(*layer, value));
    EXPECT_EQ(CLSID_GPSubtypeLayer, ClassOf(value.get()));
    EXPECT_EQ(L"Subtypes", NameStringOf(value.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"Subtypes\\Points", L"Subtypes\\Wells"}), ChildNames(value.get()));
    ComPtr<IEnvelope> area;
    value->get_AreaOfInterest(area.put());
    EXPECT_TRUE(area);

    // No paths: no children, and the value all the same.
    layer->sublayerPaths.clear();
    ASSERT_EQ(S_OK, Build(*layer, value));
    EXPECT_TRUE(ChildNames(value.get()).empty());

    layer->sublayerPaths = {L"Points"};
    SetLight(true);
    ASSERT_EQ(S_OK, Build(*layer, value));
    SetLight(false);
    EXPECT_EQ(CLSID_GPSubtypeLayer, ClassOf(value.get()));
    EXPECT_TRUE(ChildNames(value.get()).empty());
}

TEST_F(ProjectLayersTest, MembersGiveTheirDisplayTables)
{
    ComPtr<IGPUtilities4> utilities;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities.get());
    // A feature layer has a display table, a group has none. The group's answer is S_FALSE with a
    // null table, so a caller that tests with SUCCEEDED alone still has to look at the pointer.
    for (const auto& [name, expected] : {std::pair{L"Points", S_OK}, std::pair{L"Transport", S_FALSE}}) {
        BString path(name);
        ComPtr<IDataset> member;
        ASSERT_EQ(S_OK, utilities->GetMapMemberFromPath(path.get(), member.put()));
        ComPtr<ILayerDataSource> displayTable;
        EXPECT_EQ(expected, impl->GetLayerValueDatasetEx(member.get(), displayTable.put())) << name;
        EXPECT_EQ(expected == S_OK, static_cast<bool>(displayTable)) << name;
    }
    // A name that no map holds finds nothing.
    BString unknown(L"Nowhere");
    ComPtr<IDataset> member;
    // The two lookups report an unknown name in different ways: this one with S_OK and a null
    // member, the query below with S_FALSE and a null value.
    EXPECT_EQ(S_OK, utilities->GetMapMemberFromPath(unknown.get(), member.put()));
    EXPECT_FALSE(member);
    ComPtr<IGPLayer> value;
    EXPECT_EQ(S_FALSE, utilities->QueryMapMemberFromPath(unknown.get(), nullptr, value.put()));
    EXPECT_FALSE(value);
}

TEST_F(ProjectLayersTest, LayerParameterTextResolvesToTheMapLayersValue)
{
    ComPtr<IGPValue> value;
    // An empty value that belongs to no layer yet. Setting its text looks the name up in the open
    // project, and the element path and the id of 3 are then those that the factory gives for the
    // same layer.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFeatureLayer, value));
    BString text(L"Points");
    ComPtr<IGPMessage> message;
    ASSERT_EQ(S_OK, value->SetAsText(text.get(), message.put()));
    auto layer = QueryAs<IGPLayer>(value.get());
    EXPECT_EQ(project_.geoPackage() + L"/points", ElementText(layer.get(), &IDataElement::get_CatalogPath));
    LONG id = 0;
    layer->get_LayerID(&id);
    EXPECT_EQ(3, id);
}

// --- Parts shared by the layers over one feature class ----------------------

// The parts cache keeps parts for the thread that made it alone: another
// thread finds none, not even of a class kept, and keeps none of its own.
TEST(FeatureClassPartsCacheTest, KeepsPartsForItsOwnThreadAlone)
{
    FeatureClassPartsCache cache;
    FeatureClassStamp kept;
    kept.known = true;
    // Two stamps that differ in their serial number stand for two classes. The later copy with
    // another schema number stands for the same class after a change.
    kept.serial = 5;
    FeatureClassStamp other = kept;
    other.serial = 6;
    // Empty parts are enough, since the checks compare the pointer and not the content.
    const auto parts = std::make_shared<const FeatureClassParts>();
    cache.Remember(kept, parts);
    EXPECT_EQ(parts, cache.Find(kept));
    std::thread([&] {
        EXPECT_FALSE(cache.KeepsForThisThread());
        // This stamp is in the cache, so finding nothing shows that the thread decides and not the
        // key.
        EXPECT_EQ(nullptr, cache.Find(kept));
        cache.Remember(other, std::make_shared<const FeatureClassParts>());
    }).join();
    EXPECT_TRUE(cache.KeepsForThisThread());
    // What the other thread tried to keep has not been stored, not even where the owning thread
    // could see it.
    EXPECT_EQ(nullptr, cache.Find(other));
    EXPECT_EQ(parts, cache.Find(kept));
    FeatureClassStamp changed = kept;
    changed.schema = 1;
    // The serial number is the same but the schema number differs, so parts from before a change
    // of fields are not handed out again.
    EXPECT_EQ(nullptr, cache.Find(changed));
}

// Layers over the project's GeoPackage points, each map read opening the
// class again.
class SharedPartsTest : public ProjectLayersTest {
protected:
    // Splits at the last slash, as GeoPackageName does: "/tmp/p/data.gpkg" gives the folder
    // "/tmp/p" here and the name "data.gpkg" there. The project text then names the file relative
    // to the folder.
    std::wstring Folder() const
    {
        const std::wstring path = project_.geoPackage();
        return path.substr(0, path.rfind(L'/'));
    }
    std::string GeoPackageName() const
    {
        const std::wstring path = project_.geoPackage();
        return Utf8FromWide(path.substr(path.rfind(L'/') + 1));
    }
    // Layers from one call lie over the same feature class, while another call reads the map
    // again. A test that wants layers to share a class therefore takes them from one call.
    std::vector<ComPtr<IDataset>> ReadLayers(int count) const
    {
        std::vector<ComPtr<IDataset>> layers;
        const std::wstring text = WideFromUtf8(ManyLayersProject(count, GeoPackageName()));
        EXPECT_EQ(S_OK, viewfound::MapLayersFromText(text, Folder(), L"Bench", layers));
        EXPECT_EQ(static_cast<std::size_t>(count), layers.size());
        return layers;
    }
    static ComPtr<IGPLayer> Make(IDataset* layer)
    {
        ComPtr<IGPLayer> value;
        EXPECT_EQ(S_OK, Support()->CreateLayerValue(layer, value.put()));
        return value;
    }
    static ComPtr<ITable> TableOf(IDataset* layer)
    {
        ComPtr<IUnknown> featureClass;
        QueryAs<ICIMFeatureLayer>(layer)->get_FeatureClass(featureClass.put());
        return QueryAs<ITable>(featureClass.get());
    }
    // Null when the value is no feature layer or was made in light mode. Callers that expect it
    // test the pointer first.
    static ComPtr<IGPFieldInfo> FieldInfoOf(IGPLayer* value)
    {
        ComPtr<IGPFieldInfo> info;
        if (auto layer = QueryAs<IGPFeatureLayer>(value))
            layer->get_FieldInfo(info.put());
        return info;
    }
    // The whole field info as one text, so two of them can be compared at once. No field info
    // gives an empty text, which the tests use to recognise light mode.
    static std::wstring FieldText(IGPLayer* value)
    {
        BString text;
        if (auto info = FieldInfoOf(value))
            QueryAs<IGPValue>(info.get())->GetAsText(text.put());
        return text.str();
    }
    // Hands out the extent object that the element itself holds. A test can change the layer
    // through it, as a later XMaxOf then sees.
    static ComPtr<IEnvelope> ExtentOf(IGPLayer* value)
    {
        ComPtr<IDataElement> element;
        ComPtr<IEnvelope> extent;
        if (value && SUCCEEDED(value->get_DataElement(element.put())))
            if (auto geo = QueryAs<IDEGeoDataset>(element.get()))
                geo->get_Extent(extent.put());
        return extent;
    }
    // Gives 0 when there is no extent, so tests that compare these numbers also check that an
    // extent exists.
    static double XMaxOf(IGPLayer* value)
    {
        double xMax = 0;
        if (auto extent = ExtentOf(value))
            extent->get_XMax(&xMax);
        return xMax;
    }
};

TEST_F(SharedPartsTest, LayersOverOneClassKeepTheirOwnCopies)
{
    for (const bool light : {false, true}) {
        SetLight(light);
        auto layers = ReadLayers(3);
        auto first = Make(layers[0].get());
        auto second = Make(layers[1].get());
        // The second layer is recorded before the first is changed. It is what the second and
        // third have to look like afterwards.
        const std::wstring fields = FieldText(second.get());
        const std::wstring path = ElementText(second.get(), &IDataElement::get_CatalogPath);
        const double xMax = XMaxOf(second.get());
        EXPECT_EQ(light, fields.empty()) << light;

        // Changing one layer's field info, element and extent leaves the
        // other layers, and those made afterwards, as they were.
        if (auto info = FieldInfoOf(first.get())) {
            // The field info exists in full mode alone, so in light mode these changes are skipped
            // and the element and extent are still tested.
            info->put_Visible(0, VARIANT_FALSE);
            info->RemoveField(1);
        }
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, first->get_DataElement(element.put()));
        BString moved(L"elsewhere");
        element->put_CatalogPath(moved.get());
        ASSERT_TRUE(ExtentOf(first.get())) << light;
        ExtentOf(first.get())->PutCoords(-500, -500, 500, 500);
        EXPECT_EQ(500, XMaxOf(first.get()));
        // Made after the changes on purpose. If the first layer had been given the kept parts
        // themselves and not copies, its changes would show up here.
        auto third = Make(layers[2].get());
        for (IGPLayer* other : {second.get(), third.get()}) {
            EXPECT_EQ(fields, FieldText(other)) << light;
            EXPECT_EQ(path, ElementText(other, &IDataElement::get_CatalogPath)) << light;
            EXPECT_EQ(xMax, XMaxOf(other)) << light;
            ComPtr<IDataElement> held;
            ASSERT_EQ(S_OK, other->get_DataElement(held.put()));
            VARIANT_BOOL full = VARIANT_FALSE;
            EXPECT_EQ(S_OK, held->get_FullPropsRetrieved(&full));
            // A layer built from kept parts has to count as fully read, like one that went to the
            // data.
            EXPECT_EQ(VARIANT_TRUE, full) << light;
        }
        // The class's path, as a layer made without the kept parts has it.
        EXPECT_NE(std::wstring::npos, path.find(L".gpkg")) << path;
    }
}

// Each layer's element holds a spatial reference and a schema of its own:
// a change to one layer's, made before or after the other layer was made,
// reaches no other layer.
TEST_F(SharedPartsTest, LayerElementsKeepTheirSpatialReferencesAndSchemasApartBothWays)
{
    // Holds an element together with its spatial reference's tolerance face, so both can be read
    // again after another layer has changed. The struct itself does not change, which is why even
    // Change is const: it alters the objects behind the pointers.
    struct Element {
        ComPtr<IDataElement> element;
        ComPtr<ISpatialReferenceTolerance> tolerance;
        double XYTolerance() const
        {
            double value = 0;
            EXPECT_EQ(S_OK, tolerance->get_XYTolerance(&value));
            return value;
        }
        std::wstring OIDField() const
        {
            BString name;
            QueryAs<IDETable>(element.get())->get_OIDFieldName(name.put());
            return name.str();
        }
        void Change(double value, const wchar_t* oid) const
        {
            ASSERT_EQ(S_OK, tolerance->put_XYTolerance(value));
            ASSERT_EQ(S_OK, QueryAs<IDETable>(element.get())->put_OIDFieldName(BString(oid).get()));
        }
    };
    auto of = [](IGPLayer* value) {
        Element held;
        EXPECT_EQ(S_OK, value->get_DataElement(held.element.put()));
        ComPtr<ISpatialReference> reference;
        if (auto geo = QueryAs<IDEGeoDataset>(held.element.get()))
            geo->get_SpatialReference(reference.put());
        // Null when the element has no spatial reference. The assertion further down checks the
        // first two before they are used.
        held.tolerance = QueryAs<ISpatialReferenceTolerance>(reference.get());
        return held;
    };
    auto layers = ReadLayers(3);
    auto firstValue = Make(layers[0].get());
    auto secondValue = Make(layers[1].get());
    const Element first = of(firstValue.get());
    const Element second = of(secondValue.get());
    ASSERT_TRUE(first.tolerance && second.tolerance);
    const double tolerance = second.XYTolerance();
    const std::wstring oid = second.OIDField();
    ASSERT_FALSE(oid.empty());

    // The values are multiples of the starting tolerance, so the three layers can be told apart
    // whatever that is: 4 times for the first, 8 times for the second, unchanged for the third.
    first.Change(tolerance * 4, L"first");
    auto thirdValue = Make(layers[2].get());
    const Element third = of(thirdValue.get());
    for (const Element* other : {&second, &third}) {
        EXPECT_EQ(tolerance, other->XYTolerance());
        EXPECT_EQ(oid, other->OIDField());
    }
    // The other direction: the second layer was made before the first was changed, and its own
    // change must reach neither the first, which keeps its 4 times, nor the third.
    second.Change(tolerance * 8, L"second");
    EXPECT_EQ(tolerance * 4, first.XYTolerance());
    EXPECT_EQ(L"first", first.OIDField());
    EXPECT_EQ(tolerance, third.XYTolerance());
    EXPECT_EQ(oid, third.OIDField());
}

// Layers without a display table share their class's field info until
// asked for it: what one of them is handed, assigned or reads from a stream
// or XML reaches no other layer, in either direction.
TEST_F(SharedPartsTest, SharedFieldInfoStaysApartThroughAsksCopiesAndReads)
{
    auto layers = ReadLayers(6);
    auto first = Make(layers[0].get());
    auto second = Make(layers[1].get());
    // Saved before any layer is asked for its field info or changed, so the bytes and the XML hold
    // the class's field info as first made.
    const teststreams::Bytes saved = SavedBytes(first.get());
    const std::wstring xml = XmlOf(second.get(), L"Value");
    const std::wstring fields = FieldText(first.get());
    ASSERT_FALSE(fields.empty());

    auto own = FieldInfoOf(second.get());
    // Asking twice gives the same object. Otherwise the change on the next line would go to a copy
    // and be lost.
    EXPECT_EQ(own.get(), FieldInfoOf(second.get()).get());
    ASSERT_EQ(S_OK, own->put_Visible(0, VARIANT_FALSE));
    const std::wstring changed = FieldText(second.get());
    EXPECT_NE(fields, changed);

    // Copies both ways: a sharing layer takes the changed one's, and the
    // changed one a sharing layer's; each changes apart from the other.
    auto third = Make(layers[2].get());
    auto fourth = Make(layers[3].get());
    ASSERT_EQ(S_OK, QueryAs<IClone>(third.get())->Assign(QueryAs<IClone>(second.get()).get()));
    EXPECT_EQ(changed, FieldText(third.get()));
    // The third layer now holds what it took from the second. Removing a field from it must leave
    // the second alone, so Assign has to copy and not share a changed field info.
    ASSERT_EQ(S_OK, FieldInfoOf(third.get())->RemoveField(1));
    EXPECT_EQ(changed, FieldText(second.get()));
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(fourth.get())->Clone(copy.put()));
    // Equality is asked from both sides, since either one may still be sharing and the two sides
    // could take different ways to the answer.
    EXPECT_TRUE(Equal(copy.get(), fourth.get()) && Equal(fourth.get(), copy.get()));
    ASSERT_EQ(S_OK, FieldInfoOf(QueryAs<IGPLayer>(copy.get()).get())->RemoveField(0));
    // Neither side may call them equal once the copy has lost a field.
    EXPECT_FALSE(Equal(copy.get(), fourth.get()) || Equal(fourth.get(), copy.get()));
    EXPECT_EQ(fields, FieldText(fourth.get()));
    // Now a changed layer takes from one that has not been asked for its field info directly. The
    // second returns to the starting text, and its next change must not reach the fourth.
    ASSERT_EQ(S_OK, QueryAs<IClone>(second.get())->Assign(QueryAs<IClone>(fourth.get()).get()));
    EXPECT_EQ(fields, FieldText(second.get()));
    ASSERT_EQ(S_OK, FieldInfoOf(second.get())->RemoveField(0));
    EXPECT_EQ(fields, FieldText(fourth.get()));

    // Read into sharing layers: the saved forms of the class's field info,
    // each held apart.
    auto fromStream = Make(layers[4].get());
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), saved));
    EXPECT_EQ(fields, FieldText(fromStream.get()));
    // Removing a field after reading shows whether the field info that was read belongs to this
    // layer alone. The last two checks of the test would catch it otherwise.
    ASSERT_EQ(S_OK, FieldInfoOf(fromStream.get())->RemoveField(0));
    auto fromXml = Make(layers[5].get());
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fromXml.get()));
    EXPECT_EQ(fields, FieldText(fromXml.get()));
    ASSERT_EQ(S_OK, FieldInfoOf(fromXml.get())->RemoveField(0));

    EXPECT_EQ(fields, FieldText(first.get()));
    // A map read afresh after all the changes, so nothing changed above may have been kept for the
    // next layer.
    EXPECT_EQ(fields, FieldText(Make(ReadLayers(1)[0].get()).get()));
}

TEST_F(SharedPartsTest, FieldsChangedAfterCachingReachTheNextLayer)
{
    auto layers = ReadLayers(2);
    const std::wstring before = FieldText(Make(layers[0].get()).get());
    ComPtr<IFields> fields;
    // These are the fields of the class itself and not a copy: the field added to them below
    // appears in a value made from the other layer of the same read.
    ASSERT_EQ(S_OK, TableOf(layers[0].get())->get_Fields(fields.put()));

    ComPtr<IFieldEdit> added;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Field, added));
    BString name(L"added");
    added->put_Name(name.get());
    ASSERT_EQ(S_OK, QueryAs<IFieldsEdit>(fields.get())->AddField(QueryAs<IField>(added.get()).get()));
    const std::wstring after = FieldText(Make(layers[1].get()).get());
    // The entry reads as field name, shown name and visibility. The new field has no alias of its
    // own, so its name stands twice.
    EXPECT_NE(std::wstring::npos, after.find(L"added added VISIBLE")) << after;
    EXPECT_EQ(std::wstring::npos, before.find(L"added")) << before;

    // A field's own change counts as well: its alias is read again.
    ComPtr<IField> code;
    LONG index = -1;
    BString codeName(L"code");
    ASSERT_EQ(S_OK, fields->FindField(codeName.get(), &index));
    ASSERT_EQ(S_OK, fields->get_Field(index, code.put()));
    BString alias(L"Postcode");
    ASSERT_EQ(S_OK, QueryAs<IFieldEdit>(code.get())->put_AliasName(alias.get()));
    // A new value from a layer that has given one before. The alias was changed on a field already
    // in the list, so the number of fields is the same and only a change count that includes the
    // fields themselves can show it.
    auto info = FieldInfoOf(Make(layers[1].get()).get());
    ASSERT_TRUE(info);
    LONG position = -1;
    ASSERT_EQ(S_OK, info->FindField(codeName.get(), &position));
    BString read;
    QueryAs<IGPFieldInfo3>(info.get())->get_FieldAlias(position, read.put());
    EXPECT_EQ(L"Postcode", read.str());
}

TEST_F(SharedPartsTest, RowsWrittenAfterCachingReachTheNextLayer)
{
    // In light mode the element's extent is the class's own, as filled.
    SetLight(true);
    auto layers = ReadLayers(2);
    const double before = XMaxOf(Make(layers[0].get()).get());
    ComPtr<IPoint> far;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Point, far));
    // Placed 40 to the right of the current edge, so the extent has to grow: with an edge at 10
    // the next layer must report 50.
    far->PutCoords(before + 40, 10);
    auto featureClass = QueryAs<IFeatureClass>(TableOf(layers[0].get()).get());
    ASSERT_EQ(S_OK, AddFeatureShape(featureClass.get(), QueryAs<IGeometry>(far.get()).get()));
    // The other layer of the same read is used, and its class has a new row since the parts were
    // kept. An extent reused from the first build would still give the old edge.
    EXPECT_DOUBLE_EQ(before + 40, XMaxOf(Make(layers[1].get()).get()));
}

TEST_F(SharedPartsTest, OneFactoryServesTwoThreadsWithTheirOwnClasses)
{
    // Each thread opens the class itself (tables stay on their thread);
    // both go through the one factory's parts.
    const std::wstring expected = FieldText(Make(ReadLayers(1)[0].get()).get());
    ASSERT_FALSE(expected.empty());
    ComPtr<IGPLayerSupport> support = Support();
    const std::wstring folder = Folder();
    const std::string name = GeoPackageName();
    // One counter for each thread, so neither needs a lock. They are read after the join.
    int wrong[2] = {0, 0};
    const auto run = [&](int which) {
        // Twenty rounds of four layers make 80 values for each thread. Each round opens the class
        // again, so parts are both made and reused while the other thread is at work.
        for (int round = 0; round < 20; ++round) {
            std::vector<ComPtr<IDataset>> layers;
            const std::wstring text = WideFromUtf8(ManyLayersProject(4, name));
            if (FAILED(viewfound::MapLayersFromText(text, folder, L"Bench", layers)))
                ++wrong[which];
            for (const ComPtr<IDataset>& layer : layers) {
                ComPtr<IGPLayer> value;
                // A failed build is counted without its value being touched, because the right
                // side is then not evaluated.
                if (FAILED(support->CreateLayerValue(layer.get(), value.put())) || FieldText(value.get()) != expected)
                    ++wrong[which];
            }
        }
    };
    // The second thread starts before the first run begins on this thread, so the two overlap. The
    // shared factory pointer was taken beforehand and outlives both.
    std::thread other(run, 1);
    run(0);
    other.join();
    EXPECT_EQ(0, wrong[0]);
    EXPECT_EQ(0, wrong[1]);
}

} // namespace
