/*
 * Pins down how scanned form fields become export records, which of them count as sensitive, and
 * the exact CSV and JSON bytes that result. The tests start from a few hand-made fields or from
 * the shared sample form, whose order the expectations rely on: the bank account at index 7 is its
 * one sensitive field. The time of export is passed in and fixed, which makes the JSON text
 * comparable byte for byte. CSV and JSON are also read back, the CSV with the import's own reader,
 * to check that the values return unchanged.
 */
#include "core/exchange/FormFieldDataExporter.h"

#include "SampleForm.h"
#include "core/common/Error.h"
#include "core/exchange/detail/FieldDataReaders.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::makeField;
using test::sampleForm;
using Kind = PDFFormField::Kind;

IsoDate::TimePoint fixedTime()
{
    // Dereferenced without a check, so the text must stay one that parse() accepts. The same
    // moment is spelled out in the expected JSON below; change them together.
    return *IsoDate::parse("2024-05-01T09:30:00Z");
}

TEST(FormFieldDataExporter, KindNamesIgnoreThePayload)
{
    struct Case {
        Kind kind;
        std::string_view name;
    };
    // Radio and choice carry a group name or options, and these must not leak into the type name
    // written to the files.
    const std::vector<Case> cases = {
        {Kind::text(), "text"},       {Kind::checkbox(), "checkbox"},
        {Kind::radio("g"), "radio"},  {Kind::choice({"a", "b"}), "choice"},
        {Kind::button(), "button"},   {Kind::signature(), "signature"},
        {Kind::unknown(), "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(FormFieldDataExporter::kindName(c.kind), c.name);
    }
}

TEST(FormFieldDataExporter, RecordsFollowTheFieldsInOrder)
{
    const auto fields = sampleForm();
    const auto records = FormFieldDataExporter::records(fields);
    ASSERT_EQ(records.size(), fields.size());

    FormFieldExportRecord city;
    city.fieldID = "0_city_72_660";
    city.fieldName = "city";
    city.displayName = "City";
    city.kind = "text";
    city.semanticKind = "text";
    city.value = "Z\u00fcrich/Nord & <Co>";
    city.pageIndex = 0;
    EXPECT_EQ(records[1], city);

    // Indexes 3 to 5 are the three buttons of one radio group: each widget has its own record, and
    // the middle one is on.
    EXPECT_EQ(records[3].kind, "radio");
    EXPECT_EQ(records[4].value, "Yes");
    EXPECT_FALSE(records[0].semanticKind.has_value());
    EXPECT_EQ(records[7].displayName, "Bank Account Number");
    EXPECT_EQ(records[7].pageIndex, 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].fieldID);
        EXPECT_EQ(records[i].isSensitive, i == 7);
    }
}

TEST(FormFieldDataExporter, FieldBoundToADefaultProfileFieldShowsItsLabel)
{
    const std::vector<PDFFormField> fields = {
        makeField("1", "f1_1[0]", "f1_1[0]", Kind::text(), "Ada")
            .withSemanticProfileFieldID("first_name")};
    EXPECT_EQ(FormFieldDataExporter::records(fields).front().displayName, "First Name");
}

TEST(FormFieldDataExporter, SemanticTestFindsFieldsNoKeywordNames)
{
    // "DOB" holds none of the keywords; the mapper binds it to the sensitive date of birth.
    const std::vector<PDFFormField> fields = {
        makeField("dob", "f1_3", "DOB", Kind::text(), "1990-01-01"),
        makeField("city", "f1_4", "City", Kind::text(), "Bern")};
    EXPECT_EQ(FormFieldDataExporter::sensitiveFieldIDs(fields), std::vector<std::string>{"dob"});
    EXPECT_TRUE(FormFieldDataExporter::hasSensitiveFilledFields(fields));
    const auto records = FormFieldDataExporter::records(fields);
    EXPECT_TRUE(records[0].isSensitive);
    EXPECT_FALSE(records[1].isSensitive);
}

TEST(FormFieldDataExporter, FieldBoundToAnUnknownProfileFieldKeepsItsOwnDisplayName)
{
    // An ID that finds no profile field gives no label, so the record falls back on the field's
    // display name rather than showing the ID or nothing.
    const std::vector<PDFFormField> fields = {
        makeField("1", "x", "Own name", Kind::text(), "")
            .withSemanticProfileFieldID("no_such_profile_field")};
    EXPECT_EQ(FormFieldDataExporter::records(fields).front().displayName, "Own name");
}

