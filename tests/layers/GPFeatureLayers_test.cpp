// The feature layer kinds over their kind table: which types and values
// each accepts, the table view and feature layer faces answering from one
// state on layers of real data written with GDAL, and the catalog and
// subtype layers' children.
#include "layers/GPFeatureLayers.h"

#include "com/stream.h"
#include "elemfound/DETableBase.h"
#include "elemfound/XmlSerialize.h"
#include "fields/GPFieldInfo.h"
#include "layers/GPLayers.h"
#include "layers/GPSceneServiceLayer.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IFIDSet.h"
#include "layers/LayerChecks.h"
#include "support/ElementDoubles.h"
#include "support/DataFixtures.h"
#include "support/ScopedClass.h"
#include "support/ScopedClassList.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "utilities/core/GPUtilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The list the fixture's ScopedClassList is built from, with a value class followed by its type
// class. GPTopologyLayer stands without a type because the tests need only a value of it, one that
// the types of all the kinds in kRows must refuse.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false),
    Listed<GPLayer>(),
    Listed<GPLayerType>(),
    Listed<GPTopologyLayer>(),
    Listed<GPFeatureLayer>(),
    Listed<GPFeatureLayerType>(),
    Listed<GP3DObjectFeatureLayer>(),
    Listed<GP3DObjectFeatureLayerType>(),
    Listed<GPAnnotationLayer>(),
    Listed<GPAnnotationLayerType>(),
    Listed<GPDimensionLayer>(),
    Listed<GPDimensionLayerType>(),
    Listed<GPOrientedImageryLayer>(),
    Listed<GPOrientedImageryLayerType>(),
    Listed<GPCatalogLayer>(),
    Listed<GPCatalogLayerType>(),
    Listed<GPSubtypeLayer>(),
    Listed<GPSubtypeLayerType>(),
    Listed<GPRasterCatalogLayer>(),
    Listed<GPRasterCatalogLayerType>(),
    Listed<GPSceneServiceLayer>(),
    Listed<GPSceneServiceLayerType>(),
};

// GoogleTest builds a new fixture object for each test, so the class lists are set up and taken
// down around every single test and nothing carries over to the next.
class FeatureLayers : public ::testing::Test {
private:
    ScopedValueClasses values_;
    // Members are built in declaration order and destroyed in reverse, so the layer classes come
    // after the value classes and go before them. Swapping the two members would turn that order
    // round.
    ScopedClassList classes_{kClasses};
};

// One layer kind with the makers of its value and of its type. They are functions rather than held
// objects, so a test can call one twice and get two separate objects from the same row.
struct KindRow {
    const LayerKind* kind;
    ComPtr<IGPValue> (*value)();
    ComPtr<IGPDataType> (*type)();
};

// Builds a row from one name by pasting: KIND_ROW(GPCatalogLayer) gives &kGPCatalogLayerKind,
// New<GPCatalogLayer, IGPValue> and New<GPCatalogLayerType, IGPDataType>. A kind fits only if its
// table entry, value and type follow this naming.
#define KIND_ROW(Name) KindRow{&k##Name##Kind, &New<Name, IGPValue>, &New<Name##Type, IGPDataType>}
// The tests that go kind by kind walk this table, so a row added here is checked against all the
// expectations in them at once, including the refusal of the other kinds' types.
const KindRow kRows[] = {
    KIND_ROW(GPFeatureLayer),   KIND_ROW(GP3DObjectFeatureLayer), KIND_ROW(GPAnnotationLayer),
    KIND_ROW(GPDimensionLayer), KIND_ROW(GPOrientedImageryLayer), KIND_ROW(GPCatalogLayer),
    KIND_ROW(GPSubtypeLayer),   KIND_ROW(GPRasterCatalogLayer),   KIND_ROW(GPSceneServiceLayer),
};
#undef KIND_ROW


// Compares the address of the table entry, not its contents. The generic kind is the exception in
// most expectations below, since it also takes what belongs to the other kinds.
bool Generic(const KindRow& row) { return row.kind == &kGPFeatureLayerKind; }

