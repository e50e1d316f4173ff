#pragma once

// Runs the PDF command-line tools the tests check outputs with (qpdf, pdfdetach, pdftotext).

#include "support/TempDir.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace orvane::test {

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

inline ToolRun runTool(const std::string& command)
{
    ToolRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, count);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// `qpdf --check` of the bytes: exit code 0 means no errors and no warnings.
inline ToolRun qpdfCheck(const std::string& bytes)
{
    TempDir dir;
    const auto path = dir.write("checked.pdf", bytes);
    return runTool("qpdf --check '" + path.string() + "'");
}

inline std::string pdfdetachList(const std::string& bytes)
{
    TempDir dir;
    const auto path = dir.write("attached.pdf", bytes);
    return runTool("pdfdetach -list '" + path.string() + "'").output;
}

inline std::string pdftotext(const std::string& bytes)
{
    TempDir dir;
    const auto path = dir.write("text.pdf", bytes);
    return runTool("pdftotext -layout '" + path.string() + "' -").output;
}

} // namespace orvane::test
