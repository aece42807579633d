// How a field mapping builds its default field maps from its input tables.
#include "fields/GPFieldMapping.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "fields/FieldMappingSupport.h"
#include "fields/GPFieldMap.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "storefound/IFieldChecker.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPFieldInfo.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/IGPUtilitiesImpl.h"
#include "viewfound/Tavrin.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavo {
namespace {

using namespace mapping_detail;

// Catalog paths of databases; a table elsewhere keeps nullable fields.
constexpr std::array<std::wstring_view, 6> kDatabaseMarks{L".mdb", L".gdb", L".zor", L".wex", L".geodatabase",
                                                          L".dbconn"};

constexpr LONG kObjectIdFieldType = 6;
constexpr LONG kGlobalIdFieldType = 11;
// Values of the mode handed to Initialize. Target table mode first builds maps from the target's
// fields and keeps its table through later updates. Keep-all mode gives a field whose name is
// already mapped a map of its own, unless the maps are fixed, instead of joining it to the
// existing one. The last mode skips the search of the open map. In the default builder, mode 0
// alone leaves out fields that cannot be edited, global ids excepted.
constexpr LONG kTargetTableMode = 2;
constexpr LONG kKeepAllMode = 3;
constexpr LONG kNoMapLookupMode = 4;

// Whether two objects stand for the same table. Feature classes match only
// feature classes of the same shape type (a light copy, which keeps no
// shape, matches by its path); data elements match by catalog path ("/"
// and "\" alike, case ignored); objects that are no data elements at all
// count as the same, one data element and one other as different.
bool IsSameTable(IUnknown* a, IUnknown* b)
{
    // Equal shape types do not settle the matter: they only let the comparison go on to the
    // catalog paths below.
    auto first = QueryAs<IDEGdbFeatureClass3>(a);
    auto second = QueryAs<IDEGdbFeatureClass3>(b);
    if (first && second) {
        LONG one = -1;
        LONG other = -1;
        if (FAILED(first->get_ShapeType(&one)) || FAILED(second->get_ShapeType(&other)) || one != other)
            return false;
    } else if ((first && !QueryAs<IDELightTable>(b)) || (second && !QueryAs<IDELightTable>(a))) {
        return false;
    }
    auto x = QueryAs<IDataElement>(a);
    auto y = QueryAs<IDataElement>(b);
    if (!x || !y)
        return !x && !y;
    const std::wstring one = CatalogPathOf(a);
    const std::wstring other = CatalogPathOf(b);
    // An empty path identifies nothing, so two data elements without paths count as different
    // tables.
    return !one.empty() && !other.empty() && SameCatalogPath(one, other);
}

// The name rules of the default builder: a qualified name keeps its last
// part, or has its qualifier's points turned into "_".
std::wstring CleanQualifiedName(bool qualify, bool forAlias, std::wstring_view qualifier, std::wstring text)
{
    if (text.empty())
        return text;
    // Applies the rules for one separator and answers false when nothing follows its last
    // occurrence. With qualifier "roads" and qualifying on, "roads.ID" becomes "ID" and
    // "owners.ID" becomes "owners_ID", while an alias "owners.ID" stays as it is. With qualifying
    // off, both names become "ID".
    const auto apply = [&](wchar_t mark) {
        const std::size_t last = text.rfind(mark);
        const std::size_t p = last == std::wstring::npos ? 0 : last + 1;
        if (p >= text.size())
            return false;
        std::wstring qualified(qualifier);
        qualified += mark;
        if (!qualify || ContainsNoCase(text, qualified))
            text = text.substr(p);
        else if (!forAlias)
            for (wchar_t& c : text)
                if (c == mark)
                    c = L'_';
        return true;
    };
    // A text that ends in a point has no last part to keep, so it is split at ":" instead; with
    // qualifying off, "a:b." becomes "b.".
    if (!apply(L'.') && !text.empty() && text.back() == L'.')
        apply(L':');
    return text;
}

HRESULT CleanFieldNames(std::wstring_view baseName, bool qualify, IField* field)
{
    auto edit = QueryAs<IFieldEdit>(field);
    RETURN_HR_IF_NULL(E_FAIL, edit);
    const std::wstring name = NameOf(field);
    BString alias;
    RETURN_IF_FAILED(field->get_AliasName(alias.put()));
    // A name qualified by its own table loses the qualifier, one qualified
    // by another table keeps it (as "<table>_<name>"); a "Shape." name has
    // its points turned into "_".
    const std::size_t point = name.find(L'.');
    const bool shape = point != std::wstring::npos && EqualsNoCase(std::wstring_view(name).substr(0, point), L"Shape");
    // A "Shape." name is its own qualifier. The name followed by another point cannot occur inside
    // the name, so while names are qualified the cutting branch is not taken and "Shape.Len"
    // becomes "Shape_Len".
    const std::wstring qualifier = shape ? name : std::wstring(baseName);
    RETURN_IF_FAILED(edit->put_Name(BString(CleanQualifiedName(qualify, false, qualifier, name)).get()));
    return edit->put_AliasName(
        BString(CleanQualifiedName(qualify, true, qualifier, std::wstring(alias.view()))).get());
}

// What the open map shows of a table: its feature layer or table view, if
// any.
struct MapMember {
    ComPtr<IGPFeatureLayer> layer;
    ComPtr<IGPTableView> view;

