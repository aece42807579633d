// The route, route event and virtual table domains on elements filled from
// a real GeoPackage, file geodatabase, shapefile folder and CSV table, and
// on table views of them (doubles of the utilities object for the map
// members, joins and standalone tables a project would hold); the stored
// forms, copies and comparisons of all seven route and field list domains.
#include "domains/GPFieldListDomains.h"
#include "domains/GPRouteDomains.h"

#include "domains/DomainChecks.h"
#include "domains/GPCodedValueDomain.h"
#include "domains/GPFieldDomain.h"
#include "domains/RouteData.h"
#include "elemfound/DERetrievalOptions.h"
#include "elemfound/IDETable.h"
#include "host/GxFilters.h"
#include "layers/GPFeatureLayers.h"
#include "oxbase/ArrayObject.h"
#include "platform/TestStreams.h"
#include "storefound/ITable.h"
#include "storefound/TableKinds.h"
#include "support/ElementDoubles.h"
#include "support/ScopedClassList.h"
#include "support/UtilitiesDoubles.h"
#include "support/ValueClasses.h"
#include "tables/GPTableView.h"
#include "utilities/core/GPUtilities.h"
#include "viewfound/MapMemberFaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kavo;
using namespace kavo::testing;
using teststreams::Bytes;

// Both fixtures use this list. It holds the seven domains under test and the coded value domain.
const ListedClass kDomains[] = {
    Listed<GPCodedValueDomain>(),     Listed<GPRouteDomain>(),         Listed<GPRouteMeasureEventDomain>(),
    Listed<GPVirtualTableDomain>(),   Listed<GPQueryTableFieldsDomain>(), Listed<GPQueryTableIDsDomain>(),
    Listed<GPRouteIDFieldsDomain>(), Listed<GPMeasureFieldsDomain>(),
};
const ListedClass kRealUtilities[] = {Listed<GPUtilities>(false)};

// An object that hands out the next object from the first operation of
// the faces it is given (a join's source table, a standalone table's
// table, a map member's object or dataset) and answers nothing else.
class LinkDouble final : public IJoinedTable, public IStandaloneTable, public ICIMFeatureLayer, public IMapMemberDataset {
public:
    // Takes over the reference to the next object, which may be null for a link that leads
    // nowhere.
    LinkDouble(std::vector<IID> faces, ComPtr<IUnknown> next) : faces_(std::move(faces)), next_(std::move(next)) {}

    // A face is answered only if the case listed it, even though the class implements all four.
    // That lets one class play a join, a standalone table or a map member, and lets a case
    // withhold a face on purpose. ppv must not be null.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        const bool listed = std::find(faces_.begin(), faces_.end(), riid) != faces_.end();
        // IUnknown is answered whatever the list holds, and through the same base each time, since
        // COM compares objects by this pointer. With four bases that each derive from IUnknown,
        // the cast also has to name one of them.
        if (riid == IUnknown::iid)
            *ppv = static_cast<IJoinedTable*>(this);
        else if (listed && riid == IJoinedTable::iid)
            *ppv = static_cast<IJoinedTable*>(this);
        else if (listed && riid == IStandaloneTable::iid)
            *ppv = static_cast<IStandaloneTable*>(this);
        else if (listed && riid == ICIMFeatureLayer::iid)
            *ppv = static_cast<ICIMFeatureLayer*>(this);
        else if (listed && riid == IMapMemberDataset::iid)
            *ppv = static_cast<IMapMemberDataset*>(this);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // A plain counter, not an atomic one, so an object must stay on one thread.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count is copied first because refs_ is gone once the object has deleted itself.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT get_SourceTable(IUnknown** table) override { return Next(table); }
    // Only asked for other faces: the object stands in for a table.
    HRESULT get_Table(ITable** table) override { return Next(reinterpret_cast<IUnknown**>(table)); }
    HRESULT get_FeatureClass(IUnknown** object) override { return Next(object); }
    HRESULT get_Dataset(IUnknown** dataset) override { return Next(dataset); }

private:
    // Private, so that an object can't live on the stack or be deleted directly; it ends through
    // Release.
    ~LinkDouble() = default;
    // Hands the caller its own reference. A null next object is still S_OK, so callers must test
    // the pointer as well as the status.
    HRESULT Next(IUnknown** out)
    {
        *out = next_.get();
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }
    std::vector<IID> faces_;
    ComPtr<IUnknown> next_;
    // Starts at one for the creator, and Link takes over that reference.
    ULONG refs_ = 1;
};

