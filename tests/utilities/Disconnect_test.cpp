// Closing workspaces on the document-model threads, on files GDAL writes:
// after a disconnect nothing of the process holds the file, which then
// reopens as it is now; and the portal's federated server without a portal.
#include "com/utf8.h"
#include "oxbase/BString.h"
#include "oxbase/IName.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/PropertySet.h"
#include "oxbase/StringArrayObject.h"
#include "oxbase/Variant.h"
#include "storefound/INames.h"
#include "storefound/ITable.h"
#include "storefound/IWorkspace.h"
#include "storefound/WorkspaceConnections.h"
#include "storefound/WorkspaceVersioning.h"
#include "support/GdalLayers.h"
#include "support/UtilitiesObjectFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

using namespace kavo;
using namespace kavo::testing;
namespace fs = std::filesystem;

// The descriptors of this process that reach the file.
int OpenDescriptors(const fs::path& file)
{
    std::error_code error;
    const fs::path target = fs::weakly_canonical(file, error);
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code link;
        if (fs::read_symlink(entry.path(), link) == target && !link)
            ++count;
    }
    return count;
}

class DisconnectTest : public UtilitiesObjectTest {
protected:
    void SetUp() override
    {
        UtilitiesObjectTest::SetUp();
        folder_ = fs::temp_directory_path() / ("disconnect-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(folder_, error);
        UtilitiesObjectTest::TearDown();
    }
    fs::path Write(const char* driver, const std::string& file)
    {
        const fs::path path = folder_ / fs::path(file);
        WriteLayers(driver, path.string(), {{"parcels", wkbPoint, {{"owner", OFTString}}, {"POINT (1 2)"}}});
        return path;
    }
    // The calling thread's kept instance of a connection file's workspace.
    static ComPtr<IUnknown> Held(const fs::path& file)
    {
        ComPtr<IWorkspaceFactoryLookup> lookup;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GeodatabaseWorkspaceFactory, lookup));
        ComPtr<IPropertySet> properties;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_PropertySet, properties));
        BString key(L"DATABASE");
        EXPECT_EQ(S_OK, properties->SetProperty(key.get(), Variant::FromString(Wide(file)).get()));
        ComPtr<IUnknown> workspace;
        EXPECT_EQ(S_OK, lookup->OpenedWorkspace(properties.get(), 0, workspace.put()));
        return workspace;
    }
    static std::wstring Wide(const fs::path& file) { return WideFromUtf8(file.string()); }
    fs::path folder_;
};

TEST_F(DisconnectTest, AWorkspaceNameLetsGoOfTheFileOnEveryHolder)
{
    const fs::path file = Write("SQLite", "été parcels #1 'x'.geodatabase");
    ComPtr<IUnknown> held = Held(file);
    ASSERT_TRUE(held);
    ComPtr<IName> name;
    ASSERT_EQ(S_OK, held.query<IDataset>()->get_FullName(name.put()));
    held = nullptr;
    ASSERT_GT(OpenDescriptors(file), 0) << "the thread's factory keeps the workspace";

    EXPECT_EQ(S_OK, Object()->DisconnectWorkspace(name.get()));
    EXPECT_EQ(0, OpenDescriptors(file));

    // Replaced on disk, the file opens fresh: the new one's table is found.
    fs::rename(file, folder_ / "moved.geodatabase");
    WriteLayers("SQLite", file.string(), {{"owners", wkbNone, {{"name", OFTString}}, {}}});
    auto tables = Held(file).query<IFeatureWorkspace>();
    ASSERT_TRUE(tables);
    ComPtr<ITable> table;
    BString owners(L"main.owners");
    EXPECT_EQ(S_OK, tables->OpenTable(owners.get(), table.put()));
}

TEST_F(DisconnectTest, APlainWorkspaceOrNothingIsLeftAlone)
{
    const fs::path file = Write("GPKG", "plain.gpkg");
    ComPtr<GPUtilities> utilities = Object();
    EXPECT_EQ(S_OK, utilities->DisconnectWorkspace(nullptr));
    ComPtr<IWorkspaceFactory> factory;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SqlWorkspaceFactory, factory));
    BString path(Wide(file));
    ComPtr<IWorkspace> workspace;
    ASSERT_EQ(S_OK, factory->OpenFromFile(path.get(), 0, workspace.put()));
    EXPECT_EQ(S_OK, utilities->DisconnectWorkspace(workspace.get()));
    EXPECT_GT(OpenDescriptors(file), 0);
}

TEST_F(DisconnectTest, ConnectionFilesAreEndedAndOpenAgainOnUse)
{
    const fs::path first = Write("SQLite", "first one.geodatabase");
    const fs::path second = Write("SQLite", "second.geodatabase");
    ComPtr<IUnknown> held[2];
    const fs::path files[2] = {first, second};
    ComPtr<IStringArray> list;
    ASSERT_EQ(S_OK, OxCreateInstance(CLSID_StringArrayObject, list));
    for (int i = 0; i < 2; ++i) {
        held[i] = Held(files[i]);
        BString text(Wide(files[i]));
        ASSERT_EQ(S_OK, list->Add(text.get()));
    }
    ASSERT_GT(OpenDescriptors(first), 0);

    EXPECT_EQ(S_OK, Object()->DisconnectWorkspace(list.get()));
    EXPECT_EQ(0, OpenDescriptors(first));
    EXPECT_EQ(0, OpenDescriptors(second));

    // The thread's kept instance opens its file again when next used.
    auto names = held[0].query<IWorkspace>();
    ComPtr<IEnumDatasetName> found;
    EXPECT_EQ(S_OK, names->get_DatasetNames(kavoDTAny, found.put()));
    EXPECT_GT(OpenDescriptors(first), 0);
}

TEST_F(DisconnectTest, NoPortalListsNoFederatedServer)
{
    EXPECT_EQ(E_POINTER, Object()->GetFederatedServerName(nullptr));
    ComPtr<IName> name;
    EXPECT_EQ(E_FAIL, Object()->GetFederatedServerName(name.put()));
    EXPECT_FALSE(name);
}

} // namespace
