/*
 * Narrows feature searches by a set of identifiers or by a geometry. Both functions leave the
 * caller's filter unchanged: they build a new one through CopyFilter and put the added condition
 * there. The identifier set becomes part of the where clause and the search is run at once, while
 * the geometry is set on the new filter, which is handed back for the caller to use.
 */
#include "toolrunner/FeatureSearch.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "com/errors.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "storefound/IFIDSet.h"
#include "storefound/ITable.h"

#include <string>

namespace {

// A new filter with the given one's clause and sub-fields (the defaults
// without one).
HRESULT CopyFilter(IQueryFilter* filter, ComPtr<IQueryFilter>& copy)
{
    RETURN_IF_FAILED(CoCreateInstance(CLSID_QueryFilter, nullptr, CLSCTX_INPROC_SERVER, IQueryFilter::iid,
                                      reinterpret_cast<void**>(copy.put())));
    if (!filter)
        return S_OK;
    BString where;
    BString subFields;
    RETURN_IF_FAILED(filter->get_WhereClause(where.put()));
    RETURN_IF_FAILED(filter->get_SubFields(subFields.put()));
    RETURN_IF_FAILED(copy->put_WhereClause(where.get()));
    return copy->put_SubFields(subFields.get());
}

} // namespace

HRESULT GetFCSearchCursor(IFeatureClass* featureClass, IQueryFilter* filter, IFIDSet* ids, VARIANT_BOOL recycling,
                          IFeatureCursor** cursor)
{
    CLEAR_OUT_OR_RETURN(cursor);
    RETURN_HR_IF_NULL(E_POINTER, featureClass);
    if (!ids)
        return featureClass->Search(filter, recycling, cursor);
    auto table = QueryAs<ITable>(featureClass);
    RETURN_HR_IF_NULL(E_INVALIDARG, table);
    return kavo::Boundary([&]() -> HRESULT {
        BString oidName;
        RETURN_IF_FAILED(table->get_OIDFieldName(oidName.put()));
        // The identifiers become a list in the clause, beside the filter's own.
        std::wstring list;
        // The set keeps its own reading position, so it is put back to the start; after this call
        // that position has moved.
        RETURN_IF_FAILED(ids->Reset());
        LONG id = -1;
        while (ids->Next(&id) == S_OK)
            list += (list.empty() ? L"" : L",") + std::to_wstring(id);
        ComPtr<IQueryFilter> limited;
        RETURN_IF_FAILED(CopyFilter(filter, limited));
        BString own;
        // The clause is read from the copy and not from the caller's filter, which may be null.
        RETURN_IF_FAILED(limited->get_WhereClause(own.put()));
        // With the field OBJECTID and the identifiers 3 and 7 this gives "OBJECTID IN (3,7)". An
        // empty set must find nothing, and since "IN ()" is not valid in standard SQL, a condition
        // that is never true is used instead.
        std::wstring clause = list.empty() ? L"1 = 0" : std::wstring(oidName.view()) + L" IN (" + list + L")";
        // The parentheses keep an OR in the filter's own clause together: without them "A = 1 OR B
        // = 2" would have only its second half joined to the identifier list.
        if (!own.view().empty())
            clause = L"(" + std::wstring(own.view()) + L") AND " + clause;
        RETURN_IF_FAILED(limited->put_WhereClause(BString(clause).get()));
        return featureClass->Search(limited.get(), recycling, cursor);
    });
}

HRESULT UpdateQueryFilterByAOIEx(IFeatureClass* featureClass, IQueryFilter* filter, IGeometry* geometry,
                                 IQueryFilter** limited)
{
    CLEAR_OUT_OR_RETURN(limited);
    RETURN_HR_IF_NULL(E_POINTER, featureClass);
    // S_FALSE with a null filter means that there is no area to limit by, here and for an empty
    // geometry below; the caller then goes on with its own filter.
    if (!geometry)
        return S_FALSE;
    VARIANT_BOOL empty = VARIANT_TRUE;
    RETURN_IF_FAILED(geometry->get_IsEmpty(&empty));
    if (empty != VARIANT_FALSE)
        return S_FALSE;
    ComPtr<IQueryFilter> copy;
    RETURN_IF_FAILED(CopyFilter(filter, copy));
    // This is a second interface of the same object, so the geometry set through it is part of the
    // filter that is handed out.
    auto spatial = QueryAs<ISpatialFilter>(copy.get());
    RETURN_HR_IF_NULL(E_NOINTERFACE, spatial);
    RETURN_IF_FAILED(spatial->putref_Geometry(geometry));
    *limited = copy.detach();
    return S_OK;
}
