// Graph values: the text through the graph service, emptiness by the name,
// comparisons of names, tables and elements both ways, the stream form per
// document version, the XML form with and without table and element read
// into used values, and the type's checks.
#include "tables/GraphFixture.h"

#include "com/PlatformObject.h"
#include "elemfound/DataElement.h"
#include "elemfound/IGPMessage.h"
#include "elemfound/TableElement.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "support/ValueProbes.h"
#include "tables/GPGraph.h"
#include "toolrunner/GPDomain.h"
#include "toolrunner/GPMessage.h"
#include "values/GPString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavo;
using namespace kavo::testing;

// Builders for the graphs, tables and elements that the tests compare. The helpers return values,
// so they check with EXPECT and not ASSERT, which needs a void function. A failed step is recorded
// and the test runs on with whatever pointer it got.
class GraphValueTest : public GraphTest {
protected:
    static ComPtr<IGPGraph> NewGraph(const wchar_t* name = L"")
    {
        ComPtr<IGPGraph> graph;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPGraph, graph));
        // An empty name skips the put, so the default argument gives a graph exactly as created,
        // with its name never set. The name is dereferenced here, so it must not be null.
        if (*name) {
            EXPECT_EQ(S_OK, graph->put_NameString(BString(name).get()));
        }
        return graph;
    }
    // Reads a series text over the fixture's CSV file, with the name field on x and the given
    // field on y. The comparison test relies on two calls with one field giving equal tables, and
    // on different fields giving unequal ones.
    ComPtr<IGPGraphDataTable> TableOf(const std::wstring& yField)
    {
        auto table = NewTable();
        EXPECT_EQ(S_OK, Read(table.get(), L"series=line data=" + CsvPath() + L" x=name y=" + yField));
        return QueryAs<IGPGraphDataTable>(table.get());
    }
    static ComPtr<IDataElement> ElementOf(const std::wstring& path)
    {
        ComPtr<IDataElement> element;
        EXPECT_EQ(S_OK, CreateTableElement(path.c_str(), element.put()));
        return element;
    }
};

// A domain that refuses every value with its code.
class RefusingDomain final : public platform::PlatformObject<IGPDomain> {
public:
    // Ignores the value and makes a message with error code 4242, which the type test looks for to
    // see that the domain's own message reaches the caller. S_FALSE means refused; a failure
    // HRESULT comes back only if the message itself cannot be made.
    HRESULT CheckValue(IGPValue*, IGPMessage** message) override
    {
        ComPtr<IGPMessageCode> made;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPMessageObject, made));
        made->SetCode(GPMessageTypeError, 4242);
        RETURN_IF_FAILED(QueryTo<IGPMessage>(made, message));
        return S_FALSE;
    }
};

