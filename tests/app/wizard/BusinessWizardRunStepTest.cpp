/*
 * Runs the wizard's run step and its controller with real Qt widgets, from starting a run to
 * finding the zip on disk. A fixture builds and scans a one-field PDF, then hands out requests
 * whose snapshot is made by a callback. The tests start a run on the controller, pump the event
 * loop until the state says it has stopped, and compare widgets, raised errors and the output
 * folder with what the user should see. The last test stands apart and covers the help sheet's
 * Return key.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/wizard/BusinessBatchHelpSheet.h"
#include "app/wizard/BusinessWizardRunController.h"
#include "app/wizard/BusinessWizardRunStep.h"
#include "core/batch/BatchFormEngine.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/workspace/FormOutputWriting.h"
#include "support/PdfFixtureBuilder.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

// Qt delivers queued signals and posted calls only while events are processed, so this pumps the
// loop instead of blocking. It returns false after 60 seconds, and the callers' ASSERT_TRUE turns
// a stuck run into a failure rather than a hang.
bool waitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // The 20 ms is an upper limit: the call returns sooner when no events are pending, and the
        // short sleep then keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Member order matters: the controller is built from home and writer, and the step from the
// controller. Destruction runs in reverse, so each one goes before what it was built on.
struct RunStepFixture {
    test::TempDir home;
    DirectFormOutputWriter writer;
    BusinessWizardRunController controller{
        std::make_shared<WebsiteExportRecoveryStore>(home / "Export Jobs"), writer};
    BusinessWizardRunStep step{controller};
    std::string templateBytes;
    PDFFormScan scan;

    RunStepFixture()
    {
        test::PdfFixtureBuilder builder;
        builder.page();
        builder.textField({.name = "full_name"});
        templateBytes = builder.build();
        scan = PDFFormScanner::scanWithWidgets(PdfDocument::fromBytes(templateBytes),
                                               orvane::test::shippedCatalogue());
        // The recovery store's "Export Jobs" folder sits beside "out", not inside it, so a check
        // that "out" is empty looks at deliveries alone.
        std::filesystem::create_directory(home / "out");
        step.setTask(BusinessWizardTask::generate);
        step.resize(700, 400);
        // A child widget reports isVisible() as false while its window is hidden, so the
        // visibility checks need the step to be shown first.
        step.show();
    }

    // Returns a request with its readiness flags set; a test that wants a refusal clears one of
    // them. The snapshot callback captures this, so a request must not outlive its fixture.
    BusinessWizardRunRequest request(int rows)
    {
        BusinessWizardRunRequest request;
        request.task = BusinessWizardTask::generate;
        request.hasPDFTemplateWithFields = true;
        request.hasUsableTemplate = true;
        request.isGenerateReviewReady = true;
        request.forcedOutputDirectory = home / "out";
        request.snapshot = [this, rows] {
            BusinessWizardRunSnapshot snapshot;
            snapshot.templateBytes = templateBytes;
            snapshot.fields = scan.fields;
            snapshot.widgets = scan.widgets;
            BatchDataTable table{"people.csv", {"Full Name"}, {}};
            for (int i = 0; i < rows; ++i) {
                table.rows.push_back({{"Full Name", "Person " + std::to_string(i)}});
            }
            // The headers must be read before the next statement moves the table into shared,
            // read-only ownership.
            snapshot.mappings = BatchFormEngine::suggestMappings(scan.fields, table.headers);
            snapshot.table = std::make_shared<const BatchDataTable>(std::move(table));
            return snapshot;
        };
        return request;
    }

    // Finds a widget by its exact object name and gives null when none matches, so a renamed
    // widget shows up here first.
    template <typename T> T* child(const char* name)
    {
        return step.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST(BusinessWizardRunStep, RunShowsProgressThenTheResultAndItsButtons)
{
    RunStepFixture f;
    std::vector<bool> hostStates;
    f.controller.model().onRunStateChanged = [&](bool running) { hostStates.push_back(running); };
    f.controller.run(f.request(3));
    // No events have been pumped since run(), so the progress row must already be there when run()
    // returns.
    ASSERT_NE(f.child<QWidget>("business-run-progress"), nullptr);
    EXPECT_TRUE(f.child<QWidget>("business-run-progress")->isVisible());
    EXPECT_TRUE(f.child<QPushButton>("business-run-cancel")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !f.controller.state().isRunning; }));

    EXPECT_FALSE(f.child<QWidget>("business-run-progress")->isVisible());
    auto* success = f.child<QLabel>("business-run-success");
    ASSERT_NE(success, nullptr);
    EXPECT_TRUE(success->isVisible());
    EXPECT_EQ(f.child<QLabel>("business-run-message")->text(),
              QStringLiteral("Generated 3 forms in Generated-Forms.zip."));
    for (const char* name : {"business-open-package", "business-show-in-finder",
                             "business-run-again", "business-start-new"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(f.child<QPushButton>(name), nullptr);
        EXPECT_TRUE(f.child<QPushButton>(name)->isVisible());
    }
    // One true and one false: the host hears of the start and the end once each.
    EXPECT_EQ(hostStates, (std::vector<bool>{true, false}));
    EXPECT_NO_THROW(BusinessPackageArchive::read(f.home / "out" / "Generated-Forms.zip"));

    // "Run Again" into the same folder numbers the new package.
    QSignalSpy again(&f.step, &BusinessWizardRunStep::runAgainRequested);
    // The click only has to emit the signal; the test then plays the host and starts the second
    // run itself.
    f.child<QPushButton>("business-run-again")->click();
    EXPECT_EQ(again.count(), 1);
    f.controller.runAgain(f.request(2));
    ASSERT_TRUE(waitUntil([&] { return !f.controller.state().isRunning; }));
    EXPECT_TRUE(std::filesystem::exists(f.home / "out" / "Generated-Forms (2).zip"));
}

TEST(BusinessWizardRunStep, CancelHalfWayKeepsNothingAndRaisesTheSentence)
{
    RunStepFixture f;
    QSignalSpy errors(&f.controller, &BusinessWizardRunController::errorRaised);
    f.controller.run(f.request(2000));
    // Waiting for 20 of 2000 records puts the cancel well inside the work, neither before it
    // starts nor after it ends.
    ASSERT_TRUE(waitUntil([&] { return f.controller.state().runCompleted >= 20; }));
    f.child<QPushButton>("business-run-cancel")->click();
    EXPECT_FALSE(f.child<QPushButton>("business-run-cancel")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !f.controller.state().isRunning; }));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.front().front().toString(),
              QStringLiteral("Cancelled. No incomplete package was kept."));
    EXPECT_TRUE(std::filesystem::is_empty(f.home / "out"));
    EXPECT_FALSE(f.child<QWidget>("business-pending-export")->isVisible());
}

TEST(BusinessWizardRunStep, BlockedRunAndCancelledFolderPanelChangeNothing)
{
    RunStepFixture f;
    QSignalSpy errors(&f.controller, &BusinessWizardRunController::errorRaised);
    auto request = f.request(1);
    request.isGenerateReviewReady = false;
    f.controller.run(request);
    // There is no wait before this check, as the refusal is raised inside run() itself.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(
        errors.front().front().toString(),
        QStringLiteral("Correct mapping or data validation errors before generating a package."));

    int asked = 0;
    f.controller.setChooseFolder(
        [&](const QString&, const BusinessWizardRunController::Chosen& done) {
            ++asked;
            done(std::nullopt);
        });
    request = f.request(1);
    request.forcedOutputDirectory.reset();
    f.controller.run(request);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(f.controller.state().isRunning);
    // The one error is still that of the blocked run: closing the panel is not reported as a
    // failure.
    EXPECT_EQ(errors.count(), 1);

    // A template changed on disk is said before the folder panel, and again when it changed
    // while the panel was open.
    bool isChanged = true;
    // The flag is captured by reference, so the same request gives a new answer each time the flag
    // is flipped below.
    request.templateChangedOnDisk = [&isChanged] {
        return isChanged ? std::optional<std::string>("The template changed.") : std::nullopt;
    };
    f.controller.run(request);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.back().front().toString(), QStringLiteral("The template changed."));
    isChanged = false;
    f.controller.setChooseFolder(
        [&](const QString&, const BusinessWizardRunController::Chosen& done) {
            ++asked;
            // Flipping the flag before the folder is handed back means that only a second check,
            // made after the panel, can catch the change.
            isChanged = true;
            done(f.home / "out");
        });
    f.controller.run(request);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(errors.count(), 3);
    EXPECT_FALSE(f.controller.state().isRunning);
    EXPECT_TRUE(std::filesystem::is_empty(f.home / "out"));
}

TEST(BusinessBatchHelpSheet, ReturnClosesItLikeDone)
{
    BusinessBatchHelpSheet sheet;
    sheet.show();
    // The key press is sent only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* guide = sheet.findChild<QLabel*>(QStringLiteral("business-batch-help-guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->text().endsWith(QStringLiteral("Documents stay on this computer.")));
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
} // namespace orvane::app
