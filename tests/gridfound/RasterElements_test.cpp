// Rasters GDAL writes (GeoTIFF with an attribute table, three-band float
// GeoTIFF, Erdas Imagine, GeoPackage raster, VRT) read into raster dataset
// and band elements, function rasters over them described by raster
// function dataset elements, their stream and XML forms, and the support
// object's raster services over them.
#include "elemfound/RasterElements.h"

#include "com/PlatformObject.h"
#include "com/com.h"
#include "oxbase/Clone.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElementInterfaces.h"
#include "elemfound/IDETable.h"
#include "elemfound/RasterKinds.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "gridfound/Raster.h"
#include "storefound/RasterBandCollection.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "support/RasterFixtures.h"
#include "toolrunner/GPCoreUtility.h"
#include "toolrunner/RasterSupport.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using namespace kavo::testing;

namespace {

// A dataset known only by its name: a function raster (with its bands, each
// a dataset named by the raster it reads) or one band's dataset.
class NamedDataset final : public platform::PlatformObject<IDataset, IRasterBandCollection> {
public:
    // Takes the name by value and moves it in. attach adopts the new object's reference instead of
    // adding one, so the returned pointer is its only owner; an extra reference here would keep
    // the object alive for good.
    static ComPtr<NamedDataset> New(std::wstring name)
    {
        ComPtr<NamedDataset> made = ComPtr<NamedDataset>::attach(new NamedDataset());
        made->name_ = std::move(name);
        return made;
    }
    // Owns a reference to each band dataset. It is public so that FunctionRaster can fill it after
    // creation; a dataset that stands for one band leaves it empty and so reports a count of 0.
    std::vector<ComPtr<IUnknown>> bands;

    // Gives the whole stored string, folders included: for "/work/functions/ndvi" that is the full
    // path, and the element built from it is later expected to be named just "ndvi".
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(name_, name); }
    // Not supported, like get_Workspace, Delete and Rename. The fills below are still expected to
    // return S_OK, so describing a function raster must not depend on a dataset's full name or
    // workspace.
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return E_NOTIMPL;
    }
    HRESULT get_BrowseName(BSTR* name) override { return CopyToBstr(name_, name); }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 0;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return E_NOTIMPL;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }
    // Read from the vector at the time of the call, so bands added after New are counted.
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(bands.size());
        return S_OK;
    }
    // Indexes count from 0, while the band names in the elements count from 1. The caller receives
    // a reference of its own and has to release it.
    HRESULT Item(LONG index, IUnknown** dataset) override
    {
        CLEAR_OUT_OR_RETURN(dataset);
        // The test for a negative index has to come before the cast to size_t, which would turn -1
        // into a huge offset. With three bands, 0 to 2 are accepted and 3 gives E_INVALIDARG.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= static_cast<LONG>(bands.size()));
        return bands[static_cast<std::size_t>(index)].copy_to(dataset);
    }

private:
    // With constructor and destructor private, objects come from New alone and cannot be put on
    // the stack, so their lifetime follows the reference count.
    NamedDataset() = default;
    ~NamedDataset() = default;
    std::wstring name_;
};

// A function raster of so many bands, each reading the raster at a path.
ComPtr<NamedDataset> FunctionRaster(const std::wstring& name, const std::wstring& bandPath, int bandCount)
{
    // The bands are separate objects that share one path: a count of 2 over landcover gives two
    // datasets, both named by the landcover file. The path is only stored as a name, so a missing
    // file or an empty string can be passed as well. The cast names one interface because the
    // class reaches IUnknown through two; the temporary from New lives until the end of the
    // statement, long enough for the vector's pointer to take its own reference.
    auto function = NamedDataset::New(name);
    for (int i = 0; i < bandCount; ++i)
        function->bands.push_back(ComPtr<IUnknown>(static_cast<IDataset*>(NamedDataset::New(bandPath).get())));
    return function;
}

// Reads the class through IPersist, which tells apart elements that answer the same interfaces. A
// failure is recorded without stopping the test, and the zeroed id is returned; the && keeps a
// null persist from being called.
CLSID ClassOf(IUnknown* object)
{
    CLSID clsid{};
    auto persist = QueryAs<IPersist>(object);
    EXPECT_TRUE(persist && persist->GetClassID(&clsid) == S_OK);
    return clsid;
}

