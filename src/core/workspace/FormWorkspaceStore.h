#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/batchdata/BatchFieldMapping.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/common/Subscription.h"
#include "core/documents/FormFileAccessAdapter.h"
#include "core/documents/FormFileAccessScope.h"
#include "core/documents/PDFFieldContextExtractor.h"
#include "core/documents/PDFFormDiagnostics.h"
#include "core/documents/PDFFormField.h"
#include "core/exchange/PDFFieldExchangeResult.h"
#include "core/pdf/PdfDrawingProblem.h"
#include "core/profiles/FormProfile.h"
#include "core/semantics/CuratedFormSemanticsCatalog.h"
#include "core/validation/FormValidationEngine.h"
#include "core/validation/ValidationIssue.h"
#include "core/visualfields/VisualFieldTemplate.h"
#include "core/visualfields/VisualFieldTemplateStore.h"
#include "core/visualfields/VisualFormField.h"
#include "core/workspace/FormAutosaveStore.h"
#include "core/workspace/FormOutputWriting.h"
#include "core/workspace/FormVisualFieldServices.h"
#include "core/workspace/FormWorkspaceLoad.h"
#include "core/workspace/FormWorkspaceSnapshot.h"

namespace orvane {

class PdfDocument;

// The store's failures, thrown as orvane::Error of FormWorkspaceStore::errorDomain with these
// codes. Codes 5 to 8 share one sentence; the code tells the formats apart.
enum class FormWorkspaceStoreError {
    cannotOpen = 1,
    noFormOpen = 2,
    cannotFlatten = 3,
    cannotExportEditable = 4,
    noFieldsForFDF = 5,
    noFieldsForCSV = 6,
    noFieldsForJSON = 7,
    noFieldsForXFDF = 8,
    noFieldsForImport = 9,
};

std::string sentence(FormWorkspaceStoreError error);

// What an operation changed, handed to observers once at its end.
enum class FormWorkspaceChange : std::uint32_t {
    document = 1u << 0,        // document, sourceURL, formID, pdfDiagnostic, fieldContexts
    documentContent = 1u << 1, // values written into the open document's widgets
    fields = 1u << 2,
    issues = 1u << 3,    // validationIssues, hasRunFullValidation
    selection = 1u << 4, // selectedFieldID
    status = 1u << 5,    // statusMessage
    // visualFields, pendingVisualTemplateMatch, visualFieldsDebugSummary
    visualFields = 1u << 6,
    batchMappings = 1u << 7,
    profileMappings = 1u << 8, // confirmedProfileMappings
    autosave = 1u << 9,        // autosaveRevision, autosaveUpdatedAt
};

class FormWorkspaceChanges {
  public:
    FormWorkspaceChanges() = default;
    FormWorkspaceChanges(FormWorkspaceChange change) : m_bits(static_cast<std::uint32_t>(change)) {}

    bool contains(FormWorkspaceChange change) const
    {
        return (m_bits & static_cast<std::uint32_t>(change)) != 0;
    }
    bool isEmpty() const { return m_bits == 0; }
    FormWorkspaceChanges& operator|=(FormWorkspaceChanges other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    friend FormWorkspaceChanges operator|(FormWorkspaceChanges a, FormWorkspaceChanges b)
    {
        return a |= b;
    }
    bool operator==(const FormWorkspaceChanges&) const = default;

  private:
    std::uint32_t m_bits = 0;
};

inline FormWorkspaceChanges operator|(FormWorkspaceChange a, FormWorkspaceChange b)
{
    return FormWorkspaceChanges(a) | FormWorkspaceChanges(b);
}

// What of the open form is only in memory: the last autosave could not be written (the snapshot
// on disk is an older one), or a changed sensitive value waits for the keyring.
struct FormUnsavedChanges {
    bool autosaveFailed = false;
    bool sensitiveChangesWaiting = false;

