// The raster layer value and type: properties refreshed from band elements
// a test builds and from rasters GDAL writes, text through the map and the
// raster paths, validation, stream versions, XML read into used values,
// copies and comparison.
#include "layers/GPRasterLayer.h"

#include "com/PlatformObject.h"
#include "com/stream.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "layers/GPLayers.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "support/ElementDoubles.h"
#include "support/RasterFixtures.h"
#include "support/ScopedClass.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "support/ValueProbes.h"
#include "toolrunner/RasterSupport.h"
#include "utilities/core/GPUtilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

// The fixture passes this table to classes_. GoogleTest builds a new fixture object for each test,
// so the list is applied per test and not once for the whole program.
const ListedClass kClasses[] = {
    Listed<GPUtilities>(false),
    Listed<GPRasterLayer>(),
    Listed<GPRasterLayerType>(),
    Listed<GPElevationSurfaceLayer>(),
};

// A raster element of one face (the band or the dataset face) with
// children and an extent the test sets.
template <class Face>
class RasterElementDouble : public platform::PlatformObject<IDataElement, IDEGeoDataset, Face> {
public:
    HRESULT get_Type(BSTR* type) override { return CopyToBstr(L"DERasterDouble", type); }
    HRESULT get_CatalogPath(BSTR* path) override { return CopyToBstr(L"/data/bands", path); }
    // The path given is dropped, so get_CatalogPath goes on answering "/data/bands" whatever was
    // put. putref_SpatialReference likewise accepts a reference and keeps nothing.
    HRESULT put_CatalogPath(BSTR) override { return S_OK; }
    HRESULT get_Children(IArray** children) override { return children_.copy_to(children); }
    HRESULT putref_Children(IArray* children) override
    {
        children_ = ComPtr<IArray>(children);
        return S_OK;
    }
    HRESULT GetExtension(BSTR* extension) override { return CopyToBstr(L"", extension); }
    HRESULT get_Extent(IEnvelope** extent) override { return extent_.copy_to(extent); }
    HRESULT putref_Extent(IEnvelope* extent) override
    {
        // The double needs a reference of its own here: a test passes Box(...).get(), and that
        // temporary pointer is gone at the end of the statement.
        extent_ = ComPtr<IEnvelope>(extent);
        return S_OK;
    }
    HRESULT get_SpatialReference(ISpatialReference** reference) override
    {
        CLEAR_OUT_OR_RETURN(reference);
        return S_OK;
    }
    HRESULT putref_SpatialReference(ISpatialReference*) override { return S_OK; }

protected:
    // With no public destructor here or in the derived doubles, none of them can live on the
    // stack. Tests create them with new and give the first reference to ComPtr::attach.
    ~RasterElementDouble() override = default;

private:
    ComPtr<IArray> children_;
    ComPtr<IEnvelope> extent_;
};

// A band element of the given cell size and integer flag.
class BandDouble final : public RasterElementDouble<IDERasterBand> {
public:
    BandDouble(double width, double height, bool integer) : width_(width), height_(height), integer_(integer) {}

    HRESULT get_MeanCellHeight(double* height) override
    {
        *height = height_;
        return S_OK;
    }
    HRESULT get_MeanCellWidth(double* width) override
    {
        *width = width_;
        return S_OK;
    }
    // VARIANT_TRUE is -1, so the C++ flag is mapped by hand; storing a plain true would give 1,
    // which is unequal to VARIANT_TRUE in the comparisons below.
    HRESULT get_IsInteger(VARIANT_BOOL* integer) override
    {
        *integer = integer_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~BandDouble() override = default;
    double width_, height_;
    bool integer_;
};

// A raster dataset element of a band count, its bands the children given.
class RasterDouble final : public RasterElementDouble<IDERasterDataset> {
public:
    // The count is a number of its own and is not taken from the children. A test that wants the
    // two to agree has to add as many bands as it states here.
    explicit RasterDouble(LONG bands) : bands_(bands) {}