// Collects one text per child, in child order. The getter is passed as a member pointer, so the
// same walk serves names, types and catalog paths. An element with no child array gives an empty
// list, just as one with no children does, so an empty result does not tell the two apart.
std::vector<std::wstring> ChildTexts(IDataElement* element, HRESULT (IDataElement::*get)(BSTR*))
{
    std::vector<std::wstring> texts;
    ComPtr<IArray> children;
    LONG count = 0;
    if (FAILED(element->get_Children(children.put())) || !children || FAILED(children->get_Count(&count)))
        return texts;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        EXPECT_EQ(S_OK, children->get_Element(i, child.put()));
        BString text;
        EXPECT_EQ(S_OK, (QueryAs<IDataElement>(child.get()).get()->*get)(text.put()));
        texts.emplace_back(text.view());
    }
    return texts;
}

// Helpers shared by the tests. Those that return a value check with EXPECT, since gtest's ASSERT
// macros need a function returning void; a failed step therefore comes back as a null pointer or a
// short list, and the tests must check that before using it.
class RasterElements : public ::testing::Test {
protected:
    static ComPtr<IDataElement> Element(const std::wstring& path)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, elemfound::CreateRasterElement(path, element.put())) << path;
        return element;
    }
    // A child that is no band stays in the list as a null pointer. The size therefore counts all
    // children, and a caller has to test an entry before using it. An expanded function raster
    // with an attribute table would have such a null at index 0.
    static std::vector<ComPtr<IDERasterBand>> Bands(IDataElement* element)
    {
        std::vector<ComPtr<IDERasterBand>> bands;
        ComPtr<IArray> children;
        LONG count = 0;
        EXPECT_EQ(S_OK, element->get_Children(children.put()));
        if (!children || FAILED(children->get_Count(&count)))
            return bands;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> child;
            EXPECT_EQ(S_OK, children->get_Element(i, child.put()));
            bands.push_back(QueryAs<IDERasterBand>(child.get()));
        }
        return bands;
    }
    // Pairs each column's name with its type number, in table order. Null, or an object that is no
    // table element, gives an empty list instead of a failure, so callers compare the size or the
    // whole list.
    static std::vector<std::pair<std::wstring, LONG>> FieldsOf(IUnknown* table)
    {
        std::vector<std::pair<std::wstring, LONG>> named;
        ComPtr<IFields> fields;
        auto element = QueryAs<IDETable>(table);
        if (!element || FAILED(element->get_Fields(fields.put())) || !fields)
            return named;
        LONG count = 0;
        EXPECT_EQ(S_OK, fields->get_FieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            EXPECT_EQ(S_OK, fields->get_Field(i, field.put()));
            BString name;
            // Starts at -1 so that a getter that leaves the value alone cannot pass for a real
            // type.
            LONG type = -1;
            EXPECT_EQ(S_OK, field->get_Name(name.put()));
            EXPECT_EQ(S_OK, field->get_Type(&type));
            named.emplace_back(std::wstring(name.view()), type);
        }
        return named;
    }

    // The element saved in its object form and loaded back.
    static ComPtr<IDataElement> StreamCopy(IDataElement* element)
    {
        ComPtr<IStream> stream;
        EXPECT_EQ(S_OK, CreateMemoryStream(stream.put()));
        EXPECT_EQ(S_OK, SaveObject(stream.get(), element, FALSE));
        // Saving leaves the position behind the written bytes; without going back to the start,
        // the load would find nothing to read.
        EXPECT_EQ(S_OK, stream->Seek({}, STREAM_SEEK_SET, nullptr));
        ComPtr<IDataElement> copy;
        EXPECT_EQ(S_OK, LoadObject(stream.get(), std::span<const CLSID>(kPlatformElementClasses), copy));
        return copy;
    }
    static BString XmlOf(IDataElement* element)
    {
        BString xml;
        EXPECT_EQ(S_OK, XmlSerializeObject(element, BString(L"Raster").get(), xml.put()));
        return xml;
    }

    // gtest builds a new fixture object for each test. A const reference lets them use the sample
    // files without copying the set, and keeps a test from changing it for the others.
    const RasterSamples& samples_ = SharedRasterSamples();
};

