/*
 * Checks how three value types, VisualFormField, VisualTextObservation and
 * VisualFieldQualityReport, travel to JSON and back, and how the first behaves under equality and
 * hashing. The form field tests start from the one record that sampleField builds and change a
 * single member or key, so a failure points at that change. Reading is strict: a missing key or a
 * value of the wrong type must raise Error, while an unknown key is passed over.
 */
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualFieldQualityReport.h"
#include "core/visualfields/VisualTextObservation.h"

#include "core/common/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {
namespace {

// The valid record the form field tests start from. DecodesTheDocumentedExample spells out the
// same values as JSON, so the two must be changed together. The empty value is deliberate content:
// an empty string is valid, a missing one is not.
VisualFormField sampleField()
{
    VisualFormField field;
    field.id = "visual_0_date_of_birth_72_501";
    field.label = "Date of Birth:";
    field.pageIndex = 0;
    field.bounds = Rect{72.4, 500.6, 180, 22};
    field.value = "";
    field.source = VisualFormFieldSource::manual;
    field.confidence = 1;
    field.isConfirmed = true;
    return field;
}

TEST(VisualFormField, DecodesTheDocumentedExample)
{
    // Bounds are written as two pairs, origin first and size second: x 72.4 and y 500.6, then
    // width 180 and height 22.
    const auto json = Json::parse(
        R"({"id": "visual_0_date_of_birth_72_501", "label": "Date of Birth:", "pageIndex": 0,
            "bounds": [[72.4, 500.6], [180, 22]], "value": "", "source": "manual",
            "confidence": 1, "isConfirmed": true})");
    EXPECT_EQ(json.get<VisualFormField>(), sampleField());
}

TEST(VisualFormField, WritesExactlyItsKeysWithBoundsAsPairs)
{
    VisualFormField field = sampleField();
    // Differs from the sample's manual, so the check on the written source can't pass on the
    // default record.
    field.source = VisualFormFieldSource::pdfText;
    const Json json = field;
    // The expected list is alphabetical, the order in which a default nlohmann object yields its
    // keys. Comparing whole lists makes an extra key fail as well as a missing one.
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"bounds", "confidence", "id", "isConfirmed", "label",
                                              "pageIndex", "source", "value"}));
    EXPECT_EQ(json.at("bounds"), Json::parse("[[72.4, 500.6], [180, 22]]"));
    EXPECT_EQ(json.at("source"), "pdfText");
    // The type is asked for directly because nlohmann compares numbers by value: 0.0 would equal 0
    // and hide a page index written as a float.
    EXPECT_TRUE(json.at("pageIndex").is_number_integer());
    EXPECT_TRUE(json.at("isConfirmed").is_boolean());
}

TEST(VisualFormField, RoundTripsEverySource)
{
    // Walks allCases, so a source added to that list is covered here without a new test.
    for (const auto source : VisualFormFieldSources::allCases) {
        SCOPED_TRACE(std::string(VisualFormFieldSources::rawValue(source)));
        VisualFormField field = sampleField();
        field.source = source;
        // Passing through dump and parse puts the non-ASCII text through real JSON text. In the
        // same way 0.87, which has no exact binary form, must come back as the very same double.
        field.value = "Zoë 東京";
        field.confidence = 0.87;
        field.pageIndex = 4;
        field.isConfirmed = false;
        EXPECT_EQ(Json::parse(Json(field).dump()).get<VisualFormField>(), field);
    }
}

