// Tables and feature classes over OGR layers, their cursors over the
// layer's features and their rows over one feature each.
#include "GeometryDef.h"
#include "ShapefileParts.h"
#include "StorefoundObjects.h"
#include "storefound/TableCapabilities.h"
#include "WhereClause.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/locale.h"
#include "com/stream.h"
#include "com/variant_convert.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "geometry/ShapeParts.h"
#include "storefound/FeatureClassWriting.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/Clone.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/MemoryBlob.h"
#include "oxbase/Variant.h"
#include "storefound/IFIDSet.h"
#include "storefound/IIndexes.h"
#include "storefound/IQueryFilter.h"
#include "storefound/IRowValueStorage.h"
#include "storefound/ITableGenerations.h"
#include "storefound/ITransactions.h"
#include "storefound/EditProbes.h"
#include "storefound/RowWriting.h"
#include "storefound/StorefoundTypes.h"

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace storefound {
namespace {

// Where a column's value comes from.
constexpr int kObjectIdColumn = -1;
constexpr int kShapeColumn = -2;

struct Column {
    LONG type;
    int ogrIndex; // an attribute field of the layer, or one of the two above
    bool editable;
    bool nullable;
    std::wstring name;
    // The attribute's name in the layer; empty when the layer holds another
    // field of that name, so that OGR cannot be told which one is meant.
    std::string ogrName;
};

// The VARIANT type each field type's values have.
constexpr VARTYPE kValueTypes[] = {
    VT_I2,   VT_I4,   VT_R4,   VT_R8,   VT_BSTR, VT_DATE, VT_I4,   VT_EMPTY, VT_UNKNOWN,
    VT_EMPTY, VT_BSTR, VT_BSTR, VT_BSTR, VT_I8,   VT_DATE, VT_DATE, VT_UNKNOWN,
};
static_assert(std::size(kValueTypes) == kavoFieldTypeTimestampOffset + 1);

// The object-id column of a layer without one of its own.
constexpr const char* kObjectIdMetadata = "STOREFOUND_OID_FIELD";

std::wstring DefaultObjectIdName(WorkspaceKind kind)
{
    switch (kind) {
    case WorkspaceKind::Shapefile:
        return L"FID";
    case WorkspaceKind::TextFile:
        return L"OID";
    default:
        return L"OBJECTID";
    }
}

// The shape type of an OGR geometry type.
LONG ShapeTypeOf(OGRwkbGeometryType type) { return platform::geometry::ShapeKindOfWkb(wkbFlatten(type)); }

// The shape type of a shape: that of its first non-empty part for a
// collection; kavoGeometryNull for an empty shape or none.
LONG ShapeTypeOfShape(OGRGeometryH shape)
{
    if (!shape || OGR_G_IsEmpty(shape))
        return kavoGeometryNull;
    if (wkbFlatten(OGR_G_GetGeometryType(shape)) != wkbGeometryCollection)
        return ShapeTypeOf(OGR_G_GetGeometryType(shape));
    for (int i = 0; i < OGR_G_GetGeometryCount(shape); ++i)
        if (const LONG part = ShapeTypeOfShape(OGR_G_GetGeometryRef(shape, i)); part != kavoGeometryNull)
            return part;
    return kavoGeometryNull;
}

// Whether the name stands more than once among the names.
bool Repeated(const std::vector<std::wstring>& names, std::wstring_view name)
{
    return std::count_if(names.begin(), names.end(),
                         [&](const std::wstring& other) { return kavo::EqualsNoCase(other, name); }) > 1;
}

// The names columns are handed out under: the first column of a name keeps
// it; a later one of the same name (dBASE cuts names to ten characters) gets
// the field checker's suffix, clear of every name kept or given.
std::vector<std::wstring> ColumnNames(const std::vector<std::wstring>& names, LONG maxLength)
{
    std::vector<std::wstring> taken;
    std::vector<bool> repeats(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t earlier = 0; earlier < i && !repeats[i]; ++earlier)
            repeats[i] = kavo::EqualsNoCase(names[earlier], names[i]);
        if (!repeats[i])
            taken.push_back(names[i]);
    }
    std::vector<std::wstring> given(names);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (repeats[i]) {
            given[i] = UniqueName(names[i], maxLength, taken);
            taken.push_back(given[i]);
        }
    return given;
}

// A field's default as OGR stores it (an SQL literal) read back.
Variant DefaultOf(OGRFieldDefnH defn)
{
    const char* text = OGR_Fld_GetDefault(defn);
    if (!text || !*text)
        return {};
    std::string literal(text);
    if (literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'') {
        std::string unquoted;
        for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
            unquoted += literal[i];
            if (literal[i] == '\'' && literal[i + 1] == '\'')
                ++i;
        }
        return Variant::FromString(FromUtf8(unquoted.c_str()));
    }
    char* end = nullptr;
    const double number = std::strtod(literal.c_str(), &end);
    if (end && *end == '\0')
        return Variant::FromR8(number);
    return {};
}

HRESULT NewField(const Column& column, LONG length, LONG precision, LONG scale, bool required, const wchar_t* alias,
                 const Variant& defaultValue, ComPtr<IField>& field)
{
    ComPtr<IFieldEdit> edit;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_Field, nullptr, CLSCTX_INPROC_SERVER, IFieldEdit::iid, edit.put_void()));
    const BString name(column.name);
    RETURN_IF_FAILED(edit->put_Name(name.get()));
    if (alias && *alias) {
        const BString aliasText(alias);
        RETURN_IF_FAILED(edit->put_AliasName(aliasText.get()));
    }
    RETURN_IF_FAILED(edit->put_Type(column.type));
    RETURN_IF_FAILED(edit->put_Length(length));
    RETURN_IF_FAILED(edit->put_Precision(precision));
    RETURN_IF_FAILED(edit->put_Scale(scale));
    RETURN_IF_FAILED(edit->put_IsNullable(column.nullable ? VARIANT_TRUE : VARIANT_FALSE));
    RETURN_IF_FAILED(edit->put_Required(required ? VARIANT_TRUE : VARIANT_FALSE));
    RETURN_IF_FAILED(edit->put_Editable(column.editable ? VARIANT_TRUE : VARIANT_FALSE));
    RETURN_IF_FAILED(edit->put_DefaultValue(defaultValue.get()));
    return edit.query(field);
}

// A value of a plain type written over the one held, without a temporary.
template <class Fill>
void SetPlain(Variant& value, VARTYPE type, Fill fill)
{
    value.Clear();
    VARIANT& v = value.get();
    v.vt = type;
    fill(v);
}

// A text's UTF-8 (lenient) in a buffer kept for the next text; plain ASCII
// is narrowed straight into it.
const char* Utf8Into(std::wstring_view text, std::string& buffer)
{
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; }))
        buffer.assign(text.begin(), text.end());
    else
        buffer = Utf8FromWide(text);
    return buffer.c_str();
}

// Days and time of day as a variant date, and back.
HRESULT DateOf(int year, int month, int day, int hour, int minute, float second, DATE& date)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    // The seconds to the nearest millisecond; 59.9996 rounds up into the
    // next minute instead of losing a second.
    const long milliseconds = std::lround(static_cast<double>(second) * 1000.0);
    RETURN_HR_IF(DISP_E_OVERFLOW, milliseconds < 0 || milliseconds >= 61000);
    const bool nextMinute = milliseconds >= 60000;
    time.wSecond = static_cast<WORD>(nextMinute ? 0 : milliseconds / 1000);
    time.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
    if (!SystemTimeToVariantTime(&time, &date))
        return DISP_E_OVERFLOW;
    // Past the epoch's day a variant date's fraction counts backwards.
    if (nextMinute)
        date += (date < 0 ? -1.0 : 1.0) / 1440.0;
    return S_OK;
}

// The shape of an OGR geometry as the geometry library keeps it.
struct ShapeVertices {
    std::vector<platform::geometry::Vertex> vertices;
    std::vector<LONG> breaks;
    // Z and M of each vertex, when the geometry has them.
    platform::geometry::VertexMeasures measures;

    void AddVertex(OGRGeometryH geometry, int i)
    {
        vertices.emplace_back(OGR_G_GetX(geometry, i), OGR_G_GetY(geometry, i));
        if (measures.hasZ)
            measures.zs.push_back(OGR_G_GetZ(geometry, i));
        if (measures.hasM)
            measures.ms.push_back(OGR_G_GetM(geometry, i));
    }

    void BeginPart()
    {
        if (!vertices.empty() && (breaks.empty() || breaks.back() < static_cast<LONG>(vertices.size())))
            breaks.push_back(static_cast<LONG>(vertices.size()));
    }
    // A path's or a ring's points; a ring's closing point, which repeats its
    // first, is left out (rings close implicitly).
    void AddPoints(OGRGeometryH path, bool ring)
    {
        int count = OGR_G_GetPointCount(path);
        if (ring && count > 1 && OGR_G_GetX(path, 0) == OGR_G_GetX(path, count - 1) &&
            OGR_G_GetY(path, 0) == OGR_G_GetY(path, count - 1))
            --count;
        if (count <= 0)
            return;
        BeginPart();
        for (int i = 0; i < count; ++i)
            AddVertex(path, i);
    }
};

// Gathers the members of the geometry that are of the shape's kind: the
// points of a point or multipoint, the paths of a polyline, the rings of a
// polygon. A point takes only the first.
void GatherShape(OGRGeometryH geometry, LONG type, ShapeVertices& shape)
{
    if (!geometry || OGR_G_IsEmpty(geometry))
        return;
    switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
    case wkbPoint:
        if ((type == kavoGeometryPoint && shape.vertices.empty()) || type == kavoGeometryMultipoint)
            shape.AddVertex(geometry, 0);
        return;
    case wkbLineString:
    case wkbLinearRing:
        if (type == kavoGeometryPolyline)
            shape.AddPoints(geometry, false);
        return;
    case wkbPolygon:
        if (type == kavoGeometryPolygon)
            for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
                shape.AddPoints(OGR_G_GetGeometryRef(geometry, i), true);
        return;
    default:
        for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
            GatherShape(OGR_G_GetGeometryRef(geometry, i), type, shape);
        return;
    }
}

// Whether every x and y of the geometry is a finite number. A shape with an
// infinite or not-a-number place cannot be indexed or related (GEOS, which
// OGR's spatial filters call, fails on such shapes), so none is written.
bool PlacesFinite(OGRGeometryH geometry)
{
    // An empty point's WKB holds NaN for its place.
    if (!geometry || OGR_G_IsEmpty(geometry))
        return true;
    if (const int parts = OGR_G_GetGeometryCount(geometry); parts > 0) {
        for (int i = 0; i < parts; ++i)
            if (!PlacesFinite(OGR_G_GetGeometryRef(geometry, i)))
                return false;
        return true;
    }
    for (int i = 0; i < OGR_G_GetPointCount(geometry); ++i)
        if (!std::isfinite(OGR_G_GetX(geometry, i)) || !std::isfinite(OGR_G_GetY(geometry, i)))
            return false;
    return true;
}

bool IsShapeKind(LONG type)
{
    return type == kavoGeometryPoint || type == kavoGeometryMultipoint || type == kavoGeometryPolyline ||
           type == kavoGeometryPolygon;
}

// A feature's shape: the kind of its geometry (for an empty or missing one
// that of its class, or an empty point when the class has no one kind), x
// y and the geometry's Z and M, curves replaced by straight segments of at
// most one degree.
// E_NOTIMPL for a kind the geometry library does not keep.
HRESULT ShapeOfGeometry(OGRGeometryH geometry, LONG classType, ISpatialReference* spatialReference, IGeometry** shape)
{
    LONG type = ShapeTypeOfShape(geometry);
    if (type == kavoGeometryNull && geometry)
        type = ShapeTypeOf(OGR_G_GetGeometryType(geometry));
    if (type == kavoGeometryNull)
        type = IsShapeKind(classType) ? classType : kavoGeometryPoint;
    RETURN_HR_IF(E_NOTIMPL, !IsShapeKind(type));
    ShapeVertices read;
    read.measures.hasZ = geometry && OGR_G_Is3D(geometry);
    read.measures.hasM = geometry && OGR_G_IsMeasured(geometry);
    if (geometry && OGR_G_HasCurveGeometry(geometry, TRUE)) {
        OGRGeometryH linear = OGR_G_GetLinearGeometry(geometry, 1.0, nullptr);
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, linear);
        const HRESULT gathered = kavo::Boundary([&] {
            GatherShape(linear, type, read);
            return S_OK;
        });
        OGR_G_DestroyGeometry(linear);
        RETURN_IF_FAILED(gathered);
    } else {
        GatherShape(geometry, type, read);
    }
    return platform::geometry::MakeShape(static_cast<kavoGeometryType>(type), std::move(read.vertices),
                                         std::move(read.breaks), std::move(read.measures), spatialReference, shape);
}

