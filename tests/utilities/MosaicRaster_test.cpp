// The utilities object's mosaic and raster faces: the ready-made
// parameters (also when a class of theirs cannot be made), a value's
// raster builder, and the image service size check over service doubles.
#include "cloudlink/DataStorePaths.h"
#include "framework/GPCompositeDataType.h"
#include "framework/GPParameter.h"
#include "geometry/Geometry.h"
#include "gridfound/ImageService.h"
#include "gridfound/RasterBuilder.h"
#include "layers/CompositeLayerKinds.h"
#include "layers/GPFeatureLayers.h"
#include "layers/GPLayers.h"
#include "layers/GPRasterBuilder.h"
#include "layers/GPRasterLayer.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/UID.h"
#include "oxbase/Variant.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ISelectionSet.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueClasses.h"
#include "tables/GPMultiValue.h"
#include "tables/GPTableView.h"
#include "toolrunner/RasterSupport.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/IGPMultiValue.h"
#include "values/GPString.h"
#include "veltraxis/IGPRasterBuilder.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kavo::testing {
namespace {

// The classes MosaicRasterTest hands to its ScopedClassList. The ready-made parameters are put
// together from these, and a part whose class cannot be made is mostly left out without an error,
// so an entry dropped here would show up as a shorter member list or a null value, not as a failed
// call.
const ListedClass kClasses[] = {
    Listed<GPParameter>(false),      Listed<GPCompositeDataType>(false), Listed<GPMultiValue>(),
    Listed<GPMultiValueType>(false), Listed<GPMosaicLayer>(),            Listed<GPMosaicLayerType>(false),
    Listed<GPTableViewType>(false),  Listed<GPRasterLayerType>(false),   Listed<GPFeatureLayerType>(false),
    Listed<GPTerrainLayerType>(false), Listed<GPLasDatasetLayerType>(false), Listed<GPRasterBuilder>(),
    Listed<GPRasterBuilderType>(false),
};

std::wstring NameOf(IGPDataType* type)
{
    BString name;
    // An expectation and not an assertion, because ASSERT macros return without a value and so
    // compile only in void functions. The other helpers here that return something do the same.
    EXPECT_EQ(S_OK, type->get_Name(name.put()));
    return name.str();
}

// The names of a composite's members, in order.
std::vector<std::wstring> MemberNames(IGPDataType* type)
{
    std::vector<std::wstring> names;
    auto composite = QueryAs<IGPCompositeDataType>(type);
    LONG count = 0;
    // A type that is no composite gives an empty list and no failure of its own; the caller
    // notices through its comparison or its size check.
    if (!composite || FAILED(composite->get_Count(&count)))
        return names;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataType> member;
        // The order of the members is kept as the composite counts them, from 0 to count - 1,
        // because the callers compare whole vectors and a swapped pair must fail.
        EXPECT_EQ(S_OK, composite->get_DataType(i, member.put()));
        names.push_back(NameOf(member.get()));
    }
    return names;
}

// Takes the getter as a member pointer, so that one helper reads both the name and the display
// name of a parameter.
std::wstring Text(IGPParameter* parameter, HRESULT (IGPParameter::*get)(BSTR*))
{
    BString text;
    EXPECT_EQ(S_OK, (parameter->*get)(text.put()));
    return text.str();
}

std::wstring ControlOf(IGPParameter* parameter)
{
    ComPtr<IUID> control;
    // Any success code will do here, since a parameter without a control may still answer with
    // success. Such a parameter gives an empty string, which is what the callers compare with.
    EXPECT_TRUE(SUCCEEDED(parameter->get_ControlCLSID(control.put())));
    if (!control)
        return {};
    Variant value;
    EXPECT_EQ(S_OK, control->get_Value(value.put()));
    // The control's id is expected as text in braces. A value of another variant type also comes
    // back as an empty string, so a test that expects an id fails on the comparison.
    return value.get().vt == VT_BSTR ? std::wstring(BstrView(value.get().bstrVal)) : std::wstring();
}

class MosaicRasterTest : public UtilitiesObjectTest {
protected:
    void TearDown() override
    {
        // These settings are reached through static calls, not through the fixture, so they would
        // carry over into the next test. The last test in this suite ends with its layer
        // properties still set, and a failed assertion can leave any test early; both rely on this
        // cleanup.
        ScopedEnableInGPTContext::SetToolAOIParam(nullptr);
        ScopedEnableInGPTContext::SetLyrAnalysisProps(nullptr);
        RasterUtil::SetServerEnvironment(false);
        RasterUtil::ClearErrors();
    }

