// The spatial reference objects: a PROJ coordinate reference system with
// the precision grids, tolerances and precision flag beside it. One class
// per kind of coordinate system (geographic, projected, vertical, and the
// unknown engineering kind), each answering the faces of its kind.
#include "SpatialReferenceObjects.h"
#include "Units.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/stream.h"
#include "com/utf8.h"
#include "geometry/CoordinateSystems.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/IXMLSerialize.h"
#include "oxbase/PersistentObject.h"
#include "oxbase/SharedPart.h"
#include "oxbase/StreamHelpers.h"
#include "oxbase/XmlNamespaces.h"

#include <proj.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform::geometry {
namespace {

// ---------------------------------------------------------------------------
// PROJ on this thread: one context per thread, no network, no log output.

class ThreadContext {
public:
    ThreadContext() : context_(proj_context_create())
    {
        if (context_) {
            proj_context_set_enable_network(context_, 0);
            proj_log_level(context_, PJ_LOG_NONE);
        }
    }
    ~ThreadContext() { proj_context_destroy(context_); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    PJ_CONTEXT* get() const noexcept { return context_; }

private:
    PJ_CONTEXT* context_;
};

PJ_CONTEXT* Context()
{
    thread_local ThreadContext context;
    return context.get();
}

// An owned PROJ object. It is moved onto the calling thread's context before
// each use and before it is destroyed, so an object made on a thread that
// has ended stays usable.
struct ProjDeleter {
    void operator()(PJ* pj) const noexcept
    {
        proj_assign_context(pj, Context());
        proj_destroy(pj);
    }
};
using ProjPtr = std::unique_ptr<PJ, ProjDeleter>;

PJ* OnThisThread(const ProjPtr& pj) noexcept
{
    if (pj)
        proj_assign_context(pj.get(), Context());
    return pj.get();
}

// A spatial reference's definition, shared by the reference and its copies:
// references are copied often (a table hands out a copy per call) and
// cloning a PROJ object costs far more than sharing it. No holder changes
// the object; a holder given another definition takes a new one. A PROJ
// object is not safe for use from two threads at once, so every use holds
// the object's lock, on the using thread's context.
class SharedCrs {
public:
    SharedCrs() = default;
    SharedCrs(ProjPtr crs) : entry_(crs ? std::make_shared<Entry>(std::move(crs)) : nullptr) {}

    explicit operator bool() const noexcept { return static_cast<bool>(entry_); }
    bool operator==(std::nullptr_t) const noexcept { return !entry_; }

    class Use {
    public:
        PJ* get() const noexcept { return pj_; }

