// Filling a generated form per data record, against the peers a user could script instead:
//   ours        fill 140 widgets, regenerate their appearances, serialise (or flatten)
//   qpdf CLI    qpdf --generate-appearances --flatten-annotations=all on the same form already
//               holding the record's values (qpdf cannot fill), one process per record
//   pypdf       python3-pypdf filling the same values and writing the file, ten records per
//               process (pypdf 3.4 writes no appearances: it sets /NeedAppearances instead)
// Each job runs single-threaded and on all cores (one document copy or one process per thread).
// The last benchmark prints the ratios: a peer's time per record over ours, so above 1 means
// ours is ahead; pypdf is compared with our fill + flatten + write as well, though it neither
// draws nor flattens. The first record of a fresh process (font discovery) is timed in a process
// of its own, with and without the start-up warm-up.

#include "BenchPeers.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfWidget.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ScriptSamples.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvane::PdfDocument;
using orvane::PdfWidgetValue;
using orvane::test::PdfFixtureBuilder;

constexpr std::size_t fieldCount = 140;
constexpr std::size_t formPages = 4;
constexpr int pypdfRecordsPerProcess = 10;
constexpr const char* python = "/usr/bin/python3";

std::string writeBytes(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.setCompressStreams(true);
    writer.setDecodeLevel(qpdf_dl_generalized);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// The generated form with its streams Flate-compressed, as PDF producers write them (about
// 80 KB: the fixture builder leaves its many tiny streams uncompressed).
const std::string& formBytes()
{
    static const std::string bytes = [] {
        const std::string plain = PdfFixtureBuilder::generatedForm(fieldCount, formPages).build();
        QPDF pdf;
        pdf.processMemoryFile("form.pdf", plain.data(), plain.size());
        return writeBytes(pdf);
    }();
    return bytes;
}

struct RecordValue {
    PdfWidgetValue widget;
    std::string fieldName;
    // The value as pypdf and qpdf want it: text, or a state name for buttons.
    std::string peerValue;
    bool isButton = false;
    bool isRadio = false;
};

// Every widget gets a value that differs from the form's: new text, flipped check boxes, and
// the second button of each radio group.
const std::vector<RecordValue>& recordValues()
{
    static const std::vector<RecordValue> values = [] {
        std::vector<RecordValue> out;
        const auto document = PdfDocument::fromBytes(formBytes());
        std::map<std::string, int> radioKid;
        int n = 0;
        for (const auto& w : orvane::PdfWidget::readAll(document)) {
            RecordValue value;
            value.widget.pageIndex = w.annotation.pageIndex;
            value.widget.annotationIndex = w.annotation.index;
            value.fieldName = w.fieldName.value_or("");
            ++n;
            if (w.controlType == orvane::PdfWidgetControlType::radioButton) {
                // The store writes every button of a group: the second one on, the others off.
                const bool isSecond = ++radioKid[value.fieldName] == 2;
                value.widget.value = isSecond ? "Yes" : "Off";
                value.peerValue = isSecond ? "/" + w.onStateName.value_or("2") : "";
                value.isButton = value.isRadio = true;
            } else if (w.controlType == orvane::PdfWidgetControlType::checkBox) {
                value.widget.value = w.isButtonOn ? "Off" : "Yes";
                value.peerValue = w.isButtonOn ? "/Off" : "/" + w.onStateName.value_or("Yes");
                value.isButton = true;
            } else {
                value.widget.value = "Record value " + std::to_string(n) + " José Müller";
                value.peerValue = value.widget.value;
            }
            out.push_back(std::move(value));
        }
        return out;
    }();
    return values;
}

// Text values in twenty scripts, whose fonts come from more than a dozen font files that every
// drawing thread shares.
std::vector<PdfWidgetValue> manyScriptValues(std::vector<PdfWidgetValue> values)
{
    const auto& scripts = orvane::test::manyScriptSamples;
    std::size_t n = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!recordValues()[i].isButton) {
            values[i].value = std::string(scripts[n++ % scripts.size()]) + " " + std::to_string(i);
        }
    }
    return values;
}

