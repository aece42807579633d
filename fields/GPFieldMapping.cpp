/*
 * Holds an ordered list of field maps with the tables their input fields come from and a target
 * table, and moves that state between four forms: printed text, stream, XML and clones. Text is
 * the central form: XML stores the printed text and reads it back through SetAsText, which parses
 * items into maps and resolves table paths through a parse state that lives for the length of the
 * call. Loading, parsing and assigning start from RemoveAll and then fill the members. Maps are
 * validated before ReplaceFieldMap, AddFieldMap, the parser or Load takes them in, and changes to
 * the list by the first three are followed by CorrectOutputFields.
 */
#include "fields/GPFieldMapping.h"

#include "com/casefold.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPName.h"
#include "elemfound/IDETable.h"
#include "fields/FieldMappingSupport.h"
#include "fields/FieldMappingText.h"
#include "fields/GPFieldMap.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "storefound/IField.h"
#include "storefound/IFieldChecker.h"
#include "storefound/IWorkspace.h"
#include "tables/TableClasses.h"
#include "values/TrimChar.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPUtilities.h"

#include <array>
#include <cstdio>
#include <cwchar>
#include <set>

namespace kavo {
namespace {

using namespace mapping_detail;

// The highest form Load accepts, equal to the last entry of the newer line's table. A higher
// number in that table needs this one raised with it, or saved forms could not be read back.
constexpr SHORT kNewestStreamVersion = 11;
// The first form that holds the target table, and below it the first that holds the edited flag.
// Of the forms the tables name, 1 has neither, 2 has the target alone, and 10 and 11 have both.
constexpr SHORT kTargetTableVersion = 2;
constexpr SHORT kEditedFlagVersion = 3;
// The first table serves the newer line, the second the older one.
constexpr std::array<SaveVersionEntry, 20> kNewerLineVersions{2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                             2, 2, 2, 2, 2, 10, 10, 10, 10, 11};
// No entry here reaches kEditedFlagVersion, so a form saved by this table has no edited flag, and
// its first three entries leave out the target table as well.
constexpr std::array<SaveVersionEntry, 4> kOlderLineVersions{1, 1, 1, 2};

// Serialize writes the mapping's text under this name and Deserialize looks for the same one, so
// the two have to change together.
constexpr wchar_t kValueElement[] = L"Value";

// The classes Load lets a stored field map have; the loader gets this list before it makes an
// object from the stream.
constexpr CLSID kAcceptedFieldMaps[] = {CLSID_GPFieldMap};

// The data type whose values the second table lookup makes, and the
// interface such a value answers when it stands for a table.
constexpr CLSID kTableValueType = MakeGuid("{8A88D12F-6515-4B30-BF46-E1092EF83FF1}");
constexpr IID kTableValueFace = MakeGuid("{ECD14972-5ECD-4A6F-B62F-B741DD429E3C}");

constexpr LONG kRasterFieldType = 9;
constexpr CLSID kRasterDefClass = MakeGuid("{A8386192-3659-4525-984F-5D643A40EE8C}");
constexpr IID kRasterDefFace = MakeGuid("{CDBA994F-8F18-4ABE-8A39-502BED07265E}");

// A number piece; fallback when it is empty or not a number.
bool ReadNumber(std::wstring_view piece, LONG& number)
{
    // wcstol needs a terminated string, which a view into a longer text does not give, hence the
    // copy. The caller's number is left as it was when the piece is refused.
    std::wstring text(piece);
    TrimChar(text, L' ');
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not reset it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // The whole piece must be a number: "12a" stops at the "a" and is refused. The INT32 limits
    // matter where long is wider than LONG, since wcstol reports no overflow there for a value
    // such as 3000000000.
    if (*end != L'\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    number = static_cast<LONG>(value);
    return true;
}

LONG PositionPiece(std::wstring_view piece)
{
    // A piece that is no number counts as an unset position, the -1 that AddInputField replaces
    // for a Text field.
    LONG number = -1;
    return ReadNumber(piece, number) ? number : -1;
}

// Turns a nonzero flag into VARIANT_TRUE, which is -1, so that a flag given or stored as 1 still
// compares equal to it.
VARIANT_BOOL AsFlag(VARIANT_BOOL flag) noexcept { return flag ? VARIANT_TRUE : VARIANT_FALSE; }

// The printed output-field part: empty without a field or a name.
void AppendOutputPart(std::wstring& out, IField* field)
{
    // The defaults below are what gets printed when a getter fails, because the results are not
    // checked. The number of words stays the same either way, and ParseOutputField finds each word
    // by its position.
    BString alias;
    VARIANT_BOOL editable = VARIANT_FALSE;
    VARIANT_BOOL nullable = VARIANT_FALSE;
    VARIANT_BOOL required = VARIANT_FALSE;
    LONG length = 0;
    LONG precision = 0;
    LONG scale = 0;
    field->get_AliasName(alias.put());
    field->get_Editable(&editable);
    field->get_IsNullable(&nullable);
    field->get_Required(&required);
    field->get_Length(&length);
    field->get_Precision(&precision);
    field->get_Scale(&scale);
    // Each word brings its own leading space, so the flags can be appended without a separator
    // between them.
    const auto flag = [](VARIANT_BOOL value) { return value ? L" true" : L" false"; };
    // The order is fixed by the indexes ParseOutputField uses: name 0, alias 1, editable 2,
    // nullable 3, required 4, length 5, type 6, precision 7, scale 8. A new word can go only at
    // the end without shifting the others.
    AppendPiece(out, NameOf(field), true);
    out += L' ';
    AppendQuotedPiece(out, alias.view());
    out += flag(editable);
    out += flag(nullable);
    out += flag(required);
    out += L' ' + std::to_wstring(length) + L' ';
    out += FieldTypeName(TypeOf(field));
    out += L' ' + std::to_wstring(precision) + L' ' + std::to_wstring(scale);
}

// The end position as the text gives it: the 254 that an end of 0 of a
// text field becomes is written 0 where reading 254 would fit it to the
// field's length, so that it reads back as itself.
LONG WrittenEnd(IField* field, LONG end)
{
    LONG length = 0;
    // With a length of 100, FitTextPositions turns 254 into 99, so 0 is written, which reads back
    // as 254. With a length of 300 it leaves 254 alone, and 254 is written. Other ends, other
    // field types and a field whose length cannot be read keep the end they have.
    if (end != 254 || TypeOf(field) != kTextFieldType || FAILED(field->get_Length(&length)))
        return end;
    LONG start = 0;
    LONG fitted = end;
    FitTextPositions(length, start, fitted);
    return fitted == end ? end : 0;
}

// The text of one field map; empty when it has no output field or its
// field's name is blank, which no map read back could have.
std::wstring FieldMapToText(IGPFieldMap* map)
{
    ComPtr<IField> output;
    // An empty result tells PrintMaps to leave the map out of the text altogether.
    if (FAILED(map->get_OutputField(output.put())) || !output ||
        NameOf(output.get()).find_first_not_of(L' ') == std::wstring::npos)
        return {};
    std::wstring out;
    AppendOutputPart(out, output.get());
    LONG rule = 0;
    map->get_MergeRule(&rule);
    out += L',';
    out += MergeRuleName(rule);
    out += L',';
    BString delimiter;
    map->get_JoinDelimiter(delimiter.put());
    // A bare "#" marks a missing delimiter and keeps its place among the pieces. A delimiter that
    // really is "#" goes out quoted, which is how ParseFieldMap tells the two apart.
    if (delimiter.view().empty())
        out += L'#';
    else
        AppendQuotedPiece(out, delimiter.view());
    // Stays 0 when the count cannot be read, and the text then ends after the delimiter.
    LONG count = 0;
    map->get_FieldCount(&count);
    // Each entry adds exactly four pieces, path, field name, start and end, so the groups begin at
    // piece 3 and ParseFieldMap can step by four. The table number is not written; reading assigns
    // a new one.
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        ComPtr<IDEGdbTable7> table;
        LONG start = -1;
        LONG end = -1;
        map->GetField(i, field.put());
        map->GetInputTable(i, table.put());
        map->GetStartEndPosition(i, &start, &end);
        out += L',';
        AppendPiece(out, CatalogPathOf(table.get()));
        out += L',';
        AppendPiece(out, NameOf(field.get()));
        out += L',' + std::to_wstring(start) + L',' + std::to_wstring(WrittenEnd(field.get(), end));
    }
    return out;
}

// The output-field part read back into a new field.
HRESULT ParseOutputField(std::wstring_view text, ComPtr<IField>& result)
{
    // The words are split at spaces with regard to quotes, so an alias with spaces in it stays one
    // word.
    const std::vector<std::wstring> tokens = SplitQuoted(text, L' ');
    RETURN_HR_IF(E_FAIL, tokens.empty());
    ComPtr<IFieldEdit> edit;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_Field, edit));
    RETURN_HR_IF_NULL(E_FAIL, edit);
    // Both pointers lead to the same new field, so what is set through edit below shows in result.
    result = QueryAs<IField>(edit.get());
    RETURN_HR_IF_NULL(E_FAIL, result);
    // This type stands until word 6 replaces it, and it stays when the text ends early or the
    // length word is unusable.
    RETURN_IF_FAILED(edit->put_Type(1));
    RETURN_IF_FAILED(edit->put_IsNullable(VARIANT_TRUE));
    std::wstring name = tokens[0];
    // Just double quotes are taken off a name; one in single quotes keeps them, unlike the alias.
    if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"')
        ReadPiece(name);
    RETURN_IF_FAILED(edit->put_Name(BString(name).get()));
    // A "#" stands for a missing word only where the writer never quotes;
    // a quoted word (the alias in either quote) loses one pair of quotes.
    const auto present = [&](std::size_t i, std::wstring& word) {
        // Yields false for a word beyond the end of the text or for an unquoted one that starts
        // with "#", and otherwise leaves the word, without its quotes, in the argument.
        if (i >= tokens.size())
            return false;
        word = tokens[i];
        const bool quoted =
            word.size() >= 2 && word.front() == word.back() && (word.front() == L'"' || word.front() == L'\'');
        return quoted ? (ReadPiece(word), true) : word.front() != L'#';
    };
    std::wstring word;
    if (present(1, word))
        RETURN_IF_FAILED(edit->put_AliasName(BString(word).get()));
    // A flag that is not there keeps the new field's value.
    const auto flagAt = [&](std::size_t i) { return EqualsNoCase(tokens[i], L"true") ? VARIANT_TRUE : VARIANT_FALSE; };
    // Each flag is tested against the token count by itself, so a text cut after the editable word
    // still sets that flag. A word other than "true", in whatever case, counts as false.
    if (tokens.size() > 2)
        RETURN_IF_FAILED(edit->put_Editable(flagAt(2)));
    if (tokens.size() > 3)
        RETURN_IF_FAILED(edit->put_IsNullable(flagAt(3)));
    if (tokens.size() > 4)
        RETURN_IF_FAILED(edit->put_Required(flagAt(4)));
    LONG number = 0;
    // Without a usable length the rest is not read, though the field is still accepted. For
    // example, a length word of "abc" followed by a type word leaves the type at 1.
    if (!present(5, word))
        return S_OK;
    if (!ReadNumber(word, number) || number < 0)
        return S_OK;
    RETURN_IF_FAILED(edit->put_Length(number));
    if (present(6, word)) {
        const LONG type = ParseFieldType(word);
        RETURN_IF_FAILED(edit->put_Type(type));
        // A raster field gets a raster definition where the platform has
        // the class.
        ComPtr<IUnknown> rasterDef;
        if (type == kRasterFieldType &&
            SUCCEEDED(OxCreateInstance(kRasterDefClass, nullptr, CLSCTX_INPROC_SERVER, kRasterDefFace,
                                       rasterDef.put_void())) &&
            rasterDef)
            RETURN_IF_FAILED(edit->putref_RasterDef(rasterDef.get()));
    }
    // A bad precision is passed over and the scale after it is still read, in contrast to a bad
    // length, which ends the reading.
    if (present(7, word) && ReadNumber(word, number) && number >= 0)
        RETURN_IF_FAILED(edit->put_Precision(number));
    if (present(8, word) && ReadNumber(word, number) && number >= 0)
        RETURN_IF_FAILED(edit->put_Scale(number));
    return S_OK;
}