TEST_F(GraphValueTest, ATextTheServiceMakesNothingOfBecomesTheName)
{
    auto graph = NewGraph(L"old");
    auto element = ElementOf(CsvPath());
    // The temporary ComPtr drops its reference at the end of the statement, so the graph has to
    // hold one of its own.
    ASSERT_EQ(S_OK, graph->putref_DataTable(TableOf(L"lanes").get()));
    ASSERT_EQ(S_OK, graph->putref_DataElement(element.get()));
    auto value = QueryAs<IGPValue>(graph.get());
    ComPtr<IGPMessage> message;
    // S_FALSE without a message marks a text that was taken as the name. When the service makes a
    // graph, the same call gives S_OK, as further down.
    EXPECT_EQ(S_FALSE, value->SetAsText(BString(L"Population chart").get(), message.put()));
    EXPECT_FALSE(message);
    EXPECT_EQ(L"Population chart", TextOf(value.get()));
    ComPtr<IGPGraphDataTable> table;
    EXPECT_EQ(S_OK, graph->get_DataTable(table.put()));
    // The table set above is gone, because taking a text empties the value first. A table
    // therefore does not outlive a change of name made through SetAsText.
    EXPECT_FALSE(table);
    // Emptying keeps the data element.
    ComPtr<IDataElement> kept;
    EXPECT_EQ(S_OK, graph->get_DataElement(kept.put()));
    EXPECT_EQ(element.get(), kept.get());
    // The message pointer is required even for a text that would produce no message.
    EXPECT_EQ(E_POINTER, value->SetAsText(BString(L"x").get(), nullptr));

    // A graph value the service makes is taken, its table shared.
    auto made = NewGraph(L"from file");
    auto madeTable = TableOf(L"name");
    made->putref_DataTable(madeTable.get());
    ProjectHooks hooks;
    // The hook ignores the path and hands out the prepared graph with a reference for the caller.
    // It captures by reference, so it must not be called once this test body has ended.
    hooks.createGraphFromFile = [&](BSTR, IUnknown** out) {
        return QueryTo<IGPGraph>(made, reinterpret_cast<IGPGraph**>(out));
    };
    ScopedUtilitiesDoubles::SetProjectHooks(hooks);
    EXPECT_EQ(S_OK, value->SetAsText(BString(L"chart.grf").get(), message.put()));
    EXPECT_FALSE(message);
    // The name comes from the graph the service made, not from the text "chart.grf" that was
    // passed in.
    EXPECT_EQ(L"from file", TextOf(value.get()));
    EXPECT_EQ(S_OK, graph->get_DataTable(table.put()));
    // Comparing pointers rather than contents shows that the table is shared and not copied.
    EXPECT_EQ(madeTable.get(), table.get());
}

// Walks one graph through four states: as created, with a table but no name, named, and emptied.
// The second state still counts as empty, so a caller must not take emptiness to mean that no
// table is set.
TEST_F(GraphValueTest, EmptinessIsTheNameAlone)
{
    auto graph = NewGraph();
    EXPECT_TRUE(IsEmptyValue(graph.get()));
    graph->putref_DataTable(TableOf(L"lanes").get());
    EXPECT_TRUE(IsEmptyValue(graph.get()));
    graph->put_NameString(BString(L"g").get());
    EXPECT_FALSE(IsEmptyValue(graph.get()));
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(graph.get())->Empty());
    EXPECT_TRUE(IsEmptyValue(graph.get()));
}

TEST_F(GraphValueTest, NamesCompareWithoutCaseTablesAndElementsByTheirOwnEquality)
{
    auto tableA = TableOf(L"lanes");
    auto tableA2 = TableOf(L"lanes");
    auto tableB = TableOf(L"name");
    auto csv = ElementOf(CsvPath());
    auto csv2 = ElementOf(CsvPath());
    auto gpkg = ElementOf(GeoPackagePath());
    // Index 0 and index 1 of each array are the two sides of a comparison, and {} leaves both
    // pointers null. The last row pairs equal tables with different elements, so a match on the
    // tables must not end the comparison early. The pointers are raw, so the ComPtrs above have to
    // outlive the loop.
    const struct {
        const char* what;
        const wchar_t* names[2];
        IGPGraphDataTable* tables[2];
        IDataElement* elements[2];
        bool equal;
    } cases[] = {
        {"names differing in case", {L"Chart", L"CHART"}, {}, {}, true},
        {"other names", {L"Chart", L"Chart 2"}, {}, {}, false},
        {"a table against none", {L"c", L"c"}, {tableA.get(), nullptr}, {}, false},
        {"equal tables", {L"c", L"c"}, {tableA.get(), tableA2.get()}, {}, true},
        {"other tables", {L"c", L"c"}, {tableA.get(), tableB.get()}, {}, false},
        {"equal elements", {L"c", L"c"}, {}, {csv.get(), csv2.get()}, true},
        {"an element against none", {L"c", L"c"}, {}, {csv.get(), nullptr}, false},
        {"other elements", {L"c", L"c"}, {tableA.get(), tableA2.get()}, {csv.get(), gpkg.get()}, false},
    };
    // Each pair is compared in both orders. An equality that looked only at what its own side
    // holds could pass "a table against none" one way round and fail it the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IGPGraph> graphs[2];
        for (int i = 0; i < 2; ++i) {
            graphs[i] = NewGraph(c.names[i]);
            graphs[i]->putref_DataTable(c.tables[i]);
            graphs[i]->putref_DataElement(c.elements[i]);
        }
        EXPECT_EQ(c.equal, Equal(graphs[0].get(), graphs[1].get()));
        EXPECT_EQ(c.equal, Equal(graphs[1].get(), graphs[0].get()));
    }
    // Copies share the table and the element.
    auto graph = NewGraph(L"c");
    graph->putref_DataTable(tableA.get());
    graph->putref_DataElement(csv.get());
    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(graph.get())->Clone(copy.put()));
    ComPtr<IGPGraphDataTable> table;
    QueryAs<IGPGraph>(copy.get())->get_DataTable(table.put());
    // The clone is shallow: it holds the same table object, so a change made to that table through
    // one graph shows in the other.
    EXPECT_EQ(tableA.get(), table.get());
    EXPECT_TRUE(Equal(copy.get(), graph.get()));
    // Assigning from another class is an argument error, while comparing with another class is
    // simply unequal.
    EXPECT_EQ(E_INVALIDARG, QueryAs<IClone>(graph.get())->Assign(QueryAs<IClone>(tableA.get()).get()));
    EXPECT_FALSE(Equal(graph.get(), tableA.get()));
}

