/*
 * Drives the wizard through a shown window with clicks, keys and direct session edits, then checks
 * the session, the model's view state and the widgets. ViewFixture joins one session to a view
 * whose worker runs jobs only when told to and whose panels give prepared answers, so a test
 * decides when background work ends and what the user picked. Tests that write the session
 * directly follow with changed() or advance(), then settle, before they look at widgets. Full runs
 * bind a run object to the view and wait with settleUntil; the dry-run panel is tested alone,
 * without the fixture.
 */
#include "app/wizard/BusinessWizardView.h"
#include "app/common/ApplicationEvents.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessDryRunPanels.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "app/wizard/BusinessWizardRunBinding.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/documents/PDFFormScanner.h"
#include "core/workspace/FormOutputWriting.h"

#include "WizardFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/FakeWindowPanels.h"
#include "support/ShippedCatalogue.h"
#include "support/XlsxFixtureBuilder.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane::app {
namespace {

using test::ManualWorker;
using test::textField;

using orvane::test::FakeWindowPanels;

// Members are destroyed in reverse order, so the view goes first, while the session it was built
// on and the temporary folder still exist. Keep the view last when adding members.
struct ViewFixture {
    orvane::test::TempDir folder;
    BusinessWizardSession session;
    // This and the panels pointer do not own anything: the constructor moves both objects into the
    // view, so the pointers are to be used only while the view lives.
    ManualWorker* worker = nullptr;
    FakeWindowPanels* panels = nullptr;
    std::unique_ptr<BusinessWizardView> view;

    ViewFixture()
    {
        // The raw pointer has to be taken before the move below, since the unique_ptr is null
        // afterwards.
        auto ownedWorker = std::make_unique<ManualWorker>();
        worker = ownedWorker.get();
        auto ownedPanels = std::make_unique<FakeWindowPanels>();
        panels = ownedPanels.get();
        // The template list and the working folder both lie in the temporary folder, so each test
        // starts with no stored templates and leaves nothing behind for the next.
        view = std::make_unique<BusinessWizardView>(session, BusinessWizardHost{},
                                                    std::move(ownedWorker), std::move(ownedPanels),
                                                    folder / "templates.json", folder.path());
        view->resize(1100, 700);
        // Child widgets report isVisible() as false while their window is hidden, so the
        // visibility checks in the tests depend on this call.
        view->show();
    }

