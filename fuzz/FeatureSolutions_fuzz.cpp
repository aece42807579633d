// Runs the three feature solution scans over line and polygon classes of
// the in-memory workspace made from the bytes: parts with any coordinates
// (a shape with a NaN or infinite one is refused, and the scans run over
// the rest), duplicate vertices, closed and one-vertex parts. Each scan
// must end (S_OK, or a failure with a null list), and every id it names
// must be an id of an input feature.
//
// Bytes: a byte of search distance, then features: a byte of kind and
// parts (low bit: line or polygon; next bits: a second part), a byte of
// vertex count (1-8), then per coordinate a byte: below 250 the number
// minus 125, 250 NaN, 251 infinity, 252 the same as the vertex before, 253
// the next eight bytes as a double, 254 1e300, 255 the part's first.
#include "FuzzTarget.h"
#include "StorefoundFuzzing.h"

#include "utilities/core/GPFeatureSolutions.h"

#include "geometry/Geometry.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/FeatureClassWriting.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using storefuzzing::Make;

constexpr std::size_t kMaxFeatures = 16;

// A coordinate as the input codes it, after the vertex before and the
// part's first.
double Coordinate(fuzztarget::ByteReader& bytes, double previous, double first)
{
    const std::uint8_t tag = bytes.Byte();
    switch (tag) {
    case 250: return std::numeric_limits<double>::quiet_NaN();
    case 251: return std::numeric_limits<double>::infinity();
    case 252: return previous;
    case 253: return bytes.Double();
    case 254: return 1e300;
    case 255: return first;
    default: return static_cast<double>(tag) - 125.0;
    }
}

void CheckIds(HRESULT status, IArray* results, const std::set<LONG>& ids)
{
    STORE_FUZZ_CHECK(SUCCEEDED(status) == (results != nullptr));
    if (!results)
        return;
    LONG count = 0;
    STORE_FUZZ_CHECK(results->get_Count(&count) == S_OK);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        STORE_FUZZ_CHECK(results->get_Element(i, element.put()) == S_OK);
        auto result = QueryAs<IGPFeatureSolutionsResult>(element.get());
        STORE_FUZZ_CHECK(result != nullptr);
        LONG first = 0;
        LONG second = 0;
        result->get_FirstID(&first);
        result->get_SecondID(&second);
        STORE_FUZZ_CHECK(ids.count(first) == 1);
        STORE_FUZZ_CHECK(second == -1 || ids.count(second) == 1);
    }
}

fuzztarget::Bytes Feature(std::uint8_t head, std::initializer_list<std::uint8_t> coordinates)
{
    fuzztarget::Bytes bytes{head, static_cast<std::uint8_t>(coordinates.size() / 2 - 1)};
    bytes.insert(bytes.end(), coordinates);
    return bytes;
}

fuzztarget::Bytes Join(std::uint8_t distance, std::initializer_list<fuzztarget::Bytes> features)
{
    fuzztarget::Bytes bytes{distance};
    for (const fuzztarget::Bytes& f : features)
        bytes.insert(bytes.end(), f.begin(), f.end());
    return bytes;
}

} // namespace