TEST(FormFieldDataExporter, KeywordTestFindsSensitiveFields)
{
    struct Case {
        std::string name;
        std::string displayName;
        bool isSensitive;
    };
    // The searched text is the display name, a blank and the field name, in that order. The last
    // case therefore reads "Number account" and does not hold "account number". Values are empty
    // throughout: a field is sensitive by its names, filled or not.
    const std::vector<Case> cases = {
        {"bank_account", "Bank Account Number", true},
        {"Einstein_Notes", "Notes", true}, // plain substring "ein"
        {"Signature", "", true},
        {"f1_01", "Your SSN", true},
        {"routing", "", true},
        {"SOCIAL SECURITY", "", true},
        {"city", "City", false},
        {"account", "Number", false}, // "account number" needs display name and name adjacent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PDFFormField> fields = {
            makeField("id", c.name, c.displayName, Kind::text(), "")};
        EXPECT_EQ(FormFieldDataExporter::sensitiveFieldIDs(fields).size(), c.isSensitive ? 1u : 0u);
    }
    // Display name, one blank, field name: "account" + " " + "number" makes the phrase.
    const std::vector<PDFFormField> joined = {
        makeField("id", "number", "account", Kind::text(), "")};
    EXPECT_EQ(FormFieldDataExporter::sensitiveFieldIDs(joined), std::vector<std::string>{"id"});
}

TEST(FormFieldDataExporter, SensitiveFieldIsFilledUnlessBlankOrExactlyOff)
{
    struct Case {
        Kind kind;
        std::string value;
        bool isFilled;
    };
    // Off is compared exactly, without trimming, so " Off" counts as filled text, while a value of
    // blanks, tabs and line ends counts as empty.
    const std::vector<Case> cases = {
        {Kind::checkbox(), "Off", false}, {Kind::checkbox(), "Yes", true},
        {Kind::text(), " Off", true},     {Kind::text(), " \n\t\r\n ", false},
        {Kind::text(), "", false},        {Kind::text(), "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("value \"" + c.value + "\"");
        // The second field is filled in every case, so a false result shows that it is not
        // counted.
        const std::vector<PDFFormField> fields = {
            makeField("s", "ssn", "SSN", c.kind, c.value),
            makeField("t", "city", "City", Kind::text(), "filled but not sensitive")};
        EXPECT_EQ(FormFieldDataExporter::hasSensitiveFilledFields(fields), c.isFilled);
    }
}

TEST(FormFieldDataExporter, SensitiveNamesKeepDuplicatesInCodePointOrder)
{
    const std::vector<PDFFormField> fields = {
        makeField("1", "b_ssn", "", Kind::text(), ""),
        makeField("2", "B_ssn", "", Kind::text(), ""),
        makeField("3", "a_ssn", "", Kind::text(), ""),
        makeField("4", "b_ssn", "", Kind::text(), ""),
        makeField("5", "city", "", Kind::text(), ""),
    };
    // Capital B (66) sorts before a (97) because code points are compared, not the letters of a
    // language. The name b_ssn stays twice, one entry per field.
    EXPECT_EQ(FormFieldDataExporter::sensitiveFieldNames(fields),
              (std::vector<std::string>{"B_ssn", "a_ssn", "b_ssn", "b_ssn"}));
    // Sorted here first, so the test does not depend on the order in which the IDs are returned.
    auto ids = FormFieldDataExporter::sensitiveFieldIDs(fields);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(FormFieldDataExporter, EmptyFormGivesEmptyResults)
{
    const std::vector<PDFFormField> none;
    EXPECT_TRUE(FormFieldDataExporter::records(none).empty());
    EXPECT_FALSE(FormFieldDataExporter::hasSensitiveFilledFields(none));
    EXPECT_TRUE(FormFieldDataExporter::sensitiveFieldNames(none).empty());
    const auto payload =
        FormFieldDataExporter::payload(none, std::nullopt, std::nullopt, fixedTime());
    EXPECT_EQ(payload.fieldCount, 0);
    EXPECT_EQ(payload.sensitiveFieldCount, 0);
    EXPECT_TRUE(payload.fields.empty());
    EXPECT_EQ(FormFieldDataExporter::csvData(none),
              "field_id,field_name,display_name,type,semantic_kind,page,sensitive,value");
    // formID and sourceName are missing because std::nullopt leaves the key out instead of writing
    // null.
    EXPECT_EQ(FormFieldDataExporter::jsonData(none, std::nullopt, std::nullopt, fixedTime()),
              "{\n"
              "  \"appName\": \"Orvane Desk\",\n"
              "  \"exportedAt\": \"2024-05-01T09:30:00Z\",\n"
              "  \"fieldCount\": 0,\n"
              "  \"fields\": [],\n"
              "  \"sensitiveFieldCount\": 0\n"
              "}");
}

TEST(FormFieldDataExporter, EachFormatHasItsFileExtension)
{
    std::vector<std::string> raw;
    for (const auto format : FormFieldExportFormats::allCases) {
        raw.emplace_back(FormFieldExportFormats::fileExtension(format));
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"fdf", "csv", "json"}));
}