    // Returns null when no child has both the name and the type T. Where several children share a
    // name it gives just one of them, so tests for such widgets search within their page or go
    // through findChildren.
    template <typename T> T* find(const char* name) const
    {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    // Delivers pending events but does not run the worker's jobs. That lets a test look at the
    // state between the start of a job and its end.
    static void settle() { QApplication::processEvents(); }
    // Runs the wizard's work and turns the event loop until `done` holds or a minute has passed.
    bool settleUntil(const std::function<bool()>& done) const
    {
        // The steady clock is not moved by changes to the system time. The limit is checked
        // between turns only, so a job that blocks inside runAll() is not cut short by it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Jobs run before events in each turn, so what a job posts can be delivered in the
            // same turn. The short sleep after them leaves time to work on other threads instead
            // of spinning.
            worker->runAll();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The condition can become true in the middle of a turn; one more pass lets the widgets
        // catch up before the caller checks them.
        settle();
        return true;
    }
    // A generate run bound to the view: a one-field template, a two-row table on the data step,
    // the package written to "out" without a folder panel.
    void bindOneFieldGenerateRun(const FormOutputWriting& writer)
    {
        // The binding connects the view to the code that carries out a run, so it has to exist
        // before a test presses the run button.
        new BusinessWizardRunBinding(
            *view, std::make_shared<WebsiteExportRecoveryStore>(folder / "Export Jobs"), writer);
        orvane::test::PdfFixtureBuilder builder;
        builder.page();
        builder.textField({.name = "full_name"});
        const std::string bytes = builder.build();
        auto document = std::make_shared<const PdfDocument>(PdfDocument::fromBytes(bytes));
        BusinessWizardInputs in;
        in.document = document;
        // One scan yields both the fields and their widgets, so the two lists describe the same
        // document.
        auto scan = PDFFormScanner::scanWithWidgets(*document, orvane::test::shippedCatalogue());
        in.fields = std::move(scan.fields);
        in.widgets = std::move(scan.widgets);
        in.templateURL = folder.write("w9.pdf", bytes);
        // With a forced directory the run has its destination at once, and the finished package
        // can be looked for at a known path.
        in.forcedOutputDirectory = folder / "out";
        std::filesystem::create_directory(*in.forcedOutputDirectory);
        view->model().setInputs(in);
        // The session is written directly and the view is not told, so callers go on with
        // advance(), which takes the wizard from the data step to the review.
        session.draft.task = BusinessWizardTask::generate;
        session.draft.step = BusinessWizardStep::data;
        // The column has the same name as the template's field, so leaving the data step can map
        // it without a picker. The two rows are why callers wait for two validation rows.
        session.table = std::make_shared<const BatchDataTable>(BatchDataTable{
            "people.csv", {"full_name"}, {{{"full_name", "Ada"}}, {{"full_name", "Bo"}}}});
    }
};

// Next stays disabled until a card sets a task. The click on it then leads to the template step,
// where the footer gives the reason that blocks and the step list marks the first step completed
// and the second current.
TEST(BusinessWizardView, CardsAndFooterDriveTheSteps)
{
    ViewFixture f;
    ViewFixture::settle();
    auto* next = f.find<QPushButton>("business-next");
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(f.find<QPushButton>("business-back")->isVisible());

    QTest::mouseClick(f.find<QPushButton>("business-task-generate"), Qt::LeftButton);
    ViewFixture::settle();
    EXPECT_EQ(f.session.draft.task, BusinessWizardTask::generate);
    EXPECT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    ViewFixture::settle();
    EXPECT_EQ(f.session.draft.step, BusinessWizardStep::template_);
    EXPECT_EQ(f.find<QLabel>("business-blocking-reason")->text(),
              "Choose a PDF or DOCX template with supported fields.");
    EXPECT_TRUE(f.find<QWidget>("business-template-step")->isVisible());
    EXPECT_TRUE(f.find<QPushButton>("business-back")->isVisible());
    EXPECT_EQ(f.find<QWidget>("business-step-2-template")->accessibleDescription(), "Current");
    EXPECT_EQ(f.find<QWidget>("business-step-1-task")->accessibleDescription(), "Completed");
}

// A keyboard user whose focus was on the page that goes finds it on the page that comes.
TEST(BusinessWizardView, FocusOnAStepsPageMovesToTheNextStepsPage)
{
    ViewFixture f;
    f.view->activateWindow();
    // Qt reports no focus widget while none of the application's windows is active, so the focus
    // checks would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.view.get()));
    ViewFixture::settle();
    auto* generate = f.find<QPushButton>("business-task-generate");
    ASSERT_TRUE(generate);
    generate->setFocus();
    QTest::keyClick(generate, Qt::Key_Space);
    ViewFixture::settle();
    ASSERT_EQ(f.session.draft.task, BusinessWizardTask::generate);
    // The model is advanced directly rather than by the footer button, so the focus is still on
    // the card when its page goes, which is the case under test.
    f.view->model().advance();
    ViewFixture::settle();
    auto* page = f.find<QWidget>("business-template-step");
    ASSERT_TRUE(page && page->isVisible());
    EXPECT_FALSE(f.find<QWidget>("business-task-step")->isVisible());
    ASSERT_TRUE(QApplication::focusWidget());
    // Any widget inside the new page will do; the test does not fix which one takes the focus. The
    // object name is printed to show where it went instead.
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();

    // Back too, where the focus chain runs on to the footer rather than to the earlier page.
    f.find<QPushButton>("business-open-template")->setFocus();
    f.view->model().back();
    ViewFixture::settle();
    page = f.find<QWidget>("business-task-step");
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();
}

// No task has been chosen yet, but a template is already loaded, so picking a card puts work at
// stake and raises the question. Dismissing it has to leave the task unset and also clear the
// pending change.
TEST(BusinessWizardView, ChangingTheWorkflowAsksAndEscapeKeepsTheWork)
{
    ViewFixture f;
    BusinessWizardInputs in;
    in.document = test::WizardFixture::pdfStandIn();
    in.fields = {textField("0_name", "name", "Name")};
    in.templateURL = f.folder / "w9.pdf";
    f.view->model().setInputs(in);
    ViewFixture::settle();
    // The answer is set before the click, because the fake panels use it when the alert comes up.
    // It returns the alert's own escape button, so the test does not depend on the order of the
    // buttons.
    f.panels->answerAlert = [](const WindowPanels::Alert& alert) { return alert.escapeButton; };
    QTest::mouseClick(f.find<QPushButton>("business-task-recover"), Qt::LeftButton);
    ViewFixture::settle();
    const auto alerts = f.panels->alertsNamed(QStringLiteral("business-change-workflow"));
    ASSERT_EQ(alerts.size(), 1u);
    // escapeButton is an optional index into the buttons; value() throws if the alert has none,
    // which fails the test.
    EXPECT_EQ(alerts[0].buttons[alerts[0].escapeButton.value()].title, QStringLiteral("Cancel"));
    EXPECT_EQ(alerts[0].defaultButton, alerts[0].escapeButton) << "Return keeps the work too";
    EXPECT_FALSE(f.session.draft.task);
    EXPECT_FALSE(f.view->model().view.pendingTaskChange);
}

// Follows an import from the chosen file to the preview table. The CSV headers equal the labels of
// the two fields, so the step can also report that the automatic mapping is ready.
TEST(BusinessWizardView, ImportFillsThePreview)
{
    ViewFixture f;
    BusinessWizardInputs in;
    in.document = test::WizardFixture::pdfStandIn();
    in.fields = {textField("0_name", "name", "Name"), textField("0_mail", "mail", "Email")};
    in.templateURL = f.folder / "w9.pdf";
    f.view->model().setInputs(in);
    f.session.draft.task = BusinessWizardTask::generate;
    f.session.draft.step = BusinessWizardStep::data;
    // Task and step were written straight into the session; changed() makes the view show the data
    // page that the click below needs.
    f.view->model().changed();
    ViewFixture::settle();
    f.panels->chosenFile =
        f.folder.write("people.csv", "Name,Email\nAda,ada@example.com\nBo,bo@x.org\n");
    // The recover task's page has a button of the same name.
    auto* page = f.find<QWidget>("business-data-step");
    ASSERT_TRUE(page && page->isVisible());
    QTest::mouseClick(page->findChild<QPushButton*>("business-import-data"), Qt::LeftButton);
    ViewFixture::settle();
    // The import is queued but not yet run, since settle() leaves the worker alone. Calling
    // runAll() first would miss the progress display altogether.
    EXPECT_TRUE(f.find<QWidget>("business-import-progress")->isVisible());
    f.worker->runAll();
    ViewFixture::settle();
    EXPECT_FALSE(f.find<QWidget>("business-import-progress")->isVisible());
    auto* preview = f.find<QTableWidget>("business-data-preview");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->rowCount(), 2);
    // Rows count from 0 without the header, so row 1 is the second person in the file.
    EXPECT_EQ(preview->item(1, 0)->text(), "Bo");
    EXPECT_TRUE(f.find<QWidget>("business-auto-map-ready"));
}

// A hidden sheet is offered after the visible ones and marked so; picking it reads the sheet
// by its own name.
TEST(BusinessWizardView, TheSheetPickerMarksHiddenSheets)
{
    ViewFixture f;
    BusinessWizardInputs in;
    in.document = test::WizardFixture::pdfStandIn();
    in.fields = {textField("0_name", "name", "Name")};
    in.templateURL = f.folder / "w9.pdf";
    f.view->model().setInputs(in);
    f.session.draft.task = BusinessWizardTask::generate;
    f.session.draft.step = BusinessWizardStep::data;
    f.view->model().changed();
    ViewFixture::settle();
    orvane::test::XlsxFixture workbook;
    // The hidden sheet comes first in the workbook on purpose: People at index 0 of the picker
    // then shows that the order was changed, not just taken over from the file.
    workbook.sheets = {
        {"Lookups", orvane::test::inlineRow(1, {"Code"}) + orvane::test::inlineRow(2, {"CA"}), "",
         "hidden"},
        {"People", orvane::test::inlineRow(1, {"Name"}) + orvane::test::inlineRow(2, {"Ada"}), "",
         std::nullopt},
    };
    f.panels->chosenFile = f.folder.write("people.xlsx", orvane::test::xlsxArchive(workbook));
    auto* page = f.find<QWidget>("business-data-step");
    ASSERT_TRUE(page && page->isVisible());
    QTest::mouseClick(page->findChild<QPushButton*>("business-import-data"), Qt::LeftButton);
    f.worker->runAll();
    ViewFixture::settle();
    auto* picker = f.find<QComboBox>("business-sheet-picker");
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), "People");
    EXPECT_EQ(picker->itemText(1), "Lookups (hidden)");
    EXPECT_EQ(picker->currentIndex(), 0);

    // Setting the index in code does not emit activated(), which Qt reserves for a user's choice,
    // so the signal is emitted by hand to start the reading of the other sheet.
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    f.worker->runAll();
    ViewFixture::settle();
    // The session keeps the plain sheet name. The "(hidden)" mark belongs to the picker's text and
    // would match no sheet in the workbook.
    EXPECT_EQ(f.session.selectedSheetName, "Lookups");
    ASSERT_TRUE(f.session.table);
    EXPECT_EQ(f.session.table->headers, std::vector<std::string>{"Code"});
    EXPECT_EQ(picker->currentIndex(), 1);
}

