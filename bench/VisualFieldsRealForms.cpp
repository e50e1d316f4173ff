// Visual Fields detection on real forms: each official form in the folder (ORVANE_OFFICIAL_FORMS,
// else the shared forms folder beside the checkout) loses its widgets and its interactive form,
// so only the printed page is left, and detection on that flat copy is scored against the removed
// widgets' rectangles. Pages without widgets (instructions) count too: every field found there is
// a false one. The same on a photo of page 1: rendered at 150 or 200 dpi, turned by 2 to 3
// degrees, with noise, saved as a JPEG and opened as a photo. Prints one row per form and the
// totals of the tuning half, the held-out half and all forms, with the fields that overlap the
// text of their own label; ORVANE_VISUAL_FIELDS_DUMP=1 also lists those fields, the boxes missed
// and the fields that lie on none.
//
// Rules and thresholds are tuned on the tuning half only; the held-out half tells whether they
// hold on forms nobody looked at. A form in the folder that neither list names is held out.
//
// A third table scores the label-only kind: flat forms drawn as form libraries and office suites
// write them (labels beside, above or below empty space, right to left, instruction pages,
// several columns), made here in a tuning and a held-out copy.

#include "VisualFieldsMadeForms.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/VisualPhotoFormEngine.h"
#include "core/visualfields/VisualTextRecognizer.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "core/visualfields/detail/PageText.h"
#include "support/PagePhoto.h"
#include "support/TempDir.h"

#include <QGuiApplication>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <time.h>

namespace {

using namespace orvane;

// The CPU time of the calling thread, in seconds. Detection, its rendering and the recogniser
// all run on the calling thread (the recogniser's own threads are held to it), so the ratio of
// the two does not change with what else the machine runs, as wall time does.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The fixed split, by file stem. The held-out half has the older revisions of the tuning half's
// IRS forms and the forms of other agencies than the tuning half's.
constexpr std::array tuningHalf{
    std::string_view("fw9-2026-01-draft"), std::string_view("fw4-2026"),
    std::string_view("f1040-2025"),        std::string_view("f1099nec-2025-04"),
    std::string_view("i-9-2023-08"),       std::string_view("va21-0966-2023-02"),
    std::string_view("osha301-2004-04"),
};
// For the record: fw9-2024-03, fw4-2025, f1040-2024, fw8ben-2021-10, ss-5-2011-08,
// dd0293-2025-02, i-140-2024-06 and any form added later.
// The made forms' tuning copies, named as they are made.
std::vector<std::string> madeTuning;

bool isTuningForm(const std::string& stem)
{
    return std::find(tuningHalf.begin(), tuningHalf.end(), stem) != tuningHalf.end() ||
           std::find(madeTuning.begin(), madeTuning.end(), stem) != madeTuning.end();
}

enum class BoxKind { text, check };

struct TruthBox {
    std::int64_t page = 0;
    Rect bounds;
    BoxKind kind = BoxKind::text;
};

struct FlatCopy {
    std::string bytes;
    std::vector<TruthBox> truth;
    int pages = 0;
};

std::optional<QPDFObjectHandle> inherited(QPDFObjectHandle field, const char* key)
{
    for (int depth = 0; depth < 32 && field.isDictionary(); ++depth) {
        if (field.hasKey(key)) {
            return field.getKey(key);
        }
        field = field.getKey("/Parent");
    }
    return std::nullopt;
}

// Text boxes are text and choice widgets; check boxes are check box and radio widgets. Push
// buttons, signatures and hidden widgets are neither.
std::optional<BoxKind> kindOf(QPDFObjectHandle widget)
{
    if (widget.getKey("/F").isInteger() && (widget.getKey("/F").getIntValueAsInt() & 2) != 0) {
        return std::nullopt;
    }
    auto type = inherited(widget, "/FT");
    if (!type || !type->isName()) {
        return std::nullopt;
    }
    auto flags = inherited(widget, "/Ff");
    const int ff = flags && flags->isInteger() ? flags->getIntValueAsInt() : 0;
    if (type->getName() == "/Tx" || type->getName() == "/Ch") {
        return BoxKind::text;
    }
    if (type->getName() == "/Btn" && (ff & (1 << 16)) == 0) {
        return BoxKind::check;
    }
    return std::nullopt;
}

// The form without its widgets and interactive form dictionary, and the widgets' rectangles.
FlatCopy flatCopy(const std::filesystem::path& file)
{
    QPDF pdf;
    pdf.processFile(file.string().c_str());
    FlatCopy copy;
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    copy.pages = static_cast<int>(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto page = pages[i].getObjectHandle();
        auto annots = page.getKey("/Annots");
        if (!annots.isArray()) {
            continue;
        }
        auto kept = QPDFObjectHandle::newArray();
        for (auto annot : annots.aitems()) {
            if (!annot.isDictionary() || annot.getKey("/Subtype").isName() == false ||
                annot.getKey("/Subtype").getName() != "/Widget") {
                kept.appendItem(annot);
                continue;
            }
            const auto kind = kindOf(annot);
            auto rect = annot.getKey("/Rect");
            if (!kind || !rect.isRectangle() ||
                i >= static_cast<std::size_t>(VisualFormEngine::detectionPageLimit)) {
                continue;
            }
            const auto r = rect.getArrayAsRectangle();
            const Rect bounds{std::min(r.llx, r.urx), std::min(r.lly, r.ury),
                              std::abs(r.urx - r.llx), std::abs(r.ury - r.lly)};
            if (bounds.width > 1 && bounds.height > 1) {
                copy.truth.push_back({static_cast<std::int64_t>(i), bounds, *kind});
            }
        }
        page.replaceKey("/Annots", kept);
    }
    pdf.getRoot().removeKey("/AcroForm");
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setPreserveEncryption(false);
    writer.setStaticID(true);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    copy.bytes.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    return copy;
}

double area(const Rect& r)
{
    return std::abs(r.width) * std::abs(r.height);
}

double iou(const Rect& a, const Rect& b)
{
    const double x0 = std::max(a.minX(), b.minX());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y0 = std::max(a.minY(), b.minY());
    const double y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) {
        return 0;
    }
    const double common = (x1 - x0) * (y1 - y0);
    return common / (area(a) + area(b) - common);
}

