/*
 * Drives a MainScene and checks its window, commands, settings view, language rebuild and
 * catalogue reads. The fixture stores English before it builds the preferences and the scene, and
 * gives the scene counting tasks in place of the start-up purge and the update check. A test shows
 * the scene, calls settle() so that queued work runs, then finds widgets by type or object name
 * from the window that is visible. The Business-run flag lives in a process-wide ApplicationEvents
 * object, so the tests that raise it lower it again.
 */
#include "app/shell/MainScene.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "SettingsSandbox.h"
#include "app/common/ApplicationEvents.h"
#include "app/shell/FormsInterfacePreferences.h"
#include "app/shell/FormsLanguageSettingsSection.h"
#include "app/shell/WebsiteFormsSettingsView.h"
#include "app/wizard/BusinessDryRunValidation.h"
#include "app/wizard/BusinessWizardPackageWork.h"
#include "app/workspace/FormWorkspaceWindow.h"
#include "core/batch/BatchFormEngine.h"
#include "core/business/WebsiteExportRecoveryStore.h"
#include "core/documents/PDFFormScanner.h"
#include "core/pdf/PdfDocument.h"
#include "core/semantics/CuratedFormSemanticsStore.h"
#include "support/PdfFixtureBuilder.h"
#include "support/TempDir.h"

