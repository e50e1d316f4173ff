/*
 * Feeds DocxFormEngine::load archives broken in known ways, then cut and altered copies of one
 * good archive. The first test pins the error's domain, code and sentence for each kind of damage.
 * The second asks only that a failure arrives as Error: another exception type would pass the
 * handler in its lambda and fail the test. The archives are built in memory, so nothing depends on
 * files kept beside the tests.
 */
#include "core/docx/DocxFormEngine.h"

#include <gtest/gtest.h>

#include <chrono>

#include <tuple>

#include "core/common/Error.h"
#include "core/common/Zip.h"
#include "core/documents/PDFFormField.h"
#include "core/docx/detail/DocxMarkup.h"
#include "core/semantics/FieldSemanticMapper.h"
#include "core/semantics/ProfileFieldSchema.h"
#include "support/DocxFixtureBuilder.h"
#include "support/FieldRecordBuilder.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

using Kind = DocxFormFieldKind;

using test::wml::para;
using test::wml::run;
using test::wml::sdt;

TEST(DocxFormEngine, BadFilesFailWithTheirSentences)
{
    const std::string noDocument =
        Zip::write(std::vector<Zip::WriteEntry>{{"word/other.xml", "<x/>"}}, {"T", "DOCX", "A"});
    // The bytes 0xFF and 0xFE occur in no UTF-8 text, so the part is present but unreadable and
    // shares the sentence of an absent one.
    const std::string notUtf8 =
        Zip::write(std::vector<Zip::WriteEntry>{{"word/document.xml", "<w:t>\xFF\xFE</w:t>"}},
                   {"T", "DOCX", "A"});
    const std::string good = test::docxArchive(para(run("{{Name}}")));
    struct Case {
        std::string_view name;
        std::string archive;
        std::string domain;
        std::string sentence;
    };
    // A zip keeps its directory at the end of the file, so cutting an archive in half loses it and
    // fails like bytes that were never a zip.
    const std::vector<Case> cases = {
        {"not a zip", "%PDF-1.7 not a word file", "OrvaneAIForms.DocxZip",
         "The DOCX zip directory could not be found."},
        {"truncated", good.substr(0, good.size() / 2), "OrvaneAIForms.DocxZip",
         "The DOCX zip directory could not be found."},
        {"bzip2 entry",
         test::rawZip({{.name = "word/document.xml", .payload = "BZh", .method = 12}}),
         "OrvaneAIForms.DocxZip", "Unsupported DOCX zip compression method 12."},
        {"encrypted entry",
         test::rawZip({{.name = "word/document.xml", .payload = "x", .flags = 1}}),
         "OrvaneAIForms.DocxZip", "Encrypted DOCX zip entries are not supported."},
        {"no main part", noDocument, "OrvaneAIForms.DocxFormEngine",
         "The DOCX file does not contain a readable word/document.xml."},
        {"main part not UTF-8", notUtf8, "OrvaneAIForms.DocxFormEngine",
         "The DOCX file does not contain a readable word/document.xml."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DocxFormEngine::load(c.archive, "bad.docx");
            // Without this line a bad archive that loads would pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), c.domain);
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(std::string(error.what()), c.sentence);
        }
    }
}

// Every cut and every flipped byte of a real archive either loads or fails with a sentence.
TEST(DocxFormEngine, DamagedCopiesNeverEscapeTheErrorType)
{
    const std::string archive = test::docxArchive(para(run("Name: {{Name}} Date: ____")) +
                                                  sdt(R"(<w:tag w:val="t"/>)", para(run("x"))));
    std::size_t failures = 0;
    // Fills as well as loads, so damage that load lets through must not break the export in
    // another way.
    const auto attempt = [&](const std::string& bytes) {
        try {
            const auto form = DocxFormEngine::load(bytes, "cut.docx");
            DocxFormEngine::filledDocxData(form, form.fields);
        } catch (const Error&) {
            ++failures;
        }
    };
    for (std::size_t length = 0; length < archive.size(); length += 7) {
        attempt(archive.substr(0, length));
    }
    for (std::size_t at = 0; at < archive.size(); at += 3) {
        std::string flipped = archive;
        // XOR with a constant that is not zero changes the byte whatever it was: 0x50 becomes
        // 0x0A.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        attempt(flipped);
    }
    // For an archive of 700 bytes there are 100 cuts and 234 flips, and at least 101 of them must
    // fail, so the cuts alone are not enough.
    EXPECT_GT(failures, archive.size() / 7);
}

} // namespace
} // namespace orvane
