// Writes arbitrary bytes as a ".csv" file in a folder of its own and reads
// it into a pairwise weights table through SetAsText. No exception may
// escape; the state must be the comma-separated kind or one of the table
// readers' failures, which empty the table (-3, -4) or keep it (-1, -5);
// a table read prints.
#include "ValueFuzzing.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Comparison tables as ".csv" files: with weights, without, ratios as
// fractions, quoted names and a table that misses a column.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using fuzztarget::Text;
    for (const wchar_t* table : {L"Variables,A,B,C,Weights\n A,1,3,5,0.5\nB,1/3,1,2,0.3\nC,0.2,0.5,1,0.2\n",
                                 L"Variables,Slope,Roads\r\nSlope,1,7\r\nRoads,1/7,1\r\n",
                                 L"\"Variables\",\"x y\",\"z\"\n\"x y\",1,9\n\"z\",0.111,1\n",
                                 L"Variables,A\nA,1\nB,2\n"})
        seeds.Add(Text::Characters, table);
    seeds.Words(Text::Characters, {L"Variables", L"Weights", L",", L"\"", L"\r\n", L"1/", L"1e308", L"NaN"});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace valuefuzzing;
    EnterEmptyFolder();
    char buffer[4096];
    VALUE_FUZZ_CHECK(::getcwd(buffer, sizeof buffer) != nullptr);
    const std::string path = std::string(buffer) + "/comparisons.csv";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        VALUE_FUZZ_CHECK(file != nullptr);
        VALUE_FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
        std::fclose(file);
    }
    try {
        ComPtr<IGPValue> value = NewStartingValue(Kind::PairwiseWeightsTable);
        ComPtr<IGPValue> before = NewStartingValue(Kind::PairwiseWeightsTable);
        BString text(std::wstring(path.begin(), path.end()));
        ComPtr<IGPMessage> message;
        VALUE_FUZZ_CHECK(value->SetAsText(text.get(), message.put()) == S_OK);
        const LONG state = PairwiseState(value.get());
        VALUE_FUZZ_CHECK(state == 4 || state == -1 || state == -3 || state == -4 || state == -5);
        if (state == -3 || state == -4)
            VALUE_FUZZ_CHECK(IsEmptyValue(value.get()));
        if (state == -1 || state == -5)
            VALUE_FUZZ_CHECK(SameValue(value.get(), before.get()));
        BString printed;
        VALUE_FUZZ_CHECK(value->GetAsText(printed.put()) == S_OK);
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    std::remove(path.c_str());
    return 0;
}
