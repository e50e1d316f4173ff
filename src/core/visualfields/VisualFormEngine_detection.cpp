#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/pdf/PdfContentPaths.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfPageGeometry.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/visualfields/VisualTextRecognizer.h"
#include "core/visualfields/detail/FieldGeometry.h"
#include "core/visualfields/detail/PageText.h"

namespace orvane::VisualFormEngine {

namespace {

Rect toRect(const PdfRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

} // namespace

namespace detail {

namespace {

// Lines shorter than this share of the image height are specks, not text. The value keeps 8-point
// text, whose recognised boxes hug the glyphs (a line without ascenders is about 4 points high).
double minimumTextHeight(VisualRecognitionAttempt attempt)
{
    return attempt == VisualRecognitionAttempt::primary ? 0.004 : 0.003;
}

} // namespace

PageTextReader::PageTextReader(const PdfDocument& document, VisualTextRecognizer* recognizer)
    : m_document(document), m_recognizer(recognizer)
{
}

PageTextReader::~PageTextReader() = default;

double PageTextReader::renderScale(const PdfPageGeometry& geometry)
{
    const double pagePixels = std::max(geometry.displayWidth() * geometry.displayHeight(), 1.0);
    return std::min(recognitionScale, std::sqrt(maximumRecognitionPixels / pagePixels));
}

std::vector<VisualTextObservation> PageTextReader::observations(int pageIndex,
                                                                const PdfPageGeometry& geometry)
{
    if (m_recognizer == nullptr) {
        return selectableTextObservations(pageIndex);
    }
    m_image.reset();
    std::optional<PdfRasterImage> image;
    try {
        if (!m_rasterizer) {
            m_rasterizer.emplace(m_document);
        }
        image = m_rasterizer->render(pageIndex, renderScale(geometry), PdfPixelFormat::gray8);
    } catch (const Error&) {
        // Without an image there is nothing to recognise, and the text layer is not a stand-in
        // for a page that cannot even be drawn.
        return {};
    }
    m_image = std::move(image);
    // The page's own text has its words, places and order exactly, in every script: the
    // recogniser reads only pages that have none.
    const auto& own = ownText(pageIndex);
    if (!isReadableText(own)) {
        return recognized(pageIndex, geometry);
    }
    if (!isPictureWithFewWords(own, *m_image, geometry)) {
        return own;
    }
    // A scan that carries a few words as text (a stamp, a file name): the picture is read, and
    // every line of the text layer stands for what recognition made of the same place.
    auto found = recognized(pageIndex, geometry);
    std::erase_if(found, [&](const VisualTextObservation& r) {
        return std::any_of(own.begin(), own.end(), [&](const VisualTextObservation& o) {
            return overlapRatio(r.bounds, o.bounds) > 0.3;
        });
    });
    found.insert(found.end(), own.begin(), own.end());
    return found;
}

std::vector<VisualTextObservation> PageTextReader::recognized(int pageIndex,
                                                              const PdfPageGeometry& geometry)
{
    const PdfRasterImage& image = *m_image;
    // A blank page costs no recognition.
    const auto inked = inkedArea(image);
    if (!inked) {
        return {};
    }
    try {
        auto found = recognizedObservations(
            m_recognizer->recognize(image, VisualRecognitionAttempt::primary), image, geometry,
            pageIndex, minimumTextHeight(VisualRecognitionAttempt::primary));
        if (!found.empty()) {
            return found;
        }
    } catch (const Error&) {
        // Read as finding nothing: the fallback below still has its chance.
    }
    // The one fallback reads only the inked part of the page, where the first pass found no
    // text to split.
    constexpr int margin = 8;
    const int x0 = std::max(0, static_cast<int>(inked->minX()) - margin);
    const int y0 = std::max(0, static_cast<int>(inked->minY()) - margin);
    const int x1 = std::min(image.width, static_cast<int>(inked->maxX()) + margin);
    const int y1 = std::min(image.height, static_cast<int>(inked->maxY()) + margin);
    PdfRasterImage part;
    part.width = x1 - x0;
    part.height = y1 - y0;
    part.bytesPerRow = part.width;
    part.format = PdfPixelFormat::gray8;
    part.scale = image.scale;
    part.pixels.reserve(static_cast<std::size_t>(part.width) *
                        static_cast<std::size_t>(part.height));
    for (int y = y0; y < y1; ++y) {
        const auto* row = image.pixels.data() +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytesPerRow);
        part.pixels.insert(part.pixels.end(), row + x0, row + x1);
    }
    std::vector<VisualRecognizedLine> lines;
    try {
        lines = m_recognizer->recognize(part, VisualRecognitionAttempt::fallbackAccurate);
    } catch (const Error&) {
        return {};
    }
    for (auto& line : lines) {
        line.pixelBounds.x += x0;
        line.pixelBounds.y += y0;
    }
    return recognizedObservations(lines, image, geometry, pageIndex,
                                  minimumTextHeight(VisualRecognitionAttempt::fallbackAccurate));
}

const std::vector<VisualTextObservation>& PageTextReader::ownText(int pageIndex)
{
    if (m_ownTextPage != pageIndex) {
        m_ownText = selectableTextObservations(pageIndex);
        m_ownTextPage = pageIndex;
    }
    return m_ownText;
}

std::vector<VisualTextObservation> PageTextReader::selectableTextObservations(int pageIndex)
{
    try {
        // This page alone, read once: detection reads a few pages of what may be a long
        // document.
        return textLayerObservations(PdfTextExtractor::pageLines(m_document, pageIndex),
                                     PdfTextExtractor::pageText(m_document, pageIndex), pageIndex);
    } catch (const Error&) {
        return {};
    }
}

bool isPictureWithFewWords(std::span<const VisualTextObservation> ownText,
                           const PdfRasterImage& image, const PdfPageGeometry& geometry)
{
    // A form's own text runs to hundreds of letters; a stamp or a caption to a few dozen.
    constexpr std::size_t fewLetters = 40;
    // Dark pixels outside the text: more than this share of the page is printed matter.
    constexpr double printedShare = 0.005;
    constexpr std::uint8_t dark = 128;
    std::size_t letters = 0;
    for (const auto& line : ownText) {
        letters += Text::graphemeCount(line.text);
    }
    if (letters >= fewLetters || image.format != PdfPixelFormat::gray8) {
        return false;
    }
    std::vector<bool> text(static_cast<std::size_t>(image.width) *
                           static_cast<std::size_t>(image.height));
    for (const auto& line : ownText) {
        const Rect r = insetBy(line.bounds, -2, -2);
        const PdfRect d = geometry.toDisplay(PdfRect{r.x, r.y, r.width, r.height});
        const int x0 = std::clamp(static_cast<int>(d.x * image.scale), 0, image.width);
        const int x1 = std::clamp(static_cast<int>((d.x + d.width) * image.scale), 0, image.width);
        const int y0 = std::clamp(static_cast<int>(d.y * image.scale), 0, image.height);
        const int y1 =
            std::clamp(static_cast<int>((d.y + d.height) * image.scale), 0, image.height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                text[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                     static_cast<std::size_t>(x)] = true;
            }
        }
    }
    std::size_t outside = 0;
    for (int y = 0; y < image.height; ++y) {
        const auto* row = image.pixels.data() +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytesPerRow);
        for (int x = 0; x < image.width; ++x) {
            outside +=
                row[static_cast<std::size_t>(x)] < dark &&
                        !text[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(x)]
                    ? 1U
                    : 0U;
        }
    }
    return static_cast<double>(outside) >
           printedShare * static_cast<double>(image.width) * static_cast<double>(image.height);
}

