/*
 * Keeps a table value as records of cells with a metadata variant beside them, and turns it into
 * text, a binary stream or XML and back. The records come from the base class; the metadata is
 * held here. The stream and XML readers fill local records and metadata and replace the members
 * only once all of them are read, then call RecordsChanged and RestoreGraph. Save and Load must
 * keep the same order of items, and Serialize and Deserialize the same element names. Cells read
 * from either form are checked against a list of accepted classes.
 */
#include "toolrunner/GPDataTableBase.h"

#include "com/BstrBuilder.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPDataType.h"
#include "elemfound/IGPDataTypeFactory.h"
#include "elemfound/IGPVariable.h"
#include "elemfound/XmlConstants.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/HexText.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/VariantBytes.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/GPValueArrayObject.h"
#include "veltraxis/EnumInterfaces.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Save writes this number first and Load hands it to the version check, so a change to the stream
// layout needs a new number here.
constexpr SHORT kStreamVersion = 1;
constexpr kavoTerrixVersion kSupportedFrom = 4;
// Written between records. ReadRecords splits at the semicolon alone, so the blank stays at the
// front of the following record's text.
constexpr wchar_t kRecordSeparator[] = L"; ";
constexpr wchar_t kMetadataElement[] = L"Metadata";
constexpr wchar_t kRecordElement[] = L"Record";

// The classes a stored cell may be of: the values of every type the data
// type factory lists, and the platform's data elements.
std::vector<CLSID> AcceptedCellClasses()
{
    // The element classes are always in the list; if the factory or its names cannot be had, they
    // are the whole of it.
    std::vector<CLSID> accepted(std::begin(kPlatformElementClasses), std::end(kPlatformElementClasses));
    ComPtr<IGPDataTypeFactory> factory;
    ComPtr<IEnumGPName> names;
    if (FAILED(OxCreateInstance(CLSID_GPDataTypeFactory, factory)) || !factory ||
        FAILED(factory->GetDataTypeNames(names.put())) || !names)
        return accepted;
    // Each listed type is asked for a sample value, whose class identifier is noted. A type that
    // fails at some step is skipped, and its cells are then not accepted. Making all these samples
    // costs time, so the readers build the list only when they meet a first cell.
    for (ComPtr<IGPName> name; names->Next(name.put()) == S_OK && name;) {
        BString text;
        ComPtr<IGPDataType> type;
        ComPtr<IGPValue> sample;
        if (FAILED(name->get_Name(text.put())) || FAILED(factory->GetDataType(text.get(), type.put())) || !type ||
            FAILED(type->CreateValue(nullptr, sample.put())) || !sample)
            continue;
        CLSID clsid = GUID_NULL;
        if (auto persist = QueryAs<IPersistStream>(sample.get()); persist && SUCCEEDED(persist->GetClassID(&clsid)))
            accepted.push_back(clsid);
    }
    return accepted;
}

// Whether a cell read from XML is of a class a stored cell may be of.
bool IsAcceptedCell(IGPValue* cell, const std::vector<CLSID>& accepted)
{
    // A cell that cannot name its class through IPersistStream is refused as well.
    CLSID clsid = GUID_NULL;
    auto persist = QueryAs<IPersistStream>(cell);
    return persist && SUCCEEDED(persist->GetClassID(&clsid)) &&
           std::find(accepted.begin(), accepted.end(), clsid) != accepted.end();
}

bool IsBlank(wchar_t c) noexcept { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// A view into the caller's text, valid only as long as that text. Text of blanks alone becomes
// empty, which is how ReadRecords recognises a table without records.
std::wstring_view Trimmed(std::wstring_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A null array gives no cells. A null item keeps its place as an empty cell, so (a, null, b) stays
// three cells wide; an item that is not a value fails the whole call.
HRESULT CellsOfArray(IArray* values, std::vector<ComPtr<IGPValue>>& cells)
{
    cells.clear();
    LONG count = 0;
    if (values)
        RETURN_IF_FAILED(values->get_Count(&count));
    // The limit is tested before anything is fetched, so an overlong array is refused rather than
    // cut short.
    RETURN_HR_IF(E_FAIL, count > kMaxDataTableFields);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> item;
        RETURN_IF_FAILED(values->get_Element(i, item.put()));
        auto cell = QueryAs<IGPValue>(item.get());
        RETURN_HR_IF(E_FAIL, item && !cell);
        cells.push_back(std::move(cell));
    }
    return S_OK;
}

} // namespace

