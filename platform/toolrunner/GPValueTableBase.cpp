/*
 * Implements a table value made of typed columns and records of cells, and the data type object
 * that describes such a table. The type holds columns only and makes values through CreateValue; a
 * value carries its own column list, turns it back into a type in get_DataType and reads one in
 * through TakeColumns. Cells are found by position, so every record must hold one cell per column,
 * with null standing for an empty cell. Streams and XML store the columns as the name object of
 * the type, followed by the cells row by row. A completed edit ends in Changed, which keeps the
 * dirty and empty flags in step with the records.
 */
#include "toolrunner/GPValueTableBase.h"

#include "ValueTableText.h"
#include "com/BstrBuilder.h"
#include "com/errors.h"
#include "oxbase/CloneHelpers.h"
#include "elemfound/GPName.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GPValueArrayObject.h"
#include "toolrunner/GPValueResolver.h"
#include "elemfound/IGPVariable.h"
#include "toolrunner/IGPValueTableTypeName.h"
#include "veltraxis/IGPCompositeDomain.h"
#include "toolrunner/GPDomain.h"

#include <utility>

namespace {

// Save writes this number first and Load hands it to ReadStreamVersion before reading anything
// else, so the two must change together.
constexpr SHORT kStreamVersion = 1;
// A column added with width 0 gets this width, as in the type's name object.

HRESULT NewMessageList(ComPtr<IGPMessageList>& list, IGPMessage** message)
{
    // The caller gets two references to one object: list to add to, and message as the result.
    // Messages added later therefore show up in the message already handed out.
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageListObject, list)) || !list);
    return QueryTo<IGPMessage>(list, message);
}

HRESULT NewNumberedMessage(LONG type, LONG code, IGPMessage** message)
{
    ComPtr<IGPMessageCode> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    // Only the type and the code are set here; no text is passed along.
    RETURN_IF_FAILED(made->SetCode(type, code));
    return QueryTo<IGPMessage>(made, message);
}

// Callers compare the result with S_OK exactly, so a failure and any other success code both count
// as a child that is absent.
HRESULT FindChild(IXMLSerializeData* data, const wchar_t* name, LONG& index)
{
    index = -1;
    return data->FindElement(BString(name).get(), &index);
}

HRESULT ReadChildObject(IXMLSerializeData* data, LONG index, const wchar_t* typeName, ComPtr<IUnknown>& object)
{
    // Deserialize reads two children through the same pointer, so the first object is let go
    // before the slot is filled again.
    object.reset();
    return data->ReadObject(index, BString(c_xml_ns_kavo).get(), BString(typeName).get(), object.put());
}

// Succeeds only with a data type in hand: a null name, or a name that opens some other kind of
// object, gives E_FAIL.
HRESULT OpenDataType(IName* name, ComPtr<IGPDataType>& type)
{
    type.reset();
    RETURN_HR_IF_NULL(E_FAIL, name);
    ComPtr<IUnknown> opened;
    RETURN_IF_FAILED(name->Open(opened.put()));
    type = QueryAs<IGPDataType>(opened.get());
    return type ? S_OK : E_FAIL;
}

// The columns of a value table type.
HRESULT ColumnsOf(IGPDataType* type, std::vector<GPValueTableColumn>& columns)
{
    // Fills the caller's vector in place, so a failure halfway leaves it partly filled.
    // TakeColumns and Load pass a local vector for that reason and move it into the table only on
    // success.
    auto table = QueryAs<IGPValueTableType>(type);
    RETURN_HR_IF_NULL(E_FAIL, table);
    LONG count = 0;
    RETURN_IF_FAILED(table->get_Count(&count));
    // A negative count is taken as no columns; without the test the cast would turn it into a huge
    // size.
    columns.assign(static_cast<std::size_t>(count < 0 ? 0 : count), {});
    for (LONG i = 0; i < count; ++i) {
        GPValueTableColumn& column = columns[static_cast<std::size_t>(i)];
        BString displayName;
        RETURN_IF_FAILED(table->get_DataType(i, column.type.put()));
        RETURN_IF_FAILED(table->get_DisplayName(i, displayName.put()));
        RETURN_IF_FAILED(table->get_Width(i, &column.width));
        RETURN_IF_FAILED(table->get_ReadOnly(i, &column.readOnly));
        RETURN_IF_FAILED(table->get_ControlCLSID(i, column.control.put()));
        column.displayName = displayName.view();
    }
    return S_OK;
}

} // namespace

// --- GPValueTableBase ------------------------------------------------------------

GPValueTableBase::GPValueTableBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
    : GPValue(valueClass, dataTypeClass)
{
}

GPValueTableBase::~GPValueTableBase() = default;

// Finds the implementation behind an interface, or null when the object is of another class. The
// reference taken for the query is dropped before the return, so the pointer is only borrowed and
// the caller must keep its own reference to the object while using it.
GPValueTableBase* GPValueTableBase::Of(IUnknown* object) noexcept
{
    return dynamic_cast<GPValueTableBase*>(QueryAs<IGPValueTable>(object).get());
}

// The empty flag depends on the records alone: a table with columns but no records is empty. Code
// that fills records_ directly has to call this afterwards.
void GPValueTableBase::Changed() noexcept
{
    dirty_ = VARIANT_TRUE;
    empty_ = records_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
}

HRESULT GPValueTableBase::SetColumns(std::vector<GPValueTableColumn> columns)
{
    // Old cells belong to the old columns by position and would be read under the wrong type, so
    // they go whenever the column list is replaced. Callers that bring records must store them
    // after this call.
    records_.clear();
    columns_ = std::move(columns);
    Changed();
    return S_OK;
}