ComPtr<IUnknown> Link(std::vector<IID> faces, ComPtr<IUnknown> next)
{
    // attach adopts the initial reference without adding another; an extra one would keep the
    // object alive for good. The cast picks the same base that QueryInterface uses for IUnknown.
    return ComPtr<IUnknown>::attach(static_cast<IJoinedTable*>(new LinkDouble(std::move(faces), std::move(next))));
}

// An object that answers only these markers (a table of a kind, for the
// domains only ask for its faces).
ComPtr<IUnknown> Marked(std::vector<IID> markers)
{
    // An empty marker list is also used, where a case wants an object that exists but is of no
    // particular kind.
    ElementSpec spec;
    spec.markers = std::move(markers);
    return QueryAs<IUnknown>(MakeElement(std::move(spec)).get());
}

// A null element leaves the view without a table of its own, so that the answers of the utilities
// hooks alone decide the check.
ComPtr<IGPValue> ViewOf(const ComPtr<IGPValue>& element, const wchar_t* name = L"view")
{
    auto view = New<kavo::GPTableView, IGPTableView>();
    EXPECT_EQ(S_OK, view->put_NameString(BString(name).get()));
    if (element) {
        EXPECT_EQ(S_OK, view->putref_DETable(QueryAs<IDETable>(element.get()).get()));
    }
    return QueryAs<IGPValue>(view.get());
}

// The name matters as well as the element: the route domain passes it as the path when it looks
// for the map member.
ComPtr<IGPValue> FeatureLayerOf(const ComPtr<IGPValue>& element, const wchar_t* name)
{
    auto layer = New<GPFeatureLayer, IGPLayer>();
    EXPECT_EQ(S_OK, layer->put_NameString(BString(name).get()));
    EXPECT_EQ(S_OK, layer->putref_DataElement(QueryAs<IDataElement>(element.get()).get()));
    return QueryAs<IGPValue>(layer.get());
}

// Gives each class a creation function of the same signature, so that kSeven can store them as
// plain function pointers.
template <class T>
ComPtr<IGPDomain> Make()
{
    return New<T, IGPDomain>();
}

struct Case {
    const char* label;
    // Called inside the loop, under the case's trace, so a failure while building the value
    // carries the label.
    std::function<ComPtr<IGPValue>()> value;
    // 0 means the value is accepted; any other number is the message code that goes with S_FALSE.
    LONG code;
};

// One domain serves all the cases in turn, so the result of a check must not depend on the values
// checked before it.
void ExpectCases(const ComPtr<IGPDomain>& domain, std::span<const Case> cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ComPtr<IGPValue> value = c.value();
        // ASSERT returns from this function, so a value that can't be built also ends the cases
        // after it.
        ASSERT_TRUE(value);
        const CheckOutcome outcome = CheckWith(domain.get(), value.get());
        EXPECT_EQ(c.code == 0 ? S_OK : S_FALSE, outcome.hr);
        // A message object is expected for accepted values too, then with code 0.
        EXPECT_TRUE(outcome.handedOut);
        EXPECT_EQ(c.code, outcome.code);
    }
}

// Delays opening the element until the case runs. The lambda keeps the pointer and not a copy of
// the text, so the path must outlive it, as a string literal does.
std::function<ComPtr<IGPValue>()> At(const wchar_t* relative)
{
    return [relative] { return RouteElement(relative); };
}
std::function<ComPtr<IGPValue>()> ViewAt(const wchar_t* relative)
{
    return [relative] { return ViewOf(RouteElement(relative)); };
}
// The text spells the path of real routes, so a refusal shows that the kind of value counts and
// not what it says.
ComPtr<IGPValue> Text() { return StringValue(L"r.gpkg/routes"); }