    HRESULT get_BandCount(LONG* count) override
    {
        *count = bands_;
        return S_OK;
    }

private:
    ~RasterDouble() override = default;
    LONG bands_;
};

// A layer definition of the kind a raster layer refuses.
class RefusedDefinition final
    : public platform::PlatformObject<ICIMDefinition, ICIMRefusedRasterLayerDefinition> {
    // It has no methods or state. What counts is that the object offers the
    // ICIMRefusedRasterLayerDefinition interface beside the plain definition one.
    ~RefusedDefinition() override = default;
};

// Each test gets fresh scopes for the value classes and the class list, and helpers that reduce
// COM calls to plain C++ values. Helpers that return a value use EXPECT, because the ASSERT macros
// return without a value and compile only in void functions. A failed step therefore lets the
// helper run on, and the test asserts what it got back where it matters.
class RasterLayers : public ::testing::Test {
protected:
    static ComPtr<IGPRasterLayer2> NewLayer() { return New<GPRasterLayer, IGPRasterLayer2>(); }
    static ComPtr<IGPDataType> NewType() { return New<GPRasterLayerType, IGPDataType>(); }
    // Makes the layer the way text input does, through the data type's CreateValue. A test that
    // expects a failure passes its code and then looks at the pointer returned, which is null in
    // that case.
    static ComPtr<IGPRasterLayer2> Created(const std::wstring& text, HRESULT expected = S_OK)
    {
        ComPtr<IGPValue> value;
        EXPECT_EQ(expected, NewType()->CreateValue(BString(text).get(), value.put())) << text;
        return QueryAs<IGPRasterLayer2>(value.get());
    }
    static ComPtr<IEnvelope> Box(double xMin, double yMin, double xMax, double yMax)
    {
        ComPtr<IEnvelope> envelope;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
        EXPECT_EQ(S_OK, envelope->PutCoords(xMin, yMin, xMax, yMax));
        return envelope;
    }
    // The field is filled through IFieldEdit and then handed out as IField, the interface that
    // putref_Field is given in these tests.
    static ComPtr<IField> Field(const wchar_t* name, LONG type)
    {
        ComPtr<IFieldEdit> field;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Field, field));
        EXPECT_EQ(S_OK, field->put_Name(BString(name).get()));
        EXPECT_EQ(S_OK, field->put_Type(type));
        return QueryAs<IField>(field.get());
    }
    // Having no field is a successful answer with a null pointer. It comes back as an empty
    // string, so callers can check for "no field" and for a name with the same comparison.
    static std::wstring FieldName(IGPRasterLayer2* layer)
    {
        ComPtr<IField> field;
        EXPECT_EQ(S_OK, layer->get_Field(field.put()));
        return field ? TextOf(field.get(), &IField::get_Name) : std::wstring();
    }
    static std::wstring NameString(IUnknown* layer)
    {
        return TextOf(QueryAs<IGPLayer>(layer).get(), &IGPLayer::get_NameString);
    }
    // T is deduced from start and its address goes to the getter, so start must have the getter's
    // exact type: LONG{0} for a count, 0.0 for a size. Pass a start that differs from the expected
    // answer, such as 9 where 0 is expected; a getter that succeeds without writing then fails the
    // test.
    template <class Getter, class T>
    static T Get(IGPRasterLayer2* layer, Getter getter, T start)
    {
        T value = start;
        EXPECT_EQ(S_OK, (layer->*getter)(&value));
        return value;
    }
    static bool SaysValid(IGPMessage* message)
    {
        // Starting from true makes the answer pessimistic: a null message, a failing IsError or
        // one that writes nothing all count as not valid.
        VARIANT_BOOL error = VARIANT_TRUE;
        return message && SUCCEEDED(message->IsError(&error)) && !error;
    }
    static bool Valid(IUnknown* value)
    {
        ComPtr<IGPMessage> message;
        // The verdict is in the message, not in the return code. ValidateValue is expected to
        // return S_OK for refused values too, so a failing HRESULT here is a test failure and not
        // an "invalid" answer.
        EXPECT_EQ(S_OK, NewType()->ValidateValue(QueryAs<IGPValue>(value).get(), nullptr, message.put()));
        return SaysValid(message.get());
    }

    // Members are built in this order and destroyed in reverse, so the class list is released
    // before the value classes it was set up after.
    ScopedValueClasses values_;
    ScopedClassList classes_{kClasses};
    const RasterSamples& samples_ = SharedRasterSamples();
};

