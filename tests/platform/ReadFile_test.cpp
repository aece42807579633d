// The platform's one way of reading a file a path names: regular files
// only, and no open that waits on a pipe, for itself and for every reader
// that goes through it.
#include "com/readfile.h"

#include "com/errors.h"
#include "com/stream.h"
#include "geometry/ISpatialReference.h"
#include "geometry/SpatialReferenceFactory.h"
#include "oxbase/BString.h"
#include "oxbase/Encrypt.h"
#include "oxbase/File.h"
#include "oxbase/OxCreateInstance.h"
#include "oxbase/String.h"
#include "support/CipherKey.h"
#include "support/GeoTiff.h"
#include "toolrunner/CipherStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kavo::testing::ScopedFolder;

// Runs the call; should it still be running after two seconds, the pipe is
// opened for writing, which lets an open that waits for a writer go on.
// True when the call came back by itself.
bool ReturnsWithoutAWriter(const fs::path& pipe, const std::function<void()>& call)
{
    std::atomic<bool> done{false};
    std::atomic<bool> helped{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done)
            return;
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            helped = true;
            ::close(fd);
        }
    });
    call();
    done = true;
    watchdog.join();
    return !helped;
}

class ReadFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(Path("text"), std::ios::binary) << "twelve bytes";
        fs::create_symlink(Path("text"), Path("link"));
        ASSERT_EQ(0, ::mkfifo(Path("pipe").c_str(), 0600));
    }
    std::string Path(const char* name) const { return (folder_.path() / name).string(); }

    ScopedFolder folder_;
};

TEST_F(ReadFileTest, OnlyRegularFilesOpenAndNoOpenWaits)
{
    struct Case {
        std::string path;
        platform::Links links;
        HRESULT expected;
    };
    const Case cases[] = {
        {Path("text"), platform::Links::Follow, S_OK},
        {Path("link"), platform::Links::Follow, S_OK},
        {Path("link"), platform::Links::Refuse, E_ACCESSDENIED},
        {Path("missing"), platform::Links::Follow, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {Path("text") + "/below", platform::Links::Follow, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {folder_.path().string(), platform::Links::Follow, platform::PLATFORM_E_NOT_A_FILE},
        {Path("pipe"), platform::Links::Follow, platform::PLATFORM_E_NOT_A_FILE},
        {"/dev/zero", platform::Links::Follow, platform::PLATFORM_E_NOT_A_FILE},
        {"", platform::Links::Follow, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        platform::ReadOnlyFile file;
        HRESULT opened = E_FAIL;
        EXPECT_TRUE(ReturnsWithoutAWriter(Path("pipe"), [&] { opened = file.Open(c.path, c.links); })) << c.path;
        EXPECT_EQ(c.expected, opened) << c.path;
        EXPECT_EQ(SUCCEEDED(c.expected), file.IsOpen()) << c.path;
    }

    std::string bytes;
    EXPECT_EQ(platform::PLATFORM_E_FILE_TOO_LARGE, platform::ReadWholeFile(Path("text"), 11, bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(S_OK, platform::ReadWholeFile(Path("text"), 12, bytes));
    EXPECT_EQ("twelve bytes", bytes);
}

// Record-set files, pairwise tables, cipher keys and projection files all
// refuse a pipe at once.
TEST_F(ReadFileTest, EveryReaderRefusesAPipeWithoutWaiting)
{
    const fs::path pipe = Path("pipe");
    const std::wstring widePipe = pipe.wstring();
    EXPECT_TRUE(ReturnsWithoutAWriter(pipe, [&] {
        ComPtr<IStream> stream;
        EXPECT_EQ(STG_E_ACCESSDENIED, CreateFileStream(widePipe.c_str(), "r", stream.put()));
    }));
    EXPECT_TRUE(ReturnsWithoutAWriter(pipe, [&] {
        File file(widePipe);
        EXPECT_FALSE(file.Open());
    }));
    EXPECT_TRUE(ReturnsWithoutAWriter(pipe, [&] {
        kavo::testing::ScopedCipherKey key(widePipe, kCipherKeyFileValue);
        String enciphered;
        EXPECT_EQ(NTE_BAD_KEY, GeoprocessingUtil::EncryptString(L"secret", enciphered));
    }));
    EXPECT_TRUE(ReturnsWithoutAWriter(pipe, [&] {
        ComPtr<ISpatialReferenceFactory> factory;
        ASSERT_EQ(S_OK, OxCreateInstance(CLSID_SpatialReferenceFactory, factory));
        ComPtr<ISpatialReference> reference;
        EXPECT_EQ(E_ACCESSDENIED, factory->CreateFromFile(BString(widePipe).get(), reference.put()));
    }));
}

} // namespace