// The output field takes the input field's raster definition and domain,
// and a Date field its scale too.
void TakeInputProperties(IField* output, IField* input)
{
    // Does nothing when the output field cannot be edited. ParseFieldMap calls this for each group
    // whose table and field were found, so values from a later group replace those of an earlier
    // one.
    auto edit = QueryAs<IFieldEdit>(output);
    if (!edit || !input)
        return;
    ComPtr<IUnknown> object;
    // Success is the sole test, so an input field that answers with no raster definition takes
    // away the one ParseOutputField may have made. The domain below works the same way.
    if (SUCCEEDED(input->get_RasterDef(object.put())))
        edit->putref_RasterDef(object.get());
    object = nullptr;
    if (SUCCEEDED(input->get_Domain(object.put())))
        edit->putref_Domain(object.get());
    LONG scale = 0;
    // The scale moves when both fields are dates; in other pairs the output keeps the scale its
    // own text gave.
    if (TypeOf(output) == kDateFieldType && TypeOf(input) == kDateFieldType && SUCCEEDED(input->get_Scale(&scale)))
        edit->put_Scale(scale);
}

// A copy of the field of that name among the table's fields.
ComPtr<IField> ResolveField(const std::wstring& name, IDEGdbTable7* table)
{
    ComPtr<IFields> fields;
    LONG index = -1;
    ComPtr<IField> field;
    ComPtr<IField> copy;
    // The tests run from left to right and each relies on the one before it: the field list must
    // exist before the search, and the index must be 0 or more before the field is fetched. A
    // failure at any point gives null, and ParseFieldMap then skips the group.
    if (!table || FAILED(table->get_Fields(fields.put())) || !fields ||
        FAILED(fields->FindField(BString(name).get(), &index)) || index < 0 ||
        FAILED(fields->get_Field(index, field.put())) || FAILED(CopyField(field.get(), copy)))
        return nullptr;
    return copy;
}

} // namespace

