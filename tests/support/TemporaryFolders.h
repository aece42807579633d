// Folders of their own under the system's temporary folder for the tests'
// files.
#pragma once

#include <filesystem>
#include <string>

namespace kavo::testing {

// A new folder under the system's temporary folder, named by the prefix and
// six random characters: no other process, nor a folder an earlier run left
// behind, has it (tests of many programs run side by side). Fails the test
// when none can be made.
std::filesystem::path NewTemporaryFolder(const std::string& prefix);

// A folder of its own under the system's temporary folder, removed with
// everything in it at the end of its scope.
class ScopedFolder {
public:
    ScopedFolder();
    ~ScopedFolder();
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace kavo::testing