GPDataTableBase::GPDataTableBase(REFCLSID valueClass, REFCLSID dataTypeClass) noexcept
    : GPValueTableBase(valueClass, dataTypeClass)
{
}

GPDataTableBase::~GPDataTableBase() = default;

// --- IGPValue ---------------------------------------------------------------------

HRESULT GPDataTableBase::get_DataType(IGPDataType** type) { return GPValue::get_DataType(type); }

// Only records count: a table with metadata and no records is empty, while one record without
// cells makes it not empty.
HRESULT GPDataTableBase::IsEmpty(VARIANT_BOOL* empty)
{
    RETURN_IF_NULL_OUT(empty);
    *empty = Records().empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPDataTableBase::Empty()
{
    // Records and metadata are both cleared before RecordsChanged and RestoreGraph run, so neither
    // sees old content.
    Records().clear();
    metadata_.Clear();
    RecordsChanged();
    RestoreGraph();
    return S_OK;
}

HRESULT GPDataTableBase::GetAsText(BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring joined;
        for (LONG record = 0; record < static_cast<LONG>(Records().size()); ++record) {
            BString recordText;
            // A record that cannot be written fails the whole call, and the text stays null
            // instead of holding the records before it.
            RETURN_IF_FAILED(WriteRecordText(record, recordText.put()));
            if (record > 0)
                joined += kRecordSeparator;
            joined += recordText.view();
        }
        return CopyToBstr(joined, text);
    });
}

// Cuts the text at semicolons and has each piece read as one record. "a; b" gives "a" and " b";
// "a;" gives "a" and an empty piece, which is read as a record too. Text of blanks alone gives no
// records.
HRESULT GPDataTableBase::ReadRecords(std::wstring_view text, std::vector<Record>& records)
{
    records.clear();
    if (Trimmed(text).empty())
        return S_OK;
    BstrBuilder recordText;
    std::size_t start = 0;
    for (LONG record = 0;; ++record) {
        // Tested at the top of each round, so exactly kMaxValueTableRecords records are allowed
        // and one more fails.
        RETURN_HR_IF(E_FAIL, record >= kMaxValueTableRecords);
        // Without a further semicolon find gives npos, and min turns that into the end of the
        // text, which marks the last piece.
        const std::size_t end = std::min(text.find(L';', start), text.size());
        // As written: blanks around a record belong to its tags' values.
        recordText.assign(text.substr(start, end - start));
        ComPtr<IArray> values;
        RETURN_IF_FAILED(ReadRecordText(record, recordText.Borrow(), values.put()));
        // The array's cells go straight into the new record, which emplace_back returns by
        // reference.
        RETURN_IF_FAILED(CellsOfArray(values.get(), records.emplace_back()));
        if (end == text.size())
            return S_OK;
        start = end + 1;
    }
}

// Text that cannot be read is reported as S_FALSE with a numbered error message, not as a failure
// code, so callers must tell S_FALSE from S_OK. Running out of memory is returned as the error it
// is, without a message.
HRESULT GPDataTableBase::SetAsText(BSTR text, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    ComPtr<IGPMessage> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMessageObject, made)) || !made);
    return kavo::Boundary([&]() -> HRESULT {
        // What was there comes back whole when the text cannot be read.
        Variant kept = metadata_;
        std::vector<Record> records;
        const std::wstring_view whole = BstrView(text);
        // The graph is built from the whole text first; the records are read only if that
        // succeeds.
        HRESULT read = BuildGraphFromText(text);
        if (SUCCEEDED(read))
            read = ReadRecords(whole, records);
        RETURN_HR_IF(read, read == E_OUTOFMEMORY);
        if (FAILED(read)) {
            // The metadata has to be back in place before RestoreGraph is called. The records need
            // no such step, as they have not been touched yet.
            metadata_ = std::move(kept);
            RestoreGraph();
            auto numbered = made.query<IGPMessageCode>();
            RETURN_HR_IF_NULL(E_FAIL, numbered);
            RETURN_IF_FAILED(numbered->SetCode(GPMessageTypeError, kMessageInvalidValueTableText));
            *message = made.detach();
            return S_FALSE;
        }
        // Reached only when both the graph and all records were read; the message handed out then
        // carries no error code.
        Records() = std::move(records);
        RecordsChanged();
        *message = made.detach();
        return S_OK;
    });
}

