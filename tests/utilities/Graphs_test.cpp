// The utilities object's graphs: charts of chart files and names, the
// graph values and data tables made of them, their stored forms, the
// thread's graph tables ahead of the host's graphs, and names for new graph
// outputs.
#include "charting/GraphObjects.h"
#include "com/bstr.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "host/AppHost.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "oxbase/VariantBytes.h"
#include "support/ScopedClassList.h"
#include "support/TemporaryFolders.h"
#include "support/UtilitiesObjectFixture.h"
#include "support/ValueClasses.h"
#include "tables/GPGraph.h"
#include "tables/GPGraphDataTable.h"
#include "toolrunner/IGPDataTable.h"
#include "values/GPString.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPGraph.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kavo::testing {
namespace {

// Registered for the length of each test through the fixture's graphClasses_.
const ListedClass kGraphClasses[] = {
    Listed<GPGraph>(),
    Listed<GPGraphType>(false),
    Listed<GPGraphDataTable>(false),
    Listed<GPGraphDataTableType>(false),
};

// The host UI object with the host application's graphs.
class HostGraphs final : public Unknown, public IGPUtilitiesUIDefaults, public IHostGraphList {
    // The defaults base implements the rest of the UI interface, so only the two graph methods are
    // written here.
    KAVO_INTERFACES(HostGraphs, IGPUtilitiesUI, IHostGraphList)

public:
    explicit HostGraphs(std::vector<ComPtr<IUnknown>> graphs) : Unknown(nullptr), graphs_(std::move(graphs)) {}
    HRESULT get_GraphCount(LONG* count) override
    {
        *count = static_cast<LONG>(graphs_.size());
        return S_OK;
    }
    HRESULT get_Graph(LONG index, IUnknown** graph) override
    {
        *graph = nullptr;
        // An index out of range gives S_OK with a null graph, not a failure. The test for a
        // negative index comes first, because the cast would turn it into a huge number.
        if (index < 0 || static_cast<std::size_t>(index) >= graphs_.size())
            return S_OK;
        return graphs_[static_cast<std::size_t>(index)].copy_to(graph);
    }

private:
    // Private, so an instance can live only on the heap and goes away with its last reference.
    // That is why tests make it with new and hand it to a ComPtr with attach.
    ~HostGraphs() override = default;
    std::vector<ComPtr<IUnknown>> graphs_;
};

// A container whose name test knows a set of taken names.
class Container final : public Unknown, public IGPOutputNameTest {
    KAVO_INTERFACES(Container, IGPOutputNameTest)

public:
    explicit Container(std::vector<std::wstring> taken) : Unknown(nullptr), taken_(std::move(taken)) {}
    // S_OK means that the name is taken and S_FALSE that it is free. The comparison is exact,
    // letter case included.
    HRESULT TestName(BSTR name, LONG) override
    {
        tested.emplace_back(BstrView(name));
        for (const auto& t : taken_)
            if (t == BstrView(name))
                return S_OK;
        return S_FALSE;
    }
    std::vector<std::wstring> tested;

private:
    ~Container() override = default;
    std::vector<std::wstring> taken_;
};

std::wstring NameOf(IUnknown* chart)
{
    BString name;
    EXPECT_EQ(S_OK, QueryAs<IGraphName>(chart)->get_Name(name.put()));
    return name.str();
}

// The overload is chosen by the pointer's static type: a graph value answers with its name string,
// while a chart held as IUnknown answers through IGraphName.
std::wstring NameOf(IGPGraph* graph)
{
    BString name;
    EXPECT_EQ(S_OK, graph->get_NameString(name.put()));
    return name.str();
}

ComPtr<IGPValue> Text(const wchar_t* text)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPString, value));
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
    return value;
}

// Asks only a whether it equals b. A caller who needs equality both ways has to call it twice with
// the arguments swapped.
bool Equal(IUnknown* a, IUnknown* b)
{
    VARIANT_BOOL equal = VARIANT_FALSE;
    EXPECT_EQ(S_OK, QueryAs<IClone>(a)->IsEqual(QueryAs<IClone>(b).get(), &equal));
    return equal == VARIANT_TRUE;
}

class GraphsTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        folder_ = NewTemporaryFolder("veltraxis-graph-utilities-");
    }
    void TearDown() override
    {
        // The error code overload keeps a failed removal from throwing out of TearDown, so a
        // leftover folder does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A chart of the class named name: a line series whose y field holds a
    // text, a series without values, and a title.
    static ComPtr<IUnknown> Chart(const wchar_t* name, REFCLSID clsid = CLSID_GraphObject)
    {
        ComPtr<IGraphContent> graph;
        EXPECT_EQ(S_OK, OxCreateInstance(clsid, graph));
        ComPtr<IUnknown> series;
        EXPECT_EQ(S_OK, graph->AddSeries(BString(L"line").get(), series.put()));
        // Field 2 comes back as column 2 of the series' record in a data table made from this
        // chart.
        EXPECT_EQ(S_OK, QueryAs<IGraphElement>(series.get())->putref_FieldValue(2, Text(L"lanes").get()));
        // The second series stays without values on purpose: tests use it to see what an empty
        // cell gives. Its pointer is not needed, hence the null.
        EXPECT_EQ(S_OK, graph->AddSeries(BString(L"bar").get(), nullptr));
        EXPECT_EQ(S_OK, graph->SetTitle(nullptr));
        EXPECT_EQ(S_OK, QueryAs<IGraphName>(graph.get())->put_Name(BString(name).get()));
        return QueryAs<IUnknown>(graph.get());
    }
    // Writes the chart as a file of the folder; the file's path.
    std::wstring ChartFile(const wchar_t* file, IUnknown* chart) const
    {
        // The name inside the chart and the file's path differ on purpose, so that tests can see
        // which of the two a loaded chart carries.
        const std::wstring path = folder_.wstring() + L"/" + file;
        EXPECT_EQ(S_OK, WriteChartFile(chart, path.c_str()));
        return path;
    }
    // The element is made from the path as text, and no file has to be there. Tests use this to
    // ask for files that were never written.
    static ComPtr<IDataElement> FileElement(const std::wstring& path)
    {
        ComPtr<IGPDataType> type;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_DETextFileType, type));
        ComPtr<IGPValue> value;
        EXPECT_EQ(S_OK, type->CreateValue(BString(path).get(), value.put()));
        return QueryAs<IDataElement>(value.get());
    }
    // The charts and their values stand in two arrays where the same index makes a pair, so every
    // change must keep the lengths equal. The count is checked against both whenever a test asks
    // for it.
    static LONG TableCount(GPUtilities* object)
    {
        LONG count = -1;
        EXPECT_EQ(S_OK, object->State().arrays[UtilitiesState::kGraphObjectArray]->get_Count(&count));
        LONG values = -1;
        EXPECT_EQ(S_OK, object->State().arrays[UtilitiesState::kGraphValueArray]->get_Count(&values));
        EXPECT_EQ(count, values);
        return count;
    }

    // Registered before a test creates objects. Members are destroyed after the test body's
    // locals, so a test's objects are released while their classes are still known.
    ScopedValueClasses values_;
    ScopedClassList graphClasses_{kGraphClasses};
    std::filesystem::path folder_;
};

