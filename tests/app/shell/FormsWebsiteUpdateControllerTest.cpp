/*
 * Tests the update controller against two local HTTP servers, a primary and a backup, with a
 * scripted prompter in place of dialogs. Table tests call the static rules for version order,
 * throttling and download records directly. The fixture prepares a release answer and an
 * environment with a movable clock; tests adjust these, route answers and call run(), which
 * performs one check and waits for its end. Results are read from the prompter's records, the
 * servers' request lists and the updates folder. run() keeps the controller it creates, so a test
 * that needs fresh state resets it first.
 */
#include "app/shell/FormsWebsiteUpdateController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/file.h>

#include "LocalHttpServer.h"
#include "app/shell/UpdatePrompter.h"
#include "core/common/Json.h"

namespace orvane::app {
namespace {

using Controller = FormsWebsiteUpdateController;
using Clock = Controller::Clock;
using Server = test::LocalHttpServer;
using Behaviour = Server::Response::Behaviour;

// The tests compare whole message texts, so a reworded message in the controller has to be changed
// here too.
const QString failureText = QStringLiteral(
    "The update could not be completed. Please try again later. The app will keep running.");
const QString noUpdateText = QStringLiteral("No recommended update is available.");
const QString currentText = QStringLiteral("You are running the recommended version or newer.");

// Stands in for the dialogs: the flags decide the answers, and each call leaves a record.
// Assigning a fresh ScriptedPrompter clears the records in place, so a controller built on this
// object goes on reporting to it.
class ScriptedPrompter : public UpdatePrompter {
  public:
    QStringList messages;
    QStringList offers;
    bool acceptOffer = false;
    int progressShown = 0;
    int progressClosed = 0;
    // Callback from the latest showProgress(), kept so that a test can cancel while a download is
    // running. It is empty until then, and calling an empty std::function throws.
    std::function<void()> cancel;
    QStringList revealed;
    bool revealSucceeds = true;
    int installerAlerts = 0;
    bool quitFromInstaller = false;

    void showMessage(const QString& text) override { messages << text; }
    bool offerUpdate(const QString& text) override
    {
        offers << text;
        return acceptOffer;
    }
    void showProgress(std::function<void()> onCancel) override
    {
        ++progressShown;
        cancel = std::move(onCancel);
    }
    void closeProgress() override { ++progressClosed; }
    bool revealFile(const QString& path) override
    {
        revealed << path;
        return revealSucceeds;
    }
    bool installerReadyAsksToQuit() override
    {
        ++installerAlerts;
        return quitFromInstaller;
    }
};

// Gives 300,000 bytes that repeat 'A' to 'W'. The period of 23 shares no factor with power-of-two
// block sizes, so a lost or misplaced block changes the content and not just the length.
QByteArray artifactBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 300'000; ++i) {
        bytes.append(static_cast<char>('A' + i % 23));
    }
    return bytes;
}