// Without utilities_ no new table can be looked up, so SetAsText still builds its maps but they
// get no input fields.
GPFieldMapping::GPFieldMapping(IUnknown* outer)
    : Unknown(outer), GPValue(*Identity.clsid, *Identity.dataTypeClass)
{
    // Built without either when they cannot be made.
    if (FAILED(OxCreateInstance(CLSID_GPUtilities, utilities_)))
        utilities_ = nullptr;
    // RemoveAll, Save and GetTableCopies take a null array as an empty one; Rebuild calls
    // EnsureTables before it reads the array.
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, tables_)))
        tables_ = nullptr;
}

// ---------------------------------------------------------------------------
// IGPValue

HRESULT GPFieldMapping::IsEmpty(VARIANT_BOOL* empty)
{
    // Field maps alone decide this: a mapping that holds tables or a target table but no map is
    // empty.
    RETURN_IF_NULL_OUT(empty);
    *empty = fieldMaps_.empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPFieldMapping::Empty()
{
    RETURN_IF_FAILED(RemoveAll());
    return GPValue::Empty();
}

// Joins the maps' texts with the separator. Maps without a text are skipped and the separator goes
// between printed ones, so there may be fewer items than maps, and an item's place need not be its
// map's index.
HRESULT GPFieldMapping::PrintMaps(const wchar_t* separator, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return Boundary([&] {
        std::wstring out;
        for (const auto& map : fieldMaps_) {
            const std::wstring one = FieldMapToText(map.get());
            if (one.empty())
                continue;
            if (!out.empty())
                out += separator;
            out += one;
        }
        return CopyToBstr(out, text);
    });
}

// The separator has to be the one ReadText splits at.
HRESULT GPFieldMapping::GetAsText(BSTR* text) { return PrintMaps(L";", text); }

HRESULT GPFieldMapping::get_ToolTip(BSTR* toolTip) { return PrintMaps(L"\n", toolTip); }

// The old content is dropped before the text is read, so a text that fails leaves an empty mapping
// that is marked modified. The new maps gather in a local list and enter the mapping after the
// whole text has been read.
HRESULT GPFieldMapping::SetAsText(BSTR text, IGPMessage** message)
{
    RETURN_IF_NULL_OUT(message);
    RETURN_FAIL_IF_FAILED(NewTextMessage(message));
    RETURN_IF_FAILED(RemoveAll());
    SetModified();
    return Boundary([&]() -> HRESULT {
        // ResolveTable keeps the tables found so far here, so that groups of different maps naming
        // one path share one table object.
        parse_ = std::make_unique<ParseState>();
        std::vector<ComPtr<IGPFieldMap>> maps;
        const HRESULT hr = ReadText(BstrView(text), maps);
        // Taken out of the member before the result is tested, so a failed parse does not leave
        // its tables behind either.
        std::unique_ptr<ParseState> state = std::move(parse_);
        if (FAILED(hr)) {
            SetMessageError(*message, kUnreadableFieldMapMessage);
            return hr;
        }
        // When no table was resolved, the array that RemoveAll emptied stays in use. Otherwise the
        // new array lists the tables in the order the text first named them.
        if (!state->tables.empty()) {
            ComPtr<IArray> tables;
            RETURN_IF_FAILED(NewArray(tables));
            for (const auto& table : state->tables)
                RETURN_IF_FAILED(tables->Add(table.get()));
            tables_ = std::move(tables);
        }
        fieldMaps_ = std::move(maps);
        RETURN_IF_FAILED(CorrectOutputFields());
        // RemoveAll set the flag to false, so an empty text succeeds and leaves the mapping
        // unedited.
        if (!fieldMaps_.empty())
            edited_ = VARIANT_TRUE;
        return S_OK;
    });
}

HRESULT GPFieldMapping::ReadText(std::wstring_view text, std::vector<ComPtr<IGPFieldMap>>& maps)
{
    // One outer pair of parentheses is optional. "()" becomes empty text, which, like "#", means
    // no maps and is a success.
    if (text.size() >= 2 && text.front() == L'(' && text.back() == L')')
        text = text.substr(1, text.size() - 2);
    if (text.empty() || text == L"#")
        return S_OK;
    // One item that cannot be parsed or validated fails the whole text; SetAsText then discards
    // the maps read before it.
    for (const std::wstring& item : SplitQuoted(text, L';')) {
        ComPtr<IGPFieldMap> map;
        RETURN_IF_FAILED(ParseFieldMap(item, map));
        RETURN_IF_FAILED(ValidateFieldMap(map.get()));
        maps.push_back(std::move(map));
    }
    return S_OK;
}

HRESULT GPFieldMapping::ParseFieldMap(std::wstring_view item, ComPtr<IGPFieldMap>& map)
{
    // Piece 0 is the output field, 1 the merge rule, 2 the delimiter, and the input groups follow
    // from 3. The text may stop after any of the first three, which gives a map without input
    // fields.
    std::vector<std::wstring> pieces = SplitQuoted(item, L',');
    RETURN_HR_IF(E_FAIL, pieces.empty());
    StripQuotes(pieces[0]);
    ComPtr<IField> output;
    RETURN_IF_FAILED(ParseOutputField(pieces[0], output));
    RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFieldMap, map));
    RETURN_HR_IF_NULL(E_FAIL, map);
    RETURN_IF_FAILED(map->putref_OutputField(output.get()));
    if (pieces.size() < 2)
        return S_OK;
    RETURN_IF_FAILED(map->put_MergeRule(ParseMergeRule(pieces[1])));
    if (pieces.size() < 3)
        return S_OK;
    std::wstring delimiter = pieces[2];
    const bool quoted = ReadPiece(delimiter);
    // A quoted "#" is a real delimiter, while an unquoted piece starting with "#" leaves the new
    // map's delimiter unset.
    if (!delimiter.empty() && (quoted || delimiter.front() != L'#'))
        RETURN_IF_FAILED(map->put_JoinDelimiter(BString(delimiter).get()));
    // Groups of table path, field name, start and end; a table is resolved
    // (and kept) even when its group is cut short.
    LONG resolved = 0;
    // With 11 pieces the groups start at 3 and 7 and both are whole. With 9, the second has no
    // start or end: its table is resolved, then the loop ends.
    for (std::size_t at = 3; at < pieces.size(); at += 4) {
        std::wstring path = pieces[at];
        ReadPiece(path);
        ComPtr<IDEGdbTable7> table;
        RETURN_IF_FAILED(ResolveTable(path, table));
        if (table)
            ++resolved;
        if (at + 3 >= pieces.size())
            break;
        std::wstring name = pieces[at + 1];
        ReadPiece(name);
        ComPtr<IField> field = ResolveField(name, table.get());
        // A table or field that cannot be found drops this group alone, and the map is still
        // accepted.
        if (!table || !field)
            continue;
        // The count is taken on both sides of the call because a refusal is not an error here;
        // growth shows that an entry was added, and its index is then count - 1.
        LONG before = 0;
        RETURN_IF_FAILED(map->get_FieldCount(&before));
        // A field the map refuses is left out.
        map->AddInputField(table.get(), field.get(), PositionPiece(pieces[at + 2]), PositionPiece(pieces[at + 3]));
        LONG count = 0;
        RETURN_IF_FAILED(map->get_FieldCount(&count));
        // The number counts the groups whose table was resolved, from 1, and not distinct tables.
        // Groups on tables A, B and A get 1, 2 and 3, and a group whose field was missing still
        // uses up its number.
        if (count > before)
            RETURN_IF_FAILED(map->SetTableNumber(count - 1, resolved));
        TakeInputProperties(output.get(), field.get());
    }
    return S_OK;
}