// Each type is asked about types only, never values: first its own kind, then doubles that answer
// a single interface, then the types of the other rows.
TEST_F(FeatureLayers, TypesTakeTheirOwnKindLayerFilesAndNoOtherLayerType)
{
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        // Two calls of row.type() give two objects, so a yes here comes from the kind and not from
        // the type being compared with itself.
        EXPECT_TRUE(ValidType(type.get(), row.type().get()));
        EXPECT_TRUE(ValidType(type.get(), TypeAnswering({IDELayerType::iid}).get()));
        // A plain feature class type never; the raster catalog's type
        // marker for the generic and raster catalog types.
        EXPECT_FALSE(ValidType(type.get(), TypeAnswering({}).get()));
        EXPECT_EQ(Generic(row) || row.kind == &kGPRasterCatalogLayerKind,
                  ValidType(type.get(), TypeAnswering({IDEFeatureClassDataType::iid}).get()));
        for (const KindRow& other : kRows) {
            // Both loops refer into the same array, so equal addresses mean the same row. What
            // remains are 9 x 8 = 72 ordered pairs, of which only the 8 with the generic type
            // asking are expected to be accepted.
            if (&other == &row)
                continue;
            EXPECT_EQ(Generic(row), ValidType(type.get(), other.type().get())) << other.kind->value.name;
        }
    }
}

// Here the types judge values: bare data elements made from an ElementSpec, elements that hold a
// layer, and layer values passed directly. The expected answer is worked out from the row's table
// entry where it can be, so the test follows the table.
TEST_F(FeatureLayers, ValuesByKind)
{
    auto threeD = [] {
        ElementSpec spec;
        spec.faces = kDataElementFace | kFeatureClassFace;
        spec.markers = {IDETableIdentifier::iid};
        spec.shapeType = 9;
        spec.hasZ = true;
        return MakeElement(std::move(spec));
    };
    // The same element as threeD except that hasZ is left unset. The different results for the two
    // show that the shape type alone does not make a 3D object.
    auto flat3D = [] {
        ElementSpec spec;
        spec.faces = kDataElementFace | kFeatureClassFace;
        spec.markers = {IDETableIdentifier::iid};
        spec.shapeType = 9;
        return MakeElement(std::move(spec));
    };
    // An element whose only face is that of a layer holder. The layer may be null, which stands
    // for a holder with nothing in it.
    auto holding = [](IGPValue* layer) {
        ElementSpec spec;
        spec.faces = kLayerHolderFace;
        spec.layer = QueryAs<IUnknown>(layer);
        return MakeElement(std::move(spec));
    };
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.kind->value.name)));
        auto type = row.type();
        // The kind's own feature type is the only one of the five it may take. For the annotation
        // kind that is 11, so 1, 13, 15 and 16 must be refused, while the generic kind takes all
        // five.
        const LONG own = row.kind->featureType;
        for (LONG featureType : {1, 11, 13, 15, 16}) {
            const bool expected = Generic(row) || own == featureType;
            EXPECT_EQ(expected, ValidValue(type.get(), FeatureClassElement(featureType).get())) << featureType;
        }
        // Kinds with the threeDObjects flag accept the element by its shape and Z values, without
        // a feature type having been set on it.
        EXPECT_EQ(Generic(row) || row.kind->threeDObjects, ValidValue(type.get(), threeD().get()));
        EXPECT_EQ(Generic(row), ValidValue(type.get(), flat3D().get()));
        // A raster catalog element that is a feature class of another
        // feature type: the feature type rule ends the search for the kinds
        // that have one.
        EXPECT_EQ(Generic(row) || row.kind == &kGPRasterCatalogLayerKind,
                  ValidValue(type.get(), FeatureClassElement(1, kRasterCatalogFace).get()));
        // A holder without a layer is accepted by all kinds. Once it holds one, the held layer
        // decides, as the next two checks show with a layer of the row's own kind and with an
        // annotation layer.
        EXPECT_TRUE(ValidValue(type.get(), holding(nullptr).get()));
        EXPECT_TRUE(ValidValue(type.get(), holding(row.value().get()).get()));
        EXPECT_EQ(Generic(row) || row.kind == &kGPAnnotationLayerKind,
                  ValidValue(type.get(), holding(New<GPAnnotationLayer, IGPValue>().get()).get()));
        // This value is passed directly, not inside a holder. Being a generic feature layer it is
        // no proof of a narrower kind, so only the generic type takes it.
        EXPECT_EQ(Generic(row), ValidValue(type.get(), New<GPFeatureLayer, IGPValue>().get()));
        // The generic type has its limits too: neither a topology layer nor a plain value passes,
        // whichever row is asking.
        EXPECT_FALSE(ValidValue(type.get(), New<GPTopologyLayer, IGPValue>().get()));
        EXPECT_FALSE(ValidValue(type.get(), PlainValue().get()));
    }
}

