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

} // namespace orvane::test