std::optional<Rect> inkedArea(const PdfRasterImage& image)
{
    // Fewer dark pixels than this share of the page is a speck or a crease: less than a short
    // word, nothing a recogniser could name a blank from.
    constexpr double leastInk = 0.00005;
    constexpr std::uint8_t dark = 128;
    if (image.format != PdfPixelFormat::gray8 || image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    std::size_t count = 0;
    int x0 = image.width;
    int y0 = image.height;
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < image.height; ++y) {
        const auto* row = image.pixels.data() +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytesPerRow);
        for (int x = 0; x < image.width; ++x) {
            if (row[static_cast<std::size_t>(x)] < dark) {
                ++count;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    const double pixels = static_cast<double>(image.width) * static_cast<double>(image.height);
    if (static_cast<double>(count) < leastInk * pixels) {
        return std::nullopt;
    }
    return Rect{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1 - x0 + 1),
                static_cast<double>(y1 - y0 + 1)};
}

namespace {

// How many pixels of each grey level the rendering has inside a page rectangle.
std::array<std::size_t, 256> greyLevels(const Rect& pageRect, const PdfRasterImage& image,
                                        const PdfPageGeometry& geometry)
{
    std::array<std::size_t, 256> counts{};
    if (image.format != PdfPixelFormat::gray8 || pageRect.width <= 0 || pageRect.height <= 0) {
        return counts;
    }
    const PdfRect d =
        geometry.toDisplay(PdfRect{pageRect.x, pageRect.y, pageRect.width, pageRect.height});
    const int x0 = std::clamp(static_cast<int>(d.x * image.scale), 0, image.width);
    const int x1 = std::clamp(static_cast<int>((d.x + d.width) * image.scale), 0, image.width);
    const int y0 = std::clamp(static_cast<int>(d.y * image.scale), 0, image.height);
    const int y1 = std::clamp(static_cast<int>((d.y + d.height) * image.scale), 0, image.height);
    for (int y = y0; y < y1; ++y) {
        const auto* row = image.pixels.data() +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytesPerRow);
        for (int x = x0; x < x1; ++x) {
            ++counts[row[static_cast<std::size_t>(x)]];
        }
    }
    return counts;
}

// The grey level below which the given share of the counted pixels lie; nullopt for none.
std::optional<int> levelAtShare(const std::array<std::size_t, 256>& counts, double share)
{
    std::size_t total = 0;
    for (const auto count : counts) {
        total += count;
    }
    if (total == 0) {
        return std::nullopt;
    }
    std::size_t seen = 0;
    for (std::size_t level = 0; level < counts.size(); ++level) {
        seen += counts[level];
        if (static_cast<double>(seen) >= share * static_cast<double>(total)) {
            return static_cast<int>(level);
        }
    }
    return 255;
}

} // namespace

