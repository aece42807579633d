// The open project's framework services: history files written only as new
// files of the project's history folder and read back, locators of existing
// ".loc" files, and project items added to the project.
#include "com/PlatformObject.h"
#include "docmodel/CIMRepository.h"
#include "docmodel/ProjectItems.h"
#include "docmodel/ProjectRepository.h"
#include "host/AppHost.h"
#include "oxbase/ArrayObject.h"
#include "oxbase/BString.h"
#include "oxbase/IGPValue.h"
#include "recordwork/FenwaCore.h"
#include "recordwork/LocatorServices.h"
#include "toolrunner/GeoProcessorResult.h"
#include "toolrunner/HistoryServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A result that offers only a name. The name holds an ampersand and angle brackets, so the history
// text shows whether the writer escapes them.
class Named final : public platform::PlatformObject<IGeoProcessorResult> {
public:
    HRESULT get_Name(BSTR* name) override { return CopyToBstr(L"Buffer & <Clip>", name); }
    // The comma expression clears the caller's pointer before answering S_FALSE, so a caller
    // without messages finds null and has nothing to release.
    HRESULT get_Messages(IGPMessages** messages) override { return *messages = nullptr, S_FALSE; }

private:
    ~Named() override = default;
};

template <class Face>
ComPtr<Face> Service(REFGUID id)
{
    // attach takes over the reference that FindService hands out without adding another. An id
    // with no registered service gives an empty pointer, which the tests check for.
    auto found = ComPtr<IUnknown>::attach(FenwaCore::FindService(id));
    return found ? found.query<Face>() : ComPtr<Face>();
}

// A project file in a folder of its own, open as the host's, with the
// services registered.
class HistoryServicesTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folder.
    // Tests within one process share the path, so the destructor has to remove it before the next
    // one starts.
    HistoryServicesTest() : folder_(fs::temp_directory_path() / ("history-services-" + std::to_string(::getpid())))
    {
        fs::create_directories(folder_);
        std::ofstream(folder_ / "p.vmnd") << "{\"projectItems\": []}";
        toolrunner::RegisterProjectServices();
    }
    ~HistoryServicesTest() override
    {
        // The project is closed before its folder is removed, so nothing is still open on the
        // files being deleted.
        toolrunner::UnregisterProjectServices();
        docmodel::CloseHostProject();
        fs::remove_all(folder_);
    }
    // Opening is a separate step because the first test needs the services registered while no
    // project is open yet.
    void Open() { ASSERT_EQ(S_OK, docmodel::OpenHostProject((folder_ / "p.vmnd").wstring())); }
    fs::path folder_;
};

TEST_F(HistoryServicesTest, AResultGoesToANewFileOfTheHistoryFolderAndReadsBack)
{
    auto history = Service<IGPHistoryConversion>(kHistoryServiceId);
    ASSERT_NE(nullptr, history.get());
    // The cast picks the interface through which the new object becomes an IUnknown, and attach
    // adopts its first reference.
    auto result = ComPtr<IUnknown>::attach(static_cast<IGeoProcessorResult*>(new Named()));
    BString path;
    // No project: no folder to write into.
    EXPECT_EQ(E_FAIL, history->ResultToHistory(result.get(), 5, path.put()));
    EXPECT_EQ(nullptr, path.get());

    Open();
    // The tick count is far above the 32-bit limit of 2147483647, so both the file and the later
    // read must carry all 64 bits.
    ASSERT_EQ(S_OK, history->ResultToHistory(result.get(), 636820311000000000LL, path.put()));
    const fs::path written(std::wstring(path.view()));
    EXPECT_EQ(folder_ / "GPHistory", written.parent_path());
    std::stringstream text;
    text << std::ifstream(written).rdbuf();
    EXPECT_EQ("<GPHistory><ticks>636820311000000000</ticks><name>Buffer &amp; &lt;Clip&gt;</name></GPHistory>",
              text.str());
    BString second;
    // The same result written again must get a path of its own, since a history file is not
    // written over.
    ASSERT_EQ(S_OK, history->ResultToHistory(result.get(), 7, second.put()));
    EXPECT_NE(path.view(), second.view());

    ComPtr<IUnknown> back;
    LONGLONG ticks = 0;
    ASSERT_EQ(S_OK, history->HistoryToResult(path.get(), back.put(), &ticks));
    EXPECT_EQ(636820311000000000LL, ticks);
    EXPECT_NE(nullptr, QueryAs<IGeoProcessorResult>(back.get()).get());
    // back still holds the object from the first read, so the null below shows that a failed read
    // leaves no older result with the caller.
    EXPECT_EQ(E_FAIL, history->HistoryToResult(BString((folder_ / "none.xml").wstring()).get(), back.put(), &ticks));
    EXPECT_EQ(nullptr, back.get());
}