// --- IClone --------------------------------------------------------------------------

HRESULT GPDataTableBase::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto table = QueryAs<IGPDataTable>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, table);
    // Assigning a table to itself changes nothing and ends here. IsSameObject needs a definite
    // interface pointer, hence the cast.
    if (IsSameObject(table.get(), static_cast<IGPDataTable*>(this)))
        return S_OK;
    return kavo::Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(table->get_RecordCount(&count));
        // Rows and metadata are gathered in locals, so a source that fails while they are read
        // leaves this table's records and metadata as they were.
        std::vector<Record> records;
        for (LONG record = 0; record < count; ++record) {
            ComPtr<IArray> row;
            RETURN_IF_FAILED(table->GetRow(record, row.put()));
            Record& cells = records.emplace_back();
            RETURN_IF_FAILED(CellsOfArray(row.get(), cells));
            // Plain cells are copied so that the two tables do not share them. Variables are kept
            // as the same objects, so both tables go on referring to one variable.
            for (auto& cell : cells)
                if (cell && !QueryAs<IGPVariable>(cell.get()))
                    RETURN_IF_FAILED(CopyOf(cell.get(), cell));
        }
        Variant metadata;
        RETURN_IF_FAILED(table->get_Metadata(metadata.put()));
        Records() = std::move(records);
        metadata_ = std::move(metadata);
        RETURN_IF_FAILED(GPValue::Assign(source));
        RecordsChanged();
        return RestoreGraph();
    });
}

// Compares the number of records, then the cells, the metadata and last the base value. The answer
// is set to false at the start, so each early S_OK means not equal.
HRESULT GPDataTableBase::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_IF_NULL_OUT(equal);
    *equal = VARIANT_FALSE;
    auto table = QueryAs<IGPDataTable>(other);
    if (!table)
        return S_OK;
    return kavo::Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(table->get_RecordCount(&count));
        // A negative count from the other table becomes a huge number in the cast and so cannot
        // match.
        if (static_cast<std::size_t>(count) != Records().size())
            return S_OK;
        for (LONG record = 0; record < count; ++record) {
            ComPtr<IArray> row;
            Record cells;
            RETURN_IF_FAILED(table->GetRow(record, row.put()));
            RETURN_IF_FAILED(CellsOfArray(row.get(), cells));
            // A cell past a record's end is no cell, as GetValue reads it.
            const Record& own = Records()[static_cast<std::size_t>(record)];
            // Runs to the longer of the two records: one cell against two takes two rounds, the
            // second comparing null with the other record's extra cell. Records that differ only
            // in empty cells at the end are therefore not told apart by their length.
            for (std::size_t i = 0; i < std::max(own.size(), cells.size()); ++i) {
                bool same = false;
                RETURN_IF_FAILED(ClonesEqual(i < own.size() ? own[i].get() : nullptr,
                                             i < cells.size() ? cells[i].get() : nullptr, same));
                if (!same)
                    return S_OK;
            }
        }
        Variant metadata;
        RETURN_IF_FAILED(table->get_Metadata(metadata.put()));
        std::vector<BYTE> ownBytes;
        std::vector<BYTE> otherBytes;
        // The variants are compared through their bytes, which spares a comparison for each
        // variant type.
        OxVariantBytes(metadata_.get(), ownBytes);
        OxVariantBytes(metadata.get(), otherBytes);
        if (ownBytes != otherBytes)
            return S_OK;
        return GPValue::IsEqual(other, equal);
    });
}

// --- IPersistStream ---------------------------------------------------------------------

