// The record-set JSON converter on Boost.JSON.
#include "storefound/RecordSetJSON.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "com/utf8.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/IRecordSet.h"

#include "GeometryDef.h"
#include "StorefoundObjects.h"

#include <boost/json.hpp>
#include <cpl_conv.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace json = boost::json;

namespace {

// A field type is a number, and its place in this table is that number: "String" is 4, "OID" 6,
// "Geometry" 7, "Blob" 8, "Raster" 9. The bare numbers tested further down (4, 6, 7, 13) rest on
// this order, and so do the names in written text, so an entry moved or inserted changes both the
// writing and the reading.
constexpr const char* kFieldTypeNames[] = {"SmallInteger", "Integer",  "Single",   "Double",     "String",
                                           "Date",         "OID",      "Geometry", "Blob",       "Raster",
                                           "GUID",         "GlobalID", "XML",      "BigInteger", "DateOnly",
                                           "TimeOnly",     "TimestampOffset"};

// A type outside the table, negative ones included, is written "Unknown". FieldTypeOf finds no
// such name and gives -1 for it.
const char* FieldTypeName(LONG type) noexcept
{
    return type >= 0 && type < static_cast<LONG>(std::size(kFieldTypeNames)) ? kFieldTypeNames[type] : "Unknown";
}

// JSON has no number for a NaN or an infinity: they are written null.
json::value JsonOfNumber(double number)
{
    if (!std::isfinite(number))
        return nullptr;
    return number;
}

// Types with no case here, an empty value among them, become null. Shapes do not pass through
// here, since WriteRows gives them to ShapeText.
json::value JsonOf(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I2: return value.iVal;
    case VT_I4: return value.lVal;
    case VT_I8: return value.llVal;
    case VT_R4: return JsonOfNumber(value.fltVal);
    case VT_R8: return JsonOfNumber(value.dblVal);
    // A date goes out as its plain day number, the form VariantOf takes back through
    // Variant::FromDate.
    case VT_DATE: return JsonOfNumber(value.date);
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and any other value counts as true.
    case VT_BOOL: return value.boolVal != VARIANT_FALSE;
    case VT_BSTR: return json::string(Utf8FromWide(BstrView(value.bstrVal)));
    default: return nullptr;
    }
}

// A boolean option, true unless the options say otherwise.
bool OptionOn(IPropertySet* options, const wchar_t* name)
{
    // Three cases leave the option on: no property set, a property that cannot be got and an empty
    // value. A value that is there but does not convert to a number turns it off, as 0 does.
    if (!options)
        return true;
    Variant value;
    if (FAILED(options->GetProperty(BString(name).get(), value.put())) || value.IsEmpty())
        return true;
    return SUCCEEDED(value.ChangeType(VT_I4, true)) && value.get().lVal != 0;
}

// A shape (its ISO WKB in a stream) as ISO WKT, Z and M left out unless
// asked for; null for none or bytes that are no shape.
json::value ShapeText(const VARIANT& value, bool withZ, bool withM)
{
    // Only a VT_UNKNOWN value can hold a stream. Any other type asks for a stream from null and
    // ends as a null shape.
    ComPtr<IStream> stream = QueryAs<IStream>(value.vt == VT_UNKNOWN ? value.punkVal : nullptr);
    if (!stream)
        return nullptr;
    std::vector<unsigned char> bytes;
    // The stream may have been read before, so its position is put back to the start. Otherwise
    // only the bytes after the old position would be taken.
    LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return nullptr;
    unsigned char buffer[4096];
    // Starting read at the buffer's size lets the loop begin, and the first short read ends it. A
    // stream of 5000 bytes gives 4096 and then 904; one of exactly 4096 needs a second read that
    // gives 0.
    for (ULONG read = sizeof buffer; read == sizeof buffer;) {
        if (FAILED(stream->Read(buffer, sizeof buffer, &read)))
            return nullptr;
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
    OGRGeometryH geometry = nullptr;
    // The library takes the size as an int, so anything above 0x7FFFFFFF is turned away before the
    // cast could make it negative.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF ||
        OGR_G_CreateFromWkb(bytes.data(), nullptr, &geometry, static_cast<int>(bytes.size())) != OGRERR_NONE)
        return nullptr;
    // Z and M are dropped from the geometry itself before the export, so the text has neither the
    // extra numbers nor the keyword for them.
    if (!withZ)
        OGR_G_Set3D(geometry, FALSE);
    if (!withM)
        OGR_G_SetMeasured(geometry, FALSE);
    char* wkt = nullptr;
    // The text starts as null and is set only when every check passes, so the one way out below
    // frees the WKT buffer and the geometry in either case.
    json::value text = nullptr;
    // A coordinate that is no finite number ("nan", "inf": the keywords are
    // in capitals) has no text that reads back: such a shape is null.
    if (OGR_G_ExportToIsoWkt(geometry, &wkt) == OGRERR_NONE && wkt && !std::strstr(wkt, "nan") &&
        !std::strstr(wkt, "inf"))
        text = json::string(wkt);
    CPLFree(wkt);
    OGR_G_DestroyGeometry(geometry);
    return text;
}

