#pragma once

#include <string>
#include <string_view>

namespace orvane::test {

// The output and exit status of a shell command (stderr folded into the output).
struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs a shell command and collects its standard output and error.
CommandResult runCommand(const std::string& command);
// True when the probe command (e.g. "qpdf --version") runs and succeeds.
bool toolAvailable(const std::string& probeCommand);
// The text in single quotes, safe as one word of a shell command.
std::string shellQuoted(std::string_view text);

} // namespace orvane::test
