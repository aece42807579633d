/*
 * Maps a list of input fields, each with its table, text positions and table number, onto one
 * output field with a merge rule and a join delimiter. AddInputField fills the list and, while
 * there is no output field, derives one from the field being added. The other methods address
 * entries by their position, which shifts on removal. Save and Load must agree on the order of the
 * stream, and Assign and IsEqual read the other map through its interface. Ownership differs by
 * method: some hand out copies of fields, others the held objects themselves.
 */
#include "fields/GPFieldMap.h"

#include "com/casefold.h"
#include "elemfound/DataElement.h"
#include "elemfound/IDETable.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StreamHelpers.h"
#include "storefound/IField.h"
#include "values/ValueFrame.h"

#include <algorithm>
#include <array>

namespace kavo {
namespace {

// Load passes this to ReadStreamVersion as the newest version it knows. Save takes its version
// from the table below, and both then test kTableNumberVersion per entry, so a change to the entry
// layout has to be made in both methods.
constexpr SHORT kNewestStreamVersion = 11;
// From this version on the stream carries table numbers.
constexpr SHORT kTableNumberVersion = 11;
// By the older line's document versions; the newer line takes the last.
constexpr std::array<SaveVersionEntry, 4> kSaveVersions{1, 1, 1, 2};

// A table that answers this is stored whole; any other as its light copy.
constexpr IID kStoredWholeTable = MakeGuid("{B199A821-BAA9-4CAD-8466-1AEAA473AD13}");
// Tables whose input field names take ":" before the field name.
constexpr IID kColonQualifiedTable = MakeGuid("{DC3B7FDB-CE0F-4AEE-945C-0755F89109E4}");

// Given to LoadObject as the accepted classes for the output field as well as for the input
// fields.
constexpr CLSID kAcceptedFields[] = {CLSID_Field};

// False for a null object, and also when the query succeeds but yields no pointer. The reference
// gained by the query is released on return.
bool Answers(IUnknown* object, REFIID iid)
{
    ComPtr<IUnknown> answer;
    return object && SUCCEEDED(object->QueryInterface(iid, answer.put_void())) && answer;
}

// -1 stands for a null field or one whose type cannot be read, so callers can compare types
// without handling a status.
LONG TypeOf(IField* field)
{
    LONG type = -1;
    if (!field || FAILED(field->get_Type(&type)))
        return -1;
    return type;
}

// A geometry input is refused whatever the output is. A blob pairs only with a blob, while other
// differing types pass, for instance a text input with a numeric output.
bool RefusedTypes(LONG input, LONG output) noexcept
{
    return input == kGeometryFieldType ||
           (input != output && (input == kBlobFieldType || output == kBlobFieldType));
}

// The name right-trimmed of blanks.
std::wstring TrimmedName(IField* field)
{
    BString name;
    if (!field || FAILED(field->get_Name(name.put())))
        return {};
    std::wstring text(name.view());
    // For "AB" followed by two blanks the last other character is at 1, so erasing starts at 2.
    // For a name of blanks only, npos + 1 wraps to 0 and the whole text goes, which callers see as
    // an empty name.
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
}

// The light copy that a stored map keeps of a table: its catalog path and
// name with an empty field list. The table itself when the copy cannot be
// made.
ComPtr<IUnknown> StoredTable(IDEGdbTable7* table)
{
    auto element = QueryAs<IDataElement>(table);
    // A table without the data element interface has no path or name to copy, so it is stored as
    // it is, like one that asks to be stored whole.
    if (!element || Answers(table, kStoredWholeTable))
        return ComPtr<IUnknown>(table);
    ComPtr<IDataElement> light;
    ComPtr<IFields> fields;
    BString name;
    BString path;
    if (FAILED(OxCreateInstance(CLSID_DELightTable, light)) || !light ||
        FAILED(OxCreateInstance(CLSID_Fields, fields)) || !fields)
        return ComPtr<IUnknown>(table);
    auto lightTable = QueryAs<IDEGdbTable7>(light.get());
    // The steps run from left to right and stop at the first failure. The original table is then
    // returned, so a half-filled light copy never reaches the stream.
    if (!lightTable || FAILED(element->get_CatalogPath(path.put())) || FAILED(light->put_CatalogPath(path.get())) ||
        FAILED(element->get_Name(name.put())) || FAILED(light->put_Name(name.get())) ||
        FAILED(lightTable->putref_Fields(fields.get())))
        return ComPtr<IUnknown>(table);
    return ComPtr<IUnknown>(light.get());
}

bool SameField(IField* a, IField* b)
{
    // Two missing fields count as the same, and one missing field differs from a present one.
    // Below, a field that cannot be cloned or compared counts as different.
    if (!a || !b)
        return a == b;
    auto clonable = QueryAs<IClone>(a);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return clonable && SUCCEEDED(clonable->IsEqual(QueryAs<IClone>(b).get(), &equal)) && equal != VARIANT_FALSE;
}

} // namespace

// Gives an empty path when the object is no data element or its path cannot be read, so a caller
// cannot tell those cases from a path that is really empty.
std::wstring CatalogPathOf(IUnknown* table)
{
    auto element = QueryAs<IDataElement>(table);
    BString path;
    if (!element || FAILED(element->get_CatalogPath(path.put())))
        return {};
    return std::wstring(path.view());
}

// Compares without regard to case or to the direction of slashes: "C:/data/Roads" matches
// "c:\DATA\roads". Characters are compared one to one, so lengths must agree, and "C:\data"
// differs from "C:\data\".
bool SameCatalogPath(std::wstring_view a, std::wstring_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const wchar_t x = a[i] == L'/' ? L'\\' : a[i];
        const wchar_t y = b[i] == L'/' ? L'\\' : b[i];
        if (FoldCase(x) != FoldCase(y))
            return false;
    }
    return true;
}

