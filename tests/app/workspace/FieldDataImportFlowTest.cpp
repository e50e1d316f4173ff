/*
 * Drives the import of field data from the picked file to the values in the form. Small FDF, XFDF
 * and CSV texts are written to disk, a fake panel hands their path to the flow, and the test
 * handles events until the flow has answered. A readable file leaves a pending result to review,
 * and the form changes only when that result is applied. The global allocation functions are
 * replaced for the whole binary, so that one test can make large requests fail through a shared
 * limit. That limit has to be zero again before other tests run.
 */
#include "app/workspace/FieldDataImportFlow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "FlowFixture.h"
#include "support/HostileFieldData.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Allocations of this test binary fail from this size while set, as they would when memory runs
// out; off otherwise.
std::atomic<std::size_t> failAllocationsFrom{0};

// Every form of the global allocation is replaced, so that what the library allocates without
// throwing is freed by the same allocator.
void* operator new(std::size_t size)
{
    // The limit is atomic because worker threads allocate while the test's thread sets it. It is
    // read once, so both halves of the check see the same value. With 16u << 20 a request of
    // 16,777,216 bytes or more throws, and smaller ones go through.
    const std::size_t limit = failAllocationsFrom.load();
    if (limit != 0 && size >= limit) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure here. Asking for one byte gives
    // the non-null pointer that operator new owes its caller.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Goes through the single-object form, so arrays obey the same limit.
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The function is noexcept, so an exception leaving it would end the program. Callers of this
    // form expect null instead.
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The compiler decides whether a delete expression passes the size. Both forms must therefore end
// in the same free, which needs no size.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

// Called when a constructor throws inside new (std::nothrow), to give back memory that came from
// malloc above.
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace orvane::app {
namespace {

using test::FakeWindowPanels;
using test::WorkspaceHarness;

// Writes one flat dictionary per entry, in the order given: {"nope", "x"} becomes << /T (nope) /V
// (x) >>. Names and values are not escaped, so an entry with a backslash or an unbalanced
// parenthesis would change the structure of the file.
std::string fdf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string fields;
    for (const auto& [name, value] : entries) {
        fields += "<< /T (" + name + ") /V (" + value + ") >> ";
    }
    return "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [ " + fields +
           "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// Nothing is escaped here either. Entries must do without &, < and, in names, double quotes, or
// the XML is no longer well formed.
std::string xfdf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string fields;
    for (const auto& [name, value] : entries) {
        fields += "<field name=\"" + name + "\"><value>" + value + "</value></field>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" "
           "xml:space=\"preserve\"><fields>" +
           fields + "</fields></xfdf>\n";
}

// Values are not quoted, so a comma, quote or line break in one would alter the row. Taking pairs
// rather than a map lets a test repeat a name, as twice.csv does.
std::string csv(const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string text = "field_name,value\n";
    for (const auto& [name, value] : rows) {
        text += name + "," + value + "\n";
    }
    return text;
}

// The file is read off the window's thread; its answer arrives as a queued call.
void waitForImport(const FieldDataImportFlow& flow)
{
    QElapsedTimer timer;
    timer.start();
    // The queued answer is delivered only when this thread handles events, so merely sleeping
    // would never see it. The bound of 30 seconds turns an answer that never comes into a failed
    // test instead of a hang.
    while (flow.isImporting() && timer.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // ASSERT returns from this helper only. The calling test goes on after a timeout and fails
    // again in its own checks.
    ASSERT_FALSE(flow.isImporting()) << "the import answered";
}

// The order of the members matters: the flow is built from the store and the panel, and the spies
// from the flow. Destruction runs the other way, so the flow goes before what it was given. The
// form is opened in the constructor body, once all of them exist.
struct ImportHarness {
    WorkspaceHarness workspace;
    FakeWindowPanels panel;
    FieldDataImportFlow flow{*workspace.store, panel};
    QSignalSpy errors{&flow, &FieldDataImportFlow::errorRaised};
    QSignalSpy reviews{&flow, &FieldDataImportFlow::reviewShown};

    ImportHarness() { workspace.open(test::taxLikeForm()); }

    void importFile(std::string_view name, std::string_view bytes)
    {
        panel.chosenFile = workspace.writeFile(name, bytes);
        // The suffix decides which of the two panels is used: all.xfdf goes to
        // importFieldExchange(), rows.csv to importFieldDataFile(). A name with any other ending
        // also goes to the second.
        const bool exchange =
            name.ends_with(".fdf") || name.ends_with(".xfdf") || name.ends_with(".xml");
        exchange ? flow.importFieldExchange() : flow.importFieldDataFile();
        waitForImport(flow);
    }
};

TEST(FieldDataImportFlow, ReviewMessagesOfTheFiveFixtureFiles)
{
    struct Case {
        std::string_view name;
        std::string_view file;
        std::string bytes;
        bool safe;
        const char* message;
    };
    // The form has seven fields, which gives the numbers in the messages: partial.fdf names four,
    // so 7 - 4 = 3 are absent, and rows.csv has seven rows of which five match and two do not. An
    // unknown name makes an FDF unsafe to apply, while in a CSV such rows are just skipped. A null
    // message means that the result's own first error is expected.
    const std::vector<Case> cases{
        {"FDF naming a field the PDF lacks", "unknown.fdf", fdf({{"nope", "x"}}), false,
         "FDF contains 1 field names not found in this PDF. Nothing was changed."},
        {"FDF leaving three fields out", "partial.fdf",
         fdf({{"name", "Jane"}, {"business", "Acme"}, {"address", "1 Main St"}, {"city", "Town"}}),
         true,
         "4 field values match this PDF. 3 PDF fields are absent from the import and will remain "
         "unchanged."},
        {"XFDF covering every field", "all.xfdf",
         xfdf({{"name", "Jane"},
               {"business", "Acme"},
               {"address", "1 Main St"},
               {"city", "Town"},
               {"ssn", "123-45-6789"},
               {"account", "000123"},
               {"notes", "n"}}),
         true,
         "7 field values match this PDF. Review before applying; the PDF has not been changed "
         "yet."},
        {"CSV with two rows the PDF lacks", "rows.csv",
         csv({{"name", "Jane"},
              {"business", "Acme"},
              {"address", "1 Main St"},
              {"city", "Town"},
              {"notes", "n"},
              {"extra1", "a"},
              {"extra2", "b"}}),
         true,
         "5 field values match this PDF. Only blank fields will be filled; existing values stay "
         "unchanged. 2 unmatched fields will be skipped."},
        {"CSV giving one field twice", "twice.csv", csv({{"name", "Jane"}, {"name", "Joan"}}),
         false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case starts the signal counts at zero and leaves no pending
        // result from the case before.
        ImportHarness h;
        h.importFile(c.file, c.bytes);
        ASSERT_EQ(h.errors.count(), 0) << h.errors.value(0).value(0).toString().toStdString();
        ASSERT_TRUE(h.flow.pendingFieldExchangeResult());
        EXPECT_EQ(h.reviews.count(), 1);
        // Refers to the result held by the flow, so it must not be used after a dismissal or an
        // apply, which both clear it.
        const auto& result = *h.flow.pendingFieldExchangeResult();
        EXPECT_EQ(result.isSafeToApply(), c.safe);
        const QString message = h.flow.fieldExchangeReviewMessage();
        if (c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message));
        } else {
            // Never "0 field names not found": the first error says what is wrong.
            ASSERT_TRUE(result.unknownFieldNames.empty());
            EXPECT_EQ(message, QString::fromStdString(*result.firstErrorMessage()));
            EXPECT_FALSE(message.contains(QStringLiteral("0 field names")));
        }
    }
}

// With no unmatched rows the message leaves out its last sentence, the one that rows.csv gets for
// its two extra names.
TEST(FieldDataImportFlow, CsvWithoutUnknownRowsEndsAfterUnchanged)
{
    ImportHarness h;
    h.importFile("one.csv", csv({{"name", "Jane"}}));
    EXPECT_EQ(h.flow.fieldExchangeReviewMessage(),
              QStringLiteral("1 field values match this PDF. Only blank fields will be filled; "
                             "existing values stay unchanged."));
}

// A JSON beside a CSV shows in the panel's first filter, and each format has one of its own.
TEST(FieldDataImportFlow, PanelsOfferBothFormatsTogetherThenEachAlone)
{
    // No file is chosen in the fake panel, so both calls end as if cancelled. The panel still
    // records each request, in the order of the calls.
    ImportHarness h;
    h.flow.importFieldDataFile();
    h.flow.importFieldExchange();
    ASSERT_EQ(h.panel.openRequests.size(), 2U);
    EXPECT_EQ(h.panel.openRequests[0].nameFilters,
              QStringList({"CSV, JSON (*.csv *.json)", "CSV (*.csv)", "JSON (*.json)"}));
    EXPECT_EQ(
        h.panel.openRequests[1].nameFilters,
        QStringList({"FDF, XFDF (*.fdf *.xfdf *.xml)", "FDF (*.fdf)", "XFDF (*.xfdf *.xml)"}));
}

TEST(FieldDataImportFlow, ApplyWritesOnlyAfterReviewAndCancelChangesNothing)
{
    ImportHarness h;
    h.importFile("partial.fdf", fdf({{"name", "Jane"}, {"city", "Town"}}));
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "");

    h.flow.dismissReview();
    EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "");

    // The dismissal dropped the pending result, so the file has to be imported again before there
    // is something to apply.
    h.importFile("partial.fdf", fdf({{"name", "Jane"}, {"city", "Town"}}));
    h.flow.applyMatchedFields();
    EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "Jane");
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("city"))->value, "Town");
    EXPECT_EQ(h.errors.count(), 0);
}