class TableObject;

// A new global id in each global-id column, in its text form.
HRESULT NewGlobalIds(const std::vector<Column>& columns, std::vector<Variant>& values)
{
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (columns[i].type != kavoFieldTypeGlobalID)
            continue;
        GUID id{};
        RETURN_IF_FAILED(CoCreateGuid(&id));
        wchar_t text[40] = {};
        RETURN_HR_IF(E_FAIL, StringFromGUID2(id, text, static_cast<int>(std::size(text))) == 0);
        values[i] = Variant::FromString(text);
    }
    return S_OK;
}

// One value entry of a row's storage: the value, then the reserved word and
// the set marker of the bulk writers (see storefound/IRowValueStorage.h).
struct ValueEntry {
    Variant value;
    std::uint32_t reserved = 0;
    std::uint32_t setMarker = 0;
};
static_assert(sizeof(Variant) == sizeof(VARIANT));
static_assert(sizeof(ValueEntry) == sizeof(RowValueEntry));
static_assert(offsetof(ValueEntry, reserved) == offsetof(RowValueEntry, reserved));
static_assert(offsetof(ValueEntry, setMarker) == offsetof(RowValueEntry, setMarker));

// Answered by a row of these tables with the row itself, so that an insert
// cursor knows a buffer of its own kind.
constexpr IID kRowObjectIdentity = MakeGuid("{ED342716-67C8-5A1D-B6CD-A7F918743938}");

class RowObject final
    : public platform::PlatformObject<IFeature, platform::AnswerAs<IRow, IFeature>,
                                      platform::AnswerAs<IRowBuffer, IFeature>, IFeatureBuffer, IRowValueStorage,
                                      IRowShapeBytes, IRowDelete> {
public:
    // Where the row's shape bytes came from: the WKB read from a feature
    // (its entry and shape object made of them as a read makes them; no
    // bytes for a feature without one), or the bytes of a shape given (its
    // entry and shape object one shape).
    enum class HeldShape { Made, ReadBytes, GivenBytes };

    void Init(ComPtr<TableObject> table, std::vector<Variant> values, GIntBig fid, bool isNew)
    {
        table_ = std::move(table);
        Fill(std::move(values));
        fid_ = fid;
        isNew_ = isNew;
    }
    // Refills the entries from values read (a recycled row from the next
    // feature); the markers start again at 0.
    void Fill(std::vector<Variant> values)
    {
        DropHeldShape();
        entries_.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            entries_[i] = ValueEntry{std::move(values[i])};
    }
    // Refills the entries in place from a feature, left-out columns
    // VT_EMPTY and the markers at 0. With shapeAsBytes the shape is kept as
    // its WKB until asked for (unless the entries are out to a caller, who
    // reads them as they stand).
    HRESULT Read(OGRFeatureH feature, const std::vector<bool>& fetched, bool shapeAsBytes);
    void SetFid(GIntBig fid)
    {
        fid_ = fid;
        isNew_ = false;
    }
    void SetShape(ComPtr<IGeometry> shape) { shape_ = std::move(shape); }
    // The object id a new row takes when it is stored.
    void RequestFid(GIntBig fid) { requestedFid_ = fid; }
    GIntBig fid() const noexcept { return fid_; }
    bool isNew() const noexcept { return isNew_; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    HRESULT get_Value(LONG index, VARIANT* value) override;
    HRESULT put_Value(LONG index, VARIANT value) override;
    HRESULT get_Fields(IFields** fields) override;
    HRESULT get_OID(LONG* oid) override;
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
    HRESULT Store() override;
    HRESULT get_Table(ITable** table) override;
    HRESULT Delete() override;
    HRESULT get_Shape(IGeometry** shape) override;
    HRESULT putref_Shape(IGeometry* shape) override;

    HRESULT FillMemoryBlob(IMemoryBlob* blob) override;

    HRESULT ShapeEntries(RowValueEntry** entries, ULONG* count, LONG* shapeField, const BYTE** wkb,
                         ULONG* size) override;
    HRESULT PutShapeBytes(const BYTE* wkb, ULONG size) override;

    // The shape field's entry, the shape object, or both, made of the
    // bytes they still stand for.
    HRESULT MakeEntry();
    HRESULT MakeObject();
    HRESULT MakeShape();
    // Whether the shape field's entry still stands for the shape bytes.
    bool EntryHeld() const noexcept { return heldShape_ != HeldShape::Made && entryHeld_; }
    bool ShapeIndex(LONG index) const noexcept;
    const std::vector<BYTE>& shapeBytes() const noexcept { return shapeBytes_; }
    const Variant& ValueAt(std::size_t index) const noexcept { return entries_[index].value; }
    std::size_t size() const noexcept { return entries_.size(); }

private:
    ~RowObject() override = default;
    void DropHeldShape() noexcept
    {
        heldShape_ = HeldShape::Made;
        entryHeld_ = false;
        objectHeld_ = false;
    }
    void HoldShape(HeldShape from) noexcept
    {
        heldShape_ = from;
        entryHeld_ = true;
        objectHeld_ = true;
    }
    HRESULT MakeGiven();

    Variant& at(std::size_t index) { return entries_[index].value; }

public:
    const TableObject* table() const noexcept { return table_.get(); }

private:
    ComPtr<TableObject> table_;
    ComPtr<IGeometry> shape_;
    std::vector<ValueEntry> entries_;
    GIntBig fid_ = OGRNullFID;
    GIntBig requestedFid_ = OGRNullFID;
    bool isNew_ = true;
    HeldShape heldShape_ = HeldShape::Made;
    bool entryHeld_ = false;
    bool objectHeld_ = false;
    std::vector<BYTE> shapeBytes_; // its capacity kept across the rows a recycled row reads
    bool entriesOut_ = false;      // the entries were handed out through a memory blob
};

class CursorObject final : public platform::PlatformObject<IFeatureCursor, platform::AnswerAs<ICursor, IFeatureCursor>> {
public:
    struct Setup {
        std::string where;
        std::vector<std::string> ignored; // OGR fields the search leaves out
        std::vector<bool> fetched;        // per column
        bool recycling = false;
        // The spatial filter's envelope, and the reference shapes move into.
        bool bounded = false;
        double bounds[4] = {};
        ComPtr<ISpatialReference> output;
    };
    void Init(ComPtr<TableObject> table, std::uint64_t id, Setup setup)
    {
        table_ = std::move(table);
        id_ = id;
        setup_ = std::move(setup);
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Flush() override { return S_OK; }
    HRESULT NextRow(IRow** row) override;
    HRESULT get_Fields(IFields** fields) override;
    HRESULT FindField(BSTR name, LONG* index) override;
    HRESULT NextFeature(IFeature** feature) override;

private:
    ~CursorObject() override = default;
    // The feature's shape into the row, when the search reads shapes.
    HRESULT ReadShape(OGRFeatureH feature, RowObject& row) const;
    bool ShapeFetched() const;

    ComPtr<TableObject> table_;
    std::uint64_t id_ = 0;
    Setup setup_;
    GIntBig position_ = 0;
    bool done_ = false;
    ComPtr<RowObject> recycled_;
};

// An insert cursor: adds the rows of the buffers it is handed; a buffered
// one adds them inside one transaction of the dataset, committed at Flush
// and when the cursor goes.
class InsertCursorObject final : public platform::PlatformObject<ICursor, ICursorAlternativeInsert> {
public:
    void Init(ComPtr<TableObject> table, bool buffered)
    {
        table_ = std::move(table);
        buffered_ = buffered;
    }

    // ICursor's insert gives the row new global ids; the alternative insert
    // keeps those of the buffer.
    HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override { return Add(buffer, id, false); }
    HRESULT InsertRowBuffer(IRowBuffer* buffer, VARIANT* id) override { return Add(buffer, id, true); }
    HRESULT Flush() override;
    HRESULT NextRow(IRow** row) override
    {
        CLEAR_OUT_OR_RETURN(row);
        return S_FALSE;
    }
    HRESULT get_Fields(IFields** fields) override;
    HRESULT FindField(BSTR name, LONG* index) override;

private:
    ~InsertCursorObject() override
    {
        (void)Commit();
        if (feature_)
            OGR_F_Destroy(feature_);
    }
    HRESULT Add(IRowBuffer* buffer, VARIANT* id, bool keepGlobalIds);
    HRESULT Commit();
    // The feature the rows are written through, every field unset, no
    // geometry and no id: one kept across the rows, made anew only for
    // another definition of the layer's features.
    OGRFeatureH CleanFeature(OGRLayerH layer)
    {
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        if (feature_ && OGR_F_GetDefnRef(feature_) == definition) {
            for (int i = 0; i < OGR_F_GetFieldCount(feature_); ++i)
                OGR_F_UnsetField(feature_, i);
            for (int i = 0; i < OGR_F_GetGeomFieldCount(feature_); ++i)
                OGR_F_SetGeomFieldDirectly(feature_, i, nullptr);
            OGR_F_SetFID(feature_, OGRNullFID);
            OGR_F_SetStyleString(feature_, nullptr);
            return feature_;
        }
        if (feature_)
            OGR_F_Destroy(feature_);
        feature_ = OGR_F_Create(definition);
        return feature_;
    }

    ComPtr<TableObject> table_;
    bool buffered_ = false;
    bool noTransactions_ = false; // the driver has none
    void* transaction_ = nullptr; // the dataset handle a transaction is open on
    OGRFeatureH feature_ = nullptr;
};

// A new spatial reference of a WKT text. Reading WKT is costly and every
// opening of a table reads its layer's again, so the references of the
// texts read are kept (under a lock: tables of several threads read) and
// each table gets a copy.
HRESULT SpatialReferenceOfText(const std::wstring& text, ComPtr<ISpatialReference>& made)
{
    constexpr std::size_t kTexts = 64;
    struct Known {
        std::mutex mutex;
        std::map<std::wstring, ComPtr<ISpatialReference>> references;
    };
    // Kept to the end of the process: the references' definitions belong
    // to a library that may be gone by the time static objects go.
    static Known* const known = new Known();
    ComPtr<ISpatialReference> read;
    {
        const std::lock_guard<std::mutex> lock(known->mutex);
        if (const auto found = known->references.find(text); found != known->references.end())
            read = found->second;
    }
    if (!read) {
        ComPtr<ISpatialReferenceFactory> factory;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_SpatialReferenceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          ISpatialReferenceFactory::iid, factory.put_void()));
        RETURN_IF_FAILED(factory->CreateFromText(BString(text).get(), read.put(), nullptr));
        RETURN_HR_IF_NULL(E_FAIL, read);
        const std::lock_guard<std::mutex> lock(known->mutex);
        if (known->references.size() >= kTexts)
            known->references.clear();
        known->references.emplace(text, read);
    }
    return CopyOf(read.get(), made);
}