// On the real utilities object, which knows no project.
class RouteDomainsOnData : public ::testing::Test {
    // Members are built in this order before the test body and destroyed in reverse after it, so
    // the utilities list goes first and the values last.
    ScopedValueClasses values_;
    ScopedClassList domains_{kDomains};
    ScopedClassList utilities_{kRealUtilities};
};

// Two refusals are kept apart: 810 for a feature class or feature layer that is not lines with
// measures, and 811 for a value that is neither. Lines with Z but no M still give 810, and a view
// gives 811 even when its table is a route class.
TEST_F(RouteDomainsOnData, RoutesAreLineFeatureClassesWithMeasures)
{
    const Case cases[] = {
        {"GeoPackageRoutes", At(L"r.gpkg/routes"), 0},
        {"FileGdbRoutes", At(L"r.gdb/groutes"), 0},
        {"ShapefileRoutes", At(L"shapes/sroutes.shp"), 0},
        {"LinesWithoutMeasures", At(L"r.gpkg/roads"), 810},
        {"LinesWithZOnly", At(L"r.gpkg/lines3d"), 810},
        {"Points", At(L"r.gpkg/stops"), 810},
        {"GeoPackageTable", At(L"r.gpkg/events"), 811},
        {"TextTable", At(L"t.csv"), 811},
        {"TableViewIsNoLayer", ViewAt(L"r.gpkg/routes"), 811},
        {"String", Text, 811},
        {"FeatureLayerOfRoutes", [] { return FeatureLayerOf(RouteElement(L"r.gpkg/routes"), L"routes"); }, 0},
        {"FeatureLayerOfRoads", [] { return FeatureLayerOf(RouteElement(L"r.gpkg/roads"), L"roads"); }, 810},
        // Its data element is no feature class: not tested further.
        {"FeatureLayerOfATable", [] { return FeatureLayerOf(RouteElement(L"r.gpkg/events"), L"events"); }, 0},
    };
    ExpectCases(Make<GPRouteDomain>(), cases);
}

// The same points are accepted as an element and refused with 830 as a view, so the refusal of
// feature classes applies to what a view stands on and not to elements.
TEST_F(RouteDomainsOnData, EventsGoOnTablesAndTableViewsOfTables)
{
    const Case cases[] = {
        {"TableElement", At(L"r.gpkg/events"), 0},
        // Feature class elements are table elements too.
        {"PointFeatureClassElement", At(L"r.gpkg/stops"), 0},
        {"ViewOfATable", ViewAt(L"r.gpkg/events"), 0},
        {"ViewOfATextTable", ViewAt(L"t.csv"), 0},
        {"ViewOfPoints", ViewAt(L"r.gpkg/stops"), 830},
        {"ViewOfAShapefile", ViewAt(L"shapes/sroutes.shp"), 830},
        {"String", Text, 830},
    };
    ExpectCases(Make<GPRouteMeasureEventDomain>(), cases);
}

// Views and elements both resolve here, including a feature class element; only the plain string
// ends in 793.
TEST_F(RouteDomainsOnData, VirtualTablesResolveToATableOrAReportDataSource)
{
    const Case cases[] = {
        {"ViewOfATable", ViewAt(L"t.csv"), 0},
        {"TableElement", At(L"r.gpkg/events"), 0},
        {"FeatureClassElement", At(L"r.gpkg/stops"), 0},
        {"String", Text, 793},
    };
    ExpectCases(Make<GPVirtualTableDomain>(), cases);
}

// What the utilities object of a project would answer.
class RouteDomainsOnDoubles : public ::testing::Test {
protected:
    ScopedValueClasses values_;
    ScopedClassList domains_{kDomains};
    ScopedUtilitiesDoubles utilities_;
};

