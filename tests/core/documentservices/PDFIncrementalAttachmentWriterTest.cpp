/*
 * Checks how attachments are appended to a PDF as an incremental update that leaves the input
 * bytes in place. The helpers edit a stored sample or append further revisions to it, which
 * decides what the writer meets as the newest catalog or Names object. Output is judged by exact
 * text, by outside PDF tools and by reading the attachments back. The refusal cases compare reason
 * texts, so each input has to break one thing while leaving enough intact to reach the intended
 * check.
 */
#include "core/documentservices/PDFIncrementalAttachmentWriter.h"

#include "ToolRun.h"
#include "core/documentservices/PDFDocumentMetadataError.h"
#include "core/pdf/PdfCatalog.h"
#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfEmbeddedFile.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane::test {
namespace {

const std::filesystem::path dataDir =
    std::filesystem::path(ORVANE_TEST_DATA_DIR) / "documentservices";

std::string workedExample()
{
    return readAll(dataDir / "worked-example.pdf");
}

// Construction and rewrite share the try block, so a test need not know which of them refuses.
// Exceptions of other types pass through and fail the calling test.
std::string refusalReason(const std::string& bytes)
{
    try {
        PDFIncrementalAttachmentWriter writer(bytes);
        writer.rewrite({});
    } catch (const PDFDocumentMetadataError& error) {
        EXPECT_EQ(error.errorCase(), PDFDocumentMetadataErrorCase::unsupportedPDFStructure);
        return error.payload();
    }
    return "";
}

// Changes the last occurrence, so trailer and startxref edits hit the end of the file.
// Equal-length replacements keep byte offsets valid; the trailer may change length because it
// follows the xref table that startxref points at. Text that is not found leaves the input
// unchanged.
std::string replaced(std::string bytes, const std::string& from, const std::string& to)
{
    const auto at = bytes.rfind(from);
    if (at != std::string::npos) {
        bytes.replace(at, from.size(), to);
    }
    return bytes;
}

// Appends an update that rewrites object `number` with the body, as another writer would.
std::string withUpdate(const std::string& source, int number, const std::string& body, int size)
{
    // The 10 skips "startxref\n" itself, so prev holds just the digits, 1234 for the worked
    // example. As /Prev it chains to the older table, which still locates the objects this update
    // leaves alone.
    const auto prevAt = source.rfind("startxref\n") + 10;
    const std::string prev = source.substr(prevAt, source.find('\n', prevAt) - prevAt);
    std::string out = source;
    // Measured before the object is appended, so it lands on the object number. The source should
    // end in a line break, or that number would run on from the %%EOF text.
    const std::size_t offset = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    const std::size_t xref = out.size();
    char entry[32];
    // A classic xref entry is exactly 20 bytes: ten offset digits, a space, five generation
    // digits, a space, the letter n, a space and a line feed. Readers step through the table by
    // that width, so the blank before the line feed is needed.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += "xref\n" + std::to_string(number) + " 1\n" + entry + "trailer\n<< /Size " +
           std::to_string(size) + " /Root 1 0 R /Prev " + prev + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::vector<std::string> attachmentNames(const std::string& bytes)
{
    std::vector<std::string> names;
    for (const auto& file : PdfEmbeddedFile::readAll(PdfDocument::fromBytes(bytes))) {
        // The placeholder keeps a nameless file in the list, where a comparison will notice it.
        names.push_back(file.name.value_or("?"));
    }
    return names;
}

TEST(PDFIncrementalAttachmentWriter, WorkedExampleMatchesGoldenFile)
{
    const PDFIncrementalAttachmentWriter writer(workedExample());
    EXPECT_EQ(writer.rootObjectNumber(), 1);
    // Size 5 covers object numbers 0 to 4, so the first object the writer adds is number 5.
    EXPECT_EQ(writer.size(), 5);
    EXPECT_EQ(writer.previousXrefOffset(), 1234);

    const std::string output = writer.rewrite({{"a.txt", "hi"}});
    EXPECT_EQ(output, readAll(dataDir / "worked-example-update.pdf"));

    // Matching the golden file does not show that the golden file is a valid PDF, so two
    // independent tools read the result as well.
    const auto check = qpdfCheck(output);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(pdfdetachList(output).find("1: a.txt"), std::string::npos);
}

TEST(PDFIncrementalAttachmentWriter, KeepsEverySourceByteAndAddsOneLineFeedOnlyWhenNeeded)
{
    const std::string source = workedExample();
    // Dropping the sample's closing line feed gives the input that needs one added.
    const std::string unterminated = source.substr(0, source.size() - 1);
    for (const auto& input : {source, unterminated}) {
        const std::string output = PDFIncrementalAttachmentWriter(input).rewrite({});
        ASSERT_EQ(output.compare(0, input.size(), input), 0);
        // Both inputs are measured against the full source length. The complete one gets its first
        // object right there; the shortened one first regains its missing byte.
        EXPECT_EQ(output.substr(source.size(), 8), "5 0 obj\n");
        // An empty list still links an empty name array.
        EXPECT_NE(output.find("<< /Names [ ] >>"), std::string::npos);
        EXPECT_TRUE(attachmentNames(output).empty());
    }
}

TEST(PDFIncrementalAttachmentWriter, RefusesStructuresItCannotRewriteWithTheirReasons)
{
    const std::string source = workedExample();
    // The sample's own trailer stays in place, so this input is not refused for a missing trailer.
    // Its startxref points at source.size(), where object 9 begins.
    std::string xrefStreamUpdate = source +
                                   "9 0 obj\n<< /Type /XRef /Size 10 /W [1 2 1] "
                                   "/Root 1 0 R /Length 0 >>\nstream\n\nendstream\n"
                                   "endobj\nstartxref\n" +
                                   std::to_string(source.size()) + "\n%%EOF\n";
    std::string attachedMarker = source;
    attachedMarker.insert(attachedMarker.find("%x"), "% a stored /Encrypt marker\n");
    // The inserted text is 27 bytes long and sits ahead of the xref table, so 1234 becomes 1261.
    // With the old offset the input could be refused for a misplaced table, which has the same
    // reason text and would hide what is tested.
    attachedMarker = replaced(attachedMarker, "startxref\n1234", "startxref\n1261");
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string_view reason;
    };
    // The two marker rows put their text behind a percent sign, where it has no structural
    // meaning, and still expect a refusal. The catalog rows append a new object 1, so they work
    // only if the writer reads the newest revision.
    const Case cases[] = {
        {"no startxref", replaced(source, "startxref", "startxrex"),
         "classic xref table and startxref are required"},
        {"no number after startxref", replaced(source, "startxref\n1234", "startxref\nabcd"),
         "classic xref table and startxref are required"},
        {"no trailer", replaced(source, "trailer", "trailex"), "the trailer marker is missing"},
        {"no root", replaced(source, "/Root 1 0 R", "/Rot 1 0 R"),
         "the trailer Root reference is missing"},
        {"no size", replaced(source, "/Size 5", "/Sise 5"), "the trailer Size is missing"},
        {"cross-reference stream", xrefStreamUpdate,
         "encrypted, object-stream, or xref-stream PDFs are not rewritten"},
        {"encrypt marker anywhere", attachedMarker,
         "encrypted, object-stream, or xref-stream PDFs are not rewritten"},
        {"object stream marker anywhere", replaced(source, "%xxxxxxx", "%/ObjStm"),
         "encrypted, object-stream, or xref-stream PDFs are not rewritten"},
        {"offset past the end", replaced(source, "startxref\n1234", "startxref\n99999"),
         "encrypted, object-stream, or xref-stream PDFs are not rewritten"},
        {"catalog is a stream",
         withUpdate(source, 1, "<< /Type /Catalog /Pages 2 0 R /Length 0 >>\nstream\n\nendstream",
                    5),
         "the catalog object is not a plain dictionary"},
        {"catalog not a dictionary", withUpdate(source, 1, "[ /Type /Catalog ]", 5),
         "the catalog dictionary could not be parsed"},
        {"direct Names dictionary",
         withUpdate(source, 1, "<< /Type /Catalog /Pages 2 0 R /Names << >> >>", 5),
         "the existing catalog Names dictionary could not be parsed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalReason(c.bytes), c.reason);
    }
}

TEST(PDFIncrementalAttachmentWriter, RefusesObjectStreamFilesWrittenByQpdf)
{
    TempDir dir;
    const auto input =
        dir.write("in.pdf", PdfFixtureBuilder().page().textField({.name = "a"}).build());
    const auto output = dir / "objstm.pdf";
    // Object streams need a cross-reference stream to locate their contents, so qpdf writes no
    // classic table here.
    ASSERT_EQ(runCommand("qpdf --object-streams=generate '" + input.string() + "' '" +
                         output.string() + "'")
                  .exitCode,
              0);
    // Such a file has no trailer keyword at all.
    EXPECT_EQ(refusalReason(readAll(output)), "the trailer marker is missing");
}

TEST(PDFIncrementalAttachmentWriter, KeepsCatalogEntriesAddedByALaterRevision)
{
    // The writer has to start from this newest object 1. Starting from the sample's first catalog
    // would drop /AcroForm, and needsAppearances would no longer be true.
    const std::string source = withUpdate(
        workedExample(), 1,
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ ] /NeedAppearances true >> >>", 5);
    const std::string output = PDFIncrementalAttachmentWriter(source).rewrite({{"a.txt", "hi"}});
    EXPECT_EQ(qpdfCheck(output).exitCode, 0);
    const auto document = PdfDocument::fromBytes(output);
    EXPECT_TRUE(PdfCatalog::needsAppearances(document));
    EXPECT_EQ(attachmentNames(output), std::vector<std::string>{"a.txt"});
}

TEST(PDFIncrementalAttachmentWriter, ReplacesExistingEmbeddedFilesAndRewritesItsOwnOutput)
{
    // A Names dictionary with other entries: only /EmbeddedFiles changes.
    std::string source =
        withUpdate(workedExample(), 1, "<< /Type /Catalog /Pages 2 0 R /Names 5 0 R >>", 6);
    // Object 5 raises Size to 6, so the writer numbers from 6. Two files at two objects each take
    // 6 to 9, which makes the name tree object 10, as checked below.
    source = withUpdate(source, 5, "<< /Dests << >> /EmbeddedFiles << /Names [ ] >> >>", 6);

    const std::string first =
        PDFIncrementalAttachmentWriter(source).rewrite({{"b.txt", "B"}, {"a.txt", "A"}});
    // The earlier copies of object 5 are still in the file, so the search runs from the end to
    // reach the one just written.
    const auto namesObject = first.rfind("5 0 obj\n");
    ASSERT_NE(namesObject, std::string::npos);
    const std::string body =
        first.substr(namesObject, first.find("endobj", namesObject) - namesObject);
    EXPECT_NE(body.find("/Dests << >>"), std::string::npos);
    EXPECT_EQ(body.find("/EmbeddedFiles <<"), std::string::npos);
    EXPECT_EQ(body.find("/EmbeddedFiles 10 0 R"), body.rfind("/EmbeddedFiles"));
    EXPECT_EQ(attachmentNames(first), (std::vector<std::string>{"a.txt", "b.txt"}));

    // The list given to rewrite is the complete new set, not an addition: a.txt and b.txt are no
    // longer listed, although their bytes remain in the file.
    const std::string second = PDFIncrementalAttachmentWriter(first).rewrite({{"c.txt", "C"}});
    EXPECT_EQ(qpdfCheck(second).exitCode, 0) << qpdfCheck(second).output;
    EXPECT_EQ(attachmentNames(second), std::vector<std::string>{"c.txt"});
}

TEST(PDFIncrementalAttachmentWriter, SortsKeysByTheirEncodedBytes)
{
    // Name trees are searched by byte order: "B" < "a" < hex-encoded names.
    const std::string output = PDFIncrementalAttachmentWriter(workedExample())
                                   .rewrite({{"é.txt", "1"}, {"a.txt", "2"}, {"B.txt", "3"}});
    // Numbers are handed out after sorting. From 5 on, B.txt takes 5 and 6, a.txt 7 and 8, é.txt 9
    // and 10, and the array refers to the second of each pair.
    EXPECT_NE(output.find("<< /Names [ (B.txt) 6 0 R (a.txt) 8 0 R <FEFF00E9002E007400780074> "
                          "10 0 R ] >>"),
              std::string::npos);
    EXPECT_EQ(qpdfCheck(output).exitCode, 0);
}

TEST(PDFIncrementalAttachmentWriter, WritesNamesAsLiteralOrHexTextStrings)
{
    struct Case {
        std::string_view name;
        std::string_view encoded;
    };
    // Parentheses and backslashes are escaped in a literal string, while an angle bracket, a tab
    // or a non-ASCII character turns the whole name into UTF-16BE hex after FEFF. The last row is
    // U+1F4C4, which needs a surrogate pair: 1F4C4 minus 10000 is F4C4, its upper bits giving D83D
    // and its low ten bits DCC4.
    const Case cases[] = {
        {"a.txt", "(a.txt)"},
        {"a(1).txt", "(a\\(1\\).txt)"},
        {"back\\slash", "(back\\\\slash)"},
        {"<x>", "<FEFF003C0078003E>"},
        {"tab\t", "<FEFF0074006100620009>"},
        {"\xF0\x9F\x93\x84", "<FEFFD83DDCC4>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFIncrementalAttachmentWriter::pdfString(c.name), c.encoded);
    }
}

TEST(PDFIncrementalAttachmentWriter, ScansTopLevelDictionaryEntries)
{
    // The string holds a ">>" and an escaped parenthesis, and the array and inner dictionary hold
    // keys of their own. A plain text search would close the dictionary too early or report /C and
    // /E as top-level entries.
    const std::string body =
        "\n<< /A (x >> \\) y) /B [ /C 1 0 R ] /D << /E 2 >> /F 3 0 R /G /Name /H <3E> >>\n";
    const auto scan = PDFIncrementalAttachmentWriter::topLevelDictionary(body);
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(body.substr(scan->closingIndex, 2), ">>");
    EXPECT_EQ(body.substr(scan->closingIndex + 2), "\n");
    // A range is half open: it starts at the slash of the key and ends just past the value.
    auto text = [&](const std::string& key) {
        const auto& range = scan->entries.at(key);
        return body.substr(range.first, range.second - range.first);
    };
    EXPECT_EQ(text("A"), "/A (x >> \\) y)");
    EXPECT_EQ(text("B"), "/B [ /C 1 0 R ]");
    EXPECT_EQ(text("D"), "/D << /E 2 >>");
    EXPECT_EQ(text("F"), "/F 3 0 R");
    EXPECT_EQ(text("H"), "/H <3E>");
    EXPECT_FALSE(scan->entries.count("C"));
    EXPECT_FALSE(scan->entries.count("E"));
    // A dictionary that is never closed gives no result at all, not the entries read so far.
    EXPECT_FALSE(PDFIncrementalAttachmentWriter::topLevelDictionary("<< /A 1").has_value());
}

} // namespace
} // namespace orvane::test
