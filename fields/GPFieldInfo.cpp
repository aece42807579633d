/*
 * Keeps an ordered list of field entries, each pairing a table field with a new name, a visibility
 * and a split rule, and converts it to and from text, a stream and XML. InitFromTable builds the
 * list from a table, with new names checked against a target's workspace, and UpdateFromTable
 * merges a table into it. New entries go in through AddEntry, which marks the value as changed;
 * Assign between two objects of this class shares the whole list instead. Entries are therefore
 * changed through Edit or Rename, not through At. A position counts entries here, while an entry's
 * index is the field's place in its table.
 */
#include "fields/GPFieldInfo.h"

#include "com/casefold.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDENamedChild.h"
#include "elemfound/IDETable.h"
#include "elemfound/IDEWorkspace.h"
#include "elemfound/XmlConstants.h"
#include "fields/FieldInfoText.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/String.h"
#include "oxbase/XmlArrayItemType.h"
#include "storefound/IField.h"
#include "storefound/IFieldChecker.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/GeoprocessingStrings.h"
#include "values/ValueFrame.h"
#include "values/XmlMembers.h"
#include "veltraxis/IGPParseString.h"
#include "veltraxis/IGPUtilities.h"

#include <array>
#include <utility>
#include <vector>

namespace kavo {
namespace {

// Version 1 holds index, both names, split rule and visibility of each entry; version 2 adds
// alias, extra value, extra text and range. Save and Load both branch on it, so a new member needs
// a new version in both.
constexpr SHORT kNewestStreamVersion = 2;
// By the older line's document versions; the newer line takes the last.
constexpr std::array<SaveVersionEntry, 6> kSaveVersions{1, 1, 1, 1, 1, 2};

// Serialize writes the array under this element name and Deserialize looks it up by the same name,
// so changing it would make XML already saved read as a value without entries.
constexpr wchar_t kPropertiesElement[] = L"FieldProperties";
constexpr wchar_t kPropertyXmlType[] = L"GPFieldInfoProperty";
// The type Deserialize passes when it reads the whole array; the name above it is the type given
// to the array's single items.
constexpr wchar_t kPropertiesXmlType[] = L"ArrayOfGPFieldInfoProperty";

// The two workspace kinds a target may name without a workspace of its own.
constexpr LONG kFileSystemWorkspaceKind = 0;
constexpr LONG kLocalDatabaseWorkspaceKind = 1;

// A null name matches nothing, not even another null, while two empty names do match if both are
// real strings. FindFieldByNewName and IsEqual rely on this.
bool SameNameNoCase(BSTR a, BSTR b) noexcept { return a && b && EqualsNoCase(BstrView(a), BstrView(b)); }

// The members not passed in, such as alias, extra values and range, keep the defaults of
// FieldEntry. Both names are copied so that a null stays null and does not turn into an empty
// string. It allocates, so callers run it inside Boundary.
std::unique_ptr<FieldEntry> NewEntry(LONG index, BSTR fieldName, BSTR newName, VARIANT_BOOL visible, LONG splitRule)
{
    auto entry = std::make_unique<FieldEntry>();
    entry->index = index;
    entry->fieldName = CopyKeepingNull(fieldName);
    entry->newName = CopyKeepingNull(newName);
    entry->visible = visible;
    entry->splitRule = splitRule;
    return entry;
}

// The name of the field at position i of a field list.
HRESULT FieldNameAt(IFields* fields, LONG i, BString& name, bool& present)
{
    // A missing field is not an error here: the result is S_OK with present false, and the caller
    // decides. InitFromTable skips such a field in the table's own list but fails when the
    // validated list lacks one.
    ComPtr<IField> field;
    RETURN_IF_FAILED(fields->get_Field(i, field.put()));
    present = field != nullptr;
    if (!present)
        return S_OK;
    return field->get_Name(name.put());
}

// The fields of a table element, and their count. E_FAIL when it has none.
HRESULT FieldsOf(IDETable* table, ComPtr<IFields>& fields, LONG& count)
{
    RETURN_IF_FAILED(table->get_Fields(fields.put()));
    RETURN_HR_IF_NULL(E_FAIL, fields);
    return fields->get_FieldCount(&count);
}

// Whether a child of the table's element carries the field's name (either
// of its names): such a field gets no entry of its own.
bool ChildCarriesName(IArray* children, std::wstring_view name)
{
    // A missing list or a failing count means that no child carries the name, so the field does
    // get an entry. A child that can't be fetched or has no names is passed over, and the search
    // goes on.
    LONG count = 0;
    if (!children || FAILED(children->get_Count(&count)))
        return false;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        if (FAILED(children->get_Element(i, element.put())))
            continue;
        auto child = QueryAs<IDENamedChild>(element.get());
        if (!child)
            continue;
        BString first;
        BString second;
        if ((SUCCEEDED(child->get_Name(first.put())) && EqualsNoCase(first.view(), name)) ||
            (SUCCEEDED(child->get_AliasName(second.put())) && EqualsNoCase(second.view(), name)))
            return true;
    }
    return false;
}

// Whether a target stands for nothing: none, no value, or an empty value.
bool IsEmptyTarget(IUnknown* target) noexcept
{
    // The flag starts as true and a failing IsEmpty also counts as empty, so a target has to say
    // clearly that it holds something before InitFromTable looks for its workspace.
    auto value = QueryAs<IGPValue>(target);
    VARIANT_BOOL empty = VARIANT_TRUE;
    return !value || FAILED(value->IsEmpty(&empty)) || empty != VARIANT_FALSE;
}

// The workspace of the target's catalog path, through the utilities object.
ComPtr<IWorkspace> WorkspaceOfPath(IUnknown* target) noexcept
{
    // Goes from the element to its catalog path, from the path to a name object, and opens that
    // name. A failure at any step gives null, which makes InitFromTable fall back to
    // WorkspaceOfKind.
    auto element = QueryAs<IDataElement>(target);
    ComPtr<IGPUtilities4> utilities;
    if (!element || FAILED(OxCreateInstance(CLSID_GPUtilities, utilities)) || !utilities)
        return nullptr;
    BString path;
    ComPtr<IName> name;
    ComPtr<IUnknown> opened;
    if (FAILED(element->get_CatalogPath(path.put())) ||
        FAILED(utilities->GetDataElementFromPath(path.get(), name.put())) || !name ||
        FAILED(name->Open(opened.put())))
        return nullptr;
    // What the path opens need not be a workspace; if it is something else the query gives null
    // and the fallback is tried as well.
    return QueryAs<IWorkspace>(opened.get());
}

// A workspace of the target's kind, for a target without a workspace.
ComPtr<IWorkspace> WorkspaceOfKind(IUnknown* target) noexcept
{
    // Handles just the two kinds named by the constants. For another kind, or when creation fails,
    // the result is null and InitFromTable leaves the field names unvalidated.
    auto kind = QueryAs<IDEWorkspace>(target);
    LONG type = -1;
    if (!kind || FAILED(kind->get_WorkspaceType(&type)))
        return nullptr;
    ComPtr<IWorkspace> workspace;
    if (type == kFileSystemWorkspaceKind) {
        OxCreateInstance(CLSID_FileSystemWorkspace, workspace);
    } else if (type == kLocalDatabaseWorkspaceKind) {
        ComPtr<IWorkspaceProvider> provider;
        if (SUCCEEDED(OxCreateInstance(CLSID_LocalDatabaseProvider, provider)) && provider)
            provider->get_Workspace(workspace.put());
    }
    return workspace;
}

} // namespace

