#include "core/visualfields/VisualFormEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/visualfields/detail/FieldGeometry.h"

namespace orvane::VisualFormEngine::detail {

namespace {

constexpr double straightTolerance = 0.8;
constexpr double bandHeight = 14;
constexpr double thinRule = 2;
// A label this far above a line (its lowest point over the line) leaves room to write under it.
constexpr double minimumRoomUnderLabel = 12;
constexpr double maximumRoomUnderLabel = 36;

class LineCollector {
  public:
    explicit LineCollector(const Rect& pageBounds) : m_page(standardized(pageBounds)) {}

    // Points arrive as written; the matrix in effect takes them to page space.
    void moveTo(Point p, const PdfMatrix& m)
    {
        m_current = toPage(p, m);
        m_subpathStart = m_current;
    }

    void lineTo(Point p, const PdfMatrix& m)
    {
        const Point end = toPage(p, m);
        addLine(m_current, end);
        m_current = end;
    }

    void closePath()
    {
        addLine(m_current, m_subpathStart);
        m_current = m_subpathStart;
    }

    // Only the top and bottom edges count: the sides of a box are not lines to write on. A box
    // turned by other than a quarter turn has no edge to write on either.
    void addRect(const Rect& r, const PdfMatrix& m)
    {
        const Rect s = standardized(r);
        const std::array<Point, 4> corners{
            toPage({s.minX(), s.minY()}, m), toPage({s.maxX(), s.minY()}, m),
            toPage({s.maxX(), s.maxY()}, m), toPage({s.minX(), s.maxY()}, m)};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Point a = corners[i];
            const Point b = corners[(i + 1) % corners.size()];
            if (std::abs(a.x - b.x) > straightTolerance &&
                std::abs(a.y - b.y) > straightTolerance) {
                return;
            }
        }
        double left = corners[0].x;
        double right = left;
        double bottom = corners[0].y;
        double top = bottom;
        for (const Point& p : corners) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            bottom = std::min(bottom, p.y);
            top = std::max(top, p.y);
        }
        const auto cut = intersection({left, bottom, right - left, top - bottom}, m_page);
        if (!cut) {
            return;
        }
        m_lines.rectangles.push_back(*cut);
        // A rectangle thinner than a stroke is a rule drawn by filling: a vertical one is a
        // line of its own (a wide one gives its line through its top and bottom edges).
        if (cut->width <= thinRule && cut->height >= minimumVerticalLength) {
            addLine({midX(*cut), cut->minY()}, {midX(*cut), cut->maxY()});
            return;
        }
        addLine({cut->minX(), cut->minY()}, {cut->maxX(), cut->minY()});
        addLine({cut->minX(), cut->maxY()}, {cut->maxX(), cut->maxY()});
    }

    VectorLines take() { return std::move(m_lines); }

  private:
    static Point toPage(Point p, const PdfMatrix& m)
    {
        const PdfPoint q = m.apply({p.x, p.y});
        return {q.x, q.y};
    }

    void addLine(Point a, Point b)
    {
        if (std::abs(a.y - b.y) <= straightTolerance) {
            const double left = std::min(a.x, b.x);
            const double length = std::max(a.x, b.x) - left;
            if (length < minimumHorizontalLength) {
                return;
            }
            const double y = std::clamp(a.y, m_page.minY(), m_page.maxY());
            if (const auto band = intersection({left, y, length, bandHeight}, m_page)) {
                m_lines.horizontalLines.push_back(*band);
            }
            m_lines.horizontalSegments.push_back({left, left + length, y});
        } else if (std::abs(a.x - b.x) <= straightTolerance) {
            const double bottom = std::min(a.y, b.y);
            const double length = std::max(a.y, b.y) - bottom;
            if (length < minimumVerticalLength) {
                return;
            }
            const double x = std::clamp(a.x, m_page.minX(), m_page.maxX());
            if (const auto strip = intersection({x - 1, bottom, 2, length}, m_page)) {
                m_lines.verticalLines.push_back(*strip);
            }
            m_lines.verticalSegments.push_back({bottom, bottom + length, x});
        }
    }

    Rect m_page;
    Point m_current{0, 0};
    Point m_subpathStart{0, 0};
    VectorLines m_lines;
};

// The last `count` operands as numbers; nullopt when there are fewer or one is not a number.
template <std::size_t count>
std::optional<std::array<double, count>> lastOperands(const PdfPathOperation& operation)
{
    if (operation.operands.size() < count) {
        return std::nullopt;
    }
    std::array<double, count> values{};
    const std::size_t first = operation.operands.size() - count;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& operand = operation.operands[first + i];
        if (!operand) {
            return std::nullopt;
        }
        values[i] = *operand;
    }
    return values;
}

} // namespace

