/*
 * Checks the JSON form of the package manifest and the wizard draft, the verdict on whether a
 * stored column mapping still fits a template, and the rule for leaving a wizard step. The JSON
 * tests build a value in memory, turn it into Json, look at its keys and read it back to compare
 * by equality. Refused manifests are made by changing one key of a good one. The tests share no
 * state, only the helper that builds a small manifest.
 */
#include <chrono>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/business/BusinessColumnMappingFile.h"
#include "core/business/BusinessPackageManifest.h"
#include "core/business/BusinessWizardModel.h"
#include "core/common/Error.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Optionals stay unset here, which the test for absent keys relies on. The time has whole seconds,
// so it is written as 2026-03-05T14:00:00Z with no fraction.
BusinessPackageManifest minimalManifest()
{
    BusinessPackageManifest manifest;
    manifest.createdAt = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 14h;
    manifest.templateFingerprint = "sha256:abc";
    manifest.reportFile = "batch-report.json";
    manifest.recordCount = 2;
    return manifest;
}

TEST(BusinessPackageManifest, LeavesAbsentOptionalsOutAndReadsThemBackAbsent)
{
    const BusinessPackageManifest manifest = minimalManifest();
    const Json json = manifest;
    for (const char* key : {"formID", "primaryDataFile", "csvEncoding", "csvDelimiter",
                            "csvLineEnding", "csvHasUTF8BOM", "extensions"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    EXPECT_EQ(json.at("createdAt"), "2026-03-05T14:00:00Z");
    EXPECT_EQ(json.get<BusinessPackageManifest>(), manifest);

    auto full = manifest;
    full.formID = "w9";
    // An explicit false must come back as false and not as unset; the equality check below tells
    // the two apart.
    full.csvHasUTF8BOM = false;
    full.extensions = BusinessPackageExtensions{EnterprisePackageExtension{}};
    full.extensions->enterprise->policyVersion = 3;
    const Json fullJson = full;
    EXPECT_EQ(fullJson.at("extensions").at("enterprise"), Json({{"policy_version", 3}}));
    EXPECT_EQ(fullJson.get<BusinessPackageManifest>(), full);
}

TEST(BusinessPackageManifest, DecodesOnlyCompleteManifestsWithKnownValues)
{
    const Json base = minimalManifest();
    // Both helpers copy base, so a case differs from a decodable manifest in one key and cannot
    // affect the other cases.
    auto with = [&](const char* key, Json value) {
        Json json = base;
        json[key] = std::move(value);
        return json;
    };
    auto without = [&](const char* key) {
        Json json = base;
        json.erase(key);
        return json;
    };
    struct Case {
        std::string_view name;
        Json json;
        bool decodes;
    };
    // An offset is accepted because it still names one instant: 15:00 at +01:00 is 14:00 UTC. Null
    // for an optional and an unknown key pass too, while fractional seconds and another letter
    // case are refused.
    const Case cases[] = {
        {"no reportFile", without("reportFile"), false},
        {"null formID", with("formID", nullptr), true},
        {"layout in other letter case", with("dataLayout", "OneRecordPerFile"), false},
        {"unknown task", with("task", "merge"), false},
        {"template kind", with("templateKind", "xlsx"), false},
        {"fractional date", with("createdAt", "2026-03-05T14:00:00.5Z"), false},
        {"date with offset", with("createdAt", "2026-03-05T15:00:00+01:00"), true},
        {"unknown key", with("newer", 1), true},
        {"members not a list", with("members", "none"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes) {
            EXPECT_NO_THROW(c.json.get<BusinessPackageManifest>());
        } else {
            EXPECT_THROW(c.json.get<BusinessPackageManifest>(), Error);
        }
    }
}

TEST(BusinessPackageManifest, CamelCaseEnterpriseKeysReadAsAbsent)
{
    // These spellings are not recognised, so their values are dropped without an error and the
    // result equals a default extension.
    const Json json = {{"organizationID", "org"}, {"jobID", "job"}};
    EXPECT_EQ(json.get<EnterprisePackageExtension>(), EnterprisePackageExtension{});
    EXPECT_EQ(Json(EnterprisePackageExtension{}), Json::object());
}

TEST(BusinessTemplateCompatibility, NamesTheFirstReasonAMappingNeedsReview)
{
    // The first value is the package column and the second the id of the field it fills. Here b
    // and bAgain send two columns, Email and Mail, to f2, which is a conflict, and missing points
    // at a field outside ids.
    const BusinessColumnMapping a{"Name", "f1", "name", "Name", ""};
    const BusinessColumnMapping b{"Email", "f2", "email", "Email", "note"};
    const BusinessColumnMapping missing{"City", "gone", "city", "City", ""};
    const BusinessColumnMapping bAgain{"Mail", "f2", "email", "Email", ""};
    const std::set<std::string> ids = {"f1", "f2"};
    struct Case {
        std::string_view name;
        BusinessColumnMappingFile mapping;
        std::set<std::string> ids;
        BusinessMappingCompatibility expected;
    };
    // The reasons are tested in a fixed order: version, fingerprint, missing field, conflict. The
    // first row is wrong in both version and fingerprint, yet reports the version and hands back
    // no mappings; the other reasons carry the mappings along for review. One column may fill two
    // fields, but two columns may not fill one.
    const Case cases[] = {
        {"unsupported version with another fingerprint",
         {2, "sha256:other", {a}},
         ids,
         BusinessMappingCompatibility::reviewRequired(
             "This package uses an unsupported mapping version.", {})},
        {"other template",
         {1, "sha256:OTHER", {a}},
         ids,
         BusinessMappingCompatibility::reviewRequired(
             "The package was created from a different template. Review mappings before "
             "generating forms.",
             {a})},
        {"missing field before conflict",
         {1, "sha256:t", {missing, b, bAgain}},
         ids,
         BusinessMappingCompatibility::reviewRequired(
             "Some package fields are not present in the selected template.",
             {missing, b, bAgain})},
        {"conflict",
         {1, "sha256:t", {a, b, bAgain}},
         ids,
         BusinessMappingCompatibility::reviewRequired(
             "The package contains conflicting field mappings.", {a, b, bAgain})},
        {"exact, one column to two fields",
         {1, "sha256:t", {a, {"Name", "f2", "", "", ""}}},
         ids,
         BusinessMappingCompatibility::exact({a, {"Name", "f2", "", "", ""}})},
        {"exact and empty without fields",
         {1, "sha256:t", {}},
         {},
         BusinessMappingCompatibility::exact({})},
        {"a column against no fields",
         {1, "sha256:t", {a}},
         {},
         BusinessMappingCompatibility::reviewRequired(
             "Some package fields are not present in the selected template.", {a})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BusinessTemplateCompatibility::mappingCompatibility(c.mapping, "sha256:t", c.ids),
                  c.expected);
    }
}

TEST(BusinessWizardModel, StepsTitlesAndAdvanceRule)
{
    EXPECT_EQ(BusinessWizardSteps::title(BusinessWizardStep::review), "Review");
    EXPECT_EQ(Json(3).get<BusinessWizardStep>(), BusinessWizardStep::data);
    // Text and fractions must not be coerced: "3" is refused although the number 3 is a step.
    for (const Json& bad : {Json(0), Json(6), Json("3"), Json(2.5)}) {
        EXPECT_THROW(bad.get<BusinessWizardStep>(), Error) << bad.dump();
    }

    BusinessWizardDraft draft;
    // Without a task the first step holds the user back, however favourable the other arguments
    // are; with one, they no longer matter.
    EXPECT_FALSE(BusinessWizardNavigation::canAdvance(draft, true, 5, true));
    draft.task = BusinessWizardTask::recover;
    EXPECT_TRUE(BusinessWizardNavigation::canAdvance(draft, false, 0, false));
    draft.step = BusinessWizardStep::data;
    // For a recovery the count decides at this step: 0 blocks with both flags true, and 1 is
    // enough with both false.
    EXPECT_FALSE(BusinessWizardNavigation::canAdvance(draft, true, 0, true));
    EXPECT_TRUE(BusinessWizardNavigation::canAdvance(draft, false, 1, false));
    draft.step = BusinessWizardStep::run;
    EXPECT_FALSE(BusinessWizardNavigation::canAdvance(draft, true, 9, true));
}

TEST(BusinessWizardModel, DraftRoundTripsWithoutATask)
{
    BusinessWizardDraft draft;
    draft.selectedFieldIDs = {"b", "a"};
    draft.mappings = {{"f", "f", "F", "Col", 0.9, std::nullopt}};
    const Json json = draft;
    EXPECT_FALSE(json.contains("task"));
    EXPECT_EQ(json.at("step"), 1);
    EXPECT_EQ(json.get<BusinessWizardDraft>(), draft);
    // Unlike the task, this key is required. It is written even though the draft left it
    // untouched, so its absence means a damaged draft.
    Json noSelection = json;
    noSelection.erase("selectedRecoveryColumns");
    EXPECT_THROW(noSelection.get<BusinessWizardDraft>(), Error);
}

} // namespace
} // namespace orvane
