#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QWidget>

#include "app/wizard/BusinessRecoveryReview.h"
#include "core/batchdata/BatchRecoveryResult.h"
#include "core/business/BusinessWizardTask.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace orvane::app {

// What the recovery half of the review step shows; the wizard's session holds it.
struct BusinessRecoveryReviewContent {
    std::int64_t pdfCount = 0;
    // A failed template check shows its sentence in place of the count and the preview.
    bool matchesTemplate = true;
    std::string compatibilityMessage;
    // Shared read-only with the wizard's session.
    std::shared_ptr<const BatchRecoveryResult> recovery;
    std::set<std::string> selectedColumns;
    std::map<std::string, std::string> aliases;
    BusinessDataLayout layout = BusinessDataLayout::multipleRecordsPerFile;
};

// The recovery half of the review step: statistics, layout, UTF-8 BOM option and one row per
// recovered column with its tick and export name. Edits are reported, never kept here, except
// the panel's own choices (statistics column, numbers, open or closed, the BOM option).
class BusinessRecoveryReviewPanel : public QWidget {
    Q_OBJECT

  public:
    explicit BusinessRecoveryReviewPanel(QWidget* parent = nullptr);

    void display(const BusinessRecoveryReviewContent& content);
    bool includeUTF8BOM() const;
    // A new choice of PDFs closes the statistics and forgets its column and number choice.
    void resetStatistics();

  signals:
    void columnSelectionChanged(const QString& column, bool selected);
    void columnAliasChanged(const QString& column, const QString& alias);
    void layoutChanged(BusinessDataLayout layout);

  private:
    void rebuildColumns(const std::vector<std::string>& columns);
    QWidget* buildStatistics();
    QHBoxLayout* buildLayoutRow();
    void refreshStatistics();

    BusinessRecoveryReviewContent m_content;
    std::vector<std::string> m_shownColumns;
    std::string m_statisticsColumn;
    bool m_statisticsNumeric = false;
    bool m_statisticsExpanded = false;
    using StatisticsKey = std::tuple<std::shared_ptr<const BatchRecoveryResult>, std::string, bool>;
    std::optional<std::pair<StatisticsKey, BusinessRecoveryReview::Statistics>> m_statisticsShown;

    QLabel* m_count = nullptr;
    QLabel* m_preparing = nullptr;
    QWidget* m_body = nullptr;
    QToolButton* m_statisticsButton = nullptr;
    QWidget* m_statistics = nullptr;
    QLabel* m_recovered = nullptr;
    QComboBox* m_field = nullptr;
    QLabel* m_fill = nullptr;
    QLabel* m_sensitive = nullptr;
    QCheckBox* m_numeric = nullptr;
    QLabel* m_numbers = nullptr;
    QWidget* m_categories = nullptr;
    QVBoxLayout* m_categoryRows = nullptr;
    QButtonGroup* m_layout = nullptr;
    QCheckBox* m_bom = nullptr;
    QLabel* m_noColumns = nullptr;
    QWidget* m_columns = nullptr;
    QVBoxLayout* m_columnRows = nullptr;
    std::map<std::string, std::pair<QCheckBox*, QLineEdit*>> m_columnEditors;
    QLabel* m_columnCount = nullptr;
};

} // namespace orvane::app