HRESULT GPDataTableBase::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    // The stream holds the version, the base value, the metadata's size and bytes, the number of
    // records, and for each record its cell count and cells. Save writes the same order.
    RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kStreamVersion, 0));
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    return kavo::Boundary([&]() -> HRESULT {
        LONG size = 0;
        // The last argument is the least number of bytes each counted item takes, here one, since
        // the size counts bytes.
        RETURN_FAIL_IF_FAILED(OxStreamReadCount(stream, size, 1));
        std::vector<BYTE> bytes(static_cast<std::size_t>(size));
        if (size > 0)
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, bytes.data(), static_cast<ULONG>(size)));
        Variant metadata;
        // A size of zero means there was no metadata, and the variant stays empty without being
        // parsed.
        if (size > 0) {
            ComPtr<IStream> held;
            RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(size), held.put()));
            RETURN_IF_FAILED(OxVariantFromStream(held.get(), metadata.put()));
        }
        // Every record takes at least its cell count, every cell its class
        // identifier.
        LONG count = 0;
        RETURN_FAIL_IF_FAILED(OxStreamReadCount(stream, count, sizeof(LONG)));
        std::vector<Record> records;
        std::vector<CLSID> accepted;
        for (LONG record = 0; record < count; ++record) {
            LONG fields = 0;
            RETURN_FAIL_IF_FAILED(OxStreamReadCount(stream, fields, kOxStreamLeastObjectBytes));
            RETURN_HR_IF(E_FAIL, fields > kMaxDataTableFields);
            // Built at the first record that has cells and used again for later ones; a table
            // without cells never pays for it.
            if (fields > 0 && accepted.empty())
                accepted = AcceptedCellClasses();
            Record& cells = records.emplace_back();
            for (LONG field = 0; field < fields; ++field)
                RETURN_FAIL_IF_FAILED(LoadObject(stream, std::span<const CLSID>(accepted), cells.emplace_back()));
        }
        // All parts have been read by now, so a stream that breaks off earlier leaves the old
        // records and metadata in place.
        Records() = std::move(records);
        metadata_ = std::move(metadata);
        RecordsChanged();
        RestoreGraph();
        return LoadComplete();
    });
}

HRESULT GPDataTableBase::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    return kavo::Boundary([&]() -> HRESULT {
        // The metadata is turned into bytes before writing starts, because its length has to stand
        // in front of it.
        std::vector<BYTE> bytes;
        OxVariantBytes(metadata_.get(), bytes);
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
        RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(bytes.size())));
        if (!bytes.empty())
            RETURN_FAIL_IF_FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr));
        // The count is written even when it is zero, as Load reads one in any case.
        RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(Records().size())));
        for (const Record& record : Records()) {
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(record.size())));
            // Empty cells are saved too, so that the cells after them keep their column.
            for (const auto& cell : record)
                RETURN_FAIL_IF_FAILED(SaveObject(stream, cell.get(), clearDirty));
        }
        return SaveComplete(clearDirty);
    });
}

// --- IXMLSerialize ----------------------------------------------------------------------

HRESULT GPDataTableBase::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return kavo::Boundary([&]() -> HRESULT {
        // This is the type name registered at the end of the file, and through it the reader finds
        // the class to create.
        RETURN_IF_FAILED(data->SetTypeName(BString(kGPDataTableBaseXmlType).get()));
        RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
        RETURN_IF_FAILED(GPValue::Serialize(data));
        std::vector<BYTE> bytes;
        // Empty metadata gets no element at all, and Deserialize leaves its variant empty when it
        // meets none.
        if (OxVariantBytes(metadata_.get(), bytes) && !bytes.empty()) {
            std::wstring hex;
            OxAppendHex(hex, bytes.data(), bytes.size());
            RETURN_IF_FAILED(data->AddText(BString(kMetadataElement).get(), BString(hex).get()));
        }
        for (const Record& record : Records()) {
            // Each record travels as a value array object of its own, in an element named Record;
            // the order of these elements is the order of the records.
            ComPtr<IGPValueArray> values;
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueArrayObject, values)) || !values);
            for (const auto& cell : record)
                RETURN_IF_FAILED(values->Add(cell.get()));
            RETURN_IF_FAILED(data->AddObject(BString(kRecordElement).get(), values.get()));
        }
        return S_OK;
    });
}

