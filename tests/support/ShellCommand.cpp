/*
 * Runs shell commands through a pipe and gathers output and exit status; the probe builds on the
 * same runner.
 */
#include "support/ShellCommand.h"

#include <array>
#include <cstdio>

#include <sys/wait.h>

namespace orvane::test {

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and reports -1, as when no pipe opens.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool toolAvailable(const std::string& probeCommand)
{
    return runCommand(probeCommand + " >/dev/null").exitCode == 0;
}

std::string shellQuoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

} // namespace orvane::test
