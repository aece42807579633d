// The feature solutions. Each scan reads the input features through a
// cursor, keeps what it needs for the length of the call, and hands out a
// new array of results. Result ids are 32-bit: a feature whose object id
// lies beyond that range ends the scan with DISP_E_OVERFLOW, so that no
// result ever names another feature.
//
// The endpoint pairs are found through the external sort: its order is a
// strict one (x snapped to columns as wide as the tolerance, then exact y,
// the keys and the id), and the endpoints read back are grouped where they
// lie within the tolerance of each other, a group of one column joining the
// groups of the column before it that it meets, so that endpoints on two
// sides of a column's edge still meet.
#include "utilities/core/GPFeatureSolutions.h"

#include "com/errors.h"
#include "com/utf16.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CancelTracker.h"
#include "oxbase/Clone.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/IField.h"
#include "storefound/ISelectionSet.h"
#include "storefound/ITable.h"
#include "storefound/StorefoundTypes.h"
#include "toolrunner/FeatureSearch.h"
#include "toolrunner/GPFunctionBase.h"
#include "utilities/core/FeatureSolutionsSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace kavo {
namespace {

// The point class the pair results are made of.
constexpr CLSID kPointClass = MakeGuid("{00A5CB41-52DA-11D0-A8F2-00608C85EDE5}");
constexpr LONG kSortMergeWidth = 1024;
// The largest record the pair scan writes.
constexpr std::size_t kMaxRecordSize = 1 << 20;

// The variant type each field type's values take.
constexpr VARTYPE kFieldValueTypes[] = {
    VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR, VT_DATE, VT_I4, VT_EMPTY, VT_UNKNOWN,
    VT_EMPTY, VT_BSTR, VT_BSTR, VT_BSTR, VT_I8, VT_DATE, VT_DATE, VT_DATE,
};

// Answers true only when a tracker is given, its Continue succeeds and it sets go to false. A null
// tracker or a failing Continue lets the scan run on.
bool Stopped(ICancelTracker* cancel)
{
    VARIANT_BOOL go = VARIANT_TRUE;
    return cancel && SUCCEEDED(cancel->Continue(&go)) && go == VARIANT_FALSE;
}

// A feature's 64-bit object id: the id field's value, or the row's id.
HRESULT IdOf(IFeature* feature, std::int64_t& id)
{
    Variant value;
    // Only a VT_I8 value at index 0 is taken as the id. A failed read or another variant type
    // falls through to get_OID, whose 32-bit value is widened.
    if (SUCCEEDED(feature->get_Value(0, value.put())) && value.vt() == VT_I8) {
        id = value.get().llVal;
        return S_OK;
    }
    LONG small = 0;
    RETURN_IF_FAILED(feature->get_OID(&small));
    id = small;
    return S_OK;
}

// Narrows an id to the 32 bits a result can hold. 2147483647 passes; 2147483648 gives
// DISP_E_OVERFLOW and leaves low as it was, where a bare cast would turn it into a negative id.
HRESULT LowId(std::int64_t id, LONG& low)
{
    RETURN_HR_IF(DISP_E_OVERFLOW, id > std::numeric_limits<LONG>::max() || id < std::numeric_limits<LONG>::min());
    low = static_cast<LONG>(id);
    return S_OK;
}

// Appends one result to the list. The point may be null, as it is for untouched features;
// get_Point on such a result answers E_FAIL. The scans that report a single feature pass -1 as the
// second id.
HRESULT AddResult(IArray* results, IUnknown* point, LONG first, LONG second)
{
    const auto result = ComPtr<GPFeatureSolutionsResult>::attach(new GPFeatureSolutionsResult(nullptr));
    if (point)
        RETURN_IF_FAILED(result->putref_Point(point));
    RETURN_IF_FAILED(result->put_FirstID(first));
    RETURN_IF_FAILED(result->put_SecondID(second));
    return results->Add(static_cast<IGPFeatureSolutionsResult*>(result.get()));
}

// What the three scans share: the spatial reference, the tolerance, the
// input cursor and the result list.
struct Scan {
    ComPtr<ISpatialReference> spatialReference;
    // The shapes of one class share one spatial reference object: once it
    // is known to equal the scan's, its shapes need no projecting.
    ComPtr<ISpatialReference> sameReference;
    // Set once the first shape with a reference has been compared, whatever the answer, so the
    // full comparison runs at most once in a scan.
    bool sameReferenceTried = false;
    // Stays 0 without a spatial reference. The pair scan fills it with the grid resolution, the
    // other two with the XY tolerance.
    double tolerance = 0;
    ComPtr<IFeatureCursor> cursor;
    ComPtr<IArray> results;
    // Borrowed from the caller, with no reference held, so the tracker must outlive the scan.
    ICancelTracker* cancel = nullptr;
};

// Sets up a scan: the caller's spatial reference or else the class's own, the tolerance, the
// cursor over the selection or else over the whole class, and an empty result list. Runs before
// NextShape, which reads what is set here.
HRESULT Prepare(IFeatureClass* featureClass, ISelectionSet* selection, ISpatialReference* spatialReference,
                bool resolution, bool recycling, ICancelTracker* cancel, Scan& scan)
{
    scan.cancel = cancel;
    scan.spatialReference = ComPtr<ISpatialReference>(spatialReference);
    if (!scan.spatialReference)
        if (auto dataset = QueryAs<IGeoDataset>(featureClass))
            RETURN_IF_FAILED(dataset->get_SpatialReference(scan.spatialReference.put()));
    if (scan.spatialReference) {
        if (resolution) {
            if (auto grid = QueryAs<ISpatialReferenceGridResolution>(scan.spatialReference.get()))
                RETURN_IF_FAILED(grid->get_XYResolution(VARIANT_TRUE, &scan.tolerance));
        } else if (auto tolerance = QueryAs<ISpatialReferenceTolerance>(scan.spatialReference.get())) {
            RETURN_IF_FAILED(tolerance->get_XYTolerance(&scan.tolerance));
        }
        // A NaN would make later comparisons false and a negative value would turn the reaches
        // around, so both become 0, as does an infinite one.
        if (!std::isfinite(scan.tolerance) || scan.tolerance < 0)
            scan.tolerance = 0;
    }
    // A recycling cursor may hand out the same row object again. The pair scan can ask for one
    // because it has copied id, keys and coordinates into its record before it moves on; the other
    // two keep the feature's shape in use while further cursors run.
    const VARIANT_BOOL recycle = recycling ? VARIANT_TRUE : VARIANT_FALSE;
    if (selection) {
        ComPtr<ICursor> rows;
        RETURN_IF_FAILED(selection->Search(nullptr, recycle, rows.put()));
        RETURN_IF_FAILED(rows.query_to(scan.cursor.put()));
    } else {
        RETURN_IF_FAILED(GetFCSearchCursor(featureClass, nullptr, nullptr, recycle, scan.cursor.put()));
    }
    RETURN_IF_FAILED(OxCreateInstance(CLSID_ArrayObject, scan.results));
    // Ends a scan that was cancelled during setup before its first feature is read.
    RETURN_HR_IF(E_ABORT, Stopped(cancel));
    return S_OK;
}

// The last look at the tracker: a cancel that comes after the final feature still ends in E_ABORT,
// and the finished list is not handed out.
HRESULT HandOut(Scan& scan, IArray** results)
{
    RETURN_HR_IF(E_ABORT, Stopped(scan.cancel));
    return scan.results.query_to(results);
}

// Whether two spatial references are equal.
bool SameReference(ISpatialReference* a, ISpatialReference* b)
{
    // A reference without IClone, or one whose IsEqual fails, counts as different. That costs only
    // speed, since the shape then goes through Project.
    auto clone = QueryAs<IClone>(a);
    auto other = QueryAs<IClone>(b);
    VARIANT_BOOL equal = VARIANT_FALSE;
    return clone && other && SUCCEEDED(clone->IsEqual(other.get(), &equal)) && equal != VARIANT_FALSE;
}

// The shape projected into the scan's spatial reference; a shape in the one
// already found equal to it only takes the scan's, as projecting does.
HRESULT IntoScanReference(Scan& scan, IGeometry* shape)
{
    ComPtr<ISpatialReference> own;
    RETURN_IF_FAILED(shape->get_SpatialReference(own.put()));
    // Comparing addresses is enough here: sameReference holds a reference to the object, so its
    // address cannot be taken over by another one during the scan. While sameReference is still
    // null, the test on own keeps a shape without a reference out of this branch.
    if (own && own.get() == scan.sameReference.get())
        return shape->putref_SpatialReference(scan.spatialReference.get());
    if (own && !scan.sameReferenceTried) {
        // Set before the comparison, so that a class whose reference differs does not pay for
        // IsEqual on every shape. Shapes with any other reference object are projected.
        scan.sameReferenceTried = true;
        if (SameReference(own.get(), scan.spatialReference.get())) {
            scan.sameReference = own;
            return shape->putref_SpatialReference(scan.spatialReference.get());
        }
    }
    // Reached by shapes with no reference, with a different one, or with one that was not
    // compared. The caller has made sure that the scan's reference is not null.
    return shape->Project(scan.spatialReference.get());
}

// The next input feature with a valid shape, projected into the scan's
// spatial reference; S_FALSE after the last.
HRESULT NextShape(Scan& scan, ComPtr<IFeature>& feature, ComPtr<IGeometry>& shape, std::int64_t& id)
{
    // Loops until a usable shape turns up. Features whose shape is missing, invalid or cannot be
    // projected are passed over without an error; a failing cursor, a cancel or an id out of range
    // ends the scan.
    for (;;) {
        RETURN_HR_IF(E_ABORT, Stopped(scan.cancel));
        // Lets go of the previous feature before its pointer is filled again.
        feature.reset();
        HRESULT next = scan.cursor->NextFeature(feature.put());
        RETURN_IF_FAILED(next);
        if (next != S_OK || !feature)
            return S_FALSE;
        RETURN_IF_FAILED(IdOf(feature.get(), id));
        LONG low = 0;
        // The id is checked before the shape, so an id beyond 32 bits ends the scan even when the
        // feature's shape would have been passed over. The narrowed value is dropped here; callers
        // narrow again when they write a result.
        RETURN_IF_FAILED(LowId(id, low));
        shape.reset();
        if (FAILED(feature->get_Shape(shape.put())) || !GPFunctionBase::IsGeometryValid(shape.get()))
            continue;
        if (scan.spatialReference && FAILED(IntoScanReference(scan, shape.get())))
            continue;
        return S_OK;
    }
}

// Visits the valid candidate shapes near the envelope: the input class's
// (but the feature's own), then those of each other class in list order.
// The visitor sets done to end the search.
HRESULT SearchCandidates(const Scan& scan, IFeatureClass* input, std::int64_t id, IArray* others, IEnvelope* envelope,
                         const std::function<HRESULT(IGeometry*, bool&)>& visit)
{
    // The input class takes index 0, and the loop below relies on that to know when ids can be
    // compared with the feature's own.
    std::vector<ComPtr<IFeatureClass>> classes{ComPtr<IFeatureClass>(input)};
    LONG count = 0;
    if (others)
        RETURN_IF_FAILED(others->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(others->get_Element(i, element.put()));
        auto featureClass = QueryAs<IFeatureClass>(element.get());
        // Elements that are not feature classes are dropped, and so is the input class when it is
        // listed again. Visited a second time at an index above 0, it would offer the feature to
        // itself as a candidate.
        if (featureClass && !IsSameObject(featureClass.get(), input))
            classes.push_back(std::move(featureClass));
    }
    for (std::size_t c = 0; c < classes.size(); ++c) {
        IFeatureClass* featureClass = classes[c].get();
        ComPtr<IQueryFilter> filter;
        // The envelope becomes the filter's area. If no filter comes back, the setup below is left
        // out and the cursor is opened with a null one.
        RETURN_IF_FAILED(UpdateQueryFilterByAOIEx(featureClass, nullptr, envelope, filter.put()));
        if (filter) {
            BString oidName;
            BString shapeName;
            if (auto table = QueryAs<ITable>(featureClass))
                RETURN_IF_FAILED(table->get_OIDFieldName(oidName.put()));
            RETURN_IF_FAILED(featureClass->get_ShapeFieldName(shapeName.put()));
            // The candidate loop reads only the id and the shape of a row, so no other fields are
            // asked for.
            const std::wstring subFields = std::wstring(oidName.view()) + L", " + std::wstring(shapeName.view());
            RETURN_IF_FAILED(filter->put_SubFields(BString(subFields).get()));
            // Candidates do not pass through IntoScanReference. The output reference set on the
            // filter is what brings them into the same coordinates as the feature they are
            // compared with.
            if (scan.spatialReference)
                if (auto spatial = QueryAs<ISpatialFilter>(filter.get()))
                    RETURN_IF_FAILED(spatial->putref_OutputSpatialReference(shapeName.get(),
                                                                            scan.spatialReference.get()));
        }
        ComPtr<IFeatureCursor> cursor;
        // This cursor recycles, so a visitor should be finished with a candidate shape when it
        // returns; both visitors here use it only during the call.
        RETURN_IF_FAILED(GetFCSearchCursor(featureClass, filter.get(), nullptr, VARIANT_TRUE, cursor.put()));
        for (;;) {
            RETURN_HR_IF(E_ABORT, Stopped(scan.cancel));
            ComPtr<IFeature> candidate;
            const HRESULT next = cursor->NextFeature(candidate.put());
            RETURN_IF_FAILED(next);
            if (next != S_OK || !candidate)
                break;
            // Ids tell features apart only within one class. In another class the same id belongs
            // to a different feature, which has to be visited.
            if (c == 0) {
                std::int64_t candidateId = 0;
                RETURN_IF_FAILED(IdOf(candidate.get(), candidateId));
                if (candidateId == id)
                    continue;
            }
            ComPtr<IGeometry> shape;
            if (FAILED(candidate->get_Shape(shape.put())) || !GPFunctionBase::IsGeometryValid(shape.get()))
                continue;
            bool done = false;
            RETURN_IF_FAILED(visit(shape.get(), done));
            // Ends the whole search, including the classes that have not been opened yet.
            if (done)
                return S_OK;
        }
    }
    return S_OK;
}

// The first and last vertex of each part (a part of one vertex once).
HRESULT EndpointsOf(IGeometry* shape, std::vector<std::pair<double, double>>& endpoints)
{
    endpoints.clear();
    auto parts = QueryAs<IGeometryCollection>(shape);
    auto points = QueryAs<IPointCollection>(shape);
    RETURN_HR_IF(E_INVALIDARG, !parts || !points);
    LONG partCount = 0;
    LONG pointCount = 0;
    RETURN_IF_FAILED(parts->get_GeometryCount(&partCount));
    RETURN_IF_FAILED(points->get_PointCount(&pointCount));
    // A part runs from its start index up to the next part's start, the last one up to the point
    // count. With 7 points and parts starting at 0 and 4, the vertices taken are 0, 3, 4 and 6.
    for (LONG i = 0; i < partCount; ++i) {
        LONG start = 0;
        LONG end = pointCount;
        RETURN_IF_FAILED(parts->QueryPartStart(i, &start));
        if (i + 1 < partCount)
            RETURN_IF_FAILED(parts->QueryPartStart(i + 1, &end));
        // A part without vertices has no endpoints; reading at its start would take a vertex of
        // the next part or run past the end.
        if (end <= start)
            continue;
        double x = 0;
        double y = 0;
        RETURN_IF_FAILED(points->QueryPointCoords(start, &x, &y));
        endpoints.emplace_back(x, y);
        // A part of one vertex would otherwise be added twice and look like two endpoints at one
        // place. A closed part does give its place twice, which the pair scan sorts out by id.
        if (end - 1 > start) {
            RETURN_IF_FAILED(points->QueryPointCoords(end - 1, &x, &y));
            endpoints.emplace_back(x, y);
        }
    }
    return S_OK;
}

// A new point at the coordinates in the spatial reference.
HRESULT NewPoint(double x, double y, ISpatialReference* spatialReference, ComPtr<IPoint>& point)
{
    // The reference is set before the coordinates and may be null, as for the point that receives
    // a hit in the gap scan.
    RETURN_IF_FAILED(OxCreateInstance(kPointClass, point));
    RETURN_IF_FAILED(point->putref_SpatialReference(spatialReference));
    return point->PutCoords(x, y);
}

// --------------------------------------------------------------------------
// The pair scan's records and groups.

using Record = std::vector<BYTE>;

// A group's records one after another, in the sort's order.
struct Group {
    // Fixed-size records without separators: the number of endpoints is the byte count divided by
    // the sort's recordSize.
    std::vector<BYTE> records;
    // The y range of the records. EndColumn compares these ranges first, so that only groups near
    // each other have their records compared.
    double minY = 0;
    double maxY = 0;
};

// Turns the sorted endpoints into pairs with no more than two columns of groups in memory. Take
// builds the groups of the current column; EndColumn joins them with those of the column before
// and emits what can grow no further; Finish flushes the rest. Records must arrive in the sort's
// order. The sort object is shared and its mode flags are switched for single comparisons, so it
// must outlive the finder.
class PairFinder {
public:
    PairFinder(FeatureSolutions_FeatureSort& sort, Scan& scan) : sort_(sort), scan_(scan) {}

