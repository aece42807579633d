// The tool runner stand-in: its environments and switches, shared by the
// runners of a thread, and its raster copy over GeoTIFFs GDAL writes.
#include "com/bstr.h"
#include "com/safearray.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/Variant.h"
#include "storefound/StorefoundTypes.h"
#include "support/GeoTiff.h"
#include "toolrunner/ToolRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace kavo::testing;

// A failed creation is reported here but not fatal, so the caller gets a null pointer in that
// case.
ComPtr<IGPToolRunner> NewRunner()
{
    ComPtr<IGPToolRunner> runner;
    EXPECT_EQ(S_OK, OxCreateInstance(CLSID_GPToolRunner, runner));
    return runner;
}

// The tool's parameters as text variants.
HRESULT RunTool(IGPToolRunner* runner, const wchar_t* tool, std::initializer_list<std::wstring> texts)
{
    // The array starts at index 0 and has one VARIANT for each text, in the order in which the
    // tool reads its parameters.
    SAFEARRAY* parameters = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    LONG index = 0;
    for (const std::wstring& text : texts) {
        Variant element = Variant::FromString(text);
        // SafeArrayPutElement stores a copy of the variant, so the local element may free its own
        // string at the end of each turn.
        EXPECT_EQ(S_OK, SafeArrayPutElement(parameters, &index, &element.get()));
        ++index;
    }
    const HRESULT hr = runner->Execute(BString(tool).get(), parameters, nullptr);
    // The array belongs to this function, so it is destroyed whatever Execute returned; that is
    // why the result is kept in a variable first.
    SafeArrayDestroy(parameters);
    return hr;
}

TEST(ToolRunnerTest, TheRunnersOfAThreadShareTheirSettings)
{
    auto first = NewRunner();
    auto second = NewRunner();
    // The value is set as "Extent" and read as "extent" through the other runner, so the lookup
    // ignores case as well as the runner.
    ASSERT_EQ(S_OK, first->SetEnvironmentValue(BString(L"Extent").get(), Variant::FromString(L"0 0 1 1").get()));
    ASSERT_EQ(S_OK, first->put_AddOutputsToMap(VARIANT_FALSE));
    Variant extent;
    ASSERT_EQ(S_OK, second->GetEnvironmentValue(BString(L"extent").get(), extent.put()));
    ASSERT_EQ(VT_BSTR, extent.vt());
    EXPECT_EQ(L"0 0 1 1", BstrView(extent.get().bstrVal));
    // Starts as the opposite of the expected value, so a getter that succeeds without writing is
    // caught.
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(S_OK, second->get_AddOutputsToMap(&flag));
    EXPECT_EQ(VARIANT_FALSE, flag);

    // Another thread's runners have their own.
    std::thread([] {
        auto other = NewRunner();
        Variant value;
        EXPECT_EQ(S_OK, other->GetEnvironmentValue(BString(L"extent").get(), value.put()));
        EXPECT_EQ(VT_EMPTY, value.vt());
    }).join();

    // An empty variant clears the value. The settings belong to the thread and not to the runners,
    // so they would reach later tests on this thread unless they are put back here and at the end.
    ASSERT_EQ(S_OK, first->SetEnvironmentValue(BString(L"extent").get(), Variant().get()));
    ASSERT_EQ(S_OK, second->GetEnvironmentValue(BString(L"extent").get(), extent.put()));
    EXPECT_EQ(VT_EMPTY, extent.vt());
    ASSERT_EQ(S_OK, first->put_AddOutputsToMap(VARIANT_TRUE));
}

// A runner made on a thread that has ended works on with the settings of
// the thread that calls it.
TEST(ToolRunnerTest, ARunnerOutlivesTheThreadThatMadeIt)
{
    ComPtr<IGPToolRunner> made;
    std::thread([&made] {
        made = NewRunner();
        // The flag goes into the settings of the thread that is about to end. A failed ASSERT
        // leaves only the lambda, so the pointer is checked again after the join.
        ASSERT_EQ(S_OK, made->put_AddOutputsToMap(VARIANT_FALSE));
    }).join();
    ASSERT_TRUE(made);
    auto here = NewRunner();
    // Starts at the value the ended thread had set; the expected VARIANT_TRUE can then come only
    // from the settings of the calling thread.
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(S_OK, made->get_AddOutputsToMap(&flag));
    EXPECT_EQ(VARIANT_TRUE, flag);
    ASSERT_EQ(S_OK, made->SetEnvironmentValue(BString(L"late").get(), Variant::FromString(L"set").get()));
    Variant value;
    // A runner made on this thread sees what the older runner has just set, so both work on one
    // set of settings.
    ASSERT_EQ(S_OK, here->GetEnvironmentValue(BString(L"late").get(), value.put()));
    ASSERT_EQ(VT_BSTR, value.vt());
    EXPECT_EQ(L"set", BstrView(value.get().bstrVal));
    ASSERT_EQ(S_OK, made->SetEnvironmentValue(BString(L"late").get(), Variant().get()));
}

