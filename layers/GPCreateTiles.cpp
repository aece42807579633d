#include "layers/GPCreateTiles.h"

#include "com/errors.h"
#include "com/files.h"
#include "oxbase/Clone.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "toolrunner/PhysicalMemory.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace kavo {
namespace {

constexpr int kWorkListRoom = 100;
constexpr int kWorkListGrowth = 100;
// Past this room the list grows by half its room, so that a walk over very
// many tiles stays linear.
constexpr int kWorkListLinearRoom = 10'000;
// A vertex in the file: x, y, then 1 for a marker.
constexpr ULONG kVertexBytes = 2 * sizeof(double) + 1;
constexpr ULONG kCountBytes = sizeof(std::int32_t);
// The most vertices one block may hold, so that it fits a stream write.
constexpr LONG kMaxBlockVertices = static_cast<LONG>((0x7FFFFFFFu - kCountBytes) / kVertexBytes);
constexpr double kDensifyAngle = std::numbers::pi / 180.0;
constexpr LONG kMultipointShape = kavoGeometryMultipoint;

HRESULT SeekTo(IStream* stream, LONGLONG offset, DWORD origin, ULONGLONG* position = nullptr)
{
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    ULARGE_INTEGER at{};
    RETURN_IF_FAILED(stream->Seek(move, origin, &at));
    if (position)
        *position = at.QuadPart;
    return S_OK;
}

// A cut at the middle of [low, high] that leaves both halves smaller.
bool Halves(double low, double high, double& middle)
{
    middle = low + (high - low) * 0.5;
    return std::isfinite(middle) && low < middle && middle < high;
}

void PutNumber(BYTE*& at, const void* number, std::size_t size)
{
    std::memcpy(at, number, size);
    at += size;
}

} // namespace

// ---------------------------------------------------------------------------
// Tile records and the work list

Tile::~Tile() { FreeVertices(); }

bool Tile::AddVertex(const TileVertex& vertex)
{
    if (!vertices)
        vertices = std::make_unique<BaseArray<TileVertex>>(8);
    if (!vertices->Add(vertex))
        return false;
    ++inMemoryCount;
    return true;
}

void Tile::FreeVertices() noexcept
{
    vertices.reset();
    inMemoryCount = 0;
}

TileWorkList::TileWorkList() : entries_(std::make_unique<BaseArray<LONG>>(kWorkListRoom)) {}

void TileWorkList::Start(LONG tile)
{
    if (entries_->GetCount() > 0)
        entries_->Remove(entries_->GetCount(), 0);
    head_ = 0;
    entries_->Add(tile);
}

bool TileWorkList::Next(LONG& tile)
{
    if (head_ >= entries_->GetCount())
        return false;
    tile = (*entries_)[head_++];
    return true;
}

void TileWorkList::AppendHalves(LONG first, LONG second)
{
    if (entries_->GetCapacity() - entries_->GetCount() <= 2) {
        // A new, larger block holding the entries not walked yet.
        const int room = entries_->GetCapacity();
        const int growth = room < kWorkListLinearRoom ? kWorkListGrowth : room / 2;
        auto grown = std::make_unique<BaseArray<LONG>>(room + growth);
        for (int i = head_; i < entries_->GetCount(); ++i)
            grown->Add((*entries_)[i]);
        entries_ = std::move(grown);
        head_ = 0;
    }
    entries_->Add(first);
    entries_->Add(second);
}

// ---------------------------------------------------------------------------
// GPCreateTiles

GPCreateTiles::GPCreateTiles(IUnknown* outer) : Unknown(outer) {}

GPCreateTiles::~GPCreateTiles() { Discard(); }

HRESULT GPCreateTiles::Create(IArray* inputs) { return CreateWithFactor(inputs, 1.0); }

HRESULT GPCreateTiles::CreateWithFactor(IArray* inputs, double memoryFactor)
{
    return Boundary([&] { return Start(inputs, memoryFactor); });
}