    ScopedValueClasses values_;
    // Constructed after values_ and destroyed before it, as members go in reverse order. Both are
    // in place before a test body runs and are still there during TearDown.
    ScopedClassList classes_{kClasses};
};

using MakeMethod = HRESULT (GPUtilities::*)(IGPParameter**);

// Goes through the five Make methods in turn with one set of smart pointers. Each pointer is reset
// before it is filled again, so an object from an earlier step cannot satisfy a later check.
TEST_F(MosaicRasterTest, ParametersComeReadyMade)
{
    auto object = Object();
    const std::vector<std::wstring> tableOrRaster{L"GPTableView", L"GPRasterLayer", L"GPMosaicLayer"};

    ComPtr<IGPParameter> parameter;
    ASSERT_EQ(S_OK, object->MakeMosaicDatasetParameter(parameter.put()));
    EXPECT_EQ(L"in_mosaic_dataset", Text(parameter.get(), &IGPParameter::get_Name));
    EXPECT_EQ(L"Mosaic Dataset", Text(parameter.get(), &IGPParameter::get_DisplayName));
    // Starts at the opposite of the expected answer, so the check passes only if the call really
    // writes. The flag for IsEmpty below starts at VARIANT_FALSE for the same reason.
    kavoGPParameterType required = kavoGPParameterTypeOptional;
    EXPECT_EQ(S_OK, parameter->get_ParameterType(&required));
    EXPECT_EQ(kavoGPParameterTypeRequired, required);
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, parameter->get_DataType(type.put()));
    EXPECT_EQ(L"GPMosaicLayer", NameOf(type.get()));
    ComPtr<IGPValue> value;
    ASSERT_EQ(S_OK, parameter->get_Value(value.put()));
    // The parameter already carries a mosaic layer object, but one with no content. The interface
    // query shows the first, IsEmpty the second.
    ASSERT_TRUE(QueryAs<IGPMosaicLayer>(value.get()));
    VARIANT_BOOL empty = VARIANT_FALSE;
    EXPECT_EQ(S_OK, value->IsEmpty(&empty));
    EXPECT_EQ(VARIANT_TRUE, empty);
    EXPECT_EQ(L"", ControlOf(parameter.get()));

    // Only the data type.
    struct Composite {
        // The method is kept as a member pointer and called with .* on the object, so both
        // composites run through the same checks.
        MakeMethod make;
        std::vector<std::wstring> members;
    } composites[] = {{&GPUtilities::MakeTableOrRasterParameter, tableOrRaster},
                      {&GPUtilities::MakeMosaicInputParameter, {L"GPFeatureLayer", L"GPMosaicLayer"}}};
    for (const Composite& c : composites) {
        parameter.reset();
        ASSERT_EQ(S_OK, (object.get()->*c.make)(parameter.put()));
        EXPECT_EQ(L"", Text(parameter.get(), &IGPParameter::get_Name));
        type.reset();
        ASSERT_EQ(S_OK, parameter->get_DataType(type.put()));
        EXPECT_EQ(c.members, MemberNames(type.get()));
        // Still holds the mosaic layer, or nothing, from the step before. Clearing it makes the
        // null check below speak of this parameter alone: the call succeeds, yet there is no
        // value.
        value.reset();
        EXPECT_EQ(S_OK, parameter->get_Value(value.put()));
        EXPECT_FALSE(value);
    }

    // A list whose members are the raster inputs; the list value has the
    // same member type.
    parameter.reset();
    ASSERT_EQ(S_OK, object->MakeRasterInputParameter(parameter.put()));
    EXPECT_EQ(L"input_path", Text(parameter.get(), &IGPParameter::get_Name));
    EXPECT_EQ(L"Input Data", Text(parameter.get(), &IGPParameter::get_DisplayName));
    EXPECT_EQ(L"{A7CB6E9D-18A8-4943-942E-3C591DB4DA50}", ControlOf(parameter.get()));
    type.reset();
    ASSERT_EQ(S_OK, parameter->get_DataType(type.put()));
    auto list = QueryAs<IGPMultiValueType>(type.get());
    ASSERT_TRUE(list);
    ComPtr<IGPDataType> member;
    ASSERT_EQ(S_OK, list->get_MemberDataType(member.put()));
    const std::vector<std::wstring> inputs = MemberNames(member.get());
    // Must stop the test on failure, because inputs[1] is read next and a type that is no
    // composite would have given an empty list.
    ASSERT_GE(inputs.size(), 5u);
    // The platform's data element types first, the layer types after them.
    EXPECT_EQ(L"DETextFile", inputs[1]);
    const std::vector<std::wstring> layers{L"GPTableView", L"GPRasterLayer", L"GPMosaicLayer",
                                           L"GPTerrainLayer", L"GPLasDatasetLayer"};
    // std::search looks for the five layer names as one unbroken run in this order. Further types
    // before or after the run are allowed; one in between, or a swapped pair, makes the search
    // return the end and the check fail.
    EXPECT_NE(std::search(inputs.begin(), inputs.end(), layers.begin(), layers.end()), inputs.end());
    value.reset();
    ASSERT_EQ(S_OK, parameter->get_Value(value.put()));
    ComPtr<IGPDataType> valueMember;
    ASSERT_EQ(S_OK, QueryAs<IGPMultiValue>(value.get())->get_MemberDataType(valueMember.put()));
    // Compares identity, not names: the list type and the list value have to hand out one and the
    // same member type object, not two that look alike.
    EXPECT_TRUE(IsSameObject(valueMember.get(), member.get()));

    // The raster type: a builder of "Raster Dataset".
    parameter.reset();
    ASSERT_EQ(S_OK, object->MakeRasterTypeParameter(parameter.put()));
    EXPECT_EQ(L"raster_type", Text(parameter.get(), &IGPParameter::get_Name));
    EXPECT_EQ(L"Raster Type", Text(parameter.get(), &IGPParameter::get_DisplayName));
    EXPECT_EQ(L"{E91BE068-D021-4D86-8D5C-52082DC18316}", ControlOf(parameter.get()));
    value.reset();
    ASSERT_EQ(S_OK, parameter->get_Value(value.put()));
    ComPtr<IUnknown> builder;
    // The default is checked from the outside in: the parameter's value gives the builder, the
    // builder gives its raster type name, and only that object gives the text. Each step is
    // asserted because the next one uses its pointer.
    ASSERT_EQ(S_OK, object->GetRasterBuilder(value.get(), builder.put()));
    ComPtr<IRasterTypeName> typeName;
    ASSERT_EQ(S_OK, QueryAs<IRasterBuilder>(builder.get())->get_RasterTypeName(typeName.put()));
    BString typeText;
    EXPECT_EQ(S_OK, typeName->get_Name(typeText.put()));
    EXPECT_EQ(L"Raster Dataset", typeText.str());

    // The null out is refused by all five methods alike, with E_POINTER.
    for (MakeMethod make : {&GPUtilities::MakeMosaicDatasetParameter, &GPUtilities::MakeTableOrRasterParameter,
                            &GPUtilities::MakeMosaicInputParameter, &GPUtilities::MakeRasterInputParameter,
                            &GPUtilities::MakeRasterTypeParameter})
        EXPECT_EQ(E_POINTER, (object.get()->*make)(nullptr));
}