// A shape's ISO WKT as its ISO WKB in a stream.
HRESULT ShapeOfText(const json::string& text, Variant& value)
{
    std::string wkt(text.data(), text.size());
    // The WKT reader moves the pointer it is given along the text and wants it writable, hence the
    // local copy of the JSON string.
    char* cursor = wkt.data();
    OGRGeometryH geometry = nullptr;
    RETURN_HR_IF(E_INVALIDARG, OGR_G_CreateFromWkt(&cursor, nullptr, &geometry) != OGRERR_NONE || !geometry);
    // The export writes into a buffer the caller sizes, so the size is asked for first. The
    // geometry is destroyed before the result is checked, which frees it on the failing path too.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(OGR_G_WkbSize(geometry)));
    const OGRErr exported = OGR_G_ExportToIsoWkb(geometry, wkbNDR, bytes.data());
    OGR_G_DestroyGeometry(geometry);
    RETURN_HR_IF(E_INVALIDARG, exported != OGRERR_NONE);
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()));
    // The old content is released before the type and pointer are overwritten by hand. The detach
    // then passes the stream's one reference to the variant, which releases it when cleared.
    value.Clear();
    value.get().vt = VT_UNKNOWN;
    value.get().punkVal = stream.detach();
    return S_OK;
}

// Unlike OptionOn, a missing option set or property means false here, so aliases are written
// unless the option is given and is not zero.
bool SkipsAliases(IPropertySet* options)
{
    if (!options)
        return false;
    Variant skip;
    if (FAILED(options->GetProperty(BString(L"SkipFieldAliases").get(), skip.put())))
        return false;
    return SUCCEEDED(skip.ChangeType(VT_I4, true)) && skip.get().lVal != 0;
}

// Indented text: two spaces a level, one member or item a line.
void WriteIndented(std::string& out, const json::value& value, int depth)
{
    // At depth 0 members are indented by two spaces and the closing bracket by none; at depth 1 it
    // is four and two.
    const std::string pad(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
    if (value.is_object() && !value.as_object().empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& member : value.as_object()) {
            out += first ? "" : ",\n";
            first = false;
            // The key is serialized as a JSON string of its own, so quotes, backslashes and
            // control characters in a field name are escaped.
            out += pad + json::serialize(json::value(member.key())) + ": ";
            WriteIndented(out, member.value(), depth + 1);
        }
        out += "\n" + closing + "}";
    } else if (value.is_array() && !value.as_array().empty()) {
        out += "[\n";
        bool first = true;
        for (const auto& item : value.as_array()) {
            out += first ? "" : ",\n";
            first = false;
            out += pad;
            WriteIndented(out, item, depth + 1);
        }
        out += "\n" + closing + "]";
    } else {
        // Scalars end here, and so do empty objects and arrays, which stay on one line as {} or
        // [].
        out += json::serialize(value);
    }
}


// The field types the form's reader makes; blob and raster columns carry
// no values in the form, and a shape field is read where the form tells
// its shapes ("geometryType").
bool ReadsFieldType(LONG type, bool shapes) noexcept { return (type != 7 || shapes) && type != 8 && type != 9; }