// The data step shows its dry-run panel again at every refresh; rows whose text is unchanged
// stay the same widgets, so text the user selected in one (to copy an error) stays selected.
TEST(BusinessWizardView, ASelectionInADryRunRowSurvivesTheStepsRefreshes)
{
    BusinessDryRunPanel panel;
    BusinessDryRunValidation::Panel errors;
    errors.kind = BusinessDryRunValidation::Panel::Kind::errors;
    errors.errorRowCount = 1;
    errors.rowCount = 3;
    errors.listedErrors = {{2, "Value exceeds this PDF field's maximum length."}};
    panel.display(errors);
    auto* details = panel.findChild<QToolButton*>("business-data-validation-error-details");
    ASSERT_TRUE(details);
    details->setChecked(true);
    // A QPointer turns null when its label is deleted, which is how the checks below tell a kept
    // row from a rebuilt one.
    QPointer<QLabel> row;
    for (auto* label : panel.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Row 2"))) {
            row = label;
        }
    }
    ASSERT_TRUE(row);
    // Five characters from position 0 select "Row 2".
    row->setSelection(0, 5);
    ASSERT_TRUE(row->hasSelectedText());

    panel.display(errors);
    ASSERT_TRUE(row) << "the unchanged row was rebuilt";
    EXPECT_TRUE(row->hasSelectedText());
    errors.listedErrors = {{3, "Another error."}};
    panel.display(errors);
    // There is no event loop turn between display() and this check, so the old row has to be
    // deleted within the call. A deferred deletion would leave the pointer set and the old text in
    // the list gathered below.
    EXPECT_FALSE(row) << "a changed row is shown anew";
    QStringList rows;
    for (const auto* label : panel.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Row "))) {
            rows.push_back(label->text());
        }
    }
    EXPECT_EQ(rows, QStringList{QStringLiteral("Row 3: Another error.")});
}

