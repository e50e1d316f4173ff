/*
 * Runs the review step and words its outcome. A form with fields is validated in the store and
 * announced by signals, and the message is put together later, when someone asks for it. A form
 * without fields has nothing to validate, so the user gets a sentence about its Visual Fields
 * through errorRaised instead.
 */
#include "app/workspace/ValidationReviewFlow.h"

#include <QStringList>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::app {

namespace {
constexpr qsizetype listedIssues = 5;
}

ValidationReviewFlow::ValidationReviewFlow(FormWorkspaceStore& store, QObject* parent)
    : QObject(parent), m_store(store)
{
}

void ValidationReviewFlow::runReviewFromWorkflow()
{
    // The flag and the number change before the signals go out, so a slot that reads them back
    // sees the new review. The first review announces number 1.
    if (!m_store.fields().empty()) {
        m_store.validateAll();
        m_showingResult = true;
        ++m_reviewNavigationID;
        emit validationResultShown();
        emit reviewNavigationRequested(m_reviewNavigationID);
        return;
    }
    if (m_store.confirmedVisualFieldCount() == 0) {
        // With no document open there is nothing to report, and the call ends silently.
        if (m_store.document()) {
            emit errorRaised(interfaceLocalized(
                QStringLiteral("No interactive fields were found. Use step 2 Visual Fields to add "
                               "overlay fields before export.")));
        }
        return;
    }
    // These two stay in English in every language.
    const auto filled = m_store.filledVisualFieldCount();
    if (filled > 0) {
        emit errorRaised(
            QStringLiteral("Visual Fields are ready. Export Flattened PDF will draw ") +
            QString::number(filled) + QStringLiteral(" value") +
            (filled == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" onto the PDF."));
    } else {
        emit errorRaised(
            interfaceKey(QStringLiteral("Visual Fields are confirmed, but no values are filled "
                                        "yet. Open Visual Fields, enter values, then export.")));
    }
}

void ValidationReviewFlow::dismissValidationResult()
{
    m_showingResult = false;
}

// Reads the store at each call, so the text follows later changes to the issues. The list stops at
// listedIssues lines while the counts cover them all: 8 issues give 5 lines and "And 3 more.",
// exactly 5 give no closing line.
QString ValidationReviewFlow::validationResultMessage() const
{
    const auto& issues = m_store.validationIssues();
    if (issues.empty()) {
        return interfaceLocalized(QStringLiteral("Validation complete. No issues found."));
    }
    QString message = InterfaceLocalization::format(
        QStringLiteral("%@ errors, %@ warnings."),
        {QString::number(m_store.errorCount()), QString::number(m_store.warningCount())});
    message += QStringLiteral("\n\n");
    QStringList lines;
    for (const auto& issue : issues) {
        if (lines.size() == listedIssues) {
            break;
        }
        lines << QStringLiteral("- ") + interfaceLocalized(toQString(issue.message));
    }
    message += lines.join(QLatin1Char('\n'));
    const auto total = static_cast<qsizetype>(issues.size());
    if (total > listedIssues) {
        message += QLatin1Char('\n') +
                   InterfaceLocalization::format(QStringLiteral("And %@ more."),
                                                 {QString::number(total - listedIssues)});
    }
    return message;
}

} // namespace orvane::app
