// Virtual catalog roots resolved to the product's folders over a seeded
// folder tree, and the file-system paths of those folders given their
// catalog form back; the folder, file and parent parts of catalog paths.
#include "dataelements/CatalogPaths.h"
#include "dataelements/DEUtilitiesFixture.h"
#include "dataelements/RepositorySync.h"
#include "server/ClassFactory.h"
#include "support/ScopedClass.h"
#include "utilities/core/GPUtilities.h"

#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/Variant.h"
#include "com/registry.h"
#include "docmodel/ProjectRepository.h"
#include "veltraxis/IGPUtilities.h"
#include "veltraxis/ILayerKinds.h"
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
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's trees.
    CatalogRootsTest() : root_(fs::temp_directory_path() / ("de-roots-" + std::to_string(::getpid())))
    {
        // The folders have to come first, since an output stream creates a missing file but not a
        // missing folder. "Search Results" and "Coordinate Systems" are left out, although rows
        // below resolve into them, so those roots are shown to resolve without their folder
        // existing.
        for (const char* folder : {"app/Desktop10/Zentory", "app/Locators", "app/Resources/Vorlane/My Toolboxes",
                                   "common/Zentory", "install/Resources/Vorlane/Toolboxes", "mestrel"})
            fs::create_directories(root_ / folder);
        for (const char* file : {"app/Desktop10/Zentory/a.zor", "app/Desktop10/Zentory/s.wex",
                                 "common/Zentory/c.zor", "common/Zentory/c.wex"})
            std::ofstream(root_ / file) << "connection";
        // These entries point the folder lookup at the seeded tree instead of at real product
        // folders. The expected values below are built from the same four paths.
        WriteFolder(L"ApplicationData", Path("app"));
        WriteFolder(L"CommonApplicationData", Path("common"));
        WriteFolder(L"AppsInstall", Path("install"));
        WriteFolder(L"MestrelData", Path("mestrel"));
    }
    ~CatalogRootsTest() override { fs::remove_all(root_); }
    // Joins with the platform's own separator, a forward slash here, which is why many expected
    // values below mix both slashes.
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
    // For connection files the place of the file decides: a.zor lies in the per-user folder and
    // resolves there, c.zor exists only in the machine-wide one and resolves there, and n.zor,
    // found in neither, falls back to the per-user folder. Some roots are replaced by their
    // folder, while "Search Results" and "Coordinate Systems" stay as a subfolder of it. The
    // comparison is exact, so the slash each root is joined with is part of the expected result.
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
    // A new object is taken after the key is deleted, so the answer cannot come from folders the
    // first object may still hold.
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
    // The way back is not an exact inverse. Within the per-user folder the extension picks the
    // root: .zor, .wex and .yuf give three different ones, and g.yuf needs no file on disk. The
    // extension alone is not enough, as /elsewhere/x.zor stays unchanged. The "mestrel" folder
    // serves two roots on the way in but comes back as "Interoperability Connections".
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
        // Both rounds use the same object, so the set copied in the second round has to take the
        // place of the first, or version 8 would still get the "Connection to" name.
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