bool isPaintedArea(const Rect& pageRect, const PdfRasterImage& image,
                   const PdfPageGeometry& geometry, int paper)
{
    // The light tints that forms shade cells with render well below paper.
    constexpr int tint = 15;
    const auto middle = levelAtShare(greyLevels(insetBy(pageRect, 2, 2), image, geometry), 0.5);
    return middle && *middle < paper - tint;
}

Rect clearedOfTextAbove(const Rect& field, std::span<const VisualTextObservation> observations)
{
    // A turn brings a corner up by at most this share of the field's height.
    constexpr double mostCut = 0.4;
    Rect r = standardized(field);
    for (const auto& o : observations) {
        const auto common = intersection(r, o.bounds);
        if (!common || common->height <= 0 || common->width <= 0 || midY(o.bounds) <= midY(r)) {
            continue;
        }
        const double height = o.bounds.minY() - r.minY();
        if (height >= (1 - mostCut) * r.height) {
            r.height = height;
        }
    }
    return r;
}

int paperAround(const Rect& pageRect, const PdfRasterImage& image, const PdfPageGeometry& geometry)
{
    // Wide enough around a blank to take in the paper beside it; a tenth of the pixels may be
    // brighter than paper (grain).
    constexpr double reach = 36;
    return levelAtShare(greyLevels(insetBy(pageRect, -reach, -reach), image, geometry), 0.9)
        .value_or(255);
}

std::vector<VisualTextObservation>
recognizedObservations(std::span<const VisualRecognizedLine> lines, const PdfRasterImage& image,
                       const PdfPageGeometry& geometry, std::int64_t pageIndex,
                       double minimumHeightShare)
{
    std::vector<VisualTextObservation> found;
    const double minimumHeight = minimumHeightShare * image.height;
    for (const auto& line : lines) {
        const Rect px = standardized(line.pixelBounds);
        if (px.height < minimumHeight) {
            continue;
        }
        // Display space to page space puts the line where the page's content drew it, the media
        // box's own origin included.
        const PdfRect display{px.x / image.scale, px.y / image.scale, px.width / image.scale,
                              px.height / image.scale};
        VisualTextObservation observation;
        observation.id = Uuid::generate();
        observation.text = line.text;
        observation.pageIndex = pageIndex;
        observation.bounds = toRect(geometry.fromDisplay(display));
        observation.confidence = line.confidence;
        found.push_back(std::move(observation));
    }
    return found;
}

} // namespace detail