std::vector<PdfWidgetValue> widgetValues(bool manyScripts = false)
{
    std::vector<PdfWidgetValue> out;
    for (const auto& v : recordValues()) {
        out.push_back(v.widget);
    }
    return manyScripts ? manyScriptValues(std::move(out)) : out;
}

// The form holding the record's values with /NeedAppearances set, as qpdf's own filling leaves
// it: the input of the qpdf CLI job.
std::string prefilledForm()
{
    const std::string& source = formBytes();
    QPDF pdf;
    pdf.processMemoryFile("form.pdf", source.data(), source.size());
    QPDFAcroFormDocumentHelper forms(pdf);
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (const auto& v : recordValues()) {
        if (v.peerValue.empty()) {
            continue;
        }
        auto page = pages.at(static_cast<std::size_t>(v.widget.pageIndex));
        auto annotation =
            page.getObjectHandle().getKey("/Annots").getArrayItem(v.widget.annotationIndex);
        auto field = forms.getFieldForAnnotation(QPDFAnnotationObjectHelper(annotation));
        if (v.isButton) {
            field.setV(QPDFObjectHandle::newName(v.peerValue));
        } else {
            field.setV(v.peerValue);
        }
    }
    return writeBytes(pdf);
}

// Field values per page index, for the pypdf script.
std::string pypdfValues()
{
    std::map<int, std::vector<std::string>> byPage;
    for (const auto& v : recordValues()) {
        if (v.peerValue.empty()) {
            continue;
        }
        byPage[v.widget.pageIndex].push_back(orvane::bench::jsonLiteral(v.fieldName) + ": " +
                                             orvane::bench::jsonLiteral(v.peerValue));
    }
    std::string json = "{";
    for (const auto& [page, entries] : byPage) {
        json += (json.size() > 1 ? ", " : "") + orvane::bench::jsonLiteral(std::to_string(page)) +
                ": {";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            json += (i > 0 ? ", " : "") + entries[i];
        }
        json += "}";
    }
    return json + "}";
}

constexpr const char* pypdfScript = R"(import json, sys
from pypdf import PdfReader, PdfWriter
source, target, count, values = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
with open(values, encoding="utf-8") as f:
    by_page = json.load(f)
for _ in range(count):
    reader = PdfReader(source)
    writer = PdfWriter()
    writer.clone_reader_document_root(reader)
    for index, page in enumerate(writer.pages):
        fields = by_page.get(str(index))
        if fields:
            writer.update_page_form_field_values(page, fields)
    with open(target, "wb") as out:
        writer.write(out)
)";

// Files the peers read, made once.
struct PeerInputs {
    orvane::test::TempDir dir;
    std::filesystem::path prefilled;
    std::filesystem::path form;
    std::filesystem::path script;
    std::filesystem::path values;

    PeerInputs()
    {
        prefilled = dir.write("prefilled.pdf", prefilledForm());
        form = dir.write("form.pdf", formBytes());
        script = dir.write("fill.py", pypdfScript);
        values = dir.write("values.json", pypdfValues());
    }
};

PeerInputs& peerInputs()
{
    static PeerInputs inputs;
    return inputs;
}

// Milliseconds the probe reported, summed over its runs.
struct ProbeTotal {
    double ms = 0;
    int runs = 0;
};
ProbeTotal& firstRecordMs(bool warm)
{
    static ProbeTotal cold;
    static ProbeTotal warmed;
    return warm ? warmed : cold;
}

// Makes the per-thread state and returns one record's work; the work returns how many records
// it did.
using Worker = std::function<int()>;
using WorkerFactory = std::function<Worker(int thread)>;

struct Timing {
    double wallMs = 0;
    // Processor time of this process and the programs it ran, user and system.
    double cpuMs = 0;
};

double processorMilliseconds()
{
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) + ms(children.ru_stime);
}

