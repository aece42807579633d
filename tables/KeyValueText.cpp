/*
 * Turns a key-value list into JSON text and reads such text back into a list. Writing walks the
 * list by position and hands its values to WriteMember, which recurses through multivalues and
 * value tables. Reading moves one shared reader forward: ReadText finds the member, ReadValue
 * picks the conversion, and both need the step before to have left the reader exactly at the next
 * token. ReadList can go back, by a named mark, so that an array that does not fit its type is
 * read again as JSON text. The counter behind the mark names is shared by all threads.
 */
#include "tables/KeyValueText.h"

#include "com/errors.h"
#include "elemfound/GPDataType.h"
#include "elemfound/GPValue.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/JSONObject.h"
#include "oxbase/OxCreateInstance.h"
#include "server/StringTable.h"
#include "tables/GPKeyValueType.h"
#include "tables/GPMultiValue.h"
#include "tables/GPValueTable.h"
#include "toolrunner/GPMessage.h"
#include "toolrunner/IGPValueTable.h"
#include "veltraxis/IGPMultiValue.h"
#include "veltraxis/ValueInterfaces.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::keyvalue {
namespace {

constexpr std::wstring_view kMarkPrefix = L"SetAsText_readValue";
// The four characters that JSON itself counts as whitespace.
constexpr std::wstring_view kBlanks = L" \t\n\r";
constexpr wchar_t kRequiredKeysText[] = L"All required keys are not set";

// Holds the number the next mark takes, not the last one given. A negative value means that the
// count has wrapped and is read as 0.
std::atomic<std::int32_t> g_markCounter{0};

// The result is a view into the caller's text and must not outlive it. For a tab, a blank, "ab"
// and a newline, first is 2 and the last other character is at 3, so the length is 3 - 2 + 1 = 2.
std::wstring_view Trimmed(std::wstring_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool Answers(IUnknown* object, const IID& iid)
{
    ComPtr<IUnknown> answer;
    return object && SUCCEEDED(object->QueryInterface(iid, answer.put_void()));
}

// A number as JSON writes it: a long as its digits, a double as the
// shortest text that reads back to it, with a point whatever the locale.
HRESULT NumberText(IGPValue* value, BString& text)
{
    // Room for either form: a 64-bit integer takes at most 20 characters, the shortest text of a
    // double at most 24, as in -1.7976931348623157e+308. to_chars writes no terminator, so the
    // string is built from the range that ends at written.ptr.
    char digits[32];
    std::to_chars_result written{};
    if (auto whole = QueryAs<IGPLong>(value)) {
        LONGLONG number = 0;
        RETURN_IF_FAILED(whole->get_Int64Value(&number));
        written = std::to_chars(digits, digits + sizeof digits, number);
    } else {
        double number = 0.0;
        // Relies on WriteMember having found that the value answers as a long or a double; the
        // query's result is used as it comes.
        RETURN_IF_FAILED(QueryAs<IGPDouble>(value)->get_Value(&number));
        // JSON has no spelling for infinity or NaN, and to_chars would produce a bare "inf" or
        // "nan" that no JSON reader accepts.
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(number));
        written = std::to_chars(digits, digits + sizeof digits, number);
    }
    RETURN_HR_IF(E_FAIL, written.ec != std::errc());
    text = BString(std::wstring(digits, written.ptr));
    return S_OK;
}

// Raw text goes to the writer's raw calls, so it must already be valid JSON. A null name selects
// the calls for array elements.
HRESULT WriteRawOrString(IJSONWriter* writer, BSTR name, BSTR text, bool raw)
{
    if (raw)
        return name ? writer->WriteRawMember(name, text) : writer->WriteRaw(text);
    return name ? writer->WriteStringMember(name, text) : writer->WriteString(text);
}

// Empty members are dropped, so positions can shift: members 1, empty, 3 come out as [1,3].
HRESULT WriteMultiValue(IJSONWriter* writer, BSTR name, IGPMultiValue* members)
{
    RETURN_IF_FAILED(writer->StartArray(name));
    LONG count = 0;
    RETURN_IF_FAILED(members->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPValue> member;
        RETURN_IF_FAILED(members->get_Value(i, member.put()));
        VARIANT_BOOL empty = VARIANT_TRUE;
        if (!member || FAILED(member->IsEmpty(&empty)) || empty)
            continue;
        RETURN_IF_FAILED(WriteMember(writer, nullptr, member.get()));
    }
    return writer->EndArray();
}

// Unlike in a multivalue, an empty cell is written, as "", because reading matches cells to
// columns by position. A row of 7, empty, 9 gives [7,"",9].
HRESULT WriteValueTable(IJSONWriter* writer, BSTR name, IGPValueTable* table)
{
    RETURN_IF_FAILED(writer->StartArray(name));
    LONG records = 0;
    LONG columns = 0;
    RETURN_IF_FAILED(table->get_RecordCount(&records));
    RETURN_IF_FAILED(table->get_DataTypeCount(&columns));
    for (LONG row = 0; row < records; ++row) {
        RETURN_IF_FAILED(writer->StartArray(nullptr));
        for (LONG column = 0; column < columns; ++column) {
            ComPtr<IGPValue> cell;
            RETURN_IF_FAILED(table->GetValue(row, column, cell.put()));
            RETURN_IF_FAILED(WriteMember(writer, nullptr, cell.get()));
        }
        RETURN_IF_FAILED(writer->EndArray());
    }
    return writer->EndArray();
}

HRESULT PutUnreadable(IGPMessage* message)
{
    auto code = QueryAs<IGPMessageCode>(message);
    RETURN_HR_IF_NULL(E_FAIL, code);
    BString kind(LoadResourceString(static_cast<UINT>(kKeyValueDisplayNameId)));
    return code->SetCodeWithArguments(GPMessageTypeError, kMessageKeyValueText, kind.get(), nullptr);
}

// Reports a failed step as error 888 and passes its code on.
HRESULT Unreadable(IGPMessage* message, HRESULT failure)
{
    // The outcome of filling the message is ignored, so that the caller still gets the failure
    // that started it.
    PutUnreadable(message);
    return failure;
}

// A key counts as unset when its value pointer is null; a value object that is itself empty
// passes. The flag turns true after the whole list has been checked, so a failed call leaves it
// false, and a list without required keys gives true.
HRESULT RequiredKeysSet(IGPKeyValue* list, bool& set)
{
    set = false;
    auto positions = QueryAs<IGPKeyValueIndex>(list);
    RETURN_HR_IF_NULL(E_FAIL, positions);
    LONG count = 0;
    RETURN_IF_FAILED(positions->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        VARIANT_BOOL required = VARIANT_FALSE;
        RETURN_IF_FAILED(positions->get_KeyRequired(i, &required));
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(positions->GetValueAt(i, value.put()));
        if (required && !value)
            return S_OK;
    }
    set = true;
    return S_OK;
}

// Takes over when the text is no JSON object. Blank text succeeds without a look at the required
// keys, while "#" succeeds when they all hold values already. Other text, such as "abc" or a JSON
// array, is reported as unreadable.
HRESULT ReadPlainText(IGPKeyValue* list, BSTR text, IGPMessage* message)
{
    const std::wstring_view plain = Trimmed(BstrView(text));
    if (plain.empty())
        return S_OK;
    bool set = false;
    if (plain == L"#")
        RETURN_IF_FAILED(RequiredKeysSet(list, set));
    return set ? S_OK : Unreadable(message, E_FAIL);
}

// Steps over the value of an undeclared key. An object or array has to go as a whole: skipping
// just its first token would leave the loop in ReadText reading inner names as keys of the list.
HRESULT SkipMember(IJSONReader* reader)
{
    VARIANT_BOOL answer = VARIANT_FALSE;
    RETURN_IF_FAILED(reader->IsObjectStart(&answer));
    if (answer)
        return reader->SkipObject();
    RETURN_IF_FAILED(reader->IsArrayStart(&answer));
    if (answer)
        return reader->SkipArray();
    return reader->SkipToken();
}

// The JSON text of the object or array that comes next, through the
// platform's map or list object.
HRESULT WholeText(IJSONReader* reader, const CLSID& holder, BString& text)
{
    ComPtr<IJSONReadable> readable;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(holder, readable)) || !readable);
    RETURN_IF_FAILED(readable->ReadFromReader(reader));
    // The holder class decides which query answers: the map object gives its text here, the list
    // object further down.
    if (auto map = readable.query<IJSONObject>())
        return map->ToJSONString(nullptr, text.put());
    auto list = readable.query<IJSONArray>();
    RETURN_HR_IF_NULL(E_FAIL, list);
    return list->ToJSONString(nullptr, text.put());
}