TEST_F(RouteDomainsOnDoubles, ALayerIsBroughtUpToDateAndAMapMemberOnEventsIsRefused)
{
    // A layer-holding element without its layer yet: the synchronisation
    // gives it one, whatever it answers.
    const auto routes = RouteElement(L"r.gpkg/routes");
    // This layer's data element is the real route class, so once the holder has the layer, the
    // check can succeed.
    ElementSpec layerSpec;
    layerSpec.faces = kLayerFace;
    layerSpec.dataElement = QueryAs<IUnknown>(routes.get());
    const auto layer = MakeElement(std::move(layerSpec));
    ElementSpec holderSpec;
    // Offers the faces of a data element and of a layer holder, but holds no layer until the hook
    // below runs.
    holderSpec.faces = kDataElementFace | kLayerHolderFace;
    const auto holder = MakeElement(std::move(holderSpec));
    // The hook supplies the layer and then reports failure. The expected code 0 therefore needs
    // the domain to read the layer after the call and not to stop at the status. The lambda refers
    // to locals of this test, so it must not be called after the body ends.
    ScopedUtilitiesDoubles::OnSyncDataElement([&](IDataElement*, IDEBrowseOptions* options) {
        LONG level = 0;
        EXPECT_EQ(S_OK, options->get_ExpandLevel(&level));
        // The browse options must arrive with an expand level of -1.
        EXPECT_EQ(-1, level);
        SetHeldLayer(holder.get(), layer.get());
        return E_FAIL;
    });
    auto domain = Make<GPRouteDomain>();
    EXPECT_EQ(0, CheckWith(domain.get(), holder.get()).code);

    // A feature layer of routes whose map member stands on route events.
    std::optional<std::wstring> asked;
    // Captured by reference: changing it later changes the hook's next answer without installing
    // the hooks again.
    bool events = true;
    DataPathHooks hooks;
    hooks.getMapMemberFromPath = [&](BSTR path, IUnknown** member) {
        asked = BstrView(path);
        std::vector<IID> markers;
        if (events)
            markers.push_back(IRouteEventSource::iid);
        *member = Link({IMapMemberDataset::iid}, Marked(markers)).detach();
        return S_OK;
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    const auto featureLayer = FeatureLayerOf(routes, L"route layer");
    // The layer's own data element is a valid route class, so 810 can only come from the map
    // member's event source.
    EXPECT_EQ(810, CheckWith(domain.get(), featureLayer.get()).code);
    EXPECT_EQ(L"route layer", asked.value_or(L""));
    events = false;
    EXPECT_EQ(0, CheckWith(domain.get(), featureLayer.get()).code);
    // An element is not looked up.
    asked.reset();
    EXPECT_EQ(0, CheckWith(domain.get(), routes.get()).code);
    EXPECT_FALSE(asked);
}

TEST_F(RouteDomainsOnDoubles, EventTablesAreWalkedThroughTheirJoins)
{
    struct JoinCase {
        const char* label;
        // Plays the utilities call that finds a view's table, including its status, so that a case
        // can make it fail.
        std::function<HRESULT(IUnknown**)> table;
        LONG code;
    };
    // Puts the marked object behind two joins, so a walk that undid only one would stop at the
    // second join and miss the marker. The markers are copied into the inner lambda because it
    // outlives this call.
    const auto joinedTo = [](std::vector<IID> markers) {
        return [markers](IUnknown** table) {
            *table = Link({IJoinedTable::iid}, Link({IJoinedTable::iid}, Marked(markers))).detach();
            return S_OK;
        };
    };
    // Only a feature class that is not also an event source gives 830. No table at all, and a join
    // that leads to nothing, are both accepted. In the last case the link shows a face other than
    // IJoinedTable, so the feature class behind it is not reached.
    const JoinCase cases[] = {
        {"NoTable", [](IUnknown**) { return E_FAIL; }, 0},
        {"FeatureClass", joinedTo({IFeatureClass::iid}), 830},
        {"FeatureClassOfEvents", joinedTo({IFeatureClass::iid, IRouteEventSource::iid}), 0},
        {"PlainTable", joinedTo({ITable::iid}), 0},
        {"JoinOfNothing", [](IUnknown** table) { *table = Link({IJoinedTable::iid}, nullptr).detach(); return S_OK; },
         0},
        // The walk ends at the first object that is no join.
        {"FeatureClassBehindAJoinMarker",
         [](IUnknown** table) {
             *table = Link({ICIMFeatureLayer::iid}, Marked({IFeatureClass::iid})).detach();
             return S_OK;
         },
         0},
    };
    auto domain = Make<GPRouteMeasureEventDomain>();
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.label);
        DataPathHooks hooks;
        // Refers to the current case, so the hooks are installed anew in each round.
        hooks.getQueryFilterOfLayerEx = [&](IUnknown*, IUnknown** table) { return c.table(table); };
        ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
        // The view has no data element, which leaves the hook as the source of the table.
        const CheckOutcome outcome = CheckWith(domain.get(), ViewOf(nullptr).get());
        EXPECT_EQ(c.code, outcome.code);
        EXPECT_EQ(c.code == 0 ? S_OK : S_FALSE, outcome.hr);
    }
}

