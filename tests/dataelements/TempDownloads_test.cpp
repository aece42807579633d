// Downloads into temporary files through the data element utilities,
// against an https server on the loopback address.
#include "dataelements/DEUtilitiesFixture.h"
#include "support/TlsTestServer.h"

#include "oxbase/BString.h"
#include "toolrunner/Download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kavo::testing {
namespace {

// The targets set up the outcomes: "/missing" fails with 404, "/big" sends 5000 bytes to exceed
// the size cap, and any other target sends the 7 bytes of "records", which stay below it.
TlsTestServer::Response Serve(const TlsTestServer::Request& request)
{
    if (request.target == "/missing")
        return {404, "no", {}, false};
    if (request.target == "/big")
        return {200, std::string(5000, 'x'), {}, false};
    return {200, "records", {}, false};
}

// Counts whatever entries the folder holds, so it is only useful as a comparison before and after
// a call. The folder has to exist, since the iterator throws otherwise.
std::size_t FilesInPrivateFolder()
{
    std::wstring folder;
    EXPECT_EQ(S_OK, Download::PrivateFolder(folder));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

class TempDownloadsTest : public DEUtilitiesTest {
protected:
    void SetUp() override
    {
        // A fatal assertion works here because this is SetUp and not the constructor, and a
        // failure keeps the test body from running without a server.
        ASSERT_TRUE(server_.ready());
        server_.AllowDownloads(1000, 5);
    }
    TlsTestServer server_{&Serve};
};

TEST_F(TempDownloadsTest, AnHttpsAddressLandsInANewPrivateFileOfTheExtension)
{
    const auto impl = Impl();
    BString first, second;
    ASSERT_EQ(S_OK, impl->DownloadURLToTempFile(BString(server_.Url("/data")).get(), BString(L".json").get(),
                                                first.put()));
    // The same address again, now with no extension: the file gets ".tmp", and the first download
    // is neither reused nor overwritten.
    ASSERT_EQ(S_OK, impl->DownloadURLToTempFile(BString(server_.Url("/data")).get(), nullptr, second.put()));
    const std::filesystem::path path(first.str());
    EXPECT_EQ(L".json", path.extension().wstring());
    EXPECT_EQ(L".tmp", std::filesystem::path(second.str()).extension().wstring());
    EXPECT_NE(first.str(), second.str());
    std::wstring folder;
    ASSERT_EQ(S_OK, Download::PrivateFolder(folder));
    EXPECT_EQ(std::filesystem::path(folder), path.parent_path());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    EXPECT_EQ("records", body.str());
    struct stat info {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The mask drops the file type bits that st_mode also carries. What remains must be exactly
    // read and write for the owner, with nothing for group or others.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    // The downloaded files belong to the caller, and nothing else in the test removes them.
    std::filesystem::remove(path);
    std::filesystem::remove(second.str());
}

TEST_F(TempDownloadsTest, RefusedAddressesAndFailuresLeaveNoFileAndTheOutUntouched)
{
    struct Case {
        const char* what;
        std::wstring url;
        const wchar_t* extension;
        HRESULT expected;
        int connections; // made by this case
    };
    // The connection count shows when a row fails. A refused address or bad extension must be
    // turned down before the server is contacted, while "not found" and the size cap show only in
    // an answer and cost one connection. The long extension has 17 letters after its point, 18
    // units in all.
    const Case cases[] = {
        {"plain http", server_.Url("/data", "http"), L".dat", Download::kRefused, 0},
        {"an unlisted host", L"https://unlisted:" + std::to_wstring(server_.port()) + L"/data", L".dat",
         Download::kRefused, 0},
        {"a climbing extension", server_.Url("/data"), L"../x", E_INVALIDARG, 0},
        {"a separator in the extension", server_.Url("/data"), L".a/b", E_INVALIDARG, 0},
        {"a point alone", server_.Url("/data"), L".", E_INVALIDARG, 0},
        {"an extension past 16 units", server_.Url("/data"), L".abcdefghijklmnopq", E_INVALIDARG, 0},
        {"no point", server_.Url("/data"), L"dat", E_INVALIDARG, 0},
        {"not found", server_.Url("/missing"), L".dat", Download::kFailed, 1},
        {"over the size cap", server_.Url("/big"), L".dat", Download::kTooLarge, 1},
    };
    const auto impl = Impl();
    const std::size_t before = FilesInPrivateFolder();
    for (const Case& c : cases) {
        // The server counts over its whole life, so each row compares against the count at its own
        // start.
        const int connections = server_.connections();
        // A marker that is no real string: it must only be compared, never read or freed, which is
        // why it is not held in a BString. Had the call set the result to null on failure, the
        // comparison below would notice.
        BSTR out = reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(0x1));
        EXPECT_EQ(c.expected, impl->DownloadURLToTempFile(BString(c.url).get(), BString(c.extension).get(), &out))
            << c.what;
        EXPECT_EQ(reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(0x1)), out) << c.what;
        EXPECT_EQ(c.connections, server_.connections() - connections) << c.what;
        // For the last two rows the transfer had begun, so an equal count means that nothing of it
        // stayed on disk.
        EXPECT_EQ(before, FilesInPrivateFolder()) << c.what;
    }
    EXPECT_EQ(E_POINTER, impl->DownloadURLToTempFile(BString(server_.Url("/data")).get(), nullptr, nullptr));
}

} // namespace
} // namespace kavo::testing
