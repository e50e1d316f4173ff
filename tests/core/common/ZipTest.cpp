/*
 * Exercises the zip writer and reader against each other, against the unzip command and against
 * archives built by hand. The hand-built ones matter most: they carry sizes, names, flags and
 * checksums the writer would not produce, or have single bytes overwritten afterwards. Failures go
 * through one helper that turns the thrown error into its sentence, so a case is an archive,
 * optional limits and the expected text. The last test runs the same helper in a child process to
 * bound its memory.
 */
#include "core/common/Zip.h"

#include <gtest/gtest.h>

#include "core/common/Error.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane {
namespace {

using test::rawZip;
using test::RawZipEntry;

// The first string comes back as the domain of every error checked here, and "DOCX" is the word
// the sentences use for the format.
const Zip::Words docxWords{"OrvaneAIForms.DocxZip", "DOCX", "A"};

// Returns the sentence of the error that reading throws. A read that succeeds gives "no failure",
// which matches no expected sentence, so a missing error shows up as a plain text mismatch.
std::string failureOf(std::string_view archive, const Zip::Limits& limits = {})
{
    try {
        Zip::readAll(archive, docxWords, limits);
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), "OrvaneAIForms.DocxZip");
        EXPECT_EQ(error.code(), 1);
        return error.what();
    }
    return "no failure";
}