// Tries the exact path among the tables already found, then the name without its qualifier, then
// the utilities. A table that is not found is no error: the result is S_OK with a null table.
HRESULT GPFieldMapping::ResolveTable(const std::wstring& path, ComPtr<IDEGdbTable7>& table)
{
    table = nullptr;
    if (const auto hit = parse_->index.find(path); hit != parse_->index.end()) {
        table = hit->second;
        return S_OK;
    }
    // Paths starting with ".zor" go straight to the utilities, and with nothing resolved yet there
    // is no name to compare.
    if (!parse_->index.empty() && !path.starts_with(L".zor")) {
        const std::wstring_view base = BaseName(path);
        // The search for the point starts at the second character, so a leading one does not count
        // as a qualifier. A base name of "owner.Roads" gives "Roads", which matches a known table
        // named "roads".
        const std::size_t point = base.find(L'.', 1);
        if (point != std::wstring_view::npos) {
            const std::wstring_view unqualified = base.substr(point + 1);
            // In the order the text named them.
            for (const auto& known : parse_->tables) {
                auto element = QueryAs<IDataElement>(known.get());
                BString name;
                if (element && SUCCEEDED(element->get_Name(name.put())) && EqualsNoCase(name.view(), unqualified)) {
                    table = known;
                    return S_OK;
                }
            }
        }
    }
    ComPtr<IDEGdbTable7> found;
    // A failed lookup is not remembered, so a later group with the same path tries again.
    if (FAILED(TableFromUtilities(path, found)) || !found)
        return S_OK;
    // The mapping works on its own copy of what the utilities returned. That one copy goes to the
    // ordered list and to the index, since the list gives the final order and the index the quick
    // match.
    RETURN_IF_FAILED(CloneTable(found.get(), table));
    parse_->tables.push_back(table);
    parse_->index.emplace(path, table);
    return S_OK;
}

