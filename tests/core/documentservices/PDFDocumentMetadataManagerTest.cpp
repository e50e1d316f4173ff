/*
 * Checks adding, removing, listing and exporting a PDF's attachments, and reading and applying its
 * information entries. Attachment edits take both the parsed document and the bytes it came from,
 * because the new file is the old bytes with an update appended. The result carries the new bytes,
 * a document and a report, and the tests read it back through the manager and through qpdf and
 * pdfdetach. Refusals arrive as PDFDocumentMetadataError, which a helper turns into an optional so
 * that success and failure can be compared in one table.
 */
#include "core/documentservices/PDFDocumentMetadataManager.h"

#include "ToolRun.h"
#include "core/pdf/PdfCatalog.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace orvane::test {
namespace {

using Case = PDFDocumentMetadataErrorCase;
namespace Manager = PDFDocumentMetadataManager;

// An empty list gives a one-page document without attachments. The builder is returned unbuilt, so
// the caller decides when to produce bytes.
PdfFixtureBuilder withFiles(std::vector<PdfFixtureBuilder::EmbeddedFile> files)
{
    PdfFixtureBuilder builder;
    builder.page().text(72, 700, "Attachments");
    for (auto& file : files) {
        builder.embeddedFile(std::move(file));
    }
    return builder;
}

// Runs the operation and returns its metadata error, or nullopt if it finished. Any other
// exception type passes through and fails the test.
std::optional<PDFDocumentMetadataError> failure(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const PDFDocumentMetadataError& error) {
        return error;
    }
    return std::nullopt;
}

// Parses the same bytes it passes on, so the document and the bytes given to the manager describe
// one file.
PDFAttachmentMutationResult add(const std::string& name, const std::string& data,
                                const std::string& bytes)
{
    const auto document = PdfDocument::fromBytes(bytes);
    return Manager::addingAttachment(name, data, document, bytes);
}

PDFAttachmentMutationResult remove(const std::string& name, const std::string& bytes)
{
    const auto document = PdfDocument::fromBytes(bytes);
    return Manager::removingAttachment(name, document, bytes);
}

TEST(PDFDocumentMetadataManager, AddsAnAttachmentByAnIncrementalUpdate)
{
    const std::string bytes =
        withFiles({{.name = "notes.txt", .data = "old", .isCompressed = true}}).build();
    const auto result = add("report.pdf", "%PDF-data", bytes);

    // An incremental update only appends, so the output has to begin with the whole input, byte
    // for byte.
    EXPECT_EQ(result.bytes.compare(0, bytes.size(), bytes), 0);
    EXPECT_EQ(result.report,
              (PDFAttachmentMutationReport{"add",
                                           {"notes.txt"},
                                           {"notes.txt", "report.pdf"},
                                           static_cast<std::int64_t>(result.bytes.size())}));
    // Sizes are those of the decoded data, 3 for "old" and 9 for "%PDF-data", even though the
    // first file is stored compressed.
    EXPECT_EQ(
        Manager::embeddedFiles(result.document),
        (std::vector<PDFEmbeddedFileSummary>{{"notes.txt", 3, true}, {"report.pdf", 9, true}}));
    // The update is also judged by tools that share no code with the manager: the file structure
    // has to pass, and both attachments have to be found.
    const auto check = qpdfCheck(result.bytes);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto listed = pdfdetachList(result.bytes);
    EXPECT_NE(listed.find("notes.txt"), std::string::npos);
    EXPECT_NE(listed.find("report.pdf"), std::string::npos);

    const Json json = result.report;
    EXPECT_EQ(json.at("operation"), "add");
    EXPECT_EQ(json.at("outputByteCount"), result.bytes.size());
}