    // Adds one sorted record to the column being built. A change of column first closes the one
    // before, since no later record can belong to it.
    HRESULT Take(const BYTE* record)
    {
        const double column = sort_.Column(FeatureSortX(record));
        if (!started_ || column != column_) {
            RETURN_IF_FAILED(EndColumn());
            started_ = true;
            column_ = column;
        }
        const double y = FeatureSortY(record);
        const std::size_t size = sort_.recordSize;
        // Records of a column come in y order, so only the last record of the newest group is
        // compared. Groups therefore form chains: with tolerance 1 and one x, the y values 0, 0.8
        // and 1.6 make one group, although its ends are 1.6 apart.
        if (!current_.empty() && Meet(current_.back().records.data() + current_.back().records.size() - size, record)) {
            current_.back().records.insert(current_.back().records.end(), record, record + size);
            // The y values do not fall within a column, so the newest one is the group's maximum.
            current_.back().maxY = y;
            return S_OK;
        }
        current_.push_back(Group{NewRecords(), y, y});
        current_.back().records.assign(record, record + size);
        return S_OK;
    }

    // Called once after the last record. EndColumn moves the open column into previous_, and its
    // groups have no later column to join, so they are emitted. Without this call the last
    // column's pairs would be lost.
    HRESULT Finish()
    {
        RETURN_IF_FAILED(EndColumn());
        return EmitAll(previous_);
    }

private:
    // Asks the sort's own Compare whether two endpoints meet, in its shape-only mode, so attribute
    // keys play no part in the grouping; they are compared in EmitPair.
    bool Meet(const BYTE* a, const BYTE* b)
    {
        sort_.shapeOnly = 1;
        sort_.compareKeysOnly = 0;
        const auto size = static_cast<LONG>(sort_.recordSize);
        const int order = sort_.Compare({size, a}, {size, b});
        // Put back at once: the external sort was given this same object, and its Next runs
        // between the calls of Take.
        sort_.shapeOnly = 0;
        return order == 0 && sort_.shapesMatched != 0;
    }
    // One meeting pair of records is enough to join two groups. The cost is the product of the two
    // record counts, which is why EndColumn rules groups out by their y ranges first.
    bool GroupsMeet(const Group& a, const Group& b)
    {
        const std::size_t size = sort_.recordSize;
        for (std::size_t r = 0; r < a.records.size(); r += size)
            for (std::size_t q = 0; q < b.records.size(); q += size)
                if (Meet(a.records.data() + r, b.records.data() + q))
                    return true;
        return false;
    }
    // Record storage of groups that are done is used again, so that the
    // scan does not allocate a group's records anew.
    std::vector<BYTE> NewRecords()
    {
        if (spare_.empty())
            return {};
        std::vector<BYTE> records = std::move(spare_.back());
        spare_.pop_back();
        // Clearing keeps the capacity, and that is the point of the spare list.
        records.clear();
        return records;
    }
    // Takes over the buffer, so the group it came from has no usable records afterwards. Buffers
    // that were never allocated are not worth keeping.
    void Recycle(std::vector<BYTE>& records)
    {
        if (records.capacity() != 0)
            spare_.push_back(std::move(records));
    }

