/*
 * Tests the package format itself: a ZIP with a manifest that lists each member's path, size and
 * SHA-256, and a mapping file that ties data columns to template fields. Well-formed packages come
 * from BusinessPackageArchive, while damaged ones are put together by craftedPackage or have their
 * declared sizes altered after packing, so that the reader meets input the writer would not
 * produce. Further tests cover limits on entries and expansion, cancelling within a phase, loading
 * the primary data file and matching a saved mapping to a template. Most refusals are compared by
 * their full sentence.
 */
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ZipFixtures.h"
#include "core/business/BusinessPackageArchive.h"
#include "core/business/detail/PackageZip.h"
#include "core/common/Cancelled.h"
#include "core/common/Error.h"
#include "core/common/Hashing.h"
#include "support/TempDir.h"
#include "support/XlsxFixtureBuilder.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::ZipFixtureEntry;
namespace zip = business::detail;

// The manifest as a caller hands it over: the member list is left empty because the writer fills
// it in. It names a report and a primary data file that several tests do not pack, which the
// writer and the reader both accept; only dataTable needs the primary file to be present.
BusinessPackageManifest manifest()
{
    BusinessPackageManifest m;
    // A fixed date keeps the manifest the same from run to run.
    m.createdAt = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5};
    m.templateFingerprint = "sha256:t";
    m.reportFile = "batch-report.json";
    m.primaryDataFile = "source-data.csv";
    return m;
}

// Carries the same fingerprint as manifest(), and is shared by all tests that do not look at the
// mapping itself.
const BusinessColumnMappingFile mapping{1, "sha256:t", {{"Name", "f1", "name", "Name", ""}}};

// Turns the outcome into a text that a table of cases can compare. Only Error is caught, so an
// exception of an unrelated type still fails the test.
std::string sentenceOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// Lists what the ZIP really holds, manifest.json included, in archive order. The manifest's member
// list is the other view, and the tests compare the two on purpose.
std::vector<std::string> entryNames(std::string_view archive)
{
    std::vector<std::string> names;
    const auto reader = zip::ZipArchiveReader::fromBytes(archive);
    for (const auto& entry : reader.entries()) {
        names.push_back(entry.name);
    }
    return names;
}

// The smallest package has two entries but one listed member. The manifest cannot list itself, as
// it would have to contain the digest of its own text.
TEST(BusinessPackageArchive, EmptyPackageHoldsManifestAndMapping)
{
    std::vector<BusinessPackageArchive::WritePhase> phases;
    const std::string bytes = BusinessPackageArchive::archiveData(
        manifest(), mapping, {}, [&](auto phase) { phases.push_back(phase); });
    EXPECT_EQ(entryNames(bytes), (std::vector<std::string>{"manifest.json", "mapping.json"}));
    EXPECT_EQ(phases, (std::vector{BusinessPackageArchive::WritePhase::packaging,
                                   BusinessPackageArchive::WritePhase::verifying,
                                   BusinessPackageArchive::WritePhase::finalizing}));
    const auto contents = BusinessPackageArchive::read(std::string_view(bytes));
    ASSERT_EQ(contents.manifest.members.size(), 1u);
    EXPECT_EQ(contents.manifest.members[0].path, "mapping.json");
    EXPECT_EQ(contents.mapping, mapping);
}