HRESULT CopyField(IField* field, ComPtr<IField>& copy)
{
    // Cleared before the null test, so a caller's pointer does not keep an earlier field when the
    // source is null.
    copy.reset();
    RETURN_HR_IF_NULL(E_NOINTERFACE, field);
    return CopyOf(field, copy, CopyPolicy::Refuse);
}

// Checks a map through its interface alone. It needs an output field whose name is not blank, and
// then refuses inputs where just one side of the pair is a blob. A map without inputs passes.
HRESULT ValidateFieldMap(IGPFieldMap* map)
{
    RETURN_HR_IF_NULL(E_POINTER, map);
    ComPtr<IField> output;
    RETURN_HR_IF(E_FAIL, FAILED(map->get_OutputField(output.put())) || TrimmedName(output.get()).empty());
    const LONG outputType = TypeOf(output.get());
    LONG count = 0;
    RETURN_IF_FAILED(map->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> input;
        RETURN_IF_FAILED(map->GetField(i, input.put()));
        const LONG inputType = TypeOf(input.get());
        if (inputType != outputType && (inputType == kBlobFieldType || outputType == kBlobFieldType))
            return kIncompatibleFieldType;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// IGPFieldMap

HRESULT GPFieldMap::RemoveAll()
{
    // Only the input entries go; the output field, merge rule and delimiter stay.
    entries_.clear();
    return S_OK;
}

HRESULT GPFieldMap::get_FieldCount(LONG* count)
{
    RETURN_IF_NULL_OUT(count);
    *count = static_cast<LONG>(entries_.size());
    return S_OK;
}

// Builds a new field list in which each name is prefixed with its table's catalog path. The names
// and numbers are changed on copies, so the map's own input fields keep theirs.
HRESULT GPFieldMap::GetInputFields(IFields** fields)
{
    CLEAR_OUT_OR_RETURN(fields);
    return Boundary([&]() -> HRESULT {
        ComPtr<IFieldsEdit> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, list));
        RETURN_HR_IF_NULL(E_FAIL, list);
        for (const InputEntry& entry : entries_) {
            ComPtr<IField> copy;
            RETURN_IF_FAILED(CopyField(entry.field.get(), copy));
            auto edit = QueryAs<IFieldEdit>(copy.get());
            RETURN_HR_IF_NULL(E_FAIL, edit);
            BString name;
            RETURN_IF_FAILED(entry.field->get_Name(name.put()));
            // With the path "C:\data\roads" and the field "NAME" the result is
            // "C:\data\roads.NAME", or "C:\data\roads:NAME" for a table that answers the colon
            // interface.
            std::wstring qualified = CatalogPathOf(entry.table.get());
            qualified += Answers(entry.table.get(), kColonQualifiedTable) ? L':' : L'.';
            qualified += name.view();
            RETURN_IF_FAILED(edit->put_Name(BString(qualified).get()));
            // A negative length, precision or scale is set to 0 on the copy. A getter that fails
            // is passed over, but a failing setter ends the call.
            LONG number = 0;
            if (SUCCEEDED(copy->get_Length(&number)) && number < 0)
                RETURN_IF_FAILED(edit->put_Length(0));
            if (SUCCEEDED(copy->get_Precision(&number)) && number < 0)
                RETURN_IF_FAILED(edit->put_Precision(0));
            if (SUCCEEDED(copy->get_Scale(&number)) && number < 0)
                RETURN_IF_FAILED(edit->put_Scale(0));
            RETURN_IF_FAILED(list->AddField(copy.get()));
        }
        return QueryTo<IFields>(list, fields);
    });
}