// Makes a value from the path as a table view first and takes the table behind it. If that gives
// none, it makes a value of the table type and builds a new table element from its catalog path.
// S_OK with a null table means the path names no table.
HRESULT GPFieldMapping::TableFromUtilities(const std::wstring& path, ComPtr<IDEGdbTable7>& table)
{
    RETURN_HR_IF_NULL(E_FAIL, utilities_);
    const BString text(path);
    ComPtr<IGPDataType> viewType;
    // A data type that cannot be made is passed on as null, and the lookup is tried all the same.
    if (FAILED(OxCreateInstance(CLSID_GPTableViewType, viewType)))
        viewType = nullptr;
    ComPtr<IGPValue> value;
    if (SUCCEEDED(utilities_->MakeDataElementFromValue(text.get(), viewType.get(), 0, value.put())) && value) {
        ComPtr<IUnknown> source;
        if (SUCCEEDED(utilities_->GetReportDataSource(value.get(), source.put())) && source) {
            table = QueryAs<IDEGdbTable7>(source.get());
            if (table)
                return S_OK;
        }
    }
    ComPtr<IGPDataType> tableType;
    if (FAILED(OxCreateInstance(kTableValueType, tableType)))
        tableType = nullptr;
    value = nullptr;
    RETURN_IF_FAILED(utilities_->MakeDataElementFromValue(text.get(), tableType.get(), 0, value.put()));
    BString valueText;
    ComPtr<IUnknown> face;
    // A value with no text, or one without the table interface, does not stand for a table, so
    // nothing is built from it.
    if (!value || FAILED(value->GetAsText(valueText.put())) || valueText.view().empty() ||
        FAILED(value->QueryInterface(kTableValueFace, face.put_void())) || !face)
        return S_OK;
    ComPtr<IDataElement> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_DETable, made));
    RETURN_HR_IF_NULL(E_FAIL, made);
    const std::wstring madePath = CatalogPathOf(value.get());
    RETURN_IF_FAILED(made->put_CatalogPath(BString(madePath).get()));
    // ResolveTable compares later unqualified names with this name, so the element needs it
    // besides its path.
    RETURN_IF_FAILED(made->put_Name(BString(BaseName(madePath)).get()));
    table = QueryAs<IDEGdbTable7>(made.get());
    return table ? S_OK : E_NOINTERFACE;
}

// ---------------------------------------------------------------------------
// IGPFieldMapping: the list of maps

HRESULT GPFieldMapping::RemoveAll()
{
    // Empties the list and the table array and resets two flags; the target table and the other
    // options stay. The array is emptied in place, so anyone holding the same array object sees it
    // emptied too.
    fieldMaps_.clear();
    if (tables_)
        tables_->RemoveAll();
    cleared_ = VARIANT_TRUE;
    edited_ = VARIANT_FALSE;
    return S_OK;
}

HRESULT GPFieldMapping::get_FieldMapCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(fieldMaps_.size());
    return S_OK;
}

// Gives out a clone, so changes to it do not reach the mapping until the caller hands it back
// through ReplaceFieldMap.
HRESULT GPFieldMapping::GetFieldMap(LONG index, IGPFieldMap** fieldMap)
{
    CLEAR_OUT_OR_RETURN(fieldMap);
    RETURN_HR_IF(E_FAIL, !Holds(index));
    auto clonable = QueryAs<IClone>(fieldMaps_[index].get());
    RETURN_HR_IF_NULL(E_FAIL, clonable);
    ComPtr<IClone> copy;
    RETURN_IF_FAILED(clonable->Clone(copy.put()));
    auto map = QueryAs<IGPFieldMap>(copy.get());
    RETURN_HR_IF_NULL(E_FAIL, map);
    *fieldMap = map.detach();
    return S_OK;
}

HRESULT GPFieldMapping::ReplaceFieldMap(LONG index, IGPFieldMap* fieldMap)
{
    RETURN_HR_IF_NULL(E_POINTER, fieldMap);
    RETURN_HR_IF(E_FAIL, !Holds(index));
    // Validated before the slot is touched, so a refused map leaves the old one in place.
    RETURN_IF_FAILED(ValidateFieldMap(fieldMap));
    // The caller's object itself is kept, not a clone, so later changes the caller makes to it
    // show in the mapping.
    fieldMaps_[index] = ComPtr<IGPFieldMap>(fieldMap);
    edited_ = VARIANT_TRUE;
    SetModified();
    return CorrectOutputFields();
}

HRESULT GPFieldMapping::AddFieldMap(IGPFieldMap* fieldMap)
{
    // Keeps the caller's own object, as ReplaceFieldMap does, but leaves edited_ as it is.
    RETURN_HR_IF_NULL(E_POINTER, fieldMap);
    RETURN_IF_FAILED(ValidateFieldMap(fieldMap));
    // Growing the list can throw, so it runs inside Boundary like the other steps that allocate.
    RETURN_IF_FAILED(Boundary([&] {
        fieldMaps_.emplace_back(fieldMap);
        return S_OK;
    }));
    SetModified();
    return CorrectOutputFields();
}