// The feature layer and table view faces answer from the same members, and
// what either sets survives the stream and XML, read into a used layer.
TEST_F(FeatureLayers, BothFacesShareOneStateOnRealData)
{
    auto type = New<GPFeatureLayerType, IGPDataType>();
    // The same steps run over a GeoPackage, a file geodatabase and a shapefile, so the shared
    // state cannot depend on one format's driver.
    for (const std::wstring& path :
         {CityGeoPackage() + L"/parcels", Samples().fileGdb + L"/roads", Samples().shapeFolder + L"/wells.shp"}) {
        SCOPED_TRACE(::testing::PrintToString(path));
        ComPtr<IGPValue> value;
        ASSERT_EQ(S_OK, type->CreateValue(BString(path).get(), value.put()));
        // These are interfaces of one object. Below, a member is set through one of them and read
        // through another, which would fail if a face kept members of its own.
        auto feature = QueryAs<IGPFeatureLayer>(value.get());
        auto view = QueryAs<IGPTableView>(value.get());
        auto layer = QueryAs<IGPLayer>(value.get());
        ASSERT_TRUE(feature && view && layer);
        ComPtr<IDataElement> featureClass;
        ComPtr<IDETable> table;
        ComPtr<IDataElement> original;
        ASSERT_EQ(S_OK, feature->get_DEFeatureClass(featureClass.put()));
        ASSERT_EQ(S_OK, view->get_DETable(table.put()));
        // Creating the value from a path must also fill the original element, not just the feature
        // class and the table.
        ASSERT_EQ(S_OK, QueryAs<IGPTableViewImpl>(value.get())->get_OriginalDE(original.put()));
        ASSERT_TRUE(featureClass);
        ASSERT_TRUE(table);
        ASSERT_TRUE(original);
        EXPECT_EQ(path, TextOf(featureClass.get(), &IDataElement::get_CatalogPath));

        // The letter ä is outside ASCII, so the clause comes back unchanged from the stream and
        // the XML only if both carry wide text without loss.
        ASSERT_EQ(S_OK, feature->put_WhereClause(BString(L"owner = 'Städte'").get()));
        ASSERT_EQ(S_OK, view->put_NameString(BString(L"Parcels").get()));
        ASSERT_EQ(S_OK, view->put_LayerID(3));
        // The id 5 is given twice on purpose. The set keeps it once, which is why the count below
        // is 2 and not 3.
        const LONG ids[] = {5, 2, 5};
        ASSERT_EQ(S_OK, feature->AddToFIDSet(3, ids));
        EXPECT_EQ(L"owner = 'Städte'", TextOf(view.get(), &IGPTableView::get_WhereClause));
        EXPECT_EQ(L"Parcels", TextOf(layer.get(), &IGPLayer::get_NameString));
        LONG id = 0;
        EXPECT_EQ(S_OK, layer->get_LayerID(&id));
        EXPECT_EQ(3, id);
        ComPtr<IFIDSet> fromView;
        ComPtr<IFIDSet> fromLayer;
        ASSERT_EQ(S_OK, view->get_FIDSet(fromView.put()));
        ASSERT_EQ(S_OK, layer->get_FIDSet(fromLayer.put()));
        ASSERT_TRUE(fromView);
        // Identity is asked for, not equality: two equal copies would drift apart as soon as a
        // caller added an id to one of them.
        EXPECT_TRUE(IsSameObject(fromView.get(), fromLayer.get()));
        LONGLONG count = 0;
        fromView->get_Count(&count);
        EXPECT_EQ(2, count);

        // Makes a layer that already has a clause and a name, a new one per call. A reader that
        // only filled gaps would leave "1 = 0" or "Other" behind and fail the comparison.
        auto used = [&] {
            auto other = New<GPFeatureLayer, IGPValue>();
            QueryAs<IGPFeatureLayer>(other.get())->put_WhereClause(BString(L"1 = 0").get());
            QueryAs<IGPLayer>(other.get())->put_NameString(BString(L"Other").get());
            return other;
        };
        auto fromStream = used();
        ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(value.get())));
        auto fromXml = used();
        ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(value.get(), L"Value").c_str(), fromXml.get()));
        for (IGPValue* copy : {fromStream.get(), fromXml.get()}) {
            EXPECT_EQ(L"owner = 'Städte'", TextOf(QueryAs<IGPTableView>(copy).get(), &IGPTableView::get_WhereClause));
            // Compared from both sides, because Equal asks one object about the other and a member
            // checked by only one side would go unnoticed.
            EXPECT_TRUE(Equal(copy, value.get()));
            EXPECT_TRUE(Equal(value.get(), copy));
        }
        // Shows that equality does look at the where clause, so the matches above mean something.
        // It has to come last, as it changes the copy.
        QueryAs<IGPFeatureLayer>(fromXml.get())->put_WhereClause(BString(L"1 = 1").get());
        EXPECT_FALSE(Equal(fromXml.get(), value.get()));
    }
}

