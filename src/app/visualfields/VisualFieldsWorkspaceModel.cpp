/*
 * Holds the visual fields laid over a PDF together with their selection, undo history, status and
 * error text. Most edits follow one path: take a snapshot, change the list, set the status, hand
 * the confirmed fields to the owner through m_onFieldsChanged, and call changed() so the listener
 * redraws. Detection runs in m_runner and returns through detectionEnded, which either merges the
 * new candidates or completes a template save that was waiting for text lines. Typing changes the
 * list without notifying the owner, so typed text is handed over with the next persisting edit or
 * by done().
 */
#include "app/visualfields/VisualFieldsWorkspaceModel.h"

#include "app/common/InterfaceLocalization.h"
#include "core/common/Error.h"
#include "core/common/Text.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/workspace/FormOutputWriting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane::app {

namespace {

constexpr std::string_view detectionFailed = interfaceKey("Detection failed.");

// A candidate repeats a confirmed field when their common part covers most of the smaller of the
// two, as detection's own merge counts duplicates; one that only touches a confirmed field (a
// neighbouring blank) is a blank of its own.
constexpr double duplicateOverlap = 0.72;

// The shared area is measured against the smaller field. Two 100 by 20 fields shifted by 20 share
// 80 by 20, a ratio of 0.8, and count as the same; shifted by 40 they reach 0.6 and stay separate.
// Width and height are tested one by one because two negative values would multiply to a positive
// area, and the test on the smaller area prevents a division by zero.
bool repeats(const Rect& a, const Rect& b)
{
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    const double smaller = std::min(std::abs(a.width * a.height), std::abs(b.width * b.height));
    return width > 0 && height > 0 && smaller > 0 && width * height / smaller > duplicateOverlap;
}

// A value made up of spaces or line breaks counts as empty, so typing it neither confirms a field
// nor makes it fillable.
bool isBlank(const std::string& value)
{
    return Text::trimmedOfWhiteSpaceAndLineBreaks(value).empty();
}

// Turns a rectangle with a negative width or height into the same area with positive sizes: {100,
// 50, -30, 10} becomes {70, 50, 30, 10}.
Rect standardized(const Rect& r)
{
    return {std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::abs(r.width),
            std::abs(r.height)};
}

Rect withComponent(Rect r, VisualFieldsWorkspaceModel::GeometryComponent component, double value)
{
    using C = VisualFieldsWorkspaceModel::GeometryComponent;
    switch (component) {
    case C::x:
        r.x = value;
        break;
    case C::y:
        r.y = value;
        break;
    case C::width:
        r.width = value;
        break;
    case C::height:
        r.height = value;
        break;
    }
    return r;
}

} // namespace

// The document may be null; then there are no page bounds, and pageRect answers with the fallback
// page. m_self is a shared cell that points to this model, and detection callbacks hold it instead
// of the model itself.
VisualFieldsWorkspaceModel::VisualFieldsWorkspaceModel(Inputs inputs,
                                                       VisualFieldsDetectionRunner& runner)
    : m_document(std::move(inputs.document)), m_sourceName(std::move(inputs.sourceName)),
      m_supportsTemplatePersistence(inputs.supportsTemplatePersistence),
      m_isPhotoCanvas(inputs.isPhotoCanvas), m_onFieldsChanged(std::move(inputs.onFieldsChanged)),
      m_runner(runner), m_fields(std::move(inputs.initialFields)),
      m_self(std::make_shared<VisualFieldsWorkspaceModel*>(this))
{
    if (m_document) {
        m_hasInteractiveFields = PDFFormScanner::hasAcroForm(*m_document);
        m_pageBounds = VisualFormEngine::pageBoundsByIndex(*m_document);
        // detectFields refuses a PDF with interactive fields, so the runner is not warmed up for
        // one.
        if (!m_hasInteractiveFields) {
            m_runner.prepare();
        }
    }
    if (!m_fields.empty()) {
        m_selectedFieldID = m_fields.front().id;
    }
    const auto count = static_cast<std::int64_t>(m_fields.size());
    if (count == 0) {
        m_statusMessage = {"Detect fields or add a manual field.", {}, false};
    } else {
        // The count and its plural are already written into the sentence, so it is marked as text
        // that is not looked up: one field gives "Restored 1 visual field."
        m_statusMessage = {"Restored " + std::to_string(count) + " visual field" +
                               (count == 1 ? "" : "s") + ". Review positions before confirming.",
                           {},
                           false};
    }
}