TEST_F(GraphsTest, GraphFilesLoadByTheirKindInAnyCase)
{
    auto object = Object();
    // The upper-case ending has to be recognised like ".tee".
    const std::wstring tee = ChartFile(L"Sales Q1.TEE", Chart(L"inner").get());
    // A ".grf" file of the second class: the first class refuses it.
    const std::wstring grf = ChartFile(L"matrix.grf", Chart(L"inner", CLSID_SpmGraphObject).get());

    ComPtr<IUnknown> chart;
    ASSERT_EQ(S_OK, object->LoadGraphOfDataElement(FileElement(tee).get(), chart.put()));
    ASSERT_TRUE(chart);
    // The chart was saved as "inner", yet after loading it carries the path of its file.
    EXPECT_EQ(tee, NameOf(chart.get()));

    chart.reset();
    ASSERT_EQ(S_OK, object->LoadGraphOfDataElement(FileElement(grf).get(), chart.put()));
    ComPtr<IPersist> persist = QueryAs<IPersist>(chart.get());
    CLSID clsid{};
    ASSERT_EQ(S_OK, persist->GetClassID(&clsid));
    // The class id shows that loading went on to the second class after the first had refused the
    // file.
    EXPECT_EQ(CLSID_SpmGraphObject, clsid);

    // Neither kind: no chart, and S_OK; a missing ".tee" file: its failure.
    chart.reset();
    EXPECT_EQ(S_OK, object->LoadGraphOfDataElement(FileElement(folder_.wstring() + L"/notes.txt").get(), chart.put()));
    EXPECT_FALSE(chart);
    // The ending alone picks the loader. With ".tee" a missing file is a failure, while ".txt"
    // above is no graph at all and is passed over with S_OK.
    EXPECT_TRUE(FAILED(object->LoadGraphOfDataElement(FileElement(folder_.wstring() + L"/gone.tee").get(), chart.put())));
    EXPECT_EQ(E_FAIL, object->LoadGraphOfDataElement(nullptr, chart.put()));
    // Both arguments are null, and the answer is E_POINTER: the output pointer is checked before
    // the element, which by itself would give E_FAIL.
    EXPECT_EQ(E_POINTER, object->LoadGraphOfDataElement(nullptr, nullptr));
}

TEST_F(GraphsTest, AGraphFileBecomesAValueWithItsElementTableAndStoredChart)
{
    auto object = Object();
    const std::wstring tee = ChartFile(L"roads & lanes.tee", Chart(L"inner").get());
    ComPtr<IGPGraph> graph;
    ASSERT_EQ(S_OK, object->CreateGraphFromFile(BString(tee).get(), graph.put()));
    ASSERT_TRUE(graph);
    EXPECT_EQ(tee, NameOf(graph.get()));
    ComPtr<IDataElement> element;
    ASSERT_EQ(S_OK, graph->get_DataElement(element.put()));
    ASSERT_TRUE(element);
    BString elementText;
    QueryAs<IGPValue>(element.get())->GetAsText(elementText.put());
    EXPECT_EQ(tee, elementText.str());

    // One record per element up to the first one the chart lacks: the two
    // series and the title (a chart file holds no field values).
    ComPtr<IGPGraphDataTable> table;
    ASSERT_EQ(S_OK, graph->get_DataTable(table.put()));
    auto cells = QueryAs<IGPDataTable>(table.get());
    LONG records = 0;
    EXPECT_EQ(S_OK, cells->get_RecordCount(&records));
    EXPECT_EQ(3, records);

    // The stored chart is the file's.
    Variant stored;
    // The table's metadata is the stored form of the chart, in the shape that LoadGraph reads.
    ASSERT_EQ(S_OK, cells->get_Metadata(stored.put()));
    ComPtr<IUnknown> loaded;
    ASSERT_EQ(S_OK, object->LoadGraph(stored.get(), loaded.put()));
    LONG seriesCount = 0;
    EXPECT_EQ(S_OK, QueryAs<IGraphContent>(loaded.get())->get_SeriesCount(&seriesCount));
    EXPECT_EQ(2, seriesCount);

    // Neither a graph nor a graph file: E_FAIL.
    graph.reset();
    // Stricter than loading from a data element, where a text that names no graph file gives S_OK
    // and no chart: here the caller asked for a graph and gets E_FAIL.
    EXPECT_EQ(E_FAIL, object->CreateGraphFromFile(BString(L"nowhere").get(), graph.put()));
    EXPECT_FALSE(graph);
    EXPECT_EQ(E_POINTER, object->CreateGraphFromFile(BString(tee).get(), nullptr));
}