HRESULT GPCreateTiles::Reset()
{
    cursor_ = 0;
    return S_OK;
}

HRESULT GPCreateTiles::Next(IEnvelope** tile)
{
    CLEAR_OUT_OR_RETURN(tile);
    LONG index = cursor_;
    while (index < tileCount_ && (tiles_[index]->split || tiles_[index]->vertexCount == 0))
        ++index;
    if (index >= tileCount_) {
        cursor_ = index;
        return S_FALSE;
    }
    ComPtr<IEnvelope> envelope;
    RETURN_IF_FAILED(OxCreateInstance(CLSID_Envelope, envelope));
    const Tile& found = *tiles_[index];
    RETURN_IF_FAILED(envelope->PutCoords(found.xmin, found.ymin, found.xmax, found.ymax));
    cursor_ = index + 1;
    *tile = envelope.detach();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Starting

void GPCreateTiles::Discard() noexcept
{
    if (tiles_.GetCount() > 0)
        tiles_.Remove(tiles_.GetCount(), 0);
    records_.clear();
    tileCount_ = 0;
    cursor_ = 0;
    spatialReference_.reset();
    DropFile();
}

void GPCreateTiles::DropFile() noexcept
{
    sequential_.reset();
    stream_.reset();
    file_.reset();
    if (!path_.IsEmpty())
        DeleteFileW(path_.c_str());
    path_.Empty();
}

HRESULT GPCreateTiles::Start(IArray* inputs, double memoryFactor)
{
    Discard();
    RETURN_HR_IF_NULL(E_POINTER, inputs);
    budget_ = GetPhysicalMemory() * memoryFactor;
    TileWorkList work;

    std::vector<ComPtr<IFeatureClass>> classes;
    double box[4] = {};
    const HRESULT extent = CommonExtent(inputs, classes, box);
    RETURN_IF_FAILED(extent);
    // No inputs, or no extent among them: nothing to tile.
    if (extent == S_FALSE)
        return S_OK;
    RETURN_IF_FAILED(NewTile(box[0], box[1], box[2], box[3]));

    RETURN_IF_FAILED(OpenFile());
    TileFeature feature;
    for (const ComPtr<IFeatureClass>& input : classes)
        RETURN_IF_FAILED(AddInput(input.get(), work, feature));
    cursor_ = 0;
    return S_OK;
}

// The inputs' extents united in the first input's spatial reference and
// expanded by the ratio; S_FALSE when there is none to tile.
HRESULT GPCreateTiles::CommonExtent(IArray* inputs, std::vector<ComPtr<IFeatureClass>>& classes, double box[4])
{
    LONG count = 0;
    RETURN_IF_FAILED(inputs->get_Count(&count));
    ComPtr<IEnvelope> common;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        RETURN_HR_IF(E_FAIL, FAILED(inputs->get_Element(i, element.put())) || !element);
        auto featureClass = QueryAs<IFeatureClass>(element.get());
        RETURN_HR_IF_NULL(E_FAIL, featureClass);
        auto dataset = QueryAs<IGeoDataset>(element.get());
        RETURN_HR_IF_NULL(E_FAIL, dataset);
        ComPtr<IEnvelope> extent;
        RETURN_IF_FAILED(dataset->get_Extent(extent.put()));
        RETURN_HR_IF_NULL(E_FAIL, extent);
        if (i == 0) {
            RETURN_IF_FAILED(dataset->get_SpatialReference(spatialReference_.put()));
            RETURN_IF_FAILED(OxCreateInstance(CLSID_Envelope, common));
        } else if (spatialReference_) {
            RETURN_IF_FAILED(QueryAs<IGeometry>(extent.get())->Project(spatialReference_.get()));
        }
        RETURN_IF_FAILED(common->Union(extent.get()));
        classes.push_back(std::move(featureClass));
    }
    if (!common)
        return S_FALSE;
    VARIANT_BOOL empty = VARIANT_TRUE;
    RETURN_IF_FAILED(common->get_IsEmpty(&empty));
    if (empty != VARIANT_FALSE)
        return S_FALSE;
    RETURN_IF_FAILED(common->Expand(kExtentRatio, kExtentRatio, VARIANT_TRUE));
    RETURN_IF_FAILED(common->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
    for (int i = 0; i < 4; ++i)
        if (std::isnan(box[i]))
            return S_FALSE;
    return S_OK;
}

HRESULT GPCreateTiles::OpenFile()
{
    HRESULT opened = GetTempName(L"ff", L"adf", path_);
    if (SUCCEEDED(opened))
        opened = OxCreateInstance(CLSID_FileStream, file_);
    if (SUCCEEDED(opened))
        opened = file_->Open(BString(path_.view()).get(), kavoFileStreamCreate);
    if (SUCCEEDED(opened))
        opened = file_.query(stream_);
    if (SUCCEEDED(opened))
        opened = file_.query(sequential_);
    if (FAILED(opened))
        DropFile();
    return opened;
}

HRESULT GPCreateTiles::AddInput(IFeatureClass* input, TileWorkList& work, TileFeature& feature)
{
    ComPtr<IFeatureCursor> cursor;
    const HRESULT searched = input->Search(nullptr, VARIANT_TRUE, cursor.put());
    if (FAILED(searched) || !cursor) {
        DropFile();
        return FAILED(searched) ? searched : E_FAIL;
    }
    LONG shapeType = kavoGeometryNull;
    RETURN_IF_FAILED(input->get_ShapeType(&shapeType));
    const bool multipoint = shapeType == kMultipointShape;
    // The shapes of one class mostly share one spatial reference object:
    // once it is found equal to the common one, its shapes need no
    // projection.
    ComPtr<ISpatialReference> sameReference;
    while (true) {
        ComPtr<IFeature> row;
        const HRESULT next = cursor->NextFeature(row.put());
        RETURN_IF_FAILED(next);
        if (next != S_OK || !row)
            return S_OK;
        ComPtr<IGeometry> shape;
        RETURN_IF_FAILED(row->get_Shape(shape.put()));
        RETURN_HR_IF_NULL(E_FAIL, shape);
        RETURN_IF_FAILED(ProjectShape(shape.get(), sameReference));
        RETURN_IF_FAILED(ReadFeature(shape.get(), multipoint, feature));
        // A feature without vertices, or with an undefined envelope, meets
        // no tile.
        if (feature.vertices.empty() || std::isnan(feature.xmin) || std::isnan(feature.ymin) ||
            std::isnan(feature.xmax) || std::isnan(feature.ymax))
            continue;
        RETURN_IF_FAILED(AddFeature(feature, work));
    }
}

HRESULT GPCreateTiles::ProjectShape(IGeometry* shape, ComPtr<ISpatialReference>& sameReference)
{
    if (!spatialReference_)
        return S_OK;
    ComPtr<ISpatialReference> reference;
    RETURN_IF_FAILED(shape->get_SpatialReference(reference.put()));
    if (reference && reference.get() == sameReference.get())
        return S_OK;
    VARIANT_BOOL equal = VARIANT_FALSE;
    auto mine = QueryAs<IClone>(reference.get());
    auto common = QueryAs<IClone>(spatialReference_.get());
    if (mine && common && SUCCEEDED(mine->IsEqual(common.get(), &equal)) && equal == VARIANT_TRUE) {
        sameReference = std::move(reference);
        return S_OK;
    }
    return shape->Project(spatialReference_.get());
}

HRESULT GPCreateTiles::ReadFeature(IUnknown* shapeObject, bool multipoint, TileFeature& feature)
{
    feature.vertices.clear();
    feature.parts = 0;
    VARIANT_BOOL nonLinear = VARIANT_FALSE;
    if (auto segments = QueryAs<INonLinearSegments>(shapeObject);
        segments && SUCCEEDED(segments->get_HasNonLinearSegments(&nonLinear)) && nonLinear != VARIANT_FALSE)
        if (auto densify = QueryAs<IDensifyByAngle>(shapeObject))
            RETURN_IF_FAILED(densify->DensifyByAngle(0.0, kDensifyAngle));

    if (auto points = QueryAs<IPointCollection>(shapeObject)) {
        LONG count = 0;
        RETURN_IF_FAILED(points->get_PointCount(&count));
        feature.vertices.reserve(static_cast<std::size_t>(std::max<LONG>(count, 0)));
        for (LONG i = 0; i < count; ++i) {
            TileVertex vertex;
            RETURN_IF_FAILED(points->QueryPointCoords(i, &vertex.x, &vertex.y));
            feature.vertices.push_back(vertex);
        }
    } else if (auto point = QueryAs<IPoint>(shapeObject)) {
        TileVertex vertex;
        RETURN_IF_FAILED(point->get_X(&vertex.x));
        RETURN_IF_FAILED(point->get_Y(&vertex.y));
        feature.vertices.push_back(vertex);
    } else {
        return E_FAIL;
    }
    if (auto parts = QueryAs<IGeometryCollection>(shapeObject); parts && !multipoint)
        RETURN_IF_FAILED(parts->get_GeometryCount(&feature.parts));

    auto shape = QueryAs<IGeometry>(shapeObject);
    RETURN_HR_IF_NULL(E_FAIL, shape);
    ComPtr<IEnvelope> envelope;
    RETURN_IF_FAILED(shape->get_Envelope(envelope.put()));
    RETURN_HR_IF_NULL(E_FAIL, envelope);
    return envelope->QueryCoords(&feature.xmin, &feature.ymin, &feature.xmax, &feature.ymax);
}

// Walks the tiles the feature's envelope meets, from the first tile down
// through the halves of cut ones, cutting a tile the feature would take past the budget
// and adding the feature where it fits. After a cut both halves join the
// walk, so that the feature lands in the halves it meets.
HRESULT GPCreateTiles::AddFeature(const TileFeature& feature, TileWorkList& work)
{
    work.Start(0);
    LONG index = 0;
    while (work.Next(index)) {
        Tile& tile = *tiles_[index];
        // A tile the feature's envelope does not meet is passed over, and so
        // are the halves of a split one, which lie inside it.
        if (tile.xmin > feature.xmax || tile.ymin > feature.ymax || feature.xmin > tile.xmax ||
            feature.ymin > tile.ymax)
            continue;
        if (tile.split) {
            work.AppendHalves(tile.firstHalf, tile.secondHalf);
            continue;
        }
        LONG inside = 0;
        for (const TileVertex& vertex : feature.vertices)
            inside += tile.Holds(vertex.x, vertex.y) ? 1 : 0;
        const LONG weight = inside == 0 ? kMarkerWeight : inside;
        // An empty tile is not cut for a marker: every half the feature
        // meets would take the same marker and be cut again, down to the
        // most tiles, and no cut could bring it within the budget.
        const bool cutHelps = inside > 0 || tile.vertexCount > 0;
        if (cutHelps && (static_cast<double>(tile.vertexCount) + weight) * kBytesPerVertex > budget_) {
            bool cut = false;
            RETURN_IF_FAILED(Cut(index, cut));
            if (cut) {
                const Tile& halved = *tiles_[index];
                work.AppendHalves(halved.firstHalf, halved.secondHalf);
                continue;
            }
        }
        AddToTile(*tiles_[index], feature);
    }
    return S_OK;
}

void GPCreateTiles::AddToTile(Tile& tile, const TileFeature& feature)
{
    bool added = false;
    for (const TileVertex& vertex : feature.vertices) {
        if (!tile.Holds(vertex.x, vertex.y))
            continue;
        if (!tile.AddVertex(vertex))
            throw std::bad_alloc();
        ++tile.vertexCount;
        added = true;
    }
    if (added) {
        tile.vertexCount += kPartWeight * feature.parts;
        return;
    }
    TileVertex marker;
    marker.marker = true;
    if (!tile.AddVertex(marker))
        throw std::bad_alloc();
    tile.vertexCount += kMarkerWeight;
}

HRESULT GPCreateTiles::NewTile(double x0, double y0, double x1, double y1)
{
    Tile& tile = records_.emplace_back(x0, y0, x1, y1);
    if (!tiles_.Add(&tile)) {
        records_.pop_back();
        return E_OUTOFMEMORY;
    }
    ++tileCount_;
    return S_OK;
}

// Cutting a tile: a square or higher one into its upper and lower halves, a
// wider one into its left and right halves. Its vertices go to the halves
// whose closed rectangles hold them (markers to both); when every vertex
// would go to both, the cut is abandoned and leaves two dead halves. A tile
// whose halves would be no smaller, or one more cut past the most tiles, is
// not cut at all.
HRESULT GPCreateTiles::Cut(LONG index, bool& cut)
{
    cut = false;
    Tile* tile = tiles_[index];
    const double width = tile->xmax - tile->xmin;
    const double height = tile->ymax - tile->ymin;
    const bool across = !(width > height);
    double middle = 0;
    const bool halves = across ? Halves(tile->ymin, tile->ymax, middle) : Halves(tile->xmin, tile->xmax, middle);
    if (!halves || tileCount_ > kMaxTiles - 2)
        return S_OK;

    if (tile->spilled)
        RETURN_IF_FAILED(ReadBack(*tile));

    const LONG first = tileCount_;
    const LONG second = tileCount_ + 1;
    if (across) {
        RETURN_IF_FAILED(NewTile(tile->xmin, middle, tile->xmax, tile->ymax));
        RETURN_IF_FAILED(NewTile(tile->xmin, tile->ymin, tile->xmax, middle));
    } else {
        RETURN_IF_FAILED(NewTile(tile->xmin, tile->ymin, middle, tile->ymax));
        RETURN_IF_FAILED(NewTile(middle, tile->ymin, tile->xmax, tile->ymax));
    }
    tile->firstHalf = first;
    tile->secondHalf = second;
    Tile& upper = *tiles_[first];
    Tile& lower = *tiles_[second];

    bool allInBoth = tile->inMemoryCount > 0;
    for (int i = 0; allInBoth && i < tile->inMemoryCount; ++i) {
        const TileVertex& vertex = (*tile->vertices)[i];
        allInBoth = vertex.marker || (upper.Holds(vertex.x, vertex.y) && lower.Holds(vertex.x, vertex.y));
    }
    if (allInBoth) {
        upper.split = 1;
        lower.split = 1;
        return S_OK;
    }

    tile->split = 1;
    for (int i = 0; i < tile->inMemoryCount; ++i) {
        const TileVertex vertex = (*tile->vertices)[i];
        const bool toFirst = vertex.marker || upper.Holds(vertex.x, vertex.y);
        const bool toSecond = vertex.marker || lower.Holds(vertex.x, vertex.y);
        const LONG weight = vertex.marker ? kMarkerWeight : 1;
        if (toFirst) {
            if (!upper.AddVertex(vertex))
                return E_OUTOFMEMORY;
            upper.vertexCount += weight;
        }
        if (toSecond) {
            if (!lower.AddVertex(vertex))
                return E_OUTOFMEMORY;
            lower.vertexCount += weight;
        }
    }
    tile->FreeVertices();
    RETURN_IF_FAILED(Spill(upper));
    RETURN_IF_FAILED(Spill(lower));
    cut = true;
    return S_OK;
}

// Moves a tile's vertices into a new block at the end of the file (a tile
// without any has nothing to move). A block that is not written whole
// leaves the vertices in memory and the tile as it was.
HRESULT GPCreateTiles::Spill(Tile& tile)
{
    if (tile.spilled)
        RETURN_IF_FAILED(ReadBack(tile));
    if (tile.inMemoryCount == 0)
        return S_OK;
    RETURN_HR_IF(E_OUTOFMEMORY, tile.inMemoryCount > kMaxBlockVertices);
    ULONGLONG position = 0;
    RETURN_IF_FAILED(SeekTo(stream_.get(), 0, STREAM_SEEK_END, &position));

    const auto count = static_cast<std::int32_t>(tile.inMemoryCount);
    std::vector<BYTE> block(kCountBytes + static_cast<std::size_t>(count) * kVertexBytes);
    BYTE* at = block.data();
    PutNumber(at, &count, sizeof(count));
    for (int i = 0; i < tile.inMemoryCount; ++i) {
        const TileVertex& vertex = (*tile.vertices)[i];
        PutNumber(at, &vertex.x, sizeof(vertex.x));
        PutNumber(at, &vertex.y, sizeof(vertex.y));
        *at++ = vertex.marker ? 1 : 0;
    }
    ULONG written = 0;
    const HRESULT wrote = sequential_->Write(block.data(), static_cast<ULONG>(block.size()), &written);
    RETURN_IF_FAILED(wrote);
    RETURN_HR_IF(STG_E_WRITEFAULT, written != block.size());

    tile.filePosition = position;
    tile.blockCount = count;
    tile.spilled = 1;
    tile.FreeVertices();
    return S_OK;
}

// Reads the tile's latest block back behind its vertices in memory. Only a
// block this object wrote is read: its place and count must be the ones
// recorded, and it must lie inside the file.
HRESULT GPCreateTiles::ReadBack(Tile& tile)
{
    ULONGLONG size = 0;
    RETURN_IF_FAILED(SeekTo(stream_.get(), 0, STREAM_SEEK_END, &size));
    const ULONGLONG blockBytes = kCountBytes + static_cast<ULONGLONG>(tile.blockCount) * kVertexBytes;
    RETURN_HR_IF(STG_E_READFAULT, tile.filePosition > size || size - tile.filePosition < blockBytes);
    RETURN_IF_FAILED(SeekTo(stream_.get(), static_cast<LONGLONG>(tile.filePosition), STREAM_SEEK_SET));
    std::vector<BYTE> block(static_cast<std::size_t>(blockBytes));
    ULONG read = 0;
    RETURN_IF_FAILED(sequential_->Read(block.data(), static_cast<ULONG>(block.size()), &read));
    RETURN_HR_IF(STG_E_READFAULT, read != block.size());
    std::int32_t count = 0;
    std::memcpy(&count, block.data(), kCountBytes);
    RETURN_HR_IF(STG_E_READFAULT, count != tile.blockCount);
    if (count != 0) {
        const int needed = tile.inMemoryCount + count;
        if (!tile.vertices || tile.vertices->GetCapacity() < needed) {
            auto rebuilt = std::make_unique<BaseArray<TileVertex>>(needed);
            if (tile.vertices)
                for (const TileVertex& vertex : *tile.vertices)
                    rebuilt->Add(vertex);
            tile.vertices = std::move(rebuilt);
        }
        const BYTE* at = block.data() + kCountBytes;
        for (std::int32_t i = 0; i < count; ++i) {
            TileVertex vertex;
            std::memcpy(&vertex.x, at, sizeof(double));
            std::memcpy(&vertex.y, at + sizeof(double), sizeof(double));
            vertex.marker = at[2 * sizeof(double)] != 0;
            at += kVertexBytes;
            if (!tile.AddVertex(vertex))
                return E_OUTOFMEMORY;
        }
    }
    tile.spilled = 0;
    tile.blockCount = 0;
    return S_OK;
}

} // namespace kavo
