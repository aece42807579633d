// The host's result commands: a package of a newer result opened into the
// history of the project named, a package whose entry reaches outside
// refused, and a consolidation cancelled before anything is read.
#include "HostRun.h"

#include "support/Archives.h"
#include "support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using kavo::testing::Host;
using kavo::testing::ScopedFolder;

// Each Host call starts a new process, so the runs share only the files in the temporary folder.
TEST(HostResultsTest, OpenResultPrintsTheCountsAndTheHistoryKeysAdded)
{
    const ScopedFolder folder;
    const std::string result = R"({"format": "rltx", "runs": [{"tool": "Buffer"}, {"tool": "Clip"}],
                                  "layers": [{"name": "Roads"}], "tables": [{"name": "Owners"}]})";
    kavo::testing::WriteArchive(folder.path() / "run.gpkx", {{"run.rltx", result}});
    // Both archives carry the same result text, so the entry name alone accounts for the different
    // outcome below.
    kavo::testing::WriteArchive(folder.path() / "slip.gpkx", {{"../run.rltx", result}});
    // The temporary stream closes at the end of this statement, so the project is fully written
    // before the host reads it.
    std::ofstream(folder.path() / "p.vmnd") << R"({"projectItems": []})";

    // The relative names resolve because Host changes into the folder given last.
    auto run = Host("", {"--project", "p.vmnd", "open-result", "run.gpkx"}, folder.path().string());
    EXPECT_EQ(0, run.code) << run.output;
    // One search string spans four lines, so their order and adjacency count too: two runs, one
    // layer, one table.
    EXPECT_NE(std::string::npos, run.output.find("OpenResultPackageEx: S_OK\nresults: 2\nlayers: 1\ntables: 1\n"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("history: Foreground#0:")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("history items: 2")) << run.output;

    run = Host("", {"open-result", "slip.gpkx"}, folder.path().string());
    EXPECT_NE(std::string::npos, run.output.find("OpenResultPackageEx: E_FAIL\nresults: 0")) << run.output;
    // From the package's folder, "../run.rltx" would land here.
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "run.rltx"));

    EXPECT_EQ(2, Host("", {"open-result"}).code);
    EXPECT_EQ(2, Host("", {"consolidate", "a.gdb", "--allow"}).code);
    // a.gdb is never created, yet the run must report the abort code.
    run = Host("", {"consolidate", "a.gdb", "--cancel"}, folder.path().string());
    EXPECT_NE(std::string::npos, run.output.find("ApplyConsolidationChanges: ")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("0x80004004")) << "E_ABORT before anything: " << run.output;
}

} // namespace