// Reports S_OK in every case. A column without a type, or a type that cannot make a value without
// text, gives a null cell, so code that walks the records has to expect null. The column index is
// not checked and must be valid.
HRESULT GPValueTableBase::EmptyCell(std::size_t column, ComPtr<IGPValue>& cell) const
{
    cell.reset();
    const auto& type = columns_[column].type;
    if (type && FAILED(type->CreateValue(nullptr, cell.put())))
        cell.reset();
    return S_OK;
}

// Builds a new type object from the current columns on each call, so adding or removing columns on
// the result does not change this table.
HRESULT GPValueTableBase::get_DataType(IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    ComPtr<IGPDataType> created;
    RETURN_IF_FAILED(GPValue::get_DataType(created.put()));
    auto table = QueryAs<IGPValueTableType>(created.get());
    RETURN_HR_IF_NULL(E_FAIL, table);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const GPValueTableColumn& column = columns_[i];
        BString displayName(column.displayName);
        RETURN_IF_FAILED(table->AddDataType(column.type.get(), displayName.get(), column.width, column.control.get()));
        // The index fits only because the created type starts without columns, which makes the
        // column just added number i.
        RETURN_IF_FAILED(table->put_ReadOnly(static_cast<LONG>(i), column.readOnly));
    }
    *type = created.detach();
    return S_OK;
}

HRESULT GPValueTableBase::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = records_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValueTableBase::Empty()
{
    records_.clear();
    Changed();
    return S_OK;
}

// Drops the columns as well as the records, whereas Empty keeps the columns ready for new records.
HRESULT GPValueTableBase::Clear()
{
    columns_.clear();
    return Empty();
}

// Writes the records as text, row by row. With variableNames set, a cell that is a variable
// appears under its name; otherwise each cell gives its own text.
HRESULT GPValueTableBase::TextForm(bool variableNames, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return kavo::Boundary([&]() -> HRESULT {
        platform::toolrunner::CellTextWriter writer;
        writer.Reserve(records_.size() * columns_.size());
        for (const Record& record : records_) {
            writer.StartRecord();
            for (const auto& cell : record) {
                BString cellText;
                auto variable = variableNames ? QueryAs<IGPVariable>(cell.get()) : nullptr;
                if (variable)
                    variable->get_Name(cellText.put());
                else if (cell)
                    cell->GetAsText(cellText.put());
                // A null cell, or one that fails to give its text, is still written, as an empty
                // text. Leaving it out would shift the later cells of the record one column to the
                // left.
                writer.AddCell(cellText.view());
            }
        }
        return writer.Take(text);
    });
}

HRESULT GPValueTableBase::GetAsText(BSTR* text) { return TextForm(false, text); }

namespace {

constexpr wchar_t kOutOfMemoryText[] = L"There is not enough memory to read the text";

// Says on the message why a text read no table: too many records, or too
// little memory.
void PutReadingStatus(IGPMessage* message, HRESULT status)
{
    // Composing the text may throw, hence Boundary. The result is dropped on purpose of the
    // caller's status: SetAsText returns its own error whether or not the message got its text.
    kavo::Boundary([&] {
        if (status == E_OUTOFMEMORY)
            return SetMessageStatus(message, status, kOutOfMemoryText);
        const std::wstring text = L"The text holds more than " + std::to_wstring(kMaxValueTableRecords) +
                                  L" records, the most a value table holds";
        return SetMessageStatus(message, status, text.c_str());
    });
}

} // namespace

// Has three outcomes: a failing result for too many records or too little memory, S_OK with
// refused set for text that does not fit the columns, and S_OK with refused cleared once all cells
// are made. In the first two cases records may be partly filled and must be thrown away.
HRESULT GPValueTableBase::ReadCells(std::wstring_view text, std::vector<Record>& records, bool& refused) const
{
    // Set at the start so that each early return with S_OK below reports a refusal; only reaching
    // the end clears it.
    refused = true;
    // The text is read twice: once to count and check its records, so that
    // room is made for exactly those, then to make the cells.
    platform::toolrunner::CellTexts cellTexts;
    std::size_t count = 0;
    platform::toolrunner::CellTextReader counter(text);
    while (counter.Next(cellTexts)) {
        // A record may be short but not long: with 3 columns, 2 cells are accepted and the third
        // is made empty, while 4 cells refuse the whole text.
        if (cellTexts.size() > columns_.size())
            return S_OK;
        // The count is raised before the comparison, so exactly kMaxValueTableRecords records pass
        // and the next one fails. SetAsText relies on E_INVALIDARG meaning this limit.
        RETURN_HR_IF(E_INVALIDARG, ++count > static_cast<std::size_t>(kMaxValueTableRecords));
    }
    // Next ends the loop both at the end of the text and at a place it cannot read, and only this
    // test tells them apart. The second pass reads the same text and needs no such test.
    if (counter.Unreadable())
        return S_OK;
    records.reserve(count);
    // Every cell is read from the one buffer.
    BstrBuilder cellText;
    for (platform::toolrunner::CellTextReader reader(text); reader.Next(cellTexts);) {
        Record& record = records.emplace_back();
        record.reserve(columns_.size());
        // Runs over the columns and not over the texts, so each record ends up with exactly one
        // cell per column.
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            ComPtr<IGPValue>& cell = record.emplace_back();
            // The index is tested first because a short record has no text at i. An empty text
            // gives the column's empty cell, just as a missing one does.
            if (i >= cellTexts.size() || cellTexts[i].empty()) {
                RETURN_IF_FAILED(EmptyCell(i, cell));
                continue;
            }
            // Text without a type to read it cannot become a cell, so the whole text is refused.
            if (!columns_[i].type)
                return S_OK;
            cellText.assign(cellTexts[i]);
            const HRESULT made = columns_[i].type->CreateValue(cellText.Borrow(), cell.put());
            // Lack of memory is passed on as an error; treated as a refusal it would be reported
            // as faulty text.
            RETURN_HR_IF(made, made == E_OUTOFMEMORY);
            if (FAILED(made) || !cell)
                return S_OK;
        }
    }
    refused = false;
    return S_OK;
}