// Empties the shared cell, so an outcome that arrives later finds null and is dropped. Neither
// side takes a lock, so callbacks have to arrive on the thread that destroys the model.
VisualFieldsWorkspaceModel::~VisualFieldsWorkspaceModel()
{
    *m_self = nullptr;
}

// Opens its own document from the bytes and uses none of the model's state, so it can run apart
// from the document being edited.
VisualFieldsDetectionOutcome
VisualFieldsWorkspaceModel::runDetection(const std::string& pdfBytes,
                                         const VisualFormEngine::ShouldCancel& shouldCancel,
                                         const VisualFormEngine::OnProgress& onProgress)
{
    VisualFieldsDetectionOutcome outcome;
    std::optional<PdfDocument> document;
    try {
        document.emplace(PdfDocument::fromBytes(pdfBytes));
    } catch (const Error&) {
        outcome.kind = VisualFieldsDetectionOutcome::Kind::failed;
        outcome.errorSentence =
            Error(std::string(errorDomain), 1, std::string(reopenFailure)).what();
        return outcome;
    }
    outcome.result = VisualFormEngine::detectFields(*document, VisualFormEngine::detectionPageLimit,
                                                    shouldCancel, onProgress);
    // Asked once more after detection, because a run that was stopped may have returned part of
    // the fields. Its result is thrown away so that a partial list is not taken for a complete
    // one.
    if (shouldCancel && shouldCancel()) {
        outcome.kind = VisualFieldsDetectionOutcome::Kind::cancelled;
        outcome.result = {};
    }
    return outcome;
}

void VisualFieldsWorkspaceModel::changed()
{
    if (onChange) {
        onChange();
    }
}

// Counts are kept beside the text instead of being written into it, so a sentence with %@ stays
// the same lookup key whatever the number.
void VisualFieldsWorkspaceModel::setStatus(std::string_view english,
                                           std::vector<std::int64_t> counts, bool isLookedUp)
{
    m_statusMessage = {std::string(english), std::move(counts), isLookedUp};
}

// Hands over copies of the confirmed fields; candidates that are still unconfirmed stay in the
// model. The false and null arguments set this apart from a template save, which passes true and
// the text lines.
void VisualFieldsWorkspaceModel::persistConfirmedFields(std::string_view status)
{
    if (!m_onFieldsChanged) {
        return;
    }
    std::vector<VisualFormField> confirmed;
    std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(confirmed),
                 [](const VisualFormField& f) { return f.isConfirmed; });
    m_onFieldsChanged(std::move(confirmed), std::string(status), false, nullptr);
}

// Must run before the change it protects, as it copies the list and selection as they are now. A
// new edit makes the redo steps obsolete, and beyond undoLimit the oldest snapshot is dropped. It
// also ends a typing run.
void VisualFieldsWorkspaceModel::rememberForUndo()
{
    m_typing.reset();
    m_undo.push_back({m_fields, m_selectedFieldID});
    if (m_undo.size() > undoLimit) {
        m_undo.erase(m_undo.begin());
    }
    m_redo.clear();
}

std::int64_t VisualFieldsWorkspaceModel::confirmedCount() const
{
    return std::count_if(m_fields.begin(), m_fields.end(),
                         [](const VisualFormField& f) { return f.isConfirmed; });
}

// Counts the confirmed fields that have something to draw.
std::int64_t VisualFieldsWorkspaceModel::fillableCount() const
{
    return std::count_if(m_fields.begin(), m_fields.end(), [](const VisualFormField& f) {
        return f.isConfirmed && !isBlank(f.value);
    });
}

// The selection is an ID, not a position, so it survives additions and removals elsewhere in the
// list. An ID that is no longer in the list gives the same answer as no selection.
std::optional<std::size_t> VisualFieldsWorkspaceModel::selectedFieldIndex() const
{
    if (!m_selectedFieldID) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].id == *m_selectedFieldID) {
            return i;
        }
    }
    return std::nullopt;
}

// The pointer leads into m_fields and must not be used after the list has been changed or
// replaced.
const VisualFormField* VisualFieldsWorkspaceModel::selectedField() const
{
    const auto index = selectedFieldIndex();
    return index ? &m_fields[*index] : nullptr;
}