HRESULT GPDataTableBase::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    // The base value reads its part from the same data first. Child elements with other names than
    // the two handled below are passed over.
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    return kavo::Boundary([&]() -> HRESULT {
        Variant metadata;
        std::vector<Record> records;
        std::vector<CLSID> accepted;
        LONG children = 0;
        RETURN_IF_FAILED(data->GetElementCount(&children));
        for (LONG i = 0; i < children; ++i) {
            BString name;
            RETURN_IF_FAILED(data->GetElementName(i, name.put()));
            if (name.view() == kMetadataElement) {
                BString hex;
                RETURN_FAIL_IF_FAILED(data->ReadText(i, hex.put()));
                // Two digits make one byte: eight digits give four bytes. An odd number of digits
                // or a character that is not hexadecimal fails the read.
                std::vector<BYTE> bytes(hex.length() / 2);
                RETURN_HR_IF(E_FAIL, hex.length() % 2 != 0 || !OxReadHex(hex.view(), bytes.data(), bytes.size()));
                ComPtr<IStream> held;
                RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), held.put()));
                RETURN_IF_FAILED(OxVariantFromStream(held.get(), metadata.put()));
            } else if (name.view() == kRecordElement) {
                // Checked before the object is read, so no element beyond the limit is turned into
                // an object.
                RETURN_HR_IF(E_FAIL, static_cast<LONG>(records.size()) >= kMaxValueTableRecords);
                ComPtr<IUnknown> object;
                RETURN_FAIL_IF_FAILED(
                    data->ReadObject(i, BString(c_xml_ns_kavo).get(), BString(L"GPValues").get(), object.put()));
                auto values = QueryAs<IGPValueArray>(object.get());
                LONG count = 0;
                RETURN_HR_IF(E_FAIL, !values || FAILED(values->get_Count(&count)) || count > kMaxDataTableFields);
                if (count > 0 && accepted.empty())
                    accepted = AcceptedCellClasses();
                Record& cells = records.emplace_back();
                for (LONG field = 0; field < count; ++field) {
                    // The reference is good only until the next emplace_back on cells, which may
                    // move the elements; it is not used beyond this round.
                    ComPtr<IGPValue>& cell = cells.emplace_back();
                    RETURN_FAIL_IF_FAILED(values->get_Element(field, cell.put()));
                    // An empty cell passes; a cell of a class not on the list fails the whole
                    // table rather than being dropped, which would shift the columns.
                    RETURN_HR_IF(E_FAIL, cell && !IsAcceptedCell(cell.get(), accepted));
                }
            }
        }
        // As in Load, the members change only after every element has been read.
        Records() = std::move(records);
        metadata_ = std::move(metadata);
        RecordsChanged();
        RestoreGraph();
        return S_OK;
    });
}

// --- IGPDataTable -------------------------------------------------------------------------

HRESULT GPDataTableBase::get_ColumnCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    // Records may differ in length, so the widest one decides: lengths 2, 5 and 3 give 5. Without
    // records the count is 0.
    std::size_t widest = 0;
    for (const Record& record : Records())
        widest = std::max(widest, record.size());
    *count = static_cast<LONG>(widest);
    return S_OK;
}

HRESULT GPDataTableBase::get_RecordCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(Records().size());
    return S_OK;
}

// A negative index is an error, but one past the end is answered with S_OK and null, just like an
// empty cell. Callers must test the value, not only the result.
HRESULT GPDataTableBase::GetValue(LONG record, LONG field, IGPValue** value)
{
    CLEAR_OUT_OR_RETURN(value);
    RETURN_HR_IF(E_INVALIDARG, record < 0 || field < 0);
    if (static_cast<std::size_t>(record) >= Records().size())
        return S_OK;
    const Record& cells = Records()[static_cast<std::size_t>(record)];
    if (static_cast<std::size_t>(field) >= cells.size())
        return S_OK;
    return cells[static_cast<std::size_t>(field)].copy_to(value);
}

