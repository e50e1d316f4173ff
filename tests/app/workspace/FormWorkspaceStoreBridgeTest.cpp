/*
 * Checks how the bridge loads forms on a worker and passes the store's state and changes on to
 * listeners. Most tests open a form through loadAndWait(), then act on the bridge or directly on
 * its store, and read the outcome back from the bridge. The others cover a load that fails and a
 * bridge destroyed before its load has answered. Answers reach the callbacks through this thread's
 * event loop, so each test has to handle events before it can see one.
 */
#include "app/workspace/FormWorkspaceStoreBridge.h"

#include "app/common/BackgroundWork.h"
#include "core/workspace/WorkspaceFixture.h"

#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

namespace orvane::app {
namespace {

// A load ends with either a summary or an error, so having one of them means it is over.
struct LoadResult {
    std::optional<FormLoadSummary> summary;
    std::optional<std::string> error;
    bool done() const { return summary || error; }
};

LoadResult loadAndWait(FormWorkspaceStoreBridge& bridge, const std::filesystem::path& file)
{
    LoadResult result;
    bridge.load(
        file, [&](FormLoadSummary s) { result.summary = std::move(s); },
        [&](std::string e) { result.error = std::move(e); });
    // Holds even for a tiny file, because the end of the load is handled on this thread and no
    // events run before the wait below.
    EXPECT_TRUE(bridge.isLoading()) << "the load runs on the worker";
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.done(); }, 30000));
    EXPECT_FALSE(bridge.isLoading());
    return result;
}

TEST(FormWorkspaceStoreBridge, LoadsOnAWorkerAndSummarisesTheForm)
{
    test::WorkspaceHarness workspace;
    FormWorkspaceStoreBridge bridge(workspace.makeStore());
    int changes = 0;
    QObject::connect(&bridge, &FormWorkspaceStoreBridge::changed, [&] { ++changes; });
    const auto file = workspace.writeForm(test::sevenFieldForm(), "seven.pdf");

    const auto result = loadAndWait(bridge, file);
    ASSERT_TRUE(result.summary);
    EXPECT_EQ(result.summary->kind, FormLoadSummary::Kind::pdf);
    EXPECT_EQ(result.summary->sourceName, "seven.pdf");
    EXPECT_EQ(result.summary->fieldCount, 7);
    EXPECT_FALSE(result.summary->restoredFromAutosave);
    ASSERT_TRUE(result.summary->diagnostic);
    EXPECT_EQ(result.summary->diagnostic->kind, PDFFormDocumentKind::interactiveAcroForm);
    ASSERT_NE(bridge.document(), nullptr);
    EXPECT_EQ(bridge.fields().size(), 7u);
    EXPECT_EQ(bridge.statusMessage(), "Loaded 7 fields.");
    EXPECT_GT(changes, 0);

    // A click's selection reaches the store and comes back in the copies.
    const std::string id = bridge.fields()[2].id;
    bridge.selectField(id);
    EXPECT_EQ(bridge.selectedFieldID(), id);
}

// Each change tells listeners with the same flags and the pages it wrote; the field list is the
// store's own, never a copy: a selection names no page, a typed value names its page.
TEST(FormWorkspaceStoreBridge, TellsTheFlagsAndWrittenPagesAndReadsTheStoresFields)
{
    test::WorkspaceHarness workspace;
    FormWorkspaceStoreBridge bridge(workspace.makeStore());
    // The form is loaded before the listener is connected, so the changes of the load itself are
    // not recorded.
    ASSERT_TRUE(loadAndWait(bridge, workspace.writeForm(test::sevenFieldForm())).summary);
    std::vector<FormWorkspaceChanges> heard;
    std::vector<std::vector<int>> heardPages;
    QObject::connect(&bridge, &FormWorkspaceStoreBridge::changed,
                     [&](FormWorkspaceChanges changes, const std::vector<int>& pages) {
                         heard.push_back(changes);
                         heardPages.push_back(pages);
                     });

    // Equal addresses prove that the bridge hands out the store's own list. Comparing the contents
    // would pass for a copy too.
    const PDFFormField* fieldsBefore = bridge.fields().data();
    EXPECT_EQ(fieldsBefore, bridge.store().fields().data());
    const std::string id = bridge.fields()[2].id;
    const auto heardAny = [&](FormWorkspaceChange change) {
        return std::any_of(heard.begin(), heard.end(),
                           [&](FormWorkspaceChanges changes) { return changes.contains(change); });
    };
    bridge.selectField(id);
    EXPECT_TRUE(heardAny(FormWorkspaceChange::selection));
    EXPECT_FALSE(heardAny(FormWorkspaceChange::fields));
    EXPECT_EQ(bridge.selectedFieldID(), id);
    EXPECT_EQ(bridge.fields().data(), fieldsBefore);
    // Compares with a list of the same length made of empty page lists: two signals, for instance,
    // must give {{}, {}}.
    EXPECT_EQ(heardPages, std::vector<std::vector<int>>(heardPages.size()));

    // Forgets the signals of the selection, so that the count below belongs to the edit alone.
    heard.clear();
    heardPages.clear();
    const std::int64_t filledBefore = bridge.filledCount();
    const std::string name = bridge.fields()[0].id;
    bridge.store().updateField(name, "Jane Doe");
    EXPECT_TRUE(heardAny(FormWorkspaceChange::fields));
    EXPECT_EQ(bridge.fields()[0].value, "Jane Doe");
    // The field was blank before, so typing into it raises the count by exactly one.
    EXPECT_EQ(bridge.filledCount(), filledBefore + 1);
    ASSERT_EQ(heardPages.size(), 1u);
    EXPECT_EQ(heardPages[0], std::vector<int>{static_cast<int>(bridge.fields()[0].pageIndex)});
}

