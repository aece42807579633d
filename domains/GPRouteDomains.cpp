/*
 * Decides whether a value can serve as a route feature class, as a table of route events or as the
 * source of a virtual table, and offers browse filters for the first two. The tests run on the
 * unpacked value and end in acceptance, in a refusal with a numbered message, or in a failed
 * HRESULT where a call they depend on fails. The route and event tests look first at the value's
 * own interfaces, then follow a layer or table view to the data behind it. The virtual table test
 * instead tries several lookups in turn. Each domain reaches these lookups through the utilities
 * object it holds.
 */
#include "domains/GPRouteDomains.h"

#include "domains/ElementDomainSupport.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/DataElement.h"
#include "elemfound/GPLayer.h"
#include "elemfound/IDETable.h"
#include "host/GxFilters.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/TableKinds.h"
#include "toolrunner/IGPTableView.h"
#include "veltraxis/IGPUtilities.h"
#include "viewfound/MapMemberFaces.h"

namespace kavo {
namespace {

// One browse filter object of the class in a new array. The array that
// cannot be made gives its failure; the filter that cannot be made leaves
// the out none (S_OK).
HRESULT OneFilterArray(REFCLSID filterClass, IArray** filters)
{
    CLEAR_OUT_OR_RETURN(filters);
    ComPtr<IArray> made;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, made));
    RETURN_HR_IF_NULL(E_FAIL, made);
    ComPtr<IUnknown> filter;
    if (FAILED(OxCreateInstance(filterClass, filter)) || !filter)
        return S_OK;
    // The array is handed over only once the filter is in it, so a failing Add leaves the caller's
    // pointer null and the array is released here.
    RETURN_IF_FAILED(made->Add(filter.get()));
    *filters = made.detach();
    return S_OK;
}

// The layer of a value (domains/ElementDomainSupport.h), a layer-holding
// element brought up to date through the kept utilities object with every
// level expanded; what the refresh answers is not looked at.
HRESULT LayerOf(IGPValue* value, HeldUtilities& utilities, ComPtr<IGPLayer>& layer)
{
    return LayerOfValueSyncedBy(
        value,
        [&](IDataElement* element) -> HRESULT {
            // A missing utilities object ends the refresh with E_UNEXPECTED, unlike a failed
            // SyncDataElement, after which the element is used as it stands.
            IGPUtilities4* held = utilities.Get();
            RETURN_HR_IF_NULL(E_UNEXPECTED, held);
            ComPtr<IDEBrowseOptions> options;
            RETURN_IF_FAILED(NewRetrievalOptions(options));
            RETURN_IF_FAILED(options->put_ExpandLevel(-1));
            held->SyncDataElement(element, options.get());
            return S_OK;
        },
        layer);
}

// Whether a feature layer's map member stands on a dataset of route events.
HRESULT StandsOnRouteEvents(IGPValue* value, IGPUtilities4* utilities, bool& events)
{
    // Cleared before the first exit, so an S_OK return without a dataset member means "no route
    // events" and the caller need not tell the two apart.
    events = false;
    auto layer = QueryAs<IGPLayer>(value);
    RETURN_HR_IF_NULL(E_NOINTERFACE, layer);
    BString name;
    RETURN_IF_FAILED(layer->get_NameString(name.put()));
    ComPtr<IDataset> member;
    // The layer is looked up in the map by its name. A failing lookup is passed on as a failure
    // and is not taken as a "no".
    RETURN_IF_FAILED(utilities->GetMapMemberFromPath(name.get(), member.put()));
    auto dataMember = QueryAs<IMapMemberDataset>(member.get());
    if (!dataMember)
        return S_OK;
    ComPtr<IUnknown> dataset;
    RETURN_IF_FAILED(dataMember->get_Dataset(dataset.put()));
    events = static_cast<bool>(QueryAs<IRouteEventSource>(dataset.get()));
    return S_OK;
}

} // namespace

// --- GPRouteDomain ---------------------------------------------------------------------------

