// The charting component's graphs: elements by role and position, the
// series' data set aside and given back, the clearing command, and the
// stored form, read back into a used graph and refused where it holds
// another class, an element out of its role or a count past its bytes; and
// chart files, read whole by their own class only.
#include "charting/GraphObjects.h"

#include "TestStreams.h"
#include "com/readfile.h"
#include "com/bstr.h"
#include "com/safearray.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "support/TemporaryFolders.h"
#include "support/ValueClasses.h"
#include "values/GPString.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>

namespace {

using teststreams::NewStream;

// Both chart classes are used through IGraphContent, so the tests for either one start here and
// differ only in the class identifier.
ComPtr<IGraphContent> NewGraph(REFCLSID clsid = CLSID_GraphObject)
{
    ComPtr<IGraphContent> graph;
    EXPECT_EQ(S_OK, OxCreateInstance(clsid, graph));
    return graph;
}

// The graph hands out the new element as IUnknown, so it is queried for the element interface
// here. The kind becomes the element's tag value, as in "series=line".
ComPtr<IGraphElement> AddSeries(IGraphContent* graph, const wchar_t* kind)
{
    ComPtr<IUnknown> added;
    EXPECT_EQ(S_OK, graph->AddSeries(BString(kind).get(), added.put()));
    return QueryAs<IGraphElement>(added.get());
}

// The getter is passed as a member pointer, so one helper reads both the tag name and the tag
// value. The call still goes to the element's own override.
std::wstring Text(IGraphElement* element, HRESULT (IGraphElement::*get)(BSTR*))
{
    BString text;
    EXPECT_EQ(S_OK, (element->*get)(text.put()));
    return text.str();
}

std::wstring FieldName(IGraphElement* element, LONG index)
{
    BString name;
    EXPECT_EQ(S_OK, element->get_FieldName(index, name.put()));
    return name.str();
}

// Callers set up ScopedValueClasses first, as this creates a GPString by its class identifier. The
// message is only there to receive what SetAsText reports and is not looked at.
ComPtr<IGPValue> StringValue(const wchar_t* text)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, OxCreateInstance(kavo::CLSID_GPString, value));
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
    return value;
}

// Only the first object is asked, so a comparison that works in one direction alone shows up only
// when the arguments are also swapped. The start value makes a failed call count as unequal.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

TEST(GraphObjectsTest, ElementsHaveTheirRolesFieldsAndTags)
{
    auto graph = NewGraph();
    auto series = AddSeries(graph.get(), L"line");
    ASSERT_TRUE(series);
    LONG count = 0;
    EXPECT_EQ(S_OK, series->get_FieldCount(&count));
    ASSERT_EQ(4, count);
    const wchar_t* names[] = {L"data", L"x", L"y", L"label"};
    // The order of the fields is part of the contract, since values are set and read by index.
    // Only the label, index 3, is optional, and only the data field, index 0, has a data source as
    // its kind.
    for (LONG i = 0; i < count; ++i) {
        EXPECT_EQ(names[i], FieldName(series.get(), i));
        VARIANT_BOOL optional = VARIANT_TRUE;
        EXPECT_EQ(S_OK, series->get_FieldOptional(i, &optional));
        EXPECT_EQ(i == 3, optional == VARIANT_TRUE);
        ComPtr<IUnknown> kind;
        EXPECT_EQ(S_OK, series->get_FieldKind(i, kind.put()));
        EXPECT_EQ(i == 0, static_cast<bool>(QueryAs<IGraphDataSourceKind>(kind.get())));
    }
    EXPECT_EQ(L"series", Text(series.get(), &IGraphElement::get_RecordTagName));
    EXPECT_EQ(L"line", Text(series.get(), &IGraphElement::get_RecordTagValue));
    BString name;
    // Four fields make 3 the last valid index, so 4 is the first one refused.
    EXPECT_EQ(E_INVALIDARG, series->get_FieldName(4, name.put()));

    // A kind is one word; auxiliary elements exist once set.
    for (const wchar_t* bad : {L"", L"two words", L"a=b", L"a;b"})
        EXPECT_EQ(E_INVALIDARG, graph->AddSeries(BString(bad).get(), nullptr)) << ::testing::PrintToString(bad);
    ComPtr<IUnknown> element;
    EXPECT_EQ(S_OK, graph->get_FirstAuxiliaryElement(element.put()));
    EXPECT_FALSE(element);
    // A null argument still creates the element: the title is read back below, while the second
    // auxiliary element, which was not set, stays null.
    EXPECT_EQ(S_OK, graph->SetTitle(nullptr));
    EXPECT_EQ(S_OK, graph->AddNote(nullptr));
    EXPECT_EQ(S_OK, graph->get_FirstAuxiliaryElement(element.put()));
    EXPECT_EQ(L"title", Text(QueryAs<IGraphElement>(element.get()).get(), &IGraphElement::get_RecordTagName));
    EXPECT_EQ(S_OK, graph->get_SecondAuxiliaryElement(element.put()));
    EXPECT_FALSE(element);
    EXPECT_EQ(S_OK, graph->get_FurtherElement(0, element.put()));
    EXPECT_EQ(L"note", Text(QueryAs<IGraphElement>(element.get()).get(), &IGraphElement::get_RecordTagName));
    // With one note the only valid index is 0. An index on either side of it gives S_OK and a null
    // element, where get_FieldName gives an error.
    for (LONG outside : {-1, 1})
        EXPECT_EQ(S_OK, graph->get_FurtherElement(outside, element.put()));
    EXPECT_FALSE(element);
}

