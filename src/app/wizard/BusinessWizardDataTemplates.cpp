/*
 * Builds column headers, example values and field guide rows for a blank data table that fits the
 * open template, and saves them as CSV or XLSX. The template is read anew from the frame on each
 * call, with one order of preference: DOCX fields, then writable PDF fields, then confirmed visual
 * fields. The XLSX and the map from field to column use the full column set, while the CSV needs
 * only headers. Results go back through the frame, as a description line in the session or as an
 * alert sentence.
 */
#include "app/wizard/BusinessWizardDataTemplates.h"

#include "app/common/InterfaceLocalization.h"
#include "app/wizard/BusinessWizardFrameModel.h"
#include "core/assistant/FormFieldGuidance.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"
#include "core/common/Text.h"
#include "core/docx/DocxFormEngine.h"
#include "core/spreadsheet/BusinessDataTemplateCSV.h"
#include "core/spreadsheet/XLSXWorkbookWriter.h"

#include <set>

namespace orvane::app {

namespace {

using Type = PDFFormField::Kind::Type;

// Shared by the check before the panel and by both saves, which test for a template again
// themselves.
constexpr std::string_view noTemplateSentence =
    interfaceKey("Open a template with supported fields before downloading a data template.");

// `text` must be given in lower case, because only the display name is lowercased here.
bool nameContains(const PDFFormField& field, std::string_view text)
{
    return Text::contains(Text::lowercased(field.displayName), text);
}

// The semantic kind settles it whatever the field is called; the name catches the rest, so "Expiry
// Date" counts without any semantic kind.
bool isDate(const PDFFormField& field)
{
    return field.semanticKind == CuratedFormSemanticKind::date || nameContains(field, "date");
}

} // namespace

BusinessWizardDataTemplates::BusinessWizardDataTemplates(BusinessWizardFrameModel& frame)
    : m_frame(frame)
{
}

// Keeps the order of the inputs, which headers, guide rows and examples all rely on to stay in
// step.
std::vector<PDFFormField> BusinessWizardDataTemplates::writableFields() const
{
    std::vector<PDFFormField> fields;
    for (const auto& field : m_frame.inputs().fields) {
        if (!field.isReadOnly) {
            fields.push_back(field);
        }
    }
    return fields;
}

// Entry i of headers, guide and examples describes the same field, since each branch adds one
// guide row and one example per field in field order. columnsByFieldID pairs guide and headers by
// index, so a branch that skipped a field in one list would shift the columns after it.
std::optional<BusinessWizardDataTemplates::Columns>
BusinessWizardDataTemplates::templateColumns() const
{
    const auto& in = m_frame.inputs();
    Columns columns;
    if (in.docxTemplate) {
        const auto& fields = in.docxTemplate->fields;
        // csvBytes makes the same headers call with the same suggested mappings; change both
        // together or the two downloads get different columns.
        columns.headers = BusinessDataTemplateCSV::headers(
            fields, DocxFormEngine::suggestProfileMappings(fields));
        for (const auto& field : fields) {
            // Only the name and the id are filled for DOCX fields; the empty strings follow the
            // order of the row's members.
            columns.guide.push_back({field.displayName, field.id, "", "", "", "", ""});
            switch (field.kind) {
            case DocxFormFieldKind::contentControlDropdown:
                columns.examples.emplace_back("Example option");
                break;
            case DocxFormFieldKind::contentControlDate:
                columns.examples.emplace_back("01-31-1990");
                break;
            case DocxFormFieldKind::contentControlCheckbox:
                columns.examples.emplace_back("No");
                break;
            default:
                columns.examples.emplace_back("Example value");
                break;
            }
        }
        return columns;
    }
    if (!in.fields.empty()) {
        const auto fields = writableFields();
        columns.headers = BusinessDataTemplateCSV::headers(fields);
        for (const auto& field : fields) {
            columns.guide.push_back(templateGuideRow(field, in.formID, in.curatedTemplate));
        }
        // Made for the whole list at once, because the example of a radio widget depends on the
        // other widgets of its group.
        columns.examples = templateExamples(fields, in.formID, in.curatedTemplate);
        return columns;
    }
    const auto visual = m_frame.confirmedVisualFields();
    if (visual.empty()) {
        return std::nullopt;
    }
    columns.headers = BusinessDataTemplateCSV::headers(visual);
    for (const auto& field : visual) {
        columns.guide.push_back({field.label, field.id, "", "", "", "", ""});
        columns.examples.emplace_back("Example value");
    }
    return columns;
}

// The branches must test the same sources in the same order as templateColumns, so that the CSV
// and the XLSX describe the same template.
std::optional<std::string> BusinessWizardDataTemplates::csvBytes() const
{
    const auto& in = m_frame.inputs();
    if (in.docxTemplate) {
        const auto& fields = in.docxTemplate->fields;
        return BusinessDataTemplateCSV::data(BusinessDataTemplateCSV::headers(
            fields, DocxFormEngine::suggestProfileMappings(fields)));
    }
    if (!in.fields.empty()) {
        return BusinessDataTemplateCSV::data(writableFields());
    }
    const auto visual = m_frame.confirmedVisualFields();
    if (!visual.empty()) {
        return BusinessDataTemplateCSV::data(visual);
    }
    return std::nullopt;
}

std::map<std::string, std::string> BusinessWizardDataTemplates::columnsByFieldID() const
{
    std::map<std::string, std::string> columns;
    if (const auto made = templateColumns()) {
        // Stops at the shorter list, and emplace keeps the first column when a field id occurs
        // twice.
        for (std::size_t i = 0; i < made->guide.size() && i < made->headers.size(); ++i) {
            columns.emplace(made->guide[i].fieldID, made->headers[i]);
        }
    }
    return columns;
}

// An active template "intake.v2.pdf" with extension "csv" gives "intake.v2-data-template.csv", as
// stem drops only the last extension. The extension is passed without its dot.
std::string BusinessWizardDataTemplates::proposedFileName(std::string_view extension) const
{
    const auto url = m_frame.activeTemplateURL();
    const std::string base = url ? url->stem().string() : std::string("form");
    return base + "-data-template." + std::string(extension);
}

bool BusinessWizardDataTemplates::checkTemplateForDownload()
{
    if (csvBytes()) {
        return true;
    }
    m_frame.showError(std::string(noTemplateSentence));
    return false;
}

void BusinessWizardDataTemplates::saveCSV(const std::filesystem::path& destination)
{
    const auto bytes = csvBytes();
    if (!bytes) {
        m_frame.showError(std::string(noTemplateSentence));
        return;
    }
    // The description line is set only after the write succeeded; a failure leaves the previous
    // line in place and shows the error's text.
    try {
        // A file the user chose gets the user's usual permissions.
        FileIO::AtomicWrite options;
        options.mode = std::nullopt;
        FileIO::writeAtomically(destination, *bytes, options);
    } catch (const Error& error) {
        m_frame.showError(error.what());
        return;
    }
    m_frame.session().dataSourceDescription = "Saved " + destination.filename().string() +
                                              ". Add one row for each person, then import it here.";
    m_frame.changed();
}

void BusinessWizardDataTemplates::saveXLSX(const std::filesystem::path& destination)
{
    const auto columns = templateColumns();
    if (!columns) {
        m_frame.showError(std::string(noTemplateSentence));
        return;
    }
    // Twelve headers still give 256 columns, while 300 headers give 300. Header, example and blank
    // rows are all brought to this width with empty strings, so every row of the sheet has equal
    // length.
    const std::size_t width = std::max(columns->headers.size(), minimumWorkbookWidth);
    SpreadsheetWorkbookExport workbook;
    workbook.headers = columns->headers;
    workbook.headers.resize(width);
    std::vector<std::string> example = columns->examples;
    example.resize(width);
    workbook.rows.push_back(std::move(example));
    // With the headers in row 1 and the example in row 2, the 100 blank rows are rows 3 to 102.
    // The sentence below spells those numbers out, so it must change along with blankRowCount.
    workbook.rows.insert(workbook.rows.end(), blankRowCount, std::vector<std::string>(width));
    workbook.fieldGuide = columns->guide;
    workbook.exampleRowMarker = std::string(XLSXWorkbookWriter::exampleRowMarker);
    try {
        XLSXWorkbookWriter::write(workbook, destination);
    } catch (const Error& error) {
        m_frame.showError(error.what());
        return;
    }
    m_frame.session().dataSourceDescription =
        "Saved " + destination.filename().string() +
        ". Row 2 is an example and is skipped on import. Enter real records from row 3; rows "
        "3-102 are blank. The Field Guide explains formats, allowed values, and checkbox inputs.";
    m_frame.changed();
}

// The signature test comes first and returns early, so a text field with the signature kind gets
// no example. After that the widget type outranks the date test: a choice field with "date" in its
// name is described as a choice and lists its options.
SpreadsheetFieldGuideRow BusinessWizardDataTemplates::templateGuideRow(
    const PDFFormField& field, const std::optional<std::string>& formID,
    const std::optional<CuratedFormSemanticTemplate>& curatedTemplate)
{
    const auto guidance = FormFieldGuidanceResolver::guidance(field, formID, curatedTemplate);
    const auto note = [&guidance](std::string_view fallback) {
        return guidance ? guidance->detail : std::string(fallback);
    };
    // Falls back in two cases, when there is no guidance at all and when the guidance has no
    // format hint.
    const auto format = [&guidance](std::string_view fallback) {
        return guidance && guidance->formatHint ? *guidance->formatHint : std::string(fallback);
    };
    SpreadsheetFieldGuideRow row;
    row.displayName = field.displayName;
    row.fieldID = field.id;
    const Type type = field.kind.type;
    if (type == Type::signature || field.semanticKind == CuratedFormSemanticKind::signature) {
        row.fieldType = "Signature";
        row.note = note("Sign the generated PDF separately.");
        row.allowedValues = "Leave blank; sign the generated PDF separately";
        return row;
    }
    row.example = templateExample(field, formID, curatedTemplate);
    if (type == Type::checkbox || type == Type::radio) {
        row.fieldType = "Checkbox";
        row.note = note("Choose the option that applies.");
        row.allowedValues = "Yes, No, TRUE, FALSE, 1, 0, X, or blank";
    } else if (type == Type::choice) {
        row.fieldType = "Choice";
        row.note = note("Choose one listed value.");
        row.allowedValues = Text::join(field.kind.options, ", ");
    } else if (isDate(field)) {
        row.fieldType = "Date";
        row.note = note("Enter the information requested by this field.");
        row.formatHint = format("MM/DD/YYYY");
    } else {
        row.fieldType = "Text";
        row.note = note("Enter the information requested by this field.");
        row.formatHint = format("Text");
    }
    return row;
}

std::vector<std::string> BusinessWizardDataTemplates::templateExamples(
    const std::vector<PDFFormField>& fields, const std::optional<std::string>& formID,
    const std::optional<CuratedFormSemanticTemplate>& curatedTemplate)
{
    // Exactly one option of each radio group is chosen: its first widget.
    std::set<std::string> groups;
    std::set<std::string> firstOfGroup;
    for (const auto& field : fields) {
        // insert reports true only for the first widget seen of a group. Widgets w1, w2 and w3 of
        // one group thus become "Yes", "No", "No" below. The ids must differ between widgets, or a
        // later one would also be marked as first.
        if (field.kind.type == Type::radio && groups.insert(field.kind.groupName).second) {
            firstOfGroup.insert(field.id);
        }
    }
    std::vector<std::string> examples;
    for (const auto& field : fields) {
        if (field.kind.type == Type::radio) {
            examples.emplace_back(firstOfGroup.contains(field.id) ? "Yes" : "No");
        } else {
            examples.push_back(templateExample(field, formID, curatedTemplate));
        }
    }
    return examples;
}

// The widget type decides first, then the date test, then the name rules, and last the field
// guidance; a generic value remains when none of them applies.
std::string BusinessWizardDataTemplates::templateExample(
    const PDFFormField& field, const std::optional<std::string>& formID,
    const std::optional<CuratedFormSemanticTemplate>& curatedTemplate)
{
    switch (field.kind.type) {
    case Type::radio:
        // Looks at one widget alone, as the guide row needs. The example row of the table takes
        // its radio values from templateExamples instead.
        return nameContains(field, "not legally required") ? "No" : "Yes";
    case Type::choice:
        return field.kind.options.empty() ? "Example option" : field.kind.options.front();
    case Type::signature:
        return "";
    case Type::checkbox:
        return "No";
    case Type::text:
    case Type::button:
    case Type::unknown:
        break;
    }
    struct Rule {
        std::string_view contains;
        std::string_view example;
    };
    // The first match wins, so order matters: "Printed signer name and signature" gives "Maria
    // Example" because that rule stands before the blank for "signature". The texts must be lower
    // case for nameContains.
    static constexpr Rule rules[] = {
        {"beneficial owner name", "Maria Example"},
        {"printed signer name", "Maria Example"},
        {"country", "Canada"},
        {"street address", "123 Example Street"},
        {"city and postal", "Toronto, ON M5V 2T6"},
        {"taxpayer identification number", "123-45-6789"},
        {"foreign tax identifying number", "CA123456789"},
        {"reference numbers", "REF-001"},
        {"treaty article", "Article 10(2)"},
        {"withholding rate", "10%"},
        {"type of income", "Dividends"},
        {"additional treaty conditions", "Example condition"},
        {"signature", ""},
    };
    // Must come before the rules, or a text field named "Signature date" would match "signature"
    // and get a blank example instead of a date.
    if (isDate(field)) {
        return "01-31-1990";
    }
    for (const auto& rule : rules) {
        if (nameContains(field, rule.contains)) {
            return std::string(rule.example);
        }
    }
    const auto guidance = FormFieldGuidanceResolver::guidance(field, formID, curatedTemplate);
    return guidance && guidance->example ? *guidance->example : std::string("Example value");
}

} // namespace orvane::app
