#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/VisualTextRecognizer.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "core/visualfields/detail/PageText.h"
#include "support/PdfFixtureBuilder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

constexpr int formPages = 4;
constexpr int fieldsPerPage = 15;

struct FlatForm {
    std::string bytes;
    std::vector<VisualFormField> knownFields; // one per text widget, at its rectangle
};

// A filled-in-by-hand style form: each row a label, a rule to write on and a text widget over the
// rule, flattened with the shared flattening copy so only drawn content is left.
const FlatForm& flatForm()
{
    static const FlatForm form = [] {
        constexpr std::array<const char*, 15> labels{
            "Applicant name:", "Date of birth:",  "Street address:", "City:",
            "State:",          "Postal code:",    "Phone:",          "Email:",
            "Employer:",       "Account number:", "Invoice total:",  "Student ID:",
            "Company name:",   "Patient number:", "Signature:"};
        test::PdfFixtureBuilder builder;
        FlatForm result;
        for (int page = 0; page < formPages; ++page) {
            builder.page();
            builder.text(72, 740, "Registration form, page " + std::to_string(page + 1), 14);
            for (int row = 0; row < fieldsPerPage; ++row) {
                const double y = 690.0 - row * 42.0;
                const double lineStart = 200;
                builder.text(72, y, labels[static_cast<std::size_t>(row)], 11);
                builder.line(lineStart, y, 520, y);
                const std::string name = "p" + std::to_string(page) + "_f" + std::to_string(row);
                builder.textField({.name = name, .rect = {lineStart, y - 2, 520, y + 16}});
                result.knownFields.push_back(VisualFormEngine::manualField(
                    name, page, {lineStart, y - 2, 520 - lineStart, 18}));
            }
        }
        const auto interactive = PdfDocument::fromBytes(builder.build());
        result.bytes = *PdfFlattening::flatten(interactive);
        return result;
    }();
    return form;
}

// Share of the known fields that a detected field overlaps by at least half of the smaller area.
double recall(const std::vector<VisualFormField>& detected,
              const std::vector<VisualFormField>& known)
{
    int found = 0;
    for (const auto& k : known) {
        for (const auto& d : detected) {
            if (d.pageIndex == k.pageIndex &&
                VisualFormEngine::detail::overlapRatio(d.bounds, k.bounds) >= 0.5) {
                ++found;
                break;
            }
        }
    }
    return known.empty() ? 0 : static_cast<double>(found) / static_cast<double>(known.size());
}

// Targets: detection per page at most 1.2 times tesseract alone on the same rendering, and a
// recall of at least 90 % of the known fields.
void BM_VisualFieldsDetectionAgainstTesseract(benchmark::State& state)
{
    const auto& form = flatForm();
    const PdfDocument document = PdfDocument::fromBytes(form.bytes);
    auto recognizer = TesseractTextRecognizer::start();
    if (!recognizer) {
        state.SkipWithError("tesseract is not installed");
        return;
    }
    std::vector<PdfRasterImage> images;
    const PdfPageRasterizer rasterizer(document);
    for (int page = 0; page < formPages; ++page) {
        const auto geometry = PdfPageGeometry::read(document, page);
        images.push_back(rasterizer.render(
            page, VisualFormEngine::detail::PageTextReader::renderScale(*geometry),
            PdfPixelFormat::gray8));
    }

    double detectionSeconds = 0;
    double tesseractSeconds = 0;
    double lastRecall = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto result =
            VisualFormEngine::detectFields(document, VisualFormEngine::detectionPageLimit);
        detectionSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        lastRecall = recall(result.fields, form.knownFields);

        start = Clock::now();
        for (const auto& image : images) {
            auto lines = recognizer->recognize(image, VisualRecognitionAttempt::primary);
            benchmark::DoNotOptimize(lines);
        }
        tesseractSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations());
    const double pages = runs * formPages;
    state.counters["detectionMsPerPage"] = 1000 * detectionSeconds / pages;
    state.counters["tesseractMsPerPage"] = 1000 * tesseractSeconds / pages;
    state.counters["ratio"] = detectionSeconds / tesseractSeconds;
    state.counters["recallPercent"] = 100 * lastRecall;
}
BENCHMARK(BM_VisualFieldsDetectionAgainstTesseract)->Unit(benchmark::kMillisecond)->Iterations(3);

// Target: under 100 ms per record.
void BM_VisualFieldsOverlayExportPerRecord(benchmark::State& state)
{
    const auto& form = flatForm();
    const PdfDocument document = PdfDocument::fromBytes(form.bytes);
    std::vector<VisualFormField> filled = form.knownFields;
    int record = 0;
    for (auto _ : state) {
        ++record;
        for (std::size_t i = 0; i < filled.size(); ++i) {
            filled[i].value = "Record " + std::to_string(record) + " value " + std::to_string(i);
        }
        auto pdf = VisualFormEngine::exportOverlayPDF(document, filled);
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["fields"] = static_cast<double>(filled.size());
}
BENCHMARK(BM_VisualFieldsOverlayExportPerRecord)->Unit(benchmark::kMillisecond);

} // namespace
