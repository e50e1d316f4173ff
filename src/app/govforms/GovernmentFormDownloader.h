#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvane::app {

// Why an official download was refused; the sentences are always English.
enum class GovernmentFormDownloadError {
    httpStatus,
    invalidSize,
    notPDF,
    notDOCX,
    redirected,
    network,
    fileFailed,
    cancelled,
};

// The sentence of an error; `detail` is the status code for httpStatus and the underlying reason
// for network and file failures.
QString governmentFormDownloadErrorSentence(GovernmentFormDownloadError error,
                                            const QString& detail = {});

// Fetches one official PDF or DOCX into a private folder and checks it before anyone opens it:
// a 2xx status, 1 byte to 50 MiB (enforced while the bytes arrive), the file's magic bytes, and no
// redirect to another host. A failed or cancelled download leaves no file behind.
class GovernmentFormDownloader : public QObject {
    Q_OBJECT

  public:
    enum class Kind { pdf, docx };

    static constexpr std::int64_t maximumBytes = 52'428'800;

    struct Result {
        std::optional<std::filesystem::path> file; // set on success
        std::optional<GovernmentFormDownloadError> error;
        QString sentence; // the error's sentence; empty on success
    };

    // The manager must outlive the downloader.
    explicit GovernmentFormDownloader(QNetworkAccessManager& network, QObject* parent = nullptr);
    ~GovernmentFormDownloader() override;

    bool isRunning() const { return m_reply != nullptr; }

    // Starts a download that lands at `destination` (its folder must exist). Returns false, doing
    // nothing, while another download runs.
    bool start(const QUrl& url, Kind kind, const std::filesystem::path& destination);
    // Stops the running download; `finished` reports `cancelled`.
    void cancel();

  signals:
    // total is -1 while the server has not said.
    void progress(qint64 received, qint64 total);
    void finished(const orvane::app::GovernmentFormDownloader::Result& result);

  private:
    void onReadyRead();
    void onFinished();
    void fail(GovernmentFormDownloadError error, const QString& detail = {});

    QNetworkAccessManager& m_network;
    QPointer<QNetworkReply> m_reply;
    Kind m_kind = Kind::pdf;
    std::filesystem::path m_destination;
    std::filesystem::path m_partial;
    std::unique_ptr<QFile> m_file;
    std::int64_t m_received = 0;
    std::optional<GovernmentFormDownloadError> m_abortReason;
    QString m_abortDetail;
};

} // namespace orvane::app
