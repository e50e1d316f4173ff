#pragma once

// What the benchmarks share: the machine's load, medians, and the peers they are compared with.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::bench {

// The interpreter of the Debian packages (python3-pypdf), named directly.
inline constexpr const char* python = "/usr/bin/python3";

// "load average 2.31 2.10 1.95 on 8 cores" from /proc/loadavg.
std::string loadAverage();

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// Runs a shell command with its output thrown away; true when it exited with one of the codes.
bool runQuietly(const std::string& command, const std::vector<int>& successCodes = {0});

// Text as a PDF literal string and as a JSON string, for the peers' input files.
std::string pdfLiteral(const std::string& text);
std::string jsonLiteral(const std::string& text);

// Milliseconds of each of `runs` pypdf field listings (PdfReader(path).get_fields()) of one file,
// timed inside Python so that the interpreter's start counts against none of them; empty when
// pypdf cannot be run. fieldCount gets the number of fields pypdf listed.
std::vector<double> pypdfFieldListingMs(const std::filesystem::path& pdf, int runs,
                                        long* fieldCount = nullptr);

} // namespace orvane::bench