    private:
        friend class SharedCrs;
        Use() = default;
        std::unique_lock<std::mutex> lock_;
        PJ* pj_ = nullptr;
    };
    // The object, locked for as long as the use lives; null for none.
    Use Hold() const
    {
        Use use;
        if (entry_) {
            use.lock_ = std::unique_lock<std::mutex>(entry_->lock);
            use.pj_ = OnThisThread(entry_->crs);
        }
        return use;
    }
    // Whether two definitions are equivalent, the axis order of geographic
    // systems aside; one shared object is its own equivalent.
    static bool Equivalent(const SharedCrs& a, const SharedCrs& b)
    {
        if (!a.entry_ || !b.entry_)
            return false;
        if (a.entry_ == b.entry_)
            return true;
        const std::scoped_lock locks(a.entry_->lock, b.entry_->lock);
        return proj_is_equivalent_to_with_ctx(Context(), OnThisThread(a.entry_->crs), OnThisThread(b.entry_->crs),
                                              PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
    }

private:
    struct Entry {
        explicit Entry(ProjPtr made) : crs(std::move(made)) {}
        ProjPtr crs;
        std::mutex lock;
    };
    std::shared_ptr<Entry> entry_;
};

std::wstring WideFromProj(const char* text)
{
    return text ? WideFromSystem(text) : std::wstring();
}

enum class Kind { Unknown, Geographic, Projected, Vertical, Unsupported };

// The system whose units and datum a definition's coordinates follow: a
// bound definition's source system, a compound one's first (horizontal)
// part, otherwise the definition itself.
ProjPtr Principal(PJ* crs)
{
    PJ_CONTEXT* context = Context();
    switch (proj_get_type(crs)) {
    case PJ_TYPE_BOUND_CRS:
        return ProjPtr(proj_get_source_crs(context, crs));
    case PJ_TYPE_COMPOUND_CRS:
        return ProjPtr(proj_crs_get_sub_crs(context, crs, 0));
    default:
        return ProjPtr(proj_clone(context, crs));
    }
}

Kind KindOf(PJ* crs)
{
    const ProjPtr principal = Principal(crs);
    if (!principal)
        return Kind::Unsupported;
    switch (proj_get_type(principal.get())) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        return Kind::Geographic;
    case PJ_TYPE_PROJECTED_CRS:
        return Kind::Projected;
    case PJ_TYPE_VERTICAL_CRS:
        return Kind::Vertical;
    case PJ_TYPE_ENGINEERING_CRS:
        return Kind::Unknown;
    default:
        return Kind::Unsupported;
    }
}

// The unit of the first axis: its name, its factor to meters or radians
// and, when asked, its numeric code (0 when it has none).
bool FirstAxisUnit(PJ* crs, std::wstring& name, double& factor, LONG* code = nullptr)
{
    PJ_CONTEXT* context = Context();
    const ProjPtr principal = Principal(crs);
    if (!principal)
        return false;
    const ProjPtr cs(proj_crs_get_coordinate_system(context, principal.get()));
    const char* unitName = nullptr;
    const char* unitCode = nullptr;
    if (!cs || !proj_cs_get_axis_info(context, cs.get(), 0, nullptr, nullptr, nullptr, &factor, &unitName, nullptr,
                                      &unitCode))
        return false;
    name = WideFromProj(unitName);
    if (code) {
        *code = 0;
        char* end = nullptr;
        const long parsed = unitCode ? std::strtol(unitCode, &end, 10) : 0;
        if (unitCode && *unitCode && end && *end == '\0' && parsed > 0 && parsed <= 0x7FFFFFFF)
            *code = static_cast<LONG>(parsed);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The fields beside the definition

// The number of grid steps a precision grid spans per axis.
double GridSteps(bool highPrecision) noexcept
{
    return highPrecision ? 9007199254740990.0 : 2147483645.0;
}

// One part's precision: XY uses two axes, Z and M the first only. A grid
// set by its origin and scale covers what its steps reach (so its domain
// follows the precision flag); one set by its domain keeps that domain.
// A Z or M part whose domain was set to NaN has no precision and reports
// that domain, bit for bit, until a grid is set again.
struct Grid {
    bool set = false;
    bool explicitDomain = false;
    double origin[2] = {0, 0};
    double scale = 0;
    double min[2] = {0, 0}; // explicit domains only
    double max[2] = {0, 0};
    bool undefined = false;
    std::uint64_t undefinedBits[2] = {0, 0};

    bool operator==(const Grid& other) const
    {
        if (undefined || other.undefined)
            return undefined == other.undefined && undefinedBits[0] == other.undefinedBits[0] &&
                   undefinedBits[1] == other.undefinedBits[1];
        return set == other.set && explicitDomain == other.explicitDomain && origin[0] == other.origin[0] &&
               origin[1] == other.origin[1] && scale == other.scale && min[0] == other.min[0] &&
               min[1] == other.min[1] && max[0] == other.max[0] && max[1] == other.max[1];
    }

    double Min(int axis) const noexcept
    {
        if (undefined)
            return std::bit_cast<double>(undefinedBits[0]);
        return set ? (explicitDomain ? min[axis] : origin[axis]) : 0;
    }
    double Max(int axis, bool highPrecision) const noexcept
    {
        if (undefined)
            return std::bit_cast<double>(undefinedBits[1]);
        if (!set)
            return 0;
        return explicitDomain ? max[axis] : origin[axis] + GridSteps(highPrecision) / scale;
    }

    HRESULT SetOriginAndScale(int axes, const double* origins, double newScale)
    {
        // A scale so small that twice its step overflows has no tolerance
        // to go with it.
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(newScale) || newScale <= 0 || !std::isfinite(2.0 / newScale));
        Grid next;
        for (int a = 0; a < axes; ++a) {
            RETURN_HR_IF(E_INVALIDARG, !std::isfinite(origins[a]));
            next.origin[a] = origins[a];
        }
        next.set = true;
        next.scale = newScale;
        *this = next;
        return S_OK;
    }

    HRESULT SetDomain(int axes, const double* mins, const double* maxs, bool highPrecision)
    {
        Grid next;
        if (axes == 1 && std::isnan(mins[0]) && std::isnan(maxs[0])) {
            next.undefined = true;
            next.undefinedBits[0] = std::bit_cast<std::uint64_t>(mins[0]);
            next.undefinedBits[1] = std::bit_cast<std::uint64_t>(maxs[0]);
            *this = next;
            return S_OK;
        }
        double widest = 0;
        for (int a = 0; a < axes; ++a) {
            RETURN_HR_IF(E_INVALIDARG, !std::isfinite(mins[a]) || !std::isfinite(maxs[a]) || !(mins[a] < maxs[a]));
            const double width = maxs[a] - mins[a];
            RETURN_HR_IF(E_INVALIDARG, !std::isfinite(width));
            widest = std::max(widest, width);
            next.origin[a] = next.min[a] = mins[a];
            next.max[a] = maxs[a];
        }
        next.set = true;
        next.explicitDomain = true;
        next.scale = GridSteps(highPrecision) / widest;
        *this = next;
        return S_OK;
    }
};

enum Part { XY, Z, M, PartCount };

struct Fields {
    Grid grids[PartCount];
    double tolerance[PartCount] = {0.001, 0.001, 0.001};
    bool highPrecision = true;

    bool operator==(const Fields&) const = default;
};

// Where a definition came from: the text it was read from (UTF-8), or the
// authority and code of a database entry; neither for one made otherwise.
struct Origin {
    enum Kind : SHORT { None = 0, Text = 1, Database = 2 };
    Kind kind = None;
    std::string text;
    std::string authority;
    std::string code;
};

// The database entry a definition is: the authority and code of its first
// identifier.
Origin DatabaseOrigin(PJ* crs)
{
    Origin origin;
    const char* authority = proj_get_id_auth_name(crs, 0);
    const char* code = proj_get_id_code(crs, 0);
    if (authority && code) {
        origin.kind = Origin::Database;
        origin.authority = authority;
        origin.code = code;
    }
    return origin;
}

Origin TextOrigin(std::string_view text)
{
    Origin origin;
    origin.kind = Origin::Text;
    origin.text = std::string(text);
    return origin;
}

// The default XY tolerance: a millimeter in the coordinate unit (on the
// equator for an angular unit).
double DefaultXYTolerance(PJ* crs, Kind kind)
{
    std::wstring unit;
    double factor = 0;
    if (!FirstAxisUnit(crs, unit, factor) || !(factor > 0))
        return 0.001;
    return kind == Kind::Geographic ? 0.001 / (6378137.0 * factor) : 0.001 / factor;
}

HRESULT OutDoubles(std::initializer_list<double*> outs)
{
    for (double* out : outs)
        RETURN_IF_NULL_OUT(out);
    return S_OK;
}

HRESULT OutFlag(bool value, VARIANT_BOOL* out)
{
    RETURN_IF_NULL_OUT(out);
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Persisted forms
//
// Stream: a 16-bit version (2), the definition as text (WKT2:2019, which
// keeps everything PROJ holds but writes identifiers only at its top), the
// precision flag as a 16-bit boolean, then per part (XY, Z, M) a 16-bit
// grid kind (none, set by origin and scale, set by domain), the origins and
// scale of a grid (2 + 1 doubles for XY, 1 + 1 for Z and M), the minimums
// and maximums of a domain grid, and the part's tolerance. Version 2 adds
// where the definition came from: a 16-bit origin kind (none, a text, a
// database entry), then the text as read, or the authority and the code.
// Version 1 ends before the origin.
// XML: "WKT", "HighPrecision", per part with a precision its origins and
// scale (and its domain when set by domain), the three tolerances, then
// the origin: "DefinitionText", or "Authority" and "Code".
//
// The definition is read back from its origin when that gives the same
// system as the WKT2 beside it, so that every identifier of its parts (the
// datum's, the ellipsoid's, a compound system's components) comes back;
// otherwise, or without an origin, from the WKT2.

constexpr USHORT kStreamVersion = 2;
constexpr USHORT kFirstOriginVersion = 2;
// The longest authority name or code an origin holds.
constexpr std::size_t kMaxOriginName = 256;
// How a part's grid was set, in the stream form.
constexpr SHORT kNoGrid = 0;
constexpr SHORT kOriginGrid = 1;
constexpr SHORT kDomainGrid = 2;

struct PartNames {
    const wchar_t* origin[2];
    const wchar_t* scale;
    const wchar_t* min[2];
    const wchar_t* max[2];
    const wchar_t* tolerance;
};

constexpr PartNames kPartNames[PartCount] = {
    {{L"XOrigin", L"YOrigin"}, L"XYScale", {L"XMin", L"YMin"}, {L"XMax", L"YMax"}, L"XYTolerance"},
    {{L"ZOrigin", nullptr}, L"ZScale", {L"ZMin", nullptr}, {L"ZMax", nullptr}, L"ZTolerance"},
    {{L"MOrigin", nullptr}, L"MScale", {L"MMin", nullptr}, {L"MMax", nullptr}, L"MTolerance"},
};

constexpr int AxesOf(int part) { return part == XY ? 2 : 1; }

// Whether the fields read from outside are ones the setters could have made.
bool Plausible(const Fields& fields)
{
    for (int p = 0; p < PartCount; ++p) {
        if (!std::isfinite(fields.tolerance[p]) || fields.tolerance[p] <= 0)
            return false;
        const Grid& grid = fields.grids[p];
        if (!grid.set)
            continue;
        if (!std::isfinite(grid.scale) || grid.scale <= 0)
            return false;
        for (int a = 0; a < AxesOf(p); ++a) {
            if (!std::isfinite(grid.origin[a]))
                return false;
            if (grid.explicitDomain &&
                (!std::isfinite(grid.min[a]) || !std::isfinite(grid.max[a]) || !(grid.min[a] < grid.max[a])))
                return false;
        }
    }
    return true;
}

// Parses WKT (UTF-8) as a coordinate reference system: PROJ must report no
// error.
ProjPtr ParseDefinition(const std::string& text)
{
    PROJ_STRING_LIST warnings = nullptr;
    PROJ_STRING_LIST errors = nullptr;
    ProjPtr read(proj_create_from_wkt(Context(), text.c_str(), nullptr, &warnings, &errors));
    const bool clean = !errors || !errors[0];
    proj_string_list_destroy(warnings);
    proj_string_list_destroy(errors);
    if (!read || !clean || !proj_is_crs(read.get()))
        read.reset();
    return read;
}

// The definition as single-line WKT of the given form; null when PROJ
// cannot write it in that form. The text lives until the next call on the
// definition.
const char* AsWkt(PJ* crs, PJ_WKT_TYPE type)
{
    const char* const options[] = {"MULTILINE=NO", nullptr};
    return proj_as_wkt(Context(), crs, type, options);
}

// Whether the definition's text in the given form reads back as a
// definition of the same kind; with equivalent, as an equivalent one.
bool ReadsBack(PJ* crs, PJ_WKT_TYPE type, bool equivalent = false)
{
    const char* wkt = AsWkt(crs, type);
    if (!wkt)
        return false;
    const ProjPtr again = ParseDefinition(wkt);
    if (!again || KindOf(again.get()) != KindOf(crs))
        return false;
    return !equivalent || proj_is_equivalent_to_with_ctx(Context(), again.get(), crs,
                                                         PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

// Reads a definition from WKT (UTF-8). Besides PROJ's own check, the text
// it prints (WKT1, or WKT2 where WKT1 cannot say it) must read back, and
// the WKT2 it is stored in must read back as the same system: PROJ writes
// some odd identifiers it cannot read again, and some parameters it takes
// under a misspelt name without their unit, and a definition that cannot
// be printed or stored would be lost or changed on the way.
HRESULT ReadDefinition(std::string_view wkt, ProjPtr& crs)
{
    RETURN_HR_IF(GEOMETRY_E_TOO_LONG, wkt.size() > kMaxSpatialReferenceText);
    RETURN_HR_IF(GEOMETRY_E_BAD_TEXT, wkt.empty() || wkt.find('\0') != std::string_view::npos);
    ProjPtr read = ParseDefinition(std::string(wkt));
    RETURN_HR_IF(GEOMETRY_E_BAD_TEXT, !read);
    // Where WKT1 cannot say the definition it prints as its WKT2, which the
    // stored form's check covers.
    const bool printable = !AsWkt(read.get(), PJ_WKT1_GDAL) || ReadsBack(read.get(), PJ_WKT1_GDAL);
    RETURN_HR_IF(GEOMETRY_E_BAD_TEXT, !printable || !ReadsBack(read.get(), PJ_WKT2_2019, true));
    crs = std::move(read);
    return S_OK;
}

// The centre of a definition's area of use in its own coordinates; left as
// it is when PROJ knows no area or cannot carry its centre into the system.
void AreaOfUseCentre(PJ* crs, Kind kind, double centre[2])
{
    PJ_CONTEXT* context = Context();
    double west = 0, south = 0, east = 0, north = 0;
    if (!proj_get_area_of_use(context, crs, &west, &south, &east, &north, nullptr) || west < -180)
        return;
    if (east < west)
        east += 360; // an area across the antimeridian
    double lon = (west + east) / 2;
    if (lon > 180)
        lon -= 360;
    const double lat = (south + north) / 2;
    if (kind == Kind::Geographic) {
        centre[0] = lon;
        centre[1] = lat;
        return;
    }
    if (kind != Kind::Projected)
        return;
    const ProjPtr principal = Principal(crs);
    const ProjPtr geographic(principal ? proj_crs_get_geodetic_crs(context, principal.get()) : nullptr);
    if (!geographic)
        return;
    ProjPtr operation(proj_create_crs_to_crs_from_pj(context, geographic.get(), principal.get(), nullptr, nullptr));
    if (!operation)
        return;
    ProjPtr normalized(proj_normalize_for_visualization(context, operation.get()));
    if (!normalized)
        return;
    const PJ_COORD to = proj_trans(normalized.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
    if (std::isfinite(to.xy.x) && std::isfinite(to.xy.y)) {
        centre[0] = to.xy.x;
        centre[1] = to.xy.y;
    }
}

// ---------------------------------------------------------------------------
// The state every spatial reference class shares

class SpatialReferenceState {
public:
    virtual ~SpatialReferenceState() = default;
    virtual Kind kind() const noexcept = 0;

    // Takes a definition of this class's kind, with where it came from, and
    // sets the default fields.
    void Adopt(ProjPtr crs, Origin origin)
    {
        crs_ = std::move(crs);
        origin_ = Share(std::move(origin));
        Fields fields;
        fields.tolerance[XY] = DefaultXYTolerance(crs_.Hold().get(), kind());
        fields_ = SharedPart<Fields>(std::make_shared<Fields>(fields));
    }
    void CopyFrom(const SpatialReferenceState& other)
    {
        crs_ = other.crs_;
        origin_ = other.origin_;
        fields_ = other.fields_;
        dirty_ = true;
    }
    bool Equals(const SpatialReferenceState& other) const
    {
        if (kind() != other.kind() || !crs_ || !other.crs_)
            return false;
        if (!fields_.SharesWith(other.fields_) && !(*fields_ == *other.fields_))
            return false;
        // Two entries of one database are the same system exactly when they
        // are the same entry.
        const Origin& mine = origin();
        const Origin& theirs = other.origin();
        if (mine.kind == Origin::Database && theirs.kind == Origin::Database && mine.authority == theirs.authority)
            return mine.code == theirs.code;
        return SharedCrs::Equivalent(crs_, other.crs_);
    }

protected:
    HRESULT Export(PJ_WKT_TYPE type, std::wstring& text) const
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, crs_);
        const SharedCrs::Use crs = crs_.Hold();
        const char* wkt = AsWkt(crs.get(), type);
        RETURN_HR_IF_NULL(E_FAIL, wkt);
        text = WideFromSystem(wkt);
        return S_OK;
    }
    // WKT1 (GDAL flavour) when PROJ can write it, WKT2:2019 otherwise.
    HRESULT ExportText(std::wstring& text) const
    {
        return SUCCEEDED(Export(PJ_WKT1_GDAL, text)) ? S_OK : Export(PJ_WKT2_2019, text);
    }

    HRESULT LoadState(IStream* stream);
    HRESULT SaveState(IStream* stream) const;
    HRESULT SerializeState(IXMLSerializeData* data, const wchar_t* typeName) const;
    HRESULT DeserializeState(IXMLSerializeData* data);

    // Takes a definition read from outside: it must be of this class's kind.
    HRESULT AcceptDefinition(std::string_view wkt, ProjPtr& crs) const
    {
        RETURN_IF_FAILED(ReadDefinition(wkt, crs));
        RETURN_HR_IF(E_FAIL, KindOf(crs.get()) != kind());
        return S_OK;
    }
    // The definition an origin read from outside gives, when it is the
    // same system as the stored WKT2 one (then crs takes it); otherwise
    // crs and the origin are left as they are and the origin is dropped.
    void PreferOrigin(ProjPtr& crs, Origin& origin) const;
    // The stored form of the origin.
    HRESULT SaveOrigin(IStream* stream) const;
    HRESULT LoadOrigin(IStream* stream, Origin& origin) const;

    // Where the definition came from; copies share it, as nothing changes
    // an origin in place (a new one replaces it), and none is held as null.
    const Origin& origin() const noexcept
    {
        static const Origin none;
        return origin_ ? *origin_ : none;
    }
    static std::shared_ptr<const Origin> Share(Origin origin)
    {
        return origin.kind == Origin::None ? nullptr : std::make_shared<const Origin>(std::move(origin));
    }

    SharedCrs crs_;
    std::shared_ptr<const Origin> origin_;
    // The grids, tolerances and precision flag: a copy of a reference
    // shares them until either changes them.
    SharedPart<Fields> fields_;
    bool dirty_ = false;
};

void SpatialReferenceState::PreferOrigin(ProjPtr& crs, Origin& origin) const
{
    ProjPtr fromOrigin;
    if (origin.kind == Origin::Text) {
        if (FAILED(AcceptDefinition(origin.text, fromOrigin)))
            fromOrigin.reset();
    } else if (origin.kind == Origin::Database) {
        fromOrigin.reset(proj_create_from_database(Context(), origin.authority.c_str(), origin.code.c_str(),
                                                   PJ_CATEGORY_CRS, 0, nullptr));
        if (fromOrigin && KindOf(fromOrigin.get()) != kind())
            fromOrigin.reset();
    }
    if (fromOrigin && proj_is_equivalent_to_with_ctx(Context(), fromOrigin.get(), crs.get(),
                                                     PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS)) {
        crs = std::move(fromOrigin);
        return;
    }
    origin = Origin();
}

HRESULT SpatialReferenceState::SaveOrigin(IStream* stream) const
{
    const Origin& kept = origin();
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(kept.kind)));
    if (kept.kind == Origin::Text)
        return OxStreamWriteText(stream, WideFromSystem(kept.text));
    if (kept.kind == Origin::Database) {
        RETURN_IF_FAILED(OxStreamWriteText(stream, WideFromSystem(kept.authority)));
        return OxStreamWriteText(stream, WideFromSystem(kept.code));
    }
    return S_OK;
}

HRESULT SpatialReferenceState::LoadOrigin(IStream* stream, Origin& origin) const
{
    SHORT kind = Origin::None;
    RETURN_IF_FAILED(OxStreamRead(stream, kind));
    origin = Origin();
    std::wstring text;
    switch (kind) {
    case Origin::None:
        return S_OK;
    case Origin::Text:
        RETURN_IF_FAILED(OxStreamReadText(stream, text));
        RETURN_HR_IF(E_FAIL, text.size() > kMaxSpatialReferenceText);
        origin.text = SystemFromWide(text);
        break;
    case Origin::Database:
        RETURN_IF_FAILED(OxStreamReadText(stream, text));
        RETURN_HR_IF(E_FAIL, text.empty() || text.size() > kMaxOriginName);
        origin.authority = SystemFromWide(text);
        RETURN_IF_FAILED(OxStreamReadText(stream, text));
        RETURN_HR_IF(E_FAIL, text.empty() || text.size() > kMaxOriginName);
        origin.code = SystemFromWide(text);
        break;
    default:
        return E_FAIL;
    }
    origin.kind = static_cast<Origin::Kind>(kind);
    return S_OK;
}

HRESULT SpatialReferenceState::SaveState(IStream* stream) const
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    std::wstring wkt;
    RETURN_IF_FAILED(Export(PJ_WKT2_2019, wkt));
    RETURN_IF_FAILED(OxStreamWrite(stream, kStreamVersion));
    RETURN_IF_FAILED(OxStreamWriteText(stream, wkt));
    RETURN_IF_FAILED(OxStreamWrite(stream, static_cast<SHORT>(fields_->highPrecision ? VARIANT_TRUE : VARIANT_FALSE)));
    for (int p = 0; p < PartCount; ++p) {
        const Grid& grid = fields_->grids[p];
        const SHORT kind = !grid.set ? kNoGrid : grid.explicitDomain ? kDomainGrid : kOriginGrid;
        RETURN_IF_FAILED(OxStreamWrite(stream, kind));
        if (grid.set) {
            const int axes = AxesOf(p);
            for (int a = 0; a < axes; ++a)
                RETURN_IF_FAILED(OxStreamWrite(stream, grid.origin[a]));
            RETURN_IF_FAILED(OxStreamWrite(stream, grid.scale));
        }
        if (grid.explicitDomain) {
            for (int a = 0; a < AxesOf(p); ++a)
                RETURN_IF_FAILED(OxStreamWrite(stream, grid.min[a]));
            for (int a = 0; a < AxesOf(p); ++a)
                RETURN_IF_FAILED(OxStreamWrite(stream, grid.max[a]));
        }
        RETURN_IF_FAILED(OxStreamWrite(stream, fields_->tolerance[p]));
    }
    return SaveOrigin(stream);
}

HRESULT SpatialReferenceState::LoadState(IStream* stream)
{
    RETURN_HR_IF_NULL(E_POINTER, stream);
    SHORT version = 0;
    RETURN_IF_FAILED(ReadStreamVersion(stream, version, kStreamVersion, 0));
    std::wstring wkt;
    RETURN_IF_FAILED(OxStreamReadText(stream, wkt));
    ProjPtr crs;
    RETURN_FAIL_IF_FAILED(AcceptDefinition(SystemFromWide(wkt), crs));
    Fields fields;
    SHORT flag = 0;
    RETURN_IF_FAILED(OxStreamRead(stream, flag));
    fields.highPrecision = flag != VARIANT_FALSE;
    for (int p = 0; p < PartCount; ++p) {
        Grid& grid = fields.grids[p];
        SHORT kind = kNoGrid;
        RETURN_IF_FAILED(OxStreamRead(stream, kind));
        RETURN_HR_IF(E_FAIL, kind != kNoGrid && kind != kOriginGrid && kind != kDomainGrid);
        grid.set = kind != kNoGrid;
        grid.explicitDomain = kind == kDomainGrid;
        if (grid.set) {
            const int axes = AxesOf(p);
            for (int a = 0; a < axes; ++a)
                RETURN_IF_FAILED(OxStreamRead(stream, grid.origin[a]));
            RETURN_IF_FAILED(OxStreamRead(stream, grid.scale));
        }
        if (grid.explicitDomain) {
            for (int a = 0; a < AxesOf(p); ++a)
                RETURN_IF_FAILED(OxStreamRead(stream, grid.min[a]));
            for (int a = 0; a < AxesOf(p); ++a)
                RETURN_IF_FAILED(OxStreamRead(stream, grid.max[a]));
        }
        RETURN_IF_FAILED(OxStreamRead(stream, fields.tolerance[p]));
    }
    RETURN_HR_IF(E_FAIL, !Plausible(fields));
    Origin origin;
    if (version >= kFirstOriginVersion)
        RETURN_IF_FAILED(LoadOrigin(stream, origin));
    PreferOrigin(crs, origin);
    crs_ = std::move(crs);
    origin_ = Share(std::move(origin));
    fields_ = SharedPart<Fields>(std::make_shared<Fields>(fields));
    dirty_ = false;
    return S_OK;
}

HRESULT SpatialReferenceState::SerializeState(IXMLSerializeData* data, const wchar_t* typeName) const
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    std::wstring wkt;
    RETURN_IF_FAILED(Export(PJ_WKT2_2019, wkt));
    RETURN_IF_FAILED(data->SetTypeName(BString(typeName).get()));
    RETURN_IF_FAILED(data->SetTypeNamespace(BString(c_xml_ns_kavo).get()));
    RETURN_IF_FAILED(data->AddText(BString(L"WKT").get(), BString(wkt).get()));
    RETURN_IF_FAILED(data->AddBoolean(BString(L"HighPrecision").get(),
                                      fields_->highPrecision ? VARIANT_TRUE : VARIANT_FALSE));
    for (int p = 0; p < PartCount; ++p) {
        const Grid& grid = fields_->grids[p];
        const PartNames& names = kPartNames[p];
        if (grid.set) {
            for (int a = 0; a < AxesOf(p); ++a)
                RETURN_IF_FAILED(data->AddDouble(BString(names.origin[a]).get(), grid.origin[a]));
            RETURN_IF_FAILED(data->AddDouble(BString(names.scale).get(), grid.scale));
            for (int a = 0; a < AxesOf(p) && grid.explicitDomain; ++a) {
                RETURN_IF_FAILED(data->AddDouble(BString(names.min[a]).get(), grid.min[a]));
                RETURN_IF_FAILED(data->AddDouble(BString(names.max[a]).get(), grid.max[a]));
            }
        }
        RETURN_IF_FAILED(data->AddDouble(BString(names.tolerance).get(), fields_->tolerance[p]));
    }
    const Origin& kept = origin();
    if (kept.kind == Origin::Text)
        return data->AddText(BString(L"DefinitionText").get(), BString(WideFromSystem(kept.text)).get());
    if (kept.kind == Origin::Database) {
        RETURN_IF_FAILED(data->AddText(BString(L"Authority").get(), BString(WideFromSystem(kept.authority)).get()));
        return data->AddText(BString(L"Code").get(), BString(WideFromSystem(kept.code)).get());
    }
    return S_OK;
}

// A child text that may be absent (an empty text then).
HRESULT ReadOptionalText(IXMLSerializeData* data, const wchar_t* name, std::string& text)
{
    text.clear();
    LONG index = -1;
    if (data->FindElement(BString(name).get(), &index) != S_OK)
        return S_OK;
    BString read;
    RETURN_IF_FAILED(data->ReadText(index, read.put()));
    text = SystemFromWide(read.view());
    return S_OK;
}

// A child double that must be there.
HRESULT ReadRequiredDouble(IXMLSerializeData* data, const wchar_t* name, double& value)
{
    LONG index = -1;
    RETURN_HR_IF(E_FAIL, data->FindElement(BString(name).get(), &index) != S_OK);
    return data->ReadDouble(index, &value);
}

HRESULT SpatialReferenceState::DeserializeState(IXMLSerializeData* data)
{
    RETURN_HR_IF_NULL(E_POINTER, data);
    LONG index = -1;
    RETURN_HR_IF(E_FAIL, data->FindElement(BString(L"WKT").get(), &index) != S_OK);
    BString wkt;
    RETURN_IF_FAILED(data->ReadText(index, wkt.put()));
    ProjPtr crs;
    RETURN_FAIL_IF_FAILED(AcceptDefinition(SystemFromWide(wkt.view()), crs));
    Fields fields;
    if (data->FindElement(BString(L"HighPrecision").get(), &index) == S_OK) {
        VARIANT_BOOL high = VARIANT_TRUE;
        RETURN_IF_FAILED(data->ReadBoolean(index, &high));
        fields.highPrecision = high != VARIANT_FALSE;
    }
    for (int p = 0; p < PartCount; ++p) {
        Grid& grid = fields.grids[p];
        const PartNames& names = kPartNames[p];
        grid.set = data->FindElement(BString(names.scale).get(), &index) == S_OK;
        if (grid.set) {
            grid.explicitDomain = data->FindElement(BString(names.min[0]).get(), &index) == S_OK;
            for (int a = 0; a < AxesOf(p); ++a) {
                RETURN_IF_FAILED(ReadRequiredDouble(data, names.origin[a], grid.origin[a]));
                if (grid.explicitDomain) {
                    RETURN_IF_FAILED(ReadRequiredDouble(data, names.min[a], grid.min[a]));
                    RETURN_IF_FAILED(ReadRequiredDouble(data, names.max[a], grid.max[a]));
                }
            }
            RETURN_IF_FAILED(ReadRequiredDouble(data, names.scale, grid.scale));
        }
        if (data->FindElement(BString(names.tolerance).get(), &index) == S_OK)
            RETURN_IF_FAILED(data->ReadDouble(index, &fields.tolerance[p]));
        else if (p == XY)
            fields.tolerance[p] = DefaultXYTolerance(crs.get(), kind());
    }
    RETURN_HR_IF(E_FAIL, !Plausible(fields));
    Origin origin;
    RETURN_IF_FAILED(ReadOptionalText(data, L"DefinitionText", origin.text));
    RETURN_IF_FAILED(ReadOptionalText(data, L"Authority", origin.authority));
    RETURN_IF_FAILED(ReadOptionalText(data, L"Code", origin.code));
    if (!origin.text.empty())
        origin.kind = Origin::Text;
    else if (!origin.authority.empty() && !origin.code.empty() && origin.authority.size() <= kMaxOriginName &&
             origin.code.size() <= kMaxOriginName)
        origin.kind = Origin::Database;
    PreferOrigin(crs, origin);
    crs_ = std::move(crs);
    origin_ = Share(std::move(origin));
    fields_ = SharedPart<Fields>(std::make_shared<Fields>(fields));
    dirty_ = false;
    return S_OK;
}

// ---------------------------------------------------------------------------
// The class template: every face but the kind's own

template <class Derived, Kind K, const CLSID& Clsid, const wchar_t* TypeName, class... KindFaces>
class SpatialReferenceObject
    : public PersistentObject<
          PlatformObject<ISpatialReference, ISpatialReferenceText, ISpatialReferenceText2, ISpatialReferenceTolerance,
                         ISpatialReferenceResolution, ISpatialReferenceGridResolution, ISpatialReferenceCompare, IClone,
                         IPersistStream,
                         AnswerAs<IPersist, IPersistStream>, IXMLSerialize, KindFaces...>,
          FixedClass<Clsid>, DirtyAnswer::Own, SizeAnswer::Own>,
      public SpatialReferenceState {
public:
    Kind kind() const noexcept override { return K; }

    // ISpatialReference
    HRESULT get_Name(BSTR* name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        RETURN_HR_IF_NULL(E_UNEXPECTED, crs_);
        return kavo::Boundary([&] { return CopyToBstr(WideFromProj(proj_get_name(crs_.Hold().get())), name); });
    }
    HRESULT HasXYPrecision(VARIANT_BOOL* has) override { return OutFlag(fields_->grids[XY].set, has); }
    HRESULT HasZPrecision(VARIANT_BOOL* has) override { return OutFlag(fields_->grids[Z].set, has); }
    HRESULT HasMPrecision(VARIANT_BOOL* has) override { return OutFlag(fields_->grids[M].set, has); }
    HRESULT SetXYOriginAndScale(double xOrigin, double yOrigin, double scale) override
    {
        const double origins[] = {xOrigin, yOrigin};
        return Changed(fields_.Edit().grids[XY].SetOriginAndScale(2, origins, scale));
    }
    HRESULT SetZOriginAndScale(double zOrigin, double scale) override
    {
        return Changed(fields_.Edit().grids[Z].SetOriginAndScale(1, &zOrigin, scale));
    }
    HRESULT SetMOriginAndScale(double mOrigin, double scale) override
    {
        return Changed(fields_.Edit().grids[M].SetOriginAndScale(1, &mOrigin, scale));
    }
    HRESULT GetXYOriginAndScale(double* xOrigin, double* yOrigin, double* scale) override
    {
        RETURN_IF_FAILED(OutDoubles({xOrigin, yOrigin, scale}));
        const Grid& grid = fields_->grids[XY];
        *xOrigin = grid.origin[0];
        *yOrigin = grid.origin[1];
        *scale = grid.scale;
        return S_OK;
    }
    HRESULT GetZOriginAndScale(double* zOrigin, double* scale) override { return OriginAndScale(Z, zOrigin, scale); }
    HRESULT GetMOriginAndScale(double* mOrigin, double* scale) override { return OriginAndScale(M, mOrigin, scale); }
    HRESULT GetXYDomain(double* xMin, double* xMax, double* yMin, double* yMax) override
    {
        RETURN_IF_FAILED(OutDoubles({xMin, xMax, yMin, yMax}));
        const Grid& grid = fields_->grids[XY];
        *xMin = grid.Min(0);
        *xMax = grid.Max(0, fields_->highPrecision);
        *yMin = grid.Min(1);
        *yMax = grid.Max(1, fields_->highPrecision);
        return S_OK;
    }
    HRESULT SetXYDomain(double xMin, double xMax, double yMin, double yMax) override
    {
        const double mins[] = {xMin, yMin};
        const double maxs[] = {xMax, yMax};
        return Changed(fields_.Edit().grids[XY].SetDomain(2, mins, maxs, fields_->highPrecision));
    }
    HRESULT GetZDomain(double* zMin, double* zMax) override { return Domain(Z, zMin, zMax); }
    HRESULT SetZDomain(double zMin, double zMax) override
    {
        return Changed(fields_.Edit().grids[Z].SetDomain(1, &zMin, &zMax, fields_->highPrecision));
    }
    HRESULT GetMDomain(double* mMin, double* mMax) override { return Domain(M, mMin, mMax); }
    HRESULT SetMDomain(double mMin, double mMax) override
    {
        return Changed(fields_.Edit().grids[M].SetDomain(1, &mMin, &mMax, fields_->highPrecision));
    }

    // ISpatialReferenceText, ISpatialReferenceText2
    HRESULT ExportToText(BSTR* text, LONG* count) override { return ExportToTextEx(0, -1, text, count); }
    HRESULT ExportToTextEx(LONG format, LONG option, BSTR* text, LONG* count) override
    {
        (void)option;
        RETURN_IF_NULL_OUT(text);
        RETURN_IF_NULL_OUT(count);
        *text = nullptr;
        *count = 0;
        RETURN_HR_IF(E_INVALIDARG, format != 0);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring wkt;
            RETURN_IF_FAILED(ExportText(wkt));
            RETURN_IF_FAILED(CopyToBstr(wkt, text));
            *count = static_cast<LONG>(wkt.size());
            return S_OK;
        });
    }

    // ISpatialReferenceTolerance
    HRESULT get_XYTolerance(double* tolerance) override { return Tolerance(XY, tolerance); }
    HRESULT put_XYTolerance(double tolerance) override { return SetTolerance(XY, tolerance); }
    HRESULT get_ZTolerance(double* tolerance) override { return Tolerance(Z, tolerance); }
    HRESULT put_ZTolerance(double tolerance) override { return SetTolerance(Z, tolerance); }
    HRESULT get_MTolerance(double* tolerance) override { return Tolerance(M, tolerance); }
    HRESULT put_MTolerance(double tolerance) override { return SetTolerance(M, tolerance); }
    HRESULT SetDefaultXYTolerance() override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, crs_);
        return kavo::Boundary([&] { return SetTolerance(XY, DefaultXYTolerance(crs_.Hold().get(), kind())); });
    }
    HRESULT SetDefaultZTolerance() override { return SetTolerance(Z, 0.001); }
    HRESULT SetDefaultMTolerance() override { return SetTolerance(M, 0.001); }

    // ISpatialReferenceResolution
    HRESULT get_IsHighPrecision(VARIANT_BOOL* high) override { return OutFlag(fields_->highPrecision, high); }
    HRESULT put_IsHighPrecision(VARIANT_BOOL high) override
    {
        fields_.Edit().highPrecision = high != VARIANT_FALSE;
        dirty_ = true;
        return S_OK;
    }

    // ISpatialReferenceGridResolution
    HRESULT SetDefaultXYResolution() override
    {
        const bool angular = K == Kind::Geographic;
        const double origin = angular ? -400.0 : -450359962737.0496;
        return SetXYOriginAndScale(origin, origin, angular ? 1e9 : 10000.0);
    }
    HRESULT SetDefaultZResolution() override { return SetZOriginAndScale(-100000.0, 10000.0); }
    HRESULT SetDefaultMResolution() override { return SetMOriginAndScale(-100000.0, 10000.0); }
    HRESULT SetDefaultResolutions() override
    {
        RETURN_IF_FAILED(SetDefaultXYResolution());
        RETURN_IF_FAILED(SetDefaultZResolution());
        return SetDefaultMResolution();
    }
    HRESULT get_XYResolution(VARIANT_BOOL, double* resolution) override { return Resolution(XY, resolution); }
    HRESULT put_XYResolution(VARIANT_BOOL, double resolution) override
    {
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(2 * resolution) || resolution <= 0);
        if (!fields_->grids[XY].set)
            RETURN_IF_FAILED(SetDefaultXYResolution());
        const Grid& grid = fields_->grids[XY];
        return SetXYOriginAndScale(grid.origin[0], grid.origin[1], 1.0 / resolution);
    }
    HRESULT get_ZResolution(VARIANT_BOOL, double* resolution) override { return Resolution(Z, resolution); }
    HRESULT put_ZResolution(VARIANT_BOOL, double resolution) override { return SetResolution(Z, resolution); }
    HRESULT get_MResolution(double* resolution) override { return Resolution(M, resolution); }
    HRESULT put_MResolution(double resolution) override { return SetResolution(M, resolution); }
    HRESULT SetDefaultXYDomain() override
    {
        RETURN_HR_IF_NULL(E_UNEXPECTED, crs_);
        return kavo::Boundary([&]() -> HRESULT {
            if (!fields_->grids[XY].set)
                RETURN_IF_FAILED(SetDefaultXYResolution());
            const double scale = fields_->grids[XY].scale;
            const double half = GridSteps(fields_->highPrecision) / scale / 2;
            double centre[2] = {0, 0};
            AreaOfUseCentre(crs_.Hold().get(), kind(), centre);
            return SetXYOriginAndScale(centre[0] - half, centre[1] - half, scale);
        });
    }

    // ISpatialReferenceCompare
    HRESULT IsEqual(ISpatialReference* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        const auto clone = QueryAs<IClone>(other);
        const auto* state = dynamic_cast<const SpatialReferenceState*>(clone.get());
        return kavo::Boundary([&] { return OutFlag(state && Equals(*state), equal); });
    }

    // IClone
    HRESULT Clone(IClone** copy) override
    {
        CLEAR_OUT_OR_RETURN(copy);
        return kavo::Boundary([&] {
            auto object = ComPtr<Derived>::attach(new Derived);
            object->CopyFrom(*this);
            *copy = static_cast<IClone*>(object.get());
            (*copy)->AddRef();
            return S_OK;
        });
    }
    HRESULT Assign(IClone* source) override
    {
        RETURN_HR_IF_NULL(E_POINTER, source);
        const auto* other = dynamic_cast<const SpatialReferenceState*>(source);
        RETURN_HR_IF(E_INVALIDARG, !other || other->kind() != K);
        if (other == this)
            return S_OK;
        return kavo::Boundary([&] {
            CopyFrom(*other);
            return S_OK;
        });
    }
    HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override
    {
        RETURN_IF_NULL_OUT(equal);
        *equal = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        const auto* state = dynamic_cast<const SpatialReferenceState*>(other);
        return kavo::Boundary([&] { return OutFlag(state && Equals(*state), equal); });
    }
    HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override
    {
        RETURN_IF_NULL_OUT(identical);
        *identical = VARIANT_FALSE;
        RETURN_HR_IF_NULL(E_POINTER, other);
        const auto mine = QueryAs<IUnknown>(static_cast<IClone*>(this));
        const auto theirs = QueryAs<IUnknown>(other);
        return OutFlag(mine.get() == theirs.get(), identical);
    }

    // IPersistStream; the changed mark is the state's.
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT Load(IStream* stream) override
    {
        return kavo::Boundary([&] { return LoadState(stream); });
    }
    HRESULT Save(IStream* stream, BOOL clearDirty) override
    {
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(SaveState(stream));
            if (clearDirty)
                dirty_ = false;
            return S_OK;
        });
    }
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override
    {
        RETURN_IF_NULL_OUT(size);
        return kavo::Boundary([&]() -> HRESULT {
            std::wstring wkt;
            RETURN_IF_FAILED(Export(PJ_WKT2_2019, wkt));
            // version, text count and units (surrogate pairs at most double
            // it), flag, per part its flag, grid and tolerance, and the
            // origin's kind and texts
            const Origin& kept = origin();
            const std::size_t originBytes = kept.text.size() + kept.authority.size() + kept.code.size();
            size->QuadPart = 2 + 4 + 4 * wkt.size() + 2 + 3 * (2 + 8 * 7 + 8) + 2 + 2 * 4 + 4 * originBytes;
            return S_OK;
        });
    }

    // IXMLSerialize
    HRESULT Serialize(IXMLSerializeData* data) override
    {
        return kavo::Boundary([&] { return SerializeState(data, TypeName); });
    }
    HRESULT Deserialize(IXMLSerializeData* data) override
    {
        return kavo::Boundary([&] { return DeserializeState(data); });
    }

