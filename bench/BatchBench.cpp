/*
 * Measures two stages of the batch engine on generated data: parsing a large delimited text and
 * dry-running mapped records against a form. Each input is built once, on first use, and handed
 * out by const reference, so repeated calls of a benchmark reuse it and its construction stays
 * outside the timed loops.
 */
#include "core/batch/BatchFormEngine.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace orvane;

constexpr int csvRows = 100'000;
constexpr int csvColumns = 20;
constexpr int dryRunRecords = 10'000;
constexpr int dryRunFields = 140;

double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. It is a high-water mark that never falls, so memory
    // used earlier in the process, including the generated input, counts too.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const std::string& generatedCsv()
{
    static const std::string text = [] {
        std::string csv;
        for (int c = 0; c < csvColumns; ++c) {
            // Twenty columns give the letters A to T; more than 26 would run past Z.
            csv += (c > 0 ? "," : "") + std::string("Column Name ") + static_cast<char>('A' + c);
        }
        csv += "\n";
        for (int r = 0; r < csvRows; ++r) {
            for (int c = 0; c < csvColumns; ++c) {
                csv += c > 0 ? "," : "";
                // Columns 0, 5, 10 and 15 are quoted because their value holds a comma, which the
                // parser must not take for a separator. Others are numbered across the table: row
                // 2, column 3 holds "value 43".
                csv += c % 5 == 0 ? "\"Smith, Ada " + std::to_string(r) + "\""
                                  : "value " + std::to_string(r * csvColumns + c);
            }
            csv += "\n";
        }
        return csv;
    }();
    return text;
}

// Prints rows per second and the process's peak resident memory.
void BM_ParseDelimitedText(benchmark::State& state)
{
    const std::string& csv = generatedCsv();
    for (auto _ : state) {
        // The table is destroyed inside the loop, so freeing its rows is part of the time.
        BatchDataTable table = BatchFormEngine::parseDelimitedText(csv, "people.csv", U',');
        benchmark::DoNotOptimize(table);
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(csvRows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakResidentMegabytes();
    state.SetBytesProcessed(static_cast<int64_t>(csv.size()) * state.iterations());
}
BENCHMARK(BM_ParseDelimitedText)->Unit(benchmark::kMillisecond)->UseRealTime();

struct DryRunInput {
    std::vector<PDFFormField> fields;
    std::vector<BatchFieldMapping> mappings;
    BatchDataTable table;
};

const DryRunInput& dryRunInput()
{
    static const DryRunInput input = [] {
        DryRunInput made;
        for (int f = 0; f < dryRunFields; ++f) {
            PDFFormField field;
            // The last part falls by 5 per field: field 3 gets 0_f3_10_685, and field 139 still
            // gets a positive 5.
            field.id = "0_f" + std::to_string(f) + "_10_" + std::to_string(700 - f * 5);
            field.fieldName = "topmostSubform[0].Page1[0].f1_" + std::to_string(f) + "[0]";
            field.displayName = f % 4 == 0 ? "Total amount " + std::to_string(f)
                                           : "Line " + std::to_string(f) + " name";
            if (f % 10 == 0) {
                field.kind = PDFFormField::Kind::checkbox();
            }
            // The limit of 12 is never exceeded by the rows below: the longest value, "Value
            // 9999", has 10 characters.
            if (f % 7 == 0) {
                field.maxLength = 12;
            }
            // The kinds overlap: field 20 is both a checkbox and an amount.
            if (f % 4 == 0) {
                field.semanticKind = CuratedFormSemanticKind::amount;
            }
            made.fields.push_back(field);
            const std::string column = "col" + std::to_string(f);
            made.table.headers.push_back(column);
            made.mappings.push_back(
                {field.id, field.fieldName, field.displayName, column, 1.0, field.semanticKind});
        }
        for (int r = 0; r < dryRunRecords; ++r) {
            std::map<std::string, std::string> row;
            for (int f = 0; f < dryRunFields; ++f) {
                // The checkbox test comes first, so field 20 gets yes or maybe although it is also
                // an amount. Odd records get maybe, so the checkbox input is not uniform.
                row["col" + std::to_string(f)] = f % 10 == 0  ? (r % 2 == 0 ? "yes" : "maybe")
                                                 : f % 4 == 0 ? "$" + std::to_string(r) + ".50"
                                                              : "Value " + std::to_string(r);
            }
            made.table.rows.push_back(std::move(row));
        }
        return made;
    }();
    return input;
}

// Target: under 2 s on all cores.
void BM_DryRun(benchmark::State& state)
{
    const DryRunInput& input = dryRunInput();
    for (auto _ : state) {
        auto results =
            BatchFormEngine::dryRun(input.fields, std::nullopt, input.table, input.mappings);
        benchmark::DoNotOptimize(results);
    }
    state.counters["records"] = dryRunRecords;
    state.counters["fields"] = dryRunFields;
    // The machine's reported thread count, which the standard allows to be 0 when unknown; it is
    // not a count of threads the run used.
    state.counters["threads"] = std::thread::hardware_concurrency();
}
// Three passes are fixed here instead of letting the library search for a count.
BENCHMARK(BM_DryRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