    bool found() const noexcept { return layer || view; }
    void take(IUnknown* object)
    {
        // A layer takes precedence: once one is held, no view is taken. A view that was taken
        // first stays, but element and fieldInfo still ask the layer before it.
        if (!layer)
            layer = QueryAs<IGPFeatureLayer>(object);
        if (!view && !layer)
            view = QueryAs<IGPTableView>(object);
    }
    // The member's own table element: the layer's feature class, else the
    // table view's table.
    ComPtr<IDataElement> element() const
    {
        ComPtr<IDataElement> element;
        if (layer && SUCCEEDED(layer->get_DEFeatureClass(element.put())) && element)
            return element;
        ComPtr<IDETable> table;
        if (view && SUCCEEDED(view->get_DETable(table.put())) && table)
            return QueryAs<IDataElement>(table.get());
        return nullptr;
    }
    ComPtr<IGPFieldInfo> fieldInfo() const
    {
        ComPtr<IGPFieldInfo> info;
        if (layer && SUCCEEDED(layer->get_FieldInfo(info.put())) && info)
            return info;
        info = nullptr;
        if (view && SUCCEEDED(view->get_FieldInfo(info.put())) && info)
            return info;
        return nullptr;
    }
};

// The layer or table of the open map for a table: by path, then by the
// table's name, then as a standalone table.
void LookUpInMap(IGPUtilities4* utilities, const std::wstring& path, IUnknown* table, MapMember& member)
{
    // One lookup can answer with a dataset, a value or both, and either may be the layer or the
    // view, so both are offered to the member. A failed lookup leaves the member as it was, which
    // lets the next attempt run.
    const auto byPath = [&](const std::wstring& text) {
        ComPtr<IDataset> found;
        ComPtr<IGPValue> value;
        if (SUCCEEDED(utilities->GetMapMemberAndDatasetFromPath(BString(text).get(), found.put(), value.put()))) {
            member.take(found.get());
            member.take(value.get());
        }
    };
    byPath(path);
    if (!member.found() && !path.empty()) {
        BString alias;
        if (auto element = QueryAs<IDataElement>(table);
            element && SUCCEEDED(element->get_Name(alias.put())) && !alias.view().empty())
            byPath(std::wstring(alias.view()));
    }
    if (!member.found()) {
        ComPtr<IDataset> found;
        ComPtr<IGPTableView> view;
        if (SUCCEEDED(utilities->AddStandaloneTableEx(BString(path).get(), found.put(), view.put())))
            member.take(view.get());
    }
}

ComPtr<IFields> FieldsOf(IUnknown* element)
{
    // Gives null both for an object that is no table and for a table whose fields cannot be read.
    // CountOf accepts that null.
    ComPtr<IFields> fields;
    auto table = QueryAs<IDETable>(element);
    if (!table || FAILED(table->get_Fields(fields.put())))
        return nullptr;
    return fields;
}

LONG CountOf(IFields* fields)
{
    // A missing collection and a failed count both give 0, so loops bounded by this count do not
    // run and need no null test of their own.
    LONG count = 0;
    if (!fields || FAILED(fields->get_FieldCount(&count)))
        return 0;
    return count;
}

// The fields of a table opened through the name object of its element.
ComPtr<IFields> OpenedFields(IGPUtilities4* utilities, IUnknown* element)
{
    // Goes from the element to its name object, from there to the opened table, and on to the
    // fields. A failure at each step gives null, which the callers take as fields that stay
    // unknown rather than as an error.
    ComPtr<IName> name;
    ComPtr<IUnknown> opened;
    ComPtr<IFields> fields;
    if (!utilities || FAILED(utilities->GetServerConnectionName(element, name.put())) || !name ||
        FAILED(name->Open(opened.put())))
        return nullptr;
    auto table = QueryAs<ITable>(opened.get());
    if (!table || FAILED(table->get_Fields(fields.put())))
        return nullptr;
    return fields;
}

std::wstring TextAt(IGPFieldInfo* info, LONG position, HRESULT (IGPFieldInfo::*get)(LONG, BSTR*))
{
    // The member pointer picks which text of the entry is read, such as the field name or the new
    // field name. A failed read looks the same as an empty text.
    BString text;
    if (FAILED((info->*get)(position, text.put())))
        return {};
    return std::wstring(text.view());
}

// A Text field longer than the map's output field lengthens it. The map
// holds its output field by reference, so the field it keeps is changed.
void RaiseOutputLength(IGPFieldMap* map, IField* field)
{
    ComPtr<IField> output;
    LONG theirs = 0;
    LONG ours = 0;
    // The length only grows: an output of 50 meeting an input of 80 becomes 80, and a later input
    // of 60 changes nothing.
    if (FAILED(map->get_OutputField(output.put())) || FAILED(field->get_Length(&theirs)) ||
        FAILED(output->get_Length(&ours)) || theirs <= ours)
        return;
    if (auto edit = QueryAs<IFieldEdit>(output.get()); edit && SUCCEEDED(edit->put_Length(theirs)))
        map->putref_OutputField(output.get());
}

// The workspace a field checker validates for: the object itself, or the
// workspace of a dataset or workspace name.
ComPtr<IWorkspace> OutputWorkspaceOf(IUnknown* object)
{
    if (auto workspace = QueryAs<IWorkspace>(object))
        return workspace;
    ComPtr<IWorkspaceName> workspaceName = QueryAs<IWorkspaceName>(object);
    // A workspace name given directly is used as it is; only a dataset name without that interface
    // is asked for the workspace it belongs to.
    if (auto dataset = QueryAs<IDatasetName>(object); dataset && !workspaceName)
        dataset->get_WorkspaceName(workspaceName.put());
    ComPtr<IUnknown> opened;
    auto name = QueryAs<IName>(workspaceName.get());
    if (!name || FAILED(name->Open(opened.put())))
        return nullptr;
    return QueryAs<IWorkspace>(opened.get());
}

} // namespace