// Shows two ways of dealing with a class that cannot be made: the mosaic and table-or-raster
// parameters are still returned with that part left out, while the raster type parameter fails as
// a whole.
TEST_F(MosaicRasterTest, APartWhoseClassIsMissingStaysUnset)
{
    auto object = Object();
    {
        // The block limits these two refusals, so the raster type step after it runs with only
        // CLSID_RasterTypeName refused.
        ScopedClass noLayer(CLSID_GPMosaicLayer, ScopedClass::Refusing());
        ScopedClass noRaster(CLSID_GPRasterLayerType, ScopedClass::Refusing());
        ComPtr<IGPParameter> parameter;
        ASSERT_EQ(S_OK, object->MakeMosaicDatasetParameter(parameter.put()));
        ComPtr<IGPValue> value;
        // Reading a value that was never set is still a success; the null pointer is what tells.
        EXPECT_EQ(S_OK, parameter->get_Value(value.put()));
        EXPECT_FALSE(value);
        parameter.reset();
        ASSERT_EQ(S_OK, object->MakeTableOrRasterParameter(parameter.put()));
        ComPtr<IGPDataType> type;
        ASSERT_EQ(S_OK, parameter->get_DataType(type.put()));
        // The three members shrink to two and the rest keep their order. The mosaic layer stays in
        // the list although CLSID_GPMosaicLayer is refused, because the composite needs only the
        // data type class, and that one is still listed.
        EXPECT_EQ((std::vector<std::wstring>{L"GPTableView", L"GPMosaicLayer"}), MemberNames(type.get()));
    }
    ScopedClass noTypes(CLSID_RasterTypeName, ScopedClass::Refusing());
    ComPtr<IGPParameter> parameter;
    // Without a raster type name there is no builder to put into the value, so no half-made
    // parameter is handed out and the out stays null.
    EXPECT_EQ(E_UNEXPECTED, object->MakeRasterTypeParameter(parameter.put()));
    EXPECT_FALSE(parameter);
}

