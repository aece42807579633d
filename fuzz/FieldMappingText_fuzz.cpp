// Reads arbitrary text as a field mapping (SetAsText), every table path
// resolving to a table that answers every field name. No exception may
// escape and a refused text leaves the mapping empty. After a success, the
// text written reads into a mapping that writes the same text, and reading
// that again gives the same maps.
#include "FieldMappingFuzzing.h"

#include <cstdint>

// The texts of mappings: two maps joining two tables' fields with merge
// rules, a delimiter and positions, and names the text must quote.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace fieldmappingfuzzing;
    InstallClasses();
    for (const wchar_t* text :
         {LR"(NAME "Full name" true true false 50 Text 0 0,Join,", ",C:\data\a.gdb\parcels,NAME,0,9,.\owners,NAME,-1,-1)",
          LR"(POP "POP" true false true 4 Long 0 0,Sum,#,parcels,POP,-1,-1,owners,POP,-1,-1;AREA 'a;b' true true false 8 Double 3 2,First,#,t,AREA,-1,-1)"}) {
        auto mapping = NewMapping();
        ComPtr<IGPMessage> message;
        if (QueryAs<IGPValue>(mapping.get())->SetAsText(BString(text).get(), message.put()) == S_OK)
            seeds.Add(fuzztarget::Text::Characters, TextOf(mapping.get()));
    }
    seeds.Words(fuzztarget::Text::Characters,
                {L"Text", L"Long", L"Short", L"Double", L"Float", L"Date", L"Blob", L"GUID", L"OID", L"Geometry",
                 L"None", L"First", L"Last", L"Join", L"Sum", L"Mean", L"Median", L"Mode", L"Min", L"Max", L"StdDev",
                 L"Count", L"Range", L"Variance", L"Unique", L"Concatenate", L"true", L"false", L"#", L",", L";",
                 L"\"", L"'", L"\\"});
}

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