// A name such as "form.v2.pdf" becomes "form.v2-visual-filled.pdf", while ".form" keeps its whole
// name and becomes ".form-visual-filled.pdf".
std::string VisualFieldsWorkspaceModel::suggestedExportFileName() const
{
    std::string base = m_sourceName;
    // Only the last extension goes; a leading dot names a file, not an extension.
    if (const auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) {
        base.erase(dot);
    }
    return base + "-visual-filled.pdf";
}

// A page without known bounds gets fallbackPage, so callers have a rectangle to clamp against in
// either case.
Rect VisualFieldsWorkspaceModel::pageRect(std::int64_t pageIndex) const
{
    const auto page = m_pageBounds.find(pageIndex);
    return page != m_pageBounds.end() ? standardized(page->second) : fallbackPage;
}

// Settles the size first, because the furthest allowed position depends on it. On a page 612 wide
// starting at 0, a field 220 wide asked for at x 600 ends at 612 - 220 = 392.
Rect VisualFieldsWorkspaceModel::clampedBounds(const Rect& rect, std::int64_t pageIndex) const
{
    const Rect page = pageRect(pageIndex);
    const Rect r = standardized(rect);
    // The minimum comes first, so a page narrower than the minimum gives its own width.
    const double width = std::min(std::max(r.width, minimumFieldWidth), page.width);
    const double height = std::min(std::max(r.height, minimumFieldHeight), page.height);
    const double x = std::min(std::max(r.x, page.minX()), page.maxX() - width);
    const double y = std::min(std::max(r.y, page.minY()), page.maxY() - height);
    return roundedToWholePoints({x, y, width, height});
}

Rect VisualFieldsWorkspaceModel::roundedToWholePoints(const Rect& rect)
{
    return {std::round(rect.x), std::round(rect.y), std::round(rect.width),
            std::round(rect.height)};
}

// Gives whole numbers in the order x, y, width, height: {120.4, 588, 220, 22} reads "120, 588, 220
// x 22".
std::string VisualFieldsWorkspaceModel::boundsText(const Rect& rect)
{
    const Rect r = standardized(rect);
    char text[160];
    std::snprintf(text, sizeof text, "%.0f, %.0f, %.0f x %.0f", r.minX(), r.minY(), r.width,
                  r.height);
    return text;
}

// Reads from the standardized rectangle, the same form setGeometry starts from, so a shown number
// can be edited and written back.
double VisualFieldsWorkspaceModel::component(const Rect& rect, GeometryComponent component)
{
    const Rect r = standardized(rect);
    switch (component) {
    case GeometryComponent::x:
        return r.minX();
    case GeometryComponent::y:
        return r.minY();
    case GeometryComponent::width:
        return r.width;
    case GeometryComponent::height:
        return r.height;
    }
    return 0;
}

// Choosing another field, or none, ends the typing run, so later typing gets its own undo step.
// The selection itself adds no step to the history.
void VisualFieldsWorkspaceModel::select(std::optional<std::string> fieldID)
{
    if (m_selectedFieldID == fieldID) {
        return;
    }
    m_selectedFieldID = std::move(fieldID);
    m_typing.reset();
    changed();
}

// Refuses PDFs that have interactive fields, with an error and a status, and ignores a second
// request while a detection is running.
void VisualFieldsWorkspaceModel::detectFields()
{
    if (m_hasInteractiveFields) {
        m_errorMessage =
            interfaceKey("This PDF already contains interactive fields. Automatic Visual Fields "
                         "detection would duplicate them and may place overlays incorrectly. Fill "
                         "the existing fields directly in the Personal workspace.");
        setStatus(interfaceKey("Use the PDF's interactive fields."));
        changed();
        return;
    }
    if (m_isDetecting) {
        return;
    }
    startDetection(DetectionPurpose::detectFields);
}