TEST_F(RasterElements, EachFormatGivesItsBandsWithCellSizeAndIntegerFlag)
{
    // Expected values for one file. The extent is in the order QueryCoords fills its four values:
    // xMin, yMin, xMax, yMax.
    struct Case {
        const std::wstring* path;
        LONG bands;
        double cellWidth, cellHeight;
        bool integer;
        double xMin, yMin, xMax, yMax;
    };
    // Cell size and extent have to agree. Landcover is 180 wide and 120 high with cells of 30, so
    // 6 columns by 4 rows; dem is 50 by 40 with cells of 10 by 20, so 5 by 2. Its unequal cell
    // sides would show width and height being swapped.
    const Case cases[] = {
        {&samples_.landcover, 1, 30, 30, true, 500000, 4000000, 500180, 4000120},
        {&samples_.dem, 3, 10, 20, false, 0, 60, 50, 100},
        {&samples_.imagine, 1, 2, 2, true, 1000, 1994, 1006, 2000},
        {&samples_.geoPackage, 1, 0.5, 0.5, true, 10, 50, 14, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(*c.path));
        auto element = Element(*c.path);
        ASSERT_TRUE(element);
        LONG count = 0;
        ASSERT_EQ(S_OK, QueryAs<IDERasterDataset>(element.get())->get_BandCount(&count));
        EXPECT_EQ(c.bands, count);
        // The dataset element must not answer as a band, even when the file has just one band.
        EXPECT_FALSE(QueryAs<IDERasterBand>(element.get()));
        auto bands = Bands(element.get());
        ASSERT_EQ(static_cast<std::size_t>(c.bands), bands.size());
        for (std::size_t i = 0; i < bands.size(); ++i) {
            ASSERT_TRUE(bands[i]);
            double width = 0, height = 0;
            VARIANT_BOOL integer = VARIANT_FALSE;
            EXPECT_EQ(S_OK, bands[i]->get_MeanCellWidth(&width));
            EXPECT_EQ(S_OK, bands[i]->get_MeanCellHeight(&height));
            EXPECT_EQ(S_OK, bands[i]->get_IsInteger(&integer));
            EXPECT_DOUBLE_EQ(c.cellWidth, width);
            EXPECT_DOUBLE_EQ(c.cellHeight, height);
            EXPECT_EQ(c.integer, integer != VARIANT_FALSE);
            BString path;
            EXPECT_EQ(S_OK, QueryAs<IDataElement>(bands[i].get())->get_CatalogPath(path.put()));
            // Band paths are the dataset's path plus a number counted from 1: the element at index
            // 0 ends in "/Band_1".
            EXPECT_EQ(*c.path + L"/Band_" + std::to_wstring(i + 1), path.view());
        }
        ComPtr<IEnvelope> extent;
        ASSERT_EQ(S_OK, QueryAs<IDEGeoDataset>(element.get())->get_Extent(extent.put()));
        ASSERT_TRUE(extent);
        double box[4] = {};
        ASSERT_EQ(S_OK, extent->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
        // The edges are compared with a small tolerance, since they may come out of arithmetic on
        // origin, cell size and cell count.
        EXPECT_NEAR(c.xMin, box[0], 1e-9);
        EXPECT_NEAR(c.yMin, box[1], 1e-9);
        EXPECT_NEAR(c.xMax, box[2], 1e-9);
        EXPECT_NEAR(c.yMax, box[3], 1e-9);
    }
}

TEST_F(RasterElements, TheAttributeTableOfBandOneIsATableOfItsColumns)
{
    auto element = Element(samples_.landcover);
    ComPtr<IDataElement> table;
    ASSERT_EQ(S_OK, elemfound::AttributeTableOf(element.get(), table.put()));
    ASSERT_TRUE(table);
    // The comparison covers names, type numbers and order, so a column that is added, dropped or
    // moved fails it.
    const std::vector<std::pair<std::wstring, LONG>> expected = {{L"Value", 1}, {L"Count", 1}, {L"Class", 4}};
    EXPECT_EQ(expected, FieldsOf(table.get()));

    // The element describes only the columns, so the row count is read from the raster itself.
    ComPtr<IRaster> raster;
    ASSERT_EQ(S_OK, gridfound::OpenRaster(samples_.landcover, raster.put()));
    LONG rows = 0;
    EXPECT_EQ(S_OK, raster->get_AttributeRowCount(&rows));
    EXPECT_EQ(3, rows);

    // Rasters without a table, and objects that are no raster, give none.
    for (const std::wstring* path : {&samples_.dem, &samples_.imagine}) {
        ComPtr<IDataElement> none;
        EXPECT_EQ(S_OK, elemfound::AttributeTableOf(Element(*path).get(), none.put()));
        EXPECT_FALSE(none);
    }
    // The table element is passed in as the object that is no raster. Having no table is a success
    // with a null result, so callers must test the pointer as well as the HRESULT.
    ComPtr<IDataElement> none;
    EXPECT_EQ(S_OK, elemfound::AttributeTableOf(table.get(), none.put()));
    EXPECT_FALSE(none);
}

TEST_F(RasterElements, IndirectAndMissingRastersAreNotOpened)
{
    // Four kinds of path are refused: a VRT, which refers to other sources, a file that does not
    // exist, a GDAL network path, and an empty string. Any failure code will do, but the out
    // pointer must stay null.
    for (const std::wstring& path : {samples_.vrt, (samples_.folder / "missing.tif").wstring(),
                                     std::wstring(L"/vsicurl/http://127.0.0.1/a.tif"), std::wstring()}) {
        SCOPED_TRACE(::testing::PrintToString(path));
        ComPtr<IDataElement> element;
        EXPECT_TRUE(FAILED(elemfound::CreateRasterElement(path, element.put())));
        EXPECT_FALSE(element);
    }
}

TEST_F(RasterElements, StreamAndXmlKeepBandsAndTheAttributeTable)
{
    auto element = Element(samples_.landcover);
    ComPtr<IDataElement> fromStream = StreamCopy(element.get());
    BString xml = XmlOf(element.get());
    ComPtr<IDataElement> fromXml;
    // The class to create is named here, while the root tag "Raster" was chosen in XmlOf; the two
    // need not match.
    ASSERT_EQ(S_OK, XmlDeserializeObject(xml.c_str(), L"DERasterDataset", IDataElement::iid, fromXml.put_void()));

    // The raw pointers are borrowed from the two ComPtrs above, which outlive the loop. Both
    // copies pass the same checks, so neither form may drop what the other keeps.
    for (IDataElement* copy : {fromStream.get(), fromXml.get()}) {
        ASSERT_TRUE(copy);
        auto bands = Bands(copy);
        ASSERT_EQ(1u, bands.size());
        double width = 0;
        VARIANT_BOOL integer = VARIANT_FALSE;
        EXPECT_EQ(S_OK, bands[0]->get_MeanCellWidth(&width));
        EXPECT_EQ(S_OK, bands[0]->get_IsInteger(&integer));
        EXPECT_EQ(30, width);
        EXPECT_EQ(VARIANT_TRUE, integer);
        ComPtr<IDataElement> table;
        ASSERT_EQ(S_OK, elemfound::AttributeTableOf(copy, table.put()));
        EXPECT_EQ(3u, FieldsOf(table.get()).size());
        VARIANT_BOOL equal = VARIANT_FALSE;
        // Equality is asked of the copy, with the original as argument, and covers what the single
        // checks above leave out.
        EXPECT_EQ(S_OK, QueryAs<IClone>(copy)->IsEqual(QueryAs<IClone>(element.get()).get(), &equal));
        EXPECT_EQ(VARIANT_TRUE, equal);
    }
}

TEST_F(RasterElements, TheSupportObjectTellsRastersAndOpensTheirPaths)
{
    ComPtr<IRasterService> service;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_RasterService, service));
    auto element = Element(samples_.dem);
    auto bands = Bands(element.get());
    ComPtr<IDataElement> table;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DETable, table));
    // A dataset element and a band both count as rasters. A plain table and a null pointer are
    // answered with false and S_OK, not with an error.
    const std::pair<IUnknown*, VARIANT_BOOL> kinds[] = {
        {element.get(), VARIANT_TRUE}, {bands[0].get(), VARIANT_TRUE}, {table.get(), VARIANT_FALSE},
        {nullptr, VARIANT_FALSE}};
    for (const auto& [object, expected] : kinds) {
        // Starts as true, so the rows that expect false also show that the call wrote its result.
        VARIANT_BOOL raster = VARIANT_TRUE;
        EXPECT_EQ(S_OK, service->IsRasterDataset(object, &raster));
        EXPECT_EQ(expected, raster);
    }

    ComPtr<IUnknown> opened;
    EXPECT_EQ(S_OK, service->DataElementFromText(BString(samples_.imagine).get(), opened.put()));
    EXPECT_TRUE(QueryAs<IDERasterDataset>(opened.get()));
    for (const std::wstring& text : {samples_.vrt, std::wstring(L"not a raster")}) {
        ComPtr<IUnknown> none;
        // S_FALSE is a success code, so FAILED would not notice it. Callers have to compare with
        // S_OK or test the pointer to learn that the text opened no raster.
        EXPECT_EQ(S_FALSE, service->DataElementFromText(BString(text).get(), none.put()));
        EXPECT_FALSE(none);
    }
}

