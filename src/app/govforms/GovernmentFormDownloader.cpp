/*
 * Fetches one form into a ".part" file beside the destination and gives it its final name once
 * status, size and opening bytes have been checked. start() opens the partial file and sends the
 * request, onReadyRead() stores data as it arrives, and onFinished() decides the outcome. Stopping
 * early means recording a reason and then aborting the reply, so cancelling, an oversized body and
 * a failed write all end in the same handler. A set m_reply marks a running download. Results,
 * good or bad, are reported through the finished signal.
 */
#include "app/govforms/GovernmentFormDownloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <system_error>

#include "app/common/QtConversions.h"

namespace orvane::app {

// The detail appears in the HTTP status, network and file sentences; the other errors ignore it.
// Cancelling leaves the switch and uses the last sentence.
QString governmentFormDownloadErrorSentence(GovernmentFormDownloadError error,
                                            const QString& detail)
{
    switch (error) {
    case GovernmentFormDownloadError::httpStatus:
        return QStringLiteral("The official server returned HTTP %1.").arg(detail);
    case GovernmentFormDownloadError::invalidSize:
        return QStringLiteral("The downloaded file was empty or larger than 50 MB.");
    case GovernmentFormDownloadError::notPDF:
        return QStringLiteral("The official address returned a web page instead of a PDF file.");
    case GovernmentFormDownloadError::notDOCX:
        return QStringLiteral("The official address returned a web page instead of a DOCX file.");
    case GovernmentFormDownloadError::redirected:
        return QStringLiteral("The official server sent the download to another address, which "
                              "was not followed.");
    case GovernmentFormDownloadError::network:
        return QStringLiteral("The download failed: %1").arg(detail);
    case GovernmentFormDownloadError::fileFailed:
        return QStringLiteral("The downloaded file could not be saved: %1").arg(detail);
    case GovernmentFormDownloadError::cancelled:
        break;
    }
    return QStringLiteral("The download was cancelled.");
}

// A network access manager cannot be copied, so this works on the caller's own, which must outlive
// the downloader.
GovernmentFormDownloader::GovernmentFormDownloader(QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), m_network(network)
{
}

GovernmentFormDownloader::~GovernmentFormDownloader()
{
    if (m_reply) {
        // Disconnected before aborting, because abort() makes the reply emit finished, and that
        // would run onFinished() on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Closed before the removal, since some platforms refuse to delete an open file. After a
    // success m_partial is empty, so the finished download is left alone.
    m_file.reset();
    if (!m_partial.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_partial, ignored);
    }
}

// Returns false only when a download is already running. A partial file that cannot be opened
// still returns true, and its finished signal is emitted before this call returns, so receivers
// must be connected first.
bool GovernmentFormDownloader::start(const QUrl& url, Kind kind,
                                     const std::filesystem::path& destination)
{
    if (m_reply) {
        return false;
    }
    m_kind = kind;
    m_destination = destination;
    m_partial = destination;
    m_partial += ".part";
    m_received = 0;
    m_abortReason.reset();
    m_abortDetail.clear();

    m_file = std::make_unique<QFile>(pathToQString(m_partial));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        // Cleared so that the destructor does not remove a file this call failed to open.
        m_partial.clear();
        Result result;
        result.error = GovernmentFormDownloadError::fileFailed;
        result.sentence = governmentFormDownloadErrorSentence(*result.error, reason);
        emit finished(result);
        return true;
    }
    m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QNetworkRequest request(url);
    // A form from an official address must not quietly come from somewhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &GovernmentFormDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &GovernmentFormDownloader::onFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &GovernmentFormDownloader::progress);
    return true;
}

void GovernmentFormDownloader::cancel()
{
    // The first reason wins: a cancel that comes after a size or write failure does not replace
    // it.
    if (m_reply && !m_abortReason) {
        m_abortReason = GovernmentFormDownloadError::cancelled;
        m_reply->abort();
    }
}

