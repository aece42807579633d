// Writes arbitrary bytes as a ".csv" file in a folder of its own and reads
// it into a pairwise weights table through SetAsText. No exception may
// escape; the state must be the comma-separated kind or one of the table
// readers' failures, which empty the table (-3, -4) or keep it (-1, -5);
// a table read prints.
#include "ValueFuzzing.h"

#include <cstdint>
#include <cstdio>
#include <string>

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