// Goes from a page too tall for the window to a short one in the same scroll area. If the long
// page's height still counted after the switch, the scroll bar would stay on the short page.
TEST(BusinessWizardView, AShortStepAfterALongOneDoesNotScroll)
{
    ViewFixture f;
    // The low window and the table of 40 rows together make the data step overflow; the first
    // scroll bar check confirms that before the switch.
    f.view->resize(1100, 520);
    f.session.draft.task = BusinessWizardTask::generate;
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Name", "Email"}, 40));
    f.session.draft.step = BusinessWizardStep::data;
    f.view->model().changed();
    ViewFixture::settle();
    auto* scroll = f.find<QScrollArea>("business-step-content");
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the data step is the long one";

    f.session.draft.step = BusinessWizardStep::task;
    f.view->model().changed();
    // The layout requests take a few turns of the event loop.
    for (int i = 0; i < 5; ++i) {
        ViewFixture::settle();
    }
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
        << scroll->widget()->minimumSizeHint().height() << " in " << scroll->viewport()->height();
}

// With nothing mapped yet, the review names the fields that block and offers their pickers where
// the user reads that, not only among all the mappings; the footer's line naming them stays one
// line however long their names (a form's tooltips can be paragraphs), the whole in its tooltip.
TEST(BusinessWizardView, TheReviewOffersTheBlockingFieldsPickerWhenNothingIsMapped)
{
    ViewFixture f;
    BusinessWizardInputs in;
    in.document = test::WizardFixture::pdfStandIn();
    // The fourth argument makes a field required. With the six added below, seven fields block the
    // review, while the email field is optional and does not.
    in.fields = {textField("0_name", "name", "Name", true), textField("0_mail", "mail", "Email")};
    const QString longName = QStringLiteral(
        "Section 1. Employee Information and Attestation. I attest, under penalty of perjury, "
        "that this information is true and correct");
    for (int i = 1; i <= 6; ++i) {
        const auto id = "0_attest" + std::to_string(i);
        in.fields.push_back(textField(id, id, toStdString(longName) + std::to_string(i), true));
    }
    in.templateURL = f.folder / "w9.pdf";
    f.view->model().setInputs(in);
    f.session.draft.task = BusinessWizardTask::generate;
    // Neither header resembles a field's label, so the automatic mapping below finds nothing and
    // all seven required fields remain open.
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"Given", "Post"}, 2));
    f.view->model().review().applyAutomaticMappings(*f.session.table);
    f.session.draft.step = BusinessWizardStep::review;
    f.view->model().changed();
    ViewFixture::settle();
    QComboBox* shown = nullptr;
    // The same picker name is used in the list of blocking fields and among all the mappings, so
    // the search keeps one that is visible instead of the first one found.
    for (auto* picker : f.view->findChildren<QComboBox*>("business-mapping-0_name")) {
        shown = picker->isVisible() ? picker : shown;
    }
    ASSERT_TRUE(shown) << "no picker for the required field in sight";
    auto* reason = f.find<QLabel>("business-blocking-reason");
    ASSERT_TRUE(reason);
    // The limit of two font heights leaves room for margins around one line of text but not for
    // the long names wrapped over several.
    EXPECT_LE(reason->height(), 2 * reason->fontMetrics().height());
    // The suffix 6 belongs to the last field added, so finding it shows that the tooltip was not
    // cut off before the end of the list.
    EXPECT_TRUE(reason->toolTip().contains(longName + QStringLiteral("6")));
    EXPECT_EQ(f.view->findChildren<QComboBox*>("business-mapping-0_mail").size(), 1)
        << "a field that does not block is only among all the mappings";
    // The item is looked up by its data, the column's header, so the test does not depend on its
    // position or on the text shown. As with the sheet picker, activated() has to be emitted by
    // hand.
    shown->setCurrentIndex(shown->findData(QStringLiteral("Given")));
    emit shown->activated(shown->currentIndex());
    ViewFixture::settle();
    EXPECT_EQ(f.view->model().review().mappingSelection("0_name"), "Given");
    // Seven fields blocked at first; with the name mapped, the six attestation fields are left.
    EXPECT_EQ(f.view->model().review().reviewAttention().size(), 6u) << "the name is mapped";
}

