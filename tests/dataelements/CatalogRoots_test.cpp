// Virtual catalog roots resolved to the product's folders over a seeded
// folder tree, and the file-system paths of those folders given their
// catalog form back; the folder, file and parent parts of catalog paths.
#include "dataelements/CatalogPaths.h"
#include "dataelements/DEUtilitiesFixture.h"

#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "com/registry.h"
#include "toolrunner/GeoprocessingEnvironment.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The per-user settings folder holds "a.zor" and "s.wex"; the machine-wide
// one "c.zor" and "c.wex".
class CatalogRootsTest : public DEUtilitiesTest {
protected:
    CatalogRootsTest() : root_(fs::temp_directory_path() / ("de-roots-" + std::to_string(::getpid())))
    {
        for (const char* folder : {"app/Desktop10/Zentory", "app/Locators", "app/Resources/Vorlane/My Toolboxes",
                                   "common/Zentory", "install/Resources/Vorlane/Toolboxes", "mestrel"})
            fs::create_directories(root_ / folder);
        for (const char* file : {"app/Desktop10/Zentory/a.zor", "app/Desktop10/Zentory/s.wex",
                                 "common/Zentory/c.zor", "common/Zentory/c.wex"})
            std::ofstream(root_ / file) << "connection";
        WriteFolder(L"ApplicationData", Path("app"));
        WriteFolder(L"CommonApplicationData", Path("common"));
        WriteFolder(L"AppsInstall", Path("install"));
        WriteFolder(L"MestrelData", Path("mestrel"));
    }
    ~CatalogRootsTest() override { fs::remove_all(root_); }
    std::wstring Path(const char* part) const { return (root_ / part).wstring(); }

    fs::path root_;
};

TEST_F(CatalogRootsTest, RootsResolveToTheirFolders)
{
    auto impl = Fresh();
    const std::wstring settings = Path("app/Desktop10/Zentory");
    const std::wstring common = Path("common/Zentory");
    struct Row {
        std::wstring path, resolved;
    };
    const Row rows[] = {
        {L"Database Connections\\a.zor\\db.owner.t", settings + L"\\a.zor\\db.owner.t"},
        {L"database connections\\c.zor\\db.owner.t", common + L"\\c.zor\\db.owner.t"},
        {L"Database Connections\\n.zor", settings + L"\\n.zor"},
        {L"Database Servers\\c.wex", common + L"\\c.wex"},
        {L"Database Servers\\s.wex\\x", settings + L"\\s.wex\\x"},
        {L"Address Locators\\streets.loc", Path("app/Locators") + L"\\streets.loc"},
        {L"Toolboxes\\System Toolboxes\\Analysis.tbx", Path("install/Resources/Vorlane/Toolboxes/Analysis.tbx")},
        {L"Toolboxes\\My Toolboxes", Path("app/Resources/Vorlane/My Toolboxes")},
        {L"Toolboxes\\Other\\a", L"Toolboxes\\Other\\a"},
        {L"Coordinate Systems\\Geographic\\WGS 1984.prj", Path("install") + L"/Coordinate Systems\\Geographic\\WGS 1984.prj"},
        {L"Search Results\\s.shortcut", settings + L"/Search Results\\s.shortcut"},
        {L"GIS Servers\\server.yuf", settings + L"/server.yuf"},
        {L"Data Type\\x", Path("mestrel") + L"\\x"},
        {L"Interoperability Connections\\q", Path("mestrel") + L"\\q"},
        {L"GDB\\GDB\\", L"GDB\\GDB\\"},
        {L"GDB\\GDB\\items\\fc", L"GDB\\GDB\\items\\fc"},
        {L"C:\\plain\\x.shp", L"C:\\plain\\x.shp"},
    };
    for (const Row& row : rows) {
        BString path(row.path), resolved;
        EXPECT_EQ(S_OK, impl->GetConnectionFileRoot(path.get(), resolved.put()));
        EXPECT_EQ(row.resolved, resolved.view()) << row.path;
    }
    EXPECT_EQ(E_POINTER, impl->GetConnectionFileRoot(nullptr, nullptr));

    // Without the folders a decided root leaves the path as it is.
    RegDeleteTreeW(HKEY_CURRENT_USER, GeoprocessingUtil::kFoldersKey);
    impl.reset();
    impl = Fresh();
    BString path(L"Database Connections\\a.zor"), resolved;
    EXPECT_EQ(S_OK, impl->GetConnectionFileRoot(path.get(), resolved.put()));
    EXPECT_EQ(path.view(), resolved.view());
}

