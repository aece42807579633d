// The catalog path's parts, as the elements name what they are made from.
#include "elemfound/GPCatalogPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a table of catalog paths through GPCatalogPath and compares the four parts it reports, so a
// further kind of path takes only another row.
TEST(GPCatalogPathTest, PartsOfAPath)
{
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* file;
        const wchar_t* baseName;
        const wchar_t* extension;
    } rows[] = {
        {L"C:\\data\\roads.shp", L"C:\\data", L"roads.shp", L"roads", L"shp"},
        {L"https://h.example/a/B.points.DAT?f=1", L"https://h.example/a", L"B.points.DAT?f=1", L"B.points",
         L"DAT?f=1"},
        {L"/data/pts.gpkg/points", L"/data/pts.gpkg", L"points", L"points", L""},
        {L"feature_set", L"", L"feature_set", L"feature_set", L""},
        {L"/d/.hidden", L"/d", L".hidden", L".hidden", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& row : rows) {
        const GPCatalogPath path(row.path);
        EXPECT_EQ(row.folder, path.GetPath(false)) << row.path;
        EXPECT_EQ(row.file, path.GetFile()) << row.path;
        EXPECT_EQ(row.baseName, path.GetBaseName()) << row.path;
        // The file part is split at its last dot, so B.points.DAT?f=1 gives B.points and DAT?f=1
        // with the query kept; a dot in first place, as in .hidden, starts no extension.
        EXPECT_EQ(row.extension, path.GetExtension(false)) << row.path;
    }
}

} // namespace
