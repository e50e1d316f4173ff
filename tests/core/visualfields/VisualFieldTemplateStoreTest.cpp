/*
 * Exercises the store that keeps confirmed field layouts in one JSON file and offers them again
 * for later documents. Each test works in its own temporary folder with a fixed clock, saves
 * layouts through the store, then checks what comes back, what was written to disk, or both.
 * Saving reads the existing file first, so a file that cannot be decoded is moved aside before the
 * new one is written. The remaining tests cover the ids, the choice of the best match and the JSON
 * form of templates and matches.
 */
#include "core/visualfields/VisualFieldTemplateStore.h"

#include "core/common/Error.h"
#include "core/common/Json.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

// 2025-01-31 09:30:00 UTC, a whole second, so it survives being written as text. The fixture's
// clock returns it too, which makes the names of moved-aside files predictable.
const system_clock::time_point savedAt = sys_days{2025y / 1 / 31} + 9h + 30min;

// The defaults, manual and confirmed, describe a field the store is willing to reuse; tests change
// one of the two to make a layout unusable.
VisualFormField field(std::string label,
                      VisualFormFieldSource source = VisualFormFieldSource::manual,
                      bool isConfirmed = true)
{
    VisualFormField result;
    // The id is built before the label is moved from on the next line; the other order could lose
    // the label text.
    result.id = "visual_0_" + label + "_72_500";
    result.label = std::move(label);
    result.bounds = Rect{72, 500, 180, 22};
    result.source = source;
    result.confidence = 1;
    result.isConfirmed = isConfirmed;
    return result;
}

// Builds a layout as a caller would, with the id derived from form id or file name. Two layouts
// with the same form id therefore share an id, and saving the second replaces the first.
VisualFieldTemplate layout(std::string sourceFileName, std::optional<std::string> formID,
                           std::vector<VisualFormField> fields = {field("name")})
{
    VisualFieldTemplate result;
    // The id must be computed while both arguments still hold their values, since the next lines
    // move from them.
    result.id = VisualFieldTemplateStore::templateID(sourceFileName, formID);
    result.sourceFileName = std::move(sourceFileName);
    result.formID = std::move(formID);
    result.fields = std::move(fields);
    result.createdAt = savedAt;
    result.updatedAt = savedAt + 1h;
    return result;
}

// Members are initialised in this order and depend on it: the folders need the directory's path
// and the store needs the folders. Destruction runs backwards, so the directory goes last.
struct StoreFixture {
    test::TempDir dir;
    XdgFolders folders = XdgFolders::under(dir.path());
    VisualFieldTemplateStore store{folders, [] { return savedAt; }};
    fs::path file() const { return store.storageURL(); }
};