// The digest is lower-case hex, the form that artifactPath() expects in the name of the saved
// file.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Wires the controller to local servers, a temporary cache folder and a clock held in m_now. The
// release answer offers 2.0 to a running 1.5, so an unchanged fixture leads to an offer and a
// valid download.
class UpdateControllerTest : public ::testing::Test {
  protected:
    UpdateControllerTest()
    {
        m_artifact = artifactBytes();
        m_hash = sha256Of(m_artifact);
        Controller::Environment environment;
        environment.service.productCode = QStringLiteral("orvane-desk");
        environment.service.apiDomain = m_primary.host();
        environment.service.backupApiDomain = m_backup.host();
        environment.service.apiKey = QStringLiteral("test-key");
        environment.bundleIdentifier = QStringLiteral("com.orvanedesk.desk");
        environment.currentVersion = QStringLiteral("1.5");
        environment.buildNumber = QStringLiteral("42");
        environment.cacheHome = m_cache.path().toStdString();
        environment.scheme = QStringLiteral("http");
        environment.downloadHosts = {QStringLiteral("127.0.0.1")};
        // Short enough for tests with silent servers. Two information timeouts and one download
        // timeout add up to 4.8 s, which stays below the 10 s that run() waits.
        environment.infoTimeout = std::chrono::milliseconds(400);
        environment.downloadTimeout = std::chrono::milliseconds(4000);
        // Reads m_now at each call, so a test can move time forward after the controller has been
        // built.
        environment.now = [this] { return m_now; };
        environment.interfaceLanguage = [] { return QStringLiteral("de"); };
        environment.requestQuit = [this] { ++m_quitRequests; };
        m_environment = environment;
        m_release = Json::parse(R"({
            "status": "success",
            "data": {
                "track": {"product_code": "orvane-desk", "platform": "linux",
                          "distribution": "direct", "bundle_id": "com.orvanedesk.desk"},
                "update": {"recommended_version": "2.0",
                           "latest": {"version": "2.0", "download": {"kind": "direct_appimage"}}}
            }
        })");
        // Filled in after parsing, because the URL depends on the running server and the digest
        // and size depend on the artifact.
        Json& download = m_release["data"]["update"]["latest"]["download"];
        download["url"] = m_primary.url("/files/Orvane-2.0.AppImage").toStdString();
        download["sha256"] = m_hash.toStdString();
        download["size_bytes"] = m_artifact.size();
        m_primary.route("/files/Orvane-2.0.AppImage", {200, m_artifact});
    }

    // Routing the same path again replaces the earlier answer, which the table loops below rely
    // on. The JSON is serialized here, so later changes to the release object do not reach the
    // server.
    void answerInfo(Server& server, const Json& release, int status = 200)
    {
        server.route("/api/release/info",
                     {status, QByteArray::fromStdString(JsonText::writeCompact(release))});
    }

    // Refers into m_release itself. A change counts only if answerInfo() is called after it.
    Json& downloadRecord() { return m_release["data"]["update"]["latest"]["download"]; }

    // Runs one check to its end on the event loop.
    void run(bool manual)
    {
        // An existing controller is kept, so its check times carry over from one run() to the
        // next. Resetting m_controller first acts like a new process.
        if (!m_controller) {
            m_controller = std::make_unique<Controller>(m_environment, m_prompter);
        }
        // The spy has to be in place before check(), because a check can end inside that call and
        // its signal would be missed.
        QSignalSpy finished(m_controller.get(), &Controller::checkFinished);
        m_controller->check(manual);
        // A check that is held back or fails on its inputs may be over when check() returns.
        // Waiting for a further signal would then use up the 10 s and fail the test.
        if (finished.count() == 0 && m_controller->isBusy()) {
            ASSERT_TRUE(finished.wait(10'000)) << "the check never ended";
        }
        EXPECT_FALSE(m_controller->isBusy());
    }

    QString updatesFolder() const
    {
        return m_cache.path() + QStringLiteral("/com.orvanedesk.desk/Updates");
    }
    // The saved file is named after its digest and not after the URL, so a release with other
    // content gets another path.
    QString artifactPath() const
    {
        return updatesFolder() + QLatin1Char('/') + m_hash + QStringLiteral(".AppImage");
    }

    QTemporaryDir m_cache;
    Server m_primary;
    Server m_backup;
    QByteArray m_artifact;
    QString m_hash;
    Json m_release;
    Controller::Environment m_environment;
    ScriptedPrompter m_prompter;
    // Declared after the servers and the prompter, so it is destroyed before them and cannot call
    // into a destroyed prompter.
    std::unique_ptr<Controller> m_controller;
    Clock::time_point m_now = Clock::time_point(std::chrono::hours(500'000));
    int m_quitRequests = 0;
};

// The result is 1, 0 or -1, or no value when a side is not one to four dot-separated ASCII numbers
// that fit a signed 64-bit integer. Missing parts count as zero, so 2.1 equals 2.1.0.0. Parts
// compare as numbers and not as text, so 1.9 is below 1.10 and 2.01 equals 2.1.
TEST(UpdateRules, ComparesVersionsOfUpToFourNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"2.1", "2.1.0.0", 0},
        {"2.01", "2.1", 0},
        {"2.1.1", "2.1", 1},
        {"1.9", "1.10", -1},
        {"9223372036854775807", "1", 1},
        {"9223372036854775808", "1", std::nullopt},
        {"1.2.3.4.5", "1", std::nullopt},
        {"1.2.3-beta", "1", std::nullopt},
        {"1..2", "1", std::nullopt},
        {"", "1", std::nullopt},
        {"+1", "1", std::nullopt},
        {" 1", "1", std::nullopt},
        {"1", "١", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Controller::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)),
                  c.expected);
    }
}