protected:
    ~SpatialReferenceObject() override = default;

private:
    HRESULT Changed(HRESULT set)
    {
        if (SUCCEEDED(set))
            dirty_ = true;
        return set;
    }
    HRESULT OriginAndScale(Part part, double* origin, double* scale) const
    {
        RETURN_IF_FAILED(OutDoubles({origin, scale}));
        *origin = fields_->grids[part].origin[0];
        *scale = fields_->grids[part].scale;
        return S_OK;
    }
    HRESULT Domain(Part part, double* min, double* max) const
    {
        RETURN_IF_FAILED(OutDoubles({min, max}));
        *min = fields_->grids[part].Min(0);
        *max = fields_->grids[part].Max(0, fields_->highPrecision);
        return S_OK;
    }
    HRESULT Resolution(Part part, double* resolution) const
    {
        RETURN_IF_NULL_OUT(resolution);
        const Grid& grid = fields_->grids[part];
        *resolution = grid.set ? 1.0 / grid.scale : 0;
        return S_OK;
    }
    // Z and M: the part's origin kept, the default one taken when it has none.
    HRESULT SetResolution(Part part, double resolution)
    {
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(2 * resolution) || resolution <= 0);
        const Grid& grid = fields_->grids[part];
        const double origin = grid.set ? grid.origin[0] : -100000.0;
        return Changed(fields_.Edit().grids[part].SetOriginAndScale(1, &origin, 1.0 / resolution));
    }
    HRESULT Tolerance(Part part, double* tolerance) const
    {
        RETURN_IF_NULL_OUT(tolerance);
        *tolerance = fields_->tolerance[part];
        return S_OK;
    }
    HRESULT SetTolerance(Part part, double tolerance)
    {
        RETURN_HR_IF(E_INVALIDARG, !std::isfinite(tolerance) || tolerance <= 0);
        fields_.Edit().tolerance[part] = tolerance;
        dirty_ = true;
        return S_OK;
    }
};