bool containsCentre(const Rect& outer, const Rect& inner)
{
    const double x = inner.minX() + std::abs(inner.width) / 2;
    const double y = inner.minY() + std::abs(inner.height) / 2;
    return x >= outer.minX() && x <= outer.maxX() && y >= outer.minY() && y <= outer.maxY();
}

struct Counts {
    int text = 0;
    int check = 0;
    int detected = 0;
    // Matched one to one: a box is found by at most one field and a field finds at most one box.
    int textFound = 0;
    int checkFound = 0;
    int detectedRight = 0;
    int textFoundStrict = 0;
    int detectedRightStrict = 0;
    // Fields that overlap the text of their own label.
    int onOwnLabel = 0;
    double detectSeconds = 0;
    double recogniserSeconds = 0;

    Counts& operator+=(const Counts& o)
    {
        text += o.text;
        check += o.check;
        detected += o.detected;
        textFound += o.textFound;
        checkFound += o.checkFound;
        detectedRight += o.detectedRight;
        textFoundStrict += o.textFoundStrict;
        detectedRightStrict += o.detectedRightStrict;
        onOwnLabel += o.onOwnLabel;
        detectSeconds += o.detectSeconds;
        recogniserSeconds += o.recogniserSeconds;
        return *this;
    }
};

// Greedy one-to-one matching, best overlap first, counted into `counts`.
void match(const std::vector<TruthBox>& truth, const std::vector<VisualFormField>& fields,
           bool strict, Counts& counts, const std::vector<VisualTextObservation>& text = {})
{
    struct Pair {
        std::size_t t;
        std::size_t f;
        double score;
    };
    std::vector<Pair> pairs;
    for (std::size_t t = 0; t < truth.size(); ++t) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].pageIndex != truth[t].page) {
                continue;
            }
            const double overlap = iou(truth[t].bounds, fields[f].bounds);
            const bool matches = strict ? overlap >= 0.5
                                        : overlap >= 0.3 ||
                                              containsCentre(fields[f].bounds, truth[t].bounds) ||
                                              containsCentre(truth[t].bounds, fields[f].bounds);
            if (matches) {
                pairs.push_back({t, f, overlap});
            }
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.score > b.score; });
    std::vector<bool> truthUsed(truth.size());
    std::vector<bool> fieldUsed(fields.size());
    // The text around a box or a field, to see what it was taken from.
    const auto nearby = [&](std::int64_t page, const Rect& b) {
        for (const auto& o : text) {
            const auto& t = o.bounds;
            if (o.pageIndex == page && t.maxX() > b.x - 40 && t.x < b.maxX() + 40 &&
                t.maxY() > b.y - 20 && t.y < b.maxY() + 20) {
                std::printf("      text %6.1f %6.1f %6.1f %5.1f %s\n", t.x, t.y, t.width, t.height,
                            o.text.c_str());
            }
        }
    };
    const auto dump = [&] {
        const char* wanted = std::getenv("ORVANE_VISUAL_FIELDS_DUMP");
        if (strict || wanted == nullptr || *wanted == '\0') {
            return;
        }
        for (std::size_t t = 0; t < truth.size(); ++t) {
            if (!truthUsed[t]) {
                const auto& b = truth[t].bounds;
                std::printf("  missed  p%lld %6.1f %6.1f %6.1f %5.1f %s\n",
                            static_cast<long long>(truth[t].page), b.x, b.y, b.width, b.height,
                            truth[t].kind == BoxKind::text ? "text" : "check");
                if (truth[t].kind == BoxKind::text) {
                    nearby(truth[t].page, b);
                }
            }
        }
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!fieldUsed[f]) {
                const auto& b = fields[f].bounds;
                std::printf("  invented p%lld %6.1f %6.1f %6.1f %5.1f %s [%s]\n",
                            static_cast<long long>(fields[f].pageIndex), b.x, b.y, b.width,
                            b.height, fields[f].label.c_str(),
                            fields[f].source == VisualFormFieldSource::ocr ? "label" : "drawn");
                nearby(fields[f].pageIndex, b);
            }
        }
    };
    for (const auto& p : pairs) {
        if (truthUsed[p.t] || fieldUsed[p.f]) {
            continue;
        }
        truthUsed[p.t] = true;
        fieldUsed[p.f] = true;
        const bool isText = truth[p.t].kind == BoxKind::text;
        if (strict) {
            counts.textFoundStrict += isText ? 1 : 0;
            ++counts.detectedRightStrict;
        } else {
            counts.textFound += isText ? 1 : 0;
            counts.checkFound += isText ? 0 : 1;
            ++counts.detectedRight;
        }
    }
    dump();
}

