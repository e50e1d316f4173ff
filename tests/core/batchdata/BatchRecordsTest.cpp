/*
 * Checks how the batch records are written to JSON and read back: row results, field mappings,
 * output settings, generation and recovery results, and template kinds. Most tests turn a record
 * into Json, look at its keys, then decode it and compare. Others damage the JSON first and expect
 * an Error, since a wrong capital, a lost key or a wrong type must not be silently accepted.
 */
#include <chrono>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/batchdata/BatchError.h"
#include "core/batchdata/BatchFieldMapping.h"
#include "core/batchdata/BatchGenerationResult.h"
#include "core/batchdata/BatchOutputSettings.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/batchdata/BatchRowResult.h"
#include "core/batchdata/BatchTemplateKind.h"
#include "core/common/Error.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Only the severity varies between the tests; the other two members are fillers.
BatchValidationIssue issue(std::string severity)
{
    return {"f", std::move(severity), "m"};
}

TEST(BatchRowResult, CountsOnlyExactLowerCaseSeverities)
{
    // Of the six issues two match "error" exactly and one matches "warning". "info", "Error" and
    // "WARNING" are counted nowhere.
    BatchRowResult result{1,
                          BatchRowStatus::skipped,
                          std::nullopt,
                          {issue("error"), issue("error"), issue("warning"), issue("info"),
                           issue("Error"), issue("WARNING")},
                          std::nullopt,
                          {}};
    EXPECT_EQ(result.errorCount(), 2);
    EXPECT_EQ(result.warningCount(), 1);
}

TEST(BatchRowResult, MinimalResultWritesOnlyRowNumberStatusAndEmptyIssues)
{
    // Absent optional members leave no key behind, but an empty issue list is still written as [].
    // The line after shows that this minimal form can be read again.
    const Json json = BatchRowResult{7, BatchRowStatus::ready, std::nullopt, {}, std::nullopt, {}};
    EXPECT_EQ(json, Json::parse(R"({"issues":[],"rowNumber":7,"status":"ready"})"));
    EXPECT_EQ(json.get<BatchRowResult>().rowNumber, 7);
}

TEST(BatchRowResult, RefusesStatusTextsThatNameNoCase)
{
    for (const std::string_view status : {"Ready", "READY", "done", ""}) {
        SCOPED_TRACE(status);
        const Json json = {{"rowNumber", 1}, {"status", status}, {"issues", Json::array()}};
        EXPECT_THROW(json.get<BatchRowResult>(), Error);
    }
    EXPECT_FALSE(BatchRowStatuses::fromRawValue("Skipped"));
    EXPECT_EQ(BatchRowStatuses::fromRawValue("failed"), BatchRowStatus::failed);
}

TEST(BatchFieldMapping, WritesFiveKeysWithoutKindAndReadsItBack)
{
    const BatchFieldMapping mapping{"0_name_1_2", "name", "Name", "Full Name", 0.74, std::nullopt};
    const Json json = mapping;
    EXPECT_EQ(json.size(), 5u);
    EXPECT_FALSE(json.contains("semanticKind"));
    EXPECT_EQ(json.get<BatchFieldMapping>(), mapping);

    auto withKind = mapping;
    withKind.semanticKind = CuratedFormSemanticKind::checkboxGroup;
    const Json kindJson = withKind;
    EXPECT_EQ(kindJson.at("semanticKind"), "checkboxGroup");
    EXPECT_EQ(kindJson.get<BatchFieldMapping>(), withKind);
}

