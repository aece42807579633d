// Downloads against an https server on the loopback address: what is
// refused before any connection, the caps, redirects, the token's place,
// and files made only by a download that succeeds.
#include "toolrunner/Download.h"

#include "com/activation.h"
#include "com/registry.h"
#include "elemfound/DataElement.h"
#include "elemfound/WexData.h"
#include "oxbase/BString.h"
#include "oxbase/OxCreateInstance.h"
#include "support/ScopedClass.h"
#include "support/TlsTestServer.h"
#include "toolrunner/GPServerUtil.h"
#include "values/GPDataFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace kavo::testing {
namespace {

// Binary mode gives the bytes back exactly as written. A file that can't be opened reads as an
// empty string, the same as an empty file, so tests that care about absence ask
// std::filesystem::exists instead.
std::string ReadAll(const std::wstring& path)
{
    std::ifstream in{std::filesystem::path(path), std::ios::binary};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The server's handler, a plain function without state: the answer depends on the request alone.
// The response fields go by position: status, body, redirect target, and a flag that only /stall
// sets. Paths not named here, /data among them, fall through to 200 with "records".
TlsTestServer::Response Serve(const TlsTestServer::Request& request)
{
    const std::string& target = request.target;
    // 5000 bytes against the cap of 1000 that SetUp sets.
    if (target == "/big")
        return {200, std::string(5000, 'x'), {}, false};
    if (target == "/stall")
        return {200, {}, {}, true};
    if (target == "/missing")
        return {404, "no", {}, false};
    if (target == "/to-http")
        return {302, {}, "http://127.0.0.1/plain", false};
    if (target == "/to-other-host")
        return {302, {}, "https://localhost/data", false};
    if (target == "/to-data")
        return {302, "moved", "/data", false};
    // A chain of redirects, each answered after a pause.
    if (target.starts_with("/slow/")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // "/slow/" is six characters, so "/slow/4" leaves "4", which redirects to "/slow/5", where
        // the chain ends with 200. std::stoi throws when no digits follow.
        const int hop = std::stoi(target.substr(6));
        if (hop >= 5)
            return {200, "records", {}, false};
        return {302, {}, "/slow/" + std::to_string(hop + 1), false};
    }
    // Echoes the Authorization header as the body, so a test can read what was sent. The lookup
    // uses the lower-case name.
    if (target == "/token") {
        const auto header = request.headers.find("authorization");
        return {200, header == request.headers.end() ? "none" : header->second, {}, false};
    }
    return {200, "records", {}, false};
}

// Each test gets a new fixture, so a new server whose connection count starts from nothing; the
// exact counts the tests expect depend on that.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.ready());
        // A cap of 1000 bytes and 2 seconds. The tests choose their bodies and pauses around these
        // two numbers, so changing them here means checking /big and the /slow chain as well.
        server_.AllowDownloads(1000, 2);
        // The tests need a path at which no file exists yet: several check that it is still absent
        // after a failed download, and a download to an existing path fails.
        ASSERT_EQ(S_OK, GeoprocessingUtil::GenerateTempFileName(L".dat", file_));
    }
    void TearDown() override
    {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove(file_, error);
    }

    TlsTestServer server_{&Serve};
    std::wstring file_;
};

