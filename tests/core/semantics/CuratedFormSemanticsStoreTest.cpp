/*
 * Checks the curated form semantics store from the file on disk to the mapping a field gets. JSON
 * builders make a catalogue, CatalogFixture writes it into a temporary folder, and Store::load
 * decodes it whole or not at all. The lookups then work on the loaded catalogue: first a template
 * by form id or by the document's page count, names and bytes, then a mapping by field name, which
 * also applies the corrections for form i9. The constants and builders at the top are shared
 * between tests, so a change to their defaults reaches many expectations.
 */
#include "core/semantics/CuratedFormSemanticsStore.h"

#include "core/common/FileIO.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace orvane {
namespace {

namespace Store = CuratedFormSemanticsStore;

// Expected for an empty list of names, which has a fingerprint like any other list instead of an
// error.
constexpr std::string_view emptySHA256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view choiceSHA256 = // "choice"
    "cf83f0f9828551b6247bfc9288d0740dd5b3ccb8501f8caed37c19b912ae4438";
// Stands for the names a and b in sorted order, joined by one line feed with none at the end.
constexpr std::string_view aLineFeedBSHA256 = // "a\nb"
    "7e18f737311b2dc3b2f269dd78396b0351f14fb66efa879f768cb23181883c78";
constexpr std::string_view pdfBytes = "%PDF-1.7 fixture";
constexpr std::string_view pdfBytesSHA256 =
    "326f08384935076431efafc84c9ee42b1a4b7b706671956f780d39ceb83e0116";

// Starts from the four keys a mapping must have. The extra members are merged in last, so they can
// add keys, override one of the four, or set a key to null.
Json mappingJson(const std::string& fieldName, Json extra = Json::object())
{
    Json mapping = {{"fieldName", fieldName},
                    {"displayName", "Display " + fieldName},
                    {"confidence", 0.95},
                    {"source", "curated"}};
    mapping.update(extra);
    return mapping;
}

// The mappings default to an empty list rather than being left out, because a template without
// that key makes the whole catalogue undecodable. Identity fields such as pageCount come in
// through extra.
Json templateJson(const std::string& formID, Json mappings = Json::array(),
                  Json extra = Json::object())
{
    Json result = {{"formID", formID}, {"sourceName", formID + ".pdf"}, {"mappings", mappings}};
    result.update(extra);
    return result;
}

Json catalogJson(Json templates)
{
    // Braces around pairs that start with a string become a JSON object, while the braced lists of
    // templates that the tests pass in become an array.
    return {{"version", 3},
            {"format", "orvane-curated-form-semantics"},
            {"generatedBy", "test"},
            {"minimumPrecisionScore", 90},
            {"templates", templates}};
}

// The lookups as a caller makes them: the catalogue read once, then asked.
std::optional<CuratedFormSemanticTemplate> templateIn(const std::optional<std::string>& formID,
                                                      const std::filesystem::path& file)
{
    // A file that can't be loaded is turned into a catalogue without templates, so callers see a
    // missing file and an unknown form id alike: both give nothing.
    return Store::templateFor(formID, Store::load(file).value_or(CuratedFormSemanticsCatalog{}));
}

std::optional<CuratedFormSemanticMapping> mappingFor(std::string_view fieldName,
                                                     const std::optional<std::string>& formID,
                                                     const std::filesystem::path& file)
{
    // An absent template is passed straight on; mappingIn answers it with nothing, so no check is
    // needed between the two steps.
    return Store::mappingIn(fieldName, templateIn(formID, file));
}

// Keeps a catalogue file in a temporary folder of its own. file() returns a reference into the
// fixture, so the fixture has to outlive whatever holds that reference.
class CatalogFixture {
  public:
    explicit CatalogFixture(const Json& catalog)
        : m_file(m_dir.write(std::string(Store::resourceName), catalog.dump()))
    {
    }
    // Writes the text as it stands, which allows broken JSON. Given to the other constructor, the
    // same text would become a JSON string and be written in quotes.
    explicit CatalogFixture(std::string_view rawText)
        : m_file(m_dir.write(std::string(Store::resourceName), rawText))
    {
    }
    const std::filesystem::path& file() const { return m_file; }
    const test::TempDir& dir() const { return m_dir; }