class TableObject final
    : public platform::PlatformObject<ITable, IDataset, IFeatureClass, IGeoDataset, IFeatureClassLoad,
                                      ITableGenerations, ITableWrite, ITableObjectIDRows, IDatasetModeFlag, ITableIndexes,
                                      IDataConnectionFlag> {
public:
    HRESULT Init(LayerSource source)
    {
        source_ = std::move(source);
        layer_ = static_cast<OGRLayerH>(source_.layer);
        generation_ = source_.dataset->generation();
        name_ = FromUtf8(OGR_L_GetName(layer_));
        const OGRwkbGeometryType geometry = OGR_L_GetGeomType(layer_);
        hasShape_ = geometry != wkbNone && OGR_L_GetLayerDefn(layer_) &&
                    OGR_FD_GetGeomFieldCount(OGR_L_GetLayerDefn(layer_)) > 0;
        shapeType_ = ShapeTypeOf(geometry);
        hasZ_ = OGR_GT_HasZ(geometry) != 0;
        hasM_ = OGR_GT_HasM(geometry) != 0;
        return BuildFields();
    }

    // The layer serves one reading at a time: a cursor that finds another
    // one's reading in place sets its own filter again and moves to its own
    // position.
    void Activate(std::uint64_t id, const CursorObject::Setup& setup, GIntBig position)
    {
        Follow();
        if (reader_ == id)
            return;
        OGR_L_SetAttributeFilter(layer_, setup.where.empty() ? nullptr : setup.where.c_str());
        std::vector<const char*> ignored;
        for (const std::string& name : setup.ignored)
            ignored.push_back(name.c_str());
        ignored.push_back(nullptr);
        OGR_L_SetIgnoredFields(layer_, ignored.data());
        SetSpatialFilter(setup);
        OGR_L_ResetReading(layer_);
        if (position > 0)
            OGR_L_SetNextByIndex(layer_, position);
        reader_ = id;
    }
    void Disturbed() { reader_ = 0; }
    // The box of the setup's spatial filter on the layer; none without one.
    void SetSpatialFilter(const CursorObject::Setup& setup)
    {
        if (setup.bounded)
            OGR_L_SetSpatialFilterRect(layer_, setup.bounds[0], setup.bounds[1], setup.bounds[2], setup.bounds[3]);
        else
            OGR_L_SetSpatialFilter(layer_, nullptr);
    }

    // The shape type of the first feature with a shape, read without any
    // cursor's filter or left-out fields.
    LONG FirstShapeType()
    {
        Disturbed();
        OGR_L_SetAttributeFilter(layer_, nullptr);
        OGR_L_SetIgnoredFields(layer_, nullptr);
        OGR_L_SetSpatialFilter(layer_, nullptr);
        OGR_L_ResetReading(layer_);
        LONG found = kavoGeometryNull;
        while (found == kavoGeometryNull) {
            OGRFeatureH feature = OGR_L_GetNextFeature(layer_);
            if (!feature)
                break;
            found = ShapeTypeOfShape(OGR_F_GetGeometryRef(feature));
            OGR_F_Destroy(feature);
        }
        return found;
    }
    bool HasShape() const { return hasShape_; }
    // The shape of one of the layer's features, in the layer's spatial
    // reference, which the shapes of one table share.
    HRESULT ShapeOf(OGRFeatureH feature, ComPtr<IGeometry>& shape) const
    {
        ISpatialReference* reference = nullptr;
        RETURN_IF_FAILED(ShapeReference(reference));
        return ShapeOfGeometry(OGR_F_GetGeometryRef(feature), shapeType_, reference, shape.put());
    }
    // The layer's spatial reference, made once.
    HRESULT ShapeReference(ISpatialReference*& reference) const
    {
        if (!shapeReference_)
            RETURN_IF_FAILED(const_cast<TableObject*>(this)->get_SpatialReference(shapeReference_.put()));
        reference = shapeReference_.get();
        return S_OK;
    }
    std::uint64_t NewReaderId() { return ++lastReader_; }
    // Makes the layer's spatial reference the first time it is needed.
    HRESULT LayerReference()
    {
        if (!layerReference_)
            RETURN_IF_FAILED(MakeSpatialReference(layerReference_));
        RETURN_HR_IF_NULL(E_UNEXPECTED, layerReference_);
        return S_OK;
    }
    HRESULT MakeSpatialReference(ComPtr<ISpatialReference>& made)
    {
        OGRSpatialReferenceH layerReference = OGR_L_GetSpatialRef(layer_);
        if (!layerReference)
            return CoCreateInstance(CLSID_UnknownCoordinateSystem, nullptr, CLSCTX_INPROC_SERVER,
                                    ISpatialReference::iid, made.put_void());
        char* wkt = nullptr;
        const OGRErr exported = OSRExportToWkt(layerReference, &wkt);
        const std::wstring text = FromUtf8(wkt);
        CPLFree(wkt);
        RETURN_HR_IF(E_FAIL, exported != OGRERR_NONE);
        return SpatialReferenceOfText(text, made);
    }

    // A table is read through a dataset opened for reading; its first edit
    // opens the dataset again for update. Readers go on from where they
    // were, on the layer of the dataset's handle of the moment.
    HRESULT Writable()
    {
        source_.dataset->NoteWrite();
        RETURN_IF_FAILED(source_.dataset->MakeWritable());
        Follow();
        return layer_ ? S_OK : E_UNEXPECTED;
    }
    void Follow()
    {
        if (generation_ == source_.dataset->generation())
            return;
        void* handle = source_.dataset->handle();
        layer_ = IsDatabase() ? GDALDatasetGetLayerByName(handle, Utf8FromWide(name_).c_str()) : GDALDatasetGetLayer(handle, 0);
        generation_ = source_.dataset->generation();
        Disturbed();
    }

    bool OnThread() const { return source_.dataset->OnOwnerThread(); }
    OGRLayerH layer() const { return layer_; }
    // The file of a folder's table; empty for a table of a database. A
    // shapefile's feature class is named by its ".shp", its table by its
    // ".dbf", whichever of its files it was opened by.
    std::wstring FileName() const
    {
        if (source_.kind != WorkspaceKind::Shapefile)
            return source_.file;
        const std::wstring_view wanted = hasShape_ ? L".shp" : L".dbf";
        const std::wstring_view file = source_.file;
        if (file.size() >= wanted.size() && kavo::EqualsNoCase(file.substr(file.size() - wanted.size()), wanted))
            return source_.file;
        return std::wstring(file.substr(0, file.rfind(L'.'))) + std::wstring(wanted);
    }
    const std::vector<Column>& columns() const { return columns_; }
    HRESULT Fields(IFields** fields) const { return fields_.copy_to(fields); }

    // The row's values from one feature; left-out columns are VT_EMPTY.
    HRESULT ReadFeature(OGRFeatureH feature, const std::vector<bool>* fetched, std::vector<Variant>& values) const
    {
        values.resize(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (fetched && !(*fetched)[i]) {
                values[i].Clear();
                continue;
            }
            RETURN_IF_FAILED(ReadValue(feature, columns_[i], values[i]));
        }
        return S_OK;
    }
    // Writes the values that are not VT_EMPTY into the feature.
    HRESULT WriteFeature(const std::vector<Variant>& values, OGRFeatureH feature) const
    {
        return WriteFeatureOf([&](std::size_t i) -> const Variant& { return values[i]; }, nullptr, feature);
    }
    // The same with the value of column i from valueAt(i), and the shape
    // from its WKB when shapeBytes is given (none: no shape).
    template <class ValueAt>
    HRESULT WriteFeatureOf(ValueAt&& valueAt, const std::vector<BYTE>* shapeBytes, OGRFeatureH feature) const
    {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const Column& column = columns_[i];
            if (column.ogrIndex == kShapeColumn && shapeBytes) {
                RETURN_IF_FAILED(WriteShapeBytes(*shapeBytes, feature));
                continue;
            }
            const Variant& value = valueAt(i);
            if (column.ogrIndex == kShapeColumn && !value.IsEmpty()) {
                RETURN_IF_FAILED(WriteShape(value, feature));
                continue;
            }
            if (column.ogrIndex < 0 || value.IsEmpty())
                continue;
            RETURN_IF_FAILED(WriteValue(value, column, feature));
        }
        return S_OK;
    }
    // A read feature's geometry as ISO WKB; none for a feature without one.
    static HRESULT GeometryBytes(OGRFeatureH feature, std::vector<BYTE>& bytes)
    {
        bytes.clear();
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (!geometry)
            return S_OK;
        bytes.resize(static_cast<std::size_t>(OGR_G_WkbSize(geometry)));
        RETURN_HR_IF(E_FAIL, OGR_G_ExportToIsoWkb(geometry, wkbNDR, bytes.data()) != OGRERR_NONE);
        return S_OK;
    }
    // The shape entry and the shape object a read makes of a feature's
    // geometry, made of its WKB (none: a feature without a geometry).
    HRESULT EntryOfBytes(const std::vector<BYTE>& bytes, Variant& entry) const
    {
        if (bytes.empty()) {
            entry = Variant::Null();
            return S_OK;
        }
        ISpatialReference* reference = nullptr;
        RETURN_IF_FAILED(ShapeReference(reference));
        return ShapeValueOfWkb(bytes.data(), bytes.size(), reference, entry);
    }
    HRESULT ObjectOfBytes(const std::vector<BYTE>& bytes, ComPtr<IGeometry>& shape) const
    {
        ISpatialReference* reference = nullptr;
        RETURN_IF_FAILED(ShapeReference(reference));
        if (bytes.empty())
            return ShapeOfGeometry(nullptr, shapeType_, reference, shape.put());
        // Bytes of a shape's own form make it straight, as a read of their
        // geometry would.
        if (const HRESULT made = platform::geometry::MakeShapeOfFormWkb(bytes.data(), bytes.size(), reference,
                                                                        shape.put());
            made != S_FALSE)
            return made;
        OGRGeometryH geometry = nullptr;
        RETURN_HR_IF(E_FAIL, bytes.size() > 0x7FFFFFFF ||
                                 OGR_G_CreateFromWkb(bytes.data(), nullptr, &geometry, static_cast<int>(bytes.size())) !=
                                     OGRERR_NONE);
        const HRESULT made =
            kavo::Boundary([&] { return ShapeOfGeometry(geometry, shapeType_, reference, shape.put()); });
        OGR_G_DestroyGeometry(geometry);
        return made;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if ((!hasShape_ && (riid == IFeatureClass::iid || riid == IGeoDataset::iid || riid == IFeatureClassLoad::iid)) ||
            (source_.kind != WorkspaceKind::GeoPackage && (riid == ITableObjectIDRows::iid || riid == IDatasetModeFlag::iid))) {
            CLEAR_OUT_OR_RETURN(ppv);
            return E_NOINTERFACE;
        }
        return PlatformObject::QueryInterface(riid, ppv);
    }

    // ITableWrite
    HRESULT WriteRow(IRow* row) override
    {
        const ComPtr<RowObject> own = OwnRow(row);
        RETURN_HR_IF(E_INVALIDARG, !own);
        return own->Store();
    }
    HRESULT DeleteRow(IRow* row) override
    {
        const ComPtr<RowObject> own = OwnRow(row);
        RETURN_HR_IF(E_INVALIDARG, !own);
        return own->Delete();
    }
    // The row as one of this table's own; null for any other object.
    ComPtr<RowObject> OwnRow(IRow* row)
    {
        RowObject* found = nullptr;
        if (!row || FAILED(row->QueryInterface(kRowObjectIdentity, reinterpret_cast<void**>(&found))))
            return nullptr;
        ComPtr<RowObject> held = ComPtr<RowObject>::attach(found);
        return held->table() == this ? held : nullptr;
    }
    // Deletes the feature of the object id.
    HRESULT DeleteFeature(GIntBig fid)
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_IF_FAILED(Writable());
        Disturbed();
        const OGRErr deleted = OGR_L_DeleteFeature(layer_, fid);
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), deleted == OGRERR_NON_EXISTING_FEATURE);
        return deleted == OGRERR_NONE ? S_OK : E_FAIL;
    }
    // ITableObjectIDRows
    HRESULT CreateRowWithObjectID(LONG oid, IRow** row) override
    {
        CLEAR_OUT_OR_RETURN(row);
        RETURN_HR_IF(E_INVALIDARG, oid < 1);
        ComPtr<IRow> made;
        RETURN_IF_FAILED(CreateRow(made.put()));
        static_cast<RowObject*>(made.get())->RequestFid(oid);
        *row = made.detach();
        return S_OK;
    }
    // IDatasetModeFlag: a GeoPackage's rows may be given their object ids.
    HRESULT get_Flag(VARIANT_BOOL* flag) override
    {
        RETURN_IF_NULL_OUT(flag);
        *flag = VARIANT_TRUE;
        return S_OK;
    }
    // IDataConnectionFlag: no table GDAL opens comes through such a
    // connection.
    HRESULT get_ConnectionFlag(VARIANT_BOOL* flag) override
    {
        RETURN_IF_NULL_OUT(flag);
        *flag = VARIANT_FALSE;
        return S_OK;
    }

    // ITable
    HRESULT get_Fields(IFields** fields) override { return fields_.copy_to(fields); }
    // Also IFeatureClass::Search.
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override
    {
        CLEAR_OUT_OR_RETURN(cursor);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&]() -> HRESULT {
            CursorObject::Setup setup;
            RETURN_IF_FAILED(SetupOf(filter, setup));
            setup.recycling = recycling != VARIANT_FALSE;
            ComPtr<CursorObject> made = ComPtr<CursorObject>::attach(new CursorObject);
            made->Init(ComPtr<TableObject>(this), NewReaderId(), std::move(setup));
            *cursor = made.detach();
            return S_OK;
        });
    }
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override
    {
        CLEAR_OUT_OR_RETURN(cursor);
        ComPtr<ICursor> rows;
        RETURN_IF_FAILED(Search(filter, recycling, rows.put()));
        return rows.query_to(cursor);
    }
    HRESULT RowCount(IQueryFilter* filter, LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = 0;
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&]() -> HRESULT {
            CursorObject::Setup setup;
            RETURN_IF_FAILED(SetupOf(filter, setup));
            Follow();
            Disturbed();
            SetSpatialFilter(setup);
            OGR_L_SetAttributeFilter(layer_, setup.where.empty() ? nullptr : setup.where.c_str());
            // A filtered count is made here by reading, so that it counts
            // the rows a search gives: the text driver's own one leaves the
            // layer's unfiltered count at 0 afterwards, and an indexed
            // layer's counts the shapes whose envelope meets the box.
            GIntBig counted = 0;
            if (setup.where.empty() && !setup.bounded) {
                counted = OGR_L_GetFeatureCount(layer_, TRUE);
            } else {
                OGR_L_ResetReading(layer_);
                while (OGRFeatureH feature = OGR_L_GetNextFeature(layer_)) {
                    OGR_F_Destroy(feature);
                    ++counted;
                }
            }
            OGR_L_SetAttributeFilter(layer_, nullptr);
            OGR_L_SetSpatialFilter(layer_, nullptr);
            RETURN_HR_IF(E_FAIL, counted < 0);
            RETURN_HR_IF(DISP_E_OVERFLOW, counted > 0x7FFFFFFF);
            *count = static_cast<LONG>(counted);
            return S_OK;
        });
    }
    HRESULT CreateRow(IRow** row) override
    {
        CLEAR_OUT_OR_RETURN(row);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&] {
            std::vector<Variant> values(columns_.size());
            for (std::size_t i = 0; i < columns_.size(); ++i)
                if (columns_[i].ogrIndex >= 0)
                    values[i] = Variant::Null();
            ComPtr<RowObject> made = ComPtr<RowObject>::attach(new RowObject);
            made->Init(ComPtr<TableObject>(this), std::move(values), OGRNullFID, true);
            *row = made.detach();
            return S_OK;
        });
    }
    HRESULT GetRow(LONG oid, IRow** row) override
    {
        CLEAR_OUT_OR_RETURN(row);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        Follow();
        Disturbed();
        OGRFeatureH feature = OGR_L_GetFeature(layer_, oid);
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !feature);
        const HRESULT made = kavo::Boundary([&]() -> HRESULT {
            std::vector<Variant> values;
            RETURN_IF_FAILED(ReadFeature(feature, nullptr, values));
            ComPtr<RowObject> result = ComPtr<RowObject>::attach(new RowObject);
            result->Init(ComPtr<TableObject>(this), std::move(values), OGR_F_GetFID(feature), false);
            if (hasShape_) {
                ComPtr<IGeometry> shape;
                RETURN_IF_FAILED(ShapeOf(feature, shape));
                result->SetShape(std::move(shape));
            }
            *row = static_cast<IRow*>(result.detach());
            return S_OK;
        });
        OGR_F_Destroy(feature);
        return made;
    }
    HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override
    {
        CLEAR_OUT_OR_RETURN(cursor);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&] {
            ComPtr<InsertCursorObject> made = ComPtr<InsertCursorObject>::attach(new InsertCursorObject);
            made->Init(ComPtr<TableObject>(this), useBuffering != VARIANT_FALSE);
            *cursor = made.detach();
            return S_OK;
        });
    }
    HRESULT CreateRowBuffer(IRowBuffer** buffer) override
    {
        CLEAR_OUT_OR_RETURN(buffer);
        ComPtr<IRow> row;
        RETURN_IF_FAILED(CreateRow(row.put()));
        return row.query_to(buffer);
    }
    void* DatasetHandle() const { return source_.dataset->handle(); }
    Dataset& dataset() const { return *source_.dataset; }

    // IFeatureClassLoad: switching the mode off writes the layer out, which
    // is when a GeoPackage builds the spatial index it deferred.
    HRESULT put_LoadOnlyMode(VARIANT_BOOL on) override
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        const bool wanted = on != VARIANT_FALSE;
        if (loadOnly_ && !wanted && source_.dataset->writable() && layer_)
            RETURN_HR_IF(E_FAIL, OGR_L_SyncToDisk(layer_) != OGRERR_NONE);
        loadOnly_ = wanted;
        return S_OK;
    }
    HRESULT get_LoadOnlyMode(VARIANT_BOOL* on) override
    {
        RETURN_IF_NULL_OUT(on);
        *on = loadOnly_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The dataset's own transaction, for a transaction object.
    HRESULT BeginTransaction()
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_IF_FAILED(Writable());
        const OGRErr started = GDALDatasetStartTransaction(DatasetHandle(), FALSE);
        if (started == OGRERR_UNSUPPORTED_OPERATION)
            return S_FALSE;
        RETURN_HR_IF(E_FAIL, started != OGRERR_NONE);
        source_.dataset->SetInTransaction(true);
        return S_OK;
    }
    HRESULT EndTransaction(bool commit)
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        Disturbed();
        const OGRErr ended = commit ? GDALDatasetCommitTransaction(DatasetHandle())
                                    : GDALDatasetRollbackTransaction(DatasetHandle());
        source_.dataset->SetInTransaction(false);
        return ended == OGRERR_NONE ? S_OK : E_FAIL;
    }
    HRESULT get_OIDFieldName(BSTR* name) override { return BString(columns_.front().name).copy_to(name); }
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override
    {
        RETURN_IF_NULL_OUT(hasOID);
        *hasOID = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT FindField(BSTR name, LONG* index) override { return fields_->FindField(name, index); }

    // ITableIndexes
    HRESULT get_Indexes(IIndexes** indexes) override
    {
        CLEAR_OUT_OR_RETURN(indexes);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&]() -> HRESULT {
            Follow();
            ComPtr<IIndex> spatial;
            if (hasShape_ && OGR_L_TestCapability(layer_, OLCFastSpatialFilter))
                RETURN_IF_FAILED(NewSpatialIndex(spatial));
            return NewIndexList(&spatial, spatial ? 1 : 0, indexes);
        });
    }
    HRESULT AddIndex(IIndex* index) override { return ChangeSpatialIndex(index, true); }
    HRESULT DeleteIndex(IIndex* index) override { return ChangeSpatialIndex(index, false); }

    // IFeatureClass
    HRESULT get_ShapeType(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = shapeType_;
        return S_OK;
    }
    HRESULT get_ShapeFieldName(BSTR* name) override { return BString(columns_[1].name).copy_to(name); }
    HRESULT get_HasZ(VARIANT_BOOL* hasZ) override
    {
        RETURN_IF_NULL_OUT(hasZ);
        *hasZ = hasZ_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_HasM(VARIANT_BOOL* hasM) override
    {
        RETURN_IF_NULL_OUT(hasM);
        *hasM = hasM_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IGeoDataset: the layer's coordinate system, made by the geometry
    // library's factory from its WKT (the unknown coordinate system for a
    // layer without one). The table makes it once, since making it from WKT
    // is costly, and hands out copies of it, each the caller's own.
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        RETURN_IF_FAILED(LayerReference());
        return CopyOf(layerReference_.get(), spatialReference, CopyPolicy::Refuse);
    }
    // The envelope of the layer's features (empty for a layer without any)
    // in the layer's spatial reference, as the geometry library's envelope.
    // The envelope shares the table's own spatial reference, which nothing
    // changes, and copies it only when it is first asked for it.
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        Disturbed();
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        platform::geometry::Box box({kNone, kNone}, {kNone, kNone});
        OGREnvelope bounds{};
        if (OGR_L_GetExtent(layer_, &bounds, TRUE) == OGRERR_NONE)
            box = platform::geometry::Box({bounds.MinX, bounds.MinY}, {bounds.MaxX, bounds.MaxY});
        const bool referenced = SUCCEEDED(LayerReference());
        return platform::geometry::MakeEnvelopeSharing(box, referenced ? layerReference_.get() : nullptr, extent);
    }

    // ITableGenerations
    HRESULT get_TableSerial(ULONGLONG* serial) override
    {
        RETURN_IF_NULL_OUT(serial);
        *serial = serial_;
        return S_OK;
    }
    HRESULT get_SchemaGeneration(ULONG* generation) override
    {
        RETURN_IF_NULL_OUT(generation);
        *generation = fieldsGeneration_ ? fieldsGeneration_->Generation() : 0;
        return S_OK;
    }
    HRESULT get_RowGeneration(ULONG* generation) override
    {
        RETURN_IF_NULL_OUT(generation);
        *generation = source_.dataset->writes() + renames_;
        return S_OK;
    }

    // IDataset
    HRESULT get_Name(BSTR* name) override { return BString(name_).copy_to(name); }
    HRESULT get_FullName(IName** name) override
    {
        CLEAR_OUT_OR_RETURN(name);
        ComPtr<IDataset> workspace = source_.workspace.query<IDataset>();
        RETURN_HR_IF(E_UNEXPECTED, !workspace);
        ComPtr<IName> workspaceFullName;
        RETURN_IF_FAILED(workspace->get_FullName(workspaceFullName.put()));
        ComPtr<IWorkspaceName> workspaceName = workspaceFullName.query<IWorkspaceName>();
        RETURN_HR_IF(E_UNEXPECTED, !workspaceName);
        ComPtr<IDatasetName> datasetName;
        RETURN_IF_FAILED(MakeDatasetName(hasShape_ ? kavoDTFeatureClass : kavoDTTable, name_, workspaceName.get(), datasetName.put()));
        return QueryTo<IName>(datasetName, name);
    }
    HRESULT get_BrowseName(BSTR* name) override { return get_Name(name); }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = hasShape_ ? kavoDTFeatureClass : kavoDTTable;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override { return source_.workspace.copy_to(workspace); }
    // Removing or renaming a layer is the database kinds' business. A
    // shapefile or dBASE table goes with its member files, a text table
    // with its ".csvt", its own dataset closed first: the table is left
    // without a layer, so its cursors and edits find nothing more.
    HRESULT Delete() override
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        if (!IsDatabase()) {
            BString folder;
            RETURN_IF_FAILED(source_.workspace->get_PathName(folder.put()));
            return kavo::Boundary([&]() -> HRESULT {
                const std::wstring file = FileName();
                CloseLayer();
                return DeleteFileTable(folder.view(), file, source_.kind == WorkspaceKind::Shapefile);
            });
        }
        RETURN_IF_FAILED(Writable());
        const int count = GDALDatasetGetLayerCount(source_.dataset->handle());
        for (int i = 0; i < count; ++i)
            if (GDALDatasetGetLayer(source_.dataset->handle(), i) == layer_)
                return GDALDatasetDeleteLayer(source_.dataset->handle(), i) == OGRERR_NONE ? S_OK : E_FAIL;
        return E_UNEXPECTED;
    }
    // A file table takes the new name as its base name (an extension equal
    // to its file's is dropped); none of its files replaces another.
    HRESULT Rename(BSTR name) override
    {
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        const std::wstring_view text(name ? name : L"", name ? SysStringLen(name) : 0);
        if (!IsDatabase()) {
            BString folder;
            RETURN_IF_FAILED(source_.workspace->get_PathName(folder.put()));
            return kavo::Boundary([&]() -> HRESULT {
                const std::wstring file = FileName();
                const std::size_t dot = file.rfind(L'.');
                const std::wstring_view extension =
                    dot == std::wstring::npos ? std::wstring_view() : std::wstring_view(file).substr(dot);
                std::wstring_view base = text;
                if (!extension.empty() && kavo::EndsWithNoCase(base, extension))
                    base.remove_suffix(extension.size());
                RETURN_HR_IF(E_INVALIDARG, base.empty());
                CloseLayer();
                RETURN_IF_FAILED(RenameFileTable(folder.view(), file, base, source_.kind == WorkspaceKind::Shapefile));
                name_ = base;
                source_.file = std::wstring(base) + std::wstring(extension);
                ++renames_;
                return S_OK;
            });
        }
        RETURN_HR_IF(E_INVALIDARG, !IsIdentifier(text));
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_IF_FAILED(Writable());
            RETURN_HR_IF(E_FAIL, OGR_L_Rename(layer_, Utf8FromWide(text).c_str()) != OGRERR_NONE);
            name_ = text;
            ++renames_;
            return S_OK;
        });
    }