// Milliseconds per record with `threads` threads each doing `rounds` calls after one untimed
// warm-up call (font set-up, process caches). One thread runs on the calling thread.
Timing millisecondsPerRecord(int threads, int rounds, const WorkerFactory& factory)
{
    std::vector<Worker> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(factory(t));
        workers.back()();
    }
    std::vector<int> done(static_cast<std::size_t>(threads), 0);
    auto run = [&](int t) {
        for (int r = 0; r < rounds; ++r) {
            done[static_cast<std::size_t>(t)] += workers[static_cast<std::size_t>(t)]();
        }
    };
    const double cpuStart = processorMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    if (threads == 1) {
        run(0);
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back(run, t);
        }
        for (auto& thread : pool) {
            thread.join();
        }
    }
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorMilliseconds() - cpuStart;
    int records = 0;
    for (const int d : done) {
        records += d;
    }
    if (records == 0) {
        return {};
    }
    return {elapsed / records, cpu / records};
}

// appearances: leftToFlattening has the flattening draw the filled fields (a record that is only
// flattened). manyScripts: values in twenty scripts (more than a dozen font files).
WorkerFactory ours(bool flatten,
                   orvane::PdfFieldWriter::PdfAppearances appearances =
                       orvane::PdfFieldWriter::PdfAppearances::drawn,
                   bool manyScripts = false)
{
    return [flatten, appearances, manyScripts](int) -> Worker {
        // One document per thread; every record works on a fresh copy of it.
        auto master = std::make_shared<PdfDocument>(PdfDocument::fromBytes(formBytes()));
        auto values = std::make_shared<std::vector<PdfWidgetValue>>(widgetValues(manyScripts));
        return [master, values, flatten, appearances] {
            PdfDocument document = master->copy();
            orvane::PdfFieldWriter::writeValues(document, *values, appearances);
            const std::string bytes =
                flatten ? orvane::PdfFlattening::flatten(document).value() : document.serialize();
            benchmark::DoNotOptimize(bytes.data());
            return 1;
        };
    };
}

// The first record of a new process, timed by the process itself.
WorkerFactory firstRecord(bool warm)
{
    return [warm](int) -> Worker {
        const std::string command =
            std::string(ORVANE_FIRST_RECORD_PROBE) + (warm ? " warm" : " cold");
        return [command, warm] {
            FILE* pipe = popen(command.c_str(), "r");
            if (pipe == nullptr) {
                throw std::runtime_error("probe failed");
            }
            char line[64] = {};
            const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
            if (pclose(pipe) != 0 || !read) {
                throw std::runtime_error("probe failed");
            }
            firstRecordMs(warm).ms += std::stod(line);
            ++firstRecordMs(warm).runs;
            return 1;
        };
    };
}

WorkerFactory qpdfCli()
{
    return [](int thread) -> Worker {
        const auto& inputs = peerInputs();
        const std::string command =
            "qpdf --generate-appearances --flatten-annotations=all '" + inputs.prefilled.string() +
            "' '" + (inputs.dir / ("qpdf-" + std::to_string(thread) + ".pdf")).string() +
            "' >/dev/null 2>&1";
        return [command] {
            const int status = std::system(command.c_str());
            // qpdf exits with 3 when it only warned.
            if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
                throw std::runtime_error("qpdf failed");
            }
            return 1;
        };
    };
}

WorkerFactory pypdf()
{
    return [](int thread) -> Worker {
        const auto& inputs = peerInputs();
        const std::string command =
            std::string(python) + " '" + inputs.script.string() + "' '" + inputs.form.string() +
            "' '" + (inputs.dir / ("pypdf-" + std::to_string(thread) + ".pdf")).string() + "' " +
            std::to_string(pypdfRecordsPerProcess) + " '" + inputs.values.string() +
            "' >/dev/null 2>&1";
        return [command] {
            if (std::system(command.c_str()) != 0) {
                throw std::runtime_error("pypdf failed");
            }
            return pypdfRecordsPerProcess;
        };
    };
}

int allCores()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::mutex resultsMutex;
std::map<std::string, Timing>& results()
{
    static std::map<std::string, Timing> map;
    return map;
}

