#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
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
    for (const auto attempt :
         {VisualRecognitionAttempt::primary, VisualRecognitionAttempt::fallbackAccurate,
          VisualRecognitionAttempt::fallbackFast}) {
        std::vector<VisualRecognizedLine> lines;
        try {
            lines = m_recognizer->recognize(*image, attempt);
        } catch (const Error&) {
            continue;
        }
        auto found =
            recognizedObservations(lines, *image, geometry, pageIndex, minimumTextHeight(attempt));
        if (!found.empty()) {
            return found;
        }
    }
    return selectableTextObservations(pageIndex);
}

std::vector<VisualTextObservation> PageTextReader::selectableTextObservations(int pageIndex)
{
    std::vector<VisualTextObservation> found;
    try {
        if (!m_text) {
            m_text.emplace(m_document);
        }
        for (const auto& line : m_text->lines(pageIndex)) {
            std::string text = Text::trimmed(line.text);
            if (text.empty() || line.bounds.width <= 0 || line.bounds.height <= 0) {
                continue;
            }
            VisualTextObservation observation;
            observation.id = Uuid::generate();
            observation.text = std::move(text);
            observation.pageIndex = pageIndex;
            observation.bounds = toRect(line.bounds);
            observation.confidence = 0.75;
            found.push_back(std::move(observation));
        }
    } catch (const Error&) {
        return {};
    }
    return found;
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
    // Labels that head a drawn line from above already have their field under them.
    std::vector<std::string> labelsAbove;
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
            const Rect mediaBox = toRect(geometry->mediaBox);
            pageBounds[i] = mediaBox;
            auto observations = reader.observations(pageIndex, *geometry);
            PdfContentPaths paths;
            try {
                paths = PdfContentPaths::read(document, pageIndex);
            } catch (const Error&) {
                paths = {};
            }
            auto vectorFields =
                detail::detectVectorFields(paths, mediaBox, i, observations, &labelsAbove);
            candidates.insert(candidates.end(), std::make_move_iterator(vectorFields.begin()),
                              std::make_move_iterator(vectorFields.end()));
            result.observations.insert(result.observations.end(),
                                       std::make_move_iterator(observations.begin()),
                                       std::make_move_iterator(observations.end()));
        }
        if (onProgress) {
            onProgress(i + 1, total);
        }
    }
    auto labelFields = detail::labelFields(result.observations, pageBounds, labelsAbove);
    candidates.insert(candidates.end(), std::make_move_iterator(labelFields.begin()),
                      std::make_move_iterator(labelFields.end()));
    const auto merged = detail::mergeVisualFields(std::move(candidates));
    result.fields =
        detail::autoDetectedFieldsPassingQuality(merged, result.observations, pageBounds);
    return result;
}

} // namespace orvane::VisualFormEngine
