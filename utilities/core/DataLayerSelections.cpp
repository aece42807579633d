// Selections of layer and table values: the identifier set of the rows a
// value's map member selects, the selection set of those rows that the
// member's definition query admits, the cursors over them, and a value's
// identifier set handed to the registered records of its member.
#include "utilities/core/GPUtilities.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "docmodel/CIMDefinitions.h"
#include "elemfound/GPLayer.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IFIDSet.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ISelectionSet.h"
#include "storefound/ITable.h"
#include "toolrunner/IGPTableView.h"
#include "viewfound/LayerUtil.h"
#include "viewfound/MapEngine.h"

#include <string>

namespace kavo {
namespace {

// A layer or table view value's identifier set and whether it stands for a
// map member (a layer id of 1 or more).
struct ValueSelection {
    // Null means that the value has no set or that reading it failed. The code tests only the
    // pointer, so a set without rows still counts as a selection.
    ComPtr<IFIDSet> ids;
    bool ofMember = false;
};

// Reads a layer value or a table view value through the same two calls. Another kind of object
// keeps the id of -1 and gives no set and ofMember false.
ValueSelection SelectionOfValue(IUnknown* value)
{
    ValueSelection selection;
    LONG id = -1;
    if (auto layer = QueryAs<IGPLayer>(value)) {
        // Whatever a failed call may have left in the pointer is dropped, and a failed id likewise
        // goes back to -1, so later tests never rest on half-read results.
        if (FAILED(layer->get_FIDSet(selection.ids.put())))
            selection.ids.reset();
        if (FAILED(layer->get_LayerID(&id)))
            id = -1;
    } else if (auto view = QueryAs<IGPTableView>(value)) {
        if (FAILED(view->get_FIDSet(selection.ids.put())))
            selection.ids.reset();
        if (FAILED(view->get_LayerID(&id)))
            id = -1;
    }
    // The id -1, which also stands for a failed read, falls out by the same test as 0. Such a
    // value is answered from its own set in MakeLayerValueWithSelectionEx.
    selection.ofMember = id >= 1;
    return selection;
}

// The definition an object carries: its own, a value's or a map member's.
ComPtr<ICIMDefinition> DefinitionOfObject(IUnknown* object)
{
    // Live layers and standalone tables are held back from this branch even if they answer to
    // ICIMDefinition, so that their definition comes from GetMapMemberDefinition and the live
    // object is not taken for it.
    if (auto own = QueryAs<ICIMDefinition>(object); own && !QueryAs<IMELayer>(object) &&
                                                    !QueryAs<IMEStandaloneTable>(object))
        return own;
    if (QueryAs<IGPLayer>(object) || QueryAs<IGPTableView>(object))
        return GPUtilities::DefinitionOfLayerOrTableView(object);
    ComPtr<ICIMDefinition> definition;
    if (FAILED(GetMapMemberDefinition(object, definition.put())))
        definition.reset();
    return definition;
}

std::wstring PathOf(ICIMDefinition* definition)
{
    BString path;
    // No definition and no readable URI both give an empty path, which callers take to mean that
    // no record can be looked up.
    if (!definition || FAILED(definition->get_URI(path.put())))
        return {};
    return std::wstring(path.view());
}

// Applies the rules of FindMapMemberRecord, either slash and no regard to case, without building
// new strings: "Map\Roads" equals "map/roads".
bool SamePathAcrossSlashes(std::wstring_view a, std::wstring_view b)
{
    // Characters are compared one to one, so texts of different length cannot match. The test also
    // keeps b[i] within range.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const wchar_t x = a[i] == L'\\' ? L'/' : a[i];
        const wchar_t y = b[i] == L'\\' ? L'/' : b[i];
        // The case-blind comparison, on views of one character each, runs only when the plain one
        // finds a difference.
        if (x != y && !EqualsNoCase(std::wstring_view(&x, 1), std::wstring_view(&y, 1)))
            return false;
    }
    return true;
}

} // namespace

