/*
 * Exercises the autosave store for form work: file naming, the save and load round trip, decoding
 * of damaged files, matching of saved values to fields, and the split between the JSON file and
 * the secret store. Tests that touch the disk build a WorkspaceHarness, take a store from it and
 * mostly run MakeArguments through FormWorkspaceSnapshot::make, save and loadSnapshot. The source
 * path ties these calls together, since save, load and delete find the file from it. The harness
 * also exposes its secret store, so a test can empty it or make it fail between two calls.
 */
#include "core/workspace/FormAutosaveStore.h"

#include "WorkspaceFixture.h"
#include "core/common/FileIO.h"

#include <set>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::WorkspaceHarness;

// Sets only id, name, value; the other members keep their defaults, so these tests must not depend
// on field type or page.
PDFFormField textField(std::string id, std::string name, std::string value = "")
{
    PDFFormField field;
    field.id = std::move(id);
    field.fieldName = std::move(name);
    field.value = std::move(value);
    return field;
}

TEST(FormAutosaveStore, NamesFilesByPathHashAndSanitisedName)
{
    // The exact name is pinned because a snapshot is found again by working its name out from the
    // source path; another hash would leave earlier files unfound. The extension goes, spaces turn
    // into hyphens, and dots and parentheses inside the name stay.
    EXPECT_EQ(FormAutosaveStore::snapshotFileName("/Users/Shared/Forms/W-9 (Rev. March 2024).pdf"),
              "55a7feebb4e4ca93-W-9-(Rev.-March-2024).json");
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    // Runs collapse to one hyphen, as the two spaces in "My  Form" show. The literal "\x01" "c" is
    // split because \x01c would be read as a single hex escape. In the long name 26 + 26 + 19
    // letters make 71, so the hyphen is character 72 and survives: trimming of the ends comes
    // before the cut, not after it.
    const Case cases[] = {
        {"only separators", "???", "form"},
        {"colon and spaces", "My  Form:Final", "My-Form-Final"},
        {"controls split",
         "a\tb\x01"
         "c",
         "a-b-c"},
        {"trimmed ends", " -.Tax.- ", "Tax"},
        {"cut to 72 characters keeps a trailing hyphen",
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs-tail",
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs-"},
        {"user-perceived characters", "e\u0301", "e\u0301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormAutosaveStore::sanitize(c.input), c.expected);
    }
    // Same name in two folders: two files; dot segments do not make a third.
    EXPECT_NE(FormAutosaveStore::snapshotFileName("/a/form.pdf"),
              FormAutosaveStore::snapshotFileName("/b/form.pdf"));
    EXPECT_EQ(FormAutosaveStore::snapshotFileName("/a/./x/../form.pdf"),
              FormAutosaveStore::snapshotFileName("/a/form.pdf"));
}

TEST(FormAutosaveStore, SavesAndReadsBackEveryPartInPrivateFiles)
{
    WorkspaceHarness workspace;
    const auto store = workspace.autosave();
    const auto source = workspace.dir / "form.pdf";
    const std::vector<PDFFormField> fields = {textField("0_a_1_2", "a", "one"),
                                              textField("0_b_1_3", "b", "")};
    FormWorkspaceSnapshot::MakeArguments arguments;
    arguments.sourceURL = source;
    // The explicit length takes 8 letters plus 2 raw bytes. The byte \xff cannot occur in UTF-8,
    // so the bookmark has to be encoded before it can stand in JSON as a string, and must come
    // back byte for byte.
    arguments.sourceURLBookmark = std::string("bookmark\x01\xff", 10);
    arguments.formID = "w9";
    arguments.fields = fields;
    arguments.selectedFieldID = "0_b_1_3";
    arguments.profileMappings = std::map<std::string, std::string>{{"0_a_1_2", "firstName"}};
    // The optional lists are filled too, so that the comparison after loading covers their nested
    // members and not just the field values.
    arguments.batchMappings = std::vector<BatchFieldMapping>{
        {"0_a_1_2", "a", "A", "Column", 0.5, CuratedFormSemanticKind::email}};
    arguments.visualFields = std::vector<VisualFormField>{
        {"v1", "Name", 0, {1, 2, 3, 4}, "x", VisualFormFieldSource::manual, 1, true}};
    // Dates are written to whole seconds, as the createdAt check below shows; a fraction left in
    // here would be lost on disk and make the loaded snapshot unequal.
    const auto now = std::chrono::floor<std::chrono::seconds>(test::fixedNow());
    const auto snapshot = FormWorkspaceSnapshot::make(arguments, now);
    store.save(snapshot, source, {});

    const auto read = store.loadSnapshot(source);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, snapshot);
    const auto file = store.snapshotURL(source);
    // Masking with perms::all leaves the nine rwx bits, so this asks for exactly 0600: form values
    // must not be readable by group or others.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Both the folder of the file and the one above it must be 0700, which also hides the names of
    // the saved forms.
    for (const auto& folder : {file.parent_path(), file.parent_path().parent_path()}) {
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
    const Json json = JsonText::parse(test::readAll(file));
    EXPECT_EQ(json["createdAt"], "2026-06-17T09:30:00Z");
    EXPECT_TRUE(json["sourceURLBookmark"].is_string());

    // The next snapshot of the series keeps id and creation date and carries absent lists over.
    FormWorkspaceSnapshot::MakeArguments next;
    next.sourceURL = source;
    next.fields = fields;
    // A borrowed pointer: the earlier snapshot has to stay alive until make returns. Leaving it
    // unset would start a new series instead.
    next.existing = &snapshot;
    const auto later = FormWorkspaceSnapshot::make(next, now + std::chrono::minutes(1));
    EXPECT_EQ(later.id, snapshot.id);
    EXPECT_EQ(later.revision, 2);
    EXPECT_EQ(later.createdAt, snapshot.createdAt);
    EXPECT_EQ(later.visualFields, snapshot.visualFields);
    EXPECT_EQ(later.profileMappings, snapshot.profileMappings);
}

TEST(FormAutosaveStore, ReadsOptionalListsLeniencyAndRefusesBrokenFiles)
{
    WorkspaceHarness workspace;
    const auto store = workspace.autosave();
    const auto source = workspace.dir / "form.pdf";
    // Holds the members that the cases share, without braces, revision or updatedAt, so that a
    // case can add those in good or bad form and close the object itself.
    const std::string base = R"("createdAt": "2026-06-17T09:30:00Z",
        "fieldValues": [{"fieldID": "a", "fieldName": "a", "value": "x",
                         "updatedAt": "2026-06-17T09:30:00Z"}],
        "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
        "sourceFileName": "form.pdf", "unknownKey": 1)";
    struct Case {
        std::string_view name;
        std::string text;
        bool reads;
    };
    // A zone offset is accepted but a fraction of a second is not. The largest number,
    // 9223372036854775807, is 2^63 - 1: one more would overflow a signed 64-bit revision, so such
    // a file could have no successor and is refused like a negative one.
    const Case cases[] = {
        {"lists absent",
         "{" + base + R"(, "revision": 3, "updatedAt": "2026-06-17T10:30:00+01:00"})", true},
        {"lists null",
         "{" + base +
             R"(, "revision": 3, "updatedAt": "2026-06-17T09:30:00Z", "batchMappings": null,
             "visualFields": null, "profileMappings": null, "ignoredValidationRuleIDs": null})",
         true},
        {"revision missing", "{" + base + R"(, "updatedAt": "2026-06-17T09:30:00Z"})", false},
        {"fractional seconds",
         "{" + base + R"(, "revision": 3, "updatedAt": "2026-06-17T09:30:00.5Z"})", false},
        {"id not a UUID", "{" + base + R"(, "revision": 3, "updatedAt": "2026-06-17T09:30:00Z"})",
         false},
        {"truncated", "{" + base, false},
        {"revision as text",
         "{" + base + R"(, "revision": "3", "updatedAt": "2026-06-17T09:30:00Z"})", false},
        {"not an object", "[1, 2, 3]", false},
        {"revision at the largest number",
         "{" + base + R"(, "revision": 9223372036854775807, "updatedAt": "2026-06-17T09:30:00Z"})",
         false},
        {"negative revision",
         "{" + base + R"(, "revision": -1, "updatedAt": "2026-06-17T09:30:00Z"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // Swaps the first eight hex digits for eight other characters, so length and hyphens still
        // fit a UUID and the digits alone are at fault.
        if (c.name == "id not a UUID") {
            text.replace(text.find("e621e1f8"), 8, "nothexid");
        }
        // Nothing has been saved yet, so the folder must be made first. The text is written past
        // the store, straight to the path where it will look.
        FileIO::ensureFolder(store.storageDirectory());
        FileIO::writeAtomically(store.snapshotURL(source), text);
        const auto read = store.readSnapshot(source);
        EXPECT_EQ(read.snapshot.has_value(), c.reads);
        EXPECT_EQ(read.isUnreadable, !c.reads);
        if (read.snapshot) {
            // The file has the id in lower case; reading brings it to upper case, so later
            // comparisons of ids see a single spelling.
            EXPECT_EQ(read.snapshot->id, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
            EXPECT_TRUE(read.snapshot->batchMappings.empty());
            EXPECT_TRUE(read.snapshot->profileMappings.empty());
        }
    }
    // A missing file is the ordinary state of a form not yet worked on, so it must not be reported
    // as unreadable.
    EXPECT_FALSE(store.readSnapshot(workspace.dir / "other.pdf").isUnreadable);
}

TEST(FormAutosaveStore, AppliesSavedValuesByIdThenByUniqueName)
{
    FormWorkspaceSnapshot snapshot;
    snapshot.fieldValues = {{"0_a_1_2", "a", "", {}},        // id match restores an empty value
                            {"0_a_1_2", "a", "ignored", {}}, // a repeated id: first wins
                            {"moved_b", "b", "by name", {}}, // only entry named b
                            {"x1", "c", "one", {}},          // two entries named c
                            {"x2", "c", "two", {}},          {"gone", "gone", "lost", {}}};
    const std::vector<PDFFormField> fields = {textField("0_a_1_2", "a", "scanned"),
                                              textField("0_b_9_9", "b", "scanned"),
                                              textField("0_c_9_9", "c", "scanned")};
    const auto applied = snapshot.applying(fields);
    // The id match wins even though the saved value is empty: an emptied field must not fall back
    // to the scanned text.
    EXPECT_EQ(applied[0].value, "");
    EXPECT_EQ(applied[1].value, "by name");
    // Its id matches nothing and two entries bear the name c, so neither "one" nor "two" is chosen
    // and the scanned value stays.
    EXPECT_EQ(applied[2].value, "scanned");
    EXPECT_EQ(snapshot.unmatchedValueCount(fields), 3U); // x1, x2, gone
}

TEST(FormAutosaveStore, SensitiveValuesLiveInTheSecretStoreAndLeaveWithTheSnapshot)
{
    WorkspaceHarness workspace;
    const auto store = workspace.autosave();
    const auto source = workspace.dir / "form.pdf";
    const std::vector<PDFFormField> fields = {textField("ssn", "ssn", "123-45-6789"),
                                              textField("empty", "ein", "")};
    FormWorkspaceSnapshot::MakeArguments arguments;
    arguments.sourceURL = source;
    arguments.fields = fields;
    const auto snapshot = FormWorkspaceSnapshot::make(
        arguments, std::chrono::floor<std::chrono::seconds>(test::fixedNow()));
    // Both ids are declared sensitive, yet a single secret results, because the empty value needs
    // no item.
    store.save(snapshot, source, {"ssn", "empty"});
    EXPECT_EQ(test::readAll(store.snapshotURL(source)).find("6789"), std::string::npos);
    EXPECT_EQ(workspace.secrets->items.size(), 1U);
    // Equality with the original shows that loading merges the secret back into the entry it was
    // taken from.
    EXPECT_EQ(store.loadSnapshot(source), snapshot);

    // A value the keyring lost is left out rather than restored as empty.
    workspace.secrets->items.clear();
    const auto withoutSecret = store.loadSnapshot(source);
    ASSERT_TRUE(withoutSecret.has_value());
    // The ssn entry drops out, while ein, saved as empty, can be restored without any secret.
    EXPECT_EQ(withoutSecret->fieldValues.size(), 1U);

    // A new series written over this file takes the old series' items along.
    store.save(snapshot, source, {"ssn", "empty"});
    // The arguments name no existing snapshot, so this one starts a series with its own id
    // although the source path and hence the file are the same.
    const auto replacement = FormWorkspaceSnapshot::make(
        arguments, std::chrono::floor<std::chrono::seconds>(test::fixedNow()));
    store.save(replacement, source, {"ssn", "empty"});
    ASSERT_EQ(workspace.secrets->items.size(), 1U);
    // Items are keyed by snapshot id first. Without the clean-up on overwriting, the old id's item
    // would remain beside this one and the count would be 2.
    EXPECT_EQ(workspace.secrets->items.begin()->first.first, replacement.id);

    store.deleteSnapshot(source);
    EXPECT_FALSE(std::filesystem::exists(store.snapshotURL(source)));
    EXPECT_TRUE(workspace.secrets->items.empty());
    // Deleting twice is harmless, so a caller need not check whether a snapshot exists.
    EXPECT_NO_THROW(store.deleteSnapshot(source));
}

TEST(FormAutosaveStore, SensitiveVisualFieldValuesLiveInTheSecretStore)
{
    WorkspaceHarness workspace;
    const auto store = workspace.autosave();
    const auto source = workspace.dir / "form.pdf";
    FormWorkspaceSnapshot::MakeArguments arguments;
    arguments.sourceURL = source;
    arguments.visualFields = std::vector<VisualFormField>{
        {"v1",
         "Social Security Number",
         0,
         {1, 2, 3, 4},
         "123-45-6789",
         VisualFormFieldSource::manual,
         1,
         true},
        {"v2", "Name", 0, {1, 8, 3, 4}, "Ada", VisualFormFieldSource::manual, 1, true}};
    const auto snapshot = FormWorkspaceSnapshot::make(
        arguments, std::chrono::floor<std::chrono::seconds>(test::fixedNow()));
    // No ids are passed as sensitive here, so the store has to recognise the first visual field by
    // itself; the second stays in the file as plain text.
    store.save(snapshot, source, {});
    const auto text = test::readAll(store.snapshotURL(source));
    EXPECT_EQ(text.find("6789"), std::string::npos);
    EXPECT_NE(text.find("Ada"), std::string::npos);
    EXPECT_EQ(store.loadSnapshot(source), snapshot);

    store.deleteSnapshot(source);
    EXPECT_TRUE(workspace.secrets->items.empty());
}

// A keyring that refuses a value costs that value, not the snapshot; one that cannot be read
// leaves its items alone until the value is known again.
TEST(FormAutosaveStore, KeyringFailuresNeverCostTheRestOrTheSavedValue)
{
    WorkspaceHarness workspace;
    const auto store = workspace.autosave();
    const auto source = workspace.dir / "form.pdf";
    FormWorkspaceSnapshot::MakeArguments arguments;
    arguments.sourceURL = source;
    const std::vector<PDFFormField> filled = {textField("ssn", "ssn", "123-45-6789"),
                                              textField("name", "name", "Ada")};
    arguments.fields = filled;
    const auto now = std::chrono::floor<std::chrono::seconds>(test::fixedNow());
    const auto first = FormWorkspaceSnapshot::make(arguments, now);

    // The ssn is the one sensitive value in this snapshot, so a single refused write is enough to
    // leave it out.
    workspace.secrets->failSaveNumber(1, -25291);
    const auto refused = store.save(first, source, {"ssn"});
    EXPECT_TRUE(refused.sensitiveValuesLeftOut);
    const auto text = test::readAll(store.snapshotURL(source));
    EXPECT_EQ(text.find("6789"), std::string::npos);
    EXPECT_NE(text.find("Ada"), std::string::npos);

    // The same snapshot saved again now gets its value into the secret store; the rest of the test
    // relies on that item being there.
    EXPECT_FALSE(store.save(first, source, {"ssn"}).sensitiveValuesLeftOut);
    // From here the item exists but cannot be read, which must be told apart from an item that is
    // gone.
    workspace.secrets->failingLookups = true;
    const auto read = store.readSnapshot(source);
    ASSERT_TRUE(read.snapshot);
    EXPECT_EQ(read.unreadableKeyringItems, std::set<std::string>{"ssn"});

    // The field came back empty; saving it so keeps the item and still names it.
    const std::vector<PDFFormField> emptied = {textField("ssn", "ssn", ""),
                                               textField("name", "name", "Ada Lovelace")};
    arguments.fields = emptied;
    // Points into the read result, which therefore has to outlive the call to make below.
    arguments.existing = &*read.snapshot;
    // The set from the failed read tells save that the empty ssn means "unknown"; without it the
    // field would look as if the user had cleared it.
    store.save(FormWorkspaceSnapshot::make(arguments, now), source, {"ssn"}, false,
               read.unreadableKeyringItems);
    workspace.secrets->failingLookups = false;
    const auto again = store.loadSnapshot(source);
    ASSERT_TRUE(again);
    // Entries keep the order of the fields, so the first is ssn, and its value is the one stored
    // before lookups began to fail.
    EXPECT_EQ(again->fieldValues.front().value, "123-45-6789");
}

TEST(FormAutosaveStore, ResolvesTheSourceByBookmarkThenFallbackPath)
{
    WorkspaceHarness workspace;
    const auto store = workspace.autosave();
    const auto source = workspace.dir.write("form.pdf", "%PDF-1.7");
    FormWorkspaceSnapshot snapshot;
    snapshot.sourceURLBookmark = DefaultFormFileAccessAdapter().bookmarkData(source);
    EXPECT_EQ(store.resolvedSourceURL(snapshot), source);
    // These bytes are no usable bookmark, so resolution has to move on to the fallback path.
    snapshot.sourceURLBookmark = "stale";
    snapshot.sourcePathFallback = source.string();
    EXPECT_EQ(store.resolvedSourceURL(snapshot), source);
    EXPECT_NE(store.scopedSourceAccess(snapshot), nullptr);
    // A fallback path counts only if a file is there; otherwise there is no URL and no access
    // object either.
    snapshot.sourcePathFallback = (workspace.dir / "missing.pdf").string();
    EXPECT_FALSE(store.resolvedSourceURL(snapshot).has_value());
    EXPECT_EQ(store.scopedSourceAccess(snapshot), nullptr);
}

} // namespace
} // namespace orvane
