/*
 * Opens PDFs built in memory and checks what a document reports and what survives a save, a copy
 * or a change of thread. Failures are told apart by the code of the Error thrown: not a PDF,
 * damaged, locked or unreadable. A document that needs a password starts locked, and unlock has to
 * come before its pages can be counted or it can be serialised. The later tests put copies through
 * edits, form writes, flattening and text extraction, after the originals are gone or on other
 * threads, and compare the results.
 */
#include "core/pdf/PdfDocument.h"

#include "core/common/Error.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfFieldWriter.h"
#include "core/pdf/PdfFlattening.h"
#include "core/pdf/PdfPageRasterizer.h"
#include "core/pdf/PdfTextExtractor.h"
#include "core/pdf/PdfWidget.h"
#include "core/pdf/detail/PdfDocumentAccess.h"
#include "support/ExpectError.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <thread>

namespace orvane {
namespace {

using test::PdfFixtureBuilder;
using B = PdfFixtureBuilder;

// Tests below patch the result as text and compare a document's bytes with a second call, so the
// builder must give the same bytes each time and write entries such as /Pages 3 0 R and the
// cross-reference table uncompressed.
std::string simpleForm()
{
    B b;
    b.pages(2);
    b.textField({.name = "name", .value = "Jane"});
    return b.build();
}

TEST(PdfDocument, RejectsBytesThatAreNotAReadablePdf)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        PdfDocumentError error;
    };
    const std::string valid = simpleForm();
    // The header decides which error it is: not found near the start gives notPdf, found with
    // nothing recoverable behind it gives damaged. The 1,024 spaces push the header too far in;
    // the repair test below opens the same file behind 1,000 spaces.
    const std::vector<Case> cases = {
        {"empty", "", PdfDocumentError::notPdf},
        {"text file", "Hello, this is not a PDF.\n", PdfDocumentError::notPdf},
        {"header after 1,024 bytes", std::string(1024, ' ') + valid, PdfDocumentError::notPdf},
        {"header only", "%PDF-1.7\n", PdfDocumentError::damaged},
        {"header and garbage", "%PDF-1.7\n" + std::string(4000, 'x'), PdfDocumentError::damaged},
        {"cut after the header", valid.substr(0, 20), PdfDocumentError::damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PdfDocument::fromBytes(c.bytes);
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), "OrvaneDesk.PDF");
            EXPECT_EQ(error.code(), static_cast<int>(c.error));
            EXPECT_EQ(error.sentence(), sentence(c.error));
        }
    }
}

// Replaces the first match only. A missing match fails the test, since the case would otherwise
// run on the unchanged file and seem to pass.
std::string replaced(std::string bytes, const std::string& from, const std::string& to)
{
    const auto at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

TEST(PdfDocument, RepairsWhatQpdfCanRecover)
{
    const std::string valid = simpleForm();
    struct Case {
        std::string_view name;
        std::string bytes;
    };
    // Each case breaks or adds one thing. The 1 put before the startxref number turns an offset
    // such as 1234 into 11234; xrex hides the table's keyword; the & replaces one digit of the
    // first /ID string, which is then no longer hexadecimal.
    const std::vector<Case> cases = {
        {"header anywhere in the first kilobyte", std::string(1000, ' ') + valid},
        {"wrong startxref offset", replaced(valid, "startxref\n", "startxref\n1")},
        {"no cross-reference table", replaced(valid, "xref\n0 ", "xrex\n0 ")},
        {"junk after the end", valid + std::string(5000, 'z')},
        {"unreadable /ID", replaced(valid, "[<31415926535897932384626433832795>",
                                    "[<31415926535897932384626&33832795>")},
        {"/ID not an array",
         replaced(valid, "[<31415926535897932384626433832795><31415926535897932384626433832795>]",
                  "7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.bytes);
        EXPECT_EQ(document.pageCount(), 2);
        // The repaired document can be written, which copies and page text depend on.
        EXPECT_EQ(PdfDocument::fromBytes(document.serialize()).pageCount(), 2);
        EXPECT_EQ(PdfTextExtractor(document).pageCount(), 2);
    }
}

TEST(PdfDocument, WithoutPageTreeHasNoPagesAndWithoutCatalogIsDamaged)
{
    const std::string valid = simpleForm();
    // Both changes in this test swap one letter, so lengths and offsets stay right and only the
    // key goes missing. A catalog without /Pages still opens, with 0 pages; a trailer without
    // /Root does not.
    EXPECT_EQ(PdfDocument::fromBytes(replaced(valid, "/Pages 3 0 R", "/Pagez 3 0 R")).pageCount(),
              0);
    try {
        PdfDocument::fromBytes(replaced(valid, "/Root 1 0 R", "/Rooz 1 0 R"));
        ADD_FAILURE() << "opened";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::damaged));
    }
}

TEST(PdfDocument, OpensFilesAndReportsMissingOnes)
{
    test::TempDir dir;
    const auto path = dir.write("form.pdf", simpleForm());
    const auto document = PdfDocument::open(path);
    EXPECT_EQ(document.pageCount(), 2);
    ASSERT_TRUE(document.sourcePath().has_value());
    EXPECT_EQ(*document.sourcePath(), path);
    EXPECT_EQ(document.bytes(), simpleForm());
    EXPECT_FALSE(PdfDocument::fromBytes(simpleForm()).sourcePath().has_value());

    // Parentheses, a newline, a quote, a semicolon and a non-ASCII letter have to reach the file
    // system as they are.
    const auto odd = dir.write("form (1)\n'; rm -rf x; é.pdf", simpleForm());
    EXPECT_EQ(PdfDocument::open(odd).pageCount(), 2);

    std::filesystem::create_directory(dir / "folder.pdf");
    // A folder exists but cannot be read as a file, so it gives the same error as a path with
    // nothing there.
    for (const auto& unreadable : {dir / "missing.pdf", dir / "folder.pdf"}) {
        SCOPED_TRACE(unreadable.filename().string());
        try {
            PdfDocument::open(unreadable);
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::cannotRead));
        }
    }
}