TEST(FieldDataImportFlow, CsvIntoFilledFieldsAppliesNothingAndSaysSo)
{
    ImportHarness h;
    // A CSV fills blank fields only. With its single target already filled, applying has no value
    // left to write, and that is reported as an error rather than passed over.
    h.workspace.fill("name", "Already");
    h.importFile("one.csv", csv({{"name", "Jane"}}));
    h.flow.applyMatchedFields();
    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(),
              QStringLiteral("No editable field values were applied."));
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "Already");
}

// Each block builds its own objects, so one failure's error count cannot leak into the next block.
TEST(FieldDataImportFlow, FailuresShowTheirSentenceAndKeepNoResult)
{
    {
        SCOPED_TRACE("xml file in the FDF/XFDF panel");
        ImportHarness h;
        h.importFile("data.xml", xfdf({{"name", "Jane"}}));
        ASSERT_EQ(h.errors.count(), 1);
        EXPECT_EQ(h.errors.at(0).at(0).toString(),
                  QStringLiteral("The field exchange format is not supported."));
        EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
        EXPECT_EQ(h.reviews.count(), 0);
    }
    {
        SCOPED_TRACE("no form open");
        // No form is opened in this workspace. ImportHarness opens one in its constructor, so the
        // flow and its spy are put together by hand here.
        WorkspaceHarness empty;
        FakeWindowPanels panel;
        FieldDataImportFlow flow(*empty.store, panel);
        QSignalSpy errors(&flow, &FieldDataImportFlow::errorRaised);
        panel.chosenFile = empty.writeFile("one.csv", csv({{"name", "Jane"}}));
        // The error is checked without waiting: this refusal is raised during the call itself,
        // before a file is read in the background.
        flow.importFieldDataFile();
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(),
                  QStringLiteral("No form fields are available for import."));
    }
    {
        SCOPED_TRACE("a file that cannot be read");
        ImportHarness h;
        // The path is set directly because importFile() would create the file first.
        h.panel.chosenFile = h.workspace.dir / "gone.csv";
        h.flow.importFieldDataFile();
        waitForImport(h.flow);
        ASSERT_EQ(h.errors.count(), 1);
        EXPECT_TRUE(h.errors.at(0).at(0).toString().contains(QStringLiteral("gone.csv")));
        EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    }
    {
        SCOPED_TRACE("cancelled panel");
        ImportHarness h;
        // With no chosen file the panel answers as cancelled, which must be silent: neither an
        // error nor a review. The recorded request shows that the panel was really asked.
        h.flow.importFieldExchange();
        EXPECT_EQ(h.errors.count(), 0);
        EXPECT_EQ(h.reviews.count(), 0);
        ASSERT_EQ(h.panel.openRequests.size(), 1u);
        EXPECT_EQ(h.panel.openRequests[0].message,
                  QStringLiteral("Choose an FDF or XFDF field data file"));
    }
}