// ---------------------------------------------------------------------------
// The four classes

constexpr wchar_t kUnknownType[] = L"UnknownCoordinateSystem";
constexpr wchar_t kGeographicType[] = L"GeographicCoordinateSystem";
constexpr wchar_t kProjectedType[] = L"ProjectedCoordinateSystem";
constexpr wchar_t kVerticalType[] = L"VerticalCoordinateSystem";

// The default definition: a planar engineering system in meters.
constexpr char kUnknownDefinition[] = "ENGCRS[\"Unknown\",EDATUM[\"Unknown\"],CS[Cartesian,2],"
                                      "AXIS[\"x\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],"
                                      "AXIS[\"y\",north,ORDER[2],LENGTHUNIT[\"metre\",1]]]";

class UnknownCoordinateSystem final
    : public SpatialReferenceObject<UnknownCoordinateSystem, Kind::Unknown, CLSID_UnknownCoordinateSystem,
                                    kUnknownType, IUnknownCoordinateSystem> {
public:
    // Created by class identifier it is the default spatial reference.
    UnknownCoordinateSystem()
    {
        ProjPtr crs;
        if (FAILED(ReadDefinition(kUnknownDefinition, crs)))
            throw std::bad_alloc();
        Adopt(std::move(crs), Origin());
    }
};