// Every feature kind holds a shared field info apart from its givers: the
// first ask hands out the value's own copy, which later asks hand out again;
// a field info put in place, or none after Empty, is held as it is. Names
// handed over are taken as they stand.
TEST_F(FeatureLayers, SharedFieldInfoIsCopiedAtTheFirstAskAndHandedNamesAreTaken)
{
    auto shared = New<GPFieldInfo, IGPFieldInfo>();
    ASSERT_EQ(S_OK, shared->AddField(0, BString(L"name").get(), BString(L"name").get(), VARIANT_TRUE, 0));
    // The text is taken before any row runs. Since the one field info serves all rows, a change
    // leaking into it from one value would show up here and spoil the rows after it.
    const std::wstring fields = TextOf(shared.get());
    for (const KindRow& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(row.kind->value.name));
        auto value = row.value();
        auto fill = QueryAs<IGPFeatureLayerFill>(value.get());
        auto feature = QueryAs<IGPFeatureLayer>(value.get());
        ASSERT_TRUE(fill && feature);
        ASSERT_EQ(S_OK, fill->ShareFieldInfo(shared.get()));
        ComPtr<IGPFieldInfo> own;
        ASSERT_EQ(S_OK, feature->get_FieldInfo(own.put()));
        ASSERT_TRUE(own);
        EXPECT_FALSE(IsSameObject(own.get(), shared.get()));
        EXPECT_TRUE(Equal(own.get(), shared.get()));
        // Emptying the value's own copy is the real test of separation: the shared one must still
        // give the text noted at the start.
        ASSERT_EQ(S_OK, own->RemoveField(0));
        EXPECT_EQ(fields, TextOf(shared.get()));
        ComPtr<IGPFieldInfo> again;
        ASSERT_EQ(S_OK, feature->get_FieldInfo(again.put()));
        EXPECT_TRUE(IsSameObject(own.get(), again.get()));

        // Unlike ShareFieldInfo, putref_FieldInfo makes the value hold this very object. Nothing
        // is removed through it here, since that would change the info used by the following rows.
        ASSERT_EQ(S_OK, feature->putref_FieldInfo(shared.get()));
        ComPtr<IGPFieldInfo> put;
        ASSERT_EQ(S_OK, feature->get_FieldInfo(put.put()));
        EXPECT_TRUE(IsSameObject(put.get(), shared.get()));
        // Shared but not yet asked for, the field info is still waiting to be copied when Empty
        // comes. Empty must drop that too, or the next ask would bring the field back.
        ASSERT_EQ(S_OK, fill->ShareFieldInfo(shared.get()));
        ASSERT_EQ(S_OK, value->Empty());
        ComPtr<IGPFieldInfo> none;
        ASSERT_EQ(S_OK, feature->get_FieldInfo(none.put()));
        EXPECT_FALSE(none);

        // The members handed in one call: names taken, the field info
        // shared as above, the first element kept as the original one.
        ComPtr<IDataElement> first;
        ComPtr<IDataElement> second;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, first));
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, second));
        // Plain BSTRs, because the calls take them by address and keep the string. The pointers
        // come back null, so the test must not free them, and a BString owner would not fit.
        BSTR name = SysAllocString(L"Roads");
        BSTR display = SysAllocString(L"Main roads");
        ASSERT_EQ(S_OK, fill->FillLayer(&name, nullptr, shared.get(), first.get()));
        const LONG id = 7;
        ASSERT_EQ(S_OK, fill->FinishLayer(&display, nullptr, nullptr, &id));
        EXPECT_FALSE(name || display);
        auto layer = QueryAs<IGPLayer>(value.get());
        EXPECT_EQ(L"Roads", TextOf(layer.get(), &IGPLayer::get_NameString));
        EXPECT_EQ(L"Main roads", TextOf(layer.get(), &IGPLayer::get_DisplayName));
        LONG held = 0;
        ASSERT_EQ(S_OK, layer->get_LayerID(&held));
        EXPECT_EQ(7, held);
        ComPtr<IGPFieldInfo> filled;
        ASSERT_EQ(S_OK, feature->get_FieldInfo(filled.put()));
        EXPECT_FALSE(IsSameObject(filled.get(), shared.get()));
        // Repeats the separation check for the route through FillLayer, which must treat the field
        // info as ShareFieldInfo does.
        ASSERT_EQ(S_OK, filled->RemoveField(0));
        EXPECT_EQ(fields, TextOf(shared.get()));
        // Replacing the data element afterwards must not move the original one: it stays the
        // element given to FillLayer.
        ASSERT_EQ(S_OK, layer->putref_DataElement(second.get()));
        ComPtr<IDataElement> original;
        ASSERT_EQ(S_OK, QueryAs<IGPTableViewImpl>(value.get())->get_OriginalDE(original.put()));
        EXPECT_TRUE(IsSameObject(original.get(), first.get()));
        // The name's address is required. The other three may be null, as the finished lambda in
        // the next test relies on.
        EXPECT_EQ(E_POINTER, fill->FillLayer(nullptr, nullptr, nullptr, nullptr));
    }
}

