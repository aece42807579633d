// The foundation and data element stand-ins the pairwise weights table
// reads through: whole words, path parts, files, UTF-8 text, the double
// array and the environment collections of the host and the geoprocessor.
#include "com/activation.h"
#include "com/utf8.h"
#include "elemfound/GPCatalogPath.h"
#include "framework/GPEnvironment.h"
#include "oxbase/BString.h"
#include "oxbase/DoubleArray.h"
#include "oxbase/File.h"
#include "oxbase/FileSystemPath.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "support/ValueProbes.h"
#include "toolrunner/GPAppHost.h"
#include "toolrunner/GPEnvironmentManager.h"
#include "veltraxis/IGPEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// Expected values are the index of the first free-standing match, or npos. In xVariables Variables
// the hit at 1 is passed over because a letter precedes it, and the search goes on to the one at
// 11. Letters, non-ASCII ones too, digits and underscores next to the word join it; spaces,
// brackets and semicolons do not, and case counts.
TEST(WholeWordTest, FindsTheWordOnlyWhereItStandsAlone)
{
    const std::pair<const wchar_t*, std::size_t> cases[] = {
        {L"Variables A B 3", 0},         {L"x Variables;", 2},       {L"(Variables)", 1},
        {L"xVariables Variables", 11},   {L"Variables_ A", String::npos}, {L"Variables2", String::npos},
        {L"variables", String::npos},    {L"\u00E9Variables", String::npos}, {L"", String::npos},
    };
    for (const auto& [text, at] : cases)
        EXPECT_EQ(at, String(text).FindWholeWord(L"Variables")) << text;
    EXPECT_EQ(String::npos, String(L"abc").FindWholeWord(L""));
}

TEST(PathPartsTest, ExtensionsFileNamesAndFolders)
{
    // Only the last part of a path has an extension: a trailing slash is skipped, dots in folder
    // names do not count, and a leading dot makes a hidden name rather than an extension. With
    // several dots the last one decides, so a.b.txt gives .txt.
    const std::pair<const wchar_t*, const wchar_t*> extensions[] = {
        {L"C:\\data\\x.gdb", L".gdb"}, {L"/data/x.gdb/", L".gdb"}, {L"/data/x.gdb/table", L""},
        {L"weights.CSV", L".CSV"},     {L"/data/.hidden", L""},     {L"/da.ta/file", L""},
        {L"a.b.txt", L".txt"},         {L"", L""},
    };
    for (const auto& [path, extension] : extensions)
        EXPECT_EQ(extension, FileSystemPath(path).GetExtension()) << path;

    GPCatalogPath table(L"/data/w.gdb/weights");
    EXPECT_EQ(L"/data/w.gdb", table.GetPath(false));
    EXPECT_EQ(L"/data/w.gdb/", table.GetPath(true));
    EXPECT_EQ(L"weights", table.GetFile());
    EXPECT_EQ(L"", table.GetExtension(true));
    GPCatalogPath windows(L"C:\\data\\weights.csv");
    EXPECT_EQ(L"C:\\data", windows.GetPath(false));
    // The flag says whether the dot is included; in GetPath it says whether the folder ends in a
    // separator.
    EXPECT_EQ(L".csv", windows.GetExtension(true));
    EXPECT_EQ(L"csv", windows.GetExtension(false));
    GPCatalogPath bare(L"weights.csv");
    EXPECT_EQ(L"", bare.GetPath(false));
    EXPECT_EQ(L"weights.csv", bare.GetFile());
    // A file in the root keeps the slash, which tells it apart from the bare name above with its
    // empty folder.
    EXPECT_EQ(L"/", GPCatalogPath(L"/weights.csv").GetPath(false));

    GPCatalogPath joined(L"/data");
    joined.AppendFile(L"weights.csv");
    EXPECT_EQ(L"/data/weights.csv", joined.str());
    // A separator is added only where none ends the path, so this one does not get a second.
    GPCatalogPath trailing(L"C:\\data\\");
    trailing.AppendFile(L"weights.csv");
    EXPECT_EQ(L"C:\\data\\weights.csv", trailing.str());
}

