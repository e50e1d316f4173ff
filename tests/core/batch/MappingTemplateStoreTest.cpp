/*
 * Checks how batch mapping templates are saved, reloaded, matched and applied to a form. Each
 * store test points a store at its own temporary folder, and the tests that save pass in a clock
 * with known readings, so stamped times and file names can be compared exactly. Templates come
 * from one helper that gives them a fixed old creation date, which keeps the caller's dates apart
 * from those the store stamps. The test of applying a template needs no store and works on fields
 * and headers held in memory.
 */
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "BatchTestFields.h"
#include "core/batch/BatchFormEngine.h"
#include "core/batch/BatchMappingTemplateStore.h"
#include "core/common/Json.h"
#include "support/TempDir.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::batchField;
using TimePoint = std::chrono::system_clock::time_point;

// A clock that moves one minute on every reading.
struct SteppingClock {
    // Saving takes one reading and loading takes none, so three saves are stamped 09:00, 09:01 and
    // 09:02.
    TimePoint next = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 9h;
    Clock clock()
    {
        // The function holds a pointer to this object, so the object must stay put and outlive the
        // store; each test declares it first for that reason.
        return [this] {
            const TimePoint now = next;
            next += 1min;
            return now;
        };
    }
};

BatchMappingTemplate mappingTemplate(std::string id, std::optional<std::string> formID,
                                     std::optional<std::string> sourceName)
{
    BatchMappingTemplate t;
    t.id = std::move(id);
    // The name is copied out before the moves below give the two arguments away. A form id wins
    // over a source name.
    t.name = formID.value_or(sourceName.value_or("mapping"));
    t.formID = std::move(formID);
    t.sourceName = std::move(sourceName);
    t.mappings = {{"0_name", "name", "Name", "Full Name", 0.72, std::nullopt}};
    t.createdAt = std::chrono::sys_days{std::chrono::year{2020} / 1 / 1};
    t.updatedAt = t.createdAt;
    return t;
}

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask drops the file type bits, so a file and a folder both compare as plain permissions.
    return status.st_mode & 0777;
}

TEST(BatchMappingTemplateStore, SavesNewestFirstAndKeepsCreationDate)
{
    const test::TempDir root;
    SteppingClock clock;
    const BatchMappingTemplateStore store(XdgFolders::under(root.path()), clock.clock());
    EXPECT_TRUE(store.loadTemplates().empty());
    EXPECT_FALSE(store.bestTemplateMatch("w9", "a.pdf"));

    store.save(mappingTemplate("w9", "w9", "Form W-9.pdf"));
    store.save(mappingTemplate("a-pdf", std::nullopt, "a.pdf"));
    auto first = store.loadTemplates();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].id, "a-pdf");
    EXPECT_EQ(first[1].updatedAt, std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 9h);
    // The owner alone may read or write the templates, and the folder made to hold them is closed
    // to others as well.
    EXPECT_EQ(modeOf(store.storageURL()), 0600u);
    EXPECT_EQ(modeOf(store.storageURL().parent_path()), 0700u);

    // Saving a known id replaces its entry and moves it to the front. The update time is stamped
    // again, but the creation date stays at the stored 2020 and ignores the 2030 passed in.
    auto again = mappingTemplate("w9", "w9", "Form W-9.pdf");
    again.createdAt = std::chrono::sys_days{std::chrono::year{2030} / 1 / 1};
    again.name = "renamed";
    store.save(again);
    const auto saved = store.loadTemplates();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].id, "w9");
    EXPECT_EQ(saved[0].name, "renamed");
    EXPECT_EQ(saved[0].createdAt, first[1].createdAt);
    EXPECT_EQ(saved[0].updatedAt,
              std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 9h + 2min);

    // Absent optionals are left out of the file.
    const Json json = Json::parse(test::readAll(store.storageURL()));
    // Entry 1 is a-pdf, which was saved without a form id, because saving w9 again moved that one
    // to entry 0.
    EXPECT_FALSE(json.at(1).contains("formID"));
    EXPECT_EQ(json.at(0).at("createdAt"), "2020-01-01T00:00:00Z");
}