private:
    ~TableObject() override = default;

    // Lets go of the layer and the dataset's handle on the table's files.
    void CloseLayer()
    {
        layer_ = nullptr;
        source_.dataset = std::make_shared<Dataset>(nullptr, Access::Read);
        generation_ = source_.dataset->generation();
    }

    bool IsDatabase() const { return source_.kind != WorkspaceKind::Shapefile && source_.kind != WorkspaceKind::TextFile; }

    HRESULT BuildFields()
    {
        ComPtr<IFieldsEdit> edit;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid, edit.put_void()));
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer_);
        RETURN_HR_IF(E_UNEXPECTED, !defn);

        // Every column gets a name of its own, so that each can be found by
        // name: the shape and object-id columns take names no attribute uses.
        const LONG maxLength = Info(source_.kind).rules.maxFieldName;
        const int count = OGR_FD_GetFieldCount(defn);
        std::vector<std::wstring> ogrNames;
        for (int i = 0; i < count; ++i)
            ogrNames.push_back(FromUtf8(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, i))));
        const std::vector<std::wstring> names = ColumnNames(ogrNames, maxLength);
        std::wstring shapeName;
        if (hasShape_) {
            shapeName = FromUtf8(OGR_L_GetGeometryColumn(layer_));
            shapeName = UniqueName(shapeName.empty() ? L"Shape" : shapeName, maxLength, names);
        }
        std::wstring oidName = FromUtf8(OGR_L_GetFIDColumn(layer_));
        if (oidName.empty())
            oidName = FromUtf8(GDALGetMetadataItem(layer_, kObjectIdMetadata, nullptr));
        if (oidName.empty())
            oidName = DefaultObjectIdName(source_.kind);
        std::vector<std::wstring> taken(names);
        taken.push_back(shapeName);
        oidName = UniqueName(oidName, maxLength, taken);

        // The object-id column first, then the shape, then the attributes.
        columns_.push_back({kavoFieldTypeOID, kObjectIdColumn, false, false, oidName, {}});
        ComPtr<IField> field;
        RETURN_IF_FAILED(NewField(columns_.back(), 4, 0, 0, true, nullptr, Variant(), field));
        RETURN_IF_FAILED(edit->AddField(field.get()));
        if (hasShape_) {
            columns_.push_back({kavoFieldTypeGeometry, kShapeColumn, false, true, shapeName, {}});
            RETURN_IF_FAILED(NewField(columns_.back(), 0, 0, 0, true, nullptr, Variant(), field));
            // The shape field tells the layer's kind of shapes and their
            // spatial reference.
            ComPtr<ISpatialReference> reference;
            ComPtr<IGeometryDef> geometryDef;
            RETURN_IF_FAILED(get_SpatialReference(reference.put()));
            RETURN_IF_FAILED(NewGeometryDef(shapeType_, hasZ_ ? VARIANT_TRUE : VARIANT_FALSE,
                                            hasM_ ? VARIANT_TRUE : VARIANT_FALSE, reference.get(), geometryDef));
            RETURN_IF_FAILED(field.query<IFieldEdit>()->putref_GeometryDef(geometryDef.get()));
            RETURN_IF_FAILED(edit->AddField(field.get()));
        }
        // The lengths and areas a file geodatabase keeps for its shapes; in
        // other workspaces fields of these names are the user's.
        const bool keptMeasures = hasShape_ && source_.kind == WorkspaceKind::FileGdb;
        const std::wstring lengthName = shapeName + L"_Length";
        const std::wstring areaName = shapeName + L"_Area";

        const char* kindList = GDALGetMetadataItem(layer_, kFieldKindsMetadata, nullptr);
        const std::string kinds = std::string("\n") + (kindList ? kindList : "");
        for (int i = 0; i < count; ++i) {
            OGRFieldDefnH fieldDefn = OGR_FD_GetFieldDefn(defn, i);
            Column column{FieldTypeOfOgr(source_.kind, OGR_Fld_GetType(fieldDefn), OGR_Fld_GetSubType(fieldDefn)),
                          i,
                          true,
                          OGR_Fld_IsNullable(fieldDefn) != 0,
                          names[static_cast<std::size_t>(i)],
                          Repeated(ogrNames, ogrNames[static_cast<std::size_t>(i)]) ? std::string()
                                                                                    : OGR_Fld_GetNameRef(fieldDefn)};
            if (keptMeasures &&
                (kavo::EqualsNoCase(column.name, lengthName) || kavo::EqualsNoCase(column.name, areaName)))
                column.editable = false;
            for (const LONG kind : {kavoFieldTypeGlobalID, kavoFieldTypeTimestampOffset}) {
                const bool fits = OGR_Fld_GetType(fieldDefn) == (kind == kavoFieldTypeGlobalID ? OFTString : OFTDateTime);
                const std::string line = '\n' + std::to_string(kind) + ' ' + OGR_Fld_GetNameRef(fieldDefn) + '\n';
                if (fits && kinds.find(line) != std::string::npos)
                    column.type = kind;
            }
            const LONG width = OGR_Fld_GetWidth(fieldDefn);
            const bool text = kValueTypes[column.type] == VT_BSTR;
            const std::wstring alias = FromUtf8(OGR_Fld_GetAlternativeNameRef(fieldDefn));
            columns_.push_back(std::move(column));
            RETURN_IF_FAILED(NewField(columns_.back(), text ? width : 0, text ? 0 : width,
                                      text ? 0 : OGR_Fld_GetPrecision(fieldDefn), false, alias.c_str(),
                                      DefaultOf(fieldDefn), field));
            RETURN_IF_FAILED(edit->AddField(field.get()));
        }
        RETURN_IF_FAILED(edit.query(fields_));
        fieldsGeneration_ = GenerationSourceOf(fields_.get());
        return S_OK;
    }

    // A filter's identifier set joins the where clause as a list of the
    // object identifiers (OGR's own "FID" for a source without an
    // identifier column); an empty set selects no row.
    HRESULT RestrictToIdentifiers(IQueryFilter* filter, std::string& where) const
    {
        auto restricted = QueryAs<IFIDQueryFilter>(filter);
        ComPtr<IFIDSet> ids;
        if (!restricted || FAILED(restricted->get_FIDSet(ids.put())) || !ids)
            return S_OK;
        const char* column = OGR_L_GetFIDColumn(layer_);
        std::string list;
        RETURN_IF_FAILED(ids->Reset());
        LONG id = -1;
        while (ids->Next(&id) == S_OK) {
            if (!list.empty())
                list.push_back(',');
            list.append(std::to_string(id));
        }
        std::string restriction("0 = 1");
        if (!list.empty()) {
            restriction.assign(column && *column ? "\"" : "FID");
            if (column && *column)
                restriction.append(column).push_back('"');
            restriction.append(" IN (").append(list).push_back(')');
        }
        if (where.empty()) {
            where = std::move(restriction);
        } else {
            std::string joined("(");
            joined.append(where).append(") AND ").append(restriction);
            where = std::move(joined);
        }
        return S_OK;
    }

    // The where clause and the columns a filter asks for.
    HRESULT SetupOf(IQueryFilter* filter, CursorObject::Setup& setup)
    {
        setup.fetched.assign(columns_.size(), true);
        if (!filter)
            return S_OK;
        if (auto spatial = QueryAs<ISpatialFilter>(filter); spatial && hasShape_) {
            ComPtr<IGeometry> geometry;
            RETURN_IF_FAILED(spatial->get_Geometry(geometry.put()));
            if (geometry) {
                ComPtr<IEnvelope> envelope;
                RETURN_IF_FAILED(geometry->get_Envelope(envelope.put()));
                RETURN_IF_FAILED(envelope->QueryCoords(&setup.bounds[0], &setup.bounds[1], &setup.bounds[2],
                                                       &setup.bounds[3]));
                RETURN_HR_IF(E_INVALIDARG, !std::all_of(std::begin(setup.bounds), std::end(setup.bounds),
                                                        [](double v) { return std::isfinite(v); }));
                setup.bounded = true;
            }
            RETURN_IF_FAILED(spatial->get_OutputSpatialReference(BString(columns_[1].name).get(), setup.output.put()));
        }
        BString where, subFields;
        RETURN_IF_FAILED(filter->get_WhereClause(where.put()));
        RETURN_IF_FAILED(filter->get_SubFields(subFields.put()));
        RETURN_IF_FAILED(CheckWhereClause(where.view()));
        std::vector<std::wstring> names;
        RETURN_IF_FAILED(SplitSubFields(subFields.view(), names));
        if (!names.empty()) {
            setup.fetched.assign(columns_.size(), false);
            setup.fetched[0] = true;
            for (const std::wstring& name : names) {
                bool found = false;
                for (std::size_t i = 0; i < columns_.size(); ++i)
                    if (kavo::EqualsNoCase(columns_[i].name, name)) {
                        setup.fetched[i] = true;
                        found = true;
                    }
                RETURN_HR_IF(E_INVALIDARG, !found);
            }
            // A left-out column OGR cannot name is read but not handed out;
            // so are the shapes a spatial filter tests.
            for (std::size_t i = 0; i < columns_.size(); ++i)
                if (!setup.fetched[i] && !(columns_[i].ogrIndex == kShapeColumn && setup.bounded) &&
                    (columns_[i].ogrIndex == kShapeColumn || !columns_[i].ogrName.empty()))
                    setup.ignored.push_back(columns_[i].ogrIndex == kShapeColumn ? std::string("OGR_GEOMETRY")
                                                                                 : columns_[i].ogrName);
        }
        setup.where = Utf8FromWide(where.view());
        RETURN_IF_FAILED(RestrictToIdentifiers(filter, setup.where));
        // The clause must be one OGR reads as an expression over the fields.
        Disturbed();
        const OGRErr accepted = OGR_L_SetAttributeFilter(layer_, setup.where.empty() ? nullptr : setup.where.c_str());
        OGR_L_SetAttributeFilter(layer_, nullptr);
        return accepted == OGRERR_NONE ? S_OK : E_INVALIDARG;
    }

