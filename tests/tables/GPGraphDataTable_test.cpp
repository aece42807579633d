// Graph data tables over a CSV and a GeoPackage table written with GDAL:
// records read from their tag texts and written back, all or nothing; the
// chart built from the "series" tags and kept in the metadata without the
// series' values; the chart's elements by position; data sources resolved
// in their order through the utilities double; the cells through both
// table faces; stream, XML and copies, read into used tables.
#include "tables/GraphFixture.h"

#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/TableElement.h"
#include "elemfound/XmlSerialize.h"
#include "framework/DataTypeClassIds.h"
#include "framework/GPDistributedWorker.h"
#include "layers/FeatureLayerKinds.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "server/ClassFactory.h"
#include "support/ValueProbes.h"
#include "tables/GPGraphDataTable.h"
#include "tables/TableClasses.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueExpression.h"
#include "toolrunner/IGPValueTable.h"
#include "utilities/core/GPUtilities.h"
#include "values/GPString.h"
#include "values/GPVariant.h"
#include "veltraxis/IGPCompositeDataType.h"
#include "veltraxis/ValueInterfaces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;

using GraphDataTableTest = GraphTest;

// QueryAs comes back empty when an interface is missing and its result is dereferenced here at
// once, so pass only objects that implement IPersistStream. The id starts as GUID_NULL, so a
// failing GetClassID that writes nothing compares unequal to the chart classes the tests expect.
CLSID ClassOf(IUnknown* object)
{
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, QueryAs<IPersistStream>(object)->GetClassID(&clsid));
    return clsid;
}

// Builds a GPString cell from text. SetAsText wants somewhere to put a message, so one is supplied
// and dropped; the status alone decides whether the cell was made.
ComPtr<IGPValue> StringValue(const wchar_t* text)
{
    ComPtr<IGPValue> value;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPString, value));
    ComPtr<IGPMessage> message;
    EXPECT_EQ(S_OK, value->SetAsText(BString(text).get(), message.put()));
    return value;
}

ComPtr<IStream> NewStream()
{
    ComPtr<IStream> stream;
    EXPECT_EQ(S_OK, CreateMemoryStream(stream.put()));
    return stream;
}

// Writing leaves the seek position at the end of the stream, so a Load without this step would
// find nothing to read.
void Rewind(IStream* stream) { stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr); }

// The count starts at -1, so a call that fails without writing cannot pass for an empty table,
// whose count is 0.
LONG Records(IUnknown* table)
{
    LONG count = -1;
    EXPECT_EQ(S_OK, QueryAs<IGPDataTable>(table)->get_RecordCount(&count));
    return count;
}

