// Geographic transformations on PROJ's EPSG database: the predefined list
// (read once per process), the transformation, composite and set objects,
// the process's default set and its custom transformations.
#include "GeoTransformationObjects.h"
#include "SpatialReferenceObjects.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/utf8.h"
#include "geometry/GeoTransformations.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"

#include <proj.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::geometry {
namespace {

// One EPSG transformation between two geographic 2D systems.
struct Entry {
    LONG code = 0;
    std::wstring name;
    LONG from = 0;
    LONG to = 0;
};

// Gives 0 for whatever is not a positive EPSG number, so callers can test the result as a flag.
// The null test comes first because an object without an identifier yields null strings here, and
// a string_view must not be built from null.
LONG EpsgCode(const char* authority, const char* code)
{
    if (!authority || !code || std::string_view(authority) != "EPSG")
        return 0;
    char* end = nullptr;
    const long parsed = std::strtol(code, &end, 10);
    // The whole string has to be digits up to its end: "4326" gives 4326, "4326x" stops at the x
    // and gives 0. An empty string does reach its end, but parses as 0 and is turned away by the
    // test for a positive value.
    return end && *end == '\0' && parsed > 0 && parsed <= 0x7FFFFFFF ? static_cast<LONG>(parsed) : 0;
}

// The EPSG code of a geographic 2D system; 0 for any other.
LONG GeographicCode(PJ* crs)
{
    if (!crs || proj_get_type(crs) != PJ_TYPE_GEOGRAPHIC_2D_CRS)
        return 0;
    return EpsgCode(proj_get_id_auth_name(crs, 0), proj_get_id_code(crs, 0));
}

// Lets unique_ptr release PROJ objects, so each early continue in the reading loop still destroys
// what it had created.
struct ProjFree {
    void operator()(PJ* pj) const noexcept { proj_destroy(pj); }
};
using Owned = std::unique_ptr<PJ, ProjFree>;

// Reads the list on a context of its own, so that no thread's objects are
// touched; the entries are kept in code order.
std::vector<Entry> ReadPredefined()
{
    std::vector<Entry> entries;
    PJ_CONTEXT* context = proj_context_create();
    if (!context)
        return entries;
    // The list comes from the local database alone; with the network off, reading it can't wait on
    // a download.
    proj_context_set_enable_network(context, 0);
    // Operations that can't be created are simply skipped below, so PROJ's messages about them are
    // silenced on this context.
    proj_log_level(context, PJ_LOG_NONE);
    // The last argument leaves deprecated operations out. The returned list belongs to the caller
    // and is released after the loop.
    PROJ_STRING_LIST codes = proj_get_codes_from_database(context, "EPSG", PJ_TYPE_TRANSFORMATION, 0);
    for (PROJ_STRING_LIST code = codes; code && *code; ++code) {
        const Owned operation(
            proj_create_from_database(context, "EPSG", *code, PJ_CATEGORY_COORDINATE_OPERATION, 0, nullptr));
        if (!operation)
            continue;
        // Both calls return new objects that must be destroyed, hence the owners. They are
        // declared inside the loop so that they are gone before the context they were made on is
        // destroyed.
        const Owned source(proj_get_source_crs(context, operation.get()));
        const Owned target(proj_get_target_crs(context, operation.get()));
        Entry entry;
        entry.code = EpsgCode("EPSG", *code);
        entry.from = GeographicCode(source.get());
        entry.to = GeographicCode(target.get());
        const char* name = proj_get_name(operation.get());
        // A transformation is dropped when either end is not a geographic 2D system with an EPSG
        // code, for example a geocentric or a vertical one.
        if (!entry.code || !entry.from || !entry.to || !name)
            continue;
        // The name's characters belong to the operation, which ends with this turn of the loop, so
        // they are converted into a string of the entry's own.
        entry.name = WideFromSystem(name);
        entries.push_back(std::move(entry));
    }
    proj_string_list_destroy(codes);
    proj_context_destroy(context);
    // PredefinedTransformation searches this list by halving, which works only on ascending codes.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
    return entries;
}

// The first caller reads the database and others arriving meanwhile wait, as the language
// guarantees for a local static. The vector isn't changed afterwards, so references to its entries
// stay valid and can be read from many threads without a lock.
const std::vector<Entry>& Predefined()
{
    static const std::vector<Entry> entries = ReadPredefined();
    return entries;
}

// The geographic systems the transformations end at: made once per code on
// each thread and handed out themselves, as a transformation hands out the
// systems it holds (a caller that changes one changes a copy of it).
HRESULT SystemOfCode(LONG code, ISpatialReference** system)
{
    // The thread's PROJ context is made first, so that it outlives the
    // systems kept here when the thread ends.
    ThreadProjContext();
    thread_local std::map<LONG, ComPtr<ISpatialReference>> systems;
    // An unknown code first gets an empty slot, which is then filled in place. If the creation
    // fails the slot stays empty, so a later call for that code tries again.
    ComPtr<ISpatialReference>& kept = systems[code];
    if (!kept)
        RETURN_IF_FAILED(SpatialReferenceFromCode(code, kept.put()));
    return kept.copy_to(system);
}

// A predefined transformation as handed to callers. It holds no PROJ object, only its row in the
// list; the systems at its ends are looked up when asked for.
class GeoTransformation final : public PlatformObject<IGeoTransformation, IGeoTransformationPrepare> {
public:
    explicit GeoTransformation(const Entry& entry) : entry_(entry) {}