// ---------------------------------------------------------------------------
// IGPFieldMapping: building from tables

HRESULT GPFieldMapping::EnsureTables()
{
    // The list is created on first use, so methods that reach for tables_ have to pass through
    // here first, directly or through SyncTablesFromFieldMaps.
    if (!tables_)
        RETURN_IF_FAILED(NewArray(tables_));
    return S_OK;
}

HRESULT GPFieldMapping::TableElementOf(IUnknown* element, ComPtr<IDEGdbTable7>& table)
{
    table = QueryAs<IDEGdbTable7>(element);
    // S_OK does not mean a table was found: an element that is neither a table nor a value with a
    // table behind it leaves the pointer null, and callers test it.
    if (table || !utilities_ || !QueryAs<IGPValue>(element))
        return S_OK;
    ComPtr<IUnknown> source;
    if (SUCCEEDED(utilities_->GetReportDataSource(element, source.put())) && source)
        table = QueryAs<IDEGdbTable7>(source.get());
    return S_OK;
}

HRESULT GPFieldMapping::SyncTablesFromFieldMaps()
{
    RETURN_IF_FAILED(EnsureTables());
    LONG count = 0;
    RETURN_IF_FAILED(tables_->get_Count(&count));
    // Only an empty list is filled, so tables already held are not mixed with those that the field
    // maps name. Without the utilities no elements can be made, and the list stays empty.
    if (count > 0 || !utilities_)
        return S_OK;
    std::vector<std::wstring> known;
    for (const auto& map : fieldMaps_) {
        LONG entries = 0;
        RETURN_IF_FAILED(map->get_FieldCount(&entries));
        for (LONG i = 0; i < entries; ++i) {
            ComPtr<IDEGdbTable7> table;
            RETURN_IF_FAILED(map->GetInputTable(i, table.put()));
            const std::wstring path = CatalogPathOf(table.get());
            // Each table is taken once, by catalog path: three maps with inputs from the same two
            // tables give six entries but two tables. The path is remembered even when no element
            // can be made for it, so later entries do not try again.
            bool seen = false;
            for (const auto& other : known)
                seen = seen || SameCatalogPath(other, path);
            if (seen)
                continue;
            known.push_back(path);
            auto value = QueryAs<IGPValue>(table.get());
            // The type stays null when the map's table is no value; the element is then asked for
            // by path alone.
            ComPtr<IGPDataType> type;
            if (value)
                value->get_DataType(type.put());
            // Only a table element joins the list.
            ComPtr<IDataElement> element;
            if (SUCCEEDED(utilities_->MakeOutputDataElement(BString(path).get(), type.get(), BString(L"").get(),
                                                            element.put())) &&
                QueryAs<IDEGdbTable7>(element.get()))
                RETURN_IF_FAILED(tables_->Add(element.get()));
        }
    }
    return S_OK;
}

