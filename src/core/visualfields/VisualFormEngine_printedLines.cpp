#include "core/visualfields/VisualFormEngine.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/visualfields/detail/FieldGeometry.h"
#include "core/visualfields/detail/PageText.h"

namespace orvane::VisualFormEngine::detail {

namespace {

struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;

struct BoxaDeleter {
    void operator()(BOXA* boxa) const { boxaDestroy(&boxa); }
};
using BoxaHandle = std::unique_ptr<BOXA, BoxaDeleter>;

// Rules are thin; anything thicker is a painted bar, a dark margin or a heading's tab.
constexpr double thickestRule = 4;
// Breaks that grain and compression leave in a printed line, bridged before measuring it.
constexpr double largestBreak = 1;
// Window of the local threshold: wide enough to see the paper around a rule or a stroke, narrow
// enough to follow light that changes across the page.
constexpr double thresholdHalfWindow = 6;
// Pixels a side of the pieces the threshold is worked out in.
constexpr int tileSide = 1000;
// A skew smaller than this, or found with less confidence, is left as it is.
constexpr double smallestSkewDegrees = 0.1;
constexpr double leastSkewConfidence = 3;

struct PixelSegment {
    double from = 0;
    double to = 0;
    double at = 0;
    double thickness = 0;
};

PixHandle greyPix(const PdfRasterImage& image)
{
    PixHandle pix(pixCreate(image.width, image.height, 8));
    if (!pix) {
        return {};
    }
    l_uint32* data = pixGetData(pix.get());
    const int wordsPerLine = pixGetWpl(pix.get());
    for (int y = 0; y < image.height; ++y) {
        l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        const std::uint8_t* row =
            image.pixels.data() +
            static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytesPerRow);
        for (int x = 0; x < image.width; ++x) {
            SET_DATA_BYTE(line, x, row[x]);
        }
    }
    return pix;
}

// The long thin strokes of a binary image along one direction: pieces of one line that a break
// left apart are joined again.
std::vector<PixelSegment> strokes(PIX* binary, bool horizontal, int minimumLength, int thickest,
                                  int largestGap)
{
    const int bridge = std::max(largestGap, 1) + 1;
    PixHandle closed(horizontal ? pixCloseBrick(nullptr, binary, bridge, 1)
                                : pixCloseBrick(nullptr, binary, 1, bridge));
    if (!closed) {
        return {};
    }
    PixHandle opened(horizontal ? pixOpenBrick(nullptr, closed.get(), minimumLength, 1)
                                : pixOpenBrick(nullptr, closed.get(), 1, minimumLength));
    if (!opened) {
        return {};
    }
    BoxaHandle boxes(pixConnCompBB(opened.get(), 8));
    if (!boxes) {
        return {};
    }
    std::vector<PixelSegment> found;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 x = 0;
        l_int32 y = 0;
        l_int32 w = 0;
        l_int32 h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0) {
            continue;
        }
        const int length = horizontal ? w : h;
        const int thickness = horizontal ? h : w;
        if (length < minimumLength || thickness > thickest) {
            continue;
        }
        found.push_back(horizontal
                            ? PixelSegment{static_cast<double>(x), static_cast<double>(x + w),
                                           y + h / 2.0, static_cast<double>(h)}
                            : PixelSegment{static_cast<double>(y), static_cast<double>(y + h),
                                           x + w / 2.0, static_cast<double>(w)});
    }
    std::sort(found.begin(), found.end(), [](const PixelSegment& a, const PixelSegment& b) {
        return a.at != b.at ? a.at < b.at : a.from < b.from;
    });
    std::vector<PixelSegment> joinedSegments;
    for (const auto& s : found) {
        const auto next =
            std::find_if(joinedSegments.begin(), joinedSegments.end(), [&](const PixelSegment& j) {
                return std::abs(j.at - s.at) <= std::max(j.thickness, s.thickness) &&
                       s.from <= j.to + largestGap * 4 && s.to >= j.from - largestGap * 4;
            });
        if (next != joinedSegments.end()) {
            next->from = std::min(next->from, s.from);
            next->to = std::max(next->to, s.to);
            continue;
        }
        joinedSegments.push_back(s);
    }
    return joinedSegments;
}

} // namespace

