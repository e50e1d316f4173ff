#pragma once

#include <QDialog>

#include <string>

#include "app/workspace/ExportFlow.h"

class QVBoxLayout;
class QPushButton;

namespace orvane::app {

// "Check Before Export": shows the review and forwards its three actions; changes nothing itself.
// Escape counts as Cancel.
class ExportReviewSheet : public QDialog {
    Q_OBJECT

  public:
    explicit ExportReviewSheet(QWidget* parent = nullptr);

    void setContent(const ExportReviewContent& content);

  public slots:
    void reject() override;

  signals:
    void cancelRequested();
    void continueRequested();
    void fieldSelected(const std::string& fieldID);

  private:
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_continue = nullptr;
};

} // namespace orvane::app