TEST(PDFDocumentMetadataManager, KeepsAnAttachmentTooLargeToRead)
{
    // Zeros compress about a thousandfold: a small file whose attachment decodes past the cap.
    // Its declared size spares the decoding in every step; that is checked by the pdf layer.
    const std::size_t bigSize = PDFDocumentMetadataManager::maxTotalAttachmentBytes + 1024;
    const std::string bytes = withFiles({{.name = "scan.tif",
                                          .data = std::string(bigSize, '\0'),
                                          .isCompressed = true,
                                          .declaredSize = bigSize},
                                         {.name = "notes.txt", .data = "n"}})
                                  .build();
    // Confirms that the zeros really were compressed. Otherwise the case would not be a small file
    // with a large attachment.
    ASSERT_LT(bytes.size(), 2'000'000U);
    const auto document = PdfDocument::fromBytes(bytes);
    // The last value tells whether the attachment can be read: false for the oversized one, which
    // is still listed with its declared size. The entries come in the document's own order here,
    // while the names in the reports below are sorted.
    EXPECT_EQ(
        Manager::embeddedFiles(document),
        (std::vector<PDFEmbeddedFileSummary>{
            {"scan.tif", static_cast<std::int64_t>(bigSize), false}, {"notes.txt", 1, true}}));

    TempDir dir;
    // One attachment that cannot be read makes the export fail, and the message has to name it.
    const auto refused = failure([&] { Manager::exportEmbeddedFiles(document, dir.path()); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errorCase(), Case::attachmentCouldNotBeRead);
    EXPECT_NE(std::string(refused->what()).find("scan.tif"), std::string::npos);

    // Adding and removing other attachments keeps it, by reference to its own objects.
    const auto added = add("report.pdf", "%PDF-data", bytes);
    EXPECT_EQ(added.report.attachmentNamesAfter,
              (std::vector<std::string>{"notes.txt", "report.pdf", "scan.tif"}));
    // The appended part holds the new attachment and the rewritten list of names. The sizes are
    // unsigned, so an output shorter than the input would wrap to a huge number and fail here too.
    EXPECT_LT(added.bytes.size() - bytes.size(), 2000U);
    // Works on the output of the add, so a second update is appended after the first.
    const auto removed = remove("notes.txt", added.bytes);
    EXPECT_EQ(removed.report.attachmentNamesAfter,
              (std::vector<std::string>{"report.pdf", "scan.tif"}));
    EXPECT_EQ(Manager::embeddedFiles(removed.document).back(),
              (PDFEmbeddedFileSummary{"scan.tif", static_cast<std::int64_t>(bigSize), false}));
    const auto listed = pdfdetachList(removed.bytes);
    EXPECT_NE(listed.find("scan.tif"), std::string::npos) << listed;
    EXPECT_NE(listed.find("report.pdf"), std::string::npos) << listed;
    // And it can itself be removed, though it cannot be read.
    EXPECT_EQ(remove("scan.tif", removed.bytes).report.attachmentNamesAfter,
              std::vector<std::string>{"report.pdf"});
}

TEST(PDFDocumentMetadataManager, RemovesEveryEntryOfTheName)
{
    // The two equal names are kept apart by another entry, so removing only the first match, or
    // only neighbouring ones, would leave one behind.
    const std::string bytes = withFiles({{.name = "dup.txt", .data = "1"},
                                         {.name = "keep.txt", .data = "2"},
                                         {.name = "dup.txt", .data = "3"}})
                                  .build();
    const auto result = remove("dup.txt", bytes);
    // The report keeps duplicates in its list, so the two entries that went are visible by
    // comparing before and after.
    EXPECT_EQ(result.report.attachmentNamesBefore,
              (std::vector<std::string>{"dup.txt", "dup.txt", "keep.txt"}));
    EXPECT_EQ(result.report.attachmentNamesAfter, std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(qpdfCheck(result.bytes).exitCode, 0);

    // Removing a name that is not there is an error and not a silent success with unchanged bytes.
    const auto missing = failure([&] { remove("report.pdf", bytes); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, PDFDocumentMetadataError(Case::attachmentNotFound, "report.pdf"));
    EXPECT_STREQ(missing->what(), "No attachment named report.pdf was found.");
}

TEST(PDFDocumentMetadataManager, NamesAKeyThatIsNotTextByItsPositionAndKeepsIt)
{
    // The second attachment's key is the number 42 instead of a string, so it has no name to show.
    const std::string bytes =
        withFiles({{.name = "a.txt", .data = "a"}, {.name = "x", .data = "b", .rawKey = "42"}})
            .build();
    const auto document = PdfDocument::fromBytes(bytes);
    // Index 1 is the second entry, and the made-up name counts from 1, which gives "attachment-2".
    EXPECT_EQ(Manager::embeddedFiles(document)[1].name, "attachment-2");
    const auto result = add("c.txt", "c", bytes);
    EXPECT_EQ(result.report.attachmentNamesAfter,
              (std::vector<std::string>{"a.txt", "attachment-2", "c.txt"}));
}

TEST(PDFDocumentMetadataManager, RefusesBadNamesSizesAndDuplicates)
{
    const std::string bytes = withFiles({{.name = "report.pdf", .data = "r"}}).build();
    // Covers both kinds of path separator, a leading space, a lone dot, an empty name and a line
    // break.
    for (const std::string name : {"a/b.pdf", " a.pdf", ".", "", "a\\b.pdf", "line\nbreak"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure([&] { add(name, "x", bytes); }),
                  PDFDocumentMetadataError(Case::invalidAttachmentName));
        // Removal checks the name before it looks for it, so a bad name is reported as invalid and
        // not as missing.
        EXPECT_EQ(failure([&] { remove(name, bytes); }),
                  PDFDocumentMetadataError(Case::invalidAttachmentName));
    }
    const auto duplicate = failure([&] { add("report.pdf", "x", bytes); });
    ASSERT_TRUE(duplicate);
    EXPECT_STREQ(duplicate->what(), "An attachment named report.pdf already exists.");

    // The limit itself is allowed: exactly maxAttachmentBytes goes through, and one byte more is
    // refused.
    const std::string limit(Manager::maxAttachmentBytes, 'x');
    EXPECT_NO_THROW(add("big.bin", limit, bytes));
    const auto tooLarge = failure([&] { add("big.bin", limit + "x", bytes); });
    ASSERT_TRUE(tooLarge);
    EXPECT_STREQ(tooLarge->what(), "The attachment is too large to add safely.");
}

TEST(PDFDocumentMetadataManager, RefusesEncryptedSignedAndUnsupportedDocuments)
{
    // auto makes a separate builder value here, so it outlives the temporary it was started from
    // and can be extended on the next line.
    auto signedField = PdfFixtureBuilder().page();
    signedField.signatureField({.name = "sig", .isSigned = true});
    // A signature field that nobody has signed does not make the document signed, so adding to it
    // has to work.
    auto emptySignature = PdfFixtureBuilder().page();
    emptySignature.signatureField({.name = "sig"});
    // A permissions dictionary in the catalog counts as a signature even though the document has
    // no signature field.
    auto permissions = PdfFixtureBuilder().page();
    permissions.catalogEntries("/Perms << /UR3 << >> >>");
    auto encrypted = PdfFixtureBuilder().page();
    encrypted.encryptOwnerOnly();

    struct Row {
        std::string_view name;
        std::string bytes;
        // nullopt means that the attachment has to be added without an error.
        std::optional<PDFDocumentMetadataError> expected;
    };
    const Row rows[] = {
        {"filled signature", signedField.build(), PDFDocumentMetadataError(Case::signedDocument)},
        {"catalog permissions", permissions.build(),
         PDFDocumentMetadataError(Case::signedDocument)},
        {"empty signature field", emptySignature.build(), std::nullopt},
        {"encrypted", encrypted.build(), PDFDocumentMetadataError(Case::encryptedDocument)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failure([&] { add("a.txt", "a", row.bytes); }), row.expected);
    }
    EXPECT_STREQ(PDFDocumentMetadataError(Case::signedDocument).what(),
                 "Signed PDFs cannot be changed because any rewrite can invalidate the signature.");

    // Object streams: the library reads them, the incremental writer does not.
    TempDir dir;
    // qpdf rewrites a plain file with object streams. Such a file keeps its cross-reference data
    // in a stream and has no trailer keyword, which is what the message below reports as missing.
    const auto input = dir.write("in.pdf", withFiles({}).build());
    const auto output = dir / "objstm.pdf";
    ASSERT_EQ(runCommand("qpdf --object-streams=generate '" + input.string() + "' '" +
                         output.string() + "'")
                  .exitCode,
              0);
    const auto refused = failure([&] { add("a.txt", "a", readAll(output)); });
    ASSERT_TRUE(refused);
    EXPECT_STREQ(refused->what(), "This PDF structure is not safe for attachment editing: "
                                  "the trailer marker is missing");
}

TEST(PDFDocumentMetadataManager, PlansAndExportsFreeNumberedNames)
{
    const std::string bytes = withFiles({{.name = "a.pdf", .data = "1"},
                                         {.name = "a.pdf", .data = "22"},
                                         {.name = "b", .data = "333"},
                                         {.name = "dir/c.txt", .data = "4444"}})
                                  .build();
    const auto document = PdfDocument::fromBytes(bytes);
    // The second argument lists names already taken, so "b" becomes "b-2". The second a.pdf gets
    // its number before the extension, and the slash in "dir/c.txt" turns into an underscore, so
    // the file cannot land in another folder.
    EXPECT_EQ(Manager::plannedAttachmentExportNames(document, {"b"}),
              (std::vector<std::string>{"a.pdf", "a-2.pdf", "b-2", "dir_c.txt"}));

    TempDir dir;
    const auto folder = dir / "out";
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the export looks at the folder.
    std::ofstream(folder / "a.pdf") << "existing";
    // a.pdf is taken on disk, so the two attachments of that name move on to a-2.pdf and a-3.pdf,
    // and the existing file keeps its contents.
    const auto written = Manager::exportEmbeddedFiles(document, folder);
    EXPECT_EQ(written, (std::vector<std::filesystem::path>{folder / "a-2.pdf", folder / "a-3.pdf",
                                                           folder / "b", folder / "dir_c.txt"}));
    EXPECT_EQ(readAll(folder / "a.pdf"), "existing");
    EXPECT_EQ(readAll(folder / "a-3.pdf"), "22");
    EXPECT_EQ(readAll(folder / "dir_c.txt"), "4444");

    // With nothing to export the folder is not created either.
    const auto none = PdfDocument::fromBytes(withFiles({}).build());
    EXPECT_TRUE(Manager::exportEmbeddedFiles(none, dir / "never").empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "never"));
}

TEST(PDFDocumentMetadataManager, CutsLongExportNamesAtACharacterBoundary)
{
    // A 284-byte name failed the export with "File name too long".
    std::string accented;
    // Each é takes two bytes in UTF-8, so 70 of them add 140. With 140 letters and the 4 bytes of
    // ".pdf" the name has 284.
    for (int i = 0; i < 70; ++i) {
        accented += "\xC3\xA9";
    }
    const std::string longName = std::string(140, 'a') + accented + ".pdf";
    ASSERT_EQ(longName.size(), 284U);
    const auto document =
        PdfDocument::fromBytes(withFiles({{.name = longName, .data = "x"}}).build());
    const auto planned = Manager::plannedAttachmentExportNames(document, {});
    ASSERT_EQ(planned.size(), 1U);
    // The extension survives and the stem is cut: 140 + 3 × 2 + 4 = 150 bytes. One more é would
    // make 152, and half of one would be broken UTF-8.
    EXPECT_EQ(planned[0], std::string(140, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9.pdf");

    TempDir dir;
    const auto written = Manager::exportEmbeddedFiles(document, dir / "out");
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(written[0].filename().string(), planned[0]);
    EXPECT_EQ(readAll(written[0]), "x");
}

TEST(PDFDocumentMetadataManager, ReadsAndAppliesInformationEntries)
{
    auto builder = PdfFixtureBuilder().page();
    // The keywords are stored as one text. Reading splits it at the comma and drops the space,
    // which gives "tax" and "2026".
    builder.info({{"Title", "Form"}, {"Author", "Ana"}, {"Keywords", "tax, 2026"}});
    const auto document = PdfDocument::fromBytes(builder.build());
    const auto metadata = Manager::read(document);
    EXPECT_EQ(metadata,
              (PDFDocumentMetadata{
                  "Form", "Ana", std::nullopt, {"tax", "2026"}, std::nullopt, std::nullopt}));
    // Entries without a value are left out of the JSON instead of appearing as null.
    EXPECT_EQ(Json(metadata).dump(),
              R"({"author":"Ana","keywords":["tax","2026"],"title":"Form"})");

    PDFDocumentMetadata changed = metadata;
    // An empty title and an empty keyword list clear their entries, while the trailing spaces in
    // the subject have to survive.
    changed.title = "";
    changed.keywords = {};
    changed.subject = "Zürich  ";
    const auto applied = Manager::applying(changed, document);
    ASSERT_TRUE(applied);
    EXPECT_EQ(
        Manager::read(*applied),
        (PDFDocumentMetadata{std::nullopt, "Ana", "Zürich  ", {}, std::nullopt, std::nullopt}));
    // The title entry itself has to be gone, since a stored empty string could read back the same
    // way.
    EXPECT_TRUE(PdfCatalog::infoValue(*applied, "Title").isNone());
    // Applying returns a new document, so the one it was given still reads as before.
    EXPECT_EQ(Manager::read(document), metadata);
}

TEST(PDFDocumentMetadataManager, KeywordsReadBackAsTheyWereSet)
{
    const auto document = PdfDocument::fromBytes(PdfFixtureBuilder().page().build());
    // Commas, outer spaces, quotes and empty keywords would be lost or split if the list were only
    // joined with commas, so writing has to quote them and reading has to undo it.
    const std::vector<std::vector<std::string>> lists{
        {"tax", "2026"},
        {"Smith, Ana", " padded ", "tab\t"},
        {"say \"hi\"", "\"", "", "\"quoted\", plain"},
        {"a,b", ",", " "},
    };
    for (const auto& keywords : lists) {
        SCOPED_TRACE(Json(keywords).dump());
        PDFDocumentMetadata metadata;
        metadata.keywords = keywords;
        const auto applied = Manager::applying(metadata, document);
        ASSERT_TRUE(applied);
        EXPECT_EQ(Manager::read(*applied).keywords, keywords);
    }
}

TEST(PDFDocumentMetadataManager, ReadsOtherProgramsKeywordTextAtItsCommas)
{
    // Pieces are trimmed and empty ones dropped, so "a,,b," gives two keywords. A quote only
    // groups text if it closes right before a comma or the end; otherwise it stays as an ordinary
    // character, as in the last two cases.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"tax,2026, forms", {"tax", "2026", "forms"}},
        {"one keyword", {"one keyword"}},
        {"a,,b,", {"a", "b"}},
        {"\"unclosed, x", {"\"unclosed", "x"}},
        {"\"in\"side, y", {"\"in\"side", "y"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        auto builder = PdfFixtureBuilder().page();
        builder.info({{"Keywords", text}});
        EXPECT_EQ(Manager::read(PdfDocument::fromBytes(builder.build())).keywords, expected);
    }
}

} // namespace
} // namespace orvane::test
