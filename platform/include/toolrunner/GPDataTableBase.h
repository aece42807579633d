// The geoprocessing core library's data table bases: GPDataTableBase, a
// value of records of any width kept in the value table base's cell store,
// with a metadata VARIANT (bytes) that the leaf keeps its own object in;
// and GPDataTableTypeBase, its data type. The leaf supplies the four hooks
// that turn one record into its tag text and back and keep its object.
//
// Text form: the records' texts (WriteRecordText) joined by "; ".
// SetAsText first hands the whole text to BuildGraphFromText, then reads
// each ";"-separated record with ReadRecordText; all or nothing: a text
// that cannot be read leaves the table (and its metadata) as it was and
// answers S_FALSE with an error on the message.
//
// Stream form: a 16-bit version (1; 0 reads alike), the value base's part,
// the metadata bytes (32-bit count, 0 for none), the 32-bit record count
// and, per record, its 32-bit cell count and the cells in the foundation
// object form. Cells are read back only as value classes of the data type
// factory's types or the platform's element classes (from XML too: a cell of
// another class is refused). XML form: the type
// "GPDataTableBase", the value base's part, the metadata as hexadecimal
// text "Metadata" (when there is any), and each record as a value list
// "Record", in order. Copies clone the cells and copy the metadata; after
// every load or copy the leaf restores its object from the metadata.
#pragma once

#include "elemfound/DocumentVersionSupport.h"
#include "oxbase/Variant.h"
#include "toolrunner/GPValueTableBase.h"
#include "toolrunner/IGPDataTable.h"
#include "veltraxis/IGPGraph.h"

#include <vector>

// The XML type of the data tables.
inline constexpr wchar_t kGPDataTableBaseXmlType[] = L"GPDataTableBase";
// The most cells one record of a data table holds.
inline constexpr LONG kMaxDataTableFields = 4096;

class GPDataTableBase : public GPValueTableBase, public IGPDataTable, public IDocumentVersionSupport {
public:
    // IGPValue: the value base's data type; empty while it has no record;
    // Empty drops the cells and the metadata.
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;

    // IClone: from any data table, through its IGPDataTable.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IGPDataTable. Negative positions give E_INVALIDARG; SetValue refuses
    // records from kMaxValueTableRecords and fields from kMaxDataTableFields
    // on.
    HRESULT get_ColumnCount(LONG* count) override;
    HRESULT get_RecordCount(LONG* count) override;
    HRESULT GetValue(LONG record, LONG field, IGPValue** value) override;
    HRESULT SetValue(LONG record, LONG field, IGPValue* value) override;
    HRESULT GetRow(LONG record, IArray** row) override;
    HRESULT get_Metadata(VARIANT* metadata) override;
    // Stores a copy and lets the leaf restore its object from it.
    HRESULT put_Metadata(VARIANT metadata) override;

    // IGPValueExpression: as the value table base, the metadata kept; the
    // text without a variable manager is this table's text form.
    HRESULT ResolveValue(IGPVariableManager* manager, IGPValue** resolved) override;
    HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) override;

    // IDocumentVersionSupport: from document version 4; nothing stands in
    // below (null and S_OK).
    HRESULT IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported) override;
    HRESULT ConvertToSupportedObject(kavoTerrixVersion version, IUnknown** replacement) override;

    using GPValueTableBase::get_DataType;

protected:
    GPDataTableBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept;
    ~GPDataTableBase() override;

    // The hooks. ReadRecordText gives the cells of a record from its text;
    // WriteRecordText the text of a record from its cells; RestoreGraph
    // reloads the leaf's object from the metadata; BuildGraphFromText
    // builds it from a whole text and stores it in the metadata.
    virtual HRESULT ReadRecordText(LONG record, BSTR text, IArray** values) = 0;
    virtual HRESULT WriteRecordText(LONG record, BSTR* text) = 0;
    virtual HRESULT RestoreGraph() = 0;
    virtual HRESULT BuildGraphFromText(BSTR text) = 0;

    const Variant& Metadata() const noexcept { return metadata_; }
    // Sets the metadata without restoring.
    void StoreMetadata(Variant metadata) noexcept { metadata_ = std::move(metadata); }

private:
    HRESULT ReadRecords(std::wstring_view text, std::vector<Record>& records);

    Variant metadata_;
};

// The data type of a data table; the leaf fills the descriptor.
class GPDataTableTypeBase : public GPDataType, public IGPDataTableType {
protected:
    GPDataTableTypeBase() noexcept = default;
    ~GPDataTableTypeBase() override = default;
};
