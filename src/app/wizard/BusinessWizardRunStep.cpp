/*
 * Draws the wizard's run step from the controller's state: a title and message line, then blocks
 * for progress, result and a pending export. The constructor builds every widget once, and
 * refresh() later only changes texts, ranges and visibility. Clicks go the other way, to the
 * controller, its model or the host, and don't touch the widgets themselves; the step is redrawn
 * when the controller emits changed. scheduleRefresh() decides whether that redraw happens at once
 * or at the paced rate.
 */
#include "app/wizard/BusinessWizardRunStep.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/SymbolIcon.h"
#include "app/wizard/BusinessWizardRunController.h"

namespace orvane::app {

namespace {

QPushButton* button(const QString& key, const char* objectName)
{
    auto* result = new QPushButton(interfaceLocalized(key));
    result->setObjectName(QString::fromLatin1(objectName));
    // In a dialog, an auto-default button can be pressed by Enter; turning this off keeps Enter
    // from starting, cancelling or discarding something by accident.
    result->setAutoDefault(false);
    return result;
}

void showInFolder(const QString& path)
{
    // The file manager's own reveal where one answers on the session bus, else the folder;
    // asked without waiting so the window never blocks on the bus.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup ID, so the single path is sent as a list of one
    // file URL.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The limit is 5000 milliseconds. A file manager that doesn't answer by then counts as an
    // error, which leads to the fallback below.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
        if (watcher->isError()) {
            // absolutePath() leaves out the last component: for /home/me/out/forms.zip the folder
            // /home/me/out is opened.
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        }
        // The watcher has no parent and must free itself; deleteLater() is used because its own
        // signal is still being delivered here.
        watcher->deleteLater();
    });
}

} // namespace

BusinessWizardRunStep::BusinessWizardRunStep(BusinessWizardRunController& controller,
                                             QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("business-run-step"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("business-run-title"));
    QFont titleFont = m_title->font();
    // Relative to the system font, so a 10 point font gives a 14 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    stack->addWidget(m_title);

    m_line = new QLabel;
    m_line->setObjectName(QStringLiteral("business-run-message"));
    m_line->setWordWrap(true);
    m_line->setForegroundRole(QPalette::PlaceholderText);
    m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_line);

    stack->addWidget(buildProgress());

    stack->addWidget(buildResult());

    stack->addWidget(buildPending());
    stack->addStretch(1);

    connect(&m_controller, &BusinessWizardRunController::changed, this,
            &BusinessWizardRunStep::scheduleRefresh);
    // Draws the state the controller already has, since no change may be reported for a while. It
    // has to come after the three build calls, because refresh() uses the widgets they create.
    refresh();
}

// The running phase, its counter and bar, and Cancel.
QWidget* BusinessWizardRunStep::buildProgress()
{
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("business-run-progress"));
    auto* progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    auto* phaseRow = new QHBoxLayout;
    m_phase = new QLabel;
    m_phase->setObjectName(QStringLiteral("business-run-phase"));
    phaseRow->addWidget(m_phase);
    phaseRow->addStretch(1);
    m_counter = new QLabel;
    m_counter->setObjectName(QStringLiteral("business-run-counter"));
    m_counter->setForegroundRole(QPalette::PlaceholderText);
    // Digits of equal width keep the count from jittering and let refresh() size the label from
    // one sample text.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_counter->setFont(digits);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    phaseRow->addWidget(m_counter);
    progress->addLayout(phaseRow);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("business-run-bar"));
    m_bar->setTextVisible(false);
    progress->addWidget(m_bar);
    auto* cancelRow = new QHBoxLayout;
    m_cancel = button(interfaceKey(QStringLiteral("Cancel")), "business-run-cancel");
    // Only asks for the cancel. The button is disabled and the phase reads "Cancelling..." once
    // refresh() finds isCancelling set in the state.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_controller.model().cancelRun(); });
    cancelRow->addWidget(m_cancel);
    cancelRow->addStretch(1);
    progress->addLayout(cancelRow);
    return m_progress;
}

