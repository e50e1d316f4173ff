/*
 * Exercises the DOCX form sheet model on small documents built in memory, written to a temporary
 * folder and opened through DocxFormOpening. The tests set values, tick boxes or apply profiles,
 * then check the model's counts, proposals, masks and status. Export tests write through a
 * counting writer and often reopen the result, so they check the document and not only the model.
 * The last test gives the opener unusable files and checks the domain and sentence of each error.
 */
#include "app/docx/DocxFormSheetModel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/docx/DocxFormOpening.h"
#include "core/common/Error.h"
#include "core/common/Zip.h"
#include "support/DocxFixtureBuilder.h"
#include "support/FilledValueCases.h"
#include "support/TempDir.h"
#include "support/ZipFixtureBuilder.h"

namespace orvane::app {
namespace {

using test::wml::para;
using test::wml::run;
using test::wml::sdt;

// The state appears twice, as Word keeps it: in the w14:checked value and in the box glyph shown
// as the control's text. Both have to agree for the fixture to resemble a real document.
std::string checkbox(std::string_view alias, bool checked)
{
    return sdt(std::string(R"(<w:alias w:val=")") + std::string(alias) +
                   R"("/><w14:checkbox><w14:checked w14:val=")" + (checked ? "1" : "0") +
                   R"("/></w14:checkbox>)",
               run(checked ? "\xE2\x98\x92" : "\xE2\x98\x90"));
}

// A form with one field of every road the sheet counts: two content controls (text, check box),
// a placeholder, an underscore blank and a table blank.
std::string formBody()
{
    // Gives five fields in this order: First Name, Agree, Email, SSN, City. "City" is the text of
    // the left cell and names the empty cell to its right. Several tests rely on "Ada" being the
    // only value present at the start.
    return para(sdt(R"(<w:alias w:val="First Name"/>)", run("Ada"))) +
           para(checkbox("Agree", false)) + para(run("Email: {{Email}}")) +
           para(run("SSN: _______")) + "<w:tbl><w:tr><w:tc>" + para(run("City")) +
           "</w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>";
}

// Owns the folder along with the template, so the source file and any export beside it can be used
// as long as the form is held.
struct LoadedForm {
    test::TempDir dir;
    std::filesystem::path source;
    std::shared_ptr<const DocxFormTemplate> docxTemplate;
};

// The default name matters: tests expect "Lease.docx" as the model's file name and build their
// export paths to match it.
std::unique_ptr<LoadedForm> loadForm(std::string_view body, std::string_view name = "Lease.docx")
{
    auto form = std::make_unique<LoadedForm>();
    form->source = form->dir.write(name, test::docxArchive(body));
    form->docxTemplate = DocxFormOpening::open(form->source);
    return form;
}

std::size_t indexOf(const DocxFormSheetModel& model, std::string_view displayName)
{
    // Returns the first field with this name. ADD_FAILURE marks the test as failed without
    // stopping it, so the 0 afterwards only lets the caller carry on.
    for (std::size_t i = 0; i < model.fields().size(); ++i) {
        if (model.fields()[i].displayName == displayName) {
            return i;
        }
    }
    ADD_FAILURE() << "no field " << displayName;
    return 0;
}

// Records each call and then either throws the chosen failure or hands the bytes to the direct
// writer, so successful exports leave real files that can be reopened.
class CountingWriter final : public FormOutputWriting {
  public:
    void write(std::string_view bytes, const std::filesystem::path& destination,
               FormOutputOperation operation) const override
    {
        // Counted before the possible throw, so failed attempts are included. A count of 0
        // therefore proves that the model did not call the writer at all.
        ++writes;
        lastOperation = operation;
        if (failure) {
            throw Error("OrvaneDesk.FileIO", 1, *failure);
        }
        DirectFormOutputWriter().write(bytes, destination, operation);
    }
    std::optional<std::string> failure;
    // Mutable because the interface declares write as const, and the tests pass const writers.
    mutable int writes = 0;
    mutable std::optional<FormOutputOperation> lastOperation;
};

TEST(DocxFormSheetModel, CountsEveryKindAndStartsWithTheEnglishLoadLine)
{
    const auto form = loadForm(formBody());
    const DocxFormSheetModel model(form->docxTemplate);

    EXPECT_EQ(model.fileName(), "Lease.docx");
    // Five fields: two content controls, one placeholder, and two from the underscore and table
    // blanks. The next check makes sure the three kinds add up to the total, 2 + 1 + 2 = 5.
    const DocxFormSheetModel::Counts expected{5, 2, 1, 2};
    EXPECT_EQ(model.counts(), expected);
    EXPECT_EQ(model.counts().contentControls + model.counts().placeholders +
                  model.counts().tablesOrUnderlines,
              model.counts().fields);
    // The text control's loaded text counts; an unticked box never touched does not.
    EXPECT_EQ(model.filledCount(), 1);
    // The flag beside the text is false after loading, whereas the statuses after applying a
    // profile or exporting carry true.
    EXPECT_EQ(model.status(), (DocxFormSheetModel::Status{"Loaded 5 DOCX fields.", false}));
    EXPECT_TRUE(model.canExport());
    EXPECT_FALSE(model.errorMessage());
}

TEST(DocxFormSheetModel, AFormWithoutFieldsOffersNothingToApplyOrExport)
{
    const auto form = loadForm(para(run("Just a letter.")));
    const DocxFormSheetModel model(form->docxTemplate);

    EXPECT_EQ(model.counts(), (DocxFormSheetModel::Counts{0, 0, 0, 0}));
    EXPECT_EQ(model.filledCount(), 0);
    EXPECT_EQ(model.status().english, "Loaded 0 DOCX fields.");
    EXPECT_FALSE(model.canExport());
    // The argument says a profile is selected, so the refusal can only come from the lack of
    // fields.
    EXPECT_FALSE(model.canApplyProfile(true));
}

TEST(DocxFormSheetModel, FilledCountIgnoresBlankTextAndAnUntickedBox)
{
    const auto form = loadForm(formBody());
    DocxFormSheetModel model(form->docxTemplate);
    const std::size_t email = indexOf(model, "Email");
    const std::size_t agree = indexOf(model, "Agree");
    const std::int64_t before = model.filledCount();

    // Whitespace alone leaves the count at its start of 1. The real address raises it to 2 and the
    // tick to 3; unticking brings it back to 2.
    model.setValue(email, " \n\t ");
    EXPECT_EQ(model.filledCount(), before);
    model.setValue(email, "ada@example.com");
    EXPECT_EQ(model.filledCount(), before + 1);
    model.setChecked(agree, true);
    const std::int64_t ticked = model.filledCount();
    model.setChecked(agree, false);
    // Unticking stores the text "Off", which is not empty and yet must not count as filled.
    EXPECT_EQ(model.fields()[agree].value, "Off");
    EXPECT_EQ(model.filledCount(), ticked - 1);
}

TEST(DocxFormSheetModel, FilledCountFollowsTheOneFilledRule)
{
    const auto form = loadForm(formBody());
    DocxFormSheetModel model(form->docxTemplate);
    const std::size_t email = indexOf(model, "Email");
    // Emptied first so that the baseline leaves this field out; each case then adds exactly 1 or 0
    // to it. The cases come from a shared table, which keeps the model to the same rule as other
    // users of it.
    model.setValue(email, "");
    const std::int64_t before = model.filledCount();
    for (const auto& [value, filled] : test::filledValueCases) {
        SCOPED_TRACE(testing::Message() << "value \"" << value << "\"");
        model.setValue(email, std::string(value));
        EXPECT_EQ(model.filledCount(), before + (filled ? 1 : 0));
    }
}

TEST(DocxFormSheetModel, CheckBoxesReadTheTruthWordsAndWriteYesOrOff)
{
    struct Case {
        std::string_view value;
        bool checked;
    };
    // Surrounding whitespace and letter case do not matter, as "  Checked \n" and "X" show. The
    // last case is the empty box glyph, which reads as unticked although it is text.
    for (const Case& c : {Case{"  Checked \n", true}, Case{"X", true}, Case{"yes", true},
                          Case{"1", true}, Case{"On", true}, Case{"", false}, Case{"Off", false},
                          Case{"no", false}, Case{"\xE2\x98\x90", false}}) {
        SCOPED_TRACE(std::string(c.value));
        EXPECT_EQ(DocxFormSheetModel::checkboxValue(c.value), c.checked);
    }

    const auto form = loadForm(formBody());
    DocxFormSheetModel model(form->docxTemplate);
    // The box starts unticked with an empty value in the template. Once touched, the model writes
    // "Yes" or "Off", so "Off" differs from a box that nobody has changed.
    const std::size_t agree = indexOf(model, "Agree");
    EXPECT_FALSE(model.isChecked(agree));
    model.setChecked(agree, true);
    EXPECT_EQ(model.fields()[agree].value, "Yes");
    EXPECT_TRUE(model.isChecked(agree));
    model.setChecked(agree, false);
    EXPECT_EQ(model.fields()[agree].value, "Off");
    // The template keeps its own values.
    EXPECT_EQ(form->docxTemplate->fields[agree].value, "");
}

TEST(DocxFormSheetModel, ABlankWordFormShowsItsTickedBoxesAndNoPlaceholderAsAValue)
{
    // The control is flagged as showing its placeholder, so the prompt in it is Word's text and
    // not an answer. Reading it as a value would count Phone as filled and carry the prompt along.
    const std::string phone = para(sdt(R"(<w:alias w:val="Phone"/><w:showingPlcHdr/>)",
                                       R"(<w:r><w:rPr><w:rStyle w:val="PlaceholderText"/></w:rPr>)"
                                       "<w:t>Click or tap here to enter text.</w:t></w:r>"));
    const auto form =
        loadForm(phone + para(checkbox("Pets", true)) + para(checkbox("Smoker", false)));
    DocxFormSheetModel model(form->docxTemplate);
    // Only the ticked Pets box counts; Phone reads as empty and Smoker is unticked.
    EXPECT_EQ(model.filledCount(), 1);
    EXPECT_EQ(model.fields()[indexOf(model, "Phone")].value, "");
    EXPECT_TRUE(model.isChecked(indexOf(model, "Pets")));
    EXPECT_FALSE(model.isChecked(indexOf(model, "Smoker")));

    // Exported untouched, the document says what it said.
    const CountingWriter writer;
    // Written under another name, since the model refuses to export over its template. The
    // reopened document XML must equal the original exactly, which shows that an untouched field
    // is not rewritten.
    const auto output = form->dir / "Lease-filled.docx";
    model.exportTo(output, writer);
    EXPECT_EQ(DocxFormOpening::open(output)->documentXML, form->docxTemplate->documentXML);
}

// A control over table cells of which none is a blank is listed with its reason, not offered.
TEST(DocxFormSheetModel, AControlOverCellsWithoutABlankIsListedAsNotFillable)
{
    // Both cells already hold text, so the control offers no empty cell to fill.
    const std::string cells = "<w:tbl><w:tr><w:tc>" + para(run("Tea")) + "</w:tc><w:tc>" +
                              para(run("2.50")) + "</w:tc></w:tr></w:tbl>";
    const auto form = loadForm(sdt(test::wml::alias("Prices"), cells));
    const DocxFormSheetModel model(form->docxTemplate);
    EXPECT_TRUE(model.fields().empty());
    EXPECT_EQ(model.unfillablePlaces(),
              (std::vector<DocxFormSheetModel::UnfillablePlace>{
                  {"Prices", DocxFormSheetModel::cellsWithoutBlankReason}}));
}

TEST(DocxFormSheetModel, RepeatedNamesAreNumbered)
{
    const auto form = loadForm(para(run("{{Name}} and [Name] for {{Email}}")));
    const DocxFormSheetModel model(form->docxTemplate);
    // An assertion that stops the test, because the lines below index three fields. {{Name}} and
    // [Name] are different spellings of one name, so they are numbered in document order, while
    // Email occurs once and stays as it is.
    ASSERT_EQ(model.fields().size(), 3u);
    EXPECT_EQ(model.displayName(0), "Name #1");
    EXPECT_EQ(model.displayName(1), "Email");
    EXPECT_EQ(model.displayName(2), "Name #2");
}

TEST(DocxFormSheetModel, ApplyingAProfileFillsMatchesAndMasksSensitiveValues)
{
    // Each case pairs a profile and the user's choice about sensitive values with the SSN expected
    // afterwards.
    struct Case {
        std::string_view name;
        FormProfileValueSet profile;
        bool includeSensitive;
        bool hasSensitiveMatches;
        std::string_view expectedSSN;
    };
    const FormProfileValueSet withSSN{
        {{"first_name", "Grace"}, {"email", "grace@example.com"}, {"ssn", "123-45-6789"}}};
    // The key is present but its value is empty, which must not lead to a question about sensitive
    // values.
    const FormProfileValueSet withoutSSN{
        {{"first_name", "Grace"}, {"email", "grace@example.com"}, {"ssn", ""}}};
    const std::vector<Case> cases{
        {"sensitive values included", withSSN, true, true, "123-45-6789"},
        {"sensitive values left out", withSSN, false, true, ""},
        {"no sensitive value to ask about", withoutSSN, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto form = loadForm(formBody());
        DocxFormSheetModel model(form->docxTemplate);
        const std::size_t city = indexOf(model, "City");
        const std::size_t ssn = indexOf(model, "SSN");
        const std::size_t email = indexOf(model, "Email");
        // The profiles have no city, so this typed value has to survive applying them.
        model.setValue(city, "Rome");

        // The answer depends on the form and the profile, not on the choice passed to
        // applyProfile: the second case leaves the SSN out and still has a match.
        EXPECT_EQ(model.hasSensitiveMatches(c.profile), c.hasSensitiveMatches);
        model.applyProfile(c.profile, c.includeSensitive);

        // A place that holds a value gets the profile's as a proposal, taken only on request.
        const std::size_t firstName = indexOf(model, "First Name");
        EXPECT_EQ(model.fields()[firstName].value, "Ada");
        EXPECT_EQ(model.proposal(firstName), "Grace");
        // Email was empty, so it takes the profile's value at once and no proposal is left over.
        EXPECT_EQ(model.fields()[email].value, "grace@example.com");
        EXPECT_EQ(model.proposal(email), std::nullopt);
        EXPECT_EQ(model.fields()[ssn].value, c.expectedSSN);
        // Typed before, no profile value for it.
        EXPECT_EQ(model.fields()[city].value, "Rome");
        // The same status is expected in all three cases because First Name already holds "Ada"
        // and so always ends with a proposal.
        EXPECT_EQ(model.status(),
                  (DocxFormSheetModel::Status{
                      std::string(DocxFormSheetModel::appliedWithProposalsStatus), true}));
        // Accepting moves the proposed value into the field and clears the proposal.
        model.acceptProposal(firstName);
        EXPECT_EQ(model.fields()[firstName].value, "Grace");
        EXPECT_EQ(model.proposal(firstName), std::nullopt);

        // Only the field that matches a sensitive profile field is masked, until revealed.
        EXPECT_TRUE(model.isMasked(ssn));
        EXPECT_FALSE(model.isMasked(email));
        EXPECT_FALSE(model.isMasked(city));
        // The mask was expected in each case, even where the SSN stayed empty, so it follows the
        // field and not its content. Revealing can be undone.
        model.setRevealed(ssn, true);
        EXPECT_FALSE(model.isMasked(ssn));
        model.setRevealed(ssn, false);
        EXPECT_TRUE(model.isMasked(ssn));
    }
}

// The profile's e-mail address and citizenship are text: the boxes named after them keep their
// ticks, on the sheet and in the export; a drop-down takes only one of its own items.
TEST(DocxFormSheetModel, ApplyingAProfileLeavesBoxesTickedAndListsToTheirItems)
{
    // The item shows "France" but stores "FR". The profile below says "FRANCE", so the match has
    // to ignore case, and the field takes the item's display text rather than the profile's
    // spelling.
    const std::string items =
        R"(<w:dropDownList><w:listItem w:displayText="France" w:value="FR"/></w:dropDownList>)";
    const auto form =
        loadForm(para(checkbox("Send by email", true)) + para(checkbox("Citizen Yes", true)) +
                 para(checkbox("Citizen No", false)) +
                 para(sdt(R"(<w:alias w:val="Country"/>)" + items, "")) +
                 para(sdt(R"(<w:alias w:val="Country of residence"/>)" + items, "")));
    DocxFormSheetModel model(form->docxTemplate);
    const FormProfileValueSet profile{
        {{"email", "ada@example.com"}, {"citizenship_status", "Citizen"}, {"country", "FRANCE"}}};
    EXPECT_FALSE(model.hasSensitiveMatches(profile));
    model.applyProfile(profile, false);

    // The label matches the profile's email key, but an address is not a truth word. Writing it
    // into the box would clear the tick.
    EXPECT_TRUE(model.isChecked(indexOf(model, "Send by email")));
    EXPECT_TRUE(model.isChecked(indexOf(model, "Citizen Yes")));
    EXPECT_FALSE(model.isChecked(indexOf(model, "Citizen No")));
    EXPECT_EQ(model.fields()[indexOf(model, "Country")].value, "France");

    const CountingWriter writer;
    const auto output = form->dir / "Lease-filled.docx";
    model.exportTo(output, writer);
    const auto reread = DocxFormOpening::open(output);
    // Checked before indexing, so a lost field stops the test here instead of reading past the
    // end.
    ASSERT_EQ(reread->fields.size(), 5u);
    EXPECT_EQ(reread->fields[0].value, "Yes");
    EXPECT_EQ(reread->fields[1].value, "Yes");
    // The untouched, unticked box reads back as empty, just as it was loaded, and not as "Off".
    EXPECT_EQ(reread->fields[2].value, "");
    EXPECT_EQ(reread->fields[3].value, "France");
}

// The sheet reads the headings above each place: an emergency contact's number is neither asked
// about as the user's sensitive value nor filled, and a "Region" is only offered the state.
TEST(DocxFormSheetModel, ApplyingAProfileReadsTheHeadingAbovePlaces)
{
    // The second Name and the SSN come after the "Emergency contact" heading, while the first Name
    // and Region come before it. The two Name lines are otherwise identical, so only the heading
    // can tell them apart.
    const auto form =
        loadForm(para(run("Name: ______")) + para(run("Region: ______")) +
                 R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr>)" + run("Emergency contact") +
                 "</w:p>" + para(run("Name: ______")) + para(run("SSN: ______")));
    DocxFormSheetModel model(form->docxTemplate);
    const FormProfileValueSet profile{
        {{"full_name", "Ada Lovelace"}, {"state", "CA"}, {"ssn", "123-45-6789"}}};
    // The profile does carry an SSN, but the form's only SSN place belongs to the emergency
    // contact, so there is nothing to ask about.
    EXPECT_FALSE(model.hasSensitiveMatches(profile));
    // Sensitive values are allowed here on purpose: the SSN staying empty below is then due to the
    // heading and not to a withheld value.
    model.applyProfile(profile, true);

    ASSERT_EQ(model.fields().size(), 4u);
    EXPECT_EQ(model.fields()[0].value, "Ada Lovelace");
    EXPECT_EQ(model.fields()[1].value, "");
    // Region is empty and still gets only a proposal, so proposals are not limited to places that
    // already hold a value.
    EXPECT_EQ(model.proposal(1), std::optional<std::string>("CA"));
    // Fields 2 and 3 are the contact's Name and SSN. They get neither a value nor a proposal.
    for (const std::size_t contact : {2u, 3u}) {
        EXPECT_EQ(model.fields()[contact].value, "");
        EXPECT_EQ(model.proposal(contact), std::nullopt);
    }
}

TEST(DocxFormSheetModel, ApplyProfileNeedsASelectedProfileAndFields)
{
    const auto form = loadForm(formBody());
    const DocxFormSheetModel model(form->docxTemplate);
    // The same form with fields gives opposite answers, so the difference comes from the argument
    // alone, which says whether a profile is selected.
    EXPECT_TRUE(model.canApplyProfile(true));
    EXPECT_FALSE(model.canApplyProfile(false));
}

TEST(DocxFormSheetModel, ProposedNameIsTheTemplateNameWithFilledAndStaysShort)
{
    struct Case {
        std::string_view name;
        std::string source;
        std::string expected;
    };
    // The ending "-filled.docx" takes 12 bytes, so a stem cut to 138 bytes gives a name of 150. In
    // the last case the stem is 137 letters plus one two-byte letter. Cutting at 138 would split
    // that letter, so it is dropped whole and the name has 149 bytes.
    const std::string longStem(140, 'a');
    const std::vector<Case> cases{
        {"plain", "Lease.docx", "Lease-filled.docx"},
        {"two dots", "Lease.v2.docx", "Lease.v2-filled.docx"},
        {"control characters", "Le\tase\x7F.docx", "Le-ase--filled.docx"},
        {"long", longStem + ".docx", std::string(138, 'a') + "-filled.docx"},
        {"long with a wide letter", std::string(137, 'a') + "\xC3\xA9" + ".docx",
         std::string(137, 'a') + "-filled.docx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // The file is really created under the name being tested, because the proposal is derived
        // from the template's source path.
        const auto form = loadForm(formBody(), c.source);
        const DocxFormSheetModel model(form->docxTemplate);
        EXPECT_EQ(model.proposedExportName(), c.expected);
        EXPECT_LE(model.proposedExportName().size(), DocxFormSheetModel::maximumFileNameBytes);
    }
}

// A value the export could not place is named in the status, never reported as exported.
TEST(DocxFormSheetModel, AnExportMissingAValueSaysWhichOne)
{
    const auto form = loadForm(formBody());
    // The loaded template is shared as const, so the damage is done to a copy.
    auto damaged = std::make_shared<DocxFormTemplate>(*form->docxTemplate);
    const std::size_t email = [&] {
        for (std::size_t i = 0; i < damaged->fields.size(); ++i) {
            if (damaged->fields[i].displayName == "Email") {
                return i;
            }
        }
        return std::size_t{0};
    }();
    // The anchor now looks for text the document does not contain, so the export cannot find the
    // place for Email. City keeps its anchor and must therefore be missing from the status.
    damaged->anchors.at(damaged->fields[email].id).original = "{{Elsewhere}}";
    DocxFormSheetModel model(damaged);
    model.setValue(indexOf(model, "Email"), "ada@example.com");
    model.setValue(indexOf(model, "City"), "Paris");

    const CountingWriter writer;
    model.exportTo(form->dir / "Lease-filled.docx", writer);
    // An unplaced value is not an error: the export goes through, and the status alone carries the
    // warning.
    EXPECT_FALSE(model.errorMessage());
    EXPECT_EQ(model.status(),
              (DocxFormSheetModel::Status{
                  std::string(DocxFormSheetModel::exportedWithUnplacedStatus), true, {"Email"}}));
}

// A bound control whose data cannot be updated holds the value in every copy; the status names
// it, beside a value that could not be placed at all.
TEST(DocxFormSheetModel, AnExportWhoseBoundDataCannotBeUpdatedSaysWhichValue)
{
    // The binding refers to a custom XML item by its ID, but the fixture supplies only a document
    // body and no such data.
    const std::string title = sdt(
        test::wml::alias("Title") +
            R"(<w:dataBinding w:xpath="/ns0:a[1]/ns0:b[1]" w:prefixMappings="xmlns:ns0='urn:x'" )"
            R"(w:storeItemID="{00000000-0000-0000-0000-000000000001}"/>)",
        run("Draft"));
    // The same bound control stands twice in the document, yet the status below names Title once.
    const auto form = loadForm(para(title) + para(title) + formBody());
    DocxFormSheetModel model(form->docxTemplate);
    model.setValue(indexOf(model, "Title"), "Lease 2027");
    const CountingWriter writer;
    model.exportTo(form->dir / "Lease-filled.docx", writer);
    EXPECT_EQ(model.status(),
              (DocxFormSheetModel::Status{
                  std::string(DocxFormSheetModel::exportedWithUnboundStatus), true, {"Title"}}));

    auto damaged = std::make_shared<DocxFormTemplate>(*form->docxTemplate);
    // The index comes from the undamaged model and holds for the copy, because copying keeps the
    // order of the fields.
    const std::size_t email = indexOf(model, "Email");
    damaged->anchors.at(damaged->fields[email].id).original = "{{Elsewhere}}";
    DocxFormSheetModel both(damaged);
    both.setValue(indexOf(both, "Title"), "Lease 2027");
    both.setValue(email, "ada@example.com");
    both.exportTo(form->dir / "Lease-filled-2.docx", writer);
    // With both problems present the status has its own text, and the unplaced Email comes before
    // the unbound Title although Title stands first in the document.
    EXPECT_EQ(both.status(),
              (DocxFormSheetModel::Status{
                  std::string(DocxFormSheetModel::exportedWithUnplacedAndUnboundStatus),
                  true,
                  {"Email", "Title"}}));
}

TEST(DocxFormSheetModel, ExportWritesANewDocxAndLeavesTheTemplateAlone)
{
    const auto form = loadForm(formBody());
    // Taken before the export, so that the comparison afterwards shows the template file kept
    // every byte.
    const std::string templateBytes = test::readAll(form->source);
    DocxFormSheetModel model(form->docxTemplate);
    // The ampersand is deliberate: it has to appear as "&amp;" in the document XML, or the
    // exported part would not be well formed.
    model.setValue(indexOf(model, "Email"), "a&b@example.com");
    model.setValue(indexOf(model, "SSN"), "123-45-6789");
    model.setValue(indexOf(model, "City"), "Paris");
    model.setChecked(indexOf(model, "Agree"), true);

    const CountingWriter writer;
    const auto output = form->dir / "Lease-filled.docx";
    model.exportTo(output, writer);

    EXPECT_FALSE(model.errorMessage());
    EXPECT_EQ(model.status(), (DocxFormSheetModel::Status{"Exported filled DOCX.", true}));
    EXPECT_EQ(writer.lastOperation, FormOutputOperation::docxSingle);
    EXPECT_EQ(test::readAll(form->source), templateBytes);

    // Opening the export again shows that it is a readable DOCX, and gives access to its XML. The
    // four searches cover a placeholder, an underscore blank, a table cell and a check box.
    const auto reread = DocxFormOpening::open(output);
    const std::string& xml = reread->documentXML;
    EXPECT_NE(xml.find("Email: a&amp;b@example.com"), std::string::npos);
    EXPECT_NE(xml.find("SSN: 123-45-6789"), std::string::npos);
    EXPECT_NE(xml.find(">Paris<"), std::string::npos);
    EXPECT_NE(xml.find(R"(<w14:checked w14:val="1"/>)"), std::string::npos);
    // Still editable: the controls are there with their new text.
    ASSERT_FALSE(reread->fields.empty());
    // First Name was not changed, so its control keeps the text it was loaded with.
    EXPECT_EQ(reread->fields[0].value, "Ada");
}

TEST(DocxFormSheetModel, FailedOrRefusedExportsKeepStatusAndFields)
{
    const auto form = loadForm(formBody());
    DocxFormSheetModel model(form->docxTemplate);
    model.setValue(indexOf(model, "City"), "Paris");
    // Copies, so the comparisons after the failed and refused exports see the state from before
    // them.
    const auto fieldsBefore = model.fields();
    const auto statusBefore = model.status();

    CountingWriter failing;
    // The writer's own message must reach errorMessage word for word, while status and fields stay
    // as they were.
    failing.failure = "The file “x.docx” could not be written.";
    model.exportTo(form->dir / "x.docx", failing);
    EXPECT_EQ(model.errorMessage(), failing.failure);
    EXPECT_EQ(model.status(), statusBefore);
    EXPECT_EQ(model.fields(), fieldsBefore);
    model.dismissError();
    EXPECT_FALSE(model.errorMessage());

    // The template's own file, also under another spelling of its path.
    const CountingWriter writer;
    const std::string templateBytes = test::readAll(form->source);
    // The second target puts "/./" before the file name. It differs as text but leads to the same
    // file, so comparing the strings alone would let the template be overwritten.
    for (const auto& target : {form->source, form->dir.path() / "." / form->source.filename()}) {
        SCOPED_TRACE(target.string());
        model.exportTo(target, writer);
        EXPECT_EQ(model.errorMessage(), std::string(DocxFormSheetModel::replacesTemplateMessage));
        model.dismissError();
    }
    // The refusal comes before any write, so the writer was not called for either path.
    EXPECT_EQ(writer.writes, 0);
    EXPECT_EQ(test::readAll(form->source), templateBytes);
    EXPECT_EQ(model.status(), statusBefore);
}

TEST(DocxFormOpening, BadFilesGiveTheirSentence)
{
    const test::TempDir dir;
    // A document type declaration that defines an entity reading an outside file. It must be
    // refused for the declaration itself, even though the body holds an ordinary placeholder.
    const std::string doctypeDocument =
        R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:body><w:p><w:r><w:t>{{Name}} &x;</w:t></w:r></w:p></w:body></w:document>)";
    // An empty sentence means the exact wording is not fixed; the error then only has to have some
    // text.
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string domain;
        std::string sentence;
    };
    // The first four cases fail with the opener's own domain. The later ones keep the domain of
    // the layer that found the problem: the zip reader for the oversized and the encrypted entry,
    // the form engine for the missing main part.
    const std::vector<Case> cases{
        {"not a zip", "%PDF-1.7\n%%EOF\n", std::string(DocxFormOpening::errorDomain),
         DocxFormOpening::sentence(DocxFormOpeningError::notDocx)},
        {"empty", "", std::string(DocxFormOpening::errorDomain),
         DocxFormOpening::sentence(DocxFormOpeningError::notDocx)},
        {"password protected",
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'),
         std::string(DocxFormOpening::errorDomain),
         DocxFormOpening::sentence(DocxFormOpeningError::passwordProtected)},
        {"document type declaration", test::rawZip({{"word/document.xml", doctypeDocument}}),
         std::string(DocxFormOpening::errorDomain),
         DocxFormOpening::sentence(DocxFormOpeningError::documentTypeDeclaration)},
        {"zip bomb", test::rawZip({{"word/document.xml", test::zeroBombStream(600), 8, 1024}}),
         "OrvaneAIForms.DocxZip", ""},
        {"encrypted entry", test::rawZip({{"word/document.xml", "xxxx", 0, std::nullopt, 1}}),
         "OrvaneAIForms.DocxZip", "Encrypted DOCX zip entries are not supported."},
        {"no main part", test::rawZip({{"word/other.xml", "<x/>"}}), "OrvaneAIForms.DocxFormEngine",
         "The DOCX file does not contain a readable word/document.xml."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const auto file = dir.write(std::string(c.name) + ".docx", c.bytes);
        // The failure after open is reached only if the file was accepted. Just the program's
        // Error type is caught here; any other exception leaves the loop and fails the test.
        try {
            DocxFormOpening::open(file);
            ADD_FAILURE() << "opened";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), c.domain);
            if (!c.sentence.empty()) {
                EXPECT_EQ(std::string(error.what()), c.sentence);
            } else {
                EXPECT_FALSE(std::string(error.what()).empty());
            }
        }
    }
}

} // namespace
} // namespace orvane::app
