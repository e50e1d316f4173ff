#include "support/FormLayoutFixtures.h"

#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

namespace {

struct LabelledBox {
    double x = 0;
    double width = 0;
    std::string label;
    int maxLen = 0; // 0 writes none
};

class Layout {
  public:
    explicit Layout(PdfFixtureBuilder& builder) : m_builder(builder) {}

    void heading(double y, const std::string& text) { m_builder.text(40, y, text, 11); }

    // A row of labels at `y` with their boxes just below.
    void row(double y, const std::vector<LabelledBox>& boxes)
    {
        for (const auto& box : boxes) {
            m_builder.text(box.x, y, box.label, 8);
            ++m_count;
            const std::string name = (m_count < 10 ? "p0" : "p") + std::to_string(m_count);
            PdfFixtureBuilder::TextField field{.name = name,
                                               .rect = {box.x, y - 20, box.x + box.width, y - 4},
                                               .tooltip = box.label};
            if (box.maxLen > 0) {
                field.maxLen = box.maxLen;
            }
            m_builder.textField(field);
        }
    }

  private:
    PdfFixtureBuilder& m_builder;
    int m_count = 0;
};

} // namespace

PdfFixtureBuilder passportStyleForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.text(40, 765, "U.S. Passport Application - Form DS-11", 14);
    Layout page(b);
    page.heading(742, "Applicant");
    page.row(725, {{40, 160, "Last Name"}, {220, 160, "First Name"}, {400, 160, "Middle Name"}});
    page.row(690, {{40, 160, "Date of Birth"},
                   {220, 160, "Place of Birth"},
                   {400, 160, "Social Security Number", 11}});
    page.row(655, {{40, 270, "Mailing Address Line 1: Street"}, {330, 230, "Address Line 2"}});
    page.row(620, {{40, 160, "City"},
                   {220, 90, "State"},
                   {330, 90, "ZIP Code"},
                   {440, 120, "Telephone Number"}});
    page.row(585, {{40, 160, "Email Address"},
                   {220, 160, "Passport Book Number"},
                   {400, 160, "Passport Card Number"}});
    page.heading(545, "Mother/Parent 1");
    page.row(528, {{40, 160, "Last Name"}, {220, 160, "First Name"}, {400, 160, "Date of Birth"}});
    page.heading(488, "Parent 2");
    page.row(471, {{40, 160, "Father's Last Name"},
                   {220, 160, "Father's First Name"},
                   {400, 160, "Father's Place of Birth"}});
    page.heading(431, "Spouse");
    page.row(414,
             {{40, 160, "Full Name"}, {220, 160, "Date of Birth"}, {400, 160, "Date of Marriage"}});
    page.row(379, {{40, 160, "Date of Divorce"}, {220, 160, "Place of Birth"}});
    page.heading(339, "Emergency Contact");
    page.row(322, {{40, 160, "Name"}, {220, 160, "Street Address"}, {400, 160, "Apartment/Unit"}});
    page.row(
        287,
        {{40, 160, "City"}, {220, 90, "State"}, {330, 90, "ZIP Code"}, {440, 120, "Telephone"}});
    page.heading(247, "Travel Plans");
    page.row(230, {{40, 160, "Date of Trip"}, {220, 160, "Date Passport Issued"}});
    page.heading(190, "Signature");
    page.row(173, {{40, 160, "Date Signed"}});
    return b;
}

PdfFixtureBuilder olderW9StyleForm(bool identifierTooltips)
{
    PdfFixtureBuilder b;
    b.page();
    b.text(40, 765, "Form W-9 (Rev. December 2014)", 14);
    b.text(40, 748, "Request for Taxpayer Identification Number and Certification", 10);
    b.text(40, 585, "Part I Taxpayer Identification Number (TIN)", 11);
    b.text(360, 570, "Social security number", 8);
    b.text(360, 530, "Employer identification number", 8);
    struct Box {
        const char* name;
        double x1;
        double x2;
        double y;
        int maxLen;
        const char* tooltip;
    };
    const Box boxes[] = {
        {"t1", 360, 403, 546, 3, "Social security number"},
        {"t2", 360, 388, 506, 2, "Employer identification number"},
        {"t3", 460, 518, 546, 4, "Social security number"},
        {"t4", 402, 503, 506, 7, "Employer identification number"},
        {"t5", 417, 446, 546, 2, "Social security number"},
    };
    for (const Box& box : boxes) {
        b.textField({.name = box.name,
                     .rect = {box.x1, box.y, box.x2, box.y + 20},
                     .tooltip = identifierTooltips ? box.tooltip : "",
                     .maxLen = box.maxLen});
    }
    const std::pair<double, const char*> lines[] = {
        {725, "Name (as shown on your income tax return)"},
        {690, "Business name/disregarded entity name, if different from above"},
        {655, "Address (number, street, and apt. or suite no.)"},
        {620, "City, state, and ZIP code"},
    };
    int count = 0;
    for (const auto& [y, label] : lines) {
        b.text(40, y, label, 8);
        b.textField({.name = "n" + std::to_string(++count),
                     .rect = {40, y - 20, 340, y - 4},
                     .tooltip = label});
    }
    return b;
}