// "autosaved" is shown only while the last autosave was written: after a failed write (a full
// disk) the snapshot on disk is older than the form, until a write succeeds again.
TEST(FormWorkspaceStoreBridge, AutosavedOnlyWhileTheLastAutosaveWasWritten)
{
    test::WorkspaceHarness workspace;
    FormWorkspaceStoreBridge bridge(workspace.makeStore());
    ASSERT_TRUE(loadAndWait(bridge, workspace.writeForm(test::sevenFieldForm())).summary);
    const std::string name = bridge.fields()[0].id;
    // This first edit also brings the autosave folder into being, which the rename below needs.
    bridge.store().updateField(name, "Jane");
    EXPECT_TRUE(bridge.isAutosaved());

    const auto folder = FormAutosaveStore::defaultStorageDirectory(workspace.folders);
    // A plain file takes the place of the folder, so nothing can be written beneath that path. The
    // real folder is kept aside, to be put back later.
    std::filesystem::rename(folder, workspace.dir / "aside");
    std::ofstream(folder) << "not a folder";
    bridge.store().updateField(name, "Jane Doe");
    EXPECT_NE(bridge.statusMessage().find("Autosave could not be written."), std::string::npos);
    EXPECT_FALSE(bridge.isAutosaved());

    // The file has to go first, since a folder cannot be renamed onto a file.
    std::filesystem::remove(folder);
    std::filesystem::rename(workspace.dir / "aside", folder);
    // Putting the folder back writes nothing by itself. It takes another edit, with a new value,
    // to trigger the autosave that sets the flag again.
    bridge.store().updateField(name, "Jane Q. Doe");
    EXPECT_TRUE(bridge.isAutosaved());
}

TEST(FormWorkspaceStoreBridge, AFileThatIsNoPdfKeepsTheOpenForm)
{
    test::WorkspaceHarness workspace;
    FormWorkspaceStoreBridge bridge(workspace.makeStore());
    ASSERT_TRUE(loadAndWait(bridge, workspace.writeForm(test::sevenFieldForm())).summary);
    const PdfDocument* open = bridge.document();

    const auto image = workspace.dir / "photo.bin";
    // Binary mode keeps the \r\n bytes as they are, and the explicit count lets the string hold
    // 512 zero bytes.
    std::ofstream(image, std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(512, '\0');
    const auto result = loadAndWait(bridge, image);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, "The selected file could not be opened as a PDF.");
    // The same address as before shows that the document was kept, not closed and opened again.
    EXPECT_EQ(bridge.document(), open);
    EXPECT_EQ(bridge.fields().size(), 7u);
}

// The inner scope destroys the bridge right after the load is started, while called lives on
// outside it and can still record a late callback.
TEST(FormWorkspaceStoreBridge, GoingAwayMidLoadDropsTheResult)
{
    test::WorkspaceHarness workspace;
    const auto file = workspace.writeForm(test::PdfFixtureBuilder::generatedForm(300, 30));
    bool called = false;
    {
        FormWorkspaceStoreBridge bridge(workspace.makeStore());
        bridge.load(
            file, [&](FormLoadSummary) { called = true; }, [&](std::string) { called = true; });
    }
    // The result was for a bridge that no longer exists: nobody hears of it.
    BackgroundWork::detail::pool().waitForDone();
    // The pool is idle by now, so an answer the worker queued is already waiting. Handling events
    // here gives it the chance to arrive before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace orvane::app
