// The geoprocessing core library's value table bases: GPValueTableBase, a
// value made of records with one value (a cell) per column, and
// GPValueTableTypeBase, the data type that lists the columns. A column has a
// data type, a display name, a width, a read-only flag and the class of the
// dialog control that edits it. The leaves supply IUnknown's methods, their
// class identity and the XML type name.
//
// Text form: records joined by ";", cells by one blank, "#" for an empty
// cell; nothing or "#" is the empty table. A cell that holds a blank, ";", a
// quote or a leading "#" is written in single quotes (double quotes when it
// holds a single quote and no double one); inside quotes a backslash escapes
// the quote and the backslashes before it, any other backslash stands as it
// is, so every cell reads back as it was printed. Cells are made by their
// column type's CreateValue.
//
// Stream form of the value: a 16-bit version (1), the value base's part, the
// name object of the value's data type (every column, types by name), the
// 32-bit record count and every cell in the foundation object form, record
// by record. XML form: the value base's part, the type's name object as
// "DataTypeName", the record count as "RecordCount" and, when there are
// records, every cell, record by record, as the value list "Values".
#pragma once

#include "com/com_ptr.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/UID.h"
#include "toolrunner/IGPValueExpression.h"
#include "toolrunner/IGPValueTable.h"
#include "toolrunner/ValueTableColumns.h"

#include <string>
#include <vector>

// One column, as both bases keep it.
using GPValueTableColumn = ValueTableColumn<IGPDataType>;

// The numbered error put on the message of a text that cannot be read: a
// quote left open, more cells than columns, a cell its column type refuses.
inline constexpr LONG kMessageInvalidValueTableText = 818;
// The most records the text form reads into a value table.
inline constexpr LONG kMaxValueTableRecords = 1000000;

class GPValueTableBase : public GPValue, public IGPValueTable, public IGPValueExpression {
public:
    // IGPValue. The data type is a new type object holding the columns.
    // Empty removes the records and keeps the columns.
    HRESULT get_DataType(IGPDataType** type) override;
    HRESULT IsEmpty(VARIANT_BOOL* empty) override;
    HRESULT Empty() override;
    HRESULT GetAsText(BSTR* text) override;
    // S_FALSE with an error on the message for a text that cannot be read;
    // E_INVALIDARG for a text of more than kMaxValueTableRecords records and
    // E_OUTOFMEMORY when memory runs out, each with an error carrying that
    // status and saying why on the message. The table is then left as it was.
    HRESULT SetAsText(BSTR text, IGPMessage** message) override;
    // Removes every column and record.
    virtual HRESULT Clear();

    // IClone: the columns are taken from the source's data type, the cells
    // are copied through IClone (variables are shared). Equal when the
    // column types and every cell are equal by IClone (display names,
    // widths and flags are the type's business).
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT Serialize(IXMLSerializeData* data) override;
    HRESULT Deserialize(IXMLSerializeData* data) override;

    // IGPValueTable. Indexes outside the columns or records give
    // E_INVALIDARG. A record is an IArray with at most one value per column
    // (missing cells are empty); a table without columns holds no records
    // (E_INVALIDARG). A new column gives every record an empty value of its
    // type; removing the last column removes the records.
    HRESULT get_DataTypeCount(LONG* count) override;
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT AddDataType(IGPDataType* type) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_RecordCount(LONG* count) override;
    HRESULT GetValue(LONG row, LONG column, IGPValue** value) override;
    HRESULT SetValue(LONG row, LONG column, IGPValue* value) override;
    HRESULT AddRecord(IArray* record) override;
    HRESULT InsertRecord(LONG index, IArray* record) override;
    HRESULT ReplaceRecord(LONG index, IArray* record) override;
    HRESULT RemoveRecord(LONG index) override;
    HRESULT GetRecord(LONG index, IArray** record) override;
    // S_FALSE when no record holds the value.
    HRESULT RemoveValue(IGPValue* value) override;

