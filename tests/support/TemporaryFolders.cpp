/*
 * Makes uniquely named folders under the system's temporary folder and removes a ScopedFolder's
 * tree when it ends.
 */
#include "support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

namespace kavo::testing {

std::filesystem::path NewTemporaryFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen characters over the six X's in place, so pattern then holds the
    // real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "no temporary folder can be made: " << pattern;
    return pattern;
}

ScopedFolder::ScopedFolder() : path_(NewTemporaryFolder("veltraxis-test-")) {}

ScopedFolder::~ScopedFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace kavo::testing
