// The tables behind values, and the map members and standalone tables a
// project would hold.
#include "utilities/core/GPUtilities.h"

#include "com/errors.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "elemfound/TableElement.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IFIDSet.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPRecordSet.h"
#include "viewfound/MapMemberFaces.h"

#include <string>
#include <string_view>

namespace kavo {
namespace {

// Two where clauses that both hold.
std::wstring BothClauses(std::wstring_view first, std::wstring_view second)
{
    // An empty clause means no restriction, so the other is returned as it is, and two empty ones
    // give an empty text. Joining them regardless would produce "() AND (...)", which is not valid
    // SQL.
    if (first.empty() || second.empty())
        return std::wstring(first.empty() ? second : first);
    // The parentheses keep each clause whole, since AND binds tighter than OR: "A = 1 OR B = 2"
    // with "C = 3" becomes "(A = 1 OR B = 2) AND (C = 3)".
    return L"(" + std::wstring(first) + L") AND (" + std::wstring(second) + L")";
}

// The catalog path of the table behind a value, and its where clause (a
// table view's, a layer's); E_INVALIDARG for a value that has none.
HRESULT TablePathOf(IUnknown* value, BString& path, BString& where)
{
    // The first interface the value answers decides, in the order layer, table view, data element,
    // record set. Only the first two branches write the clause; the others leave it as passed, so
    // the caller has to hand in an empty one.
    if (auto layer = QueryAs<IGPLayer>(value)) {
        ComPtr<IDataElement> element;
        RETURN_IF_FAILED(layer->get_DataElement(element.put()));
        RETURN_HR_IF_NULL(E_INVALIDARG, element);
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        // A layer that is no feature layer, or whose clause cannot be read, gets an empty clause
        // and still succeeds; only a missing element or path fails.
        auto features = QueryAs<IGPFeatureLayer>(value);
        if (!features || FAILED(features->get_WhereClause(where.put())))
            where.reset();
        return S_OK;
    }
    if (auto view = QueryAs<IGPTableView>(value)) {
        ComPtr<IDETable> table;
        RETURN_IF_FAILED(view->get_DETable(table.put()));
        auto element = QueryAs<IDataElement>(table.get());
        RETURN_HR_IF_NULL(E_INVALIDARG, element);
        RETURN_IF_FAILED(element->get_CatalogPath(path.put()));
        // A view that keeps no clause selects every row.
        if (FAILED(view->get_WhereClause(where.put())))
            where.reset();
        return S_OK;
    }
    if (auto element = QueryAs<IDataElement>(value))
        return element->get_CatalogPath(path.put());
    if (auto records = QueryAs<IGPRecordSetImpl>(value))
        return records->get_SourcePath(path.put());
    return E_INVALIDARG;
}

} // namespace

// Both results stay in local pointers until the last step has succeeded, so a step that fails
// releases them and leaves the outs null. A null filter is allowed: the table is still opened, but
// clause and selection are not looked at.
HRESULT GPUtilities::GetQueryFilterOfLayerEx(IUnknown* value, ITable** table, IQueryFilter** filter)
{
    CLEAR_OUT_OR_RETURN(table);
    if (filter)
        *filter = nullptr;
    return Boundary([&]() -> HRESULT {
        BString path;
        BString where;
        RETURN_IF_FAILED(TablePathOf(value, path, where));
        // A path can be read successfully and still be empty; that counts as a value without a
        // table.
        RETURN_HR_IF(E_INVALIDARG, path.view().empty());
        ComPtr<ITable> opened;
        RETURN_IF_FAILED(OpenTableOfPath(path.get(), opened.put()));
        ComPtr<IQueryFilter> made;
        if (filter) {
            RETURN_HR_IF(E_FAIL, FAILED(OxCreateInstance(CLSID_QueryFilter, made)) || !made);
            // The map member's definition query holds beside the value's
            // own clause, and a selection keeps the filter to its rows.
            std::wstring clause(where.view());
            ComPtr<IFIDSet> selected;
            // Other values skip this block, so their filter carries the empty clause and no row
            // set.
            if (QueryAs<IGPLayer>(value) || QueryAs<IGPTableView>(value)) {
                ComPtr<IDataset> member;
                BString query;
                if (QueryAs<IGPLayer>(value))
                    (void)GetDatasetFromValue(value, member.put());
                else
                    (void)GetDatasetOfTableView(value, member.put());
                // A value without a map member, or a member without a readable query, is no error:
                // the clause then stays the value's own.
                if (auto defined = QueryAs<IMemberQueryDefinition>(member.get());
                    defined && SUCCEEDED(defined->get_WhereClause(query.put())))
                    clause = BothClauses(clause, query.view());
                RETURN_IF_FAILED(MakeLayerValueWithSelection(value, selected.put()));
            }
            RETURN_IF_FAILED(made->put_WhereClause(BString(clause).get()));
            if (selected) {
                // A filter that cannot take the row set is refused, because without the set it
                // would also return rows outside the selection.
                auto restricted = QueryAs<IFIDQueryFilter>(made.get());
                RETURN_HR_IF(E_NOINTERFACE, !restricted);
                RETURN_IF_FAILED(restricted->putref_FIDSet(selected.get()));
            }
            *filter = made.detach();
        }
        *table = opened.detach();
        return S_OK;
    });
}

HRESULT GPUtilities::GetQueryFilterOfLayer(IUnknown* value, IFeatureClass** featureClass, IQueryFilter** filter)
{
    CLEAR_OUT_OR_RETURN(featureClass);
    if (filter)
        *filter = nullptr;
    ComPtr<ITable> table;
    ComPtr<IQueryFilter> made;
    // Passing null on when no filter is wanted spares building one, and a failure in that work
    // cannot fail the call.
    RETURN_IF_FAILED(GetQueryFilterOfLayerEx(value, table.put(), filter ? made.put() : nullptr));
    // The filter is handed out only after this request, so a table that is no feature class leaves
    // the caller's filter null.
    RETURN_IF_FAILED(QueryTo<IFeatureClass>(table, featureClass));
    if (filter)
        *filter = made.detach();
    return S_OK;
}

} // namespace kavo
