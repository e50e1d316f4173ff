#pragma once

#include "app/sidebar/SidebarPresentation.h"
#include "core/documents/PDFFormField.h"
#include "core/validation/ValidationIssue.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace orvane::app {

// What one row of the field list shows, built anew from the field and its issues on every draw.
struct FieldRowPresentation {
    // Rows show at most this many issue messages; the editor lists them all.
    static constexpr std::size_t maximumIssueLines = 2;

    QString iconSymbol;
    QString name;
    bool isRequired = false;
    std::optional<ValidationIssue::Severity> worstSeverity;
    // The worst severity's symbol and colour; none without issues.
    std::optional<SidebarText> severityBadge;
    // The curated kind in capitals, or the blue PROFILE of a profile binding.
    std::optional<SidebarText> semanticBadge;
    QString pageText;
    // A value that is neither blank nor exactly "Off"; it is then shown as stored.
    bool hasValue = false;
    SidebarText valueLine;
    std::vector<SidebarText> issueLines;

    static FieldRowPresentation make(const PDFFormField& field,
                                     std::span<const ValidationIssue> issues);
    static QString iconSymbolFor(const PDFFormField& field);
};

} // namespace orvane::app
