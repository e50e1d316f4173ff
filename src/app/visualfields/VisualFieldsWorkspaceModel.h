#pragma once

#include "app/common/InterfaceLocalization.h"
#include "core/common/Geometry.h"
#include "core/visualfields/VisualFieldDetectionResult.h"
#include "core/visualfields/VisualFormEngine.h"
#include "core/visualfields/VisualFormField.h"
#include "core/visualfields/VisualTextObservation.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {
class FormOutputWriting;
class PdfDocument;
} // namespace orvane

namespace orvane::app {

// A status or alert text as the editor keeps it: the English text and the counts that fill its
// "%@" placeholders in order. The window looks it up (unless it is shown as written) and writes
// the counts in the interface language's number format.
struct VisualFieldsText {
    std::string english;
    std::vector<std::int64_t> counts;
    bool isLookedUp = true;

    bool operator==(const VisualFieldsText&) const = default;
};

// The end of one detection run.
struct VisualFieldsDetectionOutcome {
    enum class Kind { finished, failed, cancelled };
    Kind kind = Kind::finished;
    VisualFieldDetectionResult result; // finished
    std::string errorSentence;         // failed
};

// Runs detection off the window's thread over PDF bytes of its own; `done` is called exactly once,
// later, on the window's thread.
class VisualFieldsDetectionRunner {
  public:
    virtual ~VisualFieldsDetectionRunner() = default;
    virtual void start(std::string pdfBytes,
                       std::function<void(VisualFieldsDetectionOutcome)> done) = 0;
    // Gets the text recogniser ready off the GUI thread while the user looks at the page, so
    // that the first Detect does not wait for it.
    virtual void prepare() = 0;
};

// The Visual Fields editor of one flat or scanned PDF or photo canvas, without widgets: the field
// list and its selection, the geometry rules (clamping into the page, minimum size, whole points),
// detection, calibration, confirmation, the template quality gate, the overlay export and undo.
// Every edit that the caller must hear of reports the confirmed fields through onFieldsChanged
// with its English status text.
class VisualFieldsWorkspaceModel {
  public:
    // The fields, the English status for the caller's status line, and whether the caller should
    // keep the list as a reusable layout (only Save Template asks that, with the page text its
    // check scored against, so the caller need not read the pages again). The caller answers
    // with the English sentence of a layout it could not keep, so the editor never reports a
    // save that did not happen.
    using OnFieldsChanged = std::function<std::optional<std::string>(
        std::vector<VisualFormField> fields, std::optional<std::string> status,
        bool persistTemplate, const std::vector<VisualTextObservation>* pageText)>;

    struct Inputs {
        std::shared_ptr<const PdfDocument> document;
        std::string sourceName;
        std::vector<VisualFormField> initialFields;
        bool supportsTemplatePersistence = false;
        OnFieldsChanged onFieldsChanged;
        // A photo canvas: its caller keeps the fields with the photo but stores no layout, so
        // Save Template says so instead of reporting a save.
        bool isPhotoCanvas = false;
    };

    enum class GeometryComponent { x, y, width, height };

    static constexpr double minimumFieldWidth = 24;
    static constexpr double minimumFieldHeight = 12;
    static constexpr Rect fallbackPage{0, 0, 612, 792};
    static constexpr double moveStep = 2;
    // Shift with an arrow key.
    static constexpr double largeMoveStep = 10;
    static constexpr double resizeStep = 12;
    static constexpr std::size_t undoLimit = 100;

    static constexpr std::string_view errorDomain = "OrvaneAIForms.VisualFieldsWorkspace";
    static constexpr std::string_view reopenFailure =
        interfaceKey("The PDF could not be opened for background detection.");
    static constexpr std::string_view interactiveFieldsHelp = interfaceKey(
        "This PDF already contains interactive fields. Fill them directly in the Personal "
        "workspace.");
    static constexpr std::string_view detectHelp =
        interfaceKey("Detect fields in a flat or scanned PDF.");
    static constexpr std::string_view photoTemplateRefusal =
        interfaceKey("Photo layouts are not saved as templates. The fields stay with the open "
                     "photo.");

    // The runner must outlive the model; a run still under way when the model goes is dropped.
    VisualFieldsWorkspaceModel(Inputs inputs, VisualFieldsDetectionRunner& runner);
    ~VisualFieldsWorkspaceModel();
    VisualFieldsWorkspaceModel(const VisualFieldsWorkspaceModel&) = delete;
    VisualFieldsWorkspaceModel& operator=(const VisualFieldsWorkspaceModel&) = delete;

    // What a runner does on its worker: opens its own document from the bytes and detects over
    // the first pages. A document that cannot be opened fails with reopenFailure.
    static VisualFieldsDetectionOutcome
    runDetection(const std::string& pdfBytes, const VisualFormEngine::ShouldCancel& shouldCancel,
                 const VisualFormEngine::OnProgress& onProgress);

    const PdfDocument* document() const { return m_document.get(); }
    const std::string& sourceName() const { return m_sourceName; }
    bool supportsTemplatePersistence() const { return m_supportsTemplatePersistence; }
    bool isPhotoCanvas() const { return m_isPhotoCanvas; }
    bool hasInteractiveFields() const { return m_hasInteractiveFields; }
    const std::vector<VisualFormField>& fields() const { return m_fields; }
    const std::vector<VisualTextObservation>& observations() const { return m_observations; }
    const std::optional<std::string>& selectedFieldID() const { return m_selectedFieldID; }
    bool isDetecting() const { return m_isDetecting; }
    const VisualFieldsText& statusMessage() const { return m_statusMessage; }
    // An English sentence for the "Visual Fields" alert.
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }

    std::int64_t confirmedCount() const;
    // Confirmed fields whose value is not blank: what the overlay export draws.
    std::int64_t fillableCount() const;
    // The first field with the selected id.
    std::optional<std::size_t> selectedFieldIndex() const;
    const VisualFormField* selectedField() const;

    bool canDetect() const { return !m_isDetecting && !m_hasInteractiveFields; }
    bool canCalibrate() const { return !m_fields.empty() && !m_observations.empty(); }
    bool canConfirmAll() const { return !m_fields.empty(); }
    bool canSaveTemplate() const
    {
        return !m_isPhotoCanvas && !m_isDetecting && confirmedCount() > 0;
    }
    bool canExport() const { return fillableCount() > 0; }
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }

    // The source name without its last extension, then "-visual-filled.pdf".
    std::string suggestedExportFileName() const;
    // The rectangle fitted into that page (the US Letter page at the origin when the document has
    // no such page): at least 24 x 12 points, no larger than the page, moved inside it, then
    // rounded to whole points.
    Rect clampedBounds(const Rect& rect, std::int64_t pageIndex) const;
    // x, y, width and height each rounded to the nearest whole point, halves away from zero.
    static Rect roundedToWholePoints(const Rect& rect);
    // "72, 501, 180 x 22", as printf's "%.0f" writes each number.
    static std::string boundsText(const Rect& rect);
    static double component(const Rect& rect, GeometryComponent component);

    // Selection from the list, the page or the keyboard (none deselects).
    void select(std::optional<std::string> fieldID);

    // Header and footer actions.
    void detectFields();
    void addManualField();
    void calibratePositions();
    void confirmAll();
    void saveTemplate();
    // After the save panel: renders the confirmed fields over the pages and writes the file.
    void exportOverlayPDF(const std::filesystem::path& destination,
                          const FormOutputWriting& writer);
    // Reports the confirmed fields before the sheet closes.
    void done();

    // Inspector edits of the selected field. A label or a value that is not blank also confirms
    // it, without a report (Done reports it); the others confirm it and report.
    void setLabel(std::string label);
    void setValue(std::string value);
    void setConfirmed(bool isConfirmed);
    void moveSelectedField(double dx, double dy);
    void resizeSelectedField(double dw, double dh);
    void setGeometry(GeometryComponent component, double value);
    void deleteSelected();
    // A drag on the page: every step stores, confirms and selects; only the last one reports.
    void updateFieldBounds(const std::string& fieldID, const Rect& bounds, bool commit);

    // Steps back through the user's edits one at a time (a run of typing in one entry is one),
    // and forward again; each reports.
    void undo();
    void redo();

    void dismissError();

    // Called after every change the window must show.
    std::function<void()> onChange;

  private:
    struct Snapshot {
        std::vector<VisualFormField> fields;
        std::optional<std::string> selectedFieldID;
    };
    enum class DetectionPurpose { detectFields, templateQuality };
    enum class TextEntry { label, value };
    struct TypingRun {
        std::string fieldID;
        TextEntry entry = TextEntry::value;
        bool operator==(const TypingRun&) const = default;
    };

    void changed();
    void setStatus(std::string_view english, std::vector<std::int64_t> counts = {},
                   bool isLookedUp = true);
    void persistConfirmedFields(std::string_view status);
    void rememberForUndo();
    void rememberTyping(const std::string& fieldID, TextEntry entry);
    // Puts the field list back as `from` last kept it, keeping the present one in `to`.
    void stepThroughHistory(std::vector<Snapshot>& from, std::vector<Snapshot>& to,
                            std::string_view status);
    void editSelectedGeometry(const Rect& candidate, std::string_view status);
    void startDetection(DetectionPurpose purpose);
    void detectionEnded(DetectionPurpose purpose, VisualFieldsDetectionOutcome outcome);
    void finishTemplateGate(const std::vector<VisualTextObservation>& observations);
    Rect pageRect(std::int64_t pageIndex) const;

    std::shared_ptr<const PdfDocument> m_document;
    std::string m_sourceName;
    bool m_supportsTemplatePersistence = false;
    bool m_isPhotoCanvas = false;
    OnFieldsChanged m_onFieldsChanged;
    VisualFieldsDetectionRunner& m_runner;
    bool m_hasInteractiveFields = false;
    VisualFormEngine::PageBoundsByIndex m_pageBounds;

    std::vector<VisualFormField> m_fields;
    std::vector<VisualTextObservation> m_observations;
    std::optional<std::string> m_selectedFieldID;
    bool m_isDetecting = false;
    VisualFieldsText m_statusMessage;
    std::optional<std::string> m_errorMessage;

    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    // The field a drag is moving; its first step is remembered for undo, not every step.
    std::optional<std::string> m_draggingFieldID;
    // The entry being typed into: its keystrokes share one undo step.
    std::optional<TypingRun> m_typing;
    // Shared with the runner's callbacks, so a run that ends after the model is gone is dropped.
    std::shared_ptr<VisualFieldsWorkspaceModel*> m_self;
};

} // namespace orvane::app
