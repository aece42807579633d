// Loads the geometry library's shapes (envelope, point, polyline, polygon)
// from arbitrary bytes, as a stream (IPersistStream::Load) or as XML
// (IXMLSerialize::Deserialize). The first byte picks the shape and the
// form; the rest is the stream or the document. No exception may escape,
// the status must be success or a failure, and a shape that loaded must
// answer its queries and store itself again in the same bytes.
#include "com/com.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

#define GEOMETRY_FUZZ_CHECK(condition)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

constexpr CLSID kShapes[] = {CLSID_Envelope, CLSID_Point, CLSID_Polyline, CLSID_Polygon};

// Whatever was read, the shape answers its queries.
void Exercise(IGeometry* shape)
{
    VARIANT_BOOL flag = VARIANT_FALSE;
    GEOMETRY_FUZZ_CHECK(shape->get_IsEmpty(&flag) == S_OK);
    ComPtr<IEnvelope> bounds;
    GEOMETRY_FUZZ_CHECK(SUCCEEDED(shape->get_Envelope(bounds.put())));
    if (auto validity = QueryAs<IGeometryValidity>(shape))
        GEOMETRY_FUZZ_CHECK(validity->get_IsValid(&flag) == S_OK);
    double measure = 0;
    if (auto area = QueryAs<IArea>(shape))
        GEOMETRY_FUZZ_CHECK(SUCCEEDED(area->get_Area(&measure)));
    if (auto curve = QueryAs<ICurve>(shape))
        GEOMETRY_FUZZ_CHECK(SUCCEEDED(curve->get_Length(&measure)));
    if (auto relation = QueryAs<IRelationalOperator>(shape))
        GEOMETRY_FUZZ_CHECK(SUCCEEDED(relation->Contains(bounds.get(), &flag)));
}

std::string StoredBytes(IUnknown* shape)
{
    ComPtr<IStream> stream;
    GEOMETRY_FUZZ_CHECK(CreateMemoryStream(stream.put()) == S_OK);
    GEOMETRY_FUZZ_CHECK(QueryAs<IPersistStream>(shape)->Save(stream.get(), TRUE) == S_OK);
    STATSTG stat{};
    GEOMETRY_FUZZ_CHECK(stream->Stat(&stat, STATFLAG_NONAME) == S_OK);
    std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    GEOMETRY_FUZZ_CHECK(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
    ULONG read = 0;
    GEOMETRY_FUZZ_CHECK(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read) == S_OK);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const CLSID& clsid = kShapes[data[0] % std::size(kShapes)];
    const bool asXml = (data[0] / std::size(kShapes)) % 2 != 0;

    try {
        ComPtr<IGeometry> shape;
        GEOMETRY_FUZZ_CHECK(OxCreateInstance(clsid, shape) == S_OK);
        HRESULT hr = E_FAIL;
        if (asXml) {
            std::wstring text;
            for (std::size_t i = 1; i < size; ++i)
                text += static_cast<wchar_t>(data[i]);
            hr = XmlDeserializeInto(text.c_str(), shape.get());
        } else {
            ComPtr<IStream> stream;
            GEOMETRY_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
            hr = QueryAs<IPersistStream>(shape.get())->Load(stream.get());
        }
        GEOMETRY_FUZZ_CHECK(SUCCEEDED(hr) || FAILED(hr));
        Exercise(shape.get());
        if (FAILED(hr))
            return 0;

        const std::string bytes = StoredBytes(shape.get());
        ComPtr<IGeometry> again;
        GEOMETRY_FUZZ_CHECK(OxCreateInstance(clsid, again) == S_OK);
        ComPtr<IStream> stream;
        GEOMETRY_FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) == S_OK);
        GEOMETRY_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(stream.get()) == S_OK);
        GEOMETRY_FUZZ_CHECK(StoredBytes(again.get()) == bytes);
    } catch (...) {
        GEOMETRY_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