HRESULT GPFieldMapping::UpdateTables(IArray* tables, IUnknown* outputWorkspace)
{
    RETURN_HR_IF_NULL(E_POINTER, tables);
    return Boundary([&]() -> HRESULT {
        // Has to come first: it creates tables_ if needed and fills it from existing field maps.
        // Otherwise tables those maps already use would look new below and get default inputs a
        // second time.
        RETURN_IF_FAILED(SyncTablesFromFieldMaps());
        ComPtr<IArray> added;
        RETURN_IF_FAILED(NewArray(added));
        std::vector<ComPtr<IUnknown>> dropped;
        // The checker belongs to the workspace of this call. It is dropped even when no new one
        // can be made, and CorrectOutputFields then leaves out the validation.
        fieldChecker_ = nullptr;
        if (auto workspace = OutputWorkspaceOf(outputWorkspace)) {
            ComPtr<IFieldChecker> checker;
            if (SUCCEEDED(OxCreateInstance(CLSID_FieldChecker, checker)) && checker &&
                SUCCEEDED(checker->putref_ValidateWorkspace(workspace.get())))
                fieldChecker_ = std::move(checker);
        }
        // The given tables as table elements, so that a value standing for
        // a table compares by its table.
        LONG given = 0;
        RETURN_IF_FAILED(tables->get_Count(&given));
        std::vector<ComPtr<IUnknown>> givenTables;
        for (LONG i = 0; i < given; ++i) {
            ComPtr<IUnknown> element;
            RETURN_IF_FAILED(tables->get_Element(i, element.put()));
            ComPtr<IDEGdbTable7> table;
            RETURN_IF_FAILED(TableElementOf(element.get(), table));
            // An element that leads to no table element is kept as it stands, so givenTables has
            // the same positions as the given array and the index i below fits both.
            givenTables.push_back(table ? ComPtr<IUnknown>(table.get()) : element);
        }
        LONG held = 0;
        RETURN_IF_FAILED(tables_->get_Count(&held));
        // A snapshot of the list: the comparisons and the removal loop work from it while tables_
        // itself shrinks.
        std::vector<ComPtr<IUnknown>> heldTables;
        for (LONG i = 0; i < held; ++i) {
            ComPtr<IUnknown> element;
            RETURN_IF_FAILED(tables_->get_Element(i, element.put()));
            heldTables.push_back(std::move(element));
        }
        for (LONG i = 0; i < given; ++i) {
            bool known = false;
            for (const auto& table : heldTables)
                known = known || IsSameTable(givenTables[i].get(), table.get());
            // With A and B held and B and C given, C is added here and A is dropped below. The
            // element goes in as it was given; AddDefaultFieldMaps finds its table again.
            if (!known) {
                ComPtr<IUnknown> element;
                RETURN_IF_FAILED(tables->get_Element(i, element.put()));
                RETURN_IF_FAILED(added->Add(element.get()));
            }
        }
        for (const auto& table : heldTables) {
            bool stays = false;
            for (const auto& other : givenTables)
                stays = stays || IsSameTable(table.get(), other.get());
            // The target's fields define the output in this mode, so its table stays although it
            // is not among the given input tables.
            if (!stays && mappingMode_ == kTargetTableMode && targetTable_)
                stays = IsSameTable(table.get(), targetTable_.get());
            if (!stays)
                dropped.push_back(table);
        }
        for (const auto& table : dropped) {
            if (!QueryAs<IDEGdbTable7>(table.get()))
                continue;
            auto clonable = QueryAs<IClone>(table.get());
            // Counted anew for each dropped table, because the removals before it have shortened
            // the list.
            RETURN_IF_FAILED(tables_->get_Count(&held));
            for (LONG i = 0; i < held; ++i) {
                ComPtr<IUnknown> element;
                RETURN_IF_FAILED(tables_->get_Element(i, element.put()));
                VARIANT_BOOL equal = VARIANT_FALSE;
                // The entry is found by its clone comparison rather than by path. The loop stops
                // after one removal, since the remaining indexes and the count no longer fit.
                if (clonable && SUCCEEDED(clonable->IsEqual(QueryAs<IClone>(element.get()).get(), &equal)) && equal) {
                    RETURN_IF_FAILED(tables_->Remove(i));
                    break;
                }
            }
            for (const auto& map : fieldMaps_) {
                LONG entries = 0;
                RETURN_IF_FAILED(map->get_FieldCount(&entries));
                // Counts down because removing an input shifts only the entries behind it: with
                // inputs 1 and 2 to go, removing 2 first leaves 1 in place.
                for (LONG i = entries - 1; i >= 0; --i) {
                    ComPtr<IDEGdbTable7> entryTable;
                    RETURN_IF_FAILED(map->GetInputTable(i, entryTable.put()));
                    if (IsSameTable(entryTable.get(), table.get()))
                        RETURN_IF_FAILED(map->RemoveInputField(i));
                }
            }
        }
        // Maps left without inputs go before the new tables are added, so that their output names
        // are free again when AddDefaultFieldMaps builds its index. Fixed maps stay even when
        // empty and can take inputs from the new tables.
        if (!fixedFieldMaps_) {
            // The index is unsigned, so it is tested before it is lowered: three maps are visited
            // as 2, 1, 0. Erasing moves only maps that were already visited.
            for (std::size_t i = fieldMaps_.size(); i-- > 0;) {
                LONG entries = 0;
                RETURN_IF_FAILED(fieldMaps_[i]->get_FieldCount(&entries));
                if (entries == 0)
                    fieldMaps_.erase(fieldMaps_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Correction comes last because it works on the output fields of all maps, those just
        // added included.
        RETURN_IF_FAILED(AddDefaultFieldMaps(added.get()));
        return CorrectOutputFields();
    });
}

HRESULT GPFieldMapping::AddDefaultFieldMaps(IArray* added)
{
    RETURN_IF_FAILED(EnsureTables());
    // Maps a folded field name to a position in fieldMaps_. The positions stay valid because this
    // method only appends maps; erasing or reordering them here would make later inputs join the
    // wrong map.
    std::unordered_map<std::wstring, std::size_t> index;
    for (std::size_t i = 0; i < fieldMaps_.size(); ++i) {
        ComPtr<IField> output;
        if (SUCCEEDED(fieldMaps_[i]->get_OutputField(output.put())) && output)
            index[FoldedText(NameOf(output.get()))] = i;
    }
    // The first free name of a pattern, or nothing when every one is taken.
    const auto reserve = [&](const std::wstring& stem, const wchar_t* joiner) -> std::wstring {
        // Tries "Code1", "Code2" and so on with an empty joiner, or "CODE_1", "CODE_2" with "_".
        // The name is only looked up here; it counts as taken once the finished map is entered in
        // the index.
        for (LONG n = 1; n < 9999999; ++n) {
            std::wstring name = stem + joiner + std::to_wstring(n);
            if (!index.contains(FoldedText(name)))
                return name;
        }
        return {};
    };
    LONG count = 0;
    RETURN_IF_FAILED(added->get_Count(&count));
    for (LONG t = 0; t < count; ++t) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(added->get_Element(t, element.put()));
        ComPtr<IDEGdbTable7> table;
        RETURN_IF_FAILED(TableElementOf(element.get(), table));
        if (!table)
            continue;
        const std::wstring path = CatalogPathOf(table.get());
        const std::wstring baseName(BaseName(path));
        // A base name "<x>%_<name>" is looked up in the map as "<name>".
        std::wstring lookupPath = path;
        // For "a%_roads" the mark is at 1, so the name starts at 3 and gives "roads". With "a%_"
        // nothing would remain, and the full path is kept.
        if (const std::size_t percent = baseName.rfind(L'%');
            percent != std::wstring::npos && percent > 0 && baseName.size() > percent + 2)
            lookupPath = baseName.substr(percent + 2);
        ComPtr<IDEGdbTable7> copy;
        // A table that cannot be cloned is not listed but still gets its field maps.
        if (SUCCEEDED(CloneTable(table.get(), copy)))
            RETURN_IF_FAILED(tables_->Add(copy.get()));
        MapMember member;
        if (mappingMode_ != kNoMapLookupMode && utilities_)
            LookUpInMap(utilities_.get(), lookupPath, table.get(), member);
        const ComPtr<IGPFieldInfo> fieldInfo = member.fieldInfo();
        const ComPtr<IDataElement> memberElement = member.element();
        // The path of the member's own element is preferred, because the given table may be known
        // only by a layer's name, which would not show whether the data lies in a database.
        const std::wstring workspacePath = memberElement ? CatalogPathOf(memberElement.get()) : path;
        // Stays true only when none of the marks occurs in the path: "C:\data\roads.shp" is
        // outside, "C:\data\city.gdb\roads" is not. Fields from outside are made nullable further
        // down.
        bool outside = true;
        for (const auto mark : kDatabaseMarks)
            outside = outside && !ContainsNoCase(workspacePath, mark);
        ComPtr<IFields> fields = FieldsOf(table.get());
        // An element without fields borrows them from the map member if there is one, and
        // otherwise from the opened table. Only the opened fields are stored in the element. If
        // both ways fail, the count is 0 and the table adds no maps.
        if (CountOf(fields.get()) == 0) {
            if (member.found()) {
                fields = FieldsOf(memberElement.get());
            } else if (auto opened = OpenedFields(utilities_.get(), table.get()); CountOf(opened.get()) > 0) {
                fields = std::move(opened);
                table->putref_Fields(fields.get());
            }
        }
        const LONG fieldCount = CountOf(fields.get());
        LONG infoCount = 0;
        // The field info is used only when it has as many entries as the collection. With a
        // different count, following its order could pass over fields, so the table's own order
        // and aliases are kept.
        const bool useInfo = fieldInfo && SUCCEEDED(fieldInfo->get_Count(&infoCount)) && infoCount == fieldCount;
        for (LONG k = 0; k < fieldCount; ++k) {
            // In the field info's order when it describes every field.
            LONG at = k;
            if (useInfo) {
                LONG named = -1;
                const BString infoName(TextAt(fieldInfo.get(), k, &IGPFieldInfo::get_FieldName));
                // An info name that the collection does not know leaves the position at k.
                if (SUCCEEDED(fields->FindField(infoName.get(), &named)) && named >= 0)
                    at = named;
            }
            ComPtr<IField> field;
            if (FAILED(fields->get_Field(at, field.put())) || !field)
                continue;
            const LONG type = TypeOf(field.get());
            if (type == kObjectIdFieldType || type == kGeometryFieldType)
                continue;
            // Starts true, so a field that cannot tell counts as editable. AddTargetFieldMaps
            // starts from false and treats such a field the opposite way.
            VARIANT_BOOL editable = VARIANT_TRUE;
            field->get_Editable(&editable);
            if (!editable && type != kGlobalIdFieldType && mappingMode_ == 0)
                continue;
            const std::wstring name = NameOf(field.get());
            const std::size_t lastPoint = name.rfind(L'.');
            // Everything before the last point has to be "Shape": "Shape.Len" is skipped, while
            // "parcels.Shape.Len" goes on.
            if (lastPoint != std::wstring::npos && EqualsNoCase(std::wstring_view(name).substr(0, lastPoint), L"Shape"))
                continue;
            const std::wstring key = FoldedText(name);
            const auto found = index.find(key);
            std::wstring reserved;
            bool takesAlias = true;
            if (found != index.end()) {
                IGPFieldMap* existing = fieldMaps_[found->second].get();
                // Runs before the mode is looked at, so a longer text widens the existing output
                // field even when this field ends up in a map of its own.
                if (type == kTextFieldType)
                    RaiseOutputLength(existing, field.get());
                if (mappingMode_ != kKeepAllMode) {
                    const HRESULT hr = existing->AddInputField(table.get(), field.get(), -1, -1);
                    if (SUCCEEDED(hr)) {
                        LONG entries = 0;
                        existing->get_FieldCount(&entries);
                        // The last entry is the input just added. Table numbers start at 1 and
                        // follow the order of the added array, so the second new table has number
                        // 2.
                        existing->SetTableNumber(entries - 1, t + 1);
                        continue;
                    }
                    // Only a type conflict leads to a separate map; after other failures the field
                    // is left out.
                    if (hr != kIncompatibleFieldType)
                        continue;
                    // A "Code" whose type does not fit the map already there is indexed as
                    // "CODE1", and "CODE" keeps pointing to the first map. The field info's alias
                    // is not applied to such a field.
                    reserved = reserve(name, L"");
                    takesAlias = false;
                } else {
                    if (fixedFieldMaps_)
                        continue;
                    // The index entry of the first map stays as it is, so a third table with the
                    // same field finds it again and reserves "_2".
                    reserved = reserve(key, L"_");
                }
                if (reserved.empty())
                    continue;
            } else if (fixedFieldMaps_) {
                // With fixed maps, a field that matches no existing output name is left out.
                continue;
            }
            // The nullable flag, alias and name are changed below, so the work is done on a copy
            // and the table's own field keeps its values.
            ComPtr<IField> clone;
            if (FAILED(CopyField(field.get(), clone)))
                continue;
            auto edit = QueryAs<IFieldEdit>(clone.get());
            if (outside && edit)
                edit->put_IsNullable(VARIANT_TRUE);
            LONG described = -1;
            if (takesAlias && useInfo && edit && SUCCEEDED(fieldInfo->FindField(BString(name).get(), &described)) &&
                described >= 0) {
                // Set before CleanFieldNames runs, because that step reads the alias and applies
                // the name rules to it.
                const std::wstring alias = TextAt(fieldInfo.get(), described, &IGPFieldInfo::get_NewFieldName);
                if (!alias.empty())
                    edit->put_AliasName(BString(alias).get());
            }
            ComPtr<IGPFieldMap> map;
            RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFieldMap, map));
            RETURN_HR_IF_NULL(E_FAIL, map);
            // The clone serves as input and then as output field. It is added as input while it
            // still has the table's own field name; the cleaning comes afterwards.
            if (FAILED(map->AddInputField(table.get(), clone.get(), -1, -1)))
                continue;
            map->SetTableNumber(0, t + 1);
            CleanFieldNames(baseName, qualifyNames_ != VARIANT_FALSE, clone.get());
            // A map that fails here is dropped before it reaches the index, so a later table can
            // still open a map under the same name.
            if (FAILED(map->putref_OutputField(clone.get())) || FAILED(ValidateFieldMap(map.get())))
                continue;
            fieldMaps_.push_back(map);
            // The key is the field's name in its table, not the cleaned output name, so that an
            // equally named field of a later table in this run finds this map. A reserved name
            // takes its place so as not to hide the earlier map.
            index[reserved.empty() ? key : FoldedText(reserved)] = fieldMaps_.size() - 1;
        }
    }
    return S_OK;
}