// Replaces the records only if the whole text can be read; the columns stay as they are. S_OK
// comes with a message that carries no error, S_FALSE with the code for invalid table text, and
// the limit and memory errors with a message that explains them.
HRESULT GPValueTableBase::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPMessage> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    bool refused = true;
    const HRESULT read = kavo::Boundary([&]() -> HRESULT {
        std::vector<Record> records;
        // The length is taken from the BSTR itself, so a null character inside the text does not
        // cut it short. A null BSTR is read as empty text.
        RETURN_IF_FAILED(ReadCells(text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view(), records,
                                   refused));
        if (!refused) {
            records_ = std::move(records);
            Changed();
        }
        return S_OK;
    });
    // ReadCells returns E_INVALIDARG for the record limit alone, which lets PutReadingStatus name
    // that limit. Other failures return without a message.
    if (read == E_INVALIDARG || read == E_OUTOFMEMORY) {
        PutReadingStatus(made.get(), read);
        *message = made.detach();
        return read;
    }
    RETURN_IF_FAILED(read);
    // S_FALSE passes a SUCCEEDED test, so a caller has to look for it, or at the message, to learn
    // that the table kept its old records.
    if (refused) {
        auto numbered = made.query<IGPMessageCode>();
        RETURN_HR_IF_NULL(E_FAIL, numbered);
        RETURN_IF_FAILED(numbered->SetCode(GPMessageTypeError, kMessageInvalidValueTableText));
        *message = made.detach();
        return S_FALSE;
    }
    *message = made.detach();
    return S_OK;
}

// --- IClone ---------------------------------------------------------------------

HRESULT GPValueTableBase::TakeColumns(IGPDataType* type)
{
    // The columns are gathered in a local list first, so a type that fails to answer leaves the
    // table alone. On success SetColumns also drops all records.
    std::vector<GPValueTableColumn> columns;
    RETURN_IF_FAILED(ColumnsOf(type, columns));
    return SetColumns(std::move(columns));
}

// Copies any object that offers the table and value interfaces, not just this class. Everything is
// read from the source before the first field changes here.
HRESULT GPValueTableBase::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPValueTable>(source);
    auto value = QueryAs<IGPValue>(source);
    RETURN_HR_IF(E_INVALIDARG, !other || !value);
    if (IsSameObject(other.get(), static_cast<IGPValueTable*>(this)))
        return S_OK;
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IGPDataType> type;
        RETURN_IF_FAILED(value->get_DataType(type.put()));
        LONG rows = 0;
        RETURN_IF_FAILED(other->get_RecordCount(&rows));
        std::vector<Record> records;
        for (LONG row = 0; row < rows; ++row) {
            Record& record = records.emplace_back();
            LONG columns = 0;
            RETURN_IF_FAILED(other->get_DataTypeCount(&columns));
            for (LONG column = 0; column < columns; ++column) {
                ComPtr<IGPValue> cell;
                RETURN_IF_FAILED(other->GetValue(row, column, cell.put()));
                // Starts out as the source's own cell. Null cells and variables stay that way, so
                // a variable is shared by both tables; any other cell is replaced by a copy, and
                // later edits to it do not reach the source.
                ComPtr<IGPValue> copy = cell;
                if (cell && !QueryAs<IGPVariable>(cell.get()))
                    RETURN_IF_FAILED(CopyOf(cell.get(), copy));
                record.push_back(std::move(copy));
            }
        }
        // Must come before the records are stored, because taking columns clears records_.
        RETURN_IF_FAILED(TakeColumns(type.get()));
        // Makes each record as long as the column list even if the source reports different
        // numbers for its cells and its type: 3 cells against 2 columns lose the last, 1 cell
        // gains a null.
        for (Record& record : records)
            record.resize(columns_.size());
        records_ = std::move(records);
        RETURN_IF_FAILED(GPValue::Assign(source));
        // Runs after the base class has copied its part, so the dirty and empty flags follow the
        // records now held here.
        Changed();
        return S_OK;
    });
}

// An object that is no value table is unequal and not an error. Columns are compared by type only;
// display names, widths and read-only flags play no part here, unlike in the comparison of two
// table types.
HRESULT GPValueTableBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto table = QueryAs<IGPValueTable>(other);
    if (!table)
        return S_OK;
    LONG columns = 0;
    LONG rows = 0;
    RETURN_IF_FAILED(table->get_DataTypeCount(&columns));
    RETURN_IF_FAILED(table->get_RecordCount(&rows));
    // The loops below index columns_ and records_ with the other table's counts, so these must
    // match first.
    if (static_cast<std::size_t>(columns) != columns_.size() || static_cast<std::size_t>(rows) != records_.size())
        return S_OK;
    bool same = false;
    for (LONG column = 0; column < columns; ++column) {
        ComPtr<IGPDataType> type;
        RETURN_IF_FAILED(table->get_DataType(column, type.put()));
        RETURN_IF_FAILED(ClonesEqual(columns_[static_cast<std::size_t>(column)].type.get(), type.get(), same));
        if (!same)
            return S_OK;
    }
    for (LONG row = 0; row < rows; ++row)
        for (LONG column = 0; column < columns; ++column) {
            ComPtr<IGPValue> cell;
            RETURN_IF_FAILED(table->GetValue(row, column, cell.put()));
            RETURN_IF_FAILED(ClonesEqual(records_[row][column].get(), cell.get(), same));
            if (!same)
                return S_OK;
        }
    // The output is still false at this point; the base class has the last word on equality.
    return GPValue::IsEqual(other, equal);
}