TEST_F(GraphsTest, SavingAGraphLeavesItsSeriesAndLoadingTakesOnlyCharts)
{
    auto object = Object();
    auto chart = Chart(L"Sales");
    Variant stored;
    ASSERT_EQ(S_OK, object->SaveGraph(chart.get(), stored.put()));
    // The given chart keeps its values.
    ComPtr<IUnknown> series;
    QueryAs<IGraphContent>(chart.get())->get_Series(0, series.put());
    ComPtr<IGPValue> value;
    // Field 2 is the text that Chart put there. It must still be on the caller's chart, because
    // saving is not allowed to change the object it was given.
    EXPECT_EQ(S_OK, QueryAs<IGraphElement>(series.get())->get_FieldValue(2, value.put()));
    EXPECT_TRUE(value);

    ComPtr<IUnknown> loaded;
    ASSERT_EQ(S_OK, object->LoadGraph(stored.get(), loaded.put()));
    EXPECT_EQ(L"Sales", NameOf(loaded.get()));
    // Something that is not a chart, or null, is no failure but S_FALSE, so a caller who tests
    // only with FAILED would take it for a saved chart.
    EXPECT_EQ(S_FALSE, object->SaveGraph(Text(L"no chart").get(), stored.put()));
    EXPECT_EQ(S_FALSE, object->SaveGraph(nullptr, stored.put()));

    // A stored form of another class is refused and nothing is made.
    ComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateMemoryStream(stream.put()));
    // Stores a string value as a well-formed object stream, so the refusal below comes from the
    // class of the object and not from damaged bytes.
    ASSERT_EQ(S_OK, SaveObject(stream.get(), Text(L"foreign").get()));
    Variant foreign;
    ASSERT_EQ(S_OK, OxVariantFromStream(stream.get(), foreign.put()));
    loaded.reset();
    EXPECT_TRUE(FAILED(object->LoadGraph(foreign.get(), loaded.put())));
    EXPECT_FALSE(loaded);
    // A string variant holds no byte array, and that is told apart from bytes of the wrong class
    // by E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, object->LoadGraph(Variant::FromString(L"bytes").get(), loaded.put()));
}

TEST_F(GraphsTest, GraphDataIsCopiedAndWrittenFromValuesAndElements)
{
    auto object = Object();
    ComPtr<IGPGraph> graph;
    ASSERT_EQ(S_OK, object->CreateGraphValue(Chart(L"Sales").get(), graph.put()));
    ComPtr<IGPGraphDataTable> own;
    ASSERT_EQ(S_OK, graph->get_DataTable(own.put()));
    // The series' values are the table's cells; a series without values
    // adds none.
    auto cells = QueryAs<IGPDataTable>(own.get());
    ComPtr<IGPValue> y;
    ASSERT_EQ(S_OK, cells->GetValue(0, 2, y.put()));
    ASSERT_TRUE(y);
    BString yText;
    y->GetAsText(yText.put());
    EXPECT_EQ(L"lanes", yText.str());
    ComPtr<IGPValue> empty;
    // An empty cell is S_OK with a null value, so callers must test the pointer and not only the
    // status. Record 1 is the series that was given no values.
    EXPECT_EQ(S_OK, cells->GetValue(1, 0, empty.put()));
    EXPECT_FALSE(empty);

    ComPtr<IGPGraphDataTable> copy;
    ASSERT_EQ(S_OK, object->CopyGraphData(graph.get(), copy.put()));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(IsSameObject(copy.get(), own.get()));
    // Equality is asked from each side, since each call uses only its first argument's comparison.
    EXPECT_TRUE(Equal(copy.get(), own.get()));
    EXPECT_TRUE(Equal(own.get(), copy.get()));

    // A chart file's element: a table made from its chart.
    const std::wstring tee = ChartFile(L"sales.tee", Chart(L"inner").get());
    copy.reset();
    ASSERT_EQ(S_OK, object->CopyGraphData(FileElement(tee).get(), copy.put()));
    EXPECT_TRUE(copy);

    Variant written;
    ASSERT_EQ(S_OK, object->WriteGraphData(graph.get(), written.put()));
    Variant metadata;
    QueryAs<IGPDataTable>(own.get())->get_Metadata(metadata.put());
    std::vector<BYTE> a;
    std::vector<BYTE> b;
    // Both variants are unpacked to plain bytes and compared, which shows that the data written
    // for a graph value is exactly its table's metadata.
    EXPECT_TRUE(OxVariantBytes(written.get(), a));
    EXPECT_TRUE(OxVariantBytes(metadata.get(), b));
    EXPECT_EQ(a, b);
    ASSERT_EQ(S_OK, object->WriteGraphData(FileElement(tee).get(), written.put()));
    EXPECT_EQ(VT_ARRAY | VT_UI1, written.get().vt);

    // A value without a table, nothing, and anything else.
    ComPtr<IGPGraph> bare;
    // A new graph value has no data table yet. Copying from it fails with E_FAIL, unlike the null
    // source and the foreign value below, which give S_OK and no copy.
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPGraph, bare));
    EXPECT_EQ(E_FAIL, object->CopyGraphData(bare.get(), copy.put()));
    // A null source ends the call before the output pointer is looked at, so even two nulls give
    // S_OK.
    EXPECT_EQ(S_OK, object->CopyGraphData(nullptr, nullptr));
    copy.reset();
    EXPECT_EQ(S_OK, object->CopyGraphData(Text(L"x").get(), copy.put()));
    EXPECT_FALSE(copy);
    EXPECT_EQ(S_OK, object->WriteGraphData(Text(L"x").get(), written.put()));
    // The variant held bytes from the call before; for a value without graph data it is reset to
    // empty and not left as it was.
    EXPECT_EQ(VT_EMPTY, written.get().vt);
}