// The first map whose output field has the name wins, without regard to case. A null name and a
// name that is not there both give E_FAIL.
HRESULT GPFieldMapping::FindFieldMapIndex(BSTR name, LONG* index)
{
    RETURN_IF_NULL_OUT(index);
    if (!name)
        return E_FAIL;
    for (std::size_t i = 0; i < fieldMaps_.size(); ++i) {
        ComPtr<IField> output;
        if (SUCCEEDED(fieldMaps_[i]->get_OutputField(output.put())) && EqualsNoCase(NameOf(output.get()), BstrView(name))) {
            *index = static_cast<LONG>(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT GPFieldMapping::RemoveFieldMap(LONG index)
{
    RETURN_HR_IF(E_FAIL, !Holds(index));
    // Later maps move down by one, so indexes a caller kept beyond this one are no longer right.
    fieldMaps_.erase(fieldMaps_.begin() + index);
    // Gives memory back after large removals: with a capacity of 64 this happens once fewer than
    // 16 maps are left. Capacities up to 16 are left alone.
    if (fieldMaps_.capacity() > 16 && fieldMaps_.size() < fieldMaps_.capacity() / 4)
        fieldMaps_.shrink_to_fit();
    return S_OK;
}

HRESULT GPFieldMapping::get_OutputFields(IFields** fields)
{
    CLEAR_OUT_OR_RETURN(fields);
    return Boundary([&]() -> HRESULT {
        ComPtr<IFieldsEdit> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, list));
        RETURN_HR_IF_NULL(E_FAIL, list);
        // Maps without an output field are passed over, so a position in the result need not be
        // the map's index.
        for (const auto& map : fieldMaps_) {
            ComPtr<IField> output;
            if (SUCCEEDED(map->get_OutputField(output.put())) && output)
                RETURN_IF_FAILED(list->AddField(output.get()));
        }
        return QueryTo<IFields>(list, fields);
    });
}

// ---------------------------------------------------------------------------
// IGPFieldMappingImpl

HRESULT GPFieldMapping::Rebuild()
{
    ComPtr<IWorkspace> workspace;
    // Without a field checker the workspace stays null and is handed to UpdateTables that way.
    if (fieldChecker_)
        fieldChecker_->get_ValidateWorkspace(workspace.put());
    // The elements move to a second array because RemoveAll empties tables_ in place; passing
    // tables_ itself to UpdateTables would give it nothing to build from.
    ComPtr<IArray> copy;
    RETURN_IF_FAILED(NewArray(copy));
    RETURN_IF_FAILED(EnsureTables());
    LONG count = 0;
    RETURN_IF_FAILED(tables_->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(tables_->get_Element(i, element.put()));
        RETURN_IF_FAILED(copy->Add(element.get()));
    }
    RETURN_IF_FAILED(RemoveAll());
    return UpdateTables(copy.get(), workspace.get());
}

HRESULT GPFieldMapping::RemoveEmptyFieldMaps()
{
    // Runs from the end because a removal shifts the maps after it. With maps 1 and 2 both empty,
    // a forward loop would remove 1 and then step over the former 2. A map whose count cannot be
    // read is kept.
    for (LONG i = static_cast<LONG>(fieldMaps_.size()) - 1; i >= 0; --i) {
        LONG entries = 0;
        if (SUCCEEDED(fieldMaps_[i]->get_FieldCount(&entries)) && entries == 0)
            RemoveFieldMap(i);
    }
    return S_OK;
}

HRESULT GPFieldMapping::Reserved() { return E_NOTIMPL; }

HRESULT GPFieldMapping::GetTableCopies(IArray** tables)
{
    CLEAR_OUT_OR_RETURN(tables);
    ComPtr<IArray> copies;
    RETURN_IF_FAILED(NewArray(copies));
    LONG count = 0;
    if (tables_)
        RETURN_IF_FAILED(tables_->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        ComPtr<IDEGdbTable7> copy;
        RETURN_IF_FAILED(tables_->get_Element(i, element.put()));
        // An element that is no table, or that cannot be cloned, is left out without an error, so
        // the result may be shorter than the array.
        if (QueryAs<IDEGdbTable7>(element.get()) && SUCCEEDED(CloneTable(element.get(), copy)))
            RETURN_IF_FAILED(copies->Add(copy.get()));
    }
    *tables = copies.detach();
    return S_OK;
}

HRESULT GPFieldMapping::putref_Tables(IArray* tables)
{
    // The caller's array is held, not copied, and a later RemoveAll empties that same array. Null
    // is accepted and counts as no tables.
    tables_ = ComPtr<IArray>(tables);
    return S_OK;
}

// Makes a getter and a setter for each flag. The setter stores VARIANT_TRUE for a nonzero value
// and does not mark the mapping modified.
#define FIELD_MAPPING_FLAG(Name, member)                                                           \
    HRESULT GPFieldMapping::get_##Name(VARIANT_BOOL* out)                                          \
    {                                                                                              \
        RETURN_IF_NULL_OUT(out);                                                                   \
        *out = member;                                                                             \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT GPFieldMapping::put_##Name(VARIANT_BOOL in)                                            \
    {                                                                                              \
        member = AsFlag(in);                                                                       \
        return S_OK;                                                                               \
    }

FIELD_MAPPING_FLAG(FixedFieldMaps, fixedFieldMaps_)
FIELD_MAPPING_FLAG(SecondOption, secondOption_)
FIELD_MAPPING_FLAG(QualifyNames, qualifyNames_)
FIELD_MAPPING_FLAG(Cleared, cleared_)

#undef FIELD_MAPPING_FLAG

HRESULT GPFieldMapping::get_TargetTable(IDEGdbTable7** table) { return targetTable_.copy_to(table); }

HRESULT GPFieldMapping::putref_TargetTable(IDEGdbTable7* table)
{
    targetTable_ = ComPtr<IDEGdbTable7>(table);
    return S_OK;
}

// Has no setter beside it: the flag follows from ReplaceFieldMap, SetAsText, Load and Assign, and
// RemoveAll clears it.
HRESULT GPFieldMapping::get_Edited(VARIANT_BOOL* edited)
{
    RETURN_IF_NULL_OUT(edited);
    *edited = edited_;
    return S_OK;
}

// ---------------------------------------------------------------------------
// IDocumentVersionSupport, IGPValueExpression

HRESULT GPFieldMapping::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersionZero(version, supported);
}

HRESULT GPFieldMapping::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplacementNotImplemented(replacement);
}

// Reports true whatever was passed to put_Resolved, which ignores its argument; the variable
// members below likewise keep nothing.
HRESULT GPFieldMapping::get_Resolved(VARIANT_BOOL* resolved)
{
    RETURN_IF_NULL_OUT(resolved);
    *resolved = VARIANT_TRUE;
    return S_OK;
}

HRESULT GPFieldMapping::put_Resolved(VARIANT_BOOL) { return S_OK; }

// Succeeds with a null value, so a caller has to test the pointer and not just the result.
HRESULT GPFieldMapping::ResolveValue(IGPVariableManager*, IGPValue** resolved)
{
    if (resolved)
        *resolved = nullptr;
    return S_OK;
}

HRESULT GPFieldMapping::GetVariableNames(IStringArray** names)
{
    if (names)
        *names = nullptr;
    return S_OK;
}

HRESULT GPFieldMapping::get_Variables(IArray** variables)
{
    if (variables)
        *variables = nullptr;
    return S_OK;
}

HRESULT GPFieldMapping::putref_Variables(IArray*) { return S_OK; }

// The variable manager is not used; the text is the same as without one.
HRESULT GPFieldMapping::GetAsText(IGPVariableManager*, BSTR* text) { return GetAsText(text); }

// ---------------------------------------------------------------------------
// Stream form

HRESULT GPFieldMapping::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // A version of -1 means this document has no form for the mapping: nothing is written and the
    // call still succeeds.
    const SHORT version =
        OxStreamGetVynSaveVersion(OxStreamGetDocumentVersion(stream), kNewerLineVersions, kOlderLineVersions);
    if (version == -1)
        return S_OK;
    RETURN_IF_FAILED(WriteStreamVersion(stream, version));
    FollowMaps();
    RETURN_IF_FAILED(GPValue::Save(stream, clearDirty));
    // Load reads in exactly this order: version, base part, map count, maps, table count, tables,
    // then the target table and edited flag where the version has them. The stream has no markers
    // here to recover by, so a change in one method needs the same change in the other.
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(fieldMaps_.size())));
    for (const auto& map : fieldMaps_)
        RETURN_IF_FAILED(SaveObject(stream, map.get(), clearDirty));
    LONG count = 0;
    if (tables_)
        RETURN_IF_FAILED(tables_->get_Count(&count));
    RETURN_IF_FAILED(OxStreamWrite(stream, count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(tables_->get_Element(i, element.put()));
        RETURN_IF_FAILED(SaveObject(stream, QueryAs<IDEGdbTable7>(element.get()).get(), clearDirty));
    }
    if (version >= kTargetTableVersion)
        RETURN_IF_FAILED(SaveObject(stream, targetTable_.get(), clearDirty));
    // A form without the flag also resets it in this object, so after a save as version 2 the
    // mapping in memory matches what a load of that form gives.
    if (version >= kEditedFlagVersion)
        RETURN_IF_FAILED(OxStreamWrite(stream, edited_));
    else
        edited_ = VARIANT_FALSE;
    return SaveComplete(clearDirty);
}

