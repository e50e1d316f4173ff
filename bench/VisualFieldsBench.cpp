/*
 * Measures how well and how fast blanks are found on flat PDF forms, and how long writing values
 * over such a form takes. The forms are drawn together with the rectangles of their blanks, so
 * detected fields can be scored against a known truth. measureDetection does the shared work: it
 * times detection and tesseract on the same pages, and the calling benchmark reports the score it
 * returns. The form from flatForm is built once and shared, so its users must not change it, while
 * truthForm draws a new one per call.
 */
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

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

constexpr int formPages = 4;
// Must not exceed the number of labels in flatForm, which are indexed by row. With four pages this
// makes 60 known fields.
constexpr int fieldsPerPage = 15;

struct FlatForm {
    std::string bytes;
    std::vector<VisualFormField> knownFields; // one per text widget, at its rectangle
};

// A filled-in-by-hand style form: each row a label, a rule to write on and a text widget over the
// rule, flattened with the shared flattening copy so only drawn content is left.
const FlatForm& flatForm()
{
    // Built on the first call, so callers that want it outside their timing must call this before
    // their loop.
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
                // Baselines run from 690 down to 690 - 14 * 42 = 102, so the 15 rows stay on the
                // page.
                const double y = 690.0 - row * 42.0;
                const double lineStart = 200;
                builder.text(72, y, labels[static_cast<std::size_t>(row)], 11);
                builder.line(lineStart, y, 520, y);
                const std::string name = "p" + std::to_string(page) + "_f" + std::to_string(row);
                // The builder takes two corners, while manualField below takes origin, width and
                // height. Both describe the same area: x from 200 to 520 is a width of 320, and y
                // - 2 to y + 16 a height of 18. Change them together, or the truth no longer lies
                // where the widget was.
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

// Both are fractions from 0 to 1; the benchmarks multiply them by 100 for their counters.
struct Score {
    double recall = 0;
    double precision = 0;
};

Score score(const std::vector<VisualFormField>& detected, const std::vector<VisualFormField>& truth)
{
    // Labels and values play no part: a match needs the same page and an overlap ratio of at least
    // one half.
    const auto matches = [](const VisualFormField& a, const VisualFormField& b) {
        return a.pageIndex == b.pageIndex &&
               VisualFormEngine::detail::overlapRatio(a.bounds, b.bounds) >= 0.5;
    };
    // Counts the members of the first list that have a partner in the second, so the order of the
    // arguments decides between recall and precision. Partners are not used up: one field may
    // serve several others.
    const auto countMatched = [&](const auto& from, const auto& against) {
        return std::count_if(from.begin(), from.end(), [&](const auto& f) {
            return std::any_of(against.begin(), against.end(),
                               [&](const auto& g) { return matches(f, g); });
        });
    };
    Score s;
    // With 57 of 60 true blanks matched, recall is 0.95. An empty list gives 0 here and below
    // instead of a division by zero.
    s.recall = truth.empty() ? 0
                             : static_cast<double>(countMatched(truth, detected)) /
                                   static_cast<double>(truth.size());
    s.precision = detected.empty() ? 0
                                   : static_cast<double>(countMatched(detected, truth)) /
                                         static_cast<double>(detected.size());
    return s;
}

// Detection over the first pages beside tesseract alone on the same renderings: sets the time
// counters and returns the last run's recall and precision against the true blanks. Both read
// with a recogniser already started.
Score measureDetection(benchmark::State& state, const std::string& bytes, int pages,
                       const std::vector<VisualFormField>& truth)
{
    const PdfDocument document = PdfDocument::fromBytes(bytes);
    // Timed apart from the loop, so the cost of starting the recogniser does not enter the figures
    // per page.
    const auto startedAt = Clock::now();
    auto recognizer = TesseractTextRecognizer::start();
    state.counters["recognizerStartMs"] =
        1000 * std::chrono::duration<double>(Clock::now() - startedAt).count();
    if (!recognizer) {
        // After this the benchmark loop would not run, so the function returns early with a score
        // of zero.
        state.SkipWithError("tesseract is not installed");
        return {};
    }
    // Rendered before the loop, so the tesseract time is recognition alone, whereas detection gets
    // the document and its time includes whatever rendering it does itself.
    std::vector<PdfRasterImage> images;
    const PdfPageRasterizer rasterizer(document);
    for (int page = 0; page < pages; ++page) {
        const auto geometry = PdfPageGeometry::read(document, page);
        // The scale comes from the detection code's own page reader, to give tesseract images of
        // the same resolution; another scale would make the ratio meaningless.
        images.push_back(rasterizer.render(
            page, VisualFormEngine::detail::PageTextReader::renderScale(*geometry),
            PdfPixelFormat::gray8));
    }
    // The editor gets a recogniser ready when it opens, before the user asks for detection; what
    // a start costs is reported on its own.
    TesseractTextRecognizer::prepareForReuse();
    // Kept by hand because the library's own time for an iteration covers both halves of the loop.
    double detectionSeconds = 0;
    double tesseractSeconds = 0;
    Score last;
    for (auto _ : state) {
        auto start = Clock::now();
        // Takes the general page limit, not the pages argument. The averages below divide by
        // pages, so that argument must be the document's page count and lie within the limit.
        const auto result =
            VisualFormEngine::detectFields(document, VisualFormEngine::detectionPageLimit);
        detectionSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        // Scoring happens between the two timed stretches and counts towards neither.
        last = score(result.fields, truth);

        start = Clock::now();
        for (const auto& image : images) {
            auto lines = recognizer->recognize(image, VisualRecognitionAttempt::primary);
            benchmark::DoNotOptimize(lines);
        }
        tesseractSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Three iterations over four pages make 12 pages; 2.4 s in total would then be 200 ms per
    // page.
    const double pagesRead = static_cast<double>(state.iterations()) * pages;
    state.counters["detectionMsPerPage"] = 1000 * detectionSeconds / pagesRead;
    state.counters["tesseractMsPerPage"] = 1000 * tesseractSeconds / pagesRead;
    // Both sums cover the same pages and iterations, so no division by pages is needed.
    state.counters["ratio"] = detectionSeconds / tesseractSeconds;
    return last;
}

// Targets: detection per page at most 1.2 times tesseract alone on the same rendering, and a
// recall of at least 90 % of the known fields.
void BM_VisualFieldsDetectionAgainstTesseract(benchmark::State& state)
{
    const auto& form = flatForm();
    const Score found = measureDetection(state, form.bytes, formPages, form.knownFields);
    state.counters["recallPercent"] = 100 * found.recall;
}
BENCHMARK(BM_VisualFieldsDetectionAgainstTesseract)->Unit(benchmark::kMillisecond)->Iterations(3);

// Generated flat forms of three kinds, each blank with its true rectangle.
enum class FlatFormKind { underscoreRows, boxesUnderLabels, transformedRules };

struct TruthForm {
    std::string bytes;
    std::vector<VisualFormField> blanks;
};

// Each form has 2 pages of 6 rows with 3 blanks, 36 in all.
constexpr int truthPages = 2;

TruthForm truthForm(FlatFormKind kind)
{
    // Helvetica's underscore is 0.556 em wide.
    constexpr double underscoreWidth = 0.556 * 11;
    const std::array<std::array<const char*, 3>, 6> rows{{
        {"Make:", "Model:", "Year:"},
        {"Name:", "Phone:", "Date:"},
        {"City:", "State:", "Zip:"},
        {"Employer:", "Account:", "Total:"},
        {"Student ID:", "Email:", "Amount:"},
        {"Company:", "Invoice:", "Signature:"},
    }};
    test::PdfFixtureBuilder builder;
    TruthForm form;
    // Takes origin, width and height. The blanks can share one name because score compares page
    // and bounds alone.
    const auto blank = [&form](int page, Rect r) {
        form.blanks.push_back(VisualFormEngine::manualField("blank", page, r));
    };
    for (int page = 0; page < truthPages; ++page) {
        builder.page();
        builder.text(54, 740, "Vehicle and owner details, page " + std::to_string(page + 1), 14);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const double y = 680.0 - 90.0 * static_cast<double>(row);
            double x = 54;
            for (const char* label : rows[row]) {
                switch (kind) {
                case FlatFormKind::underscoreRows: {
                    // "Make: ______________  Model: ______________ ..." on one baseline.
                    builder.text(x, y, label, 11);
                    // Label width is estimated at 6.5 points per character: "Make:" has 5, so its
                    // blank starts at 54 + 32.5 = 86.5.
                    const double start = x + 6.5 * static_cast<double>(std::string(label).size());
                    builder.text(start, y, std::string(14, '_'), 11);
                    blank(page, {start, y - 2, 14 * underscoreWidth, 16});
                    // Fourteen underscores are 14 * 6.116 = 85.6 points wide; after a gap of 16
                    // the second label starts at about 188.1.
                    x = start + 14 * underscoreWidth + 16;
                    break;
                }
                case FlatFormKind::boxesUnderLabels:
                    // The label's baseline lies 6 points above the top edge of the box, which is
                    // at y + 20.
                    builder.text(x + 2, y + 26, label, 9);
                    builder.rectangle(x, y, 150, 20);
                    blank(page, {x, y, 150, 20});
                    // A box of 150 and a gap of 18 put the columns at 54, 222 and 390.
                    x += 168;
                    break;
                case FlatFormKind::transformedRules: {
                    // Drawn as a y-flipped, scaled page draws them (cairo's start of page).
                    builder.text(x, y, label, 11);
                    const double start = x + 6.5 * static_cast<double>(std::string(label).size());
                    const double end = x + 160;
                    // The matrix maps (a, b) to (a / 2, 792 - b / 2), so coordinates are doubled
                    // and y is measured from the top. For y = 680 the rule is written at 2 * 114 =
                    // 228 and lands at 792 - 114 = 678, which is y - 2, the bottom of the blank
                    // recorded below. The closing Q restores the matrix; without it the labels
                    // that follow would be flipped and halved.
                    builder.content("q 0.5 0 0 -0.5 0 792 cm " + std::to_string(2 * start) + " " +
                                    std::to_string(2 * (792 - y + 2)) + " m " +
                                    std::to_string(2 * end) + " " +
                                    std::to_string(2 * (792 - y + 2)) + " l S Q");
                    blank(page, {start, y - 2, end - start, 16});
                    x += 178;
                    break;
                }
                }
            }
        }
    }
    form.bytes = builder.build();
    return form;
}

// Targets on each kind: recall and precision at least 90 %, and detection per page at most 1.5
// times tesseract alone on the same rendering.
void BM_VisualFieldsRecallOnFlatForms(benchmark::State& state)
{
    // The benchmark argument carries the enum's number, as registered below.
    const auto form = truthForm(static_cast<FlatFormKind>(state.range(0)));
    const Score found = measureDetection(state, form.bytes, truthPages, form.blanks);
    state.counters["recallPercent"] = 100 * found.recall;
    state.counters["precisionPercent"] = 100 * found.precision;
}
BENCHMARK(BM_VisualFieldsRecallOnFlatForms)
    ->ArgName("kind")
    ->Arg(static_cast<int>(FlatFormKind::underscoreRows))
    ->Arg(static_cast<int>(FlatFormKind::boxesUnderLabels))
    ->Arg(static_cast<int>(FlatFormKind::transformedRules))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Target: under 100 ms per record.
void BM_VisualFieldsOverlayExportPerRecord(benchmark::State& state)
{
    const auto& form = flatForm();
    const PdfDocument document = PdfDocument::fromBytes(form.bytes);
    // A copy, because the shared form is const and its fields must keep their state for the other
    // benchmark.
    std::vector<VisualFormField> filled = form.knownFields;
    int record = 0;
    for (auto _ : state) {
        // One iteration is one record, so the reported time per iteration is what the target
        // refers to. New values each round make every export write different text.
        ++record;
        for (std::size_t i = 0; i < filled.size(); ++i) {
            filled[i].value = "Record " + std::to_string(record) + " value " + std::to_string(i);
        }
        auto pdf = VisualFormEngine::exportOverlayPDF(document, filled);
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["fields"] = static_cast<double>(filled.size());
}
// No fixed iteration count: the library repeats until the timing is steady enough.
BENCHMARK(BM_VisualFieldsOverlayExportPerRecord)->Unit(benchmark::kMillisecond);

} // namespace
