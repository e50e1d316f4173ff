#include "core/pdf/detail/poppler/PdfPopplerWork.h"

#include <GfxState.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvane::pdf::detail {

std::optional<double> timeOfEach(WorkDeadline& deadline,
                                 const std::function<void(double, double)>& evaluate)
{
    constexpr std::chrono::microseconds measurable{50};
    constexpr int maxBatch = 1'024;
    // The fastest of three measurable batches counts: an interrupt, or a virtual machine's host
    // taking the processor, adds to the thread's clock, and one such window would count the
    // evaluations many times their cost.
    constexpr int windows = 3;
    // Spread by the plastic number's powers, so that a function caching its last input never
    // answers from the cache.
    constexpr double stepU = 0.7548776662466927;
    constexpr double stepV = 0.5698402909980532;
    int evaluations = 0;
    const auto next = [&] {
        evaluate(std::fmod(0.5 + evaluations * stepU, 1.0),
                 std::fmod(0.5 + evaluations * stepV, 1.0));
        ++evaluations;
    };
    // The first sets things up, and is not counted.
    next();
    double each = HUGE_VAL;
    int batch = 1;
    for (int measured = 0; measured < windows;) {
        const auto start = WorkDeadline::threadTime();
        for (int i = 0; i < batch; ++i) {
            next();
        }
        const auto spent = WorkDeadline::threadTime() - start;
        if (deadline.isPassed()) {
            return std::nullopt;
        }
        if (spent < measurable && batch < maxBatch) {
            batch *= 2;
            continue;
        }
        each = std::min(each, static_cast<double>(spent.count()) / batch);
        ++measured;
    }
    return each;
}

std::optional<double> conversionTime(WorkDeadline& deadline, GfxColorSpace* space)
{
    // An Indexed space over one of these converts through a table, as shadings may not use it.
    if (space == nullptr || (space->getMode() != csSeparation && space->getMode() != csDeviceN)) {
        return 0.0;
    }
    const int components = std::clamp(space->getNComps(), 1, gfxColorMaxComps);
    return timeOfEach(deadline, [&](double u, double v) {
        GfxColor color;
        for (int i = 0; i < components; ++i) {
            color.c[i] = dblToCol(std::fmod(u + i * v, 1.0));
        }
        GfxRGB rgb;
        space->getRGB(&color, &rgb);
    });
}

} // namespace orvane::pdf::detail
