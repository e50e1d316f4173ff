#pragma once

namespace orvane::app {

// Colours the overlays draw with; the widget picks the desktop's shade of each.
enum class OutlineColor { blue, red, orange, green, secondaryLabel, clear };

// How one field's outline is painted: a rounded rectangle filled, then stroked.
struct FieldOutlineStyle {
    OutlineColor fill = OutlineColor::clear;
    double fillAlpha = 0;
    OutlineColor stroke = OutlineColor::secondaryLabel;
    double strokeAlpha = 0;
    double lineWidth = 1.2;
    // Dash and gap lengths in points; 0 draws a solid line.
    double dashLength = 0;

    bool operator==(const FieldOutlineStyle&) const = default;
};

} // namespace orvane::app