    // The finished column's groups join those of the column before them
    // that they meet; the earlier column's groups are then done.
    HRESULT EndColumn()
    {
        if (!started_)
            return S_OK;
        // A column is as wide as the tolerance, so endpoints can meet across one edge but not
        // across a whole column between them. Column 7 followed by 8 is joined; 7 followed by 9 is
        // not, and the groups of 7 are emitted. With tolerance 0 no columns are joined.
        const bool adjacent = sort_.tolerance > 0 && havePrevious_ && column_ == previousColumn_ + 1;
        if (adjacent && !previous_.empty() && !current_.empty()) {
            const std::size_t p = previous_.size();
            // A union-find over both columns: indices below p are the previous groups, index p + j
            // is current group j. Every group starts as its own root.
            std::vector<std::size_t> parent(p + current_.size());
            for (std::size_t i = 0; i < parent.size(); ++i)
                parent[i] = i;
            // Finds the root of a set and shortens the path on the way, so long chains of joins
            // stay cheap.
            const auto root = [&parent](std::size_t i) {
                while (parent[i] != i)
                    i = parent[i] = parent[parent[i]];
                return i;
            };
            std::size_t first = 0;
            const double reach = sort_.tolerance;
            for (std::size_t i = 0; i < p; ++i) {
                // Both lists ascend in y, so a current group that ends below this previous group's
                // reach is out of reach for the later ones too, and first only moves forward. With
                // reach 0.5 and a previous group spanning 10 to 11, groups ending below 9.5 are
                // skipped and the inner loop stops at one starting above 11.5.
                while (first < current_.size() && current_[first].maxY < previous_[i].minY - reach)
                    ++first;
                // One previous group may meet several current ones and the reverse, so the search
                // goes on after a match; several groups can end up in one set.
                for (std::size_t j = first; j < current_.size() && current_[j].minY <= previous_[i].maxY + reach; ++j)
                    if (GroupsMeet(previous_[i], current_[j]))
                        parent[root(i)] = root(p + j);
            }
            // Each joined set becomes one group of the current column, its
            // records in the sort's order.
            std::vector<Group> merged;
            // Maps a set's root to its place in merged; SIZE_MAX marks a root not seen yet.
            std::vector<std::size_t> slot(parent.size(), SIZE_MAX);
            // Previous groups come before current ones. In a joined set of two records the one
            // from the earlier column therefore stays in front, and EmitPair takes the point and
            // the first id from it.
            for (std::size_t i = 0; i < parent.size(); ++i) {
                Group& g = i < p ? previous_[i] : current_[i - p];
                const std::size_t r = root(i);
                if (slot[r] == SIZE_MAX) {
                    slot[r] = merged.size();
                    merged.push_back(Group{{}, g.minY, g.maxY});
                }
                Group& into = merged[slot[r]];
                into.minY = std::min(into.minY, g.minY);
                into.maxY = std::max(into.maxY, g.maxY);
                if (into.records.empty())
                    into.records = NewRecords();
                into.records.insert(into.records.end(), g.records.begin(), g.records.end());
                // The records have been copied by now, so the buffer can serve the next set in
                // this same loop.
                Recycle(g.records);
            }
            // A set with no member in the current column is done now.
            std::vector<Group> still;
            // Visits each set once, through its root. Only sets that reach into the current column
            // can meet the next one, so the others are emitted here; a set that stays keeps its
            // records from earlier columns as well.
            for (std::size_t i = 0; i < parent.size(); ++i)
                if (root(i) == i) {
                    bool inCurrent = false;
                    for (std::size_t j = 0; j < parent.size() && !inCurrent; ++j)
                        inCurrent = j >= p && root(j) == i;
                    Group& g = merged[slot[i]];
                    if (inCurrent)
                        still.push_back(std::move(g));
                    else
                        RETURN_IF_FAILED(Emit(g));
                }
            // Joining can upset the y order. The sweep over the next column needs previous_
            // ascending by minY, because its first index does not go back.
            std::sort(still.begin(), still.end(), [](const Group& a, const Group& b) { return a.minY < b.minY; });
            previous_.clear();
            current_ = std::move(still);
        } else {
            // The columns do not touch or one of them has no groups, so nothing can join the
            // previous groups any more.
            RETURN_IF_FAILED(EmitAll(previous_));
        }
        previous_ = std::move(current_);
        // A moved-from vector has no promised content; clearing it makes the next column start
        // empty.
        current_.clear();
        previousColumn_ = column_;
        havePrevious_ = true;
        return S_OK;
    }

