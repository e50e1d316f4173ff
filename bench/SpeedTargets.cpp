// Prints the four speed targets of the PDF layer with our figures and the peers' beside them:
//   1 record cost: fill, flatten and write a 95-text-field two-page form
//   2 form load: open, scan, identify, diagnose and the page text around the fields, beside
//     pypdf's field listing plus pdftotext's first page
//   3 batch: scaling with the cores, ten thousand records' memory, recovery beside pypdf
//   4 the first record of a fresh process, with the font set-up warmed up
// Every figure is the median of several runs, with the load average read beside it: on a busy
// machine the figures mean little. Peers that are command-line tools run one process per record,
// as a user would script them; ours runs in-process. A missing peer is reported, not fatal.

#include "BenchCpus.h"
#include "BenchForms.h"
#include "BenchPeers.h"
#include "app/shell/ProcessAllocator.h"
#include "core/batch/BatchFormEngine.h"
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFieldContextExtractor.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfWidget.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <poppler-document.h>
#include <poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

constexpr int runs = 7;
constexpr int peerRuns = 5;
constexpr int scanRounds = 5;
constexpr std::size_t recordTextFields = 95;
constexpr int batchFields = 140;
constexpr int allCoresRecords = 256;
constexpr int memoryRecords = 10'000;
constexpr int recoveryDocuments = 64;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of `count` timings of `once` in milliseconds, after one untimed call.
double medianMs(int count, const std::function<void()>& once)
{
    once();
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        once();
        ms.push_back(msSince(start));
    }
    return bench::median(ms);
}

// The median time of one peer process, or nothing when it does not run.
std::optional<double> peerProcessMs(const std::string& command,
                                    const std::vector<int>& successCodes = {0})
{
    std::vector<double> ms;
    for (int i = 0; i <= peerRuns; ++i) {
        const auto start = Clock::now();
        if (!bench::runQuietly(command, successCodes)) {
            return std::nullopt;
        }
        if (i > 0) {
            ms.push_back(msSince(start));
        }
    }
    return bench::median(ms);
}

void section(const std::string& title)
{
    std::printf("\n%s  [%s]\n", title.c_str(), bench::loadAverage().c_str());
}

// Keeps the optimiser from dropping work whose result is not used.
volatile std::int64_t sink = 0;

void row(const std::string& what, const std::string& figure, const std::string& note = {})
{
    std::printf("  %-52s %16s  %s\n", what.c_str(), figure.c_str(), note.c_str());
}

std::string fixed(double value, const char* unit, int decimals = 1)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

std::string times(double ratio)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1fx ours", ratio);
    return text;
}

// ---- 1 record cost -----------------------------------------------------------------------------

struct RecordForm {
    std::string bytes;
    std::vector<PdfWidgetValue> values;
    std::vector<std::pair<std::string, std::string>> namedValues; // field name, value
};

// The generated two-page form grown until it has 95 text fields, streams compressed; every text
// field gets a new value with accents.
RecordForm recordForm()
{
    RecordForm form;
    for (std::size_t fields = recordTextFields;; ++fields) {
        QPDF pdf;
        const std::string plain = test::PdfFixtureBuilder::generatedForm(fields, 2).build();
        pdf.processMemoryFile("form.pdf", plain.data(), plain.size());
        form.bytes = bench::written(pdf);
        form.values.clear();
        form.namedValues.clear();
        for (const auto& widget : PdfWidget::readAll(PdfDocument::fromBytes(form.bytes))) {
            if (widget.fieldType == PdfFieldType::text) {
                const std::string value =
                    "Record value " + std::to_string(form.values.size() + 1) + " José Müller";
                form.values.push_back(
                    {widget.annotation.pageIndex, widget.annotation.index, value});
                form.namedValues.emplace_back(widget.fieldName.value_or(""), value);
            }
        }
        if (form.values.size() >= recordTextFields) {
            return form;
        }
    }
}

std::string fillFlattenWrite(const PdfDocument& master, const std::vector<PdfWidgetValue>& values)
{
    PdfDocument document = master.copy();
    PdfFieldWriter::writeValues(document, values, PdfFieldWriter::PdfAppearances::leftToFlattening);
    return PdfFlattening::flatten(document).value_or("");
}

