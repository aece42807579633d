// Running the host program from a test: its exit code and what it printed.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace kavo::testing {

struct HostRun {
    int code = -1;
    std::string output; // standard output and standard error
};

// Runs the host with the words (each quoted for the shell), under a time
// limit, with the environment settings given before it, in the folder
// given (the test's own when empty).
inline HostRun Host(const std::string& environment, const std::vector<std::string>& words,
                    const std::string& folder = {})
{
    std::string command = folder.empty() ? std::string() : "cd '" + folder + "' && ";
    command += "timeout 20 env " + environment + " '" VELTRAXIS_HOST_PATH "'";
    for (const std::string& word : words)
        command += " '" + word + "'";
    command += " 2>&1 </dev/null";
    HostRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace kavo::testing