// Clears the mapping, then reads the stream in the order Save wrote it. The parts gather in locals
// and reach the members together at the end, so a failure midway does not leave maps without their
// tables.
HRESULT GPFieldMapping::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    RETURN_IF_FAILED(RemoveAll());
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kNewestStreamVersion, version));
    RETURN_IF_FAILED(GPValue::Load(stream));
    // A load that fails part-way leaves the mapping empty.
    const HRESULT hr = Boundary([&]() -> HRESULT {
        LONG count = 0;
        RETURN_IF_FAILED(OxStreamRead(stream, count));
        // A negative count can come only from a damaged or foreign stream; the loop would pass
        // over it silently, so it is refused here.
        RETURN_HR_IF(E_FAIL, count < 0);
        // The paths of the maps' input tables, gathered while the maps are read, because the
        // stored tables that follow may need them for their own paths.
        std::set<std::wstring> entryPaths;
        std::vector<ComPtr<IGPFieldMap>> maps;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IGPFieldMap> map;
            RETURN_IF_FAILED(LoadObject(stream, kAcceptedFieldMaps, map));
            RETURN_HR_IF_NULL(E_FAIL, map);
            RETURN_IF_FAILED(ValidateFieldMap(map.get()));
            LONG entries = 0;
            RETURN_IF_FAILED(map->get_FieldCount(&entries));
            for (LONG e = 0; e < entries; ++e) {
                ComPtr<IDEGdbTable7> table;
                RETURN_IF_FAILED(map->GetInputTable(e, table.put()));
                if (std::wstring path = CatalogPathOf(table.get()); !path.empty())
                    entryPaths.insert(std::move(path));
            }
            maps.push_back(std::move(map));
        }
        RETURN_IF_FAILED(OxStreamRead(stream, count));
        RETURN_HR_IF(E_FAIL, count < 0);
        ComPtr<IArray> tables;
        RETURN_IF_FAILED(NewArray(tables));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IDEGdbTable7> table;
            RETURN_IF_FAILED(LoadObject(stream, kTableElementClasses, table));
            RETURN_HR_IF_NULL(E_FAIL, table);
            auto element = QueryAs<IDataElement>(table.get());
            RETURN_HR_IF_NULL(E_FAIL, element);
            // A table stored with a shortened path takes the entry path it
            // is short for: the same text after the first character, or
            // for a "." path, an entry path ending in it at a separator.
            const std::wstring path = CatalogPathOf(table.get());
            std::wstring repaired;
            if (!path.empty() && path.front() != L'.') {
                // A stored "D:\data\roads" takes the entry path "C:\data\roads", since they differ
                // in the first character alone. If several entries fit, the last in the set's
                // order is used.
                for (const auto& entry : entryPaths)
                    if (entry.size() >= 1 && SameCatalogPath(std::wstring_view(entry).substr(1), std::wstring_view(path).substr(1)))
                        repaired = entry;
            } else if (!path.empty()) {
                // For a stored ".\roads" the tail is "\roads", and the entry "C:\data\roads" ends
                // in it, so the table takes that path. Since the tail must begin with a separator,
                // "C:\data\myroads" does not match.
                const std::wstring_view tail = std::wstring_view(path).substr(1);
                for (const auto& entry : entryPaths) {
                    if (entry.front() == L'.')
                        break;
                    if (entry.size() > tail.size() &&
                        SameCatalogPath(std::wstring_view(entry).substr(entry.size() - tail.size()), tail) &&
                        (tail.empty() || tail.front() == L'\\' || tail.front() == L'/')) {
                        repaired = entry;
                        break;
                    }
                }
            }
            // An entry equal to the stored path is also a match, and then there is nothing to
            // write.
            if (!repaired.empty() && repaired != path)
                RETURN_IF_FAILED(element->put_CatalogPath(BString(repaired).get()));
            RETURN_IF_FAILED(tables->Add(table.get()));
        }
        // A version 1 form has no target, so a target the mapping held before is replaced by null,
        // and the edited flag stays false below version 3.
        ComPtr<IDEGdbTable7> target;
        if (version >= kTargetTableVersion)
            RETURN_IF_FAILED(LoadObject(stream, kTableElementClasses, target));
        VARIANT_BOOL edited = VARIANT_FALSE;
        if (version >= kEditedFlagVersion)
            RETURN_IF_FAILED(OxStreamRead(stream, edited));
        fieldMaps_ = std::move(maps);
        tables_ = std::move(tables);
        targetTable_ = std::move(target);
        edited_ = AsFlag(edited);
        return S_OK;
    });
    if (FAILED(hr)) {
        RemoveAll();
        return hr;
    }
    FollowMaps();
    return LoadComplete();
}