// The form holding the record's values, for qpdf, which draws and flattens but cannot fill.
std::string prefilled(const RecordForm& form)
{
    QPDF pdf;
    pdf.processMemoryFile("form.pdf", form.bytes.data(), form.bytes.size());
    QPDFAcroFormDocumentHelper fields(pdf);
    for (auto& field : fields.getFormFields()) {
        for (const auto& [name, value] : form.namedValues) {
            if (field.getFullyQualifiedName() == name) {
                field.setV(value);
            }
        }
    }
    return bench::written(pdf);
}

// One record of the official 1040 (2025): every text field filled, flattened and written, on the
// CPU the section pinned.
void f1040Record()
{
    const auto master =
        PdfDocument::open(std::filesystem::path(ORVANE_OFFICIAL_FORMS) / "f1040-2025.pdf");
    std::vector<PdfWidgetValue> values;
    for (const auto& widget : PdfWidget::readAll(master)) {
        if (widget.fieldType == PdfFieldType::text) {
            values.push_back({widget.annotation.pageIndex, widget.annotation.index,
                              "Record " + std::to_string(values.size() + 1) + " José Müller"});
        }
    }
    const double ms = medianMs(runs, [&] { fillFlattenWrite(master, values); });
    row("ours, 1 thread, one official f1040-2025 record", fixed(ms, "ms/record"),
        std::to_string(values.size()) + " text fields (target <= 6 ms)");
}

void recordTarget()
{
    section("1 Record: fill + flatten + write, 95 text fields, 2 pages (target <= 8 ms on one "
            "thread, <= 2 ms on 8)");
    const RecordForm form = recordForm();
    const PdfDocument master = PdfDocument::fromBytes(form.bytes);
    const std::string single = fillFlattenWrite(master, form.values);
    bench::pinToFastestCpu();
    constexpr int recordsPerRun = 20;
    const double oneThread = medianMs(runs,
                                      [&] {
                                          for (int r = 0; r < recordsPerRun; ++r) {
                                              fillFlattenWrite(master, form.values);
                                          }
                                      }) /
                             recordsPerRun;
    row("ours, 1 thread", fixed(oneThread, "ms/record"));
    f1040Record();

    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bench::unpin();
    // One document per thread, as the batch engine gives each worker its own copy.
    std::vector<PdfDocument> masters;
    for (int t = 0; t < cores; ++t) {
        masters.push_back(master.copy());
    }
    bool identical = true;
    const double allCores =
        medianMs(runs,
                 [&] {
                     std::vector<std::string> last(static_cast<std::size_t>(cores));
                     std::vector<std::thread> pool;
                     for (int t = 0; t < cores; ++t) {
                         pool.emplace_back([&, t] {
                             for (int r = 0; r < recordsPerRun; ++r) {
                                 last[static_cast<std::size_t>(t)] = fillFlattenWrite(
                                     masters[static_cast<std::size_t>(t)], form.values);
                             }
                         });
                     }
                     for (auto& thread : pool) {
                         thread.join();
                     }
                     for (const auto& bytes : last) {
                         identical = identical && bytes == single;
                     }
                 }) /
        (recordsPerRun * cores);
    row("ours, " + std::to_string(cores) + " threads", fixed(allCores, "ms/record"),
        identical ? "output byte-identical to one thread" : "OUTPUT DIFFERS FROM ONE THREAD");

    // The peers run where the scheduler puts them: pdftk's virtual machine runs threads of its own.
    const test::TempDir dir;
    const auto prefilledPdf = dir.write("prefilled.pdf", prefilled(form));
    const auto formPdf = dir.write("form.pdf", form.bytes);
    const auto qpdfMs =
        peerProcessMs("qpdf --generate-appearances --flatten-annotations=all '" +
                          prefilledPdf.string() + "' '" + (dir / "qpdf.pdf").string() + "'",
                      {0, 3});
    row("qpdf CLI (appearances + flatten of a prefilled form)",
        qpdfMs ? fixed(*qpdfMs, "ms/record") : "not available",
        qpdfMs ? times(*qpdfMs / oneThread) : "");

    std::string fdf = "%FDF-1.2\n1 0 obj << /FDF << /Fields [";
    for (const auto& [name, value] : form.namedValues) {
        fdf += "<< /T " + bench::pdfLiteral(name) + " /V " + bench::pdfLiteral(value) + " >>";
    }
    fdf += "] >> >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    const auto fdfFile = dir.write("values.fdf", fdf);
    const auto pdftkMs =
        peerProcessMs("pdftk '" + formPdf.string() + "' fill_form '" + fdfFile.string() +
                      "' output '" + (dir / "pdftk.pdf").string() + "' flatten");
    row("pdftk fill_form ... flatten", pdftkMs ? fixed(*pdftkMs, "ms/record") : "not available",
        pdftkMs ? times(*pdftkMs / oneThread) : "");

    std::string values = "{";
    for (const auto& [name, value] : form.namedValues) {
        values += (values.size() > 1 ? ", " : "") + bench::jsonLiteral(name) + ": " +
                  bench::jsonLiteral(value);
    }
    const auto valuesFile = dir.write("values.json", values + "}");
    const auto script = dir.write("fill.py", R"(import io, json, sys
from pypdf import PdfReader, PdfWriter
with open(sys.argv[2], encoding="utf-8") as f:
    values = json.load(f)
writer = PdfWriter()
writer.clone_reader_document_root(PdfReader(sys.argv[1]))
for page in writer.pages:
    writer.update_page_form_field_values(page, values)
with open(sys.argv[3], "wb") as out:
    writer.write(out)
)");
    const auto pypdfMs = peerProcessMs(std::string(bench::python) + " '" + script.string() + "' '" +
                                       formPdf.string() + "' '" + valuesFile.string() + "' '" +
                                       (dir / "pypdf.pdf").string() + "'");
    row("pypdf fill + write (draws and flattens nothing)",
        pypdfMs ? fixed(*pypdfMs, "ms/record") : "not available",
        pypdfMs ? times(*pypdfMs / oneThread) : "");
    const bool pdfLib = bench::runQuietly("node -e \"require.resolve('pdf-lib')\"");
    row("pdf-lib", pdfLib ? "installed, not timed" : "not installed",
        "(an npm package, not in Debian)");
}

