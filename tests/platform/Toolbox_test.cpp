/*
 * Runs toolboxes through their whole life on disk: a factory opens a folder as a workspace, the
 * workspace creates a toolbox file, tools are bound to functions and added, and the toolbox is
 * saved and read back. The fixture gives each test a temporary folder of its own, and its helpers
 * take the steps in the order the interfaces demand. The tests then check which tools, names,
 * paths and file contents are refused, and that a refusal leaves nothing behind. File extension
 * and the format named inside the file have to agree throughout.
 */
#include "toolrunner/Toolbox.h"

#include "com/PlatformObject.h"
#include "com/activation.h"
#include "com/com_ptr.h"
#include "oxbase/BString.h"
#include "oxbase/StringArrayObject.h"
#include "storefound/IWorkspace.h"
#include "storefound/StorefoundTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A function double that knows nothing but its name, which is what a toolbox needs to name the
// tool bound to it. The private destructor keeps it off the stack and out of reach of a plain
// delete, so it lives by its reference count.
class NamedFunction final : public platform::PlatformObject<IGPFunction> {
public:
    std::wstring name;
    HRESULT get_Name(BSTR* text) override { return BString(name).copy_to(text); }

private:
    ~NamedFunction() override = default;
};

ComPtr<IUnknown> Function(const std::wstring& name)
{
    auto function = ComPtr<NamedFunction>::attach(new NamedFunction);
    function->name = name;
    // The cast picks the interface to ask. Asking for IUnknown then gives the object's COM
    // identity, the form in which putref_Function takes a function.
    return QueryAs<IUnknown>(static_cast<IGPFunction*>(function.get()));
}

// Binary mode and the stream buffer iterators keep each byte, white space included. A file that
// cannot be opened reads as an empty text.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Lists the names in the order of the enumerator, which the tests rely on when they compare whole
// lists. The loop ends at the first answer other than S_OK, so an error in the middle looks like a
// shorter list.
std::vector<std::wstring> ToolNames(IGPToolbox* toolbox)
{
    std::vector<std::wstring> names;
    ComPtr<IEnumGPTool> tools;
    EXPECT_EQ(S_OK, toolbox->get_Tools(tools.put()));
    ComPtr<IGPTool> tool;
    while (tools->Next(tool.put()) == S_OK) {
        BString name;
        tool->get_Name(name.put());
        names.emplace_back(name.view());
    }
    return names;
}

class ToolboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test runs side by side apart, and the test name keeps the tests
        // of one run apart.
        folder_ = fs::temp_directory_path() / ("toolbox_test_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process number may have left; a leftover
        // toolbox would make CreateToolbox answer that the name exists.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Takes a folder or a toolbox file: the same factory opens both, and for a file the workspace
    // it returns is also the toolbox.
    ComPtr<IWorkspace> OpenFolder(const fs::path& path)
    {
        ComPtr<IWorkspaceFactory> factory;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ToolboxWorkspaceFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IWorkspaceFactory::iid, factory.put_void()));
        ComPtr<IWorkspace> workspace;
        EXPECT_EQ(S_OK, factory->OpenFromFile(BString(path.wstring()).get(), 0, workspace.put()));
        return workspace;
    }
    // The reference to the workspace ends with this call, so the tests go on using the toolbox
    // without holding its workspace.
    ComPtr<IGPToolbox> Create(const std::wstring& name, const std::wstring& alias = L"Family")
    {
        const auto workspace = QueryAs<IGPToolboxWorkspace>(OpenFolder(folder_).get());
        EXPECT_TRUE(workspace);
        ComPtr<IGPToolbox> toolbox;
        EXPECT_EQ(S_OK, workspace->CreateToolbox(BString(name).get(), BString(alias).get(), toolbox.put()));
        return toolbox;
    }
    // The order matters: the toolbox makes the tool, the function is bound, and only then is the
    // tool added, since AddTool refuses an unbound one. A failed ASSERT leaves this helper but not
    // the test that called it.
    static void AddFunctionTool(IGPToolbox* toolbox, const std::wstring& name)
    {
        ComPtr<IGPTool> tool;
        ASSERT_EQ(S_OK, toolbox->CreateTool(kGPFunctionToolKind, 0, 0, nullptr, nullptr, nullptr, tool.put()));
        ASSERT_EQ(S_OK, QueryAs<IGPFunctionTool>(tool.get())->putref_Function(Function(name).get()));
        ASSERT_EQ(S_OK, QueryAs<IGPToolboxInfo>(toolbox)->AddTool(tool.get()));
    }

    fs::path folder_;
};

