#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/govforms/GovernmentFormDownloader.h"
#include "core/validation/GovernmentFormsCatalog.h"

namespace orvane::app {

// What the window does with a confirmed, checked download; the flow itself opens nothing.
class GovernmentFormHost {
  public:
    // Called once with the failure sentence, or with none when the form opened.
    using Done = std::function<void(std::optional<QString>)>;

    virtual ~GovernmentFormHost() = default;
    // Opens the PDF in the Personal workspace and shows its load summary under the link's title;
    // a failure keeps the open form.
    virtual void openDownloadedPDF(const std::filesystem::path& file,
                                   const GovernmentFormLink& link, Done done) = 0;
    // Opens the DOCX form.
    virtual void openDownloadedDocx(const std::filesystem::path& file,
                                    const GovernmentFormLink& link, Done done) = 0;
    // Hands an address to the desktop's web browser.
    virtual void openExternalURL(const QUrl& url) = 0;
    // Drops a load summary that is waiting to be shown: a confirmed or cancelled official form
    // replaces whatever summary came before it.
    virtual void dismissLoadSummary() = 0;
};

// "Form W-9 (Rev. March 2024)" gives "Form W-9 -Rev- March 2024-": letters, numbers (any
// script), space, "-" and "_" stay, everything else becomes "-"; white space is trimmed from both
// ends; nothing left gives "Government-Form". Cut at a character boundary to `maximumBytes`.
QString sanitizedGovernmentFormFilename(const QString& title, std::size_t maximumBytes = 109);

// Picking, confirming and fetching an official form: the pending link behind the confirmation
// sheet, the link confirmed for after the sheet has closed, the one download that may run
// (the progress indication stays until it ends) and the error alert with its download-page offer.
class GovernmentFormFlow : public QObject {
    Q_OBJECT

  public:
    using Localizer = std::function<QString(const QString&)>;

    // Downloads land in private folders under `temporaryRoot` (0700). The host and the downloader's
    // network manager must outlive the flow.
    GovernmentFormFlow(GovernmentFormHost& host, QNetworkAccessManager& network,
                       std::filesystem::path temporaryRoot, Localizer localize = {},
                       QObject* parent = nullptr);

    const std::optional<GovernmentFormLink>& pendingGovernmentForm() const { return m_pending; }
    // From the start of a download until its form has opened or failed.
    bool isDownloadingGovernmentForm() const { return m_downloader.isRunning() || m_opening; }
    const std::optional<GovernmentFormLink>& failedGovernmentForm() const { return m_failed; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The download's progress, 0…1, or none while the size is not known.
    std::optional<double> downloadFraction() const { return m_fraction; }

    // Shows the confirmation sheet for the link; ignored while a download runs.
    void requestOpenGovernmentForm(const GovernmentFormLink& link);
    // The sheet's two actions; each closes the sheet.
    void cancelPendingGovernmentForm();
    void openPendingGovernmentForm(const GovernmentFormLink& link);
    // Runs when the sheet has closed, however: acts on the confirmed link, if any.
    void finishGovernmentFormConfirmation();

    void cancelDownload();
    void dismissError();
    // The error alert's "Open Download Page".
    void openFailedFormPage();

  signals:
    void changed();

  private:
    void downloadAndOpenGovernmentPDF(const GovernmentFormLink& link);
    void openDownloadedDocxForm(const GovernmentFormLink& link);
    void onDownloadFinished(const GovernmentFormDownloader::Result& result);
    void finishOpening(const GovernmentFormLink& link, bool isPDF, std::optional<QString> failure);
    QString localized(const QString& text) const;

    GovernmentFormHost& m_host;
    GovernmentFormDownloader m_downloader;
    std::filesystem::path m_temporaryRoot;
    Localizer m_localize;
    std::optional<GovernmentFormLink> m_pending;
    std::optional<GovernmentFormLink> m_toOpenAfterDismissal;
    std::optional<GovernmentFormLink> m_downloading;
    GovernmentFormDownloader::Kind m_downloadKind = GovernmentFormDownloader::Kind::pdf;
    std::optional<GovernmentFormLink> m_failed;
    std::optional<QString> m_errorMessage;
    std::optional<double> m_fraction;
    bool m_opening = false;
};

// Wording of the confirmation sheet for one link.
struct GovernmentFormConfirmation {
    bool usesDirectPDFDownload = false;
    QString primaryActionTitle; // English; the sheet localises it
    QString primaryActionIcon;
    QString headerIcon;
    QString notice;

    static GovernmentFormConfirmation forLink(const GovernmentFormLink& link);
};

// Symbol names of the "Download Forms" menu.
namespace GovernmentFormsMenuModel {
std::string_view iconNameForCategory(std::string_view categoryID);
std::string_view iconNameForLink(const GovernmentFormLink& link,
                                 const GovernmentFormIntelligence& intelligence);
// "Form W-9 · PDF · Enhanced 92"
QString entryLabel(const GovernmentFormLink& link, const GovernmentFormIntelligence& intelligence);
} // namespace GovernmentFormsMenuModel

} // namespace orvane::app