VectorLines collectVectorLines(const PdfContentPaths& paths, const Rect& pageBounds)
{
    LineCollector collector(pageBounds);
    for (const auto& operation : paths.operations) {
        switch (operation.op) {
        case PdfPathOperator::moveTo:
            if (const auto v = lastOperands<2>(operation)) {
                collector.moveTo({(*v)[0], (*v)[1]}, operation.matrix);
            }
            break;
        case PdfPathOperator::lineTo:
            if (const auto v = lastOperands<2>(operation)) {
                collector.lineTo({(*v)[0], (*v)[1]}, operation.matrix);
            }
            break;
        case PdfPathOperator::rectangle:
            if (const auto v = lastOperands<4>(operation)) {
                collector.addRect({(*v)[0], (*v)[1], (*v)[2], (*v)[3]}, operation.matrix);
            }
            break;
        case PdfPathOperator::closePath:
            collector.closePath();
            break;
        default:
            break;
        }
    }
    return collector.take();
}

VectorLines linesFromSegments(std::span<const std::pair<Point, Point>> segments,
                              const Rect& pageBounds)
{
    LineCollector collector(pageBounds);
    const PdfMatrix identity;
    for (const auto& [from, to] : segments) {
        collector.moveTo(from, identity);
        collector.lineTo(to, identity);
    }
    return collector.take();
}

bool isLikelyTableGridLine(const Rect& band, std::span<const Rect> verticalLines)
{
    const double y = midY(band);
    const auto crossing =
        std::count_if(verticalLines.begin(), verticalLines.end(), [&](const Rect& v) {
            return v.minY() <= y + 3 && v.maxY() >= y - 3 && midX(v) >= band.minX() - 3 &&
                   midX(v) <= band.maxX() + 3;
        });
    return crossing >= 3;
}

bool isBoxEdge(const Rect& band, std::span<const Rect> boxes)
{
    constexpr double edgeTolerance = 1.5;
    double along = 0;
    for (const auto& box : boxes) {
        if (std::abs(band.minY() - box.minY()) > edgeTolerance &&
            std::abs(band.minY() - box.maxY()) > edgeTolerance) {
            continue;
        }
        along +=
            std::max(0.0, std::min(band.maxX(), box.maxX()) - std::max(band.minX(), box.minX()));
    }
    return along >= 0.5 * band.width;
}

std::optional<VectorLineLabel>
labelForVectorLine(const Rect& band, std::span<const VisualTextObservation> observations)
{
    std::optional<VectorLineLabel> best;
    double bestScore = 0;
    const auto consider = [&](const VisualTextObservation& o, std::string label, double score,
                              std::optional<double> roomAbove) {
        if (!best || score < bestScore) {
            best = VectorLineLabel{std::move(label), &o, roomAbove};
            bestScore = score;
        }
    };
    for (const auto& o : observations) {
        // Beside the line, on its left.
        const double gap = band.minX() - o.bounds.maxX();
        const double dy = std::abs(midY(band) - midY(o.bounds));
        const bool beside =
            gap >= -4 && gap <= 180 && dy <= std::max(1.5 * std::abs(o.bounds.height), 24.0);
        // Just above the line, starting near its left end: the space between them is the blank.
        const double room = o.bounds.minY() - band.minY();
        const double indent = o.bounds.minX() - band.minX();
        const bool above = room >= minimumRoomUnderLabel && room <= maximumRoomUnderLabel &&
                           indent >= -8 && indent <= std::min(40.0, 0.25 * band.width);
        // Reading a name takes far longer than placing it: only text in place is read.
        if (!beside && !above) {
            continue;
        }
        // A drawn line is a blank already: any text that names it (not a sentence) is its label.
        auto label = namingLabelOf(o, observations);
        if (!label) {
            continue;
        }
        if (beside) {
            consider(o, std::move(*label), gap + 2 * dy, std::nullopt);
        } else {
            consider(o, std::move(*label), room + std::abs(indent), room);
        }
    }
    return best;
}

bool containsExistingValue(const Rect& r, const VisualTextObservation& label,
                           std::span<const VisualTextObservation> observations)
{
    const Rect s = standardized(r);
    const Rect zone{s.x - 3, s.y - 10, s.width + 6, s.height + 20};
    for (const auto& o : observations) {
        // Text wholly under the line belongs to the next row (often the next box's label).
        if (o.id == label.id || o.bounds.maxY() <= s.minY() + 2) {
            continue;
        }
        const auto common = intersection(zone, o.bounds);
        if (common && area(*common) / std::max(area(o.bounds), 1.0) >= 0.16) {
            return true;
        }
    }
    return false;
}