PdfFixtureBuilder w4Style2009Form(bool statusTooltips)
{
    PdfFixtureBuilder b;
    b.page();
    b.text(40, 765, "Form W-4 Employee's Withholding Allowance Certificate 2009", 14);
    struct Box {
        const char* name;
        double x;
        double y;
        double width;
        const char* label;
        int maxLen;
    };
    const Box boxes[] = {
        {"first", 40, 725, 200, "1 Type or print your first name and middle initial.", 0},
        {"last", 250, 725, 150, "Last name", 0},
        {"ssn", 420, 725, 140, "2 Your social security number", 11},
        {"address", 40, 690, 360, "Home address (number and street or rural route)", 0},
        {"city", 40, 655, 360, "City or town, state, and ZIP code", 0},
        {"allowances", 40, 560, 100, "5 Total number of allowances you are claiming", 0},
        {"additional", 250, 560, 100, "6 Additional amount, if any, you want withheld", 0},
        {"exempt", 40, 525, 200, "7 I claim exemption from withholding for 2009", 0},
        {"employer", 40, 460, 300, "8 Employer's name and address", 0},
        {"office", 350, 460, 80, "9 Office code (optional)", 0},
        {"ein", 440, 460, 120, "10 Employer identification number (EIN)", 0},
    };
    for (const Box& box : boxes) {
        b.text(box.x, box.y, box.label, 8);
        PdfFixtureBuilder::TextField field{
            .name = box.name,
            .rect = {box.x, box.y - 20, box.x + box.width, box.y - 4},
            .tooltip = box.label};
        if (box.maxLen > 0) {
            field.maxLen = box.maxLen;
        }
        b.textField(field);
    }
    const std::pair<double, const char*> statuses[] = {
        {420, "Single"}, {470, "Married"}, {520, "Married, but withhold at higher Single rate."}};
    b.text(420, 700, "3", 8);
    int count = 0;
    for (const auto& [x, label] : statuses) {
        b.text(x + 12, 688, label, 7);
        b.checkBox({.name = "w" + std::to_string(++count),
                    .rect = {x, 686, x + 10, 696},
                    .tooltip = statusTooltips ? std::string(label) : std::string()});
    }
    return b;
}

PdfFixtureBuilder olderF1040StyleForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.text(40, 765, "Form 1040 U.S. Individual Income Tax Return 2009", 14);
    b.text(40, 725, "Your first name and initial", 8);
    b.textField({.name = "first", .rect = {40, 705, 200, 721}, .tooltip = ""});
    b.text(210, 725, "Last name", 8);
    b.textField({.name = "last", .rect = {210, 705, 380, 721}, .tooltip = ""});
    const std::pair<double, const char*> rows[] = {{725, "you"}, {690, "spouse"}};
    b.text(400, 725, "Your social security number", 8);
    b.text(400, 690, "Spouse's social security number", 8);
    for (const auto& [y, prefix] : rows) {
        const std::pair<double, int> parts[] = {{400, 3}, {445, 2}, {480, 4}};
        int count = 0;
        for (const auto& [x, length] : parts) {
            b.textField({.name = std::string(prefix) + std::to_string(++count),
                         .rect = {x, y - 20, x + 10.0 * length + 8, y - 4},
                         .maxLen = length});
        }
    }
    return b;
}

PdfFixtureBuilder plainForm(std::span<const PlainFormRow> rows)
{
    PdfFixtureBuilder b;
    b.page();
    for (const PlainFormRow& row : rows) {
        if (row.boxName.empty()) {
            b.text(72, row.y, row.text);
        } else {
            b.textField(
                {.name = row.boxName, .rect = {72, row.y, 272, row.y + 18}, .tooltip = row.text});
        }
    }
    return b;
}

PdfFixtureBuilder hrSheetForm()
{
    const std::vector<PlainFormRow> rows{
        {740, "Employee Information"},     {700, "First Name", "first"},
        {670, "Last Name", "last"},        {640, "Phone", "phone"},
        {610, "Email", "email"},           {580, "Street Address", "street"},
        {520, "Emergency Contact"},        {480, "Name", "ec_name"},
        {450, "Phone Number", "ec_phone"}, {420, "Relationship", "ec_relation"},
    };
    return plainForm(rows);
}

PdfFixtureBuilder jointSigningForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.text(40, 765, "Individual Income Tax Declaration for Electronic Filing", 14);
    b.text(40, 725, "First Name", 8);
    b.textField({.name = "First Name", .rect = {40, 705, 180, 721}, .tooltip = "First Name"});
    b.text(200, 725, "Last name", 8);
    b.textField({.name = "lastName", .rect = {200, 705, 340, 721}, .tooltip = "Last name."});
    b.text(360, 725, "Last name", 8);
    b.textField({.name = "spousesLastName", .rect = {360, 705, 500, 721}, .tooltip = "Last name."});
    const std::pair<double, const char*> signers[] = {
        {640, "Your signature"}, {600, "Spouse's signature"}, {560, "Preparer's signature"}};
    int count = 0;
    for (const auto& [y, who] : signers) {
        ++count;
        b.text(40, y, who, 8);
        b.textField({.name = "sig" + std::to_string(count),
                     .rect = {130, y - 4, 330, y + 12},
                     .tooltip = "Signature"});
        b.text(350, y, "Date", 8);
        b.textField({.name = count == 1 ? std::string("Date") : "Date_" + std::to_string(count),
                     .rect = {380, y - 4, 480, y + 12},
                     .tooltip = "Date"});
    }
    b.text(40, 480, "Trade Date", 8);
    b.text(200, 480, "Settlement Date", 8);
    b.textField({.name = "trade1", .rect = {40, 458, 160, 474}, .tooltip = "Date (mm/dd/yyyy)"});
    b.textField({.name = "settle1", .rect = {200, 458, 320, 474}, .tooltip = "Date (mm/dd/yyyy)"});
    b.text(60, 420, "I will enter my PIN as my signature", 8);
    b.checkBox({.name = "pin",
                .rect = {40, 418, 50, 428},
                .tooltip = "I will enter my PIN as my signature"});
    return b;
}

} // namespace orvane::test