public:
    // A column's value read from a feature.
    HRESULT ReadValue(OGRFeatureH feature, const Column& column, Variant& value) const
    {
        if (column.ogrIndex == kObjectIdColumn) {
            // An id beyond the 32-bit range keeps its value as VT_I8.
            const GIntBig fid = OGR_F_GetFID(feature);
            const bool wide = fid > 0x7FFFFFFF || fid < -0x7FFFFFFF - 1;
            if (wide)
                SetPlain(value, VT_I8, [&](VARIANT& v) { v.llVal = fid; });
            else
                SetPlain(value, VT_I4, [&](VARIANT& v) { v.lVal = static_cast<LONG>(fid); });
            return S_OK;
        }
        if (column.ogrIndex == kShapeColumn)
            return ShapeValue(OGR_F_GetGeometryRef(feature), value);
        const int i = column.ogrIndex;
        if (!OGR_F_IsFieldSetAndNotNull(feature, i)) {
            SetPlain(value, VT_NULL, [](VARIANT&) {});
            return S_OK;
        }
        switch (column.type) {
        case kavoFieldTypeSmallInteger:
            SetPlain(value, VT_I2, [&](VARIANT& v) { v.iVal = static_cast<SHORT>(OGR_F_GetFieldAsInteger(feature, i)); });
            return S_OK;
        case kavoFieldTypeInteger:
            SetPlain(value, VT_I4, [&](VARIANT& v) { v.lVal = OGR_F_GetFieldAsInteger(feature, i); });
            return S_OK;
        case kavoFieldTypeSingle:
            SetPlain(value, VT_R4, [&](VARIANT& v) { v.fltVal = static_cast<float>(OGR_F_GetFieldAsDouble(feature, i)); });
            return S_OK;
        case kavoFieldTypeDouble:
            SetPlain(value, VT_R8, [&](VARIANT& v) { v.dblVal = OGR_F_GetFieldAsDouble(feature, i); });
            return S_OK;
        case kavoFieldTypeBigInteger:
            SetPlain(value, VT_I8, [&](VARIANT& v) { v.llVal = OGR_F_GetFieldAsInteger64(feature, i); });
            return S_OK;
        case kavoFieldTypeDate:
        case kavoFieldTypeDateOnly:
        case kavoFieldTypeTimeOnly:
        case kavoFieldTypeTimestampOffset: {
            // OGR's zone: 100 for UTC, each step from it 15 minutes.
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, zone = 0;
            float second = 0;
            RETURN_HR_IF(E_FAIL, !OGR_F_GetFieldAsDateTimeEx(feature, i, &year, &month, &day, &hour, &minute,
                                                               &second, &zone));
            if (column.type == kavoFieldTypeTimeOnly) {
                year = 1899;
                month = 12;
                day = 30;
            }
            DATE date = 0;
            RETURN_IF_FAILED(DateOf(year, month, day, hour, minute, second, date));
            if (column.type == kavoFieldTypeTimestampOffset)
                return DateWithOffsetValue(date, static_cast<SHORT>(zone >= 2 ? (zone - 100) * 15 : 0), value);
            SetPlain(value, VT_DATE, [&](VARIANT& v) { v.date = date; });
            return S_OK;
        }
        case kavoFieldTypeBlob: {
            int size = 0;
            const GByte* bytes = OGR_F_GetFieldAsBinary(feature, i, &size);
            return BlobValueOf(bytes, static_cast<std::size_t>(std::max(size, 0)), value);
        }
        default: {
            const char* text = OGR_F_GetFieldAsString(feature, i);
            value = *Variant::FromUtf8(text ? text : "", false);
            return S_OK;
        }
        }
    }