void VisualFieldsWorkspaceModel::startDetection(DetectionPurpose purpose)
{
    m_isDetecting = true;
    setStatus(interfaceKey("Detecting visual fields..."));
    std::string bytes;
    try {
        if (m_document) {
            // A modified document is serialized so that detection sees its present state;
            // otherwise the bytes it already holds are enough.
            bytes = m_document->isModified() ? m_document->serialize() : m_document->bytes();
        }
    } catch (const Error&) {
        bytes.clear();
    }
    // Covers a missing document as well as a failed serialization. The running flag must be taken
    // back here, or later requests would be ignored.
    if (bytes.empty()) {
        m_isDetecting = false;
        m_errorMessage = interfaceKey("The PDF could not be prepared for Visual Fields detection.");
        setStatus(purpose == DetectionPurpose::detectFields
                      ? detectionFailed
                      : interfaceKey("Template quality check failed."));
        changed();
        return;
    }
    // Listeners hear of the running state before the runner starts, so the order stays right even
    // if the outcome comes back at once.
    changed();
    // The callback copies the shared cell rather than capturing this, so it can outlive the model.
    m_runner.start(std::move(bytes),
                   [self = m_self, purpose](VisualFieldsDetectionOutcome outcome) {
                       if (*self != nullptr) {
                           (*self)->detectionEnded(purpose, std::move(outcome));
                       }
                   });
}

// Clears the running flag for every kind of outcome, then acts on the kind and the purpose the run
// was started with. The single changed() at the end serves all the branches.
void VisualFieldsWorkspaceModel::detectionEnded(DetectionPurpose purpose,
                                                VisualFieldsDetectionOutcome outcome)
{
    using Kind = VisualFieldsDetectionOutcome::Kind;
    m_isDetecting = false;
    switch (outcome.kind) {
    case Kind::cancelled:
        setStatus(interfaceKey("Detection cancelled."));
        break;
    case Kind::failed:
        m_errorMessage = std::move(outcome.errorSentence);
        setStatus(purpose == DetectionPurpose::detectFields
                      ? detectionFailed
                      : interfaceKey("Template quality check failed."));
        break;
    case Kind::finished:
        if (purpose == DetectionPurpose::templateQuality) {
            // These observations serve this check (and the caller's) only; the next save detects
            // again.
            finishTemplateGate(outcome.result.observations);
            break;
        }
        {
            // Confirmed fields, those added while detection ran included, stay; the candidates
            // replace the unconfirmed ones, except where they overlap a confirmed field. Undo
            // brings the earlier list back.
            rememberForUndo();
            // Kept for calibratePositions and for a later template save, which can then skip its
            // own detection.
            m_observations = std::move(outcome.result.observations);
            std::vector<VisualFormField> kept;
            std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(kept),
                         [](const VisualFormField& f) { return f.isConfirmed; });
            // The list is captured by reference and grows in the loop below, so a candidate is
            // also compared with those accepted before it. Of two candidates that repeat each
            // other, the first stays.
            const auto overlapsKept = [&kept](const VisualFormField& candidate) {
                return std::any_of(kept.begin(), kept.end(), [&](const VisualFormField& field) {
                    return field.pageIndex == candidate.pageIndex &&
                           repeats(field.bounds, candidate.bounds);
                });
            };
            // Marks where the new candidates begin. With 3 confirmed fields and 5 candidates, one
            // of them a repeat, the list ends up with 7 fields, the selection goes to index 3 and
            // the status reports 4.
            const std::size_t firstNew = kept.size();
            for (auto& candidate : outcome.result.fields) {
                if (!overlapsKept(candidate)) {
                    kept.push_back(std::move(candidate));
                }
            }
            m_fields = std::move(kept);
            // Without any new candidate the selection falls back to the first kept field.
            const std::size_t selected = firstNew < m_fields.size() ? firstNew : 0;
            m_selectedFieldID =
                m_fields.empty() ? std::nullopt : std::optional<std::string>(m_fields[selected].id);
            setStatus(interfaceKey(
                          "Detected %@ candidates. Confirm fields to enable them for this form."),
                      {static_cast<std::int64_t>(m_fields.size() - firstNew)});
            break;
        }
    }
    changed();
}

// Places the field on the page of the selected field, or on the first page when nothing is
// selected.
void VisualFieldsWorkspaceModel::addManualField()
{
    const VisualFormField* selected = selectedField();
    const std::int64_t pageIndex = selected ? selected->pageIndex : 0;
    const auto n = static_cast<std::int64_t>(m_fields.size());
    const std::string label = "Visual Field " + std::to_string(n + 1);
    // Successive fields step down by 32 so they do not cover each other: 0 fields give y 620, 7
    // give 396, and 8 start again at 620. The result is then clamped to the page.
    const Rect requested{120, 620 - 32 * static_cast<double>(n % 8), 220, 22};
    rememberForUndo();
    auto field =
        VisualFormEngine::manualField(label, pageIndex, clampedBounds(requested, pageIndex));
    // The ID has to be read before the field is moved into the list.
    m_selectedFieldID = field.id;
    m_fields.push_back(std::move(field));
    setStatus(interfaceKey("Added a manual visual field."));
    persistConfirmedFields(interfaceKey("Added a manual visual field."));
    changed();
}

