#pragma once

#include "app/workspace/FormLoadSummary.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormWidgetIndex.h"
#include "core/validation/ValidationIssue.h"
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualTextObservation.h"
#include "core/workspace/FormWorkspaceStore.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane {
class PdfDocument;
}

namespace orvane::app {

// What the window reads of the Personal form and asks of it: the workspace store's published
// values and operations, behind an interface so the window is tested with a fake. Every listener
// hears of changes through its one signal.
class PersonalFormSource : public QObject {
    Q_OBJECT

  public:
    explicit PersonalFormSource(QObject* parent = nullptr) : QObject(parent) {}
    ~PersonalFormSource() override = default;

    virtual const PdfDocument* document() const = 0;
    virtual std::span<const PDFFormField> fields() const = 0;
    // Where the fields' widgets sit in the document.
    virtual const PDFFormWidgetIndex& widgets() const = 0;
    virtual std::span<const ValidationIssue> validationIssues() const = 0;
    virtual std::optional<std::string> selectedFieldID() const = 0;
    virtual std::optional<std::string> formID() const = 0;
    virtual std::optional<PDFFormDiagnosticReport> pdfDiagnostic() const = 0;
    virtual std::string statusMessage() const = 0;
    virtual bool isAutosaved() const = 0;
    virtual std::int64_t filledCount() const = 0;
    virtual std::int64_t requiredUnfilledCount() const = 0;
    virtual std::int64_t confirmedVisualFieldCount() const = 0;
    // A saved Visual Fields layout the store offers for the open form: the match's sentence and
    // the layout's number of fields.
    struct VisualTemplateOffer {
        std::string summary;
        std::int64_t fieldCount = 0;
    };
    virtual std::optional<VisualTemplateOffer> pendingVisualTemplateOffer() const = 0;
    virtual void applyPendingVisualTemplate() = 0;
    virtual void dismissPendingVisualTemplate() = 0;

    // The Visual Fields editor of the open PDF: the document it shows (kept alive while the
    // editor has it), the file it came from, the fields it starts from and where it reports.
    virtual std::shared_ptr<const PdfDocument> sharedDocument() const = 0;
    virtual const std::optional<std::filesystem::path>& sourceURL() const = 0;
    virtual const std::vector<VisualFormField>& effectiveVisualFields() const = 0;
    // Answers with the sentence of a layout that could not be kept as a template. pageText is
    // the text a template's fields are scored against, when the caller has read it already.
    virtual std::optional<std::string>
    replaceVisualFields(std::vector<VisualFormField> fields,
                        const std::optional<std::string>& status, bool persistTemplate,
                        const std::vector<VisualTextObservation>* pageText) = 0;
    // A sentence for the status line until the form's next change (opening a photo), which
    // leaves the form and its Visual Fields alone.
    virtual void showStatus(std::string status) = 0;

    // The page view's click: the store selects the field (and never edits it).
    virtual void selectField(const std::string& fieldID) = 0;
    // Opens a PDF without blocking the window; exactly one of the callbacks runs later on the
    // window's thread. A failure leaves the previous form open.
    virtual void load(const std::filesystem::path& file,
                      std::function<void(FormLoadSummary)> loaded,
                      std::function<void(std::string)> failed) = 0;

  signals:
    // Published values changed; `changes` names which (empty: any of them). `valuePages` are the
    // pages whose shown values this change wrote, sorted, so the page view redraws those without
    // comparing fields; a new document names none (every page of it is drawn).
    void changed(orvane::FormWorkspaceChanges changes, const std::vector<int>& valuePages);
};

} // namespace orvane::app
