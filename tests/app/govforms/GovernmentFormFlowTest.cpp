/*
 * Runs the government form flow against a tiny HTTP server in the same process, and checks its
 * naming and wording helpers. In the network tests a link is requested, confirmed and finished;
 * the flow then downloads it or sends it to the browser, and a recording host notes what it was
 * asked to open. Server and client share one thread, so the exchange moves on only while waitUntil
 * runs the event loop. Afterwards the tests look at the host's records, the flow's error state and
 * the files left under the temporary root.
 */
#include "app/govforms/GovernmentFormFlow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/TempDir.h"

namespace orvane::app {
namespace {

// A small HTTP server on 127.0.0.1 that answers each path with a fixed response; "/stall" sends
// its headers and a few bytes and then waits forever.
class LocalServer : public QObject {
  public:
    // extraHeaders goes into the response head as it is, so each header in it must end with its
    // own CRLF.
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;
        bool stall = false;
    };

    LocalServer()
    {
        // Port 0 lets the system pick a free port, so test runs side by side do not collide; url()
        // reads the chosen port back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { answer(socket); });
            }
        });
    }

    QString url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.serverPort()).arg(path);
    }

    // Matched exactly on the request target, query included; an unlisted path gets a 404.
    std::map<QByteArray, Response> routes;

  private:
    // A request may arrive in pieces, so bytes are gathered per socket until the blank line that
    // ends the headers. The target is the second word: "GET /ok.pdf HTTP/1.1" gives /ok.pdf.
    // Without a second word value(1) gives an empty array, which normally falls to the 404.
    void answer(QTcpSocket* socket)
    {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray path = request.split(' ').value(1);
        const auto found = routes.find(path);
        Response response = found != routes.end() ? found->second : Response{404, "missing", {}};
        QByteArray reason = response.status == 200 ? "OK" : "Status";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reason +
                          "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" +
                          response.extraHeaders;
        // Promises 100,000,000 bytes, sends only the short body and keeps the connection open, so
        // the client stays in mid-download until it cancels.
        if (response.stall) {
            head += "Content-Length: 100000000\r\n\r\n";
            socket->write(head + response.body);
            return;
        }
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        socket->write(head);
        socket->write(response.body);
        // Closes only after the queued bytes are written, which matters for the 50 MiB bodies.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // Sockets are children of m_server and live as long as it does, so a key's address cannot be
    // reused by a later connection.
    std::map<QTcpSocket*, QByteArray> m_requests;
};

// Calls done before returning, so the flow gets its result inside the open call. pdfFailure must
// be set before the download finishes; while it is empty, opening a PDF reports success.
class RecordingHost : public GovernmentFormHost {
  public:
    void openDownloadedPDF(const std::filesystem::path& file, const GovernmentFormLink& link,
                           Done done) override
    {
        openedPDFs.push_back({file, link.title});
        openedBytes = test::readAll(file).size();
        done(pdfFailure);
    }
    void openDownloadedDocx(const std::filesystem::path& file, const GovernmentFormLink& link,
                            Done done) override
    {
        openedDocx.push_back({file, link.title});
        done(std::nullopt);
    }
    void openExternalURL(const QUrl& url) override { browser.push_back(url); }
    void dismissLoadSummary() override { ++summaryDismissals; }
    int summaryDismissals = 0;

    std::vector<std::pair<std::filesystem::path, std::string>> openedPDFs;
    std::vector<std::pair<std::filesystem::path, std::string>> openedDocx;
    std::vector<QUrl> browser;
    std::optional<QString> pdfFailure;
    std::size_t openedBytes = 0;
};

// Counts regular files at any depth and ignores folders, so an empty folder left behind still
// gives 0.
std::size_t filesUnder(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1U : 0U;
    }
    return count;
}

// Each pass handles pending events for up to about 20 ms, which moves both the server and the
// download forward. The condition is tested once more at the end, so a result that arrives right
// at the time limit still counts.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// flow comes last because it is built from the host, network and root above it, and so it is also
// destroyed first.
struct Fixture {
    test::TempDir root;
    LocalServer server;
    QNetworkAccessManager network;
    RecordingHost host;
    GovernmentFormFlow flow{host, network, root.path()};

    // Plays an accepted confirmation in order: the request makes the link pending, opening it
    // clears the pending link, and finishing ends the confirmation. A failed ASSERT leaves only
    // this helper, not the calling test.
    void confirm(const GovernmentFormLink& link)
    {
        flow.requestOpenGovernmentForm(link);
        ASSERT_TRUE(flow.pendingGovernmentForm());
        flow.openPendingGovernmentForm(link);
        EXPECT_FALSE(flow.pendingGovernmentForm());
        flow.finishGovernmentFormConfirmation();
    }
};

