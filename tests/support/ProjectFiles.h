// Project files for the tests, written into a folder of their own (removed
// with it) under an awkward name: the city project holds six maps (every
// map type, every viewing mode), a layout and a report.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kavo::testing {

// The city project's maps: name, path, type word, viewing mode word and
// definition code (-1: none written).
struct ProjectMapRow {
    const wchar_t* name;
    const wchar_t* path;
    long type;
    long mode;
    long code;
};
inline constexpr ProjectMapRow kCityMaps[] = {
    {L"City", L"CIMPATH=map/city.json", 0, 0, 11},
    {L"Scene2", L"CIMPATH=map/scene2.json", 1, 1, 7},
    {L"Globe", L"CIMPATH=map/globe.json", 1, 2, -1},
    {L"Topo", L"CIMPATH=map/topo.json", 2, 3, 4},
    {L"Wiring", L"CIMPATH=map/wiring.json", 3, 0, 5},
    {L"Rooms", L"CIMPATH=map/rooms.json", 4, 0, 6},
};
inline constexpr wchar_t kCityLayout[] = L"Poster";
inline constexpr wchar_t kCityLayoutPath[] = L"CIMPATH=layout/poster.json";
inline constexpr wchar_t kCityReport[] = L"Sales";
inline constexpr wchar_t kCityReportPath[] = L"CIMPATH=report/sales.json";

class ScopedProjectFolder {
public:
    ScopedProjectFolder();
    ~ScopedProjectFolder();
    ScopedProjectFolder(const ScopedProjectFolder&) = delete;
    ScopedProjectFolder& operator=(const ScopedProjectFolder&) = delete;

    const std::filesystem::path& Folder() const noexcept { return folder_; }
    // Writes a file of the folder (UTF-8) and gives its path.
    std::wstring Write(std::wstring_view name, std::string_view bytes) const;
    // Writes the city project under the name and gives its path.
    std::wstring WriteCity(std::wstring_view name = L"Città project.vmnd") const;

private:
    std::filesystem::path folder_;
};

// The city project's text.
std::string CityProjectText();

// The host's project opened for a scope, and closed at its end.
class ScopedHostProject {
public:
    explicit ScopedHostProject(const std::wstring& path);
    ~ScopedHostProject();
    ScopedHostProject(const ScopedHostProject&) = delete;
    ScopedHostProject& operator=(const ScopedHostProject&) = delete;
};

} // namespace kavo::testing
