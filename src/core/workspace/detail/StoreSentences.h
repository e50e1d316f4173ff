#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/common/Error.h"
#include "core/pdf/PdfDrawingProblem.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::workspace::detail {

// The store's error of this code, with its sentence.
Error storeError(FormWorkspaceStoreError error);

// "1 field", "3 fields".
std::string plural(std::int64_t count, std::string_view word, std::string_view pluralEnding = "s");

// What the PDF does not show of a field's value, named after the field.
std::string drawingSentence(const PdfDrawingProblem& problem, const std::string& fieldName);

// The note adds a sentence for each widget's problem (named after its field), each sentence once.
void addDrawingSentences(std::string& note, std::span<const PdfDrawingProblem> problems,
                         const PDFFormWidgetIndex& widgets, std::span<const PDFFormField> fields);

} // namespace orvane::workspace::detail