private:
    HRESULT WriteValue(const Variant& value, const Column& column, OGRFeatureH feature) const
    {
        const int i = column.ogrIndex;
        if (value.vt() == VT_NULL) {
            OGR_F_SetFieldNull(feature, i);
            return S_OK;
        }
        // Bulk writers fill the entries with values of any kind: they are
        // made the column's kind here (objects are read by their column).
        const VARTYPE wanted = kValueTypes[column.type];
        Variant converted;
        if (wanted != VT_UNKNOWN && value.vt() != wanted)
            RETURN_HR_IF(DISP_E_TYPEMISMATCH, FAILED(value.ChangeTypeTo(converted, wanted, true)));
        const VARIANT& v = converted.IsEmpty() ? value.get() : converted.get();
        switch (column.type) {
        case kavoFieldTypeSmallInteger:
            OGR_F_SetFieldInteger(feature, i, v.iVal);
            return S_OK;
        case kavoFieldTypeInteger:
            OGR_F_SetFieldInteger(feature, i, v.lVal);
            return S_OK;
        case kavoFieldTypeSingle:
            OGR_F_SetFieldDouble(feature, i, v.fltVal);
            return S_OK;
        case kavoFieldTypeDouble:
            OGR_F_SetFieldDouble(feature, i, v.dblVal);
            return S_OK;
        case kavoFieldTypeBigInteger:
            OGR_F_SetFieldInteger64(feature, i, v.llVal);
            return S_OK;
        case kavoFieldTypeDate:
        case kavoFieldTypeDateOnly:
        case kavoFieldTypeTimeOnly:
        case kavoFieldTypeTimestampOffset: {
            DATE date = v.date;
            SHORT offset = 0;
            int zone = 0;
            if (column.type == kavoFieldTypeTimestampOffset) {
                RETURN_IF_FAILED(DateAndOffsetOf(v, date, offset));
                // OGR keeps zones in steps of 15 minutes: another offset is
                // written as the same instant in UTC.
                if (offset % 15 != 0) {
                    date -= offset / 1440.0;
                    offset = 0;
                }
                zone = 100 + offset / 15;
            }
            SYSTEMTIME time{};
            RETURN_HR_IF(DISP_E_OVERFLOW, !VariantTimeToSystemTime(date, &time));
            OGR_F_SetFieldDateTimeEx(feature, i, time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                                     static_cast<float>(time.wSecond + time.wMilliseconds / 1000.0), zone);
            return S_OK;
        }
        case kavoFieldTypeBlob: {
            std::vector<BYTE> bytes;
            RETURN_HR_IF(DISP_E_TYPEMISMATCH, FAILED(ObjectValueBytes(v, bytes)));
            RETURN_HR_IF(E_OUTOFMEMORY, bytes.size() > 0x7FFFFFFF);
            OGR_F_SetFieldBinary(feature, i, static_cast<int>(bytes.size()), bytes.data());
            return S_OK;
        }
        default:
            OGR_F_SetFieldString(feature, i, Utf8Into(BstrView(v.bstrVal), textBytes_));
            return S_OK;
        }
    }

    // A shape as a row gives it: a shape of the geometry library (Z and M
    // kept, a multipatch for a polyhedral surface) in the layer's spatial
    // reference, or null for a feature without one.
    HRESULT ShapeValue(OGRGeometryH geometry, Variant& value) const
    {
        if (!geometry) {
            value = Variant::Null();
            return S_OK;
        }
        std::vector<unsigned char> bytes(OGR_G_WkbSize(geometry));
        RETURN_HR_IF(E_FAIL, OGR_G_ExportToIsoWkb(geometry, wkbNDR, bytes.data()) != OGRERR_NONE);
        ISpatialReference* reference = nullptr;
        RETURN_IF_FAILED(ShapeReference(reference));
        return ShapeValueOfWkb(bytes.data(), bytes.size(), reference, value);
    }
    // A row's shape (a shape, or its WKB in a stream) back into the feature,
    // in the layer's spatial reference.
    HRESULT WriteShape(const Variant& value, OGRFeatureH feature) const
    {
        if (value.vt() == VT_NULL)
            return OGR_F_SetGeometryDirectly(feature, nullptr) == OGRERR_NONE ? S_OK : E_FAIL;
        RETURN_HR_IF(E_INVALIDARG, FAILED(ObjectValueBytes(value.get(), shapeBytes_)) || shapeBytes_.empty());
        return WriteShapeBytes(shapeBytes_, feature);
    }
    // A shape's WKB into the feature (none: no shape).
    HRESULT WriteShapeBytes(const std::vector<BYTE>& bytes, OGRFeatureH feature) const
    {
        if (bytes.empty())
            return OGR_F_SetGeometryDirectly(feature, nullptr) == OGRERR_NONE ? S_OK : E_FAIL;
        RETURN_HR_IF(E_INVALIDARG, bytes.size() > 0x7FFFFFFF);
        OGRGeometryH geometry = nullptr;
        RETURN_HR_IF(E_INVALIDARG, OGR_G_CreateFromWkb(bytes.data(), OGR_L_GetSpatialRef(layer_), &geometry,
                                                       static_cast<int>(bytes.size())) != OGRERR_NONE);
        if (!PlacesFinite(geometry)) {
            OGR_G_DestroyGeometry(geometry);
            return E_INVALIDARG;
        }
        return OGR_F_SetGeometryDirectly(feature, geometry) == OGRERR_NONE ? S_OK : E_FAIL;
    }

    // The spatial index of the shape field, named as a GeoPackage names its
    // R-tree table.
    HRESULT NewSpatialIndex(ComPtr<IIndex>& index)
    {
        ComPtr<IFieldsEdit> spanned;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_INPROC_SERVER, IFieldsEdit::iid,
                                          spanned.put_void()));
        ComPtr<IField> shape;
        RETURN_IF_FAILED(fields_->get_Field(1, shape.put()));
        RETURN_IF_FAILED(spanned->AddField(shape.get()));
        const std::wstring name = L"rtree_" + name_ + L"_" + columns_[1].name;
        return NewIndex(name.c_str(), spanned.query<IFields>().get(), index.put());
    }
    // Whether the index spans exactly the shape field.
    bool SpansShapeField(IIndex* index) const
    {
        ComPtr<IFields> spanned;
        LONG count = 0;
        ComPtr<IField> field;
        BString name;
        return hasShape_ && index && SUCCEEDED(index->get_Fields(spanned.put())) && spanned &&
               SUCCEEDED(spanned->get_FieldCount(&count)) && count == 1 &&
               SUCCEEDED(spanned->get_Field(0, field.put())) && field && SUCCEEDED(field->get_Name(name.put())) &&
               kavo::EqualsNoCase(name.view(), columns_[1].name);
    }
    // Builds or drops a GeoPackage feature class's spatial index through
    // the driver's own SQL functions; the names go in as quoted literals.
    HRESULT ChangeSpatialIndex(IIndex* index, bool add)
    {
        RETURN_HR_IF_NULL(E_POINTER, index);
        RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !OnThread());
        return kavo::Boundary([&]() -> HRESULT {
            RETURN_HR_IF(E_INVALIDARG, !SpansShapeField(index));
            RETURN_HR_IF(E_NOTIMPL, source_.kind != WorkspaceKind::GeoPackage);
            Follow();
            const bool present = OGR_L_TestCapability(layer_, OLCFastSpatialFilter) != 0;
            if (add && present)
                return STOREFOUND_E_INDEX_EXISTS;
            if (!add && !present)
                return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
            RETURN_IF_FAILED(Writable());
            const auto literal = [](const std::wstring& text) {
                std::string quoted = "'";
                for (const char c : Utf8FromWide(text)) {
                    quoted += c;
                    if (c == '\'')
                        quoted += '\'';
                }
                return quoted + "'";
            };
            const std::string statement = std::string(add ? "SELECT CreateSpatialIndex(" : "SELECT DisableSpatialIndex(") +
                                          literal(name_) + "," + literal(columns_[1].name) + ")";
            CPLErrorReset();
            OGRLayerH result = GDALDatasetExecuteSQL(source_.dataset->handle(), statement.c_str(), nullptr, nullptr);
            if (result)
                GDALDatasetReleaseResultSet(source_.dataset->handle(), result);
            Disturbed();
            return CPLGetLastErrorType() >= CE_Failure ? E_FAIL : S_OK;
        });
    }

    LayerSource source_;
    OGRLayerH layer_ = nullptr;
    unsigned generation_ = 0;
    const ULONGLONG serial_ = ++s_lastSerial;
    unsigned renames_ = 0;
    static inline std::atomic<ULONGLONG> s_lastSerial{0};
    std::wstring name_;
    bool hasShape_ = false;
    LONG shapeType_ = kavoGeometryNull;
    bool hasZ_ = false;
    bool hasM_ = false;
    std::vector<Column> columns_;
    ComPtr<IFields> fields_;
    // The generation of fields_, found once: the schema generation is read
    // for every layer made over the table.
    const FieldsGenerationSource* fieldsGeneration_ = nullptr;
    mutable ComPtr<ISpatialReference> shapeReference_;
    // Kept across the rows one writes, so that their buffers are reused.
    mutable std::string textBytes_;
    mutable std::vector<BYTE> shapeBytes_;
    // The layer's spatial reference, made once. It never leaves the table
    // but as a copy or as the definition of the envelopes the table makes,
    // which copy it before they hand it out, so nothing ever changes it.
    ComPtr<ISpatialReference> layerReference_;
    std::uint64_t reader_ = 0;
    std::uint64_t lastReader_ = 0;
    bool loadOnly_ = false;
};


// ---------------------------------------------------------------------------
// Cursor

HRESULT CursorObject::NextRow(IRow** row)
{
    CLEAR_OUT_OR_RETURN(row);
    RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !table_->OnThread());
    if (done_)
        return S_FALSE;
    table_->Activate(id_, setup_, position_);
    OGRFeatureH feature = OGR_L_GetNextFeature(table_->layer());
    if (!feature) {
        done_ = true;
        return S_FALSE;
    }
    ++position_;
    const HRESULT made = kavo::Boundary([&]() -> HRESULT {
        ComPtr<RowObject> result = setup_.recycling ? recycled_ : ComPtr<RowObject>();
        if (!result) {
            result = ComPtr<RowObject>::attach(new RowObject);
            result->Init(table_, {}, OGRNullFID, false);
        }
        // The shape stays its bytes until asked for, unless it moves into
        // another spatial reference.
        const bool shapeAsBytes = !setup_.output && ShapeFetched();
        RETURN_IF_FAILED(result->Read(feature, setup_.fetched, shapeAsBytes));
        if (!result->EntryHeld())
            RETURN_IF_FAILED(ReadShape(feature, *result));
        result->SetFid(OGR_F_GetFID(feature));
        if (setup_.recycling)
            recycled_ = result;
        *row = result.detach();
        return S_OK;
    });
    OGR_F_Destroy(feature);
    return made;
}

bool CursorObject::ShapeFetched() const { return table_->HasShape() && setup_.fetched.size() > 1 && setup_.fetched[1]; }

HRESULT CursorObject::ReadShape(OGRFeatureH feature, RowObject& row) const
{
    ComPtr<IGeometry> shape;
    if (ShapeFetched()) {
        RETURN_IF_FAILED(table_->ShapeOf(feature, shape));
        if (setup_.output && shape)
            RETURN_IF_FAILED(shape->Project(setup_.output.get()));
    }
    row.SetShape(std::move(shape));
    return S_OK;
}

HRESULT CursorObject::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IFeatureCursor::iid && !table_->HasShape()) {
        CLEAR_OUT_OR_RETURN(ppv);
        return E_NOINTERFACE;
    }
    return PlatformObject::QueryInterface(riid, ppv);
}

