/*
 * Pins the exact bytes of the FDF and XFDF exports and checks that data from FDF, XFDF, CSV and
 * JSON is matched to a form, reported on and applied. The usual path is export, import against a
 * form, then applying on a copy without the values, compared with the original by field id. Import
 * turns away a file in two ways: it throws when the file as a whole cannot be used, and otherwise
 * returns a result whose error issues make isSafeToApply() false, so that applying changes
 * nothing. FDF and XFDF address fields by name, while CSV and JSON can also carry ids, and many
 * expectations differ on that point.
 */
#include "core/exchange/PDFFieldDataExchange.h"

#include "core/exchange/FormFieldDataExporter.h"
#include "core/exchange/PDFFieldDataExchangeError.h"

#include "ExchangeCalls.h"
#include "SampleForm.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::blankedSampleForm;
using test::exportAny;
using test::importAny;
using test::makeField;
using test::sampleForm;
using test::sentenceThrownBy;
using test::valuesByID;
using Kind = PDFFormField::Kind;
using Severity = PDFFieldExchangeIssue::Severity;
using Names = std::vector<std::string>;

// The full sentence is compared, so a change of wording in the importer has to be made here as
// well.
const std::string unknownFieldMessage =
    "The exchange file contains an unknown field. Remove it or choose the matching template.";
// This one is reported as an issue in the result. The FDF reader's own sentence on duplicates is
// thrown instead.
const std::string duplicateEntryMessage = "The import contains duplicate entries for this field.";

TEST(PDFFieldDataExchange, FDFBytesOfTheSampleForm)
{
    // Shows both string forms. "full_name" fits a literal string, with parentheses, backslash, CR
    // and LF escaped. "city" holds a letter outside ASCII, so the whole value becomes UTF-16BE in
    // hex behind the mark FEFF, where 005A is Z and 00FC is the u with two dots. The "choice"
    // buttons have no on-state names, so each leaves an entry of its own and their order is what
    // tells them apart.
    EXPECT_EQ(PDFFieldDataExchange::fdfData(sampleForm()),
              "%FDF-1.2\n"
              "1 0 obj\n"
              "<< /FDF << /Fields [\n"
              "<< /T (full_name) /V (a\\(b\\)c\\\\d\\r\\n) >>\n"
              "<< /T (city) /V <FEFF005A00FC0072006900630068002F004E006F007200640020002600200"
              "03C0043006F003E> >>\n"
              "<< /T (agree) /V /Yes >>\n"
              "<< /T (choice) /V /Off >>\n"
              "<< /T (choice) /V /Yes >>\n"
              "<< /T (choice) /V /Off >>\n"
              "<< /T (case_number) /V (CN-1) >>\n"
              "<< /T (bank_account) /V (12345678) >>\n"
              "] >> >>\n"
              "endobj\n"
              "trailer\n"
              "<< /Root 1 0 R >>\n"
              "%%EOF\n");
}

TEST(PDFFieldDataExchange, FDFOfAFormWithoutNamedFieldsHasNoEntries)
{
    // A field without a name cannot be addressed in FDF, so its value "x" is left out and the list
    // between the brackets stays empty.
    const std::vector<PDFFormField> fields = {makeField("1", "", "Unnamed", Kind::text(), "x")};
    const auto fdf = PDFFieldDataExchange::fdfData(fields);
    EXPECT_EQ(fdf, "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n\n] >> >>\nendobj\ntrailer\n"
                   "<< /Root 1 0 R >>\n%%EOF\n");
    // An FDF without entries is refused, unlike a CSV that has nothing but its header, which is
    // accepted further below.
    EXPECT_EQ(sentenceThrownBy([&] { importAny(fdf, PDFFieldExchangeFormat::fdf, fields); }),
              "The FDF document contains no field values.");
}