TEST_F(DownloadTest, RefusedAddressesMakeNoConnectionAndNoFile)
{
    struct Case {
        const char* what;
        std::wstring url;
    };
    // The first three cases stay on this server's port and change only the scheme or the host
    // name, so that one difference must be what refuses them.
    const Case cases[] = {
        {"plain http", server_.Url("/data", "http")},
        {"another scheme", server_.Url("/data", "ftp")},
        {"a host not allowed", L"https://localhost:" + std::to_wstring(server_.port()) + L"/data"},
        {"no host", L"https:///data"},
        {"a blank in the address", server_.Url("/da ta")},
        {"not an address", L"records.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Download::kRefused, Download::ToFile(c.url, {}, file_)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(file_)) << c.what;
        std::string body;
        EXPECT_EQ(Download::kRefused, Download::ToMemory(c.url, {}, body)) << c.what;
    }
    // Six addresses, each tried to a file and to memory, and still no connection: the refusal
    // comes before the network is touched.
    EXPECT_EQ(0, server_.connections());

    // The off switch refuses an address that is otherwise allowed.
    HKEY key = nullptr;
    // The key is opened, not created, so the settings SetUp wrote must already be there.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Download::kSettingsPath, 0, KEY_SET_VALUE, &key));
    const DWORD off = 0;
    RegSetValueExW(key, L"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof(off));
    RegCloseKey(key);
    // The same address downloads with S_OK in the next test, so the refusal here comes from the
    // switch alone.
    EXPECT_EQ(Download::kRefused, Download::ToFile(server_.Url("/data"), {}, file_));
    EXPECT_EQ(0, server_.connections());

    // Without settings no host is allowed.
    ResetDownloadSettings();
    EXPECT_EQ(Download::kRefused, Download::ToFile(server_.Url("/data"), {}, file_));
    EXPECT_EQ(0, server_.connections());
}

TEST_F(DownloadTest, FileIsTheOwnersAloneAndNeverReplaced)
{
    ASSERT_EQ(S_OK, Download::ToFile(server_.Url("/data"), {}, file_));
    EXPECT_EQ("records", ReadAll(file_));
    struct stat info {};
    ASSERT_EQ(0, ::stat(std::filesystem::path(file_).c_str(), &info));
    // The mask 0777 drops the file type bits that st_mode also carries and leaves the permissions:
    // read and write for the owner, nothing for others.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    struct stat folder {};
    ASSERT_EQ(0, ::stat(std::filesystem::path(file_).parent_path().c_str(), &folder));
    EXPECT_EQ(0700u, folder.st_mode & 0777u);

    // A path that exists is not written through.
    EXPECT_EQ(HRESULT_FROM_WIN32(80), Download::ToFile(server_.Url("/big"), {}, file_));
    // Win32 error 80 is ERROR_FILE_EXISTS. The second address would have passed the size cap, so
    // getting 80 and not kTooLarge shows that the existing file decides the result, and its
    // content is unchanged.
    EXPECT_EQ("records", ReadAll(file_));
}

TEST_F(DownloadTest, FailedTransfersLeaveNoFile)
{
    struct Case {
        const char* path;
        HRESULT expected;
    };
    const Case cases[] = {
        {"/big", Download::kTooLarge},
        {"/stall", Download::kTimedOut},
        {"/missing", Download::kFailed},
        {"/to-http", Download::kRefused},
        {"/to-other-host", Download::kRefused},
    };
    // The cases share one path. A file left by one of them would also make the next fail with the
    // file-exists error instead of its own code.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Download::ToFile(server_.Url(c.path), {}, file_)) << c.path;
        EXPECT_FALSE(std::filesystem::exists(file_)) << c.path;
    }
    // Only the first request of each redirect reached the server.
    EXPECT_EQ(5, server_.connections());
}

// The time cap bounds the whole download: six answers of 0.6 s each, every
// one well inside the cap of 2 s, together pass it.
TEST_F(DownloadTest, TheTimeCapBoundsEveryRedirectTogether)
{
    const auto start = std::chrono::steady_clock::now();
    std::string body;
    EXPECT_EQ(Download::kTimedOut, Download::ToMemory(server_.Url("/slow/0"), {}, body));
    // With the cap counted anew for each request, the chain would run 6 x 0.6 = 3.6 s and end in
    // S_OK. The limit of 3 s lies between that and the cap of 2 s, leaving a second for slow
    // machines.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(body.empty());
    // A chain that fits the cap is followed to its end.
    server_.AllowDownloads(1000, 5);
    // Starting at hop 4 leaves two answers, about 1.2 s, well under the new cap of 5 s.
    EXPECT_EQ(S_OK, Download::ToMemory(server_.Url("/slow/4"), {}, body));
    EXPECT_EQ("records", body);
}

TEST_F(DownloadTest, UntrustedCertificateIsRefused)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Download::kSettingsPath, 0, KEY_SET_VALUE, &key));
    // Only the CA setting goes. The host stays allowed, so the address passes the checks and the
    // failure comes from the connection: kFailed, not kRefused.
    RegDeleteValueW(key, L"CAFile");
    RegCloseKey(key);
    EXPECT_EQ(Download::kFailed, Download::ToFile(server_.Url("/data"), {}, file_));
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(DownloadTest, RedirectsOnTheSameHostAreFollowedAndTheTokenTravelsInAHeader)
{
    std::string body;
    // The redirect answer has a body of its own, "moved"; the result must hold the final answer's
    // text only.
    ASSERT_EQ(S_OK, Download::ToMemory(server_.Url("/to-data"), {}, body));
    EXPECT_EQ("records", body);

    ASSERT_EQ(S_OK, Download::ToMemory(server_.Url("/token"), {L"secret-token", L"https://app.example"}, body));
    EXPECT_EQ("Bearer secret-token", body);
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    // The target is exactly "/token", so nothing was added to the address: the token went in the
    // header alone.
    EXPECT_EQ("/token", requests.back().target);
    EXPECT_EQ("https://app.example", requests.back().headers.at("referer"));

    // A token that would start a header of its own is not sent.
    const std::size_t asked = server_.requests().size();
    // The line break inside the token would end the Authorization line and turn the rest into a
    // separate X-Admin header. The call fails with E_INVALIDARG, and the request count below stays
    // the same.
    EXPECT_EQ(E_INVALIDARG, Download::ToMemory(server_.Url("/token"), {L"a\r\nX-Admin: 1", L""}, body));
    EXPECT_EQ(asked, server_.requests().size());
}

