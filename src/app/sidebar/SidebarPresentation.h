#pragma once

#include <QString>

#include <optional>

namespace orvane::app {

// The colours the sidebar's views use; the widgets map them onto the palette.
enum class SidebarTint { primary, secondary, accent, red, orange, green, blue };

// One line of text in one colour, optionally with a symbol before it.
struct SidebarText {
    QString text;
    SidebarTint tint = SidebarTint::primary;
    QString symbol{};
    bool operator==(const SidebarText&) const = default;
};

} // namespace orvane::app
