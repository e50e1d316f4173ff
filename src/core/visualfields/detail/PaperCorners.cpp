#include "core/visualfields/detail/PaperCorners.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace orvane::visualfields::detail {

namespace {

// Paper and ground must differ by this many grey levels on average, or the edge is a guess.
constexpr double minimumContrast = 40;
// A sheet covers at least this share of the photo; smaller light patches are not the page.
constexpr double minimumPaperShare = 0.2;
// With less ground than this share around it, the page already fills the photo.
constexpr double minimumGroundShare = 0.02;
// A page may touch the photo's edge on this share of the edge's pixels (a speck, a shadow), not
// more: past it the sheet runs out of the photo and its corners are unknown.
constexpr double maximumEdgeContact = 0.01;
// Light pixels outside the sheet (reflections, a light object on the table) up to this share of
// the ground.
constexpr double maximumLightGroundShare = 0.1;
// Corners of a photographed page stay within this many degrees of square.
constexpr double maximumCornerSkew = 40;

int otsuThreshold(const std::array<std::size_t, 256>& histogram, std::size_t total)
{
    double sumAll = 0;
    for (int level = 0; level < 256; ++level) {
        sumAll += level * static_cast<double>(histogram[static_cast<std::size_t>(level)]);
    }
    double sumBelow = 0;
    std::size_t countBelow = 0;
    double bestSpread = -1;
    int best = 127;
    for (int level = 0; level < 256; ++level) {
        countBelow += histogram[static_cast<std::size_t>(level)];
        sumBelow += level * static_cast<double>(histogram[static_cast<std::size_t>(level)]);
        const std::size_t countAbove = total - countBelow;
        if (countBelow == 0 || countAbove == 0) {
            continue;
        }
        const double meanBelow = sumBelow / static_cast<double>(countBelow);
        const double meanAbove = (sumAll - sumBelow) / static_cast<double>(countAbove);
        const double spread = static_cast<double>(countBelow) * static_cast<double>(countAbove) *
                              (meanAbove - meanBelow) * (meanAbove - meanBelow);
        if (spread > bestSpread) {
            bestSpread = spread;
            best = level;
        }
    }
    return best;
}

double cross(const Point& o, const Point& a, const Point& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double area(const std::array<Point, 4>& quad)
{
    double twice = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& a = quad[i];
        const Point& b = quad[(i + 1) % 4];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// Convex, turning one way, and every corner near a right angle.
bool isPageShaped(const std::array<Point, 4>& quad)
{
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& prev = quad[(i + 3) % 4];
        const Point& here = quad[i];
        const Point& next = quad[(i + 1) % 4];
        const double turn = cross(here, next, prev);
        const int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) {
            return false;
        }
        sign = s;
        const double ax = prev.x - here.x;
        const double ay = prev.y - here.y;
        const double bx = next.x - here.x;
        const double by = next.y - here.y;
        const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
        if (lengths <= 0) {
            return false;
        }
        const double degrees =
            std::acos(std::clamp((ax * bx + ay * by) / lengths, -1.0, 1.0)) * 180.0 / M_PI;
        if (std::abs(degrees - 90) > maximumCornerSkew) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::array<Point, 4>> paperCorners(const GreyPixels& image)
{
    const int w = image.width;
    const int h = image.height;
    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (w < 16 || h < 16 || image.data.size() != total) {
        return std::nullopt;
    }
    std::array<std::size_t, 256> histogram{};
    for (const std::uint8_t value : image.data) {
        ++histogram[value];
    }
    const int threshold = otsuThreshold(histogram, total);

    // The largest light region: the paper around the print. Its holes (text, boxes) do not
    // matter, only its outline.
    std::vector<int> component(total, -1);
    std::vector<std::size_t> stack;
    std::size_t bestSize = 0;
    int best = -1;
    int label = 0;
    for (std::size_t start = 0; start < total; ++start) {
        if (image.data[start] <= threshold || component[start] >= 0) {
            continue;
        }
        std::size_t size = 0;
        component[start] = label;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            ++size;
            const int x = static_cast<int>(at % static_cast<std::size_t>(w));
            const int y = static_cast<int>(at / static_cast<std::size_t>(w));
            const auto visit = [&](int nx, int ny) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
                    return;
                }
                const std::size_t next =
                    static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) +
                    static_cast<std::size_t>(nx);
                if (image.data[next] > threshold && component[next] < 0) {
                    component[next] = label;
                    stack.push_back(next);
                }
            };
            visit(x - 1, y);
            visit(x + 1, y);
            visit(x, y - 1);
            visit(x, y + 1);
        }
        if (size > bestSize) {
            bestSize = size;
            best = label;
        }
        ++label;
    }
    if (best < 0 ||
        static_cast<double>(bestSize) < minimumPaperShare * static_cast<double>(total)) {
        return std::nullopt;
    }

    // The paper's extreme points along the diagonals are its corners while the page stands
    // within a few tens of degrees of upright.
    double lowSum = std::numeric_limits<double>::max();
    double highSum = std::numeric_limits<double>::lowest();
    double lowDiff = std::numeric_limits<double>::max();
    double highDiff = std::numeric_limits<double>::lowest();
    std::array<Point, 4> corners{};
    std::size_t onEdge = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (component[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                          static_cast<std::size_t>(x)] != best) {
                continue;
            }
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                ++onEdge;
            }
            const double px = x + 0.5;
            const double py = y + 0.5;
            if (px + py < lowSum) {
                lowSum = px + py;
                corners[0] = {px, py};
            }
            if (px - py > highDiff) {
                highDiff = px - py;
                corners[1] = {px, py};
            }
            if (px + py > highSum) {
                highSum = px + py;
                corners[2] = {px, py};
            }
            if (px - py < lowDiff) {
                lowDiff = px - py;
                corners[3] = {px, py};
            }
        }
    }
    if (static_cast<double>(onEdge) > maximumEdgeContact * 2.0 * (w + h)) {
        return std::nullopt;
    }
    const double quadArea = area(corners);
    if (quadArea < minimumPaperShare * static_cast<double>(total) ||
        quadArea > (1 - minimumGroundShare) * static_cast<double>(total) ||
        !isPageShaped(corners)) {
        return std::nullopt;
    }

    // The ground is what lies outside the sheet; it must be clearly darker than the paper.
    double paperSum = 0;
    std::size_t paperCount = 0;
    double groundSum = 0;
    std::size_t groundCount = 0;
    std::size_t lightGround = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Point p{x + 0.5, y + 0.5};
            bool inside = true;
            for (std::size_t i = 0; i < 4 && inside; ++i) {
                inside = cross(corners[i], corners[(i + 1) % 4], p) >= 0;
            }
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x);
            if (inside) {
                if (component[at] == best) {
                    paperSum += image.data[at];
                    ++paperCount;
                }
            } else {
                groundSum += image.data[at];
                ++groundCount;
                if (image.data[at] > threshold) {
                    ++lightGround;
                }
            }
        }
    }
    // Much paper left outside means the light region was only part of the sheet (a dark band
    // across the page cut it): warping to it would crop the form.
    if (static_cast<double>(lightGround) >
        maximumLightGroundShare * static_cast<double>(groundCount)) {
        return std::nullopt;
    }
    if (paperCount == 0 || groundCount == 0 ||
        paperSum / static_cast<double>(paperCount) - groundSum / static_cast<double>(groundCount) <
            minimumContrast) {
        return std::nullopt;
    }
    return corners;
}

} // namespace orvane::visualfields::detail
