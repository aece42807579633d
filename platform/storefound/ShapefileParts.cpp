#include "ShapefileParts.h"

#include "com/errors.h"
#include "com/utf8.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace storefound {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 9> kPartExtensions = {".shp", ".shx", ".dbf", ".prj", ".cpg",
                                                             ".sbn", ".sbx", ".qix", ".shp.xml"};

bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether a file of the folder is one of the table's: its base name exactly,
// then one of the part extensions.
bool IsPart(std::string_view name, std::string_view base)
{
    if (name.size() <= base.size() || name.substr(0, base.size()) != base)
        return false;
    const std::string_view extension = name.substr(base.size());
    for (std::string_view part : kPartExtensions)
        if (EqualsNoCaseAscii(extension, part))
            return true;
    return false;
}

} // namespace

HRESULT DeleteShapefileParts(std::wstring_view folder, std::wstring_view file)
{
    const std::size_t dot = file.rfind(L'.');
    const std::wstring_view base = dot == std::wstring_view::npos ? file : file.substr(0, dot);
    RETURN_HR_IF(E_INVALIDARG, folder.empty() || base.empty() || base == L"." || base == L".." ||
                                   base.find_first_of(L"\\/") != std::wstring_view::npos ||
                                   file.find(L'\0') != std::wstring_view::npos);
    return kavo::Boundary([&]() -> HRESULT {
        const fs::path where(platform::SystemFromWide(folder));
        const std::string baseBytes = platform::SystemFromWide(base);
        // The parts are found first and removed afterwards, so that the
        // folder's listing does not change under its reading.
        std::vector<fs::path> parts;
        std::error_code error;
        for (fs::directory_iterator entry(where, error), end; !error && entry != end; entry.increment(error)) {
            const fs::file_type type = entry->symlink_status(error).type();
            // A link of a part's name goes, never what it points to.
            if (!error && (type == fs::file_type::regular || type == fs::file_type::symlink) &&
                IsPart(entry->path().filename().native(), baseBytes))
                parts.push_back(entry->path());
        }
        RETURN_HR_IF(E_ACCESSDENIED, error && error != std::errc::no_such_file_or_directory);
        HRESULT status = S_OK;
        for (const fs::path& part : parts)
            if (!fs::remove(part, error) && error)
                status = E_ACCESSDENIED;
        return status;
    });
}

} // namespace storefound