    bool isEmpty() const { return !autosaveFailed && !sensitiveChangesWaiting; }
    bool operator==(const FormUnsavedChanges&) const = default;
};

// The one open PDF form of a workspace: the document, its fields and values, the validation
// issues, the Visual Fields, the batch mappings, the autosave marks and one status sentence.
//
// Lives on the GUI thread; nothing in it is locked. State changes only through the methods below,
// each of which reports its outcome in statusMessage() and then notifies the subscribers once with
// what it changed. Every value change goes through updateField: it writes the widget (appearance
// regenerated), revalidates and writes the whole autosave snapshot before returning. Only load(),
// the exports and the two field-data inspections throw.
class FormWorkspaceStore {
  public:
    using Observer = std::function<void(FormWorkspaceChanges)>;

    static constexpr std::string_view errorDomain = "OrvaneAIForms.FormWorkspaceStore";
    static constexpr std::string_view initialStatus = "Open a fillable PDF form to begin.";
    static constexpr std::int64_t minimumTemplateFieldScore = 85;

    struct Collaborators {
        FormAutosaveStore autosaveStore;
        VisualFieldTemplateStore visualTemplateStore;
        std::shared_ptr<const FormFileAccessAdapting> fileAccessAdapter =
            std::make_shared<DefaultFormFileAccessAdapter>();
        std::shared_ptr<const FormVisualFieldServices> visualFieldServices =
            std::make_shared<EngineFormVisualFieldServices>();
        Clock now = std::chrono::system_clock::now;
        // The shared engine when none is given.
        const FormValidationEngine* validationEngine = nullptr;
        // Read once by the program and shared by its stores, their loaders on worker threads and
        // the batch runs on their forms. Required: a null one counts as an empty catalogue.
        std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue;
    };

    explicit FormWorkspaceStore(Collaborators collaborators);
    // The application's store over the standard autosave folder, keyring and layout file, with
    // the catalogue the program read once.
    static std::unique_ptr<FormWorkspaceStore>
    standard(const XdgFolders& folders,
             std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue);
    // The Business template's store: the same, with its snapshots in their own folder.
    static std::unique_ptr<FormWorkspaceStore>
    standardForBusiness(const XdgFolders& folders,
                        std::shared_ptr<const CuratedFormSemanticsCatalog> curatedCatalogue);
    ~FormWorkspaceStore();
    FormWorkspaceStore(const FormWorkspaceStore&) = delete;
    FormWorkspaceStore& operator=(const FormWorkspaceStore&) = delete;

    // Called after each operation that changed something, with what it changed.
    [[nodiscard]] Subscription subscribe(Observer observer);

    // Published state.
    // The open document, shared with the views that show it; they read it, the store writes it.
    std::shared_ptr<const PdfDocument> document() const { return m_document; }
    // The catalogue every scan of this store uses; batch work on its form passes it on.
    const std::shared_ptr<const CuratedFormSemanticsCatalog>& curatedCatalogue() const
    {
        return m_collaborators.curatedCatalogue;
    }
    const std::optional<std::filesystem::path>& sourceURL() const { return m_sourceURL; }
    const std::vector<PDFFormField>& fields() const { return m_fields; }
    const PDFFormWidgetIndex& widgets() const { return m_widgets; }
    const std::vector<ValidationIssue>& validationIssues() const { return m_validationIssues; }
    const std::vector<VisualFormField>& visualFields() const { return m_visualFields; }
    const std::vector<BatchFieldMapping>& batchMappings() const { return m_batchMappings; }
    const std::optional<PDFFormDiagnosticReport>& pdfDiagnostic() const { return m_pdfDiagnostic; }
    const std::map<std::string, PDFFieldContext>& fieldContexts() const { return m_fieldContexts; }
    const std::optional<VisualFieldTemplateMatch>& pendingVisualTemplateMatch() const
    {
        return m_pendingVisualTemplateMatch;
    }
    const std::map<std::string, std::string>& confirmedProfileMappings() const
    {
        return m_confirmedProfileMappings;
    }
    const std::optional<std::string>& selectedFieldID() const { return m_selectedFieldID; }
    const std::optional<std::string>& formID() const { return m_formID; }
    // The catalogue template the open form's fields were bound to, if any.
    const std::optional<CuratedFormSemanticTemplate>& curatedTemplate() const
    {
        return m_curatedTemplate;
    }
    const std::string& statusMessage() const { return m_statusMessage; }
    std::int64_t autosaveRevision() const { return m_autosaveRevision; }
    const std::optional<IsoDate::TimePoint>& autosaveUpdatedAt() const
    {
        return m_autosaveUpdatedAt;
    }
    const std::string& visualFieldsDebugSummary() const { return m_visualFieldsDebugSummary; }
    bool hasRunFullValidation() const { return m_hasRunFullValidation; }
    // A sensitive value the keyring refused (locked, not available) is still only in memory: the
    // snapshot keeps the earlier value or none. Saved by the next autosave that the keyring takes.
    bool hasWaitingSensitiveChanges() const { return m_sensitiveChangesWaiting; }
    FormUnsavedChanges unsavedChanges() const
    {
        return {m_autosaveFailed, m_sensitiveChangesWaiting};
    }
    // The pages whose widgets show a value the last operation changed, sorted: the views redraw
    // these without comparing fields. Named whether or not the document could take the write;
    // empty after an operation that changed no value.
    const std::vector<int>& valuePages() const { return m_valuePages; }

