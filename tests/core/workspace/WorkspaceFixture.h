#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/PdfDocument.h"
#include "core/pdf/PdfWidget.h"
#include "core/workspace/FormWorkspaceStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/RecordingWriter.h"
#include "support/WorkspaceHarness.h"

namespace orvane::test {

// A form of seven fields: name, ssn, agree (check box), choice (a radio group of two buttons),
// color (combo box) and office (read-only text).
inline PdfFixtureBuilder sevenFieldForm()
{
    PdfFixtureBuilder b;
    b.page();
    b.textField({.name = "name", .rect = {72, 700, 272, 720}, .tooltip = "Full name"});
    b.textField({.name = "ssn", .rect = {72, 670, 272, 690}, .tooltip = "Social security number"});
    b.checkBox({.name = "agree", .rect = {72, 640, 86, 654}});
    b.radioGroup({.name = "choice",
                  .buttons = {{.rect = {72, 610, 86, 624}, .onState = "A"},
                              {.rect = {100, 610, 114, 624}, .onState = "B"}}});
    b.choiceField(
        {.name = "color", .rect = {72, 570, 272, 590}, .options = {{"r", "Red"}, {"g", "Green"}}});
    b.textField({.name = "office",
                 .rect = {72, 540, 272, 560},
                 .value = "HQ",
                 .flags = PdfFixtureBuilder::readOnly});
    return b;
}

inline const PDFFormField& fieldNamed(const FormWorkspaceStore& store, std::string_view name,
                                      std::size_t occurrence = 0)
{
    for (const auto& field : store.fields()) {
        if (field.fieldName == name && occurrence-- == 0) {
            return field;
        }
    }
    throw std::out_of_range("no such field");
}

// The widgets of the store's document as another reader sees them after serialising it.
inline std::vector<PdfWidget> reopenedWidgets(const FormWorkspaceStore& store)
{
    const auto document = PdfDocument::fromBytes(store.document()->serialize());
    return PdfWidget::readAll(document);
}

} // namespace orvane::test