HRESULT GPFieldMapping::CorrectOutputFields()
{
    return Boundary([&]() -> HRESULT {
        // The output fields are gathered in one collection so that the checker sees them together
        // rather than one at a time.
        ComPtr<IFieldsEdit> list;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_Fields, list));
        RETURN_HR_IF_NULL(E_FAIL, list);
        // The maps whose output fields the collection holds, in its order.
        std::vector<IGPFieldMap*> corrected;
        for (const auto& map : fieldMaps_) {
            ComPtr<IField> output;
            if (FAILED(map->get_OutputField(output.put())) || !output)
                continue;
            LONG entries = 0;
            ComPtr<IField> input;
            // With several inputs the domains and defaults could disagree, so only a single input
            // is used, and only when its type matches, since a default value has to fit the
            // field's type.
            if (SUCCEEDED(map->get_FieldCount(&entries)) && entries == 1 && SUCCEEDED(map->GetField(0, input.put())) &&
                TypeOf(input.get()) == TypeOf(output.get())) {
                // A single input of the same type lends its domain and
                // default value.
                auto edit = QueryAs<IFieldEdit>(output.get());
                ComPtr<IUnknown> domain;
                Variant value;
                // Both values are read before either is set, so a failed read does not leave the
                // output field with a new domain and an old default.
                if (edit && SUCCEEDED(input->get_Domain(domain.put())) && SUCCEEDED(input->get_DefaultValue(value.put()))) {
                    edit->putref_Domain(domain.get());
                    edit->put_DefaultValue(value.get());
                    map->putref_OutputField(output.get());
                }
            }
            RETURN_IF_FAILED(list->AddField(output.get()));
            // Grows in step with the collection: a map without an output field is in neither, and
            // position i means the same field in both.
            corrected.push_back(map.get());
        }
        // Without a checker the work ends here, with the domains and default values already
        // carried over.
        if (!fieldChecker_)
            return S_OK;
        ComPtr<IEnumFieldError> errors;
        ComPtr<IFields> fixed;
        // The checker's fields replace the output fields only one for one.
        if (FAILED(fieldChecker_->Validate(QueryAs<IFields>(list.get()).get(), errors.put(), fixed.put())) ||
            CountOf(fixed.get()) != static_cast<LONG>(corrected.size()))
            return S_OK;
        for (std::size_t i = 0; i < corrected.size(); ++i) {
            ComPtr<IField> field;
            if (SUCCEEDED(fixed->get_Field(static_cast<LONG>(i), field.put())) && field)
                corrected[i]->putref_OutputField(field.get());
        }
        return S_OK;
    });
}