// ---- 2 form load -------------------------------------------------------------------------------

struct ScanForm {
    std::string name;
    std::filesystem::path pdf;
};

// What a form's load in the window does with the document: open it, scan its widgets, identify it
// with its file name, diagnose it and read the page text around its fields. readsAll: the report's
// values worked out on first read (the document fingerprint, the first page's text length and the
// missing appearances) are read as well.
double formLoadMs(const std::filesystem::path& pdf, bool readsAll)
{
    const std::string fileName = pdf.filename().string();
    // A window reads the catalogue once when it opens, not once per form.
    const auto& catalogue = orvane::test::shippedCatalogue();
    return medianMs(runs, [&] {
        const auto document = PdfDocument::open(pdf);
        const auto scanned = PDFFormScanner::scanWithWidgets(document, catalogue);
        const auto formID = FormIdentifier::identify(document, fileName);
        const auto report = PDFFormDiagnostics::analyze(document, scanned.fields);
        const auto contexts = PDFFieldContextExtractor::contexts(
            document, scanned.fields, PDFFieldContextExtractor::workspaceCharactersPerPage);
        sink = report.acroFormFieldCount + (formID ? 1 : 0) +
               static_cast<std::int64_t>(contexts.size());
        if (readsAll) {
            sink = sink + (report.templateFingerprint.has_value() ? 1 : 0) +
                   report.firstPageTextLength.value() + report.missingAppearanceCount.value();
        }
    });
}

// What pdftotext takes for the first page of a file beyond what it takes for a blank page: the
// page text a load reads to identify a form, without the process's start.
std::optional<double> pdftotextFirstPageMs(const std::filesystem::path& pdf,
                                           const std::filesystem::path& blank)
{
    const auto command = [](const std::filesystem::path& file) {
        return "pdftotext -l 1 '" + file.string() + "' /dev/null";
    };
    const auto page = peerProcessMs(command(pdf));
    const auto start = peerProcessMs(command(blank));
    if (!page || !start) {
        return std::nullopt;
    }
    return std::max(0.0, *page - *start);
}

std::string oneDropdownForm()
{
    test::PdfFixtureBuilder builder;
    builder.page();
    builder.choiceField({.name = "state",
                         .options = {{"ca", "California"}, {"ny", "New York"}, {"tx", "Texas"}},
                         .value = "ny"});
    return builder.build();
}

// One page's text of a form, read by poppler alone from a document loaded anew each time.
double popplerLoadMs(const std::string& bytes)
{
    return medianMs(runs * 3, [&] {
        const std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
        const std::unique_ptr<poppler::page> page(document ? document->create_page(0) : nullptr);
        volatile std::size_t length = page ? page->text().length() : 0;
        (void)length;
    });
}

