// The graph value and the graph data table: a chart held as a parameter
// value (its name or graph file path, the data table with its series and
// the data element it came from), and the table that holds one record per
// element of the chart. With their data types' marker faces and classes.
#pragma once

#include "com/unknown.h"

struct IDataElement;
struct IGPGraphDataTable;

inline constexpr CLSID CLSID_GPGraphDataTableTypeName = MakeGuid("{6B4F4815-00B3-4B5F-BA22-E763952273E5}");
inline constexpr CLSID CLSID_GPGraphDataTableType = MakeGuid("{DD1972D2-0C7A-4F5E-959C-CD2D5CCED50A}");
inline constexpr CLSID CLSID_GPGraphDataTable = MakeGuid("{15D5D06B-9BA8-4256-B5D5-D32EF707D29C}");
inline constexpr CLSID CLSID_GPGraphType = MakeGuid("{26995EBF-EFDF-4127-89BC-CBDD4B288053}");
inline constexpr CLSID CLSID_GPGraph = MakeGuid("{5DE89480-6059-45D8-A35B-7DFC48F45E54}");

struct IGPGraph : IUnknown {
    static constexpr IID iid = MakeGuid("{6E202D1C-8741-4C6A-90F9-E483F1983DB7}");
    virtual HRESULT get_NameString(BSTR* name) = 0;
    virtual HRESULT put_NameString(BSTR name) = 0;
    virtual HRESULT get_DataTable(IGPGraphDataTable** table) = 0;
    virtual HRESULT putref_DataTable(IGPGraphDataTable* table) = 0;
    virtual HRESULT get_DataElement(IDataElement** element) = 0;
    virtual HRESULT putref_DataElement(IDataElement* element) = 0;

protected:
    ~IGPGraph() = default;
};

struct IGPGraphDataTable : IUnknown {
    static constexpr IID iid = MakeGuid("{0EDBE8D9-8F10-4478-A200-B64C503E3812}");
    // The chart's element at a position (series first, then the two
    // auxiliary elements, then the further ones), as the chart's element
    // face; null past them.
    virtual HRESULT GetGraphElement(LONG position, IUnknown* graph, IUnknown** element) = 0;

protected:
    ~IGPGraphDataTable() = default;
};

// Markers of the data types and the type name.
struct IGPGraphType : IUnknown {
    static constexpr IID iid = MakeGuid("{DDC2AB73-A3A0-4AF8-8485-B182B67EED4B}");

protected:
    ~IGPGraphType() = default;
};

struct IGPDataTableType : IUnknown {
    static constexpr IID iid = MakeGuid("{6203AA34-826B-478C-8C77-A7A1D4100299}");

protected:
    ~IGPDataTableType() = default;
};

struct IGPGraphDataTableType : IUnknown {
    static constexpr IID iid = MakeGuid("{7199C91F-614C-4449-9FD7-A30D2BC91C2A}");

protected:
    ~IGPGraphDataTableType() = default;
};

struct IGPDataTableTypeName : IUnknown {
    static constexpr IID iid = MakeGuid("{7B8C2F63-955B-4714-850D-576F2D09D156}");

protected:
    ~IGPDataTableTypeName() = default;
};