void GovernmentFormDownloader::onReadyRead()
{
    if (!m_reply || m_abortReason) {
        return;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status passes this test and its data is stored; onFinished() judges
    // it later.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        // An error page is not worth storing; finishing reports the status.
        m_reply->readAll();
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    // Counted before writing, so the chunk that crosses the limit does not reach the disk. A body
    // of exactly maximumBytes is accepted.
    if (m_received > maximumBytes) {
        m_abortReason = GovernmentFormDownloadError::invalidSize;
        m_reply->abort();
        return;
    }
    if (m_file->write(chunk) != chunk.size()) {
        m_abortReason = GovernmentFormDownloadError::fileFailed;
        // Read before abort(), which can run onFinished() and fail() at once, and fail() destroys
        // m_file.
        m_abortDetail = m_file->errorString();
        m_reply->abort();
    }
}

void GovernmentFormDownloader::onFinished()
{
    if (!m_reply) {
        return;
    }
    // Collects bytes still waiting in the reply. This has to come before m_reply is cleared,
    // because onReadyRead() returns at once without it.
    onReadyRead();
    QNetworkReply* reply = m_reply;
    // Cleared before any result is emitted, so a receiver of the finished signal can call start()
    // again.
    m_reply = nullptr;
    reply->deleteLater();

    // Checked first, because an aborted reply also carries a network error, which would hide the
    // real reason.
    if (m_abortReason) {
        fail(*m_abortReason, m_abortDetail);
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Comes before the status check: a refused redirect can still carry a status such as 302 and
    // would otherwise be reported as a plain HTTP error.
    if (reply->error() == QNetworkReply::InsecureRedirectError ||
        reply->error() == QNetworkReply::TooManyRedirectsError) {
        fail(GovernmentFormDownloadError::redirected);
        return;
    }
    // Comes before the general error check because Qt also sets an error for a status like 404,
    // and the number tells the user more.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        fail(GovernmentFormDownloadError::httpStatus, QString::number(status.toInt()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(GovernmentFormDownloadError::network, reply->errorString());
        return;
    }
    if (!status.isValid() && reply->url().scheme().startsWith(QLatin1String("http"))) {
        fail(GovernmentFormDownloadError::network, reply->errorString());
        return;
    }
    // Writes are buffered, so a full disk may show up only here.
    if (!m_file->flush()) {
        fail(GovernmentFormDownloadError::fileFailed, m_file->errorString());
        return;
    }
    m_file->close();
    // An empty body shares the size error, whose sentence covers both cases.
    if (m_received < 1) {
        fail(GovernmentFormDownloadError::invalidSize);
        return;
    }
    QFile check(pathToQString(m_partial));
    QByteArray head;
    if (check.open(QIODevice::ReadOnly)) {
        head = check.read(5);
    }
    const bool isPDF = m_kind == Kind::pdf;
    // A DOCX is a ZIP package, so its test is ZIP's four-byte signature. A web page sent with
    // status 200 begins with neither signature and is turned away here.
    const QByteArray magic = isPDF ? QByteArrayLiteral("%PDF-") : QByteArrayLiteral("PK\x03\x04");
    if (!head.startsWith(magic)) {
        fail(isPDF ? GovernmentFormDownloadError::notPDF : GovernmentFormDownloadError::notDOCX);
        return;
    }
    std::error_code error;
    // The final name appears only after the checks above, and a file already there is replaced. If
    // the rename fails, m_partial is still set, so fail() removes the partial file.
    std::filesystem::rename(m_partial, m_destination, error);
    if (error) {
        fail(GovernmentFormDownloadError::fileFailed, toQString(error.message()));
        return;
    }
    m_partial.clear();
    m_file.reset();
    Result result;
    result.file = m_destination;
    emit finished(result);
}

// Closes and removes the partial file before emitting, so a receiver that starts again at once
// finds no leftover state.
void GovernmentFormDownloader::fail(GovernmentFormDownloadError error, const QString& detail)
{
    m_file.reset();
    if (!m_partial.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_partial, ignored);
        m_partial.clear();
    }
    Result result;
    result.error = error;
    result.sentence = governmentFormDownloadErrorSentence(error, detail);
    emit finished(result);
}

} // namespace orvane::app