// The shape field's definition the document tells: "geometryType" (the
// kind's number), "hasZ", "hasM" and "spatialReference" (WKT).
HRESULT ShapeDefinitionOf(const json::object& document, ComPtr<IGeometryDef>& definition)
{
    // The member has to be there, since at() throws for a missing one; ReadRecordSet checks both
    // presence and kind before calling. A number with a fraction part, such as 3.0, parses as a
    // double and is no int64.
    const std::int64_t* type = document.at("geometryType").if_int64();
    RETURN_HR_IF(E_INVALIDARG, !type || *type < 0 || *type > 64);
    // A flag that is missing or is anything but a JSON boolean counts as false, so 1 or "true"
    // does not set it.
    const auto flag = [&](const char* name) {
        const json::value* member = document.if_contains(name);
        return member && member->is_bool() && member->as_bool() ? VARIANT_TRUE : VARIANT_FALSE;
    };
    std::wstring reference;
    // The reference may be left out, which passes an empty text on. Once present it must be a
    // string, and even null is refused.
    if (const json::value* member = document.if_contains("spatialReference")) {
        const json::string* text = member->if_string();
        RETURN_HR_IF(E_INVALIDARG, !text);
        reference = WideFromUtf8(*text);
    }
    return storefound::GeometryDefOfText(static_cast<LONG>(*type), flag("hasZ"), flag("hasM"), std::move(reference),
                                         definition);
}

// The reverse of FieldTypeName: the match is exact, case included, so "Double" gives 3 and
// "double" gives -1.
LONG FieldTypeOf(std::string_view name) noexcept
{
    for (std::size_t i = 0; i < std::size(kFieldTypeNames); ++i)
        if (name == kFieldTypeNames[i])
            return static_cast<LONG>(i);
    return -1;
}

// Used for a text field whose entry has no "length". A given 0 is kept as 0 and does not fall back
// to this.
constexpr LONG kDefaultStringLength = 255;
// 1 << 30 is 1073741824, which fits a LONG, so the cast made after the range check loses nothing.
constexpr std::int64_t kMaxStringLength = 1 << 30;

// Builds a field list from the "fields" array. The shapes argument decides whether geometry
// columns are kept: with null they are dropped, otherwise each one gets that same definition.
// objectIdField receives the name of the last OID field and is left as it was when there is none,
// so callers pass it in empty.
HRESULT FieldsOf(const json::array& list, IGeometryDef* shapes, IFields** out, std::wstring& objectIdField)
{
    ComPtr<IFieldsEdit> fields;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid,
                                      fields.put_void()));
    for (const json::value& item : list) {
        const json::object* entry = item.if_object();
        RETURN_HR_IF(E_INVALIDARG, !entry);
        const json::string* name = entry->contains("name") ? entry->at("name").if_string() : nullptr;
        const json::string* typeName = entry->contains("type") ? entry->at("type").if_string() : nullptr;
        RETURN_HR_IF(E_INVALIDARG, !name || name->empty() || !typeName);
        const LONG type = FieldTypeOf(*typeName);
        // A type name that is not in the table fails the whole read, while a known type the form
        // does not carry is only left out by the next check.
        RETURN_HR_IF(E_INVALIDARG, type < 0);
        // Dropping a column moves the later ones down, so positions in the result can differ from
        // positions in the array. ReadRows therefore looks columns up by name.
        if (!ReadsFieldType(type, shapes != nullptr))
            continue;
        ComPtr<IFieldEdit> field;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IFieldEdit::iid,
                                          field.put_void()));
        const std::wstring wideName = WideFromUtf8(*name);
        RETURN_IF_FAILED(field->put_Name(BString(wideName).get()));
        RETURN_IF_FAILED(field->put_Type(type));
        if (const json::string* alias = entry->contains("alias") ? entry->at("alias").if_string() : nullptr)
            RETURN_IF_FAILED(field->put_AliasName(BString(WideFromUtf8(*alias)).get()));
        // A length of 0 is a text field without a length of its own (as
        // text tables give them).
        if (type == 4) {
            std::int64_t length = kDefaultStringLength;
            if (entry->contains("length")) {
                // Only an integer is taken as a length: "50" and 50.0 are both refused.
                const std::int64_t* given = entry->at("length").if_int64();
                RETURN_HR_IF(E_INVALIDARG, !given || *given < 0 || *given > kMaxStringLength);
                length = *given;
            }
            RETURN_IF_FAILED(field->put_Length(static_cast<LONG>(length)));
        }
        if (type == 6)
            objectIdField = wideName;
        if (type == 7)
            RETURN_IF_FAILED(field->putref_GeometryDef(shapes));
        // The field is added once its name, type, alias, length and definition are all set.
        RETURN_IF_FAILED(fields->AddField(field.query<IField>().get()));
    }
    return QueryTo<IFields>(fields, out);
}