// Returns a copy, so editing it does not alter the map; a changed field has to be put back with
// putref_OutputField. Without an output field the answer is E_FAIL, which Assign and IsEqual treat
// as none.
HRESULT GPFieldMap::get_OutputField(IField** field)
{
    CLEAR_OUT_OR_RETURN(field);
    RETURN_HR_IF_NULL(E_FAIL, outputField_);
    ComPtr<IField> copy;
    RETURN_IF_FAILED(CopyField(outputField_.get(), copy));
    *field = copy.detach();
    return S_OK;
}

// Keeps the caller's own field, not a copy, and may rename it in place: trailing blanks are cut
// from its name. A null field or a blank name is refused and the former output field stays.
HRESULT GPFieldMap::putref_OutputField(IField* field)
{
    RETURN_HR_IF_NULL(E_POINTER, field);
    return Boundary([&]() -> HRESULT {
        const std::wstring name = TrimmedName(field);
        RETURN_HR_IF(E_FAIL, name.empty());
        BString current;
        RETURN_IF_FAILED(field->get_Name(current.put()));
        // Editing is asked for only when the name really changes, so a field that cannot be edited
        // is still accepted if its name has no trailing blanks.
        if (current.view() != name) {
            auto edit = QueryAs<IFieldEdit>(field);
            RETURN_HR_IF_NULL(E_FAIL, edit);
            RETURN_IF_FAILED(edit->put_Name(BString(name).get()));
        }
        outputField_ = ComPtr<IField>(field);
        return S_OK;
    });
}

HRESULT GPFieldMap::get_MergeRule(LONG* rule)
{
    RETURN_IF_NULL_OUT(rule);
    *rule = mergeRule_;
    return S_OK;
}

HRESULT GPFieldMap::put_MergeRule(LONG rule)
{
    mergeRule_ = rule;
    return S_OK;
}

HRESULT GPFieldMap::get_JoinDelimiter(BSTR* delimiter) { return joinDelimiter_.CopyTo(delimiter); }

HRESULT GPFieldMap::put_JoinDelimiter(BSTR delimiter)
{
    return Boundary([&] {
        joinDelimiter_ = String::FromBSTR(delimiter);
        return S_OK;
    });
}

// Settles the character range taken from a text field, where -1 means not given. For length 50, a
// start and end of -1 become 0 and 49, and an end of 80 is cut to 49.
void FitTextPositions(LONG length, LONG& start, LONG& end) noexcept
{
    if (end == -1)
        end = length - 1;
    if (start == -1)
        start = 0;
    // This test comes after -1 has been replaced: with length 0 the end is still -1 here and
    // becomes 254. A length below 1 sets no upper limit, so a given end of 80 stays 80.
    if (end <= 0)
        end = 254;
    else if (end >= length && length >= 1)
        end = length - 1;
}

// Appends a copy of the field with a reference to the caller's table. The field is copied so that
// later changes to the caller's object do not reach the map.
HRESULT GPFieldMap::AddInputField(IDEGdbTable7* table, IField* field, LONG start, LONG end)
{
    RETURN_HR_IF(E_POINTER, !table || !field);
    return Boundary([&]() -> HRESULT {
        ComPtr<IField> copy;
        RETURN_IF_FAILED(CopyField(field, copy));
        if (!outputField_) {
            // The output field gets a second copy of its own, so renaming or editing it leaves the
            // stored input field alone.
            ComPtr<IField> output;
            RETURN_IF_FAILED(CopyField(field, output));
            // A field without a usable name cannot be the output field.
            if (FAILED(putref_OutputField(output.get())))
                output = nullptr;
        }
        // Without an output field the type is compared with itself, which leaves geometry as the
        // only ground for refusal.
        const LONG type = TypeOf(copy.get());
        if (RefusedTypes(type, outputField_ ? TypeOf(outputField_.get()) : type))
            return kIncompatibleFieldType;
        // Positions are fitted for text fields only; for other types they are stored as given.
        if (type == kTextFieldType) {
            LONG length = 0;
            RETURN_IF_FAILED(copy->get_Length(&length));
            FitTextPositions(length, start, end);
        }
        entries_.push_back({std::move(copy), ComPtr<IDEGdbTable7>(table), start, end, 0});
        return S_OK;
    });
}