TEST(PdfDocument, ReportsEncryptionLockAndFormFilling)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        bool encrypted;
        bool locked;
        bool fillable;
        int pages;
    };
    auto form = [] {
        B b;
        b.pages(3);
        b.textField({.name = "name"});
        return b;
    };
    // Being encrypted and being locked are separate: with only an owner password the file opens
    // without asking, so its pages count and its permission decides about form filling. With a
    // user password it is locked, and until it is unlocked it shows 0 pages and refuses filling.
    const std::vector<Case> cases = {
        {"plain", form().build(), false, false, true, 3},
        {"owner password, filling denied", form().encryptOwnerOnly().build(), true, false, false,
         3},
        {"owner password, filling allowed", form().encryptOwnerOnly("owner", true).build(), true,
         false, true, 3},
        {"owner password, AES-128", form().encryptOwnerOnly().encryptionRevision(4).build(), true,
         false, false, 3},
        {"user password", form().encryptWithUserPassword("user").build(), true, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PdfDocument::fromBytes(c.bytes);
        EXPECT_EQ(document.isEncrypted(), c.encrypted);
        EXPECT_EQ(document.isLocked(), c.locked);
        EXPECT_EQ(document.allowsFormFilling(), c.fillable);
        EXPECT_EQ(document.pageCount(), c.pages);
    }
}

TEST(PdfDocument, UnlocksWithTheUserOrOwnerPasswordOnly)
{
    const std::string bytes = [] {
        B b;
        b.pages(2);
        return b.encryptWithUserPassword("user", "owner").build();
    }();
    struct Case {
        std::string_view password;
        bool unlocks;
    };
    for (const auto& c :
         std::vector<Case>{{"", false}, {"wrong", false}, {"user", true}, {"owner", true}}) {
        SCOPED_TRACE(c.password);
        // Parsed anew for each password, so that one attempt cannot affect the next. Unlocking
        // changes isLocked and the page count, but the document still counts as encrypted.
        auto document = PdfDocument::fromBytes(bytes);
        EXPECT_EQ(document.unlock(c.password), c.unlocks);
        EXPECT_EQ(document.isLocked(), !c.unlocks);
        EXPECT_TRUE(document.isEncrypted());
        EXPECT_EQ(document.pageCount(), c.unlocks ? 2 : 0);
    }
}

TEST(PdfDocument, LockedDocumentCannotBeSerialisedButCanBeCopied)
{
    B b;
    b.page();
    const auto document = PdfDocument::fromBytes(b.encryptWithUserPassword("user").build());
    try {
        (void)document.serialize();
        ADD_FAILURE() << "serialised";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), static_cast<int>(PdfDocumentError::locked));
    }
    // Copying needs no password: the copy takes over the locked state and can then be unlocked by
    // itself.
    auto copy = document.copy();
    EXPECT_TRUE(copy.isLocked());
    EXPECT_TRUE(copy.unlock("user"));
}

