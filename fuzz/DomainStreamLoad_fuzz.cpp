// Loads the domains of the kind table from arbitrary bytes through
// IPersistStream::Load. The first byte picks the class; the rest is the
// stream. No exception may escape and the status must be success or a
// failure the domains document. A domain that loaded must save, and what it
// saves must load into a fresh domain of its class as an equal one.
#include "DomainFuzzing.h"

#include "com/stream.h"

#include <cstdint>

// The stored form of every domain kind, new and holding members.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    using namespace domainfuzzing;
    InstallClasses();
    for (const SampleDomain& sample : SampleDomains())
        seeds.Add(sample.kind, SavedBytes(sample.domain.get()));
    AddDomainWords(seeds, Text::Utf16);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace domainfuzzing;
    if (size < 1)
        return 0;
    InstallClasses();
    const DomainKind& kind = KindFromByte(data[0]);

    try {
        ComPtr<IUnknown> domain = NewDomain(kind);
        ComPtr<IStream> stream;
        VALUE_FUZZ_CHECK(CreateMemoryStreamOnBytes(data + 1, static_cast<ULONG>(size - 1), stream.put()) == S_OK);
        auto persist = QueryAs<IPersistStream>(domain.get());
        const HRESULT hr = persist->Load(stream.get());
        VALUE_FUZZ_CHECK(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
        if (hr != S_OK)
            return 0;
        if (kind.loadClearsChange)
            VALUE_FUZZ_CHECK(persist->IsDirty() == S_FALSE);

        ComPtr<IStream> saved;
        VALUE_FUZZ_CHECK(CreateMemoryStream(saved.put()) == S_OK);
        VALUE_FUZZ_CHECK(persist->Save(saved.get(), TRUE) == S_OK);
        VALUE_FUZZ_CHECK(saved->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr) == S_OK);
        ComPtr<IUnknown> again = NewDomain(kind);
        VALUE_FUZZ_CHECK(QueryAs<IPersistStream>(again.get())->Load(saved.get()) == S_OK);
        CheckReadBack(kind, domain.get(), again.get());
    } catch (...) {
        VALUE_FUZZ_CHECK(!"an exception escaped");
    }
    return 0;
}
