/*
 * Builds the city project as JSON text, writes project files into a temporary folder and opens
 * them in the host for a scope. WriteCity passes CityProjectText to Write, whose path can go to
 * ScopedHostProject. Declare the folder before the host project, so that the project is closed
 * before its file is removed.
 */
#include "support/ProjectFiles.h"
#include "support/TemporaryFolders.h"

#include "com/utf8.h"
#include "docmodel/MapTypes.h"
#include "docmodel/ProjectRepository.h"

#include <gtest/gtest.h>


#include <fstream>

namespace kavo::testing {

ScopedProjectFolder::ScopedProjectFolder()
{
    folder_ = NewTemporaryFolder("veltraxis projects ");
}

ScopedProjectFolder::~ScopedProjectFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::wstring ScopedProjectFolder::Write(std::wstring_view name, std::string_view bytes) const
{
    const std::filesystem::path path = folder_ / std::filesystem::path(Utf8FromWide(name));
    // Binary mode keeps the bytes as given.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return WideFromUtf8(path.string());
}

std::wstring ScopedProjectFolder::WriteCity(std::wstring_view name) const { return Write(name, CityProjectText()); }

std::string CityProjectText()
{
    // The text starts with a UTF-8 byte order mark. Names and paths go in unescaped, so the tables
    // must hold no quote or backslash.
    std::string text = "\xEF\xBB\xBF{\"title\": \"city\", \"maps\": [";
    bool first = true;
    for (const ProjectMapRow& map : kCityMaps) {
        text += first ? "" : ", ";
        first = false;
        text += "{\"name\": \"" + Utf8FromWide(map.name) + "\", \"path\": \"" + Utf8FromWide(map.path) +
                "\", \"type\": \"" + Utf8FromWide(docmodel::MapTypeWord(map.type)) + "\", \"viewingMode\": \"" +
                Utf8FromWide(docmodel::ViewingModeWord(map.mode)) + "\", \"layers\": [{\"name\": \"roads\"}]";
        // City gets "definitionCode": 11, while Globe, with -1, gets no such key.
        if (map.code != -1)
            text += ", \"definitionCode\": " + std::to_string(map.code);
        text += "}";
    }
    text += "], \"layouts\": [{\"name\": \"" + Utf8FromWide(kCityLayout) + "\", \"path\": \"" +
            Utf8FromWide(kCityLayoutPath) + "\"}], \"reports\": [{\"name\": \"" + Utf8FromWide(kCityReport) +
            "\", \"path\": \"" + Utf8FromWide(kCityReportPath) + "\"}]}";
    return text;
}

ScopedHostProject::ScopedHostProject(const std::wstring& path)
{
    // A failed open is reported without ending the test, and the destructor still calls the close.
    EXPECT_EQ(S_OK, docmodel::OpenHostProject(path)) << Utf8FromWide(path);
}

ScopedHostProject::~ScopedHostProject() { docmodel::CloseHostProject(); }

} // namespace kavo::testing
