// The stored form of a string value (SaveObject, then LoadObject back)
// against copying the same bytes twice, at three lengths of text.
#include "benchmarks/LibraryClasses.h"

#include "com/stream.h"
#include "oxbase/BString.h"
#include "oxbase/ObjectStream.h"
#include "oxbase/OxCreateInstance.h"
#include "values/GPString.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Text of the given length with characters of the basic plane beyond ASCII.
std::wstring TextOfLength(std::size_t length)
{
    std::wstring text(length, L'\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<wchar_t>(i % 7 == 0 ? 0x00E9 + i % 13 : L'a' + i % 26);
    return text;
}

ULONG StoredSize(IStream* stream)
{
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    return static_cast<ULONG>(stat.cbSize.QuadPart);
}

void StreamTextLibrary(benchmark::State& state)
{
    bench::InstallLibraryClasses();
    ComPtr<IGPString> value;
    OxCreateInstance(kavo::CLSID_GPString, value);
    BString text(TextOfLength(static_cast<std::size_t>(state.range(0))));
    value->put_Value(text.get());
    ComPtr<IStream> stream;
    CreateMemoryStream(stream.put());
    for (auto _ : state) {
        stream->SetSize(ULARGE_INTEGER{0});
        stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
        SaveObject(stream.get(), value.get(), FALSE);
        stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
        ComPtr<IGPValue> loaded;
        benchmark::DoNotOptimize(LoadObject(stream.get(), {kavo::CLSID_GPString}, loaded));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * StoredSize(stream.get()));
}
BENCHMARK(StreamTextLibrary)->Name("StreamText/Library")->Arg(10)->Arg(1000)->Arg(100000);

// The bytes of the stored form copied out and back, each time into a new
// block, as a save and a load must at least do.
void StreamTextBaseline(benchmark::State& state)
{
    const std::size_t bytes = 4 + 2 * static_cast<std::size_t>(state.range(0));
    const std::unique_ptr<char[]> source(new char[bytes]());
    for (auto _ : state) {
        std::unique_ptr<char[]> saved(new char[bytes]);
        std::memcpy(saved.get(), source.get(), bytes);
        benchmark::DoNotOptimize(saved.get());
        std::unique_ptr<char[]> loaded(new char[bytes]);
        std::memcpy(loaded.get(), saved.get(), bytes);
        benchmark::DoNotOptimize(loaded.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(StreamTextBaseline)->Name("StreamText/Baseline")->Arg(10)->Arg(1000)->Arg(100000);

} // namespace
