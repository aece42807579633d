// Starts a tile cursor on feature classes of the in-memory workspace made
// from the bytes: points, lines, polygons and multipoints with any
// coordinates (a shape with a NaN or infinite one must be refused, but an
// empty point), in spatial references by EPSG code,
// with the memory budget and factor from the bytes (zero and tiny ones
// included). The tile count must stay within its bound, every tile handed
// out must lie in the expanded common extent, and no file may be left
// after the cursor is gone.
//
// Bytes: four of memory (little-endian), one of factor (sixteenths), then
// features: a byte of kind and class (kind in the low two bits, class in
// the next two), a byte of vertex count (1-8), then per coordinate a byte:
// below 250 the number minus 125, 250 NaN, 251 infinity, 252 minus
// infinity, 253 the next eight bytes as a double, 254 1e300, 255 -1e-300.
#include "FuzzTarget.h"
#include "StorefoundFuzzing.h"

#include "layers/GPCreateTiles.h"

#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FeatureClassWriting.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "toolrunner/PhysicalMemory.h"

#include "com/registry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using storefuzzing::Make;

constexpr LONG kCodes[] = {4326, 3857, 32633, 0};
constexpr LONG kKinds[] = {kavoGeometryPoint, kavoGeometryMultipoint, kavoGeometryPolyline, kavoGeometryPolygon};
constexpr std::size_t kMaxFeatures = 24;

// A coordinate as the input codes it.
double Coordinate(fuzztarget::ByteReader& bytes)
{
    const std::uint8_t tag = bytes.Byte();
    switch (tag) {
    case 250: return std::numeric_limits<double>::quiet_NaN();
    case 251: return std::numeric_limits<double>::infinity();
    case 252: return -std::numeric_limits<double>::infinity();
    case 253: return bytes.Double();
    case 254: return 1e300;
    case 255: return -1e-300;
    default: return static_cast<double>(tag) - 125.0;
    }
}

void SetMemory(std::uint64_t bytes)
{
    HKEY key = nullptr;
    STORE_FUZZ_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, kMemorySettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &key, nullptr) == ERROR_SUCCESS);
    RegSetValueExW(key, L"PhysicalBytes", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&bytes), sizeof(bytes));
    RegCloseKey(key);
}

// An input of the memory budget and factor, then its features.
class Input {
public:
    Input(std::uint32_t memory, std::uint8_t factor)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(memory >> (8 * i)));
        bytes_.push_back(factor);
    }
    // A feature of the kind (and in a second part from halfway when split),
    // its vertices' coordinates coded as small whole numbers.
    Input& Feature(std::size_t kind, bool split, std::initializer_list<std::pair<int, int>> vertices)
    {
        bytes_.push_back(static_cast<std::uint8_t>(kind | (split ? 16u : 0u)));
        bytes_.push_back(static_cast<std::uint8_t>(vertices.size() - 1));
        for (const auto& [x, y] : vertices) {
            bytes_.push_back(static_cast<std::uint8_t>(x + 125));
            bytes_.push_back(static_cast<std::uint8_t>(y + 125));
        }
        return *this;
    }
    // A point whose coordinates take the coded bytes as they are.
    Input& Point(std::uint8_t x, std::uint8_t y)
    {
        bytes_.insert(bytes_.end(), {0, 0, x, y});
        return *this;
    }
    const fuzztarget::Bytes& bytes() const { return bytes_; }

private:
    fuzztarget::Bytes bytes_;
};

} // namespace

