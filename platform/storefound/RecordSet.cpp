// The record set: a snapshot of rows with their fields, persisted with its
// value and turned into a table of a workspace when a caller needs one.
#include "Persist.h"
#include "StorefoundObjects.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/Variant.h"
#include "storefound/IRecordSet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace storefound {
namespace {

// Save writes this first and Load hands it to the version check, so a change in the order or form
// of what follows concerns both.
constexpr SHORT kVersion = 1;
// The stream form's marker of a blob value: its byte count and bytes follow.
constexpr VARTYPE kBlobMarker = VT_ARRAY | VT_UI1;
// The in-memory workspace a record set makes its table in by default.
constexpr wchar_t kDefaultWorkspace[] = L"GPInMemoryWorkspace";

using Row = std::vector<Variant>;

// The VARIANT type of a field type's values (VT_EMPTY: none kept).
VARTYPE ValueTypeOf(LONG fieldType)
{
    // The field type number is the index, so the entries must stay in that order: type 4 gives
    // VT_BSTR and type 9 gives VT_EMPTY.
    constexpr VARTYPE kTypes[] = {VT_I2,   VT_I4,   VT_R4,   VT_R8,   VT_BSTR, VT_DATE, VT_I4, VT_UNKNOWN, VT_UNKNOWN,
                                  VT_EMPTY, VT_BSTR, VT_BSTR, VT_BSTR, VT_I8,   VT_DATE, VT_DATE, VT_DATE};
    // A number outside the 17 entries, such as -1 or 17, is treated like a field that keeps no
    // value.
    return fieldType >= 0 && fieldType < static_cast<LONG>(std::size(kTypes)) ? kTypes[fieldType] : VARTYPE{VT_EMPTY};
}

// A null field set counts as one without columns. The position in the list is the column index
// that rows, Load and the table code all use.
HRESULT FieldTypes(IFields* fields, std::vector<LONG>& types)
{
    types.clear();
    if (!fields)
        return S_OK;
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        LONG type = 0;
        RETURN_IF_FAILED(field->get_Type(&type));
        types.push_back(type);
    }
    return S_OK;
}

// A value read from outside made the column's kind of value.
HRESULT Normalize(LONG fieldType, Variant& value)
{
    // On success a value is empty for a field that keeps none, and otherwise null or exactly of
    // the column's type. WriteValue and Serialize rely on this when they take VT_UNKNOWN to mean a
    // stream of bytes.
    const VARTYPE wanted = ValueTypeOf(fieldType);
    // Rasters carry no value here; a missing value of any other field is
    // its null (the XML form reads a nil element as empty). Shapes and
    // blobs are streams of their bytes.
    if (wanted == VT_EMPTY) {
        value.Clear();
        return S_OK;
    }
    // This has to come after the raster case above, whose values stay empty and must not become
    // null.
    if (value.vt() == VT_EMPTY)
        value = Variant::Null();
    // A value already of the right type is kept as it is, but an object is accepted only when it
    // offers IStream, since its bytes are read later.
    if (value.vt() == VT_NULL || value.vt() == wanted)
        return wanted == VT_UNKNOWN && value.vt() == VT_UNKNOWN && !QueryAs<IStream>(value.get().punkVal) ? E_FAIL
                                                                                                         : S_OK;
    // No conversion leads from a plain value such as a number or text to a stream, so a shape or
    // blob column refuses it.
    RETURN_HR_IF(E_FAIL, wanted == VT_EMPTY || wanted == VT_UNKNOWN);
    return value.ChangeType(wanted, true);
}

// The bytes are added to the end of the caller's vector, and only after the whole value was read,
// so a failure leaves the vector as it was.
HRESULT BlobBytes(const Variant& value, std::vector<BYTE>& bytes)
{
    std::vector<BYTE> read;
    RETURN_IF_FAILED(ObjectValueBytes(value.get(), read));
    bytes.insert(bytes.end(), read.begin(), read.end());
    return S_OK;
}

// The stream is made before the value is touched, so a failure keeps the old content. Clear
// releases that content before the type and pointer are overwritten, and detach hands the stream's
// one reference to the variant.
HRESULT BlobOf(const BYTE* bytes, ULONG size, Variant& value)
{
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes, size, stream.put()));
    value.Clear();
    value.get().vt = VT_UNKNOWN;
    value.get().punkVal = stream.detach();
    return S_OK;
}

