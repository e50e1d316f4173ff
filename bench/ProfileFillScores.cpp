// Scores the profile fill on a labelled set of forms: the official forms with the curated
// catalogue emptied, the same forms with it, and small forms built in the shapes that trip a
// keyword rule (an HR sheet with an emergency contact, a bill of sale, a petition with a
// signatory section, a comb-box return, a list-box form, an older W-4 with the employer's EIN).
// The labels (data/profile-fill-labels.txt) name the profile key of every box that is the
// applicant's own; every other box takes nothing of the profile. Forms alternate between a tuning
// half and a held-out half by the program that wrote them (a writer's forms are all tuned on or
// all held out); each form's and each half's figures are printed: writes without asking right and
// wrong, proposals right and wrong, and false errors. A false error is an error validation reports
// on a box filled with the applicant's right value, or on an empty box of another party, once the
// applicant's own boxes hold their values and nothing else is filled.
//
//   orvane_profile_fill_scores [forms-folder ...] [--list | --fields FORM]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "core/assistant/FormAssistantEngine.h"
#include "core/semantics/BoxLabel.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "core/validation/FormValidationEngine.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/ApplicantProfile.h"
#include "support/FormLayoutFixtures.h"
#include "support/PdfFixtureBuilder.h"
#include "support/WorkspaceHarness.h"

namespace {

using namespace orvane;
using test::PdfFixtureBuilder;
using Confidence = FormAssistantSuggestionConfidence;

// One scoring run over one PDF. An official form yields two of these with the same path, one with
// curated false and one with it true, so the name and not the path tells runs apart: it is the key
// into the labels, the sort key and what --fields is matched against.
struct LabelledForm {
    std::string name; // as the labels file names it
    std::filesystem::path path;
    // Picks the catalogue in score, and in main keeps the run's figures out of both halves.
    bool curated = false;
    // The PDF's producer text, "unknown", or "own fixture builder" for the built forms; tunedOn
    // reads the half from it.
    std::string writer;
};

// Counts for one form, or a running sum of several. A box whose value the fill changed counts as a
// write and is then left out of the proposals, so no box lands in both.
struct Figures {
    int rightWrites = 0;
    int wrongWrites = 0;
    int rightProposals = 0;
    int wrongProposals = 0;
    int falseErrors = 0;

    // A counter added to the struct has to be added here as well, or the totals at the end print
    // it as zero while the forms' own rows show it.
    Figures& operator+=(const Figures& other)
    {
        falseErrors += other.falseErrors;
        rightWrites += other.rightWrites;
        wrongWrites += other.wrongWrites;
        rightProposals += other.rightProposals;
        wrongProposals += other.wrongProposals;
        return *this;
    }
};

using Labels = std::map<std::string, std::map<std::string, std::string>>; // form, field, key

// Reads tab-separated lines of form, field and key. A file that can't be opened gives an empty
// map, and then every write and proposal is scored as wrong. Where a form and field come twice,
// the later line wins.
Labels readLabels(const std::filesystem::path& file)
{
    Labels labels;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string form;
        std::string field;
        std::string key;
        // The first two parts end at a tab and the third takes the rest of the line, so a space
        // after the key becomes part of it and the key no longer matches. A line with only a form
        // and a field fails the third read and is dropped.
        if (std::getline(fields, form, '\t') && std::getline(fields, field, '\t') &&
            std::getline(fields, key)) {
            labels[form][field] = key;
        }
    }
    return labels;
}