TEST_F(GraphsTest, TablesAreSearchedByTrimmedNamesBeforeTheHostsGraphs)
{
    auto hostChart = Chart(L"reports\\q1");
    auto hostOnly = Chart(L"Host Only");
    // The class has to be registered before the utilities object looks for the host. The lambda
    // captures the two charts by reference; they are declared earlier and so outlive the
    // registration.
    ScopedClass hostUI(CLSID_HostUI, ScopedClass::Making([&] {
                           return ComPtr<HostGraphs>::attach(new HostGraphs({hostChart, hostOnly}));
                       }));
    auto object = Object();
    ComPtr<IUnknown> found;
    ComPtr<IGPGraph> value;
    // Blanks and tabs around the name are dropped, the slash matches a backslash and letter case
    // is ignored, so this text finds "reports\q1".
    ASSERT_EQ(S_OK, object->FindGraph(BString(L"  REPORTS/q1 \t").get(), found.put(), value.put()));
    EXPECT_TRUE(IsSameObject(found.get(), hostChart.get()));
    ASSERT_TRUE(value);
    // The value made for a host graph takes the graph's own spelling, not the one used for the
    // search.
    EXPECT_EQ(L"reports\\q1", NameOf(value.get()));

    // A tool's graph of the same name hides the host's.
    auto own = Chart(L"Reports\\Q1");
    ASSERT_EQ(S_OK, object->AddGraphTables(own.get()));
    found.reset();
    ASSERT_EQ(S_OK, object->FindGraph(BString(L"reports/q1").get(), found.put(), nullptr));
    EXPECT_TRUE(IsSameObject(found.get(), own.get()));
    // A pair found by its value's name, with no chart.
    ComPtr<IGPGraph> named;
    ASSERT_EQ(S_OK, object->CreateGraphValue(Chart(L"ByValue").get(), named.put()));
    ASSERT_EQ(S_OK, object->AddGraphTablesEx(nullptr, named.get()));
    found.reset();
    value.reset();
    // S_OK says that a pair was found, not that it has a chart. This pair was added with a value
    // only, so the chart pointer stays null.
    EXPECT_EQ(S_OK, object->FindGraph(BString(L"byvalue").get(), found.put(), value.put()));
    EXPECT_FALSE(found);
    EXPECT_TRUE(IsSameObject(value.get(), named.get()));

    EXPECT_EQ(S_FALSE, object->FindGraph(BString(L"none").get(), found.put(), nullptr));
    EXPECT_EQ(S_FALSE, object->FindGraph(nullptr, found.put(), nullptr));
    EXPECT_EQ(E_POINTER, object->FindGraph(BString(L"x").get(), nullptr, nullptr));

    // The tables' values, then the host's graphs not in the tables; the
    // host's alone on request.
    auto names = [&](VARIANT_BOOL hostOnlyFlag) {
        ComPtr<IEnumGPValue> values;
        EXPECT_EQ(S_OK, object->EnumGraphValues(hostOnlyFlag, values.put()));
        std::vector<std::wstring> list;
        ComPtr<IGPValue> next;
        // The enumeration itself can be null when there is nothing to list, so the pointer is
        // tested before each step.
        while (values && values->Next(next.put()) == S_OK)
            list.push_back(NameOf(QueryAs<IGPGraph>(next.get()).get()));
        return list;
    };
    // The host's "reports\q1" is listed beside the tool's "Reports\Q1", although a search treats
    // the two names as one. A tool's graph hides the host's only when searching.
    EXPECT_EQ((std::vector<std::wstring>{L"Reports\\Q1", L"ByValue", L"reports\\q1", L"Host Only"}),
              names(VARIANT_FALSE));
    EXPECT_EQ((std::vector<std::wstring>{L"reports\\q1", L"Host Only"}), names(VARIANT_TRUE));
}