// A blocking field given a column stays listed while its picker has the focus, so the arrow keys
// can go on through the columns; Tab then goes on to the next blocking field, and past the list
// once none is left, never to nowhere.
TEST(BusinessWizardView, MappingABlockingFieldKeepsTheFocusInItsPlace)
{
    ViewFixture f;
    f.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.view.get()));
    BusinessWizardInputs in;
    in.document = test::WizardFixture::pdfStandIn();
    in.fields = {textField("0_a", "a", "Alpha", true), textField("0_b", "b", "Beta", true),
                 textField("0_c", "c", "Gamma", true)};
    in.templateURL = f.folder / "w9.pdf";
    f.view->model().setInputs(in);
    f.session.draft.task = BusinessWizardTask::generate;
    // The headers match none of the three labels, so all three fields start out in the list of
    // blocking fields.
    f.session.table = std::make_shared<const BatchDataTable>(test::tableOf({"One", "Two"}, 2));
    f.view->model().review().applyAutomaticMappings(*f.session.table);
    f.session.draft.step = BusinessWizardStep::review;
    f.view->model().changed();
    ViewFixture::settle();
    auto* rows = f.find<QWidget>("business-review-attention-rows");
    ASSERT_TRUE(rows && rows->isVisible());
    // All the mappings further down have pickers of the same names.
    const auto focusName = [rows] {
        QWidget* focused = QApplication::focusWidget();
        return !focused                       ? std::string("(none)")
               : !rows->isAncestorOf(focused) ? std::string("(off the list)")
                                              : toStdString(focused->objectName());
    };
    const auto listed = [rows] {
        std::vector<std::string> names;
        for (auto* picker : rows->findChildren<QComboBox*>()) {
            // "business-mapping-" is 17 characters long, so "business-mapping-0_b" becomes "0_b".
            // The sort below makes the result independent of the order of the child widgets.
            names.push_back(toStdString(picker->objectName().mid(17)));
        }
        std::ranges::sort(names);
        return names;
    };
    const auto press = [](Qt::Key key) {
        // The key goes to whatever has the focus at that moment, as it would for a user, so each
        // press builds on where the one before left the focus.
        QTest::keyClick(QApplication::focusWidget(), key);
        ViewFixture::settle();
        ViewFixture::settle();
    };

    auto* beta = rows->findChild<QComboBox*>(QStringLiteral("business-mapping-0_b"));
    ASSERT_TRUE(beta);
    beta->setFocus(Qt::TabFocusReason);
    // The picker starts on its unmapped entry: the first Down selects One, the second Two. The
    // second press reaches the same picker only if the field stayed listed after the first had
    // mapped it.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(f.view->model().review().mappingSelection("0_b"), "Two");
    EXPECT_EQ(focusName(), "business-mapping-0_b");
    EXPECT_EQ(listed(), (std::vector<std::string>{"0_a", "0_b", "0_c"}));

    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "business-mapping-0_c");
    // Field 0_b stayed while it had the focus and goes once Tab has left it. The focus must
    // already be on 0_c by then, or it would vanish with the removed picker.
    EXPECT_EQ(listed(), (std::vector<std::string>{"0_a", "0_c"})) << "mapped, left behind";

    press(Qt::Key_Down);
    // Field 0_c is mapped by the Down before and leaves the list here. Going backwards skips the
    // removed 0_b and lands on 0_a, the one field still open.
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusName(), "business-mapping-0_a");
    press(Qt::Key_Down);
    // All three fields are mapped now; 0_a is listed only because its picker still has the focus.
    EXPECT_EQ(listed(), (std::vector<std::string>{"0_a"}));
    press(Qt::Key_Tab);
    EXPECT_TRUE(f.view->model().review().reviewAttention().empty());
    ASSERT_TRUE(QApplication::focusWidget()) << "the focus was dropped";
    EXPECT_TRUE(f.view->isAncestorOf(QApplication::focusWidget()));
    // With its last row gone the list is hidden, so the focus had to find a place elsewhere in the
    // window.
    EXPECT_FALSE(rows->isVisible());
}