// Lines meeting at endpoints, a gap, a closed line, a polygon, and parts
// with NaN, duplicate and single vertices.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    seeds.Add(Join(2, {Feature(0, {125, 125, 135, 125}), Feature(0, {135, 125, 145, 130})}));
    seeds.Add(Join(3, {Feature(0, {125, 125, 135, 125}), Feature(0, {136, 125, 150, 125})}));
    seeds.Add(Join(1, {Feature(0, {125, 125, 135, 125, 135, 135, 255, 255})}));
    seeds.Add(Join(1, {Feature(1, {125, 125, 135, 125, 135, 135}), Feature(0, {135, 135, 150, 150})}));
    seeds.Add(Join(1, {Feature(2, {125, 125, 250, 125, 252, 252, 140, 140})}));
    seeds.Add(Join(0, {Feature(0, {125, 125}), Feature(3, {251, 125, 254, 130, 125, 125, 126, 126})}));
    for (const std::uint8_t odd : {250, 251, 252, 253, 254, 255})
        seeds.Word(fuzztarget::Bytes{odd});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzztarget::ByteReader bytes(data, size);
    const double distance = bytes.Byte() / 4.0;
    ComPtr<IWorkspace> workspace = storefuzzing::InMemoryWorkspace(L"solutionfuzzing");
    static unsigned run = 0;
    ++run;
    std::array<ComPtr<IFeatureClass>, 2> classes;
    constexpr LONG kKinds[] = {kavoGeometryPolyline, kavoGeometryPolygon};
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const std::wstring name = L"s" + std::to_wstring(run) + L"_" + std::to_wstring(i);
        STORE_FUZZ_CHECK(CreateFeatureClass(workspace.get(), BString(name).get(), kKinds[i], 3857,
                                            classes[i].put()) == S_OK);
    }
    for (std::size_t features = 0; features < kMaxFeatures && !bytes.Empty(); ++features) {
        const std::uint8_t head = bytes.Byte();
        const std::size_t kind = head & 1u;
        const std::size_t count = 1 + bytes.Byte() % 8;
        ComPtr<IGeometry> shape;
        STORE_FUZZ_CHECK(OxCreateInstance(kind == 0 ? CLSID_Polyline : CLSID_Polygon, shape) == S_OK);
        auto points = shape.query<IPointCollection>();
        double px = 0, py = 0, fx = 0, fy = 0;
        for (std::size_t v = 0; v < count; ++v) {
            if (v == count / 2 && (head & 2u) && v > 0) {
                shape.query<IGeometryCollection>()->BeginPart();
                fx = px;
                fy = py;
            }
            const double x = Coordinate(bytes, px, v == 0 ? 0 : fx);
            const double y = Coordinate(bytes, py, v == 0 ? 0 : fy);
            if (v == 0) {
                fx = x;
                fy = y;
            }
            px = x;
            py = y;
            (void)points->AddPointCoords(x, y);
        }
        (void)AddFeatureShape(classes[kind].get(), shape.get());
    }

    auto solutions = ComPtr<kavo::GPFeatureSolutions>::attach(new kavo::GPFeatureSolutions(nullptr));
    ComPtr<IArray> others = Make<IArray>(CLSID_ArrayObject);
    for (const ComPtr<IFeatureClass>& featureClass : classes)
        others->Add(featureClass.get());
    for (const ComPtr<IFeatureClass>& featureClass : classes) {
        // The input ids, read back from the class.
        std::set<LONG> ids;
        ComPtr<IFeatureCursor> cursor;
        STORE_FUZZ_CHECK(featureClass->Search(nullptr, VARIANT_FALSE, cursor.put()) == S_OK);
        ComPtr<IFeature> feature;
        while (cursor->NextFeature(feature.put()) == S_OK) {
            LONG id = 0;
            feature->get_OID(&id);
            ids.insert(id);
            feature.reset();
        }
        ComPtr<IArray> results;
        HRESULT hr = solutions->FindEndpointPairs(featureClass.get(), nullptr, nullptr, nullptr, nullptr,
                                                  results.put());
        CheckIds(hr, results.get(), ids);
        results.reset();
        hr = solutions->FindEndpointGaps(featureClass.get(), nullptr, others.get(), nullptr, distance, nullptr,
                                         nullptr, results.put());
        CheckIds(hr, results.get(), ids);
        results.reset();
        hr = solutions->FindUntouchedFeatures(featureClass.get(), nullptr, others.get(), nullptr, nullptr, nullptr,
                                              results.put());
        CheckIds(hr, results.get(), ids);
    }
    for (ComPtr<IFeatureClass>& featureClass : classes)
        featureClass.query<IDataset>()->Delete();
    return 0;
}
