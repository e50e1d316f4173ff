#pragma once
#include "app/common/InterfaceLocalization.h"

#include <QDialog>

namespace orvane::app {

// A small window-modal sheet that explains the whole batch workflow in one paragraph. Its texts
// are looked up each time it is built, so it follows the interface language.
class BusinessBatchHelpSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* guideText = interfaceKey(
        "Batch help stays inside the app. Open a PDF or DOCX template, import a table or one "
        "field-value file per person, then review the mapping. Personal writes 1 file per run. "
        "Business writes the full batch, validation report, and ZIP. To recover data, open the "
        "matching blank PDF, select the completed PDFs, choose columns, and export CSV or XLSX. "
        "Documents stay on this computer.");

    explicit BusinessBatchHelpSheet(QWidget* parent = nullptr);
};

} // namespace orvane::app