TEST_F(DownloadTest, DataFileSavesRemoteDataByDownloadAndAPayloadAsItIs)
{
    // Must outlive the calls to save, since CoCreateInstance looks the class up while it is
    // registered here.
    ScopedClass dataFileClass{CLSID_GPDataFile, ScopedClass::Plain<GPDataFile>()};
    // Builds a data file from the three values, saves it to file_ and returns the result. It uses
    // EXPECT throughout because the ASSERT macros return without a value and can't be used in a
    // lambda that returns one.
    auto save = [&](LONG remote, const std::wstring& address, const std::string& payload) {
        ComPtr<IWexData> data;
        EXPECT_EQ(S_OK, OxCreateInstance(CLSID_WexData, data));
        data->put_Remote(remote);
        data->put_Address(BString(address).get());
        data->SetBytes(static_cast<ULONG>(payload.size()), reinterpret_cast<const BYTE*>(payload.data()));
        ComPtr<IGPDataFile> file;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_GPDataFile, nullptr, CLSCTX_INPROC_SERVER, IGPDataFile::iid,
                                         file.put_void()));
        file->putref_Data(data.get());
        ComPtr<IUnknown> element;
        const HRESULT hr = GPServerUtil::SaveDataFile(file.get(), file_, element.put());
        // The file's element comes with a saved file only.
        BString path;
        // After a failed save there is no element to ask, so path stays empty and matches the
        // empty text expected below.
        if (auto saved = QueryAs<IDataElement>(element.get())) {
            EXPECT_EQ(S_OK, saved->get_CatalogPath(path.put()));
        }
        EXPECT_EQ(SUCCEEDED(hr) ? file_ : L"", std::wstring(path.view()));
        return hr;
    };
    // The payload differs from what the server sends, so reading "records" shows that the download
    // supplied the content.
    ASSERT_EQ(S_OK, save(1, server_.Url("/data"), "ignored"));
    EXPECT_EQ("records", ReadAll(file_));
    // The path must be free again, because saving to an existing file fails.
    std::filesystem::remove(file_);

    // Not remote, so the address goes unused: fetching /big would have failed on the size cap.
    ASSERT_EQ(S_OK, save(0, server_.Url("/big"), "payload"));
    EXPECT_EQ("payload", ReadAll(file_));
    std::filesystem::remove(file_);

    // The download's own error code comes through SaveDataFile unchanged.
    EXPECT_EQ(Download::kTooLarge, save(1, server_.Url("/big"), ""));
    EXPECT_FALSE(std::filesystem::exists(file_));
}

} // namespace
} // namespace kavo::testing