namespace orvane::app {
namespace {

// How often one file is opened, from the watch's start on.
class FileOpens {
  public:
    explicit FileOpens(const std::filesystem::path& file)
        : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_watch, file.c_str(), IN_OPEN);
    }
    ~FileOpens() { ::close(m_watch); }
    // A copy would share the descriptor, and the second destructor would close it again.
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // Drains the events queued so far and adds them to m_opens, so the result is a running total
    // since construction and a later call never returns less.
    int count()
    {
        // The events are read in place through a cast pointer, so the buffer needs the alignment
        // of inotify_event.
        alignas(inotify_event) std::array<char, 4096> buffer{};
        for (ssize_t read = 0; (read = ::read(m_watch, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < read;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                m_opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                // Events vary in length: each header is followed by len bytes of name, and the
                // next event starts after both.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_opens;
    }

  private:
    int m_watch;
    int m_opens = 0;
};

// The program's resources from a private folder, so that no other test's reads count.
class PrivateResources {
  public:
    PrivateResources()
    {
        const auto shipped = CuratedFormSemanticsStore::defaultCatalogFile();
        // The copy is made before the variable is changed, and before a test puts a FileOpens on
        // the result, so the copying itself is not counted.
        std::filesystem::copy_file(shipped,
                                   m_folder / std::string(CuratedFormSemanticsStore::resourceName));
        // The old value is copied into a string because the pointer from getenv may not outlive
        // the setenv below.
        if (const char* before = std::getenv("ORVANE_RESOURCE_DIR")) {
            m_before = before;
        }
        ::setenv("ORVANE_RESOURCE_DIR", m_folder.path().c_str(), 1);
    }
    ~PrivateResources()
    {
        // An empty optional means the variable was not set at all, which is put back by unsetting
        // it rather than by storing an empty string. This runs before m_folder is destroyed.
        if (m_before) {
            ::setenv("ORVANE_RESOURCE_DIR", m_before->c_str(), 1);
        } else {
            ::unsetenv("ORVANE_RESOURCE_DIR");
        }
    }
    PrivateResources(const PrivateResources&) = delete;
    PrivateResources& operator=(const PrivateResources&) = delete;

    std::filesystem::path catalogue() const
    {
        return m_folder / std::string(CuratedFormSemanticsStore::resourceName);
    }

  private:
    ::orvane::test::TempDir m_folder;
    std::optional<std::string> m_before;
};

class MainSceneTest : public ::testing::Test {
  protected:
    MainSceneTest()
    {
        // The language must be stored before the preferences are created, so that the tests start
        // from English whatever the machine's locale.
        m_settings.storeLanguage(QStringLiteral("en"));
        m_preferences = std::make_unique<FormsInterfacePreferences>(m_defaults);
        m_scene = makeScene();
    }

    std::unique_ptr<MainScene> makeScene()
    {
        MainScene::Tasks tasks;
        // Both tasks capture the fixture and only record their calls. The purge reads
        // m_abandonedRuns when it is called, so a test sets that value before the scene runs its
        // start-up work.
        tasks.startupPurge = [this] {
            ++m_purges;
            return m_abandonedRuns;
        };
        tasks.checkForUpdates = [this](bool manual) { m_checks.push_back(manual); };
        return std::make_unique<MainScene>(*m_preferences, std::move(tasks));
    }

    // Lets queued work (start-up tasks, rebuilds) run.
    static void settle()
    {
        // qWait also delivers deferred deletions, which processEvents alone leaves waiting, so
        // objects handed to deleteLater are gone before a QPointer to them is checked.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    // The scene's main window on screen (an old one left by a rebuild is hidden).
    static FormWorkspaceWindow* shownWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<FormWorkspaceWindow*>(widget);
            if (window != nullptr && window->isVisible()) {
                return window;
            }
        }
        return nullptr;
    }

    // Looks only below the visible window, so a view left in a hidden old window is not found.
    // Null when there is no such window or no settings view in it.
    static WebsiteFormsSettingsView* settingsView()
    {
        FormWorkspaceWindow* window = shownWindow();
        return window == nullptr ? nullptr : window->findChild<WebsiteFormsSettingsView*>();
    }

    QAction* command(const char* objectName) const
    {
        return m_scene->findChild<QAction*>(QString::fromLatin1(objectName));
    }

    // Imitates a user's choice in the language picker. The settings must already be presented,
    // since settingsView() is used without a null check. An ASSERT here leaves only this helper,
    // not the calling test.
    void chooseInPicker(AppLanguage language)
    {
        auto* section = settingsView()->findChild<FormsLanguageSettingsSection*>();
        ASSERT_NE(section, nullptr);
        auto* picker = section->findChild<QComboBox*>(QStringLiteral("settings-language-picker"));
        const int index = picker->findData(AppLanguages::rawValue(language));
        ASSERT_GE(index, 0);
        picker->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // it is sent by hand. It also goes out when the index did not change, which the test of
        // choosing German twice relies on.
        emit picker->activated(index);
    }

    // The order of these members matters. The sandbox comes first so that m_defaults is opened on
    // the redirected path, and destruction in reverse removes the scene before the preferences it
    // was given and the sandbox last.
    test::SettingsSandbox m_settings;
    QSettings m_defaults;
    std::unique_ptr<FormsInterfacePreferences> m_preferences;
    std::unique_ptr<MainScene> m_scene;
    int m_purges = 0;
    // What the start-up purge answers: the runs whose working folders it removed.
    std::size_t m_abandonedRuns = 0;
    // One entry for each update check, holding its manual flag: false for the one at start, true
    // for the menu command.
    std::vector<bool> m_checks;
};

TEST_F(MainSceneTest, ShowsOneTitledWindowWithItsCommandsAndRunsStartupTasksOnce)
{
    m_scene->show();
    settle();
    FormWorkspaceWindow* window = shownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvane Desk"));
    EXPECT_GE(window->width(), 1120);
    EXPECT_GE(window->height(), 720);

    for (const char* name : {"open-form", "settings", "check-for-updates"}) {
        ASSERT_NE(command(name), nullptr) << name;
    }
    EXPECT_EQ(command("open-form")->text(), QStringLiteral("Open Form..."));
    EXPECT_EQ(command("open-form")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(command("settings")->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(command("settings")->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(command("check-for-updates")->text(), QStringLiteral("Check for Updates…"));
    EXPECT_NE(window->menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);

    EXPECT_EQ(m_purges, 1);
    EXPECT_EQ(m_checks, std::vector<bool>{false});

    QSignalSpy openRequests(&ApplicationEvents::shared(), &ApplicationEvents::openFormRequested);
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(openRequests.count(), 1);

    // While a Business run is under way the command shows that it waits.
    ApplicationEvents::shared().setBusinessRunInProgress(true);
    EXPECT_FALSE(command("open-form")->isEnabled());
    // The same key press that counted before must now do nothing, so the count stays at 1.
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(openRequests.count(), 1);
    ApplicationEvents::shared().setBusinessRunInProgress(false);
    EXPECT_TRUE(command("open-form")->isEnabled());

    command("check-for-updates")->trigger();
    EXPECT_EQ(m_checks, (std::vector<bool>{false, true}));
}

// The filled forms of runs that did not finish are removed at start, and the status says so.
TEST_F(MainSceneTest, StatusNamesTheRunsWhoseFilledFormsWereRemovedAtStart)
{
    struct Case {
        std::size_t removed;
        QString status;
    };
    const Case cases[] = {
        {0, QString()},
        {1, QStringLiteral("Removed the filled forms left by a Business run that did not finish.")},
        {3,
         QStringLiteral("Removed the filled forms left by 3 Business runs that did not finish.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        // The old scene goes before the new one is made, so that shownWindow() cannot pick the
        // previous case's window.
        m_scene.reset();
        m_abandonedRuns = c.removed;
        m_scene = makeScene();
        m_scene->show();
        settle();
        auto* message = shownWindow()->findChild<QLabel*>(QStringLiteral("forms-status-message"));
        ASSERT_NE(message, nullptr);
        // The label may be elided; its tool tip holds the whole sentence.
        if (c.status.isEmpty()) {
            // With nothing removed the label may still carry some other status, so only the purge
            // sentence is ruled out.
            EXPECT_FALSE(message->toolTip().startsWith(QStringLiteral("Removed")));
        } else {
            EXPECT_EQ(message->toolTip(), c.status);
        }
    }
}

TEST_F(MainSceneTest, SettingsControlOpensTheLanguageSection)
{
    m_scene->show();
    settle();
    auto* button =
        qobject_cast<QToolButton*>(shownWindow()->menuBar()->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(button, nullptr);
    button->click();
    WebsiteFormsSettingsView* view = settingsView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->size(), QSize(800, 660));
    auto* segment = view->findChild<QPushButton*>(QStringLiteral("settings-section-language"));
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(segment->isChecked());
    auto* picker = view->findChild<QComboBox*>(QStringLiteral("settings-language-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 11);
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("en"));
    // The interface is English here, yet this entry is written in its own language.
    EXPECT_EQ(picker->itemText(3), QStringLiteral("繁體中文"));

    // A second request raises the same window instead of stacking another.
    command("settings")->trigger();
    EXPECT_EQ(settingsView(), view);
}

TEST_F(MainSceneTest, LanguageWaitsWhileABusinessRunIsUnderWay)
{
    m_scene->show();
    settle();
    m_scene->presentSettings();
    auto* picker =
        settingsView()->findChild<QComboBox*>(QStringLiteral("settings-language-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isEnabled());
    // No settle() between these steps: the picker has to follow the flag at once, not after a turn
    // of the event loop.
    ApplicationEvents::shared().setBusinessRunInProgress(true);
    EXPECT_FALSE(picker->isEnabled());
    ApplicationEvents::shared().setBusinessRunInProgress(false);
    EXPECT_TRUE(picker->isEnabled());
}

TEST_F(MainSceneTest, ChoosingAnotherLanguageRebuildsTheContentOnce)
{
    m_scene->show();
    settle();
    // A QPointer turns null when its window is destroyed, which is how the rebuild is detected
    // below.
    QPointer<FormWorkspaceWindow> first = shownWindow();
    // A size above the 1120 by 720 that the first test sets as the least, so that keeping it can
    // be told from falling back to that minimum.
    first->resize(1300, 800);
    // Without a translation, translate returns its source text; this fixes the starting point for
    // the German check below.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    m_scene->presentSettings();

    chooseInPicker(AppLanguage::german);
    settle();
    EXPECT_TRUE(first.isNull()) << "the content was rebuilt";
    EXPECT_EQ(m_scene->builtLanguageIdentifier(), QStringLiteral("de"));
    QPointer<FormWorkspaceWindow> rebuilt = shownWindow();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->size(), QSize(1300, 800));
    // Qt's standard dialogs speak the new language too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // The sheet belonged to the old content and went with it.
    EXPECT_EQ(settingsView(), nullptr);
    EXPECT_EQ(QSettings().value(QStringLiteral("forms_app_language")).toString(),
              QStringLiteral("de"));
    // The start-up tasks are not run again.
    EXPECT_EQ(m_purges, 1);
    EXPECT_EQ(m_checks.size(), 1u);

    // The same language again, and a choice resolving to the shown one, rebuild nothing.
    m_scene->presentSettings();
    chooseInPicker(AppLanguage::german);
    settle();
    EXPECT_EQ(shownWindow(), rebuilt.data());
    EXPECT_NE(settingsView(), nullptr);

    // The system choice is first resolved to a concrete language and that one is set, which may
    // itself cause a rebuild. If the system resolves to "en", the window changes from German to
    // English here, and switching from "en" to the system choice must then leave it alone.
    const QString systemIdentifier = AppLanguages::resolvedLocaleIdentifier(AppLanguage::system);
    m_preferences->setAppLanguage(*AppLanguages::fromRawValue(systemIdentifier));
    settle();
    const QPointer<FormWorkspaceWindow> beforeSystem = shownWindow();
    m_preferences->setAppLanguage(AppLanguage::system);
    settle();
    EXPECT_FALSE(beforeSystem.isNull());
    EXPECT_EQ(shownWindow(), beforeSystem.data());
}

// The curated catalogue is read once for the process: the window's two stores, a dry run, a
// generation and a rebuilt window all share that one value.
TEST_F(MainSceneTest, TheWindowItsBatchRunsAndARebuildReadTheCatalogueOnce)
{
    // The private copy and the watch must be in place before the scene is shown, since an open
    // that comes earlier would not be counted.
    const PrivateResources resources;
    FileOpens opens(resources.catalogue());
    m_scene->show();
    settle();
    const auto catalogue = m_scene->curatedCatalogue();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_FALSE(catalogue->templates.empty()) << "the private copy was read";

    ::orvane::test::PdfFixtureBuilder builder;
    builder.page();
    builder.textField({.name = "full_name"});
    const std::string templateBytes = builder.build();
    const auto fields = PDFFormScanner::scan(PdfDocument::fromBytes(templateBytes), *catalogue);
    // One column and one row: the dry run must therefore return one row, and the generation must
    // report one form.
    const auto table = std::make_shared<const BatchDataTable>(
        BatchDataTable{"people.csv", {"Full Name"}, {{{"Full Name", "Ada"}}}});
    const auto mappings = BatchFormEngine::suggestMappings(fields, table->headers);

    BusinessDryRunInput dryRun;
    dryRun.table = table;
    dryRun.mappings = mappings;
    dryRun.fields = fields;
    dryRun.templateBytes = std::make_shared<const std::string>(templateBytes);
    EXPECT_EQ(BusinessDryRunValidation::rows(dryRun).size(), 1u);

    const ::orvane::test::TempDir home;
    WebsiteExportRecoveryStore store{home / "Export Jobs"};
    BusinessWizardRunSnapshot generation;
    generation.task = BusinessWizardTask::generate;
    generation.templateBytes = templateBytes;
    generation.fields = fields;
    generation.curatedCatalogue = catalogue;
    generation.table = table;
    generation.mappings = mappings;
    generation.outputFile = home / "Generated-Forms.zip";
    // Progress is ignored, and calls meant for another context are run immediately by the caller.
    const BusinessWizardProgressReporter reporter{
        [](const std::string&, std::int64_t, std::int64_t) {},
        [](std::function<void()> call) { call(); }};
    const BusinessWizardCancellation cancellation;
    EXPECT_EQ(BusinessWizardPackageWork::build(generation, store, cancellation, reporter).sentence,
              "Generated 1 forms in Generated-Forms.zip.");

    m_preferences->setAppLanguage(AppLanguage::german);
    settle();
    EXPECT_EQ(m_scene->builtLanguageIdentifier(), QStringLiteral("de"));
    // This compares the pointers, so the rebuilt window's scene must hold the very same object and
    // not an equal copy.
    EXPECT_EQ(m_scene->curatedCatalogue(), catalogue);
    // Read last, so that it covers the window, the scan, the dry run, the generation and the
    // rebuild together.
    EXPECT_EQ(opens.count(), 1);
}

} // namespace
} // namespace orvane::app