TEST_F(RasterLayers, BandsGiveTheLargestCellSizesAndTheFirstBandTheIntegerFlag)
{
    auto raster = ComPtr<RasterDouble>::attach(new RasterDouble(3));
    ComPtr<IArray> bands;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_ArrayObject, bands));
    // The widest cell (30) is in the second band and the tallest (25) in the first, so the
    // expected 30 by 25 matches no single band. Each direction must take its own maximum.
    const double sizes[][2] = {{10, 25}, {30, 5}, {20, 15}};
    for (std::size_t i = 0; i < 3; ++i) {
        // Only the first band is integer. A flag taken from the last band, or one that needed
        // every band to be integer, would come out false below.
        auto band = ComPtr<BandDouble>::attach(new BandDouble(sizes[i][0], sizes[i][1], i == 0));
        // The double has several interface bases, so the cast names the one through which it is
        // handed over.
        ASSERT_EQ(S_OK, bands->Add(static_cast<IDataElement*>(band.get())));
    }
    ASSERT_EQ(S_OK, raster->putref_Children(bands.get()));
    ASSERT_EQ(S_OK, raster->putref_Extent(Box(0, 0, 300, 100).get()));

    auto layer = NewLayer();
    auto asLayer = QueryAs<IGPLayer>(layer.get());
    ASSERT_EQ(S_OK, asLayer->putref_DataElement(static_cast<IDataElement*>(raster.get())));
    EXPECT_EQ(3, Get(layer.get(), &IGPRasterLayer2::get_BandCount, LONG{0}));
    EXPECT_EQ(30, Get(layer.get(), &IGPRasterLayer2::get_CellWidth, 0.0));
    EXPECT_EQ(25, Get(layer.get(), &IGPRasterLayer2::get_CellHeight, 0.0));
    EXPECT_EQ(VARIANT_TRUE, Get(layer.get(), &IGPRasterLayer2::get_IsInteger, VARIANT_BOOL{VARIANT_FALSE}));
    // The counts come from the extent and the largest cell sizes: 300 / 30 gives 10 columns, and
    // 100 / 25 gives 4 rows.
    EXPECT_EQ(10, Get(layer.get(), &IGPRasterLayer2::get_ColumnCount, LONG{0}));
    EXPECT_EQ(4, Get(layer.get(), &IGPRasterLayer2::get_RowCount, LONG{0}));

    // A field decides the integer flag: single and double fields are not
    // integer, others are.
    for (const auto& [type, integer] : {std::pair{LONG{1}, VARIANT_TRUE}, std::pair{LONG{2}, VARIANT_FALSE},
                                        std::pair{LONG{3}, VARIANT_FALSE}, std::pair{LONG{4}, VARIANT_TRUE}}) {
        ASSERT_EQ(S_OK, layer->putref_Field(Field(L"Value", type).get()));
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so both expected answers need a
        // real write by the getter.
        EXPECT_EQ(integer, Get(layer.get(), &IGPRasterLayer2::get_IsInteger, VARIANT_BOOL{7}));
    }

    // No cell height, or no extent at all, gives no rows.
    ASSERT_EQ(S_OK, layer->put_CellHeight(0));
    // The same layer gave 4 rows before its cell height was put to 0. The count follows the
    // current cell size instead of staying as the element first gave it, and a zero height must
    // not reach the division.
    EXPECT_EQ(0, Get(layer.get(), &IGPRasterLayer2::get_RowCount, LONG{9}));
    auto bare = NewLayer();
    ASSERT_EQ(S_OK, bare->put_CellWidth(5));
    EXPECT_EQ(0, Get(bare.get(), &IGPRasterLayer2::get_ColumnCount, LONG{9}));

    // A band alone is one band of its own cell size.
    auto single = ComPtr<BandDouble>::attach(new BandDouble(4, 6, false));
    // This band has no children and no extent, so the count of 1 can come only from the element
    // being a band itself. Its height of 6 also shows that the refresh fills in a size the layer
    // did not have before.
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(bare.get())->putref_DataElement(static_cast<IDataElement*>(single.get())));
    EXPECT_EQ(1, Get(bare.get(), &IGPRasterLayer2::get_BandCount, LONG{0}));
    EXPECT_EQ(6, Get(bare.get(), &IGPRasterLayer2::get_CellHeight, 0.0));
    EXPECT_EQ(VARIANT_FALSE, Get(bare.get(), &IGPRasterLayer2::get_IsInteger, VARIANT_BOOL{VARIANT_TRUE}));

    // An element that is no raster is refused and the layer keeps its own.
    ComPtr<IDataElement> table;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DEFeatureClass, table));
    EXPECT_EQ(E_FAIL, asLayer->putref_DataElement(table.get()));
    ComPtr<IDataElement> kept;
    ASSERT_EQ(S_OK, asLayer->get_DataElement(kept.put()));
    // The pointers are compared, so the layer must still hold the very element it was given, not
    // an equal copy of it.
    EXPECT_EQ(static_cast<IDataElement*>(raster.get()), kept.get());
}