TEST_F(RouteDomainsOnDoubles, VirtualTablesComeFromTheValueAStandaloneTableOrAMapMember)
{
    struct VirtualCase {
        const char* label;
        // One object for each of the four hooks below, in the order value's table, report data
        // source, standalone table, map member. Null means that the hook succeeds but finds
        // nothing.
        ComPtr<IUnknown> table, source, standalone, member;
        LONG code;
    };
    const auto plain = [] { return Marked({ITable::iid}); };
    // Carries the table marker too, so that a refusal is due to the exclusion and not to a missing
    // table face.
    const auto excluded = [] { return Marked({ITable::iid, IExcludedVirtualTable::iid}); };
    // An excluded table is refused even when a report data source exists, although such a source
    // alone is enough. A standalone table must be unwrapped through its own face: a bare table
    // returned in its place gives 793. A map member likewise counts only if the object behind it
    // is a table.
    const VirtualCase cases[] = {
        {"Table", plain(), {}, {}, {}, 0},
        {"ExcludedTable", excluded(), {}, {}, {}, 793},
        {"ReportDataSourceOnly", {}, Marked({}), {}, {}, 0},
        {"ExcludedTableWithASource", excluded(), Marked({}), {}, {}, 793},
        {"Nothing", {}, {}, {}, {}, 793},
        {"StandaloneTable", {}, {}, Link({IStandaloneTable::iid}, plain()), {}, 0},
        {"ExcludedStandaloneTable", {}, {}, Link({IStandaloneTable::iid}, excluded()), {}, 793},
        {"StandaloneWithoutItsFace", {}, {}, plain(), {}, 793},
        {"MapMemberTable", {}, {}, {}, Link({ICIMFeatureLayer::iid}, plain()), 0},
        {"MapMemberObjectIsNoTable", {}, {}, {}, Link({ICIMFeatureLayer::iid}, Marked({})), 793},
    };
    auto domain = Make<GPVirtualTableDomain>();
    for (const VirtualCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Collects the names given to the two lookups by name, which must both receive the view's
        // name and not a path.
        std::vector<std::wstring> names;
        // The temporary copy adds a reference and detach gives it to the caller, so the case keeps
        // its own. A null object comes out as null with S_OK.
        const auto hand = [](const ComPtr<IUnknown>& object, IUnknown** out) {
            *out = ComPtr<IUnknown>(object).detach();
            return S_OK;
        };
        DataPathHooks hooks;
        hooks.getQueryFilterOfLayerEx = [&](IUnknown*, IUnknown** out) { return hand(c.table, out); };
        hooks.getReportDataSource = [&](IUnknown*, IUnknown** out) { return hand(c.source, out); };
        hooks.addStandaloneTable = [&](BSTR name, IUnknown** out) {
            names.emplace_back(BstrView(name));
            return hand(c.standalone, out);
        };
        hooks.getMapMemberFromPath = [&](BSTR name, IUnknown** out) {
            names.emplace_back(BstrView(name));
            return hand(c.member, out);
        };
        ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
        const CheckOutcome outcome = CheckWith(domain.get(), ViewOf(nullptr, L"joined view").get());
        EXPECT_EQ(c.code, outcome.code);
        EXPECT_EQ(c.code == 0 ? S_OK : S_FALSE, outcome.hr);
        // Compares only the lookups that took place; a case that needs neither leaves the list
        // empty.
        for (const std::wstring& name : names)
            EXPECT_EQ(L"joined view", name);
    }
}

