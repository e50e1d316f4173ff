#pragma once

#include "core/documents/PDFFormField.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
#include "core/spreadsheet/SpreadsheetWorkbookExport.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::app {

class BusinessWizardFrameModel;

// The two blank data tables the data step offers for the open template: a CSV with one header
// line, and an XLSX whose Data sheet has an example row and 100 blank rows beside a Field Guide.
// Both import back to the same columns. GUI thread; the files are small.
class BusinessWizardDataTemplates {
  public:
    struct Columns {
        std::vector<std::string> headers;
        std::vector<SpreadsheetFieldGuideRow> guide;
        std::vector<std::string> examples;
    };

    static constexpr std::size_t blankRowCount = 100;
    static constexpr std::size_t minimumWorkbookWidth = 256;

    explicit BusinessWizardDataTemplates(BusinessWizardFrameModel& frame);

    // DOCX fields, else the PDF fields that are not read-only, else the confirmed Visual Fields;
    // none without a template that has any.
    std::optional<Columns> templateColumns() const;
    std::optional<std::string> csvBytes() const;
    // The column each field has in both templates, by field id; empty without a template.
    std::map<std::string, std::string> columnsByFieldID() const;
    // "<template file's base name>-data-template.<extension>", "form" without a file.
    std::string proposedFileName(std::string_view extension) const;
    // False, with the wizard's alert, when there is nothing to download; checked before a panel.
    bool checkTemplateForDownload();
    // Write to the chosen file and report in the data step's description line, or in the alert.
    void saveCSV(const std::filesystem::path& destination);
    void saveXLSX(const std::filesystem::path& destination);

    static SpreadsheetFieldGuideRow
    templateGuideRow(const PDFFormField& field, const std::optional<std::string>& formID,
                     const std::optional<CuratedFormSemanticTemplate>& curatedTemplate);
    static std::vector<std::string>
    templateExamples(const std::vector<PDFFormField>& fields,
                     const std::optional<std::string>& formID,
                     const std::optional<CuratedFormSemanticTemplate>& curatedTemplate);
    static std::string
    templateExample(const PDFFormField& field, const std::optional<std::string>& formID,
                    const std::optional<CuratedFormSemanticTemplate>& curatedTemplate);

  private:
    std::vector<PDFFormField> writableFields() const;

    BusinessWizardFrameModel& m_frame;
};

} // namespace orvane::app
