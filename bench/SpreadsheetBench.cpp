// Reading a 20,000 × 50 workbook written by python3-openpyxl, beside openpyxl reading the same
// file in its fastest (read-only) mode. Target: ours at least five times faster. Both report
// their peak resident memory, each measured in a process of its own. Then data tables whose
// memory once grew far past their files' size.

#include "core/batch/BatchFormEngine.h"
#include "core/spreadsheet/XLSXWorkbookReader.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// An absolute path, because execl does not search PATH. When nothing can be run there, execl
// returns and the child ends with exit code 1.
constexpr const char* python = "/usr/bin/python3";
// Counts the header row too: the script writes one header and rows - 1 data rows, so the workbook
// holds 20,000 × 50 = 1,000,000 cells, the number the openpyxl run must arrive at.
constexpr int rows = 20000;
constexpr int columns = 50;

// Time and peak are filled in for a failed run as well, so check succeeded before comparing them.
struct ChildRun {
    double seconds = 0;
    double peakMegabytes = 0;
    bool succeeded = false;
};

// Runs `work` in a forked child and reports its wall time and peak memory.
template <typename Work> ChildRun inChild(Work&& work)
{
    // Taken before the fork, so the time covers starting the child, its work and its exit; for
    // Python that includes interpreter start and imports.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // _Exit skips static destructors and atexit handlers. The child holds copies of the
        // parent's objects, such as the folder() directory, and must not run their cleanup while
        // the parent still uses them.
        std::_Exit(work() ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    // Waits for this one child and gets its usage alone. getrusage with RUSAGE_CHILDREN would
    // instead give the largest peak among the children waited for so far.
    wait4(child, &status, 0, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux reports ru_maxrss in kilobytes, so 204,800 becomes 200 MB.
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // A child killed by a signal, for example when memory runs out, has no exit code; WIFEXITED is
    // then false and the run counts as failed.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

bool runPython(const std::string& script, const std::string& argument)
{
    return inChild([&] {
               // With -c the script text is the program and the argument after it becomes
               // sys.argv[1]. The closing null needs its cast because execl is variadic and reads
               // a char pointer there.
               execl(python, python, "-W", "ignore", "-c", script.c_str(), argument.c_str(),
                     static_cast<char*>(nullptr));
               // Reached when execl fails, since a successful call replaces the process; inChild
               // turns the false into exit code 1.
               return false;
           })
        .succeeded;
}

const orvane::test::TempDir& folder()
{
    // Created on first use and kept until the process exits, so paths inside it stay usable by
    // later benchmarks.
    static const orvane::test::TempDir dir;
    return dir;
}

// Written once per process by openpyxl itself: shared strings, numbers and dates.
std::optional<std::filesystem::path> workbook()
{
    // The result is cached whether or not it worked: after one failure later calls get nullopt at
    // once and do not start Python again.
    static const std::optional<std::filesystem::path> path =
        []() -> std::optional<std::filesystem::path> {
        const auto target = folder() / "people.xlsx";
        // Columns cycle through text, number and date. Row r = 501 gives "name 1" in column 0 (501
        // % 500), 250.5 in column 1 (501 * 1 * 0.5) and the fixed day in column 2. Only 500
        // different names occur, so the text repeats heavily.
        const std::string script = "import sys, datetime, openpyxl\n"
                                   "wb = openpyxl.Workbook(write_only=True)\n"
                                   "ws = wb.create_sheet('Data')\n"
                                   "ws.append(['Column %d' % c for c in range(" +
                                   std::to_string(columns) +
                                   ")])\n"
                                   "day = datetime.date(2024, 1, 1)\n"
                                   "for r in range(" +
                                   std::to_string(rows - 1) +
                                   "):\n"
                                   "    ws.append([('name %d' % (r % 500)) if c % 3 == 0 else (r * "
                                   "c * 0.5 if c % 3 == 1 else day) for c in range(" +
                                   std::to_string(columns) +
                                   ")])\n"
                                   "wb.save(sys.argv[1])\n";
        if (!runPython(script, target.string())) {
            return std::nullopt;
        }
        return target;
    }();
    return path;
}

void BM_XlsxRead20000x50(benchmark::State& state)
{
    const auto path = workbook();
    if (!path) {
        state.SkipWithError("python3-openpyxl could not write the workbook");
        return;
    }
    std::size_t cells = 0;
    for (auto _ : state) {
        const auto result = orvane::XLSXWorkbookReader::read(*path);
        // Rows times the width of the first row, not a count of filled cells; at() throws if the
        // sheet or its first row is absent.
        cells = result.workbook.sheets.at(0).rows.size() *
                result.workbook.sheets.at(0).rows.at(0).size();
        benchmark::DoNotOptimize(cells);
    }
    const ChildRun ours = inChild(
        [&] { return orvane::XLSXWorkbookReader::read(*path).workbook.sheets.size() == 1; });
    // Walks through every value, because read-only mode parses rows as they are asked for. The
    // exit code is 0 only for 1,000,000 values, so an incomplete read shows up as a failed run.
    const std::string peer = "import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                             "n = sum(1 for ws in wb.worksheets for row in "
                             "ws.iter_rows(values_only=True) for v in row)\n"
                             "sys.exit(0 if n == " +
                             std::to_string(rows * columns) + " else 1)\n";
    const ChildRun openpyxl = inChild([&] {
        execl(python, python, "-W", "ignore", "-c", peer.c_str(), path->c_str(),
              static_cast<char*>(nullptr));
        return false;
    });
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["ours_s"] = ours.seconds;
    state.counters["ours_peak_MB"] = ours.peakMegabytes;
    // -1 marks a failed openpyxl run, here and in the ratio below. With 10 s against 2 s the ratio
    // is 5, just at the target.
    state.counters["openpyxl_s"] = openpyxl.succeeded ? openpyxl.seconds : -1;
    state.counters["openpyxl_peak_MB"] = openpyxl.peakMegabytes;
    state.counters["openpyxl_over_ours"] =
        openpyxl.succeeded ? openpyxl.seconds / ours.seconds : -1;
    std::printf(
        "XLSX 20,000 x 50: ours %.2f s (peak %.0f MB), openpyxl read-only %.2f s (peak %.0f "
        "MB): %.1fx\n",
        ours.seconds, ours.peakMegabytes, openpyxl.seconds, openpyxl.peakMegabytes,
        openpyxl.seconds / ours.seconds);
}
BENCHMARK(BM_XlsxRead20000x50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 5 KB workbook whose only cells are A1 and SR20000: loading its data table must cost what its
// two cells cost, not its 20,000 × 512 dimensions. Target: under 100 MB and 1 s.
void BM_XlsxDataTableTwoFarCells(benchmark::State& state)
{
    orvane::test::XlsxFixture fixture;
    // Column SR is number 19 × 26 + 18 = 512. Row 1 supplies the header, so the loaded table must
    // have exactly one record, which the child run checks.
    fixture.sheets = {
        {"Data",
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)"
         R"(<row r="20000"><c r="SR20000" t="inlineStr"><is><t>far</t></is></c></row>)",
         {},
         {}}};
    const auto path = folder().write("far.xlsx", orvane::test::xlsxArchive(fixture));
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::XLSXWorkbookReader::loadDataTable(path).rows.size());
    }
    // A child that does nothing shows what a fork of this process occupies by itself; subtracting
    // its peak leaves the share of the load.
    const ChildRun baseline = inChild([] { return true; });
    const ChildRun ours =
        inChild([&] { return orvane::XLSXWorkbookReader::loadDataTable(path).rows.size() == 1; });
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    state.counters["load_s"] = ours.seconds;
    state.counters["load_peak_MB"] = ours.peakMegabytes;
    state.counters["above_baseline_MB"] = ours.peakMegabytes - baseline.peakMegabytes;
    std::printf("XLSX data table with A1 and SR20000: %.3f s, peak %.0f MB (%.0f MB above the "
                "process at rest)\n",
                ours.seconds, ours.peakMegabytes, ours.peakMegabytes - baseline.peakMegabytes);
}
BENCHMARK(BM_XlsxDataTableTwoFarCells)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 40 MB CSV with 1,000 headers of 48 characters and short values: every row once held its own
// copy of every header name (6.9 GB). Target: memory follows the file's size.
void BM_CsvDataTableWideHeaders(benchmark::State& state)
{
    constexpr std::size_t width = 1000;
    constexpr std::size_t targetBytes = 40U * 1024 * 1024;
    std::string text;
    // The size is tested before a row is added, so the text can pass the target by one row: at
    // most 1,000 values of 3 digits and a separator, 4,000 bytes. The spare 8,192 bytes keep that
    // from reallocating the buffer.
    text.reserve(targetBytes + 8192);
    for (std::size_t c = 0; c < width; ++c) {
        std::string header = "Column header number " + std::to_string(c) + " ";
        // Pads and never cuts: the longest text, with number 999, has 25 characters. The number
        // therefore survives and keeps the headers distinct.
        header.resize(48, 'h');
        text += header + (c + 1 < width ? "," : "\n");
    }
    for (std::size_t r = 0; text.size() < targetBytes; ++r) {
        for (std::size_t c = 0; c < width; ++c) {
            text += std::to_string((r * 7 + c) % 1000) + (c + 1 < width ? "," : "\n");
        }
    }
    const auto path = folder().write("wide.csv", text);
    const double fileMegabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    // Swapping with an empty string releases the 40 MB, which clear() would keep allocated.
    // Otherwise the children forked below would inherit them.
    std::string().swap(text);
    // Measured before this process loads the file: a child would reuse the heap left behind.
    const ChildRun baseline = inChild([] { return true; });
    const ChildRun ours =
        inChild([&] { return !orvane::BatchFormEngine::loadDelimitedFile(path).rows.empty(); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::BatchFormEngine::loadDelimitedFile(path).rows.size());
    }
    const double above = ours.peakMegabytes - baseline.peakMegabytes;
    state.counters["file_MB"] = fileMegabytes;
    state.counters["load_s"] = ours.seconds;
    state.counters["above_baseline_MB"] = above;
    // Growth relative to the input: 120 MB above the baseline for a 40 MB file gives 3.
    state.counters["per_file_MB"] = above / fileMegabytes;
    std::printf("CSV data table, %.0f MB with 1,000 headers of 48 characters: %.2f s, %.0f MB "
                "above the process at rest (%.1f times the file)\n",
                fileMegabytes, ours.seconds, above, above / fileMegabytes);
}
BENCHMARK(BM_CsvDataTableWideHeaders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One 1 MiB shared string shown by 2,000 cells: once copied into every cell (2 GB). Target:
// memory follows the file's size.
void BM_XlsxDataTableOneSharedString(benchmark::State& state)
{
    orvane::test::XlsxFixture fixture;
    // Cells of type "s" hold an index into this list: 0 is the header text, 1 the long string.
    fixture.sharedStrings = std::vector<std::string>{"Notes", std::string(1024 * 1024, 'n')};
    std::string sheetData = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
    // Rows 2 to 2001 make the 2,000 records that the child run expects.
    for (int r = 2; r <= 2001; ++r) {
        const std::string n = std::to_string(r);
        sheetData += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>1</v></c></row>";
    }
    fixture.sheets = {{"Data", sheetData, {}, {}}};
    const auto path = folder().write("shared.xlsx", orvane::test::xlsxArchive(fixture));
    // Both child runs come before the loop for the same reason as in the CSV benchmark.
    const ChildRun baseline = inChild([] { return true; });
    const ChildRun ours = inChild(
        [&] { return orvane::XLSXWorkbookReader::loadDataTable(path).rows.size() == 2000; });
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::XLSXWorkbookReader::loadDataTable(path).rows.size());
    }
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    state.counters["load_s"] = ours.seconds;
    state.counters["above_baseline_MB"] = ours.peakMegabytes - baseline.peakMegabytes;
    std::printf("XLSX data table, one 1 MiB shared string in 2,000 cells: %.2f s, %.0f MB above "
                "the process at rest\n",
                ours.seconds, ours.peakMegabytes - baseline.peakMegabytes);
}
BENCHMARK(BM_XlsxDataTableOneSharedString)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
