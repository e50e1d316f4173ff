/*
 * Tests the package run's states with hand-driven queues in place of threads, so each test picks
 * the exact moment at which a cancel or a failure lands. A fixture gives the run a fake engine, a
 * writer that can fail or cut files short, and a clock the test can move, while the recovery store
 * and the archive code are the real ones. A test starts a run, steps or drains the queues, then
 * compares the state, the host callbacks, the output folder and the staged packages. The recurring
 * rule is that a finished package survives a failed delivery and can be exported again.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WizardTestQueues.h"
#include "app/wizard/BusinessWizardRun.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/common/Error.h"
#include "core/workspace/FormOutputWriting.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

using namespace std::chrono_literals;

// Taken once, so each fixture starts from the same instant; expiry is reached by moving the
// fixture's own copy, not by waiting.
const BusinessWizardRun::Clock::time_point testNow =
    BusinessWizardRun::Clock::now() + std::chrono::hours(1);

// A small verified package, as the archive writes it.
std::string packageBytes()
{
    BusinessPackageManifest manifest;
    manifest.createdAt = std::chrono::floor<std::chrono::seconds>(testNow);
    manifest.templateFingerprint = "sha256:unknown";
    // This count is independent of FakeEngine::records: the number in a sentence such as
    // "Generated 4 forms" comes from the engine, not from the manifest.
    manifest.recordCount = 1;
    manifest.reportFile = "batch-report.json";
    BusinessColumnMappingFile mapping;
    mapping.templateFingerprint = "sha256:unknown";
    return BusinessPackageArchive::archiveData(manifest, mapping, {{"batch-report.json", "{}"}});
}

// Fails the first `failures` writes, as a folder that cannot be written does; then leaves the
// next `damaged` files cut short without a word, as a full disk or a faulty mount may.
class FlakyWriter final : public FormOutputWriting {
  public:
    // The counters are mutable because write() is const in the interface, yet each call has to use
    // one up. Failures are spent before damage, so a call that throws leaves the damaged count as
    // it was.
    mutable int failures = 0;
    mutable int damaged = 0;
    void write(std::string_view bytes, const std::filesystem::path& destination,
               FormOutputOperation operation) const override
    {
        if (failures > 0) {
            --failures;
            throw Error("OrvaneDesk.FileIO", 1, "The folder is read-only.");
        }
        if (damaged > 0) {
            --damaged;
            // Narrows the view to its first half without touching the caller's buffer. The write
            // then succeeds as usual, so only reading the file back can reveal the damage.
            bytes = bytes.substr(0, bytes.size() / 2);
        }
        m_direct.write(bytes, destination, operation);
    }

  private:
    DirectFormOutputWriter m_direct;
};

// A batch engine stand-in: counts records, reporting each, and stops when asked.
struct FakeEngine {
    std::int64_t records = 4;
    std::optional<std::string> failure;
    std::function<void(std::int64_t)> afterRecord;

    BusinessWizardPackageOutcome operator()(const BusinessWizardRunSnapshot& snapshot,
                                            const BusinessWizardCancellation& cancellation,
                                            const BusinessWizardProgressReporter& reporter) const
    {
        reporter.update("Generating forms...", 0, records);
        for (std::int64_t done = 1; done <= records; ++done) {
            // The check comes before the report: a cancel made in afterRecord(50) is met at the
            // top of pass 51, so 51 is never reported.
            if (cancellation.isCancelled()) {
                throw BusinessWizardCancelledError();
            }
            reporter.update("Generating forms...", done, records);
            if (afterRecord) {
                afterRecord(done);
            }
        }
        // Thrown after the loop, so a failing engine has already reported its full count of
        // records.
        if (failure) {
            throw Error("OrvaneDesk.BusinessPackage", 1, *failure);
        }
        return {"Generated " + std::to_string(records) + " forms in " +
                    snapshot.outputFile.filename().string() + ".",
                packageBytes(), nullptr};
    }
};

// Holds all that the run borrows. The run is declared last and so destroyed first, while the
// writer, queues and engine it refers to still exist. Its callbacks capture this, so a fixture
// must stay where it was built.
struct RunFixture {
    test::TempDir home;
    test::WizardTestQueues queues;
    std::shared_ptr<WebsiteExportRecoveryStore> store =
        std::make_shared<WebsiteExportRecoveryStore>(home / "Export Jobs");
    FlakyWriter writer;
    FakeEngine engine;
    BusinessWizardRun::Clock::time_point now = testNow;
    std::vector<bool> runStates;
    std::vector<std::filesystem::path> completed;
    std::unique_ptr<BusinessWizardRun> run;

    RunFixture()
    {
        std::filesystem::create_directory(home / "out");
        BusinessWizardRun::Environment environment;
        environment.store = store;
        environment.writer = &writer;
        // Looks up the engine member at call time, so a test can change its records, failure or
        // hook after construction and between runs.
        environment.packageWork = [this](const BusinessWizardRunSnapshot& snapshot,
                                         const BusinessWizardCancellation& cancellation,
                                         const BusinessWizardProgressReporter& reporter) {
            return engine(snapshot, cancellation, reporter);
        };
        environment.background = queues.backgroundPoster();
        environment.main = queues.mainPoster();
        // Reads the member on each call, so adding hours to now takes effect in a run that already
        // exists.
        environment.now = [this] { return now; };
        run = std::make_unique<BusinessWizardRun>(std::move(environment));
        run->onRunStateChanged = [this](bool running) { runStates.push_back(running); };
        run->onPackageCompleted = [this](const std::filesystem::path& path) {
            completed.push_back(path);
        };
    }

    // Only the task, table and output file are filled in: the fake engine reads nothing but the
    // file name, for its sentence.
    BusinessWizardRunSnapshot snapshot() const
    {
        BusinessWizardRunSnapshot snapshot;
        snapshot.task = BusinessWizardTask::generate;
        snapshot.table = std::make_shared<const BatchDataTable>(
            BatchDataTable{"people.csv", {"Name"}, {{{"Name", "A"}}}});
        snapshot.outputFile = home / "out" / "Generated-Forms.zip";
        return snapshot;
    }
};

TEST(BusinessWizardRun, RunReportsProgressThenDeliversAndKeepsNoStagedCopy)
{
    RunFixture f;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    f.run->onChanged = [&] {
        const auto& s = f.run->state();
        // Notices sent after the end are skipped, so the last pair kept is the last progress seen
        // during the run, here 4 of 4.
        if (s.isRunning) {
            progress.emplace_back(s.runCompleted, s.runTotal);
        }
    };
    f.run->start(f.snapshot());
    // Nothing has been drained yet, so the phase and the host's first notice come from start()
    // itself.
    EXPECT_TRUE(f.run->state().isRunning);
    EXPECT_EQ(f.run->state().runPhase, "Preparing...");
    EXPECT_EQ(f.runStates, std::vector<bool>{true});
    f.queues.drain();

    const auto& state = f.run->state();
    EXPECT_FALSE(state.isRunning);
    EXPECT_TRUE(state.didCompleteRun);
    EXPECT_EQ(state.resultMessage, "Generated 4 forms in Generated-Forms.zip.");
    EXPECT_EQ(state.completedPackageURL, f.home / "out" / "Generated-Forms.zip");
    EXPECT_FALSE(state.errorMessage);
    EXPECT_FALSE(state.pendingExport);
    EXPECT_TRUE(state.recoverableExports.empty());
    EXPECT_EQ(f.runStates, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.completed, std::vector<std::filesystem::path>{*state.completedPackageURL});
    EXPECT_NO_THROW(BusinessPackageArchive::read(*state.completedPackageURL));
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{4}, std::int64_t{4}));
}

TEST(BusinessWizardRun, CancelStopsTheWorkAndKeepsNothing)
{
    RunFixture f;
    f.engine.records = 100;
    f.engine.afterRecord = [&](std::int64_t done) {
        if (done == 50) {
            // The user presses Cancel while the worker is half way.
            f.queues.main.push_back([&] { f.run->cancelRun(); });
            // Draining inside the engine's hook runs the cancel between records 50 and 51, a point
            // real threads would hit only by chance.
            f.queues.drain();
        }
    };
    f.run->start(f.snapshot());
    f.queues.step(); // the package work
    f.queues.drain();

    const auto& state = f.run->state();
    EXPECT_FALSE(state.isRunning);
    EXPECT_FALSE(state.isCancelling);
    EXPECT_FALSE(state.didCompleteRun);
    EXPECT_EQ(state.errorMessage, "Cancelled. No incomplete package was kept.");
    EXPECT_FALSE(state.pendingExport);
    // Far below the 100 records asked for: the engine stops at its next check, and the bound
    // leaves one record of slack.
    EXPECT_LE(state.runCompleted, 51);
    EXPECT_FALSE(std::filesystem::exists(f.home / "out" / "Generated-Forms.zip"));
    // A cancelled run must not leave a staged package that would be offered for export later.
    EXPECT_TRUE(f.store->recoverableExports(f.now).empty());
    EXPECT_EQ(f.runStates, (std::vector<bool>{true, false}));
}

// Back from a completed run, another table generated: for the whole of the new run nothing of
// the first one is shown as its outcome, and a cancel leaves no success sentence behind.
TEST(BusinessWizardRun, ASecondRunStartsWithoutTheFirstRunsOutcome)
{
    RunFixture f;
    f.run->start(f.snapshot());
    f.queues.drain();
    ASSERT_EQ(f.run->state().resultMessage, "Generated 4 forms in Generated-Forms.zip.");

    f.engine.records = 50;
    std::vector<std::string> shownWhileRunning;
    f.run->onChanged = [&] {
        const auto& s = f.run->state();
        // Catches any notice during the new run that still carries a part of the old outcome. When
        // only the flag or the path lingers there is no sentence to keep, so "completed" stands in
        // for it.
        if (s.isRunning && (s.resultMessage || s.didCompleteRun || s.completedPackageURL)) {
            shownWhileRunning.push_back(s.resultMessage.value_or("completed"));
        }
    };
    f.engine.afterRecord = [&](std::int64_t done) {
        if (done == 25) {
            f.queues.main.push_back([&] { f.run->cancelRun(); });
            f.queues.drain();
        }
    };
    f.run->start(f.snapshot());
    // Checked before any queued work, so start() itself must clear the old sentence.
    EXPECT_FALSE(f.run->state().resultMessage);
    f.queues.step();
    f.queues.drain();

    const auto& state = f.run->state();
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(shownWhileRunning.empty()) << shownWhileRunning.front();
    EXPECT_FALSE(state.isRunning);
    EXPECT_FALSE(state.resultMessage);
    EXPECT_FALSE(state.didCompleteRun);
    EXPECT_EQ(state.errorMessage, "Cancelled. No incomplete package was kept.");
}

TEST(BusinessWizardRun, CancelAfterThePackageIsBuiltStillDelivers)
{
    RunFixture f;
    f.run->start(f.snapshot());
    f.queues.step(); // the package work finishes
    // The engine has returned and will not look at the cancellation again. The state shows
    // cancelling for a while, but the drain still delivers the finished package.
    f.run->cancelRun();
    EXPECT_TRUE(f.run->state().isCancelling);
    f.queues.drain();
    EXPECT_TRUE(f.run->state().didCompleteRun);
    EXPECT_FALSE(f.run->state().isCancelling);
    EXPECT_TRUE(std::filesystem::exists(f.home / "out" / "Generated-Forms.zip"));
}

TEST(BusinessWizardRun, FailedDeliveryKeepsTheStagedPackageForExportAgain)
{
    RunFixture f;
    // The single failure is spent on the delivery into "out"; the staged copy is made without this
    // writer and survives.
    f.writer.failures = 1;
    f.run->start(f.snapshot());
    f.queues.drain();

    const auto& state = f.run->state();
    EXPECT_FALSE(state.isRunning);
    EXPECT_FALSE(state.didCompleteRun);
    EXPECT_EQ(state.errorMessage,
              "The folder is read-only. The completed package is ready to export again.");
    ASSERT_TRUE(state.pendingExport);
    EXPECT_EQ(state.pendingExport->operation, WebsiteRecoverableExport::Operation::generation);
    ASSERT_EQ(state.recoverableExports.size(), 1u);
    EXPECT_EQ(state.recoverableExports.front().id, state.pendingExport->id);
    EXPECT_TRUE(f.completed.empty());

    // Export Again into a folder that already holds a package: the name is numbered.
    f.run->setErrorMessage(std::nullopt);
    std::filesystem::create_directory(f.home / "again");
    // Plain text is enough here, because the file only has to occupy the name and push the export
    // to "(2)".
    std::ofstream(f.home / "again" / "Generated-Forms.zip") << "older";
    f.run->resumePreparedExport(*state.pendingExport, f.home / "again");
    EXPECT_TRUE(f.run->state().isRunning);
    EXPECT_EQ(f.run->state().runPhase, "Exporting prepared package...");
    // The worker alone writes the package and drops the staged copy: the GUI thread only shows
    // the outcome and never waits for the store.
    while (f.queues.main.empty() && !f.queues.background.empty()) {
        f.queues.step();
    }
    EXPECT_TRUE(f.store->recoverableExports(f.now).empty());
    f.queues.drain();
    EXPECT_FALSE(f.run->state().isRunning);
    EXPECT_FALSE(f.run->state().errorMessage);
    EXPECT_FALSE(f.run->state().pendingExport);
    EXPECT_TRUE(f.run->state().recoverableExports.empty());
    EXPECT_EQ(f.run->state().resultMessage, "Exported Generated-Forms (2).zip.");
    EXPECT_EQ(f.run->state().completedPackageURL, f.home / "again" / "Generated-Forms (2).zip");
    EXPECT_NO_THROW(BusinessPackageArchive::read(f.home / "again" / "Generated-Forms (2).zip"));
    // A repeated export never tells the host about a run.
    EXPECT_EQ(f.runStates, (std::vector<bool>{true, false}));
    // The completed callback stays silent too: it belongs to a run, not to a repeated export.
    EXPECT_TRUE(f.completed.empty());
}

TEST(BusinessWizardRun, APackageThatDoesNotReadBackIsNotReportedDone)
{
    RunFixture f;
    // The writer reports success for this half-written file, so the error below can only come from
    // reading it back.
    f.writer.damaged = 1;
    f.run->start(f.snapshot());
    f.queues.drain();

    const auto& state = f.run->state();
    EXPECT_FALSE(state.didCompleteRun);
    EXPECT_FALSE(state.resultMessage);
    EXPECT_FALSE(state.completedPackageURL);
    EXPECT_TRUE(f.completed.empty());
    ASSERT_TRUE(state.errorMessage);
    // Only the start is compared, as the rest of the sentence is the archive reader's own reason.
    EXPECT_TRUE(
        state.errorMessage->starts_with("The package Generated-Forms.zip could not be read back: "))
        << *state.errorMessage;
    // The staged copy stays for Export Again, which reads back what it writes as well.
    ASSERT_TRUE(state.pendingExport);
    // The first delivery used up the counter, so it is set again to damage the repeated export as
    // well.
    f.writer.damaged = 1;
    f.run->setErrorMessage(std::nullopt);
    f.run->resumePreparedExport(*state.pendingExport, f.home / "out");
    f.queues.drain();
    EXPECT_FALSE(f.run->state().resultMessage);
    ASSERT_TRUE(f.run->state().errorMessage);
    // The name is "(2)" because the damaged file of the first delivery still occupies the plain
    // name in "out".
    EXPECT_TRUE(f.run->state().errorMessage->starts_with("The package Generated-Forms (2).zip "
                                                         "could not be read back: "))
        << *f.run->state().errorMessage;
    EXPECT_TRUE(f.run->state().pendingExport);
}

// Runs the three ways a run can fail through one check: when the error first appears in the state,
// the run must be over and the host already told. Otherwise a host that reacts to the error would
// still find the wizard busy.
TEST(BusinessWizardRun, AFailureIsToldOnlyOnceTheRunHasSettled)
{
    struct Case {
        std::string_view name;
        int writeFailures;
        std::optional<std::string> engineFailure;
        bool cancel;
    };
    const Case cases[] = {
        {"engine fails", 0, "No generated forms were available for packaging.", false},
        {"delivery fails", 1, std::nullopt, false},
        {"cancelled", 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.writer.failures = c.writeFailures;
        f.engine.failure = c.engineFailure;
        if (c.cancel) {
            f.engine.afterRecord = [&](std::int64_t done) {
                // With four records, a cancel after the second makes the engine throw at the top
                // of pass three.
                if (done == 2) {
                    f.queues.main.push_back([&] { f.run->cancelRun(); });
                    f.queues.drain();
                }
            };
        }
        // Every notice that carries a failure must find the run ended and the host told.
        int failureNotices = 0;
        f.run->onChanged = [&] {
            const auto& s = f.run->state();
            if (s.errorMessage) {
                ++failureNotices;
                EXPECT_FALSE(s.isRunning);
                EXPECT_FALSE(s.isCancelling);
                // Both host notices must be in the list by now, so the end of the run is announced
                // before the error is shown.
                EXPECT_EQ(f.runStates, (std::vector<bool>{true, false}));
            }
        };
        f.run->start(f.snapshot());
        f.queues.step();
        f.queues.drain();
        // Exactly one notice may carry the error; a second would tell the user the same failure
        // twice.
        EXPECT_EQ(failureNotices, 1);
        EXPECT_TRUE(f.run->state().errorMessage);
    }
}

TEST(BusinessWizardRun, FailedRepeatedExportKeepsThePackagePending)
{
    struct Case {
        std::string_view name;
        std::chrono::hours later;
        int writeFailures;
        std::string expected;
        bool stillStaged;
    };
    const Case cases[] = {
        {"write fails", 0h, 2,
         "The folder is read-only. The completed package remains ready to export again.", true},
        {"expired", 25h, 1,
         "This prepared package expired. Generate it again to export. The completed package "
         "remains ready to export again.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        f.writer.failures = c.writeFailures;
        f.run->start(f.snapshot());
        f.queues.drain();
        // A copy, because the state it is read from changes during the repeated export and is
        // compared with it afterwards.
        const WebsiteRecoverableExport pending = *f.run->state().pendingExport;
        // Moved after the package is staged and before it is exported again, so the package is 25
        // hours old in the expired case.
        f.now += c.later;
        f.run->resumePreparedExport(pending, f.home / "out");
        f.queues.drain();
        EXPECT_FALSE(f.run->state().isRunning);
        EXPECT_EQ(f.run->state().errorMessage, c.expected);
        // The state keeps the pending export in both cases, even when the store has dropped the
        // expired package; the next line checks the store separately.
        EXPECT_EQ(f.run->state().pendingExport, pending);
        EXPECT_EQ(f.store->recoverableExports(f.now).size(), c.stillStaged ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(f.home / "out" / "Generated-Forms.zip"));
    }
}

TEST(BusinessWizardRun, EngineFailureSaysWhetherAnEarlierPackageWaits)
{
    RunFixture f;
    f.engine.failure = "No generated forms were available for packaging.";
    f.run->start(f.snapshot());
    f.queues.drain();
    EXPECT_EQ(f.run->state().errorMessage, "No generated forms were available for packaging.");
    EXPECT_FALSE(f.run->state().pendingExport);

    // A package of an earlier failed delivery is still pending: the failure says so.
    f.engine.failure.reset();
    f.writer.failures = 1;
    f.run->start(f.snapshot());
    f.queues.drain();
    ASSERT_TRUE(f.run->state().pendingExport);
    // The third run fails in the engine and has no package of its own; the added sentence speaks
    // of the one from the second run, which start() must not clear.
    f.engine.failure = "No generated forms were available for packaging.";
    f.run->start(f.snapshot());
    f.queues.drain();
    EXPECT_EQ(f.run->state().errorMessage, "No generated forms were available for packaging. "
                                           "The completed package is ready to export again.");

    // Discard removes it from the store and the row.
    f.run->discardPendingExport();
    // There is no drain after the discard, so the row must be gone as soon as the call returns.
    EXPECT_FALSE(f.run->state().pendingExport);
    EXPECT_TRUE(f.run->state().recoverableExports.empty());
}

} // namespace
} // namespace orvane::app
