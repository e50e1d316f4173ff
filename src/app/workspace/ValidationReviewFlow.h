#pragma once

#include <QObject>
#include <QString>

namespace orvane {
class FormWorkspaceStore;
}

namespace orvane::app {

// The review step: full validation and the "Validation Results" alert for a form with fields,
// the state of its Visual Fields for a flat one.
class ValidationReviewFlow : public QObject {
    Q_OBJECT

  public:
    explicit ValidationReviewFlow(FormWorkspaceStore& store, QObject* parent = nullptr);

    bool isShowingValidationResult() const { return m_showingResult; }
    // Grows by one with each review of a form that has fields; the sidebar watches it.
    int reviewNavigationID() const { return m_reviewNavigationID; }
    // Built from the store's current issues.
    QString validationResultMessage() const;

    void runReviewFromWorkflow();
    void dismissValidationResult();

  signals:
    void validationResultShown();
    void reviewNavigationRequested(int reviewNavigationID);
    void errorRaised(const QString& message);

  private:
    FormWorkspaceStore& m_store;
    bool m_showingResult = false;
    int m_reviewNavigationID = 0;
};

} // namespace orvane::app