// A JSON value as the VARIANT a column of the type takes; E_INVALIDARG for
// a value of the wrong kind.
HRESULT VariantOf(const json::value& value, LONG type, Variant& out)
{
    // The cases are places in kFieldTypeNames: 0, 1 and 13 are the integer types, 2 and 3 the
    // floating ones, 5 and 14 to 16 the date and time ones. The rest take text.
    switch (type) {
    case 0:
    case 1:
    case 13: {
        // A whole number written with a fraction part, such as 5.0, parses as a double and is
        // refused for an integer column.
        const std::int64_t* number = value.if_int64();
        RETURN_HR_IF(E_INVALIDARG, !number);
        if (type == 13)
            out = Variant::FromI8(*number);
        else {
            // The range is checked before the cast, so 2147483648 gives E_INVALIDARG and does not
            // wrap to a negative number. A SmallInteger column is held to this same 32-bit range.
            RETURN_HR_IF(E_INVALIDARG, *number < INT32_MIN || *number > INT32_MAX);
            out = Variant::FromI4(static_cast<LONG>(*number));
        }
        return S_OK;
    }
    case 2:
    case 3:
    case 5:
    case 14:
    case 15:
    case 16: {
        // Integers and fractions are both accepted, so 2 and 2.5 each fit a Double or a Date
        // column.
        RETURN_HR_IF(E_INVALIDARG, !value.is_number());
        const double number = value.to_number<double>();
        out = type == 2 || type == 3 ? Variant::FromR8(number) : Variant::FromDate(number);
        return S_OK;
    }
    default: {
        const json::string* text = value.if_string();
        RETURN_HR_IF(E_INVALIDARG, !text);
        out = Variant::FromString(WideFromUtf8(*text));
        return S_OK;
    }
    }
}

// The rows of the records, one value per field (null where a record has
// none); members that name no field are skipped, and so are object ids,
// which a table numbers its own way.
HRESULT ReadRows(const json::array& records, IFields* fields, std::vector<std::vector<Variant>>& rows)
{
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_FieldCount(&count));
    // The types are fetched once, in field order, so the loop over the records needs no further
    // calls for them. Each row built below has its cells in this same order.
    std::vector<LONG> types(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        RETURN_IF_FAILED(field->get_Type(&types[static_cast<std::size_t>(i)]));
    }
    for (const json::value& item : records) {
        const json::object* record = item.if_object();
        RETURN_HR_IF(E_INVALIDARG, !record);
        std::vector<Variant> row(types.size());
        // The first geometry column takes the record's "geometry" member, whatever the column's
        // own name is. That mirrors WriteRows, which writes the shape under that fixed key.
        const auto shape = std::find(types.begin(), types.end(), 7);
        for (const auto& member : *record) {
            // A null leaves the cell as the empty variant the row started with, for any column
            // type and before any check of kind.
            if (member.value().is_null())
                continue;
            // The record's shape, as its ISO WKT.
            if (member.key() == "geometry" && shape != types.end()) {
                const json::string* text = member.value().if_string();
                RETURN_HR_IF(E_INVALIDARG, !text);
                RETURN_IF_FAILED(ShapeOfText(*text, row[static_cast<std::size_t>(shape - types.begin())]));
                continue;
            }
            LONG index = -1;
            RETURN_IF_FAILED(fields->FindField(BString(WideFromUtf8(member.key())).get(), &index));
            // The index is tested first because types is then read with it. A negative index also
            // covers columns FieldsOf left out, so their values are passed over without an error.
            if (index < 0 || types[static_cast<std::size_t>(index)] == 6)
                continue;
            RETURN_IF_FAILED(VariantOf(member.value(), types[static_cast<std::size_t>(index)],
                                       row[static_cast<std::size_t>(index)]));
        }
        rows.push_back(std::move(row));
    }
    return S_OK;
}

