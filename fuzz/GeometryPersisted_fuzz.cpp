// Loads the geometry library's shapes (envelope, point, polyline, polygon)
// from arbitrary bytes, as a stream (IPersistStream::Load) or as XML
// (IXMLSerialize::Deserialize). The first byte picks the shape and the
// form; the rest is the stream or the document. No exception may escape,
// the status must be success or a failure, and a shape that loaded must
// answer its queries and store itself again in the same bytes.
#include "FuzzTarget.h"

#include "com/com.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <cstdint>
#include <string>

namespace {

using fuzztarget::Text;

constexpr CLSID kShapes[] = {CLSID_Envelope, CLSID_Point, CLSID_Polyline, CLSID_Polygon};

// Whatever was read, the shape answers its queries.
void Exercise(IGeometry* shape)
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    FUZZ_CHECK(shape->get_IsEmpty(&flag) == S_OK);
    ComPtr<IEnvelope> bounds;
    FUZZ_CHECK(SUCCEEDED(shape->get_Envelope(bounds.put())));
    if (auto validity = QueryAs<IGeometryValidity>(shape))
        FUZZ_CHECK(validity->get_IsValid(&flag) == S_OK);
    double measure = 0;
    if (auto area = QueryAs<IArea>(shape))
        FUZZ_CHECK(SUCCEEDED(area->get_Area(&measure)));
    if (auto curve = QueryAs<ICurve>(shape))
        FUZZ_CHECK(SUCCEEDED(curve->get_Length(&measure)));
    if (auto relation = QueryAs<IRelationalOperator>(shape))
        FUZZ_CHECK(SUCCEEDED(relation->Contains(bounds.get(), &flag)));
}

} // namespace

// The stored form and XML of each shape, empty and holding coordinates: an
// envelope, a point, a bent polyline, a closed ring.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::vector<ComPtr<IGeometry>> shapes[std::size(kShapes)];
    for (std::size_t i = 0; i < std::size(kShapes); ++i) {
        ComPtr<IGeometry> empty;
        FUZZ_CHECK(OxCreateInstance(kShapes[i], empty) == S_OK);
        shapes[i].push_back(empty);
        ComPtr<IGeometry> held;
        FUZZ_CHECK(OxCreateInstance(kShapes[i], held) == S_OK);
        if (auto envelope = QueryAs<IEnvelope>(held.get()))
            FUZZ_CHECK(envelope->PutCoords(-180, -90.5, 180, 1e7) == S_OK);
        else if (auto point = QueryAs<IPnt>(held.get()))
            FUZZ_CHECK(point->PutCoords(12.25, -3) == S_OK);
        else
            for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {0.0, 0.0}})
                FUZZ_CHECK(QueryAs<IPointCollection>(held.get())->AddPointCoords(x, y) == S_OK);
        shapes[i].push_back(held);
    }
    for (std::size_t i = 0; i < std::size(kShapes); ++i)
        for (const ComPtr<IGeometry>& shape : shapes[i]) {
            const auto first = static_cast<std::uint8_t>(i);
            seeds.Add(first, SavedBytes(shape.get()));
            seeds.Add(static_cast<std::uint8_t>(first + std::size(kShapes)), Text::Characters,
                      XmlOf(shape.get(), L"Shape"));
        }
    seeds.Words(Text::Characters, {L"EnvelopeN", L"PointN", L"PolylineN", L"PolygonN", L"<XMin>", L"<YMax>", L"<X>",
                                   L"<Y>", L"<Path", L"<Ring", L"<PointArray", L"NaN", L"1e308",
                                   L"xsi:type=\"typens:"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const CLSID& clsid = kShapes[data[0] % std::size(kShapes)];
    const bool asXml = (data[0] / std::size(kShapes)) % 2 != 0;

    try {
        ComPtr<IGeometry> shape;
        FUZZ_CHECK(OxCreateInstance(clsid, shape) == S_OK);
        HRESULT hr = E_FAIL;
        if (asXml) {
            std::wstring text;
            for (std::size_t i = 1; i < size; ++i)
                text += static_cast<wchar_t>(data[i]);
            hr = XmlDeserializeInto(text.c_str(), shape.get());
        } else {
            ComPtr<IStream> stream;
            FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
            hr = QueryAs<IPersistStream>(shape.get())->Load(stream.get());
        }
        FUZZ_CHECK(SUCCEEDED(hr) || FAILED(hr));
        Exercise(shape.get());
        if (FAILED(hr))
            return 0;

        const fuzztarget::Bytes bytes = fuzztarget::SavedBytes(shape.get());
        ComPtr<IGeometry> again;
        FUZZ_CHECK(OxCreateInstance(clsid, again) == S_OK);
        ComPtr<IStream> stream;
        FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) == S_OK);
        FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(stream.get()) == S_OK);
        FUZZ_CHECK(fuzztarget::SavedBytes(again.get()) == bytes);
    } catch (...) {
        FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