struct Job {
    std::string name;
    std::function<WorkerFactory()> factory;
    bool isAllCores = false;
    int rounds = 1;
};

const std::vector<Job>& jobs()
{
    static const std::vector<Job> list = {
        {"ours_serialise_1", [] { return ours(false); }, false, 60},
        {"ours_serialise_all", [] { return ours(false); }, true, 30},
        {"ours_flatten_1", [] { return ours(true); }, false, 60},
        {"ours_flatten_all", [] { return ours(true); }, true, 30},
        {"ours_flatten_direct_1",
         [] { return ours(true, orvane::PdfFieldWriter::PdfAppearances::leftToFlattening); }, false,
         60},
        {"ours_flatten_direct_all",
         [] { return ours(true, orvane::PdfFieldWriter::PdfAppearances::leftToFlattening); }, true,
         30},
        // How drawing scales with the cores, with the usual fonts and with more than a dozen
        // font files in use.
        {"ours_flatten_many_scripts_1",
         [] { return ours(true, orvane::PdfFieldWriter::PdfAppearances::drawn, true); }, false, 30},
        {"ours_flatten_many_scripts_all",
         [] { return ours(true, orvane::PdfFieldWriter::PdfAppearances::drawn, true); }, true, 15},
        {"ours_first_record_cold", [] { return firstRecord(false); }, false, 3},
        {"ours_first_record_warmed_up", [] { return firstRecord(true); }, false, 3},
        {"qpdf_cli_1", qpdfCli, false, 30},
        {"qpdf_cli_all", qpdfCli, true, 15},
        {"pypdf_1", pypdf, false, 2},
        {"pypdf_all", pypdf, true, 1},
    };
    return list;
}

Timing measure(const Job& job)
{
    {
        std::lock_guard lock(resultsMutex);
        if (auto found = results().find(job.name); found != results().end()) {
            return found->second;
        }
    }
    const Timing timing =
        millisecondsPerRecord(job.isAllCores ? allCores() : 1, job.rounds, job.factory());
    std::lock_guard lock(resultsMutex);
    results()[job.name] = timing;
    return timing;
}

