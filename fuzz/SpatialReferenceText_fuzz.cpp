// Reads arbitrary bytes (as UTF-8), or a real definition's WKT with the
// bytes written over part of it, as a spatial reference text through the
// factory. The status must be success or one of the reader's refusals; a
// spatial reference read must print, persist, and read back from its own
// text as an equivalent one.
#include "SpatialReferenceFuzzing.h"

#include "com/utf8.h"

#include <cstdint>
#include <string>
#include <string_view>

// Each definition's text as the library writes it (after a blank where its
// first byte would ask for a mutation), the same written over at a few
// places, and texts naming a definition another way.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace srfuzzing;
    using fuzztarget::Bytes;
    for (std::size_t definition = 0; definition < kDefinitionCount; ++definition) {
        const std::uint8_t header[] = {FirstByteOf(definition, false, true), 0, 0};
        BString wkt;
        LONG count = 0;
        VALUE_FUZZ_CHECK(QueryAs<ISpatialReferenceText>(FromCode(MutationOf(header, 3).code).get())
                             ->ExportToText(wkt.put(), &count) == S_OK);
        std::string text = platform::SystemFromWide(wkt.view());
        if (!text.empty() && text[0] % 2 == 1)
            text.insert(text.begin(), ' ');
        seeds.Add(Bytes(text.begin(), text.end()));
        for (const auto& [offset, over] : {std::pair<std::uint8_t, std::string_view>{8, "\""}, {60, "1e308"}, {255, "]]"}})
        {
            Bytes input{header[0], offset, 0};
            input.insert(input.end(), over.begin(), over.end());
            seeds.Add(input);
        }
    }
    for (const wchar_t* text : {L"EPSG:4326", L"+proj=longlat +datum=WGS84 +no_defs", L"WGS 84"})
        seeds.Add(Text::Utf8, text);
    seeds.Words(Text::Utf8, {L"GEOGCS[", L"PROJCS[", L"GEOGCRS[", L"PROJCRS[", L"VERTCS[", L"COMPD_CS[", L"DATUM[",
                             L"SPHEROID[", L"PRIMEM[", L"UNIT[", L"AXIS[", L"AUTHORITY[\"EPSG\",", L"PROJECTION[",
                             L"PARAMETER[", L"TOWGS84[", L"\"Degree\",0.0174532925199433", L"1e308", L"-"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace srfuzzing;
    try {
        const auto factory = Factory();
        const Mutation mutation = MutationOf(data, size);
        std::wstring text;
        if (mutation.mutate) {
            BString wkt;
            LONG count = 0;
            VALUE_FUZZ_CHECK(QueryAs<ISpatialReferenceText>(FromCode(mutation.code).get())
                                 ->ExportToText(wkt.put(), &count) == S_OK);
            std::string bytes = platform::SystemFromWide(wkt.view());
            Overwrite(bytes, mutation.offset, data + 3, size - 3);
            text = platform::WideFromSystem(bytes);
        } else {
            text = platform::WideFromSystem(std::string_view(reinterpret_cast<const char*>(data), size));
        }
        ComPtr<ISpatialReference> sr;
        const HRESULT hr = factory->CreateFromText(BString(text).get(), sr.put(), nullptr);
        VALUE_FUZZ_CHECK(hr == S_OK || IsReaderRefusal(hr));
        VALUE_FUZZ_CHECK((hr == S_OK) == static_cast<bool>(sr));
        if (hr != S_OK)
            return 0;
        CheckUsable(sr.get());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
