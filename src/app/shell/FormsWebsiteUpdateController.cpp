/*
 * Runs one update check at a time, from the release query through the user's consent to a verified
 * installer file shown in its folder. check asks the configured hosts in turn, acceptInfo compares
 * versions and prompts, and downloadAndOpen reuses a cached file or starts a transfer. The steps
 * are chained by network and background-work callbacks, which share the state of the current check
 * in members and a cancel flag. Failures go through fail and successes through openArtifact; both
 * end in finish, which clears that state and emits checkFinished.
 */
#include "app/shell/FormsWebsiteUpdateController.h"

#include <compare>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include "app/common/BackgroundWork.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/shell/UpdatePrompter.h"
#include "core/common/Error.h"
#include "core/common/FileIO.h"

namespace orvane::app {
namespace {

// Bounds the memory used for hashing and sets how often verifyArtifact looks at the cancel flag:
// once per 1 MiB read.
constexpr qint64 chunkSize = 1'048'576;

QString failureText()
{
    return interfaceLocalized(QStringLiteral(
        "The update could not be completed. Please try again later. The app will keep running."));
}

std::optional<std::array<std::int64_t, 4>> versionParts(const QString& text)
{
    const QStringList components = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (components.isEmpty() || components.size() > 4) {
        return std::nullopt;
    }
    std::array<std::int64_t, 4> parts{};
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString& component = components[i];
        if (component.isEmpty()) {
            return std::nullopt;
        }
        // toLongLong alone would also take a sign or surrounding spaces, so "+1" or " 1" has to be
        // turned away here.
        for (QChar c : component) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
        }
        // After the digit test, this conversion can fail just by overflow: a part above the 64-bit
        // maximum makes the whole text invalid.
        bool ok = false;
        const qlonglong value = component.toLongLong(&ok, 10);
        if (!ok) {
            return std::nullopt;
        }
        parts[static_cast<std::size_t>(i)] = value;
    }
    return parts;
}

// Encodes characters such as '&', '=' and '+', so a value cannot split or alter the query string
// it is joined into.
QString percentEncoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

FormsWebsiteUpdateController::FormsWebsiteUpdateController(Environment environment,
                                                           UpdatePrompter& prompter,
                                                           QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_prompter(prompter),
      m_network(new QNetworkAccessManager(this)),
      m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
    // No disk cache and no stored cookies or credentials: every check starts clean.
    m_network->setCache(nullptr);
    // Redirects are not followed: a 3xx answer comes back as it is and then fails the status 200
    // tests in fetchFrom and downloadFinished.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // fetchFrom calls interfaceLanguage without testing it, so an environment that leaves it empty
    // gets a default here. It is asked per request, so a language changed later is picked up.
    if (!m_environment.interfaceLanguage) {
        m_environment.interfaceLanguage = [] {
            return InterfaceLocalization::currentLanguageIdentifier();
        };
    }
    // A killed download leaves its partial file (up to 2 GiB) behind otherwise.
    removeStalePartialDownloads(updatesFolder());
}

// The name pattern must keep matching the names startDownload creates. Hidden must be in the
// filter because those names begin with a dot.
int FormsWebsiteUpdateController::removeStalePartialDownloads(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".download-*.part")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // O_NOFOLLOW makes a symbolic link fail to open, so it is skipped. The descriptor serves
        // just to probe the lock.
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) {
            continue;
        }
        // A running download holds its file locked (in this process or another one).
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0) {
            ++removed;
        }
        ::close(descriptor);
    }
    return removed;
}

// A hashing worker may still be running. It holds its own reference to the flag, so setting it is
// valid even after this object is gone and stops the worker at its next chunk.
FormsWebsiteUpdateController::~FormsWebsiteUpdateController()
{
    m_cancelled->store(true);
    removeTemporaryFile();
}

QString FormsWebsiteUpdateController::checkMenuTitle()
{
    return interfaceLocalized(QStringLiteral("Check for Updates…"));
}

