#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <optional>

#include "app/common/WindowPanels.h"
#include "core/exchange/PDFFieldExchangeResult.h"

namespace orvane {
class FormWorkspaceStore;
}

namespace orvane::app {

// Field values taken back from a file: choose, read, let the store compare the file with the open
// form, review, and only then apply. Failures go to errorRaised and keep no result.
class FieldDataImportFlow : public QObject {
    Q_OBJECT

  public:
    // Store and panel must outlive the flow.
    FieldDataImportFlow(FormWorkspaceStore& store, WindowPanels& panel, QObject* parent = nullptr);

    void setPanelParent(QWidget* parent) { m_panelParent = parent; }

    // Its presence shows the review alert.
    const std::optional<PDFFieldExchangeResult>& pendingFieldExchangeResult() const
    {
        return m_pending;
    }
    // Empty without a pending result.
    QString fieldExchangeReviewMessage() const;
    static QString reviewMessage(const PDFFieldExchangeResult& result);

    // CSV or JSON in the program's own layout.
    void importFieldDataFile();
    // FDF or XFDF.
    void importFieldExchange();
    // The same without the panel, for a file already chosen.
    void inspectFieldDataFile(const std::filesystem::path& file);
    void inspectFieldExchangeFile(const std::filesystem::path& file);

    // "Apply Matched Fields"; the alert closes.
    void applyMatchedFields();
    // "Cancel", "Close" or any other dismissal.
    void dismissReview();

  signals:
    void reviewShown();
    void errorRaised(const QString& message);

  private:
    template <typename Inspect> void inspect(Inspect inspectBytes);

    FormWorkspaceStore& m_store;
    WindowPanels& m_panel;
    QPointer<QWidget> m_panelParent;
    std::optional<PDFFieldExchangeResult> m_pending;
};

} // namespace orvane::app