TEST(BatchMappingTemplateStore, BestMatchPrefersFormThenSourceThenNewest)
{
    const test::TempDir root;
    SteppingClock clock;
    const BatchMappingTemplateStore store(root / "templates.json", clock.clock());
    store.save(mappingTemplate("w9", "w9", "old.pdf"));
    store.save(mappingTemplate("a-pdf", std::nullopt, "a.pdf"));

    // Both templates fit here, w9 by form and a-pdf by source name, and the form match wins
    // although a-pdf is newer.
    const auto byForm = store.bestTemplateMatch("w9", "a.pdf");
    ASSERT_TRUE(byForm);
    EXPECT_EQ(byForm->mappingTemplate.id, "w9");
    EXPECT_EQ(byForm->score, 95);
    EXPECT_EQ(byForm->reason, "Matched form type");

    const auto bySource = store.bestTemplateMatch("w4", "a.pdf");
    ASSERT_TRUE(bySource);
    EXPECT_EQ(bySource->mappingTemplate.id, "a-pdf");
    EXPECT_EQ(bySource->score, 88);

    // With nothing to match on, the newest template is still offered, at the lowest of the three
    // scores.
    const auto newest = store.bestTemplateMatch(std::nullopt, std::nullopt);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->mappingTemplate.id, "a-pdf");
    EXPECT_EQ(newest->score, 70);
    EXPECT_EQ(newest->reason, "Most recent template");

    // No remaining template has the source a.pdf, so the search falls through to the newest one
    // left, which is w9.
    store.deleteTemplate("a-pdf");
    EXPECT_EQ(store.bestTemplate(std::nullopt, "a.pdf")->id, "w9");
}

TEST(BatchMappingTemplateStore, MovesAnUndecodableFileAsideBeforeWriting)
{
    const test::TempDir root;
    SteppingClock clock;
    // The half second in createdAt is what makes this file undecodable; the updatedAt beside it
    // has the accepted form.
    const auto path =
        root.write("templates.json",
                   R"([{"id":"x","name":"x","mappings":[],)"
                   R"("createdAt":"2024-03-05T14:07:09.5Z","updatedAt":"2024-03-05T14:07:09Z"}])");
    const BatchMappingTemplateStore store(path, clock.clock());
    EXPECT_TRUE(store.loadTemplates().empty());
    // Loading only reported an empty list and left the file where it was. It is the save that
    // moves it, using the clock's first reading in the new name.
    const auto result = store.save(mappingTemplate("w9", "w9", std::nullopt));
    ASSERT_TRUE(result.unreadableFileMovedTo);
    EXPECT_EQ(result.unreadableFileMovedTo->filename(),
              "templates.json.unreadable-20260305T090000Z");
    EXPECT_TRUE(test::readAll(*result.unreadableFileMovedTo).find("09.5Z") != std::string::npos);
    EXPECT_EQ(store.loadTemplates().size(), 1u);
    // The file now decodes, so a second save has nothing to move aside.
    EXPECT_FALSE(store.save(mappingTemplate("w4", "w4", std::nullopt)).unreadableFileMovedTo);
}

TEST(BatchMappingTemplateStore, DatesPastTheSystemClocksYearsLoadAtItsEnds)
{
    const test::TempDir root;
    const auto path =
        root.write("templates.json",
                   R"([{"id":"x","name":"x","mappings":[],)"
                   R"("createdAt":"0025-01-01T00:00:00Z","updatedAt":"9999-12-31T23:59:59Z"}])");
    const auto templates = BatchMappingTemplateStore(path).loadTemplates();
    ASSERT_EQ(templates.size(), 1u);
    // Before 1678 and after 2262, clamped rather than wrapped round to another year.
    EXPECT_LT(templates[0].createdAt, std::chrono::sys_days{std::chrono::year{1700} / 1 / 1});
    EXPECT_GT(templates[0].updatedAt, std::chrono::sys_days{std::chrono::year{2250} / 1 / 1});
    // Clamping each date to its own end also keeps creation before update.
    EXPECT_LT(templates[0].createdAt, templates[0].updatedAt);
}