// --- IPersistStream -----------------------------------------------------------------

HRESULT GPValueTableBase::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    // The reading order mirrors Save: version, base part, type name, number of records, then the
    // cells row by row.
    RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion));
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    // The table takes its columns and records once all are read.
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<IName> name;
        ComPtr<IGPDataType> type;
        std::vector<GPValueTableColumn> columns;
        // The steps depend on each other from left to right: the name is loaded, opened as a type,
        // and the type gives the columns. The stream holds no separate column list.
        RETURN_HR_IF(E_FAIL, FAILED(LoadObject(stream, name)) || FAILED(OpenDataType(name.get(), type)) ||
                                 FAILED(ColumnsOf(type.get(), columns)));
        // The type leaves out a stored column whose type no longer opens;
        // the cells would then be read into the wrong columns.
        auto named = QueryAs<IGPValueTableTypeName>(name.get());
        LONG stored = 0;
        RETURN_HR_IF(E_FAIL, !named || FAILED(named->get_Count(&stored)) ||
                                 static_cast<std::size_t>(stored) != columns.size());
        // Every cell takes at least its class identifier.
        LONG rows = 0;
        RETURN_IF_FAILED(OxStreamReadCount(stream, rows, static_cast<ULONG>(kOxStreamLeastObjectBytes * columns.size())));
        // With no columns the least size of a row is 0 bytes, which puts no bound on the number of
        // rows, and such rows could hold no cells.
        RETURN_HR_IF(E_FAIL, rows > 0 && columns.empty());
        // Room is made ahead only when the count was checked against what
        // the stream holds.
        std::vector<Record> records;
        if (ULONGLONG remaining = 0; OxStreamRemaining(stream, &remaining))
            records.reserve(static_cast<std::size_t>(rows));
        ObjectLoader cells;
        for (LONG row = 0; row < rows; ++row) {
            Record& record = records.emplace_back();
            record.reserve(columns.size());
            for (std::size_t column = 0; column < columns.size(); ++column)
                RETURN_FAIL_IF_FAILED(cells.Load(stream, record.emplace_back()));
        }
        // Only moves are left from here, so columns and records change together.
        columns_ = std::move(columns);
        records_ = std::move(records);
        Changed();
        // Changed sets the empty flag but also marks the table dirty, so LoadComplete runs last.
        return LoadComplete();
    });
}

HRESULT GPValueTableBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    ComPtr<IGPDataType> type;
    ComPtr<IName> name;
    // The type name is made before the first byte is written, so a failure here leaves the stream
    // untouched.
    RETURN_HR_IF(E_FAIL, FAILED(get_DataType(type.put())) || FAILED(type->get_FullName(name.put())));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_FAIL_IF_FAILED(SaveObject(stream, name.get(), clearDirty));
    // Only the number of records is written. The number of cells in each follows from the columns
    // in the type name, which is why Load compares that name's count with the columns it opened.
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(records_.size())));
    // Null cells go through SaveObject as well, because Load reads one object for each column of
    // each record.
    for (const Record& record : records_)
        for (const auto& cell : record)
            RETURN_FAIL_IF_FAILED(SaveObject(stream, cell.get(), clearDirty));
    return SaveComplete(clearDirty);
}

// --- IXMLSerialize --------------------------------------------------------------------

HRESULT GPValueTableBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(GPValue::Serialize(data));
        ComPtr<IGPDataType> type;
        ComPtr<IName> name;
        RETURN_IF_FAILED(get_DataType(type.put()));
        RETURN_IF_FAILED(type->get_FullName(name.put()));
        // Deserialize finds these children by name, so the names have to be the same in both
        // methods.
        RETURN_IF_FAILED(data->AddObject(BString(L"DataTypeName").get(), name.get()));
        RETURN_IF_FAILED(data->AddInteger(BString(L"RecordCount").get(), static_cast<LONG>(records_.size())));
        // A table without records gets no "Values" child; Deserialize takes the missing child as 0
        // cells, which agrees with a record count of 0.
        if (records_.empty())
            return S_OK;
        ComPtr<IGPValueArray> values;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueArrayObject, values)) || !values);
        // The cells are laid out in one flat list, row by row, with null cells kept. With 3
        // columns, the cell in record 1 and column 2, both counted from 0, becomes entry 5.
        for (const Record& record : records_)
            for (const auto& cell : record)
                RETURN_IF_FAILED(values->Add(cell.get()));
        return data->AddObject(BString(L"Values").get(), values.get());
    });
}