TEST_F(RouteDomainsOnDoubles, TheRouteAndEventDomainsOfferOneBrowseFilter)
{
    // Reads the names through either the open or the save property, so that one list of
    // expectations can serve both.
    const auto filterNames = [](const ComPtr<IGPDomain>& domain, bool save) {
        ComPtr<IArray> filters;
        auto info = QueryAs<IGxFilterInfo>(domain.get());
        EXPECT_EQ(S_OK, save ? info->get_SaveGxObjectFilters(filters.put()) : info->get_OpenGxObjectFilters(filters.put()));
        std::vector<std::wstring> names;
        LONG count = 0;
        // The property may succeed without an array; the count then stays 0 and the list of names
        // is empty.
        if (filters)
            filters->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IUnknown> filter;
            EXPECT_EQ(S_OK, filters->get_Element(i, filter.put()));
            BString name;
            EXPECT_EQ(S_OK, QueryAs<IGxObjectFilter>(filter.get())->get_Name(name.put()));
            names.push_back(name.str());
        }
        return names;
    };
    using Names = std::vector<std::wstring>;
    // Opening and saving must offer the same single filter.
    for (const bool save : {false, true}) {
        EXPECT_EQ(Names{L"Route Feature Classes"}, filterNames(Make<GPRouteDomain>(), save));
        EXPECT_EQ(Names{L"Tables"}, filterNames(Make<GPRouteMeasureEventDomain>(), save));
    }
    // The virtual table domain offers no filters at all, so it doesn't answer the interface.
    EXPECT_FALSE(QueryAs<IGxFilterInfo>(Make<GPVirtualTableDomain>().get()));
    auto route = QueryAs<IGxFilterInfo>(Make<GPRouteDomain>().get());
    EXPECT_EQ(E_POINTER, route->get_OpenGxObjectFilters(nullptr));
    EXPECT_EQ(E_POINTER, route->get_SaveGxObjectFilters(nullptr));

    // No filter object: no array, and S_OK; no array object: its failure.
    ComPtr<IArray> filters;
    {
        // Each refusal has a block of its own, so the two don't overlap and each result has one
        // cause.
        ScopedClass refused(CLSID_GxFilterRouteFeatureClasses, ScopedClass::Refusing());
        EXPECT_EQ(S_OK, route->get_OpenGxObjectFilters(filters.put()));
        EXPECT_FALSE(filters);
    }
    {
        ScopedClass refused(CLSID_ArrayObject, ScopedClass::Refusing());
        // Unlike a missing filter, a missing array is reported as a failure, and the out pointer
        // stays null.
        EXPECT_EQ(E_OUTOFMEMORY, route->get_OpenGxObjectFilters(filters.put()));
        EXPECT_FALSE(filters);
    }
}

