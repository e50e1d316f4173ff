#pragma once

// Internal to the PDF layer: the time poppler's own evaluations take, measured before it runs
// them for every pixel of an operator.

#include "core/pdf/detail/poppler/PdfWorkDeadline.h"

#include <functional>
#include <optional>

class GfxColorSpace;

namespace orvane::pdf::detail {

// The processor time, in nanoseconds, one call of `evaluate` takes at points spread over the
// unit square. Timing, not the size of what is evaluated, since a program's cost depends on the
// branches it takes. Empty once `deadline` passes while timing.
std::optional<double> timeOfEach(WorkDeadline& deadline,
                                 const std::function<void(double, double)>& evaluate);

// The time converting one colour of `space` to RGB takes where a tint transform does it (a
// Separation or DeviceN space), and 0 for other spaces, whose conversions are cheap or made into
// tables. Empty once `deadline` passes while timing.
std::optional<double> conversionTime(WorkDeadline& deadline, GfxColorSpace* space);

} // namespace orvane::pdf::detail
