/*
 * Drives the batch engine over forms with check boxes and radio groups, built in memory or read
 * from the official test forms, to check how a table cell picks a button. A form is scanned into a
 * field list with one entry per widget; that list, the mappings and a table then go through the
 * dry run and the generation. The written PDF is read back either as raw /V and /AS names by
 * buttonStates or by a second scan that gives "Yes" or "Off" per widget. The last test also
 * recovers data from its output and fills the form again with it.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/BatchFormEngine.h"
#include "core/batch/detail/DryRunChecks.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "support/PdfFixtureBuilder.h"
#include "support/PdfOutputInspector.h"
#include "support/ShippedCatalogue.h"
#include "support/TempDir.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

namespace orvane {
namespace {

using test::PdfFixtureBuilder;

// Buttons as published forms make them: a check box "Selection" of three widgets whose on-states
// differ ("Book", "Card", "Both"), a radio group "Gender" whose on-states are only positions with
// its names in /Opt, and a lone check box "agree". With `lastOn`, each button field has its last
// widget on ("Both", "2").
PdfDocument buttonForm(bool lastOn = false)
{
    // Makes one field node whose kids are its widgets, so /FT, /V and /Opt sit on the parent and
    // each widget holds just its own /AS and appearances. buttonStates relies on this shape when
    // it goes from a widget to its /Parent.
    const auto field = [lastOn](const std::string& name, const std::string& entries,
                                const std::vector<std::string>& states, double y) {
        PdfFixtureBuilder::FieldNode node{
            .name = name, .entries = entries + " /V /" + (lastOn ? states.back() : "Off")};
        for (std::size_t i = 0; i < states.size(); ++i) {
            // With three states only i == 2 can be on, and the /V written above names that same
            // state, so the field value and the widget appearances agree from the start.
            const bool on = lastOn && i + 1 == states.size();
            // Widgets stand side by side, 12 wide and 40 apart: x is 72, 112 and 152 for three
            // states.
            const double x = 72 + 40 * static_cast<double>(i);
            node.kids.push_back({.widget = PdfFixtureBuilder::Widget{
                                     .rect = {x, y, x + 12, y + 12},
                                     .entries = "/AS /" + (on ? states[i] : "Off"),
                                     .appearances = {{states[i], "0 0 12 12 re f"}, {"Off", ""}}}});
        }
        return node;
    };
    PdfFixtureBuilder b;
    // The order of the calls below fixes the indices the tests use after a scan: 0 is full_name, 1
    // to 3 are Selection, 4 to 6 are Gender and 7 is agree. A field added in between would shift
    // them.
    b.page();
    b.textField({.name = "full_name", .rect = {72, 700, 372, 720}});
    b.field(field("Selection", "/FT /Btn", {"Book", "Card", "Both"}, 600));
    b.field(field("Gender", "/FT /Btn /Ff 49152 /Opt [(Choice1) (Choice2) (Choice3)]",
                  {"0", "1", "2"}, 560));
    b.checkBox({.name = "agree", .rect = {72, 520, 84, 532}});
    return PdfDocument::fromBytes(b.build());
}

// Per field name, its /V and its widgets' /AS in page order, as a reader of the file sees them.
struct ButtonStates {
    // Names keep their leading slash, as QPDF returns them, so expected values are written "/Card"
    // and "/Off".
    std::string value;
    std::vector<std::string> appearanceStates;
    // Lets a whole field be compared in one EXPECT_EQ, so a right /V with a wrong widget state
    // still fails.
    bool operator==(const ButtonStates&) const = default;
};

// Walks the annotations of the pages instead of the field tree, which gives the widget states in
// page order, and gathers the widgets of one field under its name. It reads the file through QPDF
// and not through the scanner, so a mistake shared by scanner and writer would still show.
std::map<std::string, ButtonStates> buttonStates(const std::string& bytes)
{
    const auto pdf = test::openStrict(bytes);
    std::map<std::string, ButtonStates> states;
    for (auto& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
        auto annots = page.getObjectHandle().getKey("/Annots");
        for (int i = 0; i < annots.getArrayNItems(); ++i) {
            auto widget = annots.getArrayItem(i);
            // A field with a single widget may be merged with it into one dictionary, which then
            // has /T itself. A widget of a group has no /T, and its name, type and value are read
            // from the parent.
            auto field = widget.hasKey("/T") ? widget : widget.getKey("/Parent");
            if (field.getKey("/FT").getName() != "/Btn") {
                continue;
            }
            // The first widget of a field creates the entry and later ones append to it. The value
            // is assigned again for each widget, which changes nothing, as the widgets of a field
            // share one /V.
            auto& entry = states[field.getKey("/T").getUTF8Value()];
            entry.value = field.getKey("/V").getName();
            entry.appearanceStates.push_back(widget.getKey("/AS").getName());
        }
    }
    return states;
}

bool hasPdftk()
{
    // The shell's "command -v" exits with 0 when the program is found. Where it is missing, the
    // comparison with pdftk is left out and the test still runs its other checks.
    return std::system("command -v pdftk >/dev/null 2>&1") == 0;
}

// The FieldValue that `pdftk dump_data_fields_utf8` gives a field.
std::string dumpedValue(const std::string& dump, const std::string& name)
{
    // The newline after the name keeps a name from matching a longer one that begins the same way.
    // If the name is not found, the next search starts at npos and finds nothing either, so one
    // check after both searches is enough.
    const auto field = dump.find("FieldName: " + name + "\n");
    const auto value = dump.find("FieldValue: ", field);
    if (field == std::string::npos || value == std::string::npos) {
        return "(none)";
    }
    const auto start = value + std::string_view("FieldValue: ").size();
    // Takes the rest of the line: "FieldValue: Card" followed by a newline gives "Card".
    return dump.substr(start, dump.find('\n', start) - start);
}

// Gives the first entry with this name, which for a button field is its first widget, since the
// scan lists one entry per widget. The reference points into the caller's vector, so that vector
// must outlive it. An unknown name throws, which ends the test as failed instead of going on with
// a wrong field.
const PDFFormField& fieldNamed(const std::vector<PDFFormField>& fields, const std::string& name)
{
    for (const PDFFormField& field : fields) {
        if (field.fieldName == name) {
            return field;
        }
    }
    throw std::out_of_range(name);
}

// One record for the test below: the three cells put in the table, the errors they must raise, and
// the button states the written file must show. For a refused record the states still serve to
// check the fields that fieldsForRow returns.
struct CellCase {
    std::string_view name;
    std::string selection;
    std::string gender;
    std::string agree;
    // The ends of the errors of Selection, Gender and agree; none when the record has no issue.
    std::vector<std::string> errors;
    ButtonStates selectionStates;
    ButtonStates genderStates;
    ButtonStates agreeStates;
};

// A column mapped to one widget of a button field may name any widget of that field by its
// on-state or its /Opt entry, as field-data files do: that widget turns on and the field's other
// widgets off, in the dry run and in the files written. The check-box words keep their meaning
// for the mapped widget; a cell that names nothing of the field is still refused.
TEST(BatchButtonCells, ACellNamingAWidgetSelectsItInTheDryRunAndTheFile)
{
    const PdfDocument form = buttonForm();
    const auto fields = PDFFormScanner::scan(form, test::shippedCatalogue());
    ASSERT_EQ(fields.size(), 8U);
    // Index 4 is the first Gender widget. Its on-state is just "0", so the readable name has to
    // come from the first /Opt entry.
    EXPECT_EQ(fields[4].buttonOption.value_or(""), "Choice1");
    // One column per field, on the field's first widget, as the suggestion maps them.
    const std::vector<std::string> headers = {"full_name", "Selection", "Gender", "agree"};
    const auto mappings = BatchFormEngine::suggestMappings(fields, headers);
    ASSERT_EQ(mappings.size(), 4U);
    EXPECT_EQ(mappings[1].fieldID, fieldNamed(fields, "Selection").id);
    EXPECT_EQ(mappings[2].fieldID, fieldNamed(fields, "Gender").id);

    // Same order as the errors of a CellCase, because errors[i] is matched with buttonNames[i]
    // when the full message is built.
    const std::string buttonNames[] = {"Selection", "Gender", "agree"};
    const ButtonStates allOff{"/Off", {"/Off", "/Off", "/Off"}};
    // "Choice2" is the second /Opt entry and so turns on the widget with state "1". The refused
    // case shows two limits: "card" differs from the state "Card" in case alone, and "Card" and
    // "Book" are states of Selection given to Gender and agree, which do not know them. "TRUE",
    // "x" and "1" name no widget here by state or option, except that they are yes words, so they
    // turn on the mapped first widget.
    const CellCase cases[] = {
        {"names by on-state and by /Opt entry",
         "Card",
         "Choice2",
         "Yes",
         {},
         {"/Card", {"/Off", "/Card", "/Off"}},
         {"/1", {"/Off", "/1", "/Off"}},
         {"/Yes", {"/Yes"}}},
        {"surrounding blanks are trimmed like the yes words",
         " Both ",
         "Choice3 ",
         "no",
         {},
         {"/Both", {"/Off", "/Off", "/Both"}},
         {"/2", {"/Off", "/Off", "/2"}},
         {"/Off", {"/Off"}}},
        {"yes words turn on the mapped widget, as before",
         "x",
         "TRUE",
         "1",
         {},
         {"/Book", {"/Book", "/Off", "/Off"}},
         {"/0", {"/0", "/Off", "/Off"}},
         {"/Yes", {"/Yes"}}},
        {"a cell naming nothing of its field is refused",
         "card",
         "Card",
         "Book",
         {"received \"card\".", "received \"Card\".", "received \"Book\"."},
         allOff,
         allOff,
         {"/Off", {"/Off"}}},
    };
    const test::TempDir folder;
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are keyed by header, so each cell is found through the sourceColumn of its mapping
        // and not by its position.
        const BatchDataTable table{"data.csv",
                                   headers,
                                   {BatchDataRow{{"full_name", "Ana"},
                                                 {"Selection", c.selection},
                                                 {"Gender", c.gender},
                                                 {"agree", c.agree}}}};
        std::vector<std::string> errors;
        const auto dryRun = BatchFormEngine::dryRun(form, fields, std::nullopt, table, mappings);
        ASSERT_EQ(dryRun.size(), 1U);
        // Gathers the messages of every issue, whatever its severity, so a case with no expected
        // errors also fails on a mere warning.
        for (const auto& issue : dryRun[0].issues) {
            errors.push_back(issue.message);
        }
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.errors.size(); ++i) {
            // Rebuilds the whole message from the display name and the case's ending, for example
            // the Selection text closing with: received "card". The comparison below then covers
            // the number and the order of the issues as well.
            expected.push_back(fieldNamed(fields, buttonNames[i]).displayName +
                               " must be Yes/No, TRUE/FALSE, 1/0, X, or blank; " + c.errors[i]);
        }
        EXPECT_EQ(errors, expected);

        // The values the dry run checks are those the file gets.
        const auto filled = batch::detail::fieldsForRow(fields, table.rows[0],
                                                        batch::detail::mappingIndex(mappings));
        // Several entries share a fieldName, one per widget, so their values are collected in scan
        // order and can be compared widget by widget with the expected states.
        std::map<std::string, std::vector<std::string>> values;
        for (const PDFFormField& field : filled) {
            if (field.kind.isButtonLike()) {
                values[field.fieldName].push_back(field.value);
            }
        }
        // A filled field entry holds "Yes" or "Off" for its own widget and not the state's name,
        // so {"/Off", "/Card", "/Off"} becomes {"Off", "Yes", "Off"} before the comparison.
        const auto onOff = [](const ButtonStates& states) {
            std::vector<std::string> shown;
            for (const auto& state : states.appearanceStates) {
                shown.push_back(state == "/Off" ? "Off" : "Yes");
            }
            return shown;
        };
        // These checks also run for the refused record, where all widgets are expected to stay
        // "Off", as in the template.
        EXPECT_EQ(values["Selection"], onOff(c.selectionStates));
        EXPECT_EQ(values["Gender"], onOff(c.genderStates));
        EXPECT_EQ(values["agree"], onOff(c.agreeStates));

        // A directory per case keeps the outputs apart. The slash in the first case's name makes
        // its path two levels deep.
        const auto output = folder / std::string(c.name);
        // Flattening is off because buttonStates needs the fields and their widgets in the written
        // file.
        const auto result = BatchFormEngine::generate(
            form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "data.csv",
            std::nullopt, table, mappings, output,
            {.flattenOutput = false, .includeIndividualPDFs = true, .includeReports = false});
        ASSERT_EQ(result.rows.size(), 1U);
        // A record with errors gives a row marked as skipped, so there is no output to open for it
        // and the checks further down do not apply.
        if (!c.errors.empty()) {
            EXPECT_EQ(result.rows[0].status, BatchRowStatus::skipped);
            continue;
        }
        EXPECT_EQ(result.rows[0].status, BatchRowStatus::generated)
            << result.rows[0].message.value_or("");
        // Has to be fatal, since the optional file name is dereferenced on the next line.
        ASSERT_TRUE(result.rows[0].outputFileName);
        const auto states = buttonStates(test::readAll(output / *result.rows[0].outputFileName));
        EXPECT_EQ(states.at("Selection"), c.selectionStates);
        EXPECT_EQ(states.at("Gender"), c.genderStates);
        EXPECT_EQ(states.at("agree"), c.agreeStates);
        // The path is put in single quotes for the shell because the case names used as
        // directories contain blanks.
        if (hasPdftk()) {
            // Another tool reads the same choice, giving the radio button by its /Opt name.
            const auto dump =
                test::runCommand("pdftk '" + (output / *result.rows[0].outputFileName).string() +
                                 "' dump_data_fields_utf8");
            ASSERT_EQ(dump.exitCode, 0) << dump.output;
            // Drops the slash of the name, so "/1" becomes "1".
            const std::string gender = c.genderStates.value.substr(1);
            EXPECT_EQ(dumpedValue(dump.output, "Selection"), c.selectionStates.value.substr(1));
            // Turns the position into its option name: state "1" gives "Choice2". "Off" is passed
            // through first, since std::stoi would throw on it.
            EXPECT_EQ(dumpedValue(dump.output, "Gender"),
                      gender == "Off" ? gender : "Choice" + std::to_string(std::stoi(gender) + 1));
        }
    }
}

// On-states written with #xx escapes, as form makers write names beyond plain ASCII letters
// ("/m#c3#a4nnlich", "/kein#20Eintrag"), are compared decoded: the cells "männlich" and
// "kein Eintrag" name those widgets, in the dry run and in the file written.
TEST(BatchButtonCells, EscapedOnStatesAreComparedDecoded)
{
    PdfFixtureBuilder::FieldNode node{.name = "Geschlecht",
                                      .entries = "/FT /Btn /Ff 49152 /V /Off"};
    // "#c3#a4" stands for the two UTF-8 bytes of "ä" and "#20" for a blank. The plain "weiblich"
    // sits between them to show that names without escapes go the same way.
    const std::vector<std::string> states = {"m#c3#a4nnlich", "weiblich", "kein#20Eintrag"};
    for (std::size_t i = 0; i < states.size(); ++i) {
        const double x = 72 + 40 * static_cast<double>(i);
        node.kids.push_back({.widget = PdfFixtureBuilder::Widget{
                                 .rect = {x, 600, x + 12, 612},
                                 .entries = "/AS /Off",
                                 .appearances = {{states[i], "0 0 12 12 re f"}, {"Off", ""}}}});
    }
    PdfFixtureBuilder b;
    b.page();
    b.field(node);
    const PdfDocument form = PdfDocument::fromBytes(b.build());
    const auto fields = PDFFormScanner::scan(form, test::shippedCatalogue());
    ASSERT_EQ(fields.size(), 3U);
    const std::vector<std::string> headers = {"Geschlecht"};
    // Written by hand and aimed at the first widget, so the cells for widgets 1 and 2 must move
    // the choice away from the mapped one.
    const std::vector<BatchFieldMapping> mappings = {{fields[0].id, fields[0].fieldName,
                                                      fields[0].displayName, "Geschlecht", 1.0,
                                                      std::nullopt}};
    struct Case {
        std::string cell;
        // Index of the widget the cell names, which is also its index in the scan, as this form
        // has no other field.
        std::size_t on;
    };
    const test::TempDir folder;
    // The blanks around "weiblich" are part of the test: the cell must be trimmed before it is
    // compared with the decoded states.
    for (const Case& c : {Case{"männlich", 0}, Case{"kein Eintrag", 2}, Case{" weiblich ", 1}}) {
        SCOPED_TRACE(c.cell);
        const BatchDataTable table{"data.csv", headers, {BatchDataRow{{"Geschlecht", c.cell}}}};
        const auto dryRun = BatchFormEngine::dryRun(form, fields, std::nullopt, table, mappings);
        ASSERT_EQ(dryRun.size(), 1U);
        EXPECT_TRUE(dryRun[0].issues.empty())
            << (dryRun[0].issues.empty() ? "" : dryRun[0].issues[0].message);
        // The index differs in each of the three cases, so it can serve as the name of the output
        // directory.
        const auto output = folder / std::to_string(c.on);
        const auto result = BatchFormEngine::generate(
            form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "data.csv",
            std::nullopt, table, mappings, output,
            {.flattenOutput = false, .includeIndividualPDFs = true, .includeReports = false});
        ASSERT_EQ(result.rows.size(), 1U);
        ASSERT_EQ(result.rows[0].status, BatchRowStatus::generated)
            << result.rows[0].message.value_or("");
        // Scans the output again instead of comparing raw /AS names, so the expectations need not
        // care how the writer spells the escapes.
        const auto written = PDFFormScanner::scan(
            PdfDocument::fromBytes(test::readAll(output / *result.rows[0].outputFileName)),
            test::shippedCatalogue());
        ASSERT_EQ(written.size(), 3U);
        for (std::size_t i = 0; i < written.size(); ++i) {
            // Checks the widgets that must be off as well, so a second button left on would fail.
            EXPECT_EQ(written[i].value, i == c.on ? "Yes" : "Off") << i;
        }
    }
}

// The same escaped on-states along the wizard's whole road, for a radio group and a check box of
// three widgets: a data file of 25 rows is read from disk (written with the "ä" composed and
// decomposed), its "Geschlecht" column is mapped by the automatic suggestion, and no row is
// refused by the dry run or the generation; each written form has the named widget on.
TEST(BatchButtonCells, EscapedOnStatesPassMappingDryRunAndGeneration)
{
    const std::vector<std::string> states = {"m#c3#a4nnlich", "weiblich", "kein#20Eintrag"};
    // In the order of the states above, so cells[i] names widget i. The first entry is replaced
    // below by the spelling under test.
    const std::vector<std::string> cells = {"männlich", "weiblich", "kein Eintrag"};
    struct Case {
        const char* name;
        std::string flags;
        std::string composedA;
    };
    // "\xc3\xa4" is "ä" as one code point, and "a\xcc\x88" is an "a" followed by a combining
    // diaeresis. The bytes differ though the text reads the same, and the on-state in the form is
    // composed, so the decomposed case matches only if the comparison evens out the two forms.
    const Case cases[] = {
        {"radio group, composed", "/Ff 49152", "\xc3\xa4"},
        {"radio group, decomposed", "/Ff 49152", "a\xcc\x88"},
        {"check box, composed", "", "\xc3\xa4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are the only difference between the radio group and the check box of three
        // widgets; the check box adds no /Ff at all.
        PdfFixtureBuilder::FieldNode node{.name = "Geschlecht",
                                          .entries = "/FT /Btn " + c.flags + " /V /Off"};
        for (std::size_t i = 0; i < states.size(); ++i) {
            const double x = 72 + 40 * static_cast<double>(i);
            node.kids.push_back({.widget = PdfFixtureBuilder::Widget{
                                     .rect = {x, 600, x + 12, 612},
                                     .entries = "/AS /Off",
                                     .appearances = {{states[i], "0 0 12 12 re f"}, {"Off", ""}}}});
        }
        PdfFixtureBuilder b;
        b.page();
        b.textField({.name = "Name", .rect = {72, 700, 372, 720}});
        b.field(node);
        const PdfDocument form = PdfDocument::fromBytes(b.build());
        const PDFFormScan scan = PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue());
        // One entry for the text field "Name" and three for the button widgets.
        ASSERT_EQ(scan.fields.size(), 4U);

        const test::TempDir folder;
        std::string csv = "Name,Geschlecht\n";
        std::vector<std::size_t> expectedOn;
        // Cycles through the three states: rows 0, 3, 6 and so on up to 24 take "männlich", which
        // makes nine of them, and the other two states get eight rows each.
        for (std::size_t row = 0; row < 25; ++row) {
            const std::size_t on = row % 3;
            std::string cell = cells[on];
            if (on == 0) {
                cell = "m" + c.composedA + "nnlich";
            }
            csv += "Person " + std::to_string(row) + "," + cell + "\n";
            // Remembered per row, so the written forms can be checked without reading the CSV text
            // again.
            expectedOn.push_back(on);
        }
        const BatchDataTable table =
            BatchFormEngine::loadDelimitedFile(folder.write("people.csv", csv));
        ASSERT_EQ(table.rows.size(), 25U);

        const auto mappings = BatchFormEngine::suggestMappings(
            std::span<const PDFFormField>(scan.fields), table.headers, BatchMappingContext{});
        // Searches by source column because the position of a suggestion in the list is not what
        // is tested here; it is enough that the column was mapped. Without such a mapping the
        // cells would go unread and the dry run could pass without testing them.
        const auto geschlecht = std::ranges::find(mappings, std::string("Geschlecht"),
                                                  &BatchFieldMapping::sourceColumn);
        ASSERT_NE(geschlecht, mappings.end());

        // Runs both overloads, one that is given the document and one that works from the scanned
        // fields alone. Neither may refuse a row.
        for (const auto& rows :
             {BatchFormEngine::dryRun(form, scan.fields, std::nullopt, table, mappings),
              BatchFormEngine::dryRun(scan.fields, std::nullopt, table, mappings)}) {
            ASSERT_EQ(rows.size(), 25U);
            for (const BatchRowResult& row : rows) {
                EXPECT_EQ(errorCount(row.issues), 0)
                    << row.rowNumber << ": "
                    << (row.issues.empty() ? "" : row.issues.front().message);
            }
        }
        const auto output = folder / "out";
        const auto result = BatchFormEngine::generate(
            form, scan, "people.csv", std::nullopt, table, mappings, output,
            {.flattenOutput = false, .includeIndividualPDFs = true, .includeReports = false});
        ASSERT_EQ(result.generatedRows, 25);
        // Rows 0, 1 and 2 cover the three states, and row 24 is the last one, which is back at
        // state 0. Reading four outputs instead of 25 keeps the test short.
        for (const std::size_t row : {0U, 1U, 2U, 24U}) {
            SCOPED_TRACE(row);
            const auto written = PDFFormScanner::scan(
                PdfDocument::fromBytes(test::readAll(output / *result.rows[row].outputFileName)),
                test::shippedCatalogue());
            ASSERT_EQ(written.size(), 4U);
            // Starts at 1 because entry 0 is the text field, so widget k of the group is entry k +
            // 1. For row 1, which names widget 1, entry 2 must be "Yes".
            for (std::size_t i = 1; i < written.size(); ++i) {
                EXPECT_EQ(written[i].value, i - 1 == expectedOn[row] ? "Yes" : "Off") << i;
            }
        }
    }
}

// Two radio groups on two pages sharing one tooltip, as a form asks the same question of two
// people, with on-states written as escaped UTF-8: each column names the buttons of the group
// it is mapped to, in the dry run and in the written forms, whichever of the groups' widgets the
// mapping names and whatever the other group's states are.
TEST(BatchButtonCells, GroupsSharingATooltipAreMatchedEachByItsOwnStates)
{
    struct Case {
        const char* name;
        std::vector<std::string> states; // as written in the file
        std::vector<std::string> cells;  // the same states as a table holds them
    };
    // The groups have three and two states, so the index arithmetic below is tried with two group
    // sizes. Cells and states are listed in the same order, which lets one index serve both.
    const Case cases[] = {
        {"German", {"m#C3#A4nnlich", "weiblich", "divers"}, {"männlich", "weiblich", "divers"}},
        {"Russian",
         {"#D0#BC#D1#83#D0#B6#D1#81#D0#BA#D0#BE#D0#B9",
          "#D0#B6#D0#B5#D0#BD#D1#81#D0#BA#D0#B8#D0#B9"},
         {"мужской", "женский"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfFixtureBuilder b;
        b.pages(2);
        for (std::size_t page = 0; page < 2; ++page) {
            // The two groups differ in name and page but have the same tooltip and the same
            // on-states, so neither of these is enough to tell them apart.
            PdfFixtureBuilder::FieldNode node{.name = "Person" + std::to_string(page + 1),
                                              .entries =
                                                  "/FT /Btn /Ff 49152 /V /Off /TU (Geschlecht)"};
            for (std::size_t i = 0; i < c.states.size(); ++i) {
                const double x = 72 + 40 * static_cast<double>(i);
                node.kids.push_back(
                    {.widget = PdfFixtureBuilder::Widget{
                         .rect = {x, 600, x + 12, 612},
                         .page = page,
                         .entries = "/AS /Off",
                         .appearances = {{c.states[i], "0 0 12 12 re f"}, {"Off", ""}}}});
            }
            b.field(node);
        }
        const PdfDocument form = PdfDocument::fromBytes(b.build());
        const PDFFormScan scan = PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue());
        // The scan lists the first group's widgets and then the second's: with three states,
        // entries 0 to 2 belong to Person1 and 3 to 5 to Person2.
        const std::size_t perGroup = c.states.size();
        ASSERT_EQ(scan.fields.size(), 2 * perGroup);
        // Each column goes to a widget of its own group that is not the first one.
        const std::vector<std::string> headers = {"Person 1", "Person 2"};
        // With three states the mappings name entries 1 and 5, with two states entries 1 and 3.
        // The second mapping takes its names from the group's first entry, as the widgets of one
        // group share their field name.
        const std::vector<BatchFieldMapping> mappings = {
            {scan.fields[1].id, scan.fields[1].fieldName, scan.fields[1].displayName, "Person 1",
             1.0, std::nullopt},
            {scan.fields[perGroup + perGroup - 1].id, scan.fields[perGroup].fieldName,
             scan.fields[perGroup].displayName, "Person 2", 1.0, std::nullopt}};
        BatchDataTable table{"data.csv", headers, {}};
        std::vector<std::pair<std::size_t, std::size_t>> expectedOn;
        for (std::size_t row = 0; row < 12; ++row) {
            const std::size_t first = row % perGroup;
            // The second group is always one state ahead, so both groups never get the same index
            // in a row. With three states row 2 gives the pair 2 and 0. If a cell reached the
            // wrong group, the written form would show it.
            const std::size_t second = (row + 1) % perGroup;
            table.rows.push_back(
                BatchDataRow{{"Person 1", c.cells[first]}, {"Person 2", c.cells[second]}});
            expectedOn.emplace_back(first, second);
        }
        // The same table must pass with and without the document, as in the test before.
        for (const auto& rows :
             {BatchFormEngine::dryRun(form, scan.fields, std::nullopt, table, mappings),
              BatchFormEngine::dryRun(scan.fields, std::nullopt, table, mappings)}) {
            ASSERT_EQ(rows.size(), 12U);
            for (const BatchRowResult& row : rows) {
                EXPECT_EQ(errorCount(row.issues), 0)
                    << row.rowNumber << ": "
                    << (row.issues.empty() ? "" : row.issues.front().message);
            }
        }
        const test::TempDir folder;
        const auto result = BatchFormEngine::generate(
            form, scan, "data.csv", std::nullopt, table, mappings, folder.path(),
            {.flattenOutput = false, .includeIndividualPDFs = true, .includeReports = false});
        ASSERT_EQ(result.generatedRows, 12);
        // The first three rows run through every pair of states in use, and row 11 is the last
        // one: with three states it expects widget 2 in the first group and widget 0 in the
        // second.
        for (const std::size_t row : {0U, 1U, 2U, 11U}) {
            SCOPED_TRACE(row);
            const auto written = PDFFormScanner::scan(
                PdfDocument::fromBytes(test::readAll(folder / *result.rows[row].outputFileName)),
                test::shippedCatalogue());
            ASSERT_EQ(written.size(), 2 * perGroup);
            // Entry i belongs to the first group and entry perGroup + i to the second, and each is
            // held against its own expected index.
            for (std::size_t i = 0; i < perGroup; ++i) {
                EXPECT_EQ(written[i].value, i == expectedOn[row].first ? "Yes" : "Off") << i;
                EXPECT_EQ(written[perGroup + i].value, i == expectedOn[row].second ? "Yes" : "Off")
                    << perGroup + i;
            }
        }
    }
}

// A column mapped to every widget of a field, or to a widget other than the one it names, says
// the same; a form that had another widget on shows only the named one.
TEST(BatchButtonCells, ANamedWidgetReplacesTheTemplatesChoice)
{
    // The template starts with "Both" and the Gender state "2" on. The two value checks below
    // confirm this first, since otherwise the test would not show that an earlier choice is
    // cleared.
    const PdfDocument form = buttonForm(true);
    const auto fields = PDFFormScanner::scan(form, test::shippedCatalogue());
    ASSERT_EQ(fields.size(), 8U);
    ASSERT_EQ(fields[3].value, "Yes");
    ASSERT_EQ(fields[6].value, "Yes");
    std::vector<BatchFieldMapping> mappings;
    // All three Selection widgets are mapped to one column, so the cell "Card" is read three
    // times. Each reading must choose the second widget; taken as a yes or no for its own widget,
    // the mappings would contradict each other.
    for (const std::size_t i : {1U, 2U, 3U}) {
        mappings.push_back({fields[i].id, fields[i].fieldName, fields[i].displayName, "Selection",
                            1.0, std::nullopt});
    }
    // Mapped to the last Gender widget, the one that is on, while the cell "Choice1" names the
    // first.
    mappings.push_back(
        {fields[6].id, fields[6].fieldName, fields[6].displayName, "Gender", 1.0, std::nullopt});
    const BatchDataTable table{"data.csv",
                               {"Selection", "Gender"},
                               {BatchDataRow{{"Selection", "Card"}, {"Gender", "Choice1"}}}};

    const auto dryRun = BatchFormEngine::dryRun(form, fields, std::nullopt, table, mappings);
    ASSERT_EQ(dryRun.size(), 1U);
    // The streamed front() is evaluated only when the check fails, and the list is then not empty.
    EXPECT_TRUE(dryRun[0].issues.empty()) << dryRun[0].issues.front().message;

    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "data.csv",
        std::nullopt, table, mappings, folder.path(),
        {.flattenOutput = false, .includeIndividualPDFs = true, .includeReports = false});
    ASSERT_EQ(result.rows.size(), 1U);
    ASSERT_TRUE(result.rows[0].outputFileName) << result.rows[0].message.value_or("");
    const auto states = buttonStates(test::readAll(folder / *result.rows[0].outputFileName));
    // The old "/Both" must be gone from /V and from the third widget, and "/Card" must stand in
    // both places.
    EXPECT_EQ(states.at("Selection"), (ButtonStates{"/Card", {"/Off", "/Card", "/Off"}}));
    EXPECT_EQ(states.at("Gender"), (ButtonStates{"/0", {"/0", "/Off", "/Off"}}));
}

// OSHA's Form 301 names its radio buttons ("Male", "Female"; "AM", "PM", "Unsure"; "Yes", "No"):
// a table giving those names fills the form as they say, the words "Yes" and "No" among them.
TEST(BatchButtonCells, OfficialFormTakesItsOwnButtonNames)
{
    const PdfDocument form = PdfDocument::open(std::filesystem::path(ORVANE_TEST_DATA_DIR) /
                                               "official/osha301-2004-04.pdf");
    const auto fields = PDFFormScanner::scan(form, test::shippedCatalogue());
    // The keys serve as field names and as column headers at once. "No" is the cell to watch: as a
    // check-box word it would turn the mapped button off, but here it has to turn on the button
    // called "No".
    const std::map<std::string, std::string> cells = {{"301 Gender", "Female"},
                                                      {"301 Time of Event AMPM", "PM"},
                                                      {"301 Hospitalized", "No"},
                                                      {"301 ER", "Yes"}};
    std::vector<BatchFieldMapping> mappings;
    std::vector<std::string> headers;
    for (const auto& [name, cell] : cells) {
        // Takes the first button of the group, whatever its name, so a cell naming a later button
        // must be resolved within the whole field.
        const PDFFormField& first = fieldNamed(fields, name);
        mappings.push_back({first.id, name, first.displayName, name, 1.0, std::nullopt});
        headers.push_back(name);
    }
    const BatchDataTable table{"data.csv", headers, {BatchDataRow(cells)}};
    EXPECT_TRUE(
        BatchFormEngine::dryRun(form, fields, std::nullopt, table, mappings)[0].issues.empty());

    const test::TempDir folder;
    const auto result = BatchFormEngine::generate(
        form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()), "data.csv",
        std::nullopt, table, mappings, folder.path(),
        {.flattenOutput = false, .includeIndividualPDFs = true, .includeReports = false});
    ASSERT_EQ(result.rows.size(), 1U);
    ASSERT_TRUE(result.rows[0].outputFileName) << result.rows[0].message.value_or("");
    const auto states = buttonStates(test::readAll(folder / *result.rows[0].outputFileName));
    for (const auto& [name, cell] : cells) {
        SCOPED_TRACE(name);
        const ButtonStates& written = states.at(name);
        // These buttons are named by their on-states, so the cell with a slash in front is exactly
        // the expected name: "Female" gives "/Female".
        EXPECT_EQ(written.value, "/" + cell);
        // One widget must show the chosen state and the rest "/Off". Counting leaves the place of
        // the button open, so the test does not depend on the order of the widgets in the form.
        EXPECT_EQ(std::count(written.appearanceStates.begin(), written.appearanceStates.end(),
                             "/" + cell),
                  1);
        EXPECT_EQ(
            std::count(written.appearanceStates.begin(), written.appearanceStates.end(), "/Off"),
            static_cast<long>(written.appearanceStates.size()) - 1);
    }
}

// Recovered data has a column per button saying whether that button is on ("Yes" under the "No"
// button of OSHA's "Treated in an emergency room?", "Off" under its "Yes" button). On every
// official form with its buttons set to their last choices (the "No" of a "Yes"/"No" pair, the
// last button of a group), the form filled again from what was recovered holds what it held.
TEST(BatchButtonCells, ARecoveredFormFillsTheSameButtonsAgain)
{
    const auto official = std::filesystem::path(ORVANE_TEST_DATA_DIR) / "official";
    const test::TempDir folder;
    // Shared by both fills of a form. The output stays unflattened because recovery has to find
    // the form fields in it again.
    const BatchOutputSettings settings{
        .flattenOutput = false, .includeIndividualPDFs = true, .includeReports = false};
    for (const auto& entry : std::filesystem::directory_iterator(official)) {
        if (entry.path().extension() != ".pdf") {
            continue;
        }
        const std::string file = entry.path().filename().string();
        SCOPED_TRACE(file);
        const PdfDocument form = PdfDocument::open(entry.path());
        const auto fields = PDFFormScanner::scan(form, test::shippedCatalogue());
        // Reads the field values out of one written form, using the fields of the template as the
        // reference. The inner lambda copies the path, so it does not depend on the caller's
        // variable when the document is opened.
        const auto recover = [&](const std::filesystem::path& path) {
            const std::vector<BatchFormEngine::BatchRecoveryDocument> documents = {
                {file, [path] { return PdfDocument::open(path); }}};
            return BatchFormEngine::recoverFieldData(documents, std::nullopt, fields, true,
                                                     test::shippedCatalogue());
        };
        // Generates one form from a table with a single row and returns its path, or an empty path
        // if nothing was written. Fatal assertions return without a value and so cannot be used in
        // a lambda that returns a path; callers check for the empty path instead.
        const auto fill = [&](const BatchDataTable& table,
                              const std::vector<BatchFieldMapping>& mappings,
                              const std::string& output) {
            const auto result = BatchFormEngine::generate(
                form, PDFFormScanner::scanWithWidgets(form, test::shippedCatalogue()),
                table.sourceName, std::nullopt, table, mappings, folder / output, settings);
            EXPECT_EQ(result.rows.size(), 1U);
            EXPECT_TRUE(!result.rows.empty() && result.rows[0].outputFileName)
                << (result.rows.empty() ? "" : result.rows[0].message.value_or(""));
            for (const auto& row : result.rows) {
                for (const auto& issue : row.issues) {
                    // Issues of other severities are accepted, since official forms are filled
                    // here with button cells alone or with recovered text. The failure is not
                    // fatal, so every error of a form is listed in one run.
                    if (issue.severity == "error") {
                        ADD_FAILURE() << issue.fieldID << ": " << issue.message;
                    }
                }
            }
            return result.rows.empty() || !result.rows[0].outputFileName
                       ? std::filesystem::path()
                       : folder / output / *result.rows[0].outputFileName;
        };

        // One column per button field, on its first button: "Yes" for a lone button, else the
        // name of its last button.
        std::map<std::string, const PDFFormField*> first;
        // Both maps hold pointers into fields, which is not changed while they are in use.
        std::map<std::string, const PDFFormField*> last;
        for (const PDFFormField& field : fields) {
            // Read-only buttons are left out, and so are buttons without a name, which could not
            // be grouped into a field by name.
            if (field.kind.isButtonLike() && !field.isReadOnly && !field.fieldName.empty()) {
                // try_emplace keeps the entry that is already there while the assignment replaces
                // it, so after the loop the maps hold the first and the last button of each name.
                first.try_emplace(field.fieldName, &field);
                last[field.fieldName] = &field;
            }
        }
        std::map<std::string, std::string> cells;
        std::vector<std::string> headers;
        std::vector<BatchFieldMapping> mappings;
        for (const auto& [name, button] : last) {
            // If first and last are the same entry, the field has one button and "Yes" turns it
            // on. Otherwise the /Opt name is preferred, then the on-state, and "Yes" stands in
            // when the button has neither. A pair of "Yes" and "No" buttons thus gets the cell
            // "No".
            const std::string choice =
                button == first.at(name)
                    ? "Yes"
                    : button->buttonOption.value_or(button->onStateName.value_or("Yes"));
            cells[name] = choice;
            headers.push_back(name);
            mappings.push_back(
                {first.at(name)->id, name, first.at(name)->displayName, name, 1.0, std::nullopt});
        }
        const auto completedFile = fill(BatchDataTable{"data.csv", headers, {BatchDataRow(cells)}},
                                        mappings, file + "-completed");
        // An empty path would make the recovery below open nothing useful, so this form ends the
        // test here.
        ASSERT_FALSE(completedFile.empty());
        const auto completed = recover(completedFile);
        ASSERT_EQ(completed.rows.size(), 1U);

        std::vector<BatchFieldMapping> recoveredMappings;
        for (const BatchRecoveredField& field : completed.rows[0].fields) {
            // A recovered field without a column has no value in the table to map. The others are
            // mapped to their own button and not to the first of the group, so "Yes" under a "No"
            // button must turn on that "No" button.
            if (field.columnName) {
                recoveredMappings.push_back({field.fieldID, field.fieldName, field.displayName,
                                             *field.columnName, 1.0, std::nullopt});
            }
        }
        // The recovered columns and values are passed on unchanged, so the second fill depends on
        // what recovery really produced.
        const auto againFile = fill(BatchDataTable{"recovered-data.csv",
                                                   completed.columns,
                                                   {BatchDataRow(completed.rows[0].values)}},
                                    recoveredMappings, file + "-again");
        ASSERT_FALSE(againFile.empty());
        const auto again = recover(againFile);
        ASSERT_EQ(again.rows.size(), 1U);
        // Compares the second recovery with the first and not with the cells, because recovery
        // gives a column per button while the cells have one per field. A column missing the
        // second time shows as "(none)" and is reported under its name.
        for (const auto& [column, value] : completed.rows[0].values) {
            const auto found = again.rows[0].values.find(column);
            EXPECT_EQ(found == again.rows[0].values.end() ? "(none)" : found->second, value)
                << column;
        }
    }
}

} // namespace
} // namespace orvane