// The Compression environment is set before each copy and read by the tool. Its first word chooses
// the method, and the result is checked on the file written, not only by the status.
TEST(ToolRunnerTest, ARasterCopyTakesTheCompressionOfTheEnvironment)
{
    ScopedFolder folder;
    WriteGeoTiff(folder.path() / "dem.tif", {});
    const std::wstring source = (folder.path() / "dem.tif").wstring();
    auto runner = NewRunner();
    struct Case {
        const wchar_t* compression;
        const char* target;
        HRESULT status;
        const char* written; // null: no file
    };
    // The method may stand in quotes or bare, and LZ77 is written as DEFLATE. An empty text means
    // no compression. The number after JPEG is its quality, so 75 passes and 200 is refused. The
    // last row shows that a good compression is still refused for a .vrt target.
    const Case cases[] = {
        {L"'LZ77' #", "deflate.tif", S_OK, "DEFLATE"},
        {L"LZW", "lzw.tif", S_OK, "LZW"},
        {L"'NONE' #", "none.tif", S_OK, "NONE"},
        {L"", "default.tif", S_OK, "NONE"},
        {L"'JPEG' 75", "jpeg.tif", S_OK, "JPEG"},
        {L"'ZIP' #", "zip.tif", E_INVALIDARG, nullptr},
        {L"'JPEG' 200", "quality.tif", E_INVALIDARG, nullptr},
        {L"'LZ77' #", "copy.vrt", E_INVALIDARG, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, runner->SetEnvironmentValue(BString(L"Compression").get(),
                                                    Variant::FromString(c.compression).get()));
        const auto target = folder.path() / c.target;
        EXPECT_EQ(c.status, RunTool(runner.get(), L"CopyRaster_management", {source, target.wstring()})) << c.target;
        // A refused copy must not leave a file behind, not even a partial one.
        if (c.written)
            EXPECT_EQ(c.written, CompressionOf(target)) << c.target;
        else
            EXPECT_FALSE(std::filesystem::exists(target)) << c.target;
    }
    // Cleared so that the copies below, and later tests on this thread, do not run with the last
    // row's compression.
    ASSERT_EQ(S_OK, runner->SetEnvironmentValue(BString(L"Compression").get(), Variant().get()));

    // Nothing is replaced; only local paths are written; the catalog tool
    // and unknown tools do nothing.
    const auto size = std::filesystem::file_size(folder.path() / "lzw.tif");
    // The table above has already written lzw.tif. The unchanged size shows that the refusal came
    // before the old file was touched.
    EXPECT_EQ(STOREFOUND_E_ALREADY_EXISTS,
              RunTool(runner.get(), L"CopyRaster_management", {source, (folder.path() / "lzw.tif").wstring()}));
    EXPECT_EQ(size, std::filesystem::file_size(folder.path() / "lzw.tif"));
    // GDAL takes /vsimem/ as its in-memory file system, so this path would be writable for GDAL
    // although it names nothing on disk.
    EXPECT_EQ(STOREFOUND_E_PATH_REFUSED, RunTool(runner.get(), L"CopyRaster_management", {source, L"/vsimem/x.tif"}));
    EXPECT_EQ(E_NOTIMPL, RunTool(runner.get(), L"CopyRasterCatalogItems_management",
                             {source, (folder.path() / "items").wstring()}));
    EXPECT_EQ(TOOLRUNNER_E_UNKNOWN_TOOL, RunTool(runner.get(), L"Buffer_analysis", {source, source}));
    // A source without a target is too few parameters.
    EXPECT_EQ(E_INVALIDARG, RunTool(runner.get(), L"CopyRaster_management", {source}));
}

} // namespace