TEST(BusinessPackageArchive, ListsMembersInPathOrderWithTheirDigests)
{
    // In path order capitals come first, so A.csv is member 0, b.csv member 1, mapping.json member
    // 2 and people/x.csv member 3. The empty A.csv shows that a member without content is kept.
    const std::map<std::string, std::string> files = {
        {"people/x.csv", "x"}, {"b.csv", "abc"}, {"A.csv", ""}};
    const test::TempDir folder;
    const auto path = folder / "out" / "package.zip";
    // The parent folder is made beforehand with a known mode, because the test is about the writer
    // leaving an existing folder alone.
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms(0755));
    BusinessPackageArchive::write(manifest(), mapping, files, path);
    const std::string bytes = test::readAll(path);
    // The user's folder keeps its mode; the package is an ordinary file.
    EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions(),
              std::filesystem::perms(0755));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::others_read);
    // The two files the writer adds are sorted in among the caller's, giving five entries, while
    // the member list below has four since it omits the manifest.
    EXPECT_EQ(entryNames(bytes), (std::vector<std::string>{"A.csv", "b.csv", "manifest.json",
                                                           "mapping.json", "people/x.csv"}));
    const auto contents = BusinessPackageArchive::read(path);
    const auto& members = contents.manifest.members;
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[1].path, "b.csv");
    // As sha256sum prints them.
    EXPECT_EQ(members[1].sha256,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The digest of zero bytes. The fingerprint of an empty template at the end of this test is
    // the same value with the prefix "sha256:".
    EXPECT_EQ(members[0].sha256,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(members[1].byteCount, 3);
    EXPECT_EQ(contents.files.at("people/x.csv"), "x");
    EXPECT_EQ(BusinessPackageArchive::templateFingerprint(""),
              "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(BusinessPackageArchive, RefusesUnsafeOrOverridingCallerPaths)
{
    struct Case {
        std::string_view name;
        std::string path;
        std::string sentence;
    };
    const std::string unsafe = "The package contains an unsafe path.";
    // The word override is special only after a member function's declarator, so it may name a
    // variable here.
    const std::string override = "Package content must not override manifest.json or "
                                 "mapping.json.";
    // An unsafe path is refused, not repaired, and so is one that would replace a file the writer
    // makes. Two dots inside a longer name are harmless, and "./a//x.csv" is accepted too; both
    // also have to pass the verifying phase, which reads the finished package back.
    const Case cases[] = {
        {"empty", "", unsafe},
        {"absolute", "/x.csv", unsafe},
        {"home", "~/x.csv", unsafe},
        {"parent", "../x.csv", unsafe},
        {"nested parent", "a/../../x.csv", unsafe},
        {"manifest", "manifest.json", override},
        {"mapping", "mapping.json", override},
        {"dots inside a name", "a..b/x.csv", "no error"},
        {"dot and doubled slash", "./a//x.csv", "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag shows when the refusal comes: paths are checked before the first phase is
        // reported, so a refused call shows no progress at all.
        bool phaseReported = false;
        EXPECT_EQ(sentenceOf([&] {
                      BusinessPackageArchive::archiveData(manifest(), mapping, {{c.path, "1"}},
                                                          [&](auto) { phaseReported = true; });
                  }),
                  c.sentence);
        EXPECT_EQ(phaseReported, c.sentence == "no error");
    }
}

// A package whose manifest lists the given members; the archive is not made by the writer.
std::string craftedPackage(std::vector<BusinessPackageMember> members,
                           std::vector<ZipFixtureEntry> entries, std::int64_t version = 1)
{
    // The writer computes the members and refuses bad paths, so a false digest, size or version
    // can only get in by building the ZIP directly. The entries are taken as given; nothing here
    // makes them agree with the member list.
    auto m = manifest();
    m.schemaVersion = version;
    m.members = std::move(members);
    entries.push_back({"manifest.json", JsonText::write(Json(m))});
    return test::zipFixture(entries);
}

TEST(BusinessPackageArchive, ReadRefusesDamagedPackages)
{
    // The same text supplies the digest, the size and the entry, so the mapping member is correct
    // and each case can fail only for its own fault.
    const std::string mappingJson = JsonText::write(Json(mapping));
    const BusinessPackageMember mappingMember{"mapping.json", Hashing::sha256Hex(mappingJson),
                                              static_cast<std::int64_t>(mappingJson.size())};
    const ZipFixtureEntry mappingEntry{"mapping.json", mappingJson};
    // The SHA-256 of "abc", the content that the b.csv cases below start from.
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct Case {
        std::string_view name;
        std::string archive;
        std::string sentence;
    };
    // The tampered member keeps its length of 3, so only the digest gives it away. The digest is
    // compared with its letter case, and the manifest must lie at the top level. An entry that no
    // member lists is tolerated, but a listed one that is absent is not. 1e400 exceeds the largest
    // double, about 1.8e308, and 65 brackets are one more than the 64 levels allowed. An unsafe
    // path matters for files only: folder and link entries are skipped before their names could
    // refuse the package.
    const Case cases[] = {
        {"tampered member",
         craftedPackage({mappingMember, {"b.csv", abc, 3}}, {mappingEntry, {"b.csv", "abd"}}),
         "The package checksum verification failed for b.csv."},
        {"upper-case digest",
         craftedPackage({mappingMember,
                         {"b.csv",
                          "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9"
                          "CB410FF61F20015AD",
                          3}},
                        {mappingEntry, {"b.csv", "abc"}}),
         "The package checksum verification failed for b.csv."},
        {"wrong size",
         craftedPackage({mappingMember, {"b.csv", abc, 4}}, {mappingEntry, {"b.csv", "abc"}}),
         "The package checksum verification failed for b.csv."},
        {"listed member missing",
         craftedPackage({mappingMember, {"b.csv", abc, 3}}, {mappingEntry}),
         "The package checksum verification failed for b.csv."},
        {"unlisted extra entry",
         craftedPackage({mappingMember}, {mappingEntry, {"extra.txt", "x"}}), "no error"},
        {"no manifest", test::zipFixture({mappingEntry}), "This ZIP is not a Orvane Desk package."},
        {"number beyond the double range",
         test::zipFixture({mappingEntry, {"manifest.json", R"({"schemaVersion": 1e400})"}}),
         "The text is not valid JSON (a number is beyond the supported range)."},
        {"manifest nested past the cap",
         test::zipFixture(
             {mappingEntry, {"manifest.json", std::string(65, '[') + std::string(65, ']')}}),
         "The package file manifest.json is nested more than 64 levels deep and was not read."},
        {"manifest in a folder", test::zipFixture({mappingEntry, {"sub/manifest.json", "{}"}}),
         "This ZIP is not a Orvane Desk package."},
        {"newer version", craftedPackage({mappingMember}, {mappingEntry}, 2),
         "This package uses an unsupported version."},
        {"no mapping", craftedPackage({}, {}), "The package mapping file is missing."},
        {"traversal entry", craftedPackage({mappingMember}, {mappingEntry, {"../x.csv", "x"}}),
         "The ZIP contains an unsafe path and was not opened."},
        {"traversal folder and link entries are skipped",
         craftedPackage({mappingMember},
                        {mappingEntry,
                         {"../up/", "", ZipFixtureEntry::Kind::folder},
                         {"../link", "/etc/passwd", ZipFixtureEntry::Kind::symlink}}),
         "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentenceOf([&] { BusinessPackageArchive::read(std::string_view(c.archive)); }),
                  c.sentence);
    }
    // Index 12 is the last case, with the folder and link entries. Adding a case before it means
    // changing this number.
    const auto withLink = BusinessPackageArchive::read(std::string_view(cases[12].archive));
    EXPECT_FALSE(withLink.files.contains("../link"));
}

TEST(BusinessPackageArchive, RefusesArchivesOverTenThousandEntries)
{
    // Ten thousand entries pass the count and are refused only for lacking a manifest; one more is
    // refused for the count. The two sentences tell which check spoke.
    for (const std::size_t count : {std::size_t{10'000}, std::size_t{10'001}}) {
        SCOPED_TRACE(count);
        std::vector<ZipFixtureEntry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            // Every second entry is a folder, so the limit is reached only if folders are counted
            // along with files.
            entries.push_back(
                {i % 2 == 0 ? "d" + std::to_string(i) + "/" : "f" + std::to_string(i) + ".txt", "",
                 i % 2 == 0 ? ZipFixtureEntry::Kind::folder : ZipFixtureEntry::Kind::file});
        }
        const std::string archive = test::zipFixture(entries);
        EXPECT_EQ(sentenceOf([&] { BusinessPackageArchive::read(std::string_view(archive)); }),
                  count == 10'000 ? "This ZIP is not a Orvane Desk package."
                                  : "The ZIP contains too many files and was not opened.");
    }
}

TEST(BusinessPackageArchive, APackageOfTenThousandRecordsIsWrittenAndExportedAgain)
{
    // One form per record plus the reports: more entries than an outside ZIP may hold.
    std::map<std::string, std::string> files{{"batch-report.json", "{}"},
                                             {"source-data.csv", "Name\n"}};
    for (int i = 0; i < 10'000; ++i) {
        files["forms/" + std::to_string(i) + ".pdf"] = "%PDF-" + std::to_string(i);
    }
    // Writing includes reading the package back for verification, so this call would fail if that
    // step applied the limit meant for outside files.
    const std::string bytes = BusinessPackageArchive::archiveData(manifest(), mapping, files);
    // 10,000 forms, the report, the source data, the manifest and the mapping make 10,004.
    EXPECT_EQ(entryNames(bytes).size(), 10'004u);
    EXPECT_NO_THROW(BusinessPackageArchive::verifyPrepared(bytes));
    // The same package met as an outside file keeps the outside limit.
    EXPECT_EQ(sentenceOf([&] { BusinessPackageArchive::read(std::string_view(bytes)); }),
              "The ZIP contains too many files and was not opened.");

    // Checking again still finds a member that changed since it was listed.
    const std::string spoilt = craftedPackage(
        {{"forms/7.pdf", Hashing::sha256Hex("%PDF-7"), 6}},
        {{"mapping.json", JsonText::write(Json(mapping))}, {"forms/7.pdf", "%PDF-x"}});
    EXPECT_EQ(sentenceOf([&] { BusinessPackageArchive::verifyPrepared(spoilt); }),
              "The package checksum verification failed for forms/7.pdf.");
}

// A cancel stops the package inside the phase it came in, not at the next phase: asked while the
// members are listed, while libzip compresses them and while the package is read back. Nothing is
// written then.
TEST(BusinessPackageArchive, ACancelStopsThePackageWithinItsPhase)
{
    using Phase = BusinessPackageArchive::WritePhase;
    // Forty forms of at least 64 KiB give each phase enough work for a cancel to arrive in the
    // middle of it. The multiplication and remainder vary the text, so it does not shrink to
    // almost nothing at once.
    std::map<std::string, std::string> files;
    for (int i = 0; i < 40; ++i) {
        std::string form;
        for (int line = 0; form.size() < 64 * 1024; ++line) {
            form += "form " + std::to_string(i) + " line " + std::to_string(line * 7919 % 1013);
        }
        files["forms/" + std::to_string(i) + ".pdf"] = std::move(form);
    }
    struct Case {
        const char* name;
        // The phase whose report asks for the cancel; none cancels from the start.
        std::optional<Phase> cancelAt;
        std::vector<Phase> reported;
    };
    const Case cases[] = {
        {"while the members are listed", std::nullopt, {}},
        {"while the archive is compressed", Phase::packaging, {Phase::packaging}},
        {"while the archive is read back", Phase::verifying, {Phase::packaging, Phase::verifying}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        // With no phase to wait for, the cancel holds from the start, and the writer must stop
        // before it reports any phase.
        bool cancelled = !c.cancelAt;
        std::vector<Phase> reported;
        // The two callbacks work as a pair: the first sets the flag when the chosen phase is
        // reported, the second is what the writer asks during its work. The throw must then come
        // before the next report.
        EXPECT_THROW(BusinessPackageArchive::write(
                         manifest(), mapping, files, folder / "package.zip",
                         [&](Phase phase) {
                             reported.push_back(phase);
                             // Once set, the flag stays set. An empty optional compares unequal to
                             // every phase, so the first case relies on its starting value alone.
                             cancelled = cancelled || phase == c.cancelAt;
                         },
                         [&] { return cancelled; }),
                     CancelledError);
        // No later phase began.
        EXPECT_EQ(reported, c.reported);
        EXPECT_FALSE(std::filesystem::exists(folder / "package.zip"));
    }
}

// The sizes in the ZIP's own records are altered while the content stays "payload", so what is
// tested is the judgement on declared sizes, before any extraction. Both limits are inclusive: a
// ratio of 250 and a total of 524,288,000 bytes pass, and one step further is refused. A declared
// compressed size of 0 with 250 bytes also passes, so it must not lead to a division by zero or an
// endless ratio.
TEST(BusinessPackageArchive, DeclaredSizeGuardsStopBeforeExtracting)
{
    const std::string ratio =
        "The ZIP contains a file with an unsafe compression ratio and was not opened.";
    const std::string total = "The ZIP expands beyond the supported package size.";
    struct Case {
        std::string_view name;
        std::uint32_t compressed;
        std::uint32_t uncompressed;
        bool guardFails;
        std::string sentence;
    };
    // 524,288,000 divided by 2,097,152 is exactly 250, so the case at the total is within the
    // ratio limit as well and neither guard may refuse it.
    const Case cases[] = {
        {"ratio 250 for one byte", 1, 250, false, ratio},
        {"ratio 250 for no byte", 0, 250, false, ratio},
        {"ratio 251", 1, 251, true, ratio},
        {"exactly the total", 2'097'152, 524'288'000, false, total},
        {"one byte past the total", 2'097'152, 524'288'001, true, total},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = test::zipFixture({{"big.bin", "payload"}});
        test::declareSizes(archive, "big.bin", c.compressed, c.uncompressed);
        const std::string sentence =
            sentenceOf([&] { BusinessPackageArchive::read(std::string_view(archive)); });
        // Past the guard the lying entry fails in the ZIP reader instead.
        EXPECT_EQ(sentence == c.sentence, c.guardFails) << sentence;
        EXPECT_NE(sentence, "no error");
    }
    // The budget adds up over calls: after the full amount has been admitted, even one more byte
    // is refused.
    zip::ExpansionBudget budget;
    EXPECT_TRUE(budget.admit(524'288'000));
    EXPECT_FALSE(budget.admit(1));
    // 2 to the power of 63 would turn negative in a signed 64-bit number and then look small; a
    // fresh budget must refuse it.
    EXPECT_FALSE(zip::ExpansionBudget().admit(std::uint64_t{1} << 63));
}

TEST(BusinessPackageArchive, ExtractionStopsOnceAnEntryPassesItsDeclaredSize)
{
    // Ten MiB of one repeated digit, which compresses to very little.
    std::string archive = test::zipFixture({{"bomb.csv", std::string(10 << 20, '0')}});
    // The true compressed size is read first so that it can be declared again unchanged; only the
    // uncompressed size, set to 100, is then false. The entry is copied, so it outlives the
    // temporary reader.
    const auto declared = zip::ZipArchiveReader::fromBytes(archive).entries().at(0);
    test::declareSizes(archive, "bomb.csv", static_cast<std::uint32_t>(declared.compressedSize),
                       100);
    // A new reader is needed because the sizes in the archive have changed since the first one
    // read them.
    const auto reader = zip::ZipArchiveReader::fromBytes(archive);
    std::size_t delivered = 0;
    EXPECT_THROW(reader.extract(reader.entries().at(0),
                                [&](std::string_view chunk) { delivered += chunk.size(); }),
                 Error);
    // The excess can be noticed only after a chunk has been unpacked, so up to one chunk beyond
    // the declared 100 bytes is tolerated, but not the whole 10 MiB.
    EXPECT_LE(delivered, 100u + zip::chunkBytes);
}

TEST(BusinessPackageArchive, LoadsACsvOrXlsxPrimaryDataFileAndNamesWhatIsWrong)
{
    const test::TempDir folder;
    // Sends the file through the writer and the reader, so dataTable gets contents as a real
    // import would, with the given path as the primary data file.
    auto contentsWith = [&](std::string path, std::string bytes) {
        auto m = manifest();
        m.primaryDataFile = path;
        return BusinessPackageArchive::read(std::string_view(
            BusinessPackageArchive::archiveData(m, mapping, {{path, std::move(bytes)}})));
    };
    // The extension is recognised in any letter case, and a CSV keeps its path in the package as
    // the table's source name.
    const auto table = BusinessPackageArchive::dataTable(
        contentsWith("DATA.CSV", "Name,Email\nAda,ada@example.com\n"), folder.path());
    EXPECT_EQ(table.sourceName, "DATA.CSV");
    EXPECT_EQ(table.rows.at(0).at("Email"), "ada@example.com");
    EXPECT_EQ(sentenceOf([&] {
                  BusinessPackageArchive::dataTable(contentsWith("data.tsv", "a\tb\n1\t2"),
                                                    folder.path());
              }),
              "The package primary data file must be CSV or XLSX for direct import.");
    // In UTF-8 the byte E9 opens a sequence of three bytes, so at the end of the text it is
    // incomplete and decoding fails.
    EXPECT_EQ(sentenceOf([&] {
                  BusinessPackageArchive::dataTable(contentsWith("data.csv", "caf\xE9"),
                                                    folder.path());
              }),
              "The package CSV could not be decoded as UTF-8.");
    // The name is removed after reading, so the file is still among the contents and only the
    // manifest's reference to it is gone.
    auto noPrimary = contentsWith("data.csv", "a,b");
    noPrimary.manifest.primaryDataFile.reset();
    EXPECT_EQ(sentenceOf([&] { BusinessPackageArchive::dataTable(noPrimary, folder.path()); }),
              "The package does not contain its primary data file.");
    // The workbook goes through a scratch file that does not outlive the call.
    test::XlsxSheetFixture sheet;
    sheet.sheetData = test::inlineRow(1, {"Name"}) + test::inlineRow(2, {"Ada"});
    test::XlsxFixture workbook;
    workbook.sheets.push_back(sheet);
    // Unlike the CSV, a workbook takes its source name from the scratch file, so the table does
    // not show the path data/source.xlsx.
    const auto fromWorkbook = BusinessPackageArchive::dataTable(
        contentsWith("data/source.xlsx", test::xlsxArchive(workbook)), folder.path());
    EXPECT_TRUE(fromWorkbook.sourceName.starts_with("OrvaneDesk-Package-"))
        << fromWorkbook.sourceName;
    EXPECT_EQ(fromWorkbook.rows.at(0).at("Name"), "Ada");
    // "PK" is only the start of a ZIP signature. Which message comes is left open; what counts is
    // that the load fails, because the next check needs a failed workbook as well.
    EXPECT_NE(sentenceOf([&] {
                  BusinessPackageArchive::dataTable(contentsWith("data.xlsx", "PK"), folder.path());
              }),
              "no error");
    // The scratch file must be gone after the good workbook and after the broken one alike.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(BusinessPackageArchive, ExactMappingsRebuildColumnsFromTheTemplate)
{
    // The names saved for f1 are out of date and those for f2 are empty, so the expected results
    // can get the current names only from the template, matched by field id.
    const BusinessColumnMappingFile saved{
        1, "sha256:t", {{"Full Name", "f1", "old", "Old", "n"}, {"Mail", "f2", "", "", ""}}};
    BusinessPackageContents contents;
    contents.mapping = saved;
    PDFFormField name;
    name.id = "f1";
    name.fieldName = "name";
    name.displayName = "Name";
    name.semanticKind = CuratedFormSemanticKind::profile;
    // Copying name also copies its semantic kind, which is why that is reset below.
    PDFFormField mail = name;
    mail.id = "f2";
    mail.fieldName = "mail";
    mail.displayName = "Mail";
    mail.semanticKind.reset();
    const std::vector<PDFFormField> fields = {name, mail};

    const auto verdict = BusinessPackageArchive::exactBatchMappings(contents, "sha256:t", fields);
    ASSERT_TRUE(verdict.isExact);
    // The column title and the trailing "n" come from the saved mapping, while both field names
    // come from the template: "old" and "Old" have become "name" and "Name".
    EXPECT_EQ(verdict.columns[0], (BusinessColumnMapping{"Full Name", "f1", "name", "Name", "n"}));
    const auto pdf = BusinessPackageArchive::exactPDFMappings(contents, "sha256:t", fields);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->at(0), (BatchFieldMapping{"f1", "name", "Name", "Full Name", 1.0,
                                             CuratedFormSemanticKind::profile}));
    // The fingerprints must match exactly, including letter case. A different one gives no
    // mappings at all, even though every field id is still found.
    EXPECT_FALSE(BusinessPackageArchive::exactPDFMappings(contents, "sha256:T", fields));

    // Both placeholders are called "Name". The second one is told apart by a counter, so f2 is
    // expected under "Name #2" as field name and display name alike.
    const std::vector<DocxFormField> docx = {
        {"f1", DocxFormFieldKind::placeholder, "Name", "", false},
        {"f2", DocxFormFieldKind::placeholder, "Name", "", false}};
    const auto docxMappings = BusinessPackageArchive::exactDOCXMappings(contents, "sha256:t", docx);
    ASSERT_TRUE(docxMappings);
    EXPECT_EQ(docxMappings->at(1),
              (BatchFieldMapping{"f2", "Name #2", "Name #2", "Mail", 1.0, std::nullopt}));
}

} // namespace
} // namespace orvane