// Keys come in the object's own iteration order, which the expected lists take to be alphabetical.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// Puts bytes in place without going through the store, so a test can plant content the store would
// not write. The folder is created first because no save may have run yet, and binary mode keeps
// the bytes exact.
void writeRaw(const fs::path& file, std::string_view bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VisualFieldTemplateStore, TemplateIDSlugsTheFormIDOrElseTheFileName)
{
    struct Case {
        std::string_view name;
        std::string sourceFileName;
        std::optional<std::string> formID;
        std::string expected;
    };
    // Letters are lower-cased, and each run of characters other than ASCII letters and digits
    // becomes one dash. In "W-9 (Rev. 2024).pdf" the space and bracket give a single dash, as do
    // the bracket and dot before pdf. Dashes at the ends are dropped, so punctuation alone leaves
    // an empty id. Only an absent form id falls back to the file name; an empty one is used as it
    // is.
    const std::vector<Case> cases = {
        {"file name", "W-9 (Rev. 2024).pdf", std::nullopt, "w-9-rev-2024-pdf"},
        {"form id wins", "anything.pdf", "scheduleC", "schedulec"},
        {"empty form id still wins", "W-9.pdf", "", ""},
        {"accented letters are other characters", "Né le.pdf", std::nullopt, "n-le-pdf"},
        {"dashes trimmed at both ends", "--Form__1--", std::nullopt, "form-1"},
        {"only punctuation", "(!)", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(VisualFieldTemplateStore::templateID(c.sourceFileName, c.formID), c.expected);
    }
}

TEST(VisualFieldTemplateStore, MatchSummariesNameTheReasonAndScore)
{
    // The extra parentheses keep the commas of the braced initialiser from being read as separate
    // macro arguments.
    EXPECT_EQ((VisualFieldTemplateMatch{layout("a.pdf", "w9"), 95,
                                        VisualFieldTemplateMatchReason::formID})
                  .summary(),
              "Matched this form type with 95% confidence.");
    EXPECT_EQ((VisualFieldTemplateMatch{layout("a.pdf", std::nullopt), 88,
                                        VisualFieldTemplateMatchReason::fileName})
                  .summary(),
              "Matched this file name with 88% confidence.");
}

TEST(VisualFieldTemplateStore, FirstSaveCreatesPrivateFoldersAndAOneElementFile)
{
    StoreFixture f;
    EXPECT_EQ(f.file(), f.dir / "data/Orvane AI Forms/VisualFieldTemplates/templates.json");
    // Before the first save there is no file, which reads as an empty list and not as an error.
    EXPECT_TRUE(f.store.loadTemplates().empty());
    EXPECT_EQ(f.store.bestTemplateMatch("W-9.pdf", std::nullopt), std::nullopt);

    const auto result = f.store.save(layout("W-9.pdf", std::nullopt));
    EXPECT_EQ(result.unreadableFileMovedTo, std::nullopt);
    const Json stored = JsonText::parse(test::readAll(f.file()));
    ASSERT_TRUE(stored.is_array());
    EXPECT_EQ(stored.size(), 1u);
    // The mask leaves just the owner, group and other bits. The file must be readable and writable
    // by its owner only, and both folders open to their owner only.
    EXPECT_EQ(fs::status(f.file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& folder : {f.file().parent_path(), f.folders.formsDataFolder()}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

TEST(VisualFieldTemplateStore, RoundTripsWithExactKeysAndWholeSecondDates)
{
    StoreFixture f;
    VisualFieldTemplate recognised = layout("W-9 (Rev. 2024).pdf", "w9");
    recognised.createdAt += 250ms; // cut to the whole second on writing
    const VisualFieldTemplate unrecognised = layout("W-9 (Rev. 2024).pdf", std::nullopt);
    // The ids differ, "w9" against the slug of the file name, so the same source file yields two
    // elements, stored in the order saved.
    f.store.save(recognised);
    f.store.save(unrecognised);

    const Json stored = JsonText::parse(test::readAll(f.file()));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(keysOf(stored[0]), (std::vector<std::string>{"createdAt", "fields", "formID", "id",
                                                           "sourceFileName", "updatedAt"}));
    // Without a form id the key is left out, not written as null.
    EXPECT_EQ(keysOf(stored[1]), (std::vector<std::string>{"createdAt", "fields", "id",
                                                           "sourceFileName", "updatedAt"}));
    EXPECT_EQ(stored[0].at("createdAt"), "2025-01-31T09:30:00Z");
    // The fixture's clock stands at 09:30, yet 10:30 is stored: saving keeps the caller's dates
    // and does not stamp its own.
    EXPECT_EQ(stored[0].at("updatedAt"), "2025-01-31T10:30:00Z");
    EXPECT_EQ(stored[0].at("id"), "w9");
    EXPECT_EQ(stored[1].at("id"), "w-9-rev-2024-pdf");
    // Bounds are stored as two pairs, the origin and then the size.
    EXPECT_EQ(stored[0].at("fields")[0].at("bounds"), Json::parse("[[72,500],[180,22]]"));

    const auto loaded = f.store.loadTemplates();
    ASSERT_EQ(loaded.size(), 2u);
    // The loaded date has lost its 250 ms, so the expected value is cut in the same way before
    // comparing whole templates.
    recognised.createdAt = savedAt;
    EXPECT_EQ(loaded[0], recognised);
    EXPECT_EQ(loaded[1], unrecognised);
}

TEST(VisualFieldTemplateStore, LayoutsKeepNoFieldValues)
{
    StoreFixture f;
    VisualFieldTemplate filled = layout("W-9.pdf", std::nullopt);
    filled.fields[0].value = "123-45-6789";
    f.store.save(filled);
    // Searches the raw text, so the value would be found under whatever key it had been written.
    // The field itself and its label must remain.
    EXPECT_EQ(test::readAll(f.file()).find("123-45-6789"), std::string::npos);
    const auto loaded = f.store.loadTemplates();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].fields[0].value, "");
    EXPECT_EQ(loaded[0].fields[0].label, "name");
}

TEST(VisualFieldTemplateStore, SavingAStoredIDReplacesItInPlace)
{
    StoreFixture f;
    f.store.save(layout("a.pdf", std::nullopt));
    f.store.save(layout("b.pdf", std::nullopt));
    f.store.save(layout("c.pdf", std::nullopt));

    // The middle of three is replaced, so a version that removed and appended would show up as a
    // changed order. Order matters because the first of several matching layouts is offered. The
    // later createdAt shows that the new template is taken whole and the old creation date is not
    // kept.
    VisualFieldTemplate replacement = layout("b.pdf", std::nullopt, {field("x"), field("y")});
    replacement.createdAt = savedAt + 24h;
    f.store.save(replacement);

    const auto loaded = f.store.loadTemplates();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].id, "a-pdf");
    EXPECT_EQ(loaded[1], replacement);
    EXPECT_EQ(loaded[2].id, "c-pdf");
}

