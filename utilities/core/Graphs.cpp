// The utilities object's graphs: graph values made of charts and of chart
// files, their data tables and stored forms, the thread's graph tables (a
// chart and its graph value at the same index of two arrays) and unique
// names for new graph outputs.
#include "utilities/core/GPUtilities.h"

#include "charting/GraphObjects.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPCatalogPath.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "server/Enumerators.h"
#include "toolrunner/IGPDataTable.h"
#include "toolrunner/IGPTableView.h"
#include "toolrunner/IGPValueTable.h"
#include "utilities/core/GraphStore.h"
#include "veltraxis/EnumInterfaces.h"
#include "veltraxis/IGPGraph.h"

#include <cwctype>
#include <string>

namespace kavo {

namespace {

constexpr wchar_t kTeeExtension[] = L".tee";
constexpr wchar_t kGrfExtension[] = L".grf";
// Used by MakeGraphOutputName when the caller's maxLength is zero or negative. It bounds the stem,
// not the number appended to it.
constexpr LONG kDefaultGraphNameLength = 28;
// The first number never tried as a name's suffix.
constexpr LONG kLastGraphNameNumber = 99999;

// An object without the value face and a failed GetAsText both give an empty string, so callers
// cannot tell them from a value with blank text.
std::wstring TextOf(IUnknown* object)
{
    BString text;
    if (auto value = QueryAs<IGPValue>(object))
        if (FAILED(value->GetAsText(text.put())))
            text.reset();
    return std::wstring(text.view());
}

bool NameIs(IGraphName* graph, std::wstring_view name)
{
    BString own;
    return graph && SUCCEEDED(graph->get_Name(own.put())) && EqualsNoCase(own.view(), name);
}

bool NameIs(IGPGraph* graph, std::wstring_view name)
{
    BString own;
    return graph && SUCCEEDED(graph->get_NameString(own.put())) && EqualsNoCase(own.view(), name);
}

// A graph name as callers write it: no blanks around it, "\" for "/".
std::wstring NormalizedGraphName(std::wstring_view name)
{
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && std::iswspace(name[first]))
        ++first;
    while (last > first && std::iswspace(name[last - 1]))
        --last;
    std::wstring normalized(name.substr(first, last - first));
    for (wchar_t& c : normalized)
        if (c == L'/')
            c = L'\\';
    return normalized;
}

// The name a graph output starts from: the base name of the value's data,
// blanks as "_", cut before its first "." ("GRAPH" when that is its first
// character).
std::wstring GraphBaseName(IGPValue* value)
{
    if (!value)
        return {};
    std::wstring base = GPCatalogPath(TextOf(value)).GetBaseName();
    for (wchar_t& c : base)
        if (c == L' ')
            c = L'_';
    const std::size_t dot = base.find(L'.');
    if (dot == 0)
        return L"GRAPH";
    if (dot != std::wstring::npos)
        base.resize(dot);
    return base;
}

} // namespace

// Both accessors lend the pointer that state_ holds, with no reference added for the caller. It
// may be null, so test it, or rely on a count or index that could not exist without it.
IArray* GPUtilities::GraphObjects() noexcept { return state_.arrays[UtilitiesState::kGraphObjectArray].get(); }
IArray* GPUtilities::GraphValues() noexcept { return state_.arrays[UtilitiesState::kGraphValueArray].get(); }