// Three inputs without a builder all give E_FAIL: a builder value still empty, no value, and a
// value of another class. The case that succeeds is in ParametersComeReadyMade.
TEST_F(MosaicRasterTest, ABuilderComesOnlyFromARasterBuilderValueThatHoldsOne)
{
    auto object = Object();
    ComPtr<IGPValue> empty;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPRasterBuilder, empty));
    ComPtr<IUnknown> builder;
    EXPECT_EQ(E_FAIL, object->GetRasterBuilder(empty.get(), builder.put()));
    EXPECT_EQ(E_FAIL, object->GetRasterBuilder(nullptr, builder.put()));
    ComPtr<IGPValue> layer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPMosaicLayer, layer));
    EXPECT_EQ(E_FAIL, object->GetRasterBuilder(layer.get(), builder.put()));
    // Checked once after all three calls, as a pointer written by any of them would still be here.
    EXPECT_FALSE(builder);
}

// The mosaic routes check their arguments before they look at the value,
// and a value behind which no mosaic dataset is found leaves the out null
// with a failure, whichever route asks.
TEST_F(MosaicRasterTest, MosaicRoutesCheckTheirArgumentsAndFindNoneBehindAPlainValue)
{
    auto object = Object();
    ComPtr<IGPValue> text;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPString, text));
    ComPtr<IGPMessage> message;
    // The text has the shape of a dataset path inside a geodatabase, but the value is a plain
    // string. What the routes make of it therefore depends on looking it up, not on its class.
    ASSERT_EQ(S_OK, text->SetAsText(BString(L"C:\\data\\city.gdb\\md").get(), message.put()));
    ComPtr<IUnknown> sentinel;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPString, sentinel));

    enum class Route { QueryFilter, Selection };
    // The two routes check in a different order, and the rows with two faults at once pin that
    // down. With value and mosaic out both null, the query filter route answers E_POINTER because
    // it looks at the out first, while the selection route answers E_INVALIDARG because it looks
    // at the value first.
    struct Case {
        const char* what;
        Route route;
        bool withValue;
        bool withMosaicOut;
        bool withSecondOut;
        HRESULT expected;
    } cases[] = {
        {"query filter: a null mosaic out comes before the value", Route::QueryFilter, false, false, true, E_POINTER},
        {"query filter: a null value", Route::QueryFilter, false, true, true, E_INVALIDARG},
        {"selection: a null value", Route::Selection, false, true, true, E_INVALIDARG},
        {"selection: a null value without a mosaic out", Route::Selection, false, false, false, E_INVALIDARG},
        {"selection: a null mosaic out", Route::Selection, true, false, true, E_POINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A plain pointer without a reference of its own; sentinel keeps the object alive. The
        // loop makes no claim about what the pointer holds after a refused call.
        IUnknown* mosaic = sentinel.get();
        IUnknown** mosaicOut = c.withMosaicOut ? &mosaic : nullptr;
        IUnknown* value = c.withValue ? text.get() : nullptr;
        HRESULT result = S_OK;
        if (c.route == Route::QueryFilter) {
            IQueryFilter* filter = nullptr;
            result = object->GetMosaicQueryFilter(value, mosaicOut, c.withSecondOut ? &filter : nullptr);
            // The second out must still be null after a refusal. In the row that passes no second
            // out this holds by itself.
            EXPECT_EQ(nullptr, filter);
        } else {
            ISelectionSet* selection = nullptr;
            result = object->GetMosaicSelectionFIDSet(value, mosaicOut, c.withSecondOut ? &selection : nullptr);
            EXPECT_EQ(nullptr, selection);
        }
        EXPECT_EQ(c.expected, result);
    }

    // A text value stands for no map member and opens no mosaic dataset.
    for (bool withSecondOut : {false, true}) {
        // The second out is optional for both routes: leaving it away changes neither the failure
        // nor the null mosaic.
        SCOPED_TRACE(withSecondOut ? "with the second out" : "without the second out");
        ComPtr<IUnknown> mosaic;
        ComPtr<IQueryFilter> filter;
        // Accepts any failure code, since only the failure itself and the null outs matter for a
        // value with nothing behind it.
        EXPECT_TRUE(FAILED(object->GetMosaicQueryFilter(text.get(), mosaic.put(), withSecondOut ? filter.put() : nullptr)));
        EXPECT_FALSE(mosaic);
        EXPECT_FALSE(filter);
        ComPtr<ISelectionSet> selection;
        EXPECT_TRUE(FAILED(
            object->GetMosaicSelectionFIDSet(text.get(), mosaic.put(), withSecondOut ? selection.put() : nullptr)));
        EXPECT_FALSE(mosaic);
        EXPECT_FALSE(selection);
    }
}