// poppler builds its global tables (fonts, encodings) when its first document opens and drops
// them when the last one closes, so the PDF layer keeps one small document open for the life of
// the process. The pair shows what that saves on every load: the same load with a document kept
// open here, and in a process of its own with none. Measured on one-field.pdf (8 cores under a
// load average of 27): 0.12 ms kept open against 1.03 ms with none, 0.91 ms saved per load.
void popplerKeptOpenPair(const std::filesystem::path& pdf)
{
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    test::PdfFixtureBuilder blank;
    blank.page();
    const std::string keptBytes = blank.build();
    const std::unique_ptr<poppler::document> kept(poppler::document::load_from_raw_data(
        keptBytes.data(), static_cast<int>(keptBytes.size())));
    const double keptMs = popplerLoadMs(bytes);

    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    FILE* pipe =
        popen(("'" + self.string() + "' poppler-alone '" + pdf.string() + "'").c_str(), "r");
    double aloneMs = 0;
    const bool read = pipe != nullptr && std::fscanf(pipe, "%lf", &aloneMs) == 1;
    if (pipe != nullptr) {
        pclose(pipe);
    }
    row("poppler load of " + pdf.filename().string() + ", a document kept open",
        fixed(keptMs, "ms", 2));
    row("poppler load of " + pdf.filename().string() + ", none kept open (own process)",
        read ? fixed(aloneMs, "ms", 2) : "failed",
        read ? fixed(aloneMs - keptMs, "ms saved per load", 2) : "");
}

// The second of the pair, in a process where no poppler document was ever opened.
int popplerAlone(const std::filesystem::path& pdf)
{
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%f\n", popplerLoadMs(bytes));
    return 0;
}

void scanTarget()
{
    section("2 Form load: open, scan, identify, diagnose and field contexts beside pypdf's "
            "get_fields() plus pdftotext -l 1 beyond a blank page (target: never slower, >= 2x "
            "over the corpus)");
    const test::TempDir dir;
    test::PdfFixtureBuilder blankPage;
    blankPage.page();
    const auto blank = dir.write("blank.pdf", blankPage.build());
    std::vector<ScanForm> forms = {
        {"one field, whole fonts in resources",
         dir.write("fonts.pdf", bench::fontHeavyOnePageForm())},
        {"300 fields in object streams", dir.write("objstm.pdf", bench::objectStreamForm())},
        {"20 fields, large page content", dir.write("content.pdf", bench::largeContentForm())},
        {"6 pages, fonts and images", dir.write("real.pdf", bench::realSizedForm())},
        {"60 fields, 1 page",
         dir.write("small.pdf", test::PdfFixtureBuilder::generatedForm(60, 1).build())},
        // The smallest forms, where only what every load pays shows.
        {"1 field, 1 page",
         dir.write("one-field.pdf", test::PdfFixtureBuilder::generatedForm(1, 1).build())},
        {"1 dropdown, 1 page", dir.write("dropdown.pdf", oneDropdownForm())},
    };
    // The official forms and forms made in other tools, and any other folder of real forms named
    // with ORVANE_BENCH_FORMS=/path/to/pdfs make bench.
    std::vector<std::filesystem::path> folders = {ORVANE_OFFICIAL_FORMS, ORVANE_MADE_FORMS};
    if (const char* folder = std::getenv("ORVANE_BENCH_FORMS")) {
        folders.emplace_back(folder);
    }
    for (const auto& folder : folders) {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".pdf") {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        for (const auto& pdf : found) {
            forms.push_back({pdf.filename().string(), pdf});
        }
    }
    // The peers, single-threaded processes, run on the same CPU as ours.
    bench::pinToFastestCpu();
    double oursTotal = 0;
    double peerTotal = 0;
    std::printf("  %d rounds per form, each timing ours and then the peers; medians over the "
                "rounds, the ratio the median of the rounds' ratios\n",
                scanRounds);
    std::printf("  %-36s %8s %9s %9s %10s %9s %11s %14s\n", "form", "size", "ours", "pypdf",
                "pdftotext", "peers", "peers/ours", "ours, all read");
    double allReadTotal = 0;
    for (const auto& form : forms) {
        // The host's speed drifts over seconds; timing both sides in each round, a moment apart,
        // lets the drift fall on both alike.
        std::vector<double> ours;
        std::vector<double> pypdf;
        std::vector<double> pdftotext;
        std::vector<double> ratio;
        for (int round = 0; round < scanRounds; ++round) {
            ours.push_back(formLoadMs(form.pdf, false));
            const double fields = bench::median(bench::pypdfFieldListingMs(form.pdf, runs));
            const auto text = pdftotextFirstPageMs(form.pdf, blank);
            if (fields == 0 || !text) {
                pypdf.clear();
                break;
            }
            pypdf.push_back(fields);
            pdftotext.push_back(*text);
            ratio.push_back((fields + *text) / ours.back());
        }
        const double allRead = formLoadMs(form.pdf, true);
        char size[32];
        std::snprintf(size, sizeof size, "%.0f KB",
                      static_cast<double>(std::filesystem::file_size(form.pdf)) / 1024.0);
        if (pypdf.empty()) {
            std::printf("  %-36s %8s %6.1f ms %9s\n", form.name.c_str(), size, bench::median(ours),
                        "failed");
            continue;
        }
        const double peers = bench::median(pypdf) + bench::median(pdftotext);
        oursTotal += bench::median(ours);
        peerTotal += peers;
        allReadTotal += allRead;
        std::printf("  %-36s %8s %6.1f ms %6.1f ms %7.1f ms %6.1f ms %10.1fx %11.1f ms\n",
                    form.name.c_str(), size, bench::median(ours), bench::median(pypdf),
                    bench::median(pdftotext), peers, bench::median(ratio), allRead);
    }
    if (oursTotal > 0) {
        std::printf("  %-36s %8s %6.1f ms %9s %10s %6.1f ms %10.1fx %11.1f ms\n", "corpus", "",
                    oursTotal, "", "", peerTotal, peerTotal / oursTotal, allReadTotal);
    }
    popplerKeptOpenPair(dir / "one-field.pdf");
    bench::unpin();
}