    // Counters, computed on each read.
    std::int64_t totalCount() const;
    // Not blank after trimming and not exactly "Off".
    std::int64_t filledCount() const;
    std::int64_t requiredUnfilledCount() const;
    std::int64_t errorCount() const;
    std::int64_t warningCount() const;
    std::int64_t confirmedVisualFieldCount() const;
    // Confirmed and not blank ("Off" counts as filled here).
    std::int64_t filledVisualFieldCount() const;
    double progress() const;
    bool canSelectPreviousField() const;
    bool canSelectNextField() const;

    // Loading and closing. A load is prepared as one value, which a worker thread may do from the
    // loader while the store stays in use, and then adopted in one step on the store's thread.
    // prepare() and load() throw error code 1 when the file does not open as a PDF; the store is
    // then unchanged.
    FormWorkspaceLoader loader() const;
    void adopt(FormWorkspaceLoad load);
    void load(const std::filesystem::path& url);
    void unload(std::string status);

    // Editing. Does nothing at all for an unknown id, a read-only field or an unchanged value.
    void updateField(std::string_view id, const std::string& value);
    void validateFieldAfterFocusExit(std::string_view id);

    // Profile fill and confirmed matches. The suggestions come from the form assistant; only
    // high-confidence ones with a non-blank profile value are applied, sensitive ones only with
    // `includeSensitive`, and an SSN or EIN split over boxes fills each box with its part.
    void applyProfile(const FormProfileValueSet& profile, bool includeSensitive);
    // Form field id to the profile field a profile fill writes into it; capturing a profile
    // through it gives back what the fill writes.
    std::map<std::string, std::string> profileBindings() const;
    void confirmProfileMapping(const std::string& fieldID, const std::string& profileFieldID,
                               const std::optional<std::string>& value);
    // The first field with this id; none for no id or no match.
    const PDFFormField* field(const std::optional<std::string>& id) const;

    // Validation and navigation.
    void validateAll();
    std::vector<ValidationIssue> issues(std::string_view fieldID) const;
    std::optional<ValidationIssue::Severity> severity(std::string_view fieldID) const;
    void selectField(std::string_view id);
    void selectPreviousField();
    void selectNextField();
    void selectNextRequired();
    void selectNextIssue();
    void clearAllFields();
    // Writes the snapshot again when a sensitive change waits for the keyring (it was unlocked,
    // the program is quitting); nothing otherwise. Returns whether nothing waits any more.
    bool saveWaitingSensitiveChanges();
    // Writes the snapshot again when anything of the open form is only in memory (a failed
    // autosave, a waiting sensitive change): the last try before the form is left. Returns what
    // is still unsaved afterwards.
    FormUnsavedChanges saveUnsavedChanges();

