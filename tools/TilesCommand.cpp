/*
 * Opens the named feature classes, has a tile object divide their common extent, and prints each
 * tile with the number of vertices inside it. The words are read first, and a --memory value is
 * written to the registry at that point, before the tile object is made. The vertices of all the
 * classes are then loaded once into a list in one spatial reference, and each tile is counted
 * against that whole list, so the work grows with tiles times vertices.
 */
#include "TilesCommand.h"

#include "TableCommand.h"
#include "TextInput.h"

#include "com/com_ptr.h"
#include "com/errors.h"
#include "com/registry.h"
#include "geometry/Geometry.h"
#include "geometry/IGeoDataset.h"
#include "geometry/ISpatialReference.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/ITable.h"
#include "toolrunner/PhysicalMemory.h"
#include "veltraxis/IGPCreateTiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

struct Point {
    double x;
    double y;
};

// The memory the tile cursor reckons with, for this run of the host.
bool SetMemory(std::uint64_t bytes)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kMemorySettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The value is stored as REG_QWORD, whose data is exactly eight bytes, the size of the
    // std::uint64_t passed in.
    const LONG set = RegSetValueExW(key, L"PhysicalBytes", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&bytes),
                                    sizeof(bytes));
    // Closed whether or not the value could be set; the outcome was kept in set and is judged
    // afterwards.
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

// Every vertex of the feature classes, in the first one's spatial
// reference, to count them tile by tile.
HRESULT ReadVertices(const std::vector<ComPtr<IFeatureClass>>& classes, std::vector<Point>& vertices)
{
    ComPtr<ISpatialReference> common;
    for (const ComPtr<IFeatureClass>& featureClass : classes) {
        // Taken from the first class only; for later classes common is already filled and the
        // query is skipped.
        if (!common)
            RETURN_IF_FAILED(featureClass.query<IGeoDataset>()->get_SpatialReference(common.put()));
        ComPtr<IFeatureCursor> cursor;
        RETURN_IF_FAILED(featureClass->Search(nullptr, VARIANT_TRUE, cursor.put()));
        ComPtr<IFeature> feature;
        while (cursor->NextFeature(feature.put()) == S_OK) {
            ComPtr<IGeometry> shape;
            RETURN_IF_FAILED(feature->get_Shape(shape.put()));
            // Projected before the coordinates are read, so that vertices from classes in
            // different systems can be compared with the same tile boxes.
            RETURN_IF_FAILED(shape->Project(common.get()));
            // Shapes that hold a list of points are read through it, and single points take the
            // branch below. A shape with neither interface adds nothing to the list.
            if (auto points = shape.query<IPointCollection>()) {
                LONG count = 0;
                RETURN_IF_FAILED(points->get_PointCount(&count));
                for (LONG i = 0; i < count; ++i) {
                    Point p{};
                    RETURN_IF_FAILED(points->QueryPointCoords(i, &p.x, &p.y));
                    vertices.push_back(p);
                }
            } else if (auto point = shape.query<IPoint>()) {
                VARIANT_BOOL empty = VARIANT_TRUE;
                // An empty point has no position, so it is left out and not counted at some
                // arbitrary coordinate.
                if (SUCCEEDED(shape->get_IsEmpty(&empty)) && empty == VARIANT_FALSE) {
                    Point p{};
                    point->get_X(&p.x);
                    point->get_Y(&p.y);
                    vertices.push_back(p);
                }
            }
        }
    }
    return S_OK;
}

} // namespace

void PrintTilesUsage(std::FILE* err)
{
    std::fputs("  tiles PATH... [--factor F] [--memory BYTES]\n"
               "                                             cut the feature classes' common extent into tiles\n"
               "                                             that fit the memory (the machine's, or BYTES) times\n"
               "                                             F (1) at 750 bytes a vertex, and print each tile\n",
               err);
}