HRESULT GPRouteDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    const auto check = [&](IGPValue* unpacked, IGPMessage* handedOut, IGPMessageCode* code) -> HRESULT {
        // A value that is itself a feature class description skips the layer lookup. Otherwise the
        // description is taken from the value's layer, and both ways meet at the shape and measure
        // tests below.
        auto featureClass = QueryAs<IDEFeatureClass>(unpacked);
        if (!featureClass) {
            ComPtr<IGPLayer> layer;
            RETURN_IF_FAILED(LayerOf(unpacked, utilities_, layer));
            if (layer) {
                ComPtr<IDataElement> element;
                // A layer that cannot describe its data is no failure here: the element is
                // dropped, and the kind of layer decides between acceptance and message 811.
                if (FAILED(layer->get_DataElement(element.put())))
                    element.reset();
                featureClass = QueryAs<IDEFeatureClass>(element.get());
                if (!featureClass && QueryAs<IGPFeatureLayer>(layer.get()))
                    return AcceptValue(handedOut);
            }
            if (!featureClass)
                return RejectValueWithoutArgument(code, kRouteNotAFeatureClassMessage);
        }
        LONG shapeType = 0;
        VARIANT_BOOL hasM = VARIANT_FALSE;
        RETURN_IF_FAILED(featureClass->get_ShapeType(&shapeType));
        RETURN_IF_FAILED(featureClass->get_HasM(&hasM));
        // Both conditions must hold: a polyline class without measures and a polygon class with
        // them are each refused with 810.
        if (shapeType != kavoGeometryPolyline || hasM == VARIANT_FALSE)
            return RejectValueWithoutArgument(code, kNotARouteFeatureClassMessage);
        // This asks the value itself, not the layer found above, so a feature class element goes
        // straight to acceptance without a map lookup.
        if (QueryAs<IGPFeatureLayer>(unpacked)) {
            IGPUtilities4* utilities = utilities_.Get();
            RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
            bool events = false;
            RETURN_IF_FAILED(StandsOnRouteEvents(unpacked, utilities, events));
            if (events)
                return RejectValueWithoutArgument(code, kNotARouteFeatureClassMessage);
        }
        return AcceptValue(handedOut);
    };
    return CheckUnpacked(value, message, check);
}

HRESULT GPRouteDomain::get_OpenGxObjectFilters(IArray** filters)
{
    return OneFilterArray(CLSID_GxFilterRouteFeatureClasses, filters);
}

// --- GPRouteMeasureEventDomain ---------------------------------------------------------------

HRESULT GPRouteMeasureEventDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    const auto check = [&](IGPValue* unpacked, IGPMessage* handedOut, IGPMessageCode* code) -> HRESULT {
        // Table elements are accepted before the utilities object is asked for, so they pass even
        // where none can be had.
        if (QueryAs<IDETable>(unpacked))
            return AcceptValue(handedOut);
        ComPtr<IGPTableView> view;
        // An element that holds a layer is judged by that layer's table view; any other value must
        // be a table view itself. Without a view the answer is 830.
        if (auto holder = QueryAs<IDELayer>(unpacked)) {
            ComPtr<IGPLayer> layer;
            RETURN_IF_FAILED(holder->get_Layer(layer.put()));
            view = QueryAs<IGPTableView>(layer.get());
        } else {
            view = QueryAs<IGPTableView>(unpacked);
        }
        if (!view)
            return RejectValueWithoutArgument(code, kNotAnEventTableMessage);
        IGPUtilities4* utilities = utilities_.Get();
        RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);
        ComPtr<ITable> opened;
        ComPtr<IQueryFilter> filter;
        // A table the utilities object cannot give is for the tool's
        // opening to report.
        if (FAILED(utilities->GetQueryFilterOfLayerEx(unpacked, opened.put(), filter.put())))
            return AcceptValue(handedOut);
        ComPtr<IUnknown> table(opened.get());
        // Joins can be nested, so the sources are followed until a table is no join. For a join
        // over a join over a feature class, two rounds bring out the feature class, which the
        // outer tables need not show.
        while (auto joined = QueryAs<IJoinedTable>(table.get())) {
            ComPtr<IUnknown> source;
            RETURN_IF_FAILED(joined->get_SourceTable(source.put()));
            table = source;
        }
        // A plain table passes. A feature class passes only if it is also a route event source,
        // since its rows are then events already placed along routes.
        if (QueryAs<IFeatureClass>(table.get()) && !QueryAs<IRouteEventSource>(table.get()))
            return RejectValueWithoutArgument(code, kNotAnEventTableMessage);
        return AcceptValue(handedOut);
    };
    return CheckUnpacked(value, message, check);
}