    // Visual Fields, layout templates and batch mappings.
    // Answers with the sentence of a template save that was asked for and did not happen. The
    // template's fields are scored against pageText when given (the text an editor has read
    // already); otherwise the detection reads the pages first.
    std::optional<std::string>
    replaceVisualFields(std::vector<VisualFormField> fields,
                        const std::optional<std::string>& status, bool persistTemplate,
                        const std::vector<VisualTextObservation>* pageText = nullptr);
    void applyPendingVisualTemplate();
    void dismissPendingVisualTemplate();
    // The offered template's fields while an offer exists and no Visual Fields do.
    const std::vector<VisualFormField>& effectiveVisualFields() const;
    void replaceBatchMappings(std::vector<BatchFieldMapping> mappings,
                              const std::optional<std::string>& status);

    static std::vector<VisualFormField>
    reusableRestoredVisualFields(const std::vector<VisualFormField>& fields);
    static std::string
    visualFieldsDebugSummary(const std::vector<VisualFormField>& restoredFields,
                             const std::vector<VisualFormField>& activeFields,
                             const std::optional<VisualFieldTemplateMatch>& templateMatch,
                             const std::optional<std::filesystem::path>& snapshotURL);

    // Exports. Each builds the whole output, hands it to the writer and only then sets its status.
    // Store errors 2 to 8 as their sentences say; a writer's or producer's error passes through.
    void exportFlattenedPDF(const std::filesystem::path& destination,
                            const FormOutputWriting& writer);
    // The same in three steps, so that the drawing, which can take long, runs off the store's
    // thread: prepare (on the store's thread; error 2 without a form) takes copies of what the
    // export draws; run (on any thread, once) draws it, throwing the flattening's errors;
    // finish (on the store's thread) hands the bytes to the writer and sets the status. Run throws
    // CancelledError, keeping nothing, once `shouldCancel` answers true.
    struct FlattenedExportWork {
        std::function<PdfDocument()> document;
        std::vector<VisualFormField> confirmed;
        std::vector<PdfDrawingProblem> drawnValues;
        PDFFormWidgetIndex widgets;
        std::vector<PDFFormField> fields;
        std::shared_ptr<const FormVisualFieldServices> visualFieldServices;
    };
    struct FlattenedExport {
        std::string bytes;
        // What the PDF does not show of the values it draws, named after their fields.
        std::string drawingNote;
        bool drawsVisualFields = false;
    };
    FlattenedExportWork prepareFlattenedExport() const;
    static FlattenedExport runFlattenedExport(const FlattenedExportWork& work,
                                              const std::function<bool()>& shouldCancel = {});
    void finishFlattenedExport(const FlattenedExport& exported,
                               const std::filesystem::path& destination,
                               const FormOutputWriting& writer);
    void exportEditablePDF(const std::filesystem::path& destination,
                           const FormOutputWriting& writer);
    void exportFDF(const std::filesystem::path& destination, const FormOutputWriting& writer);
    void exportXFDF(const std::filesystem::path& destination, const FormOutputWriting& writer);
    void exportFieldDataCSV(const std::filesystem::path& destination,
                            const FormOutputWriting& writer);
    void exportFieldDataJSON(const std::filesystem::path& destination,
                             const FormOutputWriting& writer);

    // Field-data imports: inspect (changes nothing; error 9 without fields, the exchange's errors
    // pass through), review, then apply. CSV and JSON fill only blank fields; FDF and XFDF
    // overwrite. Returns the number of values applied; 0 and no change for an unsafe result.
    PDFFieldExchangeResult
    inspectFieldExchange(std::string_view data, PDFFieldExchangeFormat format,
                         const std::optional<std::string>& expectedTemplateFingerprint,
                         const std::optional<std::string>& actualTemplateFingerprint) const;
    PDFFieldExchangeResult inspectFieldDataImport(std::string_view data,
                                                  PDFFieldExchangeFormat format) const;
    std::int64_t applyFieldExchangeResult(const PDFFieldExchangeResult& result);

  private:
    class ChangeScope;

