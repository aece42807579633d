// Reads arbitrary bytes (as UTF-8), or a real definition's WKT with the
// bytes written over part of it, as a spatial reference text through the
// factory. The status must be success or one of the reader's refusals; a
// spatial reference read must print, persist, and read back from its own
// text as an equivalent one.
#include "SpatialReferenceFuzzing.h"

#include "com/utf8.h"

#include <cstdint>
#include <string_view>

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
