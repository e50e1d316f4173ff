#include "app/workspace/PersonalWorkspaceFlows.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <map>

#include "app/common/InterfaceLocalization.h"
#include "app/profiles/ProfileManagerSheet.h"
#include "app/workspace/ExportReviewSheet.h"
#include "core/profiles/FormProfileStore.h"
#include "core/workspace/FormWorkspaceStore.h"

namespace orvane::app {

PersonalWorkspaceFlows::PersonalWorkspaceFlows(FormWorkspaceStore& store,
                                               FormProfileStore& profiles, Services services,
                                               QWidget* window, ErrorPresenter showError)
    : QObject(window), m_store(store), m_profiles(profiles), m_window(window),
      m_exports(store, services.savePanel, services.writer), m_review(store),
      m_profileApply(store, profiles), m_import(store, services.openPanel)
{
    m_exports.setPanelParent(window);
    m_import.setPanelParent(window);
    connect(&m_exports, &ExportFlow::errorRaised, this, showError);
    connect(&m_review, &ValidationReviewFlow::errorRaised, this, showError);
    connect(&m_profileApply, &ProfileApplyFlow::errorRaised, this, showError);
    connect(&m_import, &FieldDataImportFlow::errorRaised, this, showError);
    connect(&m_exports, &ExportFlow::exportReviewShown, this,
            &PersonalWorkspaceFlows::presentExportReview);
    connect(&m_exports, &ExportFlow::exportReviewClosed, this, [this] {
        if (m_reviewSheet) {
            m_reviewSheet->hide();
            m_reviewSheet->deleteLater();
        }
    });
    connect(&m_review, &ValidationReviewFlow::validationResultShown, this,
            &PersonalWorkspaceFlows::presentValidationResult);
    connect(&m_profileApply, &ProfileApplyFlow::confirmationShown, this,
            &PersonalWorkspaceFlows::presentProfileConfirmation);
    connect(&m_import, &FieldDataImportFlow::reviewShown, this,
            &PersonalWorkspaceFlows::presentImportReview);
}

PersonalWorkspaceFlows::~PersonalWorkspaceFlows() = default;

void PersonalWorkspaceFlows::presentExportReview()
{
    if (m_reviewSheet) {
        m_reviewSheet->deleteLater();
    }
    auto* sheet = new ExportReviewSheet(m_window);
    m_reviewSheet = sheet;
    sheet->setContent(m_exports.exportReviewContent());
    connect(sheet, &ExportReviewSheet::cancelRequested, &m_exports,
            &ExportFlow::cancelExportReview);
    connect(sheet, &ExportReviewSheet::continueRequested, &m_exports,
            &ExportFlow::continueExportReview);
    connect(sheet, &ExportReviewSheet::fieldSelected, &m_exports, &ExportFlow::locateField);
    // The issue list follows the store while the sheet is open.
    auto subscription = std::make_shared<Subscription>(
        m_store.subscribe([this, sheet](FormWorkspaceChanges changes) {
            if (changes.contains(FormWorkspaceChange::issues) && m_reviewSheet == sheet &&
                m_exports.isShowingExportReviewSheet()) {
                sheet->setContent(m_exports.exportReviewContent());
            }
        }));
    connect(sheet, &QObject::destroyed, this, [subscription] {});
    sheet->open();
}

void PersonalWorkspaceFlows::presentValidationResult()
{
    QMessageBox alert(QMessageBox::Information,
                      interfaceLocalized(QStringLiteral("Validation Results")),
                      m_review.validationResultMessage(), QMessageBox::NoButton, m_window);
    alert.setObjectName(QStringLiteral("validationResultsAlert"));
    alert.addButton(interfaceLocalized(QStringLiteral("OK")), QMessageBox::RejectRole);
    alert.setWindowModality(Qt::WindowModal);
    alert.exec();
    m_review.dismissValidationResult();
}

void PersonalWorkspaceFlows::presentProfileConfirmation()
{
    QMessageBox alert(QMessageBox::Question,
                      interfaceLocalized(QStringLiteral("Load profile values?")),
                      m_profileApply.confirmationMessage(), QMessageBox::NoButton, m_window);
    alert.setObjectName(QStringLiteral("profileApplyAlert"));
    alert.setWindowModality(Qt::WindowModal);
    std::map<QAbstractButton*, ProfileApplyFlow::Choice> choices;
    const auto returnChoice = m_profileApply.returnChoice();
    for (const auto& button : m_profileApply.confirmationButtons()) {
        const bool isCancel = button.choice == ProfileApplyFlow::Choice::cancel;
        QPushButton* added = alert.addButton(button.title, isCancel ? QMessageBox::RejectRole
                                                                    : QMessageBox::AcceptRole);
        choices[added] = button.choice;
        // Sensitive values need an explicit click; Return applies only the safe ones.
        added->setAutoDefault(false);
        if (button.choice == returnChoice) {
            alert.setDefaultButton(added);
        }
        if (isCancel) {
            alert.setEscapeButton(added);
        }
    }
    alert.exec();
    const auto found = choices.find(alert.clickedButton());
    m_profileApply.choose(found == choices.end() ? ProfileApplyFlow::Choice::cancel
                                                 : found->second);
}

void PersonalWorkspaceFlows::presentImportReview()
{
    const auto& result = m_import.pendingFieldExchangeResult();
    if (!result) {
        return;
    }
    QMessageBox alert(QMessageBox::Question,
                      interfaceLocalized(QStringLiteral("Review field data import")),
                      m_import.fieldExchangeReviewMessage(), QMessageBox::NoButton, m_window);
    alert.setObjectName(QStringLiteral("fieldDataImportAlert"));
    alert.setWindowModality(Qt::WindowModal);
    QPushButton* apply = nullptr;
    if (result->isSafeToApply()) {
        apply = alert.addButton(interfaceLocalized(QStringLiteral("Apply Matched Fields")),
                                QMessageBox::AcceptRole);
        alert.addButton(interfaceLocalized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
        alert.setDefaultButton(apply);
    } else {
        alert.addButton(interfaceLocalized(QStringLiteral("Close")), QMessageBox::RejectRole);
    }
    alert.exec();
    if (apply && alert.clickedButton() == apply) {
        m_import.applyMatchedFields();
    } else {
        m_import.dismissReview();
    }
}

void PersonalWorkspaceFlows::confirmClearAll(std::function<void()> clear)
{
    // Window-modal and answered through its signal, so no nested event loop runs.
    auto* confirm = new QMessageBox(QMessageBox::Warning,
                                    interfaceLocalized(QStringLiteral("Clear all field values?")),
                                    interfaceLocalized(QStringLiteral("Clear all field values?")),
                                    QMessageBox::NoButton, m_window);
    confirm->setInformativeText(interfaceLocalized(QStringLiteral(
        "This only clears the current working copy. Your source file will not be changed.")));
    QPushButton* cancel =
        confirm->addButton(interfaceLocalized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* clearButton = confirm->addButton(
        interfaceLocalized(QStringLiteral("Clear Fields")), QMessageBox::DestructiveRole);
    // Return and Escape keep the values.
    confirm->setDefaultButton(cancel);
    confirm->setEscapeButton(cancel);
    clearButton->setAutoDefault(false);
    confirm->setObjectName(QStringLiteral("clear-all-confirmation"));
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setWindowModality(Qt::WindowModal);
    connect(confirm, &QMessageBox::finished, this,
            [confirm, clearButton, clear = std::move(clear)](int) {
                if (confirm->clickedButton() == clearButton && clear) {
                    clear();
                }
            });
    confirm->open();
}

void PersonalWorkspaceFlows::showProfileManager()
{
    auto* sheet = new ProfileManagerSheet(m_profiles, m_store.fields(), m_window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace orvane::app