TEST(BatchFieldMapping, DecodesOnlyCompleteRecordsWithKnownKinds)
{
    const Json base = {{"fieldID", "id"},
                       {"fieldName", "name"},
                       {"displayName", "Name"},
                       {"sourceColumn", "Column"},
                       {"score", 1}};
    struct Case {
        std::string_view name;
        Json json;
        bool decodes;
        std::optional<CuratedFormSemanticKind> kind;
    };
    // Both helpers change a copy, so base stays complete and each case differs from it in one key.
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
    // An unknown extra key is ignored, so records from a writer that adds keys still decode. The
    // whole number 1 in base is accepted as a score; the text "1" is not.
    const Case cases[] = {
        {"plain", base, true, std::nullopt},
        {"null kind", with("semanticKind", nullptr), true, std::nullopt},
        {"kind", with("semanticKind", "amount"), true, CuratedFormSemanticKind::amount},
        {"capitalised kind", with("semanticKind", "Amount"), false, std::nullopt},
        {"unknown kind", with("semanticKind", "money"), false, std::nullopt},
        {"extra key", with("note", "newer writer"), true, std::nullopt},
        {"no sourceColumn", without("sourceColumn"), false, std::nullopt},
        {"null fieldID", with("fieldID", nullptr), false, std::nullopt},
        {"score as text", with("score", "1"), false, std::nullopt},
        {"not an object", Json::array(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes) {
            EXPECT_EQ(c.json.get<BatchFieldMapping>().semanticKind, c.kind);
        } else {
            EXPECT_THROW(c.json.get<BatchFieldMapping>(), Error);
        }
    }
}

TEST(BatchOutputSettings, EverySwitchIsRequired)
{
    const Json full = BatchOutputSettings{true, false, true, false, true};
    EXPECT_EQ(full.get<BatchOutputSettings>(),
              (BatchOutputSettings{true, false, true, false, true}));
    // Goes over the keys actually written, removing one at a time, so a switch added to the JSON
    // is covered without changing this loop.
    for (const auto& [key, value] : full.items()) {
        SCOPED_TRACE(key);
        Json missing = full;
        missing.erase(key);
        EXPECT_THROW(missing.get<BatchOutputSettings>(), Error);
    }
}

TEST(BatchGenerationResult, WritesWholeSecondUtcDateAndLeavesOutAbsentNames)
{
    BatchGenerationResult result;
    // The 250 milliseconds are there to be lost: the text stops at whole seconds, so the decoded
    // time equals the original rounded down, not the original itself.
    result.generatedAt =
        std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 14h + 7min + 9s + 250ms;
    result.sourceName = "people.csv";
    result.rows = {
        BatchRowResult{1, BatchRowStatus::generated, "001-Ada.pdf", {}, "Generated", {}}};
    const Json json = result;
    EXPECT_EQ(json.at("generatedAt"), "2026-03-05T14:07:09Z");
    EXPECT_FALSE(json.contains("mergedPDFName"));
    EXPECT_FALSE(json.contains("zipPackageName"));
    // Counts the keys with both optional names absent; a key added to the result changes this
    // number.
    EXPECT_EQ(json.size(), 12u);

    const auto decoded = json.get<BatchGenerationResult>();
    EXPECT_EQ(decoded.generatedAt, std::chrono::floor<std::chrono::seconds>(result.generatedAt));
    EXPECT_EQ(decoded.rows, result.rows);

    Json fractional = json;
    // Reading is as strict as writing: a time with a fraction of a second is refused, not rounded.
    fractional["generatedAt"] = "2026-03-05T14:07:09.250Z";
    EXPECT_THROW(fractional.get<BatchGenerationResult>(), Error);
}

TEST(BatchRecoveryResult, RoundTripsRowsWithAnySemanticKindText)
{
    BatchRecoveryResult result;
    result.recoveredAt = std::chrono::sys_days{std::chrono::year{2025} / 1 / 2};
    result.columns = {"Name"};
    BatchRecoveredRow row{1, "a.pdf", {{"Name", "Ada"}}, {}, {issue("error")}, std::nullopt};
    // A recovered field keeps its semantic kind as free text, so "notAKind" survives the round
    // trip, whereas a BatchFieldMapping refuses a kind it does not know.
    row.fields.push_back({"0_n_1_1", "n", "Name", "Name", "text", "notAKind", "Ada", 0, false});
    result.rows = {row};
    const Json json = result;
    EXPECT_FALSE(json.contains("formID"));
    EXPECT_FALSE(json.at("rows").at(0).contains("message"));
    const auto decoded = json.get<BatchRecoveryResult>();
    EXPECT_EQ(decoded.rows, result.rows);
    EXPECT_EQ(decoded.rows.front().errorCount(), 1);

    Json badValues = json;
    // Row values must be text; a number is refused rather than converted.
    badValues["rows"][0]["values"]["Name"] = 3;
    EXPECT_THROW(badValues.get<BatchRecoveryResult>(), Error);
}

TEST(BatchTemplateKind, RawTextsAndTitles)
{
    EXPECT_EQ(BatchTemplateKinds::rawValue(BatchTemplateKind::docx), "docx");
    EXPECT_EQ(BatchTemplateKinds::title(BatchTemplateKind::docx), "DOCX");
    EXPECT_EQ(BatchTemplateKinds::title(BatchTemplateKind::pdf), "PDF");
    // The title is for display and is not accepted as a raw text, even though it differs from it
    // only in capitals.
    EXPECT_FALSE(BatchTemplateKinds::fromRawValue("PDF"));
    EXPECT_THROW(Json("xlsx").get<BatchTemplateKind>(), Error);
}

} // namespace
} // namespace orvane