// Holds no state: each call builds its document or record set from its arguments alone. Writing
// goes through Write, WriteShapeDefinition and WriteRows; reading goes through ShapeDefinitionOf,
// FieldsOf and ReadRows. Member names and value forms have to agree between the two sides for a
// record set to read back.
class RecordSetJSONConverter final : public platform::PlatformObject<IRecordSetJSONConverter> {
public:
    HRESULT WriteRecordSet(IRecordSet* records, IPropertySet* options, VARIANT_BOOL indent, BSTR* text) override
    {
        CLEAR_OUT_OR_RETURN(text);
        RETURN_IF_NULL_OUT(records);
        return kavo::Boundary([&]() -> HRESULT {
            json::object document;
            RETURN_IF_FAILED(Write(records, SkipsAliases(options), OptionOn(options, L"returnGeometryZ"),
                                   OptionOn(options, L"returnGeometryM"), document));
            // The text is built as UTF-8 and widened as a whole at the end. Both branches write
            // the same document; only the white space differs.
            std::string out;
            if (indent)
                WriteIndented(out, document, 0);
            else
                out = json::serialize(document);
            return CopyToBstr(WideFromUtf8(out), text);
        });
    }


    HRESULT ReadRecordSet(BSTR text, IRecordSet** records) override
    {
        CLEAR_OUT_OR_RETURN(records);
        return kavo::Boundary([&]() -> HRESULT {
            boost::system::error_code error;
            // With an error code passed in, a syntax error is reported through it and not thrown.
            // Bad syntax and a document that is no object both give E_INVALIDARG.
            const json::value document = json::parse(Utf8FromWide(BstrView(text)), error);
            RETURN_HR_IF(E_INVALIDARG, error || !document.is_object());
            const json::object& object = document.as_object();
            const json::array* fieldList = object.contains("fields") ? object.at("fields").if_array() : nullptr;
            RETURN_HR_IF(E_INVALIDARG, !fieldList);
            // "fields" is required but "records" is not: without it the result has columns and no
            // rows. A "records" that is there and is no array is refused.
            const json::array* rows = nullptr;
            if (object.contains("records")) {
                rows = object.at("records").if_array();
                RETURN_HR_IF(E_INVALIDARG, !rows);
            }
            ComPtr<IGeometryDef> shapes;
            // A kind named in words (a service's) tells no shapes here.
            if (object.contains("geometryType") && object.at("geometryType").is_int64())
                RETURN_IF_FAILED(ShapeDefinitionOf(object, shapes));
            ComPtr<IFields> fields;
            std::wstring objectIdField;
            RETURN_IF_FAILED(FieldsOf(*fieldList, shapes.get(), fields.put(), objectIdField));
            std::vector<std::vector<Variant>> rowValues;
            // Records with no field to hold their values are no rows: a
            // record set keeps rows only over columns, as its stored form does.
            LONG fieldCount = 0;
            // A document whose columns are all of type Blob, for instance, keeps no field, so its
            // records are passed over unread.
            if (rows && fields && SUCCEEDED(fields->get_FieldCount(&fieldCount)) && fieldCount > 0)
                RETURN_IF_FAILED(ReadRows(*rows, fields.get(), rowValues));
            return storefound::MakeRecordSetSnapshot(fields.get(), std::move(rowValues), records);
        });
    }

private:
    // Private, so outside code can neither put a converter on the stack nor delete one directly.
    ~RecordSetJSONConverter() override = default;