// Compares the name with the charts first and with the graph values when no chart has it, then
// fetches both halves of the pair at that index. No match is S_FALSE with *index at -1. Callers
// should go by the index, because a pair can be found through its value and have no chart to
// return.
HRESULT GPUtilities::FindGraphInTables(std::wstring_view name, LONG* index, IUnknown** graphObject, IGPGraph** graph)
{
    RETURN_HR_IF(E_POINTER, !index || !graphObject);
    *index = -1;
    *graphObject = nullptr;
    if (graph)
        *graph = nullptr;
    if (name.empty())
        return S_FALSE;
    IArray* objects = GraphObjects();
    IArray* values = GraphValues();
    RETURN_HR_IF_NULL(S_FALSE, objects);
    LONG objectCount = 0;
    LONG valueCount = 0;
    RETURN_IF_FAILED(objects->get_Count(&objectCount));
    if (values)
        RETURN_IF_FAILED(values->get_Count(&valueCount));
    LONG found = -1;
    for (LONG i = 0; i < objectCount && found < 0; ++i) {
        ComPtr<IUnknown> entry;
        if (SUCCEEDED(objects->get_Element(i, entry.put())) && NameIs(QueryAs<IGraphName>(entry.get()).get(), name))
            found = i;
    }
    for (LONG i = 0; i < valueCount && found < 0; ++i) {
        ComPtr<IUnknown> entry;
        if (SUCCEEDED(values->get_Element(i, entry.put())) && NameIs(QueryAs<IGPGraph>(entry.get()).get(), name))
            found = i;
    }
    if (found < 0)
        return S_FALSE;
    *index = found;
    ComPtr<IUnknown> object;
    if (found < objectCount)
        RETURN_IF_FAILED(objects->get_Element(found, object.put()));
    if (graph && values && found < valueCount) {
        ComPtr<IUnknown> value;
        if (SUCCEEDED(values->get_Element(found, value.put())))
            (void)QueryTo<IGPGraph>(value, graph);
    }
    // A pair found by its value may hold no chart.
    if (!object)
        return S_OK;
    ComPtr<IGraphName> chart;
    // The code of this query is the return value: an entry without the name face gives a failure
    // and a null chart, although *index is already set.
    const HRESULT asked = object->QueryInterface(IGraphName::iid, chart.put_void());
    *graphObject = chart.detach();
    return asked;
}

// Tries CLSID_GraphObject first and a fresh CLSID_SpmGraphObject when that does not answer S_OK;
// S_FALSE counts as not loaded. If both refuse, the second one's code is passed on with a null
// out. That code may be a success code, so callers have to compare with S_OK or test the pointer.
HRESULT GPUtilities::LoadGraphFile(BSTR path, IUnknown** graphObject)
{
    CLEAR_OUT_OR_RETURN(graphObject);
    ComPtr<IGraphName> graph;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GraphObject, graph)) || !graph);
    HRESULT loaded = graph->LoadFromFile(path);
    if (loaded != S_OK) {
        graph.reset();
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_SpmGraphObject, graph)) || !graph);
        loaded = graph->LoadFromFile(path);
        if (loaded != S_OK)
            return loaded;
    }
    return QueryTo<IUnknown>(graph, graphObject);
}

// The element's text picks the reader: ".tee" goes to LoadTeeFile, ".grf" to LoadGraphFile. The
// extension is looked for anywhere in the text and ".tee" is tested first, so "a.tee.grf" is read
// as a tee file. Text with neither gives S_OK and a null chart, which callers must test for.
HRESULT GPUtilities::LoadGraphOfDataElement(IUnknown* element, IUnknown** graphObject)
{
    CLEAR_OUT_OR_RETURN(graphObject);
    RETURN_HR_IF_NULL(E_FAIL, element);
    const BString path(TextOf(element));
    ComPtr<IUnknown> loaded;
    if (ContainsNoCase(path.view(), kTeeExtension)) {
        ComPtr<IGraphContent> content;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GraphObject, content)) || !content);
        const HRESULT read = content->LoadTeeFile(path.get());
        if (read != S_OK)
            return read;
        loaded = QueryAs<IUnknown>(content.get());
    } else if (ContainsNoCase(path.view(), kGrfExtension)) {
        const HRESULT read = LoadGraphFile(path.get(), loaded.put());
        if (read != S_OK)
            return read;
    }
    if (!loaded)
        return S_OK;
    // The path becomes the chart's name, and CreateGraphValue later copies that name into the
    // graph value. A failure here does not spoil the load.
    if (auto named = QueryAs<IGraphName>(loaded.get()))
        (void)named->put_Name(path.get());
    *graphObject = loaded.detach();
    return S_OK;
}

// Fills a new table from the chart and puts the chart's stored form in the table's metadata, where
// WriteGraphData finds it again. The out is written last, so an early return leaves it null.
HRESULT GPUtilities::MakeGraphDataTable(IUnknown* graphObject, IGPGraphDataTable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    ComPtr<IGPGraphDataTable> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPGraphDataTable, made)) || !made);
    auto cells = QueryAs<IGPDataTable>(made.get());
    RETURN_HR_IF_NULL(E_FAIL, cells);
    // One record per element of the chart, one cell per field.
    for (LONG i = 0;; ++i) {
        ComPtr<IUnknown> found;
        RETURN_IF_FAILED(made->GetGraphElement(i, graphObject, found.put()));
        auto column = QueryAs<IGraphElement>(found.get());
        // The chart is not asked for its element count: the first index that yields no element
        // ends the loop. With two elements of three fields, records 0 and 1 get cells 0 to 2 and
        // index 2 breaks.
        if (!column)
            break;
        LONG count = 0;
        RETURN_IF_FAILED(column->get_FieldCount(&count));
        for (LONG j = 0; j < count; ++j) {
            ComPtr<IGPValue> value;
            RETURN_IF_FAILED(column->get_FieldValue(j, value.put()));
            RETURN_IF_FAILED(cells->SetValue(i, j, value.get()));
        }
    }
    Variant stored;
    const HRESULT saved = SaveGraph(graphObject, stored.put());
    if (saved != S_OK)
        return saved;
    RETURN_IF_FAILED(cells->put_Metadata(stored.get()));
    *table = made.detach();
    return S_OK;
}