TEST_F(RasterElements, OutputsKeepTheirGivenPropertiesAndTheToolContextNests)
{
    ComPtr<IDataElement> output;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERasterDataset, output));
    ComPtr<IEnvelope> extent;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_Envelope, extent));
    ASSERT_EQ(S_OK, GeoprocessingUtil::SetRasterOutputProperties(QueryAs<IDERasterDataset>(output.get()).get(),
                                                                 extent.get(), 2.5, VARIANT_TRUE));
    elemfound::RasterOutputProperties given;
    ASSERT_EQ(S_OK, elemfound::GetRasterOutputProperties(output.get(), given));
    EXPECT_TRUE(given.set);
    // Compares the pointers, not the coordinates: the element has to hand back the very envelope
    // it was given. The 2.5 below can be compared exactly because binary floating point holds it
    // without rounding.
    EXPECT_EQ(extent.get(), given.extent.get());
    EXPECT_EQ(2.5, given.cellSize);
    EXPECT_EQ(VARIANT_TRUE, given.integer);
    EXPECT_EQ(E_POINTER, GeoprocessingUtil::SetRasterOutputProperties(nullptr, nullptr, 0, 0));

    EXPECT_FALSE(ScopedEnableInGPTContext::IsEnabled());
    {
        // Leaving the inner scope must not switch the context off while the outer one lives. A
        // plain flag cleared on destruction would fail the check between the two closing braces.
        ScopedEnableInGPTContext outer;
        {
            ScopedEnableInGPTContext inner;
            EXPECT_TRUE(ScopedEnableInGPTContext::IsEnabled());
        }
        EXPECT_TRUE(ScopedEnableInGPTContext::IsEnabled());
    }
    EXPECT_FALSE(ScopedEnableInGPTContext::IsEnabled());
}