TEST_F(RouteDomainsOnDoubles, ADomainBuiltWithoutUtilitiesTakesTheThreadsWhenItRuns)
{
    // Declared outside the block because the same virtual table domain is used again after the
    // refusal has ended.
    ComPtr<IGPDomain> virtualTables;
    ComPtr<IGPDomain> events;
    ComPtr<IGPFieldDomain> routeIds;
    {
        ScopedClass refused(CLSID_GPUtilities, ScopedClass::Refusing());
        virtualTables = Make<GPVirtualTableDomain>();
        events = Make<GPRouteMeasureEventDomain>();
        routeIds = New<GPRouteIDFieldsDomain, IGPFieldDomain>();
        // Building the domains must succeed although no utilities object can be created; its
        // absence shows only when a step needs it.
        ASSERT_TRUE(virtualTables && events && routeIds);
        const CheckOutcome outcome = CheckWith(virtualTables.get(), ViewOf(nullptr).get());
        // The failure is in the status: a message is still handed out, but with code 0, so reading
        // the message alone would miss it.
        EXPECT_EQ(E_UNEXPECTED, outcome.hr);
        EXPECT_TRUE(outcome.handedOut);
        EXPECT_EQ(0, outcome.code);
        // Steps that need no utilities object still answer.
        EXPECT_EQ(0, CheckWith(events.get(), RouteElement(L"r.gpkg/events").get()).code);
        // A table element was accepted just above without utilities, but finding a view's table
        // needs them.
        EXPECT_EQ(E_UNEXPECTED, CheckWith(events.get(), ViewOf(nullptr).get()).hr);
        ComPtr<IArray> fields;
        EXPECT_EQ(E_UNEXPECTED, routeIds->GetValidFields(RouteElement(L"r.gpkg/routes").get(), fields.put()));
        EXPECT_FALSE(fields);
    }
    DataPathHooks hooks;
    hooks.getReportDataSource = [](IUnknown*, IUnknown** source) {
        *source = Marked({}).detach();
        return S_OK;
    };
    ScopedUtilitiesDoubles::SetDataPathHooks(hooks);
    // The domain that failed before now succeeds without being rebuilt, so it looks for the
    // utilities again at each run. The report data source by itself is enough to accept the view.
    EXPECT_EQ(S_OK, CheckWith(virtualTables.get(), ViewOf(nullptr).get()).hr);
}

// ---------------------------------------------------------------------------
// What all seven share: the stream and XML forms, copies and comparisons.

struct ClassRow {
    const wchar_t* name;
    ComPtr<IGPDomain> (*make)();
    // True for the field list domains. It decides which interfaces the class must answer and which
    // of the other classes it can be assigned from.
    bool fieldDomain;
};
// The copy test pairs each row with each row, 49 pairs in all, so a class added here is tested
// against the others as well.
const ClassRow kSeven[] = {
    {L"GPRouteDomain", &Make<GPRouteDomain>, false},
    {L"GPRouteMeasureEventDomain", &Make<GPRouteMeasureEventDomain>, false},
    {L"GPVirtualTableDomain", &Make<GPVirtualTableDomain>, false},
    {L"GPQueryTableFieldsDomain", &Make<GPQueryTableFieldsDomain>, true},
    {L"GPQueryTableIDsDomain", &Make<GPQueryTableIDsDomain>, true},
    {L"GPRouteIDFieldsDomain", &Make<GPRouteIDFieldsDomain>, true},
    {L"GPMeasureFieldsDomain", &Make<GPMeasureFieldsDomain>, true},
};

