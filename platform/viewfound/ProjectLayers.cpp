#include "viewfound/ProjectLayers.h"

#include "ProjectDocument.h"

#include "com/activation.h"
#include "com/casefold.h"
#include "com/errors.h"
#include "com/readfile.h"
#include "com/utf8.h"
#include "docmodel/CIMDefinitions.h"
#include "docmodel/CIMLayerDefinition.h"
#include "docmodel/DataConnection.h"
#include "docmodel/LayerDocument.h"
#include "geometry/IGeoDataset.h"
#include "gridfound/Raster.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/CloneHelpers.h"
#include "oxbase/FileSystemPath.h"
#include "storefound/GdalSession.h"
#include "storefound/IFIDSet.h"
#include "storefound/IField.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "viewfound/LayerKindFaces.h"
#include "viewfound/MapEngine.h"
#include "viewfound/MapMemberFaces.h"
#include "viewfound/Tavrin.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewfound {
namespace {

constexpr std::size_t kMaxProjectBytes = 16u << 20;

// What a layer's data opens to.
enum class Opens { Nothing, FeatureClass, Raster };

// A kind word, the faces of the layer and of its definition, and its data.
struct LayerKind {
    std::wstring_view word;
    std::array<const IID*, 3> layerFaces;
    std::array<const IID*, 2> definitionFaces;
    Opens opens;
};

// clang-format off
constexpr LayerKind kLayerKinds[] = {
    {L"Feature",         {&ICIMFeatureLayer::iid},                                   {},                              Opens::FeatureClass},
    {L"Annotation",      {&ICIMFeatureLayer::iid},                                   {&ICIMAnnotationLayer::iid},     Opens::FeatureClass},
    {L"Dimension",       {&ICIMFeatureLayer::iid},                                   {&ICIMDimensionLayer::iid},      Opens::FeatureClass},
    {L"OrientedImagery", {&ICIMFeatureLayer::iid},                                   {&ICIMOrientedImageryLayer::iid}, Opens::FeatureClass},
    {L"Catalog",         {&ICIMFeatureLayer::iid},                                   {&ICIMCatalogLayer::iid},        Opens::FeatureClass},
    {L"RasterCatalog",   {&ICIMRasterCatalogLayer::iid, &ICIMFeatureLayer::iid},     {&ICIMSourceKindLayer::iid},     Opens::FeatureClass},
    {L"Raster",          {&ICIMRasterLayer::iid, &IRasterLayerEx::iid, &IRasterAttributeSource::iid}, {},             Opens::Raster},
    {L"Group",           {&ICIMGroupLayer::iid},                                     {},                              Opens::Nothing},
    {L"Graphics",        {&ICIMGraphicsLayer::iid},                                  {},                              Opens::Nothing},
    {L"VectorTile",      {&ICIMVectorTileLayer::iid},                                {},                              Opens::Nothing},
    {L"TiledService",    {&ICIMInternetTiledLayer::iid, &ICIMTiledServiceLayer::iid}, {},                             Opens::Nothing},
    {L"MapServer",       {&IMEMapServerLayer::iid, &ICIMMapServerLayer::iid},        {},                              Opens::Nothing},
    {L"3DTiles",         {&ICIM3DTilesLayer::iid},                                   {},                              Opens::Nothing},
    {L"KML",             {&IMEKMLLayer::iid, &ICIMKMLLayer::iid},                    {},                              Opens::Nothing},
    {L"KnowledgeGraph",  {},                                                         {&ICIMKnowledgeGraphLayer::iid}, Opens::Nothing},
    {L"Unsupported",     {&IMEUnsupportedLayer::iid},                                {},                              Opens::Nothing},
    {L"TIN",             {&ICIMTinLayer::iid, &ICIMTinLayerDefinition::iid},         {},                              Opens::Nothing},
    {L"Terrain",         {&ICIMTerrainLayer::iid, &ICIMTerrainLayerDefinition::iid}, {},                              Opens::Nothing},
    {L"LAS",             {&ICIMLasDatasetLayer::iid},                                {&ICIMLasDatasetLayer::iid},     Opens::Nothing},
    {L"Topology",        {&ICIMTopologyLayer::iid, &ICIMTopologyLayerDefinition::iid}, {},                            Opens::Nothing},
    {L"Building",        {&ICIMBuildingLayer::iid},                                  {&ICIMBuildingLayer::iid},       Opens::Nothing},
    {L"Diagram",         {&ICIMDiagramLayer::iid, &ICIMDiagramLayerDefinition::iid}, {},                              Opens::Nothing},
    {L"Voxel",           {},                                                         {&ICIMVoxelLayer::iid},          Opens::Nothing},
    {L"Mosaic",          {},                                                         {&ICIMMosaicLayer::iid},         Opens::Nothing},
    {L"Trajectory",      {},                                                         {&ICIMTrajectoryLayer::iid},     Opens::Nothing},
};
// clang-format on

const LayerKind* FindKind(std::wstring_view word)
{
    for (const LayerKind& kind : kLayerKinds)
        if (kavo::EqualsNoCase(kind.word, word))
            return &kind;
    return nullptr;
}

// A kind word as the project's text holds it (UTF-8). A word of ASCII is
// compared as it stands, character by character as FindKind compares;
// any other is converted first.
const LayerKind* FindKindOfText(std::string_view word)
{
    if (std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return FindKind(WideFromUtf8(word));
    const auto same = [](char c, wchar_t w) {
        return static_cast<wchar_t>(c) == w || kavo::FoldCase(static_cast<wchar_t>(c)) == kavo::FoldCase(w);
    };
    for (const LayerKind& kind : kLayerKinds)
        if (kind.word.size() == word.size() && std::equal(word.begin(), word.end(), kind.word.begin(), same))
            return &kind;
    return nullptr;
}

// A field description of a display table, with its ratio flag.
class FieldDescription final : public ICIMFieldDescription, public ICIMFieldDescriptionRatio {
public:
    FieldDescription(std::wstring field, std::wstring alias, bool visible, bool ratio)
        : field_(std::move(field)), alias_(std::move(alias)), visible_(visible), ratio_(ratio)
    {
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        *ppv = nullptr;
        if (riid == IUnknown::iid || riid == ICIMFieldDescription::iid)
            *ppv = static_cast<ICIMFieldDescription*>(this);
        else if (riid == ICIMFieldDescriptionRatio::iid)
            *ppv = static_cast<ICIMFieldDescriptionRatio*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT get_Alias(BSTR* alias) override { return Copy(alias_, alias); }
    HRESULT put_Alias(BSTR alias) override { return Keep(alias, alias_); }
    HRESULT get_FieldName(BSTR* name) override { return Copy(field_, name); }
    HRESULT put_FieldName(BSTR name) override { return Keep(name, field_); }
    HRESULT get_Visible(VARIANT_BOOL* visible) override
    {
        RETURN_IF_NULL_OUT(visible);
        *visible = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Visible(VARIANT_BOOL visible) override
    {
        visible_ = visible != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_IsRatio(VARIANT_BOOL* ratio) override
    {
        RETURN_IF_NULL_OUT(ratio);
        *ratio = ratio_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    static HRESULT Copy(std::wstring_view text, BSTR* out)
    {
        RETURN_IF_NULL_OUT(out);
        *out = BString(text).detach();
        return S_OK;
    }
    static HRESULT Keep(BSTR text, std::wstring& into)
    {
        into.assign(text ? text : L"", SysStringLen(text));
        return S_OK;
    }

private:
    ~FieldDescription() = default;
    std::wstring field_;
    std::wstring alias_;
    bool visible_;
    bool ratio_;
    std::atomic<ULONG> refs_{1};
};

// Every face a map layer answers: those of each layer kind, and a raster
// layer's band view and its band.
#define MAP_LAYER_FACES(X)                                                                         \
    X(IDataset) X(IMELayer) X(IGeoDataset) X(IMELayerContainer) X(ICIMFeatureLayer) X(ICIMRasterLayer) \
    X(IRasterLayerEx) X(IRasterAttributeSource) X(ICIMRasterCatalogLayer) X(ICIMGroupLayer)            \
    X(ICIMGraphicsLayer) X(ICIMVectorTileLayer) X(ICIMInternetTiledLayer) X(ICIMTiledServiceLayer)     \
    X(IMEMapServerLayer) X(ICIMMapServerLayer) X(ICIM3DTilesLayer) X(IMEKMLLayer) X(ICIMKMLLayer)      \
    X(IMEUnsupportedLayer) X(ICIMTinLayer) X(ICIMTinLayerDefinition) X(ICIMTerrainLayer)               \
    X(ICIMTerrainLayerDefinition) X(ICIMLasDatasetLayer) X(ICIMTopologyLayer)                          \
    X(ICIMTopologyLayerDefinition) X(ICIMBuildingLayer) X(ICIMDiagramLayer) X(ICIMDiagramLayerDefinition) \
    X(IRasterBandCollection) X(IMEMemberSelection) X(IMemberQueryDefinition)

// Every face a layer's definition answers.
#define MAP_DEFINITION_FACES(X)                                                                    \
    X(ICIMObject) X(ICIMDefinition) X(ICIMLayerDefinition) X(ICIMDisplayTableDefinition)               \
    X(ILayerDataSource) X(IStandaloneTable) X(ICIMCatalogLayer) X(ICIMSourceKindLayer)                 \
    X(ICIMAnnotationLayer) X(ICIMDimensionLayer) X(ICIMOrientedImageryLayer) X(ICIMKnowledgeGraphLayer) \
    X(ICIMLasDatasetLayer) X(ICIMBuildingLayer) X(ICIMVoxelLayer) X(ICIMMosaicLayer) X(ICIMTrajectoryLayer)

#define MAP_OBJECT_FACE(Face) , Face
#define MAP_OBJECT_WORDS(Face) WordsOf(Face::iid),

// A face as two 64-bit words, compared in two steps.
struct FaceWords {
    std::uint64_t low;
    std::uint64_t high;
};
static_assert(sizeof(IID) == sizeof(FaceWords));
constexpr FaceWords WordsOf(const IID& face) noexcept { return std::bit_cast<FaceWords>(face); }
constexpr bool operator==(const FaceWords& a, const FaceWords& b) noexcept
{
    return a.low == b.low && a.high == b.high;
}
// The face's bit in a set's mask: both words mixed, the top six bits taken.
constexpr std::uint64_t MaskBitOf(const FaceWords& face) noexcept
{
    return std::uint64_t{1} << (((face.low ^ face.high) * 0x9E3779B97F4A7C15u) >> 58);
}

// The faces of a class of map objects by their place in a small open
// table: a face starts at the slot its mixed words give and moves on past
// slots taken by others. The table is a few times larger than the faces,
// so that a face mostly finds its own slot at the first look.
template <std::size_t Count>
class FaceTable {
public:
    static constexpr std::uint8_t kNoFace = 0xFF;
    static constexpr std::size_t kSlots = 256;
    static_assert(Count <= 64 && Count < kSlots / 2);

    // The faces in the order of the class's cast table.
    constexpr explicit FaceTable(const std::array<FaceWords, Count>& faces) : faces_(faces)
    {
        slots_.fill(kNoFace);
        for (std::size_t face = 0; face < Count; ++face) {
            std::size_t slot = FirstSlotOf(faces_[face]);
            while (slots_[slot] != kNoFace)
                slot = (slot + 1) % kSlots;
            slots_[slot] = static_cast<std::uint8_t>(face);
        }
    }
    // The face's place among the class's faces; kNoFace for one it lacks.
    constexpr std::uint8_t IndexOf(const FaceWords& wanted) const noexcept
    {
        for (std::size_t slot = FirstSlotOf(wanted);; slot = (slot + 1) % kSlots) {
            const std::uint8_t index = slots_[slot];
            if (index == kNoFace || faces_[index] == wanted)
                return index;
        }
    }

private:
    static constexpr std::size_t FirstSlotOf(const FaceWords& face) noexcept
    {
        return static_cast<std::size_t>(((face.low ^ face.high) * 0x9E3779B97F4A7C15u) >> 56);
    }

    std::array<FaceWords, Count> faces_;
    std::array<std::uint8_t, kSlots> slots_{};
};

constexpr FaceTable kLayerFaces{std::array{MAP_LAYER_FACES(MAP_OBJECT_WORDS)}};
constexpr FaceTable kDefinitionFaces{std::array{MAP_DEFINITION_FACES(MAP_OBJECT_WORDS)}};

// The faces one object answers, a bit for each face of its class by its
// place. A layer or definition is asked for one on nearly every step of
// its classification, mostly for a face it lacks: a mask of one bit per
// face held, by the face's mixed words, turns most of those away at once,
// and the others find their place in the table and its bit.
template <const auto& Table>
class FaceSet {
public:
    static constexpr std::uint8_t kNoCast = 0xFF;

    constexpr FaceSet() = default;
    constexpr FaceSet(std::initializer_list<IID> faces)
    {
        for (const IID& face : faces)
            insert(face);
    }
    // The cast slot of a face, or kNoCast when the set does not hold it.
    constexpr std::uint8_t CastOf(const IID& face) const noexcept
    {
        const FaceWords wanted = WordsOf(face);
        if (!(mask_ & MaskBitOf(wanted)))
            return kNoCast;
        const std::uint8_t index = Table.IndexOf(wanted);
        return index != kNoCast && (held_ >> index & 1u) ? index : kNoCast;
    }
    // A face the class cannot hand out is not held.
    constexpr void insert(const IID& face)
    {
        const FaceWords wanted = WordsOf(face);
        if (const std::uint8_t index = Table.IndexOf(wanted); index != kNoCast) {
            held_ |= std::uint64_t{1} << index;
            mask_ |= MaskBitOf(wanted);
        }
    }

private:
    std::uint64_t mask_ = 0;
    std::uint64_t held_ = 0;
};
static_assert(FaceSet<kLayerFaces>::kNoCast == decltype(kLayerFaces)::kNoFace);

// Every face of the kind table has its place in its class's faces.
static_assert([] {
    for (const LayerKind& kind : kLayerKinds) {
        for (const IID* face : kind.layerFaces)
            if (face && kLayerFaces.IndexOf(WordsOf(*face)) == decltype(kLayerFaces)::kNoFace)
                return false;
        for (const IID* face : kind.definitionFaces)
            if (face && kDefinitionFaces.IndexOf(WordsOf(*face)) == decltype(kDefinitionFaces)::kNoFace)
                return false;
    }
    return true;
}());

using LayerFaceSet = FaceSet<kLayerFaces>;
using DefinitionFaceSet = FaceSet<kDefinitionFaces>;

// The faces of the layers and definitions of each kind, in the order of
// kLayerKinds: those every layer or definition answers and those of the
// kind, worked out once for all reads.
struct KindFaces {
    LayerFaceSet layer;
    DefinitionFaceSet definition;
};
constexpr auto kKindFaces = [] {
    std::array<KindFaces, std::size(kLayerKinds)> sets{};
    for (std::size_t i = 0; i < sets.size(); ++i) {
        sets[i].layer = {IDataset::iid, IMELayer::iid, IGeoDataset::iid};
        for (const IID* face : kLayerKinds[i].layerFaces)
            if (face)
                sets[i].layer.insert(*face);
        sets[i].definition = {ICIMObject::iid, ICIMDefinition::iid, ICIMLayerDefinition::iid};
        for (const IID* face : kLayerKinds[i].definitionFaces)
            if (face)
                sets[i].definition.insert(*face);
    }
    return sets;
}();

// What few layers hold, made at the first need of it, so that the many
// plain layers of a map stay small: a selection and a definition query,
// child layers, a raster layer's band view and a band view's bands.
struct LayerExtras {
    std::vector<LONG> selection;
    std::wstring definitionQuery;
    std::vector<ComPtr<IDataset>> children;
    ComPtr<IUnknown> raster;     // a raster layer's band view
    ComPtr<IUnknown> bandSource; // a band view's dataset
    LONG bandCount = 0;
};

// What few definitions hold: a catalog's sublayer paths, field
// descriptions, and a data source's kind and table.
struct DefinitionExtras {
    std::wstring firstSublayer;
    std::wstring secondSublayer;
    ComPtr<IArray> descriptions;
    LONG sourceKind = 0;
    ComPtr<IUnknown> sourceTable;
};

// The extras of a map object, made when first asked for; a shared empty
// set stands for those not made.
template <class Extras>
class ExtrasOf {
public:
    Extras& More()
    {
        if (!extras_)
            extras_ = std::make_unique<Extras>();
        return *extras_;
    }
    const Extras& Get() const noexcept
    {
        static const Extras none;
        return extras_ ? *extras_ : none;
    }
    void reset() noexcept { extras_.reset(); }

private:
    std::unique_ptr<Extras> extras_;
};

struct MapObjectPair;

// The count, faces and name a class of map objects shares: Object is the
// class, which lets go of what it holds in its End; Faces are its faces in
// the order of Table, the first its identity. Every face counts on the
// object's one count.
template <class Object, const auto& Table, class... Faces>
class MapObjectBase : public Faces... {
public:
    FaceSet<Table> faces;

    std::wstring_view Name() const noexcept { return name_; }

    // A query the object turns away returns without touching more than the
    // face and its set; handing a face out is apart, so that the turning
    // away needs no frame of its own.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        RETURN_IF_NULL_OUT(ppv);
        *ppv = nullptr;
        const std::uint8_t slot = riid == IUnknown::iid ? kIdentitySlot : faces.CastOf(riid);
        if (slot == FaceSet<Table>::kNoCast)
            return E_NOINTERFACE;
        return Hand(slot, ppv);
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            static_cast<Object*>(this)->End();
        return left;
    }

protected:
    // The base's members need no teardown, so that its destructor stays
    // trivial: one that did work would have the compiler set every face's
    // table again at each object's end.
    MapObjectBase() = default;
    ~MapObjectBase() = default;

    // The name: a view of the text after the object's pair, or of a text
    // of the object's own.
    std::wstring_view name_;
    // The block the object shares with the other of its pair; null for an
    // object of its own.
    MapObjectPair* pair_ = nullptr;

private:
    static constexpr std::uint8_t kIdentitySlot = FaceSet<Table>::kNoCast - 1;
    template <class Face>
    static IUnknown* CastTo(MapObjectBase* self)
    {
        return static_cast<Face*>(self);
    }
    // The casts that hand out the faces, in the order of the table.
    static constexpr std::array<IUnknown* (*)(MapObjectBase*), sizeof...(Faces)> kCasts{&CastTo<Faces>...};
    static_assert(sizeof...(Faces) < kIdentitySlot);

    [[gnu::noinline]] HRESULT Hand(std::uint8_t slot, void** ppv)
    {
        *ppv = slot == kIdentitySlot ? kCasts[0](this) : kCasts[slot](this);
        ++refs_;
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
};

class MapDefinition;

// A layer of a map, or a raster's band view or band: one object that
// answers the faces it was given.
class MapLayer final : public MapObjectBase<MapLayer, kLayerFaces MAP_LAYER_FACES(MAP_OBJECT_FACE)> {
public:
    std::wstring browseName;
    // The path of the layer among its parents; empty for a top-level
    // layer, whose path is its name.
    std::wstring layerPath;
    LONG layerId = 0;
    ComPtr<MapDefinition> definition;
    ComPtr<ICIMDataConnection> connection;
    ComPtr<IUnknown> featureClass;
    ComPtr<IGeoDataset> geo; // the feature class or dataset as a geographic dataset
    ExtrasOf<LayerExtras> extras;

    // A layer of its own, outside any pair.
    static ComPtr<MapLayer> New() { return ComPtr<MapLayer>::attach(new MapLayer); }
    void SetName(std::wstring_view text)
    {
        ownName_.assign(text);
        name_ = ownName_;
    }
    IUnknown* Identity() { return static_cast<IDataset*>(this); }

    // IDataset (3 name, 4 full name, 5 browse name) and the named faces
    HRESULT get_Name(BSTR* text) override { return FieldDescription::Copy(Name(), text); }
    HRESULT get_FullName(IName** fullName) override
    {
        CLEAR_OUT_OR_RETURN(fullName);
        return S_FALSE;
    }
    // A layer without a display name hands out the null string, the empty
    // text that takes no allocation.
    HRESULT get_BrowseName(BSTR* text) override
    {
        if (!browseName.empty())
            return FieldDescription::Copy(browseName, text);
        RETURN_IF_NULL_OUT(text);
        *text = nullptr;
        return S_OK;
    }
    HRESULT get_Type(LONG* type) override
    {
        RETURN_IF_NULL_OUT(type);
        *type = 0;
        return S_OK;
    }
    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        CLEAR_OUT_OR_RETURN(workspace);
        return S_FALSE;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT Rename(BSTR) override { return E_NOTIMPL; }

    // IMELayer
    HRESULT get_Definition(ICIMDefinition** held) override;
    HRESULT get_LayerPath(BSTR* path) override { return FieldDescription::Copy(LayerPath(), path); }
    std::wstring_view LayerPath() const noexcept { return layerPath.empty() ? name_ : std::wstring_view(layerPath); }
    HRESULT get_LayerID(LONG* id) override
    {
        RETURN_IF_NULL_OUT(id);
        *id = layerId;
        return S_OK;
    }
    // IMELayer and IGeoDataset: the data's extent, none without data.
    HRESULT get_Extent(IEnvelope** extent) override
    {
        CLEAR_OUT_OR_RETURN(extent);
        return geo ? geo->get_Extent(extent) : S_FALSE;
    }
    HRESULT get_SpatialReference(ISpatialReference** spatialReference) override
    {
        CLEAR_OUT_OR_RETURN(spatialReference);
        return geo ? geo->get_SpatialReference(spatialReference) : S_FALSE;
    }

    // IMELayerContainer
    HRESULT get_LayerCount(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = static_cast<LONG>(extras.Get().children.size());
        return S_OK;
    }
    HRESULT get_Layer(LONG index, IUnknown** layer) override
    {
        CLEAR_OUT_OR_RETURN(layer);
        const std::vector<ComPtr<IDataset>>& children = extras.Get().children;
        RETURN_HR_IF(E_INVALIDARG, index < 0 || static_cast<std::size_t>(index) >= children.size());
        IUnknown* child = children[static_cast<std::size_t>(index)].get();
        child->AddRef();
        *layer = child;
        return S_OK;
    }

    // The connection faces of the layer kinds
    HRESULT get_DataConnection(IUnknown** held) override { return HandConnection(connection, held); }
    static HRESULT HandConnection(const ComPtr<ICIMDataConnection>& connection, IUnknown** held)
    {
        CLEAR_OUT_OR_RETURN(held);
        if (connection)
            *held = ComPtr<IUnknown>(static_cast<IUnknown*>(connection.get())).detach();
        return S_OK;
    }

    // ICIMFeatureLayer
    HRESULT get_FeatureClass(IUnknown** held) override { return featureClass.copy_to(held); }

    // ICIMRasterLayer, IRasterLayerEx
    HRESULT get_Raster(IUnknown** held) override { return extras.Get().raster.copy_to(held); }
    HRESULT get_FieldName(BSTR* text) override { return FieldDescription::Copy(L"Value", text); }

    // IRasterBandCollection of a band view
    HRESULT get_Count(LONG* count) override
    {
        RETURN_IF_NULL_OUT(count);
        *count = extras.Get().bandCount;
        return S_OK;
    }
    HRESULT Item(LONG index, IUnknown** dataset) override
    {
        CLEAR_OUT_OR_RETURN(dataset);
        RETURN_HR_IF(E_INVALIDARG, index < 0 || index >= extras.Get().bandCount);
        return extras.Get().bandSource.copy_to(dataset);
    }

    // ICIMTerrainLayer: GDAL reads no terrains, so a terrain layer draws none.
    HRESULT get_Terrain(ITerrainSource** terrain) override
    {
        CLEAR_OUT_OR_RETURN(terrain);
        return S_FALSE;
    }

    // IMEMemberSelection: the identifiers the project selects.
    HRESULT get_Selection(IFIDSet** set) override { return storefound::NewFIDSet(extras.Get().selection, set); }
    // IMemberQueryDefinition
    HRESULT get_WhereClause(BSTR* clause) override
    {
        return FieldDescription::Copy(extras.Get().definitionQuery, clause);
    }

private:
    MapLayer() = default;
    ~MapLayer() = default;

    friend struct MapObjectPair;
    friend MapObjectBase;
    void End();

    std::wstring ownName_;
};

// A layer's definition: the faces of the document model's layer
// definitions and the few members they hand out. It lives in its layer's
// pair only.
class MapDefinition final : public MapObjectBase<MapDefinition, kDefinitionFaces MAP_DEFINITION_FACES(MAP_OBJECT_FACE)> {
public:
    ComPtr<ICIMDataConnection> connection;
    ExtrasOf<DefinitionExtras> extras;

    ICIMDefinition* Definition() { return static_cast<ICIMDefinition*>(this); }

    // ICIMDefinition, ICIMLayerDefinition and the named faces
    HRESULT get_Name(BSTR* text) override { return FieldDescription::Copy(Name(), text); }
    HRESULT put_Name(BSTR text) override;

    // ICIMLayerDefinition and the connection faces
    HRESULT get_DataConnection(ICIMDataConnection** held) override { return connection.copy_to(held); }
    HRESULT putref_DataConnection(ICIMDataConnection* held) override
    {
        connection = ComPtr<ICIMDataConnection>(held);
        return S_OK;
    }
    HRESULT get_DataConnection(IUnknown** held) override { return MapLayer::HandConnection(connection, held); }

    // ICIMDisplayTableDefinition
    HRESULT get_FieldDescriptions(IArray** held) override { return extras.Get().descriptions.copy_to(held); }
    HRESULT putref_FieldDescriptions(IArray* held) override
    {
        extras.More().descriptions = ComPtr<IArray>(held);
        return S_OK;
    }

    // ICIMCatalogLayer
    HRESULT get_FirstSublayerPath(BSTR* path) override
    {
        return FieldDescription::Copy(extras.Get().firstSublayer, path);
    }
    HRESULT get_SecondSublayerPath(BSTR* path) override
    {
        return FieldDescription::Copy(extras.Get().secondSublayer, path);
    }

    // IStandaloneTable of a definition with a source kind
    HRESULT get_Table(ITable** table) override
    {
        CLEAR_OUT_OR_RETURN(table);
        const ComPtr<IUnknown>& sourceTable = extras.Get().sourceTable;
        return sourceTable ? sourceTable->QueryInterface(ITable::iid, reinterpret_cast<void**>(table)) : S_FALSE;
    }
    HRESULT get_SourceKind(LONG* kind) override
    {
        RETURN_IF_NULL_OUT(kind);
        *kind = extras.Get().sourceKind;
        return S_OK;
    }

private:
    MapDefinition() = default;
    ~MapDefinition() = default;

    friend struct MapObjectPair;
    friend MapObjectBase;
    void End();

    // The definition goes by its layer's name until it is renamed.
    std::wstring ownName_;
};

// A layer and its definition, which every layer has and which mostly go
// together, in one allocation with the text of the layer's name: each keeps
// its own count and lets go of what it holds when its count ends, and the
// allocation goes with the last of the two, so that the name's text after
// it stays for either. The layer holds its definition's first reference.
struct MapObjectPair {
    MapLayer layer;
    MapDefinition definition;
    std::atomic<int> alive{2};

    // A new layer of the name (UTF-8) with its definition; the name is
    // decoded into the room after the pair: a byte decodes to at most one
    // wide unit.
    static ComPtr<MapLayer> New(std::string_view name);
    // Lets go of the allocation after the last of the two ended.
    static void Ended(MapObjectPair* pair);
};
static_assert(alignof(MapObjectPair) >= alignof(wchar_t));

ComPtr<MapLayer> MapObjectPair::New(std::string_view name)
{
    void* storage = ::operator new(sizeof(MapObjectPair) + name.size() * sizeof(wchar_t));
    // Every member starts at its own initial value, so the storage is not
    // cleared first.
    auto* pair = new (storage) MapObjectPair;
    auto* text = reinterpret_cast<wchar_t*>(pair + 1);
    const std::wstring_view decoded(text, WideFromUtf8(name, text));
    pair->layer.name_ = decoded;
    pair->definition.name_ = decoded;
    pair->layer.pair_ = pair;
    pair->definition.pair_ = pair;
    pair->layer.definition = ComPtr<MapDefinition>::attach(&pair->definition);
    return ComPtr<MapLayer>::attach(&pair->layer);
}

void MapObjectPair::Ended(MapObjectPair* pair)
{
    if (--pair->alive != 0)
        return;
    pair->~MapObjectPair();
    ::operator delete(pair);
}

// What an object holds goes when its count ends, as it would with an object
// of its own; the layer's definition may end here too, before the pair
// does. The name stays for the pair's other object.
void MapLayer::End()
{
    if (!pair_) {
        delete this;
        return;
    }
    definition.reset();
    connection.reset();
    featureClass.reset();
    geo.reset();
    extras.reset();
    MapObjectPair::Ended(pair_);
}

void MapDefinition::End()
{
    connection.reset();
    extras.reset();
    MapObjectPair::Ended(pair_);
}

HRESULT MapLayer::get_Definition(ICIMDefinition** held)
{
    CLEAR_OUT_OR_RETURN(held);
    if (!definition)
        return S_FALSE;
    definition->AddRef();
    *held = definition->Definition();
    return S_OK;
}

HRESULT MapDefinition::put_Name(BSTR text)
{
    return kavo::Boundary([&]() -> HRESULT {
        ownName_.assign(text ? text : L"", SysStringLen(text));
        name_ = ownName_;
        return S_OK;
    });
}

// A raster opened for a raster layer: the band view hands out a dataset of
// the raster named by its path.
ComPtr<MapLayer> BandView(const std::wstring& path)
{
    ComPtr<IRaster> raster;
    if (FAILED(gridfound::OpenRaster(path, raster.put())) || !raster)
        return nullptr;
    auto band = MapLayer::New();
    band->faces = {IDataset::iid, IGeoDataset::iid};
    band->SetName(path);
    band->browseName = std::filesystem::path(path).filename().wstring();
    auto view = MapLayer::New();
    view->faces = {IRasterBandCollection::iid};
    LayerExtras& bands = view->extras.More();
    raster->get_BandCount(&bands.bandCount);
    bands.bandSource = ComPtr<IUnknown>(band->Identity());
    view->geo = QueryAs<IGeoDataset>(bands.bandSource.get());
    return view;
}

// Whether a relative data path stays inside the project's folder: no
// root, drive or driver prefix, no ".." part, and a plain local path.
bool IsInsideFolder(std::wstring_view relative)
{
    if (relative.empty() || relative.front() == L'/' || relative.front() == L'\\' ||
        relative.find(L':') != std::wstring_view::npos)
        return false;
    if (HasParentStep(relative))
        return false;
    std::string local;
    return SUCCEEDED(storefound::LocalPath(relative, local));
}

// The container of a data path and the dataset inside it: a GeoPackage
// file's or a file geodatabase folder's layer, or a shapefile of a folder.
struct DataSplit {
    std::wstring workspace;
    std::wstring dataset;
    const CLSID* factory = nullptr;
    // What the data connection tells of it: the factory's type word, the
    // workspace connection text (empty: the workspace path) and the dataset
    // type (-1: none).
    const wchar_t* factoryWord = L"";
    std::wstring connectionText;
    LONG datasetType = -1;
};

using kavo::EndsWithNoCase;

bool SplitData(const std::wstring& full, DataSplit& split)
{
    std::wstring path = full;
    for (auto& c : path)
        if (c == L'\\')
            c = L'/';
    const std::size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return false;
    const std::wstring parent = path.substr(0, slash);
    const std::wstring last = path.substr(slash + 1);
    if (EndsWithNoCase(parent, L".gpkg") || EndsWithNoCase(parent, L".sqlite")) {
        split = {parent, last, &CLSID_SqlWorkspaceFactory, L"Sql", {}, -1};
        return true;
    }
    if (EndsWithNoCase(parent, L".gdb")) {
        split = {parent, last, &CLSID_FileGDBWorkspaceFactory, L"File Geodatabase", L"DATABASE=" + parent, -1};
        return true;
    }
    // A shapefile's feature class, or the dBASE table of a folder.
    if (EndsWithNoCase(last, L".shp") || EndsWithNoCase(last, L".dbf")) {
        const LONG type = EndsWithNoCase(last, L".shp") ? kavoDTFeatureClass : kavoDTTable;
        split = {parent, last.substr(0, last.size() - 4), &CLSID_ShapefileWorkspaceFactory, L"Shape File", {}, type};
        return true;
    }
    return false;
}

// The members of a layer entry that the reader takes, found in one pass
// over the entry instead of a search for each.
enum class Member {
    Kind,
    LayerKind,
    Name,
    DisplayName,
    LayerId,
    Fields,
    Sublayers,
    Selection,
    DefinitionQuery,
    Data,
    Layers,
    SourceKind,
};
// The members' keys, in the order above.
constexpr std::string_view kMemberKeys[] = {
    "kind", "layerKind", "name", "displayName", "layerId", "fields",
    "sublayers", "selection", "definitionQuery", "data", "layers", "sourceKind",
};
static_assert(std::size(kMemberKeys) == static_cast<std::size_t>(Member::SourceKind) + 1);

class EntryMembers {
public:
    explicit EntryMembers(const ProjectNode& entry)
    {
        for (const ProjectMember& member : entry.Members()) {
            const auto known = std::find(std::begin(kMemberKeys), std::end(kMemberKeys), member.key);
            // Of a key the text repeats, the last, as ProjectNode::Find takes it.
            if (known != std::end(kMemberKeys))
                found_[static_cast<std::size_t>(known - std::begin(kMemberKeys))] = &member.value;
        }
    }
    // The member's value; null when the entry has none.
    const ProjectNode* operator[](Member member) const noexcept
    {
        return found_[static_cast<std::size_t>(member)];
    }

private:
    std::array<const ProjectNode*, std::size(kMemberKeys)> found_{};
};

// What one read of a project keeps: the base folder and the workspaces
// opened so far, so that the layers of one file open it once.
class Reader {
public:
    explicit Reader(std::wstring_view baseFolder) : base_(baseFolder) {}

    // The layers of the list, each held by its identity face.
    HRESULT Layers(const ProjectNode& list, const std::wstring& parentPath, int depth,
                   std::vector<ComPtr<IDataset>>& layers)
    {
        if (!list.IsArray() || depth > kMaxProjectLayerDepth)
            return list.IsNull() || list.IsArray() ? S_OK : E_INVALIDARG;
        layers.reserve(layers.size() + list.size);
        for (const ProjectNode& entry : list.Items()) {
            ComPtr<MapLayer> layer;
            RETURN_IF_FAILED(Layer(entry, parentPath, depth, layer));
            layers.push_back(ComPtr<IDataset>::attach(layer.detach()));
        }
        return S_OK;
    }

private:
    // A member's text as the project holds it (UTF-8); empty for none.
    static std::string_view Utf8(const ProjectNode* found) { return found ? found->Text() : std::string_view(); }
    static std::wstring Text(const ProjectNode* found) { return WideFromUtf8(Utf8(found)); }
    static std::wstring Text(const ProjectNode& entry, std::string_view key) { return Text(entry.Find(key)); }
    static bool Flag(const ProjectNode& entry, std::string_view key, bool fallback)
    {
        const ProjectNode* found = entry.Find(key);
        return found && found->IsFlag() ? found->flag : fallback;
    }

    HRESULT Layer(const ProjectNode& value, const std::wstring& parentPath, int depth, ComPtr<MapLayer>& layer)
    {
        RETURN_HR_IF(E_INVALIDARG, !value.IsObject());
        const EntryMembers entry(value);
        bool group = false;
        RETURN_IF_FAILED(MemberKind(entry, group));
        // The layer's own kind word; a group without one is a plain group,
        // any other member a plain feature layer.
        const ProjectNode* word = entry[Member::LayerKind];
        RETURN_HR_IF(E_INVALIDARG, word && !word->IsString());
        const LayerKind* kind = word ? FindKindOfText(Utf8(word)) : FindKind(group ? L"Group" : L"Feature");
        RETURN_HR_IF_NULL(E_INVALIDARG, kind);
        layer = MapObjectPair::New(Utf8(entry[Member::Name]));
        MapDefinition& definition = *layer->definition;
        RETURN_HR_IF(E_INVALIDARG, layer->Name().empty() || layer->Name().find(L'\0') != std::wstring_view::npos);
        if (const ProjectNode* display = entry[Member::DisplayName])
            layer->browseName = Text(display);
        if (!parentPath.empty())
            layer->layerPath = parentPath + L"\\" + std::wstring(layer->Name());
        if (const ProjectNode* id = entry[Member::LayerId]; id && id->IsWhole())
            layer->layerId = static_cast<LONG>(id->whole);
        const KindFaces& faces = kKindFaces[static_cast<std::size_t>(kind - kLayerKinds)];
        layer->faces = faces.layer;

        definition.faces = faces.definition;
        RETURN_IF_FAILED(Fields(entry, definition));
        if (const ProjectNode* sublayers = entry[Member::Sublayers]; sublayers && sublayers->IsArray()) {
            const std::span<const ProjectNode> paths = sublayers->Items();
            if (!paths.empty() && paths[0].IsString())
                definition.extras.More().firstSublayer = WideFromUtf8(paths[0].Text());
            if (paths.size() > 1 && paths[1].IsString())
                definition.extras.More().secondSublayer = WideFromUtf8(paths[1].Text());
        }
        RETURN_IF_FAILED(Selection(entry, *layer));
        OpenData(Utf8(entry[Member::Data]), *kind, *layer, definition);
        layer->connection = definition.connection;
        // A definition whose entry tells the kind of its data source holds
        // that source's table.
        if (const ProjectNode* source = entry[Member::SourceKind]) {
            RETURN_HR_IF(E_INVALIDARG, !source->IsWhole());
            DefinitionExtras& extras = definition.extras.More();
            extras.sourceKind = static_cast<LONG>(source->whole);
            extras.sourceTable = layer->featureClass;
            definition.faces.insert(IStandaloneTable::iid);
        }

        if (const ProjectNode* children = entry[Member::Layers]) {
            // Only a group member holds child layers, as the document model reads it.
            RETURN_HR_IF(E_INVALIDARG, !group && children->IsArray() && children->size != 0);
            RETURN_IF_FAILED(Layers(*children, std::wstring(layer->LayerPath()), depth + 1, layer->extras.More().children));
            if (children->IsArray())
                layer->faces.insert(IMELayerContainer::iid);
        }
        return S_OK;
    }

    // The member's kind in the document model's words: "layer" (or none) or
    // "group"; a table or another word has no place among the layers.
    static HRESULT MemberKind(const EntryMembers& entry, bool& group)
    {
        group = false;
        const ProjectNode* word = entry[Member::Kind];
        if (!word)
            return S_OK;
        RETURN_HR_IF(E_INVALIDARG, !word->IsString());
        group = word->Text() == "group";
        RETURN_HR_IF(E_INVALIDARG, !group && word->Text() != "layer");
        return S_OK;
    }

    // The layer's selected identifiers ("selection", 32-bit integers) and
    // its definition query ("definitionQuery"), each making the layer
    // answer its face.
    static HRESULT Selection(const EntryMembers& entry, MapLayer& layer)
    {
        if (const ProjectNode* ids = entry[Member::Selection]) {
            RETURN_HR_IF(E_INVALIDARG, !ids->IsArray());
            for (const ProjectNode& id : ids->Items()) {
                RETURN_HR_IF(E_INVALIDARG, !id.IsWhole() || id.whole < INT32_MIN || id.whole > INT32_MAX);
                layer.extras.More().selection.push_back(static_cast<LONG>(id.whole));
            }
            layer.faces.insert(IMEMemberSelection::iid);
        }
        if (const ProjectNode* query = entry[Member::DefinitionQuery]) {
            RETURN_HR_IF(E_INVALIDARG, !query->IsString());
            layer.extras.More().definitionQuery = Text(query);
            layer.faces.insert(IMemberQueryDefinition::iid);
        }
        return S_OK;
    }

    static HRESULT Fields(const EntryMembers& entry, MapDefinition& definition)
    {
        const ProjectNode* fields = entry[Member::Fields];
        if (!fields || !fields->IsArray())
            return S_OK;
        RETURN_IF_FAILED(CoCreateInstance(CLSID_ArrayObject, nullptr, CLSCTX_INPROC_SERVER, IArray::iid,
                                          definition.extras.More().descriptions.put_void()));
        for (const ProjectNode& description : fields->Items()) {
            RETURN_HR_IF(E_INVALIDARG, !description.IsObject());
            auto made = ComPtr<ICIMFieldDescription>::attach(new FieldDescription(
                Text(description, "name"), Text(description, "alias"), Flag(description, "visible", true),
                Flag(description, "ratio", false)));
            RETURN_IF_FAILED(definition.extras.More().descriptions->Add(made.get()));
        }
        definition.faces.insert(ICIMDisplayTableDefinition::iid);
        definition.faces.insert(ILayerDataSource::iid);
        return S_OK;
    }

    // The layer's data connection, and the feature class or raster it
    // opens; a path outside the project's folder names no data.
    void OpenData(std::string_view relative, const LayerKind& kind, MapLayer& layer, MapDefinition& definition)
    {
        if (relative.empty())
            return;
        DataPlace& place = Place(relative);
        if (!place.inside)
            return;
        const std::wstring& full = place.full;
        const DataSplit& split = place.split;
        const bool splits = place.splits;
        const std::wstring& workspacePath = place.workspacePath;
        const std::wstring& datasetName = place.datasetName;
        if (workspacePath.empty() || datasetName.empty())
            return;
        // Each layer gets its own copy of the place's connection.
        if (!place.connection) {
            CreateDataConnection(BString(workspacePath).get(), BString(datasetName).get(), place.connection.put());
            if (auto parts = QueryAs<ICIMDataConnectionParts>(place.connection.get()); parts && splits) {
                parts->put_WorkspaceFactoryType(BString(split.factoryWord).get(), BString(L"").get());
                parts->put_WorkspaceConnectionString(BString(split.connectionText).get());
                parts->put_DatasetType(split.datasetType);
            }
        }
        if (place.connection && FAILED(CopyOf(place.connection.get(), definition.connection)))
            definition.connection.reset();
        if (kind.opens == Opens::Raster) {
            if (auto view = BandView(full))
                layer.extras.More().raster = ComPtr<IUnknown>(view->Identity());
            return;
        }
        if (kind.opens != Opens::FeatureClass || !splits)
            return;
        if (!place.featureClassFound) {
            place.featureClass = FeatureClass(split, datasetName);
            place.geo = QueryAs<IGeoDataset>(place.featureClass.get());
            place.featureClassFound = true;
        }
        layer.featureClass = place.featureClass;
        layer.geo = place.geo;
    }

    // Layers over one feature class share the object it opened to, however
    // their paths name it.
    ComPtr<IUnknown> FeatureClass(const DataSplit& split, const std::wstring& datasetName)
    {
        const std::wstring key = split.workspace + L'\n' + split.dataset;
        if (const auto opened = featureClasses_.find(key); opened != featureClasses_.end())
            return opened->second;
        ComPtr<IFeatureWorkspace> workspace = Workspace(split);
        ComPtr<IFeatureClass> featureClass;
        ComPtr<IUnknown> found;
        if (workspace && SUCCEEDED(workspace->OpenFeatureClass(BString(datasetName).get(), featureClass.put())) &&
            featureClass)
            found = ComPtr<IUnknown>(static_cast<IUnknown*>(featureClass.get()));
        featureClasses_.emplace(key, found);
        return found;
    }

    // Where a data path of the project leads: whether it stays inside the
    // project's folder, the full path, and the workspace and dataset it
    // names; worked out once per path, since many layers share one.
    struct DataPlace {
        bool inside = false;
        std::wstring full;
        DataSplit split;
        bool splits = false;
        std::wstring workspacePath;
        std::wstring datasetName;
        // The data connection of the place, made at its first layer.
        ComPtr<ICIMDataConnection> connection;
        // The feature class its feature layers open, looked for at the first.
        bool featureClassFound = false;
        ComPtr<IUnknown> featureClass;
        ComPtr<IGeoDataset> geo;
    };
    DataPlace& Place(std::string_view text)
    {
        // Layers over one data mostly follow each other: the last place
        // found is looked at first.
        if (last_ && last_->first == text)
            return last_->second;
        if (const auto known = places_.find(text); known != places_.end()) {
            last_ = &*known;
            return known->second;
        }
        const std::wstring relative = WideFromUtf8(text);
        DataPlace place;
        place.inside = IsInsideFolder(relative);
        if (place.inside) {
            place.full = base_.empty() ? relative : base_ + L"/" + relative;
            place.splits = SplitData(place.full, place.split);
            place.workspacePath = place.splits ? place.split.workspace
                                               : std::filesystem::path(place.full).parent_path().wstring();
            place.datasetName = place.splits ? place.split.dataset
                                             : std::filesystem::path(place.full).filename().wstring();
        }
        last_ = &*places_.emplace(std::string(text), std::move(place)).first;
        return last_->second;
    }

    ComPtr<IFeatureWorkspace> Workspace(const DataSplit& split)
    {
        auto found = workspaces_.find(split.workspace);
        if (found != workspaces_.end())
            return found->second;
        ComPtr<IWorkspaceFactory> factory;
        ComPtr<IWorkspace> workspace;
        BString path(split.workspace);
        if (FAILED(CoCreateInstance(*split.factory, nullptr, CLSCTX_INPROC_SERVER, IWorkspaceFactory::iid,
                                    factory.put_void())) ||
            FAILED(factory->OpenFromFile(path.get(), 0, workspace.put())))
            workspace.reset();
        ComPtr<IFeatureWorkspace> features = QueryAs<IFeatureWorkspace>(workspace.get());
        workspaces_.emplace(split.workspace, features);
        return features;
    }

    std::wstring base_;
    std::map<std::wstring, ComPtr<IFeatureWorkspace>> workspaces_;
    std::map<std::wstring, ComPtr<IUnknown>> featureClasses_;
    // By the data path's text as the project holds it.
    std::map<std::string, DataPlace, std::less<>> places_;
    // The place found last; the map's entries stay where they are.
    std::pair<const std::string, DataPlace>* last_ = nullptr;
};

HRESULT ReadProjectText(std::wstring_view projectPath, std::wstring& text)
{
    std::string bytes;
    RETURN_IF_FAILED(platform::ReadWholeFile(platform::SystemPathFromWide(projectPath), kMaxProjectBytes, bytes));
    text = WideFromUtf8(bytes);
    return S_OK;
}

} // namespace

HRESULT MapLayersFromText(std::wstring_view text, std::wstring_view baseFolder, std::wstring_view mapName,
                          std::vector<ComPtr<IDataset>>& layers)
{
    layers.clear();
    return kavo::Boundary([&]() -> HRESULT {
        ProjectDocument project;
        RETURN_IF_FAILED(project.Read(text));
        const ProjectNode* maps = project.Root().Find("maps");
        RETURN_HR_IF(E_FAIL, !maps || !maps->IsArray());
        for (const ProjectNode& map : maps->Items()) {
            if (!map.IsObject())
                continue;
            const ProjectNode* name = map.Find("name");
            const std::wstring mapText = name ? WideFromUtf8(name->Text()) : std::wstring();
            if (!mapName.empty() && !kavo::EqualsNoCase(mapText, mapName))
                continue;
            Reader reader(baseFolder);
            std::vector<ComPtr<IDataset>> read;
            const ProjectNode* list = map.Find("layers");
            if (list)
                RETURN_IF_FAILED(reader.Layers(*list, std::wstring(), 0, read));
            layers = std::move(read);
            return S_OK;
        }
        return E_FAIL;
    });
}

HRESULT MapLayersOfProject(std::wstring_view projectPath, std::wstring_view mapName,
                           std::vector<ComPtr<IDataset>>& layers)
{
    layers.clear();
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        RETURN_IF_FAILED(ReadProjectText(projectPath, text));
        const std::wstring folder = std::filesystem::path(projectPath).parent_path().wstring();
        return MapLayersFromText(text, folder, mapName, layers);
    });
}

HRESULT MapNamesOfProject(std::wstring_view projectPath, std::vector<std::wstring>& names)
{
    names.clear();
    return kavo::Boundary([&]() -> HRESULT {
        std::wstring text;
        RETURN_IF_FAILED(ReadProjectText(projectPath, text));
        ProjectDocument project;
        RETURN_IF_FAILED(project.Read(text));
        const ProjectNode* maps = project.Root().Find("maps");
        if (!maps || !maps->IsArray())
            return S_OK;
        for (const ProjectNode& map : maps->Items())
            if (const ProjectNode* name = map.Find("name"); name && name->IsString())
                names.push_back(WideFromUtf8(name->Text()));
        return S_OK;
    });
}

std::vector<ComPtr<IDataset>> ChildLayers(IUnknown* layer)
{
    std::vector<ComPtr<IDataset>> children;
    auto container = QueryAs<IMELayerContainer>(layer);
    LONG count = 0;
    if (!container || FAILED(container->get_LayerCount(&count)))
        return children;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> child;
        if (SUCCEEDED(container->get_Layer(i, child.put())))
            if (auto dataset = QueryAs<IDataset>(child.get()))
                children.push_back(dataset);
    }
    return children;
}

namespace {

ComPtr<IDataset> FindAmong(const std::vector<ComPtr<IDataset>>& layers, std::wstring_view nameOrPath, int depth)
{
    if (depth > kMaxProjectLayerDepth)
        return nullptr;
    for (const ComPtr<IDataset>& layer : layers) {
        BString name;
        BString path;
        layer->get_Name(name.put());
        if (auto mapLayer = QueryAs<IMELayer>(layer.get()))
            mapLayer->get_LayerPath(path.put());
        if (kavo::EqualsNoCase(name.view(), nameOrPath) || kavo::EqualsNoCase(path.view(), nameOrPath))
            return layer;
        if (auto found = FindAmong(ChildLayers(layer.get()), nameOrPath, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

ComPtr<IDataset> FindMapLayer(const std::vector<ComPtr<IDataset>>& layers, std::wstring_view nameOrPath)
{
    return FindAmong(layers, nameOrPath, 0);
}

} // namespace viewfound