// A value finished without a display name shows its name string, held
// once: changing either afterwards leaves the other as it was, and copies,
// streams and XML carry the display name as if it were held apart.
TEST_F(FeatureLayers, DisplayNameSharedWithTheNameStringStaysApartFromIt)
{
    // Fills a value with a name and finishes it without a display name, which is what makes the
    // two share one string. The checks are EXPECT because ASSERT returns without a value and
    // cannot stand in a lambda that returns one.
    auto finished = [](const wchar_t* name) {
        auto value = New<GPFeatureLayer, IGPValue>();
        auto fill = QueryAs<IGPFeatureLayerFill>(value.get());
        BSTR taken = SysAllocString(name);
        EXPECT_EQ(S_OK, fill->FillLayer(&taken, nullptr, nullptr, nullptr));
        EXPECT_EQ(S_OK, fill->FinishLayer(nullptr, nullptr, nullptr, nullptr));
        return value;
    };
    // The yardstick: a value with the same two texts, each set on its own. Equality, bytes and XML
    // must not let the two ways of holding them be told apart.
    auto apart = New<GPFeatureLayer, IGPValue>();
    auto apartLayer = QueryAs<IGPLayer>(apart.get());
    apartLayer->put_NameString(BString(L"Roads").get());
    apartLayer->put_DisplayName(BString(L"Roads").get());

    auto shared = finished(L"Roads");
    auto layer = QueryAs<IGPLayer>(shared.get());
    EXPECT_EQ(L"Roads", TextOf(layer.get(), &IGPLayer::get_DisplayName));
    EXPECT_TRUE(Equal(shared.get(), apart.get()));
    EXPECT_TRUE(Equal(apart.get(), shared.get()));
    EXPECT_EQ(SavedBytes(apart.get()), SavedBytes(shared.get()));
    EXPECT_EQ(XmlOf(apart.get(), L"Value"), XmlOf(shared.get(), L"Value"));

    // A copy, and a used value read from the stream or XML, hold the
    // display name apart; the source keeps its own.
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(shared.get())->Clone(copy.put()));
    // The targets also share their name and display name, "Other", before reading. Loading must
    // end that sharing, or setting the name to "Lanes" below would change the display name with
    // it.
    auto fromStream = finished(L"Other");
    ASSERT_EQ(S_OK, LoadFrom(fromStream.get(), SavedBytes(shared.get())));
    auto fromXml = finished(L"Other");
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(shared.get(), L"Value").c_str(), fromXml.get()));
    for (IUnknown* read : {static_cast<IUnknown*>(copy.get()), static_cast<IUnknown*>(fromStream.get()),
                           static_cast<IUnknown*>(fromXml.get())}) {
        auto readLayer = QueryAs<IGPLayer>(read);
        ASSERT_EQ(S_OK, readLayer->put_NameString(BString(L"Lanes").get()));
        EXPECT_EQ(L"Roads", TextOf(readLayer.get(), &IGPLayer::get_DisplayName));
        EXPECT_EQ(L"Roads", TextOf(layer.get(), &IGPLayer::get_NameString));
    }

    // A new name string leaves the display name; a new display name leaves
    // the name string; filling again keeps the display name too.
    ASSERT_EQ(S_OK, layer->put_NameString(BString(L"Streets").get()));
    EXPECT_EQ(L"Roads", TextOf(layer.get(), &IGPLayer::get_DisplayName));
    auto renamed = finished(L"Roads");
    auto renamedLayer = QueryAs<IGPLayer>(renamed.get());
    ASSERT_EQ(S_OK, renamedLayer->put_DisplayName(BString(L"Main roads").get()));
    EXPECT_EQ(L"Roads", TextOf(renamedLayer.get(), &IGPLayer::get_NameString));
    EXPECT_EQ(L"Main roads", TextOf(renamedLayer.get(), &IGPLayer::get_DisplayName));
    // At this point "Roads" is held only as the name string. When "Paths" takes its place the
    // display name still has to read "Roads", so the old text must outlive the refill.
    auto refilled = finished(L"Roads");
    BSTR again = SysAllocString(L"Paths");
    ASSERT_EQ(S_OK, QueryAs<IGPFeatureLayerFill>(refilled.get())->FillLayer(&again, nullptr, nullptr, nullptr));
    auto refilledLayer = QueryAs<IGPLayer>(refilled.get());
    EXPECT_EQ(L"Paths", TextOf(refilledLayer.get(), &IGPLayer::get_NameString));
    EXPECT_EQ(L"Roads", TextOf(refilledLayer.get(), &IGPLayer::get_DisplayName));

    // Empty drops both.
    auto emptied = finished(L"Roads");
    ASSERT_EQ(S_OK, emptied->Empty());
    EXPECT_EQ(L"", TextOf(QueryAs<IGPLayer>(emptied.get()).get(), &IGPLayer::get_DisplayName));
}