void runJob(benchmark::State& state, const Job& job)
{
    Timing timing;
    try {
        for (auto _ : state) {
            timing = measure(job);
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["ms_per_record"] = timing.wallMs;
    if (job.name.starts_with("ours_first_record")) {
        // The probe's own time, without process start and fixture building.
        const auto& total = firstRecordMs(job.name.ends_with("warmed_up"));
        state.counters["ms_per_record"] = total.ms / std::max(1, total.runs);
    }
    state.counters["cpu_ms_per_record"] = timing.cpuMs;
    state.counters["threads"] = job.isAllCores ? allCores() : 1;
    state.counters["fields"] = static_cast<double>(recordValues().size());
    state.counters["form_kb"] = static_cast<double>(formBytes().size()) / 1024.0;
}

// Filling the form with its text fields sized to fit (/DA size 0) and values of differing
// lengths, so that each record's fitted font sizes differ: milliseconds per record.
double autoSizedFillMs(int records)
{
    std::string plain = PdfFixtureBuilder::generatedForm(fieldCount, formPages).build();
    // The same length, so the cross-reference offsets stay right.
    for (std::size_t at = 0; (at = plain.find("/Helv 9 Tf", at)) != std::string::npos; ++at) {
        plain.replace(at, 10, "/Helv 0 Tf");
    }
    const PdfDocument master = PdfDocument::fromBytes(plain);
    auto valuesFor = [](int record) {
        auto values = widgetValues();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!recordValues()[i].isButton) {
                values[i].value += std::string(static_cast<std::size_t>(record * 7 + 5) % 40, 'x');
            }
        }
        return values;
    };
    {
        PdfDocument warm = master.copy();
        orvane::PdfFieldWriter::writeValues(warm, valuesFor(records));
    }
    double total = 0;
    for (int r = 0; r < records; ++r) {
        PdfDocument document = master.copy();
        const auto values = valuesFor(r);
        const auto start = std::chrono::steady_clock::now();
        orvane::PdfFieldWriter::writeValues(document, values);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    return total / records;
}

// Where one record's time goes, single-threaded: writing the values with their appearances,
// flattening, serialising the filled form.
void pdfWritePhases(benchmark::State& state)
{
    constexpr int records = 40;
    const PdfDocument master = PdfDocument::fromBytes(formBytes());
    const auto values = widgetValues();
    {
        PdfDocument warm = master.copy();
        orvane::PdfFieldWriter::writeValues(warm, values);
        benchmark::DoNotOptimize(orvane::PdfFlattening::flatten(warm));
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    double fill = 0;
    double flatten = 0;
    double write = 0;
    for (auto _ : state) {
        for (int r = 0; r < records; ++r) {
            PdfDocument document = master.copy();
            const auto t0 = Clock::now();
            orvane::PdfFieldWriter::writeValues(document, values);
            const auto t1 = Clock::now();
            auto flat = orvane::PdfFlattening::flatten(document);
            const auto t2 = Clock::now();
            auto bytes = document.serialize();
            const auto t3 = Clock::now();
            benchmark::DoNotOptimize(flat);
            benchmark::DoNotOptimize(bytes);
            fill += ms(t1 - t0);
            flatten += ms(t2 - t1);
            write += ms(t3 - t2);
        }
    }
    state.counters["fill_ms"] = fill / records;
    state.counters["fill_auto_size_ms"] = autoSizedFillMs(records);
    state.counters["flatten_ms"] = flatten / records;
    state.counters["serialise_ms"] = write / records;
    state.counters["fields"] = static_cast<double>(values.size());
}

// Peer time per record over ours: above 1 means ours is ahead. Wall-clock ratios, and processor
// time ratios (steadier on a busy machine).
void pdfWriteRatios(benchmark::State& state)
{
    std::map<std::string, Timing> ms;
    try {
        for (auto _ : state) {
            for (const auto& job : jobs()) {
                ms[job.name] = measure(job);
            }
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    auto ratio = [&](const std::string& name, const std::string& peer, const std::string& own) {
        state.counters[name] = ms[peer].wallMs / ms[own].wallMs;
        state.counters[name + "_cpu"] = ms[peer].cpuMs / ms[own].cpuMs;
    };
    ratio("qpdf/serialise_1", "qpdf_cli_1", "ours_serialise_1");
    ratio("qpdf/flatten_1", "qpdf_cli_1", "ours_flatten_1");
    ratio("qpdf/flatten_all", "qpdf_cli_all", "ours_flatten_all");
    ratio("pypdf/serialise_1", "pypdf_1", "ours_serialise_1");
    ratio("pypdf/serialise_all", "pypdf_all", "ours_serialise_all");
    ratio("pypdf/flatten_1", "pypdf_1", "ours_flatten_1");
    ratio("pypdf/flatten_all", "pypdf_all", "ours_flatten_all");
    ratio("qpdf/flatten_direct_1", "qpdf_cli_1", "ours_flatten_direct_1");
    ratio("qpdf/flatten_direct_all", "qpdf_cli_all", "ours_flatten_direct_all");
    ratio("pypdf/flatten_direct_1", "pypdf_1", "ours_flatten_direct_1");
    ratio("pypdf/flatten_direct_all", "pypdf_all", "ours_flatten_direct_all");
    // Records per second on all cores over one thread.
    state.counters["scaling_flatten"] = ms["ours_flatten_1"].wallMs / ms["ours_flatten_all"].wallMs;
    state.counters["scaling_flatten_many_scripts"] =
        ms["ours_flatten_many_scripts_1"].wallMs / ms["ours_flatten_many_scripts_all"].wallMs;
}

const bool registered = [] {
    for (const auto& job : jobs()) {
        benchmark::RegisterBenchmark(("pdfWrite/" + job.name).c_str(),
                                     [&job](benchmark::State& state) { runJob(state, job); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("pdfWrite/phases_1", pdfWritePhases)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pdfWrite/ratios", pdfWriteRatios)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

} // namespace