// The text of a field's label: each line on its page whose own words give the field's name, as
// the label pass reads a label or the drawn-blank passes read a name, and that is not under the
// field (every pass names a field by a line beside it or over it; a line under it is the next
// row's). A line with a blank marker ("Name ____") is label text only up to the marker.
std::vector<Rect> ownLabelText(const VisualFormField& field,
                               const std::vector<VisualTextObservation>& observations)
{
    namespace d = VisualFormEngine::detail;
    std::vector<Rect> found;
    for (const auto& o : observations) {
        if (o.pageIndex != field.pageIndex || field.label.empty() ||
            d::midY(o.bounds) < d::standardized(field.bounds).minY()) {
            continue;
        }
        const auto read = d::normalizedLabelCandidate(o.text);
        if (!(read && read->find(field.label) != std::string::npos) &&
            d::namingLabel(o.text) != field.label) {
            continue;
        }
        Rect text = d::standardized(o.bounds);
        std::size_t marker = std::string::npos;
        for (const std::string_view m : {"____", "\u25A1", "[ ]"}) {
            marker = std::min(marker, o.text.find(m));
        }
        if (marker != std::string::npos && !o.text.empty()) {
            text.width *= static_cast<double>(marker) / static_cast<double>(o.text.size());
        }
        found.push_back(text);
    }
    return found;
}

// Whether the field overlaps its own label's text by more than the point recognition's boxes may
// be off by.
bool overlapsOwnLabel(const VisualFormField& field,
                      const std::vector<VisualTextObservation>& observations)
{
    namespace d = VisualFormEngine::detail;
    const Rect inner = d::insetBy(field.bounds, 1, 1);
    const auto texts = ownLabelText(field, observations);
    return std::any_of(texts.begin(), texts.end(), [&](const Rect& t) {
        const auto common = d::intersection(inner, t);
        return common && common->width > 0 && common->height > 0;
    });
}