HRESULT CursorObject::NextFeature(IFeature** feature)
{
    CLEAR_OUT_OR_RETURN(feature);
    ComPtr<IRow> row;
    const HRESULT next = NextRow(row.put());
    if (next != S_OK)
        return next;
    return row.query_to(feature);
}

HRESULT CursorObject::get_Fields(IFields** fields) { return table_->Fields(fields); }

HRESULT CursorObject::FindField(BSTR name, LONG* index)
{
    ComPtr<IFields> fields;
    RETURN_IF_FAILED(table_->Fields(fields.put()));
    return fields->FindField(name, index);
}

// ---------------------------------------------------------------------------
// Insert cursor

HRESULT InsertCursorObject::Add(IRowBuffer* buffer, VARIANT* id, bool keepGlobalIds)
{
    RETURN_HR_IF(E_POINTER, !buffer);
    RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !table_->OnThread());
    RowObject* row = nullptr;
    RETURN_HR_IF(E_INVALIDARG, FAILED(buffer->QueryInterface(kRowObjectIdentity, reinterpret_cast<void**>(&row))));
    const ComPtr<RowObject> held = ComPtr<RowObject>::attach(row);
    RETURN_HR_IF(E_INVALIDARG, held->table() != table_.get());
    return kavo::Boundary([&]() -> HRESULT {
        // The buffer's values are written as they stand; only new global
        // ids are values of their own.
        const std::vector<Column>& columns = table_->columns();
        RETURN_HR_IF(E_FAIL, held->size() != columns.size());
        std::vector<Variant> ids;
        if (!keepGlobalIds && std::any_of(columns.begin(), columns.end(), [](const Column& column) {
                return column.type == kavoFieldTypeGlobalID;
            })) {
            ids.resize(columns.size());
            RETURN_IF_FAILED(NewGlobalIds(columns, ids));
        }
        const auto valueAt = [&](std::size_t i) -> const Variant& {
            return !ids.empty() && columns[i].type == kavoFieldTypeGlobalID ? ids[i] : held->ValueAt(i);
        };
        for (std::size_t i = 0; i < columns.size(); ++i)
            RETURN_HR_IF(E_INVALIDARG, columns[i].ogrIndex >= 0 && !columns[i].nullable && valueAt(i).vt() == VT_NULL);
        RETURN_IF_FAILED(table_->Writable());
        // A buffered cursor writes its rows in a transaction of its own,
        // unless one is open already or the driver has none.
        if (buffered_ && !transaction_ && !noTransactions_ && !table_->dataset().InTransaction()) {
            const OGRErr started = GDALDatasetStartTransaction(table_->DatasetHandle(), FALSE);
            noTransactions_ = started == OGRERR_UNSUPPORTED_OPERATION;
            if (started == OGRERR_NONE) {
                transaction_ = table_->DatasetHandle();
                table_->dataset().SetInTransaction(true);
            }
        }
        OGRLayerH layer = table_->layer();
        table_->Disturbed();
        OGRFeatureH feature = CleanFeature(layer);
        RETURN_HR_IF_NULL(E_OUTOFMEMORY, feature);
        const std::vector<BYTE>* shapeBytes = held->EntryHeld() ? &held->shapeBytes() : nullptr;
        HRESULT inserted = kavo::Boundary([&] { return table_->WriteFeatureOf(valueAt, shapeBytes, feature); });
        if (SUCCEEDED(inserted))
            inserted = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE ? S_OK : E_FAIL;
        const GIntBig fid = OGR_F_GetFID(feature);
        RETURN_IF_FAILED(inserted);
        if (id) {
            VariantClear(id);
            id->vt = VT_I4;
            id->lVal = static_cast<LONG>(fid);
        }
        return S_OK;
    });
}

HRESULT InsertCursorObject::Commit()
{
    if (!transaction_)
        return S_OK;
    void* handle = transaction_;
    transaction_ = nullptr;
    table_->dataset().SetInTransaction(false);
    return GDALDatasetCommitTransaction(handle) == OGRERR_NONE ? S_OK : E_FAIL;
}

HRESULT InsertCursorObject::Flush()
{
    RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !table_->OnThread());
    RETURN_IF_FAILED(Commit());
    if (OGRLayerH layer = table_->layer())
        RETURN_HR_IF(E_FAIL, OGR_L_SyncToDisk(layer) != OGRERR_NONE);
    return S_OK;
}

HRESULT InsertCursorObject::get_Fields(IFields** fields) { return table_->Fields(fields); }

HRESULT InsertCursorObject::FindField(BSTR name, LONG* index)
{
    ComPtr<IFields> fields;
    RETURN_IF_FAILED(table_->Fields(fields.put()));
    return fields->FindField(name, index);
}

// ---------------------------------------------------------------------------
// Row

HRESULT RowObject::Read(OGRFeatureH feature, const std::vector<bool>& fetched, bool shapeAsBytes)
{
    DropHeldShape();
    const std::vector<Column>& columns = table_->columns();
    entries_.resize(columns.size());
    const HRESULT read = kavo::Boundary([&]() -> HRESULT {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            ValueEntry& entry = entries_[i];
            entry.reserved = 0;
            entry.setMarker = 0;
            if (i < fetched.size() && !fetched[i]) {
                entry.value.Clear();
                continue;
            }
            if (columns[i].ogrIndex == kShapeColumn && shapeAsBytes && !entriesOut_) {
                entry.value.Clear();
                RETURN_IF_FAILED(table_->GeometryBytes(feature, shapeBytes_));
                shape_.reset();
                HoldShape(HeldShape::ReadBytes);
                continue;
            }
            RETURN_IF_FAILED(table_->ReadValue(feature, columns[i], entry.value));
        }
        return S_OK;
    });
    if (FAILED(read)) {
        DropHeldShape();
        for (ValueEntry& entry : entries_)
            entry.value.Clear();
    }
    return read;
}

bool RowObject::ShapeIndex(LONG index) const noexcept { return table_->HasShape() && index == 1; }

// A given shape's entry and object are one shape.
HRESULT RowObject::MakeGiven()
{
    ComPtr<IGeometry> shape;
    RETURN_IF_FAILED(
        platform::geometry::MakeShapeOfWkb(shapeBytes_.data(), shapeBytes_.size(), nullptr, shape.put()));
    Variant entry;
    entry.get().vt = VT_UNKNOWN;
    entry.get().punkVal = shape.get();
    shape->AddRef();
    at(1) = std::move(entry);
    shape_ = std::move(shape);
    DropHeldShape();
    return S_OK;
}

HRESULT RowObject::MakeEntry()
{
    if (!EntryHeld())
        return S_OK;
    return kavo::Boundary([&]() -> HRESULT {
        if (heldShape_ == HeldShape::GivenBytes)
            return MakeGiven();
        Variant entry;
        RETURN_IF_FAILED(table_->EntryOfBytes(shapeBytes_, entry));
        at(1) = std::move(entry);
        entryHeld_ = false;
        return S_OK;
    });
}

HRESULT RowObject::MakeObject()
{
    if (heldShape_ == HeldShape::Made || !objectHeld_)
        return S_OK;
    return kavo::Boundary([&]() -> HRESULT {
        if (heldShape_ == HeldShape::GivenBytes)
            return MakeGiven();
        ComPtr<IGeometry> shape;
        RETURN_IF_FAILED(table_->ObjectOfBytes(shapeBytes_, shape));
        shape_ = std::move(shape);
        objectHeld_ = false;
        return S_OK;
    });
}

HRESULT RowObject::MakeShape()
{
    RETURN_IF_FAILED(MakeEntry());
    return MakeObject();
}

HRESULT RowObject::ShapeEntries(RowValueEntry** entries, ULONG* count, LONG* shapeField, const BYTE** wkb,
                                ULONG* size)
{
    RETURN_HR_IF(E_POINTER, !entries || !count || !shapeField || !wkb || !size);
    *entries = reinterpret_cast<RowValueEntry*>(entries_.data());
    *count = static_cast<ULONG>(entries_.size());
    *shapeField = table_->HasShape() ? 1 : -1;
    *wkb = nullptr;
    *size = 0;
    if (!EntryHeld())
        return S_FALSE;
    *wkb = shapeBytes_.data();
    *size = static_cast<ULONG>(shapeBytes_.size());
    return S_OK;
}

HRESULT RowObject::PutShapeBytes(const BYTE* wkb, ULONG size)
{
    kavoGeometryType kind = kavoGeometryNull;
    RETURN_HR_IF(E_INVALIDARG, !platform::geometry::IsShapeFormWkb(wkb, size, kind));
    RETURN_HR_IF(E_FAIL, !table_->HasShape() || entries_.size() < 2);
    return kavo::Boundary([&]() -> HRESULT {
        shapeBytes_.assign(wkb, wkb + size);
        at(1).Clear();
        shape_.reset();
        HoldShape(HeldShape::GivenBytes);
        // Entries out to a caller show the shape as it is.
        return entriesOut_ ? MakeShape() : S_OK;
    });
}

HRESULT RowObject::get_Value(LONG index, VARIANT* value)
{
    RETURN_IF_NULL_OUT(value);
    VariantInit(value);
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= entries_.size());
    if (ShapeIndex(index))
        RETURN_IF_FAILED(MakeEntry());
    return at(static_cast<std::size_t>(index)).CopyTo(value);
}

HRESULT RowObject::put_Value(LONG index, VARIANT value)
{
    RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= entries_.size());
    if (ShapeIndex(index))
        RETURN_IF_FAILED(MakeShape());
    const Column& column = table_->columns()[static_cast<std::size_t>(index)];
    // A shape is taken as its WKB in a stream (as rows give shapes), or null.
    if (column.ogrIndex == kShapeColumn)
        return kavo::Boundary([&]() -> HRESULT {
            Variant given(value);
            if (given.vt() == VT_EMPTY || given.vt() == VT_NULL) {
                entries_[static_cast<std::size_t>(index)].value = Variant::Null();
                return S_OK;
            }
            RETURN_HR_IF(DISP_E_TYPEMISMATCH, given.vt() != VT_UNKNOWN || (!QueryAs<IStream>(given.get().punkVal) &&
                                                                            !QueryAs<IGeometry>(given.get().punkVal)));
            entries_[static_cast<std::size_t>(index)].value = std::move(given);
            return S_OK;
        });
    RETURN_HR_IF(E_INVALIDARG, !column.editable || column.ogrIndex < 0);
    return kavo::Boundary([&]() -> HRESULT {
        Variant given(value);
        if (given.vt() == VT_EMPTY || given.vt() == VT_NULL) {
            entries_[static_cast<std::size_t>(index)].value = Variant::Null();
            return S_OK;
        }
        // A timestamp with offset is its object; a plain date is one at
        // offset 0.
        if (column.type == kavoFieldTypeTimestampOffset) {
            DATE date = 0;
            SHORT offset = 0;
            RETURN_HR_IF(DISP_E_TYPEMISMATCH, FAILED(DateAndOffsetOf(given.get(), date, offset)));
            return DateWithOffsetValue(date, offset, entries_[static_cast<std::size_t>(index)].value);
        }
        const VARTYPE wanted = kValueTypes[column.type];
        if (wanted == VT_UNKNOWN) {
            RETURN_HR_IF(DISP_E_TYPEMISMATCH, given.vt() != VT_UNKNOWN || (!QueryAs<IStream>(given.get().punkVal) &&
                                                                            !QueryAs<IMemoryBlob>(given.get().punkVal)));
            entries_[static_cast<std::size_t>(index)].value = std::move(given);
            return S_OK;
        }
        Variant converted;
        RETURN_IF_FAILED(given.ChangeTypeTo(converted, wanted, true));
        entries_[static_cast<std::size_t>(index)].value = std::move(converted);
        return S_OK;
    });
}

HRESULT RowObject::get_Fields(IFields** fields) { return table_->Fields(fields); }

HRESULT RowObject::get_OID(LONG* oid)
{
    RETURN_IF_NULL_OUT(oid);
    *oid = static_cast<LONG>(fid_);
    return S_OK;
}