HRESULT ReadMultiValue(IGPUtilities4* utilities, IJSONReader* reader, IGPMultiValueType* type,
                       ComPtr<IGPValue>& value)
{
    ComPtr<IGPMultiValue> members;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPMultiValue, members)) || !members);
    ComPtr<IGPDataType> memberType;
    RETURN_IF_FAILED(type->get_MemberDataType(memberType.put()));
    ComPtr<IGPDataType> copy;
    // The new multivalue gets its own copy of the member type, while the members are parsed with
    // the declared one.
    RETURN_IF_FAILED(CopyOf(memberType.get(), copy));
    RETURN_IF_FAILED(members->putref_MemberDataType(copy.get()));
    // Steps over the opening bracket; the matching call after the loop takes the closing one, so
    // that the reader ends just behind the array.
    RETURN_IF_FAILED(reader->SkipToken());
    for (VARIANT_BOOL end = VARIANT_FALSE; SUCCEEDED(reader->IsArrayEnd(&end)) && !end;) {
        ComPtr<IGPValue> member;
        RETURN_IF_FAILED(ReadValue(utilities, reader, memberType.get(), member));
        RETURN_IF_FAILED(members->AddValue(member.get()));
    }
    RETURN_IF_FAILED(reader->SkipToken());
    value = members.query<IGPValue>();
    return value ? S_OK : E_FAIL;
}

