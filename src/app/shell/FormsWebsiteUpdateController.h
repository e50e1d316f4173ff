#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/shell/ReleaseInformation.h"
#include "app/shell/UpdateServiceConfiguration.h"

class QNetworkAccessManager;
class QNetworkReply;
class QFile;

namespace orvane::app {

class UpdatePrompter;

// Checks the maker's service for a recommended release and, when the user accepts, downloads the
// release's Linux installer file, proves its size and SHA-256, keeps it in the cache and shows it
// in the file manager. The file is never executed or made executable.
class FormsWebsiteUpdateController : public QObject {
    Q_OBJECT

  public:
    using Clock = std::chrono::system_clock;

    enum class UpdateError { invalidResponse, invalidArtifact };

    struct Environment {
        UpdateServiceConfiguration service;
        QString bundleIdentifier = QStringLiteral("com.orvanedesk.desk");
        QString currentVersion; // empty: missing
        QString buildNumber;    // empty: "0"
        std::filesystem::path cacheHome;
        // Fixed in the program; tests point them at a local server.
        QString scheme = QStringLiteral("https");
        QStringList downloadHosts = {QStringLiteral("downloads.orvanedesk.com"),
                                     QStringLiteral("downloads-backup.orvanedesk.com")};
        std::chrono::milliseconds infoTimeout{20'000};
        std::chrono::milliseconds downloadTimeout{3'600'000};
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
        std::function<QString()> interfaceLanguage;
        std::function<void()> requestQuit;
    };

    static constexpr std::int64_t maximumInfoBytes = 1'048'576;
    static constexpr std::int64_t maximumArtifactBytes = 2'147'483'648;
    static constexpr const char* platform = "linux";
    static constexpr const char* distribution = "direct";
    static constexpr const char* downloadKind = "direct_appimage";
    static constexpr const char* artifactExtension = "AppImage";

    FormsWebsiteUpdateController(Environment environment, UpdatePrompter& prompter,
                                 QObject* parent = nullptr);
    ~FormsWebsiteUpdateController() override;

    static QString checkMenuTitle();

    // Starts a check; never fails to the caller. A check already running, or an automatic check
    // held back by the throttle, does nothing. `checkFinished` follows every check that ran.
    void check(bool manual);
    bool isBusy() const { return m_busy; }
    // The progress window's Cancel.
    void cancelDownload();

    // Up to four dot-separated ASCII decimal parts: -1 when a is below b, 0 when the same, 1 when
    // above; none when either text is not a version.
    static std::optional<int> compareVersions(const QString& a, const QString& b);
    static bool shouldCheck(bool manual, std::optional<Clock::time_point> lastSuccess,
                            std::optional<Clock::time_point> lastAttempt, Clock::time_point now);
    static bool trackMatches(const ReleaseTrack& track, const QString& expectedProduct,
                             const QString& expectedBundle);
    // The download record is accepted only with the right kind, an https URL on an allowed host
    // naming an installer file, a 64-digit SHA-256 and a size of 1 byte to 2 GiB.
    static bool isAcceptableDownload(const ReleaseDownload& download, const QString& scheme,
                                     const QStringList& allowedHosts);

    enum class Verification { match, mismatch, cancelled, unreadable };
    // Reads in 1 MiB chunks and stops as soon as the file proves longer than expected.
    static Verification verifyArtifact(const QString& path, const QString& expectedHash,
                                       std::int64_t expectedSize,
                                       const std::atomic<bool>& cancelled);

    std::optional<Clock::time_point> lastCheck() const { return m_lastCheck; }
    std::optional<Clock::time_point> lastAttempt() const { return m_lastAttempt; }
    QString updatesFolder() const;
    // Removes the partial downloads (".download-*.part") that no running download holds, such as
    // those of a run that was killed mid-download; returns how many went.
    static int removeStalePartialDownloads(const QString& folder);

  signals:
    void checkFinished();

  private:
    enum class Failure { invalidResponse, invalidArtifact, fileSystem, transport, cancelled };

    void fetchFrom(int hostIndex);
    void acceptInfo(const ReleaseInfo& info);
    void downloadAndOpen(const ReleaseDownload& download);
    void startDownload();
    void downloadFinished(QNetworkReply* reply);
    void verifyThen(const QString& path, std::function<void(Verification)> next);
    void openArtifact();
    void fail(Failure failure);
    void finish();
    void removeTemporaryFile();

    Environment m_environment;
    UpdatePrompter& m_prompter;
    QNetworkAccessManager* m_network = nullptr;

    bool m_busy = false;
    bool m_manual = false;
    bool m_progressWasShown = false;
    std::optional<Clock::time_point> m_lastCheck;
    std::optional<Clock::time_point> m_lastAttempt;
    QStringList m_hosts;

    // The accepted download while it runs.
    std::optional<ReleaseDownload> m_download;
    QString m_artifactPath;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_temporaryFile;
    std::int64_t m_receivedBytes = 0;
    bool m_tooLarge = false;
    std::shared_ptr<std::atomic<bool>> m_cancelled; // shared with the hashing worker
};

} // namespace orvane::app