// Each text is read into a table that already holds one record, then status, record count and
// printed text are compared. The printed form is normalised: fields come out as data, x, y, label
// whatever their order in the input, as the bar case shows, where y and label are given before x
// and data.
TEST_F(GraphDataTableTest, RecordsAreReadFromTheirTagsAndWrittenBack)
{
    const std::wstring csv = CsvPath();
    const std::wstring gpkg = GeoPackagePath();
    const struct {
        std::wstring text;
        HRESULT status;
        LONG records;
        // An empty string has two meanings here, told apart by the status: with S_FALSE it stands
        // for the earlier text, with S_OK for a table that really prints nothing.
        std::wstring printed; // empty: the table as it was
    } cases[] = {
        {L"series=line data=" + csv + L" x=name y=lanes", S_OK, 1,
         L"series=line data=" + csv + L" x=name y=lanes"},
        // the optional label is written when it holds a text
        {L"series=bar y=area label=Parcels & owners x=owner data=" + gpkg, S_OK, 1,
         L"series=bar data=" + gpkg + L" x=owner y=area label=Parcels & owners"},
        {L"series=SPM@Series data=" + csv + L" x=name y=lanes; series=bar data=" + gpkg + L" x=owner y=area", S_OK, 2,
         L"series=SPM@Series data=" + csv + L" x=name y=lanes; series=bar data=" + gpkg + L" x=owner y=area"},
        {L"", S_OK, 0, L""},
        // a required field without a value refuses the whole text
        {L"series=line data=" + csv + L" x=name", S_FALSE, 1, L""},
        {L"series=line data=" + csv + L" x=name y=lanes; series=bar data=" + csv + L" y=lanes", S_FALSE, 1, L""},
        // a record with no element of the chart: a tag starts after a
        // blank, so ";series=" opens no second series
        {L"series=line data=" + csv + L" x=name y=lanes;series=bar data=" + gpkg + L" x=owner y=area", S_FALSE, 1,
         L""},
        {L"series=line data=" + csv + L" x=name y=lanes; title=main text=t", S_FALSE, 1, L""},
    };
    // Differs from the case texts in kind and fields, so a refused text that had been partly
    // applied would show in the printed result. It holds one record, which is why the refused rows
    // expect a count of 1, even where the text announces two.
    const std::wstring before = L"series=area data=" + csv + L" x=lanes y=name";
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // Read into a used table.
        auto table = NewTable();
        // Compared with S_OK exactly: a refused text answers S_FALSE, which is a success code and
        // would slip through a SUCCEEDED check.
        ASSERT_EQ(S_OK, Read(table.get(), before));
        EXPECT_EQ(c.status, Read(table.get(), c.text));
        EXPECT_EQ(c.records, Records(table.get()));
        // For the empty text the status is S_OK, so the expected print is the empty string itself.
        // For the text lacking y the status is S_FALSE, so the expected print is the area record
        // read first.
        EXPECT_EQ(c.printed.empty() && c.status != S_OK ? before : c.printed, Text(table.get()));
        // What prints reads back equal.
        auto again = NewTable();
        EXPECT_EQ(S_OK, Read(again.get(), Text(table.get())));
        // Equality is asked from both sides, because each table runs its own comparison and one
        // that looked at its own cells alone could agree in one direction and not in the other.
        EXPECT_TRUE(Equal(table.get(), again.get()));
        EXPECT_TRUE(Equal(again.get(), table.get()));
    }
}

// Builds texts that differ only in their series kinds and checks the class of the chart kept in
// the metadata. The kind is matched without regard to case, and a later spm@series does not change
// the choice: the last row starts with b and stays a GraphObject. The second half moves metadata
// and cells separately into another table, to show that together they make up the whole value.
TEST_F(GraphDataTableTest, TheFirstSeriesDecidesTheChartAndTheMetadataKeepsNoValues)
{
    const struct {
        std::vector<const wchar_t*> kinds;
        CLSID chart;
    } cases[] = {
        {{L"a", L"b"}, CLSID_GraphObject},
        {{L"spm@series", L"b"}, CLSID_SpmGraphObject},
        {{L"SPM@Series"}, CLSID_SpmGraphObject},
        {{L"b", L"spm@series"}, CLSID_GraphObject},
    };
    for (const auto& c : cases) {
        std::wstring text;
        // Kinds a and b give "series=a data=... x=name y=lanes; series=b data=...". The blank
        // after the semicolon matters, since without it the second series tag would not be
        // recognised. The conversion to std::wstring is needed because two plain character
        // pointers cannot be added.
        for (const wchar_t* kind : c.kinds)
            text += (text.empty() ? L"series=" : L"; series=") + std::wstring(kind) + L" data=" + CsvPath() +
                    L" x=name y=lanes";
        SCOPED_TRACE(::testing::PrintToString(text));
        auto table = NewTable();
        ASSERT_EQ(S_OK, Read(table.get(), text));
        auto chart = StoredChart(QueryAs<IGPDataTable>(table.get()).get());
        // An ASSERT, since the chart is dereferenced right after and a missing one would crash the
        // run instead of failing this case.
        ASSERT_TRUE(chart);
        EXPECT_EQ(c.chart, ClassOf(chart.get()));
        LONG count = 0;
        EXPECT_EQ(S_OK, chart->get_SeriesCount(&count));
        EXPECT_EQ(static_cast<LONG>(c.kinds.size()), count);
    }

    // The stored chart holds no values although the cells do; a table given
    // that metadata finds its elements again.
    auto table = NewTable();
    ASSERT_EQ(S_OK, Read(table.get(), L"series=line data=" + CsvPath() + L" x=name y=lanes"));
    auto data = QueryAs<IGPDataTable>(table.get());
    auto chart = StoredChart(data.get());
    ComPtr<IUnknown> first;
    ASSERT_EQ(S_OK, chart->get_Series(0, first.put()));
    ComPtr<IGPValue> value;
    // Covers the four fields of a series, data, x, y and label, although the text read gave no
    // label.
    for (LONG field = 0; field < 4; ++field) {
        EXPECT_EQ(S_OK, QueryAs<IGraphElement>(first.get())->get_FieldValue(field, value.put()));
        EXPECT_FALSE(value);
    }
    Variant metadata;
    ASSERT_EQ(S_OK, data->get_Metadata(metadata.put()));
    auto other = NewTable();
    auto otherData = QueryAs<IGPDataTable>(other.get());
    ASSERT_EQ(S_OK, otherData->put_Metadata(metadata.get()));
    // Three fields are enough because the record has no label. The cells carry data, x and y but
    // not the kind of series, so the printed "series=line" has to come from the metadata put
    // before them.
    for (LONG field = 0; field < 3; ++field) {
        ASSERT_EQ(S_OK, data->GetValue(0, field, value.put()));
        ASSERT_EQ(S_OK, otherData->SetValue(0, field, value.get()));
    }
    EXPECT_EQ(Text(table.get()), Text(other.get()));
    EXPECT_TRUE(Equal(table.get(), other.get()));
}

