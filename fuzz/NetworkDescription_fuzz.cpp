// Feeds arbitrary bytes to the network data service's description reader,
// as a download would hand them over. No exception may escape; a text is
// read or refused with E_INVALIDARG, and what is read stays within the
// limits on modes and names.
#include "netanalysis/NetworkDataset.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#define NETWORK_FUZZ_CHECK(condition)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        std::wstring name = L"kept";
        std::vector<netanalysis::TravelModeEntry> modes;
        const HRESULT hr = netanalysis::ReadServiceDescription(text, name, modes);
        NETWORK_FUZZ_CHECK(hr == S_OK || hr == E_INVALIDARG || hr == E_OUTOFMEMORY);
        if (hr != S_OK) {
            NETWORK_FUZZ_CHECK(name == L"kept" && modes.empty());
            return 0;
        }
        NETWORK_FUZZ_CHECK(modes.size() <= netanalysis::kMaxTravelModes);
        NETWORK_FUZZ_CHECK(name.size() <= netanalysis::kMaxTravelModeName);
        for (const auto& mode : modes) {
            NETWORK_FUZZ_CHECK(mode.name.size() <= netanalysis::kMaxTravelModeName);
            NETWORK_FUZZ_CHECK(mode.units >= 0 && mode.units <= 2);
        }
    } catch (...) {
        NETWORK_FUZZ_CHECK(false);
    }
    return 0;
}