TEST(VisualFieldTemplateStore, BestMatchOffersOnlyReusableLayouts)
{
    // One unsuitable field rules out the whole layout, even beside a good one.
    const auto unconfirmed =
        std::vector{field("a"), field("b", VisualFormFieldSource::pdfText, false)};
    // Field b is confirmed here, so its source alone makes the layout unusable.
    const auto recognised = std::vector{field("a"), field("b", VisualFormFieldSource::ocr)};
    // When no match is expected, the score and reason are not checked, and those rows carry 0 and
    // formID as fillers.
    struct Case {
        std::string_view name;
        std::vector<VisualFieldTemplate> stored;
        std::string sourceFileName;
        std::optional<std::string> formID;
        std::optional<std::string> expectedSourceFileName; // none: no match
        std::int64_t expectedScore;
        VisualFieldTemplateMatchReason expectedReason;
    };
    using Reason = VisualFieldTemplateMatchReason;
    // Gives layouts of the same form type separate ids; with the derived id "w9" the second save
    // would overwrite the first and leave nothing to choose between.
    const auto storedAs = [](VisualFieldTemplate t, std::string id) {
        t.id = std::move(id);
        return t;
    };
    // A form type match scores 95 and a file name match 88. An unusable layout is passed over and
    // the search goes on, so an unconfirmed w9 layout gives way to a later one with the right file
    // name. Comparison respects case but treats canonically equivalent Unicode as equal: e
    // followed by U+0301 matches the single character U+00E9.
    const std::vector<Case> cases = {
        {"nothing stored", {}, "W-9.pdf", "w9", std::nullopt, 0, Reason::formID},
        {"form type",
         {layout("other.pdf", "w9")},
         "W-9.pdf",
         "w9",
         "other.pdf",
         95,
         Reason::formID},
        {"first of two with the form type wins",
         {storedAs(layout("first.pdf", "w9"), "1"), storedAs(layout("second.pdf", "w9"), "2")},
         "W-9.pdf",
         "w9",
         "first.pdf",
         95,
         Reason::formID},
        {"unconfirmed form-type layout skipped for a later file-name one",
         {layout("other.pdf", "w9", unconfirmed), layout("W-9.pdf", std::nullopt)},
         "W-9.pdf",
         "w9",
         "W-9.pdf",
         88,
         Reason::fileName},
        {"recognised-text field never offered",
         {layout("W-9.pdf", "w9", recognised)},
         "W-9.pdf",
         "w9",
         std::nullopt,
         0,
         Reason::formID},
        {"empty layout never offered",
         {layout("W-9.pdf", "w9", {})},
         "W-9.pdf",
         "w9",
         std::nullopt,
         0,
         Reason::formID},
        {"no stored form type falls back to the file name",
         {layout("W-9.pdf", "scheduleC")},
         "W-9.pdf",
         "w9",
         "W-9.pdf",
         88,
         Reason::fileName},
        {"without a form id only the file name counts",
         {layout("other.pdf", "w9")},
         "W-9.pdf",
         std::nullopt,
         std::nullopt,
         0,
         Reason::formID},
        {"file names compare case-sensitively",
         {layout("Form.pdf", std::nullopt)},
         "form.pdf",
         std::nullopt,
         std::nullopt,
         0,
         Reason::formID},
        {"form ids compare case-sensitively",
         {layout("a.pdf", "W9")},
         "b.pdf",
         "w9",
         std::nullopt,
         0,
         Reason::formID},
        {"canonically equivalent file names match",
         {layout("Cafe\u0301.pdf", std::nullopt)},
         "Caf\u00e9.pdf",
         std::nullopt,
         "Cafe\u0301.pdf",
         88,
         Reason::fileName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Each case starts with a store of its own, so layouts from earlier cases cannot match.
        StoreFixture f;
        for (const auto& t : c.stored) {
            f.store.save(t);
        }
        const auto match = f.store.bestTemplateMatch(c.sourceFileName, c.formID);
        if (!c.expectedSourceFileName) {
            EXPECT_EQ(match, std::nullopt);
            // bestTemplate must agree with bestTemplateMatch, both here and when there is a match.
            EXPECT_EQ(f.store.bestTemplate(c.sourceFileName, c.formID), std::nullopt);
            continue;
        }
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->templateValue.sourceFileName, *c.expectedSourceFileName);
        EXPECT_EQ(match->score, c.expectedScore);
        EXPECT_EQ(match->reason, c.expectedReason);
        EXPECT_EQ(f.store.bestTemplate(c.sourceFileName, c.formID), match->templateValue);
    }
}