// Project items resolve through the host's open project on the main
// thread: the geodatabase item named in any letter case, nothing else.
TEST_F(CatalogRootsTest, ProjectItemsResolveThroughTheOpenProjectOnTheMainThread)
{
    const std::wstring project = Path("city.vmnd");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the project is opened. The geodatabase path goes into the JSON unescaped, which works
    // because it has forward slashes. city.gdb itself is never created: the item's entry alone has
    // to be enough.
    std::ofstream(root_ / "city.vmnd")
        << R"({"maps": [{"name": "City", "path": "CIMPATH=map/city.json"}],
               "items": [{"type": "Folder", "name": "Data", "path": "/data"},
                         {"type": "gdb", "name": "City", "path": ")"
        << (root_ / "city.gdb").string() << R"("}]})";

    // Held by pointer so that the test can end it by hand as its last step. Being declared first,
    // it also outlives the other locals when an ASSERT leaves the test early.
    auto served = std::make_unique<ServedMainThread>(factory_);

    ScopedClass utilitiesClass(CLSID_GPUtilities, new SingletonClassFactory<GPUtilities>());
    auto impl = Fresh();
    // The checks inside are EXPECT because an ASSERT returns without a value and would not compile
    // in a lambda that returns a string.
    const auto resolve = [&](const std::wstring& path) {
        BString text(path), resolved;
        EXPECT_EQ(S_OK, impl->GetConnectionFileRoot(text.get(), resolved.put()));
        return std::wstring(resolved.view());
    };
    EXPECT_EQ(L"GDB\\GDB\\city\\roads", resolve(L"GDB\\GDB\\city\\roads")) << "no project is open";

    ASSERT_EQ(S_OK, docmodel::OpenHostProject(project));
    const std::wstring gdb = Path("city.gdb");
    struct Row {
        std::wstring path, resolved;
    };
    // The part after the second GDB is looked up as an item name and replaced by the item's path,
    // with the rest appended: "city\roads" finds "City" and gives city.gdb plus "/roads". "Data"
    // does exist in the project but has the type Folder, so its path stays as it is, just like a
    // missing name or an empty one.
    const Row rows[] = {
        {L"GDB\\GDB\\city\\roads", gdb + L"/roads"},
        {L"gdb\\gdb\\CITY", gdb},
        {L"GDB\\GDB\\Data\\x", L"GDB\\GDB\\Data\\x"},
        {L"GDB\\GDB\\Missing\\x", L"GDB\\GDB\\Missing\\x"},
        {L"GDB\\GDB\\", L"GDB\\GDB\\"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.resolved, resolve(row.path)) << row.path;

    // The utilities object names the project by its identifier.
    ComPtr<IGPUtilitiesImpl> utilities;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_GPUtilities, utilities));
    ComPtr<IUnknown> repository;
    // Starts at a value that is neither the 0 expected for the open project nor the -1 expected
    // without one, so a call that writes nothing is noticed.
    LONG identifier = -2;
    EXPECT_EQ(E_POINTER, utilities->GetRepository(nullptr, &identifier));
    EXPECT_TRUE(SUCCEEDED(utilities->GetRepository(repository.put(), &identifier)));
    EXPECT_EQ(0, identifier);
    BString projectPath;
    EXPECT_EQ(S_OK, utilities->GetAppRepositoryPath(projectPath.put()));
    EXPECT_EQ(project, projectPath.view());
    ComPtr<IGPElevationSurfaceLayer> layer;
    EXPECT_EQ(E_FAIL, utilities->GetElevationSourceLayers(BString(L"x").get(), layer.put()));
    EXPECT_FALSE(layer);

    docmodel::CloseHostProject();
    // The old reference is dropped before the variable is filled again. From here on the same
    // calls must show that nothing of the closed project is kept: the identifier turns to -1, the
    // path that was filled before comes back empty, and the item path is no longer resolved.
    repository.reset();
    utilities->GetRepository(repository.put(), &identifier);
    EXPECT_EQ(-1, identifier);
    EXPECT_EQ(E_FAIL, utilities->GetAppRepositoryPath(projectPath.put()));
    EXPECT_EQ(L"", projectPath.view());
    EXPECT_EQ(L"GDB\\GDB\\city\\roads", resolve(L"GDB\\GDB\\city\\roads"));
    // The order matters from here on. The test first drops its own references, then has both class
    // factories release the single instance they keep, which dropping the references does not do,
    // and only then ends the served main thread.
    utilities.reset();
    impl.reset();
    factory_->ReleaseInstance();
    ComPtr<ISingleton> singleton;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_GPUtilities, CLSCTX_INPROC_SERVER, nullptr, ISingleton::iid,
                                     singleton.put_void()));
    singleton->ReleaseInstance();
    served.reset();
}

// NormalizeCatalogPath also cuts off the last part: "C:/d/x.gdb/fc" becomes "C:\d\x.gdb", and a
// text without a separator, such as "x", leaves nothing. StartsWithFolder ignores letter case and
// the kind of slash, and a path shorter than the folder does not match.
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
    // The path is split at its last separator, whichever slash it is. The parent comes back with
    // backslashes even when the input had forward ones, and an empty path succeeds with two empty
    // parts.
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
