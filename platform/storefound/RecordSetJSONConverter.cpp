// The record-set JSON converter on Boost.JSON.
#include "storefound/RecordSetJSON.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/JSONObject.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "storefound/IRecordSet.h"

#include <boost/json.hpp>

#include <iterator>
#include <string>
#include <vector>

namespace json = boost::json;

namespace {

constexpr const char* kFieldTypeNames[] = {"SmallInteger", "Integer",  "Single",   "Double",     "String",
                                           "Date",         "OID",      "Geometry", "Blob",       "Raster",
                                           "GUID",         "GlobalID", "XML",      "BigInteger", "DateOnly",
                                           "TimeOnly",     "TimestampOffset"};

const char* FieldTypeName(LONG type) noexcept
{
    return type >= 0 && type < static_cast<LONG>(std::size(kFieldTypeNames)) ? kFieldTypeNames[type] : "Unknown";
}

json::value JsonOf(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I2: return value.iVal;
    case VT_I4: return value.lVal;
    case VT_I8: return value.llVal;
    case VT_R4: return static_cast<double>(value.fltVal);
    case VT_R8: return value.dblVal;
    case VT_DATE: return value.date;
    case VT_BOOL: return value.boolVal != VARIANT_FALSE;
    case VT_BSTR: return json::string(Utf8FromWide(BstrView(value.bstrVal)));
    default: return nullptr;
    }
}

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
    const std::string pad(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
    if (value.is_object() && !value.as_object().empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& member : value.as_object()) {
            out += first ? "" : ",\n";
            first = false;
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
        out += json::serialize(value);
    }
}

class RecordSetJSONConverter final : public platform::PlatformObject<IRecordSetJSONConverter> {
public:
    HRESULT WriteRecordSet(IRecordSet* records, IPropertySet* options, VARIANT_BOOL indent, BSTR* text) override
    {
        RETURN_IF_NULL_OUT(text);
        *text = nullptr;
        RETURN_IF_NULL_OUT(records);
        return kavo::Boundary([&]() -> HRESULT {
            json::object document;
            RETURN_IF_FAILED(Write(records, SkipsAliases(options), document));
            std::string out;
            if (indent)
                WriteIndented(out, document, 0);
            else
                out = json::serialize(document);
            return CopyToBstr(WideFromUtf8(out), text);
        });
    }

private:
    ~RecordSetJSONConverter() override = default;

    static HRESULT Write(IRecordSet* records, bool skipAliases, json::object& document)
    {
        ComPtr<IFields> fields;
        RETURN_IF_FAILED(records->get_Fields(fields.put()));
        json::array fieldList;
        json::array recordList;
        std::vector<std::string> names;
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
                fieldList.push_back(std::move(entry));
            }
            RETURN_IF_FAILED(WriteRows(records, names, recordList));
        }
        document["fields"] = std::move(fieldList);
        document["records"] = std::move(recordList);
        return S_OK;
    }

    static HRESULT WriteRows(IRecordSet* records, const std::vector<std::string>& names, json::array& list)
    {
        ComPtr<ITable> table;
        RETURN_IF_FAILED(records->get_Table(table.put()));
        ComPtr<ICursor> cursor;
        RETURN_IF_FAILED(table->Search(nullptr, VARIANT_TRUE, cursor.put()));
        ComPtr<IFields> tableFields;
        RETURN_IF_FAILED(cursor->get_Fields(tableFields.put()));
        // The record set's columns by name in the table, which may order them
        // its own way.
        std::vector<LONG> columns;
        for (const std::string& name : names) {
            LONG index = -1;
            RETURN_IF_FAILED(cursor->FindField(BString(WideFromUtf8(name)).get(), &index));
            columns.push_back(index);
        }
        while (true) {
            ComPtr<IRow> row;
            const HRESULT next = cursor->NextRow(row.put());
            RETURN_IF_FAILED(next);
            if (next == S_FALSE || !row)
                return S_OK;
            json::object record;
            for (std::size_t i = 0; i < names.size(); ++i) {
                Variant value;
                if (columns[i] >= 0)
                    RETURN_IF_FAILED(row->get_Value(columns[i], value.put()));
                record[names[i]] = JsonOf(value.get());
            }
            list.push_back(std::move(record));
        }
    }
};

const bool g_registered = SUCCEEDED(
    CoRegisterPlatformFunction(CLSID_RecordSetJSONConverter, &platform::CreatePlatformObject<RecordSetJSONConverter>));

} // namespace
