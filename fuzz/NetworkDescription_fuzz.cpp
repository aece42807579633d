// Feeds arbitrary bytes to the network data service's description reader,
// as a download would hand them over. No exception may escape; a text is
// read or refused with E_INVALIDARG, and what is read stays within the
// limits on modes and names.
#include "FuzzTarget.h"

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

// Descriptions that read: named or not, with modes of each kind of units
// (the words the library writes for them) and one without units.
void fuzztarget::WriteSeeds(Seeds& seeds)
{
    std::string modes;
    for (const LONG units : {kavoNetworkTravelModeUnitsDomainTypeOther, kavoNetworkTravelModeUnitsDomainTypeTime,
                             kavoNetworkTravelModeUnitsDomainTypeDistance}) {
        std::string word;
        FUZZ_CHECK(Utf8FromWide(netanalysis::WordOfUnits(units), word));
        modes += std::string(modes.empty() ? "" : ", ") + R"({"name": "Mode )" + word + R"(", "units": ")" + word +
                 R"("})";
        seeds.Word(Bytes(word.begin(), word.end()));
    }
    const std::string texts[] = {
        R"({"networkDataset": {"name": "Streets", "travelModes": [)" + modes + R"(, {"name": "Walk"}]}})",
        R"({"networkDataset": {"name": "Stra\u00dfen \"Nord\""}, "currentVersion": 11.1})",
        R"({"networkDataset": {"travelModes": []}})",
        R"({"networkDataset": {}})",
    };
    for (const std::string& text : texts) {
        std::wstring name;
        std::vector<netanalysis::TravelModeEntry> read;
        FUZZ_CHECK(netanalysis::ReadServiceDescription(text, name, read) == S_OK);
        seeds.Add(Bytes(text.begin(), text.end()));
    }
    seeds.Words(Text::Utf8, {L"\"networkDataset\"", L"\"travelModes\"", L"\"name\"", L"\"units\"", L"null", L"true",
                             L"\\u0000", L"[]", L"{}"});
}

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