TEST_F(GraphsTest, PairsAreRemovedByNameAndByChart)
{
    // No host object can be made here, so everything the test sees comes from the tables.
    ScopedClass hostUI(CLSID_HostUI, ScopedClass::Refusing());
    auto object = Object();
    // Nothing collected: no enumeration, and S_OK.
    ComPtr<IEnumGPValue> values;
    EXPECT_EQ(S_OK, object->EnumGraphValues(VARIANT_FALSE, values.put()));
    EXPECT_FALSE(values);

    auto a = Chart(L"A");
    auto b = Chart(L"B");
    ASSERT_EQ(S_OK, object->AddGraphTables(a.get()));
    ComPtr<IGPGraph> onlyValue;
    ASSERT_EQ(S_OK, object->CreateGraphValue(b.get(), onlyValue.put()));
    ASSERT_EQ(S_OK, object->AddGraphTablesEx(nullptr, onlyValue.get()));
    ASSERT_EQ(S_OK, object->AddGraphTables(b.get()));
    ASSERT_EQ(S_OK, object->AddGraphTables(a.get()));
    ASSERT_EQ(S_OK, object->AddGraphTablesEx(nullptr, nullptr)); // adds nothing
    // Four pairs: A, the value B without a chart, B with its chart, and A again. Adding the same
    // chart twice makes two pairs, and the call with two nulls makes none.
    EXPECT_EQ(4, TableCount(object.get()));

    // Every pair of the chart goes.
    EXPECT_EQ(S_OK, object->RemoveGraph(a.get()));
    EXPECT_EQ(2, TableCount(object.get()));
    // A null chart removes the pairs that hold none.
    EXPECT_EQ(S_OK, object->RemoveGraph(nullptr));
    EXPECT_EQ(1, TableCount(object.get()));
    EXPECT_EQ(S_OK, object->RemoveGraphByName(BString(L"none").get()));
    // Finds "B" in spite of the letter case. The line before shows that a name nobody has is not
    // an error.
    EXPECT_EQ(S_OK, object->RemoveGraphByName(BString(L"b").get()));
    EXPECT_EQ(0, TableCount(object.get()));

    // A reset empties the tables.
    ASSERT_EQ(S_OK, object->AddGraphTables(a.get()));
    EXPECT_EQ(S_OK, object->ClearMemoryWorkspaces(1));
    EXPECT_EQ(0, TableCount(object.get()));
}