// Positions go by kind of element and not by order of creation: series first in the order they
// were added, then title, axes and notes. The array index of each made element is its expected
// position, so the note is made third but kept at index 4.
TEST_F(GraphDataTableTest, ElementsStandAtTheirPositions)
{
    ComPtr<IGraphContent> chart;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GraphObject, chart));
    ComPtr<IUnknown> made[5];
    chart->AddSeries(BString(L"line").get(), made[0].put());
    chart->AddSeries(BString(L"bar").get(), made[1].put());
    chart->AddNote(made[4].put());
    auto table = QueryAs<IGPGraphDataTable>(NewTable().get());
    ComPtr<IUnknown> element;
    // Auxiliary elements exist once set.
    EXPECT_EQ(S_OK, table->GetGraphElement(2, chart.get(), element.put()));
    // The note already exists at this point, yet position 2 is empty: an absent title keeps its
    // place and later elements do not move up into it.
    EXPECT_FALSE(element);
    chart->SetTitle(made[2].put());
    chart->SetAxes(made[3].put());
    for (LONG position = 0; position < 5; ++position) {
        EXPECT_EQ(S_OK, table->GetGraphElement(position, chart.get(), element.put()));
        EXPECT_TRUE(IsSameObject(made[position].get(), element.get())) << position;
    }
    // The chart has five elements, so 5 is the first position past the end. Positions outside the
    // range, negative ones included, are answered with S_OK and no element, not with an error.
    for (LONG outside : {5, 6, -1, -3}) {
        EXPECT_EQ(S_OK, table->GetGraphElement(outside, chart.get(), element.put()));
        EXPECT_FALSE(element) << outside;
    }
    // The graph argument must be a chart.
    auto notChart = StringValue(L"x");
    // Filled beforehand so that the check after the failing call proves the out parameter was
    // cleared and not merely left alone.
    element = made[0];
    EXPECT_EQ(E_INVALIDARG, table->GetGraphElement(0, notChart.get(), element.put()));
    EXPECT_FALSE(element);
    EXPECT_EQ(E_INVALIDARG, table->GetGraphElement(0, nullptr, element.put()));
    EXPECT_EQ(E_POINTER, table->GetGraphElement(0, chart.get(), nullptr));
}