// Puts the rows of a selection set into an identifier filter. Nothing is returned, so a target of
// another kind, a null or empty selection or a failed copy shows only in the filter staying as it
// was. An empty selection thus does not narrow the filter to no rows.
void GPUtilities::GetFIDSetFromSelection(IUnknown* target, ISelectionSet* selection)
{
    auto filter = QueryAs<IFIDQueryFilter>(target);
    LONG count = 0;
    if (!filter || !selection || FAILED(selection->get_Count(&count)) || count == 0)
        return;
    ComPtr<IFIDSet> ids;
    if (FAILED(OxCreateInstance(CLSID_FIDSet, ids)) || !ids ||
        FAILED(storefound::AddSelectionSetToFIDSet(selection, ids.get())))
        return;
    (void)filter->putref_FIDSet(ids.get());
}

HRESULT GPUtilities::MakeLayerValueWithSelection(IUnknown* object, IFIDSet** fidSet)
{
    return MakeLayerValueWithSelectionEx(object, -1, fidSet);
}

// Takes the identifier set from the first source that settles it: the value's own set if it stands
// for no map member, the record registered under the member's path, the map's selection, and last
// the set a member's value carries. S_OK with fidSet null means that no set was found, so callers
// must test the pointer.
HRESULT GPUtilities::MakeLayerValueWithSelectionEx(IUnknown* object, LONG, IFIDSet** fidSet)
{
    RETURN_HR_IF(E_POINTER, !object || !fidSet);
    *fidSet = nullptr;
    return Boundary([&]() -> HRESULT {
        // A value that stands for no map member carries its own selection.
        const ValueSelection own = SelectionOfValue(object);
        // The set of a value that does stand for a map member is kept back and used only at the
        // end, when there is no record and the map gives no set.
        if (own.ids && !own.ofMember)
            return own.ids.copy_to(fidSet);

        // The member behind the object, and its definition.
        ComPtr<IUnknown> member;
        // A live member stands for itself; a value is led to its layer, or to its table when no
        // layer comes out. For other objects member stays null, and only a definition's path can
        // still lead to a record.
        if (QueryAs<IMELayer>(object) || QueryAs<IMEStandaloneTable>(object)) {
            member = ComPtr<IUnknown>(object);
        } else if (QueryAs<IGPValue>(object)) {
            ComPtr<IUnknown> layer;
            ComPtr<IDataset> table;
            if (SUCCEEDED(GetDatasetOfLayerValue(object, layer.put())) && layer)
                member = layer;
            else if (SUCCEEDED(GetDatasetOfLayerOrTable(object, table.put())) && table)
                member = QueryAs<IUnknown>(table.get());
        }
        // The object's own definition comes before that of the member behind it. If neither
        // exists, the path is empty and the records are not searched.
        ComPtr<ICIMDefinition> definition = DefinitionOfObject(object);
        if (!definition && member)
            definition = DefinitionOfObject(member.get());

        // A registered record of the member's path holds the selection a
        // tool gave it; else the map's own selection of the member.
        const std::wstring path = PathOf(definition.get());
        MapMemberRecord* record = nullptr;
        // The comparison with S_OK is needed because FindMapMemberRecord reports a miss as
        // S_FALSE, which is also a success code.
        if (!path.empty() && FindMapMemberRecord(path, &record) == S_OK && record) {
            // A record settles the question even when it holds no selection: fidSet stays null,
            // and neither the map's selection nor the value's own set is consulted.
            if (record->selection)
                RETURN_IF_FAILED(QueryTo<IFIDSet>(record->selection, fidSet));
            return S_OK;
        }
        if (auto dataset = QueryAs<IDataset>(member.get())) {
            // An error ends the search here, while a successful read without a set goes on to the
            // value's own set below.
            const HRESULT read = GetFIDSetFromDataset(nullptr, nullptr, dataset.get(), fidSet);
            RETURN_IF_FAILED(read);
            if (*fidSet)
                return S_OK;
        }
        return own.ids ? own.ids.copy_to(fidSet) : S_OK;
    });
}

HRESULT GPUtilities::GetSelectionOfLayerValue(IUnknown* value, IUnknown*)
{
    return GetSelectionOfLayerValueEx(value, -1);
}