// Detection on the document, and the recogniser alone on the same renderings of the same pages.
Counts measure(const std::string& name, const PdfDocument& document, int pages,
               const std::vector<TruthBox>& truth)
{
    if (std::getenv("ORVANE_VISUAL_FIELDS_DUMP") != nullptr) {
        std::printf("%s\n", name.c_str());
    }
    Counts counts;
    for (const auto& box : truth) {
        (box.kind == BoxKind::text ? counts.text : counts.check) += 1;
    }
    double start = threadSeconds();
    const auto result = VisualFormEngine::detectFields(document, pages);
    counts.detectSeconds = threadSeconds() - start;
    counts.detected = static_cast<int>(result.fields.size());
    if (const char* all = std::getenv("ORVANE_VISUAL_FIELDS_DUMP");
        all && std::string(all) == "all") {
        for (const auto& f : result.fields) {
            std::printf("  field p%lld %6.1f %6.1f %6.1f %5.1f %s [%s]\n",
                        static_cast<long long>(f.pageIndex), f.bounds.x, f.bounds.y, f.bounds.width,
                        f.bounds.height, f.label.c_str(),
                        f.source == VisualFormFieldSource::ocr ? "label" : "drawn");
        }
        for (const auto& o : result.observations) {
            std::printf("  line p%lld %6.1f %6.1f %6.1f %5.1f %s\n",
                        static_cast<long long>(o.pageIndex), o.bounds.x, o.bounds.y, o.bounds.width,
                        o.bounds.height, o.text.c_str());
        }
    }
    for (const auto& f : result.fields) {
        if (overlapsOwnLabel(f, result.observations)) {
            ++counts.onOwnLabel;
            if (std::getenv("ORVANE_VISUAL_FIELDS_DUMP") != nullptr) {
                std::printf("  on own label p%lld %6.1f %6.1f %6.1f %5.1f %s\n",
                            static_cast<long long>(f.pageIndex), f.bounds.x, f.bounds.y,
                            f.bounds.width, f.bounds.height, f.label.c_str());
                for (const auto& t : ownLabelText(f, result.observations)) {
                    std::printf("      label %6.1f %6.1f %6.1f %5.1f\n", t.x, t.y, t.width,
                                t.height);
                }
            }
        }
    }
    match(truth, result.fields, false, counts, result.observations);
    match(truth, result.fields, true, counts);

    // ORVANE_VISUAL_FIELDS_NO_RATIO=1 leaves the recogniser alone out (short runs while tuning).
    auto recognizer = std::getenv("ORVANE_VISUAL_FIELDS_NO_RATIO") != nullptr
                          ? std::unique_ptr<TesseractTextRecognizer>()
                          : TesseractTextRecognizer::startOrReuse();
    if (recognizer) {
        const PdfPageRasterizer rasterizer(document);
        for (int page = 0; page < pages; ++page) {
            const auto geometry = PdfPageGeometry::read(document, page);
            if (!geometry) {
                continue;
            }
            const auto image = rasterizer.render(
                page, VisualFormEngine::detail::PageTextReader::renderScale(*geometry),
                PdfPixelFormat::gray8);
            start = threadSeconds();
            const auto lines = recognizer->recognize(image, VisualRecognitionAttempt::primary);
            counts.recogniserSeconds += threadSeconds() - start;
        }
        TesseractTextRecognizer::keepForReuse(std::move(recognizer));
    }
    return counts;
}

// Page 1 of the flat copy as a photo: rendered at 150 or 200 dpi, turned by 2 to 3 degrees either
// way, with grain, as a JPEG; and the truth of page 1 moved onto the photo canvas it becomes (each
// box turned with the page and taken as the rectangle around it). `variant` picks the resolution,
// the angle and the grain, so every run makes the same photos. Held at an angle, the sheet lies
// on a darker table instead, its top edge 4 to 8 % shorter than its bottom, turned by up to 2
// degrees; where the canvas shows the sheet alone (rectified), the truth is the page's drawn out
// to the canvas.
struct Photo {
    std::filesystem::path file;
    test::PagePhoto taken;
};

std::optional<Photo> photoOfFirstPage(const PdfDocument& flat, const test::TempDir& dir,
                                      const std::string& name, std::size_t variant,
                                      bool heldAtAnAngle)
{
    test::PagePhotoOptions options;
    options.dpi = variant % 2 == 0 ? 200.0 : 150.0;
    options.degrees = (variant % 3 == 0   ? 2.0
                       : variant % 3 == 1 ? 2.5
                                          : 3.0) *
                      (variant % 4 < 2 ? 1 : -1);
    options.seed = static_cast<std::uint32_t>(variant);
    if (heldAtAnAngle) {
        options.degrees /= 1.5;
        options.keystone = 0.04 + 0.01 * static_cast<double>(variant % 5);
        options.groundMargin = 0.05;
        options.groundLevel = 60 + static_cast<int>(variant % 40);
        options.shade = 30;
    }
    const auto taken = test::photographPage(flat, 0, options);
    if (!taken) {
        return std::nullopt;
    }
    return Photo{dir.write(name + (heldAtAnAngle ? "-angle.jpg" : ".jpg"), taken->jpeg), *taken};
}