TEST_F(RasterLayers, RastersGdalWritesThroughTheirPaths)
{
    // The path is a pointer to a string in samples_, which outlives the table. The remaining
    // members are what the layer must report once its element has been read from that path.
    struct Case {
        const std::wstring* path;
        LONG bands, columns, rows;
        double cellWidth;
        VARIANT_BOOL integer;
    };
    const Case cases[] = {
        {&samples_.landcover, 1, 6, 4, 30, VARIANT_TRUE},
        {&samples_.dem, 3, 5, 2, 10, VARIANT_FALSE},
        {&samples_.imagine, 1, 3, 3, 2, VARIANT_TRUE},
        {&samples_.geoPackage, 1, 8, 8, 0.5, VARIANT_TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(*c.path));
        auto layer = Created(*c.path);
        ASSERT_TRUE(layer);
        EXPECT_EQ(*c.path, NameString(layer.get()));
        EXPECT_EQ(c.bands, Get(layer.get(), &IGPRasterLayer2::get_BandCount, LONG{0}));
        EXPECT_EQ(c.columns, Get(layer.get(), &IGPRasterLayer2::get_ColumnCount, LONG{0}));
        EXPECT_EQ(c.rows, Get(layer.get(), &IGPRasterLayer2::get_RowCount, LONG{0}));
        // Exact comparison of doubles works here because 30, 10, 2 and 0.5 all have exact binary
        // forms. A sample with a cell width such as 0.1 might need a tolerance.
        EXPECT_EQ(c.cellWidth, Get(layer.get(), &IGPRasterLayer2::get_CellWidth, 0.0));
        EXPECT_EQ(c.integer, Get(layer.get(), &IGPRasterLayer2::get_IsInteger, VARIANT_BOOL{7}));
        EXPECT_TRUE(Valid(layer.get()));
    }

    // "<raster>.<field>" takes the attribute field and the whole text; a
    // name that is no field gives the raster under its own path.
    auto withField = Created(samples_.landcover + L".value");
    ASSERT_TRUE(withField);
    // The field is found without regard to case and reports its own spelling, "Value", while the
    // name string keeps the text as typed, ".value".
    EXPECT_EQ(L"Value", FieldName(withField.get()));
    EXPECT_EQ(samples_.landcover + L".value", NameString(withField.get()));
    auto noField = Created(samples_.landcover + L".Nothing");
    ASSERT_TRUE(noField);
    EXPECT_EQ(L"", FieldName(noField.get()));
    EXPECT_EQ(samples_.landcover, NameString(noField.get()));

    // A VRT, and a text whose last part holds "=" after its first
    // character, are texts of no raster: kept as the name, with no element.
    for (const std::wstring& text : {samples_.vrt, samples_.landcover + L".b=c"}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // Created expects S_OK here: text that leads to no raster is still a value and not an
        // error. The missing element shows only as a null pointer from a get_DataElement that
        // succeeds.
        auto kept = Created(text);
        ASSERT_TRUE(kept);
        EXPECT_EQ(text, NameString(kept.get()));
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, QueryAs<IGPLayer>(kept.get())->get_DataElement(element.put()));
        EXPECT_FALSE(element);
    }
}