// Adds one owned reference to the list: the given graph's when it has the value face, otherwise
// that of a value made from graphObject. S_FALSE means nothing was added. The list holds bare
// pointers, so whoever owns it must release them, as EnumGraphValues does.
HRESULT GPUtilities::AppendGraphValue(BaseArray<IGPValue*>& list, IGPGraph* graph, IUnknown* graphObject)
{
    ComPtr<IGPValue> value = QueryAs<IGPValue>(graph);
    if (!value) {
        ComPtr<IGPGraph> made;
        RETURN_IF_FAILED(CreateGraphValue(graphObject, made.put()));
        value = QueryAs<IGPValue>(made.get());
    }
    if (!value)
        return S_FALSE;
    RETURN_HR_IF(E_OUTOFMEMORY, !list.Add(value.get()));
    (void)value.detach();
    return S_OK;
}

// Looks for a known graph of that name before it reads the file, so a graph in the tables or in
// the host wins over the file. A found graph value is returned as it is; a chart alone, found or
// loaded, is wrapped by CreateGraphValue.
HRESULT GPUtilities::CreateGraphFromFile(BSTR path, IGPGraph** graph)
{
    CLEAR_OUT_OR_RETURN(graph);
    ComPtr<IUnknown> object;
    ComPtr<IGPGraph> found;
    RETURN_IF_FAILED(FindGraph(path, object.put(), found.put()));
    ComPtr<IDataElement> element;
    HRESULT loaded = S_OK;
    if (!object && !found) {
        ComPtr<IGPDataType> fileType;
        // The element is needed to read a ".tee" file and is attached to the new value later.
        // Failing to make it is no error yet, because the ".grf" branch loads from the path alone.
        if (SUCCEEDED(OxCreateInstance(CLSID_DETextFileType, fileType)) && fileType)
            (void)MakeDataElement(path, fileType.get(), nullptr, element.put());
        const std::wstring_view text(path ? path : L"", SysStringLen(path));
        if (ContainsNoCase(text, kTeeExtension))
            loaded = LoadGraphOfDataElement(element.get(), object.put());
        else if (ContainsNoCase(text, kGrfExtension))
            loaded = LoadGraphFile(path, object.put());
    }
    if (found)
        return QueryTo<IGPGraph>(found, graph);
    if (!object)
        return FAILED(loaded) ? loaded : E_FAIL;
    ComPtr<IGPGraph> made;
    const HRESULT created = CreateGraphValue(object.get(), made.put());
    if (made && element)
        (void)made->putref_DataElement(element.get());
    *graph = made.detach();
    return created;
}

HRESULT GPUtilities::CreateGraphValue(IUnknown* graphObject, IGPGraph** graph)
{
    CLEAR_OUT_OR_RETURN(graph);
    ComPtr<IGPGraphDataTable> table;
    RETURN_IF_FAILED(MakeGraphDataTable(graphObject, table.put()));
    ComPtr<IGPGraph> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPGraph, made)) || !made);
    RETURN_IF_FAILED(made->putref_DataTable(table.get()));
    BString name;
    if (auto named = QueryAs<IGraphName>(graphObject))
        (void)named->get_Name(name.put());
    RETURN_IF_FAILED(made->put_NameString(name.get()));
    *graph = made.detach();
    return S_OK;
}