    // Emits and then drops the groups. After a failure they are left half used, and the scan ends
    // with that error.
    HRESULT EmitAll(std::vector<Group>& groups)
    {
        for (Group& g : groups)
            RETURN_IF_FAILED(Emit(g));
        groups.clear();
        return S_OK;
    }

    // A group of exactly two endpoints of two features whose keys agree.
    HRESULT Emit(Group& group)
    {
        // The buffer goes back to the spare list whether or not a pair came of it, so a group must
        // not be read after this call.
        const HRESULT emitted = EmitPair(group);
        Recycle(group.records);
        return emitted;
    }
    HRESULT EmitPair(const Group& group)
    {
        const std::size_t size = sort_.recordSize;
        // A lone endpoint has no partner, and three or more at one place are a junction, not a
        // pair; neither gives a result.
        if (group.records.size() != 2 * size)
            return S_OK;
        const BYTE* earlier = group.records.data();
        const BYTE* later = earlier + size;
        // Both ends of one feature meet, as in a closed line.
        if (FeatureSortId(earlier) == FeatureSortId(later))
            return S_OK;
        // Switches Compare to the attribute keys alone, and back again below for the same reason
        // as in Meet. Endpoints that meet but differ in a key give no result.
        sort_.compareKeysOnly = 1;
        const int order = sort_.Compare({static_cast<LONG>(size), earlier}, {static_cast<LONG>(size), later});
        sort_.compareKeysOnly = 0;
        if (order != 0)
            return S_OK;
        LONG first = 0;
        LONG second = 0;
        // NextShape has already turned away ids beyond 32 bits, so this is only the narrowing.
        RETURN_IF_FAILED(LowId(FeatureSortId(earlier), first));
        RETURN_IF_FAILED(LowId(FeatureSortId(later), second));
        ComPtr<IPoint> point;
        // The point is the place of the record that sorts first, not a midpoint, and FirstID
        // belongs to that same record; it need not be the smaller id.
        RETURN_IF_FAILED(NewPoint(FeatureSortX(earlier), FeatureSortY(earlier), scan_.spatialReference.get(), point));
        return AddResult(scan_.results.get(), point.get(), first, second);
    }