// Takes a small run from the data step to a finished package: mapping, dry run, review, run, then
// a new start. Each stage is waited for, because the next button is usable only once the stage
// before has ended.
TEST(BusinessWizardView, TheRunStepDeliversThePackageOnceTheDryRunPassed)
{
    ViewFixture f;
    DirectFormOutputWriter writer;
    f.bindOneFieldGenerateRun(writer);
    auto& frame = f.view->model();

    // Leaving the data step maps the columns; the dry run on a worker then lets the review pass.
    frame.advance();
    // Both halves are needed: isValidating is also false when no check is under way, and two
    // result rows show that the check has covered the whole table.
    ASSERT_TRUE(f.settleUntil(
        [&] { return !f.session.isValidating && f.session.validationRows.size() == 2; }));
    auto* valid = f.find<QWidget>("business-review-data-valid");
    ASSERT_TRUE(valid);
    EXPECT_TRUE(valid->isVisible());
    EXPECT_TRUE(f.find<QPushButton>("business-next")->isEnabled());
    QTest::mouseClick(f.find<QPushButton>("business-next"), Qt::LeftButton);
    ViewFixture::settle();
    ASSERT_EQ(f.session.draft.step, BusinessWizardStep::run);
    auto* primary = f.find<QPushButton>("business-run-primary");
    ASSERT_TRUE(primary && primary->isVisible());
    QTest::mouseClick(primary, Qt::LeftButton);
    // Checked before any events are processed, so the click itself has to mark the run as started.
    // The wait below relies on that; otherwise it could return before the run had begun.
    EXPECT_TRUE(frame.view.isRunning);
    ASSERT_TRUE(f.settleUntil([&] { return !frame.view.isRunning; }));

    const auto package = f.folder / "out" / "Generated-Forms.zip";
    EXPECT_TRUE(frame.view.didCompleteRun);
    EXPECT_EQ(frame.view.completedPackageURL, package);
    EXPECT_FALSE(frame.view.errorMessage);
    // Reading the package back shows that it is a complete archive and not merely a file at the
    // expected path.
    EXPECT_NO_THROW(BusinessPackageArchive::read(package));
    auto* success = f.find<QLabel>("business-run-success");
    ASSERT_TRUE(success);
    EXPECT_TRUE(success->isVisible());
    EXPECT_TRUE(primary->isEnabled());

    // Starting anew forgets the run's result as well as the wizard's.
    QTest::mouseClick(f.find<QPushButton>("business-start-new"), Qt::LeftButton);
    ViewFixture::settle();
    EXPECT_EQ(f.session.draft.step, BusinessWizardStep::task);
    EXPECT_FALSE(frame.view.resultMessage);
    EXPECT_FALSE(frame.view.didCompleteRun);
}