// No selection is handed back: the value's identifier set is written into the registered records
// of its map member, where MakeLayerValueWithSelectionEx finds it. S_OK means that at least one
// record took it, S_FALSE that there was no fitting value, member, definition, path or record.
HRESULT GPUtilities::GetSelectionOfLayerValueEx(IUnknown* value, LONG)
{
    RETURN_HR_IF_NULL(E_POINTER, value);
    if (!QueryAs<IGPLayer>(value) && !QueryAs<IGPTableView>(value))
        return S_FALSE;
    return Boundary([&]() -> HRESULT {
        const ValueSelection own = SelectionOfValue(value);
        ComPtr<IUnknown> member;
        // The first result counts only if it is a map layer. Otherwise it is dropped and the table
        // route is tried, which in turn accepts only a standalone table, so a plain dataset leaves
        // member null.
        if (FAILED(GetDatasetOfLayerValue(value, member.put())) || !QueryAs<IMELayer>(member.get())) {
            member.reset();
            ComPtr<IDataset> table;
            if (SUCCEEDED(GetDatasetOfLayerOrTable(value, table.put())) && QueryAs<IMEStandaloneTable>(table.get()))
                member = QueryAs<IUnknown>(table.get());
        }
        ComPtr<ICIMDefinition> definition;
        if (member)
            (void)GetMapMemberDefinition(member.get(), definition.put());
        if (!definition)
            return S_FALSE;
        // The records of the member's path take the value's identifier set;
        // no selection service holds the map's selection here.
        const std::wstring path = PathOf(definition.get());
        if (path.empty())
            return S_FALSE;
        bool found = false;
        // All records of the path are updated, not just the one FindMapMemberRecord would return,
        // so duplicates of a path agree on the selection.
        for (int i = 0; i < state_.records.GetCount(); ++i) {
            MapMemberRecord* record = state_.records[i];
            if (record && SamePathAcrossSlashes(record->path.view(), path)) {
                record->selection = QueryAs<IUnknown>(own.ids.get());
                found = true;
            }
        }
        return found ? S_OK : S_FALSE;
    });
}

// Works in two steps: MakeLayerValueWithSelection tells which rows are selected, and the value's
// where clause narrows them. With rows 1, 2 and 3 selected and a clause that admits 2, 3 and 4,
// the set holds 2 and 3.
HRESULT GPUtilities::GetSelectionSet(IUnknown* value, IUnknown*, ISelectionSet** selection)
{
    CLEAR_OUT_OR_RETURN(selection);
    RETURN_HR_IF_NULL(E_POINTER, value);
    return Boundary([&]() -> HRESULT {
        ComPtr<IFIDSet> ids;
        RETURN_IF_FAILED(MakeLayerValueWithSelection(value, ids.put()));
        // No identifier set is not an error. S_OK with a null selection makes
        // BuildQueryFilterFromSelection read the value's table instead.
        if (!ids)
            return S_OK;
        // The selected rows the value's definition query admits.
        ComPtr<ITable> table;
        ComPtr<IQueryFilter> filter;
        RETURN_IF_FAILED(GetQueryFilterOfLayerEx(value, table.put(), filter.put()));
        BString where;
        RETURN_IF_FAILED(filter->get_WhereClause(where.put()));
        return storefound::NewSelectionSet(table.get(), ids.get(), where.get(), selection);
    });
}

// Shared body of BuildQueryFilter and BuildQueryFilter2, which differ only in the update flag. The
// selection is settled first and may be null; it is held here until the chosen builder has
// returned.
HRESULT GPUtilities::OpenCursorOfValue(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry,
                                       IStringArray* fields, ICursor** cursor, bool update)
{
    RETURN_HR_IF(E_POINTER, !value || !cursor);
    *cursor = nullptr;
    ComPtr<ISelectionSet> selection;
    RETURN_IF_FAILED(GetSelectionSet(value, environment, selection.put()));
    return update ? BuildQueryFilterFromSelection2(value, selection.get(), flag, environment, geometry, fields, cursor)
                  : BuildQueryFilterFromSelection(value, selection.get(), flag, environment, geometry, fields, cursor);
}