// The unit of the first axis of a coordinate system.
template <class Make, class Unit>
HRESULT CoordinateUnit(const SharedCrs& crs, Make make, Unit** unit)
{
    CLEAR_OUT_OR_RETURN(unit);
    RETURN_HR_IF_NULL(E_UNEXPECTED, crs);
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring name;
        double factor = 0;
        LONG code = 0;
        RETURN_HR_IF(E_FAIL, !FirstAxisUnit(crs.Hold().get(), name, factor, &code));
        return make(std::move(name), factor, code, unit);
    });
}

HRESULT MakeAngularUnitOfCode(std::wstring name, double radiansPerUnit, LONG, IAngularUnit** unit)
{
    return MakeAngularUnit(std::move(name), radiansPerUnit, unit);
}

class GeographicCoordinateSystem final
    : public SpatialReferenceObject<GeographicCoordinateSystem, Kind::Geographic, CLSID_GeographicCoordinateSystem,
                                    kGeographicType, IGeographicCoordinateSystem> {
public:
    HRESULT get_CoordinateUnit(IAngularUnit** unit) override { return CoordinateUnit(crs_, &MakeAngularUnitOfCode, unit); }
    HRESULT get_Datum(IDatum** datum) override
    {
        CLEAR_OUT_OR_RETURN(datum);
        RETURN_HR_IF_NULL(E_UNEXPECTED, crs_);
        return kavo::Boundary([&]() -> HRESULT {
            PJ_CONTEXT* context = Context();
            const ProjPtr principal = Principal(crs_.Hold().get());
            RETURN_HR_IF_NULL(E_FAIL, principal);
            const ProjPtr frame(proj_crs_get_datum_forced(context, principal.get()));
            const ProjPtr ellipsoid(proj_get_ellipsoid(context, principal.get()));
            double semiMajor = 0;
            double semiMinor = 0;
            RETURN_HR_IF(E_FAIL, !ellipsoid || !proj_ellipsoid_get_parameters(context, ellipsoid.get(), &semiMajor,
                                                                              &semiMinor, nullptr, nullptr));
            return MakeDatum(WideFromProj(frame ? proj_get_name(frame.get()) : nullptr),
                             WideFromProj(proj_get_name(ellipsoid.get())), semiMajor, semiMinor, datum);
        });
    }
};