TEST_F(GraphsTest, OutputNamesComeFromTheValueAndSkipTakenNames)
{
    ScopedClass hostUI(CLSID_HostUI, ScopedClass::Refusing());
    auto object = Object();
    struct Case {
        const wchar_t* valueText;
        const wchar_t* suffix;
        LONG maxLength;
        std::vector<std::wstring> taken;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\out\\My Table.dbf", L"Chart", 0, {}, L"My_Table_Chart"},
        {L"C:\\out\\.hidden", L"Chart", 0, {}, L"GRAPH_Chart"},
        {L"C:\\out\\a.b.c.shp", L"Chart", 0, {}, L"a_Chart"},
        {nullptr, L"Chart", 0, {}, L"Chart"},
        {L"C:\\out\\My Table.dbf", L"Chart", 0, {L"My_Table_Chart", L"My_Table_Chart1"}, L"My_Table_Chart2"},
        // Cut to 28 before numbers are added.
        {L"C:\\out\\A Rather Long Table Name.dbf", L"Chart", 0, {L"A_Rather_Long_Table_Name_Cha"},
         L"A_Rather_Long_Table_Name_Cha1"},
        {L"C:\\out\\roads.shp", L"Chart", 5, {}, L"roads"},
    };
    // "A_Rather_Long_Table_Name_Chart" has 30 characters and is cut to 28, ending in "Cha". The
    // number is put after the cut, so the result is 29 long and passes the limit by one. With a
    // limit of 5, "roads_Chart" becomes "roads".
    for (const Case& c : cases) {
        auto held = ComPtr<Container>::attach(new Container(c.taken));
        BString name;
        ComPtr<IGPGraph> graph;
        ComPtr<IGPValue> value = c.valueText ? Text(c.valueText) : nullptr;
        ASSERT_EQ(S_OK, object->MakeGraphOutputName(static_cast<IGPOutputNameTest*>(held.get()), BString(c.suffix).get(), c.maxLength, value.get(),
                                                    nullptr, name.put(), graph.put()));
        EXPECT_EQ(c.expected, name.str());
        ASSERT_TRUE(graph);
        // The graph value returned carries the same final name, number included.
        EXPECT_EQ(c.expected, NameOf(graph.get()));
    }

    // The output's own name is kept; a graph of the tables is skipped.
    auto held = ComPtr<Container>::attach(new Container({L"roads_Chart"}));
    BString name;
    // The container reports "roads_Chart" as taken, but the output already has that name in other
    // letter case, so it is kept and no number is added.
    ASSERT_EQ(S_OK, object->MakeGraphOutputName(static_cast<IGPOutputNameTest*>(held.get()), BString(L"Chart").get(), 0, Text(L"roads.shp").get(),
                                                Text(L"ROADS_CHART").get(), name.put(), nullptr));
    EXPECT_EQ(L"roads_Chart", name.str());
    ASSERT_EQ(S_OK, object->AddGraphTables(Chart(L"Chart").get()));
    held = ComPtr<Container>::attach(new Container({}));
    // The container is empty, so only the pair in the graph tables makes "Chart" taken; a
    // candidate must be free in both places.
    ASSERT_EQ(S_OK, object->MakeGraphOutputName(static_cast<IGPOutputNameTest*>(held.get()), BString(L"Chart").get(), 0, nullptr, nullptr, name.put(),
                                                nullptr));
    EXPECT_EQ(L"Chart1", name.str());

    // Without a name test no candidate is free: E_FAIL after 99998 numbers.
    EXPECT_EQ(E_FAIL, object->MakeGraphOutputName(nullptr, BString(L"x").get(), 0, nullptr, nullptr, name.put(),
                                                  nullptr));
    EXPECT_EQ(E_POINTER, object->MakeGraphOutputName(static_cast<IGPOutputNameTest*>(held.get()), BString(L"x").get(), 0, nullptr, nullptr, nullptr,
                                                     nullptr));
}

} // namespace
} // namespace kavo::testing
