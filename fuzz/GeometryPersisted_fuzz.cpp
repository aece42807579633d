// Loads the geometry library's shapes (envelope, point, polyline, polygon)
// from arbitrary bytes, as a stream (IPersistStream::Load) or as XML
// (IXMLSerialize::Deserialize); and a record's shape as rows carry it, as
// ISO WKT in record-set JSON or as WKB in a record set's stored form. The
// first byte picks the shape and the form; the rest is the stream, the
// document or the shape's text or bytes. No exception may escape, the
// status must be success or a failure, and a shape that loaded must answer
// its queries and store itself again in the same bytes; a record's shape
// that was read writes JSON that reads back, the same once read back.
#include "FuzzTarget.h"

#include "com/com.h"
#include "com/stream.h"
#include "elemfound/XmlSerialize.h"
#include "geometry/Geometry.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "storefound/IRecordSet.h"
#include "storefound/RecordSetJSON.h"

#include <ogr_api.h>

#include <cstdint>
#include <string>

namespace {

using fuzztarget::Text;

constexpr CLSID kShapes[] = {CLSID_Envelope, CLSID_Point, CLSID_Polyline, CLSID_Polygon};

// The forms the first byte picks (after the shape).
enum class Form { Stream, Xml, Wkt, Wkb };

// A record set of one shape field and one record, whose shape is the text.
std::wstring RecordsOfShapeText(std::wstring_view wkt)
{
    std::wstring json = LR"({"geometryType":4,"hasZ":true,"hasM":true,"fields":[{"name":"Shape","type":"Geometry"}],)"
                        LR"("records":[{"geometry":")";
    for (const wchar_t c : wkt) {
        if (c == L'"' || c == L'\\')
            json += L'\\';
        if (c >= 0x20)
            json += c;
    }
    return json + L"\"}]}";
}

ComPtr<IRecordSetJSONConverter> Converter()
{
    ComPtr<IRecordSetJSONConverter> converter;
    FUZZ_CHECK(OxCreateInstance(CLSID_RecordSetJSONConverter, converter) == S_OK && converter);
    return converter;
}

// The stored form of a record set whose one value is a shape given as WKB:
// the stored form of a point's record set with its WKB (the last value, 21
// bytes after their 32-bit count) put in place.
fuzztarget::Bytes StoredWithShape(const std::uint8_t* wkb, std::size_t size)
{
    ComPtr<IRecordSet> point;
    FUZZ_CHECK(Converter()->ReadRecordSet(BString(RecordsOfShapeText(L"POINT (1 2)")).get(), point.put()) == S_OK);
    fuzztarget::Bytes bytes = fuzztarget::ObjectBytes(point.get());
    constexpr std::size_t kPointWkb = 21;
    FUZZ_CHECK(bytes.size() > kPointWkb + 4);
    bytes.resize(bytes.size() - kPointWkb - 4);
    const auto count = static_cast<std::uint32_t>(size);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(count >> shift));
    bytes.insert(bytes.end(), wkb, wkb + size);
    return bytes;
}

// A record's shape read: its JSON reads back, and once read back it writes
// the same text again (the first text may round coordinates, as WKT does).
void CheckRecordShape(IRecordSet* records)
{
    auto converter = Converter();
    const auto rewritten = [&](BSTR text, BString& again) {
        ComPtr<IRecordSet> reread;
        FUZZ_CHECK(converter->ReadRecordSet(text, reread.put()) == S_OK);
        FUZZ_CHECK(converter->WriteRecordSet(reread.get(), nullptr, VARIANT_FALSE, again.put()) == S_OK);
    };
    BString written, second, third;
    const HRESULT hr = converter->WriteRecordSet(records, nullptr, VARIANT_FALSE, written.put());
    FUZZ_CHECK(hr == S_OK || hr == E_OUTOFMEMORY);
    if (hr != S_OK)
        return;
    rewritten(written.get(), second);
    rewritten(second.get(), third);
    FUZZ_CHECK(second.view() == third.view());
}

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
    // Records' shapes: with Z, M, several parts, curves, empty.
    constexpr auto kWktForm = static_cast<std::uint8_t>(static_cast<int>(Form::Wkt) * std::size(kShapes));
    constexpr auto kWkbForm = static_cast<std::uint8_t>(static_cast<int>(Form::Wkb) * std::size(kShapes));
    for (const char* wkt : {"POINT ZM (1 2 3 4)", "LINESTRING M (0 0 1,1 1 2)", "POLYGON Z ((0 0 1,1 0 2,1 1 3,0 0 1))",
                            "MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,6 5,6 6,5 5)))", "POINT EMPTY",
                            "CIRCULARSTRING (0 0,1 1,2 0)", "GEOMETRYCOLLECTION (POINT (1 2))"}) {
        seeds.Add(kWktForm, Text::Characters, std::wstring(wkt, wkt + std::char_traits<char>::length(wkt)));
        OGRGeometryH geometry = nullptr;
        char* cursor = const_cast<char*>(wkt);
        FUZZ_CHECK(OGR_G_CreateFromWkt(&cursor, nullptr, &geometry) == OGRERR_NONE);
        fuzztarget::Bytes wkb(static_cast<std::size_t>(OGR_G_WkbSize(geometry)));
        FUZZ_CHECK(OGR_G_ExportToIsoWkb(geometry, wkbNDR, wkb.data()) == OGRERR_NONE);
        OGR_G_DestroyGeometry(geometry);
        seeds.Add(kWkbForm, wkb);
    }
    seeds.Words(Text::Characters, {L"EnvelopeN", L"PointN", L"PolylineN", L"PolygonN", L"<XMin>", L"<YMax>", L"<X>",
                                   L"<Y>", L"<Path", L"<Ring", L"<PointArray", L"NaN", L"1e308",
                                   L"xsi:type=\"typens:", L"EMPTY", L" ZM ", L" Z ", L" M ", L"MULTI",
                                   L"CURVEPOLYGON", L"TIN", L"(", L")", L","});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const CLSID& clsid = kShapes[data[0] % std::size(kShapes)];
    const auto form = static_cast<Form>((data[0] / std::size(kShapes)) % 4);
    const bool asXml = form == Form::Xml;

    try {
        if (form == Form::Wkt || form == Form::Wkb) {
            ComPtr<IRecordSet> records;
            HRESULT hr = E_FAIL;
            if (form == Form::Wkt) {
                std::wstring text;
                for (std::size_t i = 1; i < size; ++i)
                    text += static_cast<wchar_t>(data[i]);
                hr = Converter()->ReadRecordSet(BString(RecordsOfShapeText(text)).get(), records.put());
            } else {
                const fuzztarget::Bytes bytes = StoredWithShape(data + 1, size - 1);
                ComPtr<IStream> stream;
                FUZZ_CHECK(CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) ==
                           S_OK);
                hr = LoadObject(stream.get(), {CLSID_RecordSet}, records);
            }
            FUZZ_CHECK(SUCCEEDED(hr) == static_cast<bool>(records));
            if (records)
                CheckRecordShape(records.get());
            return 0;
        }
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
