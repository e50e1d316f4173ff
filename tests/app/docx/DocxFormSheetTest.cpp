/*
 * Drives the DOCX form sheet as a user would and checks what it shows, asks and writes. Each test
 * builds a small document in a temporary folder, opens it through the harness, then finds widgets
 * by object name and clicks them. A fake panel stands in for alerts and the save dialog, so its
 * answer or chosen file has to be set before the click that needs it. Labels and recorded alerts
 * are read straight after each click, with no event loop in between.
 */
#include "app/docx/DocxFormSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/docx/DocxFormOpening.h"
#include "core/common/Error.h"
#include "core/profiles/FormProfileStore.h"
#include "support/DocxFixtureBuilder.h"
#include "support/FakeWindowPanels.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane::app {
namespace {

// A constant clock, 17 June 2026 at 09:00 UTC, so stored times do not depend on when the test
// runs.
std::chrono::system_clock::time_point fixedNow()
{
    using namespace std::chrono;
    return sys_days{year{2026} / 6 / 17} + hours{9};
}

// Throws on every write and touches no file, so a test can follow the sheet's error path and still
// check that the chosen path does not exist.
class FailingWriter final : public FormOutputWriting {
  public:
    void write(std::string_view, const std::filesystem::path&, FormOutputOperation) const override
    {
        throw Error("OrvaneDesk.FileIO", 1, "The file could not be written.");
    }
};

using test::wml::para;
using test::wml::run;

// Members are built from top to bottom: dir and secrets must come before profiles, whose
// initialiser uses both. A sheet made by open() is handed profiles, panel and a writer, so the
// tests declare the harness first and the sheet is destroyed before it.
struct SheetHarness {
    test::TempDir dir;
    test::InMemoryProfileValueStore secrets;
    FormProfileStore profiles{dir / "profiles.json", secrets, fixedNow};
    test::FakeWindowPanels panel;
    DirectFormOutputWriter writer;
    std::filesystem::path source;