    FeatureSolutions_FeatureSort& sort_;
    Scan& scan_;
    bool started_ = false;
    // Meaningful only once started_ is set, as previousColumn_ is only with havePrevious_; 0 is a
    // possible column and cannot stand for none.
    double column_ = 0;
    bool havePrevious_ = false;
    double previousColumn_ = 0;
    // The groups of the last closed column, ascending by minY, with the records of earlier columns
    // that joined them.
    std::vector<Group> previous_;
    std::vector<Group> current_;
    std::vector<std::vector<BYTE>> spare_;
};

// The keys of the pair scan: the shape key, then one per field of the
// list.
HRESULT BuildKeys(IFeatureClass* featureClass, IArray* keyFields, FeatureSolutions_FeatureSort& sort)
{
    // Fixes the record layout: the header with the id at its start, then for each key a two-byte
    // flag followed by the key's width in bytes. The shape key comes first. FillKeys walks the
    // same layout, so a change here must be made there too.
    sort.keys.clear();
    FeatureSortKey shape;
    shape.width = kFeatureSortShapeWidth;
    sort.keys.push_back(shape);
    std::size_t size = kFeatureSortHeader + 2 + kFeatureSortShapeWidth;
    LONG count = 0;
    if (keyFields)
        RETURN_IF_FAILED(keyFields->get_Count(&count));
    auto table = QueryAs<ITable>(featureClass);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_IF_FAILED(keyFields->get_Element(i, element.put()));
        auto field = QueryAs<IField>(element.get());
        if (!field)
            continue;
        FeatureSortKey key;
        BString name;
        RETURN_IF_FAILED(field->get_Name(name.put()));
        // The table is needed only to look up a field, so a class without one passes as long as
        // the list holds no fields.
        RETURN_HR_IF_NULL(E_INVALIDARG, table);
        RETURN_IF_FAILED(table->FindField(name.get(), &key.fieldIndex));
        RETURN_HR_IF(E_INVALIDARG, key.fieldIndex < 0);
        RETURN_IF_FAILED(field->get_Type(&key.fieldType));
        RETURN_IF_FAILED(field->get_Length(&key.fieldLength));
        // A type outside the table counts as VT_EMPTY, like the types the table itself marks so.
        key.valueType = key.fieldType >= 0 && key.fieldType < static_cast<LONG>(std::size(kFieldValueTypes))
                            ? kFieldValueTypes[key.fieldType]
                            : static_cast<VARTYPE>(VT_EMPTY);
        // FillKeys converts the length to an unsigned size, where a negative one would become huge
        // and let a string run past its key.
        key.fieldLength = std::max<LONG>(key.fieldLength, 0);
        // Checked before the width is worked out from the length, so an absurd text length cannot
        // overflow it. The running total is then checked after each field, which bounds the whole
        // record.
        RETURN_HR_IF(E_INVALIDARG, key.valueType == VT_BSTR && key.fieldLength > static_cast<LONG>(kMaxRecordSize));
        key.width = FeatureSortWidth(key.valueType, key.fieldLength);
        size += static_cast<std::size_t>(key.width) + 2;
        RETURN_HR_IF(E_INVALIDARG, size > kMaxRecordSize);
        sort.keys.push_back(key);
    }
    sort.recordSize = static_cast<ULONG>(size);
    sort.keyCount = static_cast<ULONG>(sort.keys.size());
    sort.keysFilled = sort.keyCount;
    return S_OK;
}