// ---------------------------------------------------------------------------
// IGPValue

HRESULT GPFieldInfo::IsEmpty(VARIANT_BOOL* empty)
{
    // The answer comes from the number of entries, not from the flag of the base class that
    // Serialize and Deserialize test with EmptyFlag.
    RETURN_IF_NULL_OUT(empty);
    *empty = entries_.Count() == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GPFieldInfo::Empty()
{
    // RemoveAll clears the entries and the held table and target; the base class then resets its
    // own state. Calling RemoveAll alone leaves that base state untouched.
    RETURN_IF_FAILED(RemoveAll());
    return GPValue::Empty();
}

// One entry gives four words: field name, new name, visibility and split rule. With split rule 0
// and visible set, the entry ends in "VISIBLE NONE". A split rule other than 0 prints as RATIO, so
// a 2 written here comes back from ReadEntry as 1. Index, alias, extra values and range are not
// part of the text.
HRESULT GPFieldInfo::PrintEntries(const wchar_t* separator, BSTR* text)
{
    CLEAR_OUT_OR_RETURN(text);
    return Boundary([&] {
        std::wstring out;
        for (LONG i = 0; i < entries_.Count(); ++i) {
            const FieldEntry& entry = entries_.At(i);
            // The separator goes between entries only, so the text neither starts nor ends with
            // one.
            if (i > 0)
                out += separator;
            AppendFieldInfoWord(out, entry.fieldName.view());
            out += L' ';
            AppendFieldInfoWord(out, entry.newName.view());
            out += entry.visible ? L" VISIBLE" : L" HIDDEN";
            out += entry.splitRule == 0 ? L" NONE" : L" RATIO";
        }
        return CopyToBstr(out, text);
    });
}

HRESULT GPFieldInfo::GetAsText(BSTR* text) { return PrintEntries(L";", text); }

HRESULT GPFieldInfo::get_ToolTip(BSTR* toolTip) { return PrintEntries(L"\n", toolTip); }

// The word parser is shared by all entries of one text and gets a new string for each. There is no
// Boundary here because SetAsText calls this inside its own.
HRESULT GPFieldInfo::ReadEntry(IGPParseString* words, std::wstring_view entry, IGPMessage* message)
{
    // Field name, new name, visibility word and split word; a missing word
    // is empty.
    std::array<BString, 4> word;
    const BString entryText(entry);
    const BString blank(L" ");
    HRESULT hr = words->SetString(entryText.get(), blank.get());
    // The message is filled in only when the entry can't be split or its first word can't be read;
    // a failure on a later word goes back as a bare code.
    if (SUCCEEDED(hr))
        hr = words->NextToken(word[0].put());
    if (FAILED(hr)) {
        SetMessageError(message, kUnreadableFieldInfoEntryMessage);
        return hr;
    }
    for (std::size_t i = 1; i < word.size(); ++i)
        RETURN_IF_FAILED(words->NextToken(word[i].put()));
    // Only the word "hidden" hides a field and only "ratio" sets split rule 1, in upper or lower
    // case. Other or missing words give visible and 0, so an entry with just two names is visible
    // without a split rule.
    const VARIANT_BOOL visible = EqualsNoCase(word[2].view(), L"hidden") ? VARIANT_FALSE : VARIANT_TRUE;
    const LONG splitRule = EqualsNoCase(word[3].view(), L"ratio") ? 1 : 0;
    // The text carries no table position, so the index is -1 until UpdateFromTable finds the field
    // by its name and sets it.
    RETURN_IF_FAILED(AddEntry(NewEntry(-1, word[0].get(), word[1].get(), visible, splitRule)));
    SetModified();
    return S_OK;
}

HRESULT GPFieldInfo::SetAsText(BSTR text, IGPMessage** message)
{
    // The message object has to exist before the entries are read, since ReadEntry writes its
    // error into it.
    RETURN_IF_FAILED(NewTextMessage(message));
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPParseString> words;
        // The parser is created before the old entries are cleared, so a failure to create it
        // leaves the value as it was.
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPParseString, words));
        RETURN_HR_IF_NULL(E_FAIL, words);
        // Quotes go first because they stand outside the parentheses: "(#)" in quotes becomes (#),
        // then #, which the test below takes as no entries.
        std::wstring stripped = GeoprocessingUtil::StripOuterChars(BstrView(text), L'"', L'"');
        stripped = GeoprocessingUtil::StripOuterChars(stripped, L'(', L')');
        // "#" alone stands for a field info without entries.
        String whole(stripped);
        whole.TrimLeft();
        whole.TrimRight();
        if (whole == L"#")
            stripped.clear();
        FieldInfoEntries entries(stripped);
        std::wstring_view entry = entries.Next();
        RETURN_IF_FAILED(Empty());
        // Reading stops at the first empty entry. When an entry fails, the ones added before it
        // stay in the value and the old ones are already gone.
        for (; !entry.empty(); entry = entries.Next())
            RETURN_IF_FAILED(ReadEntry(words.get(), entry, *message));
        // ReadEntry has marked the value for each entry; this call matters for a text without
        // entries, which would otherwise leave the value unmarked after Empty.
        SetModified();
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// IGPFieldInfo