  private:
    // Must stay declared above m_file: members are initialised in this order, and m_file's value
    // comes from writing into this folder.
    test::TempDir m_dir;
    std::filesystem::path m_file;
};

TEST(CuratedFormSemanticsStore, MissingCatalogueGivesNothingEverywhere)
{
    test::TempDir dir;
    const auto missing = dir / "CuratedFormSemantics.json";
    const std::vector<std::string> names = {"a"};
    EXPECT_FALSE(Store::load(missing));
    EXPECT_FALSE(templateIn("i9", missing));
    EXPECT_FALSE(
        Store::compatibleTemplate("i9", std::nullopt, 1, names, CuratedFormSemanticsCatalog{}));
    EXPECT_FALSE(mappingFor("City or Town", "i9", missing));
    EXPECT_FALSE(Store::mappingIn("City or Town", std::nullopt));
    // A folder where the file should be reads as no catalogue too.
    EXPECT_FALSE(Store::load(dir.path()));
}

// Nothing is kept between loads: each one reads the file as it is then.
TEST(CuratedFormSemanticsStore, EveryLoadReadsTheFileAsItIsThen)
{
    const Json first = catalogJson({templateJson("w9", {mappingJson("a")})});
    const CatalogFixture fixture(first);
    const auto& file = fixture.file();
    // Shows that the first content was readable, so the later refusal comes from the replacement
    // and not from a bad start.
    ASSERT_TRUE(templateIn("w9", file));

    FileIO::writeAtomically(file, catalogJson({templateJson("i9")}).dump());
    EXPECT_FALSE(templateIn("w9", file));
    EXPECT_EQ(templateIn("i9", file)->formID, "i9");

    // Broken text must not bring back the i9 catalogue read a moment ago.
    fixture.dir().write(std::string(Store::resourceName), "{\"version\":1,");
    EXPECT_FALSE(Store::load(file));
    std::filesystem::remove(file);
    EXPECT_FALSE(Store::load(file));
}

TEST(CuratedFormSemanticsStore, ShippedCatalogueHasOneTemplatePerFile)
{
    // Tests point the resource folder at the repository's resources/.
    const auto catalog = Store::load();
    // The loop below reads through the optional, so the test must stop here if nothing was loaded.
    ASSERT_TRUE(catalog);
    std::set<std::string> files;
    for (const auto& curated : catalog->templates) {
        SCOPED_TRACE(curated.sourceName);
        EXPECT_TRUE(files.insert(curated.sourceName).second);
        // Revisions share a form id, so each template must name its own document exactly.
        EXPECT_TRUE(curated.fieldSetSHA256 || curated.pdfSHA256);
        for (const auto& mapping : curated.mappings) {
            SCOPED_TRACE(mapping.fieldName);
            // A hint or an example shows only beside a help text.
            EXPECT_TRUE(mapping.helpText && !mapping.helpText->empty());
        }
    }
    // Takes the same path as the other lookups, so it would also fail if the shipped template
    // listed this field name twice.
    const auto box =
        mappingFor("topmostSubform[0].Page1[0].f1_11[0]", "w9", Store::defaultCatalogFile());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->displayName, "Social security number - first 3 digits");
    EXPECT_EQ(box->profileFieldID, "ssn");
    EXPECT_FALSE(
        mappingFor("topmostSubform[0].Page1[0].f1_11[0]", "W9", Store::defaultCatalogFile()));
}