HRESULT GPValueTableBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    return kavo::Boundary([&]() -> HRESULT {
        // Unlike Load, this clears the table before reading, so a failure further down does not
        // bring the earlier contents back.
        columns_.clear();
        records_.clear();
        LONG index = -1;
        ComPtr<IUnknown> object;
        // A missing type name is accepted and leaves the table without columns; it can then hold
        // no records either.
        if (FindChild(data, L"DataTypeName", index) == S_OK) {
            RETURN_FAIL_IF_FAILED(ReadChildObject(data, index, L"GPValueTableTypeName", object));
            ComPtr<IGPDataType> type;
            RETURN_FAIL_IF_FAILED(OpenDataType(QueryAs<IName>(object.get()).get(), type));
            // Has to precede the reading of cells, whose number is checked against the columns set
            // here.
            RETURN_FAIL_IF_FAILED(TakeColumns(type.get()));
        }
        LONG rows = 0;
        // A missing record count stands for 0, while one that cannot be read or is negative is an
        // error.
        if (FindChild(data, L"RecordCount", index) == S_OK)
            RETURN_HR_IF(E_FAIL, FAILED(data->ReadInteger(index, &rows)) || rows < 0);
        LONG count = 0;
        ComPtr<IGPValueArray> values;
        if (FindChild(data, L"Values", index) == S_OK) {
            RETURN_FAIL_IF_FAILED(ReadChildObject(data, index, L"GPValues", object));
            values = QueryAs<IGPValueArray>(object.get());
            RETURN_HR_IF(E_FAIL, !values || FAILED(values->get_Count(&count)));
        }
        const auto columns = static_cast<LONGLONG>(columns_.size());
        // The cells must fill the records exactly: 3 columns and 4 records need 12 values. The
        // product is taken in 64 bits, so large counts cannot wrap around. Records without columns
        // need their own test, since 0 values would match 0 times any count; it also keeps the
        // division below away from 0.
        RETURN_HR_IF(E_FAIL, static_cast<LONGLONG>(count) != columns * rows || (rows > 0 && columns == 0));
        std::vector<Record> records(static_cast<std::size_t>(rows));
        for (LONG i = 0; i < count; ++i) {
            // Undoes the flat order written by Serialize. With 3 columns, entry 7 goes to record
            // 2, where it is the second cell appended and so lands in column 1.
            Record& record = records[static_cast<std::size_t>(i / columns)];
            RETURN_IF_FAILED(values->get_Element(i, record.emplace_back().put()));
        }
        records_ = std::move(records);
        Changed();
        return S_OK;
    });
}

// --- IGPValueTable ------------------------------------------------------------------------

HRESULT GPValueTableBase::get_DataTypeCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(columns_.size());
    return S_OK;
}

HRESULT GPValueTableBase::get_DataType(LONG index, IGPDataType** type)
{
    CLEAR_OUT_OR_RETURN(type);
    RETURN_HR_IF(E_INVALIDARG, !HasColumn(index));
    return columns_[static_cast<std::size_t>(index)].type.copy_to(type);
}

// Appends a column and gives each existing record one more cell, so the records stay as long as
// the column list.
HRESULT GPValueTableBase::AddDataType(IGPDataType* type)
{
    RETURN_HR_IF_NULL(E_POINTER, type);
    return kavo::Boundary([&]() -> HRESULT {
        GPValueTableColumn column;
        column.type = ComPtr<IGPDataType>(type);
        BString displayName;
        // The display name is optional: a type that cannot give one leaves it unset, and the
        // column is added all the same.
        if (SUCCEEDED(type->get_DisplayName(displayName.put())))
            column.displayName = displayName.view();
        // The column has to be in the list before the cells are made, as EmptyCell looks up its
        // type by index.
        columns_.push_back(std::move(column));
        for (Record& record : records_)
            RETURN_IF_FAILED(EmptyCell(columns_.size() - 1, record.emplace_back()));
        Changed();
        return S_OK;
    });
}

HRESULT GPValueTableBase::RemoveDataType(LONG index)
{
    RETURN_HR_IF(E_INVALIDARG, !HasColumn(index));
    // The column and the cell at the same index in each record have to go together, or the cells
    // behind it would be read under the wrong column.
    columns_.erase(columns_.begin() + index);
    for (Record& record : records_)
        record.erase(record.begin() + index);
    // Without columns the records would remain as empty rows that still count, a state that Load
    // and Deserialize refuse.
    if (columns_.empty())
        records_.clear();
    Changed();
    return S_OK;
}

HRESULT GPValueTableBase::get_RecordCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(records_.size());
    return S_OK;
}

// Gives the cell object itself and not a copy. An empty cell comes back as a null pointer, so
// callers have to test for it.
HRESULT GPValueTableBase::GetValue(LONG row, LONG column, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_HR_IF(E_INVALIDARG, !HasRecord(row) || !HasColumn(column));
    return records_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].copy_to(value);
}

// A null value is accepted and empties the cell. The value is not compared with the type of the
// column; that is left to ValidateValue of the table type.
HRESULT GPValueTableBase::SetValue(LONG row, LONG column, IGPValue* value)
{
    RETURN_HR_IF(E_INVALIDARG, !HasRecord(row) || !HasColumn(column));
    records_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = ComPtr<IGPValue>(value);
    Changed();
    return S_OK;
}

// Turns an array into cells without touching the table, so InsertRecord and ReplaceRecord can
// store the result once all of it has been read.
HRESULT GPValueTableBase::TakeRecord(IArray* record, Record& cells) const
{
    RETURN_HR_IF_NULL(E_POINTER, record);
    // A table without columns cannot take a record, not even an empty one.
    RETURN_HR_IF(E_INVALIDARG, columns_.empty());
    LONG count = 0;
    RETURN_IF_FAILED(record->get_Count(&count));
    RETURN_HR_IF(E_INVALIDARG, count < 0 || static_cast<std::size_t>(count) > columns_.size());
    cells.clear();
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(record->get_Element(i, element.put()));
        auto cell = QueryAs<IGPValue>(element.get());
        // A null element is allowed and stays a null cell; an element that is some other kind of
        // object is an error.
        RETURN_HR_IF(E_INVALIDARG, element && !cell);
        cells.push_back(std::move(cell));
    }
    while (cells.size() < columns_.size())
        RETURN_IF_FAILED(EmptyCell(cells.size(), cells.emplace_back()));
    return S_OK;
}