TEST(FileTest, ReadsRegularFilesOnly)
{
    // The process id keeps test runs that go on side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pairwise-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "bytes.txt", std::ios::binary) << "abc";

    File file((folder / "bytes.txt").wstring());
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(3, file.GetLength());
    char buffer[8] = {};
    DWORD read = 99;
    EXPECT_EQ(E_UNEXPECTED, file.Read(buffer, sizeof buffer, &read));
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(S_OK, file.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(3u, read);
    EXPECT_EQ(std::string("abc"), buffer);
    // End of file is a success with zero bytes; a caller must look at the count, not the status,
    // to stop.
    EXPECT_EQ(S_OK, file.Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(0u, read);
    file.Close();

    // A folder exists but does not open; a missing path and an embedded
    // null character name nothing.
    File directory(folder.wstring());
    EXPECT_TRUE(directory.Exists());
    EXPECT_EQ(-1, directory.GetLength());
    EXPECT_FALSE(directory.Open());
    EXPECT_FALSE(File((folder / "missing").wstring()).Exists());
    // The explicit length of 7 carries the null and what follows it into the string. Cut at the
    // null, the path would be /tmp, which usually exists.
    EXPECT_FALSE(File(std::wstring(L"/tmp\0/x", 7)).Exists());
    EXPECT_FALSE(File(L"").Open());
    std::filesystem::remove_all(folder);
}

TEST(Utf8TextTest, DecodesStrictly)
{
    std::wstring text = L"kept";
    EXPECT_TRUE(WideFromUtf8("A\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80", text));
    EXPECT_EQ(L"A\u00C4\u20AC\U0001F600", text);
    // In turn: a stray continuation byte, a lead byte with nothing after it, overlong forms of two
    // and three bytes, a surrogate, a value above U+10FFFF, a byte UTF-8 never uses, and a lead
    // byte followed by a plain letter. A failed decode must leave the output untouched, so the
    // text is reset each time.
    for (const char* bad : {"\x80", "\xC3", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\xC3z"}) {
        text = L"kept";
        EXPECT_FALSE(WideFromUtf8(bad, text)) << bad;
        EXPECT_EQ(L"kept", text);
    }
}

TEST(DoubleArrayTest, HoldsNumbersInOrder)
{
    ComPtr<IDoubleArray> array;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_DoubleArray, array));
    EXPECT_EQ(S_OK, array->Add(1.5));
    EXPECT_EQ(S_OK, array->Add(-2));
    LONG count = 0;
    EXPECT_EQ(S_OK, array->get_Count(&count));
    EXPECT_EQ(2, count);
    double value = 0;
    EXPECT_EQ(S_OK, array->get_Element(1, &value));
    EXPECT_EQ(-2, value);
    EXPECT_EQ(E_INVALIDARG, array->get_Element(2, &value));
    EXPECT_EQ(E_INVALIDARG, array->get_Element(-1, &value));
    EXPECT_EQ(E_POINTER, array->get_Element(0, nullptr));
}

ComPtr<IGPEnvironment> Setting(const wchar_t* name)
{
    auto environment = kavo::testing::New<kavo::GPEnvironment, IGPEnvironment>();
    EXPECT_EQ(S_OK, environment->put_Name(BString(name).get()));
    return environment;
}

// Each call makes a new geoprocessor and lets it go on return. A setting found through a second
// call therefore shows that the two geoprocessors share one collection.
ComPtr<IGPEnvironmentManager> GeoprocessorSettings()
{
    ComPtr<IGeoProcessor> geoprocessor;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GeoProcessor, geoprocessor));
    ComPtr<IGPEnvironmentManager> settings;
    EXPECT_EQ(S_OK, geoprocessor->GetEnvironments(settings.put()));
    return settings;
}

TEST(EnvironmentCollectionTest, HostAndGeoprocessorKeepTheirOwnSettings)
{
    ComPtr<IAppHostFactory> hosts;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_AppHostFactory, hosts));
    ComPtr<IUnknown> host;
    ASSERT_EQ(S_OK, hosts->GetAppHost(host.put()));
    auto hostSettings = QueryAs<IGPEnvironmentManager>(host.get());
    ASSERT_TRUE(hostSettings);
    auto geoprocessor = GeoprocessorSettings();

    auto first = Setting(L"workspace");
    // The two names differ only in case, which the collection ignores, so identity is what tells
    // the settings apart.
    auto second = Setting(L"WORKSPACE");
    ASSERT_EQ(S_OK, hostSettings->AddEnvironment(first.get()));
    ComPtr<IGPEnvironment> found;
    EXPECT_EQ(S_OK, hostSettings->FindEnvironment(BString(L"Workspace").get(), found.put()));
    EXPECT_TRUE(IsSameObject(found.get(), first.get()));
    // One of the same name takes its place.
    ASSERT_EQ(S_OK, hostSettings->AddEnvironment(second.get()));
    EXPECT_EQ(S_OK, hostSettings->FindEnvironment(BString(L"workspace").get(), found.put()));
    EXPECT_TRUE(IsSameObject(found.get(), second.get()));
    // Not found is S_FALSE, which SUCCEEDED accepts, and the out pointer comes back empty.
    EXPECT_EQ(S_FALSE, geoprocessor->FindEnvironment(BString(L"workspace").get(), found.put()));
    EXPECT_FALSE(found);
    EXPECT_EQ(E_POINTER, hostSettings->AddEnvironment(nullptr));

    // Every geoprocessor of a thread shares its settings; another thread
    // has its own.
    ASSERT_EQ(S_OK, geoprocessor->AddEnvironment(first.get()));
    EXPECT_EQ(S_OK, GeoprocessorSettings()->FindEnvironment(BString(L"workspace").get(), found.put()));
    // Starts as a failure so that the result must come from the thread; join makes it ready before
    // it is read.
    HRESULT elsewhere = E_FAIL;
    std::thread([&] {
        ComPtr<IGPEnvironment> none;
        elsewhere = GeoprocessorSettings()->FindEnvironment(BString(L"workspace").get(), none.put());
    }).join();
    EXPECT_EQ(S_FALSE, elsewhere);

    EXPECT_EQ(S_OK, hostSettings->RemoveAll());
    // The geoprocessor settings belong to the thread, so a setting left here could be found by a
    // later test on it.
    EXPECT_EQ(S_OK, geoprocessor->RemoveAll());
    EXPECT_EQ(S_FALSE, hostSettings->FindEnvironment(BString(L"workspace").get(), found.put()));
}

} // namespace