    HRESULT get_Name(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return kavo::Boundary([&] { return CopyToBstr(entry_.name, name); });
    }
    HRESULT GetSpatialReferences(ISpatialReference** from, ISpatialReference** to) override
    {
        CLEAR_OUT_OR_RETURN(from);
        CLEAR_OUT_OR_RETURN(to);
        return kavo::Boundary([&]() -> HRESULT {
            // Both systems are fetched into locals first, so a failure on the second neither leaks
            // the first nor hands out half a result.
            ComPtr<ISpatialReference> start;
            ComPtr<ISpatialReference> end;
            RETURN_IF_FAILED(SystemOfCode(entry_.from, start.put()));
            RETURN_IF_FAILED(SystemOfCode(entry_.to, end.put()));
            *from = start.detach();
            *to = end.detach();
            return S_OK;
        });
    }
    HRESULT Prepare() override { return S_OK; }

private:
    ~GeoTransformation() override = default;

    // A reference, not a copy: the entry has to be an element of the list behind Predefined(),
    // never a temporary.
    const Entry& entry_;
};

HRESULT MakeTransformation(const Entry& entry, IGeoTransformation** transformation)
{
    return kavo::Boundary([&] {
        *transformation = new GeoTransformation(entry);
        return S_OK;
    });
}

// Walks the predefined list by index and makes a new object at each step, so two enumerations
// share the entries but not their objects or positions.
class TransformationEnumeration final : public PlatformObject<IEnumGeoTransformation> {
public:
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT Next(IGeoTransformation** transformation) override
    {
        CLEAR_OUT_OR_RETURN(transformation);
        const std::vector<Entry>& entries = Predefined();
        // The end is reported as S_FALSE, which is a success code: a loop has to compare with
        // S_OK, since SUCCEEDED would not stop it.
        if (next_ >= entries.size())
            return S_FALSE;
        return MakeTransformation(entries[next_++], transformation);
    }

private:
    ~TransformationEnumeration() override = default;