// Works from the text lines of the last field detection; they are empty if none has finished in
// this session. The returned list replaces the present one, so the selection is set again to its
// first field.
void VisualFieldsWorkspaceModel::calibratePositions()
{
    rememberForUndo();
    m_fields = VisualFormEngine::calibrateFields(m_fields, m_observations, m_pageBounds);
    m_selectedFieldID =
        m_fields.empty() ? std::nullopt : std::optional<std::string>(m_fields.front().id);
    setStatus(interfaceKey("Calibrated %@ visual field positions."),
              {static_cast<std::int64_t>(m_fields.size())});
    changed();
}

void VisualFieldsWorkspaceModel::confirmAll()
{
    // One snapshot covers the whole list, so a single undo brings back the earlier mix of
    // confirmed and unconfirmed fields.
    rememberForUndo();
    for (auto& field : m_fields) {
        field.isConfirmed = true;
    }
    setStatus(interfaceKey("Confirmed all visual fields."));
    persistConfirmedFields(interfaceKey("Confirmed all visual fields."));
    changed();
}

// Checks the plain obstacles first: no confirmed field, a detection already running, a photo
// canvas. Then the quality check runs at once on text lines already held, or after a detection
// that fetches them and ends in finishTemplateGate.
void VisualFieldsWorkspaceModel::saveTemplate()
{
    if (confirmedCount() == 0) {
        setStatus(interfaceKey("Confirm field positions before saving a reusable template."));
        changed();
        return;
    }
    if (m_isDetecting) {
        return;
    }
    if (m_isPhotoCanvas) {
        setStatus(photoTemplateRefusal);
        changed();
        return;
    }
    if (!m_observations.empty()) {
        finishTemplateGate(m_observations);
        changed();
        return;
    }
    // Without text lines from this session the check reads the pages first, off the window.
    startDetection(DetectionPurpose::templateQuality);
}

// Checks the confirmed fields against the text lines and, if all pass, asks the owner to save the
// template. It leaves the call to changed() to its callers.
void VisualFieldsWorkspaceModel::finishTemplateGate(
    const std::vector<VisualTextObservation>& observations)
{
    std::vector<VisualFormField> confirmed;
    std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(confirmed),
                 [](const VisualFormField& f) { return f.isConfirmed; });
    // Asked again although saveTemplate did so, because fields can be unconfirmed or deleted while
    // detection runs.
    if (confirmed.empty()) {
        setStatus(interfaceKey("Confirm field positions before saving a reusable template."));
        return;
    }
    const auto reports = VisualFormEngine::qualityReports(confirmed, observations, m_pageBounds);
    const auto failing = std::count_if(reports.begin(), reports.end(), [](const auto& report) {
        return report.score < VisualFormEngine::minimumAutoDetectedFieldScore;
    });
    // One field below the minimum score is enough to stop the save; the status gives the number of
    // such fields.
    if (failing > 0) {
        setStatus(interfaceKey(
                      "Confirmed fields failing position checks: %@. Calibrate or move them before "
                      "saving."),
                  {static_cast<std::int64_t>(failing)});
        return;
    }
    std::optional<std::string> refusal;
    if (m_onFieldsChanged) {
        // Passes the whole list, unconfirmed fields included, with the template flag and the text
        // lines. A returned text is a refusal and becomes the status in place of the success
        // message.
        refusal =
            m_onFieldsChanged(m_fields, std::string(interfaceKey("Saved visual field template.")),
                              true, &observations);
    }
    if (refusal) {
        setStatus(*refusal);
        return;
    }
    setStatus(interfaceKey("Saved visual field template."));
}