// Unencrypted output repeats its bytes; encrypted output never does: each save draws fresh AES
// initialisation vectors, as the PDF library does outside its testing mode.
TEST(PdfDocument, SerialisationRepeatsOnlyUnencryptedBytes)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string password;
    };
    auto form = [] { return B::generatedForm(40, 2); };
    const std::vector<Case> cases = {
        {"plain", form().build(), ""},
        {"owner password", form().encryptOwnerOnly().build(), ""},
        {"owner password, AES-128", form().encryptOwnerOnly().encryptionRevision(4).build(), ""},
        {"user password", form().encryptWithUserPassword("user").build(), "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = PdfDocument::fromBytes(c.bytes);
        auto second = PdfDocument::fromBytes(c.bytes);
        if (!c.password.empty()) {
            ASSERT_TRUE(first.unlock(c.password));
            ASSERT_TRUE(second.unlock(c.password));
        }
        const std::string bytes = first.serialize();
        EXPECT_EQ(bytes == second.serialize(), !first.isEncrypted());

        // The serialisation is itself a readable document with the same protection.
        auto reopened = PdfDocument::fromBytes(bytes);
        EXPECT_EQ(reopened.isEncrypted(), first.isEncrypted());
        if (!c.password.empty()) {
            EXPECT_TRUE(reopened.isLocked());
            ASSERT_TRUE(reopened.unlock(c.password));
        }
        EXPECT_EQ(PdfWidget::readAll(reopened), PdfWidget::readAll(first));
        EXPECT_EQ(reopened.pageCount(), 2);
        EXPECT_EQ(reopened.allowsFormFilling(), first.allowsFormFilling());
    }
}

TEST(PdfDocument, CopiesCarryEditsMadeThroughTheLayer)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string password;
    };
    B b;
    b.pages(2);
    const std::vector<Case> cases = {
        {"plain", B(b).build(), ""},
        {"user password", B(b).encryptWithUserPassword("user").build(), "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = PdfDocument::fromBytes(c.bytes);
        if (!c.password.empty()) {
            ASSERT_TRUE(document.unlock(c.password));
        }
        // No information strings exist yet, so the title found later can only come from the edit.
        EXPECT_TRUE(PdfCatalog::infoStrings(document.copy()).empty());
        const std::string before = document.serialize();

        // Changes the QPDF object inside the document directly and leaves the bytes it was parsed
        // from alone. A copy made by just parsing those bytes again would miss the title, so copy
        // has to carry the current objects.
        QPDF& qpdf = pdf::detail::PdfDocumentAccess::mutableQpdf(document);
        qpdf.getTrailer().replaceKey(
            "/Info", qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Edited) >>")));
        const auto copy = document.copy();
        EXPECT_FALSE(copy.isLocked());
        EXPECT_EQ(copy.isEncrypted(), !c.password.empty());
        EXPECT_EQ(PdfCatalog::infoStrings(copy).at("Title"), "Edited");
        EXPECT_EQ(copy.pageCount(), 2);
        // The bytes the document came from stay as they were; its serialisation follows the edit.
        EXPECT_EQ(document.bytes(), c.bytes);
        EXPECT_NE(document.serialize(), before);
    }
}

// Documents read from bytes they share with the caller and their copies; each must keep working,
// and keep those bytes, after the caller, the document and the copies between let go of them.
TEST(PdfDocument, CopiesOutliveTheDocumentTheyCameFrom)
{
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string password;
    };
    auto form = [] {
        B b;
        b.pages(2);
        b.textField({.name = "city", .rect = {72, 700, 272, 720}, .value = "Old"});
        return b;
    };
    // Copies of an AES-256 document parse with the key the first parse worked out.
    const std::vector<Case> cases = {
        {"plain", form().build(), ""},
        {"user password", form().encryptWithUserPassword("user", "owner").build(), "user"},
        {"user password, opened with the owner's",
         form().encryptWithUserPassword("user", "owner").build(), "owner"},
        {"owner password only", form().encryptOwnerOnly("owner", true).build(), ""},
        {"user password, AES-128",
         form().encryptWithUserPassword("user", "owner").encryptionRevision(4).build(), "user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes by the case's name, so renaming the plain case would change what is expected of it.
        const bool encrypted = c.name != "plain";
        auto shared = std::make_shared<const std::string>(c.bytes);
        // Held in an optional so that reset can destroy it at a chosen point. After shared.reset()
        // the document has to keep the bytes alive; after the two resets that follow, only
        // copyOfCopy is left to do so.
        std::optional<PdfDocument> master = PdfDocument::fromBytes(shared);
        shared.reset();
        if (!c.password.empty()) {
            ASSERT_TRUE(master->unlock(c.password));
        }
        const std::string serialised = master->serialize();
        std::optional<PdfDocument> copy = master->copy();
        master.reset();
        auto copyOfCopy = copy->copy();
        copy.reset();

        EXPECT_EQ(copyOfCopy.bytes(), c.bytes);
        EXPECT_EQ(copyOfCopy.serialize() == serialised, !encrypted);
        // Page index 1, first annotation: the field was added after pages(2) and so sits on the
        // second page, where the text is looked for below.
        EXPECT_EQ(PdfFieldWriter::writeValue(copyOfCopy, {1, 0, "Zürich"}),
                  PdfFieldWriteResult::written);
        const auto flat = PdfFlattening::flatten(copyOfCopy);
        ASSERT_TRUE(flat.has_value());
        EXPECT_NE(test::pageText(*flat, 1).find("Zürich"), std::string::npos);
        // What the copy writes opens with the password, as any reader opens it.
        auto written = PdfDocument::fromBytes(copyOfCopy.serialize());
        EXPECT_EQ(written.isEncrypted(), encrypted);
        EXPECT_TRUE(c.password.empty() || written.unlock(c.password));
        const auto writtenFlat = PdfFlattening::flatten(written);
        ASSERT_TRUE(writtenFlat.has_value());
        EXPECT_NE(test::pageText(*writtenFlat, 1).find("Zürich"), std::string::npos);
        // The bytes it was opened from stay as they were.
        EXPECT_EQ(copyOfCopy.bytes(), c.bytes);
    }
    // A null pointer is reported as notPdf, like bytes that hold no PDF.
    test::expectError([] { PdfDocument::fromBytes(std::shared_ptr<const std::string>()); },
                      PdfDocument::errorDomain, PdfDocumentError::notPdf);
}

