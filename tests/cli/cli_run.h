#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"

namespace lumora::test {

/// What one in-process run of the command line gave.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

/// Runs the command line in this process with args after the program name.
inline CliRun RunArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "lumora-cli");
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    int status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

}  // namespace lumora::test