// Shapes and blobs are written as marker, byte count and bytes: a blob of 3 bytes takes 2 + 4 + 3
// = 9 bytes. Null shapes and blobs are not VT_UNKNOWN and go the ordinary way.
HRESULT WriteValue(IStream* stream, const Variant& value)
{
    if (value.vt() != VT_UNKNOWN)
        return value.Write(stream);
    std::vector<BYTE> bytes;
    RETURN_IF_FAILED(BlobBytes(value, bytes));
    RETURN_IF_FAILED(OxStreamWrite(stream, kBlobMarker));
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<ULONG>(bytes.size())));
    // An empty blob is just its marker and a count of 0; ReadValue reads it back as an empty
    // stream, not as null.
    return bytes.empty() ? S_OK : OxStreamWrite(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

HRESULT ReadValue(IStream* stream, Variant& value)
{
    // Peek at the type: a blob has its own form, every other value is a
    // variant's stream form.
    VARTYPE type = 0;
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, type));
    if (type == kBlobMarker) {
        ULONG size = 0;
        RETURN_FAIL_IF_FAILED(OxStreamRead(stream, size));
        ULONGLONG remaining = 0;
        // The count comes from the stream, so it is held against what is left before that much
        // memory is allocated. When the stream cannot tell its remaining length, the read below
        // finds the shortage.
        RETURN_HR_IF(E_FAIL, OxStreamRemaining(stream, &remaining) && size > remaining);
        std::vector<BYTE> bytes(size);
        RETURN_HR_IF(E_FAIL, size && FAILED(OxStreamRead(stream, bytes.data(), size)));
        return BlobOf(bytes.data(), size, value);
    }
    // The variant's own reader expects to read the type itself, so the position goes back by the 2
    // bytes just read. The stream must therefore be able to seek.
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(sizeof type);
    RETURN_IF_FAILED(stream->Seek(back, STREAM_SEEK_CUR, nullptr));
    return value.Read(stream);
}