// ---- 3 batch -----------------------------------------------------------------------------------

struct BatchForm {
    test::TempDir dir;
    std::filesystem::path pdf;
    std::vector<BatchFieldMapping> mappings;
    std::vector<std::string> checkBoxColumns;
    std::vector<std::string> headers;

    BatchForm()
    {
        pdf = dir.write("form.pdf", test::PdfFixtureBuilder::generatedForm(batchFields, 2).build());
        for (const PDFFormField& field :
             PDFFormScanner::scan(PdfDocument::open(pdf), orvane::test::shippedCatalogue())) {
            const bool isText = field.kind.type == PDFFormField::Kind::Type::text;
            if (!isText && field.kind.type != PDFFormField::Kind::Type::checkbox) {
                continue;
            }
            const std::string column = "c" + std::to_string(headers.size());
            headers.push_back(column);
            if (!isText) {
                checkBoxColumns.push_back(column);
            }
            mappings.push_back({field.id, field.fieldName, field.displayName, column, 1.0, {}});
        }
    }

    BatchDataTable records(int count) const
    {
        BatchDataTable table{"people.csv", headers, {}};
        for (int r = 0; r < count; ++r) {
            std::map<std::string, std::string> values;
            for (const std::string& header : headers) {
                const bool box = std::find(checkBoxColumns.begin(), checkBoxColumns.end(),
                                           header) != checkBoxColumns.end();
                values[header] = box ? (r % 2 == 0 ? "yes" : "no") : "Zürich " + std::to_string(r);
            }
            table.rows.push_back(std::move(values));
        }
        return table;
    }
};

const BatchOutputSettings flattenedFiles{.flattenOutput = true, .includeIndividualPDFs = true};

double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Run in a process of its own, so that its peak memory is the run's alone.
int tenThousandRecords()
{
    const BatchForm form;
    const auto document = PdfDocument::open(form.pdf);
    const BatchDataTable table = form.records(memoryRecords);
    const test::TempDir out;
    const auto start = Clock::now();
    const auto result = BatchFormEngine::generate(
        document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
        "people.csv", std::nullopt, table, form.mappings, out.path(), flattenedFiles);
    std::printf("%ld %.3f %.1f\n", static_cast<long>(result.generatedRows), msSince(start) / 1000.0,
                peakResidentMegabytes());
    return result.generatedRows == memoryRecords ? 0 : 1;
}