TEST(GraphObjectsTest, SeriesDataIsSetAsideGivenBackAndCleared)
{
    // Declared first and so destroyed last, which keeps the value classes in place until the graph
    // and its values are gone.
    kavo::testing::ScopedValueClasses values;
    auto graph = NewGraph();
    auto series = AddSeries(graph.get(), L"bar");
    auto x = StringValue(L"POP");
    ASSERT_EQ(S_OK, series->putref_FieldValue(1, x.get()));
    auto data = QueryAs<IGraphSeriesData>(graph.get());
    ASSERT_TRUE(data);

    Variant kept;
    ASSERT_EQ(S_OK, data->get_SeriesData(0, kept.put()));
    // The data of a series travels as a safe array of IUnknown pointers inside a variant, and this
    // shape is what put_SeriesData takes back.
    EXPECT_EQ(VT_ARRAY | VT_UNKNOWN, kept.vt());
    // An empty variant clears the series. The array in kept has its own hold on the value, so it
    // can bring it back afterwards.
    EXPECT_EQ(S_OK, data->put_SeriesData(0, Variant().get()));
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, series->get_FieldValue(1, value.put()));
    EXPECT_FALSE(value);
    EXPECT_EQ(S_OK, data->put_SeriesData(0, kept.get()));
    EXPECT_EQ(S_OK, series->get_FieldValue(1, value.put()));
    // Pointers are compared on purpose: the series gets the same value object back, not an equal
    // copy.
    EXPECT_EQ(x.get(), value.get());
    // The graph has one series, so index 1 is out of range. The next line uses a valid index but
    // an integer instead of an array.
    EXPECT_EQ(E_INVALIDARG, data->put_SeriesData(1, kept.get()));
    EXPECT_EQ(E_INVALIDARG, data->put_SeriesData(0, Variant::FromI4(1).get()));

    EXPECT_EQ(E_INVALIDARG, data->ExecuteCommand(BString(L"DROP").get()));
    // The command empties the field values but leaves the series in the graph, so the element can
    // still be asked for its field.
    EXPECT_EQ(S_OK, data->ExecuteCommand(BString(kGraphClearDataCommand).get()));
    EXPECT_EQ(S_OK, series->get_FieldValue(1, value.put()));
    EXPECT_FALSE(value);
}