// Gives the caller a table of its own. A data element is loaded from its file and tabulated anew;
// a graph value has its table cloned. A null source returns before the out is cleared, and a
// source of neither kind answers S_OK with a null table.
HRESULT GPUtilities::CopyGraphData(IUnknown* source, IGPGraphDataTable** table)
{
    if (!source)
        return S_OK;
    CLEAR_OUT_OR_RETURN(table);
    if (QueryAs<IDataElement>(source)) {
        ComPtr<IUnknown> graph;
        const HRESULT loaded = LoadGraphOfDataElement(source, graph.put());
        if (loaded != S_OK)
            return loaded;
        // A path of neither graph file kind holds no chart.
        if (!graph)
            return S_FALSE;
        return MakeGraphDataTable(graph.get(), table);
    }
    if (auto value = QueryAs<IGPGraph>(source)) {
        ComPtr<IGPGraphDataTable> own;
        RETURN_IF_FAILED(value->get_DataTable(own.put()));
        RETURN_HR_IF_NULL(E_FAIL, own);
        auto cloneable = QueryAs<IClone>(own.get());
        RETURN_HR_IF_NULL(E_FAIL, cloneable);
        ComPtr<IClone> copy;
        RETURN_IF_FAILED(cloneable->Clone(copy.put()));
        return QueryTo<IGPGraphDataTable>(copy, table);
    }
    return S_OK;
}

// Gives the stored form rather than a table: a data element's chart is loaded and saved, a graph
// value's is taken from its table's metadata. A value whose table cannot be had answers S_OK with
// an empty VARIANT.
HRESULT GPUtilities::WriteGraphData(IUnknown* source, VARIANT* serialized)
{
    RETURN_IF_NULL_OUT(serialized);
    // Clears by the type the VARIANT holds, so the caller must pass one that was initialised.
    VariantClear(serialized);
    if (!source)
        return S_OK;
    if (QueryAs<IDataElement>(source)) {
        ComPtr<IUnknown> graph;
        const HRESULT loaded = LoadGraphOfDataElement(source, graph.put());
        if (loaded != S_OK)
            return loaded;
        return SaveGraph(graph.get(), serialized);
    }
    if (auto value = QueryAs<IGPGraph>(source)) {
        ComPtr<IGPGraphDataTable> table;
        if (SUCCEEDED(value->get_DataTable(table.put())))
            if (auto cells = QueryAs<IGPDataTable>(table.get()))
                RETURN_IF_FAILED(cells->get_Metadata(serialized));
    }
    return S_OK;
}

HRESULT GPUtilities::LoadGraph(VARIANT serialized, IUnknown** graphObject)
{
    return LoadGraphObject(serialized, graphObject);
}

HRESULT GPUtilities::SaveGraph(IUnknown* graphObject, VARIANT* serialized)
{
    return SaveGraphObject(graphObject, serialized);
}

HRESULT GPUtilities::AddGraphTables(IUnknown* graphObject) { return AddGraphTablesEx(graphObject, nullptr); }

// Appends a chart and its value as one pair; either may be null. S_OK is also the answer when the
// arrays are absent or an Add fails, so it does not prove that the pair was stored.
HRESULT GPUtilities::AddGraphTablesEx(IUnknown* graphObject, IGPGraph* graph)
{
    if (!graphObject && !graph)
        return S_OK;
    IArray* objects = GraphObjects();
    IArray* values = GraphValues();
    if (!objects || !values)
        return S_OK;
    // The pair goes in whole or not at all.
    LONG count = 0;
    if (FAILED(objects->get_Count(&count)) || FAILED(objects->Add(graphObject)))
        return S_OK;
    // count was read before the chart went in, so it is the chart's index: with three pairs the
    // new chart sits at 3, and Remove(3) takes it out again. Without that the two arrays would
    // differ in length and later pairs would not line up.
    if (FAILED(values->Add(graph)))
        (void)objects->Remove(count);
    return S_OK;
}

// The name is used as given, without the trimming and slash change of FindGraph. A name not in the
// tables answers S_OK.
HRESULT GPUtilities::RemoveGraphByName(BSTR name)
{
    LONG index = -1;
    ComPtr<IUnknown> found;
    RETURN_IF_FAILED(
        FindGraphInTables(std::wstring_view(name ? name : L"", SysStringLen(name)), &index, found.put(), nullptr));
    if (index < 0)
        return S_OK;
    IArray* objects = GraphObjects();
    ComPtr<IUnknown> entry;
    // The match may have come from the value array, so the chart at that index is compared with
    // the one returned before both halves are removed.
    if (FAILED(objects->get_Element(index, entry.put())) ||
        !IsSameObject(QueryAs<IGraphName>(entry.get()).get(), found.get()))
        return S_OK;
    const HRESULT removed = objects->Remove(index);
    if (IArray* values = GraphValues())
        (void)values->Remove(index);
    return removed;
}