HRESULT GPFieldInfo::InitFromTable(IDETable* table, IUnknown* target)
{
    // Rebuilds the list from the table: field names come from the table itself and new names from
    // a copy of its field list validated for the target's workspace. Each entry starts visible
    // with split rule 0, so earlier edits are lost unless the early return below applies.
    RETURN_HR_IF_NULL(E_POINTER, table);
    const bool emptyTarget = IsEmptyTarget(target);

    // Nothing to do when both the table and the target are the ones held.
    VARIANT_BOOL sameTable = VARIANT_FALSE;
    if (sourceTable_) {
        // Tables are compared by content through IClone, not by address. If either can't be
        // compared, they count as different and the list is rebuilt.
        auto clonable = QueryAs<IClone>(table);
        auto held = QueryAs<IClone>(sourceTable_.get());
        if (!clonable || !held || FAILED(clonable->IsEqual(held.get(), &sameTable)))
            sameTable = VARIANT_FALSE;
    }
    bool sameTarget = emptyTarget;
    if (!emptyTarget && targetWorkspace_) {
        auto held = QueryAs<IClone>(targetWorkspace_.get());
        auto given = QueryAs<IClone>(target);
        VARIANT_BOOL equal = VARIANT_FALSE;
        sameTarget = held && given && SUCCEEDED(held->IsEqual(given.get(), &equal)) && equal != VARIANT_FALSE;
    }
    if (sameTable != VARIANT_FALSE && sameTarget)
        return S_OK;

    ComPtr<IFields> fields;
    LONG count = 0;
    RETURN_IF_FAILED(FieldsOf(table, fields, count));
    // The working list supplies the new names. It starts as the table's own list and is replaced
    // only if every validation step succeeds; a failure there is not reported, and the fields then
    // simply keep their names.
    ComPtr<IFields> working = fields;
    if (!emptyTarget) {
        ComPtr<IWorkspace> workspace = WorkspaceOfPath(target);
        if (!workspace)
            workspace = WorkspaceOfKind(target);
        ComPtr<IFieldChecker> checker;
        ComPtr<IEnumFieldError> errors;
        ComPtr<IFields> validated;
        if (workspace && SUCCEEDED(OxCreateInstance(CLSID_FieldChecker, checker)) && checker &&
            SUCCEEDED(checker->putref_ValidateWorkspace(workspace.get())) &&
            SUCCEEDED(checker->Validate(fields.get(), errors.put(), validated.put())) && validated)
            working = validated;
    }

    // Nothing held has changed up to here, so a failure to read the table's fields leaves the old
    // list intact. RemoveAll also clears the two held objects, so they must be set after it.
    RETURN_IF_FAILED(RemoveAll());
    sourceTable_ = ComPtr<IUnknown>(table);
    targetWorkspace_ = QueryAs<IWorkspace>(target);

    // Without a child list no field is skipped in the loop below.
    ComPtr<IArray> children;
    if (auto element = QueryAs<IDataElement>(table); !element || FAILED(element->get_Children(children.put())))
        children = nullptr;

    return Boundary([&]() -> HRESULT {
        // The two field lists are read side by side by the same position, so field 2 of the
        // validated list gives the new name of field 2 of the table.
        for (LONG i = 0; i < count; ++i) {
            BString name;
            bool present = false;
            RETURN_IF_FAILED(FieldNameAt(fields.get(), i, name, present));
            // A skipped field leaves a gap between position and index: with fields 0, 1 and 2 and
            // field 1 skipped, the entries at positions 0 and 1 have indexes 0 and 2.
            if (!present || ChildCarriesName(children.get(), name.view()))
                continue;
            BString newName;
            // A qualified name ("table.field") keeps its own name.
            if (name.view().find(L'.') != std::wstring_view::npos) {
                newName = name;
            } else {
                bool named = false;
                RETURN_IF_FAILED(FieldNameAt(working.get(), i, newName, named));
                // The validated list must have a field at this position. If it has none the whole
                // call fails, with the entries added so far still in place.
                RETURN_HR_IF(E_FAIL, !named);
            }
            RETURN_IF_FAILED(AddField(i, name.get(), newName.get(), VARIANT_TRUE, 0));
        }
        return S_OK;
    });
}