TEST_F(RasterLayers, AMapLayerAndOneOfItsFieldsByName)
{
    ScopedUtilitiesDoubles doubles;
    // The map's layer value of "MyRaster", new at each lookup.
    ProjectHooks project;
    project.queryMapMemberFromPath = [&](BSTR path, IUnknown** found) -> HRESULT {
        // The whole text "MyRaster.Value" gets S_FALSE from this lookup. The layer is found only
        // when the field part is split off and "MyRaster" is looked up by itself.
        if (BstrView(path) != L"MyRaster")
            return S_FALSE;
        auto member = QueryAs<IGPLayer>(NewLayer().get());
        EXPECT_EQ(S_OK, member->put_NameString(BString(L"MyRaster").get()));
        // The ID is the mark of the map's layer: 12 is set nowhere else, so finding it on the
        // result below shows that the member's state was carried over.
        EXPECT_EQ(S_OK, member->put_LayerID(12));
        // The double hands the object out as the layer it asks for.
        *found = member.detach();
        return S_OK;
    };
    ScopedUtilitiesDoubles::SetProjectHooks(project);
    DataPathHooks paths;
    paths.findField = [&](IUnknown*, BSTR name, IField** field) -> HRESULT {
        // An unknown name is a success that leaves the out pointer untouched, so "no such field"
        // is told by the pointer and not by the return code.
        if (BstrView(name) != L"Value")
            return S_OK;
        *field = Field(L"Value", 1).detach();
        return S_OK;
    };
    // Building an element from a path always fails here, so a layer that comes out right must have
    // come from the map lookup.
    paths.makeDataElement = [](BSTR, IDEBrowseOptions*, IUnknown**) -> HRESULT { return E_FAIL; };
    ScopedUtilitiesDoubles::SetDataPathHooks(paths);

    auto created = Created(L"MyRaster.Value");
    ASSERT_TRUE(created);
    auto set = NewLayer();
    ComPtr<IGPMessage> message;
    // The same text goes in by the second route, SetAsText on an existing layer. The loop below
    // holds both routes to the same results.
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(set.get())->SetAsText(BString(L"MyRaster.Value").get(), message.put()));
    for (IGPRasterLayer2* layer : {created.get(), set.get()}) {
        EXPECT_EQ(L"Value", FieldName(layer));
        // The member was named "MyRaster", so the full text must replace the name taken over from
        // it.
        EXPECT_EQ(L"MyRaster.Value", NameString(layer));
        LONG id = 0;
        EXPECT_EQ(S_OK, QueryAs<IGPLayer>(layer)->get_LayerID(&id));
        EXPECT_EQ(12, id);
        EXPECT_FALSE(IsEmptyValue(layer));
    }
    // The member itself, by its own name.
    auto whole = NewLayer();
    // The pointer may still hold the message of the earlier SetAsText, so it is emptied before it
    // serves as an out parameter again.
    message.reset();
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(whole.get())->SetAsText(BString(L"MyRaster").get(), message.put()));
    EXPECT_EQ(L"MyRaster", NameString(whole.get()));
    EXPECT_EQ(L"", FieldName(whole.get()));
}

TEST_F(RasterLayers, ValidationTakesRastersBandsSurfacesOfTypeTwelveAndRasterHolders)
{
    auto surface = [](LONG type) {
        auto value = New<GPElevationSurfaceLayer, IGPElevationSurfaceLayer>();
        EXPECT_EQ(S_OK, value->put_SurfaceType(type));
        return value;
    };
    EXPECT_TRUE(Valid(surface(12).get()));
    EXPECT_FALSE(Valid(surface(20).get()));

    for (const CLSID& elementClass : {CLSID_DERasterBand, CLSID_DERasterDataset}) {
        ComPtr<IGPValue> element;
        ASSERT_EQ(S_OK, OxCreateInstance(elementClass, element));
        EXPECT_TRUE(Valid(element.get()));
    }
    EXPECT_TRUE(Valid(NewLayer().get()));

    // Builds an element that offers only the layer holder face, so validation has nothing to judge
    // but the layer inside. A null layer stands for an empty holder, which is accepted.
    const auto holding = [](IUnknown* layer) {
        ElementSpec spec;
        spec.faces = kLayerHolderFace;
        spec.layer = ComPtr<IUnknown>(layer);
        return MakeElement(std::move(spec));
    };
    EXPECT_TRUE(Valid(holding(nullptr).get()));
    EXPECT_TRUE(Valid(holding(NewLayer().get()).get()));
    // The same kind of surface is valid on its own above. Inside a holder it is refused, so a
    // holder is not judged by simply validating its content as a value.
    EXPECT_FALSE(Valid(holding(surface(12).get()).get()));
    EXPECT_FALSE(Valid(PlainValue().get()));

    // A layer whose definition is of the refused kind is invalid.
    auto refused = NewLayer();
    auto definition = ComPtr<RefusedDefinition>::attach(new RefusedDefinition());
    ASSERT_EQ(S_OK, QueryAs<IGPLayer>(refused.get())->putref_LayerDefinition(definition.get()));
    EXPECT_FALSE(Valid(refused.get()));

    // Inside a tool's context the image service check applies; it passes
    // everything but image services.
    ScopedEnableInGPTContext inTool;
    EXPECT_TRUE(Valid(NewLayer().get()));
}