TEST_F(RouteDomainsOnDoubles, TheStreamFormIsTheVersionAloneAndTheXmlFormTheTypeAlone)
{
    for (const ClassRow& row : kSeven) {
        // Narrows the name character by character, which is right only for ASCII names such as
        // these.
        SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
        auto domain = row.make();
        auto persist = QueryAs<IPersistStream>(domain.get());
        ASSERT_TRUE(persist);
        EXPECT_EQ(E_POINTER, QueryAs<IXMLSerialize>(domain.get())->Serialize(nullptr));
        EXPECT_EQ(E_POINTER, QueryAs<IXMLSerialize>(domain.get())->Deserialize(nullptr));
        const std::wstring xml = XmlOf(domain.get(), L"Domain");
        EXPECT_NE(std::wstring::npos, xml.find(std::wstring(L"type=\"typens:") + row.name + L"\""))
            << std::string(xml.begin(), xml.end());
        // With no closing tag the root is written as a self-closing element, so it has no
        // children.
        EXPECT_EQ(std::wstring::npos, xml.find(L"</Domain>")) << "no child element";
        // Reading the form into a used domain marks it changed.
        EXPECT_EQ(S_FALSE, persist->IsDirty());
        // Marks the domain as changed even though the form holds nothing but the type it already
        // has.
        EXPECT_EQ(S_OK, XmlDeserializeInto(xml.c_str(), domain.get()));
        EXPECT_EQ(S_OK, persist->IsDirty());

        auto stream = teststreams::NewStream();
        // TRUE asks Save to clear the changed flag, which the XML read above has just set.
        EXPECT_EQ(S_OK, persist->Save(stream.get(), TRUE));
        EXPECT_EQ((Bytes{1, 0}), teststreams::AllBytes(stream.get()));
        EXPECT_EQ(S_FALSE, persist->IsDirty());
        // Only version 1 in two whole bytes loads; version 2 and a stream of a single byte are
        // both refused.
        EXPECT_EQ(S_OK, persist->Load(teststreams::StreamOn({1, 0}).get()));
        EXPECT_EQ(E_FAIL, persist->Load(teststreams::StreamOn({2, 0}).get()));
        EXPECT_EQ(E_FAIL, persist->Load(teststreams::StreamOn({1}).get()));

        ComPtr<IClone> copy;
        ASSERT_EQ(S_OK, QueryAs<IClone>(domain.get())->Clone(copy.put()));
        GUID clsid{};
        EXPECT_EQ(S_OK, QueryAs<IPersist>(copy.get())->GetClassID(&clsid));
        GUID own{};
        EXPECT_EQ(S_OK, persist->GetClassID(&own));
        // A clone must be of the same class as its source, not merely one that answers the same
        // interfaces.
        EXPECT_EQ(own, clsid);
        EXPECT_EQ(row.fieldDomain, static_cast<bool>(QueryAs<IGPChoiceList>(domain.get())));
        EXPECT_EQ(row.fieldDomain, static_cast<bool>(QueryAs<IGPFieldDomain>(domain.get())));
    }
}

TEST_F(RouteDomainsOnDoubles, CopiesNeedTheMarkerOrAnyFieldDomainAndEqualityTheOwnMarker)
{
    for (const ClassRow& target : kSeven) {
        for (const ClassRow& source : kSeven) {
            SCOPED_TRACE(std::string(target.name, target.name + wcslen(target.name)) + " <- " +
                         std::string(source.name, source.name + wcslen(source.name)));
            // Compares the pointers and not the texts, which works because both rows come from the
            // same table.
            const bool same = target.name == source.name;
            auto domain = target.make();
            auto other = source.make();
            // Field domains can be assigned from one another across classes, for example measure
            // fields from route ID fields. The three others take only their own class.
            const bool copies = same || (target.fieldDomain && source.fieldDomain);
            EXPECT_EQ(copies ? S_OK : E_INVALIDARG, AssignFrom(domain.get(), other.get()));
            // A refused assignment must not mark the target as changed.
            EXPECT_EQ(copies ? S_OK : S_FALSE, QueryAs<IPersistStream>(domain.get())->IsDirty());
            // Starts as true, so that a false result has to be written by the call.
            VARIANT_BOOL equal = VARIANT_TRUE;
            // The status is S_OK for unequal domains too, so the answer must be read from the out
            // value. Field domains that can be copied into each other still compare as unequal.
            EXPECT_EQ(S_OK, QueryAs<IClone>(domain.get())->IsEqual(QueryAs<IClone>(other.get()).get(), &equal));
            EXPECT_EQ(same ? VARIANT_TRUE : VARIANT_FALSE, equal);
        }
    }
    // A field domain of the general kind answers IGPFieldDomain too.
    auto general = New<GPFieldDomain, IGPFieldDomain>();
    auto measures = Make<GPMeasureFieldsDomain>();
    EXPECT_EQ(S_OK, AssignFrom(measures.get(), general.get()));
    // The same source is refused by a domain that is not a field domain.
    EXPECT_EQ(E_INVALIDARG, AssignFrom(Make<GPRouteDomain>().get(), general.get()));
}

} // namespace