    // Boost.JSON keeps members in the order they are inserted. The object id name and shape
    // members go into the document during the field loop, ahead of "fields" and "records", which
    // are collected apart and added last. A record set that gives no field list still gets both
    // arrays, empty.
    static HRESULT Write(IRecordSet* records, bool skipAliases, bool withZ, bool withM, json::object& document)
    {
        ComPtr<IFields> fields;
        RETURN_IF_FAILED(records->get_Fields(fields.put()));
        json::array fieldList;
        json::array recordList;
        // One name per field in field order. WriteRows uses a name's place here as the column's
        // place, and shapeAt counts in the same order.
        std::vector<std::string> names;
        LONG shapeAt = -1;
        if (fields) {
            LONG count = 0;
            RETURN_IF_FAILED(fields->get_FieldCount(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IField> field;
                RETURN_IF_FAILED(fields->get_Field(i, field.put()));
                BString name, alias;
                LONG type = 0, length = 0;
                RETURN_IF_FAILED(field->get_Name(name.put()));
                RETURN_IF_FAILED(field->get_AliasName(alias.put()));
                RETURN_IF_FAILED(field->get_Type(&type));
                RETURN_IF_FAILED(field->get_Length(&length));
                names.push_back(Utf8FromWide(name.view()));
                json::object entry;
                entry["name"] = names.back();
                entry["type"] = FieldTypeName(type);
                if (!skipAliases)
                    entry["alias"] = Utf8FromWide(alias.view());
                if (type == 4)
                    entry["length"] = length;
                if (type == 6)
                    document["objectIdFieldName"] = names.back();
                // Only the first geometry field is described, as the document has room for one
                // definition. A later one is still listed among the fields.
                if (type == 7 && shapeAt < 0) {
                    shapeAt = i;
                    RETURN_IF_FAILED(WriteShapeDefinition(field.get(), withZ, withM, document));
                }
                fieldList.push_back(std::move(entry));
            }
            RETURN_IF_FAILED(WriteRows(records, names, shapeAt, withZ, withM, recordList));
        }
        document["fields"] = std::move(fieldList);
        document["records"] = std::move(recordList);
        return S_OK;
    }

    // What the shape field's definition tells, Z and M as asked for.
    static HRESULT WriteShapeDefinition(IField* field, bool withZ, bool withM, json::object& document)
    {
        ComPtr<IGeometryDef> definition;
        RETURN_IF_FAILED(field->get_GeometryDef(definition.put()));
        LONG type = 0;
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        std::wstring reference;
        // Without a definition the defaults stand: the kind is written as 0, both flags as false,
        // and no reference is written.
        if (definition) {
            RETURN_IF_FAILED(definition->get_GeometryType(&type));
            RETURN_IF_FAILED(definition->get_HasZ(&hasZ));
            RETURN_IF_FAILED(definition->get_HasM(&hasM));
            RETURN_IF_FAILED(storefound::DefinitionText(definition.get(), reference));
        }
        document["geometryType"] = type;
        // The flag is true only if the field has Z and it was asked for, which keeps it in step
        // with the coordinates ShapeText leaves out.
        document["hasZ"] = withZ && hasZ != VARIANT_FALSE;
        document["hasM"] = withM && hasM != VARIANT_FALSE;
        // An empty reference is left out altogether, and reading takes a missing member as an
        // empty text.
        if (!reference.empty())
            document["spatialReference"] = Utf8FromWide(reference);
        return S_OK;
    }

    static HRESULT WriteRows(IRecordSet* records, const std::vector<std::string>& names, LONG shapeAt, bool withZ,
                             bool withM, json::array& list)
    {
        ComPtr<ITable> table;
        RETURN_IF_FAILED(records->get_Table(table.put()));
        // The rows the record set took from its table, not every row of it.
        ComPtr<IQueryFilter> selection;
        // A record set without this interface leaves the filter null, and the search then runs
        // unfiltered.
        if (auto selected = QueryAs<IRecordSetSelection>(records))
            RETURN_IF_FAILED(selected->get_SelectionFilter(selection.put()));
        ComPtr<ICursor> cursor;
        // The cursor is asked to recycle its rows, so a row's values must not be relied on after
        // the next NextRow. The loop below turns each row into JSON before it goes on.
        RETURN_IF_FAILED(table->Search(selection.get(), VARIANT_TRUE, cursor.put()));
        ComPtr<IFields> tableFields;
        RETURN_IF_FAILED(cursor->get_Fields(tableFields.put()));
        // The record set's columns by name in the table, which may order them
        // its own way.
        std::vector<LONG> columns;
        for (const std::string& name : names) {
            // The index starts at -1, and a column the table does not have stays negative. The row
            // loop then writes null for it, so each record has the same members.
            LONG index = -1;
            RETURN_IF_FAILED(cursor->FindField(BString(WideFromUtf8(name)).get(), &index));
            columns.push_back(index);
        }
        // The shape by its type: a table names its shape column its own way.
        if (shapeAt >= 0) {
            LONG count = 0;
            RETURN_IF_FAILED(tableFields->get_FieldCount(&count));
            for (LONG i = 0; i < count; ++i) {
                ComPtr<IField> field;
                LONG type = 0;
                RETURN_IF_FAILED(tableFields->get_Field(i, field.put()));
                RETURN_IF_FAILED(field->get_Type(&type));
                if (type == 7) {
                    // Replaces whatever the lookup by name found for the shape, and the first
                    // geometry column of the table wins.
                    columns[static_cast<std::size_t>(shapeAt)] = i;
                    break;
                }
            }
        }
        while (true) {
            ComPtr<IRow> row;
            const HRESULT next = cursor->NextRow(row.put());
            RETURN_IF_FAILED(next);
            // S_FALSE is a success code, so the failure check above lets it through and the end of
            // the rows needs its own test. A real failure ends the write with an error instead of
            // a shortened list.
            if (next == S_FALSE || !row)
                return S_OK;
            json::object record;
            for (std::size_t i = 0; i < names.size(); ++i) {
                Variant value;
                if (columns[i] >= 0) {
                    RETURN_IF_FAILED(row->get_Value(columns[i], value.put()));
                    RETURN_IF_FAILED(storefound::PlainValue(value));
                }
                // The shape goes under the fixed key "geometry", not under its field name, because
                // ReadRows looks for that key.
                if (static_cast<LONG>(i) == shapeAt)
                    record["geometry"] = ShapeText(value.get(), withZ, withM);
                else
                    record[names[i]] = JsonOf(value.get());
            }
            list.push_back(std::move(record));
        }
    }
};

} // namespace

