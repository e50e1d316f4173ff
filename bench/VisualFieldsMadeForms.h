#pragma once

// Flat forms as form libraries and office suites write them once their widgets are gone: labels
// beside, above or below an empty space with no line or box, right-to-left labels, instruction
// pages, several columns, headings and footer lines. Each is drawn with Qt's PDF writer (needs a
// QGuiApplication) and comes with the rectangles its widgets had. Every layout is made twice with
// other words, fonts and places: the first copy for tuning, the second held out.

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/Geometry.h"

namespace orvane::bench {

struct MadeFormBox {
    std::int64_t page = 0;
    Rect bounds;
};

struct MadeForm {
    std::string name;
    bool isTuning = false;
    std::string bytes;
    std::vector<MadeFormBox> truth;
    int pages = 0;
};

std::vector<MadeForm> madeLabelOnlyForms();

} // namespace orvane::bench