TEST(BatchMappingTemplateStore, TemplateIdComesFromTheFormIdOrTheFileName)
{
    // Letters are lowercased and each run of other characters becomes one hyphen, so " (" gives a
    // single hyphen.
    EXPECT_EQ(BatchMappingTemplateStore::templateID(std::nullopt, "Form W-9 (Rev. 2024).pdf"),
              "form-w-9-rev-2024-pdf");
    EXPECT_EQ(BatchMappingTemplateStore::templateID("w9", "Form W-9.pdf"), "w9");
    EXPECT_EQ(BatchMappingTemplateStore::templateID(std::nullopt, std::nullopt),
              "mapping-template");
    // The fallback id is for when neither argument is given. A name with no ASCII letter or digit
    // yields an empty id instead.
    EXPECT_EQ(BatchMappingTemplateStore::templateID(std::nullopt, "(((é)))"), "");
}

TEST(BatchMappingTemplate, ApplyFindsFieldsByIdThenNameAndRaisesScores)
{
    BatchMappingTemplate saved = mappingTemplate("w9", "w9", std::nullopt);
    // Two of the five survive. The first finds its field by name, ignoring case, since old_id is
    // gone. The zip entry fails because no header is called Postcode, 0_gone has no field, and the
    // last repeats a field and a column already taken.
    saved.mappings = {
        {"old_id", "Name", "Name", "Full Name", 0.72, std::nullopt},
        {"0_city", "city", "City", "Town", 0.98, std::nullopt},
        {"0_zip", "zip", "ZIP", "Postcode", 0.9, std::nullopt},
        {"0_gone", "gone", "Gone", "Full Name", 1.0, std::nullopt},
        {"0_city", "city", "City", "Full Name", 1.0, std::nullopt},
    };
    // Being read-only does not keep a field from being mapped.
    auto locked = batchField("0_city", "city", "City");
    locked.isReadOnly = true;
    const std::vector<PDFFormField> fields = {batchField("1_name", "NAME", "Applicant"), locked,
                                              batchField("0_zip", "zip", "ZIP")};
    const std::vector<std::string> headers = {"Full Name", "Town"};
    const auto mappings = BatchFormEngine::applyTemplate(saved, fields, headers);
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0].fieldID, "1_name");
    // The display name is today's, not the saved "Name".
    EXPECT_EQ(mappings[0].displayName, "Applicant");
    // A match lifts the score to at least 0.9, so 0.72 rises while 0.98 below is kept.
    EXPECT_DOUBLE_EQ(mappings[0].score, 0.9);
    EXPECT_EQ(mappings[1].fieldID, "0_city");
    EXPECT_EQ(mappings[1].sourceColumn, "Town");
    EXPECT_DOUBLE_EQ(mappings[1].score, 0.98);

    // Saved ids and columns meet today's under canonical equivalence; the table's spelling wins.
    saved.mappings = {{"caf\u0065\u0301", "x", "X", "Nom de famille", 0.95, std::nullopt}};
    const std::vector<PDFFormField> accented = {batchField("caf\u00e9", "cafe", "Caf\u00e9")};
    const std::vector<std::string> accentedHeaders = {"Nom de famille"};
    const auto applied = BatchFormEngine::applyTemplate(saved, accented, accentedHeaders);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].fieldID, "caf\u00e9");

    const std::vector<DocxFormField> docx = {
        {"d1", DocxFormFieldKind::placeholder, "Full name", "", false},
        {"d2", DocxFormFieldKind::placeholder, "Full name", "", false}};
    // Only the display name can match here, and it does so without regard to case. One saved
    // mapping fills one field, so the first of the two equal labels takes it, and the saved
    // semantic kind is not carried over.
    saved.mappings = {{"x", "x", "FULL NAME", "Full Name", 0.5, CuratedFormSemanticKind::text}};
    const auto docxMappings = BatchFormEngine::applyTemplate(saved, docx, headers);
    ASSERT_EQ(docxMappings.size(), 1u);
    EXPECT_EQ(docxMappings[0].fieldName, "Full name #1");
    EXPECT_EQ(docxMappings[0].semanticKind, std::nullopt);
    EXPECT_DOUBLE_EQ(docxMappings[0].score, 0.9);
}

} // namespace
} // namespace orvane
