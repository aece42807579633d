// A value table of 10,000 records of a string, a long and a double: stream
// Save and Load against copying the same bytes, as a ratio (the goal is at
// most three times the copy).
#include "benchmarks/LibraryClasses.h"
#include "benchmarks/PersistRounds.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "tables/GPValueTable.h"
#include "toolrunner/GPMessage.h"
#include "values/GPDouble.h"
#include "values/GPLong.h"
#include "values/GPString.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kRecords = 10000;

// Makes an empty table: the column type carries the three data types, and CreateValue gets no
// text. FullTable fills one of these, and the load rounds receive this function to make others
// with the same columns.
ComPtr<IGPValue> NewTable()
{
    bench::InstallLibraryClasses();
    ComPtr<IGPValueTableType> columns;
    OxCreateInstance(kavo::CLSID_GPValueTableType, columns);
    // The order of the types is the order of the cells in the text that FullTable builds; change
    // one and the other must follow.
    for (const CLSID* type : {&kavo::CLSID_GPStringType, &kavo::CLSID_GPLongType, &kavo::CLSID_GPDoubleType}) {
        ComPtr<IGPDataType> column;
        OxCreateInstance(*type, column);
        columns->AddDataType(column.get(), nullptr, 0, nullptr);
    }
    ComPtr<IGPValue> table;
    columns.query<IGPDataType>()->CreateValue(nullptr, table.put());
    return table;
}

ComPtr<IGPValue> FullTable()
{
    std::wstring text;
    for (int i = 0; i < kRecords; ++i) {
        if (i > 0)
            text += L';';
        // Record 2 reads 'road 2' 15838 2.25. The quotes hold the space inside the first cell, as
        // spaces also part the cells. The largest product, 9999 * 7919 = 79182081, fits an int.
        text += L"'road " + std::to_wstring(i) + L"' " + std::to_wstring(i * 7919) + L" " +
                std::to_wstring(i) + L".25";
    }
    auto table = NewTable();
    BString input(text);
    ComPtr<IGPMessage> message;
    table->SetAsText(input.get(), message.put());
    return table;
}

// The temporary table lives until the end of the full expression, so the raw pointer stays valid
// through all the rounds.
void SaveLoadLibrary(benchmark::State& state) { bench::SaveLoadRounds(state, FullTable().get(), &NewTable); }
BENCHMARK(SaveLoadLibrary)->Name("ValueTable/SaveLoad/Library")->Unit(benchmark::kMillisecond);

void SaveLoadBaseline(benchmark::State& state) { bench::CopyRounds(state, FullTable().get()); }
BENCHMARK(SaveLoadBaseline)->Name("ValueTable/SaveLoad/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