std::wstring HexOf(const std::vector<BYTE>& bytes)
{
    // The high four bits come first: the byte 31 is 1 * 16 + 15 and becomes "1F".
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (BYTE b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Reads what HexOf writes, and lower-case digits as well: "1f" gives 1 * 16 + 15 = 31. An odd
// length or any other character fails. Bytes are appended, so the caller passes an empty vector.
HRESULT BytesOfHex(std::wstring_view text, std::vector<BYTE>& bytes)
{
    RETURN_HR_IF(E_FAIL, text.size() % 2 != 0);
    auto digit = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9')
            return c - L'0';
        if (c >= L'A' && c <= L'F')
            return c - L'A' + 10;
        if (c >= L'a' && c <= L'f')
            return c - L'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        RETURN_HR_IF(E_FAIL, high < 0 || low < 0);
        bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    return S_OK;
}

// Holds no state and gives the same answer for each record set; get_StorageOptions makes a new one
// per call.
class StorageOptions final : public platform::PlatformObject<IRecordSetStorageOptions> {
public:
    HRESULT get_StoresInWorkspace(VARIANT_BOOL* inWorkspace) override
    {
        RETURN_IF_NULL_OUT(inWorkspace);
        *inWorkspace = VARIANT_TRUE;
        return S_OK;
    }

private:
    ~StorageOptions() override = default;
};

// The snapshot is fields_ with rows_, one value per field in each row. When table_ is also set,
// the rows follow that table: the row count, saving, serializing and copying call Refresh first.
// Load, Deserialize and Assign replace the snapshot through Take and cut that tie.
class RecordSet final
    : public platform::PersistentObject<
          platform::PlatformObject<IRecordSet, IRecordSetBuilder, IRecordSetStorage, IRecordSetCopy, IRecordSetSelection, IClone,
                                   IPersistStream, platform::AnswerAs<IPersist, IPersistStream>, IXMLSerialize>,
          platform::FixedClass<CLSID_RecordSet>, platform::DirtyAnswer::Always, platform::SizeAnswer::None> {
public:
    // IRecordSet
    HRESULT get_Fields(IFields** fields) override { return fields_.copy_to(fields); }
    HRESULT get_HasFields(VARIANT_BOOL* hasFields) override
    {
        RETURN_IF_NULL_OUT(hasFields);
        *hasFields = fields_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The first call writes the snapshot to a new table and keeps it, and later calls return the
    // same one. From then on Refresh reads the rows back from that table, so edits made there show
    // up in the record set.
    HRESULT get_Table(ITable** table) override
    {
        CLEAR_OUT_OR_RETURN(table);
        if (!table_) {
            RETURN_HR_IF(E_UNEXPECTED, !fields_);
            ComPtr<IWorkspace> workspace;
            RETURN_IF_FAILED(TargetWorkspace(workspace));
            ComPtr<ITable> made;
            RETURN_IF_FAILED(WriteTable(workspace.get(), tableName_, made));
            // The member is set only once all rows are written; after a failure the record set
            // still has no table and the next call tries again.
            table_ = std::move(made);
        }
        return table_.copy_to(table);
    }
    HRESULT get_RowCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        RETURN_IF_FAILED(Refresh());
        *count = static_cast<LONG>(rows_.size());
        return S_OK;
    }

    // IRecordSetBuilder
    HRESULT CreateTable(IFields* fields, ITable** table) override
    {
        CLEAR_OUT_OR_RETURN(table);
        RETURN_IF_NULL_OUT(fields);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IWorkspace> workspace;
            RETURN_IF_FAILED(TargetWorkspace(workspace));
            ComPtr<IFeatureWorkspace> features = workspace.query<IFeatureWorkspace>();
            RETURN_HR_IF(E_NOINTERFACE, !features);
            std::wstring name;
            RETURN_IF_FAILED(FreeName(features.get(), tableName_, name));
            ComPtr<ITable> made;
            RETURN_IF_FAILED(features->CreateTable(BString(name).get(), fields, made.put()));
            // The fields are taken from the new table, not from the argument, because a table may
            // name its object-id and shape columns its own way.
            RETURN_IF_FAILED(made->get_Fields(fields_.put()));
            rows_.clear();
            // An earlier source's filter must not narrow what Refresh reads from the new table.
            filter_.reset();
            table_ = made;
            return made.copy_to(table);
        });
    }
    // Reads the table into local variables and replaces the members only when everything has
    // succeeded, so a failure keeps the earlier snapshot whole. Table and filter are both kept
    // because Refresh repeats the same query.
    HRESULT SetSourceTable(ITable* table, IQueryFilter* filter) override
    {
        RETURN_IF_NULL_OUT(table);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IFields> fields;
            RETURN_IF_FAILED(table->get_Fields(fields.put()));
            // The fields are narrowed first, since ReadRows makes one value for each field it is
            // given.
            RETURN_IF_FAILED(SelectedFields(filter, fields));
            std::vector<Row> rows;
            RETURN_IF_FAILED(ReadRows(table, filter, fields.get(), rows));
            fields_ = std::move(fields);
            rows_ = std::move(rows);
            table_ = ComPtr<ITable>(table);
            filter_ = ComPtr<IQueryFilter>(filter);
            return S_OK;
        });
    }

    // IRecordSetSelection
    HRESULT get_SelectionFilter(IQueryFilter** filter) override { return filter_.copy_to(filter); }

    // IRecordSetStorage
    HRESULT get_StorageOptions(IUnknown** options) override
    {
        CLEAR_OUT_OR_RETURN(options);
        return kavo::Boundary([&] {
            *options = static_cast<IRecordSetStorageOptions*>(new StorageOptions);
            return S_OK;
        });
    }
    HRESULT putref_TargetWorkspace(IWorkspace* workspace) override
    {
        // A null workspace is ignored and the earlier target stays. The target matters only when a
        // table is made; a table already held is not moved.
        if (workspace)
            target_ = ComPtr<IWorkspace>(workspace);
        return S_OK;
    }
    HRESULT put_TableName(BSTR tableName) override
    {
        // The length comes from the BSTR itself, and a null BSTR is the empty text.
        const std::wstring_view text(tableName ? tableName : L"", tableName ? SysStringLen(tableName) : 0);
        // An empty name leaves the earlier one in place and is no error.
        if (text.empty())
            return S_OK;
        RETURN_HR_IF(E_INVALIDARG, !IsPlainName(text));
        return kavo::Boundary([&] {
            tableName_ = text;
            return S_OK;
        });
    }

    // IRecordSetCopy
    HRESULT CopyToWorkspace(IWorkspace* workspace, BSTR name, ITable** table) override
    {
        CLEAR_OUT_OR_RETURN(table);
        RETURN_IF_NULL_OUT(workspace);
        const std::wstring_view text(name ? name : L"", name ? SysStringLen(name) : 0);
        RETURN_HR_IF(E_INVALIDARG, !IsPlainName(text));
        RETURN_HR_IF(E_UNEXPECTED, !fields_);
        // The rows are brought up to date first, so the copy also has what was added to a held
        // table since the last reading.
        RETURN_IF_FAILED(Refresh());
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<ITable> made;
            RETURN_IF_FAILED(WriteTable(workspace, std::wstring(text), made, true));
            return made.copy_to(table);
        });
    }

    // IPersistStream: version, fields (a persisted object, may be null),
    // row count, column count, then every value row by row.
    HRESULT Load(IStream* stream) override
    {
        // Everything is read into local variables and handed to Take at the end, so a damaged or
        // short stream leaves the record set as it was.
        RETURN_IF_NULL_OUT(stream);
        return kavo::Boundary([&]() -> HRESULT {
            SHORT version = 0;
            RETURN_IF_FAILED(platform::ReadStreamVersion(stream, version, kVersion));
            ComPtr<IFields> fields;
            RETURN_FAIL_IF_FAILED(LoadObject(stream, {CLSID_Fields}, fields));
            // The column types come from the fields just read, which is why the fields stand
            // before the values in the stream.
            std::vector<LONG> types;
            RETURN_IF_FAILED(FieldTypes(fields.get(), types));
            // Every value takes at least its 16-bit type.
            LONG rowCount = 0, columnCount = 0;
            // This gives the count a lower bound in bytes to be checked against: with 3 columns a
            // row takes at least 3 * 2 = 6 bytes.
            RETURN_IF_FAILED(OxStreamReadCount(stream, rowCount, static_cast<ULONG>(sizeof(VARTYPE) * types.size())));
            RETURN_FAIL_IF_FAILED(OxStreamRead(stream, columnCount));
            RETURN_HR_IF(E_FAIL, columnCount != static_cast<LONG>(types.size()));
            // Rows without columns take no bytes, so nothing in the stream could bear out their
            // number; only a count of 0 is accepted then.
            RETURN_HR_IF(E_FAIL, rowCount > 0 && types.empty());
            std::vector<Row> rows;
            for (LONG r = 0; r < rowCount; ++r) {
                Row row(types.size());
                for (std::size_t c = 0; c < types.size(); ++c) {
                    // Values are made to fit their columns here as well, so that Take is given the
                    // same kind of rows from each source.
                    RETURN_HR_IF(E_FAIL, FAILED(ReadValue(stream, row[c])) || FAILED(Normalize(types[c], row[c])));
                }
                rows.push_back(std::move(row));
            }
            Take(std::move(fields), std::move(rows));
            return S_OK;
        });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        RETURN_IF_NULL_OUT(stream);
        // Refreshing comes before the first write, so a table that cannot be read fails the call
        // with nothing written.
        RETURN_IF_FAILED(Refresh());
        RETURN_IF_FAILED(OxStreamWrite(stream, kVersion));
        RETURN_IF_FAILED(SaveObject(stream, fields_.get(), clearDirty));
        // Both counts go ahead of the values. Load recomputes the column count from the fields and
        // refuses the stream if the two differ.
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(rows_.size())));
        RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(ColumnCount())));
        for (const Row& row : rows_)
            for (const Variant& value : row)
                RETURN_IF_FAILED(WriteValue(stream, value));
        return S_OK;
    }

    // IXMLSerialize: type "RecordSet": "Fields", "RowCount", then one
    // "Value" per value row by row ("Bytes", hexadecimal, for a blob).
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        RETURN_IF_NULL_OUT(data);
        RETURN_IF_FAILED(Refresh());
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(XmlSetType(data, L"RecordSet"));
            // Without fields the element is left out, and Deserialize takes its absence as a null
            // field set.
            if (fields_)
                RETURN_IF_FAILED(data->AddObject(Lit(L"Fields"), fields_.get()));
            RETURN_IF_FAILED(data->AddInteger(Lit(L"RowCount"), static_cast<LONG>(rows_.size())));
            for (const Row& row : rows_)
                for (const Variant& value : row) {
                    // Only a shape or blob that is present becomes "Bytes"; a null one is written
                    // as an ordinary "Value", so it stays distinct from an empty one.
                    if (value.vt() == VT_UNKNOWN) {
                        std::vector<BYTE> bytes;
                        RETURN_IF_FAILED(BlobBytes(value, bytes));
                        RETURN_IF_FAILED(XmlAddText(data, L"Bytes", HexOf(bytes)));
                    } else {
                        RETURN_IF_FAILED(data->AddVariant(Lit(L"Value"), value.get()));
                    }
                }
            return S_OK;
        });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        // As in Load, the members change only through Take at the end. The values carry no row
        // marks: they are cut into rows by the number of fields.
        RETURN_IF_NULL_OUT(data);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IFields> fields;
            LONG index = -1;
            if (data->FindElement(Lit(L"Fields"), &index) == S_OK) {
                BString typeNamespace;
                RETURN_IF_FAILED(data->GetTypeNamespace(typeNamespace.put()));
                ComPtr<IUnknown> object;
                RETURN_IF_FAILED(data->ReadObject(index, typeNamespace.get(), Lit(L"Fields"), object.put()));
                fields = QueryAs<IFields>(object.get());
                // A null object is accepted as no fields, but an object of another kind is an
                // error.
                RETURN_HR_IF(E_FAIL, object && !fields);
            }
            std::vector<LONG> types;
            RETURN_IF_FAILED(FieldTypes(fields.get(), types));
            LONG rowCount = 0;
            RETURN_IF_FAILED(XmlReadLongIf(data, L"RowCount", rowCount));
            // Ruling out rows without columns also protects the indexing of types in the loop
            // below.
            RETURN_HR_IF(E_FAIL, rowCount < 0 || (rowCount > 0 && types.empty()));
            LONG count = 0;
            RETURN_IF_FAILED(data->GetElementCount(&count));
            std::vector<Row> rows;
            Row row;
            // Elements are taken in document order, with "Value" and "Bytes" mixed as the columns
            // require; others, such as "Fields" and "RowCount", are passed over.
            for (LONG i = 0; i < count; ++i) {
                BString name;
                RETURN_IF_FAILED(data->GetElementName(i, name.put()));
                Variant value;
                if (name.view() == L"Value") {
                    RETURN_IF_FAILED(data->ReadVariant(i, value.put()));
                } else if (name.view() == L"Bytes") {
                    BString text;
                    RETURN_IF_FAILED(data->ReadText(i, text.put()));
                    std::vector<BYTE> bytes;
                    RETURN_IF_FAILED(BytesOfHex(text.view(), bytes));
                    RETURN_IF_FAILED(BlobOf(bytes.data(), static_cast<ULONG>(bytes.size()), value));
                } else {
                    continue;
                }
                // This has to stand before types is indexed: without fields the row count is 0, so
                // the first value is refused here instead of reading past an empty list. It also
                // stops surplus values once all rows are complete.
                RETURN_HR_IF(E_FAIL, static_cast<LONG>(rows.size()) >= rowCount);
                RETURN_FAIL_IF_FAILED(Normalize(types[row.size()], value));
                row.push_back(std::move(value));
                // With 3 columns, values 1 to 3 fill the first row and value 4 starts the second.
                if (row.size() == types.size()) {
                    rows.push_back(std::move(row));
                    // A moved-from vector has no guaranteed content, so it is emptied before the
                    // next row is gathered.
                    row.clear();
                }
            }
            // Too few rows fail, and so does a last row cut short: 5 values for 2 rows of 3
            // columns leave one full row and two values over.
            RETURN_HR_IF(E_FAIL, static_cast<LONG>(rows.size()) != rowCount || !row.empty());
            Take(std::move(fields), std::move(rows));
            return S_OK;
        });
    }

    // IClone: a copy of the snapshot (fields and rows), without a table.
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&]() -> HRESULT {
            // The copy is held by the smart pointer until Assign succeeds, so a failure releases
            // it. The target workspace and table name are not in the stream form and so are not
            // copied.
            ComPtr<RecordSet> made = ComPtr<RecordSet>::attach(new RecordSet);
            RETURN_IF_FAILED(made->Assign(static_cast<IClone*>(this)));
            *copy = static_cast<IClone*>(made.detach());
            return S_OK;
        });
    }
    // Takes the other record set's snapshot through its stream form.
    HRESULT Assign(IClone* source) override
    {
        RETURN_IF_NULL_OUT(source);
        ComPtr<IRecordSet> other = QueryAs<IRecordSet>(source);
        ComPtr<IPersistStream> persist = QueryAs<IPersistStream>(source);
        // The source must be a record set as well as persistable, because Load understands only
        // this class's stream form.
        RETURN_HR_IF(E_INVALIDARG, !other || !persist);
        ComPtr<IStream> stream;
        // The form is complete before Load changes anything. Saving refreshes the source, so rows
        // added to its table are included. Load then drops any table this record set held.
        RETURN_IF_FAILED(FormOf(persist.get(), stream));
        return Load(stream.get());
    }
    // The same fields and the same values, compared in their stream form.
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_IF_NULL_OUT(other);
        ComPtr<IPersistStream> theirs = QueryAs<IPersistStream>(other);
        // An object of another kind is simply not equal and gives S_OK, while a null one is an
        // error.
        if (!QueryAs<IRecordSet>(other) || !theirs)
            return S_OK;
        std::vector<BYTE> a, b;
        // Both sides are saved in full, which refreshes each from its table; the comparison is
        // therefore of current rows, and row order counts.
        RETURN_IF_FAILED(BytesOf(static_cast<IPersistStream*>(this), a));
        RETURN_IF_FAILED(BytesOf(theirs.get(), b));
        *equal = a == b ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = IsSameObject(other, static_cast<IClone*>(this)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~RecordSet() override = default;

    // A field set that is null or cannot tell its count is taken as having no columns.
    std::size_t ColumnCount() const
    {
        LONG count = 0;
        return fields_ && SUCCEEDED(fields_->get_FieldCount(&count)) ? static_cast<std::size_t>(count) : 0;
    }

    // The function outside the class needs the private Take to fill a new record set.
    friend HRESULT storefound::MakeRecordSetSnapshot(IFields*, std::vector<std::vector<Variant>>, IRecordSet**);

    // Callers pass rows already normalized, with one value per field; nothing is checked here. The
    // table and filter must go too, or the next Refresh would overwrite the new rows with those of
    // the old table.
    void Take(ComPtr<IFields> fields, std::vector<Row> rows)
    {
        fields_ = std::move(fields);
        rows_ = std::move(rows);
        table_.reset();
        filter_.reset();
    }

    // A table the record set holds may have taken more rows since: the
    // snapshot follows it while it is reachable from this thread.
    HRESULT Refresh()
    {
        // Without a table the snapshot is itself the only source.
        if (!table_)
            return S_OK;
        return kavo::Boundary([&]() -> HRESULT {
            std::vector<Row> rows;
            const HRESULT read = ReadRows(table_.get(), filter_.get(), fields_.get(), rows);
            // A table that belongs to another thread is no error: the rows last read stay and are
            // used. Other failures are returned.
            if (read == STOREFOUND_E_WRONG_THREAD)
                return S_OK;
            RETURN_IF_FAILED(read);
            // The new rows replace the old only after the whole table was read, so a failure
            // part-way leaves the old rows complete.
            rows_ = std::move(rows);
            return S_OK;
        });
    }

    // Where each of the fields stands among the table's, -1 where it has no
    // column there. A table made from a snapshot keeps no rasters and names
    // its object-id and shape columns its own way: fields are found by
    // name, the object id and the shape by their types, and rasters keep no
    // value.
    static HRESULT ColumnsIn(IFields* fields, IFields* tableFields, std::vector<LONG>& columns)
    {
        // For example, the fields OID, NAME and a raster against a table with its object id, shape
        // and NAME in that order give the columns 0, 2 and -1.
        std::vector<LONG> types, tableTypes;
        RETURN_IF_FAILED(FieldTypes(fields, types));
        RETURN_IF_FAILED(FieldTypes(tableFields, tableTypes));
        columns.assign(types.size(), -1);
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (ValueTypeOf(types[i]) == VT_EMPTY)
                continue;
            // The object id and the shape by their types: a table names its
            // own columns of these its own way.
            if (types[i] == kavoFieldTypeOID || types[i] == kavoFieldTypeGeometry) {
                // Only the first column of the type is taken, so several shape fields would all
                // lead to the same one.
                const auto found = std::find(tableTypes.begin(), tableTypes.end(), types[i]);
                if (found != tableTypes.end())
                    columns[i] = static_cast<LONG>(found - tableTypes.begin());
                continue;
            }
            ComPtr<IField> field;
            RETURN_IF_FAILED(fields->get_Field(static_cast<LONG>(i), field.put()));
            BString name;
            RETURN_IF_FAILED(field->get_Name(name.put()));
            RETURN_IF_FAILED(tableFields->FindField(name.get(), &columns[i]));
        }
        return S_OK;
    }

    // The table's rows, one value for each of the fields.
    // The fields a filter's sub-fields name, in the table's order, with the
    // object-id field always; every field without sub-fields.
    static HRESULT SelectedFields(IQueryFilter* filter, ComPtr<IFields>& fields)
    {
        // Without a filter the set passed in stays as it is, and so it does when the sub-fields
        // name nothing in particular.
        if (!filter || !fields)
            return S_OK;
        BString subFields;
        RETURN_IF_FAILED(filter->get_SubFields(subFields.put()));
        std::vector<std::wstring> names;
        RETURN_IF_FAILED(SplitSubFields(subFields.view(), names));
        if (names.empty())
            return S_OK;
        ComPtr<IFieldsEdit> kept;
        // The chosen fields go into a new set, so the table's own set is not altered; only the
        // caller's pointer is replaced at the end.
        RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid, kept.put_void()));
        LONG count = 0;
        RETURN_IF_FAILED(fields->get_FieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            BString name;
            LONG type = 0;
            RETURN_IF_FAILED(fields->get_Field(i, field.put()));
            RETURN_IF_FAILED(field->get_Name(name.put()));
            RETURN_IF_FAILED(field->get_Type(&type));
            // Letter case does not matter, and a name that fits no field is ignored. With the
            // columns OBJECTID, NAME and AREA, the sub-field "area" keeps OBJECTID and AREA.
            const bool named = std::any_of(names.begin(), names.end(),
                                           [&](const std::wstring& n) { return kavo::EqualsNoCase(n, name.view()); });
            if (named || type == kavoFieldTypeOID)
                RETURN_IF_FAILED(kept->AddField(field.get()));
        }
        fields = kept.query<IFields>();
        return fields ? S_OK : E_FAIL;
    }

    // Matches the fields to the table's columns once, then walks a cursor over the rows the filter
    // lets through. Rows are added to the caller's vector, so callers pass an empty one and use it
    // only on success.
    static HRESULT ReadRows(ITable* table, IQueryFilter* filter, IFields* fields, std::vector<Row>& rows)
    {
        ComPtr<IFields> tableFields;
        RETURN_IF_FAILED(table->get_Fields(tableFields.put()));
        std::vector<LONG> columns;
        RETURN_IF_FAILED(ColumnsIn(fields, tableFields.get(), columns));
        ComPtr<ICursor> cursor;
        RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, cursor.put()));
        while (true) {
            ComPtr<IRow> row;
            const HRESULT next = cursor->NextRow(row.put());
            RETURN_IF_FAILED(next);
            // The end of the cursor is a success code other than S_OK or a null row, so it is told
            // apart from a failure only after the check above.
            if (next != S_OK || !row)
                return S_OK;
            // The row is as wide as the field list, not the table. A field without a column keeps
            // its empty value, which holds the other values at their own index.
            Row values(columns.size());
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i] >= 0) {
                    RETURN_IF_FAILED(row->get_Value(columns[i], values[i].put()));
                    RETURN_IF_FAILED(PlainValue(values[i]));
                }
            rows.push_back(std::move(values));
        }
    }

    HRESULT TargetWorkspace(ComPtr<IWorkspace>& workspace)
    {
        // A workspace set by the caller wins; otherwise the default in-memory one is looked up by
        // name and made at the first need.
        if (target_) {
            workspace = target_;
            return S_OK;
        }
        DatasetRef dataset;
        HRESULT found = FindMemoryDataset(WorkspaceKind::InMemory, kDefaultWorkspace, dataset);
        // Only "not found" leads to making the dataset; any other failure is passed on by the
        // check below.
        if (found == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
            found = CreateMemoryDataset(WorkspaceKind::InMemory, kDefaultWorkspace, dataset);
        RETURN_IF_FAILED(found);
        return MakeWorkspace(WorkspaceKind::InMemory, kDefaultWorkspace, std::move(dataset), workspace.put());
    }

    // The wanted name when it is free, else the next free "table_N".
    static HRESULT FreeName(IFeatureWorkspace* workspace, const std::wstring& wanted, std::wstring& name)
    {
        // A wanted name is taken as given, with no look-up in the workspace, so the search below
        // is for record sets without a table name.
        if (!wanted.empty()) {
            name = wanted;
            return S_OK;
        }
        ComPtr<IInMemoryWorkspaceFactory> names;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_InMemoryWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IInMemoryWorkspaceFactory::iid, names.put_void()));
        // The number of tries is limited so that the loop ends even when no candidate proves free.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            BString candidate;
            RETURN_IF_FAILED(names->CreateTemporaryTableName(candidate.put()));
            ComPtr<ITable> existing;
            // Only the "not found" answer shows that a name is free; a table that opens, or any
            // other error, moves on to the next candidate.
            if (workspace->OpenTable(candidate.get(), existing.put()) == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
                name = candidate.view();
                return S_OK;
            }
        }
        return E_FAIL;
    }

    // A new table holding the snapshot's rows, with their shapes where the
    // workspace keeps shapes; raster columns carry no values here and are
    // left out. The object-id field names the new table's object-id column.
    HRESULT WriteTable(IWorkspace* workspace, const std::wstring& wanted, ComPtr<ITable>& table, bool exactName = false)
    {
        // A workspace that keeps no shapes (text tables) refuses the shape
        // field: the table is made without it.
        const HRESULT written = WriteTableKeeping(workspace, wanted, table, exactName, true);
        // The second try is made only for the one error that can mean a refused shape field, and
        // only if there is such a field to leave out. Otherwise it would repeat the same call.
        if (SUCCEEDED(written) || written != E_INVALIDARG || !HasShapeField())
            return written;
        return WriteTableKeeping(workspace, wanted, table, exactName, false);
    }

    // Fields that cannot be read count as having no shape, so WriteTable then returns its first
    // error.
    bool HasShapeField()
    {
        std::vector<LONG> types;
        return SUCCEEDED(FieldTypes(fields_.get(), types)) &&
               std::find(types.begin(), types.end(), kavoFieldTypeGeometry) != types.end();
    }

    // Works in three steps: choose the fields to keep, create a feature class or plain table from
    // them, then write each row through a map from snapshot column to table column.
    HRESULT WriteTableKeeping(IWorkspace* workspace, const std::wstring& wanted, ComPtr<ITable>& table,
                              bool exactName, bool keepShapes)
    {
        ComPtr<IFeatureWorkspace> features = QueryAs<IFeatureWorkspace>(workspace);
        RETURN_HR_IF(E_NOINTERFACE, !features);
        std::vector<LONG> types;
        RETURN_IF_FAILED(FieldTypes(fields_.get(), types));
        ComPtr<IFieldsEdit> kept;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid, kept.put_void()));
        // Remembers per snapshot column whether its field went into the new table; the map below
        // is built from it, so both must skip the same columns.
        std::vector<bool> copied(types.size(), false);
        bool shapeKept = false;
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (types[i] == kavoFieldTypeRaster)
                continue;
            if (types[i] == kavoFieldTypeGeometry) {
                // One shape column is the most that is kept: a second is left out, and so are its
                // values.
                if (!keepShapes || shapeKept)
                    continue;
                shapeKept = true;
            }
            ComPtr<IField> field;
            RETURN_IF_FAILED(fields_->get_Field(static_cast<LONG>(i), field.put()));
            copied[i] = true;
            RETURN_IF_FAILED(kept->AddField(field.get()));
        }
        std::wstring name = wanted;
        if (!exactName)
            RETURN_IF_FAILED(FreeName(features.get(), wanted, name));
        // A kept shape needs a feature class, which is then used through its table interface;
        // without one a plain table is made.
        if (shapeKept) {
            ComPtr<IFeatureClass> featureClass;
            RETURN_IF_FAILED(features->CreateFeatureClass(BString(name).get(), kept.query<IFields>().get(),
                                                          featureClass.put()));
            table = featureClass.query<ITable>();
            RETURN_HR_IF(E_FAIL, !table);
        } else {
            RETURN_IF_FAILED(features->CreateTable(BString(name).get(), kept.query<IFields>().get(), table.put()));
        }
        // Columns by position: the new table holds its object-id column
        // first, then its shape, then the kept fields in their order, under
        // whatever names it had to give them.
        std::vector<LONG> target(types.size(), -1);
        // Column 0 is the object id, and column 1 the shape if there is one. The fields OID, NAME,
        // SHAPE, AREA map to -1, 2, 1, 3; without SHAPE, the fields OID, NAME, AREA map to -1, 1,
        // 2. Object ids are not written, so rows get new ones from the table.
        LONG column = shapeKept ? 2 : 1;
        for (std::size_t i = 0; i < types.size(); ++i)
            if (copied[i] && types[i] == kavoFieldTypeGeometry)
                target[i] = 1;
            else if (copied[i] && types[i] != kavoFieldTypeOID)
                target[i] = column++;
        // These are the rows as they stand in memory; a caller that wants later table rows
        // included must call Refresh first, as CopyToWorkspace does.
        for (const Row& values : rows_) {
            ComPtr<IRow> row;
            RETURN_IF_FAILED(table->CreateRow(row.put()));
            // Columns mapped to -1 and empty values are passed over, leaving the new row's own
            // initial value there.
            for (std::size_t i = 0; i < values.size(); ++i)
                if (target[i] >= 0 && !values[i].IsEmpty())
                    RETURN_IF_FAILED(row->put_Value(target[i], values[i].get()));
            // The row is stored after its values are set, once per row.
            RETURN_IF_FAILED(row->Store());
        }
        return S_OK;
    }

    static HRESULT FormOf(IPersistStream* object, ComPtr<IStream>& stream)
    {
        RETURN_IF_FAILED(CreateMemoryStream(stream.put()));
        RETURN_IF_FAILED(object->Save(stream.get(), FALSE));
        // Saving leaves the position at the end, so the stream goes back to its start for the
        // reader.
        LARGE_INTEGER start{};
        return stream->Seek(start, STREAM_SEEK_SET, nullptr);
    }

    static HRESULT BytesOf(IPersistStream* object, std::vector<BYTE>& bytes)
    {
        ComPtr<IStream> stream;
        RETURN_IF_FAILED(FormOf(object, stream));
        return kavo::Boundary([&]() -> HRESULT {
            BYTE buffer[4096];
            while (true) {
                ULONG read = 0;
                RETURN_IF_FAILED(stream->Read(buffer, sizeof buffer, &read));
                bytes.insert(bytes.end(), buffer, buffer + read);
                // A read that does not fill the buffer is the last one: 5000 bytes come as 4096
                // and then 904. A form of exactly 4096 bytes takes a second read that gives 0.
                if (read < sizeof buffer)
                    return S_OK;
            }
        });
    }

    // Null until a builder call, Load or similar supplies it; get_Table and CopyToWorkspace then
    // return E_UNEXPECTED.
    ComPtr<IFields> fields_;
    // Each row has as many values as fields_ has fields, in the same order.
    std::vector<Row> rows_;
    // The table the rows follow, or null when the snapshot stands alone.
    ComPtr<ITable> table_;
    // The query the rows were read with; it is set only together with a source table and may be
    // null even then.
    ComPtr<IQueryFilter> filter_;
    // Where new tables are made; null means the default in-memory workspace. Take leaves it and
    // the table name alone.
    ComPtr<IWorkspace> target_;
    std::wstring tableName_;
};

