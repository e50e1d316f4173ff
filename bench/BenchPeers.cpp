/*
 * Gives benchmarks their surroundings: the machine's load as text, a median, quoting for peers'
 * input, and timings from outside programs. The programs run through std::system, which hands back
 * just a wait status, so success is judged from the exit code. The pypdf timing goes through a
 * temporary folder, where a script is written, run with its output sent to a file, and that file
 * parsed.
 */
#include "BenchPeers.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include <sys/wait.h>

namespace orvane::bench {

std::string loadAverage()
{
    // If the file cannot be read, the extractions leave the three zeros in place and the text
    // reads "load average 0.00 0.00 0.00".
    std::ifstream in("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    in >> one >> five >> fifteen;
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << "load average " << one << " " << five << " " << fifteen << " on "
        << std::thread::hardware_concurrency() << " cores";
    return out.str();
}

// Takes a copy, so sorting leaves the caller's order alone. For {4, 1, 3, 2} the sorted middle
// index is 2 and the result is (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool runQuietly(const std::string& command, const std::vector<int>& successCodes)
{
    // The status packs exit code and signal together, so the code counts only after WIFEXITED; a
    // command killed by a signal is a failure whatever successCodes holds.
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && std::find(successCodes.begin(), successCodes.end(),
                                          WEXITSTATUS(status)) != successCodes.end();
}

namespace {

// Puts a backslash before each character found in special and wraps the result in open and close.
// The backslash must itself be in special, or one in the text would escape what follows it.
std::string escaped(const std::string& text, std::string_view special, char open, char close)
{
    std::string out(1, open);
    for (const char c : text) {
        if (special.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out + close;
}

} // namespace

std::string pdfLiteral(const std::string& text)
{
    // For example, a(b) becomes (a\(b\)).
    return escaped(text, "()\\", '(', ')');
}

std::string jsonLiteral(const std::string& text)
{
    return escaped(text, "\"\\", '"', '"');
}

std::vector<double> pypdfFieldListingMs(const std::filesystem::path& pdf, int runs,
                                        long* fieldCount)
{
    const test::TempDir dir;
    const auto script = dir.write("list_fields.py", R"(import sys, time
from pypdf import PdfReader
path, runs = sys.argv[1], int(sys.argv[2])
count = 0
for _ in range(runs):
    start = time.perf_counter()
    fields = PdfReader(path).get_fields() or {}
    print((time.perf_counter() - start) * 1000)
    count = len(fields)
print("fields", count)
)");
    const auto output = dir / "pypdf.out";
    const std::string command = std::string(python) + " '" + script.string() + "' '" +
                                pdf.string() + "' " + std::to_string(runs) + " > '" +
                                output.string() + "' 2>/dev/null";
    // Any nonzero status, such as a failed import of pypdf, gives an empty result and leaves
    // fieldCount untouched.
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    std::vector<double> ms;
    std::ifstream in(output);
    std::string word;
    while (in >> word) {
        // The script prints its timings first and "fields" with the count last, so this word must
        // be caught before std::stod, which throws on text that is not a number.
        if (word == "fields") {
            long count = 0;
            in >> count;
            if (fieldCount != nullptr) {
                *fieldCount = count;
            }
            break;
        }
        ms.push_back(std::stod(word));
    }
    return ms;
}

} // namespace orvane::bench