HRESULT GPValueTableBase::AddRecord(IArray* record)
{
    // InsertRecord accepts an index equal to the number of records, which appends.
    return InsertRecord(static_cast<LONG>(records_.size()), record);
}

HRESULT GPValueTableBase::InsertRecord(LONG index, IArray* record)
{
    // With 3 records, indexes 0 to 3 are valid: 3 adds behind the last record and 4 is refused.
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) > records_.size());
    return kavo::Boundary([&]() -> HRESULT {
        // The cells are gathered here first, so a record that cannot be read leaves the table
        // unchanged.
        Record cells;
        RETURN_IF_FAILED(TakeRecord(record, cells));
        records_.insert(records_.begin() + index, std::move(cells));
        Changed();
        return S_OK;
    });
}

HRESULT GPValueTableBase::ReplaceRecord(LONG index, IArray* record)
{
    // The index must name an existing record, so the position behind the last one, valid for
    // InsertRecord, is refused here.
    RETURN_HR_IF(E_INVALIDARG, !HasRecord(index));
    return kavo::Boundary([&]() -> HRESULT {
        Record cells;
        RETURN_IF_FAILED(TakeRecord(record, cells));
        records_[static_cast<std::size_t>(index)] = std::move(cells);
        Changed();
        return S_OK;
    });
}

HRESULT GPValueTableBase::RemoveRecord(LONG index)
{
    RETURN_HR_IF(E_INVALIDARG, !HasRecord(index));
    records_.erase(records_.begin() + index);
    Changed();
    return S_OK;
}

HRESULT GPValueTableBase::GetRecord(LONG index, IArray** record)
{
    CLEAR_OUT_OR_RETURN(record);
    RETURN_HR_IF(E_INVALIDARG, !HasRecord(index));
    ComPtr<IArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
    // The array is new, so adding to it does not change the table, but its elements are the
    // table's own cells. Null cells are added too, which keeps an element's index equal to its
    // column.
    for (const auto& cell : records_[static_cast<std::size_t>(index)])
        RETURN_IF_FAILED(made->Add(cell.get()));
    *record = made.detach();
    return S_OK;
}

// Removes the whole record that holds the value, not just the cell. The value is found by object
// identity, so an equal value in another object does not match, and only the first record found
// goes.
HRESULT GPValueTableBase::RemoveValue(IGPValue* value)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    for (auto record = records_.begin(); record != records_.end(); ++record)
        for (const auto& cell : *record)
            if (cell && IsSameObject(cell.get(), value)) {
                // Erasing makes the loop's iterators invalid, so the method has to return without
                // going on.
                records_.erase(record);
                Changed();
                return S_OK;
            }
    // The value is in no record; the table is unchanged and not marked dirty.
    return S_FALSE;
}

// --- IGPValueExpression ---------------------------------------------------------------------

HRESULT GPValueTableBase::get_Resolved(VARIANT_BOOL* resolved)
{
    RETURN_IF_NULL_OUT(resolved);
    *resolved = resolved_;
    return S_OK;
}

HRESULT GPValueTableBase::put_Resolved(VARIANT_BOOL resolved)
{
    // Any nonzero input is stored as VARIANT_TRUE, so get_Resolved gives one of the two standard
    // values.
    resolved_ = resolved ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPValueTableBase::CreateValueTable(IGPValueTable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    ComPtr<IGPValueTable> made;
    // The new table is of the same class as this one, so a derived class gets its own kind back
    // from ResolveValue.
    RETURN_HR_IF(E_UNEXPECTED, FAILED(OxCreateInstance(classId_, made)) || !made);
    *table = made.detach();
    return S_OK;
}

// Puts the result in a new table and leaves this one as it is.
HRESULT GPValueTableBase::ResolveValue(IGPVariableManager* manager, IGPValue** resolved)
{
    CLEAR_OUT_OR_RETURN(resolved);
    ComPtr<IGPValueTable> made;
    RETURN_IF_FAILED(CreateValueTable(made.put()));
    // This pointer is borrowed and stays valid because made holds the table until the end of the
    // method.
    GPValueTableBase* base = Of(made.get());
    RETURN_HR_IF_NULL(E_UNEXPECTED, base);
    ComPtr<IGPValueExpressionHelper> resolver;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueResolver, resolver)) || !resolver);
    return kavo::Boundary([&]() -> HRESULT {
        // Passes a copy of the column list, whose entries refer to the same type objects as this
        // table's.
        RETURN_IF_FAILED(base->SetColumns(columns_));
        for (const Record& record : records_) {
            Record& cells = base->records_.emplace_back();
            for (const auto& cell : record) {
                // The resolver's result code is not looked at: if it delivers nothing, the
                // original cell is used below. The resolver of this platform returns the object it
                // was given, so both tables then share their cells.
                ComPtr<IGPValue> replaced;
                if (cell)
                    resolver->ResolveValue(cell.get(), manager, replaced.put());
                cells.push_back(replaced ? std::move(replaced) : cell);
            }
        }
        // The records were added directly to the other table, so its flags have to be brought up
        // to date here.
        base->Changed();
        base->resolved_ = VARIANT_TRUE;
        return QueryTo<IGPValue>(made, resolved);
    });
}

HRESULT GPValueTableBase::GetVariableNames(IStringArray** names)
{
    // Searches the text of the whole table, in which variable cells appear by their text and not
    // by their name.
    return VariableNamesOfValue(static_cast<IGPValue*>(this), names);
}

