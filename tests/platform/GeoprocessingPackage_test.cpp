// The package object over zip files the tests write: the kind of a package,
// its contents in a private folder that goes with the object, and packages
// whose entries would reach outside refused.
#include "toolrunner/GeoprocessingPackage.h"

#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/Variant.h"
#include "support/Archives.h"
#include "support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using kavo::testing::ArchiveEntry;
using Kind = ArchiveEntry::Kind;

// EXPECT is used because ASSERT cannot leave a function that returns a value. After a failed
// creation the caller therefore goes on with whatever pointer was left.
ComPtr<IGeoprocessingPackage> NewPackage()
{
    ComPtr<IGeoprocessingPackage> package;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_GeoprocessingPackage, nullptr, CLSCTX_INPROC_SERVER,
                                     IGeoprocessingPackage::iid, package.put_void()));
    return package;
}

TEST(GeoprocessingPackageTest, TellsAPackageByItsExtensionAndItsBytes)
{
    const kavo::testing::ScopedFolder scratch;
    kavo::testing::WriteArchive(scratch.path() / "a.GPKX", {{"r.rltx", "{}"}});
    kavo::testing::WriteArchive(scratch.path() / "b.zip", {{"r.rltx", "{}"}});
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before GetInfo opens it.
    std::ofstream(scratch.path() / "c.gpk") << "not an archive";
    struct Case {
        const char* file;
        const wchar_t* kind;
    };
    // The kind needs both a package extension, in either case, and the bytes of an archive.
    // "b.zip" fails on the first and "c.gpk" on the second; like the missing file, they give
    // S_FALSE and an empty variant, not an error.
    const Case cases[] = {{"a.GPKX", L"gpkx"}, {"b.zip", nullptr}, {"c.gpk", nullptr}, {"missing.gpkx", nullptr}};
    const ComPtr<IGeoprocessingPackage> package = NewPackage();
    for (const Case& c : cases) {
        Variant info;
        const HRESULT status = package->GetInfo(BString((scratch.path() / c.file).wstring()).get(), kPackageInfoKind,
                                                info.put());
        if (c.kind) {
            EXPECT_EQ(S_OK, status) << c.file;
            // Stops the test here, because bstrVal may be read only while the variant holds a
            // string.
            ASSERT_EQ(VT_BSTR, info.get().vt) << c.file;
            EXPECT_EQ(std::wstring(BstrView(info.get().bstrVal)), c.kind);
        } else {
            EXPECT_EQ(S_FALSE, status) << c.file;
            EXPECT_EQ(VT_EMPTY, info.get().vt) << c.file;
        }
    }
    Variant info;
    // The file is a good package, so the error comes from the requested number alone.
    EXPECT_EQ(E_INVALIDARG, package->GetInfo(BString((scratch.path() / "a.GPKX").wstring()).get(), 4, info.put()));
}

TEST(GeoprocessingPackageTest, UnpacksIntoAPrivateFolderThatGoesWithTheObject)
{
    const kavo::testing::ScopedFolder scratch;
    const fs::path archive = scratch.path() / "p.gpkx";
    kavo::testing::WriteArchive(archive, {{"data/", "", Kind::Folder}, {"data/r.rltx", "{}"}, {"t.txt", "x"}});
    fs::path unpacked;
    {
        // The package lives only in this inner block. Its release at the closing brace is what has
        // to remove the folder, so the path is kept in a variable outside.
        const ComPtr<IGeoprocessingPackage> package = NewPackage();
        LONG mode = kPackageUnpackAll;
        BString folder;
        BString second;
        ASSERT_EQ(S_OK, package->Unpack(BString(archive.wstring()).get(), 0, 0, &mode, folder.put(), second.put()));
        unpacked = fs::path(std::wstring(folder.view()));
        EXPECT_TRUE(fs::is_regular_file(unpacked / "data" / "r.rltx"));
        struct stat info {};
        ASSERT_EQ(0, ::stat(unpacked.c_str(), &info));
        // The mask drops the file type bits of st_mode. What is left, 0700, lets only the owner
        // list, enter or change the folder.
        EXPECT_EQ(0700u, info.st_mode & 0777u);
        EXPECT_TRUE(second.view().empty());
        LONG other = 1;
        // An unknown mode is refused even after a successful unpacking, and the folder made before
        // must still go with the object.
        EXPECT_EQ(E_INVALIDARG, package->Unpack(BString(archive.wstring()).get(), 0, 0, &other, folder.put(),
                                                second.put()));
    }
    EXPECT_FALSE(fs::exists(unpacked));
}

TEST(GeoprocessingPackageTest, RefusesPackagesWhoseEntriesReachOutside)
{
    const kavo::testing::ScopedFolder scratch;
    // The name includes that of the scratch folder, so that test runs sharing the parent folder do
    // not mistake each other's files for an escape.
    const std::string escaped = "escaped-" + scratch.path().filename().string();
    // Three ways out are tried: a step up with "..", an absolute path, and a symbolic link whose
    // target lies outside.
    const ArchiveEntry unsafe[] = {{"../" + escaped, "out"},
                                   {(scratch.path().parent_path() / escaped).string(), "out"},
                                   {"link", "/etc/passwd", Kind::SymbolicLink}};
    for (const ArchiveEntry& entry : unsafe) {
        const fs::path archive = scratch.path() / "bad.gpk";
        // An ordinary entry comes first, so a package is refused as a whole even when part of it
        // could be unpacked.
        kavo::testing::WriteArchive(archive, {{"r.rlt", "kept?"}, entry});
        const ComPtr<IGeoprocessingPackage> package = NewPackage();
        LONG mode = kPackageUnpackAll;
        BString folder;
        BString second;
        // Any failure code will do, but no folder path may be handed out with it.
        EXPECT_TRUE(FAILED(package->Unpack(BString(archive.wstring()).get(), 0, 0, &mode, folder.put(), second.put())))
            << entry.name;
        EXPECT_TRUE(folder.view().empty());
    }
    EXPECT_FALSE(fs::exists(scratch.path().parent_path() / escaped));
}

} // namespace