HRESULT ReadValueTable(IGPUtilities4* utilities, IJSONReader* reader, IGPValueTableType* type,
                       ComPtr<IGPValue>& value)
{
    ComPtr<IGPValueTable> table;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_GPValueTable, table)) || !table);
    LONG columns = 0;
    RETURN_IF_FAILED(type->get_Count(&columns));
    std::vector<ComPtr<IGPDataType>> columnTypes;
    for (LONG i = 0; i < columns; ++i) {
        ComPtr<IGPDataType> columnType;
        RETURN_IF_FAILED(type->get_DataType(i, columnType.put()));
        ComPtr<IGPDataType> copy;
        RETURN_IF_FAILED(CopyOf(columnType.get(), copy));
        RETURN_IF_FAILED(table->AddDataType(copy.get()));
        // The copies are kept in column order, because the cells of a row are typed by their
        // position.
        columnTypes.push_back(std::move(copy));
    }
    RETURN_IF_FAILED(reader->SkipToken());
    for (VARIANT_BOOL end = VARIANT_FALSE; SUCCEEDED(reader->IsArrayEnd(&end)) && !end;) {
        // A row that is no array cannot be read as one: the list falls back
        // to its JSON text.
        VARIANT_BOOL row = VARIANT_FALSE;
        RETURN_IF_FAILED(reader->IsArrayStart(&row));
        RETURN_HR_IF(E_FAIL, !row);
        RETURN_IF_FAILED(reader->SkipToken());
        ComPtr<IArray> cells;
        RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_ArrayObject, cells)) || !cells);
        std::size_t column = 0;
        for (VARIANT_BOOL rowEnd = VARIANT_FALSE; SUCCEEDED(reader->IsArrayEnd(&rowEnd)) && !rowEnd; ++column) {
            // A row with more cells than columns fails the whole table: with two columns, a third
            // cell arrives with column at 2 and stops here. A shorter row passes this loop and
            // goes to AddRecord as it is.
            RETURN_HR_IF(E_FAIL, column >= columnTypes.size());
            ComPtr<IGPValue> cell;
            RETURN_IF_FAILED(ReadValue(utilities, reader, columnTypes[column].get(), cell));
            RETURN_IF_FAILED(cells->Add(cell.get()));
        }
        table->AddRecord(cells.get());
        RETURN_IF_FAILED(reader->SkipToken());
    }
    RETURN_IF_FAILED(reader->SkipToken());
    value = table.query<IGPValue>();
    return value ? S_OK : E_FAIL;
}

// A JSON number made into a double keeps the number written: the double's
// own reading follows the locale's decimal separator, JSON's does not.
HRESULT KeepJsonNumber(IGPValue* value, std::wstring_view text)
{
    auto number = QueryAs<IGPDouble>(value);
    if (!number)
        return S_OK;
    const std::string digits(text.begin(), text.end()); // a JSON number is ASCII
    double written = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), written);
    // The number has to be used up to its last character; otherwise the value made from the text
    // stands.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return S_OK; // beyond a double's range: left as the value read it
    return number->put_Value(written);
}