HRESULT GPRouteMeasureEventDomain::get_OpenGxObjectFilters(IArray** filters)
{
    return OneFilterArray(CLSID_GxFilterTables, filters);
}

// --- GPVirtualTableDomain --------------------------------------------------------------------

HRESULT GPVirtualTableDomain::CheckValue(IGPValue* value, IGPMessage** message)
{
    CLEAR_OUT_OR_RETURN(message);
    return Boundary([&]() -> HRESULT {
        ComPtr<IGPMessageCode> code;
        RETURN_IF_FAILED(NewDomainMessage(message, code));
        ComPtr<IGPValue> unpacked;
        RETURN_IF_FAILED(UnpackValue(value, unpacked.put()));
        IGPUtilities4* utilities = utilities_.Get();
        RETURN_HR_IF_NULL(E_UNEXPECTED, utilities);

        ComPtr<ITable> opened;
        ComPtr<IQueryFilter> filter;
        // A failure means only that this lookup found no table. It is dropped so that the lookups
        // by name below still get their turn.
        if (FAILED(utilities->GetQueryFilterOfLayerEx(unpacked.get(), opened.put(), filter.put())))
            opened.reset();
        ComPtr<IUnknown> table(opened.get());
        ComPtr<IUnknown> source;
        // The report data source counts only when no lookup gives a table; if there is a table,
        // the test for the excluded kind decides.
        if (FAILED(utilities->GetReportDataSource(unpacked.get(), source.put())))
            source.reset();
        // The name a standalone table or map member would go by.
        BString name;
        // A value that is no table view, or whose name cannot be read, leaves the name empty, and
        // the two lookups below are still made with it.
        if (auto view = QueryAs<IGPTableView>(unpacked.get()); !view || FAILED(view->get_NameString(name.put())))
            name.reset();
        // The lookups run from the most direct to the least and stop at the first table: the
        // value's own, then a standalone table, then a map member's feature class. Failures inside
        // them are passed over, so the refusal comes only after the last.
        if (!table) {
            ComPtr<IDataset> standalone;
            if (SUCCEEDED(utilities->AddStandaloneTable(name.get(), standalone.put())))
                if (auto face = QueryAs<IStandaloneTable>(standalone.get())) {
                    ComPtr<ITable> held;
                    if (SUCCEEDED(face->get_Table(held.put())))
                        table = ComPtr<IUnknown>(held.get());
                }
        }
        if (!table) {
            ComPtr<IDataset> member;
            if (SUCCEEDED(utilities->GetMapMemberFromPath(name.get(), member.put())))
                if (auto face = QueryAs<ICIMFeatureLayer>(member.get())) {
                    ComPtr<IUnknown> object;
                    // The feature class counts only if it also offers ITable; otherwise the table
                    // stays null and the report data source alone can save the value.
                    if (SUCCEEDED(face->get_FeatureClass(object.put())))
                        table = ComPtr<IUnknown>(QueryAs<ITable>(object.get()).get());
                }
        }
        if (!table && !source)
            return RejectValueWithoutArgument(code.get(), kNotAVirtualTableMessage);
        if (QueryAs<IExcludedVirtualTable>(table.get()))
            return RejectValueWithoutArgument(code.get(), kNotAVirtualTableMessage);
        return AcceptValue(*message);
    });
}

} // namespace kavo