HRESULT GPFieldInfo::UpdateFromTable(IDETable* table)
{
    // Merges rather than rebuilds: an entry found by name keeps its new name, visibility and split
    // rule and only gets a new index. Other fields are appended under their own name, and entries
    // whose field is not in the table stay. With one entry B of index -1 and a table of A and B, A
    // is appended with index 0 and B gets index 1.
    RETURN_HR_IF_NULL(E_POINTER, table);
    ComPtr<IFields> fields;
    LONG count = 0;
    RETURN_IF_FAILED(FieldsOf(table, fields, count));
    for (LONG i = 0; i < count; ++i) {
        BString name;
        bool present = false;
        RETURN_IF_FAILED(FieldNameAt(fields.get(), i, name, present));
        if (!present)
            continue;
        LONG position = -1;
        // A name that isn't found gives S_FALSE, which is not a failure, so the check lets it
        // through and the position of -1 chooses the branch below.
        RETURN_IF_FAILED(FindField(name.get(), &position));
        if (position >= 0) {
            FieldEntry* entry = entries_.Edit(position);
            RETURN_HR_IF_NULL(E_OUTOFMEMORY, entry);
            entry->index = i;
        } else {
            RETURN_IF_FAILED(AddField(i, name.get(), name.get(), VARIANT_TRUE, 0));
        }
    }
    return S_OK;
}

// The held table and target go together with the entries. Otherwise InitFromTable could find the
// same table again, return early and leave the list empty.
HRESULT GPFieldInfo::RemoveAll()
{
    entries_.Clear();
    sourceTable_ = nullptr;
    targetWorkspace_ = nullptr;
    return S_OK;
}

// Takes ownership of the entry. Text, stream, XML, AddField and the copying branch of Assign all
// end here, so the mark can't be forgotten on those paths; a failed append returns before the
// value is marked.
HRESULT GPFieldInfo::AddEntry(std::unique_ptr<FieldEntry> entry) noexcept
{
    RETURN_IF_FAILED(entries_.Append(std::move(entry)));
    // A value with entries is no longer empty, whichever way they came.
    SetModified();
    return S_OK;
}

HRESULT GPFieldInfo::AddField(LONG index, BSTR fieldName, BSTR newName, VARIANT_BOOL visible, LONG splitRule)
{
    // Building the entry copies two strings and can throw, so it happens inside Boundary together
    // with the append.
    return Boundary([&] { return AddEntry(NewEntry(index, fieldName, newName, visible, splitRule)); });
}

HRESULT GPFieldInfo::get_Count(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = entries_.Count();
    return S_OK;
}

// The getters and setters of one member of an entry: a null out gives
// E_POINTER, a position outside the entries E_FAIL.
#define FIELD_INFO_POSITION(position) RETURN_HR_IF(E_FAIL, !entries_.Holds(position))

// A bad position leaves the out value untouched here, unlike in the text getter below.
#define FIELD_INFO_GET(Method, Type, member)                                                       \
    HRESULT GPFieldInfo::Method(LONG position, Type* out)                                          \
    {                                                                                              \
        RETURN_IF_NULL_OUT(out);                                                                   \
        FIELD_INFO_POSITION(position);                                                             \
        *out = entries_.At(position).member;                                                       \
        return S_OK;                                                                               \
    }
// The position is checked before Edit is asked for an entry to write to. The value is marked as
// changed even when the new value equals the old one.
#define FIELD_INFO_PUT(Method, Type, member)                                                       \
    HRESULT GPFieldInfo::Method(LONG position, Type in)                                            \
    {                                                                                              \
        FIELD_INFO_POSITION(position);                                                             \
        FieldEntry* entry = entries_.Edit(position);                                               \
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, entry);                                                   \
        entry->member = in;                                                                        \
        SetModified();                                                                             \
        return S_OK;                                                                               \
    }
