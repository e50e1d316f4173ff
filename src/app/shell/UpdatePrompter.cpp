/*
 * Shows the update dialogs with Qt widgets and opens the file manager on a downloaded file. The
 * questions and messages run modally and return the user's choice, whereas the progress window is
 * shown without blocking and reports cancelling through a callback. That window is the only state
 * kept between calls: showProgress() stores it and closeProgress() takes it down without
 * triggering the callback.
 */
#include "app/shell/UpdatePrompter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"

namespace orvane::app {
namespace {

// A message box sizes itself to its title; a long sentence then wraps into a narrow column.
void widen(QMessageBox& box)
{
    // Relies on the message box using a grid layout; with any other layout the box simply keeps
    // its own width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = box.fontMetrics().averageCharWidth() * 60;
        // The spacer goes in a new row across all columns, so it forces the width without
        // disturbing existing cells. At an average character width of 7 pixels it asks for 420.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

} // namespace

// The pointer is null while no progress window is held.
struct WidgetUpdatePrompter::Progress {
    QDialog* window = nullptr;
};

WidgetUpdatePrompter::WidgetUpdatePrompter() : m_progress(new Progress) {}

// The window is not owned by this object, so it has to be closed here or it could stay on screen.
WidgetUpdatePrompter::~WidgetUpdatePrompter()
{
    closeProgress();
    delete m_progress;
}

void WidgetUpdatePrompter::showMessage(const QString& text)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(interfaceLocalized(QStringLiteral("Software Update")));
    box.setText(interfaceLocalized(QStringLiteral("Software Update")));
    box.setInformativeText(text);
    box.addButton(interfaceLocalized(QStringLiteral("OK")), QMessageBox::AcceptRole);
    widen(box);
    box.exec();
}

bool WidgetUpdatePrompter::offerUpdate(const QString& text)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(interfaceLocalized(QStringLiteral("Recommended Update Available")));
    box.setText(interfaceLocalized(QStringLiteral("Recommended Update Available")));
    box.setInformativeText(text);
    QPushButton* download = box.addButton(interfaceLocalized(QStringLiteral("Download Update")),
                                          QMessageBox::AcceptRole);
    box.addButton(interfaceLocalized(QStringLiteral("Later")), QMessageBox::RejectRole);
    box.setDefaultButton(download);
    widen(box);
    box.exec();
    // Pressing Later or dismissing the box leaves a different clicked button, so only an explicit
    // Download Update gives true.
    return box.clickedButton() == download;
}

void WidgetUpdatePrompter::showProgress(std::function<void()> onCancel)
{
    // Closes an earlier progress window first, so its pointer is not overwritten while it is still
    // showing.
    closeProgress();
    // The customised hints ask for a title bar without a close button, leaving Cancel and Escape
    // as the ways out.
    auto* window = new QDialog(QApplication::activeWindow(),
                               Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setObjectName(QStringLiteral("update-progress"));
    window->setWindowTitle(interfaceLocalized(QStringLiteral("Downloading Update")));
    window->setMinimumWidth(440);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 15);
    layout->addWidget(
        new QLabel(interfaceLocalized(QStringLiteral("Downloading and verifying the update. "
                                                     "Please wait…")),
                   window));
    auto* bar = new QProgressBar(window);
    // An empty range makes the bar a busy indicator, as no percentage is reported here.
    bar->setRange(0, 0);
    layout->addWidget(bar);
    auto* cancel = new QPushButton(interfaceLocalized(QStringLiteral("Cancel")), window);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    // Escape rejects the dialog, which cancels like the button.
    QObject::connect(cancel, &QPushButton::clicked, window, &QDialog::reject);
    // Called without a test, so onCancel must not be empty.
    QObject::connect(window, &QDialog::rejected, window, [onCancel] { onCancel(); });
    m_progress->window = window;
    window->show();
    window->raise();
}

void WidgetUpdatePrompter::closeProgress()
{
    if (QDialog* window = m_progress->window) {
        // Forgotten before closing, so a repeated call finds nothing to do.
        m_progress->window = nullptr;
        // Closing a visible QDialog rejects it; with signals blocked, a close made by the program
        // does not run onCancel as if the user had cancelled.
        window->blockSignals(true);
        window->close();
        // Deferred because this may be reached from onCancel, while the dialog is still emitting
        // its signal.
        window->deleteLater();
    }
}

bool WidgetUpdatePrompter::revealFile(const QString& path)
{
    // The file manager's own reveal where one answers on the session bus, else the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the calling thread for up to 5000 ms. An error or a timeout is not a ReplyMessage and
    // leads to the folder fallback.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        return true;
    }
    // For /tmp/a/setup.bin this opens /tmp/a, without selecting the file; the result tells whether
    // the desktop accepted the request.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool WidgetUpdatePrompter::installerReadyAsksToQuit()
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(interfaceLocalized(QStringLiteral("Installer Ready")));
    box.setText(interfaceLocalized(QStringLiteral("Installer Ready")));
    box.setInformativeText(interfaceLocalized(QStringLiteral(
        "The verified installer file was shown in its folder. Confirm the folder opened and save "
        "your work before quitting and replacing the app with the new file. If the folder did "
        "not open, keep using the app.")));
    QPushButton* keep =
        box.addButton(interfaceLocalized(QStringLiteral("Keep Running")), QMessageBox::RejectRole);
    QPushButton* quit =
        box.addButton(interfaceLocalized(QStringLiteral("Folder Opened — Quit to Install")),
                      QMessageBox::AcceptRole);
    // Keep Running is the default, so pressing Enter by habit does not quit the application.
    box.setDefaultButton(keep);
    widen(box);
    box.exec();
    return box.clickedButton() == quit;
}

} // namespace orvane::app