// A server's data store resolver that knows one item.
class StoreResolver final : public Unknown, public IDataStorePathResolver {
    KAVO_INTERFACES(StoreResolver, IDataStorePathResolver)

public:
    StoreResolver() : Unknown(nullptr) {}
    HRESULT ResolvePath(BSTR path, BSTR* resolved) override
    {
        // Counted before the path is compared, so a path the resolver does not know counts as a
        // question too.
        ++calls;
        // An unknown path gets a success code and no output, so the caller has to tell S_FALSE
        // from S_OK and keep its own text.
        if (BstrView(path) != L"/rasterStores/imagery/a.tif")
            return S_FALSE;
        return BString(L"/srv/stores/imagery/a.tif").copy_to(resolved);
    }
    // Static because the resolver objects are made inside the class factory, where the test has no
    // pointer to them. It runs on across cases, so each case sets it back to 0.
    static inline int calls = 0;

private:
    // Private, so an instance can live only on the heap and go away through its reference count.
    ~StoreResolver() override = default;
};

TEST_F(MosaicRasterTest, ARasterInputIsItsTextWithDataStoreItemsResolved)
{
    ScopedClass resolver(CLSID_DataStorePathResolver,
                         ScopedClass::Making([] { return ComPtr<StoreResolver>::attach(new StoreResolver); }));
    auto object = Object();
    // The call count separates two results that look the same: b.tif comes back unchanged after
    // one question, the path under /data unchanged with none. The upper-case row shows that the
    // leading folder is matched without regard to case, because the resolver was asked at all.
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
        int resolverCalls;
    } cases[] = {
        {L"/rasterStores/imagery/a.tif", L"/srv/stores/imagery/a.tif", 1},
        {L"/RASTERSTORES/imagery/b.tif", L"/RASTERSTORES/imagery/b.tif", 1}, // the resolver knows it not
        {L"/fileShares/imagery/a.tif", L"/fileShares/imagery/a.tif", 1},
        {L"/data/rasterStores/imagery/a.tif", L"/data/rasterStores/imagery/a.tif", 0}, // only at the start
    };
    for (const Case& c : cases) {
        StoreResolver::calls = 0;
        ComPtr<IGPValue> value;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPString, value));
        ComPtr<IGPMessage> message;
        ASSERT_EQ(S_OK, value->SetAsText(BString(c.text).get(), message.put()));
        Variant input;
        ComPtr<ISelectionSet> selection;
        ASSERT_EQ(S_OK, object->GetRasterInputOfValue(value.get(), input.put(), selection.put()));
        // An assertion, as bstrVal is read next and means something only for VT_BSTR.
        ASSERT_EQ(VT_BSTR, input.get().vt) << c.text;
        EXPECT_EQ(std::wstring(c.expected), BstrView(input.get().bstrVal));
        EXPECT_EQ(c.resolverCalls, StoreResolver::calls) << c.text;
        EXPECT_FALSE(selection);
    }
    // No value, or an empty one: nothing is written.
    VARIANT untouched;
    // Preset to a type the method does not write for text, so a write would show. A caller gets
    // S_OK here as well and has to look at the variant to learn that there is no input. The null
    // selection out is accepted too.
    untouched.vt = VT_I4;
    untouched.lVal = 7;
    EXPECT_EQ(S_OK, object->GetRasterInputOfValue(nullptr, &untouched, nullptr));
    ComPtr<IGPValue> empty;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPString, empty));
    EXPECT_EQ(S_OK, object->GetRasterInputOfValue(empty.get(), &untouched, nullptr));
    EXPECT_EQ(VT_I4, untouched.vt);
}

