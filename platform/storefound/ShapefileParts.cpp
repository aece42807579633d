/*
 * Finds, deletes and renames the group of files that make up one file-based table.
 * FileTableMembers gathers the group, and RenameFileTable and the text branch of DeleteFileTable
 * work from its list. The shapefile branch of DeleteFileTable lets GDAL delete first and then
 * hands over to DeleteShapefileParts, which sweeps the folder by itself. The functions keep no
 * state between calls; TableObject closes its own dataset on the files before it asks for a delete
 * or rename.
 */
#include "ShapefileParts.h"

#include "com/errors.h"
#include "com/files.h"
#include "com/utf8.h"
#include "oxbase/FileSystemPath.h"

#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace storefound {
namespace {

namespace fs = std::filesystem;

// Each entry is compared with everything after the base name, not with the last extension alone,
// so ".shp.xml" needs an entry of its own: "roads.shp.xml" leaves ".shp.xml" once "roads" is cut
// off.
constexpr std::array<std::string_view, 9> kPartExtensions = {".shp", ".shx", ".dbf", ".prj", ".cpg",
                                                             ".sbn", ".sbx", ".qix", ".shp.xml"};

bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The cast to unsigned char matters: std::tolower is undefined for most negative values, which
    // non-ASCII bytes become where char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether a file of the folder is one of the table's: its base name exactly,
// then one of the part extensions.
bool IsPart(std::string_view name, std::string_view base)
{
    // The size test keeps the extension from being empty. With base "roads", "roads_old.shp"
    // passes here but leaves "_old.shp", which matches no entry below.
    if (name.size() <= base.size() || name.substr(0, base.size()) != base)
        return false;
    const std::string_view extension = name.substr(base.size());
    for (std::string_view part : kPartExtensions)
        if (EqualsNoCaseAscii(extension, part))
            return true;
    return false;
}

bool IsPlainName(std::wstring_view name)
{
    // An embedded null is refused because C file calls would stop at it and reach a different,
    // shorter name.
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring_view::npos &&
           name.find(L'\0') == std::wstring_view::npos;
}

std::wstring_view BaseOf(std::wstring_view file)
{
    // Cuts at the last dot: "roads.v2.shp" gives "roads.v2", and ".shp" gives an empty base, which
    // FileTableMembers refuses.
    const std::size_t dot = file.rfind(L'.');
    return dot == std::wstring_view::npos ? file : file.substr(0, dot);
}

bool Exists(const std::wstring& path)
{
    std::error_code error;
    // symlink_status looks at a link itself, so a link whose target is gone still counts as
    // existing and still blocks a rename onto its name.
    return fs::symlink_status(fs::path(platform::SystemPathFromWide(path)), error).type() != fs::file_type::not_found &&
           !error;
}

// The extensions a text table keeps beside its file.
constexpr std::array<std::wstring_view, 2> kTextTableSideExtensions = {L".csvt", L".prj"};

} // namespace

