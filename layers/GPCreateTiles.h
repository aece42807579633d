// GPCreateTiles: the tile cursor. A start reckons every feature vertex of
// its inputs at 750 bytes and cuts the common extent of the inputs, halving
// tiles, until no tile holds more than the memory budget; the vertices of
// tiles born of a cut wait in a private temporary file. Next then hands the
// tiles that hold anything out as envelopes, in the order they were made.
#pragma once

#include "server/BaseArray.h"
#include "server/Unknown.h"

#include "com/com_ptr.h"
#include "com/stream.h"
#include "oxbase/FileStream.h"
#include "oxbase/String.h"
#include "veltraxis/IGPCreateTiles.h"

#include <deque>
#include <memory>
#include <vector>

struct IFeatureClass;
struct IGeometry;
struct ISpatialReference;

namespace kavo {

// One vertex of a tile. A marker stands for a feature that met the tile
// without a vertex in it.
struct TileVertex {
    double x = 0;
    double y = 0;
    bool marker = false;
};

struct Tile {
    // The weight of the tile's vertices, in memory and in the file: a
    // vertex 1, a marker 4, and 2 for each part of a feature that added
    // vertices.
    LONG vertexCount = 0;
    double xmin = 0;
    double ymin = 0;
    double xmax = 0;
    double ymax = 0;
    // Cut in two, or a dead half of an abandoned cut: never handed out.
    BYTE split = 0;
    // Its latest block of vertices is in the file.
    BYTE spilled = 0;
    LONG firstHalf = 0;
    LONG secondHalf = 0;
    LONG inMemoryCount = 0;
    ULONGLONG filePosition = 0;
    // The vertex count of the latest block, which a read back must find.
    LONG blockCount = 0;
    // Made with room for 8 on the first vertex; the vertices are held in
    // the list's block itself, which spares an allocation per vertex.
    std::unique_ptr<BaseArray<TileVertex>> vertices;

    Tile(double x0, double y0, double x1, double y1) noexcept : xmin(x0), ymin(y0), xmax(x1), ymax(y1) {}
    ~Tile();
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    bool Holds(double x, double y) const { return xmin <= x && x <= xmax && ymin <= y && y <= ymax; }
    // Adds a vertex to the list; false when there is no room.
    bool AddVertex(const TileVertex& vertex);
    void FreeVertices() noexcept;
};

// The feature being added: its vertices, its part count as it weighs, and
// its envelope.
struct TileFeature {
    std::vector<TileVertex> vertices;
    LONG parts = 0;
    double xmin = 0;
    double ymin = 0;
    double xmax = 0;
    double ymax = 0;
};

// The tiles a feature's walk looks at, first in first out. Its room starts
// at 100 entries and grows by 100 (by half once it holds 10,000); entries
// already walked are dropped when it grows.
class TileWorkList {
public:
    TileWorkList();
    void Start(LONG tile);
    bool Next(LONG& tile);
    // Appends both halves of a split tile.
    void AppendHalves(LONG first, LONG second);
    int Room() const noexcept { return entries_->GetCapacity(); }

private:
    std::unique_ptr<BaseArray<LONG>> entries_;
    int head_ = 0;
};

class GPCreateTiles final : public Unknown, public IGPCreateTiles {
    KAVO_INTERFACES(GPCreateTiles, IGPCreateTiles)
    KAVO_IDENTITY(&CLSID_GPCreateTiles, L"GPCreateTiles")

public:
    // Tiles are not cut further once their count would pass this.
    static constexpr LONG kMaxTiles = 1 << 20;
    static constexpr double kBytesPerVertex = 750.0;
    static constexpr double kExtentRatio = 1.002;
    static constexpr LONG kMarkerWeight = 4;
    static constexpr LONG kPartWeight = 2;

    explicit GPCreateTiles(IUnknown* outer);
    ~GPCreateTiles() override;

    // IGPCreateTiles
    HRESULT Create(IArray* inputs) override;
    HRESULT CreateWithFactor(IArray* inputs, double memoryFactor) override;
    HRESULT Reset() override;
    HRESULT Next(IEnvelope** tile) override;

    // For tests: the tiles of the start and the file that holds their
    // vertices.
    LONG TileCount() const noexcept { return tileCount_; }
    const Tile& TileAt(LONG index) const noexcept { return *tiles_[index]; }
    const String& FilePath() const noexcept { return path_; }
    double Budget() const noexcept { return budget_; }

private:
    HRESULT Start(IArray* inputs, double memoryFactor);
    void Discard() noexcept;
    void DropFile() noexcept;
    HRESULT OpenFile();
    HRESULT CommonExtent(IArray* inputs, std::vector<ComPtr<IFeatureClass>>& classes, double box[4]);
    HRESULT AddInput(IFeatureClass* input, TileWorkList& work, TileFeature& feature);
    HRESULT ProjectShape(IGeometry* shape, ComPtr<ISpatialReference>& sameReference);
    HRESULT ReadFeature(IUnknown* shapeObject, bool multipoint, TileFeature& feature);
    HRESULT AddFeature(const TileFeature& feature, TileWorkList& work);
    // Cuts the tile; cut is false when the cut was abandoned or not allowed.
    HRESULT Cut(LONG index, bool& cut);
    void AddToTile(Tile& tile, const TileFeature& feature);
    HRESULT NewTile(double x0, double y0, double x1, double y1);
    HRESULT Spill(Tile& tile);
    HRESULT ReadBack(Tile& tile);

    BaseArray<Tile*> tiles_{8};
    // Where the tile records live; they never move while the start lasts.
    std::deque<Tile> records_;
    LONG tileCount_ = 0;
    ComPtr<IFileStream> file_;
    ComPtr<IStream> stream_;
    ComPtr<ISequentialStream> sequential_;
    String path_;
    LONG cursor_ = 0;
    double budget_ = 0;
    ComPtr<ISpatialReference> spatialReference_;
};

} // namespace kavo