// A small file that would make the reader keep gigabytes (a long parent name over many kids whose
// partial names cannot be read) is read off the window's thread: the call returns at once, the
// refusal arrives as an error, and the form keeps its values and its edits.
TEST(FieldDataImportFlow, AHostileFileEndsInAnErrorWithTheFormAndItsEditsIntact)
{
    ImportHarness h;
    h.workspace.fill("name", "Typed before the import");
    // This is a copy, not a reference, so the comparison at the end sees a change in any field,
    // not just in the one typed into.
    const auto before = h.workspace.store->fields();
    std::string hostile;
    // The file is picked from a shared list by part of its name. If that name no longer matches,
    // the string stays empty and the assertion after the loop stops the test, instead of importing
    // an empty file.
    for (auto& file : orvane::test::hostileFieldData()) {
        if (file.name.find("100,000 kids whose /T") != std::string::npos) {
            hostile = std::move(file.bytes);
        }
    }
    ASSERT_FALSE(hostile.empty());
    h.panel.chosenFile = h.workspace.writeFile("hostile.fdf", hostile);
    // The answer is queued to this thread, which handles no events before the next check. The
    // import therefore still counts as running, however quickly the worker finishes.
    h.flow.importFieldExchange();
    // The window's thread is free while the file is read.
    EXPECT_TRUE(h.flow.isImporting());
    waitForImport(h.flow);
    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(),
              QStringLiteral("The FDF document's names and values add up to more than 16 times "
                             "its size."));
    EXPECT_EQ(h.reviews.count(), 0);
    EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    EXPECT_EQ(h.workspace.store->fields(), before);
    EXPECT_EQ(h.workspace.store->field(h.workspace.id("name"))->value, "Typed before the import");
}