class ProjectedCoordinateSystem final
    : public SpatialReferenceObject<ProjectedCoordinateSystem, Kind::Projected, CLSID_ProjectedCoordinateSystem,
                                    kProjectedType, IProjectedCoordinateSystem> {
public:
    HRESULT get_CoordinateUnit(ILinearUnit** unit) override { return CoordinateUnit(crs_, &MakeLinearUnit, unit); }
    HRESULT get_GeographicCoordinateSystem(IGeographicCoordinateSystem** geographic) override;
};

class VerticalCoordinateSystem final
    : public SpatialReferenceObject<VerticalCoordinateSystem, Kind::Vertical, CLSID_VerticalCoordinateSystem,
                                    kVerticalType> {};

template <class Object>
HRESULT Hand(ProjPtr crs, Origin origin, ISpatialReference** out)
{
    auto object = ComPtr<Object>::attach(new Object);
    object->Adopt(std::move(crs), std::move(origin));
    *out = object.get();
    (*out)->AddRef();
    return S_OK;
}

// Wraps a definition in the object of its kind.
HRESULT MakeObject(ProjPtr crs, Origin origin, ISpatialReference** out)
{
    switch (KindOf(crs.get())) {
    case Kind::Unknown:
        return Hand<UnknownCoordinateSystem>(std::move(crs), std::move(origin), out);
    case Kind::Geographic:
        return Hand<GeographicCoordinateSystem>(std::move(crs), std::move(origin), out);
    case Kind::Projected:
        return Hand<ProjectedCoordinateSystem>(std::move(crs), std::move(origin), out);
    case Kind::Vertical:
        return Hand<VerticalCoordinateSystem>(std::move(crs), std::move(origin), out);
    case Kind::Unsupported:
        break;
    }
    return GEOMETRY_E_UNSUPPORTED;
}