// An array read as the list its data type names; on any failure the
// reader goes back to the array's start and nothing is made.
HRESULT ReadList(IGPUtilities4* utilities, IJSONReader* reader, IGPDataType* type, ComPtr<IGPValue>& value)
{
    // The mark is set before any token is taken. Lists nest, so an inner list can set its mark
    // while the outer one may still have to return to its own, and the two names must differ.
    BString mark(NextMarkName());
    RETURN_IF_FAILED(reader->MarkPosition(mark.get()));
    HRESULT hr = E_FAIL;
    if (auto multi = QueryAs<IGPMultiValueType>(type))
        hr = ReadMultiValue(utilities, reader, multi.get(), value);
    else
        hr = ReadValueTable(utilities, reader, QueryAs<IGPValueTableType>(type).get(), value);
    if (FAILED(hr)) {
        // Drops any partial result, then rewinds, so that ReadValue can take the same array again
        // as JSON text.
        value.reset();
        reader->ReturnToMark(mark.get());
    }
    return hr;
}

} // namespace

HRESULT WriteMember(IJSONWriter* writer, BSTR name, IGPValue* value)
{
    RETURN_HR_IF_NULL(E_POINTER, writer);
    VARIANT_BOOL empty = VARIANT_TRUE;
    // A value whose emptiness cannot be determined is treated like an empty or null one and
    // written as an empty string.
    if (!value || FAILED(value->IsEmpty(&empty)) || empty)
        return WriteRawOrString(writer, name, BString(L"").get(), false);
    // Numbers are handled ahead of the GetAsText path, so that NumberText decides their form and
    // they go in without quotes: 5, not "5".
    if (Answers(value, IGPLong::iid) || Answers(value, IGPDouble::iid)) {
        BString number;
        RETURN_IF_FAILED(NumberText(value, number));
        return WriteRawOrString(writer, name, number.get(), true);
    }
    // Booleans and nested lists go in bare: a nested list's text is itself
    // a JSON object.
    const bool bare = Answers(value, IGPBoolean::iid) || Answers(value, IGPKeyValue::iid);
    if (!bare) {
        if (auto members = QueryAs<IGPMultiValue>(value))
            return WriteMultiValue(writer, name, members.get());
        if (auto table = QueryAs<IGPValueTable>(value))
            return WriteValueTable(writer, name, table.get());
    }
    BString text;
    RETURN_IF_FAILED(value->GetAsText(text.put()));
    return WriteRawOrString(writer, name, text.get(), bare);
}

HRESULT WriteText(IGPKeyValueIndex* list, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    RETURN_HR_IF_NULL(E_POINTER, list);
    LONG set = 0;
    // Leaving before the writer exists keeps a list without values at a null text instead of "{}".
    RETURN_IF_FAILED(list->get_SetCount(&set));
    if (set == 0)
        return S_OK;
    ComPtr<IJSONWriter> writer;
    RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_JSONWriterObject, writer)) || !writer);
    RETURN_IF_FAILED(writer->BeginTextOutput());
    RETURN_IF_FAILED(writer->StartObject(nullptr));
    LONG count = 0;
    RETURN_IF_FAILED(list->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        BString key;
        ComPtr<IGPValue> value;
        RETURN_IF_FAILED(list->GetKeyValue(i, key.put(), value.put()));
        // Keys without a value are left out, whereas a key whose value object is empty still gets
        // a member, with an empty string.
        if (value)
            RETURN_IF_FAILED(WriteMember(writer.get(), key.get(), value.get()));
    }
    RETURN_IF_FAILED(writer->EndObject());
    return writer->GetText(text);
}