HRESULT GPValueTableBase::get_Variables(IArray** variables)
{
    CLEAR_OUT_OR_RETURN(variables);
    // S_OK comes with a null array, so callers must not use the result untested.
    return S_OK;
}

// The array is ignored and not kept; the call only marks the table as resolved.
HRESULT GPValueTableBase::putref_Variables(IArray*)
{
    resolved_ = VARIANT_TRUE;
    return S_OK;
}

HRESULT GPValueTableBase::GetAsText(IGPVariableManager* manager, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    // Without a manager, variable cells are written by name. With one, the plain text of the table
    // is made first and then passed through the resolver.
    if (!manager)
        return TextForm(true, text);
    return ResolvedTextOfValue(static_cast<IGPValue*>(this), manager, text);
}

// --- GPValueTableTypeBase ---------------------------------------------------------------------

GPValueTableTypeBase::GPValueTableTypeBase() noexcept = default;
GPValueTableTypeBase::~GPValueTableTypeBase() = default;

// Builds the name object that Save and Serialize store for a table, so each property set here is
// one that can be read back with the columns.
HRESULT GPValueTableTypeBase::get_FullName(IName** name)
{
    CLEAR_OUT_OR_RETURN(name);
    ComPtr<IGPValueTableTypeName> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueTableTypeName, made)) || !made);
    for (const GPValueTableColumn& column : columns_) {
        ComPtr<IName> columnName;
        if (column.type)
            RETURN_IF_FAILED(column.type->get_FullName(columnName.put()));
        BString displayName(column.displayName);
        RETURN_IF_FAILED(made->AddDataType(QueryAs<IGPDataTypeName>(columnName.get()).get(), displayName.get(),
                                           column.width, column.control.get()));
        // The read-only flag is not part of AddDataType and is set afterwards. The column just
        // added is the last, so its index is count - 1.
        LONG count = 0;
        RETURN_IF_FAILED(made->get_Count(&count));
        RETURN_IF_FAILED(made->put_ReadOnly(count - 1, column.readOnly));
    }
    return QueryTo<IName>(made, name);
}

HRESULT GPValueTableTypeBase::CreateValue(BSTR text, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    ComPtr<IGPValue> created;
    RETURN_IF_FAILED(OxCreateInstance(descriptor_.valueClass, created));
    // The value class must be one built on GPValueTableBase, or there are no columns to set. The
    // pointer is borrowed from created, which outlives its use.
    GPValueTableBase* table = GPValueTableBase::Of(created.get());
    RETURN_HR_IF_NULL(E_FAIL, table);
    RETURN_IF_FAILED(kavo::Boundary([&]() -> HRESULT {
        // Copying the list alone would share the type objects, so each is replaced by a copy. The
        // new value can then change its column types without touching this type.
        std::vector<GPValueTableColumn> columns = columns_;
        for (GPValueTableColumn& column : columns) {
            ComPtr<IGPDataType> copy;
            RETURN_IF_FAILED(CopyOf(column.type.get(), copy));
            column.type = std::move(copy);
        }
        return table->SetColumns(std::move(columns));
    }));
    // The text comes after the columns, because reading it needs them to check and make the cells.
    // If it fails, the new value is released and the caller's pointer stays null.
    RETURN_IF_FAILED(ReadNewValueText(created.get(), text));
    *value = created.detach();
    return S_OK;
}

HRESULT GPValueTableTypeBase::ValidateDataType(IGPDataType* other, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    auto table = QueryAs<IGPValueTableType>(other);
    if (!table)
        return MakeDataTypeErrorMessage(VARIANT_FALSE, other, message);
    LONG count = 0;
    RETURN_IF_FAILED(table->get_Count(&count));
    // A different number of columns ends the check with S_FALSE and a numbered message, since the
    // columns could not be paired up.
    if (static_cast<std::size_t>(count) != columns_.size()) {
        RETURN_IF_FAILED(NewNumberedMessage(GPMessageTypeError, 1, message));
        return S_FALSE;
    }
    ComPtr<IGPMessageList> list;
    // The caller's message is this list, so it is filled in place by the additions below.
    RETURN_IF_FAILED(NewMessageList(list, message));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPDataType> theirs;
        RETURN_IF_FAILED(table->get_DataType(i, theirs.put()));
        const auto& own = columns_[static_cast<std::size_t>(i)].type;
        ComPtr<IGPMessage> columnMessage;
        // A column without a type of its own raises no objection to the other type and adds no
        // message.
        if (own)
            RETURN_IF_FAILED(own->ValidateDataType(theirs.get(), columnMessage.put()));
        if (columnMessage)
            RETURN_IF_FAILED(list->AddMessage(columnMessage.get()));
    }
    // S_OK says only that the columns were compared; any disagreement between them is in the
    // messages of the list.
    return S_OK;
}