// A data source is offered to the map members, then to the table views, and at last made into a
// data element; the first one to answer ends the search. The test proves this both by the object
// in the cell and by the number of calls to each step.
TEST_F(GraphDataTableTest, DataSourcesResolveAsMapMemberThenTableViewThenDataElement)
{
    ComPtr<IGPLayer> layer;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPFeatureLayer, layer));
    ComPtr<IGPTableView> view;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPTableView, view));
    ProjectHooks project;
    // S_FALSE means "not mine" and lets the search go on to the next step. The cast works because
    // COM interfaces begin with the IUnknown methods, so an IGPLayer pointer can be handed out
    // through an IUnknown slot.
    project.queryMapMemberFromPath = [&](BSTR path, IUnknown** member) {
        if (BstrView(path) != L"member")
            return S_FALSE;
        return QueryTo<IGPLayer>(layer, reinterpret_cast<IGPLayer**>(member));
    };
    project.addTableViewToDocument = [&](BSTR path, IUnknown** tableView) {
        // Also answers for "member", on purpose: if the view were asked before the map, that case
        // would end with the view in its cell and the test would fail.
        if (BstrView(path) == L"member" || BstrView(path) == L"view")
            return QueryTo<IGPTableView>(view, reinterpret_cast<IGPTableView**>(tableView));
        return S_FALSE;
    };
    ScopedUtilitiesDoubles::SetProjectHooks(project);

    const struct {
        std::wstring data;
        IUnknown* expected; // null: the data element of the path
        // For "view" the map is asked once and declines, the view step answers, and no data
        // element is made, giving 1, 1, 0. The counts are per case, so the tally has to start
        // again on each pass; otherwise the map count would run 1, 2, 3.
        LONG mapCalls, viewCalls, elementCalls;
    } cases[] = {
        {L"member", layer.get(), 1, 0, 0},
        {L"view", view.get(), 1, 1, 0},
        {CsvPath(), nullptr, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.data));
        ScopedUtilitiesDoubles::SetProjectHooks(project);
        DataPathHooks hooks;
        hooks.makeDataElement = [](BSTR path, IDEBrowseOptions*, IUnknown** element) {
            return CreateTableElement(path, reinterpret_cast<IDataElement**>(element));
        };
        ScopedUtilitiesDoubles::SetDataPathHooks(std::move(hooks));
        auto table = NewTable();
        ASSERT_EQ(S_OK, Read(table.get(), L"series=line data=" + c.data + L" x=a y=b"));
        ComPtr<IGPValue> cell;
        ASSERT_EQ(S_OK, QueryAs<IGPDataTable>(table.get())->GetValue(0, 0, cell.put()));
        if (c.expected) {
            // Compares object identity and not raw pointers, because the cell and the expected
            // object are held through different interfaces, whose addresses may differ.
            EXPECT_TRUE(IsSameObject(c.expected, cell.get()));
        } else {
            // The element is created inside the hook during Read, so there is no known object to
            // compare with and its interface is checked instead.
            EXPECT_TRUE(QueryAs<IDataElement>(cell.get()));
        }
        EXPECT_EQ(c.mapCalls, ScopedUtilitiesDoubles::Calls("QueryMapMemberFromPath"));
        EXPECT_EQ(c.viewCalls, ScopedUtilitiesDoubles::Calls("AddTableViewToDocument"));
        EXPECT_EQ(c.elementCalls, ScopedUtilitiesDoubles::Calls("MakeDataElement"));
    }
}