TEST(GraphObjectsTest, TheStoredFormReadsBackIntoAUsedGraphWithoutValues)
{
    kavo::testing::ScopedValueClasses values;
    for (const CLSID& clsid : {CLSID_GraphObject, CLSID_SpmGraphObject}) {
        auto graph = NewGraph(clsid);
        // The name holds a letter beyond ASCII, so the stored text has to keep more than plain
        // ASCII.
        QueryAs<IGraphName>(graph.get())->put_Name(BString(L"Städte chart").get());
        AddSeries(graph.get(), L"line");
        // This is the one field value in the graph, and it is there to show that it does not reach
        // the stored form.
        AddSeries(graph.get(), L"spm@series")->putref_FieldValue(2, StringValue(L"AREA").get());
        graph->SetAxes(nullptr);
        graph->AddNote(nullptr);

        auto stream = NewStream();
        ASSERT_EQ(S_OK, SaveObject(stream.get(), graph.get()));
        stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
        ComPtr<IGraphContent> read;
        const CLSID accepted[] = {clsid};
        ASSERT_EQ(S_OK, LoadObject(stream.get(), std::span<const CLSID>(accepted), read));

        // Read again into a graph that already holds other elements.
        auto used = NewGraph(clsid);
        AddSeries(used.get(), L"bar");
        used->SetTitle(nullptr);
        // SaveObject writes the 16 bytes of the class identifier ahead of the object's own data.
        // LoadObject above needs them to choose the class, but Load on an existing graph starts
        // behind them.
        stream->Seek(LARGE_INTEGER{16}, STREAM_SEEK_SET, nullptr);
        ASSERT_EQ(S_OK, QueryAs<IPersistStream>(used.get())->Load(stream.get()));

        // The graphs read back have no field values, so the original has to drop its "AREA" before
        // it can equal them.
        QueryAs<IGraphSeriesData>(graph.get())->ExecuteCommand(BString(kGraphClearDataCommand).get());
        EXPECT_TRUE(Equal(graph.get(), read.get()));
        EXPECT_TRUE(Equal(read.get(), graph.get()));
        EXPECT_TRUE(Equal(graph.get(), used.get()));
        ComPtr<IUnknown> title;
        // This graph had a title before loading and the stored one has none. A null title shows
        // that Load replaces the old elements instead of adding to them.
        EXPECT_EQ(S_OK, used->get_FirstAuxiliaryElement(title.put()));
        EXPECT_FALSE(title);
    }
}

TEST(GraphObjectsTest, AStoredFormOfAnotherClassRoleOrCountIsRefused)
{
    // Writes by hand the start of what Load reads, then lets the body go on from the series count,
    // and rewinds. No class identifier is written, because Load is called directly on a graph.
    auto write = [](auto&& body) {
        auto stream = NewStream();
        EXPECT_EQ(S_OK, OxStreamWrite(stream.get(), SHORT{1}));
        EXPECT_EQ(S_OK, OxStreamWriteText(stream.get(), L"g"));
        body(stream.get());
        stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
        return stream;
    };
    auto title = NewGraph();
    title->SetTitle(nullptr);
    ComPtr<IUnknown> titleElement;
    // The title is taken from a graph that has one, so the second body can store a well-formed
    // element that is wrong only in its place.
    title->get_FirstAuxiliaryElement(titleElement.put());

    const std::function<void(IStream*)> bodies[] = {
        // a series of a class other than the element's
        [](IStream* s) {
            OxStreamWrite(s, LONG{1});
            OxStreamWrite(s, CLSID_ArrayObject);
        },
        // a title where a series stands
        [&](IStream* s) {
            OxStreamWrite(s, LONG{1});
            SaveObject(s, titleElement.get());
        },
        // more series than bytes left
        [](IStream* s) { OxStreamWrite(s, LONG{1000000}); },
    };
    for (const auto& body : bodies) {
        auto graph = NewGraph();
        AddSeries(graph.get(), L"kept");
        auto stream = write(body);
        EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(graph.get())->Load(stream.get()));
        LONG count = 0;
        graph->get_SeriesCount(&count);
        // The series added before the load is still counted, so a refused stream does not empty
        // the graph.
        EXPECT_EQ(1, count);
    }
}

// A folder of chart files for one test, removed afterwards.
class ChartFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test framework builds a new fixture for each test, so no test sees the chart files
        // of another.
        folder_ = kavo::testing::NewTemporaryFolder("veltraxis-charts-");
    }
    void TearDown() override
    {
        std::error_code ignored;
        // This overload reports problems through the error code instead of throwing, so a folder
        // that cannot be removed does not fail the test.
        std::filesystem::remove_all(folder_, ignored);
    }
    // Built by hand: the path's own conversions follow the locale.
    std::wstring PathOf(const wchar_t* name) const { return folder_.wstring() + L"/" + name; }
    // A chart of the class with one line series and a title, named.
    static ComPtr<IGraphContent> SampleChart(REFCLSID clsid, const wchar_t* name)
    {
        // The name, the series and the title each give Equal something to find when a load loses
        // or mixes parts.
        auto graph = NewGraph(clsid);
        AddSeries(graph.get(), L"line");
        graph->SetTitle(nullptr);
        QueryAs<IGraphName>(graph.get())->put_Name(BString(name).get());
        return graph;
    }

    std::filesystem::path folder_;
};

