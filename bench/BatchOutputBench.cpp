// Filled-form generation and recovery beside pdftk and pypdf on the same records. Peers are
// timed inside their own loop so their start-up is not charged per record except where a tool
// can only be run once per record (pdftk).
#include "BenchPeers.h"
#include "core/batch/BatchFormEngine.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace orvane;

// Also the divisor of the per-record figures, so the table size and the counters have to use the
// same constant.
constexpr int parallelRecords = 256;
constexpr int memoryRecords = 10'000;
// The merge of ten thousand flattened records needs several GB (every record stays open until the
// merge, and the merged file is held in memory to be checked); a thousand show the growth.
constexpr int mergedRecords = 1'000;
// Passed to the Python script as its run count; the script divides by it before printing.
constexpr int pypdfRecords = 20;
constexpr int pdftkRecords = 3;
constexpr int recoveryDocuments = 64;

double peakResidentMegabytes()
{
    // The kernel keeps the maximum for the whole process, so a benchmark that ran earlier can set
    // the figure a later one reports.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// CPU seconds of every thread of the process so far: the work a run needed, whatever else the
// machine was running at the time.
double processCpuSeconds()
{
    // RUSAGE_SELF leaves out child processes, so this suits the engine's own work and not the
    // peers started through a shell.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        // Whole seconds plus microseconds: 2 s and 500,000 µs give 2.5.
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A generated form with all that is needed to fill it. The form owns the directory its PDF lies
// in, so the path is good only while this object lives.
struct Form {
    test::TempDir dir;
    std::filesystem::path pdf;
    std::vector<BatchFieldMapping> mappings;
    std::vector<std::string> headers;
    std::vector<std::pair<std::string, std::string>> textFields; // field name, column
    std::set<std::string> checkboxColumns;
};

// fieldCount widgets over pages like a long tax form; every text field and check box mapped.
const Form& form(std::size_t fieldCount)
{
    // Each size is built on first request and kept until the process ends, so the returned
    // reference stays valid and later benchmarks of the same size skip the build and the scan.
    static std::map<std::size_t, std::unique_ptr<Form>> forms;
    auto& slot = forms[fieldCount];
    if (!slot) {
        slot = std::make_unique<Form>();
        slot->pdf = slot->dir.write("form.pdf",
                                    test::PdfFixtureBuilder::generatedForm(fieldCount, 2).build());
        const auto document = PdfDocument::open(slot->pdf);
        int column = 0;
        for (const PDFFormField& field :
             PDFFormScanner::scan(document, orvane::test::shippedCatalogue())) {
            // Other kinds get no header and no mapping. The column number advances only for fields
            // that are kept, so the names run c0, c1, c2 without gaps.
            if (field.kind.type != PDFFormField::Kind::Type::text &&
                field.kind.type != PDFFormField::Kind::Type::checkbox) {
                continue;
            }
            const std::string name = "c" + std::to_string(column++);
            slot->headers.push_back(name);
            slot->mappings.push_back({field.id, field.fieldName, field.displayName, name, 1.0, {}});
            if (field.kind.type == PDFFormField::Kind::Type::text) {
                // The peers address fields by name and are given only this list, so they fill text
                // fields and leave the check boxes alone.
                slot->textFields.emplace_back(field.fieldName, name);
            } else {
                slot->checkboxColumns.insert(name);
            }
        }
    }
    return *slot;
}

BatchDataTable records(const Form& form, int count)
{
    BatchDataTable table{"people.csv", form.headers, {}};
    for (int r = 0; r < count; ++r) {
        std::map<std::string, std::string> row;
        for (const std::string& header : form.headers) {
            // Even records tick every box and odd ones clear them. The text holds a letter outside
            // ASCII, so the engine has to encode more than plain characters, and the number makes
            // each record's values differ from the next.
            row[header] = form.checkboxColumns.contains(header) ? (r % 2 == 0 ? "yes" : "no")
                                                                : "Zürich " + std::to_string(r);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Settings not named here keep the defaults of their type.
const BatchOutputSettings flattenedFiles{.flattenOutput = true, .includeIndividualPDFs = true};

// One record per run: the whole fill, flatten and verified write on one thread.
void BM_GenerateOneThread(benchmark::State& state)
{
    const Form& f = form(static_cast<std::size_t>(state.range(0)));
    const auto document = PdfDocument::open(f.pdf);
    // Document, table and output directory are prepared before the loop. The scan is an argument
    // of the call inside it, so a form scan is charged to each run.
    const BatchDataTable table = records(f, 1);
    test::TempDir out;
    for (auto _ : state) {
        auto result = BatchFormEngine::generate(
            document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
            "people.csv", std::nullopt, table, f.mappings, out.path(), flattenedFiles);
        // A run without its record would still count towards the rate, so the benchmark ends as an
        // error. The return is needed because SkipWithError does not leave a range loop by itself.
        if (result.generatedRows != 1) {
            state.SkipWithError("the record was not generated");
            return;
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateOneThread)->Arg(140)->Arg(131)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenerateAllCores(benchmark::State& state)
{
    const Form& f = form(static_cast<std::size_t>(state.range(0)));
    const auto document = PdfDocument::open(f.pdf);
    const BatchDataTable table = records(f, parallelRecords);
    test::TempDir out;
    // Read after the set-up, so opening the document and building the table are not charged to the
    // records. The library may call this function several times while it looks for an iteration
    // count, and each call takes its own start.
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        // One scan serves all the records of a pass, so its cost is spread over 256 here, where
        // the one-thread benchmark pays it for a single record.
        auto result = BatchFormEngine::generate(
            document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
            "people.csv", std::nullopt, table, f.mappings, out.path(), flattenedFiles);
        benchmark::DoNotOptimize(result);
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * parallelRecords, benchmark::Counter::kIsRate);
    // Total CPU time over total records: 20 passes of 256 are 5,120 records, so 10.24 CPU seconds
    // give 2 ms each. On several cores this can exceed the elapsed time per record.
    state.counters["cpu_ms/record"] = (processCpuSeconds() - cpuBefore) * 1000.0 /
                                      (static_cast<double>(state.iterations()) * parallelRecords);
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_GenerateAllCores)->Arg(140)->Arg(131)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten thousand records through one run; the peak memory must stay under 1 GB.
void BM_GenerateTenThousand(benchmark::State& state)
{
    const Form& f = form(140);
    const auto document = PdfDocument::open(f.pdf);
    const BatchDataTable table = records(f, memoryRecords);
    for (auto _ : state) {
        // A fresh directory per pass, made and released inside the timed part.
        test::TempDir out;
        auto result = BatchFormEngine::generate(
            document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
            "people.csv", std::nullopt, table, f.mappings, out.path(), flattenedFiles);
        benchmark::DoNotOptimize(result);
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * memoryRecords, benchmark::Counter::kIsRate);
    // Read after the loop, so it covers the table of ten thousand rows as well as the generation.
    // It describes this run alone only if nothing earlier in the process used more.
    state.counters["peak_MB"] = peakResidentMegabytes();
}
// A single pass, since one already covers ten thousand records.
BENCHMARK(BM_GenerateTenThousand)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A run merged into one PDF instead of one file per record: every generated record's bytes are
// held until the merge, so memory grows with the run.
void BM_GenerateThousandMerged(benchmark::State& state)
{
    const Form& f = form(140);
    const auto document = PdfDocument::open(f.pdf);
    const BatchDataTable table = records(f, mergedRecords);
    for (auto _ : state) {
        test::TempDir out;
        auto result = BatchFormEngine::generate(
            document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
            "people.csv", std::nullopt, table, f.mappings, out.path(),
            {.flattenOutput = true, .includeIndividualPDFs = false, .includeMergedPDF = true});
        // The name is optional and is dereferenced just below, so a run without a merged file has
        // to end here.
        if (!result.mergedPDFName) {
            state.SkipWithError("no merged PDF");
            return;
        }
        // Measured inside the loop because the directory belongs to the pass and is gone once the
        // body ends. The size is in units of 1,048,576 bytes.
        state.counters["merged_MB"] =
            static_cast<double>(std::filesystem::file_size(out / *result.mergedPDFName)) /
            1'048'576.0;
    }
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * mergedRecords, benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_GenerateThousandMerged)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// pdftk fill_form … flatten, one process per record as pdftk is used.
void BM_PeerPdftkPerRecord(benchmark::State& state)
{
    const Form& f = form(static_cast<std::size_t>(state.range(0)));
    test::TempDir dir;
    // The field data is written once and reused, so every pdftk process fills in the same values.
    // Building it is not timed.
    std::string fdf = "%FDF-1.2\n1 0 obj << /FDF << /Fields [";
    for (const auto& [name, column] : f.textFields) {
        fdf += "<< /T " + bench::pdfLiteral(name) + " /V (Zurich 1) >>";
    }
    fdf += "] >> >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    const auto data = dir.write("data.fdf", fdf);
    // The single quotes keep a path with spaces in one piece. Output is discarded, so only the
    // exit status tells whether the tool worked.
    const std::string command = "pdftk '" + f.pdf.string() + "' fill_form '" + data.string() +
                                "' output '" + (dir / "out.pdf").string() +
                                "' flatten > /dev/null 2>&1";
    for (auto _ : state) {
        for (int i = 0; i < pdftkRecords; ++i) {
            // The call waits for the process to end, so its start-up is in the time. A shell that
            // cannot find pdftk also returns a non-zero status and ends the benchmark here.
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("pdftk failed");
                return;
            }
        }
    }
    // One pass makes three records, so 1.5 s of elapsed time reads as 2 records per second.
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pdftkRecords, benchmark::Counter::kIsRate);
}
// Elapsed time is needed here: the work happens in child processes, which this process's own CPU
// time does not include.
BENCHMARK(BM_PeerPdftkPerRecord)
    ->Arg(140)
    ->Arg(131)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// pypdf fills each record into a fresh writer and writes it; timed inside Python. pypdf 3.4 has
// no flattening, so its figure is for fill and write only, in its favour.
void BM_PeerPypdfPerRecord(benchmark::State& state)
{
    const Form& f = form(static_cast<std::size_t>(state.range(0)));
    test::TempDir dir;
    // Builds a Python dict literal, in which the trailing comma is allowed. Names go in as they
    // are, so they must contain neither a single quote nor a backslash.
    std::string values = "{";
    for (const auto& [name, column] : f.textFields) {
        values += "'" + name + "': 'Zurich 1',";
    }
    values += "}";
    // The clock starts after the imports. Each run parses the PDF again and writes to memory, so
    // parsing counts but writing a file to disk does not.
    const auto script =
        dir.write("fill.py", "import sys, time, io\nfrom pypdf import PdfReader, PdfWriter\n"
                             "path, runs = sys.argv[1], int(sys.argv[2])\n"
                             "values = " +
                                 values +
                                 "\n"
                                 "start = time.perf_counter()\n"
                                 "for _ in range(runs):\n"
                                 "    writer = PdfWriter()\n"
                                 "    writer.clone_reader_document_root(PdfReader(path))\n"
                                 "    for page in writer.pages:\n"
                                 "        writer.update_page_form_field_values(page, values)\n"
                                 "    writer.write(io.BytesIO())\n"
                                 "print((time.perf_counter() - start) / runs)\n");
    const auto output = dir / "pypdf.out";
    // Standard output goes to a file, which is how the script's own figure gets back to this
    // process.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + f.pdf.string() +
                                "' " + std::to_string(pypdfRecords) + " > '" + output.string() +
                                "' 2>/dev/null";
    // Stays 0 if nothing can be read from the output, which the counter below turns into a rate of
    // 0 instead of a division by zero.
    double secondsPerRecord = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pypdf failed");
            return;
        }
        std::ifstream in(output);
        in >> secondsPerRecord;
    }
    // Comes from the script's clock: 0.25 s per record gives 4 records per second. The benchmark's
    // own time column still includes interpreter start-up and all 20 runs.
    state.counters["records/s"] = secondsPerRecord > 0 ? 1.0 / secondsPerRecord : 0.0;
}
BENCHMARK(BM_PeerPypdfPerRecord)
    ->Arg(140)
    ->Arg(131)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Recovery of filled documents, one document at a time as the engine opens them.
void BM_RecoverPerDocument(benchmark::State& state)
{
    const Form& f = form(140);
    const auto document = PdfDocument::open(f.pdf);
    test::TempDir out;
    // Makes the documents to recover, outside the timed part. They stay on disk until the function
    // returns because the directory outlives the loop.
    const auto result = BatchFormEngine::generate(
        document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
        "people.csv", std::nullopt, records(f, recoveryDocuments), f.mappings, out.path(),
        {.includeIndividualPDFs = true});
    std::vector<BatchFormEngine::BatchRecoveryDocument> documents;
    for (const BatchRowResult& row : result.rows) {
        // Each record must have produced a file, or the counters would divide by more documents
        // than were recovered.
        if (!row.outputFileName) {
            state.SkipWithError("a record was not generated");
            return;
        }
        const auto path = out / *row.outputFileName;
        // Only a callable is stored, so a document is opened when the engine asks for it, inside
        // the timed loop. The path is captured by value because the loop variable is gone by then.
        documents.push_back({*row.outputFileName, [path] { return PdfDocument::open(path); }});
    }
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        auto recovered = BatchFormEngine::recoverFieldData(documents, std::nullopt, std::nullopt,
                                                           true, orvane::test::shippedCatalogue());
        benchmark::DoNotOptimize(recovered);
    }
    // Divides by all documents of all passes: 10 passes of 64 in 6.4 CPU seconds give 10 ms per
    // document.
    state.counters["cpu_ms/document"] =
        (processCpuSeconds() - cpuBefore) * 1000.0 /
        (static_cast<double>(state.iterations()) * recoveryDocuments);
    state.counters["documents/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * recoveryDocuments, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecoverPerDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerPypdfRecoverPerDocument(benchmark::State& state)
{
    const Form& f = form(140);
    const auto document = PdfDocument::open(f.pdf);
    test::TempDir out;
    const auto result = BatchFormEngine::generate(
        document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
        "people.csv", std::nullopt, records(f, 1), f.mappings, out.path(),
        {.includeIndividualPDFs = true});
    // The table has a single record, so its one file is the input for every read.
    const auto filled = out / *result.rows[0].outputFileName;
    // A new reader per run keeps parsing in the figure, as the engine also opens each document
    // anew. The imports come before the clock starts.
    const auto script = out.write("read.py", "import sys, time\nfrom pypdf import PdfReader\n"
                                             "path, runs = sys.argv[1], int(sys.argv[2])\n"
                                             "start = time.perf_counter()\n"
                                             "for _ in range(runs):\n"
                                             "    PdfReader(path).get_fields()\n"
                                             "print((time.perf_counter() - start) / runs)\n");
    const auto output = out / "pypdf.out";
    // The 20 is the script's run count, over which it averages.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + filled.string() +
                                "' 20 > '" + output.string() + "' 2>/dev/null";
    double secondsPerDocument = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pypdf failed");
            return;
        }
        std::ifstream in(output);
        in >> secondsPerDocument;
    }
    // Taken from the script's average, with 0 standing for no usable output.
    state.counters["documents/s"] = secondsPerDocument > 0 ? 1.0 / secondsPerDocument : 0.0;
}
BENCHMARK(BM_PeerPypdfRecoverPerDocument)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