// The filler's feature type is 1 for what GDAL reads; a feature type set on
// the element decides the kinds, and GDAL's polyhedral surfaces are 3D
// objects.
TEST_F(FeatureLayers, ElementsOfRealDataByFeatureType)
{
    // Goes from a path to a layer and from the layer to its data element, so the element tested is
    // one filled from real data and not a double.
    auto elementOf = [](const std::wstring& path) {
        ComPtr<IGPValue> layer;
        auto type = New<GPFeatureLayerType, IGPDataType>();
        EXPECT_EQ(S_OK, type->CreateValue(BString(path).get(), layer.put()));
        ComPtr<IDataElement> element;
        if (auto held = QueryAs<IGPLayer>(layer.get()))
            held->get_DataElement(element.put());
        return QueryAs<IGPValue>(element.get());
    };
    auto parcels = elementOf(CityGeoPackage() + L"/parcels");
    auto solids = elementOf(CityGeoPackage() + L"/solids");
    ASSERT_TRUE(parcels && solids);
    auto annotation = New<GPAnnotationLayerType, IGPDataType>();
    auto threeD = New<GP3DObjectFeatureLayerType, IGPDataType>();
    EXPECT_FALSE(ValidValue(annotation.get(), parcels.get()));
    EXPECT_TRUE(ValidValue(New<GPFeatureLayerType, IGPDataType>().get(), parcels.get()));
    EXPECT_TRUE(ValidValue(threeD.get(), solids.get()));
    EXPECT_FALSE(ValidValue(threeD.get(), parcels.get()));
    // Changes the same element in place, so the refusal by the annotation type above has to be
    // checked first. With 1 replaced by 11 the annotation type accepts it, while the dimension
    // type still does not.
    ASSERT_EQ(S_OK, QueryAs<IDEFeatureClass>(parcels.get())->put_FeatureType(11));
    EXPECT_TRUE(ValidValue(annotation.get(), parcels.get()));
    EXPECT_FALSE(ValidValue(New<GPDimensionLayerType, IGPDataType>().get(), parcels.get()));
    // The generic layer type makes a feature layer of a path.
    ComPtr<IGPValue> generic;
    auto genericType = New<GPLayerType, IGPDataType>();
    ASSERT_EQ(S_OK, genericType->CreateValue(BString(CityGeoPackage() + L"/parcels").get(), generic.put()));
    EXPECT_TRUE(QueryAs<IGPFeatureLayer>(generic.get()));
}

ComPtr<IGPValue> NamedLayer(const wchar_t* name)
{
    auto layer = New<GPFeatureLayer, IGPValue>();
    QueryAs<IGPLayer>(layer.get())->put_NameString(BString(name).get());
    return layer;
}

// Children are added in the order of the names, and an empty list gives a catalog without any. The
// catalog's reference keeps a child alive, since the temporary made for it ends with the
// statement.
ComPtr<IGPValue> CatalogOf(std::initializer_list<const wchar_t*> names)
{
    auto catalog = New<GPCatalogLayer, IGPValue>();
    auto composite = QueryAs<IGPCompositeLayer>(catalog.get());
    for (const wchar_t* name : names)
        EXPECT_EQ(S_OK, composite->Add(QueryAs<IGPLayer>(NamedLayer(name).get()).get()));
    return catalog;
}

