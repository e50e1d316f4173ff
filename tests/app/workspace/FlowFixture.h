/*
 * Builds a one-page form with seven text fields and brings the workspace harness, the fake panels
 * and the PDF builder into the namespace of the flow tests. The import tests count on exactly
 * these fields: a file naming four of them must report three as absent.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/FakeWindowPanels.h"
#include "support/PdfFixtureBuilder.h"
#include "support/WorkspaceHarness.h"

namespace orvane::app::test {

using orvane::test::PdfFixtureBuilder;

using orvane::test::fixedNow;
using orvane::test::WorkspaceHarness;

// A small tax-form-like page: name, business name, address, city, SSN, bank account, notes.
inline PdfFixtureBuilder taxLikeForm(int nameFlags = 0)
{
    // nameFlags reaches the first field only. Each box is 20 units high and starts 30 below the
    // one before, so neighbours stay 10 apart.
    PdfFixtureBuilder b;
    b.page();
    b.textField(
        {.name = "name", .rect = {72, 700, 300, 720}, .tooltip = "Full name", .flags = nameFlags});
    b.textField({.name = "business", .rect = {72, 670, 300, 690}, .tooltip = "Company"});
    b.textField({.name = "address", .rect = {72, 640, 300, 660}, .tooltip = "Street address"});
    b.textField({.name = "city", .rect = {72, 610, 300, 630}, .tooltip = "City or town"});
    b.textField({.name = "ssn", .rect = {72, 580, 300, 600}, .tooltip = "Social security number"});
    b.textField({.name = "account", .rect = {72, 550, 300, 570}, .tooltip = "Bank account number"});
    b.textField({.name = "notes", .rect = {72, 520, 300, 540}, .tooltip = "Additional notes"});
    return b;
}

using orvane::test::FakeWindowPanels;

} // namespace orvane::app::test