TEST_F(RasterElements, AFunctionRasterIsDescribedWithItsTableFirstAndItsBands)
{
    ComPtr<IDataElementBuilder> builder;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DataElementBuilder, builder));
    ComPtr<IDEBrowseOptions> options;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
    // The band count of 2 comes from this object's own list, not from landcover, which has a
    // single band.
    auto function = FunctionRaster(L"/work/functions/ndvi", samples_.landcover, 2);
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERasterFunctionDataset, element));
    EXPECT_TRUE(elemfound::IsRasterFunctionElement(element.get()));
    EXPECT_TRUE(QueryAs<IDERasterDataset>(element.get()));
    EXPECT_TRUE(QueryAs<IDEGeoDataset>(element.get()));

    // Not expanded: the dataset alone.
    ASSERT_EQ(S_OK, builder->FillDataElement(function.get(), options.get(), element.get()));
    BString type;
    ASSERT_EQ(S_OK, element->get_Type(type.put()));
    EXPECT_EQ(L"DERasterFunctionDataset", type.str());
    BString name;
    ASSERT_EQ(S_OK, element->get_Name(name.put()));
    EXPECT_EQ(L"ndvi", name.str());
    // The count is known even without expansion, so it cannot be taken from the number of
    // children, which is still zero here.
    LONG bands = 0;
    ASSERT_EQ(S_OK, QueryAs<IDERasterDataset>(element.get())->get_BandCount(&bands));
    EXPECT_EQ(2, bands);
    EXPECT_TRUE(ChildTexts(element.get(), &IDataElement::get_Name).empty());

    // Expanded: the attribute table of the raster the first band reads,
    // then the bands.
    ASSERT_EQ(S_OK, options->put_ExpandLevel(1));
    // Fills the same element again. The exact list of three children below shows that nothing is
    // doubled by a second fill.
    ASSERT_EQ(S_OK, builder->FillDataElement(function.get(), options.get(), element.get()));
    EXPECT_EQ((std::vector<std::wstring>{L"landcover.tif", L"Band_1", L"Band_2"}),
              ChildTexts(element.get(), &IDataElement::get_Name));
    EXPECT_EQ((std::vector<std::wstring>{L"DETable", L"DERasterBand", L"DERasterBand"}),
              ChildTexts(element.get(), &IDataElement::get_Type));
    VARIANT_BOOL expanded = VARIANT_FALSE;
    EXPECT_EQ(S_OK, element->get_ChildrenExpanded(&expanded));
    EXPECT_EQ(VARIANT_TRUE, expanded);
    ComPtr<IDataElement> table;
    // The table is found as a child of the function element and has the three columns of
    // landcover: Value, Count and Class.
    ASSERT_EQ(S_OK, elemfound::AttributeTableOf(element.get(), table.put()));
    EXPECT_EQ(3u, FieldsOf(table.get()).size());

    // A stream copy, and the XML form read into an element that held
    // another function raster, keep the children in their order and classes.
    ComPtr<IDataElement> fromStream = StreamCopy(element.get());
    BString xml = XmlOf(element.get());
    ComPtr<IDataElement> fromXml;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERasterFunctionDataset, fromXml));
    // Filled first with three dem bands and no table, so that reading the XML must replace the
    // children. If it appended or merged instead, the lists below would show more than the table
    // and two bands.
    ASSERT_EQ(S_OK, builder->FillDataElement(FunctionRaster(L"/other", samples_.dem, 3).get(), options.get(),
                                             fromXml.get()));
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), fromXml.get()));
    for (IDataElement* copy : {fromStream.get(), fromXml.get()}) {
        ASSERT_TRUE(copy);
        // The class is checked as well, because a function raster element also answers as a plain
        // raster dataset.
        EXPECT_EQ(CLSID_DERasterFunctionDataset, ClassOf(copy));
        EXPECT_EQ(ChildTexts(element.get(), &IDataElement::get_CatalogPath), ChildTexts(copy, &IDataElement::get_CatalogPath));
        EXPECT_EQ(ChildTexts(element.get(), &IDataElement::get_Type), ChildTexts(copy, &IDataElement::get_Type));
        VARIANT_BOOL equal = VARIANT_FALSE;
        EXPECT_EQ(S_OK, QueryAs<IClone>(copy)->IsEqual(QueryAs<IClone>(element.get()).get(), &equal));
        EXPECT_EQ(VARIANT_TRUE, equal);
        // A raster dataset element is never its equal.
        EXPECT_EQ(S_OK, QueryAs<IClone>(copy)->IsEqual(QueryAs<IClone>(Element(samples_.landcover).get()).get(), &equal));
        // The variable still holds true from the check before, so false here has to come from the
        // second call.
        EXPECT_EQ(VARIANT_FALSE, equal);
    }
}