// One record's attribute keys from the feature's values.
HRESULT FillKeys(IFeature* feature, const FeatureSolutions_FeatureSort& sort, Record& record)
{
    // The record must come in zeroed: nulls, values that do not convert and the tail of short
    // strings write no value bytes and rely on the zeros already there.
    std::size_t offset = kFeatureSortHeader + 2 + kFeatureSortShapeWidth;
    for (std::size_t k = 1; k < sort.keys.size(); ++k) {
        const FeatureSortKey& key = sort.keys[k];
        BYTE* at = record.data() + offset;
        // Moved on before any value is read, so a key that is skipped below does not shift those
        // after it.
        offset += static_cast<std::size_t>(key.width) + 2;
        Variant value;
        RETURN_IF_FAILED(feature->get_Value(key.fieldIndex, value.put()));
        Variant converted;
        const bool null = value.vt() == VT_NULL || value.vt() == VT_EMPTY;
        // Only a null or empty value sets the flag to 1. A key without width or a value that does
        // not convert keeps flag 0 and zero bytes, and the scan goes on.
        if (null || key.width == 0 || FAILED(value.ChangeTypeTo(converted, static_cast<VARTYPE>(key.valueType), true))) {
            const std::int16_t flag = null ? 1 : 0;
            std::memcpy(at, &flag, 2);
            continue;
        }
        const VARIANT& v = converted.get();
        BYTE* out = at + 2;
        switch (key.valueType) {
        case VT_I2: std::memcpy(out, &v.iVal, 2); break;
        case VT_BOOL: std::memcpy(out, &v.boolVal, 2); break;
        case VT_I4: std::memcpy(out, &v.lVal, 4); break;
        case VT_R4: std::memcpy(out, &v.fltVal, 4); break;
        case VT_R8: std::memcpy(out, &v.dblVal, 8); break;
        case VT_DATE: std::memcpy(out, &v.date, 8); break;
        case VT_CY: std::memcpy(out, &v.cyVal, 8); break;
        case VT_I8: std::memcpy(out, &v.llVal, 8); break;
        case VT_BSTR: {
            // Wide characters as UTF-16, cut to the field's length.
            const std::u16string units = Utf16FromWide({v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal)});
            // The cut counts UTF-16 units: with a field length of 4, "ABCDE" is stored as the 8
            // bytes of "ABCD".
            const std::size_t n = std::min<std::size_t>(units.size(), static_cast<std::size_t>(key.fieldLength));
            for (std::size_t i = 0; i < n; ++i) {
                // Written low byte first whatever the machine's order, so U+00E9 becomes E9 00.
                out[2 * i] = static_cast<BYTE>(units[i] & 0xFF);
                out[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
            }
            break;
        }
        default: break;
        }
    }
    return S_OK;
}

// Reports the endpoints that have another feature within the distance but none closer than the
// tolerance. Each endpoint is judged by itself, so one feature can give several results, all with
// its id first and -1 second.
HRESULT Gaps(IFeatureClass* featureClass, ISelectionSet* selection, IArray* others, double distance,
             ISpatialReference* spatialReference, ICancelTracker* cancel, ComPtr<IArray>& results)
{
    Scan scan;
    RETURN_IF_FAILED(Prepare(featureClass, selection, spatialReference, false, false, cancel, scan));
    ComPtr<IFeature> feature;
    ComPtr<IGeometry> shape;
    std::int64_t id = 0;
    std::vector<std::pair<double, double>> endpoints;
    for (;;) {
        const HRESULT next = NextShape(scan, feature, shape, id);
        RETURN_IF_FAILED(next);
        if (next != S_OK)
            break;
        // A shape without parts and points to read is passed over rather than ending the scan.
        if (FAILED(EndpointsOf(shape.get(), endpoints)))
            continue;
        for (const auto& [x, y] : endpoints) {
            RETURN_HR_IF(E_ABORT, Stopped(cancel));
            ComPtr<IPoint> endpoint;
            RETURN_IF_FAILED(NewPoint(x, y, scan.spatialReference.get(), endpoint));
            ComPtr<IEnvelope> envelope;
            RETURN_IF_FAILED(endpoint->get_Envelope(envelope.put()));
            // The point's envelope, widened by the search distance, is only the coarse area for
            // the candidates; HitTest then measures the real distance.
            RETURN_IF_FAILED(envelope->Expand(distance, distance, VARIANT_FALSE));
            bool connected = false;
            bool near = false;
            RETURN_IF_FAILED(SearchCandidates(scan, featureClass, id, others, envelope.get(),
                                              [&](IGeometry* candidate, bool& done) -> HRESULT {
                auto hitTest = QueryAs<IHitTest>(candidate);
                if (!hitTest)
                    return S_OK;
                ComPtr<IPoint> hitPoint;
                RETURN_IF_FAILED(NewPoint(0, 0, nullptr, hitPoint));
                double hitDistance = 0;
                LONG part = -1;
                LONG segment = -1;
                VARIANT_BOOL right = VARIANT_FALSE;
                VARIANT_BOOL hit = VARIANT_FALSE;
                RETURN_IF_FAILED(hitTest->HitTest(endpoint.get(), distance, kavoHitBoundary, hitPoint.get(),
                                                  &hitDistance, &part, &segment, &right, &hit));
                if (hit == VARIANT_FALSE)
                    return S_OK;
                // With tolerance 0.001 and distance 5, a hit at 0.0004 connects the endpoint and
                // ends the search, while one at 2.3 only marks it as near, since a later candidate
                // may still connect it. A hit at exactly the tolerance changes neither flag.
                if (hitDistance < scan.tolerance) {
                    connected = true;
                    done = true;
                } else if (hitDistance > scan.tolerance) {
                    near = true;
                }
                return S_OK;
            }));
            // A connection outweighs near features found before it, and an endpoint with nothing
            // in reach is a plain end, not a gap.
            if (!near || connected)
                continue;
            LONG low = 0;
            RETURN_IF_FAILED(LowId(id, low));
            ComPtr<IClone> copy;
            RETURN_IF_FAILED(QueryAs<IClone>(endpoint.get())->Clone(copy.put()));
            RETURN_IF_FAILED(AddResult(scan.results.get(), copy.get(), low, -1));
        }
    }
    return HandOut(scan, results.put());
}

