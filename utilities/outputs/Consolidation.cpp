// Edits recorded in a consolidated geodatabase, written back to the source
// datasets they were made from: points first, then lines, polygons and the
// rest, each source dataset inside an edit session of its own. Only sources
// in workspaces the user allowed are written.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/registry.h"
#include "com/utf8.h"
#include "com/variant_convert.h"
#include "elemfound/DataElement.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/CancelTracker.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/EditProbes.h"
#include "storefound/IField.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"
#include "storefound/RowWriting.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kavo {
namespace {

namespace fs = std::filesystem;

// Passed with the text to MessageRequest06 by the report helper of ApplyConsolidationChanges, for
// a path that cannot be opened and for a field that is not found.
constexpr LONG kErrorType = 100;
constexpr LONG kCannotOpenMessage = 110;
// Field types as get_Type gives them. MapDeltaFields leaves fields of the first type out of the
// copy and takes a field of the second as the key that pairs a changed row with its target row.
constexpr LONG kObjectIdField = 6;
constexpr LONG kGlobalKeyField = 11;

// The values read from the ChangeType field of a delta. A delta with another value writes nothing.
enum ChangeType : LONG { kInserted = 1, kUpdated = 2, kDeleted = 3 };

// The tables of the consolidated geodatabase and the fields read of each,
// in the order they are opened.
struct ChangeTable {
    const wchar_t* name;
    // A null name ends the list early. A row with four names has no null, so the loop over it must
    // also stop at the array's size.
    std::array<const wchar_t*, 4> fields;
};
// These index kChangeTables and also the opened tables and field places held beside it, so their
// order must stay that of the rows below.
enum ChangeTableIndex { kDatasets, kMapping, kDeltas, kItems };
constexpr ChangeTable kChangeTables[] = {
    {L"GDB_DataChangesDatasets", {L"ParentDB", L"ParentOwner", L"Name", L"Type"}},
    {L"consolidationMapping_GDB", {L"FromWkspPath", L"FromName", L"ToName", nullptr}},
    {L"GDB_DataChangesDeltas", {L"RecordsetClassID", L"ChangeType", L"ChangeDatasetID", nullptr}},
    {L"GDB_Items", {L"Name", nullptr, nullptr, nullptr}},
};
// Field positions within kChangeTables' rows.
enum { kDatasetName = 2 };
// Each position must agree with the order of names in its row above: fields[kMapping][kToName]
// holds the column found for the third name, ToName.
enum { kFromWorkspace = 0, kFromName = 1, kToName = 2 };
enum { kRecordsetClass = 0, kChangeType = 1, kChangeDataset = 2 };
enum { kItemName = 0 };

// Where the workspaces that may be written are listed.
constexpr wchar_t kAllowKey[] = L"Software\\KAVO\\Veltraxis\\Consolidation";
// Read as a list of strings (REG_MULTI_SZ); a value of another type counts as absent and allows
// nothing.
constexpr wchar_t kAllowValue[] = L"AllowedWorkspaces";

// A name and a text as a where clause takes them: the name in double
// quotes, the text in single quotes, each quote inside doubled.
std::wstring Quoted(std::wstring_view text, wchar_t quote)
{
    // With a single quote as the mark, O'Brien becomes 'O''Brien', so a quote within a name or key
    // cannot end the literal early.
    std::wstring quoted(1, quote);
    for (const wchar_t c : text) {
        quoted += c;
        if (c == quote)
            quoted += quote;
    }
    quoted += quote;
    return quoted;
}
std::wstring EqualsClause(std::wstring_view field, std::wstring_view value)
{
    // For ToName and Roads this gives "ToName" = 'Roads'. The value is compared as text, whatever
    // the type of the field.
    return Quoted(field, L'"') + L" = " + Quoted(value, L'\'');
}

// Adds a separator only where the folder lacks one: /data/a.gdb and GDB_Items give
// /data/a.gdb/GDB_Items, as does /data/a.gdb/ with the same name. An empty folder gives the name
// alone.
std::wstring Joined(std::wstring_view folder, std::wstring_view name)
{
    std::wstring path(folder);
    if (!path.empty() && path.back() != L'/' && path.back() != L'\\')
        path += L'/';
    return path + std::wstring(name);
}

// Judges the text alone, without touching the disk. URLs, /vsi paths, network shares and text with
// an embedded null are refused, since the file system calls that follow expect a plain path on
// this machine.
bool IsLocal(std::wstring_view path)
{
    return !path.empty() && path.find(L"://") == std::wstring_view::npos && !StartsWithNoCase(path, L"/vsi") &&
           !StartsWithNoCase(path, L"\\\\") && !StartsWithNoCase(path, L"//") &&
           path.find(L'\0') == std::wstring_view::npos;
}

// Allowed entries and mapped workspaces both pass through here, so two spellings of one folder
// compare equal. The weak form resolves the part of the path that exists and tidies the rest, so a
// missing tail is no error.
std::optional<fs::path> Canonical(std::wstring_view path)
{
    if (!IsLocal(path))
        return std::nullopt;
    std::error_code error;
    fs::path made = fs::weakly_canonical(fs::path(platform::SystemPathFromWide(path)), error);
    if (error)
        return std::nullopt;
    return made;
}

// The workspaces listed as allowed targets; none when the value is absent.
std::vector<fs::path> AllowedWorkspaces()
{
    std::vector<fs::path> allowed;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAllowKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return allowed;
    DWORD type = 0;
    DWORD size = 0;
    std::wstring data;
    // The first query has no buffer and gives just the type and the size in bytes; the second
    // fetches the data.
    if (RegQueryValueExW(key, kAllowValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
        // The size is in bytes, hence the division. The added character stays zero, so the list
        // ends in a null even if the stored value lacks one.
        data.resize(size / sizeof(wchar_t) + 1);
        if (RegQueryValueExW(key, kAllowValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS)
            data.clear();
    }
    RegCloseKey(key);
    std::size_t start = 0;
    while (start < data.size()) {
        // Entries stand one after another, each ended by a null. A, null, B, null, null yields A
        // and B, and the empty entry after them ends the loop.
        const std::size_t end = data.find(L'\0', start);
        const std::wstring_view entry = std::wstring_view(data).substr(start, end - start);
        if (entry.empty())
            break;
        // An entry that is not local or cannot be resolved is dropped without a message, and the
        // entries after it still count.
        if (auto path = Canonical(entry))
            allowed.push_back(std::move(*path));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return allowed;
}

// The whole path must equal an entry: with /data/city.gdb listed, neither /data nor a folder
// inside city.gdb passes. An empty list allows nothing.
bool IsAllowed(const std::vector<fs::path>& allowed, std::wstring_view workspace)
{
    const auto path = Canonical(workspace);
    if (!path)
        return false;
    for (const fs::path& entry : allowed)
        if (entry == *path)
            return true;
    return false;
}

HRESULT ValueOf(IRowBuffer* row, LONG index, Variant& value) { return row->get_Value(index, value.put()); }

// A value as a number or a text; a value that is neither gives the failure.
HRESULT NumberOf(IRowBuffer* row, LONG index, LONG& number)
{
    Variant value;
    RETURN_IF_FAILED(ValueOf(row, index, value));
    Variant converted;
    RETURN_IF_FAILED(VariantChangeType(converted.put(), &value.get(), 0, VT_I4));
    number = converted.get().lVal;
    return S_OK;
}
HRESULT TextOf(IRowBuffer* row, LONG index, std::wstring& text)
{
    Variant value;
    RETURN_IF_FAILED(ValueOf(row, index, value));
    // Null and empty values succeed with an empty text, so callers cannot take success to mean
    // that there is a name or key.
    if (value.get().vt == VT_NULL || value.get().vt == VT_EMPTY) {
        text.clear();
        return S_OK;
    }
    Variant converted;
    RETURN_IF_FAILED(VariantChangeType(converted.put(), &value.get(), 0, VT_BSTR));
    text = BstrView(converted.get().bstrVal);
    return S_OK;
}

// The pass a target belongs to: 1 points, 2 lines, 3 polygons, 4 the rest.
int PassOf(ITable* table)
{
    // Each table gets one number from 1 to 4, by which the pass loop picks its targets. A table
    // without geometry, or one whose shape type cannot be read, goes to the last pass.
    LONG shape = 0;
    const auto features = QueryAs<IFeatureClass>(table);
    if (!features || FAILED(features->get_ShapeType(&shape)))
        return 4;
    switch (shape) {
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 4;
    }
}

// The target's table-level store and delete, which tables and simple
// feature classes take their rows through (every feature class here holds
// simple features); null when the target has none.
ComPtr<ITableWrite> TableLevelWriter(ITable* target) { return QueryAs<ITableWrite>(target); }

// With a shape field named Shape this matches Shape_Length, Shape_Area, Shape.STLength() and
// Shape.STArea(), without regard to case. Such columns follow from the geometry, so they are not
// copied as data.
bool IsGeometryAttribute(std::wstring_view field, std::wstring_view shapeField)
{
    if (shapeField.empty())
        return false;
    const std::wstring shape(shapeField);
    return EqualsNoCase(field, shape + L"_Length") || EqualsNoCase(field, shape + L"_Area") ||
           EqualsNoCase(field, shape + L".STLength()") || EqualsNoCase(field, shape + L".STArea()");
}

// Empty for a table that is not a feature class, which makes IsGeometryAttribute answer false for
// its fields.
std::wstring ShapeFieldOf(ITable* table)
{
    BString name;
    if (const auto features = QueryAs<IFeatureClass>(table))
        (void)features->get_ShapeFieldName(name.put());
    return std::wstring(name.view());
}

struct FieldFacts {
    std::wstring name;
    LONG type = -1;
};
// Appends in field order and gives up at the first failure instead of skipping a field. The place
// in the vector therefore equals the field's index in the table, provided the caller passes an
// empty vector.
HRESULT FieldsOf(ITable* table, std::vector<FieldFacts>& facts)
{
    ComPtr<IFields> fields;
    RETURN_IF_FAILED(table->get_Fields(fields.put()));
    RETURN_HR_IF(E_FAIL, !fields);
    LONG count = 0;
    RETURN_IF_FAILED(fields->get_FieldCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IField> field;
        RETURN_IF_FAILED(fields->get_Field(i, field.put()));
        FieldFacts fact;
        BString name;
        RETURN_IF_FAILED(field->get_Name(name.put()));
        fact.name = name.view();
        RETURN_IF_FAILED(field->get_Type(&fact.type));
        facts.push_back(std::move(fact));
    }
    return S_OK;
}

// The first row of a table a where clause finds; none and S_FALSE.
HRESULT FirstRow(ITable* table, const std::wstring& where, ComPtr<IRow>& row)
{
    row.reset();
    ComPtr<IQueryFilter> filter;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_QueryFilter, filter));
    RETURN_IF_FAILED(filter->put_WhereClause(BString(where).get()));
    ComPtr<ICursor> cursor;
    RETURN_IF_FAILED(table->Search(filter.get(), VARIANT_FALSE, cursor.put()));
    // Finding nothing is S_FALSE, which passes a FAILED test. Callers must compare with S_OK or
    // look at the row, which was emptied above.
    return cursor->NextRow(row.put());
}

} // namespace

// Pairs fields by name. Each entry stands for a target field and holds the place of its source in
// the changes table, or -1. Target fields OBJECTID, GlobalID, Name against changes fields
// OBJECTID, Name, GlobalID give entries -1, 2, 1, with targetKeyIndex 1 and keyIndex 2, when the
// first is the object id and GlobalID the key.
HRESULT GPUtilities::MapDeltaFields(ITable* target, ITable* changes, DeltaFieldMap& map)
{
    RETURN_HR_IF(E_POINTER, !target || !changes);
    map = DeltaFieldMap{};
    BString changesName;
    if (const auto dataset = QueryAs<IDataset>(changes))
        (void)dataset->get_Name(changesName.put());
    // Each table's own shape field is needed, because the two may be named differently and the
    // length and area columns take their names from it.
    const std::wstring targetShape = ShapeFieldOf(target);
    const std::wstring changesShape = ShapeFieldOf(changes);
    std::vector<FieldFacts> targetFields;
    std::vector<FieldFacts> changeFields;
    RETURN_IF_FAILED(FieldsOf(target, targetFields));
    RETURN_IF_FAILED(FieldsOf(changes, changeFields));
    map.entries.assign(targetFields.size(), -1);
    for (std::size_t i = 0; i < targetFields.size(); ++i) {
        const FieldFacts& field = targetFields[i];
        if (field.type == kObjectIdField || IsGeometryAttribute(field.name, targetShape))
            continue;
        if (field.type == kGlobalKeyField) {
            map.keyName = field.name;
            map.targetKeyIndex = static_cast<LONG>(i);
        }
        // The changes table may carry its own name before a field's: for a table Roads, both Name
        // and Roads.Name match the target field Name.
        const std::wstring qualified = std::wstring(changesName.view()) + L"." + field.name;
        for (std::size_t j = 0; j < changeFields.size(); ++j) {
            const FieldFacts& source = changeFields[j];
            if (source.type == kObjectIdField || IsGeometryAttribute(source.name, changesShape))
                continue;
            // Noted while looking for a name match but independent of it, so the key is found even
            // where the two key fields have different names.
            if (source.type == kGlobalKeyField)
                map.keyIndex = static_cast<LONG>(j);
            // The first match in field order stays; a later field of the same name does not
            // replace it.
            if (map.entries[i] < 0 && (EqualsNoCase(source.name, field.name) || EqualsNoCase(source.name, qualified)))
                map.entries[i] = static_cast<LONG>(j);
        }
    }
    return S_OK;
}

// Follows each delta to its source dataset and its table of changed rows, and writes those rows in
// an edit session. A failure undoes the session then open, but datasets whose sessions have
// already ended keep their changes.
HRESULT GPUtilities::ApplyConsolidationChanges(IDataElement* workspace, IGPMessages* messages, IUnknown* cancelTracker)
{
    RETURN_HR_IF(E_FAIL, !workspace);
    // The tracker is asked here, before anything is opened, so E_ABORT means that nothing was
    // written. A null tracker counts as permission to go on.
    if (const auto tracker = QueryAs<ICancelTracker>(cancelTracker)) {
        VARIANT_BOOL keepGoing = VARIANT_TRUE;
        if (tracker->Continue(&keepGoing) != S_OK || keepGoing == VARIANT_FALSE)
            return E_ABORT;
    }
    return Boundary([&]() -> HRESULT {
        // Does nothing without a message sink, and drops the sink's own failure so that the caller
        // gets the error that led to the report.
        const auto report = [&](std::wstring_view text) {
            if (messages)
                (void)MessageRequest06(kErrorType, kCannotOpenMessage, BString(text).get(), messages);
        };
        BString pathText;
        RETURN_IF_FAILED(workspace->get_CatalogPath(pathText.put()));
        const std::wstring path(pathText.view());
        VARIANT_BOOL exists = VARIANT_FALSE;
        std::error_code error;
        const auto value = QueryAs<IGPValue>(workspace);
        // A local path that exists on disk is enough. Other paths, and local ones not found, are
        // put to the data existence test, whose answer counts just when the call succeeds.
        if (!(IsLocal(path) && fs::exists(fs::path(platform::SystemPathFromWide(path)), error)) &&
            !(value && SUCCEEDED(static_cast<IGPUtilities4*>(this)->ValueDataExistsNoCache(value.get(), &exists)) &&
              exists != VARIANT_FALSE)) {
            report(path);
            return E_FAIL;
        }

        // The four tables and the places of their fields.
        std::array<ComPtr<ITable>, std::size(kChangeTables)> tables;
        std::array<std::array<LONG, 4>, std::size(kChangeTables)> fields{};
        // All four tables are opened and their fields found before the passes begin, so an
        // incomplete geodatabase is refused with no source touched.
        for (std::size_t t = 0; t < std::size(kChangeTables); ++t) {
            const std::wstring tablePath = Joined(path, kChangeTables[t].name);
            const HRESULT opened = OpenTableOfPath(tablePath.c_str(), tables[t].put());
            if (FAILED(opened) || !tables[t]) {
                report(tablePath);
                return FAILED(opened) ? opened : E_FAIL;
            }
        }
        for (std::size_t t = 0; t < std::size(kChangeTables); ++t) {
            for (std::size_t f = 0; f < kChangeTables[t].fields.size() && kChangeTables[t].fields[f]; ++f) {
                LONG index = -1;
                if (FAILED(tables[t]->FindField(BString(kChangeTables[t].fields[f]).get(), &index)) || index < 0) {
                    report(kChangeTables[t].fields[f]);
                    return E_FAIL;
                }
                // Kept by table and by position in the row's list, so later reads such as
                // fields[kDeltas][kChangeType] need no lookup by name.
                fields[t][f] = index;
            }
        }
        // Read once per call, so all passes are held to the same list.
        const std::vector<fs::path> allowed = AllowedWorkspaces();

        // Each pass scans all deltas again and takes the datasets whose PassOf equals its number.
        // If the first delta is for a line dataset and the second for a point dataset, pass 1
        // writes the second and pass 2 the first.
        for (int pass = 1; pass <= 4; ++pass) {
            // Rows written or deleted in the pass, told to the message sink.
            LONG applied = 0;
            // The dataset id of the latest group of deltas, kept even when that dataset was passed
            // over, so the rest of its group is skipped without opening it again.
            std::optional<LONG> current;
            ComPtr<ITable> target;
            bool editing = false;
            // Every way out while a session is open discards its edits.
            const auto fail = [&](HRESULT hr) {
                // True discards the edits, while the ordinary ends below pass false. The status of
                // the discard is dropped so that the first failure is the one returned.
                if (editing)
                    (void)FinishEditSession(VARIANT_TRUE);
                editing = false;
                return hr;
            };
            ComPtr<ICursor> deltas;
            RETURN_IF_FAILED(tables[kDeltas]->Search(nullptr, VARIANT_FALSE, deltas.put()));
            ComPtr<IRow> delta;
            while (deltas->NextRow(delta.put()) == S_OK) {
                LONG itemId = 0;
                LONG changeType = 0;
                LONG datasetId = 0;
                if (FAILED(NumberOf(delta.get(), fields[kDeltas][kChangeDataset], datasetId)))
                    continue;
                // A run of deltas with one dataset id shares one session. Ids 5, 5, 7 make two
                // sessions; 5, 7, 5 make three, as a dataset that comes back is opened anew.
                if (!current || *current != datasetId) {
                    if (editing) {
                        // Lowered before the session is finished, so that it is not finished a
                        // second time. This must happen before the next dataset's session is
                        // prepared.
                        editing = false;
                        RETURN_IF_FAILED(FinishEditSession(VARIANT_FALSE));
                    }
                    // Both are set before the lookups, so any continue below leaves a null target
                    // under the current id and the group's remaining deltas stop at the target
                    // test.
                    target.reset();
                    current = datasetId;
                    ComPtr<IRow> dataset;
                    std::wstring name;
                    ComPtr<IRow> mapping;
                    // The id is the object id of a row in the datasets table. Id 4 might give the
                    // name Roads; the mapping row whose ToName is Roads then gives /data/city.gdb
                    // and Streets, and /data/city.gdb/Streets is the target.
                    if (FAILED(tables[kDatasets]->GetRow(datasetId, dataset.put())) ||
                        FAILED(TextOf(dataset.get(), fields[kDatasets][kDatasetName], name)) ||
                        FirstRow(tables[kMapping].get(), EqualsClause(kChangeTables[kMapping].fields[kToName], name),
                                 mapping) != S_OK)
                        continue;
                    std::wstring fromWorkspace;
                    std::wstring fromName;
                    if (FAILED(TextOf(mapping.get(), fields[kMapping][kFromWorkspace], fromWorkspace)) ||
                        FAILED(TextOf(mapping.get(), fields[kMapping][kFromName], fromName)))
                        continue;
                    ComPtr<ITable> opened;
                    const std::wstring targetPath = Joined(fromWorkspace, fromName);
                    // The pass of a dataset is known once it is open, so one that belongs to
                    // another pass is opened and let go here.
                    if (FAILED(OpenTableOfPath(targetPath.c_str(), opened.put())) || !opened ||
                        PassOf(opened.get()) != pass)
                        continue;
                    // Stands before PrepareEditSession, so no session is begun on a workspace that
                    // is not listed. The plain return is enough, as the previous session has ended
                    // and no new one is open.
                    if (!IsAllowed(allowed, fromWorkspace)) {
                        report(targetPath);
                        return E_ACCESSDENIED;
                    }
                    RETURN_IF_FAILED(PrepareEditSession(opened.get()));
                    // Raised only after the session was prepared; from here to its end, errors
                    // must leave through fail so that the edits are discarded.
                    editing = true;
                    target = std::move(opened);
                }
                if (!target)
                    continue;
                if (FAILED(NumberOf(delta.get(), fields[kDeltas][kRecordsetClass], itemId)) ||
                    FAILED(NumberOf(delta.get(), fields[kDeltas][kChangeType], changeType)))
                    continue;

                // The table of changed rows, named by its item.
                ComPtr<IRow> item;
                // RecordsetClassID is the object id of a row in the items table, whose Name is the
                // table of changed rows in the consolidated geodatabase.
                const HRESULT found = tables[kItems]->GetRow(itemId, item.put());
                if (FAILED(found) || !item)
                    return fail(FAILED(found) ? found : E_FAIL);
                std::wstring itemName;
                if (FAILED(TextOf(item.get(), fields[kItems][kItemName], itemName)))
                    return fail(E_FAIL);
                const std::wstring changesPath = Joined(path, itemName);
                ComPtr<ITable> changes;
                const HRESULT openedChanges = OpenTableOfPath(changesPath.c_str(), changes.put());
                if (FAILED(openedChanges) || !changes) {
                    report(changesPath);
                    return fail(FAILED(openedChanges) ? openedChanges : E_FAIL);
                }
                // Made anew for each delta, since every changes table may order its fields
                // differently.
                DeltaFieldMap map;
                if (const HRESULT mapped = MapDeltaFields(target.get(), changes.get(), map); FAILED(mapped))
                    return fail(mapped);
                const ComPtr<ITableWrite> writer = TableLevelWriter(target.get());
                const auto givenIds = QueryAs<ITableObjectIDRows>(target.get());
                VARIANT_BOOL takesIds = VARIANT_FALSE;
                // Set back to false on failure, as the failed call may have altered it. Without
                // this flag, ids are left to the target.
                if (const auto flag = QueryAs<IDatasetModeFlag>(target.get()); !flag || FAILED(flag->get_Flag(&takesIds)))
                    takesIds = VARIANT_FALSE;

                ComPtr<ICursor> changed;
                if (const HRESULT searched = changes->Search(nullptr, VARIANT_FALSE, changed.put()); FAILED(searched))
                    return fail(searched);
                ComPtr<IRow> row;
                while (changed->NextRow(row.put()) == S_OK) {
                    std::wstring key;
                    ComPtr<IRow> match;
                    LONG oid = -1;
                    (void)row->get_OID(&oid);
                    // Without a key field the rows are paired by object id, otherwise by the key's
                    // text. In both cases a null match means that the target has no such row,
                    // including when FirstRow returns S_FALSE.
                    if (map.keyIndex < 0) {
                        if (FAILED(target->GetRow(oid, match.put())))
                            match.reset();
                    } else {
                        if (FAILED(TextOf(row.get(), map.keyIndex, key)) ||
                            FAILED(FirstRow(target.get(), EqualsClause(map.keyName, key), match)))
                            match.reset();
                    }
                    HRESULT done = S_OK;
                    if (changeType == kDeleted) {
                        // A row already gone is no error and is not counted, so the same deletions
                        // can be applied twice.
                        if (!match)
                            continue;
                        if (writer) {
                            done = writer->DeleteRow(match.get());
                        } else {
                            const auto deletable = QueryAs<IRowDelete>(match.get());
                            done = deletable ? deletable->Delete() : E_NOINTERFACE;
                        }
                    } else if (changeType == kInserted || changeType == kUpdated) {
                        // Inserts and updates share this path: a matching row is overwritten and a
                        // missing one is created, so an insert whose row is already there adds no
                        // second one.
                        ComPtr<IRow> written = match;
                        if (!written) {
                            // An updated row missing from the target is made again under its old
                            // id where the target takes ids, so id 17 stays 17. An insert gets
                            // whatever id CreateRow gives.
                            done = changeType == kUpdated && takesIds != VARIANT_FALSE && givenIds && oid > 0
                                       ? givenIds->CreateRowWithObjectID(oid, written.put())
                                       : target->CreateRow(written.put());
                        }
                        // Target fields without a source are left as they are. The first failing
                        // field ends the loop through its condition.
                        for (std::size_t i = 0; SUCCEEDED(done) && i < map.entries.size(); ++i) {
                            if (map.entries[i] < 0)
                                continue;
                            Variant fieldValue;
                            done = ValueOf(row.get(), map.entries[i], fieldValue);
                            if (SUCCEEDED(done))
                                done = written->put_Value(static_cast<LONG>(i), fieldValue.get());
                        }
                        // Writes the key text used for the lookup, which covers key fields whose
                        // names differ and so have no entry. Without it a created row could not be
                        // found by its key next time.
                        if (SUCCEEDED(done) && map.keyIndex >= 0 && map.targetKeyIndex >= 0)
                            done = written->put_Value(map.targetKeyIndex, Variant::FromString(key).get());
                        if (SUCCEEDED(done))
                            done = writer ? writer->WriteRow(written.get()) : written->Store();
                    } else {
                        continue;
                    }
                    // Undoes everything written in this session, including rows of earlier deltas
                    // for the same dataset.
                    if (FAILED(done))
                        return fail(done);
                    ++applied;
                }
            }
            // The loop closes a session when the next dataset id arrives, so the last one of the
            // pass is still open and must be finished here.
            if (editing) {
                editing = false;
                RETURN_IF_FAILED(FinishEditSession(VARIANT_FALSE));
            }
            (void)WriteDebugMessage(BString(L"consolidation pass " + std::to_wstring(pass) + L": " +
                                            std::to_wstring(applied) + L" rows applied")
                                        .get());
        }
        return S_OK;
    });
}

} // namespace kavo
