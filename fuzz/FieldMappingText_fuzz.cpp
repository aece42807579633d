// Reads arbitrary text as a field mapping (SetAsText), every table path
// resolving to a table that answers every field name. No exception may
// escape and a refused text leaves the mapping empty. After a success, the
// text written reads into a mapping that writes the same text, and reading
// that again gives the same maps.
#include "FieldMappingFuzzing.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fieldmappingfuzzing;
    InstallClasses();
    try {
        auto mapping = NewMapping();
        ComPtr<IGPMessage> message;
        const BString text(valuefuzzing::CharactersFromBytes(data, size));
        const HRESULT hr = QueryAs<IGPValue>(mapping.get())->SetAsText(text.get(), message.put());
        VALUE_FUZZ_CHECK(hr == S_OK || FAILED(hr));
        if (FAILED(hr)) {
            LONG count = -1;
            VALUE_FUZZ_CHECK(mapping->get_FieldMapCount(&count) == S_OK && count == 0);
            return 0;
        }
        const std::wstring written = TextOf(mapping.get());
        auto again = MappingOfText(written);
        VALUE_FUZZ_CHECK(TextOf(again.get()) == written);
        auto third = MappingOfText(written);
        VALUE_FUZZ_CHECK(ReadingsOf(third.get()) == ReadingsOf(again.get()));
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