TEST(FormFieldDataExporter, CSVBytesOfTheSampleForm)
{
    // Rows are joined by line feeds with none after the last. The page column counts from 1 where
    // pageIndex counts from 0. Only the first value is quoted, for its carriage return and line
    // feed; its backslash stays as it is.
    EXPECT_EQ(FormFieldDataExporter::csvData(sampleForm()),
              "field_id,field_name,display_name,type,semantic_kind,page,sensitive,value\n"
              "0_full_name_72_700,full_name,Full Name,text,,1,false,\"a(b)c\\d\r\n\"\n"
              "0_city_72_660,city,City,text,text,1,false,Z\u00fcrich/Nord & <Co>\n"
              "0_agree_72_620,agree,I agree,checkbox,,1,false,Yes\n"
              "0_choice_72_580,choice,Choice,radio,,1,false,Off\n"
              "0_choice_120_580,choice,Choice,radio,,1,false,Yes\n"
              "0_choice_168_580,choice,Choice,radio,,1,false,Off\n"
              "1_case_number_72_700,case_number,Case Number,text,,2,false,CN-1\n"
              "1_bank_account_72_660,bank_account,Bank Account Number,text,,2,true,12345678");
}

TEST(FormFieldDataExporter, CSVCellsAreQuotedOnlyWhenNeeded)
{
    struct Case {
        std::string value;
        std::string cell;
    };
    // A comma, a quote, a line feed or a carriage return forces quotes, and a quote inside is
    // doubled; blanks and semicolons do not.
    const std::vector<Case> cases = {
        {"He said \"hi\", then left", "\"He said \"\"hi\"\", then left\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"a,b", "\"a,b\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"plain ; text", "plain ; text"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::vector<PDFFormField> fields = {makeField("i", "n", "d", Kind::text(), c.value)};
        const auto csv = FormFieldDataExporter::csvData(fields);
        // The searched prefix is 21 characters long, counting its line feed. The value is the last
        // column of the last row and no line feed ends the file, so the rest of the text is
        // exactly the cell.
        EXPECT_EQ(csv.substr(csv.find("\ni,n,d,text,,1,false,") + 21), c.cell);
        const auto entries = exchange::detail::parseCSV(csv);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front().value, c.value);
    }
}

TEST(FormFieldDataExporter, JSONBytesOfTheSampleFormHaveSortedKeysAndEscapedSlashes)
{
    auto fields = sampleForm();
    fields.resize(3); // full_name, city, agree
    // Adds the bank account, the one sensitive field, to the first three, which gives a field
    // count of 4 and a sensitive count of 1.
    fields.push_back(sampleForm().back());
    // In this raw string the backslashes are part of the expected file, so a slash in a value must
    // appear with a backslash before it. City alone has a semantic kind; the other records leave
    // that key out. The ü is written as itself, not as an escape.
    const std::string expected = R"json({
  "appName": "Orvane Desk",
  "exportedAt": "2024-05-01T09:30:00Z",
  "fieldCount": 4,
  "fields": [
    {
      "displayName": "Full Name",
      "fieldID": "0_full_name_72_700",
      "fieldName": "full_name",
      "isSensitive": false,
      "kind": "text",
      "pageIndex": 0,
      "value": "a(b)c\\d\r\n"
    },
    {
      "displayName": "City",
      "fieldID": "0_city_72_660",
      "fieldName": "city",
      "isSensitive": false,
      "kind": "text",
      "pageIndex": 0,
      "semanticKind": "text",
      "value": "Zürich\/Nord & <Co>"
    },
    {
      "displayName": "I agree",
      "fieldID": "0_agree_72_620",
      "fieldName": "agree",
      "isSensitive": false,
      "kind": "checkbox",
      "pageIndex": 0,
      "value": "Yes"
    },
    {
      "displayName": "Bank Account Number",
      "fieldID": "1_bank_account_72_660",
      "fieldName": "bank_account",
      "isSensitive": true,
      "kind": "text",
      "pageIndex": 1,
      "value": "12345678"
    }
  ],
  "formID": "W9",
  "sensitiveFieldCount": 1,
  "sourceName": "forms\/w9.pdf"
})json";
    EXPECT_EQ(FormFieldDataExporter::jsonData(fields, "forms/w9.pdf", "W9", fixedTime()), expected);
}

TEST(FormFieldDataExporter, PayloadDecodesBackFromItsJSON)
{
    const auto payload =
        FormFieldDataExporter::payload(sampleForm(), "source.pdf", std::nullopt, fixedTime());
    const Json json = payload;
    EXPECT_FALSE(json.contains("formID"));
    EXPECT_EQ(json.at("sourceName"), "source.pdf");
    // Equality covers the absent formID too, which must come back as absent and not as an empty
    // text.
    EXPECT_EQ(json.get<FormFieldExportPayload>(), payload);
    EXPECT_EQ(payload.appName, "Orvane Desk");
    EXPECT_EQ(payload.fieldCount, 8);
    EXPECT_EQ(payload.sensitiveFieldCount, 1);

    // Changes one key of a copy that decoded above, so the exception can come only from the time
    // text. A bad time has to fail, not turn into some default moment.
    Json broken = json;
    broken["exportedAt"] = "yesterday";
    EXPECT_THROW(broken.get<FormFieldExportPayload>(), Error);
}

} // namespace
} // namespace orvane
