// Loads a spatial reference of a geometry class through IPersistStream::Load
// and IXMLSerialize::Deserialize, from arbitrary bytes or from a real
// definition's saved bytes or XML with the input written over part of
// them. The input's first byte picks the form (bit 1: XML), the definition
// and whether to mutate (bit 0); unmutated input is loaded into an object
// of the class that the definition's kind has. A failure must be E_FAIL
// (or E_OUTOFMEMORY); whatever it leaves must stay usable, and a success
// must print and persist.
#include "SpatialReferenceFuzzing.h"

#include "com/utf8.h"
#include "elemfound/XmlSerialize.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace srfuzzing;
using fuzztarget::Bytes;
using fuzztarget::Text;

using fuzztarget::SavedBytes;

std::string XmlBytes(ISpatialReference* sr)
{
    BString xml;
    VALUE_FUZZ_CHECK(XmlSerializeObject(sr, L"SpatialReference", xml.put()) == S_OK);
    return platform::SystemFromWide(xml.view());
}

} // namespace

// Each definition's stored form and XML as they stand, and written over at
// a few places: a count, a number's digits, the end.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    for (std::size_t definition = 0; definition < kDefinitionCount; ++definition)
        for (const bool xml : {false, true}) {
            const std::uint8_t first = FirstByteOf(definition, xml, false);
            const std::uint8_t header[] = {first, 0, 0};
            const auto model = FromCode(MutationOf(header, 3).code);
            Bytes input(header, header + 3);
            if (xml) {
                const std::string text = XmlBytes(model.get());
                input.insert(input.end(), text.begin(), text.end());
            } else {
                const Bytes saved = SavedBytes(model.get());
                input.insert(input.end(), saved.begin(), saved.end());
            }
            seeds.Add(input);
            const auto mutated = static_cast<std::uint8_t>(first | 1);
            seeds.Add(Bytes{mutated, 20, 0, 0xFF, 0xFF, 0xFF, 0x7F});
            seeds.Add(Bytes{mutated, 200, 0, '9', '9', '.', '5'});
            seeds.Add(Bytes{mutated, 0xFF, 0xFF, '<', '/'});
        }
    seeds.Words(Text::Characters, {L"<WKT>", L"</WKT>", L"<WKID>", L"<XOrigin>", L"<XYScale>", L"<XYTolerance>",
                                   L"<HighPrecision>", L"GEOGCS[", L"PROJCS[", L"DATUM[", L"UNIT[", L"AUTHORITY[",
                                   L"ProjectedCoordinateSystem", L"GeographicCoordinateSystem",
                                   L"UnknownCoordinateSystem", L"xsi:type=\"typens:"});
    for (const CLSID& clsid : kSpatialReferenceClasses)
        seeds.Word(clsid);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const Mutation mutation = MutationOf(data, size);
    const bool xml = (data[0] & 2) != 0;
    try {
        const ComPtr<ISpatialReference> model = FromCode(mutation.code);
        CLSID clsid{};
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(model.get())->GetClassID(&clsid) == S_OK);
        ComPtr<ISpatialReference> sr;
        VALUE_FUZZ_CHECK(OxCreateInstance(clsid, sr) == S_OK);
        HRESULT hr = E_FAIL;
        if (xml) {
            std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
            if (mutation.mutate) {
                std::string base = XmlBytes(model.get());
                Overwrite(base, mutation.offset, data + 3, size - 3);
                bytes = std::move(base);
            }
            ComPtr<IXMLSerializeData> element;
            if (FAILED(CreateXmlReader(platform::WideFromSystem(bytes).c_str(), element.put())))
                return 0;
            hr = QueryAs<IXMLSerialize>(sr.get())->Deserialize(element.get());
        } else {
            std::vector<std::uint8_t> bytes(data + 3, data + size);
            if (mutation.mutate) {
                std::vector<std::uint8_t> base = SavedBytes(model.get());
                Overwrite(base, mutation.offset, data + 3, size - 3);
                bytes = std::move(base);
            }
            ComPtr<IStream> stream;
            VALUE_FUZZ_CHECK(
                CreateMemoryStreamOnBytes(bytes.data(), static_cast<ULONG>(bytes.size()), stream.put()) == S_OK);
            hr = QueryAs<IPersistStream>(sr.get())->Load(stream.get());
        }
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
        // An object made by class identifier holds no definition until a
        // load gives it one (the default, the unknown kind, holds its own).
        if (hr != S_OK && clsid != CLSID_UnknownCoordinateSystem)
            return 0;
        CheckUsable(sr.get());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