// Quitting under a run cancels it and closes the window once it has ended: no notice of the
// cancelled run is left behind to hold the process open.
TEST(BusinessWizardView, ARunCancelledByQuittingEndsWithoutANotice)
{
    ViewFixture f;
    DirectFormOutputWriter writer;
    f.bindOneFieldGenerateRun(writer);
    auto& frame = f.view->model();
    frame.advance();
    ASSERT_TRUE(f.settleUntil(
        [&] { return !f.session.isValidating && f.session.validationRows.size() == 2; }));
    QTest::mouseClick(f.find<QPushButton>("business-next"), Qt::LeftButton);
    ViewFixture::settle();
    auto* primary = f.find<QPushButton>("business-run-primary");
    ASSERT_TRUE(primary);

    // Both ways of cancelling go through the same wizard in turn, so the second pass also shows
    // that a cancelled run can be started again. The cancel in the wizard leaves one notice and
    // serves as the contrast to quitting, which leaves none.
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "cancelled by quitting" : "cancelled in the wizard");
        QTest::mouseClick(primary, Qt::LeftButton);
        ASSERT_TRUE(frame.view.isRunning);
        if (quitting) {
            // Quitting reaches the run through this application-wide signal and not through a
            // widget of the wizard.
            emit ApplicationEvents::shared().businessRunCancelRequested();
        } else {
            QTest::mouseClick(f.find<QPushButton>("business-run-cancel"), Qt::LeftButton);
        }
        ASSERT_TRUE(f.settleUntil([&] { return !frame.view.isRunning; }));
        EXPECT_FALSE(std::filesystem::exists(f.folder / "out" / "Generated-Forms.zip"));
        const auto notices = f.panels->alertsNamed(QStringLiteral("business-wizard-error"));
        EXPECT_EQ(notices.size(), quitting ? 0U : 1U);
        // Without this the notice of the first pass would be counted in the second, where none is
        // expected.
        f.panels->alerts.clear();
    }
}

