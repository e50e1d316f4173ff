/*
 * Tests the header line of a CSV template made from form fields. canonicalHeaders turns labels and
 * optional preferred ids into unique column names, headers does so for lists of fields, and data
 * writes the names as one quoted line.
 */
#include "core/spreadsheet/BusinessDataTemplateCSV.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

PDFFormField pdfField(std::string id, std::string displayName,
                      std::optional<std::string> profileFieldID = std::nullopt)
{
    PDFFormField field;
    field.id = std::move(id);
    field.fieldName = field.id;
    field.displayName = std::move(displayName);
    field.semanticProfileFieldID = std::move(profileFieldID);
    return field;
}

TEST(BusinessDataTemplateCSV, SlugsAndUniqueNames)
{
    // The second list runs parallel to the labels, hence nine empty entries for nine labels.
    // Labels that leave no letters or digits all become "field", and repeats are numbered from 2,
    // so "", "  " and "?!" give field, field_2 and field_3.
    EXPECT_EQ(
        BusinessDataTemplateCSV::canonicalHeaders({"Full Name", "E-mail Address",
                                                   "Date of Birth (MM/DD/YYYY)", "", "  ", "?!",
                                                   "Name", "name", "Straße"},
                                                  std::vector<std::optional<std::string>>(9)),
        (std::vector<std::string>{"full_name", "e_mail_address", "date_of_birth_mm_dd_yyyy",
                                  "field", "field_2", "field_3", "name", "name_2", "straße"}));
    // A preferred id used by two fields names neither; the order of fields decides clashes.
    EXPECT_EQ(BusinessDataTemplateCSV::canonicalHeaders(
                  {"Given", "First", "Surname", "last name"},
                  {"first_name", "first_name", "last_name", std::nullopt}),
              (std::vector<std::string>{"given", "first", "last_name", "last_name_2"}));
}

TEST(BusinessDataTemplateCSV, PdfFieldsPreferTheirProfileIdsAndVisualFieldsNever)
{
    // Field b carries no profile id, yet its header is last_name and not surname: the label itself
    // is resolved to a profile field. "Notes" names none and keeps its own slug.
    const std::vector<PDFFormField> fields = {pdfField("a", "Applicant", "first_name"),
                                              pdfField("b", "Surname"), pdfField("c", "Notes")};
    const auto headers = BusinessDataTemplateCSV::headers(fields);
    EXPECT_EQ(headers[0], "first_name");
    EXPECT_EQ(headers[1], "last_name");
    EXPECT_EQ(headers[2], "notes");

    // The same label on a visual field stays "surname", as no profile id is sought for this type.
    VisualFormField visual;
    visual.label = "Surname";
    EXPECT_EQ(BusinessDataTemplateCSV::headers(std::vector<VisualFormField>{visual}),
              (std::vector<std::string>{"surname"}));

    // Any type with id and displayName can be passed. The map then supplies the preferred id, so
    // "E-mail" gives email and not the slug e_mail.
    struct ShapedField {
        std::string id;
        std::string displayName;
    };
    EXPECT_EQ(BusinessDataTemplateCSV::headers(std::vector<ShapedField>{{"x", "E-mail"}},
                                               {{"x", "email"}}),
              (std::vector<std::string>{"email"}));
}

TEST(BusinessDataTemplateCSV, WritesTheHeadersAsOneQuotedLine)
{
    // Each name is quoted whether it needs it or not, and a quote inside a name is doubled.
    // Without fields the line is still ended, which leaves a lone newline.
    EXPECT_EQ(BusinessDataTemplateCSV::data(std::vector<std::string>{"first_name", "last_name"}),
              "\"first_name\",\"last_name\"\n");
    EXPECT_EQ(BusinessDataTemplateCSV::data(std::vector<std::string>{"say \"hi\""}),
              "\"say \"\"hi\"\"\"\n");
    EXPECT_EQ(BusinessDataTemplateCSV::data(std::vector<PDFFormField>{}), "\n");
}

} // namespace
} // namespace orvane