// Parts compare as numbers from left to right: "1.10" against "1.9.3" is {1, 10, 0, 0} against {1,
// 9, 3, 0} and gives 1, where a text comparison would put "1.10" lower.
std::optional<int> FormsWebsiteUpdateController::compareVersions(const QString& a, const QString& b)
{
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    if (!left || !right) {
        return std::nullopt;
    }
    const auto order = *left <=> *right;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Two limits hold back automatic checks: six hours after an accepted answer and 60 seconds after
// any attempt. After a success at 12:00 the next automatic check may run from 18:00 on; after a
// failure at 12:00:00, from 12:01:00 on.
bool FormsWebsiteUpdateController::shouldCheck(bool manual,
                                               std::optional<Clock::time_point> lastSuccess,
                                               std::optional<Clock::time_point> lastAttempt,
                                               Clock::time_point now)
{
    if (manual) {
        return true;
    }
    // A clock that moved back gives a negative age, which holds the check back too.
    if (lastSuccess && now - *lastSuccess < std::chrono::hours(6)) {
        return false;
    }
    if (lastAttempt && now - *lastAttempt < std::chrono::seconds(60)) {
        return false;
    }
    return true;
}

// Product, platform and distribution must be equal, while a track without a bundle id is accepted
// for any bundle.
bool FormsWebsiteUpdateController::trackMatches(const ReleaseTrack& track,
                                                const QString& expectedProduct,
                                                const QString& expectedBundle)
{
    return toQString(track.productCode) == expectedProduct && track.platform == platform &&
           track.distribution == distribution &&
           (track.bundleId.empty() || toQString(track.bundleId) == expectedBundle);
}

// startDownload and verifyThen dereference url, sha256 and sizeBytes without testing them, so a
// record must pass here before it is stored in m_download.
bool FormsWebsiteUpdateController::isAcceptableDownload(const ReleaseDownload& download,
                                                        const QString& scheme,
                                                        const QStringList& allowedHosts)
{
    if (download.kind != downloadKind || !download.url) {
        return false;
    }
    const QUrl url(toQString(*download.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != scheme) {
        return false;
    }
    // The URL's host is lower-cased but the list is not, so allowedHosts must hold lower-case
    // names.
    if (!allowedHosts.contains(url.host().toLower())) {
        return false;
    }
    if (QFileInfo(url.path()).suffix().toLower() !=
        QString::fromLatin1(artifactExtension).toLower()) {
        return false;
    }
    static const QRegularExpression hash(QStringLiteral("^[a-fA-F0-9]{64}$"));
    if (!download.sha256 || !hash.match(toQString(*download.sha256)).hasMatch()) {
        return false;
    }
    // Both bounds are inclusive: 2,147,483,648 bytes passes, one more does not, and a missing size
    // is refused.
    return download.sizeBytes && *download.sizeBytes >= 1 &&
           *download.sizeBytes <= maximumArtifactBytes;
}

// Runs on a background thread through verifyThen, so it is static and works from its arguments
// alone. Size and hash must both agree; the hash compares without regard to letter case.
FormsWebsiteUpdateController::Verification
FormsWebsiteUpdateController::verifyArtifact(const QString& path, const QString& expectedHash,
                                             std::int64_t expectedSize,
                                             const std::atomic<bool>& cancelled)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Verification::unreadable;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::int64_t total = 0;
    while (true) {
        const QByteArray chunk = file.read(chunkSize);
        // An empty read means either the end of the file or a read error. Without the error test,
        // a file that broke off would be reported as a mismatch instead of unreadable.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                return Verification::unreadable;
            }
            break;
        }
        if (cancelled.load()) {
            return Verification::cancelled;
        }
        total += chunk.size();
        // With 3 MiB expected and a 5 MiB file, the total reaches 4 MiB on the fourth chunk and
        // the rest is never read. A file that is too short is caught by the size test after the
        // loop.
        if (total > expectedSize) {
            return Verification::mismatch;
        }
        hash.addData(chunk);
    }
    const bool matches = total == expectedSize &&
                         QString::fromLatin1(hash.result().toHex()) == expectedHash.toLower();
    return matches ? Verification::match : Verification::mismatch;
}

// The fallback name keeps the path well formed without a bundle identifier; the constructor uses
// this folder before check has tested the identifier.
QString FormsWebsiteUpdateController::updatesFolder() const
{
    const QString bundle = m_environment.bundleIdentifier.isEmpty()
                               ? QStringLiteral("WebsiteUpdater")
                               : m_environment.bundleIdentifier;
    return pathToQString(m_environment.cacheHome / toStdString(bundle) / "Updates");
}