// Both limits are inclusive: an automatic check runs again exactly 60 s after an attempt and
// exactly 6 h after a success. In the 5 h row the attempt is long past its minute, so the success
// alone holds the check back. A success one hour in the future has a negative age and counts as
// recent. A manual check runs even 30 s after an attempt.
TEST(UpdateRules, ThrottlesOnlyAutomaticChecks)
{
    const Clock::time_point now = Clock::time_point(std::chrono::hours(1'000));
    using std::chrono::hours;
    using std::chrono::seconds;
    struct Case {
        const char* name;
        bool manual;
        std::optional<Clock::time_point> success;
        std::optional<Clock::time_point> attempt;
        bool runs;
    };
    const Case cases[] = {
        {"new process", false, std::nullopt, std::nullopt, true},
        {"30 s after an attempt", false, std::nullopt, now - seconds(30), false},
        {"manual 30 s after an attempt", true, std::nullopt, now - seconds(30), true},
        {"60 s after an attempt", false, std::nullopt, now - seconds(60), true},
        {"5 h after a success", false, now - hours(5), now - hours(5), false},
        {"6 h after a success", false, now - hours(6), now - hours(6), true},
        {"clock moved back", false, now + hours(1), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Controller::shouldCheck(c.manual, c.success, c.attempt, now), c.runs);
    }
}

// The size limit is inclusive: 2,147,483,648 bytes, which is 2 GiB, passes and one byte more
// fails. Host and extension match without regard to case, but the host must otherwise be equal, so
// a sub-domain of a listed host is refused. The digest must be 64 hex digits in either case.
TEST(UpdateRules, AcceptsOnlyASafeInstallerDownload)
{
    const QString hash(64, QLatin1Char('a'));
    // The defaults form a valid record, so each refused row breaks a single condition. The two
    // optional arguments differ: no value for the size leaves the size out, while no value for the
    // digest selects the valid one.
    const auto record = [&hash](const char* url, std::optional<std::int64_t> size = 10,
                                std::optional<QString> sha = std::nullopt) {
        ReleaseDownload download;
        download.kind = "direct_appimage";
        download.url = url;
        download.sha256 = sha.value_or(hash).toStdString();
        download.sizeBytes = size;
        return download;
    };
    const QStringList hosts = {QStringLiteral("downloads.orvanedesk.com")};
    const QString https = QStringLiteral("https");
    const char* good = "https://downloads.orvanedesk.com/r/Orvane-2.0.AppImage";
    struct Case {
        const char* name;
        ReleaseDownload download;
        bool accepted;
    };
    // The helper sets the kind itself, so this record is made valid first and then given another
    // kind.
    ReleaseDownload wrongKind = record(good);
    wrongKind.kind = "direct_dmg";
    const Case cases[] = {
        {"good", record(good), true},
        {"upper-case host and extension", record("https://DOWNLOADS.orvanedesk.com/r/x.APPIMAGE"),
         true},
        {"largest size", record(good, 2'147'483'648), true},
        {"one byte over 2 GiB", record(good, 2'147'483'649), false},
        {"zero size", record(good, 0), false},
        {"no size", record(good, std::nullopt), false},
        {"http", record("http://downloads.orvanedesk.com/r/x.AppImage"), false},
        {"host not allowed", record("https://evil.example/r/x.AppImage"), false},
        {"sub-domain of an allowed host", record("https://a.downloads.orvanedesk.com/r/x.AppImage"),
         false},
        {"zip", record("https://downloads.orvanedesk.com/r/x.zip"), false},
        {"63 digits", record(good, 10, QString(63, QLatin1Char('a'))), false},
        {"letter outside a-f", record(good, 10, QString(63, QLatin1Char('a')) + 'g'), false},
        {"upper-case digest", record(good, 10, QString(64, QLatin1Char('A'))), true},
        {"other kind", wrongKind, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Controller::isAcceptableDownload(c.download, https, hosts), c.accepted);
    }
}

TEST_F(UpdateControllerTest, SendsTheReleaseRequestWithTheKeyAndLinuxTrack)
{
    // An empty recommended version counts as no recommendation. The check then ends after the
    // information request, which leaves one request to inspect.
    m_release["data"]["update"]["recommended_version"] = "";
    answerInfo(m_primary, m_release);
    run(true);
    ASSERT_EQ(m_primary.requests().size(), 1);
    const Server::Request& request = m_primary.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headers.at("x-api-key"), "test-key");
    EXPECT_EQ(request.headers.at("accept"), "application/json");
    // Product code, bundle, versions and locale repeat what the fixture put into the environment.
    // The fixture sets no platform, distribution or release channel, yet the request has to carry
    // them.
    const std::pair<const char*, const char*> expected[] = {
        {"product_code", "orvane-desk"},
        {"platform", "linux"},
        {"distribution", "direct"},
        {"bundle_id", "com.orvanedesk.desk"},
        {"app_version", "1.5"},
        {"build_number", "42"},
        {"locale", "de"},
        {"release_channel", "production"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(request.query.queryItemValue(QLatin1String(name)), QLatin1String(value)) << name;
    }
    EXPECT_EQ(m_prompter.messages, QStringList{noUpdateText});
}

// What a check says for each answer of the service, manual and automatic.
TEST_F(UpdateControllerTest, DecidesOnTheReleaseInformation)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        QString manualMessage; // empty: an offer
        // Only matters for rows that expect a message. Offers appear in manual and automatic
        // checks alike.
        bool automaticSilent;
    };
    // Each row changes one thing in an answer that would otherwise give an offer. The running
    // version is 1.5, so a recommended 1.5.0 is equal and 1.4.9 is older, and both report the
    // current text. The platform is compared with regard to case. An empty bundle id in the track
    // is accepted, while a different one is a failure.
    const Case cases[] = {
        {"nothing recommended", [](Json& r) { r["data"]["update"].erase("recommended_version"); },
         noUpdateText, true},
        {"recommended is current",
         [](Json& r) { r["data"]["update"]["recommended_version"] = "1.5.0"; }, currentText, true},
        {"recommended is older",
         [](Json& r) { r["data"]["update"]["recommended_version"] = "1.4.9"; }, currentText, true},
        {"newer without latest", [](Json& r) { r["data"]["update"].erase("latest"); }, failureText,
         true},
        {"latest below recommended",
         [](Json& r) { r["data"]["update"]["latest"]["version"] = "1.9"; }, failureText, true},
        {"five-part recommended",
         [](Json& r) { r["data"]["update"]["recommended_version"] = "1.2.3.4.5"; }, failureText,
         true},
        {"platform in other case", [](Json& r) { r["data"]["track"]["platform"] = "Linux"; },
         failureText, true},
        {"other bundle", [](Json& r) { r["data"]["track"]["bundle_id"] = "com.other"; },
         failureText, true},
        {"status not success", [](Json& r) { r["status"] = "error"; }, failureText, true},
        {"size as text",
         [](Json& r) { r["data"]["update"]["latest"]["download"]["size_bytes"] = "300000"; },
         failureText, true},
        {"empty bundle accepted", [](Json& r) { r["data"]["track"]["bundle_id"] = ""; }, {}, false},
        {"offer", [](Json&) {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool manual : {true, false}) {
            SCOPED_TRACE(manual ? "manual" : "automatic");
            // Each run changes its own copy, so one row's change does not leak into the next.
            Json release = m_release;
            c.change(release);
            answerInfo(m_primary, release);
            // The backup gives the same answer, so falling back to it cannot turn an expected
            // failure into an offer.
            answerInfo(m_backup, release);
            m_prompter = ScriptedPrompter();
            // The clock stands still in this loop, so the times kept from an earlier check would
            // hold back the automatic one.
            m_controller.reset();
            run(manual);
            if (c.manualMessage.isEmpty()) {
                ASSERT_EQ(m_prompter.offers.size(), 1);
                // Only the start of the text is compared. Recommended comes from
                // recommended_version and Download from latest.version; the two are separate
                // fields, and the download may be the newer one.
                EXPECT_TRUE(m_prompter.offers[0].startsWith(
                    QStringLiteral("Current: 1.5\nRecommended: 2.0\nDownload: 2.0\n")));
                EXPECT_TRUE(m_prompter.messages.isEmpty()); // "Later" ends quietly
            } else if (manual || !c.automaticSilent) {
                EXPECT_EQ(m_prompter.messages, QStringList{c.manualMessage});
            } else {
                EXPECT_TRUE(m_prompter.messages.isEmpty());
                EXPECT_TRUE(m_prompter.offers.isEmpty());
            }
        }
    }
}

// Only the backup serves the good release answer here, so an offer shows that the controller went
// on to the backup after the primary's answer failed. The user sees the offer and no message about
// the primary.
TEST_F(UpdateControllerTest, FallsBackToTheBackupHostWhenThePrimaryFails)
{
    struct Case {
        const char* name;
        Server::Response primary;
    };
    Server::Response redirect{302, {}, {{"Location", m_backup.url("/api/release/info").toUtf8()}}};
    Server::Response huge{200, QByteArray(1'048'576, ' ')};
    const Case cases[] = {
        {"status 500", {500, "oops"}},
        {"redirect is not followed", redirect},
        {"body of 1 MiB", huge},
        {"slow server times out", {200, "{}", {}, std::nullopt, Behaviour::silent}},
        {"dropped connection",
         {200, QByteArray(4096, 'x'), {}, std::nullopt, Behaviour::dropMidBody}},
        {"not JSON", {200, "<html>"}},
    };
    answerInfo(m_backup, m_release);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_primary.route("/api/release/info", c.primary);
        // The backup's count grows over the whole loop, so each row compares with the count just
        // before its own run.
        const int backupBefore = m_backup.requestCount("/api/release/info");
        m_prompter = ScriptedPrompter();
        m_controller.reset();
        run(true);
        EXPECT_EQ(m_prompter.offers.size(), 1);
        EXPECT_TRUE(m_prompter.messages.isEmpty());
        // The redirect target was asked once by the controller, never by following the redirect.
        EXPECT_EQ(m_backup.requestCount("/api/release/info"), backupBefore + 1);
    }
}

// The primary serves a good answer throughout, so a request would lead to an offer and could not
// go unnoticed. The empty request list at the end covers every row in both modes.
TEST_F(UpdateControllerTest, MissingInputsFailWithoutARequest)
{
    struct Case {
        const char* name;
        std::function<void(Controller::Environment&)> change;
    };
    const Case cases[] = {
        {"empty key", [](Controller::Environment& e) { e.service.apiKey.clear(); }},
        {"no version", [](Controller::Environment& e) { e.currentVersion.clear(); }},
        {"version with suffix",
         [](Controller::Environment& e) { e.currentVersion = QStringLiteral("1.2.3-beta"); }},
        {"no hosts",
         [](Controller::Environment& e) {
             e.service.apiDomain.clear();
             e.service.backupApiDomain.clear();
         }},
    };
    answerInfo(m_primary, m_release);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool manual : {true, false}) {
            Controller::Environment environment = m_environment;
            c.change(environment);
            m_prompter = ScriptedPrompter();
            // Built here with the changed environment. run() uses it as it is, since it only
            // creates a controller when there is none.
            m_controller = std::make_unique<Controller>(environment, m_prompter);
            run(manual);
            EXPECT_EQ(m_prompter.messages, manual ? QStringList{failureText} : QStringList{});
            // A check that stops at its inputs is not recorded as the last check.
            EXPECT_FALSE(m_controller->lastCheck().has_value());
        }
    }
    EXPECT_TRUE(m_primary.requests().isEmpty());
}

TEST_F(UpdateControllerTest, AutomaticChecksAreHeldBackAndRunningChecksNotRepeated)
{
    // Recommending the running version lets each check succeed without an offer, so the request
    // counts below depend on throttling alone.
    m_release["data"]["update"]["recommended_version"] = "1.5";
    answerInfo(m_primary, m_release);
    run(false);
    EXPECT_EQ(m_primary.requests().size(), 1);

    // At 30 s the automatic check is held back, while the manual one sends the second request.
    // That manual check also restarts the six-hour wait.
    m_now += std::chrono::seconds(30);
    run(false);
    EXPECT_EQ(m_primary.requests().size(), 1);
    run(true);
    EXPECT_EQ(m_primary.requests().size(), 2);
    EXPECT_EQ(m_prompter.messages, QStringList{currentText});

    // Five hours after the manual check is too early, so the count stays at 2. One hour more makes
    // exactly six, and the third request goes out.
    m_now += std::chrono::hours(5);
    run(false);
    EXPECT_EQ(m_primary.requests().size(), 2);
    m_now += std::chrono::hours(1);
    run(false);
    EXPECT_EQ(m_primary.requests().size(), 3);

    // A second check while one waits for the service does nothing at all.
    m_primary.route("/api/release/info", {200, "{}", {}, std::nullopt, Behaviour::silent});
    QSignalSpy finished(m_controller.get(), &Controller::checkFinished);
    // The silent primary keeps the first check waiting until its 400 ms timeout, so the second
    // call meets a busy controller. One signal and one further request to the primary show that
    // the second call was neither run nor queued.
    m_controller->check(true);
    m_controller->check(true);
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_primary.requests().size(), 4);
}

TEST_F(UpdateControllerTest, DownloadsVerifiesAndRevealsTheInstaller)
{
    QDir().mkpath(updatesFolder());
    // An installer left from another release has to go once the new one is saved, even with its
    // extension in upper case. The text file beside it has to stay, so the folder ends with two
    // files.
    QFile old(updatesFolder() + QStringLiteral("/old-release.APPIMAGE"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    QFile notes(updatesFolder() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    answerInfo(m_primary, m_release);
    m_prompter.acceptOffer = true;
    m_prompter.quitFromInstaller = true;
    // The check is automatic: an accepted offer goes through download and reveal just as in a
    // manual check.
    run(false);

    EXPECT_TRUE(m_prompter.messages.isEmpty());
    EXPECT_EQ(m_prompter.progressShown, 1);
    // closeProgress() may be called more than once for one progress display, so a prompter has to
    // accept repeated calls.
    EXPECT_GE(m_prompter.progressClosed, 1);
    EXPECT_EQ(m_prompter.revealed, QStringList{artifactPath()});
    EXPECT_EQ(m_prompter.installerAlerts, 1);
    EXPECT_EQ(m_quitRequests, 1);

    QFile saved(artifactPath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), m_artifact);
    // The installer is saved without execute permission.
    EXPECT_FALSE(QFileInfo(artifactPath()).isExecutable());
    EXPECT_FALSE(old.exists());
    EXPECT_TRUE(notes.exists());
    EXPECT_EQ(QDir(updatesFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // The same release again is revealed from the cache without a download.
    const int downloads = m_primary.requestCount("/files/Orvane-2.0.AppImage");
    // Clears the records but keeps the controller. quitFromInstaller is false again, so the quit
    // count below stays at 1 although the installer alert is shown.
    m_prompter = ScriptedPrompter();
    m_prompter.acceptOffer = true;
    // Manual, because the clock has not moved and an automatic check would be held back after the
    // one just made.
    run(true);
    EXPECT_EQ(m_primary.requestCount("/files/Orvane-2.0.AppImage"), downloads);
    EXPECT_EQ(m_prompter.revealed, QStringList{artifactPath()});
    EXPECT_EQ(m_quitRequests, 1);
}

// A killed run's partial download goes at the next start; one that a running download holds stays.
TEST_F(UpdateControllerTest, StalePartialDownloadsAreRemovedAtStart)
{
    QDir().mkpath(updatesFolder());
    // The file closes when the helper returns, so no handle or lock remains on it; only the path
    // is handed back.
    const auto make = [this](const QString& name) {
        QFile file(updatesFolder() + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
        return file.fileName();
    };
    const QString stale = make(QStringLiteral(".download-1.part"));
    const QString held = make(QStringLiteral(".download-2.part"));
    const QString other = make(QStringLiteral("notes.part"));
    // An exclusive flock stands for a download that is still running. Such a lock belongs to the
    // open file description, so it conflicts with a second open of the file even within this
    // process. LOCK_NB makes a conflict fail at once instead of blocking the test.
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    // Construction alone does the clean-up, as no check is started. Of the two unlocked files only
    // the one named like a partial download goes; notes.part does not match and stays.
    Controller controller(m_environment, m_prompter);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(UpdateControllerTest, ReplacesACachedFileWithOtherContent)
{
    QDir().mkpath(updatesFolder());
    QFile cached(artifactPath());
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    // The file has the right name for the announced digest but the wrong bytes. The single
    // download request below shows that the cached content is checked and not just the name.
    cached.write("tampered");
    cached.close();
    // The digest arrives in upper case, yet the file is still expected under its lower-case name,
    // so the digest has to be normalized before it is compared or used in a path.
    downloadRecord()["sha256"] = m_hash.toUpper().toStdString();
    answerInfo(m_primary, m_release);
    m_prompter.acceptOffer = true;
    run(true);
    EXPECT_EQ(m_primary.requestCount("/files/Orvane-2.0.AppImage"), 1);
    EXPECT_EQ(m_prompter.revealed, QStringList{artifactPath()});
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), m_artifact);
}

// The first eight rows pair a valid record with a bad response, and the last four pair a bad
// record with a good response. In both groups the user has accepted the offer, so the failure is
// shown, nothing is revealed and no file remains.
TEST_F(UpdateControllerTest, RejectsAnyDownloadThatIsNotTheAnnouncedFile)
{
    struct Case {
        const char* name;
        Server::Response response;
        std::function<void(Json&)> change;
    };
    // Same length as the artifact with one byte changed, so the size check passes and only the
    // digest can refuse it.
    QByteArray otherContent = m_artifact;
    otherContent[1000] = '!';
    const auto none = [](Json&) {};
    // The artifact has 300,000 bytes. One row announces 300,001 while sending the right bytes;
    // another sends 100,000 extra bytes without announcing a length, so the size has to be checked
    // against the data received as well. The 404 row carries the right bytes, which leaves the
    // status as the only reason to refuse it.
    const Case cases[] = {
        {"one byte short", {200, m_artifact.left(m_artifact.size() - 1)}, none},
        {"one byte long", {200, m_artifact + "!"}, none},
        {"other content", {200, otherContent}, none},
        {"announces more than the size",
         {200, m_artifact, {}, m_artifact.size() + 1, Behaviour::complete},
         none},
        {"sends more than the size unannounced",
         {200, m_artifact + QByteArray(100'000, '!'), {}, std::nullopt, Behaviour::unannouncedBody},
         none},
        {"dropped connection", {200, m_artifact, {}, std::nullopt, Behaviour::dropMidBody}, none},
        {"redirect", {302, {}, {{"Location", "/files/elsewhere.AppImage"}}}, none},
        {"status 404", {404, m_artifact}, none},
        {"zip url",
         {200, m_artifact},
         [this](Json& r) {
             r["data"]["update"]["latest"]["download"]["url"] =
                 m_primary.url("/files/Orvane-2.0.zip").toStdString();
         }},
        {"63-digit hash",
         {200, m_artifact},
         [this](Json& r) {
             r["data"]["update"]["latest"]["download"]["sha256"] = m_hash.left(63).toStdString();
         }},
        {"size zero",
         {200, m_artifact},
         [](Json& r) { r["data"]["update"]["latest"]["download"]["size_bytes"] = 0; }},
        {"host not allowed",
         {200, m_artifact},
         [this](Json& r) {
             r["data"]["update"]["latest"]["download"]["url"] =
                 QStringLiteral("http://localhost:%1/files/Orvane-2.0.AppImage")
                     .arg(m_primary.port())
                     .toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json release = m_release;
        c.change(release);
        answerInfo(m_primary, release);
        m_primary.route("/files/Orvane-2.0.AppImage", c.response);
        m_prompter = ScriptedPrompter();
        m_prompter.acceptOffer = true;
        // The clock does not move between rows, so a controller kept from the previous row would
        // hold the automatic check back.
        m_controller.reset();
        run(false); // an accepted offer reports its failure even in an automatic check
        EXPECT_EQ(m_prompter.messages, QStringList{failureText});
        EXPECT_TRUE(m_prompter.revealed.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(artifactPath()));
        // No partial download is left behind.
        EXPECT_TRUE(QDir(updatesFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(m_primary.requestCount("/files/elsewhere.AppImage"), 0);
}

TEST_F(UpdateControllerTest, CancellingTheDownloadEndsQuietly)
{
    answerInfo(m_primary, m_release);
    // The server never answers this request, so the download is still open when the cancel
    // arrives.
    m_primary.route("/files/Orvane-2.0.AppImage", {200, {}, {}, std::nullopt, Behaviour::silent});
    m_prompter.acceptOffer = true;
    bool cancelled = false;
    // Cancelling from the server's signal means that the request has really been sent.
    // showProgress() must have stored its callback by then, so progress has to be shown before the
    // download starts.
    QObject::connect(&m_primary, &Server::requestReceived, &m_primary,
                     [this, &cancelled](const QByteArray& path) {
                         // The connection stays active for the second run below. Without the flag,
                         // that download would be cancelled too.
                         if (path == "/files/Orvane-2.0.AppImage" && !cancelled) {
                             cancelled = true;
                             m_prompter.cancel();
                         }
                     });
    run(true);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    EXPECT_TRUE(m_prompter.revealed.isEmpty());
    EXPECT_GE(m_prompter.progressClosed, 1);
    EXPECT_TRUE(QDir(updatesFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The next check can start at once.
    m_primary.route("/files/Orvane-2.0.AppImage", {200, m_artifact});
    // A manual check is not throttled, so only a controller still busy with the cancelled download
    // could stop it.
    run(true);
    EXPECT_EQ(m_prompter.revealed, QStringList{artifactPath()});
}

TEST_F(UpdateControllerTest, ARefusedRevealIsReported)
{
    answerInfo(m_primary, m_release);
    m_prompter.acceptOffer = true;
    m_prompter.revealSucceeds = false;
    // The check is automatic, yet the failure is shown, because the user has accepted the offer.
    run(false);
    EXPECT_EQ(m_prompter.messages, QStringList{failureText});
    // The installer alert follows only a successful reveal, so the user is not asked to quit for a
    // file that was never shown.
    EXPECT_EQ(m_prompter.installerAlerts, 0);
    // The verified file stays for the next offer.
    EXPECT_TRUE(QFileInfo::exists(artifactPath()));
}

} // namespace
} // namespace orvane::app
