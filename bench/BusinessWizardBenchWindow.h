/*
 * Sets up a shown wizard with input that fits it, for benchmarks that drive the real window. The
 * template, the CSV and the workbook all draw on wizardColumns, so field names and table headers
 * agree. The window's constructor writes the template to the given folder, builds the view over
 * its own session, hands over the scanned document and then picks the task and the data step.
 * After that a benchmark works through model(), session and panels.
 */
#pragma once

#include "app/wizard/BusinessWizardRunBinding.h"
#include "app/wizard/BusinessWizardSession.h"
#include "app/wizard/BusinessWizardView.h"
#include "app/wizard/BusinessWizardWorker.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/common/FileIO.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"
#include "core/workspace/FormOutputWriting.h"
#include "support/FakeWindowPanels.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::bench {

// The columns of the benchmarks' tables; the template has one text field named after each.
inline const std::vector<std::string> wizardColumns = {
    "Full Name", "Email", "Phone",       "Street Address", "City",
    "State",     "ZIP",   "Taxpayer ID", "Company",        "Country"};

// Row 7 of "City" gives "City value 7". Cells and headers hold no comma, quote or line break,
// which lets the CSV be joined without quoting.
inline std::string wizardCell(std::size_t row, std::size_t column)
{
    return wizardColumns[column] + " value " + std::to_string(row);
}

inline std::string wizardTemplateBytes()
{
    test::PdfFixtureBuilder builder;
    builder.page();
    for (std::size_t c = 0; c < wizardColumns.size(); ++c) {
        // Fields are 20 points high and 30 apart: the first spans 720 to 740 and the tenth 450 to
        // 470, so all ten fit on the one page.
        const double top = 740 - 30.0 * static_cast<double>(c);
        builder.textField({.name = wizardColumns[c], .rect = {72, top - 20, 372, top}});
    }
    return builder.build();
}

// Writes a header line and then `rows` lines; zero rows leave the header alone. A second call with
// the same folder replaces people.csv.
inline std::filesystem::path writeWizardCSV(const test::TempDir& dir, std::size_t rows)
{
    std::string text;
    for (std::size_t c = 0; c < wizardColumns.size(); ++c) {
        text += (c == 0 ? "" : ",") + wizardColumns[c];
    }
    text += '\n';
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < wizardColumns.size(); ++c) {
            text += (c == 0 ? "" : ",") + wizardCell(r, c);
        }
        text += '\n';
    }
    const auto path = dir / "people.csv";
    FileIO::writeAtomically(path, text);
    return path;
}

// Holds the same headers and cells as the CSV of equal size, so the two formats can be compared on
// like data.
inline std::filesystem::path writeWizardXLSX(const test::TempDir& dir, std::size_t rows)
{
    SpreadsheetWorkbookExport workbook;
    workbook.headers = wizardColumns;
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::string> values;
        for (std::size_t c = 0; c < wizardColumns.size(); ++c) {
            values.push_back(wizardCell(r, c));
        }
        workbook.rows.push_back(std::move(values));
    }
    const auto path = dir / "people.xlsx";
    XLSXWorkbookWriter::write(workbook, path);
    return path;
}

// The wizard as the Business workspace builds it (view, run binding, worker pool, store), shown,
// over a PDF template whose fields match the benchmark's columns. Panels answer at once: files
// from `panels->chosenFile(s)`, alerts with their default button.
struct BusinessWizardBenchWindow {
    // Held by reference, so the folder must outlive the window.
    test::TempDir& dir;
    DirectFormOutputWriter writer;
    // Declared before view, as writer is, so both are destroyed after the view that was built with
    // them.
    app::BusinessWizardSession session;
    // Not owned: it points into the object handed to the view, for setting the answers of panels
    // during a run.
    test::FakeWindowPanels* panels = nullptr;
    std::unique_ptr<app::BusinessWizardView> view;

    BusinessWizardBenchWindow(test::TempDir& folder, BusinessWizardTask task) : dir(folder)
    {
        using namespace orvane::app;
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::create_directories(dir / "out");
        const std::string bytes = wizardTemplateBytes();
        // The same bytes go to disk and into the document below, so templateURL and the loaded
        // document describe one form.
        FileIO::writeAtomically(dir / "template.pdf", bytes);
        auto fakePanels = std::make_unique<test::FakeWindowPanels>();
        // Must be read before the move below, which empties fakePanels.
        panels = fakePanels.get();
        view = std::make_unique<BusinessWizardView>(
            session, BusinessWizardHost{}, BusinessWizardWorker::threadPool(),
            std::move(fakePanels), dir / "templates.json", dir / "tmp");
        new BusinessWizardRunBinding(
            *view, std::make_shared<WebsiteExportRecoveryStore>(dir / "Export Jobs"), writer);
        BusinessWizardInputs in;
        in.document = std::make_shared<const PdfDocument>(PdfDocument::fromBytes(bytes));
        // The scan reads the document set just above, so that assignment has to come first; its
        // fields and widgets are then moved out of the one result.
        auto scan = PDFFormScanner::scanWithWidgets(*in.document, orvane::test::shippedCatalogue());
        in.fields = std::move(scan.fields);
        in.widgets = std::move(scan.widgets);
        in.templateURL = dir / "template.pdf";
        in.sourceName = "template.pdf";
        in.forcedOutputDirectory = dir / "out";
        view->model().setInputs(std::move(in));
        // The draft is written directly in the session, past the model, so changed() follows once
        // both values are set.
        session.draft.task = task;
        session.draft.step = BusinessWizardStep::data;
        view->model().changed();
        view->resize(1100, 760);
        view->show();
        // Handles the events already waiting from the resize and show, so that they are not left
        // for the first measurement.
        QApplication::processEvents();
    }

    app::BusinessWizardFrameModel& model() { return view->model(); }
};

} // namespace orvane::bench