// Returning early, when busy or throttled, leaves all state untouched and emits nothing. Past that
// point the check has to end in finish, or m_busy would block later checks.
void FormsWebsiteUpdateController::check(bool manual)
{
    if (m_busy) {
        return;
    }
    const Clock::time_point now = m_environment.now();
    if (!shouldCheck(manual, m_lastCheck, m_lastAttempt, now)) {
        return;
    }
    m_busy = true;
    m_manual = manual;
    m_progressWasShown = false;
    // Stored before the configuration is tested and before any answer, so failed attempts count
    // towards the 60-second limit too.
    m_lastAttempt = now;
    // A new flag per check: a cancel in an earlier check does not carry over, and a worker left
    // from that check keeps its own, already set flag.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);

    const UpdateServiceConfiguration& service = m_environment.service;
    // With an incomplete configuration the check ends here without network traffic, and
    // checkFinished is emitted before this call returns.
    if (service.apiKey.isEmpty() || service.productCode.isEmpty() ||
        m_environment.bundleIdentifier.isEmpty() || !versionParts(m_environment.currentVersion)) {
        fail(Failure::invalidResponse);
        return;
    }
    // The order is the order of trial: the backup host is asked when the first one gives no
    // acceptable answer.
    m_hosts = {service.apiDomain, service.backupApiDomain};
    fetchFrom(0);
}

// Sends at most one request per call. The loop passes over hosts that give no usable URL and
// returns after the first request; that request's finished handler calls back with the next index.
// Running past the end of the list fails the check.
void FormsWebsiteUpdateController::fetchFrom(int hostIndex)
{
    const UpdateServiceConfiguration& service = m_environment.service;
    for (; hostIndex < m_hosts.size(); ++hostIndex) {
        const QString host = m_hosts[hostIndex];
        if (host.isEmpty()) {
            continue;
        }
        QUrl url(m_environment.scheme + QStringLiteral("://") + host +
                     QStringLiteral("/api/release/info"),
                 QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != m_environment.scheme || url.host().isEmpty()) {
            continue;
        }
        const std::pair<const char*, QString> items[] = {
            {"product_code", service.productCode},
            {"platform", QLatin1String(platform)},
            {"distribution", QLatin1String(distribution)},
            {"bundle_id", m_environment.bundleIdentifier},
            {"app_version", m_environment.currentVersion},
            {"build_number",
             m_environment.buildNumber.isEmpty() ? QStringLiteral("0") : m_environment.buildNumber},
            {"locale", m_environment.interfaceLanguage()},
            {"release_channel", QStringLiteral("production")},
        };
        QStringList query;
        for (const auto& [name, value] : items) {
            query << QLatin1String(name) + QLatin1Char('=') + percentEncoded(value);
        }
        url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
        if (!url.isValid()) {
            continue;
        }

        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(static_cast<int>(m_environment.infoTimeout.count()));
        request.setRawHeader("X-API-Key", service.apiKey.toUtf8());
        request.setRawHeader("Accept", "application/json");

        QNetworkReply* reply = m_network->get(request);
        // Shared by both handlers, which run after this function has returned. It belongs to this
        // one reply, so the next host starts with a fresh value.
        auto tooLarge = std::make_shared<bool>(false);
        connect(reply, &QNetworkReply::readyRead, this, [reply, tooLarge] {
            // The body stays unread until the end, so bytesAvailable is the size received so far.
            // Reaching 1,048,576 bytes already counts as too large, matching the strict comparison
            // in the finished handler.
            if (reply->bytesAvailable() >= maximumInfoBytes) {
                *tooLarge = true;
                reply->abort();
            }
        });
        // Aborting also leads here, so an oversized answer, a time-out and a refused connection
        // all move on to the next host.
        connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge, hostIndex, url] {
            reply->deleteLater();
            const QUrl finalUrl = reply->url();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body =
                reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
            std::optional<ReleaseInfo> accepted;
            // The answer must come from the same scheme and host that were asked, with status 200,
            // before its body is decoded.
            if (!*tooLarge && reply->error() == QNetworkReply::NoError && status == 200 &&
                finalUrl.isValid() && finalUrl.scheme() == m_environment.scheme &&
                finalUrl.host() == url.host() && body.size() < maximumInfoBytes) {
                try {
                    ReleaseEnvelope envelope = decodeReleaseEnvelope(toBytes(body));
                    if (envelope.status == "success" &&
                        trackMatches(envelope.data.track, m_environment.service.productCode,
                                     m_environment.bundleIdentifier)) {
                        accepted = std::move(envelope.data);
                    }
                } catch (const Error&) {
                    // An unreadable answer counts as no answer from this host.
                }
            }
            if (accepted) {
                acceptInfo(*accepted);
            } else {
                fetchFrom(hostIndex + 1);
            }
        });
        return;
    }
    fail(Failure::invalidResponse);
}