// The outcome with what can follow it: open, show, run again or start anew.
QWidget* BusinessWizardRunStep::buildResult()
{
    m_result = new QWidget;
    m_result->setObjectName(QStringLiteral("business-run-result"));
    auto* result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(8);
    // Has no object name yet, so the first refresh() sees a difference and applies the matching
    // colour.
    m_outcome = new QLabel;
    QFont bold = m_outcome->font();
    bold.setBold(true);
    m_outcome->setFont(bold);
    result->addWidget(m_outcome);
    m_resultButtons = new QWidget;
    auto* buttons = new QHBoxLayout(m_resultButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    auto* open = button(interfaceKey(QStringLiteral("Open Package")), "business-open-package");
    auto* reveal =
        button(interfaceKey(QStringLiteral("Show in Folder")), "business-show-in-finder");
    auto* again = button(interfaceKey(QStringLiteral("Run Again")), "business-run-again");
    auto* startNew = button(interfaceKey(QStringLiteral("Start New")), "business-start-new");
    connect(open, &QPushButton::clicked, this, [this] {
        // The location is read at the click, not when the button is built, so it belongs to the
        // latest run; without one the click does nothing.
        if (const auto& url = m_controller.state().completedPackageURL) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(pathToQString(*url)));
        }
    });
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (const auto& url = m_controller.state().completedPackageURL) {
            showInFolder(pathToQString(*url));
        }
    });
    // Passed on to the host, because the step holds no run request to start a run with.
    connect(again, &QPushButton::clicked, this, &BusinessWizardRunStep::runAgainRequested);
    connect(startNew, &QPushButton::clicked, this, &BusinessWizardRunStep::startNewRequested);
    for (QPushButton* each : {open, reveal, again, startNew}) {
        buttons->addWidget(each);
    }
    buttons->addStretch(1);
    result->addWidget(m_resultButtons);
    return m_result;
}

// A prepared export that was not delivered: export it again or discard it.
QWidget* BusinessWizardRunStep::buildPending()
{
    m_pending = new QWidget;
    m_pending->setObjectName(QStringLiteral("business-pending-export"));
    auto* pendingStack = new QVBoxLayout(m_pending);
    pendingStack->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    pendingStack->addWidget(divider);
    auto* pendingRow = new QHBoxLayout;
    pendingRow->setSpacing(10);
    auto* archive = new QLabel;
    archive->setPixmap(SymbolIcon::icon(QStringLiteral("archivebox")).pixmap(16, 16));
    pendingRow->addWidget(archive);
    m_pendingLabel = new QLabel;
    m_pendingLabel->setForegroundRole(QPalette::PlaceholderText);
    pendingRow->addWidget(m_pendingLabel);
    auto* exportAgain =
        button(interfaceKey(QStringLiteral("Export Again")), "business-export-again");
    auto* discard = button(interfaceKey(QStringLiteral("Discard")), "business-discard-export");
    connect(exportAgain, &QPushButton::clicked, this, [this] {
        // Taken as a copy, so the record passed on doesn't refer into state that may change. The
        // controller ignores the call while a run is going.
        if (const auto pending = m_controller.state().pendingExport) {
            m_controller.resumePreparedExport(*pending);
        }
    });
    connect(discard, &QPushButton::clicked, this,
            [this] { m_controller.model().discardPendingExport(); });
    pendingRow->addWidget(exportAgain);
    pendingRow->addWidget(discard);
    pendingRow->addStretch(1);
    pendingStack->addLayout(pendingRow);
    return m_pending;
}

void BusinessWizardRunStep::scheduleRefresh()
{
    // A run reports progress many times a second: its progress is drawn at a steady pace, and
    // every other change (a run starting or ending, Cancel) at once.
    const auto& state = m_controller.state();
    // Compares the state with what was last drawn. At a start, isRunning is true but
    // m_shownRunning still false, so the step is drawn at once; later ticks match and are paced.
    // Pressing Cancel makes isCancelling differ from the drawn value, and an ended run has
    // isRunning false, so both are drawn at once too.
    if (!state.isRunning || !m_shownRunning || state.isCancelling != m_shownCancelling) {
        refresh();
        return;
    }
    m_refreshPace.schedule(true);
}

void BusinessWizardRunStep::setTask(std::optional<BusinessWizardTask> task)
{
    m_task = task;
    refresh();
}

void BusinessWizardRunStep::setOutputLockMessage(std::optional<QString> message)
{
    m_outputLockMessage = std::move(message);
    refresh();
}