TEST_F(RasterElements, AFunctionRasterOverRastersWithoutATableHasBandsOnly)
{
    ComPtr<IDEBrowseOptions> options;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERetrievalOptions, options));
    ASSERT_EQ(S_OK, options->put_ExpandLevel(1));
    // A raster without a table, one the platform refuses to open, one that
    // is missing, and a band dataset with no name.
    for (const std::wstring& path : {samples_.dem, samples_.vrt, (samples_.folder / "missing.tif").wstring(),
                                     std::wstring()}) {
        SCOPED_TRACE(::testing::PrintToString(path));
        ComPtr<IDataElement> element;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DERasterFunctionDataset, element));
        // The expand level is passed directly as 1. The call must succeed whatever the path leads
        // to: failing to find a table leaves out that child and nothing else.
        ASSERT_EQ(S_OK, elemfound::FillRasterFunctionElement(FunctionRaster(L"f", path, 3).get(), 1, element.get()));
        // The band paths are built from the function raster's name "f" and the band number, not
        // from the raster being read, so the four paths give the same list.
        EXPECT_EQ((std::vector<std::wstring>{L"f/Band_1", L"f/Band_2", L"f/Band_3"}),
                  ChildTexts(element.get(), &IDataElement::get_CatalogPath));
        ComPtr<IDataElement> none;
        EXPECT_EQ(S_OK, elemfound::AttributeTableOf(element.get(), none.put()));
        EXPECT_FALSE(none);
    }

    // Only a function raster dataset element is filled so.
    auto raster = Element(samples_.landcover);
    // A plain raster dataset element is refused although it shares the interfaces, so callers can
    // use IsRasterFunctionElement to tell the two apart beforehand.
    EXPECT_EQ(E_INVALIDARG, elemfound::FillRasterFunctionElement(FunctionRaster(L"f", samples_.dem, 1).get(), 1,
                                                                 raster.get()));
    EXPECT_FALSE(elemfound::IsRasterFunctionElement(raster.get()));
}

} // namespace