// Decides what a valid answer means. Reports that nothing is to be done appear just for manual
// checks; an automatic check ends silently in those cases.
void FormsWebsiteUpdateController::acceptInfo(const ReleaseInfo& info)
{
    // Set before the versions are examined, so the six-hour limit also applies when the answer
    // turns out to be unusable below.
    m_lastCheck = m_environment.now();
    const QString current = m_environment.currentVersion;
    const QString recommended = toQString(info.recommendedVersion.value_or(std::string()));
    if (recommended.isEmpty()) {
        if (m_manual) {
            m_prompter.showMessage(
                interfaceLocalized(QStringLiteral("No recommended update is available.")));
        }
        finish();
        return;
    }
    const auto order = compareVersions(current, recommended);
    if (!order) {
        fail(Failure::invalidResponse);
        return;
    }
    // A current version above the recommended one counts as up to date, so no downgrade is
    // offered.
    if (*order >= 0) {
        if (m_manual) {
            m_prompter.showMessage(interfaceLocalized(
                QStringLiteral("You are running the recommended version or newer.")));
        }
        finish();
        return;
    }
    if (!info.latest) {
        fail(Failure::invalidResponse);
        return;
    }
    const QString offered = toQString(info.latest->version);
    // The file offered may be newer than the recommendation but not older: with 2.1 recommended,
    // 2.1.3 is accepted and 2.0.5 fails the check.
    const auto latestOrder = compareVersions(offered, recommended);
    if (!latestOrder || *latestOrder < 0) {
        fail(Failure::invalidResponse);
        return;
    }

    const QString text = interfaceLocalized(InterfaceLocalization::format(
        QStringLiteral("Current: %@\nRecommended: %@\nDownload: %@\nThe installer file will be "
                       "shown in its folder after downloading. Replace the app with it to "
                       "update. The app will keep running. Confirm that the folder opened and "
                       "save your work before choosing to quit."),
        {current, recommended, offered}));
    // Declining is a normal end, without a message; m_lastCheck is already set, so automatic
    // checks stay quiet for six hours.
    if (!m_prompter.offerUpdate(text)) {
        finish();
        return;
    }
    // From here on the user has agreed to the update, so fail reports problems even if the check
    // began automatically.
    m_progressWasShown = true;
    downloadAndOpen(info.latest->download);
}

// Clears the way for the installer file and then either shows a cached copy or fetches a new one.
// The record is tested before a progress window or folder is created.
void FormsWebsiteUpdateController::downloadAndOpen(const ReleaseDownload& download)
{
    if (!isAcceptableDownload(download, m_environment.scheme, m_environment.downloadHosts)) {
        fail(Failure::invalidArtifact);
        return;
    }
    // A copy is kept because the release information lives just as long as the reply handler that
    // decoded it, while the transfer and hashing run later.
    m_download = download;
    m_progressWasShown = true;
    m_prompter.showProgress([this] { cancelDownload(); });

    const QString folder = updatesFolder();
    try {
        FileIO::ensureFolder(toPath(folder), FileIO::privateFolderMode);
    } catch (const Error&) {
        fail(Failure::fileSystem);
        return;
    }
    // Naming the file by its lower-case hash lets a later check for the same release find it
    // again, while a different release gets a different name.
    const QString hash = toQString(*download.sha256).toLower();
    m_artifactPath =
        folder + QLatin1Char('/') + hash + QLatin1Char('.') + QLatin1String(artifactExtension);

    // Only one installer file stays in the folder; other files are left alone.
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().toLower() == QString::fromLatin1(artifactExtension).toLower() &&
            entry.absoluteFilePath() != m_artifactPath) {
            QFile::remove(entry.absoluteFilePath());
        }
    }

    if (!QFileInfo::exists(m_artifactPath)) {
        startDownload();
        return;
    }
    // A cached file is hashed again before it is shown, since it may have changed on disk. A match
    // skips the download; otherwise the file is removed and fetched anew.
    verifyThen(m_artifactPath, [this](Verification verification) {
        // Tested before the result because Cancel can be pressed after the worker's last look at
        // the flag.
        if (m_cancelled->load()) {
            fail(Failure::cancelled);
            return;
        }
        if (verification == Verification::match) {
            openArtifact();
            return;
        }
        if (!QFile::remove(m_artifactPath)) {
            fail(Failure::fileSystem);
            return;
        }
        startDownload();
    });
}