TEST(VisualFieldTemplateStore, UndecodableFilesReadAsEmptyAndAreMovedAsideBeforeTheNextSave)
{
    Json good = Json::array({layout("a.pdf", std::nullopt)});
    // The first element stays valid and only the second has a bad date, so this case shows that
    // one bad element makes the whole file unreadable.
    Json fractional = good;
    fractional.push_back(layout("b.pdf", std::nullopt));
    fractional[1]["updatedAt"] = "2025-01-31T10:30:00.5Z";
    Json missingFields = good;
    missingFields[0].erase("fields");
    Json badSource = good;
    badSource[0]["fields"][0]["source"] = "camera";
    Json numericID = good;
    numericID[0]["id"] = 7;

    struct Case {
        std::string_view name;
        std::string bytes; // empty: see oversized
        bool oversized = false;
    };
    // A file of zero bytes counts as unreadable and is moved aside, unlike a missing file, which
    // is simply empty.
    const std::vector<Case> cases = {
        {"one element with a fractional-second date", JsonText::write(fractional)},
        {"element without fields", JsonText::write(missingFields)},
        {"field with an unknown source", JsonText::write(badSource)},
        {"id of the wrong type", JsonText::write(numericID)},
        {"object instead of an array", JsonText::write(good[0])},
        {"truncated", JsonText::write(good).substr(0, 40)},
        {"not JSON", "\xff\xfe garbage"},
        {"empty file", ""},
        {"oversized", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        StoreFixture f;
        writeRaw(f.file(), c.bytes);
        if (c.oversized) {
            // One byte over the limit is the smallest size that must be refused.
            fs::resize_file(f.file(), VisualFieldTemplateStore::maximumFileBytes + 1);
        }
        const auto originalSize = fs::file_size(f.file());
        EXPECT_TRUE(f.store.loadTemplates().empty());
        // Several of these files still contain a sound layout for a.pdf, which must not be
        // offered.
        EXPECT_EQ(f.store.bestTemplateMatch("a.pdf", std::nullopt), std::nullopt);

        const auto result = f.store.save(layout("new.pdf", std::nullopt));
        // The suffix is the fixture's clock time, 2025-01-31 09:30:00 UTC, in compact form.
        const auto aside = f.file().parent_path() / "templates.json.unreadable-20250131T093000Z";
        EXPECT_EQ(result.unreadableFileMovedTo, aside);
        // Size is compared for every case; the content is read back only for the small files.
        EXPECT_EQ(fs::file_size(aside), originalSize);
        if (!c.oversized) {
            EXPECT_EQ(test::readAll(aside), c.bytes);
        }
        const auto loaded = f.store.loadTemplates();
        // The new file holds the new layout alone: nothing is salvaged from the old one, which
        // remains whole under its other name.
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].sourceFileName, "new.pdf");
    }
}