// IGPDataTable and IGPValueTable are two interfaces on one object, so a cell set through the first
// is read through the second. The first allows cells to be set; the record and type edits of the
// second are refused.
TEST_F(GraphDataTableTest, CellsAreOneGridThroughBothTableFaces)
{
    auto value = NewTable();
    auto data = QueryAs<IGPDataTable>(value.get());
    auto table = QueryAs<IGPValueTable>(value.get());
    ASSERT_TRUE(data && table);
    auto cell = StringValue(L"POP");
    // Setting a cell beyond the end grows an empty table. Record index 1 gives two records and
    // field index 2 gives three columns, while record 0 exists without cells.
    ASSERT_EQ(S_OK, data->SetValue(1, 2, cell.get()));
    ComPtr<IGPValue> read;
    EXPECT_EQ(S_OK, table->GetValue(1, 2, read.put()));
    // Plain pointer equality: the table keeps the very object it was given and does not copy it.
    EXPECT_EQ(cell.get(), read.get());
    LONG count = 0;
    EXPECT_EQ(S_OK, table->get_RecordCount(&count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(S_OK, table->get_DataTypeCount(&count));
    EXPECT_EQ(3, count);
    // Past a record's cells, or past the records: none.
    EXPECT_EQ(S_OK, table->GetValue(0, 1, read.put()));
    EXPECT_FALSE(read);
    EXPECT_EQ(S_OK, data->GetValue(7, 0, read.put()));
    EXPECT_FALSE(read);
    // Reading too far is answered with an empty cell, but a negative index is an invalid argument.
    EXPECT_EQ(E_INVALIDARG, data->GetValue(-1, 0, read.put()));
    // Writes grow the grid, so they need an upper bound. The index equal to the limit is already
    // refused, for fields here and for records on the next line.
    EXPECT_EQ(E_INVALIDARG, data->SetValue(0, kMaxDataTableFields, cell.get()));
    EXPECT_EQ(E_INVALIDARG, data->SetValue(kMaxValueTableRecords, 0, cell.get()));
    ComPtr<IArray> row;
    EXPECT_EQ(S_OK, table->GetRecord(1, row.put()));
    EXPECT_EQ(S_OK, row->get_Count(&count));
    EXPECT_EQ(3, count);

    // Column 0 a composite of the layer and table view types, in order;
    // every other column a variant type.
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, table->get_DataType(0, type.put()));
    auto composite = QueryAs<IGPCompositeDataType>(type.get());
    ASSERT_TRUE(composite);
    EXPECT_EQ(S_OK, composite->get_Count(&count));
    // An ASSERT, so that the member loop below does not run over a composite of another size.
    ASSERT_EQ(3, count);
    const wchar_t* members[] = {L"GPFeatureLayer", L"GPRasterLayer", L"GPTableView"};
    for (LONG i = 0; i < 3; ++i) {
        ComPtr<IGPDataType> member;
        EXPECT_EQ(S_OK, composite->get_DataType(i, member.put()));
        EXPECT_EQ(members[i], TextOf(member.get(), &IGPDataType::get_Name)) << i;
    }
    // Column 3 lies past the three columns in use and -1 before the first, and both still get the
    // variant type: the type depends on whether the column is 0, not on whether the column exists.
    for (LONG column : {1, 3, -1}) {
        EXPECT_EQ(S_OK, table->get_DataType(column, type.put()));
        EXPECT_TRUE(QueryAs<IGPVariantType>(type.get())) << column;
    }
    {
        // A member that cannot be made leaves no composite.
        ScopedClass refusing(CLSID_GPRasterLayerType, ScopedClass::Refusing());
        EXPECT_EQ(S_OK, table->get_DataType(0, type.put()));
        // The variable held a variant type from the loop above, so this also shows that the
        // earlier result does not survive. The status is S_OK even so; callers have to test the
        // pointer.
        EXPECT_FALSE(type);
    }
    EXPECT_EQ(E_POINTER, table->get_DataType(0, nullptr));

    // The shape stays the chart's.
    EXPECT_EQ(E_NOTIMPL, table->AddDataType(type.get()));
    // E_NOTIMPL comes whatever the arguments are: the type passed just above is empty by now,
    // while row and cell are live objects.
    EXPECT_EQ(E_NOTIMPL, table->RemoveDataType(0));
    EXPECT_EQ(E_NOTIMPL, table->AddRecord(row.get()));
    EXPECT_EQ(E_NOTIMPL, table->InsertRecord(0, row.get()));
    EXPECT_EQ(E_NOTIMPL, table->ReplaceRecord(0, row.get()));
    EXPECT_EQ(E_NOTIMPL, table->RemoveRecord(0));
    EXPECT_EQ(E_NOTIMPL, table->RemoveValue(cell.get()));
}

// Printing treats empty cells by whether their field is required. An empty label drops out of the
// text, whereas an empty y makes the whole print fail.
TEST_F(GraphDataTableTest, RecordsWriteOptionalFieldsOnlyWhenTheyHoldText)
{
    auto value = NewTable();
    ASSERT_EQ(S_OK, Read(value.get(), L"series=line data=" + CsvPath() + L" x=name y=lanes label=Roads"));
    auto data = QueryAs<IGPDataTable>(value.get());
    // An empty optional label is left out; an object in a variant cell
    // prints as the object.
    ComPtr<IGPValue> variant;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPVariant, variant));
    Variant held;
    held.get().vt = VT_UNKNOWN;
    // Detaching moves the string's reference into the variant. With get instead, the temporary
    // would release the object at the end of the statement and leave the variant with a dangling
    // pointer.
    held.get().punkVal = StringValue(L"POP").detach();
    ASSERT_EQ(S_OK, QueryAs<IGPVariant>(variant.get())->put_Value(held.get()));
    ASSERT_EQ(S_OK, data->SetValue(0, 1, variant.get()));
    ASSERT_EQ(S_OK, data->SetValue(0, 3, StringValue(L"").get()));
    // Field 1 is x and field 3 is label, so x now prints the text of the object inside the variant
    // and the label tag is gone altogether, not written with an empty value.
    EXPECT_EQ(L"series=line data=" + CsvPath() + L" x=POP y=lanes", Text(value.get()));
    // An empty required field does not print.
    ASSERT_EQ(S_OK, data->SetValue(0, 2, nullptr));
    BString text;
    // Failing is better than leaving y out: a series text without a required field is refused by
    // Read, so such a print could not be read back.
    EXPECT_EQ(E_FAIL, value->GetAsText(text.put()));
}