QByteArray pdfOfSize(qsizetype size)
{
    QByteArray bytes("%PDF-1.7\n");
    bytes.resize(size, 'x');
    return bytes;
}

TEST(GovernmentFormFlow, DownloadsChecksAndOpensPDFsOrRefusesThemWithTheirSentence)
{
    struct Case {
        const char* name;
        QByteArray path;
        LocalServer::Response response;
        const char* sentence; // empty: opens
    };
    const QByteArray html = "<!DOCTYPE html><html><body>Forms</body></html>";
    // The two large cases sit on either side of the limit: 50 x 1024 x 1024 = 52,428,800 bytes is
    // accepted, and 52,428,801 is refused with the same sentence as an empty body. The HTML case
    // has the status and content type of a good PDF, so only its content can give it away.
    const Case cases[] = {
        {"valid PDF", "/ok.pdf", {200, pdfOfSize(2048), {}}, ""},
        {"exactly 50 MiB", "/exact.pdf", {200, pdfOfSize(52'428'800), {}}, ""},
        {"404", "/missing.pdf", {404, "not here", {}}, "The official server returned HTTP 404."},
        {"HTML with 200",
         "/page.pdf",
         {200, html, {}},
         "The official address returned a web page instead of a PDF file."},
        {"empty",
         "/empty.pdf",
         {200, "", {}},
         "The downloaded file was empty or larger than 50 MB."},
        {"one byte too many",
         "/big.pdf",
         {200, pdfOfSize(52'428'801), {}},
         "The downloaded file was empty or larger than 50 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.server.routes[c.path] = c.response;
        const auto link =
            GovernmentFormLink::make("us-test", "Form W-9 (Rev. March 2024)", "IRS",
                                     f.server.url(QString::fromLatin1(c.path)).toStdString());
        f.confirm(link);
        EXPECT_TRUE(f.flow.isDownloadingGovernmentForm());
        ASSERT_TRUE(waitUntil([&] { return !f.flow.isDownloadingGovernmentForm(); }));
        if (std::string_view(c.sentence).empty()) {
            ASSERT_EQ(f.host.openedPDFs.size(), 1u);
            const std::string name = f.host.openedPDFs[0].first.filename().string();
            // rfind with position 0 is a starts-with test. The title's closing bracket already
            // became a dash and another joins the rest, hence two dashes; the next line checks
            // only the length of what follows.
            EXPECT_EQ(name.rfind("Form W-9 -Rev- March 2024--", 0), 0u) << name;
            EXPECT_EQ(name.size(), std::string("Form W-9 -Rev- March 2024--").size() + 36 + 4);
            EXPECT_EQ(f.host.openedBytes, static_cast<std::size_t>(c.response.body.size()));
            EXPECT_FALSE(f.flow.errorMessage());
            EXPECT_FALSE(f.flow.failedGovernmentForm());
        } else {
            EXPECT_TRUE(f.host.openedPDFs.empty());
            ASSERT_TRUE(f.flow.errorMessage());
            EXPECT_EQ(*f.flow.errorMessage(),
                      QStringLiteral("The official PDF could not be downloaded automatically. You "
                                     "can open the official download page instead.\n\n") +
                          QString::fromUtf8(c.sentence));
            ASSERT_TRUE(f.flow.failedGovernmentForm());
            EXPECT_EQ(filesUnder(f.root.path()), 0u);
            f.flow.openFailedFormPage();
            ASSERT_EQ(f.host.browser.size(), 1u);
            EXPECT_EQ(f.host.browser[0].toString().toStdString(), link.url);
        }
    }
}

TEST(GovernmentFormFlow, RefusesARedirectToAnotherHost)
{
    Fixture f;
    f.server.routes["/ok.pdf"] = {200, pdfOfSize(100), {}};
    f.server.routes["/moved.pdf"] = {
        302, "", "Location: " + f.server.url("/ok.pdf", "localhost").toUtf8() + "\r\n"};
    f.confirm(
        GovernmentFormLink::make("x", "Form", "IRS", f.server.url("/moved.pdf").toStdString()));
    ASSERT_TRUE(waitUntil([&] { return !f.flow.isDownloadingGovernmentForm(); }));
    EXPECT_TRUE(f.host.openedPDFs.empty());
    ASSERT_TRUE(f.flow.errorMessage());
    EXPECT_TRUE(f.flow.errorMessage()->endsWith(
        QStringLiteral("The official server sent the download to another address, which was not "
                       "followed.")))
        << f.flow.errorMessage()->toStdString();
    EXPECT_EQ(filesUnder(f.root.path()), 0u);
}

TEST(GovernmentFormFlow, CancellingADownloadLeavesNoFileAndNoAlert)
{
    Fixture f;
    f.server.routes["/slow.pdf"] = {200, pdfOfSize(4096), {}, true};
    f.confirm(
        GovernmentFormLink::make("x", "Form", "IRS", f.server.url("/slow.pdf").toStdString()));
    // Waiting for the file first makes sure the cancel has a partial download to remove.
    ASSERT_TRUE(waitUntil([&] { return filesUnder(f.root.path()) == 1; }));
    // One download at a time: another pick is ignored while this one runs.
    f.flow.requestOpenGovernmentForm(
        GovernmentFormLink::make("y", "Other", "IRS", "https://a.gov/b.pdf"));
    EXPECT_FALSE(f.flow.pendingGovernmentForm());
    f.flow.cancelDownload();
    ASSERT_TRUE(waitUntil([&] { return !f.flow.isDownloadingGovernmentForm(); }));
    EXPECT_EQ(filesUnder(f.root.path()), 0u);
    EXPECT_FALSE(f.flow.errorMessage());
    EXPECT_TRUE(f.host.openedPDFs.empty());
}

TEST(GovernmentFormFlow, RoutesDocxDownloadsPagesAndCancelledSheets)
{
    Fixture f;
    // Starts with the ZIP signature but is no readable archive: the flow accepts it, and the
    // recording host only notes its path.
    f.server.routes["/form.docx"] = {200, QByteArray("PK\x03\x04", 4) + QByteArray(200, 'z'), {}};
    f.server.routes["/notdocx.docx"] = {200, "<html></html>", {}};

    f.flow.requestOpenGovernmentForm(
        GovernmentFormLink::make("a", "A", "B", "https://a.gov/x.pdf"));
    f.flow.cancelPendingGovernmentForm();
    f.flow.finishGovernmentFormConfirmation();
    EXPECT_FALSE(f.flow.isDownloadingGovernmentForm());
    EXPECT_TRUE(f.host.browser.empty());
    // However the sheet closed, a summary waiting from before is dropped.
    EXPECT_EQ(f.host.summaryDismissals, 1);

    // A pdf link whose address is a script opens in the browser without any download.
    f.confirm(GovernmentFormLink::make("s", "Script", "NTS", "https://a.gov/view.do?id=1",
                                       FormLibraryFileType::pdf));
    f.confirm(GovernmentFormLink::make("d", "Directory", "IRS", "https://a.gov/forms/"));
    // No wait is needed: both addresses have reached the browser by the time confirm returns.
    ASSERT_EQ(f.host.browser.size(), 2u);
    EXPECT_FALSE(f.flow.isDownloadingGovernmentForm());

    f.confirm(GovernmentFormLink::make("w", "Word Form", "MoJ",
                                       f.server.url("/form.docx").toStdString()));
    ASSERT_TRUE(waitUntil([&] { return !f.flow.isDownloadingGovernmentForm(); }));
    ASSERT_EQ(f.host.openedDocx.size(), 1u);
    EXPECT_EQ(f.host.openedDocx[0].first.filename().string().rfind("OrvaneAIForms-Downloaded-", 0),
              0u);
    EXPECT_FALSE(f.flow.errorMessage());

    f.confirm(GovernmentFormLink::make("w2", "Word Form", "MoJ",
                                       f.server.url("/notdocx.docx").toStdString()));
    ASSERT_TRUE(waitUntil([&] { return !f.flow.isDownloadingGovernmentForm(); }));
    ASSERT_TRUE(f.flow.errorMessage());
    // A DOCX failure is the bare sentence without the PDF introduction, and it leaves no failed
    // form, unlike the refused PDFs above.
    EXPECT_EQ(*f.flow.errorMessage(),
              QStringLiteral("The official address returned a web page instead of a DOCX file."));
    EXPECT_FALSE(f.flow.failedGovernmentForm());
}

TEST(GovernmentFormFlow, SanitisesTitlesIntoFileNames)
{
    // Each unsuitable character becomes one dash and runs are not merged: *** gives ---. Letters
    // of other scripts and plain spaces stay, tabs and line breaks do not, and an empty or blank
    // title falls back to a fixed name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Form W-9 (Rev. March 2024)"),
         QStringLiteral("Form W-9 -Rev- March 2024-")},
        {QString(), QStringLiteral("Government-Form")},
        {QStringLiteral("   "), QStringLiteral("Government-Form")},
        {QStringLiteral("***"), QStringLiteral("---")},
        {QStringLiteral("A\tB\nC"), QStringLiteral("A-B-C")},
        {QStringLiteral("申請書 № 5"), QStringLiteral("申請書 - 5")},
    };
    for (const auto& [title, expected] : cases) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(sanitizedGovernmentFormFilename(title), expected);
    }
    // U+00E9 takes two bytes in UTF-8: 54 of them make 108 bytes, and a 55th would make 110, past
    // the 109 allowed. The cut falls between characters, not inside one.
    const QString cut = sanitizedGovernmentFormFilename(QString(200, QChar(0x00E9)));
    EXPECT_LE(cut.toUtf8().size(), 109);
    EXPECT_EQ(cut, QString(54, QChar(0x00E9)));
}

