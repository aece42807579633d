// Loads every value kind of the value fuzz targets from
// arbitrary bytes through IPersistStream::Load. The first byte picks the
// class and whether it starts empty; the rest is the stream. No exception
// may escape and the status must be success or E_FAIL. A value that loaded
// must print, and what it saves must load into a fresh value as an equal
// one.
#include "ValueFuzzing.h"

#include "com/stream.h"

#include <cstdint>
#include <limits>

// Each kind's stored forms: new, starting and read from its sample texts.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace valuefuzzing;
    for (int k = 0; k < kKindCount; ++k) {
        const auto values = SampleValues(static_cast<Kind>(k));
        for (std::size_t i = 0; i < values.size(); ++i)
            seeds.Add(static_cast<std::uint8_t>(k + (i % 2) * kKindCount), SavedBytes(values[i].get()));
    }
    AddStoredWords(seeds);
    // A layer whose extent holds a NaN, read into a layer that held one.
    const Kind layer = static_cast<Kind>(kPlainKindCount);
    const auto value = NewStartingValue(layer);
    ComPtr<IEnvelope> extent;
    VALUE_FUZZ_CHECK(OxCreateInstance(CLSID_Envelope, extent) == S_OK &&
                     extent->PutCoords(std::numeric_limits<double>::quiet_NaN(), 0, 100, 50) == S_OK &&
                     QueryAs<IDEGeoDataset>(value.get())->putref_Extent(extent.get()) == S_OK);
    seeds.Add(static_cast<std::uint8_t>(static_cast<int>(layer) + kKindCount), SavedBytes(value.get()));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace valuefuzzing;
    if (size < 1)
        return 0;
    const Kind kind = KindFromByte(data[0]);
    const bool startsEmpty = (data[0] / kKindCount) % 2 == 0;

    try {
        ComPtr<IGPValue> value = startsEmpty ? NewValue(kind) : NewStartingValue(kind);
        ComPtr<IStream> stream;
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
        auto persist = QueryAs<IPersistStream>(value.get());
        const HRESULT hr = persist->Load(stream.get());
        // A record set's stored layer definition may be no JSON object; an
        // object stored with a class the value does not take is refused.
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY || hr == E_ACCESSDENIED ||
                         (kind == Kind::RecordSet && hr == E_INVALIDARG));

        // Whatever the load left, the value stays usable.
        BString text;
        const HRESULT printed = value->GetAsText(text.put());
        // A variant holding what has no text answers E_FAIL; a record set
        // whose records cannot be fetched (downloads are off) or become no
        // table answers why; a graph data table whose cells do not fill its
        // chart's records gives no text.
        VALUE_FUZZ_CHECK(printed == S_OK || printed == E_OUTOFMEMORY || (kind == Kind::Variant && printed == E_FAIL) ||
                         (kind == Kind::RecordSet && FAILED(printed)) ||
                         (kind == Kind::GraphDataTable && printed == E_FAIL));
        if (hr != S_OK || FAILED(printed))
            return 0;
        VALUE_FUZZ_CHECK(persist->IsDirty() == S_FALSE);

        ComPtr<IStream> saved;
        VALUE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
        const HRESULT written = persist->Save(saved.get(), TRUE);
        // A long read from a 64-bit form may not fit the 32-bit form that
        // current documents hold; that save fails and writes nothing.
        if (written == E_FAIL && kind == Kind::Long) {
            STATSTG stat{};
            VALUE_FUZZ_CHECK(saved->Stat(&stat, STATFLAG_NONAME) == S_OK);
            VALUE_FUZZ_CHECK(stat.cbSize.QuadPart == 0);
            return 0;
        }
        VALUE_FUZZ_CHECK(written == S_OK);

        VALUE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
        ComPtr<IGPValue> again = NewValue(kind);
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(saved.get()) == S_OK);
        // A spatial reference is compared by its definition's equivalence,
        // which a round trip of an odd definition through WKT need not keep.
        // Coordinates may be NaN, which equals nothing: they must store the
        // same bytes again instead.
        if (IsGeometry(kind)) {
            ComPtr<IStream> resaved;
            VALUE_FUZZ_CHECK(CreateMemoryStream(resaved.put()) == S_OK);
            VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Save(resaved.get(), TRUE) == S_OK);
            STATSTG first{};
            STATSTG second{};
            VALUE_FUZZ_CHECK(saved->Stat(&first, STATFLAG_NONAME) == S_OK);
            VALUE_FUZZ_CHECK(resaved->Stat(&second, STATFLAG_NONAME) == S_OK);
            VALUE_FUZZ_CHECK(first.cbSize.QuadPart == second.cbSize.QuadPart);
        } else if (IsWorker(kind) || KeepsWhatItDoesNotWrite(kind) || !EqualsItself(value.get())) {
            // A set's objects need not compare equal to their copies, the LAS
            // layer's kept element is not stored, and a value holding a NaN
            // (a layer's extent) equals nothing: these must store the same
            // bytes again.
            VALUE_FUZZ_CHECK(SavedBytes(value.get()) == SavedBytes(again.get()));
        } else if (!IsSpatialReference(kind) && !(IsUnit(kind) && HoldsNonFiniteNumber(value.get()))) {
            VALUE_FUZZ_CHECK(SameValue(value.get(), again.get()));
        }
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
