/*
 * Times saving a value and loading it back, and, as the floor for that cost, moving the same bytes
 * through a memory stream. Both loops make a new stream each round, write to it, return to its
 * start and read. CopyRounds gets its bytes from SavedBytes once, before timing, so no work of the
 * value itself is counted there.
 */
#include "benchmarks/PersistRounds.h"

#include "com/stream.h"

#include <vector>

namespace bench {
namespace {

std::vector<unsigned char> SavedBytes(IGPValue* value)
{
    ComPtr<IStream> saved;
    CreateMemoryStream(saved.put());
    QueryAs<IPersistStream>(value)->Save(saved.get(), FALSE);
    STATSTG stat{};
    saved->Stat(&stat, STATFLAG_NONAME);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    // Saving leaves the position after the last byte, so a read without this seek would find
    // nothing.
    saved->Seek(start, STREAM_SEEK_SET, nullptr);
    saved->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    return bytes;
}

} // namespace

void SaveLoadRounds(benchmark::State& state, IGPValue* value, ComPtr<IGPValue> (*fresh)())
{
    auto persist = QueryAs<IPersistStream>(value);
    for (auto _ : state) {
        ComPtr<IStream> stream;
        CreateMemoryStream(stream.put());
        persist->Save(stream.get(), FALSE);
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        // A new object each round, so its creation is timed too.
        auto again = fresh().query<IPersistStream>();
        if (FAILED(again->Load(stream.get())))
            state.SkipWithError("the value does not load");
        benchmark::DoNotOptimize(again.get());
    }
}

void CopyRounds(benchmark::State& state, IGPValue* value)
{
    const auto bytes = SavedBytes(value);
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

} // namespace bench