TEST_F(CatalogRootsTest, FolderPathsGetTheirCatalogFormBack)
{
    auto impl = Fresh();
    const std::wstring settings = Path("app/Desktop10/Zentory");
    struct Row {
        std::wstring path, catalog;
    };
    const Row rows[] = {
        {settings + L"/a.zor", L"Database Connections/a.zor"},
        {Path("common/Zentory") + L"/c.zor", L"Database Connections/c.zor"},
        {L"/elsewhere/x.zor", L"/elsewhere/x.zor"},
        {settings + L"/s.wex", L"Database Servers/s.wex"},
        {settings + L"/g.yuf", L"GIS Servers/g.yuf"},
        {Path("app/Locators") + L"/streets.loc", L"Address Locators/streets.loc"},
        {Path("install/Resources/Vorlane/Toolboxes") + L"/A.tbx", L"Toolboxes\\System Toolboxes/A.tbx"},
        {Path("app/Resources/Vorlane/My Toolboxes") + L"/m.tbx", L"Toolboxes\\My Toolboxes/m.tbx"},
        {Path("install") + L"/Coordinate Systems/g.prj", L"Coordinate Systems/g.prj"},
        {settings + L"/Search Results/s.shortcut", L"Search Results/s.shortcut"},
        {Path("mestrel") + L"/q", L"Interoperability Connections/q"},
        {L"", L""},
    };
    for (const Row& row : rows) {
        BString path(row.path), catalog;
        EXPECT_EQ(S_OK, impl->GetConnectionFileName(path.get(), catalog.put()));
        EXPECT_EQ(row.catalog, catalog.view()) << row.path;
    }

    // Staging an image service names the connection by its file up to
    // stage version 7; from 8 the folder rule holds.
    for (const LONG version : {7L, 8L}) {
        ComPtr<IPropertySet> properties;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, properties));
        BString operation(L"Operation"), stage(L"StageVersion");
        properties->SetProperty(operation.get(), Variant::FromString(L"stageimageservice").get());
        properties->SetProperty(stage.get(), Variant::FromI4(version).get());
        impl->CopyHeldPropertySet(properties.get());
        BString path(settings + L"/a.zor"), catalog;
        impl->GetConnectionFileName(path.get(), catalog.put());
        EXPECT_EQ(version == 7 ? L"Database Connections\\Connection to a.zor" : L"Database Connections/a.zor",
                  catalog.view());
    }
}

TEST(CatalogPathsTest, FolderFileAndParentParts)
{
    EXPECT_EQ(L"C:\\d\\x.gdb", NormalizeCatalogPath(L"C:/d/x.gdb/fc"));
    EXPECT_EQ(L"", NormalizeCatalogPath(L""));
    EXPECT_EQ(L"", NormalizeCatalogPath(L"x"));
    EXPECT_TRUE(StartsWithFolder(L"C:/D/x.gdb", L"c:\\d"));
    EXPECT_FALSE(StartsWithFolder(L"C:", L"C:\\d"));
}

TEST_F(DEUtilitiesTest, FileAndParentOfACatalogPath)
{
    auto main = QueryAs<IDEUtilities>(Impl().get());
    struct Row {
        const wchar_t* path;
        const wchar_t* file;
        const wchar_t* parent;
    };
    const Row rows[] = {
        {L"C:/d/x.gdb/fc", L"fc", L"C:\\d\\x.gdb"},
        {L"C:\\d\\t.shp", L"t.shp", L"C:\\d"},
        {L"", L"", L""},
    };
    for (const Row& row : rows) {
        BString path(row.path), file, parent;
        EXPECT_EQ(S_OK, main->GetFileOfPath(path.get(), file.put()));
        EXPECT_EQ(S_OK, main->GetParentOfPath(path.get(), parent.put()));
        EXPECT_EQ(row.file, file.view()) << row.path;
        EXPECT_EQ(row.parent, parent.view()) << row.path;
    }
    EXPECT_EQ(E_POINTER, main->GetFileOfPath(nullptr, nullptr));
}

} // namespace