HRESULT RowObject::get_HasOID(VARIANT_BOOL* hasOID)
{
    RETURN_IF_NULL_OUT(hasOID);
    *hasOID = fid_ != OGRNullFID ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT RowObject::Store()
{
    RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !table_->OnThread());
    RETURN_IF_FAILED(MakeEntry());
    const std::vector<Column>& columns = table_->columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        RETURN_HR_IF(E_INVALIDARG, columns[i].ogrIndex >= 0 && !columns[i].nullable && at(i).vt() == VT_NULL);
    RETURN_IF_FAILED(table_->Writable());
    OGRLayerH layer = table_->layer();
    table_->Disturbed();
    OGRFeatureH feature = isNew_ ? OGR_F_Create(OGR_L_GetLayerDefn(layer)) : OGR_L_GetFeature(layer, fid_);
    RETURN_HR_IF(isNew_ ? E_OUTOFMEMORY : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), !feature);
    if (isNew_ && requestedFid_ != OGRNullFID) {
        // A given object id that a row holds already is refused, not
        // replaced.
        OGRFeatureH taken = OGR_L_GetFeature(layer, requestedFid_);
        if (taken) {
            OGR_F_Destroy(taken);
            OGR_F_Destroy(feature);
            return STOREFOUND_E_ALREADY_EXISTS;
        }
        OGR_F_SetFID(feature, requestedFid_);
    }
    // The values are lent to the writer and moved back, so nothing is copied.
    std::vector<Variant> values(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        values[i] = std::move(at(i));
    HRESULT stored = kavo::Boundary([&] { return table_->WriteFeature(values, feature); });
    for (std::size_t i = 0; i < entries_.size(); ++i)
        at(i) = std::move(values[i]);
    if (SUCCEEDED(stored)) {
        const OGRErr written = isNew_ ? OGR_L_CreateFeature(layer, feature) : OGR_L_SetFeature(layer, feature);
        stored = written == OGRERR_NONE ? S_OK : E_FAIL;
        if (SUCCEEDED(stored)) {
            SetFid(OGR_F_GetFID(feature));
            at(0) = Variant::FromI4(static_cast<LONG>(fid_));
        }
    }
    OGR_F_Destroy(feature);
    return stored;
}

HRESULT RowObject::Delete()
{
    RETURN_HR_IF(E_UNEXPECTED, isNew_ || fid_ == OGRNullFID);
    RETURN_IF_FAILED(table_->DeleteFeature(fid_));
    isNew_ = true;
    fid_ = OGRNullFID;
    return S_OK;
}

HRESULT RowObject::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == kRowObjectIdentity) {
        RETURN_IF_NULL_OUT(ppv);
        AddRef();
        *ppv = this;
        return S_OK;
    }
    if ((riid == IFeature::iid || riid == IFeatureBuffer::iid) && !table_->HasShape()) {
        CLEAR_OUT_OR_RETURN(ppv);
        return E_NOINTERFACE;
    }
    return PlatformObject::QueryInterface(riid, ppv);
}

HRESULT RowObject::get_Shape(IGeometry** shape)
{
    CLEAR_OUT_OR_RETURN(shape);
    RETURN_IF_FAILED(MakeObject());
    RETURN_HR_IF_NULL(E_FAIL, shape_);
    return shape_.copy_to(shape);
}

HRESULT RowObject::putref_Shape(IGeometry* shape)
{
    const std::vector<Column>& columns = table_->columns();
    for (std::size_t i = 0; i < columns.size() && i < entries_.size(); ++i) {
        if (columns[i].ogrIndex != kShapeColumn)
            continue;
        DropHeldShape();
        Variant& entry = at(i);
        if (!shape) {
            entry = Variant::Null();
        } else {
            entry.Clear();
            entry.get().vt = VT_UNKNOWN;
            entry.get().punkVal = shape;
            shape->AddRef();
        }
        shape_ = ComPtr<IGeometry>(shape);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT RowObject::FillMemoryBlob(IMemoryBlob* blob)
{
    RETURN_HR_IF(E_POINTER, !blob);
    auto reference = QueryAs<IMemoryBlobReference>(blob);
    RETURN_HR_IF(E_INVALIDARG, !reference);
    // A caller reading the entries straight sees every shape made, now and
    // after the next reads.
    RETURN_IF_FAILED(MakeShape());
    entriesOut_ = true;
    return reference->ReferTo(reinterpret_cast<BYTE*>(entries_.data()),
                              static_cast<ULONG>(entries_.size() * sizeof(ValueEntry)), static_cast<IFeature*>(this));
}

HRESULT RowObject::get_Table(ITable** table)
{
    RETURN_IF_NULL_OUT(table);
    *table = static_cast<ITable*>(ComPtr<TableObject>(table_).detach());
    return S_OK;
}

} // namespace

LONG FieldTypeOfOgr(WorkspaceKind kind, int ogrType, int ogrSubType)
{
    switch (ogrType) {
    case OFTInteger:
        return ogrSubType == OFSTInt16 || ogrSubType == OFSTBoolean ? kavoFieldTypeSmallInteger : kavoFieldTypeInteger;
    case OFTInteger64:
        return kavoFieldTypeBigInteger;
    case OFTReal:
        return ogrSubType == OFSTFloat32 ? kavoFieldTypeSingle : kavoFieldTypeDouble;
    case OFTString:
        return ogrSubType == OFSTUUID ? kavoFieldTypeGUID : kavoFieldTypeString;
    case OFTDate:
        // A dBASE date is the classic date type.
        return kind == WorkspaceKind::Shapefile ? kavoFieldTypeDate : kavoFieldTypeDateOnly;
    case OFTTime:
        return kavoFieldTypeTimeOnly;
    case OFTDateTime:
        return kavoFieldTypeDate;
    case OFTBinary:
        return kavoFieldTypeBlob;
    default:
        return kavoFieldTypeString;
    }
}

HRESULT MakeTable(LayerSource source, ITable** table)
{
    CLEAR_OUT_OR_RETURN(table);
    RETURN_HR_IF(E_UNEXPECTED, !source.dataset || !source.layer);
    return kavo::Boundary([&]() -> HRESULT {
        ComPtr<TableObject> made = ComPtr<TableObject>::attach(new TableObject);
        RETURN_IF_FAILED(made->Init(std::move(source)));
        *table = static_cast<ITable*>(made.detach());
        return S_OK;
    });
}

HRESULT HasSpatialIndex(IUnknown* table, bool& hasIndex) noexcept
{
    hasIndex = false;
    const auto tableFace = QueryAs<ITable>(table);
    auto* object = dynamic_cast<TableObject*>(tableFace.get());
    RETURN_HR_IF_NULL(E_INVALIDARG, object);
    RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !object->OnThread());
    hasIndex = OGR_L_TestCapability(object->layer(), OLCFastSpatialFilter) != 0;
    return S_OK;
}

HRESULT FirstShapeType(IUnknown* table, LONG& shapeType) noexcept
{
    shapeType = kavoGeometryNull;
    const auto tableFace = QueryAs<ITable>(table);
    auto* object = dynamic_cast<TableObject*>(tableFace.get());
    RETURN_HR_IF_NULL(E_INVALIDARG, object);
    RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !object->OnThread());
    if (!object->HasShape())
        return S_FALSE;
    shapeType = object->FirstShapeType();
    return S_OK;
}

HRESULT FileNameOfTable(IUnknown* table, std::wstring& fileName) noexcept
{
    fileName.clear();
    const auto tableFace = QueryAs<ITable>(table);
    auto* object = dynamic_cast<TableObject*>(tableFace.get());
    RETURN_HR_IF_NULL(E_INVALIDARG, object);
    return kavo::Boundary([&]() -> HRESULT {
        fileName = object->FileName();
        return fileName.empty() ? S_FALSE : S_OK;
    });
}

HRESULT BeginTableTransaction(ITable* table)
{
    auto* own = dynamic_cast<TableObject*>(table);
    RETURN_HR_IF_NULL(E_INVALIDARG, own);
    return own->BeginTransaction();
}

HRESULT EndTableTransaction(ITable* table, bool commit)
{
    auto* own = dynamic_cast<TableObject*>(table);
    RETURN_HR_IF_NULL(E_INVALIDARG, own);
    return own->EndTransaction(commit);
}

} // namespace storefound

namespace {

// The OGR geometry of a shape of the geometry library.
HRESULT OgrGeometryOf(IGeometry* shape, OGRGeometryH& made)
{
    kavoGeometryType type = kavoGeometryNull;
    RETURN_IF_FAILED(shape->get_GeometryType(&type));
    VARIANT_BOOL empty = VARIANT_TRUE;
    RETURN_IF_FAILED(shape->get_IsEmpty(&empty));
    platform::geometry::ShapeCoordinates coordinates;
    if (empty == VARIANT_FALSE)
        RETURN_IF_FAILED(platform::geometry::ReadShape(shape, coordinates));
    else
        RETURN_IF_FAILED(platform::geometry::ReadMeasures(shape, 0, coordinates.measures));
    const auto& vertices = coordinates.vertices;
    const auto& measures = coordinates.measures;
    std::vector<std::size_t> starts;
    if (auto parts = QueryAs<IGeometryCollection>(shape); parts && type != kavoGeometryMultipoint) {
        LONG count = 0;
        RETURN_IF_FAILED(parts->get_GeometryCount(&count));
        for (LONG i = 0; i < count; ++i) {
            LONG start = 0;
            RETURN_IF_FAILED(parts->QueryPartStart(i, &start));
            starts.push_back(static_cast<std::size_t>(start));
        }
    }
    auto partEnd = [&](std::size_t i) { return i + 1 < starts.size() ? starts[i + 1] : vertices.size(); };
    // Every geometry made carries the shape's Z and M.
    auto create = [&](OGRwkbGeometryType kind) {
        return OGR_G_CreateGeometry(OGR_GT_SetModifier(kind, measures.hasZ, measures.hasM));
    };
    auto add = [&](OGRGeometryH geometry, std::size_t i) {
        const double x = vertices[i].x();
        const double y = vertices[i].y();
        if (measures.hasZ && measures.hasM)
            OGR_G_AddPointZM(geometry, x, y, measures.zs[i], measures.ms[i]);
        else if (measures.hasZ)
            OGR_G_AddPoint(geometry, x, y, measures.zs[i]);
        else if (measures.hasM)
            OGR_G_AddPointM(geometry, x, y, measures.ms[i]);
        else
            OGR_G_AddPoint_2D(geometry, x, y);
    };
    switch (type) {
    case kavoGeometryPoint:
        made = create(wkbPoint);
        if (!vertices.empty())
            add(made, 0);
        return S_OK;
    case kavoGeometryMultipoint:
        made = create(wkbMultiPoint);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            OGRGeometryH point = create(wkbPoint);
            add(point, i);
            OGR_G_AddGeometryDirectly(made, point);
        }
        return S_OK;
    case kavoGeometryPolyline:
        made = create(wkbMultiLineString);
        for (std::size_t p = 0; p < starts.size(); ++p) {
            OGRGeometryH path = create(wkbLineString);
            for (std::size_t i = starts[p]; i < partEnd(p); ++i)
                add(path, i);
            OGR_G_AddGeometryDirectly(made, path);
        }
        return S_OK;
    case kavoGeometryPolygon: {
        made = create(wkbMultiPolygon);
        if (starts.empty())
            return S_OK;
        OGRGeometryH polygon = create(wkbPolygon);
        for (std::size_t p = 0; p < starts.size(); ++p) {
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            for (std::size_t i = starts[p]; i < partEnd(p); ++i)
                add(ring, i);
            add(ring, starts[p]);
            OGR_G_AddGeometryDirectly(polygon, ring);
        }
        OGR_G_AddGeometryDirectly(made, polygon);
        return S_OK;
    }
    default:
        return E_INVALIDARG;
    }
}

} // namespace

HRESULT AddFeatureShape(IFeatureClass* featureClass, IGeometry* shape)
{
    RETURN_HR_IF_NULL(E_POINTER, shape);
    auto table = QueryAs<ITable>(featureClass);
    RETURN_HR_IF_NULL(E_INVALIDARG, table);
    auto* object = dynamic_cast<storefound::TableObject*>(table.get());
    RETURN_HR_IF(E_INVALIDARG, !object || !object->HasShape());
    RETURN_HR_IF(STOREFOUND_E_WRONG_THREAD, !object->OnThread());
    RETURN_IF_FAILED(object->Writable());
    return kavo::Boundary([&]() -> HRESULT {
        OGRGeometryH geometry = nullptr;
        HRESULT converted = OgrGeometryOf(shape, geometry);
        if (SUCCEEDED(converted) && !storefound::PlacesFinite(geometry))
            converted = E_INVALIDARG;
        if (FAILED(converted)) {
            if (geometry)
                OGR_G_DestroyGeometry(geometry);
            return converted;
        }
        object->Disturbed();
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(object->layer()));
        OGR_F_SetGeometryDirectly(feature, geometry);
        const OGRErr written = OGR_L_CreateFeature(object->layer(), feature);
        OGR_F_Destroy(feature);
        return written == OGRERR_NONE ? S_OK : E_FAIL;
    });
}
