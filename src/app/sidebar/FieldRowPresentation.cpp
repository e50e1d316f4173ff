/*
 * Turns a form field and its validation issues into the plain strings, symbols and tints that a
 * list row shows, so that painting needs no form logic. make() fills a presentation in one pass,
 * choosing the icon, the badges, the value line and a capped number of issue lines. The result is
 * a snapshot: it does not follow later changes to the field and has to be made again.
 */
#include "app/sidebar/FieldRowPresentation.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/common/Text.h"
#include "core/documents/FieldFilling.h"

#include <algorithm>

namespace orvane::app {

namespace {

// The kind's case name in upper case, looked up with that text as its key.
QString semanticKindBadgeText(CuratedFormSemanticKind kind)
{
    // The texts are lookup keys as well as fallback labels, so LINEITEM and CHECKBOXGROUP stay
    // unspaced to match their keys. The empty result after the switch is reached only by a value
    // outside the listed kinds.
    switch (kind) {
    case CuratedFormSemanticKind::internal:
        return interfaceLocalized("INTERNAL");
    case CuratedFormSemanticKind::profile:
        return interfaceLocalized("PROFILE");
    case CuratedFormSemanticKind::amount:
        return interfaceLocalized("AMOUNT");
    case CuratedFormSemanticKind::lineItem:
        return interfaceLocalized("LINEITEM");
    case CuratedFormSemanticKind::box:
        return interfaceLocalized("BOX");
    case CuratedFormSemanticKind::checkboxGroup:
        return interfaceLocalized("CHECKBOXGROUP");
    case CuratedFormSemanticKind::text:
        return interfaceLocalized("TEXT");
    case CuratedFormSemanticKind::date:
        return interfaceLocalized("DATE");
    case CuratedFormSemanticKind::phone:
        return interfaceLocalized("PHONE");
    case CuratedFormSemanticKind::email:
        return interfaceLocalized("EMAIL");
    case CuratedFormSemanticKind::signature:
        return interfaceLocalized("SIGNATURE");
    case CuratedFormSemanticKind::choice:
        return interfaceLocalized("CHOICE");
    }
    return {};
}

} // namespace

QString FieldRowPresentation::iconSymbolFor(const PDFFormField& field)
{
    // Only checkboxes and radio buttons use this. The value must equal the on value exactly; an
    // empty or different value draws the off symbol.
    const bool isOn = field.value == PDFFormField::onValue;
    switch (field.kind.type) {
    case PDFFormField::Kind::Type::text:
        return QStringLiteral("keyboard");
    case PDFFormField::Kind::Type::checkbox:
        return isOn ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
    case PDFFormField::Kind::Type::radio:
        return isOn ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
    case PDFFormField::Kind::Type::choice:
        return QStringLiteral("list.bullet");
    case PDFFormField::Kind::Type::signature:
        return QStringLiteral("signature");
    case PDFFormField::Kind::Type::button:
    case PDFFormField::Kind::Type::unknown:
        return QStringLiteral("questionmark.square");
    }
    return QStringLiteral("questionmark.square");
}

FieldRowPresentation FieldRowPresentation::make(const PDFFormField& field,
                                                std::span<const ValidationIssue> issues)
{
    FieldRowPresentation row;
    row.iconSymbol = iconSymbolFor(field);
    row.name = interfaceLocalized(toQString(field.displayName));
    row.isRequired = field.isRequired;
    // Goes through all issues, not just those shown below, so an error beyond the line limit still
    // turns the badge red. The comparison uses the order of the severity values, and no issues
    // leaves the severity empty and the row without a badge.
    for (const auto& issue : issues) {
        if (!row.worstSeverity || issue.severity > *row.worstSeverity) {
            row.worstSeverity = issue.severity;
        }
    }
    if (row.worstSeverity) {
        // The text part stays empty because the delegate draws only the symbol here. Every
        // severity other than error gets the orange triangle.
        row.severityBadge =
            *row.worstSeverity == ValidationIssue::Severity::error
                ? SidebarText{{}, SidebarTint::red, "xmark.circle.fill"}
                : SidebarText{{}, SidebarTint::orange, "exclamationmark.triangle.fill"};
    }
    // A curated kind wins over a profile field id, so a field with both shows its kind in the
    // secondary tint. The blue badge marks a field that has only the profile id.
    if (field.semanticKind) {
        row.semanticBadge =
            SidebarText{semanticKindBadgeText(*field.semanticKind), SidebarTint::secondary};
    } else if (field.semanticProfileFieldID) {
        row.semanticBadge = SidebarText{interfaceLocalized("PROFILE"), SidebarTint::blue};
    }
    // The page index counts from zero, so index 0 is shown as page 1.
    row.pageText = InterfaceLocalization::format("Page %@", {QString::number(field.pageIndex + 1)});
    // Filling rules decide this rather than a plain test for empty text, and the same flag picks
    // the symbol and colour in the delegate.
    row.hasValue = FieldFilling::isFilled(field);
    // The user's value is passed through as typed, line breaks included; only the placeholder is
    // localized.
    row.valueLine = row.hasValue ? SidebarText{toQString(field.value), SidebarTint::primary,
                                               "checkmark.circle.fill"}
                                 : SidebarText{interfaceLocalized("Empty"), SidebarTint::secondary};
    // Shows the first issues in the order given, without sorting by severity. Taking the smaller
    // count keeps the index inside the span, and an empty span adds no lines.
    const std::size_t shown = std::min(issues.size(), maximumIssueLines);
    for (std::size_t index = 0; index < shown; ++index) {
        const auto& issue = issues[index];
        row.issueLines.push_back({interfaceLocalized(toQString(issue.message)),
                                  issue.severity == ValidationIssue::Severity::error
                                      ? SidebarTint::red
                                      : SidebarTint::orange});
    }
    return row;
}

} // namespace orvane::app