int RunTiles(std::span<const std::string_view> args, std::FILE* out, std::FILE* err)
{
    std::vector<std::wstring> paths;
    double factor = 1.0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        if (word == "--factor" || word == "--memory") {
            std::uint64_t bytes = 0;
            // The index is tested first, so an option at the end of the words fails here without a
            // read past args. The memory is an unsigned number, so "-5" is refused.
            const bool read = i + 1 < args.size() && (word == "--factor" ? ParseNumber(args[i + 1], factor)
                                                                           : ParseNumber(args[i + 1], bytes));
            // Written as a negated >= because ParseNumber accepts "nan", and every comparison with
            // NaN is false: factor < 0 would let it through, while this form refuses it.
            if (!read || (word == "--factor" && !(factor >= 0))) {
                std::fprintf(err, "error: %.*s needs a number\n", static_cast<int>(word.size()), word.data());
                return kBadInput;
            }
            if (word == "--memory" && !SetMemory(bytes)) {
                std::fputs("error: the memory setting cannot be made\n", err);
                return kFailed;
            }
            ++i;
            continue;
        }
        // The new entry is made empty and filled in place. A failed decoding ends the command, so
        // the unfilled entry is not used as a path.
        if (!WideOfWord(word, paths.emplace_back())) {
            std::fputs("error: a path is not valid text\n", err);
            return kBadInput;
        }
    }
    if (paths.empty()) {
        std::fputs("usage:\n", err);
        PrintTilesUsage(err);
        return kBadInput;
    }

    ComPtr<IArray> inputs;
    if (FAILED(OxCreateInstance(CLSID_ArrayObject, inputs)))
        return kFailed;
    // Holds the same feature classes as inputs, in the same order: the array goes to the tile
    // object, and this typed list goes to ReadVertices.
    std::vector<ComPtr<IFeatureClass>> classes;
    for (const std::wstring& path : paths) {
        ComPtr<ITable> table;
        const HRESULT opened = OpenTableAtPath(path, table);
        if (FAILED(opened)) {
            std::fprintf(err, "error: %ls does not open: %s\n", path.c_str(), OpenProblem(opened).c_str());
            return kFailed;
        }
        ComPtr<IFeatureClass> featureClass = table.query<IFeatureClass>();
        // A table can open and still hold no shapes, as a plain text table does. That counts as a
        // wrong word, exit code 2, while a path that does not open answers 1.
        if (!featureClass) {
            std::fprintf(err, "error: %ls is no feature class\n", path.c_str());
            return kBadInput;
        }
        inputs->Add(featureClass.get());
        classes.push_back(featureClass);
    }

    ComPtr<IGPCreateTiles> tiles;
    // Each later step runs only if hr is still a success, so the first failure is kept and a
    // single report below serves all three.
    HRESULT hr = OxCreateInstance(CLSID_GPCreateTiles, tiles);
    if (SUCCEEDED(hr))
        hr = tiles->CreateWithFactor(inputs.get(), factor);
    std::vector<Point> vertices;
    if (SUCCEEDED(hr))
        hr = ReadVertices(classes, vertices);
    if (FAILED(hr)) {
        std::fprintf(err, "error: the tiles cannot be made: status 0x%08X\n", static_cast<unsigned>(hr));
        return kFailed;
    }
    LONG count = 0;
    while (true) {
        ComPtr<IEnvelope> tile;
        hr = tiles->Next(tile.put());
        // Any status but S_OK ends the loop. A success code such as S_FALSE is the normal end, and
        // a failing one is reported after the loop, with the tiles printed so far left in out.
        if (hr != S_OK)
            break;
        double box[4] = {};
        tile->QueryCoords(&box[0], &box[1], &box[2], &box[3]);
        std::size_t inside = 0;
        for (const Point& p : vertices)
            inside += box[0] <= p.x && p.x <= box[2] && box[1] <= p.y && p.y <= box[3] ? 1 : 0;
        std::fprintf(out, "tile %ld: %.15g %.15g %.15g %.15g, vertices: %zu\n", static_cast<long>(++count), box[0],
                     box[1], box[2], box[3], inside);
    }
    if (FAILED(hr)) {
        std::fprintf(err, "error: the next tile cannot be had: status 0x%08X\n", static_cast<unsigned>(hr));
        return kFailed;
    }
    std::fprintf(out, "tiles: %ld\n", static_cast<long>(count));
    return kDone;
}

} // namespace host
