// A value table of 10,000 records of a string, a long and a double: stream
// Save and Load against copying the same bytes, as a ratio (the goal is at
// most three times the copy).
#include "benchmarks/LibraryClasses.h"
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

ComPtr<IGPValue> NewTable()
{
    bench::InstallLibraryClasses();
    ComPtr<IGPValueTableType> columns;
    OxCreateInstance(kavo::CLSID_GPValueTableType, columns);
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
        text += L"'road " + std::to_wstring(i) + L"' " + std::to_wstring(i * 7919) + L" " +
                std::to_wstring(i) + L".25";
    }
    auto table = NewTable();
    BString input(text);
    ComPtr<IGPMessage> message;
    table->SetAsText(input.get(), message.put());
    return table;
}

std::vector<unsigned char> SavedBytes(IGPValue* table)
{
    ComPtr<IStream> saved;
    CreateMemoryStream(saved.put());
    QueryAs<IPersistStream>(table)->Save(saved.get(), FALSE);
    STATSTG stat{};
    saved->Stat(&stat, STATFLAG_NONAME);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    saved->Seek(start, STREAM_SEEK_SET, nullptr);
    saved->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    return bytes;
}

void SaveLoadLibrary(benchmark::State& state)
{
    auto table = FullTable();
    auto persist = table.query<IPersistStream>();
    for (auto _ : state) {
        ComPtr<IStream> stream;
        CreateMemoryStream(stream.put());
        persist->Save(stream.get(), FALSE);
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        auto again = NewTable().query<IPersistStream>();
        if (FAILED(again->Load(stream.get())))
            state.SkipWithError("the table does not load");
        benchmark::DoNotOptimize(again.get());
    }
}
BENCHMARK(SaveLoadLibrary)->Name("ValueTable/SaveLoad/Library")->Unit(benchmark::kMillisecond);

void SaveLoadBaseline(benchmark::State& state)
{
    auto table = FullTable();
    const auto bytes = SavedBytes(table.get());
    for (auto _ : state) {
        ComPtr<IStream> stream;
        CreateMemoryStream(stream.put());
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        std::vector<unsigned char> copy(bytes.size());
        stream->Read(copy.data(), static_cast<ULONG>(copy.size()), nullptr);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(SaveLoadBaseline)->Name("ValueTable/SaveLoad/Baseline")->Unit(benchmark::kMillisecond);

} // namespace