// ---------------------------------------------------------------------------
// XML form

HRESULT GPFieldMapping::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    FollowMaps();
    RETURN_IF_FAILED(GPValue::Serialize(data));
    // An empty mapping writes no Value element, which Deserialize takes as a reason to clear the
    // mapping.
    if (fieldMaps_.empty())
        return S_OK;
    BString text;
    // The XML carries the same text as GetAsText, so its limits hold here too: a map without a
    // named output field is left out, and table numbers are not kept.
    RETURN_IF_FAILED(GetAsText(text.put()));
    return XmlWriteBString(data, kValueElement, std::move(text));
}

HRESULT GPFieldMapping::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    if (EmptyFlag())
        return RemoveAll();
    BString text;
    const HRESULT found = XmlReadBString(data, kValueElement, text);
    RETURN_IF_FAILED(found);
    // A success code other than S_OK means the element was not there, which is an empty mapping
    // and no error.
    if (found != S_OK)
        return RemoveAll();
    // SetAsText insists on a place for its message. The message is dropped here, and the caller
    // learns of a bad text through the result.
    ComPtr<IGPMessage> message;
    return SetAsText(text.get(), message.put());
}

// ---------------------------------------------------------------------------
// IClone

HRESULT GPFieldMapping::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPFieldMapping>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    // Assigning a mapping to itself has to stop here, because RemoveAll below would empty the
    // source before it is read.
    if (IsSameObject(other.get(), static_cast<IGPFieldMapping*>(this)))
        return S_OK;
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(RemoveAll());
        LONG count = 0;
        RETURN_IF_FAILED(other->get_FieldMapCount(&count));
        for (LONG i = 0; i < count; ++i) {
            // GetFieldMap of this class already returns a clone, so the two mappings do not share
            // maps and no further copy is made.
            ComPtr<IGPFieldMap> map;
            RETURN_IF_FAILED(other->GetFieldMap(i, map.put()));
            fieldMaps_.push_back(std::move(map));
        }
        // A source without this interface supplies its maps alone; the target table then stays as
        // it was and edited_ keeps the false that RemoveAll gave it.
        if (auto impl = QueryAs<IGPFieldMappingImpl>(source)) {
            ComPtr<IDEGdbTable7> target;
            ComPtr<IArray> tables;
            RETURN_IF_FAILED(impl->get_TargetTable(target.put()));
            RETURN_IF_FAILED(impl->GetTableCopies(tables.put()));
            RETURN_IF_FAILED(impl->get_Edited(&edited_));
            targetTable_ = std::move(target);
            tables_ = std::move(tables);
        }
        RETURN_IF_FAILED(SyncTablesFromFieldMaps());
        return GPValue::Assign(source);
    });
}

// Compares the maps one by one in order, then the target tables, then the base part. The same maps
// in another order are unequal, while the table list and the edited flag are not compared.
HRESULT GPFieldMapping::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto theirs = QueryAs<IGPFieldMapping>(other);
    RETURN_HR_IF_NULL(E_INVALIDARG, theirs);
    LONG count = 0;
    RETURN_IF_FAILED(theirs->get_FieldMapCount(&count));
    if (static_cast<std::size_t>(count) != fieldMaps_.size())
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IGPFieldMap> map;
        RETURN_IF_FAILED(theirs->GetFieldMap(i, map.put()));
        VARIANT_BOOL same = VARIANT_FALSE;
        RETURN_IF_FAILED(QueryAs<IClone>(fieldMaps_[i].get())->IsEqual(QueryAs<IClone>(map.get()).get(), &same));
        if (!same)
            return S_OK;
    }
    ComPtr<IDEGdbTable7> target;
    if (auto impl = QueryAs<IGPFieldMappingImpl>(other))
        RETURN_IF_FAILED(impl->get_TargetTable(target.put()));
    // Both must have a target or both must lack one; the targets themselves are compared only when
    // both exist.
    if (!target != !targetTable_)
        return S_OK;
    if (target) {
        VARIANT_BOOL same = VARIANT_FALSE;
        auto mine = QueryAs<IClone>(targetTable_.get());
        // A target that cannot be compared makes the mappings unequal instead of failing the call.
        if (!mine || FAILED(mine->IsEqual(QueryAs<IClone>(target.get()).get(), &same)) || !same)
            return S_OK;
    }
    return GPValue::IsEqual(other, equal);
}

} // namespace kavo