HRESULT GPValueTableTypeBase::ValidateValue(IGPValue* value, IGPDomain* domain, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    RETURN_HR_IF_NULL(E_POINTER, value);
    ComPtr<IGPValue> unpacked;
    // The checks below look at the value that UnpackValue delivers, which is also the one named in
    // the error message.
    RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
    auto table = QueryAs<IGPValueTable>(unpacked.get());
    LONG columns = 0;
    if (!table || FAILED(table->get_DataTypeCount(&columns)) || static_cast<std::size_t>(columns) != columns_.size())
        return MakeValueErrorMessage(VARIANT_FALSE, unpacked.get(), message);
    ComPtr<IGPMessageList> list;
    RETURN_IF_FAILED(NewMessageList(list, message));
    // A composite domain supplies a separate domain for each column; any other domain, or none, is
    // applied as it is to every cell.
    auto composite = QueryAs<IGPCompositeDomain>(domain);
    LONG rows = 0;
    RETURN_IF_FAILED(table->get_RecordCount(&rows));
    for (LONG row = 0; row < rows; ++row)
        for (LONG column = 0; column < columns; ++column) {
            ComPtr<IGPDomain> columnDomain;
            // The result code is not looked at. If the composite gives no domain for a column, its
            // cells are checked with a null domain and not against the composite itself.
            if (composite)
                composite->get_Domain(column, columnDomain.put());
            ComPtr<IGPValue> cell;
            RETURN_IF_FAILED(table->GetValue(row, column, cell.put()));
            const auto& type = columns_[static_cast<std::size_t>(column)].type;
            ComPtr<IGPMessage> cellMessage;
            // An empty cell, or a column without a type, gets a blank message instead of being
            // skipped, so the additions stay in step with the cells: with 4 columns, addition 6
            // belongs to row 1, column 2, counted from 0.
            if (cell && type)
                RETURN_IF_FAILED(type->ValidateValue(cell.get(), composite ? columnDomain.get() : domain,
                                                     cellMessage.put()));
            else
                RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, cellMessage)) || !cellMessage);
            RETURN_IF_FAILED(list->AddMessage(cellMessage.get()));
        }
    return S_OK;
}

HRESULT GPValueTableTypeBase::Clear()
{
    columns_.clear();
    return S_OK;
}

HRESULT GPValueTableTypeBase::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPValueTableType>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    if (IsSameObject(other.get(), static_cast<IGPValueTableType*>(this)))
        return S_OK;
    return kavo::Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(other->get_Count(&count));
        // The columns are collected here and replace the old ones only when all have been read, so
        // a source that fails midway leaves the column list as it was.
        std::vector<GPValueTableColumn> columns(static_cast<std::size_t>(count < 0 ? 0 : count));
        for (LONG i = 0; i < count; ++i) {
            GPValueTableColumn& column = columns[static_cast<std::size_t>(i)];
            BString displayName;
            RETURN_IF_FAILED(other->get_DataType(i, column.type.put()));
            RETURN_IF_FAILED(other->get_DisplayName(i, displayName.put()));
            RETURN_IF_FAILED(other->get_Width(i, &column.width));
            RETURN_IF_FAILED(other->get_ReadOnly(i, &column.readOnly));
            RETURN_IF_FAILED(other->get_ControlCLSID(i, column.control.put()));
            column.displayName = displayName.view();
        }
        columns_ = std::move(columns);
        return GPDataType::Assign(source);
    });
}

HRESULT GPValueTableTypeBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto theirs = QueryAs<IGPValueTableType>(other);
    if (!theirs)
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(theirs->get_Count(&count));
    if (static_cast<std::size_t>(count) != columns_.size())
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        const GPValueTableColumn& own = columns_[static_cast<std::size_t>(i)];
        ComPtr<IGPDataType> type;
        BString displayName;
        LONG width = 0;
        VARIANT_BOOL readOnly = VARIANT_FALSE;
        RETURN_IF_FAILED(theirs->get_DataType(i, type.put()));
        RETURN_IF_FAILED(theirs->get_DisplayName(i, displayName.put()));
        RETURN_IF_FAILED(theirs->get_Width(i, &width));
        RETURN_IF_FAILED(theirs->get_ReadOnly(i, &readOnly));
        bool same = false;
        RETURN_IF_FAILED(ClonesEqual(own.type.get(), type.get(), same));
        // Here name, width and read-only flag count as well as the type, and the name must match
        // exactly, case included. The flags are compared as zero or nonzero, so 1 and VARIANT_TRUE
        // are equal. The control class is not compared.
        if (!same || own.displayName != displayName.view() || own.width != width ||
            (own.readOnly != 0) != (readOnly != 0))
            return S_OK;
    }
    return GPDataType::IsEqual(other, equal);
}

HRESULT GPValueTableTypeBase::get_Count(LONG* count)
{
    // This and the column methods below act on columns_ through shared functions and return what
    // those report, without checking indexes themselves.
    return value_table_columns::Count(columns_, count);
}

HRESULT GPValueTableTypeBase::get_DataType(LONG index, IGPDataType** type)
{
    return value_table_columns::TypeAt(columns_, index, type);
}

HRESULT GPValueTableTypeBase::get_Width(LONG index, LONG* width)
{
    return value_table_columns::WidthAt(columns_, index, width);
}

HRESULT GPValueTableTypeBase::get_DisplayName(LONG index, BSTR* name)
{
    return value_table_columns::DisplayNameAt(columns_, index, name);
}

HRESULT GPValueTableTypeBase::AddDataType(IGPDataType* type, BSTR displayName, LONG width, IUID* control)
{
    // A null type is refused before the list is touched, so no column without a type comes in this
    // way.
    RETURN_HR_IF_NULL(E_POINTER, type);
    return value_table_columns::Add(columns_, type, displayName, width, control);
}

HRESULT GPValueTableTypeBase::RemoveDataType(LONG index)
{
    return value_table_columns::Remove(columns_, index);
}

HRESULT GPValueTableTypeBase::get_ControlCLSID(LONG index, IUID** control)
{
    return value_table_columns::ControlAt(columns_, index, control);
}

HRESULT GPValueTableTypeBase::put_ReadOnly(LONG index, VARIANT_BOOL readOnly)
{
    return value_table_columns::SetReadOnly(columns_, index, readOnly);
}

HRESULT GPValueTableTypeBase::get_ReadOnly(LONG index, VARIANT_BOOL* readOnly)
{
    return value_table_columns::ReadOnlyAt(columns_, index, readOnly);
}