TEST(VisualFieldTemplateStore, AMovedAsideFileIsNeverOverwritten)
{
    StoreFixture f;
    const auto folder = f.file().parent_path();
    writeRaw(f.file(), "first broken");
    f.store.save(layout("a.pdf", std::nullopt));
    writeRaw(f.file(), "second broken");
    // The clock is fixed, so both moves want the same name; the second has to take the suffix -2
    // instead of replacing the first file.
    const auto result = f.store.save(layout("b.pdf", std::nullopt));
    EXPECT_EQ(result.unreadableFileMovedTo,
              folder / "templates.json.unreadable-20250131T093000Z-2");
    EXPECT_EQ(test::readAll(folder / "templates.json.unreadable-20250131T093000Z"), "first broken");
    EXPECT_EQ(test::readAll(folder / "templates.json.unreadable-20250131T093000Z-2"),
              "second broken");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{
                                   "templates.json", "templates.json.unreadable-20250131T093000Z",
                                   "templates.json.unreadable-20250131T093000Z-2"}));
}

TEST(VisualFieldTemplateStore, FailedSavesLeaveTheFileAsItWas)
{
    StoreFixture f;
    f.store.save(layout("a.pdf", std::nullopt));
    const std::string before = test::readAll(f.file());

    VisualFieldTemplate unencodable = layout("b.pdf", std::nullopt);
    // JSON has no way to write NaN, so encoding fails. The old file must stay byte for byte the
    // same, with no partial or temporary file beside it.
    unencodable.fields[0].confidence = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(f.store.save(unencodable), Error);
    EXPECT_EQ(test::readAll(f.file()), before);
    EXPECT_EQ(namesIn(f.file().parent_path()), std::vector<std::string>{"templates.json"});

    test::TempDir dir;
    // A plain file takes the place of the data folder, so the folders below it cannot be created.
    // Constructing the store must still succeed, since only the save is expected to throw.
    dir.write("data", "a file where the data folder should be");
    const VisualFieldTemplateStore blocked(XdgFolders::under(dir.path()));
    EXPECT_THROW(blocked.save(layout("a.pdf", std::nullopt)), Error);
}

TEST(VisualFieldTemplate, ReadsAbsentOrNullFormIDAsNoneAndIgnoresUnknownKeys)
{
    // This layout has no form id, so its JSON lacks the key, which covers the absent case before
    // null is assigned. A value of the wrong type is an error, not a missing id.
    Json json = layout("a.pdf", std::nullopt);
    json["note"] = "ignored";
    EXPECT_EQ(json.get<VisualFieldTemplate>().formID, std::nullopt);
    json["formID"] = nullptr;
    EXPECT_EQ(json.get<VisualFieldTemplate>().formID, std::nullopt);
    json["formID"] = 9;
    EXPECT_THROW((void)json.get<VisualFieldTemplate>(), Error);
}

TEST(VisualFieldTemplateMatch, RoundTripsThroughJsonWithItsThreeKeys)
{
    const VisualFieldTemplateMatch match{layout("a.pdf", "w9"), 95,
                                         VisualFieldTemplateMatchReason::formID};
    const Json json = match;
    // The JSON key is "template", a reserved word in C++, while the member is called
    // templateValue.
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"reason", "score", "template"}));
    EXPECT_EQ(json.at("reason"), "formID");
    EXPECT_EQ(json.get<VisualFieldTemplateMatch>(), match);

    // None of the three keys is optional: each is removed from a fresh copy, and reading must
    // fail.
    for (const char* key : {"template", "score", "reason"}) {
        SCOPED_TRACE(key);
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<VisualFieldTemplateMatch>(), Error);
    }
    Json badReason = json;
    // Reasons are matched with their exact case, so "FormID" is not accepted for "formID".
    badReason["reason"] = "FormID";
    EXPECT_THROW((void)badReason.get<VisualFieldTemplateMatch>(), Error);
}

} // namespace
} // namespace orvane
