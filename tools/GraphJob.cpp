/*
 * Builds a graph value from its name, optionally attaches a data table and a data element, and
 * checks that it survives storing. Parsing fills a GraphArguments, which RunGraphValue works
 * through in order: the name is set as text, the table and then the element are attached, and the
 * result is printed as XML and validated. The value is then read back from its stored form and
 * from XML, and both copies are compared with it. The values come from one data type factory,
 * asked by type name.
 */
#include "GraphJob.h"
#include "DataElementPath.h"
#include "MainJob.h"

#include "com/com.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "elemfound/XmlSerialize.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPGraph.h"

#include <string>

namespace host {
namespace {

// The flags record that an option was given, separately from its text, so an option with an empty
// text is still acted on.
struct GraphArguments {
    std::wstring name;
    std::wstring tableText;
    std::wstring elementPath;
    bool table = false;
    bool element = false;
};

// Needs at least two words, as args[1] is read unchecked; AsksForGraph tests for that. args[0] is
// the type's name and is not looked at here.
bool ParseGraphArguments(std::span<const std::string_view> args, GraphArguments& parsed, std::FILE* err)
{
    if (!DecodeArgument(args[1], "the graph's name", parsed.name, err))
        return false;
    // Options come as word and value, hence the step of 2: in "GPGraph g --data-table T --element
    // P" the options stand at 2 and 4, their values at 3 and 5.
    for (std::size_t i = 2; i < args.size(); i += 2) {
        const bool isTable = args[i] == "--data-table";
        if ((!isTable && args[i] != "--element") || i + 1 >= args.size()) {
            std::fputs("error: GPGraph takes NAME [--data-table TEXT [--element PATH]]\n", err);
            return false;
        }
        if (!DecodeArgument(args[i + 1], isTable ? "the data table's text" : "the element's path",
                            isTable ? parsed.tableText : parsed.elementPath, err))
            return false;
        (isTable ? parsed.table : parsed.element) = true;
    }
    // Checked after the loop, so the two options may come in either order.
    if (parsed.element && !parsed.table) {
        std::fputs("error: --element goes with --data-table\n", err);
        return false;
    }
    return true;
}

// Hands back the type along with the value, because validation later needs the type. A success
// status without an object becomes E_FAIL, so on S_OK both pointers are set.
HRESULT NewValueOf(IGPDataTypeFactory* factory, const wchar_t* typeName, ComPtr<IGPDataType>& type,
                   ComPtr<IGPValue>& value)
{
    RETURN_IF_FAILED(factory->GetDataType(BString(typeName).get(), type.put()));
    RETURN_HR_IF_NULL(E_FAIL, type);
    RETURN_IF_FAILED(type->CreateValue(nullptr, value.put()));
    return value ? S_OK : E_FAIL;
}

bool Same(IUnknown* a, IUnknown* b)
{
    auto own = QueryAs<IClone>(a);
    auto other = QueryAs<IClone>(b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    // Anything short of a clear yes counts as different: a side without IClone, a failing
    // comparison or a false answer.
    return own && other && SUCCEEDED(own->IsEqual(other.get(), &equal)) && equal;
}

} // namespace

bool AsksForGraph(std::span<const std::string_view> args) { return args.size() >= 2 && args[0] == "GPGraph"; }

int RunGraphValue(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    GraphArguments parsed;
    if (!ParseGraphArguments(args, parsed, err))
        return kBadInput;
    ComPtr<IGPDataTypeFactory> factory;
    HRESULT hr = OxCreateInstance(CLSID_GPDataTypeFactory, factory);
    if (FAILED(hr) || !factory)
        return Fail(err, "the data type factory is not available", FAILED(hr) ? hr : E_FAIL);
    ComPtr<IGPDataType> type;
    ComPtr<IGPValue> value;
    if (FAILED(hr = NewValueOf(factory.get(), L"GPGraph", type, value)))
        return Fail(err, "the graph type made no value", hr);
    auto graph = value.query<IGPGraph>();
    if (!graph)
        return Fail(err, "the graph type made no graph", E_NOINTERFACE);

    ComPtr<IGPMessage> message;
    // Only a failure stops the job. S_FALSE passes and is explained in the "read:" line, where hr
    // still holds this status.
    hr = value->SetAsText(BString(parsed.name).get(), message.put());
    if (FAILED(hr))
        return Fail(err, "the graph does not read its text", hr);
    BString shown;
    value->GetAsText(shown.put());
    Print(out, "text:      ", shown.view());
    std::fprintf(out, "read:      %s%s\n", StatusName(hr).c_str(),
                 hr == S_FALSE ? " (no graph is made of the text: it is the graph's name)" : "");

    if (parsed.table) {
        ComPtr<IGPDataType> tableType;
        ComPtr<IGPValue> table;
        if (FAILED(hr = NewValueOf(factory.get(), L"GPGraphDataTable", tableType, table)))
            return Fail(err, "the graph data table type made no value", hr);
        ComPtr<IGPMessage> tableMessage;
        hr = table->SetAsText(BString(parsed.tableText).get(), tableMessage.put());
        // Stricter than for the graph's own text: S_FALSE is refused too, and the message object
        // supplies the reason when it has one.
        if (hr != S_OK) {
            const std::wstring problem = Problem(tableMessage.get());
            std::fprintf(err, "error: the text cannot be read as GPGraphDataTable%s%s\n", problem.empty() ? "" : ": ",
                         Utf8FromWide(problem).c_str());
            return kBadInput;
        }
        BString tableText;
        if (FAILED(hr = table->GetAsText(tableText.put())))
            return Fail(err, "the data table gives no text", hr);
        Print(out, "table:     ", tableText.view());
        LONG records = 0;
        // A table without the value table interface is reported with 0 records instead of failing.
        if (auto rows = table.query<IGPValueTable>())
            rows->get_RecordCount(&records);
        std::fprintf(out, "records:   %ld\n", static_cast<long>(records));
        // The temporary interface pointer lives until the end of the whole expression, so it stays
        // valid during the call.
        if (FAILED(hr = graph->putref_DataTable(table.query<IGPGraphDataTable>().get())))
            return Fail(err, "the graph does not take the table", hr);
    }
    if (parsed.element) {
        ComPtr<IGPValue> element;
        // A path that opens to something other than a data element is reported like one that does
        // not open, as bad input.
        if (FAILED(hr = ElementAtPath(parsed.elementPath, element)) || !element.query<IDataElement>()) {
            std::fprintf(err, "error: no data element opens at \"%s\"\n", Utf8FromWide(parsed.elementPath).c_str());
            return kBadInput;
        }
        BString elementText;
        element->GetAsText(elementText.put());
        Print(out, "element:   ", elementText.view());
        if (FAILED(hr = graph->putref_DataElement(element.query<IDataElement>().get())))
            return Fail(err, "the graph does not take the element", hr);
    }

    // Comes after both attachments, so the XML and the validation show the graph with its table
    // and element.
    if (FAILED(hr = PrintXml(out, value.get(), L"Value")))
        return Fail(err, "the graph has no XML form", hr);
    PrintValidated(type.get(), value.get(), nullptr, out);

    // Read back from both forms; each must equal the value.
    ComPtr<IGPValue> stored;
    // A nonzero answer is already an exit code and is passed on as it is.
    if (const int failed = StoreAndReload(out, err, value.get(), stored))
        return failed;
    BString xml;
    ComPtr<IGPValue> read;
    // Each step runs only if the one before succeeded, and hr keeps the status of the step that
    // failed. Success without an object is reported as E_FAIL.
    if (FAILED(hr = XmlSerializeObject(value.get(), L"Value", xml.put())) ||
        FAILED(hr = XmlDeserializeObject(xml.c_str(), L"GPGraph", IGPValue::iid, read.put_void())) || !read)
        return Fail(err, "the graph does not read back from its XML form", FAILED(hr) ? hr : E_FAIL);
    // Both copies are compared with the original, not with each other, so a loss common to both
    // forms still shows.
    const bool equal = Same(stored.get(), value.get()) && Same(read.get(), value.get());
    std::fputs(equal ? "reloaded:  equal\n" : "reloaded:  differs\n", out);
    // A difference is a failure of the job even though every call succeeded.
    return equal ? kDone : kLibraryFailed;
}

void PrintGraphJobUsage(std::FILE* err)
{
    std::fputs("        GPGraph NAME [--data-table TEXT [--element PATH]] gives the graph the data\n"
               "        table read from its tag text (\"series=line data=t.csv x=name y=val\") and\n"
               "        the data element at the path, and reads it back from both stored forms.\n",
               err);
}

} // namespace host