PrintedLines printedLines(const PdfRasterImage& image, const PdfPageGeometry& geometry,
                          const Rect& pageBounds)
{
    if (image.format != PdfPixelFormat::gray8 || image.width < 16 || image.height < 16 ||
        image.scale <= 0) {
        return {};
    }
    const double s = image.scale;
    const PixHandle grey = greyPix(image);
    if (!grey) {
        return {};
    }
    // A threshold of the neighbourhood's own: a photo's paper is lit unevenly and grained, so no
    // one grey level parts ink from paper across the page.
    PIX* rawBinary = nullptr;
    const int halfWindow = std::max(2, static_cast<int>(std::lround(thresholdHalfWindow * s)));
    // In tiles (the result is the same): whole, the sums behind the threshold would take some
    // twenty bytes a pixel of a rendering that has millions.
    const int tilesAcross = std::max(1, image.width / tileSide);
    const int tilesDown = std::max(1, image.height / tileSide);
    if (pixSauvolaBinarizeTiled(grey.get(), halfWindow, 0.34f, tilesAcross, tilesDown, nullptr,
                                &rawBinary) != 0 ||
        rawBinary == nullptr) {
        return {};
    }
    PixHandle binary(rawBinary);
    // A photo is seldom square to the camera: lines are looked for on the page turned straight,
    // and turned back with it.
    l_float32 skew = 0;
    l_float32 confidence = 0;
    double radians = 0;
    if (pixFindSkew(binary.get(), &skew, &confidence) == 0 && confidence >= leastSkewConfidence &&
        std::abs(skew) >= smallestSkewDegrees) {
        radians = skew * M_PI / 180.0;
        PixHandle straight(pixRotate(binary.get(), static_cast<l_float32>(radians), L_ROTATE_SHEAR,
                                     L_BRING_IN_WHITE, 0, 0));
        if (!straight) {
            return {};
        }
        binary = std::move(straight);
    }
    const int thickest = std::max(2, static_cast<int>(std::lround(thickestRule * s)));
    const int largestGap = std::max(1, static_cast<int>(std::lround(largestBreak * s)));
    const auto across =
        strokes(binary.get(), true, static_cast<int>(std::lround(minimumHorizontalLength * s)),
                thickest, largestGap);
    const auto down =
        strokes(binary.get(), false, static_cast<int>(std::lround(minimumVerticalLength * s)),
                thickest, largestGap);

    PrintedLines printed;
    printed.turn = PageTurn(geometry, image, radians);
    // In the straightened page: a box's sides meet there as they do on paper.
    const auto toPage = [&](double x, double y) {
        const PdfPoint p = geometry.fromDisplay(PdfPoint{x / s, y / s});
        return Point{p.x, p.y};
    };
    std::vector<std::pair<Point, Point>> segments;
    for (const auto& h : across) {
        segments.emplace_back(toPage(h.from, h.at), toPage(h.to, h.at));
    }
    for (const auto& v : down) {
        segments.emplace_back(toPage(v.at, v.from), toPage(v.at, v.to));
    }
    printed.lines = linesFromSegments(segments, pageBounds);
    return printed;
}

PageTurn::PageTurn(const PdfPageGeometry& geometry, const PdfRasterImage& image, double radians)
    : m_geometry(geometry), m_scale(image.scale), m_centre{image.width / 2.0, image.height / 2.0},
      m_radians(radians)
{
}

Point PageTurn::turned(Point pagePoint, double radians) const
{
    const PdfPoint d = m_geometry.toDisplay(PdfPoint{pagePoint.x, pagePoint.y});
    const double x = d.x * m_scale - m_centre.x;
    const double y = d.y * m_scale - m_centre.y;
    const double c = std::cos(radians);
    const double n = std::sin(radians);
    const PdfPoint p = m_geometry.fromDisplay(
        PdfPoint{(m_centre.x + x * c - y * n) / m_scale, (m_centre.y + x * n + y * c) / m_scale});
    return {p.x, p.y};
}

Rect PageTurn::turned(const Rect& pageRect, double radians) const
{
    if (m_radians == 0) {
        return pageRect;
    }
    const Rect r = standardized(pageRect);
    const Point centre = turned(Point{midX(r), midY(r)}, radians);
    return {centre.x - r.width / 2, centre.y - r.height / 2, r.width, r.height};
}

Rect PageTurn::straightened(const Rect& pageRect) const
{
    return turned(pageRect, m_radians);
}

Rect PageTurn::unstraightened(const Rect& pageRect) const
{
    return turned(pageRect, -m_radians);
}

} // namespace orvane::VisualFormEngine::detail