TEST(CuratedFormSemanticsStore, AnyDecodingDefectMakesTheWholeFileUnreadable)
{
    struct Case {
        std::string_view name;
        // Changes a sound catalogue in place. Index 0 is the i9 template and index 1 the w9
        // template, as built in the loop below.
        std::function<void(Json&)> damage;
    };
    // Some rows damage only the w9 template or the root, and i9 must vanish as well: there is no
    // partial result. The shifted value 1 << 63 is 9223372036854775808, one more than the largest
    // signed 64-bit integer.
    const std::vector<Case> cases = {
        {"unknown kind in another form's mapping",
         [](Json& c) { c["templates"][1]["mappings"][0]["semanticKind"] = "money"; }},
        {"kind in other letter case",
         [](Json& c) { c["templates"][1]["mappings"][0]["semanticKind"] = "Profile"; }},
        {"mapping without source",
         [](Json& c) { c["templates"][0]["mappings"][0].erase("source"); }},
        {"mapping with null source",
         [](Json& c) { c["templates"][0]["mappings"][0]["source"] = nullptr; }},
        {"mapping without confidence",
         [](Json& c) { c["templates"][0]["mappings"][0].erase("confidence"); }},
        {"confidence as text",
         [](Json& c) { c["templates"][0]["mappings"][0]["confidence"] = "1"; }},
        {"confidence as boolean",
         [](Json& c) { c["templates"][0]["mappings"][0]["confidence"] = true; }},
        {"optional note as number", [](Json& c) { c["templates"][0]["mappings"][0]["note"] = 4; }},
        {"template without formID", [](Json& c) { c["templates"][0].erase("formID"); }},
        {"template without mappings", [](Json& c) { c["templates"][0].erase("mappings"); }},
        {"fractional page count", [](Json& c) { c["templates"][0]["pageCount"] = 1.5; }},
        {"page count as boolean", [](Json& c) { c["templates"][0]["pageCount"] = true; }},
        {"page count beyond a 64-bit integer",
         [](Json& c) { c["templates"][0]["pageCount"] = std::uint64_t{1} << 63; }},
        {"field count beyond a 64-bit integer",
         [](Json& c) { c["templates"][1]["fieldCount"] = ~std::uint64_t{0}; }},
        {"mapping not an object", [](Json& c) { c["templates"][0]["mappings"][0] = "City"; }},
        {"catalogue without version", [](Json& c) { c.erase("version"); }},
        {"version as text", [](Json& c) { c["version"] = "3"; }},
        {"version beyond a 64-bit integer", [](Json& c) { c["version"] = std::uint64_t{1} << 63; }},
        {"templates not a list", [](Json& c) { c["templates"] = Json::object(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Built afresh for each row, so the defects do not add up and each is tested alone.
        Json catalog = catalogJson({templateJson("i9", {mappingJson("City or Town")}),
                                    templateJson("w9", {mappingJson("f1_1")})});
        c.damage(catalog);
        const CatalogFixture fixture(catalog);
        EXPECT_FALSE(Store::load(fixture.file()));
        EXPECT_FALSE(templateIn("i9", fixture.file()));
        EXPECT_FALSE(templateIn("w9", fixture.file()));
        EXPECT_FALSE(mappingFor("City or Town", "i9", fixture.file()));
    }

    // The other side of the range check: 9223372036854775807 still loads.
    const CatalogFixture largest(catalogJson({templateJson(
        "w9", Json::array(), {{"pageCount", std::numeric_limits<std::int64_t>::max()}})}));
    const auto loaded = Store::load(largest.file());
    ASSERT_TRUE(loaded);
    // Comparing the exact number rules out a detour through double, which would round it up to
    // 9223372036854775808.
    EXPECT_EQ(loaded->templates.front().pageCount, std::numeric_limits<std::int64_t>::max());

    // "[]" is complete JSON, yet it is refused because the root is not an object.
    for (const std::string_view text : {"", "{", "[]", "{\"version\":1,"}) {
        SCOPED_TRACE(std::string(text));
        const CatalogFixture fixture(text);
        EXPECT_FALSE(Store::load(fixture.file()));
    }
}

TEST(CuratedFormSemanticsStore, OptionalKeysReadAsAbsentAndUnknownKeysAreIgnored)
{
    // The mappings stand at fixed places that the checks below rely on: 0 leaves out the optional
    // keys, 1 gives them all plus an unknown one, and 2 sets two of them to null.
    Json catalog = catalogJson({templateJson(
        "w9",
        {mappingJson("bare"),
         mappingJson("full", {{"profileFieldID", "ssn"},
                              {"semanticKind", "profile"},
                              {"note", "n"},
                              {"helpText", "h"},
                              {"formatHint", "f"},
                              {"example", "e"},
                              {"condition", "c"},
                              {"reviewer", "ignored"}}),
         mappingJson("nulls", {{"profileFieldID", nullptr}, {"semanticKind", nullptr}})},
        {{"pageCount", nullptr}, {"revision", "2024"}, {"extra", {1, 2}}})});
    catalog["comment"] = "ignored";
    const CatalogFixture fixture(catalog);

    const auto loaded = Store::load(fixture.file());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->version, 3);
    EXPECT_EQ(loaded->minimumPrecisionScore, 90);
    ASSERT_EQ(loaded->templates.size(), 1u);
    const auto& w9 = loaded->templates.front();
    EXPECT_FALSE(w9.pageCount);
    // A revision and a source name are present, but neither counts as an identity field, and a
    // null pageCount is the same as none.
    EXPECT_FALSE(w9.hasIdentityFields());
    EXPECT_EQ(w9.revision, "2024");
    ASSERT_EQ(w9.mappings.size(), 3u);

    const auto& bare = w9.mappings[0];
    EXPECT_EQ(bare.source, "curated");
    // An exact comparison works because writing and reading the JSON number gives back the same
    // double.
    EXPECT_EQ(bare.confidence, 0.95);
    // Joined with or, so a single optional member that holds a value fails the check.
    EXPECT_FALSE(bare.profileFieldID || bare.semanticKind || bare.note || bare.helpText ||
                 bare.formatHint || bare.example || bare.condition);
    const auto& full = w9.mappings[1];
    EXPECT_EQ(full.profileFieldID, "ssn");
    EXPECT_EQ(full.semanticKind, CuratedFormSemanticKind::profile);
    EXPECT_EQ(full.condition, "c");
    EXPECT_FALSE(w9.mappings[2].profileFieldID || w9.mappings[2].semanticKind);
}

TEST(CuratedFormSemanticsStore, FindsTheFirstTemplateOfAnExactFormID)
{
    // Two templates share the id w9 and differ in revision alone, so the revision shows which one
    // was found.
    const CatalogFixture fixture(
        catalogJson({templateJson("w9", Json::array(), {{"revision", "first"}}), templateJson("i9"),
                     templateJson("w9", Json::array(), {{"revision", "second"}})}));
    struct Case {
        std::string_view name;
        std::optional<std::string> formID;
        std::optional<std::string> expectedFormID;
    };
    const std::vector<Case> cases = {
        {"known id", "i9", "i9"},
        {"capital letter", "I9", std::nullopt},
        {"unknown id", "1040", std::nullopt},
        {"absent id", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto found = templateIn(c.formID, fixture.file());
        ASSERT_EQ(found.has_value(), c.expectedFormID.has_value());
        if (found) {
            EXPECT_EQ(found->formID, *c.expectedFormID);
        }
    }
    // Between templates of one id, the order in the file decides.
    EXPECT_EQ(templateIn("w9", fixture.file())->revision, "first");
}

TEST(CuratedFormSemanticsStore, FingerprintsTheSortedSetOfDistinctNames)
{
    struct Case {
        std::string_view name;
        std::vector<std::string> names;
        std::string_view expected;
    };
    // Capitals sort before small letters, so the fourth row hashes A, a, b in that order. In the
    // last row the accented name is written once with a single code point and once as e with a
    // combining accent; canonical equivalence makes them one name, so two names are counted, not
    // three.
    const std::vector<Case> cases = {
        {"no names", {}, emptySHA256},
        {"radio group widgets share one name", {"choice", "choice", "choice"}, choiceSHA256},
        {"sorted and deduplicated", {"b", "a", "b"}, aLineFeedBSHA256},
        {"upper case sorts first",
         {"b", "A", "b", "a"},
         "27e11b4b77d84d7c251425458d26db4880c1ab403f07e250a36fdab9accf6480"},
        {"canonically equivalent names count once",
         {"name", "caf\xc3\xa9", "cafe\xcc\x81"},
         "3cef1ba00d6d23e2aec1877bb59d99ddcdce96a807e1229c826f40c20da77a42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(Store::fieldSetFingerprint(c.names), c.expected);
    }
    EXPECT_EQ(Store::sha256(pdfBytes), pdfBytesSHA256);
}

TEST(CuratedFormSemanticsStore, CompatibilityFollowsTheIdentityFieldsInOrder)
{
    // The rows below hold views of this string and the next, so both must live until the loop is
    // done.
    const std::string document(pdfBytes);
    const std::string otherDocument = "%PDF-1.7 other bytes";
    const std::vector<std::string> radioNames = {"choice", "choice", "choice"};
    const std::vector<std::string> twoNames = {"b", "a"};
    // The same digest in capitals, to show that the comparison ignores the case of hex digits.
    std::string upperFingerprint(choiceSHA256);
    for (char& character : upperFingerprint) {
        // toupper is undefined for a negative char, hence the detour through unsigned char.
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    }
    const std::string wrongSHA256(64, '0');

    struct Case {
        std::string_view name;
        Json identity;
        std::optional<std::string_view> documentBytes;
        std::int64_t pageCount;
        std::vector<std::string> names;
        bool expectCompatible;
    };
    // A wrong page count rules the template out even when the field set fits. A fitting field set
    // outweighs a differing file hash, and the hash counts only when document bytes are given.
    // Widgets are counted with repeats, so three named choice make a fieldCount of 3, while the
    // fingerprint takes the name once.
    const std::vector<Case> cases = {
        {"no identity fields fits anything", Json::object(), std::nullopt, 7, twoNames, true},
        {"page count fits", {{"pageCount", 2}}, std::nullopt, 2, twoNames, true},
        {"page count differs", {{"pageCount", 2}}, std::nullopt, 3, twoNames, false},
        {"widget count counts repeated names",
         {{"fieldCount", 3}},
         std::nullopt,
         1,
         radioNames,
         true},
        {"widget count differs", {{"fieldCount", 3}}, std::nullopt, 1, twoNames, false},
        {"field set fits", {{"fieldSetSHA256", choiceSHA256}}, std::nullopt, 1, radioNames, true},
        {"field set in upper-case hex",
         {{"fieldSetSHA256", upperFingerprint}},
         std::nullopt,
         1,
         radioNames,
         true},
        {"field set differs", {{"fieldSetSHA256", choiceSHA256}}, std::nullopt, 1, twoNames, false},
        {"field set fits but page count differs",
         {{"fieldSetSHA256", choiceSHA256}, {"pageCount", 2}},
         std::nullopt,
         1,
         radioNames,
         false},
        {"matching field set outweighs other file bytes",
         {{"fieldSetSHA256", choiceSHA256}, {"pdfSHA256", wrongSHA256}},
         otherDocument,
         1,
         radioNames,
         true},
        {"file hash fits", {{"pdfSHA256", pdfBytesSHA256}}, document, 1, twoNames, true},
        {"file hash differs", {{"pdfSHA256", pdfBytesSHA256}}, otherDocument, 1, twoNames, false},
        {"no document bytes skip the file hash",
         {{"pdfSHA256", wrongSHA256}},
         std::nullopt,
         1,
         twoNames,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const CatalogFixture fixture(catalogJson({templateJson("w9", Json::array(), c.identity)}));
        const auto catalogue = Store::load(fixture.file());
        ASSERT_TRUE(catalogue);
        const auto found =
            Store::compatibleTemplate("w9", c.documentBytes, c.pageCount, c.names, *catalogue);
        EXPECT_EQ(found.has_value(), c.expectCompatible);
        if (found) {
            EXPECT_EQ(found->formID, "w9");
        }
        // Fitting identity fields do not make up for a form id in the wrong letter case.
        EXPECT_FALSE(
            Store::compatibleTemplate("W9", c.documentBytes, c.pageCount, c.names, *catalogue));
    }
}

TEST(CuratedFormSemanticsStore, EachRevisionFitsOnlyItsOwnDocuments)
{
    const std::vector<std::string> names2026 = {"a", "b", "c"};
    const std::vector<std::string> names2025 = {"a", "b"};
    // Takes the count and the fingerprint from the same names, so the two identity fields of a
    // revision can't disagree.
    const auto revision = [](const std::string& name, const std::vector<std::string>& names) {
        return templateJson("w4", Json::array(),
                            {{"revision", name},
                             {"fieldCount", names.size()},
                             {"fieldSetSHA256", Store::fieldSetFingerprint(names)}});
    };
    const CatalogFixture fixture(
        catalogJson({revision("2026", names2026), revision("2025", names2025),
                     templateJson("ss5", Json::array(), {{"pageCount", 1}})}));
    const auto catalogue = Store::load(fixture.file());
    ASSERT_TRUE(catalogue);

    EXPECT_EQ(Store::compatibleTemplate("w4", std::nullopt, 1, names2026, *catalogue)->revision,
              "2026");
    // The 2026 template stands first but expects three widgets, so the search has to go on to the
    // next template of this id.
    EXPECT_EQ(Store::compatibleTemplate("w4", std::nullopt, 1, names2025, *catalogue)->revision,
              "2025");
    // Two names, as many as the 2025 revision has, so only the fingerprint can tell them apart.
    const std::vector<std::string> other = {"a", "z"};
    EXPECT_FALSE(Store::compatibleTemplate("w4", std::nullopt, 1, other, *catalogue));

    // Whatever id the text gave, the field set names the revision; counts alone name nothing.
    EXPECT_EQ(Store::identifiedTemplate(std::nullopt, 1, names2025, *catalogue)->revision, "2025");
    EXPECT_FALSE(Store::identifiedTemplate(std::nullopt, 1, other, *catalogue));
    // This one-page document fits the page count of ss5, which is not enough to identify it
    // without a form id.
    const std::vector<std::string> one = {"x"};
    EXPECT_FALSE(Store::identifiedTemplate(std::nullopt, 1, one, *catalogue));
}

TEST(CuratedFormSemanticsStore, NameListedTwiceGetsNoMapping)
{
    // Both entries for twice are identical, and still neither is picked.
    const CatalogFixture fixture(catalogJson(
        {templateJson("w9", {mappingJson("twice"), mappingJson("once"), mappingJson("twice")})}));
    const auto w9 = templateIn("w9", fixture.file());
    ASSERT_TRUE(w9);
    EXPECT_FALSE(Store::mappingIn("twice", w9));
    EXPECT_FALSE(mappingFor("twice", "w9", fixture.file()));
    EXPECT_FALSE(Store::mappingIn("never", w9));
    ASSERT_TRUE(Store::mappingIn("once", w9));
    EXPECT_EQ(Store::mappingIn("once", w9)->displayName, "Display once");
    EXPECT_EQ(mappingFor("once", "w9", fixture.file()), Store::mappingIn("once", w9));
    EXPECT_FALSE(mappingFor("once", std::nullopt, fixture.file()));
}

TEST(CuratedFormSemanticsStore, FormI9MappingsAreCorrected)
{
    // The confidence, source, example and condition are filled in so the test can show that a
    // correction leaves them alone.
    CuratedFormSemanticMapping city;
    city.fieldName = "City or Town";
    city.displayName = "City";
    city.semanticKind = CuratedFormSemanticKind::text;
    city.confidence = 0.5;
    city.source = "scan";
    city.example = "Springfield";
    city.condition = "always";

    CuratedFormSemanticMapping signature;
    signature.fieldName = "Signature of Employee";
    signature.displayName = "Signature";
    signature.profileFieldID = "signature";
    signature.semanticKind = CuratedFormSemanticKind::profile;
    signature.source = "scan";

    // Copied from the signature, so that just the field name, the binding and the kind differ.
    CuratedFormSemanticMapping date = signature;
    date.fieldName = "Today's Date";
    date.profileFieldID = "date";
    date.semanticKind = CuratedFormSemanticKind::date;

    struct Case {
        std::string_view name;
        CuratedFormSemanticMapping mapping;
        std::optional<std::string> formID;
        CuratedFormSemanticMapping expected;
    };
    // The expected results start as copies of the input, so whatever isn't changed here must come
    // through untouched.
    CuratedFormSemanticMapping correctedCity = city;
    correctedCity.displayName = "Employee city or town";
    correctedCity.profileFieldID = "city";
    correctedCity.semanticKind = CuratedFormSemanticKind::profile;
    correctedCity.helpText = "Enter the employee's city or town.";
    CuratedFormSemanticMapping unboundSignature = signature;
    unboundSignature.profileFieldID.reset();
    unboundSignature.semanticKind = CuratedFormSemanticKind::text;
    CuratedFormSemanticMapping unboundDate = date;
    unboundDate.profileFieldID.reset();

    // For i9, a field listed in the correction table gets that row's label, binding and help text.
    // An unlisted field loses its profile binding, and the kind profile then becomes text while
    // date stays. Form ids are matched by exact case, so I9 isn't corrected.
    const std::vector<Case> cases = {
        {"table row replaces the binding", city, "i9", correctedCity},
        {"unlisted profile field becomes text", signature, "i9", unboundSignature},
        {"unlisted date keeps its kind", date, "i9", unboundDate},
        {"other form unchanged", signature, "w9", signature},
        {"capital I9 unchanged", signature, "I9", signature},
        {"absent form unchanged", city, std::nullopt, city},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(Store::sanitizedMapping(c.mapping, c.mapping.fieldName, c.formID), c.expected);
    }

    // The mapping still calls itself City or Town. The field name passed as an argument picks the
    // correction, so the result is bound to alien_number and not to city.
    const auto anumber =
        Store::sanitizedMapping(city, "3 A lawful permanent resident Enter USCIS or ANumber", "i9");
    EXPECT_EQ(anumber.profileFieldID, "alien_number");
    EXPECT_EQ(anumber.displayName, "Employee lawful permanent resident USCIS or A-Number");
}

TEST(CuratedFormSemanticsStore, MappingLookupsApplyTheFormI9Correction)
{
    // The Employer Name mapping is given identically under i9 and I9, so only the form id can
    // explain the different results below.
    const CatalogFixture fixture(catalogJson(
        {templateJson("i9", {mappingJson("ZIP Code", {{"semanticKind", "text"}}),
                             mappingJson("Employer Name", {{"profileFieldID", "business_name"},
                                                           {"semanticKind", "profile"}})}),
         templateJson("I9", {mappingJson("Employer Name", {{"profileFieldID", "business_name"},
                                                           {"semanticKind", "profile"}})})}));
    const auto zip = mappingFor("ZIP Code", "i9", fixture.file());
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->profileFieldID, "zip");
    EXPECT_EQ(zip->displayName, "Employee ZIP code");
    EXPECT_EQ(zip->semanticKind, CuratedFormSemanticKind::profile);

    // Asks mappingIn directly, with a template already found, to show that the correction is made
    // there and not in the helper mappingFor.
    const auto employer = Store::mappingIn("Employer Name", templateIn("i9", fixture.file()));
    ASSERT_TRUE(employer);
    EXPECT_FALSE(employer->profileFieldID);
    EXPECT_EQ(employer->semanticKind, CuratedFormSemanticKind::text);

    const auto upper = mappingFor("Employer Name", "I9", fixture.file());
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->profileFieldID, "business_name");
}

} // namespace
} // namespace orvane