// ratesOnly: the records per second and pdftk's beside them, without the ten-thousand-record
// run and the recovery (a short run on a shared machine).
void batchTarget(bool ratesOnly)
{
    section(ratesOnly ? "3 Batch: 140-field form, flattened files, records per second beside pdftk"
                      : "3 Batch: 140-field form, flattened files (targets: 8 threads >= 6x one "
                        "thread, 10,000 records < 1 GB, recovery >= 10x pypdf)");
    const BatchForm form;
    const auto document = PdfDocument::open(form.pdf);
    const test::TempDir out;
    // The engine runs one worker per core. For the one-core figure the calling thread is pinned
    // to one CPU while the run starts, so its workers share that CPU.
    const BatchDataTable many = form.records(allCoresRecords);
    bench::pinToFastestCpu();
    bench::unpin();
    std::printf("  %d rounds, each one run on one core (the fastest at the time) and then one on "
                "all; medians over the rounds, the scaling the median of the rounds' own\n",
                runs);
    // Every file is flushed to its disk before it counts as written, and on a slow disk the
    // flushes rather than the cores set the pace; a memory file system shows the cores' share.
    std::vector<std::pair<std::string, std::filesystem::path>> places = {
        {"", std::filesystem::temp_directory_path()}};
    if (std::error_code error; std::filesystem::is_directory("/dev/shm", error)) {
        places.emplace_back(", /dev/shm", "/dev/shm");
    }
    // The run is given the template's scan, as the wizard gives the one it holds.
    const PDFFormScan scanned =
        PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue());
    for (const auto& [label, base] : places) {
        const test::TempDir place(base);
        auto runMs = [&] {
            const auto start = Clock::now();
            BatchFormEngine::generate(document, scanned, "people.csv", std::nullopt, many,
                                      form.mappings, place.path(), flattenedFiles);
            return msSince(start) / allCoresRecords;
        };
        // The host's speed drifts over seconds, so each round runs both a moment apart and the
        // scaling is the median of the rounds' own.
        runMs();
        std::vector<double> oneCore;
        std::vector<double> allCores;
        std::vector<double> scaling;
        for (int round = 0; round < runs; ++round) {
            bench::pinToFastestCpu(false);
            oneCore.push_back(runMs());
            bench::unpin();
            allCores.push_back(runMs());
            scaling.push_back(oneCore.back() / allCores.back());
        }
        row("one core" + label, fixed(1000.0 / bench::median(oneCore), "records/s", 0));
        row("all cores (" + std::to_string(std::thread::hardware_concurrency()) + ")" + label,
            fixed(1000.0 / bench::median(allCores), "records/s", 0),
            "scaling " + fixed(bench::median(scaling), "x"));
    }

    // pdftk fills and flattens one record per process, as a script drives it.
    {
        const BatchDataTable first = form.records(1);
        std::string fdf = "%FDF-1.2\n1 0 obj << /FDF << /Fields [";
        for (const BatchFieldMapping& mapping : form.mappings) {
            std::string value(first.rows.front().value(mapping.sourceColumn).value_or(""));
            const bool box = std::find(form.checkBoxColumns.begin(), form.checkBoxColumns.end(),
                                       mapping.sourceColumn) != form.checkBoxColumns.end();
            if (box) {
                value = value == "yes" ? "Yes" : "Off";
            }
            fdf += "<< /T " + bench::pdfLiteral(mapping.fieldName) + " /V " +
                   (box ? "/" + value : bench::pdfLiteral(value)) + " >>";
        }
        fdf += "] >> >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
        const auto fdfFile = out.write("values.fdf", fdf);
        const auto pdftkMs =
            peerProcessMs("pdftk '" + form.pdf.string() + "' fill_form '" + fdfFile.string() +
                          "' output '" + (out / "pdftk.pdf").string() + "' flatten");
        // A process takes seconds on a busy machine: decimals, so its rate is not shown as 0.
        row("pdftk fill_form ... flatten, one process per record",
            pdftkMs ? fixed(1000.0 / *pdftkMs, "records/s", 2) : "not available",
            pdftkMs ? fixed(*pdftkMs, "ms/record", 0) : "");
    }
    if (ratesOnly) {
        return;
    }

    // Ten thousand records in a process of their own: one run, for its peak memory.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    FILE* pipe = popen(("'" + self.string() + "' ten-thousand").c_str(), "r");
    int generated = 0;
    double seconds = 0;
    double peak = 0;
    const bool read =
        pipe != nullptr && std::fscanf(pipe, "%d %lf %lf", &generated, &seconds, &peak) == 3;
    if (pipe != nullptr) {
        pclose(pipe);
    }
    row("10,000 records, one run", read ? fixed(peak, "MB peak", 0) : "failed",
        read ? fixed(generated / seconds, "records/s", 0) : "");

    // Recovery: filled documents read back, on all cores as the engine does.
    const auto generated64 = BatchFormEngine::generate(
        document, PDFFormScanner::scanWithWidgets(document, orvane::test::shippedCatalogue()),
        "people.csv", std::nullopt, form.records(recoveryDocuments), form.mappings, out.path(),
        {.includeIndividualPDFs = true});
    std::vector<BatchFormEngine::BatchRecoveryDocument> documents;
    for (const BatchRowResult& r : generated64.rows) {
        if (r.outputFileName) {
            const auto path = out / *r.outputFileName;
            documents.push_back({*r.outputFileName, [path] { return PdfDocument::open(path); }});
        }
    }
    const double recoveryMs =
        medianMs(peerRuns,
                 [&] {
                     BatchFormEngine::recoverFieldData(documents, std::nullopt, std::nullopt, true,
                                                       orvane::test::shippedCatalogue());
                 }) /
        static_cast<double>(documents.size());
    row("recovery, ours on all cores", fixed(recoveryMs, "ms/document", 2));
    if (!documents.empty()) {
        const double peer = bench::median(
            bench::pypdfFieldListingMs(out / *generated64.rows.front().outputFileName, runs));
        row("recovery, pypdf get_fields()", peer > 0 ? fixed(peer, "ms/document", 2) : "failed",
            peer > 0 ? times(peer / recoveryMs) : "");
    }
}