// Redraws everything from the current state and keeps no history of its own beyond the few values
// it compares with, so it can be called at any time and in any order with the setters.
void BusinessWizardRunStep::refresh()
{
    // Every redraw passes here, so the pace also learns of those that weren't scheduled through
    // it.
    m_refreshPace.mark();
    const BusinessWizardRun::State& state = m_controller.state();
    // Remembered for scheduleRefresh(), which would otherwise take each progress tick for a start
    // and draw it at once.
    m_shownRunning = state.isRunning;
    m_shownCancelling = state.isCancelling;
    // With no task set, the generate title is shown.
    m_title->setText(interfaceLocalized(m_task == BusinessWizardTask::recover
                                            ? QStringLiteral("Recover and Export")
                                            : QStringLiteral("Generate Package")));
    // The result of a run comes before the lock message, and the general hint is left for when
    // there is neither.
    if (state.resultMessage) {
        m_line->setText(toQString(*state.resultMessage));
    } else if (m_outputLockMessage) {
        m_line->setText(*m_outputLockMessage);
    } else {
        m_line->setText(interfaceLocalized(QStringLiteral(
            "Choose the final command to select an output location and run this workflow.")));
    }

    m_progress->setVisible(state.isRunning);
    m_phase->setText(state.isCancelling ? interfaceLocalized(QStringLiteral("Cancelling..."))
                                        : toQString(state.runPhase));
    // A total below 1 means the amount of work isn't known: the counter is hidden and the bar
    // shows activity only.
    const bool counted = state.runTotal >= 1;
    m_counter->setVisible(counted);
    if (state.runTotal != m_counterTotal) {
        // Sized once for the widest count of this total: a label of fixed size changes its text
        // without laying out the whole window again, which every tick of a long run did.
        m_counterTotal = state.runTotal;
        // Lifts the size fixed for the former total before the new one is measured.
        m_counter->setMinimumSize(0, 0);
        m_counter->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Both places take the total, the widest the count gets: a total of 250 is measured as
        // "250 / 250", which leaves room for "7 / 250". The real count replaces this sample below.
        m_counter->setText(QStringLiteral("%1 / %1").arg(state.runTotal));
        m_counter->setFixedSize(m_counter->sizeHint());
    }
    m_counter->setText(QStringLiteral("%1 / %2").arg(state.runCompleted).arg(state.runTotal));
    if (counted) {
        // The bar has a fixed scale of thousandths whatever the total: 3 of 8 gives 3000 / 8 =
        // 375. Being counted also guarantees that the division isn't by zero.
        m_bar->setRange(0, 1000);
        m_bar->setValue(static_cast<int>(state.runCompleted * 1000 / state.runTotal));
    } else {
        // An empty range from 0 to 0 makes QProgressBar show a busy indicator instead of a share.
        m_bar->setRange(0, 0);
    }
    m_cancel->setEnabled(!state.isCancelling);
    // A repeated export has nothing to cancel.
    m_cancel->setVisible(!state.isRepeatedExport);

    // The message alone decides whether there is a result to show; didCompleteRun then picks
    // between Completed and Cancelled.
    m_result->setVisible(state.resultMessage.has_value());
    // A style sheet is set only when the outcome changes: setting one restyles the label.
    const QString outcome = state.didCompleteRun ? QStringLiteral("business-run-success")
                                                 : QStringLiteral("business-run-cancelled");
    // The object name doubles as the record of which colour is set, so a redraw with the same
    // outcome skips the restyling.
    if (m_outcome->objectName() != outcome) {
        m_outcome->setObjectName(outcome);
        m_outcome->setStyleSheet(state.didCompleteRun ? QStringLiteral("color: #1e8e3e;")
                                                      : QStringLiteral("color: #e8710a;"));
    }
    m_outcome->setText(state.didCompleteRun ? interfaceLocalized(QStringLiteral("Completed"))
                                            : interfaceLocalized(QStringLiteral("Cancelled")));
    // Needs a completed run, a package and no run in progress; a cancelled run therefore shows its
    // outcome without buttons.
    m_resultButtons->setVisible(state.didCompleteRun && state.completedPackageURL.has_value() &&
                                !state.isRunning);

    // Independent of the result block, so a pending export can be offered before any run or beside
    // a result.
    m_pending->setVisible(state.pendingExport.has_value());
    if (state.pendingExport) {
        const bool recovery =
            state.pendingExport->operation == WebsiteRecoverableExport::Operation::recovery;
        // The word for the operation replaces %@, as in "A completed recovery package is ready to
        // export."; any operation other than recovery reads as generation.
        m_pendingLabel->setText(InterfaceLocalization::format(
            QStringLiteral("A completed %@ package is ready to export."),
            {recovery ? QStringLiteral("recovery") : QStringLiteral("generation")}));
    }
}

} // namespace orvane::app