TEST(PdfDocument, CopyWorksOnAnotherThread)
{
    B b;
    b.pages(4);
    auto document = PdfDocument::fromBytes(b.encryptWithUserPassword("user").build());
    ASSERT_TRUE(document.unlock("user"));
    auto copy = document.copy();
    // Starts at -1, which no page count gives, so a value the worker did not store would show.
    int pages = -1;
    std::string serialised;
    std::thread worker([&] {
        pages = copy.pageCount();
        serialised = copy.serialize();
    });
    // The join must come before pages and serialised are read: it ends the worker's writes to
    // them, which no lock guards.
    worker.join();
    EXPECT_EQ(pages, 4);
    auto reopened = PdfDocument::fromBytes(serialised);
    ASSERT_TRUE(reopened.unlock("user"));
    EXPECT_EQ(reopened.pageCount(), 4);
}

TEST(PdfDocument, CopiesAreReadOnFourThreadsAtOnceAsOnOne)
{
    // Fields drawn from their values (the form asks viewers to) and an overlay text: flattening
    // lays text out with the shared fonts, page text and images come from poppler.
    B b = B::generatedTextDocument(3, 12);
    b.onPage(0).textField({.name = "city", .rect = {300, 600, 500, 620}, .value = "Łódź 東京"});
    b.needAppearances();
    const auto document = PdfDocument::fromBytes(b.build());
    const std::vector<PdfOverlayText> overlay = {{1, "Zoë 東京", {72, 100}, 12, 0.02}};
    // Gathers what is read from one document into one string: text, each line with its position,
    // the pixels of the first page and the flattened file. Comparing two such strings then covers
    // text that moved as well as text that changed.
    auto readAll = [&](const PdfDocument& source) {
        std::string result;
        const PdfTextExtractor extractor(source);
        for (int page = 0; page < extractor.pageCount(); ++page) {
            result += extractor.text(page);
            for (const auto& line : extractor.lines(page)) {
                result += line.text + "@" + std::to_string(line.bounds.x) + "," +
                          std::to_string(line.bounds.y) + "\n";
            }
        }
        const auto image = PdfPageRasterizer(source).render(0, 1, PdfPixelFormat::gray8);
        result.append(image.pixels.begin(), image.pixels.end());
        return result + PdfFlattening::flatten(source, overlay).value_or("");
    };
    const auto flat = PdfFlattening::flatten(document, overlay);
    // Checked first because readAll turns a failed flattening into an empty string, which could
    // match on every thread.
    ASSERT_TRUE(flat.has_value());
    EXPECT_NE(PdfTextExtractor(PdfDocument::fromBytes(*flat)).text(0).find("Łódź 東京"),
              std::string::npos);
    const std::string expected = readAll(document);
    ASSERT_NE(expected.find("Line 12"), std::string::npos);

    constexpr int threadCount = 4;
    // The copies are all made on this thread before any worker starts, so the workers do only the
    // reading at once and each has a document to itself.
    std::vector<PdfDocument> copies;
    for (int t = 0; t < threadCount; ++t) {
        copies.push_back(document.copy());
    }
    // Sized before the threads start: each writes only its own element, so the vector needs no
    // lock and is not reallocated under them.
    std::vector<std::string> results(threadCount);
    // Holds each worker until all four have arrived, so that the reads can overlap instead of
    // running one after another.
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value, since the loop changes it while earlier threads may still need
        // it; the rest is captured by reference and outlives the threads because they are joined
        // below.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            const auto index = static_cast<std::size_t>(t);
            results[index] = readAll(copies[index]);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        // EXPECT_TRUE on the comparison, because EXPECT_EQ would print the strings, raw pixels and
        // file bytes included.
        EXPECT_TRUE(result == expected);
    }
}

} // namespace
} // namespace orvane
