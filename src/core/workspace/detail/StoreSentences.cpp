/*
 * Builds the English sentences the form workspace store reports: errors by code, counted nouns,
 * and notes on what a PDF could not show. For the notes, each drawing problem is traced through
 * its page and annotation index to a widget, then through the widget's field ID to a display name.
 * The functions keep no state; the growing note belongs to the caller.
 */
#include "core/workspace/detail/StoreSentences.h"

#include <algorithm>

namespace orvane {

namespace workspace::detail {

Error storeError(FormWorkspaceStoreError error)
{
    return Error(std::string(FormWorkspaceStore::errorDomain), static_cast<int>(error),
                 sentence(error));
}

// Only exactly 1 leaves the word bare: 1 gives "1 field", while 0 gives "0 fields".
std::string plural(std::int64_t count, std::string_view word, std::string_view pluralEnding)
{
    std::string text = std::to_string(count);
    text += ' ';
    text += word;
    if (count != 1) {
        text += pluralEnding;
    }
    return text;
}

// Characters no font has are named by code point (the window's own font may lack them too).
std::string drawingSentence(const PdfDrawingProblem& problem, const std::string& fieldName)
{
    std::string sentence;
    if (!problem.undrawableCharacters.empty()) {
        sentence = "No installed font can draw these characters of " + fieldName +
                   ", which are left as blank gaps in the PDF: " +
                   codePointList(problem.undrawableCharacters) + ".";
    }
    // Both problems can hold at once, which gives two sentences parted by a space. If neither
    // holds, the result is empty.
    if (problem.isCutOff) {
        sentence += (sentence.empty() ? "" : " ") + std::string("The value of ") + fieldName +
                    " does not fit its box even at the smallest text size, so the PDF shows it "
                    "cut off.";
    }
    return sentence;
}

void addDrawingSentences(std::string& note, std::span<const PdfDrawingProblem> problems,
                         const PDFFormWidgetIndex& widgets, std::span<const PDFFormField> fields)
{
    for (const PdfDrawingProblem& problem : problems) {
        const auto widget =
            std::find_if(widgets.widgets().begin(), widgets.widgets().end(), [&](const auto& w) {
                return w.address.pageIndex == problem.pageIndex &&
                       w.address.annotationIndex == problem.annotationIndex;
            });
        // Without a widget there is no name to put in the sentence, so the problem is left out of
        // the note.
        if (widget == widgets.widgets().end()) {
            continue;
        }
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const auto& f) { return f.id == widget->fieldID; });
        // When no field has the widget's ID, the name stored with the widget itself stands in.
        const std::string sentence = drawingSentence(
            problem, field != fields.end() ? field->displayName : widget->fieldName);
        // Two widgets of one field with the same problem produce identical sentences, and the
        // search keeps the second out. An empty sentence is found in any note, so it adds nothing,
        // not even a space.
        if (note.find(sentence) == std::string::npos) {
            note += (note.empty() ? "" : " ") + sentence;
        }
    }
}

} // namespace workspace::detail

std::string sentence(FormWorkspaceStoreError error)
{
    // The four export codes for missing fields share one sentence, so the text alone does not tell
    // the formats apart; the code in the Error does. The return after the switch serves a value
    // that matches none of the cases.
    switch (error) {
    case FormWorkspaceStoreError::cannotOpen:
        return "The selected file could not be opened as a PDF.";
    case FormWorkspaceStoreError::noFormOpen:
        return "No form is open.";
    case FormWorkspaceStoreError::cannotFlatten:
        return "The form could not be flattened.";
    case FormWorkspaceStoreError::cannotExportEditable:
        return "The editable PDF could not be exported.";
    case FormWorkspaceStoreError::noFieldsForFDF:
    case FormWorkspaceStoreError::noFieldsForCSV:
    case FormWorkspaceStoreError::noFieldsForJSON:
    case FormWorkspaceStoreError::noFieldsForXFDF:
        return "No form fields are available to export.";
    case FormWorkspaceStoreError::noFieldsForImport:
        return "No form fields are available for import.";
    }
    return "The form workspace failed.";
}

} // namespace orvane