std::vector<std::wstring> FileTableMembers(std::wstring_view folder, std::wstring_view file, bool shapefile)
{
    std::vector<std::wstring> members;
    if (!IsPlainName(file) || BaseOf(file).empty())
        return members;
    const std::wstring main = FileSystemPath(folder).AppendFile(file);
    if (!Exists(main))
        return members;
    members.push_back(std::wstring(file));
    const std::wstring base(BaseOf(file));
    if (!shapefile) {
        for (std::wstring_view extension : kTextTableSideExtensions)
            if (Exists(FileSystemPath(folder).AppendFile(base + std::wstring(extension))))
                members.push_back(base + std::wstring(extension));
        return members;
    }
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    // Only the shapefile driver may open the file. When it cannot, the answer is the main file
    // alone, not an empty list.
    GDALDatasetH dataset = GDALOpenEx(platform::SystemPathFromWide(main).c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
    if (!dataset)
        return members;
    char** files = GDALGetFileList(dataset);
    const std::string baseBytes = platform::SystemFromWide(base);
    for (char** entry = files; entry && *entry; ++entry) {
        const fs::path listed(*entry);
        const std::string name = listed.filename().native();
        const std::wstring wide = platform::WideFromSystem(name);
        // Only the table's own files of its folder count.
        if (IsPart(name, baseBytes) && wide != file)
            members.push_back(wide);
    }
    CSLDestroy(files);
    GDALClose(dataset);
    // The metadata and index files GDAL does not list go along too.
    std::error_code error;
    for (fs::directory_iterator entry(fs::path(platform::SystemPathFromWide(folder)), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().native();
        const std::wstring wide = platform::WideFromSystem(name);
        // The search keeps out names already listed; a repeat would make RenameFileTable move one
        // file twice and fail. Links found here are left out, whereas DeleteShapefileParts takes
        // them.
        if (IsPart(name, baseBytes) && entry->symlink_status(error).type() == fs::file_type::regular &&
            std::find(members.begin(), members.end(), wide) == members.end())
            members.push_back(wide);
    }
    return members;
}

HRESULT DeleteFileTable(std::wstring_view folder, std::wstring_view file, bool shapefile)
{
    RETURN_HR_IF(E_INVALIDARG, folder.empty() || !IsPlainName(file));
    return kavo::Boundary([&]() -> HRESULT {
        if (shapefile) {
            const std::wstring main = FileSystemPath(folder).AppendFile(file);
            if (GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile"))
                (void)GDALDeleteDataset(driver, platform::SystemPathFromWide(main).c_str());
            // What the driver does not list (".shp.xml", a lone ".dbf") goes
            // the same way.
            return DeleteShapefileParts(folder, file);
        }
        HRESULT status = S_OK;
        for (const std::wstring& member : FileTableMembers(folder, file, false))
            if (!DeleteFileW(FileSystemPath(folder).AppendFile(member).c_str()))
                status = E_ACCESSDENIED;
        return status;
    });
}

HRESULT RenameFileTable(std::wstring_view folder, std::wstring_view file, std::wstring_view newBase, bool shapefile)
{
    RETURN_HR_IF(E_INVALIDARG, folder.empty() || !IsPlainName(file) || !IsPlainName(newBase));
    return kavo::Boundary([&]() -> HRESULT {
        const std::vector<std::wstring> members = FileTableMembers(folder, file, shapefile);
        RETURN_HR_IF(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), members.empty());
        const std::size_t baseLength = BaseOf(file).size();
        std::vector<std::pair<std::wstring, std::wstring>> moves;
        for (const std::wstring& member : members) {
            // Everything after the old base is kept, not just the last extension: renaming "roads"
            // to "streets" turns "roads.shp.xml" into "streets.shp.xml".
            const std::wstring to = FileSystemPath(folder).AppendFile(std::wstring(newBase) + member.substr(baseLength));
            // Every target is checked before the first move. Renaming to the present base also
            // ends here with E_FAIL, since its files exist.
            RETURN_HR_IF(E_FAIL, Exists(to));
            moves.emplace_back(FileSystemPath(folder).AppendFile(member), to);
        }
        // A move that fails puts the ones before it back.
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (_wrename(moves[i].first.c_str(), moves[i].second.c_str()) != 0) {
                // If the move at i = 2 fails, the decrement makes the loop undo 1 and then 0,
                // skipping the failed one.
                while (i-- > 0)
                    (void)_wrename(moves[i].second.c_str(), moves[i].first.c_str());
                return E_FAIL;
            }
        }
        return S_OK;
    });
}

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
        // A missing folder counts as nothing to delete; another listing error returns before any
        // part is removed.
        RETURN_HR_IF(E_ACCESSDENIED, error && error != std::errc::no_such_file_or_directory);
        HRESULT status = S_OK;
        // fs::remove returns false without an error for a file already gone, so only a real
        // failure changes the status, and the remaining parts are still tried.
        for (const fs::path& part : parts)
            if (!fs::remove(part, error) && error)
                status = E_ACCESSDENIED;
        return status;
    });
}

} // namespace storefound