HRESULT ReadValue(IGPUtilities4* utilities, IJSONReader* reader, IGPDataType* type, ComPtr<IGPValue>& value)
{
    value.reset();
    RETURN_HR_IF(E_POINTER, !utilities || !reader);
    JSONValueKind kind = kJSONNoValue;
    RETURN_IF_FAILED(reader->PeekValueKind(&kind));
    BString text;
    switch (kind) {
    // The value stays null and the call succeeds, so ReadText passes a null value to SetValue for
    // this key.
    case kJSONNull: return reader->SkipToken();
    case kJSONObject:
        // An object that cannot be read as a whole goes on as an empty text, while the same
        // failure for an array ends the call.
        if (FAILED(WholeText(reader, CLSID_JSONMapObject, text)))
            text.reset();
        break;
    case kJSONArray:
        // If ReadList fails, the reader is back at the opening bracket and the array falls through
        // to WholeText.
        if ((Answers(type, IGPMultiValueType::iid) || Answers(type, IGPValueTableType::iid)) &&
            SUCCEEDED(ReadList(utilities, reader, type, value)))
            return S_OK;
        RETURN_IF_FAILED(WholeText(reader, CLSID_JSONListObject, text));
        break;
    default:
        RETURN_IF_FAILED(reader->ReadValueText(text.put()));
        // A "#" member, with or without blanks around it, stands for an empty text.
        if (Trimmed(text.view()) == L"#")
            text = BString(L"");
        break;
    }
    ComPtr<IGPValue> made;
    const HRESULT hr = utilities->MakeDataElementFromValue(text.get(), type, 0, made.put());
    // Restricted to JSON numbers: a quoted "1.5" keeps whatever the data type made of it.
    if (SUCCEEDED(hr) && made && kind == kJSONNumber)
        RETURN_IF_FAILED(KeepJsonNumber(made.get(), text.view()));
    value = std::move(made);
    return hr;
}

HRESULT ReadText(IGPKeyValue* list, IGPUtilities4* utilities, IJSONReader* reader, BSTR text,
                 IGPMessage* message)
{
    RETURN_HR_IF(E_POINTER, !list || !utilities || !reader || !message);
    VARIANT_BOOL answer = VARIANT_FALSE;
    // Text that does not parse and JSON that is no object, such as [1], both take the plain-text
    // path.
    if (FAILED(reader->ReadFromText(text)) || FAILED(reader->IsObjectStart(&answer)) || !answer)
        return ReadPlainText(list, text, message);
    RETURN_IF_FAILED(reader->SkipToken());
    for (;;) {
        RETURN_IF_FAILED(reader->IsObjectEnd(&answer));
        if (answer)
            break;
        BString name;
        if (const HRESULT hr = reader->ReadPropertyName(name.put()); FAILED(hr))
            return Unreadable(message, hr);
        VARIANT_BOOL declared = VARIANT_FALSE;
        RETURN_IF_FAILED(list->HasKey(name.get(), &declared));
        // Unknown names are passed over without an error.
        if (!declared) {
            RETURN_IF_FAILED(SkipMember(reader));
            continue;
        }
        ComPtr<IGPDataType> type;
        ComPtr<IGPValue> value;
        HRESULT hr = list->GetKeyDataType(name.get(), type.put());
        if (SUCCEEDED(hr))
            hr = ReadValue(utilities, reader, type.get(), value);
        // The steps share one result, so the first failure skips the rest and is reported once. A
        // name that occurs twice is set twice, in text order.
        if (SUCCEEDED(hr))
            hr = list->SetValue(name.get(), value.get());
        if (FAILED(hr))
            return Unreadable(message, hr);
    }
    bool set = false;
    // Checked after the last member, since the keys may come in any order.
    RETURN_IF_FAILED(RequiredKeysSet(list, set));
    if (set)
        return S_OK;
    RETURN_IF_FAILED(message->put_Type(GPMessageTypeError));
    RETURN_IF_FAILED(message->put_ErrorCode(E_FAIL));
    RETURN_IF_FAILED(message->put_Description(BString(kRequiredKeysText).get()));
    return E_FAIL;
}

// With 5 stored, the caller gets the prefix followed by 5 and the counter becomes 6. With
// 2147483647 stored, that number is used and the counter turns to -2147483648; the following call
// then takes 0 and stores 1.
std::wstring NextMarkName()
{
    std::int32_t current = g_markCounter.load();
    std::int32_t taken = 0;
    std::int32_t next = 0;
    do {
        taken = current < 0 ? 0 : current;
        // Past the largest value the stored count turns negative, which the
        // next draw takes as 0.
        next = static_cast<std::int32_t>(static_cast<std::uint32_t>(taken) + 1u);
    } while (!g_markCounter.compare_exchange_weak(current, next));
    return std::wstring(kMarkPrefix) + std::to_wstring(taken);
}

// Storing 2147483647 makes the second name drawn afterwards end in 0.
void SetMarkCounterForTests(LONG value) noexcept { g_markCounter.store(value); }

} // namespace kavo::keyvalue
