/*
 * Drives the visual-fields editor window through its child widgets and compares what they show
 * with what the editor reports. The fixture builds the view on a one-page PDF, with a fake window
 * panel in place of the save dialog and a callback that appends each reported field list and
 * status text to a vector. The tests send clicks and keys, then read labels, the model, the
 * exported file and the last report. Widgets are found by object name, so renaming one in the view
 * breaks its lookups here.
 */
#include "app/visualfields/VisualFieldsWorkspaceView.h"

#include "app/visualfields/VisualPDFPreview.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/workspace/FormOutputWriting.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "support/FakeWindowPanels.h"

namespace orvane::app {
namespace {

// Members are built in declaration order and destroyed in reverse. The view comes last because it
// is given the panel and the writer, and its callback appends to the reports, so all of these must
// exist before it and outlive it.
struct EditorFixture {
    orvane::test::TempDir dir;
    orvane::test::FakeWindowPanels panel;
    DirectFormOutputWriter writer;
    std::vector<std::pair<std::vector<VisualFormField>, std::optional<std::string>>> reports;
    VisualFieldsWorkspaceView view;

    // The flag changes both the document name and the view's last input, while the page bytes stay
    // the same. A difference between the two kinds therefore comes from the photo setting and not
    // from the page.
    explicit EditorFixture(bool isPhotoCanvas = false)
        : view({std::make_shared<const PdfDocument>(PdfDocument::fromBytes(flatPage())),
                isPhotoCanvas ? "vehicle.jpg" : "vehicle.form.pdf",
                {},
                true,
                [this](std::vector<VisualFormField> fields, std::optional<std::string> status, bool,
                       const std::vector<VisualTextObservation>*) -> std::optional<std::string> {
                    // The callback answers nullopt each time, so no test here covers a callback
                    // that returns a message.
                    reports.emplace_back(std::move(fields), std::move(status));
                    return std::nullopt;
                },
                isPhotoCanvas},
               panel, writer)
    {
        // A child widget counts as visible only when its window is shown, so the isVisible checks
        // depend on this. The wait is checked with EXPECT because the ASSERT macros cannot be used
        // in a constructor.
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    static std::string flatPage()
    {
        orvane::test::PdfFixtureBuilder b;
        // Detection needs something to find: the text "Name:" at x 72 and a rule from x 120 to 400
        // just below its baseline. The detection test expects the label "Name" from this pair.
        b.page().text(72, 700, "Name:").line(120, 698, 400, 698);
        return b.build();
    }

    template <typename T> T* child(const char* name) const
    {
        // ASSERT needs a function returning void, so a missing widget is only recorded here and
        // null is returned. Callers use the pointer straight away, which makes the printed name
        // the clue to a crash that follows.
        auto* found = view.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST(VisualFieldsWorkspaceView, PlacesNudgesFillsAndExportsAField)
{
    EditorFixture f;
    auto* list = f.child<QListWidget>("visual-fields-list");
    auto* exportButton = f.child<QPushButton>("visual-fields-export");
    EXPECT_TRUE(f.child<QWidget>("visual-fields-empty")->isVisible());
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(f.child<QPushButton>("visual-fields-calibrate")->isEnabled());
    EXPECT_EQ(f.child<QLabel>("visual-fields-status")->text(),
              QStringLiteral("Detect fields or add a manual field."));

    f.child<QPushButton>("visual-fields-add")->click();
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(f.child<QWidget>("visual-fields-empty")->isVisible());
    // Adding a field by hand reports at once, unlike detection, which leaves the reports empty.
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.child<QLabel>("visual-field-bounds")->text(), QStringLiteral("120, 620, 220 x 22"));

    // Arrow keys on the page nudge the selected field; Shift takes larger steps.
    auto* preview = f.child<VisualPDFPreview>("visual-pdf-preview");
    preview->setFocus();
    // Right adds 2 to x, from 120 to 122. Shift+Down takes 10 from y, from 620 to 610, because
    // page y grows upwards.
    QTest::keyClick(preview, Qt::Key_Right);
    QTest::keyClick(preview, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.child<QLabel>("visual-field-bounds")->text(), QStringLiteral("122, 610, 220 x 22"));
    EXPECT_EQ(f.reports.back().second, "Moved visual field.");

    QTest::keyClicks(f.child<QLineEdit>("visual-field-value"), "Jane Doe");
    EXPECT_TRUE(exportButton->isEnabled());

    // The file must be chosen before the click, since the export asks the panel for its target
    // while the click is being handled.
    f.panel.chosenFile = f.dir / "out.pdf";
    exportButton->click();
    ASSERT_EQ(f.panel.saveRequests.size(), 1u);
    // Only the last extension is dropped: "vehicle.form.pdf" keeps "vehicle.form" and gains
    // "-visual-filled.pdf".
    EXPECT_EQ(f.panel.saveRequests[0].proposedName,
              QStringLiteral("vehicle.form-visual-filled.pdf"));
    ASSERT_TRUE(std::filesystem::exists(f.dir / "out.pdf"));
    // Reading the file back with the text extractor shows that the value reached the page as text,
    // not just that a file was written.
    const auto written = PdfDocument::open(f.dir / "out.pdf");
    EXPECT_NE(PdfTextExtractor::pageText(written, 0).find("Jane Doe"), std::string::npos);
    EXPECT_EQ(f.child<QLabel>("visual-fields-status")->text(),
              QStringLiteral("Exported visual-field overlay PDF. Fields drawn: 1."));

    // Escape lets go of the selection; Delete then has nothing to remove.
    QTest::keyClick(preview, Qt::Key_Escape);
    // Page 0 of the inspector stack is the one shown without a selection.
    EXPECT_EQ(f.child<QStackedWidget>("visual-fields-inspector-stack")->currentIndex(), 0);
    EXPECT_TRUE(f.view.isVisible());
    QTest::keyClick(preview, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 1);

    f.child<QPushButton>("visual-fields-done")->click();
    EXPECT_EQ(f.view.result(), QDialog::Accepted);
    EXPECT_EQ(f.reports.back().second, "Saved confirmed visual fields.");
    ASSERT_EQ(f.reports.back().first.size(), 1u);
    EXPECT_EQ(f.reports.back().first[0].value, "Jane Doe");
}

TEST(VisualFieldsWorkspaceView, KeysInTheEntriesNeverLoseOrExportTypedText)
{
    EditorFixture f;
    f.child<QPushButton>("visual-fields-add")->click();
    auto* preview = f.child<VisualPDFPreview>("visual-pdf-preview");
    preview->setFocus();
    // The nudge puts a move before the typing, so the undo check below can tell the two apart: the
    // bounds must stay at x 122 and not fall back to 120.
    QTest::keyClick(preview, Qt::Key_Right);
    auto* value = f.child<QLineEdit>("visual-field-value");
    value->setFocus();
    QTest::keyClicks(value, "ACCT");

    // Return commits the entry; no button of the editor answers it.
    QTest::keyClick(value, Qt::Key_Return);
    // A QDialog normally passes Return on to its default button. Both kinds of entry are tried,
    // and an empty list of save requests shows that no export was started.
    QTest::keyClick(f.child<QDoubleSpinBox>("visual-field-geometry-w"), Qt::Key_Return);
    EXPECT_TRUE(f.panel.saveRequests.empty());
    EXPECT_TRUE(f.view.isVisible());

    // Undo in the entry takes back the typing, not the move before it.
    QTest::keySequence(value, QKeySequence(QKeySequence::Undo));
    // One Undo removes all four typed characters, as QLineEdit groups consecutive typing into one
    // step.
    EXPECT_EQ(value->text(), QString());
    EXPECT_EQ(f.child<QLabel>("visual-field-bounds")->text(), QStringLiteral("122, 620, 220 x 22"));
    QTest::keySequence(value, QKeySequence(QKeySequence::Redo));
    EXPECT_EQ(value->text(), QStringLiteral("ACCT"));

    // The first Escape lets go of the selection, the second closes the editor as Done does.
    QTest::keyClick(value, Qt::Key_Escape);
    EXPECT_TRUE(f.view.isVisible());
    // This key goes to the window itself, not to the entry that took the first Escape.
    QTest::keyClick(&f.view, Qt::Key_Escape);
    EXPECT_FALSE(f.view.isVisible());
    ASSERT_FALSE(f.reports.empty());
    EXPECT_EQ(f.reports.back().second, "Saved confirmed visual fields.");
    ASSERT_EQ(f.reports.back().first.size(), 1u);
    EXPECT_EQ(f.reports.back().first[0].value, "ACCT");
}

TEST(VisualFieldsWorkspaceView, TheTemplateBoxSaysWhyAPhotoCannotSaveALayout)
{
    const QString photoReason = QStringLiteral(
        "Photo layouts are not saved as templates. The fields stay with the open photo.");
    for (const bool isPhoto : {false, true}) {
        SCOPED_TRACE(isPhoto ? "photo" : "PDF");
        EditorFixture f(isPhoto);
        // A field has to be present first, or the save button could be disabled for lack of
        // anything to save and the photo case would prove nothing.
        f.child<QPushButton>("visual-fields-add")->click();
        auto* save = f.child<QPushButton>("visual-fields-save-template");
        EXPECT_EQ(save->isEnabled(), !isPhoto) << "a confirmed field is there to save";
        // Comparing the equality with the flag checks both directions: the photo shows this
        // sentence, and the PDF must show something else.
        EXPECT_EQ(f.child<QLabel>("visual-fields-template-note")->text() == photoReason, isPhoto);
        EXPECT_EQ(save->toolTip() == photoReason, isPhoto);
    }
}

TEST(VisualFieldsWorkspaceView, DetectsOnAWorkerAndShowsTheCandidates)
{
    EditorFixture f;
    auto* detect = f.child<QPushButton>("visual-fields-detect");
    detect->click();
    // The checks up to the wait run before the test returns to the event loop, so they see the
    // state the click itself left behind.
    EXPECT_FALSE(detect->isEnabled());
    EXPECT_TRUE(f.child<QPushButton>("visual-fields-cancel-detection")->isVisible());
    EXPECT_TRUE(f.child<QPushButton>("visual-fields-add")->isEnabled())
        << "the window stays usable";
    // qWaitFor keeps processing events while it polls, which lets the worker's result reach the
    // view. The limit is 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.view.model().isDetecting(); }, 60000));
    EXPECT_TRUE(detect->isEnabled());
    EXPECT_FALSE(f.child<QPushButton>("visual-fields-cancel-detection")->isVisible());
    ASSERT_FALSE(f.view.model().fields().empty());
    EXPECT_EQ(f.child<QListWidget>("visual-fields-list")->count(),
              static_cast<int>(f.view.model().fields().size()));
    // The colon of the printed "Name:" is not part of the label.
    EXPECT_EQ(f.view.model().fields()[0].label, "Name");
    EXPECT_TRUE(f.reports.empty()) << "detected fields wait for confirmation";
}

TEST(VisualFieldsWorkspaceView, ALabelTypedIntoADetectedFieldOutlivesEscapeTwice)
{
    EditorFixture f;
    f.child<QPushButton>("visual-fields-detect")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.view.model().isDetecting(); }, 60000));
    ASSERT_FALSE(f.view.model().fields().empty());
    f.view.model().select(f.view.model().fields()[0].id);
    auto* label = f.child<QLineEdit>("visual-field-label");
    label->setFocus();
    // Selecting everything makes the typing replace the detected label instead of adding to it.
    label->selectAll();
    QTest::keyClicks(label, "Full legal name");

    QTest::keyClick(label, Qt::Key_Escape);
    EXPECT_TRUE(f.view.isVisible());
    QTest::keyClick(&f.view, Qt::Key_Escape);
    EXPECT_FALSE(f.view.isVisible());
    ASSERT_FALSE(f.reports.empty());
    EXPECT_EQ(f.reports.back().second, "Saved confirmed visual fields.");
    ASSERT_EQ(f.reports.back().first.size(), 1u);
    EXPECT_EQ(f.reports.back().first[0].label, "Full legal name");
    // The test presses no button to confirm the field. Editing its label and closing the editor
    // are enough for it to be reported as confirmed.
    EXPECT_TRUE(f.reports.back().first[0].isConfirmed);
}

} // namespace
} // namespace orvane::app