// Works in two passes: every endpoint goes into the external sort as a record, then the sorted
// records run through the finder. If features 5 and 9 end at the same place with equal keys and no
// third endpoint lies there, they give one result; a third endpoint at that place removes it.
HRESULT Pairs(IFeatureClass* featureClass, ISelectionSet* selection, IArray* keyFields,
              ISpatialReference* spatialReference, ICancelTracker* cancel, ComPtr<IArray>& results)
{
    Scan scan;
    RETURN_IF_FAILED(Prepare(featureClass, selection, spatialReference, true, true, cancel, scan));
    // Declared before the external sort and the finder, which both work with it, so that it is
    // destroyed after them.
    FeatureSolutions_FeatureSort sort;
    RETURN_IF_FAILED(BuildKeys(featureClass, keyFields, sort));
    // The columns and the comparisons depend on the tolerance, so it has to be in place before the
    // first record is added.
    sort.tolerance = scan.tolerance;
    ExternalSort external;
    RETURN_IF_FAILED(external.Init(&sort, GPFeatureSolutions::SortBudget(), kSortMergeWidth));
    ComPtr<IFeature> feature;
    ComPtr<IGeometry> shape;
    std::int64_t id = 0;
    std::vector<std::pair<double, double>> endpoints;
    Record record(sort.recordSize);
    for (;;) {
        const HRESULT next = NextShape(scan, feature, shape, id);
        RETURN_IF_FAILED(next);
        if (next != S_OK)
            break;
        if (FAILED(EndpointsOf(shape.get(), endpoints)))
            continue;
        // The buffer serves all features; without the zeroing, the text of a longer value would
        // stay behind a shorter one and make equal keys differ.
        std::fill(record.begin(), record.end(), BYTE{0});
        std::memcpy(record.data(), &id, 8);
        RETURN_IF_FAILED(FillKeys(feature.get(), sort, record));
        for (const auto& [x, y] : endpoints) {
            RETURN_HR_IF(E_ABORT, Stopped(cancel));
            // Skips the shape key's two-byte flag: x lies right after it and y eight bytes on.
            // Only these 16 bytes change between the endpoints of one feature; id and keys stay as
            // filled.
            std::memcpy(record.data() + kFeatureSortHeader + 2, &x, 8);
            std::memcpy(record.data() + kFeatureSortHeader + 10, &y, 8);
            RETURN_IF_FAILED(external.Add(static_cast<LONG>(record.size()), record.data()));
        }
    }
    RETURN_IF_FAILED(external.Sort());
    PairFinder finder(sort, scan);
    for (;;) {
        LONG length = 0;
        const BYTE* sorted = nullptr;
        const HRESULT next = external.Next(&length, &sorted);
        RETURN_IF_FAILED(next);
        if (next != S_OK)
            break;
        // The finder steps through its groups in units of recordSize, so a record of another
        // length would put every later one out of place.
        RETURN_HR_IF(E_FAIL, static_cast<ULONG>(length) != sort.recordSize);
        RETURN_IF_FAILED(finder.Take(sorted));
    }
    RETURN_IF_FAILED(finder.Finish());
    return HandOut(scan, results.put());
}