// Opens a new partial file, takes its lock and starts the transfer into it. m_download must be
// set. The slots write through members, and the outcome is judged in downloadFinished.
void FormsWebsiteUpdateController::startDownload()
{
    m_temporaryFile = std::make_unique<QFile>(updatesFolder() + QStringLiteral("/.download-") +
                                              QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                              QStringLiteral(".part"));
    // NewOnly refuses an existing file, and the permissions limit the new one to its owner. The
    // lock tells removeStalePartialDownloads in another instance that this file is in use.
    if (!m_temporaryFile->open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !m_temporaryFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        ::flock(m_temporaryFile->handle(), LOCK_EX | LOCK_NB) != 0) {
        fail(Failure::fileSystem);
        return;
    }
    m_receivedBytes = 0;
    m_tooLarge = false;
    const std::int64_t limit = *m_download->sizeBytes;

    QNetworkRequest request(QUrl(toQString(*m_download->url), QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_environment.downloadTimeout.count()));
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;

    // m_tooLarge has to be set before abort, because aborting leads to downloadFinished, which
    // reads it to tell this stop from other errors.
    const auto stopIfTooLarge = [this, reply, limit](std::int64_t announced) {
        if (m_receivedBytes > limit || announced > limit) {
            m_tooLarge = true;
            reply->abort();
            return true;
        }
        return false;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, stopIfTooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a Content-Length header, -1 is passed, which never exceeds the limit; the byte
        // count in readyRead then does the limiting.
        stopIfTooLarge(length.isValid() ? length.toLongLong() : -1);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, stopIfTooLarge] {
        // Data can still be signalled after the transfer was stopped or the file was released, and
        // must not be written then.
        if (m_tooLarge || !m_temporaryFile) {
            return;
        }
        const QByteArray chunk = reply->readAll();
        // Counted before writing, so the chunk that crosses the limit does not reach the disk.
        m_receivedBytes += chunk.size();
        if (stopIfTooLarge(-1)) {
            return;
        }
        if (m_temporaryFile->write(chunk) != chunk.size()) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloadFinished(reply); });
}

// Cancel and the size limit both end the transfer by aborting it, which also sets an error on the
// reply. Their flags are therefore tested before reply->error().
void FormsWebsiteUpdateController::downloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    m_reply = nullptr;
    if (m_cancelled->load()) {
        fail(Failure::cancelled);
        return;
    }
    if (m_tooLarge) {
        fail(Failure::invalidArtifact);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // A stop the user did not ask for (a time-out) is a transport failure.
        fail(reply->error() == QNetworkReply::OperationCanceledError ? Failure::invalidArtifact
                                                                     : Failure::transport);
        return;
    }
    // Bytes may remain that no readyRead handler took; they are held to the same size limit before
    // being written.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    m_receivedBytes += rest.size();
    if (m_receivedBytes > *m_download->sizeBytes) {
        fail(Failure::invalidArtifact);
        return;
    }
    // verifyArtifact opens the file a second time by name, so buffered data must be on its way to
    // the file system before hashing starts.
    const bool written = m_temporaryFile->write(rest) == rest.size() && m_temporaryFile->flush();
    m_temporaryFile->close();
    if (!written) {
        fail(Failure::fileSystem);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl finalUrl = reply->url();
    // The final address is held to the same scheme and host list as the requested one, and a
    // status other than 200 is refused before any hashing.
    if (status != 200 || !finalUrl.isValid() || finalUrl.scheme() != m_environment.scheme ||
        !m_environment.downloadHosts.contains(finalUrl.host().toLower())) {
        fail(Failure::invalidArtifact);
        return;
    }
    verifyThen(m_temporaryFile->fileName(), [this](Verification verification) {
        if (verification == Verification::cancelled || m_cancelled->load()) {
            fail(Failure::cancelled);
            return;
        }
        if (verification != Verification::match) {
            fail(verification == Verification::unreadable ? Failure::fileSystem
                                                          : Failure::invalidArtifact);
            return;
        }
        // QFile::rename does not overwrite an existing file, so the target is cleared first. The
        // new file takes its final name after its size and hash have matched.
        QFile::remove(m_artifactPath);
        if (!m_temporaryFile->rename(m_artifactPath)) {
            fail(Failure::fileSystem);
            return;
        }
        // After the rename this QFile refers to the final path. If it were kept,
        // removeTemporaryFile would delete the finished installer.
        m_temporaryFile.reset();
        // A cancel this late keeps the verified file in the folder, where a later check can reuse
        // it.
        if (m_cancelled->load()) {
            fail(Failure::cancelled);
            return;
        }
        openArtifact();
    });
}