TEST_F(FeatureLayers, CatalogChildrenPrecedeTheFeaturePartAndReplaceOnLoad)
{
    auto catalog = CatalogOf({L"a", L"b", L"c"});
    const teststreams::Bytes bytes = SavedBytes(catalog.get());
    ASSERT_GT(bytes.size(), 6u);
    // The header is six bytes, low byte first: 1, 0 is version 1 in two bytes, and 3, 0, 0, 0 is
    // the count of the three children in four. The size check before it keeps the range inside the
    // buffer.
    EXPECT_EQ((teststreams::Bytes{1, 0, 3, 0, 0, 0}), teststreams::Bytes(bytes.begin(), bytes.begin() + 6));
    // The feature part closes the stream: a plain feature layer's form.
    auto plain = New<GPFeatureLayer, IGPValue>();
    const teststreams::Bytes tail = SavedBytes(plain.get());
    auto emptyCatalog = New<GPCatalogLayer, IGPValue>();
    const teststreams::Bytes emptyBytes = SavedBytes(emptyCatalog.get());
    // Without children nothing lies between the header and the feature part, so skipping six bytes
    // must leave exactly the stream of a plain feature layer.
    EXPECT_EQ(teststreams::Bytes(emptyBytes.begin() + 6, emptyBytes.end()), tail);

    // The target starts with a child of its own. Loading has to replace it: a result of old, a, b,
    // c would mean the children were appended.
    auto loaded = CatalogOf({L"old"});
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), bytes));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), ChildNames(loaded.get()));
    EXPECT_TRUE(Equal(loaded.get(), catalog.get()));
    ComPtr<IGPValue> fromXml = CatalogOf({L"old"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(catalog.get(), L"Value").c_str(), fromXml.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), ChildNames(fromXml.get()));

    // Version 2 fails before any child; a failed load leaves no children.
    auto changed = bytes;
    changed[0] = 2;
    auto refused = CatalogOf({L"old"});
    EXPECT_EQ(E_FAIL, LoadFrom(refused.get(), changed));
    // Header and count are still intact here, so loading gets past the version check and fails
    // only when the bytes run out. Children read up to then must not remain.
    auto cut = teststreams::Bytes(bytes.begin(), bytes.end() - 8);
    EXPECT_EQ(E_FAIL, LoadFrom(refused.get(), cut));
    EXPECT_TRUE(ChildNames(refused.get()).empty());
}

TEST_F(FeatureLayers, CatalogChildrenCopyDeeplyAndCompareBothWays)
{
    auto catalog = CatalogOf({L"a", L"b"});
    // The copy is a subtype layer and the source a catalog layer: Assign works across these two
    // composite kinds. A plain feature layer as the source is turned down with E_INVALIDARG
    // further down.
    auto copy = New<GPSubtypeLayer, IGPValue>();
    ASSERT_EQ(S_OK, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(catalog.get()).get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(copy.get()));
    ComPtr<IGPLayer> child;
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(copy.get())->get_Layer(0, child.put()));
    // Renaming a child of the copy would rename the source's child as well if only the list had
    // been copied and not the layers in it.
    ASSERT_EQ(S_OK, child->put_NameString(BString(L"changed").get()));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), ChildNames(catalog.get()));
    // The list handed out is the list itself.
    ComPtr<IArray> first, second;
    QueryAs<IGPCompositeLayer>(catalog.get())->get_Children(first.put());
    QueryAs<IGPCompositeLayer>(catalog.get())->get_Children(second.put());
    EXPECT_TRUE(first && IsSameObject(first.get(), second.get()));

    // A layer whose last child was removed equals one that never had any,
    // either way round.
    auto emptied = CatalogOf({L"a"});
    // Leaves a list with nothing in it, whereas never has no list at all. Equality must treat both
    // as no children.
    ASSERT_EQ(S_OK, QueryAs<IGPCompositeLayer>(emptied.get())->Remove(0));
    auto never = New<GPCatalogLayer, IGPValue>();
    EXPECT_TRUE(Equal(emptied.get(), never.get()));
    EXPECT_TRUE(Equal(never.get(), emptied.get()));
    EXPECT_FALSE(Equal(never.get(), catalog.get()));
    EXPECT_FALSE(Equal(catalog.get(), never.get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(copy.get())->Assign(QueryAs<IClone>(NamedLayer(L"x").get()).get()));

    // Without a list to put it in, a child is not added.
    auto orphan = NamedLayer(L"c");
    {
        // While this object lives, no ArrayObject can be made, so the first Add on a layer without
        // a list has nowhere to put the child. The block ends the refusal before the checks that
        // follow.
        ScopedClass refusing(CLSID_ArrayObject, ScopedClass::Refusing());
        EXPECT_EQ(E_OUTOFMEMORY, QueryAs<IGPCompositeLayer>(never.get())->Add(QueryAs<IGPLayer>(orphan.get()).get()));
    }
    // Starts at -1 so that a call that reports success without writing the count is caught.
    LONG count = -1;
    EXPECT_EQ(S_OK, QueryAs<IGPCompositeLayer>(never.get())->get_Count(&count));
    EXPECT_EQ(0, count);
    ComPtr<IGPLayer> none;
    // An index with no child gives S_FALSE, not an error code, so callers that test only for
    // failure must also look at the pointer.
    EXPECT_EQ(S_FALSE, QueryAs<IGPCompositeLayer>(never.get())->get_Layer(0, none.put()));
}