TEST_F(GraphValueTest, TheStreamFormFollowsTheDocumentVersion)
{
    auto graph = NewGraph(L"Population");
    graph->putref_DataTable(TableOf(L"lanes").get());
    graph->putref_DataElement(ElementOf(GeoPackagePath()).get());
    // Desktop4 is the first version in the table for which the graph is written. For the two
    // before it SaveFor still returns S_OK but leaves no bytes, so a caller cannot tell from the
    // result that the value was left out.
    const struct {
        kavoTerrixVersion document;
        bool written;
    } cases[] = {
        {kavoTerrixVersionDesktop0, false}, {kavoTerrixVersionDesktop3, false}, {kavoTerrixVersionDesktop4, true},
        {kavoTerrixVersionDesktop20, true}, {kavoTerrixVersionVyn100, true},    {kavoTerrixVersionCurrent, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        teststreams::Bytes bytes;
        EXPECT_EQ(S_OK, SaveFor(c.document, graph.get(), bytes));
        // This has to be an ASSERT, because the lines below index into the bytes.
        ASSERT_EQ(c.written, !bytes.empty());
        if (!c.written)
            continue;
        // The stream opens with a two-byte version, low byte first: 01 00 gives 1 | (0 << 8) = 1.
        EXPECT_EQ(1, bytes[0] | (bytes[1] << 8));
        // Read into a used value; version 0 reads alike, 2 is refused.
        auto used = NewGraph(L"used");
        // The target starts with another name and another table, so anything left over from before
        // the load would make the comparison fail.
        used->putref_DataTable(TableOf(L"name").get());
        EXPECT_EQ(S_OK, LoadFrom(used.get(), bytes));
        EXPECT_TRUE(Equal(used.get(), graph.get()));
        // The high byte is 0, so changing the low byte alone sets the whole version. The rest of
        // the stream stays as written for version 1.
        bytes[0] = 0;
        EXPECT_EQ(S_OK, LoadFrom(used.get(), bytes));
        EXPECT_TRUE(Equal(graph.get(), used.get()));
        bytes[0] = 2;
        EXPECT_EQ(E_FAIL, LoadFrom(used.get(), bytes));
    }
    // Starts as VARIANT_TRUE so that a call which left it untouched would fail the first check.
    VARIANT_BOOL supported = VARIANT_TRUE;
    auto versions = QueryAs<IDocumentVersionSupport>(graph.get());
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(kavoTerrixVersionDesktop3, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(kavoTerrixVersionDesktop4, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
    ComPtr<IUnknown> replacement;
    EXPECT_EQ(S_OK, versions->ConvertToSupportedObject(kavoTerrixVersionDesktop3, replacement.put()));
    // For a version that is too old the conversion succeeds with a null object, so callers have to
    // test the pointer as well as the result.
    EXPECT_FALSE(replacement);
}

TEST_F(GraphValueTest, TheXmlFormTellsTheTableFromTheElementByType)
{
    auto table = TableOf(L"lanes");
    auto element = ElementOf(CsvPath());
    const struct {
        const char* what;
        bool table, element;
    } cases[] = {{"table and element", true, true}, {"element only", false, true}, {"table only", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The ampersand has to be escaped in XML and the umlaut lies outside ASCII, so the name
        // also tests how text is written and read back.
        auto graph = NewGraph(L"Städte & Orte");
        graph->putref_DataTable(c.table ? table.get() : nullptr);
        graph->putref_DataElement(c.element ? element.get() : nullptr);
        const std::wstring xml = XmlOf(graph.get(), L"Value");
        // The target holds both a table and an element that differ from those written. In the rows
        // with one member, reading must clear the other and not just overwrite what the XML
        // contains.
        auto used = NewGraph(L"used");
        used->putref_DataTable(TableOf(L"name").get());
        used->putref_DataElement(ElementOf(GeoPackagePath()).get());
        ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), used.get()));
        EXPECT_TRUE(Equal(used.get(), graph.get()));
        EXPECT_TRUE(Equal(graph.get(), used.get()));
        ComPtr<IDataElement> read;
        used->get_DataElement(read.put());
        // In the "table only" row no element may remain, neither the old one nor the table read
        // into the wrong place.
        EXPECT_EQ(c.element, static_cast<bool>(read));
    }
    // An empty value writes no members and reads back empty.
    auto empty = NewGraph();
    auto used = NewGraph(L"used");
    // The old name "used" has to go although the XML has no name to put in its stead.
    ASSERT_EQ(S_OK, XmlDeserializeInto(XmlOf(empty.get(), L"Value").c_str(), used.get()));
    EXPECT_TRUE(Equal(used.get(), empty.get()));
}

TEST_F(GraphValueTest, TheTypeAcceptsGraphsAndLeavesTheRestToTheDomain)
{
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPGraphType, type));
    EXPECT_EQ(L"GPGraph", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Graph", TextOf(type.get(), &IGPDataType::get_DisplayName));
    // A missing message is recorded as a failure and then answered with false. Callers that expect
    // false still fail in that case, through the check in here.
    auto isError = [](IGPMessage* message) {
        VARIANT_BOOL error = VARIANT_FALSE;
        EXPECT_TRUE(message);
        if (message) {
            EXPECT_EQ(S_OK, message->IsError(&error));
        }
        return error == VARIANT_TRUE;
    };
    auto graph = NewGraph(L"g");
    ComPtr<IGPValue> text;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPString, text));
    ComPtr<IGPMessage> message;
    // Without a domain the kind of value decides alone. Acceptance also hands out a message, one
    // that is not an error.
    EXPECT_EQ(S_OK, type->ValidateValue(QueryAs<IGPValue>(graph.get()).get(), nullptr, message.put()));
    EXPECT_FALSE(isError(message.get()));
    type->ValidateValue(text.get(), nullptr, message.put());
    EXPECT_TRUE(isError(message.get()));
    auto domain = ComPtr<IGPDomain>::attach(new RefusingDomain());
    // The same graph passed without a domain, so the refusal and its code 4242 come from the
    // domain, and the type passes both on unchanged.
    EXPECT_EQ(S_FALSE, type->ValidateValue(QueryAs<IGPValue>(graph.get()).get(), domain.get(), message.put()));
    LONG code = 0;
    EXPECT_EQ(S_OK, message->get_ErrorCode(&code));
    EXPECT_EQ(4242, code);
    EXPECT_EQ(E_POINTER, type->ValidateValue(nullptr, nullptr, message.put()));

    // A type accepts itself as a data type and refuses the string type; as with the string value
    // above, only the message is checked.
    type->ValidateDataType(type.get(), message.put());
    EXPECT_FALSE(isError(message.get()));
    ComPtr<IGPDataType> other;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPStringType, other));
    type->ValidateDataType(other.get(), message.put());
    EXPECT_TRUE(isError(message.get()));
}

} // namespace
