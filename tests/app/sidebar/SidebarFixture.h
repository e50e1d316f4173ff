/*
 * Builds the small six-field form that the sidebar tests share. Its order and flags are part of
 * their expectations: ssn is field 2 of 6, agree is at index 2.
 */
#pragma once

#include "support/PdfFixtureBuilder.h"
#include "support/WorkspaceHarness.h"

#include <chrono>
#include <memory>
#include <string_view>

namespace orvane::test {

// name (required), ssn, agree (check box), color (combo box), notes (multi-line) and office
// (read-only, empty).
inline PdfFixtureBuilder sidebarForm()
{
    PdfFixtureBuilder b;
    b.page();
    // The only required field, so leaving it empty gives one required field remaining and one
    // issue on validation.
    b.textField({.name = "name",
                 .rect = {72, 700, 272, 720},
                 .tooltip = "Full name",
                 .flags = PdfFixtureBuilder::required});
    b.textField({.name = "ssn", .rect = {72, 670, 272, 690}, .tooltip = "Social security number"});
    b.checkBox({.name = "agree", .rect = {72, 640, 86, 654}});
    b.choiceField(
        {.name = "color", .rect = {72, 570, 272, 590}, .options = {{"r", "Red"}, {"g", "Green"}}});
    b.textField({.name = "notes",
                 .rect = {72, 470, 272, 560},
                 .tooltip = "Notes",
                 .flags = PdfFixtureBuilder::multiline});
    // Read-only, yet it still counts among the six.
    b.textField({.name = "office",
                 .rect = {72, 440, 272, 460},
                 .tooltip = "Office",
                 .flags = PdfFixtureBuilder::readOnly});
    return b;
}

} // namespace orvane::test