// The out string is cleared before the position is checked, so a caller can free it after a
// failure. A null text gives S_OK and null, which keeps it apart from an empty string.
#define FIELD_INFO_GET_TEXT(Method, member)                                                        \
    HRESULT GPFieldInfo::Method(LONG position, BSTR* out)                                          \
    {                                                                                              \
        RETURN_IF_NULL_OUT(out);                                                                   \
        *out = nullptr;                                                                            \
        FIELD_INFO_POSITION(position);                                                             \
        const BString& text = entries_.At(position).member;                                        \
        if (!text.get())                                                                           \
            return S_OK;                                                                           \
        return text.copy_to(out);                                                                  \
    }
// The copy is made before Edit, so if copying throws, the entry and the list are still unchanged.
#define FIELD_INFO_PUT_TEXT(Method, member)                                                        \
    HRESULT GPFieldInfo::Method(LONG position, BSTR in)                                            \
    {                                                                                              \
        FIELD_INFO_POSITION(position);                                                             \
        return Boundary([&]() -> HRESULT {                                                         \
            BString copy = CopyKeepingNull(in);                                                    \
            FieldEntry* entry = entries_.Edit(position);                                           \
            RETURN_HR_IF_NULL(E_OUTOFMEMORY, entry);                                               \
            entry->member = std::move(copy);                                                       \
            SetModified();                                                                         \
            return S_OK;                                                                           \
        });                                                                                        \
    }

// The field name gets only its getter from the macros; its setter is put_FieldName below, which
// uses Rename instead of Edit.
FIELD_INFO_GET_TEXT(get_FieldName, fieldName)
FIELD_INFO_GET(get_FieldIndex, LONG, index)
FIELD_INFO_GET(get_HasError, VARIANT_BOOL, hasError)
FIELD_INFO_GET_TEXT(get_NewFieldName, newName)
FIELD_INFO_GET(get_SplitRule, LONG, splitRule)
FIELD_INFO_GET(get_Visible, VARIANT_BOOL, visible)
FIELD_INFO_PUT(put_FieldIndex, LONG, index)
FIELD_INFO_PUT(put_HasError, VARIANT_BOOL, hasError)
FIELD_INFO_PUT_TEXT(put_NewFieldName, newName)
FIELD_INFO_PUT(put_SplitRule, LONG, splitRule)
FIELD_INFO_PUT(put_Visible, VARIANT_BOOL, visible)
FIELD_INFO_GET(get_ExtraValue, LONG, extraValue)
FIELD_INFO_PUT(put_ExtraValue, LONG, extraValue)
FIELD_INFO_GET_TEXT(get_ExtraText, extraText)
FIELD_INFO_PUT_TEXT(put_ExtraText, extraText)
FIELD_INFO_GET_TEXT(get_FieldAlias, alias)
FIELD_INFO_PUT_TEXT(put_FieldAlias, alias)
FIELD_INFO_GET(get_ExtraFlag, VARIANT_BOOL, extraFlag)
FIELD_INFO_PUT(put_ExtraFlag, VARIANT_BOOL, extraFlag)

HRESULT GPFieldInfo::put_FieldName(LONG position, BSTR name)
{
    // The name is changed by the list itself, which FindField also asks to look names up. When
    // Rename fails, the value is not marked as changed.
    FIELD_INFO_POSITION(position);
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(entries_.Rename(position, CopyKeepingNull(name)));
        SetModified();
        return S_OK;
    });
}

HRESULT GPFieldInfo::GetRange(LONG position, LONG* first, LONG* second)
{
    // Both outs are required, and neither is written when one is null or the position is bad.
    RETURN_HR_IF(E_POINTER, !first || !second);
    FIELD_INFO_POSITION(position);
    *first = entries_.At(position).rangeFirst;
    *second = entries_.At(position).rangeSecond;
    return S_OK;
}

HRESULT GPFieldInfo::SetRange(LONG position, LONG first, LONG second)
{
    // The two values are stored as given; first may be greater than second.
    FIELD_INFO_POSITION(position);
    FieldEntry* entry = entries_.Edit(position);
    RETURN_HR_IF_NULL(E_OUTOFMEMORY, entry);
    entry->rangeFirst = first;
    entry->rangeSecond = second;
    SetModified();
    return S_OK;
}

#undef FIELD_INFO_GET
#undef FIELD_INFO_PUT
#undef FIELD_INFO_GET_TEXT
#undef FIELD_INFO_PUT_TEXT

HRESULT GPFieldInfo::RemoveField(LONG position)
{
    // The position counts entries, not table fields. The index members of the remaining entries
    // are not renumbered, so they still refer to the table's own order.
    FIELD_INFO_POSITION(position);
    RETURN_IF_FAILED(entries_.RemoveAt(position));
    SetModified();
    return S_OK;
}

#undef FIELD_INFO_POSITION

HRESULT GPFieldInfo::FindField(BSTR name, LONG* position)
{
    // The result is given twice: S_OK with the position, or S_FALSE with -1. Callers that only
    // test for failure must look at the position.
    RETURN_IF_NULL_OUT(position);
    *position = -1;
    return Boundary([&] {
        *position = entries_.Find(BstrView(name));
        return *position >= 0 ? S_OK : S_FALSE;
    });
}