// Renders the confirmed fields completely in memory before writing, so a rendering error leaves
// the destination untouched. Both rendering and writing errors end up in m_errorMessage.
void VisualFieldsWorkspaceModel::exportOverlayPDF(const std::filesystem::path& destination,
                                                  const FormOutputWriting& writer)
{
    std::vector<VisualFormField> confirmed;
    std::copy_if(m_fields.begin(), m_fields.end(), std::back_inserter(confirmed),
                 [](const VisualFormField& f) { return f.isConfirmed; });
    std::optional<VisualFormEngine::OverlayExport> pdf;
    if (m_document) {
        try {
            pdf = VisualFormEngine::renderOverlay(*m_document, confirmed);
        } catch (const Error& error) {
            m_errorMessage = error.what();
            changed();
            return;
        }
    }
    // Still empty when the model has no document.
    if (!pdf) {
        m_errorMessage = interfaceKey("The visual-field PDF could not be rendered.");
        changed();
        return;
    }
    try {
        writer.write(pdf->bytes, destination, FormOutputOperation::visualPDF);
        setStatus(interfaceKey("Exported visual-field overlay PDF. Fields drawn: %@."),
                  {pdf->drawnFields});
    } catch (const Error& error) {
        m_errorMessage = error.what();
    }
    changed();
}

// Hands over whatever is confirmed now, including text typed since the last persisting edit.
void VisualFieldsWorkspaceModel::done()
{
    persistConfirmedFields(interfaceKey("Saved confirmed visual fields."));
}

// Setting the same text again does nothing, so it adds no undo step and causes no redraw.
void VisualFieldsWorkspaceModel::setLabel(std::string label)
{
    if (const auto index = selectedFieldIndex(); index && m_fields[*index].label != label) {
        rememberTyping(m_fields[*index].id, TextEntry::label);
        auto& field = m_fields[*index];
        field.label = std::move(label);
        // Naming a candidate accepts it as typing a value does, so the name outlives closing.
        if (!isBlank(field.label)) {
            field.isConfirmed = true;
        }
        changed();
    }
}

// Works like setLabel, but typing here forms a separate run, so a label and a value edited in turn
// are undone separately.
void VisualFieldsWorkspaceModel::setValue(std::string value)
{
    if (const auto index = selectedFieldIndex(); index && m_fields[*index].value != value) {
        rememberTyping(m_fields[*index].id, TextEntry::value);
        auto& field = m_fields[*index];
        field.value = std::move(value);
        // Using a candidate accepts it: a typed value must survive Done, Escape and the next
        // detection. Clearing the value later leaves the field confirmed.
        if (!isBlank(field.value)) {
            field.isConfirmed = true;
        }
        changed();
    }
}

void VisualFieldsWorkspaceModel::rememberTyping(const std::string& fieldID, TextEntry entry)
{
    // Keystrokes in one entry of one field are one step back, like any other edit; the run ends
    // with the next edit, selection or step through the history.
    TypingRun run{fieldID, entry};
    if (m_typing != run) {
        rememberForUndo();
        // Set after rememberForUndo, which clears it. Typing "Ann" into one value makes three
        // calls, but the second and third find the same run, so one undo removes the whole word.
        m_typing = std::move(run);
    }
}

// Does nothing when the state is already as asked, so a repeated click adds no undo step.
void VisualFieldsWorkspaceModel::setConfirmed(bool isConfirmed)
{
    const auto index = selectedFieldIndex();
    if (!index || m_fields[*index].isConfirmed == isConfirmed) {
        return;
    }
    rememberForUndo();
    m_fields[*index].isConfirmed = isConfirmed;
    persistConfirmedFields(isConfirmed ? interfaceKey("Confirmed visual field.")
                                       : interfaceKey("Unconfirmed visual field."));
    changed();
}

// The shared last step of moving, resizing and entering numbers. Placing a field by hand also
// confirms it, and the clamping keeps it within its page.
void VisualFieldsWorkspaceModel::editSelectedGeometry(const Rect& candidate,
                                                      std::string_view status)
{
    const auto index = selectedFieldIndex();
    if (!index) {
        return;
    }
    rememberForUndo();
    auto& field = m_fields[*index];
    field.bounds = clampedBounds(candidate, field.pageIndex);
    field.isConfirmed = true;
    setStatus(status);
    persistConfirmedFields(status);
    changed();
}

// A move beyond the page edge stops at the edge, since the new position goes through
// clampedBounds.
void VisualFieldsWorkspaceModel::moveSelectedField(double dx, double dy)
{
    if (const auto* field = selectedField()) {
        const Rect r = standardized(field->bounds);
        editSelectedGeometry({r.x + dx, r.y + dy, r.width, r.height},
                             interfaceKey("Moved visual field."));
    }
}

