#pragma once

#include <QStringList>
#include <QWidget>

#include "app/wizard/BusinessDryRunValidation.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {

// The data step's validation panel: checking, the error rows (first ten behind a disclosure),
// ready, and the warnings line.
class BusinessDryRunPanel : public QWidget {
    Q_OBJECT

  public:
    explicit BusinessDryRunPanel(QWidget* parent = nullptr);
    void display(const BusinessDryRunValidation::Panel& panel);

  private:
    static void showRows(QVBoxLayout* rows, QStringList& shown, const QStringList& texts);

    QLabel* m_checking = nullptr;
    QLabel* m_errors = nullptr;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_details = nullptr;
    QVBoxLayout* m_detailRows = nullptr;
    QLabel* m_ready = nullptr;
    QLabel* m_warnings = nullptr;
    QToolButton* m_warningDisclosure = nullptr;
    QWidget* m_warningDetails = nullptr;
    QVBoxLayout* m_warningRows = nullptr;
    QStringList m_shownErrorRows;
    QStringList m_shownWarningRows;
};

// The review step's one dry-run line.
class BusinessDryRunReviewStatus : public QWidget {
    Q_OBJECT

  public:
    explicit BusinessDryRunReviewStatus(QWidget* parent = nullptr);
    void display(const BusinessDryRunValidation::ReviewStatus& status);

  private:
    QLabel* m_label = nullptr;
};

} // namespace orvane::app