TEST_F(ToolboxTest, MakesFunctionToolsAndReadsThemBackFromTheFile)
{
    const ComPtr<IGPToolbox> toolbox = Create(L"n");
    ASSERT_TRUE(toolbox);
    // The bare name "n" gets the extension .tbx, and the file is there as soon as the toolbox is
    // created, before any save.
    EXPECT_TRUE(fs::is_regular_file(folder_ / "n.tbx"));
    EXPECT_TRUE(GeoprocessingUtil::IsToolboxEmpty((folder_ / "n.tbx").wstring()));

    AddFunctionTool(toolbox.get(), L"Buffer");
    AddFunctionTool(toolbox.get(), L"Clip");
    const std::wstring path = (folder_ / "n.tbx").wstring();
    // Saving onto the toolbox's own file replaces it, while creating a toolbox under an existing
    // name is refused.
    ASSERT_EQ(S_OK, QueryAs<IGPToolboxFile>(toolbox.get())->SaveToPath(BString(path).get()));
    EXPECT_FALSE(GeoprocessingUtil::IsToolboxEmpty(path));

    // Reopened through the factory, as a workspace that is the toolbox.
    const auto reopened = QueryAs<IGPToolbox>(OpenFolder(folder_ / "n.tbx").get());
    ASSERT_TRUE(reopened);
    BString alias;
    EXPECT_EQ(S_OK, reopened->get_Alias(alias.put()));
    EXPECT_EQ(alias.view(), L"Family");
    EXPECT_EQ(ToolNames(reopened.get()), (std::vector<std::wstring>{L"Buffer", L"Clip"}));
    ComPtr<IGPTool> clip;
    // Tools are found without regard to case: "CLIP" opens the tool listed as "Clip".
    EXPECT_EQ(S_OK, reopened->OpenTool(BString(L"CLIP").get(), clip.put()));
    ComPtr<IUnknown> function;
    // The tool comes back from the file with its name but with no function object. S_FALSE says
    // so, and it passes a SUCCEEDED check, so callers must compare with S_OK. The same holds for a
    // tool name that is not found.
    EXPECT_EQ(S_FALSE, QueryAs<IGPFunctionTool>(clip.get())->get_Function(function.put()));
    // A function tool does not offer the reference interface; a tool read with a list of values
    // does.
    EXPECT_FALSE(QueryAs<IGPToolReference>(clip.get()));
    EXPECT_EQ(S_FALSE, reopened->OpenTool(BString(L"Erase").get(), clip.put()));
}

TEST_F(ToolboxTest, RefusesToolsItCannotKeep)
{
    const ComPtr<IGPToolbox> toolbox = Create(L"n");
    const auto info = QueryAs<IGPToolboxInfo>(toolbox.get());
    ComPtr<IGPTool> tool;
    // The kind is checked when the tool is made, before there is anything to add.
    EXPECT_EQ(E_INVALIDARG, toolbox->CreateTool(2, 0, 0, nullptr, nullptr, nullptr, tool.put()));
    ASSERT_EQ(S_OK, toolbox->CreateTool(kGPFunctionToolKind, 0, 0, nullptr, nullptr, nullptr, tool.put()));
    EXPECT_EQ(E_INVALIDARG, info->AddTool(tool.get())); // bound to nothing yet
    EXPECT_EQ(E_INVALIDARG, QueryAs<IGPFunctionTool>(tool.get())->putref_Function(nullptr));
    ASSERT_EQ(S_OK, QueryAs<IGPFunctionTool>(tool.get())->putref_Function(Function(L"Buffer").get()));
    EXPECT_EQ(S_OK, info->AddTool(tool.get()));
    // The name is taken by the very same tool, and adding it again is an error rather than a call
    // without effect.
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS, info->AddTool(tool.get()));

    // Another toolbox's tool is not taken.
    const ComPtr<IGPToolbox> other = Create(L"m");
    ComPtr<IGPTool> foreign;
    ASSERT_EQ(S_OK, other->CreateTool(kGPFunctionToolKind, 0, 0, nullptr, nullptr, nullptr, foreign.put()));
    ASSERT_EQ(S_OK, QueryAs<IGPFunctionTool>(foreign.get())->putref_Function(Function(L"Clip").get()));
    // The foreign tool is bound and its name "Clip" is free here, so the toolbox that made it is
    // the one reason left to refuse it.
    EXPECT_EQ(E_INVALIDARG, info->AddTool(foreign.get()));

    // Removing a tool that is no longer there answers S_FALSE, not an error code.
    EXPECT_EQ(S_OK, info->RemoveTool(tool.get()));
    EXPECT_EQ(S_FALSE, info->RemoveTool(tool.get()));
    EXPECT_TRUE(ToolNames(toolbox.get()).empty());
}