HRESULT GPUtilities::BuildQueryFilter(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry,
                                      IStringArray* fields, ICursor** cursor)
{
    return OpenCursorOfValue(value, flag, environment, geometry, fields, cursor, false);
}

HRESULT GPUtilities::BuildQueryFilter2(IUnknown* value, VARIANT_BOOL flag, IUnknown* environment, IGeometry* geometry,
                                       IStringArray* fields, ICursor** cursor)
{
    return OpenCursorOfValue(value, flag, environment, geometry, fields, cursor, true);
}

// Opens a cursor over the selection when there is one, else over the value's table with the filter
// of its query. Geometry and field names narrow the filter in the same way for both, before the
// search starts.
HRESULT GPUtilities::BuildQueryFilterFromSelection(IUnknown* value, ISelectionSet* selection, VARIANT_BOOL flag,
                                                   IUnknown*, IGeometry* geometry, IStringArray* fields,
                                                   ICursor** cursor)
{
    RETURN_HR_IF(E_POINTER, !value || !cursor);
    *cursor = nullptr;
    RETURN_HR_IF(E_FAIL, !QueryAs<IGPValue>(value));
    return Boundary([&]() -> HRESULT {
        // The table with the filter of the value's where clause and
        // selection: the rows the value shows.
        ComPtr<ITable> table;
        ComPtr<IQueryFilter> filter;
        // With a selection the table serves only for the feature class test below, and the filter
        // starts out new. A selection from GetSelectionSet has already been through the definition
        // query, so the clause is not needed again.
        if (selection)
            RETURN_IF_FAILED(selection->get_Target(table.put()));
        else
            RETURN_IF_FAILED(GetQueryFilterOfLayerEx(value, table.put(), filter.put()));
        if (!filter)
            RETURN_IF_FAILED(OxCreateInstance(CLSID_QueryFilter, filter));
        // For a table that is no feature class the geometry is ignored. For a feature class, a
        // filter that cannot take it is an error, so the caller does not get rows the geometry
        // would have ruled out.
        if (geometry && QueryAs<IFeatureClass>(table.get())) {
            auto spatial = QueryAs<ISpatialFilter>(filter.get());
            RETURN_HR_IF(E_NOINTERFACE, !spatial);
            RETURN_IF_FAILED(spatial->putref_Geometry(geometry));
        }
        LONG count = 0;
        // A null, unreadable or empty list leaves the filter's own SubFields in place.
        if (fields && SUCCEEDED(fields->get_Count(&count)) && count > 0) {
            std::wstring list;
            for (LONG i = 0; i < count; ++i) {
                BString name;
                RETURN_IF_FAILED(fields->get_Element(i, name.put()));
                // The separator goes before each name but the first: NAME and TYPE give
                // "NAME,TYPE".
                list.append(i ? L"," : L"").append(name.view());
            }
            RETURN_IF_FAILED(filter->put_SubFields(BString(list).get()));
        }
        // The selection has to run this search itself. The filter carries no row identifiers, so
        // searching the table with it would also return rows that are not selected.
        if (selection)
            return selection->Search(filter.get(), flag, cursor);
        // Reached only without a selection; the table then comes from GetQueryFilterOfLayerEx, and
        // its pointer is tested before use.
        RETURN_HR_IF(E_FAIL, !table);
        return table->Search(filter.get(), flag, cursor);
    });
}

HRESULT GPUtilities::BuildQueryFilterFromSelection2(IUnknown* value, ISelectionSet*, VARIANT_BOOL, IUnknown*,
                                                    IGeometry*, IStringArray*, ICursor** cursor)
{
    // The cursor is set to null before the result is given, so a caller that looks at it after the
    // failure does not find an old pointer.
    RETURN_HR_IF(E_POINTER, !value || !cursor);
    *cursor = nullptr;
    RETURN_HR_IF(E_FAIL, !QueryAs<IGPValue>(value));
    // Neither the selections nor the tables of this platform give update
    // cursors.
    return E_FAIL;
}

} // namespace kavo