// Each kind alone and all together, under budgets that make one tile, a few
// or the most, and coordinates that are no numbers, infinite or huge.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    constexpr std::uint32_t kLarge = 0xFFFFFFFFu;
    const std::initializer_list<std::pair<int, int>> square = {{-10, -10}, {-10, 10}, {10, 10}, {10, -10}, {-10, -10}};
    seeds.Add(Input(kLarge, 16).Feature(0, false, {{1, 2}}).Feature(0, false, {{-100, 120}}).bytes());
    seeds.Add(Input(kLarge, 16).Feature(1, false, {{0, 0}, {5, 5}, {-5, 7}}).bytes());
    seeds.Add(Input(1 << 20, 8).Feature(2, true, {{-50, -50}, {0, 10}, {50, 50}, {60, -20}}).bytes());
    seeds.Add(Input(1 << 16, 32).Feature(3, false, square).Feature(3, true, {{0, 0}, {0, 5}, {5, 5}, {0, 0}, {20, 20},
                                                                              {20, 30}, {30, 30}, {20, 20}}).bytes());
    seeds.Add(Input(4096, 1)
                  .Feature(0, false, {{3, 4}})
                  .Feature(1, false, {{-120, -120}, {120, 120}})
                  .Feature(2, false, {{-1, 0}, {1, 0}})
                  .Feature(3, false, square)
                  .bytes());
    seeds.Add(Input(0, 0).Feature(3, false, square).bytes());
    // No features, all four classes asked for.
    seeds.Add(Input(0x0F0F0F0Fu, 15).bytes());
    for (const std::uint8_t odd : {250, 251, 252, 254, 255})
        seeds.Add(Input(kLarge, 16).Point(odd, 0).Point(0, odd).Feature(3, false, square).bytes());
    for (const std::uint8_t odd : {250, 251, 252, 253, 254, 255})
        seeds.Word(Bytes{odd});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    fuzztarget::ByteReader bytes(data, size);
    std::uint64_t memory = 0;
    for (int i = 0; i < 4; ++i)
        memory |= static_cast<std::uint64_t>(bytes.Byte()) << (8 * i);
    const double factor = bytes.Byte() / 16.0;
    SetMemory(memory);

    ComPtr<IWorkspace> workspace = storefuzzing::InMemoryWorkspace(L"tilefuzzing");
    // Four classes, one of each kind, each in its spatial reference.
    std::array<ComPtr<IFeatureClass>, 4> classes;
    static unsigned run = 0;
    ++run;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const std::wstring name = L"c" + std::to_wstring(run) + L"_" + std::to_wstring(i);
        STORE_FUZZ_CHECK(CreateFeatureClass(workspace.get(), BString(name).get(), kKinds[i], kCodes[(run + i) % 4],
                                            classes[i].put()) == S_OK);
    }
    std::array<bool, 4> used{};
    for (std::size_t features = 0; features < kMaxFeatures && !bytes.Empty(); ++features) {
        const std::uint8_t head = bytes.Byte();
        const std::size_t kind = head & 3u;
        const std::size_t count = 1 + bytes.Byte() % 8;
        std::vector<std::pair<double, double>> vertices;
        for (std::size_t v = 0; v < (kind == 0 ? 1 : count); ++v) {
            const double x = Coordinate(bytes);
            vertices.emplace_back(x, Coordinate(bytes));
        }
        ComPtr<IGeometry> shape;
        STORE_FUZZ_CHECK(OxCreateInstance(kind == 0 ? CLSID_Point
                                          : kind == 1 ? CLSID_Multipoint
                                          : kind == 2 ? CLSID_Polyline
                                                      : CLSID_Polygon,
                                          shape) == S_OK);
        if (kind == 0) {
            STORE_FUZZ_CHECK(shape.query<IPoint>()->PutCoords(vertices[0].first, vertices[0].second) == S_OK);
        } else {
            auto points = shape.query<IPointCollection>();
            for (std::size_t v = 0; v < vertices.size(); ++v) {
                if (v == vertices.size() / 2 && (head & 16u))
                    shape.query<IGeometryCollection>()->BeginPart();
                STORE_FUZZ_CHECK(points->AddPointCoords(vertices[v].first, vertices[v].second) == S_OK);
            }
        }
        const bool placed = std::all_of(vertices.begin(), vertices.end(), [](const auto& v) {
            return std::isfinite(v.first) && std::isfinite(v.second);
        });
        const HRESULT added = AddFeatureShape(classes[kind].get(), shape.get());
        STORE_FUZZ_CHECK(added == S_OK || (!placed && added == E_INVALIDARG));
        used[kind] = true;
    }

    ComPtr<IArray> inputs = Make<IArray>(CLSID_ArrayObject);
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (used[i] || (data[4] & (1u << i)))
            inputs->Add(classes[i].get());

    std::filesystem::path file;
    {
        auto tiles = ComPtr<kavo::GPCreateTiles>::attach(new kavo::GPCreateTiles(nullptr));
        const HRESULT started = tiles->CreateWithFactor(inputs.get(), factor);
        STORE_FUZZ_CHECK(tiles->TileCount() <= kavo::GPCreateTiles::kMaxTiles + 1);
        file = std::filesystem::path(tiles->FilePath().view());
        if (SUCCEEDED(started) && tiles->TileCount() > 0) {
            const kavo::Tile& extent = tiles->TileAt(0);
            LONG walked = 0;
            while (true) {
                ComPtr<IEnvelope> tile;
                const HRESULT next = tiles->Next(tile.put());
                STORE_FUZZ_CHECK(next == S_OK || next == S_FALSE);
                if (next != S_OK)
                    break;
                double box[4] = {};
                tile->QueryCoords(&box[0], &box[1], &box[2], &box[3]);
                STORE_FUZZ_CHECK(box[0] >= extent.xmin && box[2] <= extent.xmax && box[1] >= extent.ymin &&
                                 box[3] <= extent.ymax);
                STORE_FUZZ_CHECK(++walked <= tiles->TileCount());
            }
        }
    }
    std::error_code error;
    STORE_FUZZ_CHECK(file.empty() || !std::filesystem::exists(file, error));

    for (ComPtr<IFeatureClass>& featureClass : classes)
        featureClass.query<IDataset>()->Delete();
    return 0;
}