std::vector<TruthBox> truthOnCanvas(const std::vector<TruthBox>& truth, const Photo& photo,
                                    const VisualPhotoFormCanvas& canvas)
{
    const bool isSheetAlone = canvas.pixelSize.width != photo.taken.width ||
                              canvas.pixelSize.height != photo.taken.height;
    std::vector<TruthBox> moved;
    for (const auto& box : truth) {
        if (box.page == 0) {
            moved.push_back({0,
                             isSheetAlone ? photo.taken.onSheetCanvas(box.bounds, canvas.pageBounds)
                                          : photo.taken.onCanvas(box.bounds),
                             box.kind});
        }
    }
    return moved;
}

// Detection may take this many times the recogniser alone, on every form.
constexpr double maximumTimeRatio = 1.5;

double percent(int part, int whole)
{
    return whole == 0 ? 0 : 100.0 * part / whole;
}

void printHeader(const char* title)
{
    std::printf("\n%s\n", title);
    std::printf("%-28s %5s %5s %5s | %7s %7s %7s | %7s %7s | %5s | %8s %8s %5s\n", "form", "text",
                "check", "found", "Rtext", "Rcheck", "P", "Rtext.5", "P.5", "own", "detect", "ocr",
                "x");
    std::printf("%-28s %5s %5s %5s | %7s %7s %7s | %7s %7s | %5s | %8s %8s %5s\n", "", "boxes",
                "boxes", "", "(.3/c)", "(.3/c)", "(.3/c)", "(.5)", "(.5)", "label", "cpu ms",
                "cpu ms", "");
}

void printRow(const std::string& name, const Counts& c)
{
    std::printf(
        "%-28s %5d %5d %5d | %6.1f%% %6.1f%% %6.1f%% | %6.1f%% %6.1f%% | %5d | %8.0f %8.0f %5.2f\n",
        name.c_str(), c.text, c.check, c.detected, percent(c.textFound, c.text),
        percent(c.checkFound, c.check), percent(c.detectedRight, c.detected),
        percent(c.textFoundStrict, c.text), percent(c.detectedRightStrict, c.detected),
        c.onOwnLabel, 1000 * c.detectSeconds, 1000 * c.recogniserSeconds,
        c.recogniserSeconds > 0 ? c.detectSeconds / c.recogniserSeconds : 0.0);
}

std::filesystem::path formsFolder()
{
    if (const char* folder = std::getenv("ORVANE_OFFICIAL_FORMS"); folder != nullptr && *folder) {
        return folder;
    }
    return ORVANE_DEFAULT_OFFICIAL_FORMS;
}

} // namespace

