#pragma once

// Runs the PDF command-line tools the tests check outputs with (qpdf, pdfdetach, pdftotext).

#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <string>

namespace orvane::test {

// `qpdf --check` of the bytes: exit code 0 means no errors and no warnings.
inline CommandResult qpdfCheck(const std::string& bytes)
{
    TempDir dir;
    const auto path = dir.write("checked.pdf", bytes);
    return runCommand("qpdf --check '" + path.string() + "'");
}

inline std::string pdfdetachList(const std::string& bytes)
{
    TempDir dir;
    const auto path = dir.write("attached.pdf", bytes);
    return runCommand("pdfdetach -list '" + path.string() + "'").output;
}

inline std::string pdftotext(const std::string& bytes)
{
    TempDir dir;
    const auto path = dir.write("text.pdf", bytes);
    return runCommand("pdftotext -layout '" + path.string() + "' -").output;
}

} // namespace orvane::test