// Reports each feature that meets no candidate in a point or a line, with no point and -1 as the
// second id. A single meeting is enough to drop the feature.
HRESULT Untouched(IFeatureClass* featureClass, ISelectionSet* selection, IArray* others,
                  ISpatialReference* spatialReference, ICancelTracker* cancel, ComPtr<IArray>& results)
{
    Scan scan;
    RETURN_IF_FAILED(Prepare(featureClass, selection, spatialReference, false, false, cancel, scan));
    ComPtr<IFeature> feature;
    ComPtr<IGeometry> shape;
    std::int64_t id = 0;
    for (;;) {
        const HRESULT next = NextShape(scan, feature, shape, id);
        RETURN_IF_FAILED(next);
        if (next != S_OK)
            break;
        ComPtr<IEnvelope> envelope;
        RETURN_IF_FAILED(shape->get_Envelope(envelope.put()));
        // Widened by the tolerance so that neighbours which just touch the shape's edge are among
        // the candidates.
        RETURN_IF_FAILED(envelope->Expand(scan.tolerance, scan.tolerance, VARIANT_FALSE));
        auto relation = QueryAs<IRelationalOperator>(shape.get());
        auto intersect = QueryAs<IIntersectByDimension>(shape.get());
        bool touching = false;
        RETURN_IF_FAILED(SearchCandidates(scan, featureClass, id, others, envelope.get(),
                                          [&](IGeometry* candidate, bool& done) -> HRESULT {
            VARIANT_BOOL disjoint = VARIANT_FALSE;
            // A quick way out before the costlier intersections. If Disjoint fails or the shape
            // does not offer it, the intersections decide.
            if (relation && SUCCEEDED(relation->Disjoint(candidate, &disjoint)) && disjoint != VARIANT_FALSE)
                return S_OK;
            if (!intersect)
                return S_OK;
            // Crossings and touches show up as points, shared stretches as lines, so both are
            // tried. A failed intersection in one dimension does not end the scan; the other is
            // still tested.
            for (const LONG dimension : {kavoIntersectPoints, kavoIntersectLines}) {
                ComPtr<IGeometry> meeting;
                if (FAILED(intersect->Intersect(candidate, dimension, meeting.put())) || !meeting)
                    continue;
                VARIANT_BOOL empty = VARIANT_TRUE;
                if (SUCCEEDED(meeting->get_IsEmpty(&empty)) && empty == VARIANT_FALSE) {
                    touching = true;
                    done = true;
                    return S_OK;
                }
            }
            return S_OK;
        }));
        if (touching)
            continue;
        LONG low = 0;
        RETURN_IF_FAILED(LowId(id, low));
        RETURN_IF_FAILED(AddResult(scan.results.get(), nullptr, low, -1));
    }
    return HandOut(scan, results.put());
}

// Runs a scan and hands its list out only when it ends well.
HRESULT Run(IArray** results, const std::function<HRESULT(ComPtr<IArray>&)>& scan)
{
    return Boundary([&]() -> HRESULT {
        ComPtr<IArray> made;
        RETURN_IF_FAILED(scan(made));
        *results = made.detach();
        return S_OK;
    });
}

} // namespace

// Hands out a reference to one value shared by the whole process, so a caller can change it. The
// pair scan reads it when it sets up its sort, so a change affects only scans started later.
LONG& GPFeatureSolutions::SortBudget() noexcept
{
    static LONG budget = 5120000;
    return budget;
}

// Without a selection the whole class is scanned, without a spatial reference the class's own is
// used, and the tracker may be null. The out is cleared first, so it stays null after any failure
// or cancel.
HRESULT GPFeatureSolutions::FindEndpointGaps(IFeatureClass* featureClass, ISelectionSet* selection,
                                             IArray* otherClasses, IArray* secondList, double searchDistance,
                                             ISpatialReference* spatialReference, ICancelTracker* cancel,
                                             IArray** results)
{
    CLEAR_OUT_OR_RETURN(results);
    RETURN_HR_IF_NULL(E_POINTER, featureClass);
    // The second list is read and not used.
    LONG unused = 0;
    if (secondList)
        (void)secondList->get_Count(&unused);
    return Run(results, [&](ComPtr<IArray>& made) {
        return Gaps(featureClass, selection, otherClasses, searchDistance, spatialReference, cancel, made);
    });
}

// The key fields may be null or empty; then place alone decides and any two features whose ends
// meet form a pair.
HRESULT GPFeatureSolutions::FindEndpointPairs(IFeatureClass* featureClass, ISelectionSet* selection, IArray* keyFields,
                                              ISpatialReference* spatialReference, ICancelTracker* cancel,
                                              IArray** results)
{
    CLEAR_OUT_OR_RETURN(results);
    RETURN_HR_IF_NULL(E_POINTER, featureClass);
    return Run(results, [&](ComPtr<IArray>& made) {
        return Pairs(featureClass, selection, keyFields, spatialReference, cancel, made);
    });
}

// Takes no search distance: the candidates are looked for within the scan's own tolerance around
// each feature.
HRESULT GPFeatureSolutions::FindUntouchedFeatures(IFeatureClass* featureClass, ISelectionSet* selection,
                                                  IArray* otherClasses, IArray* secondList,
                                                  ISpatialReference* spatialReference, ICancelTracker* cancel,
                                                  IArray** results)
{
    CLEAR_OUT_OR_RETURN(results);
    RETURN_HR_IF_NULL(E_POINTER, featureClass);
    // As in the gap search, the count is read and dropped, and a failure to read it does not stop
    // the scan.
    LONG unused = 0;
    if (secondList)
        (void)secondList->get_Count(&unused);
    return Run(results, [&](ComPtr<IArray>& made) {
        return Untouched(featureClass, selection, otherClasses, spatialReference, cancel, made);
    });
}

// --------------------------------------------------------------------------
// GPFeatureSolutionsResult

HRESULT GPFeatureSolutionsResult::putref_Point(IUnknown* point)
{
    point_ = ComPtr<IUnknown>(point);
    return S_OK;
}

HRESULT GPFeatureSolutionsResult::get_Point(IPoint** point)
{
    CLEAR_OUT_OR_RETURN(point);
    // Results of the untouched scan hold no point, so callers should expect E_FAIL here for them.
    RETURN_HR_IF_NULL(E_FAIL, point_);
    return point_.query_to(point);
}

HRESULT GPFeatureSolutionsResult::put_FirstID(LONG id)
{
    firstId_ = id;
    return S_OK;
}

HRESULT GPFeatureSolutionsResult::get_FirstID(LONG* id)
{
    RETURN_IF_NULL_OUT(id);
    *id = firstId_;
    return S_OK;
}

HRESULT GPFeatureSolutionsResult::put_SecondID(LONG id)
{
    secondId_ = id;
    return S_OK;
}

// Answers -1 for results of the gap and untouched scans, which name one feature only.
HRESULT GPFeatureSolutionsResult::get_SecondID(LONG* id)
{
    RETURN_IF_NULL_OUT(id);
    *id = secondId_;
    return S_OK;
}

} // namespace kavo