TEST_F(FeatureLayers, EmptyAndXmlWithoutLayers)
{
    auto subtype = New<GPSubtypeLayer, IGPValue>();
    QueryAs<IGPCompositeLayer>(subtype.get())->Add(QueryAs<IGPLayer>(NamedLayer(L"a").get()).get());
    auto catalog = CatalogOf({L"a"});
    // The two kinds differ here: Empty takes the child of the subtype layer, while the catalog
    // layer keeps its one child.
    ASSERT_EQ(S_OK, subtype->Empty());
    ASSERT_EQ(S_OK, catalog->Empty());
    EXPECT_TRUE(ChildNames(subtype.get()).empty());
    EXPECT_EQ(1u, ChildNames(catalog.get()).size());

    // A named layer's XML has no "Layers": reading it drops the children;
    // an empty layer's XML leaves them.
    const std::wstring named = XmlOf(CatalogOf({}).get(), L"Value");
    auto holding = CatalogOf({L"a"});
    QueryAs<IGPLayer>(holding.get())->put_NameString(BString(L"n").get());
    const std::wstring withName = XmlOf(holding.get(), L"Value");
    EXPECT_EQ(std::wstring::npos, named.find(L"Layers"));
    auto reader = CatalogOf({L"a"});
    ASSERT_EQ(S_OK, XmlDeserializeInto(named.c_str(), reader.get()));
    EXPECT_EQ(1u, ChildNames(reader.get()).size());
    auto drops = CatalogOf({L"a"});
    // A name but no children: the value is no longer empty, so reading its XML counts as a full
    // replacement and the child of the target goes.
    auto nameOnly = New<GPCatalogLayer, IGPValue>();
    QueryAs<IGPLayer>(nameOnly.get())->put_NameString(BString(L"n").get());
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(nameOnly.get(), L"Value").c_str(), drops.get()));
    EXPECT_TRUE(ChildNames(drops.get()).empty());
    // Confirms that "Layers" is the text written when there are children, so its absence from the
    // empty layer's XML is a real finding.
    EXPECT_NE(std::wstring::npos, withName.find(L"Layers"));
}

// Catalog layers nested deeper than the limit are refused.
TEST_F(FeatureLayers, NestingPastTheLimitIsRefused)
{
    // Wraps a catalog depth times, giving depth + 1 catalogs in all: nest(2) is one holding one
    // holding the innermost. Only the outermost is kept by the lambda, and each outer one holds
    // the next.
    auto nest = [](int depth) {
        ComPtr<IGPValue> inner = New<GPCatalogLayer, IGPValue>();
        for (int i = 0; i < depth; ++i) {
            auto outer = New<GPCatalogLayer, IGPValue>();
            QueryAs<IGPCompositeLayer>(outer.get())->Add(QueryAs<IGPLayer>(inner.get()).get());
            inner = outer;
        }
        return inner;
    };
    // This makes kMaxLayerNesting catalogs in total and must load. The second nest has
    // kMaxLayerNesting + 2 and must fail with an error, so reading nested children stops at a
    // bounded depth.
    auto fits = nest(kMaxLayerNesting - 1);
    EXPECT_EQ(S_OK, LoadFrom(New<GPCatalogLayer, IGPValue>().get(), SavedBytes(fits.get())));
    auto deep = nest(kMaxLayerNesting + 1);
    EXPECT_EQ(E_FAIL, LoadFrom(New<GPCatalogLayer, IGPValue>().get(), SavedBytes(deep.get())));
}

} // namespace