TEST(Zip, EmptyArchiveIsOnlyTheEndRecord)
{
    // The end record is 22 bytes: a 4-byte signature and 18 bytes of counts, sizes and offsets,
    // all zero when there are no entries.
    const std::string archive = Zip::write({}, docxWords);
    EXPECT_EQ(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_TRUE(Zip::readAll(archive, docxWords).empty());
}

TEST(Zip, WrittenEntriesReadBackInOrderAndPassUnzip)
{
    // The entries cover both methods, a long run that deflates well, deflated empty data, and a
    // name outside ASCII at index 3, which the flag check below relies on.
    const std::vector<Zip::WriteEntry> entries = {
        {"[Content_Types].xml", "<Types/>", Zip::Method::stored, std::nullopt},
        {"word/document.xml", std::string(100'000, 'x') + "end", Zip::Method::deflated,
         std::chrono::system_clock::now()},
        {"empty.txt", "", Zip::Method::deflated, std::nullopt},
        {"données/été.txt", "accents", Zip::Method::stored, std::nullopt},
    };
    const std::string archive = Zip::write(entries, docxWords);
    const Zip::Reader reader(archive, docxWords, {.verifyCrc = true});
    ASSERT_EQ(reader.entries().size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        const Zip::Entry& entry = reader.entries()[i];
        EXPECT_EQ(entry.name, entries[i].name);
        EXPECT_EQ(entry.method, static_cast<std::uint16_t>(entries[i].method));
        EXPECT_EQ(entry.crc32, Zip::crc32(entries[i].data));
        EXPECT_EQ(reader.read(entry), entries[i].data);
        // Only the non-ASCII name carries the UTF-8 flag.
        EXPECT_EQ((entry.flags & 0x800) != 0, i == 3);
    }
    const test::TempDir dir;
    const auto path = dir.write("out.zip", archive);
    // An independent tool reads the archive too, since a mistake shared by the writer and the
    // reader would cancel out above. The test needs unzip on the machine.
    const auto result = test::runCommand("unzip -t " + test::shellQuoted(path.string()));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("No errors detected"), std::string::npos) << result.output;
}

TEST(Zip, Crc32IsTheStandardOne)
{
    EXPECT_EQ(Zip::crc32(""), 0u);
    // This is the published check value of CRC-32 for these nine digits.
    EXPECT_EQ(Zip::crc32("123456789"), 0xCBF43926u);
}

TEST(Zip, EndRecordSearchCoversTheLongestCommentAndPrefersTheLastSignature)
{
    const std::string body = rawZip({{.name = "a.txt", .payload = "A"}});
    // The comment length is a 16-bit field, so 65,535 is the longest comment and the record can
    // start at most 22 + 65,535 = 65,557 bytes from the end. The 65,536 zeros below put it one
    // byte beyond that.
    const std::string withLongestComment =
        rawZip({{.name = "a.txt", .payload = "A"}}, std::string(65'535, 'c'));
    EXPECT_EQ(Zip::readAll(withLongestComment, docxWords).at(0).data, "A");

    // An end record further than 65,557 bytes from the end is out of reach.
    EXPECT_EQ(Zip::findEndOfCentralDirectory(body + std::string(65'536, '\0')), std::nullopt);

    const std::string decoy = "PK\x05\x06";
    // A signature closer to the end than a whole record is never taken.
    EXPECT_EQ(Zip::findEndOfCentralDirectory(body + decoy), body.size() - 22);
    // With 18 bytes after it the second signature is a whole 22-byte record, so it wins over the
    // real one before it.
    const std::string late = body + decoy + std::string(18, '\0');
    EXPECT_EQ(Zip::findEndOfCentralDirectory(late), body.size());
}

TEST(Zip, DuplicateNamesAreKeptAndFindTakesTheLast)
{
    const std::string archive =
        rawZip({{.name = "a", .payload = "first"}, {.name = "a", .payload = "second"}});
    const Zip::Reader reader(archive, docxWords);
    ASSERT_EQ(reader.entries().size(), 2u);
    EXPECT_EQ(reader.read(*reader.find("a")), "second");
    EXPECT_EQ(reader.find("b"), nullptr);
}

TEST(Zip, DeflatedEntryInflatesToItsDeclaredSizeAndNoFurther)
{
    const std::string data(5000, 'q');
    const std::string payload = test::deflatedBytes(data);
    EXPECT_EQ(
        Zip::readAll(rawZip({{.name = "a", .payload = payload, .method = 8, .declaredSize = 5000}}),
                     docxWords)
            .at(0)
            .data,
        data);
    // The stream still holds 5,000 bytes. A declared size of 0 must fail and not pass as an empty
    // entry.
    EXPECT_EQ(
        failureOf(rawZip({{.name = "a", .payload = payload, .method = 8, .declaredSize = 0}})),
        "An entry of the DOCX archive is larger than its directory states.");
}

TEST(Zip, DamagedAndHostileArchivesFailWithTheReadersSentence)
{
    const std::string good = rawZip({{.name = "word/document.xml", .payload = "<w:document/>"}});
    const std::string deflated = test::deflatedBytes(std::string(4000, 'z') + "tail");
    std::string badCentral = good;
    // Only the last byte of a signature is changed here and in the local header, which starts at
    // offset 0. Everything else stays valid, so the sentence shows which check caught it.
    badCentral[good.find(std::string("PK\x01\x02", 4)) + 3] = 'X';
    std::string badLocal = good;
    badLocal[3] = 'X';
    std::string corrupt = deflated;
    // The low three bits of the first deflate byte are the final flag and the block type. 0xFF
    // gives type 3, which is reserved, so zlib reports a data error, -3.
    corrupt[0] = static_cast<char>(0xFF);
    // One entry more than the 10,000 allowed.
    std::vector<RawZipEntry> many(10'001, RawZipEntry{.name = "x", .payload = ""});

    struct Case {
        std::string_view name;
        std::string archive;
        std::string sentence;
        Zip::Limits limits{};
    };
    // Most rows leave the limits at their defaults; the name and checksum rows have to switch
    // their check on. In the total row each entry has 5 bytes, so the first fits into 8 and the
    // second brings the sum to 10.
    const std::vector<Case> cases = {
        {"not a zip", "plain text, not an archive at all.....",
         "The DOCX zip directory could not be found."},
        {"under 22 bytes", "PK\x05\x06", "The DOCX zip directory could not be found."},
        {"truncated", good.substr(0, good.size() - 30),
         "The DOCX zip directory could not be found."},
        {"directory signature", badCentral, "The DOCX central directory is invalid."},
        {"local header signature", badLocal, "A DOCX local file header is invalid."},
        {"count beyond the records",
         [&] {
             std::string a = good;
             // The total count sits at offset 10 of the 22-byte end record, 12 bytes from the end.
             // It now claims two records where one exists.
             a[a.size() - 12] = 2; // total records of the end record
             return a;
         }(),
         "The DOCX central directory is invalid."},
        {"data past the end",
         [] {
             std::string a = rawZip({{.name = "a", .payload = "abc"}});
             // Offset 20 of a directory record is the compressed size, low byte first: 65,535
             // bytes for an entry that has 3. The explicit length keeps the zero bytes in the
             // string.
             a.replace(a.find(std::string("PK\x01\x02", 4)) + 20, 4,
                       std::string("\xFF\xFF\x00\x00", 4));
             return a;
         }(),
         "A DOCX local file header is invalid."},
        {"name past the end",
         [] {
             std::string a = rawZip({{.name = "a", .payload = "abc"}});
             // Offset 28 is the name length, here 255 for a one-letter name, which runs past the
             // end of the archive.
             a.replace(a.find(std::string("PK\x01\x02", 4)) + 28, 2, std::string("\xFF\x00", 2));
             return a;
         }(),
         "The DOCX central directory is invalid."},
        {"bzip2", rawZip({{.name = "a", .payload = "BZh9", .method = 12}}),
         "Unsupported DOCX zip compression method 12."},
        {"encrypted",
         rawZip(
             {{.name = "a", .payload = deflated, .method = 8, .declaredSize = 4004, .flags = 1}}),
         "Encrypted DOCX zip entries are not supported."},
        {"truncated deflate",
         rawZip({{.name = "a",
                  .payload = deflated.substr(0, deflated.size() / 2),
                  .method = 8,
                  .declaredSize = 4004}}),
         "DOCX decompression failed with status -5."},
        {"corrupt deflate",
         rawZip({{.name = "a", .payload = corrupt, .method = 8, .declaredSize = 4004}}),
         "DOCX decompression failed with status -3."},
        {"too many entries", rawZip(many),
         "The DOCX archive has more than 10,000 entries and was not read."},
        {"total beyond the limit",
         rawZip({{.name = "a", .payload = "12345"}, {.name = "b", .payload = "67890"}}),
         "The DOCX archive expands to more than 8 bytes and was not read.",
         {.maximumTotalBytes = 8}},
        {"parent folder name",
         rawZip({{.name = "../evil", .payload = ""}}),
         "The DOCX archive holds an entry with an unsafe name (\"../evil\").",
         {.rejectUnsafeNames = true}},
        {"absolute name",
         rawZip({{.name = "/etc/passwd", .payload = ""}}),
         "The DOCX archive holds an entry with an unsafe name (\"/etc/passwd\").",
         {.rejectUnsafeNames = true}},
        {"home name",
         rawZip({{.name = "~/x", .payload = ""}}),
         "The DOCX archive holds an entry with an unsafe name (\"~/x\").",
         {.rejectUnsafeNames = true}},
        {"checksum",
         rawZip({{.name = "a", .payload = "abc", .crc = 1}}),
         "An entry of the DOCX archive is damaged: its checksum does not match.",
         {.verifyCrc = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.archive, c.limits), c.sentence);
    }
}

TEST(Zip, HostileNamesAreOnlyDataUnlessTheCallerRejectsThem)
{
    // In the second name 0xC3 announces a two-byte character, but 0x28 cannot continue it. The
    // name becomes empty while the entry still counts.
    const auto records =
        Zip::readAll(rawZip({{.name = "../../evil", .payload = "x"},
                             {.name = std::string("\xC3\x28", 2), .payload = "y"}}),
                     docxWords);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "../../evil");
    EXPECT_EQ(records[1].name, ""); // not UTF-8
}

// A few megabytes that expand to four gibibytes of zeros: both a truthful and a lying directory
// stop the read early, in a fresh process so that the peak memory is the read's own.
TEST(ZipDeathTest, DeflateBombFailsWithBoundedMemory)
{
    // This style starts the test program again for the child and does not just fork it, so memory
    // used by earlier tests is not counted.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first value is the largest a 32-bit size field can hold; the second is far below what
    // the stream yields.
    for (const std::uint32_t declared : {0xFFFF'FFFFu, 1'000'000u}) {
        SCOPED_TRACE(declared);
        const std::string bomb = rawZip({{.name = "word/document.xml",
                                          .payload = test::zeroBombStream(4096),
                                          .method = 8,
                                          .declaredSize = declared}});
        // The child must see a sentence naming the archive, so "no failure" does not pass even if
        // memory stayed low.
        EXPECT_EXIT(test::exitWithinMemory(
                        [&] { return failureOf(bomb).find("DOCX archive") != std::string::npos; },
                        64 * 1024),
                    testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace orvane