namespace {

// A service names its kind of shapes in words after a fixed 12-character
// prefix; the kinds by word.
constexpr std::size_t kServiceKindPrefixLength = 12;
// The words are compared exactly, after the prefix is cut off. A word of 12 characters and then
// "Polygon" gives kind 4.
constexpr struct {
    std::string_view word;
    LONG kind;
} kServiceShapeKinds[] = {{"Point", 1},   {"Multipoint", 2}, {"Polyline", 3},
                          {"Polygon", 4}, {"Envelope", 5},   {"Multipatch", 9}};

// The shape description of a layer definition: its "geometryType" (a kind's
// number or a service's word), "hasZ", "hasM" and "spatialReference" (WKT,
// or a service's object with "wkt" or "wkid"). None when the definition
// names no kind this platform knows.
HRESULT LayerShapeDefinition(const json::object& members, ComPtr<IGeometryDef>& definition)
{
    definition.reset();
    const json::value* kind = members.if_contains("geometryType");
    if (!kind)
        return S_OK;
    LONG shapeType = -1;
    if (const std::int64_t* number = kind->if_int64()) {
        // A number out of range is an error, while a word not in the table leaves shapeType at -1
        // and ends as no definition.
        RETURN_HR_IF(E_INVALIDARG, *number < 0 || *number > 64);
        shapeType = static_cast<LONG>(*number);
    } else if (const json::string* word = kind->if_string(); word && word->size() > kServiceKindPrefixLength) {
        const std::string_view named = std::string_view(*word).substr(kServiceKindPrefixLength);
        for (const auto& row : kServiceShapeKinds)
            if (row.word == named)
                shapeType = row.kind;
    }
    if (shapeType < 0)
        return S_OK;
    const auto flag = [&](const char* name) {
        const json::value* member = members.if_contains(name);
        return member && member->is_bool() && member->as_bool() ? VARIANT_TRUE : VARIANT_FALSE;
    };
    std::wstring reference;
    if (const json::value* member = members.if_contains("spatialReference")) {
        if (const json::string* text = member->if_string()) {
            reference = WideFromUtf8(*text);
        } else if (const json::object* described = member->if_object()) {
            const json::value* wkt = described->if_contains("wkt");
            // "latestWkid" is preferred, and "wkid" is used when it is missing or no integer. With
            // 3857 as the first and 102100 as the second, 3857 is taken. A "wkt" text goes before
            // both.
            const json::value* code = described->if_contains("latestWkid");
            if (!code || !code->is_int64())
                code = described->if_contains("wkid");
            if (wkt && wkt->is_string()) {
                reference = WideFromUtf8(wkt->as_string());
            } else if (code && code->is_int64() && code->as_int64() > 0 && code->as_int64() <= INT32_MAX) {
                // A code this platform does not know leaves the reference
                // unknown, as a text it cannot read does.
                ComPtr<ISpatialReferenceFactory> factory;
                ComPtr<ISpatialReference> coded;
                // If any of these steps fails, control falls through to the return at the end with
                // reference still empty, so the layer keeps its shape kind and flags.
                if (SUCCEEDED(CoCreateInstance(CLSID_SpatialReferenceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                               ISpatialReferenceFactory::iid, factory.put_void())) &&
                    SUCCEEDED(factory->CreateFromCode(static_cast<LONG>(code->as_int64()), coded.put())) && coded)
                    return storefound::NewGeometryDef(shapeType, flag("hasZ"), flag("hasM"), coded.get(), definition);
            }
        }
    }
    return storefound::GeometryDefOfText(shapeType, flag("hasZ"), flag("hasM"), std::move(reference), definition);
}

// The field list with a shape field "Shape" of the definition at its end.
HRESULT AddShapeField(IFields* list, IGeometryDef* definition, ComPtr<IFields>& fields)
{
    ComPtr<IFieldsEdit> edit;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid, edit.put_void()));
    LONG count = 0;
    if (list)
        RETURN_IF_FAILED(list->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(list->get_Field(i, field.put()));
        RETURN_IF_FAILED(edit->AddField(field.get()));
    }
    ComPtr<IFieldEdit> shape;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IFieldEdit::iid, shape.put_void()));
    RETURN_IF_FAILED(shape->put_Name(BString(L"Shape").get()));
    RETURN_IF_FAILED(shape->put_Type(kavoFieldTypeGeometry));
    RETURN_IF_FAILED(shape->putref_GeometryDef(definition));
    RETURN_IF_FAILED(edit->AddField(shape.query<IField>().get()));
    // Assigned last on purpose: the caller passes the same pointer as source and as result, so
    // this may release the list that the raw pointer above was reading from.
    fields = edit.query<IFields>();
    return fields ? S_OK : E_FAIL;
}

} // namespace