TEST_F(RasterLayers, WithoutARasterServiceNothingIsCalledAndTheAnswerIsFail)
{
    // The refusal lasts until the end of the test and covers three ways in: creating from text,
    // setting an element and setting text. Each must answer E_FAIL, although the sample paths and
    // the element class are accepted in other tests.
    ScopedClass refusing{CLSID_RasterService, ScopedClass::Refusing()};
    auto created = Created(samples_.landcover, E_FAIL);
    EXPECT_FALSE(created);
    auto layer = NewLayer();
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERasterDataset, element));
    EXPECT_EQ(E_FAIL, QueryAs<IGPLayer>(layer.get())->putref_DataElement(element.get()));
    ComPtr<IGPMessage> message;
    EXPECT_EQ(E_FAIL, QueryAs<IGPValue>(layer.get())->SetAsText(BString(samples_.dem).get(), message.put()));
    ComPtr<IDataElement> none;
    // After both failed calls the layer must still be without an element, so a failure may not
    // leave a half-set state behind.
    EXPECT_EQ(S_OK, QueryAs<IGPLayer>(layer.get())->get_DataElement(none.put()));
    EXPECT_FALSE(none);
}

TEST_F(RasterLayers, TypeRecordAndDataTypes)
{
    auto type = NewType();
    EXPECT_EQ(L"GPRasterLayer", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Raster Layer", TextOf(type.get(), &IGPDataType::get_DisplayName));
    EXPECT_EQ(L"SpatialDataTypes", TextOf(type.get(), &IGPDataType::get_HelpFile));
    // Each row is tried with a type that answers for that one interface alone, so every kind is
    // accepted or refused on its own account. The general geodataset type is not enough.
    const std::pair<IID, bool> kinds[] = {
        {IGPRasterLayerType::iid, true},   {IDERasterDatasetType::iid, true}, {IDERasterBandType::iid, true},
        {IDELayerType::iid, true},         {IGPElevationSurfaceLayerType::iid, true},
        {IDEGeoDatasetType::iid, false},
    };
    for (const auto& [kind, expected] : kinds) {
        ComPtr<IGPMessage> message;
        EXPECT_EQ(S_OK, type->ValidateDataType(TypeAnswering({kind}).get(), message.put()));
        EXPECT_EQ(expected, SaysValid(message.get()));
    }
}

TEST_F(RasterLayers, StreamVersionsAndXmlReadIntoUsedValues)
{
    auto layer = Created(samples_.landcover);
    ASSERT_TRUE(layer);
    ASSERT_EQ(S_OK, layer->put_WhereClause(BString(L"Value > 1").get()));
    ASSERT_EQ(S_OK, layer->putref_Field(Field(L"Count", 1).get()));

    // The first byte of the saved form is its version. The test overwrites only that byte, so
    // versions 0 and 1 are read with the same bytes after it, and version 2 is refused.
    teststreams::Bytes bytes = SavedBytes(layer.get());
    ASSERT_GE(bytes.size(), 2u);
    for (BYTE version : {BYTE{0}, BYTE{1}}) {
        bytes[0] = version;
        // The target starts as the dem sample, with 3 bands and a cell width of 10. Reading 1 and
        // 30 afterwards shows that the old properties were replaced; Equal alone would not, since
        // it leaves derived properties out.
        auto used = Created(samples_.dem);
        ASSERT_EQ(S_OK, LoadFrom(used.get(), bytes));
        EXPECT_TRUE(Equal(used.get(), layer.get()));
        EXPECT_EQ(1, Get(used.get(), &IGPRasterLayer2::get_BandCount, LONG{0}));
        EXPECT_EQ(30, Get(used.get(), &IGPRasterLayer2::get_CellWidth, 0.0));
    }
    bytes[0] = 2;
    EXPECT_EQ(E_FAIL, LoadFrom(NewLayer().get(), bytes));

    // A stored where clause holding a zero character is refused: its XML
    // would end at the zero, so the two forms could not agree.
    ASSERT_EQ(S_OK, layer->put_WhereClause(BString(std::wstring(L"Value > 1\0 OR 1 = 1", 19)).get()));
    EXPECT_EQ(E_FAIL, LoadFrom(NewLayer().get(), SavedBytes(layer.get())));
    // The ordinary clause is put back because the XML part below goes on with this layer.
    ASSERT_EQ(S_OK, layer->put_WhereClause(BString(L"Value > 1").get()));

    // XML of a full value brings its where clause, field and properties
    // into a used value; XML of an empty value leaves it with neither.
    const std::wstring xml = XmlOf(layer.get(), L"Value");
    auto used = Created(samples_.dem);
    ASSERT_EQ(S_OK, used->put_WhereClause(BString(L"old").get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
    EXPECT_TRUE(Equal(used.get(), layer.get()));
    EXPECT_EQ(L"Count", FieldName(used.get()));
    EXPECT_EQ(30, Get(used.get(), &IGPRasterLayer2::get_CellWidth, 0.0));
    EXPECT_EQ(1, Get(used.get(), &IGPRasterLayer2::get_BandCount, LONG{0}));

    auto empty = NewLayer();
    const std::wstring emptyXml = XmlOf(empty.get(), L"Value");
    // An empty clause is left out of the XML altogether. A reader that only sets what it finds
    // would keep the old clause, so loading has to clear the value first or treat absence as
    // empty.
    EXPECT_EQ(std::wstring::npos, emptyXml.find(L"WhereClause"));
    ASSERT_EQ(S_OK, XmlDeserializeInto(emptyXml.c_str(), used.get()));
    EXPECT_TRUE(IsEmptyValue(used.get()));
    EXPECT_EQ(L"", FieldName(used.get()));
    BString clause;
    EXPECT_EQ(S_OK, used->get_WhereClause(clause.put()));
    EXPECT_TRUE(clause.empty());
}

TEST_F(RasterLayers, CopiesOwnTheirFieldAndWhereClausesCompareWithoutCase)
{
    auto layer = Created(samples_.landcover);
    ASSERT_EQ(S_OK, layer->put_WhereClause(BString(L"CLASS = 'Water'").get()));
    ASSERT_EQ(S_OK, layer->putref_Field(Field(L"Class", 4).get()));
    ComPtr<IClone> copied;
    ASSERT_EQ(S_OK, QueryAs<IClone>(layer.get())->Clone(copied.put()));
    auto copy = QueryAs<IGPRasterLayer2>(copied.get());
    EXPECT_TRUE(Equal(copy.get(), layer.get()));
    EXPECT_TRUE(Equal(layer.get(), copy.get()));
    // The band count is checked separately because Equal ignores it; a clone that lost its derived
    // properties would still pass the two comparisons above.
    EXPECT_EQ(1, Get(copy.get(), &IGPRasterLayer2::get_BandCount, LONG{0}));

    // The copy's field is its own.
    ComPtr<IField> field;
    ASSERT_EQ(S_OK, copy->get_Field(field.put()));
    // Renaming through the copy would show up in the original if the two shared one field object.
    // The original must keep "Class", and the differing field then makes the two layers unequal.
    ASSERT_EQ(S_OK, QueryAs<IFieldEdit>(field.get())->put_Name(BString(L"Renamed").get()));
    EXPECT_EQ(L"Class", FieldName(layer.get()));
    EXPECT_FALSE(Equal(copy.get(), layer.get()));

    struct Case {
        const wchar_t* clause;
        bool equal;
    };
    for (const Case& c : {Case{L"class = 'water'", true}, Case{L"", false}, Case{L"Value = 1", false}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.clause)));
        ComPtr<IClone> other;
        // Each case starts from a fresh clone, so the where clause is the only difference, and
        // both directions are compared to show that equality is symmetric.
        ASSERT_EQ(S_OK, QueryAs<IClone>(layer.get())->Clone(other.put()));
        ASSERT_EQ(S_OK, QueryAs<IGPRasterLayer2>(other.get())->put_WhereClause(BString(c.clause).get()));
        EXPECT_EQ(c.equal, Equal(other.get(), layer.get()));
        EXPECT_EQ(c.equal, Equal(layer.get(), other.get()));
    }

    // Derived properties are not compared; other kinds are unequal and
    // cannot be assigned from.
    ComPtr<IClone> other;
    ASSERT_EQ(S_OK, QueryAs<IClone>(layer.get())->Clone(other.put()));
    // The sample has 1 band, so 9 is a real difference in a derived property, and the layers must
    // still compare as equal.
    ASSERT_EQ(S_OK, QueryAs<IGPRasterLayer2>(other.get())->put_BandCount(9));
    EXPECT_TRUE(Equal(other.get(), layer.get()));
    auto surface = New<GPElevationSurfaceLayer, IClone>();
    EXPECT_FALSE(Equal(layer.get(), surface.get()));
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(layer.get())->Assign(surface.get()));
}

} // namespace