// Running out of memory while reading is an error like any other, not the end of the program.
TEST(FieldDataImportFlow, RunningOutOfMemoryEndsInAnErrorWithTheFormIntact)
{
    ImportHarness h;
    h.workspace.fill("name", "Kept");
    const auto before = h.workspace.store->fields();
    // The value alone is 40,000,000 bytes, well above the limit of 16,777,216, so reading it needs
    // a request that fails. The file is built before the limit is set because building the string
    // needs such a request too.
    h.panel.chosenFile = h.workspace.writeFile(
        "large.csv", "field_name,value\nname," + std::string(40'000'000, 'x') + "\n");
    failAllocationsFrom = 16u << 20;
    h.flow.importFieldDataFile();
    waitForImport(h.flow);
    // Cleared before the assertions, as a failing one would leave the test with the limit still
    // set for the tests after it. This line is reached even if the wait times out.
    failAllocationsFrom = 0;
    ASSERT_EQ(h.errors.count(), 1);
    EXPECT_EQ(h.errors.at(0).at(0).toString(),
              QStringLiteral("The file \u201clarge.csv\u201d needs more memory than is available, "
                             "so it was not imported."));
    EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
    EXPECT_EQ(h.workspace.store->fields(), before);
}

// A file still being read when another form opens is dropped: its result compared another form.
TEST(FieldDataImportFlow, AResultForAFormNoLongerOpenIsDropped)
{
    // Both forms have the same field names, so the file would match the second one as well. The
    // result has to be dropped because the open form changed, not because nothing fits. The second
    // form is opened before the wait begins to handle events.
    ImportHarness h;
    h.panel.chosenFile = h.workspace.writeFile("one.csv", csv({{"name", "Jane"}}));
    h.flow.importFieldDataFile();
    h.workspace.open(test::taxLikeForm(), "other.pdf");
    waitForImport(h.flow);
    EXPECT_EQ(h.errors.count(), 0);
    EXPECT_EQ(h.reviews.count(), 0);
    EXPECT_FALSE(h.flow.pendingFieldExchangeResult());
}

} // namespace
} // namespace orvane::app