HRESULT GPUtilities::RemoveGraph(IUnknown* graphObject)
{
    IArray* objects = GraphObjects();
    IArray* values = GraphValues();
    if (!objects)
        return S_OK;
    auto wanted = QueryAs<IGraphName>(graphObject);
    LONG count = 0;
    RETURN_IF_FAILED(objects->get_Count(&count));
    // Runs from the end down, because Remove(i) moves later entries one place forward. With the
    // chart at 1 and 2, removing 2 first leaves index 1 valid. There is no break, so a chart added
    // twice is removed twice.
    for (LONG i = count - 1; i >= 0; --i) {
        ComPtr<IUnknown> entry;
        if (FAILED(objects->get_Element(i, entry.put())))
            continue;
        auto graph = QueryAs<IGraphName>(entry.get());
        const bool same = graph.get() == wanted.get() || IsSameObject(graph.get(), graphObject);
        if (!same)
            continue;
        (void)objects->Remove(i);
        if (values)
            (void)values->Remove(i);
    }
    return S_OK;
}

// Lists the thread's pairs and then the host's charts as graph values; hostOnly leaves the pairs
// out. With nothing to list the answer is S_OK and a null enumerator.
HRESULT GPUtilities::EnumGraphValues(VARIANT_BOOL hostOnly, IEnumGPValue** graphs)
{
    CLEAR_OUT_OR_RETURN(graphs);
    return Boundary([&]() -> HRESULT {
        BaseArray<IGPValue*> collected;
        // AppendGraphValue leaves owned references in collected. This guard releases them on the
        // way out of the lambda, after an exception too, so the enumerator has to hold references
        // of its own.
        struct Releaser {
            BaseArray<IGPValue*>& list;
            ~Releaser()
            {
                for (IGPValue* value : list)
                    if (value)
                        value->Release();
            }
        } releaser{collected};
        IArray* objects = GraphObjects();
        IArray* values = GraphValues();
        LONG count = 0;
        if (objects && FAILED(objects->get_Count(&count)))
            count = 0;
        if (!hostOnly)
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IUnknown> value;
                ComPtr<IUnknown> object;
                if (values)
                    (void)values->get_Element(i, value.put());
                (void)objects->get_Element(i, object.put());
                auto graph = QueryAs<IGPGraph>(value.get());
                auto chart = QueryAs<IGraphName>(object.get());
                if (graph || chart)
                    (void)AppendGraphValue(collected, graph.get(), chart.get());
            }
        if (EnsureHostUI())
            if (auto host = QueryAs<IHostGraphList>(services_.hostUI.get())) {
                LONG hostCount = 0;
                if (FAILED(host->get_GraphCount(&hostCount)))
                    hostCount = 0;
                for (LONG i = 0; i < hostCount; ++i) {
                    ComPtr<IUnknown> chart;
                    if (FAILED(host->get_Graph(i, chart.put())) || !chart)
                        continue;
                    // The host may show a chart that is also in the tables; it was listed above.
                    // With hostOnly the tables were skipped, so it has to stay.
                    if (!hostOnly && TablesHoldGraph(chart.get()))
                        continue;
                    (void)AppendGraphValue(collected, nullptr, chart.get());
                }
            }
        if (collected.GetCount() == 0)
            return S_OK;
        return SimpleEnumerator<IEnumGPValue, IGPValue*>::Create(collected, graphs);
    });
}

bool GPUtilities::TablesHoldGraph(IUnknown* graphObject)
{
    IArray* objects = GraphObjects();
    LONG count = 0;
    if (!objects || FAILED(objects->get_Count(&count)))
        return false;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> entry;
        if (SUCCEEDED(objects->get_Element(i, entry.put())) && entry && IsSameObject(entry.get(), graphObject))
            return true;
    }
    return false;
}

// Searches the thread's tables first and the host's charts second. The name is normalised for
// both, so "maps/roads" finds "maps\roads". Not found is S_FALSE with null outs.
HRESULT GPUtilities::FindGraph(BSTR name, IUnknown** graphObject, IGPGraph** graph)
{
    CLEAR_OUT_OR_RETURN(graphObject);
    if (graph)
        *graph = nullptr;
    if (SysStringLen(name) == 0)
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        const std::wstring normalized = NormalizedGraphName(std::wstring_view(name, SysStringLen(name)));
        LONG index = -1;
        const HRESULT inTables = FindGraphInTables(normalized, &index, graphObject, graph);
        RETURN_IF_FAILED(inTables);
        // The index decides, since a pair found by its value may leave graphObject null.
        if (index >= 0)
            return inTables;
        if (!EnsureHostUI())
            return S_FALSE;
        auto host = QueryAs<IHostGraphList>(services_.hostUI.get());
        if (!host)
            return S_FALSE;
        LONG count = 0;
        if (FAILED(host->get_GraphCount(&count)))
            return S_FALSE;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> entry;
            if (FAILED(host->get_Graph(i, entry.put())))
                continue;
            auto chart = QueryAs<IGraphName>(entry.get());
            if (!NameIs(chart.get(), normalized))
                continue;
            *graphObject = ComPtr<IGraphName>(chart).detach();
            // The host lists charts without graph values, so one is made when asked for. Its
            // failure is ignored: S_OK may come with a null graph.
            if (graph)
                (void)CreateGraphValue(chart.get(), graph);
            return S_OK;
        }
        return S_FALSE;
    });
}

