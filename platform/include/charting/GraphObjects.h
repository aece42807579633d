// The charting component: graph objects (charts) made of series and a few
// other elements, each element a record of named fields. A series has the
// fields "data" (the data source, a table view), "x" and "y" (texts) and
// "label" (optional); its record opens with the tag "series" and the
// series' kind word ("line", "bar", ...). The first auxiliary element is
// the chart's title ("title=main text=..."), the second its axes
// ("axes=main xtitle=... ytitle=...", both optional); further elements are
// notes ("note=N text=..."). Auxiliary elements exist once set.
//
// Stream form of a graph: a 16-bit version (1), the name, the series count
// and each series, the two auxiliary elements (null when unset), the count
// of further elements and each, every element in the object form. An
// element's stream form: a 16-bit version (1), its role and its tag value;
// field values stay out of the stored form (they travel in the graph's data
// table). Readers accept the element class only, and only in its role.
//
// A chart file holds one graph in the object form (its class identifier,
// then its stream form). Graphs load only local regular files of at most
// kMaxChartFileBytes, and only a file of their own class.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

#include <cstddef>

struct IGPDataType;
struct IGPValue;

inline constexpr CLSID CLSID_GraphObject = MakeGuid("{58B570A4-02AE-44FC-B36F-630AE32EA4E4}");
// The scatter-plot matrix chart: the same content under a class of its own.
inline constexpr CLSID CLSID_SpmGraphObject = MakeGuid("{022964B5-AA6B-4A10-91E9-801AFF8788E6}");
inline constexpr CLSID CLSID_GraphElement = MakeGuid("{EBE229E6-90CB-5415-9038-FB2FE4B8A859}");

// The command that drops the field values of every element.
inline constexpr wchar_t kGraphClearDataCommand[] = L"CLEAR_DATA";

// The largest chart file a graph reads.
inline constexpr std::size_t kMaxChartFileBytes = 16u << 20;

// What a graph holds. Elements are handed out as IUnknown (they answer
// IGraphElement); positions outside give null and S_OK.
struct IGraphContent : IUnknown {
    static constexpr IID iid = MakeGuid("{CCB2226C-6385-4A9E-82F2-2977B2C13FF2}");
    virtual HRESULT get_SeriesCount(LONG* count) = 0;
    virtual HRESULT get_Series(LONG index, IUnknown** element) = 0;
    virtual HRESULT get_FirstAuxiliaryElement(IUnknown** element) = 0;
    virtual HRESULT get_SecondAuxiliaryElement(IUnknown** element) = 0;
    virtual HRESULT get_FurtherElementCount(LONG* count) = 0;
    virtual HRESULT get_FurtherElement(LONG index, IUnknown** element) = 0;
    // Appends a series of the kind the text names (a word without blanks,
    // "=" or ";"); E_INVALIDARG for any other text. The out may be null.
    virtual HRESULT AddSeries(BSTR kind, IUnknown** element) = 0;
    // Sets the title or the axes (replacing the one there), or appends a
    // note; the out may be null.
    virtual HRESULT SetTitle(IUnknown** element) = 0;
    virtual HRESULT SetAxes(IUnknown** element) = 0;
    virtual HRESULT AddNote(IUnknown** element) = 0;
    // Replaces the graph with the one a ".tee" chart file holds, as
    // IGraphName::LoadFromFile does.
    virtual HRESULT LoadTeeFile(BSTR path) = 0;

protected:
    ~IGraphContent() = default;
};

// The graph's name.
struct IGraphName : IUnknown {
    static constexpr IID iid = MakeGuid("{37C4C49C-66CC-4B39-ADE8-15E2E270D8B1}");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    // Replaces the graph with the one the chart file at the path holds:
    // E_INVALIDARG for an empty path or one that names no local file, the
    // file reader's failure (PLATFORM_E_FILE_TOO_LARGE past
    // kMaxChartFileBytes), E_FAIL for a file of another class; a graph that
    // fails to load is left as it was.
    virtual HRESULT LoadFromFile(BSTR path) = 0;

protected:
    ~IGraphName() = default;
};

// The data of the series: series i's field values as an array of texts
// (VT_ARRAY | VT_BSTR, empty text for none); setting VT_EMPTY drops them.
// ExecuteCommand knows kGraphClearDataCommand (E_INVALIDARG otherwise).
struct IGraphSeriesData : IUnknown {
    static constexpr IID iid = MakeGuid("{7CCA3006-FEA6-4B9B-98CF-9BC00196EF29}");
    virtual HRESULT get_SeriesData(LONG index, VARIANT* data) = 0;
    virtual HRESULT put_SeriesData(LONG index, VARIANT data) = 0;
    virtual HRESULT ExecuteCommand(BSTR command) = 0;

protected:
    ~IGraphSeriesData() = default;
};

// One element: its fields and the tag that opens its record text. Field
// indexes outside give E_INVALIDARG.
struct IGraphElement : IUnknown {
    static constexpr IID iid = MakeGuid("{82F99956-A431-4A70-B460-772AC1203FA7}");
    virtual HRESULT get_FieldCount(LONG* count) = 0;
    virtual HRESULT get_FieldName(LONG index, BSTR* name) = 0;
    // The calling thread's data type of the field, from the data type
    // factory; null when it cannot be had.
    virtual HRESULT get_FieldDataType(LONG index, IGPDataType** type) = 0;
    // A kind object; one answering IGraphDataSourceKind marks a data source.
    virtual HRESULT get_FieldKind(LONG index, IUnknown** kind) = 0;
    virtual HRESULT get_FieldOptional(LONG index, VARIANT_BOOL* optional) = 0;
    // The field's value, null when it has none.
    virtual HRESULT get_FieldValue(LONG index, IGPValue** value) = 0;
    virtual HRESULT putref_FieldValue(LONG index, IGPValue* value) = 0;
    virtual HRESULT get_RecordTagName(BSTR* name) = 0;
    virtual HRESULT get_RecordTagValue(BSTR* value) = 0;

protected:
    ~IGraphElement() = default;
};

// The host application's own graphs, as its UI object lists them.
struct IHostGraphList : IUnknown {
    static constexpr IID iid = MakeGuid("{EFFF76B8-1004-48A8-857D-6E4A5578BDD4}");
    virtual HRESULT get_GraphCount(LONG* count) = 0;
    // The graph at an index, as IUnknown; null outside.
    virtual HRESULT get_Graph(LONG index, IUnknown** graph) = 0;

protected:
    ~IHostGraphList() = default;
};

// Writes the graph as a chart file at the path, replacing what is there.
HRESULT WriteChartFile(IUnknown* graph, const wchar_t* path);

// The kind object of every field.
struct IGraphFieldKind : IUnknown {
    static constexpr IID iid = MakeGuid("{6A7379CC-0441-5D34-83CF-3F8290B64773}");

protected:
    ~IGraphFieldKind() = default;
};

// The kind of a data-source field: a layer, table or dataset given by name
// or path.
struct IGraphDataSourceKind : IUnknown {
    static constexpr IID iid = MakeGuid("{15844BBD-AEC1-4315-9BA9-9A95A3644AF9}");

protected:
    ~IGraphDataSourceKind() = default;
};
