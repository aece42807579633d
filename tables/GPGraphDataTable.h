// GPGraphDataTable, GPGraphDataTableType and GPGraphDataTableTypeName: the
// data table behind a graph value, one record per element of the chart
// (its series first, then its other elements), one cell per field of the
// element; the chart itself is kept in the table's metadata. With its data
// type and the type's name object, both the platform's bases configured
// with this family's names.
#pragma once

#include "charting/GraphObjects.h"
#include "server/Unknown.h"
#include "tables/GPDataTableTypeNameBase.h"
#include "tables/TableKinds.h"
#include "toolrunner/GPDataTableBase.h"
#include "values/DataType.h"
#include "veltraxis/IGPGraph.h"

namespace kavo {

class GPGraphDataTable final : public Unknown, public GPDataTableBase, public IGPGraphDataTable {
    KAVO_INTERFACES(GPGraphDataTable, IGPValue, IGPDescribe, IClone, IPersistStream,
                    AnswerAs<IPersist, IPersistStream>, IXMLSerialize, IGPDataTable, IGPValueExpression,
                    IDocumentVersionSupport, IGPGraphDataTable, IGPValueTable)
    KAVO_IDENTITY(kGPGraphDataTableIdentity)

public:
    explicit GPGraphDataTable(IUnknown* outer)
        : Unknown(outer), GPDataTableBase(*Identity.clsid, *Identity.dataTypeClass)
    {
    }

    // IGPValueTable: the columns are the widest record's cells; column 0 a
    // composite of the feature layer, raster layer and table view types,
    // every other column (negative ones too) a variant type; null with S_OK
    // when the type cannot be made. The operations that change the shape
    // answer E_NOTIMPL.
    HRESULT get_DataTypeCount(LONG* count) override { return get_ColumnCount(count); }
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT GetRecord(LONG index, IArray** record) override { return GetRow(index, record); }
    HRESULT AddDataType(IGPDataType*) override { return E_NOTIMPL; }
    HRESULT RemoveDataType(LONG) override { return E_NOTIMPL; }
    HRESULT AddRecord(IArray*) override { return E_NOTIMPL; }
    HRESULT InsertRecord(LONG, IArray*) override { return E_NOTIMPL; }
    HRESULT ReplaceRecord(LONG, IArray*) override { return E_NOTIMPL; }
    HRESULT RemoveRecord(LONG) override { return E_NOTIMPL; }
    HRESULT RemoveValue(IGPValue*) override { return E_NOTIMPL; }

    // IGPGraphDataTable: with n series, positions 0 to n-1 the series, n
    // and n+1 the auxiliary elements, from n+2 on the further elements;
    // null elsewhere (S_OK). A graph that is no chart: E_INVALIDARG.
    HRESULT GetGraphElement(LONG position, IUnknown* graph, IUnknown** element) override;

    using GPDataTableBase::get_DataType;
    using GPDataTableBase::GetAsText;

protected:
    // The record hooks: a record's cells from its tag text (data sources
    // resolved as a map member, a document table view or a data element,
    // in that order; other fields by their data type) and back.
    HRESULT ReadRecordText(LONG record, BSTR text, IArray** values) override;
    HRESULT WriteRecordText(LONG record, BSTR* text) override;
    // The chart from the metadata, or none.
    HRESULT RestoreGraph() override;
    // A new chart from the text's "series" tags, stored in the metadata;
    // the first series' kind decides its class ("spm@series": the
    // scatter-plot matrix).
    HRESULT BuildGraphFromText(BSTR text) override;

private:
    ~GPGraphDataTable() override = default;

    HRESULT ElementOf(LONG record, ComPtr<IGraphElement>& element);

    ComPtr<IGraphContent> graph_;
};

class GPGraphDataTableType final : public Unknown, public GPDataTableTypeBase, public IGPGraphDataTableType {
    KAVO_INTERFACES(GPGraphDataTableType, IGPDataType, IClone, IGPDataTableType, IGPGraphDataTableType)
    KAVO_IDENTITY(kGPGraphDataTableTypeKind.identity)

public:
    explicit GPGraphDataTableType(IUnknown* outer) : Unknown(outer)
    {
        FillDescriptor(descriptor_, kGPGraphDataTableTypeKind);
    }

private:
    ~GPGraphDataTableType() override = default;
};

inline constexpr DataTypeNameTexts kGraphDataTableTypeNameTexts{kGPGraphDataTableTypeKind.Name(), 4630, 4631, 4632};

class GPGraphDataTableTypeName final
    : public GPDataTableTypeNameBase<GPGraphDataTableTypeName, kGraphDataTableTypeNameTexts, CLSID_GPGraphDataTableType> {
    KAVO_INTERFACES(GPGraphDataTableTypeName, IName, IGPName, IGPDataTypeName, IGPDataTableTypeName, IXMLSerialize,
                    IPersistStream, AnswerAs<IPersist, IPersistStream>, IDocumentVersionSupport)
    KAVO_IDENTITY(&CLSID_GPGraphDataTableTypeName, L"GPGraphDataTableTypeName")

public:
    explicit GPGraphDataTableTypeName(IUnknown* outer) : GPDataTableTypeNameBase(outer) {}

private:
    ~GPGraphDataTableTypeName() override = default;
};

} // namespace kavo