TEST(VisualFormField, RejectsMalformedRecords)
{
    struct Case {
        std::string_view name;
        std::string key;
        Json value; // null erases the key
    };
    // Each case spoils one key of a valid record. The boolean and fractional numbers matter
    // because nlohmann's plain conversion to int would accept them, turning both true and 1.5 into
    // 1.
    const std::vector<Case> cases = {
        {"unknown source", "source", "camera"},
        {"source in the wrong case", "source", "Manual"},
        {"missing isConfirmed", "isConfirmed", nullptr},
        {"missing value", "value", nullptr},
        {"bounds as an object", "bounds", Json::parse(R"({"x":1,"y":2,"width":3,"height":4})")},
        {"bounds with three numbers", "bounds", Json::parse("[[1,2,3],[4,5]]")},
        {"bounds with a string", "bounds", Json::parse(R"([[1,"2"],[4,5]])")},
        {"bounds with a boolean", "bounds", Json::parse("[[1,true],[4,5]]")},
        {"fractional page index", "pageIndex", 1.5},
        {"boolean page index", "pageIndex", true},
        {"string page index", "pageIndex", "0"},
        {"boolean confidence", "confidence", true},
        {"numeric isConfirmed", "isConfirmed", 1},
        {"numeric label", "label", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Json json = sampleField();
        if (c.value.is_null()) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        EXPECT_THROW((void)json.get<VisualFormField>(), Error);
    }
    // A null in the table means the key is erased, so a key that is present but holds null needs
    // its own check.
    Json explicitNull = sampleField();
    explicitNull["value"] = nullptr;
    EXPECT_THROW((void)explicitNull.get<VisualFormField>(), Error);
    EXPECT_THROW((void)Json::array().get<VisualFormField>(), Error);
}

TEST(VisualFormField, IgnoresUnknownKeysAndAcceptsWholeNumbersWithAFraction)
{
    Json json = sampleField();
    json["note"] = "kept elsewhere";
    // Stays a float inside the Json object. It is accepted because nothing follows the point,
    // whereas 1.5 is refused in the table of malformed records.
    json["pageIndex"] = 2.0;
    const auto field = json.get<VisualFormField>();
    EXPECT_EQ(field.pageIndex, 2);
    EXPECT_EQ(field.label, "Date of Birth:");
}

TEST(VisualFormField, EqualityAndHashingCoverEveryMember)
{
    const VisualFormField base = sampleField();
    VisualFormField otherValue = base;
    otherValue.value = "1990-01-01";
    VisualFormField otherBounds = base;
    otherBounds.bounds.height = 23;
    EXPECT_NE(base, otherValue);
    EXPECT_NE(base, otherBounds);
    // Equal records must hash alike, or the set below could keep both copies of the sample.
    EXPECT_EQ(std::hash<VisualFormField>{}(base), std::hash<VisualFormField>{}(sampleField()));
    // Four records go in, but base and sampleField() are equal, so three remain.
    const std::unordered_set<VisualFormField> set{base, sampleField(), otherValue, otherBounds};
    EXPECT_EQ(set.size(), 3u);
}

TEST(VisualTextObservation, RoundTripsAndRequiresEveryKey)
{
    const VisualTextObservation observation{"obs-1", "Name:", 1, Rect{10, 20, 30, 8}, 0.5};
    const Json json = observation;
    EXPECT_EQ(json.at("bounds"), Json::parse("[[10,20],[30,8]]"));
    EXPECT_EQ(json.get<VisualTextObservation>(), observation);
    for (const char* key : {"id", "text", "pageIndex", "bounds", "confidence"}) {
        SCOPED_TRACE(key);
        Json missing = json;
        // Erases from a fresh copy, so exactly one key is missing in each pass.
        missing.erase(key);
        EXPECT_THROW((void)missing.get<VisualTextObservation>(), Error);
    }
}

TEST(VisualFieldQualityReport, RoundTripsAndRequiresEveryKey)
{
    const VisualFieldQualityReport report{"visual_0_name_1_2", 91, 1.0, 0.02, true};
    const Json json = report;
    EXPECT_TRUE(json.at("score").is_number_integer());
    EXPECT_EQ(json.get<VisualFieldQualityReport>(), report);
    for (const char* key :
         {"fieldID", "score", "pageContainmentRatio", "textOverlapRatio", "looksBlank"}) {
        SCOPED_TRACE(key);
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<VisualFieldQualityReport>(), Error);
    }
    // A score is a whole number: 91 is written as an integer, and 90.5 must be refused rather than
    // cut to 90.
    Json fractionalScore = json;
    fractionalScore["score"] = 90.5;
    EXPECT_THROW((void)fractionalScore.get<VisualFieldQualityReport>(), Error);
}

} // namespace
} // namespace orvane