HRESULT GPFieldInfo::FindFieldByNewName(BSTR newName, LONG* position)
{
    // Unlike FindField, this walks the entries in order, ignoring case. Two entries may share a
    // new name, and then the first one is found.
    RETURN_IF_NULL_OUT(position);
    *position = -1;
    if (!newName)
        return S_FALSE;
    for (LONG i = 0; i < entries_.Count(); ++i) {
        if (SameNameNoCase(entries_.At(i).newName.get(), newName)) {
            *position = i;
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT GPFieldInfo::FindFieldByIndex(LONG index, LONG* position)
{
    // Takes the table position kept in an entry and gives the entry's own position. With indexes 0
    // and 2 held, searching 2 gives position 1 and searching 1 gives S_FALSE. Entries read from
    // text all have -1, so searching -1 finds the first of those.
    RETURN_IF_NULL_OUT(position);
    *position = -1;
    for (LONG i = 0; i < entries_.Count(); ++i) {
        if (entries_.At(i).index == index) {
            *position = i;
            return S_OK;
        }
    }
    return S_FALSE;
}

// ---------------------------------------------------------------------------
// IDocumentVersionSupport

HRESULT GPFieldInfo::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersionZero(version, supported);
}

HRESULT GPFieldInfo::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplacementNotImplemented(replacement);
}

// ---------------------------------------------------------------------------
// Stream form

HRESULT GPFieldInfo::Save(IStream* stream, BOOL clearDirty)
{
    // The stream holds the version, the base part, the number of entries and then the entries.
    // Load reads the same order, so both must change together.
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSaveVersions);
    // A save version of -1 ends the call as a success with nothing written, not even the version.
    if (version == -1)
        return S_OK;
    RETURN_FAIL_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_FAIL_IF_FAILED(GPValue::Save(stream, clearDirty));
    RETURN_FAIL_IF_FAILED(OxStreamWrite(stream, entries_.Count()));
    for (LONG i = 0; i < entries_.Count(); ++i) {
        const FieldEntry& entry = entries_.At(i);
        // These five members are written in both versions, split rule before visibility. HasError
        // and ExtraFlag have no place in the stream.
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWrite(stream, entry.index)) ||
                                 FAILED(OxStreamWriteText(stream, entry.fieldName.view())) ||
                                 FAILED(OxStreamWriteText(stream, entry.newName.view())) ||
                                 FAILED(OxStreamWrite(stream, entry.splitRule)) ||
                                 FAILED(OxStreamWrite(stream, entry.visible)));
        // Version 1 readers expect the next entry right here, so the newer members must be left
        // out.
        if (version < 2)
            continue;
        RETURN_HR_IF(E_FAIL, FAILED(OxStreamWriteText(stream, entry.alias.view())) ||
                                 FAILED(OxStreamWrite(stream, entry.extraValue)) ||
                                 FAILED(OxStreamWriteText(stream, entry.extraText.view())) ||
                                 FAILED(OxStreamWrite(stream, entry.rangeFirst)) ||
                                 FAILED(OxStreamWrite(stream, entry.rangeSecond)));
    }
    return SaveComplete(clearDirty);
}

HRESULT GPFieldInfo::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    // The old entries go before anything is read, so a failed load never leaves them behind,
    // though entries read before the failure may remain.
    RETURN_IF_FAILED(RemoveAll());
    SHORT version = 0;
    RETURN_FAIL_IF_FAILED(ReadStreamVersion(stream, kNewestStreamVersion, version));
    RETURN_FAIL_IF_FAILED(GPValue::Load(stream));
    LONG count = 0;
    // A negative count is an error; without this test the loop would not run and a damaged stream
    // would load as a list without entries.
    RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, count)) || count < 0);
    return Boundary([&]() -> HRESULT {
        for (LONG i = 0; i < count; ++i) {
            auto entry = std::make_unique<FieldEntry>();
            RETURN_HR_IF(E_FAIL, FAILED(OxStreamRead(stream, entry->index)) ||
                                     FAILED(OxStreamReadText(stream, entry->fieldName.put())) ||
                                     FAILED(OxStreamReadText(stream, entry->newName.put())) ||
                                     FAILED(OxStreamRead(stream, entry->splitRule)) ||
                                     FAILED(OxStreamRead(stream, entry->visible)));
            // Entries from version 1 keep the defaults of FieldEntry for alias, extra values and
            // range.
            if (version >= 2)
                RETURN_HR_IF(E_FAIL, FAILED(OxStreamReadText(stream, entry->alias.put())) ||
                                         FAILED(OxStreamRead(stream, entry->extraValue)) ||
                                         FAILED(OxStreamReadText(stream, entry->extraText.put())) ||
                                         FAILED(OxStreamRead(stream, entry->rangeFirst)) ||
                                         FAILED(OxStreamRead(stream, entry->rangeSecond)));
            RETURN_IF_FAILED(AddEntry(std::move(entry)));
        }
        // Reached only after each of the counted entries has been read and added.
        return LoadComplete();
    });
}

// ---------------------------------------------------------------------------
// XML form