TEST_F(ToolboxTest, CreatesToolboxesOnlyInItsOwnFolder)
{
    const auto workspace = QueryAs<IGPToolboxWorkspace>(OpenFolder(folder_).get());
    ASSERT_TRUE(workspace);
    fs::create_directory(folder_ / "sub");
    // Empty and dot names, relative names with either separator, and full paths whose parent is
    // another folder. The last one climbs out of the workspace through "..". A full path directly
    // in the folder is accepted, as the test of the two formats shows.
    const std::wstring refused[] = {L"", L".", L"..", L"a/b", L"sub\\x", (folder_ / "sub" / "x").wstring(),
                                    (folder_ / "sub" / ".." / "..").wstring()};
    for (const std::wstring& name : refused) {
        ComPtr<IGPToolbox> toolbox;
        EXPECT_EQ(E_INVALIDARG, workspace->CreateToolbox(BString(name).get(), nullptr, toolbox.put())) << name.c_str();
        EXPECT_FALSE(toolbox);
    }
    // Two of the refused names point into this folder, so it would hold a file if one of them had
    // been written before the check.
    EXPECT_TRUE(fs::is_empty(folder_ / "sub"));

    ComPtr<IGPToolbox> toolbox;
    EXPECT_EQ(S_OK, workspace->CreateToolbox(BString(L"t").get(), nullptr, toolbox.put()));
    // "t" and "t.tbx" name the same file once the extension is added, so the second call finds it
    // taken. A null alias is accepted in both calls.
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS, workspace->CreateToolbox(BString(L"t.tbx").get(), nullptr, toolbox.put()));
    // Nothing is written through a link, even a dangling one.
    fs::create_symlink(folder_ / "sub" / "target.tbx", folder_ / "link.tbx");
    // The link's target does not exist, so a check that follows links would find the name free and
    // create the target in the other folder. The link itself has to count as taken.
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS, workspace->CreateToolbox(BString(L"link").get(), nullptr, toolbox.put()));
    EXPECT_FALSE(fs::exists(folder_ / "sub" / "target.tbx"));
    const ComPtr<IGPToolbox> saved = Create(L"other");
    // A save may replace an existing file, so here the link is refused as such, with an access
    // error instead of the answer for a taken name.
    EXPECT_EQ(E_ACCESSDENIED, QueryAs<IGPToolboxFile>(saved.get())->SaveToPath(
                                  BString((folder_ / "link.tbx").wstring()).get()));
    EXPECT_FALSE(fs::exists(folder_ / "sub" / "target.tbx"));
}