ComPtr<IEnvelope> Envelope(double xMin, double yMin, double xMax, double yMax)
{
    ComPtr<IEnvelope> envelope;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, envelope));
    EXPECT_EQ(S_OK, envelope->PutCoords(xMin, yMin, xMax, yMax));
    return envelope;
}

// An image service and the raster that stands for it.
class ImageService final : public Unknown, public IImageServiceLimits, public IImageServiceRaster {
    KAVO_INTERFACES(ImageService, IImageServiceLimits, IImageServiceRaster)

public:
    // The extent is always 100 high. With a cell size of 1 or 2 that makes 100 or 50 rows, far
    // below the limit of 4000, so in those cases the columns alone decide.
    ImageService(double width, double cellSize, LONG maxColumns)
        : Unknown(nullptr), extent_(Envelope(0, 0, width, 100)), cellSize_(cellSize), maxColumns_(maxColumns)
    {
    }
    // One object plays both parts, the raster and the service behind it. The cast to one interface
    // is needed because the class reaches IUnknown by more than one base, and the AddRef pays for
    // the reference the caller will release.
    HRESULT get_ImageService(IUnknown** service) override
    {
        *service = static_cast<IImageServiceLimits*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT get_Name(BSTR* name) override { return BString(L"elevation").copy_to(name); }
    HRESULT get_Extent(IEnvelope** extent) override { return extent_.copy_to(extent); }
    HRESULT get_CellSize(double* x, double* y) override
    {
        *x = *y = cellSize_;
        return S_OK;
    }
    HRESULT get_MaxRows(LONG* rows) override
    {
        *rows = 4000;
        return S_OK;
    }
    HRESULT get_MaxColumns(LONG* columns) override
    {
        *columns = maxColumns_;
        return S_OK;
    }

private:
    ~ImageService() override = default;
    ComPtr<IEnvelope> extent_;
    double cellSize_;
    LONG maxColumns_;
};

class AnalysisProperties final : public Unknown, public ILayerAnalysisProperties {
    KAVO_INTERFACES(AnalysisProperties, ILayerAnalysisProperties)

public:
    // The extent may be null; get_Extent then hands out null, and the check falls back on the
    // service's own extent.
    AnalysisProperties(ComPtr<IEnvelope> extent, LONG columns)
        : Unknown(nullptr), extent_(std::move(extent)), columns_(columns)
    {
    }
    HRESULT get_Extent(IEnvelope** extent) override { return extent_.copy_to(extent); }
    HRESULT get_ColumnCount(LONG* columns) override
    {
        *columns = columns_;
        return S_OK;
    }
    // With no rows to offer, these properties can shape the cell size only through their columns.
    HRESULT get_RowCount(LONG* rows) override
    {
        *rows = 0;
        return S_OK;
    }

private:
    ~AnalysisProperties() override = default;
    ComPtr<IEnvelope> extent_;
    LONG columns_;
};

HRESULT Check(GPUtilities* object, double width, double cellSize, LONG maxColumns)
{
    // A fresh service for each check, held by the smart pointer until the call is done.
    auto service = ComPtr<ImageService>::attach(new ImageService(width, cellSize, maxColumns));
    return object->CheckRasterAnalysisEnvironment(static_cast<IImageServiceRaster*>(service.get()), nullptr);
}

TEST_F(MosaicRasterTest, AnAnalysisAboveTheServicesLimitsFailsWithItsText)
{
    auto object = Object();
    // The column count is the width over the cell size, rounded to the nearest whole number, and
    // the limit itself is allowed: 10000 / 2 = 5000 passes against 5000. NaN needs its row because
    // it compares false with everything, so a bare test for "too many" would let it through. In
    // the last row the quotient is about 1e600, which a double can hold only as infinity.
    struct Case {
        double width;
        double cellSize;
        HRESULT expected;
    } cases[] = {
        {10000.0, 1.0, E_INVALIDARG},  // 10 000 columns
        {5000.4, 1.0, S_OK},           // counts as 5 000
        {5000.5, 1.0, E_INVALIDARG},   // counts as 5 001
        {10000.0, 2.0, S_OK},
        {10000.0, 0.0, E_INVALIDARG},  // no cells can be counted
        {10000.0, -1.0, E_INVALIDARG},
        {10000.0, std::numeric_limits<double>::quiet_NaN(), E_INVALIDARG},
        {1e300, 1e-300, E_INVALIDARG}, // beyond the 32-bit range
    };
    for (const Case& c : cases) {
        // Each failed check may chain an error, and the chain is shared, so it is emptied before
        // every run.
        RasterUtil::ClearErrors();
        EXPECT_EQ(c.expected, Check(object.get(), c.width, c.cellSize, 5000)) << c.width << " / " << c.cellSize;
    }
    RasterUtil::ClearErrors();
    ASSERT_EQ(E_INVALIDARG, Check(object.get(), 10000.0, 1.0, 5000));
    const auto chain = RasterUtil::ChainedErrors();
    // Exactly one entry, asserted because chain[0] is read below.
    ASSERT_EQ(1u, chain.size());
    EXPECT_EQ(MakeGuid("{10A6F247-A053-4BB1-AAF3-503EF365E10E}"), chain[0].source);
    EXPECT_EQ(L"Cannot process above the size limits of the image service: 'elevation'. The allowed maximum number "
              L"of rows and columns is 4000 and 5000 respectively. Please adjust the output extent and/or cellsize "
              L"to fit within the limits.",
              chain[0].text);
    // A zero cell size is no size failure: nothing is chained.
    RasterUtil::ClearErrors();
    // The return code is the same as for a size failure, so only the empty chain tells the two
    // apart.
    EXPECT_EQ(E_INVALIDARG, Check(object.get(), 10000.0, 0.0, 5000));
    EXPECT_TRUE(RasterUtil::ChainedErrors().empty());

    // A raster without an image service.
    EXPECT_EQ(E_INVALIDARG, object->CheckRasterAnalysisEnvironment(nullptr, nullptr));
}

TEST_F(MosaicRasterTest, TheToolsAreaAndTheLayersPropertiesShapeTheCount)
{
    auto object = Object();
    // The tool's area of interest replaces the service's extent.
    ScopedEnableInGPTContext::SetToolAOIParam(Envelope(0, 0, 4000, 50).get());
    EXPECT_EQ(S_OK, Check(object.get(), 10000.0, 1.0, 5000));
    ScopedEnableInGPTContext::SetToolAOIParam(nullptr);

    // A cell size finer than the properties' extent over their columns is
    // coarsened to it: 10 000 / 2 500 = 4, so 2 500 columns.
    auto coarse = ComPtr<AnalysisProperties>::attach(new AnalysisProperties(Envelope(0, 0, 10000, 100), 2500));
    ScopedEnableInGPTContext::SetLyrAnalysisProps(static_cast<ILayerAnalysisProperties*>(coarse.get()));
    EXPECT_EQ(S_OK, Check(object.get(), 10000.0, 1.0, 5000));
    // An empty extent of the properties measures the service's.
    auto serviceWide = ComPtr<AnalysisProperties>::attach(new AnalysisProperties(nullptr, 2500));
    // The width now comes from the service: 10000 / 2500 = 4 again, so the result is the same as
    // with the extent given.
    ScopedEnableInGPTContext::SetLyrAnalysisProps(static_cast<ILayerAnalysisProperties*>(serviceWide.get()));
    EXPECT_EQ(S_OK, Check(object.get(), 10000.0, 1.0, 5000));
    // Coarser already: kept.
    auto fine = ComPtr<AnalysisProperties>::attach(new AnalysisProperties(Envelope(0, 0, 10000, 100), 20000));
    // 10000 / 20000 = 0.5 is finer than the requested cell size of 1. The 1 stays, the count stays
    // at 10000, and the check fails against 5000.
    ScopedEnableInGPTContext::SetLyrAnalysisProps(static_cast<ILayerAnalysisProperties*>(fine.get()));
    EXPECT_EQ(E_INVALIDARG, Check(object.get(), 10000.0, 1.0, 5000));
}

} // namespace
} // namespace kavo::testing