TEST(GovernmentFormFlow, WordsTheConfirmationAndTheMenuByLink)
{
    struct Case {
        GovernmentFormLink link;
        const char* header;
        const char* action;
        const char* actionIcon;
        bool direct;
    };
    // The action follows the address, while the header icon also reflects the declared type: /view
    // marked as pdf has the PDF icon but opens its page. The .pdf ending counts in upper case too.
    // A DOCX is downloaded as well, yet direct is true for the PDF downloads only.
    const Case cases[] = {
        {GovernmentFormLink::make("us-w9", "W-9", "IRS", "https://www.irs.gov/pub/irs-pdf/fw9.pdf"),
         "doc.richtext", "Download and Open", "arrow.down.doc", true},
        {GovernmentFormLink::make("p", "P", "IRS", "https://a.gov/F.PDF"), "doc.richtext",
         "Download and Open", "arrow.down.doc", true},
        {GovernmentFormLink::make("d", "D", "MoJ", "https://a.gov/f.docx"), "doc.text",
         "Download and Open", "arrow.down.doc", false},
        {GovernmentFormLink::make("h", "H", "IRS", "https://a.gov/forms"), "safari",
         "Open Download Page", "safari", false},
        {GovernmentFormLink::make("k", "K", "NTS", "https://a.gov/main.do"), "doc",
         "Open Download Page", "safari", false},
        {GovernmentFormLink::make("x", "X", "IRS", "https://a.gov/view", FormLibraryFileType::pdf),
         "doc.richtext", "Open Download Page", "safari", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.url);
        const auto wording = GovernmentFormConfirmation::forLink(c.link);
        EXPECT_EQ(wording.headerIcon, QString::fromLatin1(c.header));
        EXPECT_EQ(wording.primaryActionTitle, QString::fromLatin1(c.action));
        EXPECT_EQ(wording.primaryActionIcon, QString::fromLatin1(c.actionIcon));
        EXPECT_EQ(wording.usesDirectPDFDownload, c.direct);
        EXPECT_EQ(wording.notice.startsWith(QStringLiteral("Orvane Desk will download")), c.direct);
    }

    using namespace GovernmentFormsMenuModel;
    EXPECT_EQ(iconNameForCategory("us-tax"), "banknote");
    // This name holds both tax and work and gets the tax icon, so tax wins.
    EXPECT_EQ(iconNameForCategory("taxwork"), "banknote");
    EXPECT_EQ(iconNameForCategory("ca-identity"), "person.text.rectangle");
    EXPECT_EQ(iconNameForCategory("us-work"), "briefcase");
    EXPECT_EQ(iconNameForCategory("gb-services"), "building.columns");
    const auto docx = GovernmentFormLink::make("d", "D", "MoJ", "https://a.gov/f.docx");
    EXPECT_EQ(iconNameForLink(docx, {GovernmentFormMatchKind::enhanced, 90, {}, ""}), "doc.text");
    const auto page = GovernmentFormLink::make("h", "H", "IRS", "https://a.gov/forms");
    EXPECT_EQ(iconNameForLink(page, {GovernmentFormMatchKind::directory, 70, {}, ""}), "folder");
    // Directory comes from the link and Assisted 80 from the match, which is why the two differ.
    EXPECT_EQ(entryLabel(page, {GovernmentFormMatchKind::assisted, 80, {}, ""}),
              QStringLiteral("H \u00B7 Directory \u00B7 Assisted 80"));
}

} // namespace
} // namespace orvane::app

namespace orvane::app {
namespace {

// The download itself succeeds; the failure comes from the host through done. The flow treats it
// like a failed download: it keeps the form as failed and puts the host's sentence at the end of
// the message.
TEST(GovernmentFormFlow, AFormThatDoesNotOpenOffersTheDownloadPage)
{
    Fixture f;
    f.server.routes["/ok.pdf"] = {200, pdfOfSize(300), {}};
    f.host.pdfFailure = QStringLiteral("The selected file could not be opened as a PDF.");
    f.confirm(GovernmentFormLink::make("x", "Form", "IRS", f.server.url("/ok.pdf").toStdString()));
    ASSERT_TRUE(waitUntil([&] { return !f.flow.isDownloadingGovernmentForm(); }));
    ASSERT_TRUE(f.flow.errorMessage());
    EXPECT_TRUE(f.flow.errorMessage()->endsWith(*f.host.pdfFailure));
    EXPECT_TRUE(f.flow.failedGovernmentForm());
}

} // namespace
} // namespace orvane::app
