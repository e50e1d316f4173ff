#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/documents/FormFileAccessAdapter.h"
#include "core/documents/FormFileAccessScope.h"
#include "core/documents/PDFFieldContextExtractor.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormField.h"
#include "core/documents/PDFFormWidgetIndex.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
#include "core/visualfields/VisualFieldTemplate.h"
#include "core/visualfields/VisualFieldTemplateStore.h"
#include "core/visualfields/VisualFormField.h"
#include "core/workspace/FormAutosaveStore.h"

namespace orvane {

class PdfDocument;

// A form read and worked out away from the store: everything opening it publishes, as one value
// that shares nothing with the store. The document is this value's own (parsed from the bytes it
// read) until the store adopts it.
struct FormWorkspaceLoad {
    std::filesystem::path url;
    std::shared_ptr<PdfDocument> document;
    std::unique_ptr<FormFileAccessScope> accessScope;
    std::vector<PDFFormField> fields;
    PDFFormWidgetIndex widgets;
    std::optional<std::string> formID;
    std::optional<CuratedFormSemanticTemplate> curatedTemplate;
    PDFFormDiagnosticReport diagnostic;
    std::optional<std::string> bookmark;
    std::string fingerprint;
    FormAutosaveReadResult autosave;
    std::size_t skippedValues = 0;
    std::map<std::string, PDFFieldContext> contexts;
    // Part of a page whose text the load read passed the text reader's limits and was left out.
    bool leftOutPageText = false;
    std::optional<VisualFieldTemplateMatch> templateMatch;
    std::vector<VisualFormField> restoredVisualFields;
    std::vector<std::string> sensitiveFieldIDs;
    std::filesystem::path snapshotURL;
};

// Prepares loads from copies of the store's collaborators, so a worker thread can run it while
// the store stays in use on its own thread: it reads only files and the secret store.
class FormWorkspaceLoader {
  public:
    FormWorkspaceLoader(FormAutosaveStore autosaveStore,
                        VisualFieldTemplateStore visualTemplateStore,
                        std::shared_ptr<const FormFileAccessAdapting> fileAccessAdapter,
                        std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue);

    // Throws orvane::Error of the store's domain, code cannotOpen, when the file does not open
    // as a PDF or is too damaged to read as a form.
    FormWorkspaceLoad prepare(const std::filesystem::path& url) const;

  private:
    FormAutosaveStore m_autosaveStore;
    VisualFieldTemplateStore m_visualTemplateStore;
    std::shared_ptr<const FormFileAccessAdapting> m_fileAccessAdapter;
    std::shared_ptr<const CuratedFormSemanticsCatalog> m_curatedCatalogue;
};

} // namespace orvane