// An argument keeps only the forms whose file names contain it; a second one, "flat" or "photo",
// keeps only that table (short runs while iterating).
int main(int argc, char** argv)
{
    // The label-only forms are drawn with Qt's PDF writer; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication application(argc, argv);
    const auto folder = formsFolder();
    const std::string only = argc > 1 ? argv[1] : "";
    const std::string table = argc > 2 ? argv[2] : "";
    std::vector<std::filesystem::path> forms;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".pdf" &&
            entry.path().filename().string().find(only) != std::string::npos) {
            forms.push_back(entry.path());
        }
    }
    if (forms.empty()) {
        std::printf("Visual Fields on real forms: no PDF forms in %s (set ORVANE_OFFICIAL_FORMS)\n",
                    folder.c_str());
    }
    std::sort(forms.begin(), forms.end());
    // Started once before the timings, as the editor does when it opens.
    TesseractTextRecognizer::prepareForReuse();

    const test::TempDir photos;
    std::vector<std::pair<std::string, Counts>> flatRows;
    std::vector<std::pair<std::string, Counts>> photoRows;
    std::vector<std::pair<std::string, Counts>> anglePhotoRows;
    for (const auto& file : forms) {
        const std::string name = file.stem().string();
        FlatCopy copy;
        try {
            copy = flatCopy(file);
        } catch (const std::exception& e) {
            std::printf("%s: cannot make the flat copy: %s\n", name.c_str(), e.what());
            continue;
        }
        const PdfDocument flat = PdfDocument::fromBytes(copy.bytes);
        const int pages = static_cast<int>(
            std::min<std::int64_t>(copy.pages, VisualFormEngine::detectionPageLimit));
        if (table != "photo") {
            flatRows.emplace_back(name, measure(name, flat, pages, copy.truth));
        }
        if (table == "flat") {
            continue;
        }
        // The photo follows from the form's name alone, so a run over a few forms makes the
        // same photos as the full one.
        std::size_t variant = 0;
        for (const char c : name) {
            variant += static_cast<unsigned char>(c);
        }
        if (const auto photo = photoOfFirstPage(flat, photos, name, variant, false)) {
            const auto canvas = VisualPhotoFormEngine::loadPhoto(photo->file);
            photoRows.emplace_back(name, measure(name + " (photo)", canvas.document, 1,
                                                 truthOnCanvas(copy.truth, *photo, canvas)));
        }
        if (const auto photo = photoOfFirstPage(flat, photos, name, variant, true)) {
            const auto canvas = VisualPhotoFormEngine::loadPhoto(photo->file);
            anglePhotoRows.emplace_back(name,
                                        measure(name + " (photo at an angle)", canvas.document, 1,
                                                truthOnCanvas(copy.truth, *photo, canvas)));
        }
    }

    std::vector<std::pair<std::string, Counts>> madeRows;
    if (table != "photo") {
        for (auto& made : bench::madeLabelOnlyForms()) {
            if (made.name.find(only) == std::string::npos) {
                continue;
            }
            std::vector<TruthBox> truth;
            for (const auto& box : made.truth) {
                truth.push_back({box.page, box.bounds, BoxKind::text});
            }
            madeTuning.push_back(made.isTuning ? made.name : std::string());
            const PdfDocument document = PdfDocument::fromBytes(made.bytes);
            madeRows.emplace_back(made.name, measure(made.name, document, made.pages, truth));
        }
    }

    const auto printTable = [](const char* title, const auto& rows) {
        printHeader(title);
        Counts tuning;
        Counts heldOut;
        for (const bool tuned : {true, false}) {
            for (const auto& [name, counts] : rows) {
                if (isTuningForm(name) == tuned) {
                    printRow((tuned ? "T " : "H ") + name, counts);
                    (tuned ? tuning : heldOut) += counts;
                }
            }
        }
        Counts all = tuning;
        all += heldOut;
        printRow("tuning half (T)", tuning);
        printRow("held-out half (H)", heldOut);
        printRow("all forms", all);
        // The time target holds on every form, not on the totals alone.
        std::string slower;
        for (const auto& [name, counts] : rows) {
            if (counts.recogniserSeconds > 0 &&
                counts.detectSeconds > maximumTimeRatio * counts.recogniserSeconds) {
                slower += " " + name;
            }
        }
        std::printf("x above %.1f:%s\n", maximumTimeRatio,
                    slower.empty() ? " none" : slower.c_str());
    };
    printTable("Visual Fields on real forms with printed blanks, flat copies (widgets and "
               "AcroForm removed), first 8 pages",
               flatRows);
    printTable("Visual Fields on label-only flat forms (form-library and office-suite layouts "
               "without their widgets)",
               madeRows);
    printTable("Visual Fields on real forms, photos of page 1 (150/200 dpi, turned 2-3 degrees, "
               "grain, JPEG 60)",
               photoRows);
    printTable("Visual Fields on real forms, photos of page 1 held at an angle over a darker table "
               "(top edge 4-8 % short, turned 1.3-2 degrees, JPEG 60)",
               anglePhotoRows);
    std::printf("\nR: boxes found (text, check); P: fields that lie on a box; matched one to one "
                "at IoU >= 0.3 or a centre inside the other (.3/c), or IoU >= 0.5 (.5).\n"
                "own label: fields that overlap the text of their own label (must be 0).\n"
                "x: detection time over the recogniser alone on the same renderings, per form (CPU "
                "time of the thread, so other programs' load does not change it).\n"
                "Targets (text boxes, .3/c): recall >= 75 %%, precision >= 80 %%, x <= 1.5.\n");
    return 0;
}