// Keeps the ASCII digits in their order and drops the rest: "12-3456" becomes "123456", and a text
// without digits becomes empty.
std::string digitsOf(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

// A written value is right where the box is the applicant's own for a key whose value it is (a
// split number's part counts).
bool writtenRight(const std::string& written, const std::string* key)
{
    // No label means the box is not the applicant's, so whatever was written there is wrong.
    if (key == nullptr) {
        return false;
    }
    const auto value = test::applicantProfile().values.find(*key);
    if (value == test::applicantProfile().values.end()) {
        return false;
    }
    if (written == value->second) {
        return true;
    }
    // The part of a split number must be nothing but digits and must appear as one run in the
    // value's digits. With a value of "123-45-6789" the boxes "123", "45" and "6789" are right,
    // and so is "123456789"; "45-" fails for its dash and "46" because 4 and 6 are not neighbours.
    const auto digits = digitsOf(written);
    return !digits.empty() && digits == digitsOf(written) && written.size() == digits.size() &&
           digitsOf(value->second).find(digits) != std::string::npos;
}

// With none, only the rows of figures are printed; outcomes adds a line for each write, proposal
// and validation error; fields prints the boxes in place of the figures.
enum class Listing { none, outcomes, fields };

// Every text box with its labels and what the fill made of it, to read why a box was (not) written.
void listFields(const FormWorkspaceStore& store,
                const std::vector<FormAssistantSuggestion>& suggestions,
                const std::map<std::string, std::string>& before)
{
    // Holds pointers into suggestions, which must outlive the map. Where a box has several
    // suggestions, try_emplace keeps the first, and only that one is shown.
    std::map<std::string, const FormAssistantSuggestion*> byField;
    for (const auto& suggestion : suggestions) {
        byField.try_emplace(suggestion.fieldID, &suggestion);
    }
    for (const auto& field : store.fields()) {
        // Button-like boxes are left out unless ALL is set in the environment; its value does not
        // matter, even an empty one counts.
        if (field.kind.isButtonLike() && std::getenv("ALL") == nullptr) {
            continue;
        }
        // A box may have no context; its printed label and section are then shown as empty.
        const auto context = store.fieldContexts().find(field.id);
        const auto found = byField.find(field.id);
        std::printf("  %s | tip=%s | line=%s | section=%s", field.fieldName.c_str(),
                    field.displayName.c_str(),
                    context == store.fieldContexts().end() ? ""
                                                           : context->second.printedLabel.c_str(),
                    context == store.fieldContexts().end() ? "" : context->second.section.c_str());
        if (found != byField.end()) {
            std::printf(" || %s %s", found->second->profileFieldID.c_str(),
                        found->second->confidence == Confidence::high ? "HIGH" : "medium/low");
        }
        const auto now = std::ranges::find(store.fields(), field.id, &PDFFormField::id);
        // The arrow marks only a changed value, so a box that already held the same text shows
        // none. at() relies on before having been taken from this same store.
        if (now->value != before.at(field.id)) {
            std::printf(" => %s", now->value.c_str());
        }
        std::printf("\n");
    }
}

// The form as the applicant fills it right: each of their own boxes holds its value (a split
// number's boxes keep what the fill wrote), nothing else is filled.
int countFalseErrors(const FormWorkspaceStore& store,
                     const std::map<std::string, std::string>& before,
                     const std::function<const std::string*(const std::string&)>& labelOf,
                     bool list)
{
    // A copy, so that the values set below are validated without touching the store.
    std::vector<PDFFormField> fields = store.fields();
    std::set<std::string> own;
    for (auto& field : fields) {
        const std::string* key = labelOf(field.fieldName);
        if (key == nullptr) {
            // Puts back what the file came with. This undoes a wrong write, which is already
            // counted as such and must not raise validation errors here too.
            field.value = before.at(field.id);
            continue;
        }
        own.insert(field.id);
        // Filling in the whole value over a right part would spoil a split number, so a right
        // write stays as it is. For the rest, at() throws if the profile lacks the key: a label
        // may only name keys that the test profile has.
        if (!writtenRight(field.value, key)) {
            field.value = test::applicantProfile().values.at(*key);
        }
    }
    const auto& contexts = store.fieldContexts();
    int count = 0;
    // Validation sees the corrected copy, with the store's form ID and contexts, so the errors
    // left are not caused by the fill's own mistakes.
    for (const auto& issue :
         FormValidationEngine::shared().validate(fields, store.formID(), contexts)) {
        if (issue.severity != ValidationIssue::Severity::error) {
            continue;
        }
        // An issue whose ID matches no box can't be put down to the applicant or another party, so
        // it is not counted.
        const auto field = std::ranges::find(fields, issue.fieldID, &PDFFormField::id);
        if (field == fields.end()) {
            continue;
        }
        // The display name and field name are there for every box; the three printed texts stay
        // empty where the store has no context, and namesAnotherParty then judges by the names
        // alone.
        BoxLabel::Texts texts{field->displayName, field->fieldName, {}, {}, {}};
        if (const auto context = contexts.find(field->id); context != contexts.end()) {
            texts.printedLabel = context->second.printedLabel;
            texts.printedRow = context->second.printedRow;
            texts.section = context->second.section;
        }
        // "Off" is how PDF writes an unticked check box, so it counts as empty. An error on the
        // applicant's own box is false whatever it says, since the box holds the right value; on a
        // box without a label it is false only if the box is empty and its texts name another
        // party.
        const bool empty = field->value.empty() || field->value == "Off";
        const bool wrong = own.contains(field->id) || (empty && BoxLabel::namesAnotherParty(texts));
        count += wrong ? 1 : 0;
        if (list) {
            std::printf("  %s error %s: %s\n", wrong ? "FALSE" : "other", field->fieldName.c_str(),
                        issue.message.c_str());
        }
    }
    return count;
}

// Loads the form, notes its values, asks for suggestions, applies the profile and compares. The
// order matters: a write is recognised by its changed value, so both the notes and the suggestions
// must be taken before applyProfile.
Figures score(const LabelledForm& form, const Labels& labels, Listing listing)
{
    const bool list = listing == Listing::outcomes;
    // Declared before the store so that it is destroyed after it; the store is built from its
    // autosave and folders.
    test::WorkspaceHarness workspace;
    // The curated and the plain run differ only in the catalogue: the plain one gets an empty one,
    // and all other collaborators are set up alike.
    auto store = std::make_unique<FormWorkspaceStore>(FormWorkspaceStore::Collaborators{
        .autosaveStore = workspace.autosave(),
        .visualTemplateStore = VisualFieldTemplateStore(workspace.folders, test::fixedNow),
        .now = test::fixedNow,
        .curatedCatalogue = form.curated ? CuratedFormSemanticsStore::loadShared()
                                         : std::make_shared<const CuratedFormSemanticsCatalog>(),
    });
    store->load(form.path);
    const auto own = labels.find(form.name);
    // Returns a pointer into labels, or null both for a box without a label and for a form the
    // labels don't mention. A form missing from the labels therefore has all its writes scored as
    // wrong.
    const auto labelOf = [&](const std::string& fieldName) -> const std::string* {
        if (own == labels.end()) {
            return nullptr;
        }
        const auto found = own->second.find(fieldName);
        return found == own->second.end() ? nullptr : &found->second;
    };
    // Values and names as loaded, by field ID: writes are found by ID, while the labels go by
    // field name.
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> names;
    for (const auto& field : store->fields()) {
        before[field.id] = field.value;
        names[field.id] = field.fieldName;
    }
    const auto suggestions = FormAssistantEngine::suggestProfileFills(
        store->fields(), store->formID(), test::applicantProfile(),
        ProfileFieldSchema::defaultFields(), store->fieldContexts(), {});
    store->applyProfile(test::applicantProfile(), true);
    // The empty figures returned here are not added up: main skips them for this listing.
    if (listing == Listing::fields) {
        listFields(*store, suggestions, before);
        return {};
    }
    Figures figures;
    std::map<std::string, bool> writtenIDs;
    for (const auto& field : store->fields()) {
        // Only a change counts. A box that came filled in and keeps its text is neither a right
        // nor a wrong write.
        if (field.value == before[field.id]) {
            continue;
        }
        writtenIDs[field.id] = true;
        const bool right = writtenRight(field.value, labelOf(field.fieldName));
        (right ? figures.rightWrites : figures.wrongWrites) += 1;
        if (list) {
            std::printf("  %s write %s = %s\n", right ? "right" : "WRONG", field.fieldName.c_str(),
                        field.value.c_str());
        }
    }
    // Counts what is left for the applicant to decide: suggestions that have a value, were not
    // written and are below high confidence. A high one is passed over even if its box did not
    // change.
    for (const auto& suggestion : suggestions) {
        if (!suggestion.hasProfileValue || writtenIDs.contains(suggestion.fieldID) ||
            suggestion.confidence == Confidence::high) {
            continue;
        }
        // Here the keys must be equal, which is stricter than for writes, where the value decides:
        // a suggestion under another key is wrong even if both keys hold the same text.
        const auto* key = labelOf(names[suggestion.fieldID]);
        const bool right = key != nullptr && *key == suggestion.profileFieldID;
        (right ? figures.rightProposals : figures.wrongProposals) += 1;
        if (list) {
            std::printf("  %s proposal %s <- %s\n", right ? "right" : "wrong",
                        names[suggestion.fieldID].c_str(), suggestion.profileFieldID.c_str());
        }
    }
    // Runs on the filled store, because it keeps the right parts of split numbers that the fill
    // wrote.
    figures.falseErrors = countFalseErrors(*store, before, labelOf, list);
    return figures;
}

// The shapes the keyword rules got wrong, built small.
std::vector<std::pair<std::string, PdfFixtureBuilder>> builtForms()
{
    // The names given here get "built/" in front in main, and the labels are looked up under that
    // longer name, so renaming a form cuts it off from its labels.
    std::vector<std::pair<std::string, PdfFixtureBuilder>> forms;
    // Adds a text box 18 points high whose lower left corner is at x, y: with y 700 and the
    // defaults the box is 72, 700, 272, 718.
    const auto field = [](PdfFixtureBuilder& b, std::string name, double y, std::string tooltip,
                          double x = 72, double width = 200) {
        b.textField({.name = std::move(name),
                     .rect = {x, y, x + width, y + 18},
                     .tooltip = std::move(tooltip)});
    };
    forms.emplace_back("hr-sheet.pdf", test::hrSheetForm());
    // "Printed Name" and "State" name no party in their own text; only the "Seller" heading above
    // and the field names tell whose they are.
    const std::vector<test::PlainFormRow> billOfSale{
        {740, "Bill of Sale"},
        {710, "Seller"},
        {680, "Seller's Name", "seller_name"},
        {650, "Seller's Address", "seller_address"},
        {620, "Printed Name", "seller_print"},
        {590, "State", "seller_state"},
        {540, "Buyer"},
        {510, "Buyer's Name", "buyer_name"},
        {480, "Buyer's Phone", "buyer_phone"},
    };
    forms.emplace_back("bill-of-sale.pdf", test::plainForm(billOfSale));
    // The name and email rows of Part 8 read like an applicant's own; the heading of the part is
    // what ties them to a signatory.
    const std::vector<test::PlainFormRow> petition{
        {740, "Part 1. Information About the Petitioner"},
        {700, "Company or Organization Name", "company"},
        {670, "Current Number of Employees", "employees"},
        {640, "Gross Annual Income", "income"},
        {590, "Part 6. Proposed Employment"},
        {560, "Job Title", "job"},
        {510, "Part 8. Signature of Authorized Signatory"},
        {480, "Family Name (Last Name)", "sig_family"},
        {450, "Given Name (First Name)", "sig_given"},
        {420, "Title", "sig_title"},
        {390, "Email Address", "sig_email"},
    };
    forms.emplace_back("petition.pdf", test::plainForm(petition));
    {
        PdfFixtureBuilder b;
        b.page();
        b.text(72, 740, "Tax Return");
        field(b, "fname", 700, "First name");
        // Bit 24, counting from zero, is the comb flag of PDF text fields, which spreads the text
        // over maxLen equal cells. Nine cells take a social security number's digits but not its
        // two dashes.
        b.textField({.name = "ssn_comb",
                     .rect = {72, 660, 272, 678},
                     .tooltip = "Social security number",
                     .maxLen = 9,
                     .flags = 1 << 24});
        // Eight cells hold a date without separators, year first: 1 February 1980 would be
        // 19800201.
        b.textField({.name = "dob_comb",
                     .rect = {72, 620, 272, 638},
                     .tooltip = "Date of birth (YYYYMMDD)",
                     .maxLen = 8,
                     .flags = 1 << 24});
        forms.emplace_back("comb-return.pdf", std::move(b));
    }
    {
        PdfFixtureBuilder b;
        b.page();
        b.text(72, 740, "Registration");
        // A list box beside a box with the default isCombo below: both take a value from fixed
        // options and not free text.
        b.choiceField({.name = "state_list",
                       .rect = {72, 700, 272, 718},
                       .tooltip = "State",
                       .isCombo = false,
                       .options = {{{}, "CA"}, {{}, "IL"}, {{}, "NY"}}});
        b.choiceField({.name = "city_combo",
                       .rect = {72, 660, 272, 678},
                       .tooltip = "City",
                       .options = {{{}, "Chicago"}, {{}, "Peoria"}}});
        // The field name says nothing about a last name; only the tooltip does.
        field(b, "record", 620, "Last name");
        forms.emplace_back("list-box.pdf", std::move(b));
    }
    {
        PdfFixtureBuilder b;
        b.page();
        b.text(72, 740, "Form W-4 (2019) Employee's Withholding Allowance Certificate");
        field(b, "f1_01", 700, "Your first name and middle initial");
        field(b, "f1_02", 670, "Last name");
        field(b, "f1_03", 640, "Your social security number");
        b.text(72, 590, "Employer: Complete lines 8 and 10");
        field(b, "f1_08", 560, "Employer's name and address");
        b.text(72, 530, "10 Employer identification number (EIN)");
        // The number is split two and seven digits over boxes that have no tooltip, only the
        // printed line above. They come filled in, so overwriting either shows up as a write, and
        // countFalseErrors puts 98 and 7654321 back.
        b.textField({.name = "f1_10a", .rect = {72, 500, 112, 518}, .value = "98", .maxLen = 2});
        b.textField(
            {.name = "f1_10b", .rect = {120, 500, 240, 518}, .value = "7654321", .maxLen = 7});
        forms.emplace_back("Form W-4 older.pdf", std::move(b));
    }
    const std::vector<test::PlainFormRow> refund{
        {740, "Refund"},
        {710, "Direct Deposit"},
        {680, "Routing number", "routing"},
        {650, "Account number", "account"},
        {620, "Name(s) as it appears on the bank account", "holders"},
    };
    forms.emplace_back("refund-deposit.pdf", test::plainForm(refund));
    forms.emplace_back("passport.pdf", test::passportStyleForm());
    forms.emplace_back("older-w9.pdf", test::olderW9StyleForm(false));
    return forms;
}

// The program that wrote a PDF, from its information dictionary.
std::string writerOf(const std::filesystem::path& path)
{
    // Opening a file that is not a readable PDF throws, and nothing here catches it, so one such
    // file in a folder ends the run. Suppressed warnings keep the figures readable.
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.string().c_str());
    auto producer = pdf.getTrailer().getKey("/Info").getKey("/Producer");
    return producer.isString() ? producer.getUTF8Value() : std::string("unknown");
}