// Both changes are added to the standardized size, with the origin given as it was; clampedBounds
// then applies the minimum size and the page limits.
void VisualFieldsWorkspaceModel::resizeSelectedField(double dw, double dh)
{
    if (const auto* field = selectedField()) {
        const Rect r = standardized(field->bounds);
        editSelectedGeometry({r.x, r.y, r.width + dw, r.height + dh},
                             interfaceKey("Resized visual field."));
    }
}

void VisualFieldsWorkspaceModel::setGeometry(GeometryComponent component, double value)
{
    // A NaN would pass through the min and max calls of clampedBounds unchanged and end up in the
    // field's bounds.
    if (!std::isfinite(value)) {
        return;
    }
    if (const auto* field = selectedField()) {
        editSelectedGeometry(withComponent(standardized(field->bounds), component, value),
                             interfaceKey("Updated visual field geometry."));
    }
}

// Afterwards the first remaining field is selected, or none if the list is empty, so the selection
// does not point to a deleted field.
void VisualFieldsWorkspaceModel::deleteSelected()
{
    if (!m_selectedFieldID) {
        return;
    }
    rememberForUndo();
    const std::string id = *m_selectedFieldID;
    std::erase_if(m_fields, [&](const VisualFormField& f) { return f.id == id; });
    m_selectedFieldID =
        m_fields.empty() ? std::nullopt : std::optional<std::string>(m_fields.front().id);
    setStatus(interfaceKey("Deleted visual field."));
    persistConfirmedFields(interfaceKey("Deleted visual field."));
    changed();
}

// Takes one call for each step of a drag, with commit set on the last. Twenty moves and a release
// make one undo entry and one notification to the owner, while the listener redraws at each step.
void VisualFieldsWorkspaceModel::updateFieldBounds(const std::string& fieldID, const Rect& bounds,
                                                   bool commit)
{
    const auto field = std::find_if(m_fields.begin(), m_fields.end(),
                                    [&](const VisualFormField& f) { return f.id == fieldID; });
    if (field == m_fields.end()) {
        return;
    }
    // A field ID other than the one being dragged marks the start of a new drag, so the snapshot
    // holds the bounds from before it.
    if (m_draggingFieldID != fieldID) {
        rememberForUndo();
        m_draggingFieldID = fieldID;
    }
    // The undo entry was taken at the first step; the list itself is changed only from here.
    auto& target = m_fields[static_cast<std::size_t>(field - m_fields.begin())];
    target.bounds = clampedBounds(bounds, target.pageIndex);
    target.isConfirmed = true;
    m_selectedFieldID = fieldID;
    if (commit) {
        // Without this reset, the next drag of the same field would take no snapshot of its own.
        m_draggingFieldID.reset();
        setStatus("Adjusted visual field on the page.", {}, false);
        persistConfirmedFields("Adjusted visual field on the page.");
    } else {
        setStatus("Adjusting visual field...", {}, false);
    }
    changed();
}

void VisualFieldsWorkspaceModel::undo()
{
    stepThroughHistory(m_undo, m_redo, interfaceKey("Undid the last visual field change."));
}

void VisualFieldsWorkspaceModel::redo()
{
    stepThroughHistory(m_redo, m_undo, interfaceKey("Redid the visual field change."));
}

// Undo and redo are the same step with the two stacks exchanged. The present state goes onto the
// other stack before it is overwritten; rememberForUndo would be wrong here because it clears the
// redo steps.
void VisualFieldsWorkspaceModel::stepThroughHistory(std::vector<Snapshot>& from,
                                                    std::vector<Snapshot>& to,
                                                    std::string_view status)
{
    if (from.empty()) {
        return;
    }
    to.push_back({m_fields, m_selectedFieldID});
    m_fields = std::move(from.back().fields);
    m_selectedFieldID = std::move(from.back().selectedFieldID);
    from.pop_back();
    // An unfinished drag or typing run belongs to the state just left, so whatever follows starts
    // with a fresh snapshot.
    m_draggingFieldID.reset();
    m_typing.reset();
    setStatus(status);
    // The restored list may have other confirmed fields, so the owner is given them again.
    persistConfirmedFields(status);
    changed();
}

// An error message stays through later successful actions until it is dismissed here or replaced
// by another.
void VisualFieldsWorkspaceModel::dismissError()
{
    if (m_errorMessage) {
        m_errorMessage.reset();
        changed();
    }
}

} // namespace orvane::app