TEST_F(ToolboxTest, ConvertsBetweenTheTwoFormats)
{
    // An empty toolbox is converted by making its twin of the other format
    // by path, as renaming does.
    const auto workspace = QueryAs<IGPToolboxWorkspace>(OpenFolder(folder_).get());
    ComPtr<IGPToolbox> twin;
    // The extension in the path selects the format; the full path is allowed because its parent is
    // the workspace's own folder.
    ASSERT_EQ(S_OK, workspace->CreateToolbox(BString((folder_ / "tools.quvt").wstring()).get(), BString(L"tools").get(),
                                             twin.put()));
    EXPECT_NE(ReadText(folder_ / "tools.quvt").find("\"format\":\"quvt\""), std::string::npos);
    EXPECT_TRUE(GeoprocessingUtil::IsToolboxEmpty((folder_ / "tools.quvt").wstring()));

    // A toolbox with tools is saved in the other format.
    const ComPtr<IGPToolbox> toolbox = Create(L"full");
    AddFunctionTool(toolbox.get(), L"Buffer");
    // The extension is matched without regard to case, so .QUVT is written and read as the quvt
    // format.
    const std::wstring quvt = (folder_ / "full.QUVT").wstring();
    ASSERT_EQ(S_OK, QueryAs<IGPToolboxFile>(toolbox.get())->SaveToPath(BString(quvt).get()));
    ComPtr<IGPToolbox> read;
    ASSERT_EQ(S_OK, GeoprocessingUtil::OpenToolbox(quvt, read.put()));
    EXPECT_EQ(ToolNames(read.get()), std::vector<std::wstring>{L"Buffer"});
    EXPECT_EQ(E_INVALIDARG, QueryAs<IGPToolboxFile>(toolbox.get())->SaveToPath(BString((folder_ / "x.txt").wstring()).get()));
}

TEST_F(ToolboxTest, ReadsOnlyWellFormedFilesOfTheirOwnFormat)
{
    struct Case {
        const char* file;
        const char* text;
        HRESULT status;
    };
    // In the first row the content is well formed but names the other format than its extension.
    // The later refusals are a text that is no JSON, a tool without a name, tools that are not an
    // array, and an unknown extension with otherwise good content. An empty string among a tool's
    // values is allowed.
    const Case cases[] = {
        {"a.tbx", R"({"format":"quvt","tools":[]})", E_INVALIDARG},
        {"b.quvt", R"({"format":"quvt","tools":[]})", S_OK},
        {"c.tbx", "not json", E_INVALIDARG},
        {"d.tbx", R"({"format":"tbx","tools":[{"function":"x"}]})", E_INVALIDARG},
        {"e.tbx", R"({"format":"tbx","tools":{}})", E_INVALIDARG},
        {"f.tbx", R"({"format":"tbx","tools":[{"name":"T","values":["v1",""]}]})", S_OK},
        {"g.txt", R"({"format":"tbx"})", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        WriteText(folder_ / c.file, c.text);
        ComPtr<IGPToolbox> toolbox;
        EXPECT_EQ(c.status, GeoprocessingUtil::OpenToolbox((folder_ / c.file).wstring(), toolbox.put())) << c.file;
        // The out pointer is set exactly when the call succeeds.
        EXPECT_EQ(c.status == S_OK, toolbox != nullptr);
    }
    // The temporary pointer lives until the end of the full expression, so the call has a valid
    // place to write to.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
              GeoprocessingUtil::OpenToolbox((folder_ / "missing.tbx").wstring(), ComPtr<IGPToolbox>().put()));
    // False does not mean that there are tools: a missing or malformed file also gives false. Only
    // a file that can be read and has no tools counts as empty.
    EXPECT_FALSE(GeoprocessingUtil::IsToolboxEmpty((folder_ / "missing.tbx").wstring()));
    EXPECT_FALSE(GeoprocessingUtil::IsToolboxEmpty((folder_ / "a.tbx").wstring()));
    EXPECT_TRUE(GeoprocessingUtil::IsToolboxEmpty((folder_ / "b.quvt").wstring()));

    // A tool's values come back as a string array.
    ComPtr<IGPToolbox> toolbox;
    ASSERT_EQ(S_OK, GeoprocessingUtil::OpenToolbox((folder_ / "f.tbx").wstring(), toolbox.put()));
    ComPtr<IGPTool> tool;
    ASSERT_EQ(S_OK, toolbox->OpenTool(BString(L"t").get(), tool.put()));
    const auto reference = QueryAs<IGPToolReference>(tool.get());
    ASSERT_TRUE(reference);
    ComPtr<IUnknown> target;
    ASSERT_EQ(S_OK, reference->get_Target(target.put()));
    const auto values = QueryAs<IStringArray>(target.get());
    LONG count = 0;
    ASSERT_EQ(S_OK, values->get_Count(&count));
    // The empty second value is counted and keeps its place, so ["v1",""] gives 2 and not 1.
    ASSERT_EQ(2, count);
    BString first;
    values->get_Element(0, first.put());
    EXPECT_EQ(first.view(), L"v1");
}

} // namespace