TEST(PDFFieldDataExchange, XFDFBytesOfTheSampleForm)
{
    // The carriage return is written as &#13; because an XML parser turns a raw CR LF into a
    // single LF, and the value would come back changed. The line feed can stay as it is.
    EXPECT_EQ(PDFFieldDataExchange::xfdfData(sampleForm()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\"><fields>"
              "<field name=\"full_name\" type=\"text\"><value>a(b)c\\d&#13;\n</value></field>"
              "<field name=\"city\" type=\"text\"><value>Z\u00fcrich/Nord &amp; &lt;Co&gt;"
              "</value></field>"
              "<field name=\"agree\" type=\"checkbox\"><value>Yes</value></field>"
              "<field name=\"choice\" type=\"radio\"><value>Off</value></field>"
              "<field name=\"choice\" type=\"radio\"><value>Yes</value></field>"
              "<field name=\"choice\" type=\"radio\"><value>Off</value></field>"
              "<field name=\"case_number\" type=\"text\"><value>CN-1</value></field>"
              "<field name=\"bank_account\" type=\"text\"><value>12345678</value></field>"
              "</fields></xfdf>\n");
}

TEST(PDFFieldDataExchange, XMLEscapingOfNamesAndValues)
{
    // The names carry the same kinds of special characters as the values because a name goes into
    // an attribute and a value into element text, and the two need different escaping.
    const std::vector<PDFFormField> fields = {
        makeField("1", "A&B", "", Kind::text(), "x<y"),
        makeField("2", "q\"'>", "", Kind::choice({"a"}), "it's \"so\""),
        makeField("3", "two\nlines\tand\rtab", "", Kind::text(), "keep\ttab\nand\r\nbreaks")};
    const auto xfdf = PDFFieldDataExchange::xfdfData(fields);
    EXPECT_NE(xfdf.find("<field name=\"A&amp;B\" type=\"text\"><value>x&lt;y</value></field>"),
              std::string::npos);
    EXPECT_NE(xfdf.find("<field name=\"q&quot;&apos;&gt;\" type=\"choice\"><value>it&apos;s "
                        "&quot;so&quot;</value></field>"),
              std::string::npos);
    // In an attribute a parser replaces raw tabs and line breaks with spaces, so the name needs
    // references for all three: &#10;, &#9; and &#13;. In element text tab and line feed survive,
    // and just the carriage return is written as a reference.
    EXPECT_NE(xfdf.find("<field name=\"two&#10;lines&#9;and&#13;tab\" type=\"text\"><value>"
                        "keep\ttab\nand&#13;\nbreaks</value></field>"),
              std::string::npos);

    const auto result = importAny(xfdf, PDFFieldExchangeFormat::xfdf, fields);
    EXPECT_EQ(result.values, (std::map<std::string, std::string>{
                                 {"A&B", "x<y"},
                                 {"q\"'>", "it's \"so\""},
                                 {"two\nlines\tand\rtab", "keep\ttab\nand\r\nbreaks"}}));
    EXPECT_TRUE(result.issues.empty());

    // XML has no form for the other C0 controls, U+FFFE and U+FFFF; they are left out of values
    // so that XML readers accept the file (a name holding them is refused, see below). DEL and
    // C1 controls are allowed and stay.
    const std::vector<PDFFormField> controls = {makeField("4", "ctl", "", Kind::text(),
                                                          "a\x01\x0B\x0C\x1F"
                                                          "b\xEF\xBF\xBE"
                                                          "c\xEF\xBF\xBF"
                                                          "d\x7F\u0085")};
    // Of the input, the four controls after "a", U+FFFE after "b" and U+FFFF after "c" are
    // dropped, which leaves "abcd" followed by DEL and U+0085.
    const auto cleaned = PDFFieldDataExchange::xfdfData(controls);
    EXPECT_NE(cleaned.find("<field name=\"ctl\" type=\"text\"><value>abcd\x7F\u0085</value>"),
              std::string::npos);
    // What comes back is the cleaned value. For such characters the XFDF round trip loses data by
    // design, so the comparison is not with the original field.
    EXPECT_EQ(importAny(cleaned, PDFFieldExchangeFormat::xfdf, controls).values,
              (std::map<std::string, std::string>{{"ctl", "abcd\x7F\u0085"}}));
}

TEST(PDFFieldDataExchange, ExportTakesOnlyFDFAndXFDF)
{
    const auto fields = sampleForm();
    EXPECT_EQ(PDFFieldDataExchange::exportData(fields, PDFFieldExchangeFormat::fdf),
              PDFFieldDataExchange::fdfData(fields));
    EXPECT_EQ(PDFFieldDataExchange::exportData(fields, PDFFieldExchangeFormat::xfdf),
              PDFFieldDataExchange::xfdfData(fields));
    // CSV and JSON are written elsewhere; the round-trip tests reach them through exportAny.
    // Asking exportData for them must throw and not return an empty text.
    for (const auto format : {PDFFieldExchangeFormat::csv, PDFFieldExchangeFormat::json}) {
        try {
            PDFFieldDataExchange::exportData(fields, format);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            // The error kind is checked as well as the sentence, because callers can branch on the
            // kind while the sentence is what gets displayed.
            EXPECT_TRUE(PDFFieldDataExchangeErrors::is(
                error, PDFFieldDataExchangeError::unsupportedFormat));
            EXPECT_STREQ(error.what(), "The field exchange format is not supported.");
        }
    }
}

// Every format read back gives the values it was written from, the radio group included, and
// applying them to the emptied form restores the form.
TEST(PDFFieldDataExchange, EveryFormatReimportsItsOwnExport)
{
    const auto original = sampleForm();
    for (const auto format : PDFFieldExchangeFormats::allCases) {
        SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
        // The import reads the names and ids of the form it is given; the values already in that
        // form play no part in what is expected here.
        const auto result = importAny(exportAny(original, format), format, original);
        EXPECT_EQ(result.format, format);
        // Marks the two formats without ids. They also treat the read-only "case_number"
        // differently: it is matched and listed with its value, where CSV and JSON skip it with a
        // warning.
        const bool byName =
            format == PDFFieldExchangeFormat::fdf || format == PDFFieldExchangeFormat::xfdf;

        // "choice" has one value for the whole group, "Yes", although the group has three buttons.
        std::map<std::string, std::string> expected = {{"full_name", "a(b)c\\d\r\n"},
                                                       {"city", "Z\u00fcrich/Nord & <Co>"},
                                                       {"agree", "Yes"},
                                                       {"choice", "Yes"},
                                                       {"bank_account", "12345678"}};
        if (byName) {
            expected["case_number"] = "CN-1";
        }
        EXPECT_EQ(result.values, expected);
        // The group value alone cannot say which button is on, so the result also holds a value
        // per button id. This is what lets applying restore the middle button.
        EXPECT_EQ(result.buttonValues,
                  (std::map<std::string, std::string>{{"0_choice_72_580", "Off"},
                                                      {"0_choice_120_580", "Yes"},
                                                      {"0_choice_168_580", "Off"}}));
        EXPECT_TRUE(result.missingFieldNames.empty());
        EXPECT_TRUE(result.unknownFieldNames.empty());
        EXPECT_TRUE(result.isSafeToApply());
        if (byName) {
            EXPECT_EQ(result.matchedFieldNames, (Names{"agree", "bank_account", "case_number",
                                                       "choice", "city", "full_name"}));
            EXPECT_TRUE(result.issues.empty());
        } else {
            EXPECT_EQ(result.matchedFieldNames,
                      (Names{"agree", "bank_account", "choice", "city", "full_name"}));
            EXPECT_EQ(result.issues,
                      (std::vector<PDFFieldExchangeIssue>{
                          {"case_number", Severity::warning, "Read-only fields are skipped."}}));
        }

        // For CSV and JSON the result has no "case_number" at all, so this equality also relies on
        // the blanked form still holding that read-only value.
        EXPECT_EQ(valuesByID(PDFFieldDataExchange::applying(result, blankedSampleForm())),
                  valuesByID(original));
    }
}

// Forms whose values an export could lose: each export of ours that accepts the form reimports to
// the same values, and one that cannot carry a name says so instead of exporting a collision.
TEST(PDFFieldDataExchange, ExportsReimportToTheSameValuesOrRefuse)
{
    struct Case {
        std::string name;
        std::vector<PDFFormField> fields;
        // The formats that refuse to export the form, with their sentence.
        std::map<PDFFieldExchangeFormat, std::string> refusals;
    };
    const auto text = [](std::string id, std::string name, std::string value) {
        return makeField(std::move(id), std::move(name), "", Kind::text(), std::move(value));
    };
    // The literal is split because a hex escape takes as many hex digits as follow it: "\x01b"
    // would be read as one character, not as a control followed by the letter b.
    const std::string controlName = "a\x01"
                                    "b";
    // The two unnamed fields differ in nothing but id and value, so a writer that keyed them by
    // name would lose one. In the second case, dropping the control character, as is done for
    // values, would turn both names into "ab" and merge two fields; XFDF refuses instead and shows
    // the character as "?" in its sentence.
    const std::vector<Case> cases = {
        {"unnamed fields with different values",
         {text("0__72_700", "", "first"), text("0__72_660", "", "second"),
          text("0_n_72_600", "n", "x")},
         {}},
        {"names that differ only in a control character",
         {text("0_ab_72_700", "ab", "plain"),
          text("0_" + controlName + "_72_660", controlName, "odd")},
         {{PDFFieldExchangeFormat::xfdf,
           "The field name \"a?b\" holds control characters that XFDF cannot carry. Export FDF, "
           "CSV or JSON instead."}}},
        {"CSV quotes, commas and line breaks",
         {text("0_q_72_700", "q", "say \"hi\", then\r\nleave"), text("0_r_72_660", "r", "\"")},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy with the same ids and names but no values, so what is found after applying must
        // have travelled through the file.
        auto blank = c.fields;
        for (auto& field : blank) {
            field.value.clear();
        }
        for (const auto format : PDFFieldExchangeFormats::allCases) {
            SCOPED_TRACE(PDFFieldExchangeFormats::displayName(format));
            const auto refusal = c.refusals.find(format);
            if (refusal != c.refusals.end()) {
                EXPECT_EQ(sentenceThrownBy([&] { exportAny(c.fields, format); }), refusal->second);
                // A refused export leaves no data to read back, so the rest of the round trip does
                // not apply to this format.
                continue;
            }
            const auto result = importAny(exportAny(c.fields, format), format, blank);
            EXPECT_TRUE(result.isSafeToApply()) << result.firstErrorMessage().value_or("");
            const bool byName =
                format == PDFFieldExchangeFormat::fdf || format == PDFFieldExchangeFormat::xfdf;
            // Starts from the full set of values, which is right for the formats with ids, and is
            // then reduced for the others. In the first case "first" and "second" become empty for
            // FDF and XFDF, while "x" in the field "n" stays.
            auto expected = valuesByID(c.fields);
            if (byName) {
                // FDF and XFDF address fields by name; unnamed fields stay as they were.
                for (const auto& field : c.fields) {
                    if (field.fieldName.empty()) {
                        expected[field.id] = "";
                    }
                }
            }
            EXPECT_EQ(valuesByID(PDFFieldDataExchange::applying(result, blank)), expected);
        }
    }
}

// A CSV saved by a spreadsheet starts with a byte order mark; its header is read all the same.
TEST(PDFFieldDataExchange, CSVWithAByteOrderMarkReimports)
{
    const auto original = sampleForm();
    // If the three bytes of the mark were taken as part of the first column name, that column
    // would not be recognised.
    const auto result = importAny("\xEF\xBB\xBF" + exportAny(original, PDFFieldExchangeFormat::csv),
                                  PDFFieldExchangeFormat::csv, original);
    EXPECT_TRUE(result.isSafeToApply());
    EXPECT_EQ(valuesByID(PDFFieldDataExchange::applying(result, blankedSampleForm())),
              valuesByID(original));
}

TEST(PDFFieldDataExchange, FDFNamingEveryFieldIsSafeWithOnlyMatchedNames)
{
    const auto fields = sampleForm();
    const auto result =
        importAny(PDFFieldDataExchange::fdfData(fields), PDFFieldExchangeFormat::fdf, fields);
    // Six names for eight entries in the file, since the three "choice" buttons count as one.
    EXPECT_EQ(result.matchedFieldNames.size(), 6u);
    EXPECT_TRUE(result.missingFieldNames.empty());
    EXPECT_TRUE(result.unknownFieldNames.empty());
    EXPECT_TRUE(result.issues.empty());
    EXPECT_TRUE(result.isSafeToApply());
    EXPECT_FALSE(result.firstErrorMessage().has_value());
}

TEST(PDFFieldDataExchange, UnknownNameMakesTheFDFImportUnsafe)
{
    const auto fields = sampleForm();
    // The file is a complete export of the form plus one field that the form lacks, so the stray
    // name is the one thing wrong with it.
    auto withExtra = fields;
    withExtra.push_back(makeField("x", "X", "", Kind::text(), "stranger"));
    const auto result = importAny(PDFFieldDataExchange::fdfData(withExtra),
                                  PDFFieldExchangeFormat::fdf, blankedSampleForm());
    EXPECT_EQ(result.unknownFieldNames, Names{"X"});
    EXPECT_EQ(result.issues,
              (std::vector<PDFFieldExchangeIssue>{{"X", Severity::error, unknownFieldMessage}}));
    EXPECT_FALSE(result.isSafeToApply());
    EXPECT_EQ(result.firstErrorMessage(), unknownFieldMessage);
    // The value of an unknown field stays in the result, so it can be shown, even though it has no
    // field to go to.
    EXPECT_EQ(result.values.at("X"), "stranger");
    // One error blocks the whole file: the entries that did match, such as "full_name", are not
    // applied either.
    EXPECT_EQ(valuesByID(PDFFieldDataExchange::applying(result, blankedSampleForm())),
              valuesByID(blankedSampleForm()));
}

TEST(PDFFieldDataExchange, XFDFLeavingOutFieldsWarnsAndStaysSafe)
{
    // Five named fields; the file leaves out two of them.
    const std::vector<PDFFormField> fields = {
        makeField("1", "a", "", Kind::text(), "old a"),
        makeField("2", "b", "", Kind::text(), "old b"),
        makeField("3", "c", "", Kind::text(), "old c"),
        makeField("4", "d", "", Kind::text(), "old d"),
        makeField("5", "e", "", Kind::text(), "old e"),
        makeField("6", "", "", Kind::text(), "unnamed"),
    };
    // Made read-only so that "c" is present in the file and matched, yet has to keep its value.
    auto readOnlyC = fields;
    readOnlyC[2].isReadOnly = true;
    // The ids are different from those of the form on purpose: "2" is "c" here and "b" there. The
    // match has to come from the name, as XFDF carries no ids.
    const std::vector<PDFFormField> fileFields = {makeField("1", "a", "", Kind::text(), "new a"),
                                                  makeField("2", "c", "", Kind::text(), "new c"),
                                                  makeField("3", "e", "", Kind::text(), "")};
    const auto result = importAny(PDFFieldDataExchange::xfdfData(fileFields),
                                  PDFFieldExchangeFormat::xfdf, readOnlyC);
    EXPECT_EQ(result.matchedFieldNames, (Names{"a", "c", "e"}));
    EXPECT_EQ(result.missingFieldNames, (Names{"b", "d"}));
    // Five named fields less three matched gives the 2 in the sentence; the unnamed field is not
    // counted as missing. The issue concerns the file as a whole, so it has no field name.
    EXPECT_EQ(result.issues, (std::vector<PDFFieldExchangeIssue>{
                                 {std::nullopt, Severity::warning,
                                  "2 PDF field(s) are not present in the XFDF file."}}));
    EXPECT_TRUE(result.isSafeToApply());

    const auto applied = PDFFieldDataExchange::applying(result, readOnlyC);
    EXPECT_EQ(applied[0].value, "new a");
    EXPECT_EQ(applied[1].value, "old b");
    EXPECT_EQ(applied[2].value, "old c"); // read-only: matched but kept
    EXPECT_EQ(applied[3].value, "old d");
    EXPECT_EQ(applied[4].value, ""); // an empty value is applied too
    EXPECT_EQ(applied[5].value, "unnamed");
}

TEST(PDFFieldDataExchange, TemplateFingerprintsAreCheckedFirst)
{
    const auto fields = sampleForm();
    // The same FDF text is used for all cases, even those that ask for CSV or JSON, because those
    // calls must fail before the data is read.
    const auto fdf = PDFFieldDataExchange::fdfData(fields);
    struct Case {
        std::string name;
        PDFFieldExchangeFormat format;
        std::optional<std::string> expected;
        std::optional<std::string> actual;
        std::string sentence;
    };
    const std::string mismatch = "The exchange file belongs to a different template (expected "
                                 "sha256:aa, received sha256:bb).";
    const std::string unsupported = "The field exchange format is not supported.";
    // The two CSV cases show the order of the checks. With differing fingerprints the mismatch is
    // reported, and with matching ones the format is refused, so the fingerprints come first. The
    // comparison ignores case and takes place when both sides are given; with one missing, the
    // import goes on. An empty sentence stands for no exception.
    const std::vector<Case> cases = {
        {"case differs only", PDFFieldExchangeFormat::fdf, "sha256:AB", "sha256:ab", ""},
        {"mismatch", PDFFieldExchangeFormat::fdf, "sha256:aa", "sha256:bb", mismatch},
        {"only expected", PDFFieldExchangeFormat::fdf, "sha256:aa", std::nullopt, ""},
        {"only actual", PDFFieldExchangeFormat::fdf, std::nullopt, "sha256:bb", ""},
        {"csv mismatch", PDFFieldExchangeFormat::csv, "sha256:aa", "sha256:bb", mismatch},
        {"csv match", PDFFieldExchangeFormat::csv, "sha256:aa", "sha256:AA", unsupported},
        {"json", PDFFieldExchangeFormat::json, std::nullopt, std::nullopt, unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentenceThrownBy([&] {
                      PDFFieldDataExchange::importData(fdf, c.format, fields, c.expected, c.actual);
                  }),
                  c.sentence);
    }
    try {
        PDFFieldDataExchange::importData(fdf, PDFFieldExchangeFormat::fdf, fields, "a", "b");
    } catch (const Error& error) {
        // The mismatch has a kind of its own, so a caller can tell a wrong template from a damaged
        // file without reading the sentence.
        EXPECT_TRUE(
            PDFFieldDataExchangeErrors::is(error, PDFFieldDataExchangeError::templateMismatch));
        EXPECT_EQ(error.domain(), "OrvaneAIForms.PDFFieldDataExchange");
    }
}

TEST(PDFFieldDataExchange, ImportFieldDataTakesOnlyCSVAndJSON)
{
    // The counterpart to importData, which takes FDF and XFDF and refuses the other two. The data
    // is empty, yet the sentence is about the format, so the format is checked before the content.
    for (const auto format : {PDFFieldExchangeFormat::fdf, PDFFieldExchangeFormat::xfdf}) {
        EXPECT_EQ(sentenceThrownBy([&] {
                      PDFFieldDataExchange::importFieldData("", format, sampleForm(), "W9");
                  }),
                  "The field exchange format is not supported.");
    }
}

TEST(PDFFieldDataExchange, JSONFormIDIsComparedIgnoringCase)
{
    const auto fields = sampleForm();
    // The argument is pasted in just before "fields", so it has to be empty or end with its own
    // comma for the JSON to be valid.
    const auto fileWith = [](const std::string& formIDMember) {
        return "{" + formIDMember + "\"fields\": [{\"fieldName\": \"city\", \"value\": \"x\"}]}";
    };
    struct Case {
        std::string file;
        std::optional<std::string> expected;
        std::string sentence;
    };
    // A file is turned away when it states a form ID and the caller expects another one. "W9"
    // against "w9" passes, a null or absent member counts as not stated, and without an expected
    // ID even "w4" is accepted.
    const std::vector<Case> cases = {
        {fileWith("\"formID\": \"W9\", "), "w9", ""},
        {fileWith("\"formID\": \"w4\", "), "w9",
         "The exchange file belongs to a different template (expected w9, received w4)."},
        {fileWith(""), "w9", ""},
        {fileWith("\"formID\": null, "), "w9", ""},
        {fileWith("\"formID\": \"w4\", "), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(sentenceThrownBy([&] {
                      PDFFieldDataExchange::importFieldData(c.file, PDFFieldExchangeFormat::json,
                                                            fields, c.expected);
                  }),
                  c.sentence);
    }
}

TEST(PDFFieldDataExchange, CSVReviewListsMatchedMissingAndUnrecognisedNames)
{
    const auto fields = sampleForm();
    // The rows try the ways of naming a field. An id that is given but unknown is not rescued by a
    // valid name, so the second row is reported under "full_name" and its value is not used. A row
    // with an empty id is matched by name, and "lost_id", which has no name, is reported by its
    // id. The last row finds the read-only field by id and is skipped.
    const std::string csv = "field_id,field_name,value\n"
                            "0_city_72_660,city,Bern\n"
                            "no_such_id,full_name,by id only\n"
                            ",agree,Off\n"
                            ",nowhere,1\n"
                            "lost_id,,2\n"
                            "1_case_number_72_700,,CN-9\n";
    const auto result = importAny(csv, PDFFieldExchangeFormat::csv, fields);
    EXPECT_EQ(result.values,
              (std::map<std::string, std::string>{{"agree", "Off"}, {"city", "Bern"}}));
    EXPECT_EQ(result.matchedFieldNames, (Names{"agree", "city"}));
    // "full_name" is both missing and unknown: the form got no value for it, and the file has a
    // row that could not be matched. The read-only "case_number" is in neither list and appears as
    // a warning instead.
    EXPECT_EQ(result.missingFieldNames, (Names{"bank_account", "choice", "full_name"}));
    EXPECT_EQ(result.unknownFieldNames, (Names{"full_name", "lost_id", "nowhere"}));
    EXPECT_EQ(result.issues,
              (std::vector<PDFFieldExchangeIssue>{
                  {"case_number", Severity::warning, "Read-only fields are skipped."}}));
    // Unknown names in a CSV are listed but do not block the import. In FDF the same situation is
    // an error, as the test with the extra field "X" shows.
    EXPECT_TRUE(result.isSafeToApply());
}

TEST(PDFFieldDataExchange, RepeatedEntriesAreAcceptedOnlyWhenTheyAgreeOrFormOneButtonGroup)
{
    auto fields = sampleForm();
    // With distinct on-states a value such as "B" names one button, so the cases can separate a
    // clear group value from a conflict.
    fields[3].onStateName = "A";
    fields[4].onStateName = "B";
    fields[5].onStateName = "C";
    struct Case {
        std::string name;
        std::string rows;
        std::map<std::string, std::string> values;
        bool isSafe;
    };
    // Repeats are merged as follows. Equal values count once. In a button group "Off" gives way to
    // an on value, so Off, B, Off becomes "B". Two values that differ and are both on, or two
    // differing texts, are an error, and the first of them is the one kept: "x" in the second case
    // and "Yes" in the fifth.
    const std::vector<Case> cases = {
        {"same text twice", "full_name,x\nfull_name,x\n", {{"full_name", "x"}}, true},
        {"text twice, differing", "full_name,x\nfull_name,y\n", {{"full_name", "x"}}, false},
        {"radio buttons, on wins", "choice,Off\nchoice,B\nchoice,Off\n", {{"choice", "B"}}, true},
        {"radio buttons, all off", "choice,Off\nchoice,Off\n", {{"choice", "Off"}}, true},
        {"radio, two on-states", "choice,Yes\nchoice,B\n", {{"choice", "Yes"}}, false},
        {"check box widgets", "agree,Off\nagree,Yes\n", {{"agree", "Yes"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            importAny("field_name,value\n" + c.rows, PDFFieldExchangeFormat::csv, fields);
        EXPECT_EQ(result.values, c.values);
        EXPECT_EQ(result.isSafeToApply(), c.isSafe);
        if (!c.isSafe) {
            // Not "0 field names not found": the review shows this sentence instead.
            EXPECT_TRUE(result.unknownFieldNames.empty());
            EXPECT_EQ(result.firstErrorMessage(), duplicateEntryMessage);
            // Each case fills one field, so the first key of the map is the field that the issue
            // has to name.
            EXPECT_EQ(result.issues.back().fieldName, result.values.begin()->first);
        }
    }
}

TEST(PDFFieldDataExchange, CSVWithOnlyAHeaderIsSafeAndMissesEveryWritableField)
{
    // The header has no line break after it, so the end of the text must also end the header row.
    const auto result = importAny("field_id,value", PDFFieldExchangeFormat::csv, sampleForm());
    EXPECT_TRUE(result.values.empty());
    EXPECT_TRUE(result.matchedFieldNames.empty());
    // The three "choice" buttons are listed once, and the read-only "case_number" is not expected
    // from a file.
    EXPECT_EQ(result.missingFieldNames,
              (Names{"agree", "bank_account", "choice", "city", "full_name"}));
    EXPECT_TRUE(result.issues.empty());
    EXPECT_TRUE(result.isSafeToApply());
}

TEST(PDFFieldDataExchange, NamesFromFilesMatchTheFormUnderCanonicalEquivalence)
{
    const std::vector<PDFFormField> fields = {
        makeField("0_Pr\u00e9nom_72_700", "Pr\u00e9nom", "Pr\u00e9nom", Kind::text(), "")};
    // A plain "e" followed by the combining accent U+0301. The form has the single character
    // U+00E9, so the two names look alike but differ in their bytes.
    const std::string nfd = "Pre\u0301nom";
    // The decomposed spelling is tried as a CSV name, inside a CSV id, in JSON and in an XML
    // attribute, because ids need the same comparison as names.
    const std::vector<std::pair<std::string, PDFFieldExchangeFormat>> files = {
        {"field_name,value\n" + nfd + ",Ana\n", PDFFieldExchangeFormat::csv},
        {"field_id,value\n0_" + nfd + "_72_700,Ana\n", PDFFieldExchangeFormat::csv},
        {"{\"fields\":[{\"fieldName\":\"" + nfd + "\",\"value\":\"Ana\"}]}",
         PDFFieldExchangeFormat::json},
        {"<?xml version=\"1.0\"?><xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields><field name=\"" +
             nfd + "\"><value>Ana</value></field></fields></xfdf>",
         PDFFieldExchangeFormat::xfdf},
    };
    for (const auto& [data, format] : files) {
        SCOPED_TRACE(data);
        const auto result = importAny(data, format, fields);
        // The result lists the name as the form spells it and not as the file does, so later
        // lookups in the form find it.
        EXPECT_EQ(result.matchedFieldNames, Names{"Pr\u00e9nom"});
        EXPECT_TRUE(result.unknownFieldNames.empty());
        EXPECT_TRUE(result.isSafeToApply());
        EXPECT_EQ(PDFFieldDataExchange::applying(result, fields).front().value, "Ana");
    }
}

TEST(PDFFieldDataExchange, ResultRoundTripsThroughJSON)
{
    const auto fields = sampleForm();
    // The three rows fill different parts of the result: a value for "choice", an unknown name,
    // and a warning for the read-only field.
    auto result = importAny("field_name,value\nchoice,Yes\nnowhere,1\ncase_number,x\n",
                            PDFFieldExchangeFormat::csv, fields);
    // Adds an issue without a field name, to cover the optional member when it is empty.
    result.issues.push_back({std::nullopt, Severity::error, "Whole file."});
    const Json json = result;
    EXPECT_EQ(json.at("format"), "csv");
    // An absent field name is left out of the JSON object and not written as null; reading has to
    // accept that, which the equality below confirms.
    EXPECT_FALSE(json.at("issues").back().contains("fieldName"));
    EXPECT_EQ(json.at("issues").front().at("severity"), "warning");
    EXPECT_EQ(json.get<PDFFieldExchangeResult>(), result);

    Json wrongFormat = json;
    // Only the format name is changed, so the exception must come from the unknown name and not
    // from some other part of the object.
    wrongFormat["format"] = "pdf";
    EXPECT_THROW(wrongFormat.get<PDFFieldExchangeResult>(), Error);
}

} // namespace
} // namespace orvane