// Takes one table through stream, XML, resolving and cloning, and compares both the printed text
// and equality after each. The two records differ in length, three cells and four, and the label
// has a non-ASCII letter, so lost cells or damaged characters would show in the text.
TEST_F(GraphDataTableTest, StreamXmlAndCopiesKeepCellsAndChart)
{
    auto table = NewTable();
    ASSERT_EQ(S_OK, Read(table.get(), L"series=line data=" + CsvPath() + L" x=name y=lanes; series=bar data=" +
                                          GeoPackagePath() + L" x=owner y=area label=Ünits"));
    const std::wstring printed = Text(table.get());
    // Makes a target that already holds another chart and record, so anything left over after
    // loading would appear in its text or break equality.
    auto used = [&] {
        auto made = NewTable();
        EXPECT_EQ(S_OK, Read(made.get(), L"series=area data=" + CsvPath() + L" x=a y=b"));
        return made;
    };

    auto loaded = used();
    ASSERT_EQ(S_OK, LoadFrom(loaded.get(), SavedBytes(table.get())));
    EXPECT_EQ(printed, Text(loaded.get()));
    EXPECT_TRUE(Equal(table.get(), loaded.get()));
    EXPECT_TRUE(Equal(loaded.get(), table.get()));

    const std::wstring xml = XmlOf(table.get(), L"Table");
    auto read = used();
    ASSERT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), read.get()));
    EXPECT_EQ(printed, Text(read.get()));
    EXPECT_TRUE(Equal(read.get(), table.get()));

    // Resolving keeps the chart with the cells.
    ComPtr<IGPValue> resolved;
    ASSERT_EQ(S_OK, QueryAs<IGPValueExpression>(table.get())->ResolveValue(nullptr, resolved.put()));
    EXPECT_EQ(printed, Text(resolved.get()));
    EXPECT_TRUE(Equal(resolved.get(), table.get()));

    ComPtr<IClone> copy;
    ASSERT_EQ(S_OK, QueryAs<IClone>(table.get())->Clone(copy.put()));
    EXPECT_EQ(printed, Text(QueryAs<IGPValue>(copy.get()).get()));
    EXPECT_TRUE(Equal(copy.get(), table.get()));
    // The copy's cells are its own.
    ComPtr<IGPValue> own, theirs;
    QueryAs<IGPDataTable>(copy.get())->GetValue(0, 1, own.put());
    QueryAs<IGPDataTable>(table.get())->GetValue(0, 1, theirs.put());
    // Cloning copies the cells too. If the two tables shared the cell objects, changing one
    // through a copy would change the original as well.
    EXPECT_NE(own.get(), theirs.get());
    QueryAs<IGPDataTable>(copy.get())->SetValue(0, 1, StringValue(L"other").get());
    // Only the copy was given a new x, so the tables must now differ, seen from either side.
    EXPECT_FALSE(Equal(copy.get(), table.get()));
    EXPECT_FALSE(Equal(table.get(), copy.get()));
    // A different chart with the same cells is another table.
    auto other = NewTable();
    Variant metadata;
    // Takes the chart of a table with a single area series. The temporary table lives until the
    // end of this statement, and the variant holds the metadata from then on.
    QueryAs<IGPDataTable>(used().get())->get_Metadata(metadata.put());
    // Copies both records cell by cell, using the count of each row because their lengths differ.
    // With the cells alike, the chart put in afterwards is what makes the tables unequal.
    for (LONG record = 0; record < 2; ++record) {
        ComPtr<IArray> row;
        QueryAs<IGPValueTable>(table.get())->GetRecord(record, row.put());
        LONG count = 0;
        row->get_Count(&count);
        for (LONG field = 0; field < count; ++field) {
            ComPtr<IUnknown> cell;
            row->get_Element(field, cell.put());
            QueryAs<IGPDataTable>(other.get())->SetValue(record, field, QueryAs<IGPValue>(cell.get()).get());
        }
    }
    QueryAs<IGPDataTable>(other.get())->put_Metadata(metadata.get());
    EXPECT_FALSE(Equal(other.get(), table.get()));
}