std::vector<VisualFormField> detectVectorFields(const PdfContentPaths& paths,
                                                const Rect& pageBounds, std::int64_t pageIndex,
                                                std::span<const VisualTextObservation> observations,
                                                std::vector<std::string>* namingLabels,
                                                std::span<const Rect> boxes)
{
    return detectVectorFields(collectVectorLines(paths, pageBounds), pageBounds, pageIndex,
                              observations, namingLabels, boxes);
}

namespace {

// The caption printed close under a line from near its left end, as forms that name their
// blanks underneath print it; nullptr when there is none.
const VisualTextObservation* captionUnder(const Rect& band,
                                          std::span<const VisualTextObservation> observations)
{
    constexpr double closeUnder = 10;
    const VisualTextObservation* nearest = nullptr;
    for (const auto& o : observations) {
        const double drop = band.minY() - o.bounds.maxY();
        const double indent = o.bounds.minX() - band.minX();
        if (drop < -2 || drop > closeUnder || indent < -8 ||
            indent > std::min(40.0, 0.25 * band.width) || !namingLabel(o.text)) {
            continue;
        }
        if (nearest == nullptr || o.bounds.maxY() > nearest->bounds.maxY()) {
            nearest = &o;
        }
    }
    return nearest;
}

// Whether the page names its lines from underneath: most lines (two at least) that have no name
// beside them have a caption closer under them than the nearest text over them.
bool captionsUnderLines(std::span<const Rect> bands,
                        std::span<const VisualTextObservation> observations)
{
    int under = 0;
    int over = 0;
    for (const auto& band : bands) {
        const auto label = labelForVectorLine(band, observations);
        if (label && !label->roomAbove) {
            continue;
        }
        const auto* caption = captionUnder(band, observations);
        if (caption == nullptr) {
            over += label ? 1 : 0;
            continue;
        }
        const double drop = band.minY() - caption->bounds.maxY();
        if (!label || drop < *label->roomAbove) {
            ++under;
        } else {
            ++over;
        }
    }
    // One line alone says nothing of the form's habit: over it is the usual place.
    return under >= 2 && under > over;
}

} // namespace

std::vector<VisualFormField> detectVectorFields(const VectorLines& lines, const Rect& pageBounds,
                                                std::int64_t pageIndex,
                                                std::span<const VisualTextObservation> observations,
                                                std::vector<std::string>* namingLabels,
                                                std::span<const Rect> boxes)
{
    const Rect inner = insetBy(pageBounds, 18, 24);
    std::vector<Rect> bands;
    for (const auto& band : lines.horizontalLines) {
        if (band.width < minimumHorizontalLength || !containsPoint(inner, midX(band), midY(band))) {
            continue;
        }
        if (isLikelyTableGridLine(band, lines.verticalLines) || isBoxEdge(band, boxes)) {
            continue;
        }
        bands.push_back(band);
    }
    // On a form whose captions stand under their lines, the text over a line is the caption of
    // the line before: each line takes the caption under it.
    const bool namedFromUnder = captionsUnderLines(bands, observations);
    std::vector<VisualFormField> fields;
    for (const auto& band : bands) {
        auto label = labelForVectorLine(band, observations);
        if (namedFromUnder && (!label || label->roomAbove)) {
            if (const auto* caption = captionUnder(band, observations)) {
                label = VectorLineLabel{*namingLabel(caption->text), caption, std::nullopt};
            }
        }
        if (!label) {
            continue;
        }
        // Under a label the field fills the room up to the label; beside one it grows until it
        // clears the text around it.
        std::vector<double> heights{14.0, 18.0, 22.0};
        if (label->roomAbove) {
            heights = {std::clamp(*label->roomAbove - 2, 14.0, 22.0)};
        }
        for (const double height : heights) {
            const Rect rect = clampedFieldBounds({band.x, band.y, band.width, height}, pageBounds);
            if (rect.width < 48 || rect.height < 14 ||
                containsExistingValue(rect, *label->observation, observations)) {
                continue;
            }
            VisualFormField field;
            field.id = stableID(label->label, pageIndex, rect);
            field.label = label->label;
            field.pageIndex = pageIndex;
            field.bounds = rect;
            field.source = VisualFormFieldSource::pdfText;
            field.confidence = 0;
            field.isConfirmed = false;
            fields.push_back(std::move(field));
            if (namingLabels != nullptr) {
                namingLabels->push_back(label->observation->id);
            }
            break;
        }
    }
    return mergeVisualFields(std::move(fields));
}

} // namespace orvane::VisualFormEngine::detail