HRESULT GPFieldMapping::Initialize(LONG mode, IUnknown* targetTable, IArray* tables)
{
    // The tables and the target are checked before anything is cleared, so a call refused here
    // leaves the present field maps untouched.
    RETURN_HR_IF_NULL(E_FAIL, tables);
    ComPtr<IDEGdbTable7> target;
    if (targetTable) {
        RETURN_IF_FAILED(TableElementOf(targetTable, target));
        RETURN_HR_IF_NULL(E_FAIL, target);
    }
    return Boundary([&]() -> HRESULT {
        if (!fieldMaps_.empty())
            RETURN_IF_FAILED(RemoveAll());
        // The mode is stored before UpdateTables is called, since the update and the default
        // builder both choose their behaviour by it.
        mappingMode_ = mode;
        if (target)
            targetTable_ = target;
        if (mode == kTargetTableMode && target)
            RETURN_IF_FAILED(AddTargetFieldMaps(target.get()));
        // Keep-all mode checks the output fields for the target's workspace.
        ComPtr<IDatasetName> workspace;
        // In the other modes, or when no name can be had, the workspace stays null; UpdateTables
        // then makes no checker and the output fields are not validated.
        if (mode == kKeepAllMode && target && utilities_) {
            ComPtr<IName> name;
            if (SUCCEEDED(utilities_->GetServerConnectionName(target.get(), name.put())) && name)
                workspace = QueryAs<IDatasetName>(name.get());
        }
        // Tables that do not know their fields yet read them from the table.
        LONG count = 0;
        RETURN_IF_FAILED(tables->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> element;
            RETURN_IF_FAILED(tables->get_Element(i, element.put()));
            auto table = QueryAs<IDEGdbTable7>(element.get());
            // Here a collection counts as known even when it is empty; AddDefaultFieldMaps looks
            // after tables with no fields in it.
            if (!table || FieldsOf(table.get()))
                continue;
            if (auto opened = OpenedFields(utilities_.get(), table.get()))
                table->putref_Fields(opened.get());
        }
        return UpdateTables(tables, workspace.get());
    });
}