HRESULT ProjectedCoordinateSystem::get_GeographicCoordinateSystem(IGeographicCoordinateSystem** geographic)
{
    CLEAR_OUT_OR_RETURN(geographic);
    RETURN_HR_IF_NULL(E_UNEXPECTED, crs_);
    return kavo::Boundary([&]() -> HRESULT {
        const ProjPtr principal = Principal(crs_.Hold().get());
        ProjPtr base(principal ? proj_crs_get_geodetic_crs(Context(), principal.get()) : nullptr);
        RETURN_HR_IF(E_FAIL, !base || KindOf(base.get()) != Kind::Geographic);
        Origin origin = DatabaseOrigin(base.get());
        ComPtr<ISpatialReference> made;
        RETURN_IF_FAILED(MakeObject(std::move(base), std::move(origin), made.put()));
        return made.query_to<IGeographicCoordinateSystem>(geographic);
    });
}

// The kinds of the by-name lookup and the PROJ types they select.
struct KindType {
    LONG kind;
    PJ_TYPE type;
};
constexpr KindType kKindTypes[] = {
    {kSpatialReferenceKindGeographic, PJ_TYPE_GEOGRAPHIC_2D_CRS},
    {kSpatialReferenceKindProjected, PJ_TYPE_PROJECTED_CRS},
    {kSpatialReferenceKindVertical, PJ_TYPE_VERTICAL_CRS},
};

