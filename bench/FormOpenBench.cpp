// What opening a real-sized form costs: open, scan, identify and diagnose a 6-page, 2 MB form
// with embedded fonts and images, beside pypdf's field listing of the same file. pypdf is timed
// inside Python, so interpreter start-up does not count against it.
#include "core/documents/FormIdentifier.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace orvane;

constexpr std::size_t pageCount = 6;
// About as many fields as a six-page government form has.
constexpr std::size_t fieldCount = 300;
constexpr int pypdfRuns = 10;

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A TrueType font embedded whole, as form makers that do not subset write it.
QPDFObjectHandle embeddedFont(QPDF& pdf, const std::filesystem::path& fontFile,
                              const std::string& baseName)
{
    const std::string data = fileBytes(fontFile);
    auto file = QPDFObjectHandle::newStream(&pdf, data);
    file.getDict().replaceKey("/Length1",
                              QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
    auto descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /" + baseName +
        " /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928"
        " /Descent -236 /CapHeight 729 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", file);
    std::string widths = "[";
    for (int code = 32; code <= 126; ++code) {
        widths += " 600";
    }
    widths += " ]";
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /TrueType /BaseFont /" + baseName +
        " /FirstChar 32 /LastChar 126 /Widths " + widths + " /Encoding /WinAnsiEncoding >>"));
    font.replaceKey("/FontDescriptor", descriptor);
    return font;
}

// A photo-like RGB image: noise does not compress, as scanned logos and photos barely do.
QPDFObjectHandle noisyImage(QPDF& pdf, int side, unsigned seed)
{
    std::mt19937 random(seed);
    std::string pixels(static_cast<std::size_t>(side * side * 3), '\0');
    for (auto& pixel : pixels) {
        pixel = static_cast<char>(random() & 0xFF);
    }
    auto image = QPDFObjectHandle::newStream(&pdf, pixels);
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(side));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(side));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return image;
}

// The generated form with a heading and instructions in two embedded fonts and an image on every
// page, written compressed.
std::string realSizedForm()
{
    const std::string form = test::PdfFixtureBuilder::generatedForm(fieldCount, pageCount).build();
    QPDF pdf;
    pdf.processMemoryFile("form.pdf", form.data(), form.size());
    const std::filesystem::path fonts = "/usr/share/fonts/truetype/dejavu";
    auto sans = embeddedFont(pdf, fonts / "DejaVuSans.ttf", "DejaVuSans");
    auto serif = embeddedFont(pdf, fonts / "DejaVuSerif.ttf", "DejaVuSerif");
    unsigned seed = 1;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        auto resources = page.getObjectHandle().getKey("/Resources");
        auto fontResources = resources.getKey("/Font");
        fontResources.replaceKey("/FS", sans);
        fontResources.replaceKey("/FR", serif);
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Logo", noisyImage(pdf, 265, seed++));
        resources.replaceKey("/XObject", xobjects);
        std::string content = "q 60 0 0 60 500 760 cm /Logo Do Q BT /FS 16 Tf 72 770 Td "
                              "(Application for Employment Authorization) Tj ET BT /FR 9 Tf ";
        for (int line = 0; line < 8; ++line) {
            content += "1 0 0 1 72 " + std::to_string(60 - line * 6) +
                       " Tm (Read the instructions before you fill in line " +
                       std::to_string(line + 1) + ".) Tj ";
        }
        content += "ET";
        page.addPageContents(QPDFObjectHandle::newStream(&pdf, content), false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

struct GeneratedForm {
    test::TempDir dir;
    std::filesystem::path pdf;
    std::size_t bytes = 0;

    GeneratedForm()
    {
        const std::string form = realSizedForm();
        bytes = form.size();
        pdf = dir.write("application.pdf", form);
    }
};

const GeneratedForm& generatedForm()
{
    static const GeneratedForm form;
    return form;
}

struct PeerTiming {
    double secondsPerListing = 0;
    long fieldCount = 0;
};

// The Debian interpreter is named directly: that is where python3-pypdf lives.
std::optional<PeerTiming> pypdfFieldListing(const std::filesystem::path& pdf)
{
    const auto& dir = generatedForm().dir;
    const auto script = dir.write("list_fields.py", R"(import sys, time
from pypdf import PdfReader
path, runs = sys.argv[1], int(sys.argv[2])
total = 0.0
count = 0
for _ in range(runs):
    start = time.perf_counter()
    fields = PdfReader(path).get_fields() or {}
    count = len(fields)
    total += time.perf_counter() - start
print(total / runs, count)
)");
    const auto output = dir / "pypdf.out";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + pdf.string() +
                                "' " + std::to_string(pypdfRuns) + " > '" + output.string() +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    PeerTiming timing;
    std::ifstream in(output);
    if (!(in >> timing.secondsPerListing >> timing.fieldCount)) {
        return std::nullopt;
    }
    return timing;
}

// Open, scan, identify (with the file name, as the workspace does) and diagnose, against pypdf's
// field listing. The ratio is pypdf's time over ours: above 1 means we are ahead.
// Target: pypdf_over_ours at least 5.
void BM_OpenScanIdentifyDiagnoseRealSizedForm(benchmark::State& state)
{
    const auto& form = generatedForm();
    const auto peer = pypdfFieldListing(form.pdf);
    const std::string fileName = form.pdf.filename().string();
    std::size_t fields = 0;
    std::chrono::duration<double> ours{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto document = PdfDocument::open(form.pdf);
        const auto scanned = PDFFormScanner::scan(document);
        const auto formID = FormIdentifier::identify(document, fileName);
        const auto report = PDFFormDiagnostics::analyze(document, scanned);
        ours += std::chrono::steady_clock::now() - start;
        fields = scanned.size();
        benchmark::DoNotOptimize(formID);
        benchmark::DoNotOptimize(report.acroFormFieldCount);
    }
    const double oursPerOpen = ours.count() / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(form.bytes) / 1e6;
    state.counters["widgets"] = static_cast<double>(fields);
    state.counters["ours_ms"] = oursPerOpen * 1000;
    if (!peer) {
        state.SkipWithError("python3-pypdf is not available");
        return;
    }
    state.counters["pypdf_fields"] = static_cast<double>(peer->fieldCount);
    state.counters["pypdf_ms"] = peer->secondsPerListing * 1000;
    state.counters["pypdf_over_ours"] = peer->secondsPerListing / oursPerOpen;
}
BENCHMARK(BM_OpenScanIdentifyDiagnoseRealSizedForm)->Unit(benchmark::kMillisecond);

} // namespace