    std::size_t next_ = 0;
};

// Shared by the composite and the set, so that a stored step has a non-null transformation and one
// of the two known directions. The code that reads steps relies on this and doesn't check again.
HRESULT CheckDirection(LONG direction, IGeoTransformation* transformation)
{
    RETURN_HR_IF_NULL(E_POINTER, transformation);
    RETURN_HR_IF(E_INVALIDARG, direction != kGeoTransformationForward && direction != kGeoTransformationReverse);
    return S_OK;
}

using Step = std::pair<LONG, ComPtr<IGeoTransformation>>;

// An ordered chain of steps, each with its own direction. Adding doesn't check that one step ends
// where the next begins.
class CompositeGeoTransformation final
    : public PlatformObject<IGeoTransformation, ICompositeGeoTransformation, IGeoTransformationPrepare> {
public:
    // The steps' names joined by "+".
    HRESULT get_Name(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring joined;
            for (const Step& step : steps_) {
                BString part;
                RETURN_IF_FAILED(step.second->get_Name(part.put()));
                if (!joined.empty())
                    joined += L'+';
                joined += part.view();
            }
            return CopyToBstr(joined, name);
        });
    }
    HRESULT GetSpatialReferences(ISpatialReference** from, ISpatialReference** to) override
    {
        CLEAR_OUT_OR_RETURN(from);
        CLEAR_OUT_OR_RETURN(to);
        // A composite without steps succeeds without giving any systems; the check also protects
        // front() and back(), which need at least one element.
        if (steps_.empty())
            return S_OK;
        ComPtr<ISpatialReference> firstFrom, firstTo, lastFrom, lastTo;
        RETURN_IF_FAILED(steps_.front().second->GetSpatialReferences(firstFrom.put(), firstTo.put()));
        RETURN_IF_FAILED(steps_.back().second->GetSpatialReferences(lastFrom.put(), lastTo.put()));
        // A reversed step swaps its ends. With A to B forward, then C to B reversed, the start is
        // the first step's from, A, and the end is the last step's from, C.
        const bool firstForward = steps_.front().first == kGeoTransformationForward;
        const bool lastForward = steps_.back().first == kGeoTransformationForward;
        *from = (firstForward ? firstFrom : firstTo).detach();
        *to = (lastForward ? lastTo : lastFrom).detach();
        return S_OK;
    }
    HRESULT Prepare() override { return S_OK; }

    HRESULT Add(LONG direction, IGeoTransformation* transformation) override
    {
        RETURN_IF_FAILED(CheckDirection(direction, transformation));
        return kavo::Boundary([&] {
            steps_.emplace_back(direction, ComPtr<IGeoTransformation>(transformation));
            return S_OK;
        });
    }
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(steps_.size());
        return S_OK;
    }
    HRESULT GetStep(LONG index, LONG* direction, IGeoTransformation** transformation) override
    {
        RETURN_IF_NULL_OUT(direction);
        CLEAR_OUT_OR_RETURN(transformation);
        // The valid indexes run from 0 to count - 1; the negative test must come before the cast,
        // which would turn -1 into a huge number.
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= steps_.size());
        *direction = steps_[static_cast<std::size_t>(index)].first;
        return steps_[static_cast<std::size_t>(index)].second.copy_to(transformation);
    }

private:
    ~CompositeGeoTransformation() override = default;

    std::vector<Step> steps_;
};