// Builds a stem from the data's base name and the suffix, then tries it bare and with 1, 2 and so
// on until no known graph has the name and the container does not refuse it. Base "roads" and
// suffix "Graph" give "roads_Graph", then "roads_Graph1"; with maxLength 8 they give "roads_Gr",
// then "roads_Gr1". E_FAIL means the numbers ran out.
HRESULT GPUtilities::MakeGraphOutputName(IUnknown* container, BSTR suffix, LONG maxLength, IGPValue* value,
                                         IGPValue* output, BSTR* name, IGPGraph** graph)
{
    CLEAR_OUT_OR_RETURN(name);
    if (graph)
        *graph = nullptr;
    const std::size_t limit = static_cast<std::size_t>(maxLength > 0 ? maxLength : kDefaultGraphNameLength);
    return Boundary([&]() -> HRESULT {
        // The value whose data names the graph.
        ComPtr<IGPValue> base(value);
        if (auto table = QueryAs<IGPValueTable>(value)) {
            ComPtr<IGPValue> first;
            if (FAILED(table->GetValue(0, 0, first.put())))
                first.reset();
            ComPtr<IGPValue> unpacked;
            if (FAILED(UnpackGPValue(first.get(), unpacked.put())))
                unpacked.reset();
            base = unpacked;
        }
        // A view or a layer is replaced by the data behind it, so the name follows the data source
        // and not the display object.
        if (auto view = QueryAs<IGPTableView>(base.get())) {
            ComPtr<IDETable> table;
            (void)view->get_DETable(table.put());
            base = QueryAs<IGPValue>(table.get());
        } else if (auto layer = QueryAs<IGPLayer>(base.get())) {
            ComPtr<IDataElement> element;
            (void)layer->get_DataElement(element.put());
            base = QueryAs<IGPValue>(element.get());
        }
        const std::wstring baseName = GraphBaseName(base.get());
        const std::wstring_view suffixText(suffix ? suffix : L"", SysStringLen(suffix));
        std::wstring stem = baseName.empty() ? std::wstring(suffixText) : baseName + L"_" + std::wstring(suffixText);
        if (stem.size() > limit)
            stem.resize(limit);

        ComPtr<IGPValue> unpackedOutput;
        RETURN_IF_FAILED(UnpackGPValue(output, unpackedOutput.put()));
        const std::wstring current = TextOf(unpackedOutput.get());
        auto test = QueryAs<IGPOutputNameTest>(container);

        for (LONG number = 0; number < kLastGraphNameNumber; ++number) {
            const std::wstring candidate = number == 0 ? stem : stem + std::to_wstring(number);
            // Checked before the lookup: an output that already has this name keeps it, whereas
            // FindGraph could report the output's own graph and push the number up.
            if (!current.empty() && !candidate.empty() && EqualsNoCase(current, candidate))
                return BString(candidate).copy_to(name);
            BString text(candidate);
            ComPtr<IUnknown> existing;
            ComPtr<IGPGraph> existingValue;
            const HRESULT known = FindGraph(text.get(), existing.put(), existingValue.put());
            // S_OK from TestName rejects the candidate, as does a known graph or a failed lookup.
            if (FAILED(known) || existing || existingValue || !test || test->TestName(text.get(), 0) == S_OK)
                continue;
            if (graph) {
                ComPtr<IGPDataType> type;
                ComPtr<IGPValue> made;
                if (SUCCEEDED(OxCreateInstance(CLSID_GPGraphType, type)) && type &&
                    SUCCEEDED(type->CreateValue(text.get(), made.put())))
                    (void)QueryTo<IGPGraph>(made, graph);
            }
            return text.copy_to(name);
        }
        return E_FAIL;
    });
}

} // namespace kavo