// Loading has to refuse bad input without touching the table it loads into, so each target starts
// with a known text that must print the same afterwards. The streams are written by hand, because
// a table's own Save would not announce counts that its data does not match.
TEST_F(GraphDataTableTest, StoredCellsOfOtherClassesAndCountsPastTheBytesAreRefused)
{
    // Writes the stored layout by hand: version, value base, metadata length, record count, then
    // for one record its cell count and the class id of its first cell. Without a class the stream
    // ends after the record count and the fields argument is unused.
    auto write = [](LONG records, LONG fields, const CLSID* cell) {
        auto stream = NewStream();
        OxStreamWrite(stream.get(), SHORT{1});
        OxStreamWrite(stream.get(), SHORT{0}); // the value base: version 0 ...
        OxStreamWrite(stream.get(), SHORT{0}); // ... not empty
        OxStreamWrite(stream.get(), LONG{0});  // no metadata
        OxStreamWrite(stream.get(), records);
        if (cell) {
            OxStreamWrite(stream.get(), fields);
            OxStreamWrite(stream.get(), *cell);
        }
        Rewind(stream.get());
        return stream;
    };
    const struct {
        const char* what;
        ComPtr<IStream> stream;
    } cases[] = {
        {"a cell of a class no data type makes", write(1, 1, &CLSID_ArrayObject)},
        {"more records than bytes", write(1000000, 0, nullptr)},
        {"more cells than bytes", write(1, 1000, &CLSID_GPString)},
        {"version 2", [] {
             auto stream = NewStream();
             OxStreamWrite(stream.get(), SHORT{2});
             Rewind(stream.get());
             return stream;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = NewTable();
        ASSERT_EQ(S_OK, Read(table.get(), L"series=line data=" + CsvPath() + L" x=name y=lanes"));
        const std::wstring before = Text(table.get());
        // The stream is consumed here, which is fine because each row has its own and is used
        // once.
        EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(table.get())->Load(c.stream.get()));
        EXPECT_EQ(before, Text(table.get()));
    }

    // From XML too: worker arguments are a value of no data type's.
    auto holding = NewTable();
    ASSERT_EQ(S_OK, Read(holding.get(), L"series=line data=" + CsvPath() + L" x=name y=lanes"));
    ComPtr<IGPValue> arguments;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPDistributedWorkerArguments, arguments));
    // SetValue takes a value of this class without complaint; the restriction applies when stored
    // cells are read back, which is what makes this XML possible.
    ASSERT_EQ(S_OK, QueryAs<IGPDataTable>(holding.get())->SetValue(0, 1, arguments.get()));
    const std::wstring xml = XmlOf(holding.get(), L"Table");
    // Makes sure the class really got into the XML, as otherwise the refusal below could have
    // another cause.
    ASSERT_NE(std::wstring::npos, xml.find(L"GPDistributedWorkerArguments"));
    auto table = NewTable();
    ASSERT_EQ(S_OK, Read(table.get(), L"series=bar data=" + CsvPath() + L" x=lanes y=name"));
    const std::wstring before = Text(table.get());
    EXPECT_EQ(E_FAIL, XmlDeserializeInto(xml.c_str(), table.get()));
    EXPECT_EQ(before, Text(table.get()));
}