// A set of pairs; every operation holds the set's lock, so the process's
// default set can be shared by every thread.
class GeoTransformationOperationSet final : public PlatformObject<IGeoTransformationOperationSet> {
public:
    HRESULT Set(LONG direction, IGeoTransformation* transformation) override
    {
        RETURN_IF_FAILED(CheckDirection(direction, transformation));
        return kavo::Boundary([&] {
            std::lock_guard lock(mutex_);
            // COM promises one IUnknown pointer per object whichever interface it is reached by,
            // so identity is compared through it. Adding T forward twice and T reversed once
            // leaves two pairs. Two objects made for the same EPSG code count as different.
            const auto identity = QueryAs<IUnknown>(transformation);
            for (const Step& step : steps_)
                if (step.first == direction && QueryAs<IUnknown>(step.second.get()).get() == identity.get())
                    return S_OK;
            steps_.emplace_back(direction, ComPtr<IGeoTransformation>(transformation));
            return S_OK;
        });
    }
    HRESULT Reset() override
    {
        std::lock_guard lock(mutex_);
        next_ = 0;
        return S_OK;
    }
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        std::lock_guard lock(mutex_);
        *count = static_cast<LONG>(steps_.size());
        return S_OK;
    }
    HRESULT Next(LONG* direction, IGeoTransformation** transformation) override
    {
        RETURN_IF_NULL_OUT(direction);
        CLEAR_OUT_OR_RETURN(transformation);
        std::lock_guard lock(mutex_);
        *direction = 0;
        // At the end the direction stays 0 and S_FALSE is returned. A pair added later goes to the
        // back, so the next call finds it without a Reset.
        if (next_ >= steps_.size())
            return S_FALSE;
        const Step& step = steps_[next_++];
        *direction = step.first;
        return step.second.copy_to(transformation);
    }
    HRESULT RemoveAll() override
    {
        std::lock_guard lock(mutex_);
        steps_.clear();
        // The position must go back with the pairs: left at 3 after clearing, it would pass over
        // the first three pairs added next.
        next_ = 0;
        return S_OK;
    }

private:
    ~GeoTransformationOperationSet() override = default;

    std::mutex mutex_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

// Object is named by the caller and Face follows from the argument. The new object's first
// reference goes straight to the caller, so there is no AddRef.
template <class Object, class Face>
HRESULT Make(Face** out)
{
    CLEAR_OUT_OR_RETURN(out);
    return kavo::Boundary([&] {
        *out = new Object;
        return S_OK;
    });
}

// Initialising this constant registers both classes, so that they can be created by CLSID. The
// second registration is attempted only if the first succeeds.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_CompositeGeoTransformation,
                                         &CreatePlatformObject<CompositeGeoTransformation>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GeoTransformationOperationSet,
                                         &CreatePlatformObject<GeoTransformationOperationSet>));

} // namespace

HRESULT PredefinedTransformations(IEnumGeoTransformation** transformations)
{
    return Make<TransformationEnumeration>(transformations);
}

HRESULT PredefinedTransformation(LONG code, IGeoTransformation** transformation)
{
    CLEAR_OUT_OR_RETURN(transformation);
    return kavo::Boundary([&]() -> HRESULT {
        const std::vector<Entry>& entries = Predefined();
        // Finds the first entry not below the code, which need not be a match: among 10, 20 and
        // 30, a search for 25 stops at 30. Hence the check for equality as well as for the end.
        const auto found = std::lower_bound(entries.begin(), entries.end(), code,
                                            [](const Entry& entry, LONG wanted) { return entry.code < wanted; });
        RETURN_HR_IF(GEOMETRY_E_UNKNOWN_CODE, found == entries.end() || found->code != code);
        return MakeTransformation(*found, transformation);
    });
}

HRESULT DefaultTransformationSet(IGeoTransformationOperationSet** set)
{
    CLEAR_OUT_OR_RETURN(set);
    return kavo::Boundary([&]() -> HRESULT {
        // Made on first use and kept to the end of the process.
        static IGeoTransformationOperationSet* const shared = new GeoTransformationOperationSet;
        *set = shared;
        // The static pointer keeps the set's first reference for good, so each caller needs one of
        // its own; a caller's Release then can't destroy the shared set.
        shared->AddRef();
        return S_OK;
    });
}

HRESULT CustomTransformations(IArray** transformations)
{
    CLEAR_OUT_OR_RETURN(transformations);
    return kavo::Boundary([&]() -> HRESULT {
        // The lambda runs once, on the first call, and all callers then share the one array. As
        // with the default set, the static pointer keeps the creation's reference and callers get
        // an added one.
        static IArray* const shared = [] {
            IArray* made = nullptr;
            if (FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, 23, IArray::iid, reinterpret_cast<void**>(&made))))
                made = nullptr;
            return made;
        }();
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, shared);
        *transformations = shared;
        shared->AddRef();
        return S_OK;
    });
}

} // namespace platform::geometry
