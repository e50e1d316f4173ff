/*
 * Takes one official form from the user's pick to an opened file. A picked link waits in
 * m_pending, moves to m_toOpenAfterDismissal when confirmed, and is acted on only once the sheet
 * has closed: it goes to the downloader or, for other links, to the web browser. The downloader's
 * result comes back through onDownloadFinished, which hands a good file to the host, and
 * finishOpening records how that ended. Listeners learn of new state through changed() and read it
 * back from the getters. The free functions supply the file name, sheet wording and menu symbols.
 */
#include "app/govforms/GovernmentFormFlow.h"

#include <QDir>

#include <algorithm>
#include <system_error>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"

namespace orvane::app {

namespace {

// Looks only at the last path segment, so a query string plays no part. "fw9.PDF" gives "pdf" and
// "forms.tar.gz" gives "gz"; a name without a dot, or ending in one, gives an empty string.
std::string lowerPathExtension(const QUrl& url)
{
    const QString fileName = url.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? std::string{} : toStdString(fileName.mid(dot + 1).toLower());
}

// Both the catalogue's type and the address must say PDF. A link typed as PDF whose path ends in
// ".html" is treated as a page and goes to the browser.
bool isDirectPDF(const GovernmentFormLink& link)
{
    return link.fileType == FormLibraryFileType::pdf &&
           lowerPathExtension(QUrl(toQString(link.url))) == "pdf";
}

// Sets the mode in a separate step so that a folder which already existed also ends up with
// owner-only access. Either call may throw filesystem_error, which the caller has to handle.
std::filesystem::path privateFolder(const std::filesystem::path& parent, std::string_view name)
{
    const std::filesystem::path folder = parent / name;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return folder;
}

} // namespace

QString sanitizedGovernmentFormFilename(const QString& title, std::size_t maximumBytes)
{
    std::string result;
    for (const std::string& grapheme : Text::graphemes(toStdString(title))) {
        const bool keep = grapheme == " " || grapheme == "-" || grapheme == "_" ||
                          Text::isLetter(grapheme) || Text::isNumber(grapheme);
        const std::string piece = keep ? grapheme : std::string("-");
        // Tested before appending, so a multi-byte character is either kept whole or left out. The
        // loop stops here instead of trying shorter characters further on, which keeps the result
        // a prefix of the title.
        if (result.size() + piece.size() > maximumBytes) {
            break;
        }
        result += piece;
    }
    result = Text::trimmedOfWhiteSpaceAndLineBreaks(result);
    return result.empty() ? QStringLiteral("Government-Form") : toQString(result);
}

GovernmentFormFlow::GovernmentFormFlow(GovernmentFormHost& host, QNetworkAccessManager& network,
                                       std::filesystem::path temporaryRoot, Localizer localize,
                                       QObject* parent)
    : QObject(parent), m_host(host), m_downloader(network),
      m_temporaryRoot(std::move(temporaryRoot)), m_localize(std::move(localize))
{
    connect(&m_downloader, &GovernmentFormDownloader::finished, this,
            &GovernmentFormFlow::onDownloadFinished);
    connect(&m_downloader, &GovernmentFormDownloader::progress, this,
            [this](qint64 received, qint64 total) {
                // A total of -1 or 0 gives no fraction, which also avoids dividing by zero. 300 of
                // 1200 bytes gives 0.25, and the clamp holds the value at 1.0 if more arrives than
                // was announced.
                m_fraction =
                    total > 0
                        ? std::optional<double>(std::clamp(
                              static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0))
                        : std::nullopt;
                emit changed();
            });
}

QString GovernmentFormFlow::localized(const QString& text) const
{
    // The localizer may be left empty, and calling an empty std::function would throw.
    return m_localize ? m_localize(text) : text;
}

// While a form is being downloaded or opened the request is dropped: the pending link stays as it
// was and changed() is not emitted.
void GovernmentFormFlow::requestOpenGovernmentForm(const GovernmentFormLink& link)
{
    if (isDownloadingGovernmentForm()) {
        return;
    }
    m_pending = link;
    emit changed();
}

void GovernmentFormFlow::cancelPendingGovernmentForm()
{
    m_pending.reset();
    emit changed();
}

// Only remembers the confirmed link. Nothing is fetched until finishGovernmentFormConfirmation
// runs, so that call has to follow.
void GovernmentFormFlow::openPendingGovernmentForm(const GovernmentFormLink& link)
{
    m_toOpenAfterDismissal = link;
    m_pending.reset();
    emit changed();
}

void GovernmentFormFlow::finishGovernmentFormConfirmation()
{
    // Copied before the reset, so a confirmed link is acted on once; a second call finds none and
    // merely dismisses the summary. After a cancelled sheet there is no link either.
    const std::optional<GovernmentFormLink> link = m_toOpenAfterDismissal;
    m_pending.reset();
    m_toOpenAfterDismissal.reset();
    m_host.dismissLoadSummary();
    if (!link) {
        emit changed();
        return;
    }
    if (link->fileType == FormLibraryFileType::docx) {
        openDownloadedDocxForm(*link);
    } else if (isDirectPDF(*link)) {
        downloadAndOpenGovernmentPDF(*link);
    } else {
        m_host.openExternalURL(QUrl(toQString(link->url)));
    }
    emit changed();
}

void GovernmentFormFlow::downloadAndOpenGovernmentPDF(const GovernmentFormLink& link)
{
    std::filesystem::path destination;
    try {
        const auto folder = privateFolder(m_temporaryRoot, "Orvane Desk");
        destination =
            folder / (toStdString(sanitizedGovernmentFormFilename(toQString(link.title))) + "-" +
                      Uuid::generate() + ".pdf");
    } catch (const std::filesystem::filesystem_error& error) {
        // onDownloadFinished ignores a result when m_downloading is empty, so the link and kind
        // are set even though no download began. The folder failure then takes the same path to
        // the error message as a network failure.
        m_downloading = link;
        m_downloadKind = GovernmentFormDownloader::Kind::pdf;
        GovernmentFormDownloader::Result result;
        result.error = GovernmentFormDownloadError::fileFailed;
        result.sentence =
            governmentFormDownloadErrorSentence(*result.error, toQString(error.code().message()));
        onDownloadFinished(result);
        return;
    }
    m_downloading = link;
    m_downloadKind = GovernmentFormDownloader::Kind::pdf;
    m_fraction.reset();
    m_downloader.start(QUrl(toQString(link.url)), GovernmentFormDownloader::Kind::pdf, destination);
}

void GovernmentFormFlow::openDownloadedDocxForm(const GovernmentFormLink& link)
{
    m_downloading = link;
    m_downloadKind = GovernmentFormDownloader::Kind::docx;
    m_fraction.reset();
    std::error_code error;
    std::filesystem::create_directories(m_temporaryRoot, error);
    // The generated id gives each download its own name, so fetching a form again does not land on
    // the earlier file.
    const auto destination =
        m_temporaryRoot / ("OrvaneAIForms-Downloaded-" + Uuid::generate() + ".docx");
    m_downloader.start(QUrl(toQString(link.url)), GovernmentFormDownloader::Kind::docx,
                       destination);
}

void GovernmentFormFlow::onDownloadFinished(const GovernmentFormDownloader::Result& result)
{
    // Taken out and cleared first, so a further finished signal for the same download finds no
    // link and is ignored.
    const std::optional<GovernmentFormLink> link = m_downloading;
    m_downloading.reset();
    m_fraction.reset();
    if (!link) {
        return;
    }
    const bool isPDF = m_downloadKind == GovernmentFormDownloader::Kind::pdf;
    // The user asked for this, so no error message is set.
    if (result.error == GovernmentFormDownloadError::cancelled) {
        emit changed();
        return;
    }
    if (!result.file) {
        finishOpening(*link, isPDF, result.sentence);
        return;
    }
    // Keeps isDownloadingGovernmentForm() true while the host opens the file, after the transfer
    // itself is over. It must be set before the host is called: a host that calls `done` at once
    // clears it again, and setting it afterwards would leave the flow busy for good.
    m_opening = true;
    emit changed();
    auto done = [this, link = *link, isPDF](std::optional<QString> failure) {
        finishOpening(link, isPDF, std::move(failure));
    };
    if (isPDF) {
        m_host.openDownloadedPDF(*result.file, *link, done);
    } else {
        m_host.openDownloadedDocx(*result.file, *link, done);
    }
}

// Ends an attempt, whether the download failed or the host has answered; no `failure` means the
// form opened. A failed PDF also keeps its link, which openFailedFormPage needs, and wraps the
// reason in a longer text. A failed DOCX shows the reason alone.
void GovernmentFormFlow::finishOpening(const GovernmentFormLink& link, bool isPDF,
                                       std::optional<QString> failure)
{
    m_opening = false;
    if (!failure) {
        if (isPDF) {
            m_failed.reset();
        }
    } else if (isPDF) {
        m_failed = link;
        // The text is localised with "%@" still in it, since the lookup needs the fixed wording,
        // and the reason is put in afterwards.
        m_errorMessage = localized(interfaceKey(QStringLiteral(
                                       "The official PDF could not be downloaded automatically. "
                                       "You can open the official download page instead.\n\n%@")))
                             .replace(QStringLiteral("%@"), *failure);
    } else {
        m_errorMessage = *failure;
    }
    emit changed();
}

void GovernmentFormFlow::cancelDownload()
{
    // No state changes here; the downloader's finished signal with `cancelled` brings the flow
    // back to idle.
    m_downloader.cancel();
}

void GovernmentFormFlow::dismissError()
{
    m_errorMessage.reset();
    emit changed();
}

void GovernmentFormFlow::openFailedFormPage()
{
    if (m_failed) {
        m_host.openExternalURL(QUrl(toQString(m_failed->url)));
    }
    m_errorMessage.reset();
    emit changed();
}

GovernmentFormConfirmation GovernmentFormConfirmation::forLink(const GovernmentFormLink& link)
{
    GovernmentFormConfirmation result;
    // Uses the same test as finishGovernmentFormConfirmation, so the button's promise matches what
    // happens after the sheet closes.
    result.usesDirectPDFDownload = isDirectPDF(link);
    const bool downloads =
        result.usesDirectPDFDownload || link.fileType == FormLibraryFileType::docx;
    result.primaryActionTitle = downloads ? interfaceKey(QStringLiteral("Download and Open"))
                                          : interfaceKey(QStringLiteral("Open Download Page"));
    result.primaryActionIcon =
        downloads ? QStringLiteral("arrow.down.doc") : QStringLiteral("safari");
    result.headerIcon = toQString(FormLibraryFileTypes::systemImage(link.fileType));
    result.notice =
        result.usesDirectPDFDownload
            ? interfaceKey(QStringLiteral(
                  "Orvane Desk will download and validate this official PDF before opening it."))
            : interfaceKey(
                  QStringLiteral("The page opens outside Orvane Desk. Review the downloaded file "
                                 "before filling or sharing it."));
    return result;
}

namespace GovernmentFormsMenuModel {

// The first match wins, so "tax-identity" gets "banknote". The search is case-sensitive: "Tax"
// matches nothing and gets "building.columns".
std::string_view iconNameForCategory(std::string_view categoryID)
{
    if (categoryID.find("tax") != std::string_view::npos) {
        return "banknote";
    }
    if (categoryID.find("identity") != std::string_view::npos) {
        return "person.text.rectangle";
    }
    if (categoryID.find("work") != std::string_view::npos) {
        return "briefcase";
    }
    return "building.columns";
}

std::string_view iconNameForLink(const GovernmentFormLink& link,
                                 const GovernmentFormIntelligence& intelligence)
{
    // Decided before the match kind is looked at, so a DOCX link has the document symbol whatever
    // its intelligence says.
    if (link.fileType == FormLibraryFileType::docx) {
        return "doc.text";
    }
    switch (intelligence.kind) {
    case GovernmentFormMatchKind::enhanced:
        return "checkmark.seal";
    case GovernmentFormMatchKind::assisted:
        return "wand.and.stars";
    case GovernmentFormMatchKind::officialPage:
        return "safari";
    case GovernmentFormMatchKind::directory:
        break;
    }
    return "folder";
}

QString entryLabel(const GovernmentFormLink& link, const GovernmentFormIntelligence& intelligence)
{
    const QString separator = QStringLiteral(" \u00B7 ");
    return toQString(link.title) + separator +
           toQString(FormLibraryFileTypes::rawValue(link.fileType)) + separator +
           toQString(intelligence.menuSuffix());
}

} // namespace GovernmentFormsMenuModel

} // namespace orvane::app