    std::unique_ptr<DocxFormSheet> open(std::string_view body,
                                        const FormOutputWriting* otherWriter = nullptr)
    {
        // The name matters: the export later proposes Lease-filled.docx.
        source = dir.write("Lease.docx", test::docxArchive(body));
        return std::make_unique<DocxFormSheet>(DocxFormOpening::open(source), profiles, panel,
                                               otherWriter ? *otherWriter : writer);
    }
};

// Three paragraphs with one field each: an unticked checkbox control, a {{First Name}} placeholder
// and an underscore blank after SSN. The checkbox run holds the UTF-8 bytes of U+2610, the empty
// box, in line with its w14:checked value of 0.
std::string formBody()
{
    return para("<w:sdt><w:sdtPr><w:alias w:val=\"Agree\"/><w14:checkbox><w14:checked "
                "w14:val=\"0\"/></w14:checkbox></w:sdtPr><w:sdtContent>" +
                run("\xE2\x98\x90") + "</w:sdtContent></w:sdt>") +
           para(run("First name: {{First Name}}")) + para(run("SSN: ______"));
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A wrong name records a
// failure that prints the name, and the null pointer still goes back to the caller.
template <typename T> T* child(QWidget& parent, const char* name)
{
    auto* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(DocxFormSheet, EditsApplyAProfileAndExportThroughThePanel)
{
    SheetHarness h;
    // Saved before the sheet opens, because the apply button is expected to be enabled from the
    // start.
    h.profiles.saveProfile("Grace", FormProfileType::personal,
                           {{"first_name", "First Name", "Grace", false, fixedNow()},
                            {"ssn", "SSN", "123-45-6789", true, fixedNow()}});
    auto sheet = h.open(formBody());

    // The three paragraphs give three fields, but only the checkbox is a content control, hence 3
    // and 1.
    EXPECT_EQ(child<QLabel>(*sheet, "docx-status")->text(),
              QStringLiteral("Loaded 3 DOCX fields."));
    EXPECT_EQ(child<QLabel>(*sheet, "docx-stat-fields")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLabel>(*sheet, "docx-stat-content-controls")->text(), QStringLiteral("1"));
    EXPECT_TRUE(child<QPushButton>(*sheet, "docx-apply-profile")->isEnabled());

    // Rows follow the template's order: the control, the placeholder, the blank.
    auto* agree = child<QCheckBox>(*sheet, "docx-field-0");
    auto* ssn = child<QLineEdit>(*sheet, "docx-field-2");
    EXPECT_FALSE(agree->isChecked());
    EXPECT_EQ(ssn->echoMode(), QLineEdit::Password) << "sensitive values start masked";
    agree->click();
    EXPECT_EQ(child<QLabel>(*sheet, "docx-filled-count")->text(), QStringLiteral("1 / 3 filled"));
    // Key events make QLineEdit emit textEdited as real typing does; setText would emit only
    // textChanged.
    QTest::keyClicks(child<QLineEdit>(*sheet, "docx-field-1"), QStringLiteral("Ada"));
    EXPECT_EQ(child<QLabel>(*sheet, "docx-filled-count")->text(), QStringLiteral("2 / 3 filled"));

    // The SSN is sensitive: the form road's question, Escape applies nothing and Return only
    // the safe values.
    h.panel.answerAlert = [](const WindowPanels::Alert& alert) { return alert.escapeButton; };
    child<QPushButton>(*sheet, "docx-apply-profile")->click();
    const auto asked = h.panel.alertsNamed(QStringLiteral("docx-profile-apply-alert"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Load profile values?"));
    EXPECT_EQ(asked[0].message,
              QStringLiteral("Grace includes sensitive matches such as tax, bank, or identity "
                             "fields. Confirm before filling this form."));
    ASSERT_TRUE(asked[0].defaultButton && asked[0].escapeButton);
    EXPECT_EQ(asked[0].buttons[*asked[0].defaultButton].title, QStringLiteral("Apply Safe Fields"));
    EXPECT_EQ(asked[0].buttons[*asked[0].escapeButton].title, QStringLiteral("Cancel"));
    EXPECT_EQ(child<QLineEdit>(*sheet, "docx-field-1")->text(), QStringLiteral("Ada"));

    // What was typed stays: the profile's first name is proposed beside it, taken on a click.
    h.panel.answerAlert = [](const WindowPanels::Alert& alert) { return alert.defaultButton; };
    // The check uses isHidden because this sheet is never shown: isVisible would stay false even
    // after the button is revealed.
    auto* useProposal = child<QPushButton>(*sheet, "docx-use-proposal-1");
    EXPECT_TRUE(useProposal->isHidden());
    child<QPushButton>(*sheet, "docx-apply-profile")->click();
    EXPECT_EQ(child<QLineEdit>(*sheet, "docx-field-1")->text(), QStringLiteral("Ada"));
    EXPECT_EQ(ssn->text(), QString());
    EXPECT_EQ(child<QLabel>(*sheet, "docx-status")->text(),
              QStringLiteral("Applied profile matches to DOCX fields. Other matches are proposed "
                             "beside their fields."));
    ASSERT_FALSE(useProposal->isHidden());
    EXPECT_EQ(useProposal->toolTip(), QStringLiteral("Proposed: Grace"));
    useProposal->click();
    EXPECT_EQ(child<QLineEdit>(*sheet, "docx-field-1")->text(), QStringLiteral("Grace"));
    EXPECT_TRUE(useProposal->isHidden());

    h.panel.answerAlert = [](const WindowPanels::Alert& alert) {
        return test::FakeWindowPanels::buttonTitled(alert,
                                                    QStringLiteral("Include Sensitive Fields"));
    };
    child<QPushButton>(*sheet, "docx-apply-profile")->click();
    // The panel keeps earlier alerts, so cancel, default and this answer make three. The first
    // name already equals Grace, so nothing is left to propose and the status has no second
    // sentence.
    EXPECT_EQ(h.panel.alertsNamed(QStringLiteral("docx-profile-apply-alert")).size(), 3u);
    EXPECT_EQ(child<QLineEdit>(*sheet, "docx-field-1")->text(), QStringLiteral("Grace"));
    EXPECT_EQ(ssn->text(), QStringLiteral("123-45-6789"));
    EXPECT_EQ(ssn->echoMode(), QLineEdit::Password);
    child<QToolButton>(*sheet, "docx-reveal-2")->click();
    EXPECT_EQ(ssn->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(child<QLabel>(*sheet, "docx-status")->text(),
              QStringLiteral("Applied profile matches to DOCX fields."));

    // Cancelled: nothing reported.
    child<QPushButton>(*sheet, "docx-export")->click();
    // With no chosenFile set the panel acts as cancelled, yet the request is recorded and its
    // proposed name can be checked.
    ASSERT_EQ(h.panel.saveRequests.size(), 1u);
    EXPECT_EQ(h.panel.saveRequests[0].proposedName, QStringLiteral("Lease-filled.docx"));
    EXPECT_EQ(child<QLabel>(*sheet, "docx-status")->text(),
              QStringLiteral("Applied profile matches to DOCX fields."));

    h.panel.chosenFile = h.dir / "out.docx";
    child<QPushButton>(*sheet, "docx-export")->click();
    EXPECT_EQ(child<QLabel>(*sheet, "docx-status")->text(),
              QStringLiteral("Exported filled DOCX."));
    EXPECT_TRUE(h.panel.alertsNamed(QStringLiteral("docx-form-error")).empty());

    // unzip -t tests the stored checksum of each archive entry without extracting it.
    const auto unzip =
        test::runCommand("unzip -t " + test::shellQuoted(h.panel.chosenFile->string()));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    // Needs python-docx for the system interpreter. The script gathers each paragraph's w:t
    // elements itself because python-docx's paragraph text leaves out runs inside a content
    // control, which would lose the checkbox glyph. Its second output line is the w14:checked
    // value, expected to have gone from 0 to 1.
    const auto script = h.dir.write(
        "read.py", "import docx,sys\n"
                   "from docx.oxml.ns import qn\n"
                   "d=docx.Document(sys.argv[1])\n"
                   "text=lambda e: ''.join(t.text or '' for t in e.iter(qn('w:t')))\n"
                   "print('|'.join(text(p._p) for p in d.paragraphs))\n"
                   "c=d.element.body.find('.//'+'{http://schemas.microsoft.com/office/word/2010/"
                   "wordml}checked')\n"
                   "print(c.get('{http://schemas.microsoft.com/office/word/2010/wordml}val'))\n");
    const auto python = test::runCommand("/usr/bin/python3 " + test::shellQuoted(script.string()) +
                                         " " + test::shellQuoted(h.panel.chosenFile->string()));
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // The ticked box shows its own glyph, not the word the sheet keeps.
    EXPECT_EQ(python.output, "\xE2\x98\x92|First name: Grace|SSN: 123-45-6789\n1\n");
}

TEST(DocxFormSheet, AFailedWriteShowsTheAlertAndKeepsTheStatus)
{
    SheetHarness h;
    // Declared before the sheet, which is handed a reference to it, so it is destroyed after the
    // sheet.
    const FailingWriter failing;
    auto sheet = h.open(formBody(), &failing);
    EXPECT_FALSE(child<QPushButton>(*sheet, "docx-apply-profile")->isEnabled())
        << "no saved profile";
    // A chosen path is required to get past the save panel and reach the failing writer.
    h.panel.chosenFile = h.dir / "out.docx";
    sheet->show();
    child<QPushButton>(*sheet, "docx-export")->click();
    const auto alerts = h.panel.alertsNamed(QStringLiteral("docx-form-error"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("DOCX Form Error"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("The file could not be written."));
    EXPECT_EQ(child<QLabel>(*sheet, "docx-status")->text(),
              QStringLiteral("Loaded 3 DOCX fields."));
    EXPECT_FALSE(std::filesystem::exists(*h.panel.chosenFile));
}

TEST(DocxFormSheet, AFormWithoutFieldsSaysSoAndOffersNoActions)
{
    SheetHarness h;
    // Plain text with no control, placeholder or blank yields zero fields; the sheet still opens
    // and its counter reads 0 / 0.
    auto sheet = h.open(para(run("Dear reader,")));
    EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("docx-no-fields")), nullptr);
    EXPECT_FALSE(child<QPushButton>(*sheet, "docx-export")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*sheet, "docx-apply-profile")->isEnabled());
    EXPECT_EQ(child<QLabel>(*sheet, "docx-filled-count")->text(), QStringLiteral("0 / 0 filled"));
}

} // namespace
} // namespace orvane::app