// ---- 4 first record ----------------------------------------------------------------------------

struct ProbeFigures {
    double first = 0;
    double second = 0;
};

// Medians of the probe's first and second record, each run in a fresh process.
std::optional<ProbeFigures> probeMs(const std::string& mode)
{
    std::vector<double> first;
    std::vector<double> second;
    for (int i = 0; i < runs; ++i) {
        FILE* pipe = popen((std::string(ORVANE_FIRST_RECORD_PROBE) + " " + mode).c_str(), "r");
        if (pipe == nullptr) {
            return std::nullopt;
        }
        double one = 0;
        double two = 0;
        const bool read = std::fscanf(pipe, "%lf %lf", &one, &two) == 2;
        if (pclose(pipe) != 0 || !read) {
            return std::nullopt;
        }
        first.push_back(one);
        second.push_back(two);
    }
    return ProbeFigures{bench::median(first), bench::median(second)};
}

void firstRecordTarget()
{
    section("4 First record of a process: fill + flatten, 140 fields (target <= 25 ms after "
            "start, font set-up warm)");
    bench::pinToFastestCpu();
    const auto warm = probeMs("warm");
    const auto cold = probeMs("cold");
    bench::unpin();
    row("font set-up warmed up at start", warm ? fixed(warm->first, "ms") : "failed",
        warm ? "the next record " + fixed(warm->second, "ms") : "");
    row("no warm-up (fonts found by the record)", cold ? fixed(cold->first, "ms") : "failed",
        cold ? "the next record " + fixed(cold->second, "ms") : "");
}

} // namespace

int main(int argc, char** argv)
{
    // The application's memory settings, which its figures depend on.
    app::ProcessAllocator::configure();
    bench::rememberStartingCpus();
    if (argc > 1 && std::string_view(argv[1]) == "ten-thousand") {
        return tenThousandRecords();
    }
    if (argc > 2 && std::string_view(argv[1]) == "poppler-alone") {
        return popplerAlone(argv[2]);
    }
    // One section alone when named: record, scan, batch or first; batch-rates is the batch
    // section's records per second alone.
    const std::string only = argc > 1 ? argv[1] : "";
    std::printf("Speed targets: medians of %d runs (peer processes %d), load average beside each "
                "section\n",
                runs, peerRuns);
    const std::pair<const char*, void (*)()> sections[] = {
        {"record", recordTarget},
        {"scan", scanTarget},
        {"batch", [] { batchTarget(false); }},
        {"first", firstRecordTarget},
        {"batch-rates", [] { batchTarget(true); }}};
    for (const auto& [name, run] : sections) {
        if (only == name || (only.empty() && std::string_view(name) != "batch-rates")) {
            run();
        }
    }
    std::printf("\n[%s]\n", bench::loadAverage().c_str());
    return 0;
}