// Finds the first entry whose table path and field name both match, ignoring case. No match is no
// error: the result is S_OK with an index of -1.
HRESULT GPFieldMap::FindInputField(IDEGdbTable7* table, BSTR fieldName, LONG* index)
{
    RETURN_HR_IF(E_POINTER, !table || !index);
    *index = -1;
    return Boundary([&] {
        const std::wstring path = CatalogPathOf(table);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            BString name;
            if (SameCatalogPath(CatalogPathOf(entries_[i].table.get()), path) &&
                SUCCEEDED(entries_[i].field->get_Name(name.put())) && EqualsNoCase(name.view(), BstrView(fieldName))) {
                *index = static_cast<LONG>(i);
                break;
            }
        }
        return S_OK;
    });
}

HRESULT GPFieldMap::RemoveInputField(LONG index)
{
    RETURN_HR_IF(E_FAIL, !Holds(index));
    // Later entries move down by one, so positions a caller noted beyond this index no longer
    // hold. Removing several entries works best from the highest position down.
    entries_.erase(entries_.begin() + index);
    return S_OK;
}

// Hands out the held field itself, unlike get_OutputField, so a change made through it changes the
// map.
HRESULT GPFieldMap::GetField(LONG index, IField** field)
{
    CLEAR_OUT_OR_RETURN(field);
    RETURN_HR_IF(E_FAIL, !Holds(index));
    return entries_[index].field.copy_to(field);
}

HRESULT GPFieldMap::GetInputTable(LONG index, IDEGdbTable7** table)
{
    CLEAR_OUT_OR_RETURN(table);
    RETURN_HR_IF(E_FAIL, !Holds(index));
    return entries_[index].table.copy_to(table);
}

HRESULT GPFieldMap::GetStartEndPosition(LONG index, LONG* start, LONG* end)
{
    RETURN_HR_IF(E_POINTER, !start || !end);
    RETURN_HR_IF(E_FAIL, !Holds(index) || !entries_[index].field);
    *start = entries_[index].start;
    *end = entries_[index].end;
    return S_OK;
}

// Stores the positions as given; the fitting to the field length happens only in AddInputField.
HRESULT GPFieldMap::SetStartEndPosition(LONG index, LONG start, LONG end)
{
    RETURN_HR_IF(E_FAIL, !Holds(index));
    entries_[index].start = start;
    entries_[index].end = end;
    return S_OK;
}

HRESULT GPFieldMap::GetTableNumber(LONG index, LONG* number)
{
    RETURN_IF_NULL_OUT(number);
    RETURN_HR_IF(E_FAIL, !Holds(index));
    *number = entries_[index].tableNumber;
    return S_OK;
}

HRESULT GPFieldMap::SetTableNumber(LONG index, LONG number)
{
    RETURN_HR_IF(E_FAIL, !Holds(index));
    entries_[index].tableNumber = number;
    return S_OK;
}

// Whole entries change places, so the table, positions and table number move along with the field.
HRESULT GPFieldMap::SwapInputFields(LONG index, LONG otherIndex)
{
    RETURN_HR_IF(E_FAIL, !Holds(index) || !Holds(otherIndex));
    std::swap(entries_[index], entries_[otherIndex]);
    return S_OK;
}

// ---------------------------------------------------------------------------
// IDocumentVersionSupport

HRESULT GPFieldMap::IsSupportedAtVersion(kavoTerrixVersion version, VARIANT_BOOL* supported)
{
    return SupportedFromVersionZero(version, supported);
}

HRESULT GPFieldMap::ConvertToSupportedObject(kavoTerrixVersion, IUnknown** replacement)
{
    return ReplacementNotImplemented(replacement);
}

// ---------------------------------------------------------------------------
// Stream form