// Grows the table to reach the cell. Setting record 3, field 2 in a table of one record adds
// records 1 to 3; records 1 and 2 have no cells, and record 3 gets empty cells 0 and 1 before the
// new one.
HRESULT GPDataTableBase::SetValue(LONG record, LONG field, IGPValue* value)
{
    // The upper limits are tested before resizing, so a stray large index cannot make the table
    // allocate without bound.
    RETURN_HR_IF(E_INVALIDARG, record < 0 || field < 0 || record >= kMaxValueTableRecords || field >= kMaxDataTableFields);
    return kavo::Boundary([&] {
        auto& records = Records();
        if (static_cast<std::size_t>(record) >= records.size())
            records.resize(static_cast<std::size_t>(record) + 1);
        Record& cells = records[static_cast<std::size_t>(record)];
        if (static_cast<std::size_t>(field) >= cells.size())
            cells.resize(static_cast<std::size_t>(field) + 1);
        // The value object itself is stored, not a copy, so changes the caller makes to it later
        // show in the table.
        cells[static_cast<std::size_t>(field)] = ComPtr<IGPValue>(value);
        RecordsChanged();
        return S_OK;
    });
}

// Stricter than GetValue: a record past the end is E_INVALIDARG. The array is made anew at each
// call, so adding to it or removing from it does not change the table.
HRESULT GPDataTableBase::GetRow(LONG record, IArray** row)
{
    CLEAR_OUT_OR_RETURN(row);
    RETURN_HR_IF(E_INVALIDARG, record < 0 || static_cast<std::size_t>(record) >= Records().size());
    ComPtr<IArray> made;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, made)) || !made);
    for (const auto& cell : Records()[static_cast<std::size_t>(record)])
        RETURN_IF_FAILED(made->Add(cell.get()));
    *row = made.detach();
    return S_OK;
}

HRESULT GPDataTableBase::get_Metadata(VARIANT* metadata)
{
    RETURN_IF_NULL_OUT(metadata);
    // The caller's variant is treated as uninitialised and is not cleared first; one that still
    // holds a string or object would leak it.
    VariantInit(metadata);
    return metadata_.CopyTo(metadata);
}

HRESULT GPDataTableBase::put_Metadata(VARIANT metadata)
{
    return kavo::Boundary([&] {
        // The new metadata is in place before RestoreGraph runs, and a failure there is returned
        // although the metadata has already been replaced.
        metadata_ = Variant(metadata);
        SetModified();
        return RestoreGraph();
    });
}

// --- IGPValueExpression -------------------------------------------------------------------

HRESULT GPDataTableBase::ResolveValue(IGPVariableManager* manager, IGPValue** resolved)
{
    // The base class makes the resolved table; this adds the metadata, which is passed on as it
    // stands.
    RETURN_IF_FAILED(GPValueTableBase::ResolveValue(manager, resolved));
    auto table = QueryAs<IGPDataTable>(*resolved);
    RETURN_HR_IF_NULL(E_UNEXPECTED, table);
    return table->put_Metadata(metadata_.get());
}

HRESULT GPDataTableBase::GetAsText(IGPVariableManager* manager, BSTR* text)
{
    // Without a manager there is nothing to resolve variables with, so the plain text form is
    // given.
    if (!manager)
        return GetAsText(text);
    return GPValueTableBase::GetAsText(manager, text);
}

// --- IDocumentVersionSupport --------------------------------------------------------------

HRESULT GPDataTableBase::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    // Decided by the version number alone, whatever the table contains: 3 is not supported, 4 and
    // above are.
    RETURN_IF_NULL_OUT(supported);
    *supported = version >= kSupportedFrom ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Offers no replacement: S_OK with a null object, so callers must test the pointer before using
// it.
HRESULT GPDataTableBase::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    CLEAR_OUT_OR_RETURN(replacement);
    return S_OK;
}

namespace {

// The data tables are read back from XML as the graph data table.
const bool g_xmlTypeRegistered = SUCCEEDED(RegisterXmlType(kGPDataTableBaseXmlType, CLSID_GPGraphDataTable));

} // namespace