HRESULT GPFieldInfo::Serialize(IXMLSerializeData* data)
{
    // An empty value ends after the base part and writes no property element. Otherwise each entry
    // is turned into a property object, and the objects are written as one typed array.
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(SetXmlType(data, Identity.name));
    RETURN_IF_FAILED(GPValue::Serialize(data));
    if (EmptyFlag())
        return S_OK;
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> items;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, items));
        RETURN_HR_IF_NULL(E_FAIL, items);
        // The item type name and namespace are set on the array itself, before items are added,
        // and an array that can't take them fails the call.
        auto itemType = QueryAs<IXMLArrayItemType>(items.get());
        RETURN_HR_IF_NULL(E_FAIL, itemType);
        RETURN_IF_FAILED(itemType->put_ItemTypeName(BString(kPropertyXmlType).get()));
        RETURN_IF_FAILED(itemType->put_ItemTypeNamespace(BString(c_xml_ns_kavo).get()));
        for (LONG i = 0; i < entries_.Count(); ++i) {
            const FieldEntry& entry = entries_.At(i);
            ComPtr<IGPFieldInfoProperty> item;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFieldInfoProperty, item));
            RETURN_HR_IF_NULL(E_FAIL, item);
            auto more = QueryAs<IGPFieldInfoProperty2>(item.get());
            auto alias = QueryAs<IGPFieldInfoProperty3>(item.get());
            // Writing needs all three interfaces of the property object, while Deserialize accepts
            // an item with only the first.
            RETURN_HR_IF(E_FAIL, !more || !alias);
            RETURN_IF_FAILED(item->put_Index(entry.index));
            RETURN_IF_FAILED(item->put_FieldName(entry.fieldName.get()));
            RETURN_IF_FAILED(item->put_NewFieldName(entry.newName.get()));
            RETURN_IF_FAILED(item->put_SplitRule(entry.splitRule));
            RETURN_IF_FAILED(item->put_Visible(entry.visible));
            RETURN_IF_FAILED(item->put_HasError(entry.hasError));
            RETURN_IF_FAILED(more->put_ExtraValue(entry.extraValue));
            RETURN_IF_FAILED(more->put_ExtraText(entry.extraText.get()));
            RETURN_IF_FAILED(more->SetRange(entry.rangeFirst, entry.rangeSecond));
            RETURN_IF_FAILED(alias->put_FieldAlias(entry.alias.get()));
            RETURN_IF_FAILED(items->Add(item.get()));
        }
        return XmlWriteObject(data, kPropertiesElement, items.get());
    });
}