// Hash, size and flag are copied for the worker, so it touches no member of this controller while
// finish or a later check changes them.
void FormsWebsiteUpdateController::verifyThen(const QString& path,
                                              std::function<void(Verification)> next)
{
    const QString hash = toQString(*m_download->sha256);
    const std::int64_t size = *m_download->sizeBytes;
    std::shared_ptr<std::atomic<bool>> cancelled = m_cancelled;
    // Hashing a large file stays off the GUI thread. A file that cannot be hashed is unreadable.
    BackgroundWork::run(
        this,
        [path, hash, size, cancelled] { return verifyArtifact(path, hash, size, *cancelled); },
        [next = std::move(next)](BackgroundWork::Result<Verification> result) {
            next(result.value.value_or(Verification::unreadable));
        });
}

// Reached with a verified file at m_artifactPath. If it cannot be shown, the failure is reported
// but the file stays for the next check.
void FormsWebsiteUpdateController::openArtifact()
{
    m_prompter.closeProgress();
    if (!m_prompter.revealFile(m_artifactPath)) {
        fail(Failure::invalidArtifact);
        return;
    }
    // Quitting needs both the user's consent and a requestQuit function; without the function the
    // app simply keeps running.
    if (m_prompter.installerReadyAsksToQuit() && m_environment.requestQuit) {
        m_environment.requestQuit();
    }
    finish();
}

// The flag must be set before abort so that downloadFinished sees a cancel and not a network
// error. During hashing there is no reply, and the flag alone stops the worker. The check stays
// busy until one of those callbacks reaches fail.
void FormsWebsiteUpdateController::cancelDownload()
{
    m_cancelled->store(true);
    if (m_reply) {
        m_reply->abort();
    }
    m_prompter.closeProgress();
}

// The kind of failure matters just for cancelled, which stays silent; the others share one
// message. An automatic check that fails before the user accepted an update is silent too. The
// message must precede finish, which resets m_progressWasShown.
void FormsWebsiteUpdateController::fail(Failure failure)
{
    m_prompter.closeProgress();
    removeTemporaryFile();
    if (failure != Failure::cancelled && (m_manual || m_progressWasShown)) {
        m_prompter.showMessage(failureText());
    }
    finish();
}

// Also called directly when there is nothing to update. m_lastCheck and m_lastAttempt are kept, as
// the throttle needs them.
void FormsWebsiteUpdateController::finish()
{
    removeTemporaryFile();
    m_download.reset();
    m_reply = nullptr;
    m_busy = false;
    m_progressWasShown = false;
    // Emitted last, with m_busy already false, so a connected slot can start another check.
    emit checkFinished();
}

// Does nothing when no partial file is held, so fail and finish can both call it in a row, as can
// the destructor.
void FormsWebsiteUpdateController::removeTemporaryFile()
{
    if (m_temporaryFile) {
        m_temporaryFile->close();
        m_temporaryFile->remove();
        m_temporaryFile.reset();
    }
}

} // namespace orvane::app