// The type and its name object are found by fixed texts, and the name leads to the type: Open on
// the name returns an object with the graph table type interface, and CreateValue on the type
// makes the table itself.
TEST_F(GraphDataTableTest, TheTypeAndItsNameKeepTheirTexts)
{
    ComPtr<IGPDataType> type;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPGraphDataTableType, type));
    EXPECT_EQ(L"GPGraphDataTable", TextOf(type.get(), &IGPDataType::get_Name));
    EXPECT_EQ(L"Graph Data Table", TextOf(type.get(), &IGPDataType::get_DisplayName));
    EXPECT_TRUE(QueryAs<IGPDataTableType>(type.get()) && QueryAs<IGPGraphDataTableType>(type.get()));
    ComPtr<IGPValue> made;
    EXPECT_EQ(S_OK, type->CreateValue(nullptr, made.put()));
    EXPECT_TRUE(QueryAs<IGPGraphDataTable>(made.get()));

    ComPtr<IGPName> name;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPGraphDataTableTypeName, name));
    EXPECT_EQ(L"GPGraphDataTable", TextOf(name.get(), &IGPName::get_Name));
    EXPECT_EQ(L"Graph Data Table", TextOf(name.get(), &IGPName::get_DisplayName));
    EXPECT_EQ(L"Graph Data Table", TextOf(name.get(), &IGPName::get_Description));
    EXPECT_EQ(L"Data Type", TextOf(name.get(), &IGPName::get_Category));
    EXPECT_TRUE(QueryAs<IGPDataTableTypeName>(name.get()));
    ComPtr<IUnknown> opened;
    ASSERT_EQ(S_OK, QueryAs<IName>(name.get())->Open(opened.put()));
    EXPECT_TRUE(QueryAs<IGPGraphDataTableType>(opened.get()));

    // Persisted by name, read back into a used object.
    ComPtr<IGPName> read;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPGraphDataTableTypeName, read));
    EXPECT_EQ(S_OK, LoadFrom(read.get(), SavedBytes(name.get())));
    // The same object has just been loaded from the stream, so this second read goes into a used
    // one.
    EXPECT_EQ(S_OK, XmlDeserializeInto(XmlOf(name.get(), L"Name").c_str(), read.get()));
    // Another kind's name is refused.
    auto other = NewStream();
    // Follows the name's stored form, a version and then the type name. The version is the
    // accepted one, so it is the differing name that causes the refusal.
    OxStreamWrite(other.get(), SHORT{1});
    OxStreamWriteText(other.get(), L"GPGraph");
    Rewind(other.get());
    EXPECT_EQ(E_FAIL, QueryAs<IPersistStream>(read.get())->Load(other.get()));
    // Starts as true so that the false answer for version 3 must have been written by the call.
    // Version 4 then turns it back, which places the boundary between the two.
    VARIANT_BOOL supported = VARIANT_TRUE;
    auto versions = QueryAs<IDocumentVersionSupport>(read.get());
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(3, &supported));
    EXPECT_EQ(VARIANT_FALSE, supported);
    EXPECT_EQ(S_OK, versions->IsSupportedAtVersion(4, &supported));
    EXPECT_EQ(VARIANT_TRUE, supported);
}

// Runs the real path handling in place of the hooks. An ordinary file path becomes a data element,
// while GDAL's virtual file system prefixes and a web address do not, although GDAL itself could
// open such names.
TEST_F(GraphDataTableTest, ADataSourceReachesDataOnlyThroughThePlatformsPathRule)
{
    // The thread's own utilities object, not the double.
    ScopedClass utilities(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
    const struct {
        std::wstring data;
        bool element;
    } cases[] = {
        {CsvPath(), true},
        {L"/vsimem/roads.csv", false},
        {L"/vsicurl/http://127.0.0.1/roads.csv", false},
        {L"https://127.0.0.1/roads.csv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.data));
        auto table = NewTable();
        // Reading succeeds for every row, refused paths included: the text is still a valid
        // record, and the refusal shows in the cell not being a data element.
        ASSERT_EQ(S_OK, Read(table.get(), L"series=line data=" + c.data + L" x=a y=b"));
        ComPtr<IGPValue> cell;
        ASSERT_EQ(S_OK, QueryAs<IGPDataTable>(table.get())->GetValue(0, 0, cell.put()));
        EXPECT_EQ(c.element, static_cast<bool>(QueryAs<IDataElement>(cell.get())));
    }
}

} // namespace