PageBoundsByIndex pageBoundsByIndex(const PdfDocument& document)
{
    PageBoundsByIndex bounds;
    for (int i = 0; i < document.pageCount(); ++i) {
        try {
            if (const auto geometry = PdfPageGeometry::read(document, i)) {
                bounds[i] = toRect(geometry->mediaBox);
            }
        } catch (const Error&) {
            continue;
        }
    }
    return bounds;
}

VisualFieldDetectionResult detectFields(const PdfDocument& document, std::int64_t maxPages,
                                        const ShouldCancel& shouldCancel,
                                        const OnProgress& onProgress)
{
    if (std::min<std::int64_t>(document.pageCount(), maxPages) <= 0) {
        return detectFields(document, maxPages, nullptr, shouldCancel, onProgress);
    }
    // Handed back also when the run throws: the recogniser is left between images either way.
    struct Lease {
        std::unique_ptr<TesseractTextRecognizer> recognizer =
            TesseractTextRecognizer::startOrReuse();
        ~Lease() { TesseractTextRecognizer::keepForReuse(std::move(recognizer)); }
    } lease;
    return detectFields(document, maxPages, lease.recognizer.get(), shouldCancel, onProgress);
}

namespace {

// What one page gave: its text, its drawn blanks, and whether it draws none at all.
struct PageBlanks {
    std::vector<VisualTextObservation> observations;
    std::vector<VisualFormField> drawn;
    bool labelOnly = false;
    // Its drawn vertical rules and the sides of its boxes, in page space.
    std::vector<Rect> verticalRules;
};

std::vector<Rect> verticalRulesOf(const detail::VectorLines& lines)
{
    std::vector<Rect> rules = lines.verticalLines;
    for (const auto& box : lines.rectangles) {
        if (box.height >= detail::minimumVerticalLength) {
            rules.push_back({box.minX() - 1, box.minY(), 2, box.height});
            rules.push_back({box.maxX() - 1, box.minY(), 2, box.height});
        }
    }
    return rules;
}

// Fields found on a page turned straight, turned back onto the page as it lies and clear of the
// text over them.
void turnedBack(std::vector<VisualFormField>& fields, const detail::PageTurn& turn,
                const Rect& mediaBox, std::span<const VisualTextObservation> observations,
                std::int64_t pageIndex)
{
    for (auto& field : fields) {
        const Rect back = turn.unstraightened(field.bounds);
        field.bounds = detail::clearedOfTextAbove(
            detail::intersection(back, mediaBox).value_or(back), observations);
        field.id = stableID(field.label, pageIndex, field.bounds);
        field.source = VisualFormFieldSource::ocr;
    }
}

// The drawn-blank passes of one page: its boxes and lines, drawn in its content or, on a scan or
// a photo, printed in its image.
PageBlanks drawnBlanksOfPage(const PdfDocument& document, int pageIndex,
                             const PdfPageGeometry& geometry, detail::PageTextReader& reader,
                             std::vector<std::string>& namingLabels)
{
    const Rect mediaBox = toRect(geometry.mediaBox);
    PageBlanks page;
    page.observations = reader.observations(pageIndex, geometry);
    PdfContentPaths paths;
    try {
        paths = PdfContentPaths::read(document, pageIndex);
    } catch (const Error&) {
        paths = {};
    }
    auto vectorLines = detail::collectVectorLines(paths, mediaBox);
    const bool drawsNothing = vectorLines.horizontalSegments.empty() &&
                              vectorLines.verticalSegments.empty() &&
                              vectorLines.rectangles.empty();
    // A scan or a photo draws no lines, only an image of them: its blanks are the rules printed
    // in that image. A page that carries its text as text is no picture: with nothing drawn, its
    // blanks are announced by labels alone (a form library's flat copy), and the image search is
    // not run for them.
    const bool linesFromImage = drawsNothing && reader.rendering() != nullptr &&
                                !detail::isReadableText(reader.ownText(pageIndex));
    page.labelOnly = drawsNothing && !linesFromImage;
    // Their lines are found on the page turned straight; the passes read the text there too, and
    // their fields are turned back.
    detail::PageTurn turn;
    std::vector<VisualTextObservation> straightObservations;
    if (linesFromImage) {
        auto printed = detail::printedLines(*reader.rendering(), geometry, mediaBox);
        vectorLines = std::move(printed.lines);
        turn = printed.turn;
        straightObservations = page.observations;
        for (auto& o : straightObservations) {
            o.bounds = turn.straightened(o.bounds);
        }
    }
    if (!linesFromImage) {
        page.verticalRules = verticalRulesOf(vectorLines);
    }
    const std::span<const VisualTextObservation> passText =
        linesFromImage ? straightObservations : page.observations;
    // Boxes first: where a box and a line describe one blank, the box has its shape.
    const auto boxes = detail::collectBoxes(vectorLines, mediaBox);
    auto boxFields =
        detail::detectBoxFields(vectorLines, mediaBox, pageIndex, passText, &namingLabels);
    auto vectorFields = detail::detectVectorFields(vectorLines, mediaBox, pageIndex, passText,
                                                   &namingLabels, boxes);
    if (linesFromImage) {
        turnedBack(boxFields, turn, mediaBox, page.observations, pageIndex);
        turnedBack(vectorFields, turn, mediaBox, page.observations, pageIndex);
    }
    boxFields = detail::clearedOfOwnNames(std::move(boxFields), page.observations);
    vectorFields = detail::clearedOfOwnNames(std::move(vectorFields), page.observations);
    // A blank on a painted area (a shaded cell, a heading's dark tab) is not paper to write on.
    if (const auto* image = reader.rendering()) {
        // On an image the paper is lit unevenly: it is judged against the paper around.
        const auto painted = [&](const VisualFormField& field) {
            return detail::isPaintedArea(
                field.bounds, *image, geometry,
                linesFromImage ? detail::paperAround(field.bounds, *image, geometry) : 255);
        };
        std::erase_if(boxFields, painted);
        std::erase_if(vectorFields, painted);
    }
    // Runs of underscores are blanks printed as text; they hold wherever they stand, in a
    // sentence or under a heading.
    auto underscoreFields =
        detail::underscoreBlankFields(page.observations, mediaBox, pageIndex, &namingLabels);
    std::erase_if(underscoreFields, [&](const VisualFormField& blank) {
        return std::any_of(vectorFields.begin(), vectorFields.end(), [&](const auto& drawn) {
            return detail::overlapRatio(drawn.bounds, blank.bounds) > 0.45;
        });
    });
    vectorFields.insert(vectorFields.end(), std::make_move_iterator(underscoreFields.begin()),
                        std::make_move_iterator(underscoreFields.end()));
    page.drawn = std::move(boxFields);
    page.drawn.insert(page.drawn.end(), std::make_move_iterator(vectorFields.begin()),
                      std::make_move_iterator(vectorFields.end()));
    return page;
}

// The label pass over every page's text beside the drawn blanks, merged, and passed through the
// quality score.
std::vector<VisualFormField> combinedFields(std::vector<VisualFormField> candidates,
                                            std::span<const std::string> drawnIDs,
                                            std::span<const VisualTextObservation> observations,
                                            const PageBoundsByIndex& pageBounds,
                                            std::span<const std::string> namingLabels,
                                            std::span<const std::int64_t> labelOnlyPages,
                                            const std::map<std::int64_t, std::vector<Rect>>& rules)
{
    // A blank guessed from a label that lies mostly on a drawn blank is that blank found twice:
    // the drawn one has the form's own shape, wherever the guess falls in reading order. The
    // label pass's own test for a repeat applies.
    const auto drawnFields = detail::mergeVisualFields(std::move(candidates));
    std::vector<std::int64_t> drawnPages;
    for (const auto& field : drawnFields) {
        if (drawnPages.empty() || drawnPages.back() != field.pageIndex) {
            drawnPages.push_back(field.pageIndex);
        }
    }
    auto labelFields = detail::labelFields(observations, pageBounds, namingLabels,
                                           {labelOnlyPages, drawnPages, &rules});
    // A guess that stops just short of a drawn blank on its row stopped at the blank's line
    // number ("1a", "4b"): its label names that blank.
    std::erase_if(labelFields, [&](const VisualFormField& guess) {
        return std::any_of(drawnFields.begin(), drawnFields.end(), [&](const VisualFormField& d) {
            return d.pageIndex == guess.pageIndex &&
                   (detail::overlapRatio(d.bounds, guess.bounds) > 0.45 ||
                    detail::endsJustBefore(guess.bounds, d.bounds));
        });
    });
    candidates = drawnFields;
    candidates.insert(candidates.end(), std::make_move_iterator(labelFields.begin()),
                      std::make_move_iterator(labelFields.end()));
    const auto merged = detail::mergeVisualFields(std::move(candidates));
    // A field on a drawn box or line has the size the form gave it: a comb of two digits, a
    // one-letter code box or a short line with its name beside it is narrower than the quality
    // score's 40 points, and still a blank.
    std::vector<VisualFormField> drawn;
    std::vector<VisualFormField> guessed;
    for (const auto& field : merged) {
        const bool isDrawn =
            std::find(drawnIDs.begin(), drawnIDs.end(), field.id) != drawnIDs.end();
        (isDrawn ? drawn : guessed).push_back(field);
    }
    auto fields = detail::autoDetectedFieldsPassingQuality(guessed, observations, pageBounds);
    const auto reports = qualityReports(drawn, observations, pageBounds);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Rect b = detail::standardized(drawn[i].bounds);
        const std::int64_t sizePenalty = b.width < 40 || b.height < 10 ? 20 : 0;
        const std::int64_t score = std::min<std::int64_t>(reports[i].score + sizePenalty, 100);
        if (score >= minimumAutoDetectedFieldScore) {
            drawn[i].confidence = static_cast<double>(score) / 100;
            fields.push_back(std::move(drawn[i]));
        }
    }
    detail::sortFieldsInReadingOrder(fields);
    return fields;
}

} // namespace

