/*
 * Creates property lists and moves them to and from a binary stream and XML, driven by a table of
 * rows. Values and rows run in step: values[i] belongs to rows[i], and the row's type chooses how
 * it is written or read. Both readers fill a fresh list from EmptyProperties and hand it over only
 * at the end, so a failed read leaves the caller's values as they were. Object rows keep their
 * position in the list but are skipped by all four functions, so they come back as null.
 */
#include "SourceElementParts.h"

#include "oxbase/String.h"

namespace platform::elemfound {

// The variant alternative chosen here matters as much as the value, since later lookups ask for
// the alternative by type. A row's position in the result is its position in the table.
std::vector<PropertyValue> EmptyProperties(std::span<const PropertyRow> rows)
{
    std::vector<PropertyValue> values;
    values.reserve(rows.size());
    for (const PropertyRow& row : rows) {
        switch (row.type) {
        case PropertyType::Double: values.emplace_back(0.0); break;
        case PropertyType::Text: values.emplace_back(std::wstring()); break;
        case PropertyType::Object: values.emplace_back(ComPtr<IUnknown>()); break;
        // Short, Long and LongLong rows share one 64-bit zero; their width matters only when they
        // are written or read.
        default: values.emplace_back(LONGLONG{0}); break;
        }
    }
    return values;
}

namespace {

// A value holding another alternative counts as zero. get_if reports the mismatch as null, where
// std::get would throw out of this noexcept function.
LONGLONG NumberOf(const PropertyValue& value) noexcept
{
    const auto* number = std::get_if<LONGLONG>(&value);
    return number ? *number : 0;
}
double DoubleOf(const PropertyValue& value) noexcept
{
    const auto* number = std::get_if<double>(&value);
    return number ? *number : 0.0;
}
const std::wstring& TextOf(const PropertyValue& value) noexcept
{
    // Static, so the reference returned for a value that is not text stays valid after the call.
    static const std::wstring kEmpty;
    const auto* text = std::get_if<std::wstring>(&value);
    return text ? *text : kEmpty;
}

// T decides how many bytes leave the stream, and the result is then widened for storage: a SHORT
// takes two bytes, and -1 stays -1 as a LONGLONG. T must match the width WriteProperties used for
// the row.
template <class T>
HRESULT ReadNumber(IStream* stream, PropertyValue& value)
{
    T read{};
    RETURN_FAIL_IF_FAILED(OxStreamRead(stream, read));
    if constexpr (std::is_same_v<T, double>)
        value = read;
    else
        value = static_cast<LONGLONG>(read);
    return S_OK;
}

} // namespace

HRESULT WriteProperties(IStream* stream, std::span<const PropertyRow> rows, const std::vector<PropertyValue>& values)
{
    // Checked before the first write, so a list that does not fit the table puts nothing in the
    // stream and values[i] stays in range.
    RETURN_HR_IF(E_UNEXPECTED, values.size() != rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PropertyValue& value = values[i];
        switch (rows[i].type) {
        case PropertyType::Short:
            // The cast sets the stored width. Without it the 64-bit value would be written, and
            // ReadNumber<SHORT> would leave the rest for the next row to misread.
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(NumberOf(value))));
            break;
        case PropertyType::Long:
            RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(NumberOf(value))));
            break;
        case PropertyType::LongLong: RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, NumberOf(value))); break;
        case PropertyType::Double: RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, DoubleOf(value))); break;
        case PropertyType::Text: RETURN_FAIL_IF_FAILED(String(TextOf(value)).Write(stream)); break;
        case PropertyType::Object: break;
        }
    }
    return S_OK;
}

// The stream carries no names, types or count, so the table must have the same rows in the same
// order as when it was written. A row added, removed or moved shifts everything read after it.
HRESULT ReadProperties(IStream* stream, std::span<const PropertyRow> rows, std::vector<PropertyValue>& values)
{
    std::vector<PropertyValue> read = EmptyProperties(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        switch (rows[i].type) {
        case PropertyType::Short: RETURN_IF_FAILED(ReadNumber<SHORT>(stream, read[i])); break;
        case PropertyType::Long: RETURN_IF_FAILED(ReadNumber<LONG>(stream, read[i])); break;
        case PropertyType::LongLong: RETURN_IF_FAILED(ReadNumber<LONGLONG>(stream, read[i])); break;
        case PropertyType::Double: RETURN_IF_FAILED(ReadNumber<double>(stream, read[i])); break;
        case PropertyType::Text: {
            String text;
            RETURN_FAIL_IF_FAILED(text.Read(stream));
            read[i] = std::wstring(text.str());
            break;
        }
        case PropertyType::Object: break;
        }
    }
    values = std::move(read);
    return S_OK;
}

HRESULT WriteXmlProperties(IXMLSerializeData* data, std::span<const PropertyRow> rows,
                           const std::vector<PropertyValue>& values)
{
    RETURN_HR_IF(E_UNEXPECTED, values.size() != rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BString name(rows[i].name);
        const PropertyValue& value = values[i];
        switch (rows[i].type) {
        case PropertyType::Short:
            RETURN_IF_FAILED(data->AddShort(name.get(), static_cast<SHORT>(NumberOf(value))));
            break;
        case PropertyType::Long:
            RETURN_IF_FAILED(data->AddInteger(name.get(), static_cast<LONG>(NumberOf(value))));
            break;
        case PropertyType::LongLong: RETURN_IF_FAILED(data->AddInt64(name.get(), NumberOf(value))); break;
        case PropertyType::Double: RETURN_IF_FAILED(data->AddDouble(name.get(), DoubleOf(value))); break;
        case PropertyType::Text: RETURN_IF_FAILED(data->AddText(name.get(), BString(TextOf(value)).get())); break;
        case PropertyType::Object: break;
        }
    }
    return S_OK;
}

// Elements are found by name, so their order in the XML does not matter and a table may gain rows
// without breaking older XML.
HRESULT ReadXmlProperties(IXMLSerializeData* data, std::span<const PropertyRow> rows,
                          std::vector<PropertyValue>& values)
{
    std::vector<PropertyValue> read = EmptyProperties(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LONG index = -1;
        // Any result but S_OK counts as absent, failures included, and the row keeps its empty
        // value. Once an element is found, however, a failure to read it ends the whole call.
        if (rows[i].type == PropertyType::Object || data->FindElement(BString(rows[i].name).get(), &index) != S_OK)
            continue;
        switch (rows[i].type) {
        case PropertyType::Short: {
            SHORT number = 0;
            RETURN_IF_FAILED(data->ReadShort(index, &number));
            read[i] = static_cast<LONGLONG>(number);
            break;
        }
        case PropertyType::Long: {
            LONG number = 0;
            RETURN_IF_FAILED(data->ReadInteger(index, &number));
            read[i] = static_cast<LONGLONG>(number);
            break;
        }
        case PropertyType::LongLong: {
            LONGLONG number = 0;
            RETURN_IF_FAILED(data->ReadInt64(index, &number));
            read[i] = number;
            break;
        }
        case PropertyType::Double: {
            double number = 0.0;
            RETURN_IF_FAILED(data->ReadDouble(index, &number));
            read[i] = number;
            break;
        }
        case PropertyType::Text: {
            BString text;
            RETURN_IF_FAILED(data->ReadText(index, text.put()));
            read[i] = std::wstring(text.view());
            break;
        }
        // Not reached, as object rows are skipped above; it keeps the switch complete over
        // PropertyType.
        case PropertyType::Object: break;
        }
    }
    values = std::move(read);
    return S_OK;
}

} // namespace platform::elemfound