// The first result is kept in a variable and tested last, so the XML type is registered even when
// registering the class fails.
const bool g_registered = [] {
    const bool made = SUCCEEDED(CoRegisterPlatformFunction(CLSID_RecordSet, &platform::CreatePlatformObject<RecordSet>));
    return SUCCEEDED(RegisterXmlType(L"RecordSet", CLSID_RecordSet)) && made;
}();

} // namespace

// Takes the rows by value, so they can be normalized in place and moved into the record set
// without changing the caller's own. The field set is shared, not copied.
HRESULT MakeRecordSetSnapshot(IFields* fields, std::vector<std::vector<Variant>> rows, IRecordSet** records)
{
    CLEAR_OUT_OR_RETURN(records);
    RETURN_IF_NULL_OUT(fields);
    return kavo::Boundary([&]() -> HRESULT {
        std::vector<LONG> types;
        RETURN_IF_FAILED(FieldTypes(fields, types));
        for (Row& row : rows) {
            // The width is checked before the loop, which indexes the row by the number of fields.
            RETURN_HR_IF(E_INVALIDARG, row.size() != types.size());
            for (std::size_t c = 0; c < types.size(); ++c)
                RETURN_HR_IF(E_INVALIDARG, FAILED(Normalize(types[c], row[c])));
        }
        // The record set belongs to the smart pointer until it is complete, and detach then hands
        // its reference to the caller.
        auto made = ComPtr<RecordSet>::attach(new RecordSet);
        made->Take(ComPtr<IFields>(fields), std::move(rows));
        *records = static_cast<IRecordSet*>(made.detach());
        return S_OK;
    });
}

} // namespace storefound