VisualFieldDetectionResult detectFields(const PdfDocument& document, std::int64_t maxPages,
                                        VisualTextRecognizer* recognizer,
                                        const ShouldCancel& shouldCancel,
                                        const OnProgress& onProgress)
{
    const std::int64_t total =
        std::min<std::int64_t>(document.pageCount(), std::max<std::int64_t>(maxPages, 0));
    VisualFieldDetectionResult result;
    PageBoundsByIndex pageBounds;
    std::vector<VisualFormField> candidates;
    // Lines that name a drawn line or box already have their field there.
    std::vector<std::string> namingLabels;
    std::vector<std::string> drawnIDs;
    std::vector<std::int64_t> labelOnlyPages;
    std::map<std::int64_t, std::vector<Rect>> verticalRules;
    detail::PageTextReader reader(document, recognizer);
    for (std::int64_t i = 0; i < total; ++i) {
        if (shouldCancel && shouldCancel()) {
            break;
        }
        const int pageIndex = static_cast<int>(i);
        std::optional<PdfPageGeometry> geometry;
        try {
            geometry = PdfPageGeometry::read(document, pageIndex);
        } catch (const Error&) {
            geometry.reset();
        }
        if (geometry) {
            pageBounds[i] = toRect(geometry->mediaBox);
            auto page = drawnBlanksOfPage(document, pageIndex, *geometry, reader, namingLabels);
            if (page.labelOnly) {
                labelOnlyPages.push_back(i);
            }
            verticalRules[i] = std::move(page.verticalRules);
            for (auto& field : page.drawn) {
                drawnIDs.push_back(field.id);
                candidates.push_back(std::move(field));
            }
            result.observations.insert(result.observations.end(),
                                       std::make_move_iterator(page.observations.begin()),
                                       std::make_move_iterator(page.observations.end()));
        }
        if (onProgress) {
            onProgress(i + 1, total);
        }
    }
    result.fields = combinedFields(std::move(candidates), drawnIDs, result.observations, pageBounds,
                                   namingLabels, labelOnlyPages, verticalRules);
    return result;
}

} // namespace orvane::VisualFormEngine