    const FormValidationEngine& validationEngine() const;
    std::vector<PDFFormField> keyboardNavigableFields() const;
    void setStatus(std::string status);
    // Writes the values of these fields (indices into m_fields) into the widgets; what the PDF
    // does not show whole of them goes into the operation's drawing note.
    void writeFields(std::span<const std::size_t> changed);
    void revalidateAllFields();
    void persistAutosave();
    // The failure sentence of a refused or failed save; none when saved or not attempted.
    std::optional<std::string>
    persistVisualTemplate(const std::vector<VisualFormField>& fields,
                          const std::vector<VisualTextObservation>* pageText);
    std::vector<VisualFormField>
    qualityCheckedVisualTemplateFields(const std::vector<VisualFormField>& fields,
                                       const std::vector<VisualTextObservation>* pageText,
                                       bool& detectionUnavailable) const;
    std::string loadStatusMessage(bool hasSnapshot, std::size_t skippedValues,
                                  bool leftOutPageText) const;
    std::optional<std::size_t>
    searchFrom(const std::function<bool(const PDFFormField&)>& test) const;
    void markChanged(FormWorkspaceChanges changes);
    bool canWriteDocument() const;

    Collaborators m_collaborators;
    SubscriberList m_observers;
    FormWorkspaceChanges m_pendingChanges;
    // What the notification under way reports; read by the observers' wrappers.
    FormWorkspaceChanges m_notifiedChanges;
    int m_changeDepth = 0;

    std::shared_ptr<PdfDocument> m_document;
    std::optional<std::filesystem::path> m_sourceURL;
    std::vector<PDFFormField> m_fields;
    std::vector<ValidationIssue> m_validationIssues;
    std::vector<VisualFormField> m_visualFields;
    std::vector<BatchFieldMapping> m_batchMappings;
    std::optional<PDFFormDiagnosticReport> m_pdfDiagnostic;
    std::map<std::string, PDFFieldContext> m_fieldContexts;
    std::optional<VisualFieldTemplateMatch> m_pendingVisualTemplateMatch;
    std::map<std::string, std::string> m_confirmedProfileMappings;
    std::optional<std::string> m_selectedFieldID;
    std::optional<std::string> m_formID;
    std::optional<CuratedFormSemanticTemplate> m_curatedTemplate;
    std::string m_statusMessage{initialStatus};
    std::int64_t m_autosaveRevision = 0;
    std::optional<IsoDate::TimePoint> m_autosaveUpdatedAt;
    std::string m_visualFieldsDebugSummary = "none";
    bool m_hasRunFullValidation = false;

    std::optional<FormWorkspaceSnapshot> m_currentSnapshot;
    std::optional<std::string> m_sourceURLBookmark;
    std::optional<std::string> m_sourceFingerprint;
    std::unique_ptr<FormFileAccessScope> m_sourceAccessScope;
    std::set<std::string> m_editedFieldIDs;
    // Ids of the fields whose values the snapshot keeps in the keyring.
    std::set<std::string> m_sensitiveFieldIDs;
    // The snapshot file on disk could not be read at load: the first save keeps it aside.
    bool m_snapshotFileUnreadable = false;
    // The keyring items that could not be read at load: their fields stay empty for this
    // session and autosave leaves the items alone.
    std::set<std::string> m_unreadableKeyringItems;
    // The last snapshot written left a changed sensitive value out of the keyring.
    bool m_sensitiveChangesWaiting = false;
    // The last snapshot write of the open form failed: what was typed since the one before is
    // only in memory.
    bool m_autosaveFailed = false;
    // Set when a snapshot write fails or leaves sensitive values out during the current
    // operation, so its final status keeps saying so.
    std::string m_autosaveNoteInOperation;
    // Sentences naming the written values the PDF does not show whole, for this operation.
    std::string m_drawingNoteInOperation;
    // What the values the program last drew into each widget (page, annotation) do not show of
    // themselves: the blank gaps stay in the document, so exports name them again.
    std::map<std::pair<int, int>, PdfDrawingProblem> m_drawingProblems;
    // Set by a template save that moved an unreadable layout file aside.
    std::optional<std::string> m_templateNotice;
    // Where each field's widgets sit in the open document, from the load's scan.
    PDFFormWidgetIndex m_widgets;
    std::vector<int> m_valuePages;
};

} // namespace orvane