HRESULT GPFieldMap::IsDirty() { return S_OK; }

HRESULT GPFieldMap::GetSizeMax(ULARGE_INTEGER*) { return S_OK; }

HRESULT GPFieldMap::Save(IStream* stream, BOOL clearDirty)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    const SHORT version = OxStreamGetSaveVersion(OxStreamGetDocumentVersion(stream), kSaveVersions);
    // A version of -1 ends the save with success before anything has been written to the stream.
    if (version == -1)
        return S_OK;
    // From here the order is version, merge rule, delimiter, output field, count and entries. Load
    // reads the same sequence, so neither method can be reordered alone.
    RETURN_IF_FAILED(WriteStreamVersion(stream, version));
    RETURN_IF_FAILED(OxStreamWrite(stream, mergeRule_));
    RETURN_IF_FAILED(joinDelimiter_.Write(stream));
    RETURN_IF_FAILED(SaveObject(stream, outputField_.get(), clearDirty));
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<LONG>(entries_.size())));
    return Boundary([&]() -> HRESULT {
        for (const InputEntry& entry : entries_) {
            RETURN_IF_FAILED(SaveObject(stream, entry.field.get(), clearDirty));
            // Only the stream receives the light copy; the entry goes on holding the full table.
            RETURN_IF_FAILED(SaveObject(stream, StoredTable(entry.table.get()).get(), clearDirty));
            RETURN_IF_FAILED(OxStreamWrite(stream, entry.start));
            RETURN_IF_FAILED(OxStreamWrite(stream, entry.end));
            if (version >= kTableNumberVersion)
                RETURN_IF_FAILED(OxStreamWrite(stream, entry.tableNumber));
        }
        return S_OK;
    });
}

// Reads into locals and replaces the map's members at the very end, so a stream that breaks off
// midway leaves the map as it was.
HRESULT GPFieldMap::Load(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, kNewestStreamVersion, version));
    LONG rule = 0;
    String delimiter;
    ComPtr<IField> output;
    LONG count = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, rule));
    RETURN_IF_FAILED(delimiter.Read(stream));
    RETURN_IF_FAILED(LoadObject(stream, kAcceptedFields, output));
    RETURN_IF_FAILED(OxStreamRead(stream, count));
    // A negative count would skip the loop and pass as an empty list, so it is refused here.
    RETURN_HR_IF(E_FAIL, count < 0);
    return Boundary([&]() -> HRESULT {
        // Entries are read whole before the map changes; nothing is reserved
        // ahead of what the stream really holds.
        std::vector<InputEntry> entries;
        for (LONG i = 0; i < count; ++i) {
            InputEntry entry;
            RETURN_IF_FAILED(LoadObject(stream, kAcceptedFields, entry.field));
            RETURN_IF_FAILED(LoadObject(stream, kTableElementClasses, entry.table));
            // An entry needs both objects, since methods such as GetInputFields use the field
            // without testing it. The output field, in contrast, may be missing.
            RETURN_HR_IF(E_FAIL, !entry.field || !entry.table);
            RETURN_IF_FAILED(OxStreamRead(stream, entry.start));
            RETURN_IF_FAILED(OxStreamRead(stream, entry.end));
            // Streams of an earlier version hold no table number; reading one anyway would take
            // bytes that belong to the next entry.
            if (version >= kTableNumberVersion)
                RETURN_IF_FAILED(OxStreamRead(stream, entry.tableNumber));
            entries.push_back(std::move(entry));
        }
        mergeRule_ = rule;
        joinDelimiter_ = std::move(delimiter);
        outputField_ = std::move(output);
        entries_ = std::move(entries);
        return S_OK;
    });
}

// ---------------------------------------------------------------------------
// XML form

HRESULT GPFieldMap::Serialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return S_OK;
}

HRESULT GPFieldMap::Deserialize(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    return RemoveAll();
}

// ---------------------------------------------------------------------------
// IClone

HRESULT GPFieldMap::Clone(IClone** copy)
{
    // Makes the new map through its class identifier and fills it with Assign. Any failure is
    // reported as E_FAIL, and the result is handed over only when the copy is complete.
    CLEAR_OUT_OR_RETURN(copy);
    ComPtr<IClone> made;
    if (FAILED(OxCreateInstance(CLSID_GPFieldMap, made)) || !made || FAILED(made->Assign(this)))
        return E_FAIL;
    *copy = made.detach();
    return S_OK;
}

