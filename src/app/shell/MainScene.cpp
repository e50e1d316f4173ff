/*
 * Owns the main window, the menu actions shared by its successive builds, and the work run once
 * after the first show. show() builds the window on demand, and build() sets the language before
 * creating any content, because texts are looked up while widgets are made. A language change is
 * queued, then answered by building a second window, copying the old one's placement and deleting
 * the old one later. The actions belong to the scene, so a rebuild only gives them new texts and
 * adds them to new menus.
 */
#include "app/shell/MainScene.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "app/common/ApplicationEvents.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/SymbolIcon.h"
#include "app/shell/FormsInterfacePreferences.h"
#include "app/shell/WebsiteFormsSettingsView.h"
#include "app/workspace/FormWorkspaceWindow.h"
#include "core/semantics/CuratedFormSemanticsStore.h"

namespace orvane::app {

// The actions get no text here: retitleCommands() supplies it during build(), once the interface
// language is known.
MainScene::MainScene(FormsInterfacePreferences& preferences, Tasks tasks, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_tasks(std::move(tasks))
{
    // The actions outlive every rebuild of the window, so Ctrl+O is one action for the process.
    m_openForm = new QAction(this);
    m_openForm->setObjectName(QStringLiteral("open-form"));
    m_openForm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openForm->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_openForm, &QAction::triggered, this,
            [] { emit ApplicationEvents::shared().openFormRequested(); });
    // Open Form waits for a Business run to end: enabled meanwhile, it looked usable and did
    // nothing.
    m_openForm->setEnabled(!ApplicationEvents::shared().isBusinessRunInProgress());
    // With the action as context object, the connection ends when the action is destroyed.
    connect(&ApplicationEvents::shared(), &ApplicationEvents::businessRunInProgressChanged,
            m_openForm, [this](bool running) { m_openForm->setEnabled(!running); });

    m_settings = new QAction(this);
    m_settings->setObjectName(QStringLiteral("settings"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setShortcutContext(Qt::ApplicationShortcut);
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, &MainScene::presentSettings);
    connect(&ApplicationEvents::shared(), &ApplicationEvents::settingsRequested, this,
            &MainScene::presentSettings);

    m_checkForUpdates = new QAction(this);
    m_checkForUpdates->setObjectName(QStringLiteral("check-for-updates"));
    connect(m_checkForUpdates, &QAction::triggered, this, [this] {
        // Either task may be left empty, and calling an empty std::function throws, so each use
        // tests it first.
        if (m_tasks.checkForUpdates) {
            m_tasks.checkForUpdates(true);
        }
    });

    m_about = new QAction(this);
    m_about->setObjectName(QStringLiteral("about"));
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, [this] {
        QMessageBox::about(m_window.get(), QApplication::applicationDisplayName(),
                           QStringLiteral("%1 %2").arg(QApplication::applicationDisplayName(),
                                                       QApplication::applicationVersion()));
    });

    m_quit = new QAction(this);
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setMenuRole(QAction::QuitRole);
    // Closing the windows, rather than quitting outright, sends each one a close event that it can
    // refuse.
    connect(m_quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    connect(&m_preferences, &FormsInterfacePreferences::appLanguageChanged, this, [this] {
        // Queued: the picker that made the change lives in the content about to be discarded.
        if (!m_rebuildQueued) {
            // Several changes before the event loop runs again share one queued rebuild;
            // rebuildIfLanguageChanged() clears the flag.
            m_rebuildQueued = true;
            QTimer::singleShot(0, this, &MainScene::rebuildIfLanguageChanged);
        }
    });
}

// Defined here because destroying the unique_ptr needs the complete FormWorkspaceWindow, which the
// header only declares.
MainScene::~MainScene() = default;

void MainScene::show()
{
    if (!m_window) {
        build();
        centreOnScreen(*m_window);
    }
    m_window->show();
    // The flag keeps a second show() from repeating the tasks, and the zero timer lets show()
    // return before they start.
    if (!m_startupTasksRan) {
        m_startupTasksRan = true;
        QTimer::singleShot(0, this, &MainScene::runStartupTasks);
    }
}

void MainScene::centreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // Before the first show the size can still be below the minimum, and centring on it would be
    // off.
    const QSize size = window.size().expandedTo(window.minimumSize());
    // A window larger than the screen keeps its title bar on screen.
    const int x = available.left() + std::max(0, (available.width() - size.width()) / 2);
    // For example, a 1200 by 900 window on a 1920 by 700 area gets x = left + 360, while (700 -
    // 900) / 2 = -100 is raised to 0, so y = top.
    const int y = available.top() + std::max(0, (available.height() - size.height()) / 2);
    window.move(x, y);
}

void MainScene::build()
{
    // Recorded first: the steps below read it, and rebuildIfLanguageChanged() later compares
    // against it to see whether the content is out of date.
    m_builtIdentifier = m_preferences.interfaceLocaleIdentifier();
    QLocale::setDefault(QLocale(m_builtIdentifier));
    loadStandardDialogTexts();
    retitleCommands();

    if (!m_curatedCatalogue) {
        m_curatedCatalogue = CuratedFormSemanticsStore::loadShared();
    }
    auto window = std::make_unique<FormWorkspaceWindow>(m_curatedCatalogue);
    // The new window is passed in because m_window is assigned only after the commands are in
    // place.
    installCommands(*window);
    m_window = std::move(window);
}

// Qt's own texts (the file panels' and message boxes' buttons and labels) in the interface
// language, from Qt's translations; without them a standard dialog stays English.
void MainScene::loadStandardDialogTexts()
{
    // Taken out before loading, so that a language without a qtbase translation does not keep the
    // previous language's texts installed.
    QCoreApplication::removeTranslator(&m_standardDialogTexts);
    if (m_standardDialogTexts.load(QLocale(m_builtIdentifier), QStringLiteral("qtbase"),
                                   QStringLiteral("_"),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&m_standardDialogTexts);
    }
}

void MainScene::rebuildIfLanguageChanged()
{
    // Cleared before the early return, otherwise a change that needs no rebuild would block all
    // later ones.
    m_rebuildQueued = false;
    // Switching from one language to another and back before this runs leaves the identifier equal
    // to the built one, so the window stays.
    if (!m_window || m_preferences.interfaceLocaleIdentifier() == m_builtIdentifier) {
        return;
    }
    // Moved out first, because build() assigns m_window and would otherwise destroy the old window
    // at once.
    std::unique_ptr<FormWorkspaceWindow> old = std::move(m_window);
    const bool wasVisible = old->isVisible();
    build();
    // Position and size rather than saved geometry: the frame offsets that saved geometry
    // carries shift the window when no window manager draws a frame.
    m_window->resize(old->size());
    m_window->move(old->pos());
    m_window->setWindowState(old->windowState());
    if (wasVisible) {
        m_window->show();
        bringMainWindowToFront();
    }
    // Hidden only now, when the replacement is already showing if the old window was visible.
    old->hide();
    // The old content may still be inside one of its own signal handlers.
    old.release()->deleteLater();
}

void MainScene::retitleCommands()
{
    m_openForm->setText(interfaceLocalized(QStringLiteral("Open Form...")));
    m_settings->setText(interfaceLocalized(QStringLiteral("Settings…")));
    m_checkForUpdates->setText(interfaceLocalized(QStringLiteral("Check for Updates…")));
    m_about->setText(interfaceLocalized(QStringLiteral("About Orvane Desk")));
    m_quit->setText(interfaceLocalized(QStringLiteral("Quit")));
}

// Menus and button are children of the window and go with it, while the actions they refer to stay
// with the scene for the next build.
void MainScene::installCommands(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(interfaceLocalized(QStringLiteral("File")));
    file->setObjectName(QStringLiteral("menu-file"));
    file->addAction(m_openForm);
    file->addSeparator();
    file->addAction(m_settings);
    file->addSeparator();
    file->addAction(m_quit);

    QMenu* help = bar->addMenu(interfaceLocalized(QStringLiteral("Help")));
    help->setObjectName(QStringLiteral("menu-help"));
    help->addAction(m_about);
    help->addAction(m_checkForUpdates);

    // A visible way to the settings besides the menu.
    auto* settingsButton = new QToolButton(bar);
    settingsButton->setObjectName(QStringLiteral("settings-button"));
    settingsButton->setDefaultAction(m_settings);
    // Must follow setDefaultAction(), which copies the action's own icon and text into the button.
    settingsButton->setIcon(SymbolIcon::icon(QStringLiteral("gearshape")));
    settingsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    settingsButton->setAutoRaise(true);
    bar->setCornerWidget(settingsButton, Qt::TopRightCorner);
}

void MainScene::presentSettings()
{
    if (!m_window) {
        return;
    }
    // At most one settings view is open: a second request raises the existing one. The QPointer
    // turns null when WA_DeleteOnClose deletes the view, so the next request makes a new one.
    if (m_settingsView) {
        m_settingsView->raise();
        m_settingsView->activateWindow();
        return;
    }
    auto* view = new WebsiteFormsSettingsView(m_preferences, m_window.get());
    view->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsView = view;
    // open() returns at once and blocks only the parent window, unlike exec(), which would run a
    // nested event loop.
    view->open();
}

// The purge comes before the update check, so its status message does not wait for the check.
void MainScene::runStartupTasks()
{
    bringMainWindowToFront();
    if (m_tasks.startupPurge) {
        const std::size_t removedRuns = m_tasks.startupPurge();
        if (removedRuns > 0 && m_window) {
            // One removed run has its own sentence without a number. For 3 runs the count is
            // formatted by the default locale that build() set and replaces %@.
            m_window->showStatus(
                removedRuns == 1
                    ? interfaceLocalized(QStringLiteral(
                          "Removed the filled forms left by a Business run that did not finish."))
                    : InterfaceLocalization::format(
                          QStringLiteral("Removed the filled forms left by %@ Business runs that "
                                         "did not finish."),
                          {QLocale().toString(static_cast<qulonglong>(removedRuns))}));
        }
    }
    if (m_tasks.checkForUpdates) {
        m_tasks.checkForUpdates(false);
    }
}

void MainScene::bringMainWindowToFront()
{
    // Captures the scene, not the window, so the delayed call acts on whichever window is current
    // then and does nothing if it is hidden.
    const auto front = [this] {
        if (m_window && m_window->isVisible()) {
            m_window->raise();
            m_window->activateWindow();
        }
    };
    front();
    // Again once the window system has mapped the window.
    QTimer::singleShot(0, this, front);
}

} // namespace orvane::app