PJ_TYPE TypeOfKind(LONG kind)
{
    for (const KindType& entry : kKindTypes)
        if (entry.kind == kind)
            return entry.type;
    return PJ_TYPE_UNKNOWN;
}

// Makes the platform's classes creatable and their XML types known.
const bool g_registered =
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_UnknownCoordinateSystem, &CreatePlatformObject<UnknownCoordinateSystem>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_GeographicCoordinateSystem,
                                         &CreatePlatformObject<GeographicCoordinateSystem>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_ProjectedCoordinateSystem,
                                         &CreatePlatformObject<ProjectedCoordinateSystem>)) &&
    SUCCEEDED(CoRegisterPlatformFunction(CLSID_VerticalCoordinateSystem, &CreatePlatformObject<VerticalCoordinateSystem>)) &&
    SUCCEEDED(RegisterXmlType(kUnknownType, CLSID_UnknownCoordinateSystem)) &&
    SUCCEEDED(RegisterXmlType(kGeographicType, CLSID_GeographicCoordinateSystem)) &&
    SUCCEEDED(RegisterXmlType(kProjectedType, CLSID_ProjectedCoordinateSystem)) &&
    SUCCEEDED(RegisterXmlType(kVerticalType, CLSID_VerticalCoordinateSystem));

} // namespace

HRESULT SpatialReferenceFromText(std::string_view wkt, ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    return kavo::Boundary([&]() -> HRESULT {
        ProjPtr crs;
        RETURN_IF_FAILED(ReadDefinition(wkt, crs));
        return MakeObject(std::move(crs), TextOrigin(wkt), spatialReference);
    });
}

HRESULT SpatialReferenceFromCode(LONG code, ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    RETURN_HR_IF(GEOMETRY_E_UNKNOWN_CODE, code <= 0);
    return kavo::Boundary([&]() -> HRESULT {
        const std::string text = std::to_string(code);
        ProjPtr crs(proj_create_from_database(Context(), "EPSG", text.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
        RETURN_HR_IF_NULL(GEOMETRY_E_UNKNOWN_CODE, crs);
        Origin origin = DatabaseOrigin(crs.get());
        return MakeObject(std::move(crs), std::move(origin), spatialReference);
    });
}

HRESULT SpatialReferenceFromName(std::wstring_view name, LONG kind, ISpatialReference** spatialReference)
{
    CLEAR_OUT_OR_RETURN(spatialReference);
    const PJ_TYPE type = TypeOfKind(kind);
    RETURN_HR_IF(E_INVALIDARG, type == PJ_TYPE_UNKNOWN);
    return kavo::Boundary([&]() -> HRESULT {
        const std::string wanted = SystemFromWide(name);
        RETURN_HR_IF(GEOMETRY_E_NOT_FOUND, wanted.empty() || wanted.find('\0') != std::string::npos);
        PJ_CONTEXT* context = Context();
        const std::unique_ptr<PJ_OBJ_LIST, void (*)(PJ_OBJ_LIST*)> found(
            proj_create_from_name(context, "EPSG", wanted.c_str(), &type, 1, 0, 0, nullptr), &proj_list_destroy);
        ProjPtr chosen;
        const int count = found ? proj_list_get_count(found.get()) : 0;
        for (int i = 0; i < count; ++i) {
            ProjPtr candidate(proj_list_get(context, found.get(), i));
            const char* candidateName = candidate ? proj_get_name(candidate.get()) : nullptr;
            if (!candidateName || wanted != candidateName)
                continue;
            const bool current = !proj_is_deprecated(candidate.get());
            if (!chosen || current) {
                chosen = std::move(candidate);
                if (current)
                    break;
            }
        }
        RETURN_HR_IF_NULL(GEOMETRY_E_NOT_FOUND, chosen);
        Origin origin = DatabaseOrigin(chosen.get());
        return MakeObject(std::move(chosen), std::move(origin), spatialReference);
    });
}

pj_ctx* ThreadProjContext() { return Context(); }

} // namespace platform::geometry