TEST_F(HistoryServicesTest, AHistoryFolderThatIsALinkIsNotWrittenInto)
{
    Open();
    fs::create_directories(folder_ / "elsewhere");
    // The link takes the history folder's name before anything is written. Its target lies in the
    // test's own folder, and remove_all deletes a link without following it.
    fs::create_directory_symlink(folder_ / "elsewhere", folder_ / "GPHistory");
    auto history = Service<IGPHistoryConversion>(kHistoryServiceId);
    auto result = ComPtr<IUnknown>::attach(static_cast<IGeoProcessorResult*>(new Named()));
    BString path;
    EXPECT_EQ(E_FAIL, history->ResultToHistory(result.get(), 5, path.put()));
    // The failure alone would not prove this: an empty target shows that no file was created
    // through the link before the call gave up.
    EXPECT_TRUE(fs::is_empty(folder_ / "elsewhere"));
}

TEST_F(HistoryServicesTest, ItemsAreAddedToTheProjectAndLocatorsFoundByTheirFiles)
{
    Open();
    auto projects = Service<IGPProjectService>(IGPProjectService::iid);
    ASSERT_NE(nullptr, projects.get());
    ASSERT_EQ(S_OK, projects->AddProjectItem(kMainCIMThreadID, BString(L"LocatorsConnection").get(),
                                             BString(L"/geo/a.loc").get(), BString(L"A").get(),
                                             BString(L"ISVALID=TRUE").get(), 0));
    // This call differs from the accepted one in its thread id and its texts. The count of 1 below
    // shows that it left no item behind.
    EXPECT_EQ(E_FAIL, projects->AddProjectItem(57, BString(L"GPHistory").get(), BString(L"k").get(),
                                               BString(L"t").get(), BString(L"p").get(), 0));
    ComPtr<IVirtualCIMRepository> project;
    ASSERT_EQ(S_OK, docmodel::GetHostProject(project.put()));
    ComPtr<IUnknown> held;
    // The items are read back from the project object in the host's repository and not from the
    // service, so the test sees what the project really holds.
    ASSERT_EQ(S_OK, QueryAs<ICIMRepository>(project.get())->GetProject(held.put()));
    ComPtr<IArray> items;
    ASSERT_EQ(S_OK, held.query<ICIMProjectItemList>()->GetProjectItems(items.put()));
    LONG count = 0;
    items->get_Count(&count);
    // The results of get_Count and get_Element go unchecked; count starts at 0, so a failed count
    // would stop the test here.
    ASSERT_EQ(1, count);
    ComPtr<IUnknown> element;
    items->get_Element(0, element.put());
    BString key;
    element.query<IProjectItem>()->get_Key(key.put());
    EXPECT_EQ(L"/geo/a.loc", key.view());

    auto locators = Service<ILocatorService>(kLocatorServiceId);
    ASSERT_NE(nullptr, locators.get());
    // The locator is asked for as Streets, without an ending, and its text must come back as the
    // path of Streets.loc.
    std::ofstream(folder_ / "Streets.loc") << "locator";
    ComPtr<IUnknown> locator;
    ASSERT_EQ(S_OK, locators->GetLocator(held.get(), BString((folder_ / "Streets").wstring()).get(), locator.put()));
    BString text;
    ASSERT_EQ(S_OK, QueryAs<IGPValue>(locator.get())->GetAsText(text.put()));
    EXPECT_EQ((folder_ / "Streets.loc").wstring(), text.view());
    // A locator without a file is answered with S_FALSE, which SUCCEEDED would accept, so callers
    // must look at the pointer, cleared here although it held the Streets locator.
    EXPECT_EQ(S_FALSE, locators->GetLocator(held.get(), BString((folder_ / "Roads").wstring()).get(), locator.put()));
    EXPECT_EQ(nullptr, locator.get());
}

TEST_F(HistoryServicesTest, DataAddedToTheMapIsNamedFreshlyEachTime)
{
    auto document = Service<IGPDocumentService>(IGPDocumentService::iid);
    ASSERT_NE(nullptr, document.get());
    MapInsertionRecord record;
    // none starts with text, so the null check after the refused call proves that the output was
    // cleared.
    BString first, second, none(L"stale");
    ASSERT_EQ(S_OK, document->AddToMap(&record, BString(L"/d/roads.shp").get(), first.put()));
    ASSERT_EQ(S_OK, document->AddToMap(&record, BString(L"/d/roads.shp").get(), second.put()));
    EXPECT_TRUE(first.view().starts_with(L"CIMPATH=map/member")) << std::wstring(first.view());
    EXPECT_NE(first.view(), second.view());
    // The caller may pass null for the name when it does not need it; the data is still added.
    EXPECT_EQ(S_OK, document->AddToMap(&record, BString(L"/d/roads.shp").get(), nullptr));
    // Nothing to add, or no record to add it by.
    EXPECT_EQ(E_INVALIDARG, document->AddToMap(&record, nullptr, none.put()));
    EXPECT_EQ(nullptr, none.get());
    EXPECT_EQ(E_POINTER, document->AddToMap(nullptr, BString(L"/d/roads.shp").get(), none.put()));

    // The fixture's destructor unregisters again after this, so a second call must do no harm.
    toolrunner::UnregisterProjectServices();
    EXPECT_EQ(nullptr, Service<IGPDocumentService>(IGPDocumentService::iid).get());
}

} // namespace