HRESULT GPFieldInfo::Deserialize(IXMLSerializeData* data)
{
    // The base part is read first because it decides whether EmptyFlag is set, and the branch
    // below depends on that.
    RETURN_HR_IF_NULL(E_POINTER, data);
    RETURN_IF_FAILED(GPValue::Deserialize(data));
    // An empty value keeps no entry from before.
    if (EmptyFlag())
        return RemoveAll();
    // Clears the entries and the base state again; AddEntry then marks the value as it adds each
    // entry, so a document without the property element leaves an empty value.
    RETURN_IF_FAILED(Empty());
    ComPtr<IUnknown> read;
    const HRESULT found = XmlReadObject(data, kPropertiesElement, kPropertiesXmlType, read);
    RETURN_FAIL_IF_FAILED(found);
    // A success code other than S_OK means there was nothing to read, which is accepted and ends
    // the call without entries.
    if (found != S_OK)
        return S_OK;
    auto items = QueryAs<IArray>(read.get());
    RETURN_HR_IF_NULL(E_FAIL, items);
    LONG count = 0;
    RETURN_FAIL_IF_FAILED(items->get_Count(&count));
    return Boundary([&]() -> HRESULT {
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            RETURN_FAIL_IF_FAILED(items->get_Element(i, element.put()));
            auto item = QueryAs<IGPFieldInfoProperty>(element.get());
            // An item of another kind is skipped without an error, so the value may end with fewer
            // entries than the array has items.
            if (!item)
                continue;
            auto entry = std::make_unique<FieldEntry>();
            RETURN_IF_FAILED(item->get_Index(&entry->index));
            RETURN_IF_FAILED(item->get_FieldName(entry->fieldName.put()));
            RETURN_IF_FAILED(item->get_NewFieldName(entry->newName.put()));
            RETURN_IF_FAILED(item->get_SplitRule(&entry->splitRule));
            RETURN_IF_FAILED(item->get_Visible(&entry->visible));
            // The second and third interfaces are optional on reading; without them the entry
            // keeps its default extra values, range and alias.
            if (auto more = QueryAs<IGPFieldInfoProperty2>(element.get())) {
                RETURN_IF_FAILED(more->get_ExtraValue(&entry->extraValue));
                RETURN_IF_FAILED(more->get_ExtraText(entry->extraText.put()));
                RETURN_IF_FAILED(more->GetRange(&entry->rangeFirst, &entry->rangeSecond));
            }
            if (auto alias = QueryAs<IGPFieldInfoProperty3>(element.get()))
                RETURN_IF_FAILED(alias->get_FieldAlias(entry->alias.put()));
            RETURN_IF_FAILED(AddEntry(std::move(entry)));
        }
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// IClone

HRESULT GPFieldInfo::Clone(IClone** copy)
{
    CLEAR_OUT_OR_RETURN(copy);
    return Boundary([&]() -> HRESULT {
        // The copy is filled by Assign, which recognises an object of its own class and shares the
        // entries, so cloning does not copy them one by one.
        auto* made = new GPFieldInfo(nullptr);
        HRESULT status = made->Assign(static_cast<IClone*>(static_cast<GPValue*>(this)));
        if (SUCCEEDED(status))
            status = made->QueryInterface(IClone::iid, reinterpret_cast<void**>(copy));
        if (FAILED(status)) {
            // Nobody else ever saw the copy.
            made->DeletingDestructor(1);
            return status;
        }
        // QueryInterface has already taken a reference for the caller, so dropping the one from
        // construction leaves the caller as the only owner.
        made->ReleaseCreationReference();
        return S_OK;
    });
}

HRESULT GPFieldInfo::Assign(IClone* source)
{
    // A source of this class takes the short way and shares its entries; another implementation is
    // read through its interface. Neither way takes over the held table and target, so the next
    // InitFromTable on this value builds its list anew.
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPFieldInfo>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    // A field info of this class shares its entries until either changes.
    if (auto* same = dynamic_cast<GPFieldInfo*>(source)) {
        // Assigning a value to itself must skip this step, because RemoveAll would clear the very
        // entries that are to be shared.
        if (same != this) {
            RETURN_IF_FAILED(RemoveAll());
            // Sharing does not pass through AddEntry, so the value has to be marked here when
            // there are entries.
            entries_.ShareFrom(same->entries_);
            if (entries_.Count() > 0)
                SetModified();
        }
        return GPValue::Assign(source);
    }
    // These two interfaces are optional: a source with only the first one gives entries with
    // default extra values, range and alias.
    auto otherMore = QueryAs<IGPFieldInfo2>(source);
    auto otherAlias = QueryAs<IGPFieldInfo3>(source);
    return Boundary([&]() -> HRESULT {
        // The source's entries are read whole before this value changes, so
        // that a value can be assigned from itself.
        LONG count = 0;
        RETURN_IF_FAILED(other->get_Count(&count));
        std::vector<std::unique_ptr<FieldEntry>> copies;
        for (LONG i = 0; i < count; ++i) {
            auto entry = std::make_unique<FieldEntry>();
            RETURN_IF_FAILED(other->get_FieldIndex(i, &entry->index));
            RETURN_IF_FAILED(other->get_FieldName(i, entry->fieldName.put()));
            RETURN_IF_FAILED(other->get_NewFieldName(i, entry->newName.put()));
            RETURN_IF_FAILED(other->get_SplitRule(i, &entry->splitRule));
            RETURN_IF_FAILED(other->get_Visible(i, &entry->visible));
            if (otherMore) {
                RETURN_IF_FAILED(otherMore->get_ExtraValue(i, &entry->extraValue));
                RETURN_IF_FAILED(otherMore->get_ExtraText(i, entry->extraText.put()));
                RETURN_IF_FAILED(otherMore->GetRange(i, &entry->rangeFirst, &entry->rangeSecond));
            }
            if (otherAlias)
                RETURN_IF_FAILED(otherAlias->get_FieldAlias(i, entry->alias.put()));
            copies.push_back(std::move(entry));
        }
        // From here on the value changes; a failure while reading the source has already returned
        // and left it as it was.
        RETURN_IF_FAILED(RemoveAll());
        for (auto& entry : copies)
            RETURN_IF_FAILED(AddEntry(std::move(entry)));
        return GPValue::Assign(source);
    });
}

HRESULT GPFieldInfo::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    // Entries are compared by position, so the same two entries in the other order are not equal.
    // Index, split rule and visibility must match exactly, and the two names without regard to
    // case.
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto theirs = QueryAs<IGPFieldInfo>(other);
    RETURN_HR_IF_NULL(E_INVALIDARG, theirs);
    LONG count = 0;
    RETURN_IF_FAILED(theirs->get_Count(&count));
    // A difference is an answer, not an error: the call returns S_OK with the false value set
    // above.
    if (count != entries_.Count())
        return S_OK;
    for (LONG i = 0; i < count; ++i) {
        const FieldEntry& own = entries_.At(i);
        LONG index = 0;
        LONG splitRule = 0;
        VARIANT_BOOL visible = VARIANT_FALSE;
        BString fieldName;
        BString newName;
        RETURN_IF_FAILED(theirs->get_FieldIndex(i, &index));
        RETURN_IF_FAILED(theirs->get_SplitRule(i, &splitRule));
        RETURN_IF_FAILED(theirs->get_Visible(i, &visible));
        RETURN_IF_FAILED(theirs->get_FieldName(i, fieldName.put()));
        RETURN_IF_FAILED(theirs->get_NewFieldName(i, newName.put()));
        if (index != own.index || splitRule != own.splitRule || visible != own.visible ||
            !SameNameNoCase(fieldName.get(), own.fieldName.get()) || !SameNameNoCase(newName.get(), own.newName.get()))
            return S_OK;
    }
    // With all entries matching, the base class has the last word and writes the result.
    return GPValue::IsEqual(other, equal);
}

} // namespace kavo
