/*
 * Gives visual field tests a standard page, ready-made text observations and candidate fields, and
 * a rectangle comparison with a tolerance.
 */
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/common/Geometry.h"
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualTextObservation.h"

namespace orvane::test {

// US Letter in points: 8.5 by 11 inches at 72 points each.
inline constexpr Rect letterPage{0, 0, 612, 792};

inline VisualTextObservation observation(std::string text, Rect bounds, std::int64_t page = 0,
                                         double confidence = 0.9)
{
    // Shared by all calls in the process, so ids are unique but depend on how many observations
    // came before.
    static int counter = 0;
    return {"obs-" + std::to_string(++counter), std::move(text), page, bounds, confidence};
}

inline VisualFormField candidate(std::string label, Rect bounds, std::int64_t page = 0)
{
    VisualFormField field;
    // Needs the label before it is moved from below.
    field.id = label + "-" + std::to_string(page);
    field.label = std::move(label);
    field.pageIndex = page;
    field.bounds = bounds;
    field.source = VisualFormFieldSource::ocr;
    return field;
}

inline void expectRectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

} // namespace orvane::test