HRESULT GPFieldMapping::AddTargetFieldMaps(IDEGdbTable7* target)
{
    const ComPtr<IFields> fields = FieldsOf(target);
    // Chooses the target fields that can be written: no object id, no geometry, and nothing
    // read-only except a global id. Editable starts false, so a field that cannot tell is left
    // out.
    const auto kept = [](IField* field) {
        const LONG type = TypeOf(field);
        VARIANT_BOOL editable = VARIANT_FALSE;
        field->get_Editable(&editable);
        return type != kObjectIdFieldType && type != kGeometryFieldType && (editable || type == kGlobalIdFieldType);
    };
    const auto add = [&](IField* output) -> HRESULT {
        ComPtr<IGPFieldMap> map;
        RETURN_IF_FAILED(OxCreateInstance(CLSID_GPFieldMap, map));
        RETURN_HR_IF_NULL(E_FAIL, map);
        // A field that the map refuses as output is passed over; only a failure to create the map
        // ends the build.
        if (SUCCEEDED(map->putref_OutputField(output)))
            AddFieldMap(map.get());
        return S_OK;
    };
    const std::vector<Tavrin::FieldInfoEntry> described = DisplayedFields(target);
    // Without a description from the open map, the fields follow the target's own order, and each
    // output field is a copy.
    if (described.empty()) {
        const LONG count = CountOf(fields.get());
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IField> field;
            ComPtr<IField> clone;
            if (SUCCEEDED(fields->get_Field(i, field.put())) && field && kept(field.get()) &&
                SUCCEEDED(CopyField(field.get(), clone)))
                RETURN_IF_FAILED(add(clone.get()));
        }
    } else {
        // The fields as the open map shows them, under the map's aliases.
        for (const Tavrin::FieldInfoEntry& entry : described) {
            LONG at = -1;
            ComPtr<IField> field;
            // The entry supplies only the name, the order and the alias; the field itself is
            // looked up in the target. An entry whose name the target does not have is skipped.
            if (!entry.field || !kept(entry.field.get()) || !fields ||
                FAILED(fields->FindField(BString(NameOf(entry.field.get())).get(), &at)) || at < 0 ||
                FAILED(fields->get_Field(at, field.put())) || !field)
                continue;
            BString alias(entry.alias);
            // An entry without an alias keeps the alias the field already has.
            if (alias.view().empty())
                field->get_AliasName(alias.put());
            if (auto edit = QueryAs<IFieldEdit>(field.get()))
                edit->put_AliasName(alias.get());
            RETURN_IF_FAILED(add(field.get()));
        }
    }
    ComPtr<IDEGdbTable7> copy;
    // Listing the target makes the following UpdateTables see it as held, so it gets no default
    // maps even when it is also among the given tables. If no field could be used, it is not
    // listed.
    if (!fieldMaps_.empty()) {
        RETURN_IF_FAILED(EnsureTables());
        if (SUCCEEDED(CloneTable(target, copy)))
            RETURN_IF_FAILED(tables_->Add(copy.get()));
    }
    return S_OK;
}

std::vector<Tavrin::FieldInfoEntry> GPFieldMapping::DisplayedFields(IDEGdbTable7* table)
{
    std::vector<Tavrin::FieldInfoEntry> described;
    auto impl = QueryAs<IGPUtilitiesImpl>(utilities_.get());
    if (!impl)
        return described;
    ComPtr<IDataset> member;
    ComPtr<IGPValue> value;
    // The status is not needed: a failed lookup that fills neither pointer makes the loop below
    // pass over both and return an empty list, which AddTargetFieldMaps answers with the table's
    // own fields.
    utilities_->GetMapMemberAndDatasetFromPath(BString(CatalogPathOf(table)).get(), member.put(), value.put());
    // The dataset is asked before the value, and the first of them that yields a description is
    // used, so the two are not merged.
    for (IUnknown* shown : {static_cast<IUnknown*>(member.get()), static_cast<IUnknown*>(value.get())}) {
        ComPtr<ILayerDataSource> displayTable;
        if (shown && SUCCEEDED(impl->GetLayerValueDatasetEx(shown, displayTable.put())) && displayTable &&
            SUCCEEDED(Tavrin::GetFieldInfos(displayTable.get(), described)) && !described.empty())
            break;
    }
    return described;
}

} // namespace kavo
