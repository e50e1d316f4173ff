#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/common/WindowPanels.h"
#include "core/common/Error.h"
#include "core/exchange/PDFFieldExchangeResult.h"

namespace orvane {
class FormWorkspaceStore;
}

namespace orvane::app {

// Field values taken back from a file: choose, read, compare the file with the open form, review,
// and only then apply. The reading and comparing run off the window's thread over a copy of the
// fields, so a hostile file never stalls the window; failures (running out of memory included) go
// to errorRaised, keep no result and leave the form as it was.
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
    // The same without the panel, for a file already chosen. The result or the error arrives
    // later on the window's thread (reviewShown or errorRaised).
    void inspectFieldDataFile(const std::filesystem::path& file);
    void inspectFieldExchangeFile(const std::filesystem::path& file);
    // Whether a file is being read.
    bool isImporting() const { return m_running != 0; }

    // "Apply Matched Fields"; the alert closes.
    void applyMatchedFields();
    // "Cancel", "Close" or any other dismissal; a file still being read is dropped too.
    void dismissReview();

  signals:
    void reviewShown();
    void errorRaised(const QString& message);

  private:
    void inspectInBackground(const std::filesystem::path& file, PDFFieldExchangeFormat format);
    void finish(std::uint64_t token, const std::optional<std::filesystem::path>& document,
                std::optional<PDFFieldExchangeResult> result, const std::optional<Error>& error);

    FormWorkspaceStore& m_store;
    WindowPanels& m_panel;
    QPointer<QWidget> m_panelParent;
    std::optional<PDFFieldExchangeResult> m_pending;
    // The read under way (0 for none); a result whose token is not this one is dropped.
    std::uint64_t m_running = 0;
    std::uint64_t m_lastToken = 0;
};

} // namespace orvane::app