    // IGPValueExpression, cell by cell.
    HRESULT get_Resolved(VARIANT_BOOL* resolved) override;
    HRESULT put_Resolved(VARIANT_BOOL resolved) override;
    HRESULT ResolveValue(IGPVariableManager* manager, IGPValue** resolved) override;
    HRESULT GetVariableNames(IStringArray** names) override;
    HRESULT get_Variables(IArray** variables) override;
    HRESULT putref_Variables(IArray* variables) override;
    HRESULT GetAsText(IGPVariableManager* manager, BSTR* text) override;

    // The value table base behind an object of this platform; null for any
    // other object.
    static GPValueTableBase* Of(IUnknown* object) noexcept;
    // Replaces the columns (the records are removed).
    HRESULT SetColumns(std::vector<GPValueTableColumn> columns);

protected:
    GPValueTableBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept;
    ~GPValueTableBase() override;

    // A new empty table of this value's class.
    virtual HRESULT CreateValueTable(IGPValueTable** table);

    // The cell store, for a base that keeps records of widths of its own
    // (the data table): the records, and the step after a change.
    using Record = std::vector<ComPtr<IGPValue>>;
    std::vector<Record>& Records() noexcept { return records_; }
    const std::vector<Record>& Records() const noexcept { return records_; }
    void RecordsChanged() noexcept { Changed(); }

private:

    // The text form; with variableNames, cells that are model variables are
    // written by their names.
    HRESULT TextForm(bool variableNames, BSTR* text);
    HRESULT TakeRecord(IArray* record, Record& cells) const;
    HRESULT TakeColumns(IGPDataType* type);
    HRESULT EmptyCell(std::size_t column, ComPtr<IGPValue>& cell) const;
    HRESULT ReadCells(std::wstring_view text, std::vector<Record>& records, bool& refused) const;
    void Changed() noexcept;
    bool HasRecord(LONG index) const noexcept { return index >= 0 && static_cast<std::size_t>(index) < records_.size(); }
    bool HasColumn(LONG index) const noexcept { return index >= 0 && static_cast<std::size_t>(index) < columns_.size(); }

    std::vector<GPValueTableColumn> columns_;
    std::vector<Record> records_;
    VARIANT_BOOL resolved_ = VARIANT_FALSE;
};

class GPValueTableTypeBase : public GPDataType, public IGPValueTableType {
public:
    // IGPDataType. The full name is a GPValueTableTypeName with every column
    // and its read-only flag. CreateValue makes a table over copies of the
    // columns and reads the text into it (a text it cannot read gives no
    // value and E_FAIL).
    HRESULT get_FullName(IName** name) override;
    HRESULT CreateValue(BSTR text, IGPValue** value) override;
    // Another value table type is checked by count (a message of code 1 and
    // S_FALSE when they differ), then column by column, one message each in
    // a list.
    HRESULT ValidateDataType(IGPDataType* other, IGPMessage** message) override;
    // A value table is checked cell by cell, record by record, one message
    // per cell in a list; a composite domain gives column i its member i.
    HRESULT ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message) override;
    // Removes every column.
    virtual HRESULT Clear();

    // IClone: the columns (their types shared) and the descriptor.
    HRESULT Assign(IClone* source) override;
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;

    // IGPValueTableType. Indexes outside the columns give E_INVALIDARG, the
    // out argument cleared. A width of 0 is kept as 20, as the name object
    // keeps it, so that a type survives its name; other widths stay.
    HRESULT get_Count(LONG* count) override;
    HRESULT get_DataType(LONG index, IGPDataType** type) override;
    HRESULT get_Width(LONG index, LONG* width) override;
    HRESULT get_DisplayName(LONG index, BSTR* name) override;
    HRESULT AddDataType(IGPDataType* type, BSTR displayName, LONG width, IUID* control) override;
    HRESULT RemoveDataType(LONG index) override;
    HRESULT get_ControlCLSID(LONG index, IUID** control) override;
    HRESULT put_ReadOnly(LONG index, VARIANT_BOOL readOnly) override;
    HRESULT get_ReadOnly(LONG index, VARIANT_BOOL* readOnly) override;

    // Disambiguates the IGPDataType getters from the column getters.
    using GPDataType::get_ControlCLSID;
    using GPDataType::get_DisplayName;

protected:
    GPValueTableTypeBase() noexcept;
    ~GPValueTableTypeBase() override;

private:
    std::vector<GPValueTableColumn> columns_;
};