HRESULT GPFieldMap::Assign(IClone* source)
{
    RETURN_HR_IF_NULL(E_POINTER, source);
    auto other = QueryAs<IGPFieldMap>(source);
    RETURN_HR_IF_NULL(E_INVALIDARG, other);
    // Needed because RemoveAll below would otherwise empty the very map that is about to be read.
    if (IsSameObject(other.get(), static_cast<IGPFieldMap*>(this)))
        return S_OK;
    return Boundary([&]() -> HRESULT {
        RETURN_IF_FAILED(RemoveAll());
        // A failing getter is read as a source without an output field, so the copy then has none
        // either and the call goes on.
        ComPtr<IField> output;
        if (SUCCEEDED(other->get_OutputField(output.put())))
            outputField_ = std::move(output);
        else
            outputField_ = nullptr;
        BString delimiter;
        RETURN_IF_FAILED(other->get_MergeRule(&mergeRule_));
        RETURN_IF_FAILED(other->get_JoinDelimiter(delimiter.put()));
        joinDelimiter_ = String::FromBSTR(delimiter.get());
        LONG count = 0;
        RETURN_IF_FAILED(other->get_FieldCount(&count));
        for (LONG i = 0; i < count; ++i) {
            InputEntry entry;
            ComPtr<IField> field;
            RETURN_IF_FAILED(other->GetField(i, field.put()));
            // GetField may hand out the object the source holds, so the field is copied here. The
            // table is not copied, and both maps then refer to what GetInputTable returned.
            RETURN_IF_FAILED(CopyField(field.get(), entry.field));
            RETURN_IF_FAILED(other->GetInputTable(i, entry.table.put()));
            RETURN_IF_FAILED(other->GetStartEndPosition(i, &entry.start, &entry.end));
            RETURN_IF_FAILED(other->GetTableNumber(i, &entry.tableNumber));
            entries_.push_back(std::move(entry));
        }
        return S_OK;
    });
}

// Compares count, merge rule, delimiter, output field and then the entries in order, so the same
// inputs in another order are not equal. An object that is no field map gives false with S_OK.
HRESULT GPFieldMap::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    RETURN_HR_IF(E_POINTER, !other || !equal);
    *equal = VARIANT_FALSE;
    auto theirs = QueryAs<IGPFieldMap>(other);
    if (!theirs)
        return S_OK;
    return Boundary([&]() -> HRESULT {
        LONG count = 0;
        LONG rule = 0;
        BString delimiter;
        ComPtr<IField> output;
        RETURN_IF_FAILED(theirs->get_FieldCount(&count));
        RETURN_IF_FAILED(theirs->get_MergeRule(&rule));
        RETURN_IF_FAILED(theirs->get_JoinDelimiter(delimiter.put()));
        // The status is ignored on purpose: a failure leaves output null, and SameField then
        // matches it only with a missing output field here.
        theirs->get_OutputField(output.put());
        // The count has to agree before the loop, because the other map's positions are used there
        // to index this map's entries.
        if (static_cast<std::size_t>(count) != entries_.size() || rule != mergeRule_ ||
            !(joinDelimiter_ == delimiter.view()) || !SameField(outputField_.get(), output.get()))
            return S_OK;
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            ComPtr<IDEGdbTable7> table;
            LONG start = 0;
            LONG end = 0;
            RETURN_IF_FAILED(theirs->GetField(i, field.put()));
            RETURN_IF_FAILED(theirs->GetInputTable(i, table.put()));
            RETURN_IF_FAILED(theirs->GetStartEndPosition(i, &start, &end));
            const InputEntry& own = entries_[i];
            // Fields are compared by content and tables by catalog path alone, so two separate
            // table objects with the same path match.
            if (!SameField(own.field.get(), field.get()) || start != own.start || end != own.end ||
                !SameCatalogPath(CatalogPathOf(own.table.get()), CatalogPathOf(table.get())))
                return S_OK;
        }
        *equal = VARIANT_TRUE;
        return S_OK;
    });
}

// Asks whether both are the same object, not whether their contents agree. The cast selects one
// base, since the class reaches its interfaces through several.
HRESULT GPFieldMap::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    return IsIdenticalObject(static_cast<IGPFieldMap*>(this), other, identical);
}

} // namespace kavo