TEST_F(ChartFileTest, AFileOfTheGraphsOwnClassLoadsThroughBothFaces)
{
    auto written = SampleChart(CLSID_GraphObject, L"Sales");
    // The umlaut, the blanks and the ampersand have to survive the conversion of the path when the
    // file is written and when it is opened.
    const std::wstring path = PathOf(L"Ums\u00e4tze & Co.tee");
    ASSERT_EQ(S_OK, WriteChartFile(written.get(), path.c_str()));

    auto byContent = NewGraph();
    // These two series must be gone after loading, or the graph could not equal the written one
    // with its single line series.
    AddSeries(byContent.get(), L"bar");
    AddSeries(byContent.get(), L"bar");
    EXPECT_EQ(S_OK, byContent->LoadTeeFile(BString(path).get()));
    EXPECT_TRUE(Equal(byContent.get(), written.get()));

    auto byName = NewGraph();
    // The same file is read through IGraphName this time, into an empty graph, and must give the
    // same chart as LoadTeeFile.
    EXPECT_EQ(S_OK, QueryAs<IGraphName>(byName.get())->LoadFromFile(BString(path).get()));
    EXPECT_TRUE(Equal(byName.get(), written.get()));
}

TEST_F(ChartFileTest, AGraphThatCannotReadTheFileStaysAsItWas)
{
    const std::wstring other = PathOf(L"matrix.grf");
    ASSERT_EQ(S_OK, WriteChartFile(SampleChart(CLSID_SpmGraphObject, L"Matrix").get(), other.c_str()));
    const std::wstring truncated = PathOf(L"cut.tee");
    {
        const std::wstring whole = PathOf(L"whole.tee");
        ASSERT_EQ(S_OK, WriteChartFile(SampleChart(CLSID_GraphObject, L"Cut").get(), whole.c_str()));
        const auto size = std::filesystem::file_size(folder_ / "whole.tee");
        std::filesystem::copy_file(whole, folder_ / "cut.tee");
        // Losing only the last three bytes leaves the start of the file readable, so the failure
        // comes late, when much of the chart has been read. The graph must be unchanged even then.
        std::filesystem::resize_file(folder_ / "cut.tee", size - 3);
    }
    const std::wstring large = PathOf(L"large.tee");
    std::ofstream(folder_ / "large.tee").close();
    // Grows the empty file to one byte past the limit, the smallest size that is too large,
    // without writing the content out.
    std::filesystem::resize_file(folder_ / "large.tee", kMaxChartFileBytes + 1);

    struct Case {
        std::wstring path;
        HRESULT expected;
    } cases[] = {
        {other, E_FAIL},                                     // the file of the other chart class
        {truncated, E_FAIL},                                 // a file that ends early
        {large, platform::PLATFORM_E_FILE_TOO_LARGE},        // past the size a chart file may have
        {folder_.wstring(), platform::PLATFORM_E_NOT_A_FILE}, // a folder
        {PathOf(L"missing.tee"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"", E_INVALIDARG},
        {L"https://charts.example/sales.tee", E_INVALIDARG},
        {L"\\\\server\\share\\sales.tee", E_INVALIDARG},
    };
    // Each row gets a new graph, so a change made by one failed load cannot hide in the next. The
    // web address and the share path give E_INVALIDARG and not a missing file, so they are turned
    // down by their form.
    for (const Case& c : cases) {
        auto graph = SampleChart(CLSID_GraphObject, L"Kept");
        auto before = NewGraph();
        // Copies the state into a second graph. A second pointer to the same graph would only
        // compare it with itself after the load.
        QueryAs<IClone>(before.get())->Assign(QueryAs<IClone>(graph.get()).get());
        EXPECT_EQ(c.expected, QueryAs<IGraphName>(graph.get())->LoadFromFile(BString(c.path).get()))
            << std::string(c.path.begin(), c.path.end());
        EXPECT_TRUE(Equal(graph.get(), before.get()));
    }
    // The other class reads its own file.
    auto matrix = NewGraph(CLSID_SpmGraphObject);
    EXPECT_EQ(S_OK, QueryAs<IGraphName>(matrix.get())->LoadFromFile(BString(other).get()));
}

} // namespace