// The writers tuned on; every other writer's forms are held out.
bool tunedOn(const std::string& writer)
{
    // Matches any part of the producer text, so a version number after the name does no harm.
    // "unknown" matches none of the four and is held out.
    for (const std::string_view tuned :
         {"Designer 6.5", "PDFium", "Acrobat Distiller", "own fixture builder"}) {
        if (writer.find(tuned) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

// Gathers forms from the folders and from builtForms, sorts them, scores each and adds its figures
// to one of three totals.
int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> folders;
    Listing listing = Listing::none;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The last of --list and --fields sets the listing, but the form name stays: "--fields X
        // --list" prints the outcomes of X alone.
        if (argument == "--list") {
            listing = Listing::outcomes;
        } else if (argument == "--fields" && i + 1 < argc) {
            listing = Listing::fields;
            only = argv[++i];
        } else {
            folders.emplace_back(argument);
        }
    }
    if (folders.empty()) {
        const std::filesystem::path official = ORVANE_DEFAULT_OFFICIAL_FORMS;
        folders = {official, official.parent_path() / "more"};
    }
    const Labels labels = readLabels(ORVANE_PROFILE_FILL_LABELS);
    test::WorkspaceHarness scratch;
    std::vector<LabelledForm> forms;
    for (const auto& folder : folders) {
        // A folder that doesn't exist is passed over silently; the built forms are scored in any
        // case.
        if (!std::filesystem::is_directory(folder)) {
            continue;
        }
        // A form in "more" is named "more/x.pdf", one in "official" just "x.pdf". An empty prefix
        // is also what marks a form as official below.
        const std::string prefix =
            folder.filename() == "official" ? "" : folder.filename().string() + "/";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".pdf") {
                const std::string name = prefix + entry.path().filename().string();
                const std::string writer = writerOf(entry.path());
                forms.push_back({name, entry.path(), false, writer});
                // Only the official forms have curated data.
                if (prefix.empty()) {
                    // The copy is looked up in the labels as "curated/" plus the name, so it needs
                    // label lines of its own.
                    forms.push_back({"curated/" + name, entry.path(), true, writer});
                }
            }
        }
    }
    for (auto& [name, builder] : builtForms()) {
        // Scratch must live until the scoring is done, as the forms are read again from the paths
        // written here.
        forms.push_back(
            {"built/" + name, scratch.writeForm(builder, name), false, "own fixture builder"});
    }
    // Directory order is unspecified; sorting by name lets the output of two runs be compared line
    // by line.
    std::sort(forms.begin(), forms.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    const auto print = [](const std::string& name, const std::string& writer, const Figures& f) {
        std::printf("%-36s %-28.28s writes right %3d wrong %3d  proposals right %3d wrong %3d  "
                    "false errors %2d\n",
                    name.c_str(), writer.c_str(), f.rightWrites, f.wrongWrites, f.rightProposals,
                    f.wrongProposals, f.falseErrors);
    };
    // Index 0 is the tuning half and 1 the held-out half. Curated runs are summed apart, since the
    // same PDFs already count in a half through their plain run.
    Figures halves[2];
    Figures curated;
    for (const auto& form : forms) {
        // The name must match in full, prefix included, such as "built/hr-sheet.pdf". If none
        // does, only the three totals are printed, all zero.
        if (!only.empty() && form.name != only) {
            continue;
        }
        if (listing != Listing::none) {
            std::printf("%s\n", form.name.c_str());
        }
        const Figures figures = score(form, labels, listing);
        if (listing == Listing::fields) {
            continue;
        }
        print(form.name, form.writer, figures);
        if (form.curated) {
            curated += figures;
            continue;
        }
        halves[tunedOn(form.writer) ? 0 : 1] += figures;
    }
    print("tuning half", "", halves[0]);
    print("held-out half", "", halves[1]);
    print("curated forms", "", curated);
    return 0;
}
