// Selections of table rows by object identifier.
#include "storefound/ISelectionSet.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/errors.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "storefound/IFIDSet.h"
#include "storefound/IQueryFilter.h"
#include "storefound/ITable.h"

#include <algorithm>
#include <vector>

namespace {

// Copies the set's identifiers in the order the set gives them. Next walks a position kept in the
// set itself, so Reset must come first, and the set is left at its end. Any result but S_OK ends
// the walk.
HRESULT ReadIdentifiers(IFIDSet* set, std::vector<LONG>& ids)
{
    ids.clear();
    RETURN_IF_FAILED(set->Reset());
    LONG id = -1;
    while (set->Next(&id) == S_OK)
        ids.push_back(id);
    return S_OK;
}

// Keeps a table, a clause and a copy of the identifiers, but no rows. Each search and count asks
// the table again, so the answer follows the table as it is at that moment.
class SelectionSet final : public platform::PlatformObject<ISelectionSet> {
public:
    // NewSelectionSet calls this once, before anyone else sees the object. The identifiers are
    // copied, so later changes to the caller's set do not reach the selection. A null clause has a
    // length of 0 and ends up as an empty one.
    HRESULT Init(ITable* table, IFIDSet* ids, BSTR where)
    {
        table_ = ComPtr<ITable>(table);
        where_ = BString(where, SysStringLen(where));
        RETURN_IF_FAILED(ReadIdentifiers(ids, ids_));
        // The clause is checked as a search would take it.
        ComPtr<IQueryFilter> probe;
        RETURN_IF_FAILED(
            CoCreateInstance(CLSID_QueryFilter, nullptr, CLSCTX_INPROC_SERVER, IQueryFilter::iid, probe.put_void()));
        // The probe filter is thrown away; only its verdict on the clause counts, and a refusal
        // makes the creation fail.
        return probe->put_WhereClause(where_.get());
    }

    // The filter's rows among the selected ones: a copy of the filter (or a
    // new one) with the selection's clause joined to its own and its
    // identifiers narrowed to the selected ones.
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override
    {
        CLEAR_OUT_OR_RETURN(cursor);
        return kavo::Boundary([&]() -> HRESULT {
            ComPtr<IQueryFilter> query;
            // Working on a copy keeps the caller's filter as it was, though the clause and
            // identifiers are changed below. A null filter leaves query empty, and a new one is
            // made.
            if (auto clone = QueryAs<IClone>(filter)) {
                ComPtr<IClone> copy;
                RETURN_IF_FAILED(clone->Clone(copy.put()));
                query = QueryAs<IQueryFilter>(copy.get());
            }
            if (!query)
                RETURN_IF_FAILED(CoCreateInstance(CLSID_QueryFilter, nullptr, CLSCTX_INPROC_SERVER, IQueryFilter::iid,
                                                  query.put_void()));
            BString own;
            RETURN_IF_FAILED(query->get_WhereClause(own.put()));
            if (!where_.empty()) {
                // The brackets keep an OR inside its own clause: "A = 1 OR B = 2" with "C = 3"
                // becomes "(A = 1 OR B = 2) AND (C = 3)". Without them the AND would bind to B = 2
                // alone.
                const std::wstring joined =
                    own.empty() ? std::wstring(where_.view())
                                : L"(" + std::wstring(own.view()) + L") AND (" + std::wstring(where_.view()) + L")";
                RETURN_IF_FAILED(query->put_WhereClause(BString(joined).get()));
            }
            std::vector<LONG> ids = ids_;
            auto restricted = QueryAs<IFIDQueryFilter>(query.get());
            // Without this interface the identifiers could not be applied and the search would not
            // be held to the selection, so it fails instead.
            RETURN_HR_IF(E_NOINTERFACE, !restricted);
            ComPtr<IFIDSet> narrower;
            if (SUCCEEDED(restricted->get_FIDSet(narrower.put())) && narrower) {
                std::vector<LONG> theirs;
                RETURN_IF_FAILED(ReadIdentifiers(narrower.get(), theirs));
                // Keeps what both lists have: selected 2, 5, 9 against the filter's 5, 7, 9 leaves
                // 5 and 9. The binary search needs the filter's identifiers in ascending order.
                std::erase_if(ids, [&](LONG id) { return !std::binary_search(theirs.begin(), theirs.end(), id); });
            }
            ComPtr<IFIDSet> selected;
            RETURN_IF_FAILED(storefound::NewFIDSet(ids, selected.put()));
            RETURN_IF_FAILED(restricted->putref_FIDSet(selected.get()));
            return table_->Search(query.get(), recycling, cursor);
        });
    }
    // Counts the rows a search yields, not the stored identifiers: with three identifiers of which
    // two meet the clause, the count is 2. Each call runs the whole search.
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = 0;
        ComPtr<ICursor> rows;
        RETURN_IF_FAILED(Search(nullptr, VARIANT_TRUE, rows.put()));
        ComPtr<IRow> row;
        while (rows->NextRow(row.put()) == S_OK && row)
            ++*count;
        return S_OK;
    }
    HRESULT get_Target(ITable** table) override { return table_.copy_to(table); }

private:
    ~SelectionSet() override = default;
    ComPtr<ITable> table_;
    BString where_;
    std::vector<LONG> ids_; // ascending, as the set keeps them
};

} // namespace

namespace storefound {

HRESULT NewSelectionSet(ITable* table, IFIDSet* ids, BSTR where, ISelectionSet** selection)
{
    CLEAR_OUT_OR_RETURN(selection);
    RETURN_HR_IF(E_POINTER, !table || !ids);
    return kavo::Boundary([&]() -> HRESULT {
        // The pointer owns the new object from the start, so a failing Init releases it. Only a
        // fully set up selection is handed out.
        auto made = ComPtr<SelectionSet>::attach(new SelectionSet);
        RETURN_IF_FAILED(made->Init(table, ids, where));
        *selection = made.detach();
        return S_OK;
    });
}

// Adds to what the set already holds and does not clear it. The identifiers come from a search, so
// the selection's clause applies as well. If a row fails midway, those added before it stay in the
// set.
HRESULT AddSelectionSetToFIDSet(ISelectionSet* selection, IFIDSet* ids)
{
    RETURN_HR_IF(E_POINTER, !selection || !ids);
    ComPtr<ICursor> rows;
    RETURN_IF_FAILED(selection->Search(nullptr, VARIANT_TRUE, rows.put()));
    ComPtr<IRow> row;
    while (rows->NextRow(row.put()) == S_OK && row) {
        LONG id = -1;
        RETURN_IF_FAILED(row->get_OID(&id));
        RETURN_IF_FAILED(ids->Add(id));
    }
    return S_OK;
}

} // namespace storefound
