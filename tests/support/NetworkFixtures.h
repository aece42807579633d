// Networks for the tests of network datasets and travel modes, written with
// GDAL's GNMFile driver as other programs write them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kavo::testing {

struct ModeRow {
    const char* name;
    const char* units;
};

// A network "<parent>/<name>" in EPSG:4326 with a line layer "roads" of
// one line from (1, 2) to (3, 5) and the layer "travel_modes" holding the
// rows in order. Its path (UTF-8 names as wide text); empty when GDAL
// cannot write it (reported to the test).
std::wstring WriteNetwork(const std::string& parent, const std::string& name, const std::vector<ModeRow>& modes);

// "Driving Time" (time), "Walking Distance" (distance), "Trucking" (other).
const std::vector<ModeRow>& ThreeModes();

// A folder for the test program's networks, removed at its end.
const std::string& NetworkFolder();

} // namespace kavo::testing