// "Choose Files…" takes completed PDFs and ZIPs of them picked together in one panel.
TEST(BusinessWizardView, ChooseFilesTakesSeveralCompletedPDFsAndZIPsAtOnce)
{
    ViewFixture f;
    DirectFormOutputWriter writer;
    new BusinessWizardRunBinding(
        *f.view, std::make_shared<WebsiteExportRecoveryStore>(f.folder / "Export Jobs"), writer);
    // One builder makes both the blank template and the completed copies, so they differ only in
    // the field's value and the copies fit the template.
    const auto form = [](std::optional<std::string> value) {
        orvane::test::PdfFixtureBuilder builder;
        builder.page();
        builder.textField({.name = "full_name", .value = std::move(value)});
        return builder.build();
    };
    const std::string bytes = form(std::nullopt);
    auto document = std::make_shared<const PdfDocument>(PdfDocument::fromBytes(bytes));
    BusinessWizardInputs in;
    in.document = document;
    in.fields = PDFFormScanner::scan(*document, orvane::test::shippedCatalogue());
    in.templateURL = f.folder.write("w9.pdf", bytes);
    auto& frame = f.view->model();
    frame.setInputs(in);
    f.session.draft.task = BusinessWizardTask::recover;
    f.session.draft.step = BusinessWizardStep::data;
    frame.changed();
    ViewFixture::settle();

    // An ASSERT in here ends just the lambda and not the test, so the checks after each call still
    // run.
    const auto chooseFiles = [&] {
        auto* page = f.find<QWidget>("business-recovery-data-step");
        ASSERT_TRUE(page && page->isVisible());
        QTest::mouseClick(page->findChild<QPushButton*>("business-import-data"), Qt::LeftButton);
        ViewFixture::settle();
        QMenu* menu = nullptr;
        // The view may hold more than one menu of this name, so the one now open is picked by its
        // visibility.
        for (auto* shown : f.view->findChildren<QMenu*>("business-recovery-input-menu")) {
            if (shown->isVisible()) {
                menu = shown;
            }
        }
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[1]->text(), "Choose Folder…");
        // trigger() runs the action without the mouse and does not close the menu, so it is closed
        // by hand; otherwise it would still be open at the next call.
        menu->actions()[0]->trigger();
        menu->close();
        ViewFixture::settle();
    };
    // b.pdf is put before a.pdf so that the result shows whether the order of picking is kept or
    // the names are sorted.
    f.panels->chosenFiles = {
        f.folder.write("b.pdf", form("Bo")), f.folder.write("a.pdf", form("Ada")),
        f.folder.write("more.zip",
                       orvane::test::rawZip({{.name = "c.pdf", .payload = form("Cy")},
                                             {.name = "d.pdf", .payload = form("Di")}}))};
    chooseFiles();
    ASSERT_FALSE(f.panels->openRequests.empty());
    EXPECT_EQ(f.panels->openRequests.back().objectName, "business-recovery-panel");
    EXPECT_FALSE(f.panels->openRequests.back().folder);
    ASSERT_TRUE(f.settleUntil([&] { return !frame.view.isCheckingRecoveryInputs; }));

    std::vector<std::string> names;
    for (const auto& url : f.session.recoveryURLs) {
        names.push_back(url.filename().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b.pdf", "a.pdf", "c.pdf", "d.pdf"}))
        << "in the panel's order, the archive's PDFs in its place";
    // The two loose PDFs are used where they lie; the one ZIP accounts for the single temporary
    // folder.
    EXPECT_EQ(f.session.recoveryTemporaryRoots.size(), 1u);
    EXPECT_TRUE(f.session.recoveryInputsMatchTemplate);
    ASSERT_TRUE(f.session.recovery);
    EXPECT_EQ(f.session.recovery->recoveredDocuments, 4);

    // A cancelled panel keeps the selection.
    f.panels->chosenFiles.clear();
    chooseFiles();
    ViewFixture::settle();
    EXPECT_FALSE(frame.view.isCheckingRecoveryInputs);
    EXPECT_EQ(f.session.recoveryURLs.size(), 4u);
}

} // namespace
} // namespace orvane::app