// Reads the columns of a layer definition. Passing shapeField asks for shapes: it receives the
// name of the first geometry column, or "Shape" for one that is added. With null, no shape
// definition is read and geometry columns are dropped. A definition with neither fields nor a
// shape gives S_OK and a null list.
HRESULT RecordSetFieldsFromJson(std::string_view object, IFields** fields, std::wstring& objectIdField,
                                std::wstring* shapeField)
{
    CLEAR_OUT_OR_RETURN(fields);
    objectIdField.clear();
    if (shapeField)
        shapeField->clear();
    return kavo::Boundary([&]() -> HRESULT {
        boost::system::error_code error;
        const json::value document = json::parse(object, error);
        RETURN_HR_IF(E_INVALIDARG, error || !document.is_object());
        const json::object& members = document.as_object();
        ComPtr<IGeometryDef> shapes;
        if (shapeField)
            RETURN_IF_FAILED(LayerShapeDefinition(members, shapes));
        ComPtr<IFields> list;
        if (members.contains("fields")) {
            const json::array* given = members.at("fields").if_array();
            RETURN_HR_IF(E_INVALIDARG, !given);
            RETURN_IF_FAILED(FieldsOf(*given, shapes.get(), list.put(), objectIdField));
        }
        // Comes after FieldsOf so that a name stated by the definition replaces the one found by
        // field type. A member that is no string is ignored.
        if (const json::string* named = members.contains("objectIdField") ? members.at("objectIdField").if_string()
                                                                            : nullptr)
            objectIdField = WideFromUtf8(*named);
        // shapes can be set only when shapeField was given, so the pointer is used below without
        // another check.
        if (shapes) {
            // A service lists no shape field of its own: it is made here.
            LONG count = 0;
            if (list)
                RETURN_IF_FAILED(list->get_FieldCount(&count));
            // Stops at the first geometry column whose name is not empty. If none is found the
            // name is still empty, and that is the sign to add one.
            for (LONG i = 0; i < count && shapeField->empty(); ++i) {
                ComPtr<IField> field;
                LONG type = 0;
                BString name;
                RETURN_IF_FAILED(list->get_Field(i, field.put()));
                RETURN_IF_FAILED(field->get_Type(&type));
                if (type == kavoFieldTypeGeometry && SUCCEEDED(field->get_Name(name.put())))
                    *shapeField = name.view();
            }
            if (shapeField->empty()) {
                RETURN_IF_FAILED(AddShapeField(list.get(), shapes.get(), list));
                *shapeField = L"Shape";
            }
        }
        *fields = list.detach();
        return S_OK;
    });
}

namespace {

// The variable exists so that the registration runs while the module's globals are set up, before
// a converter can be asked for by its class id.
const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_RecordSetJSONConverter, &platform::CreatePlatformObject<RecordSetJSONConverter>));

} // namespace
