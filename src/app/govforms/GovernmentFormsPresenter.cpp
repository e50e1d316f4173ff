/*
 * Connects GovernmentFormFlow to the window's widgets. A pick in the attached menu goes to the
 * flow, and each changed() signal leads to render(), which compares the flow's state with what is
 * on screen and opens or removes the sheet, the progress dialog and the alert. The answers from
 * those go back into the flow, which usually emits changed() again, so render() can be entered
 * from within itself. Host carries finished downloads to the window's openers.
 */
#include "app/govforms/GovernmentFormsPresenter.h"

#include <QDesktopServices>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QProgressDialog>

#include "app/common/InterfaceLocalization.h"
#include "app/common/QtConversions.h"
#include "app/common/WindowPanels.h"
#include "app/govforms/GovernmentFormConfirmationDialog.h"
#include "app/govforms/GovernmentFormsMenu.h"
#include "core/common/Error.h"
#include "core/common/TemporaryRoot.h"

namespace orvane::app {

// Adapts the window's callbacks to the interface the flow expects. The openers receive only the
// link's title, and their std::string failures are turned into QString on the way back.
class GovernmentFormsPresenter::Host : public GovernmentFormHost {
  public:
    Host(Opener openPDF, Opener openDocx, std::function<void()> dismissLoadSummary)
        : m_openPDF(std::move(openPDF)), m_openDocx(std::move(openDocx)),
          m_dismissLoadSummary(std::move(dismissLoadSummary))
    {
    }

    void openDownloadedPDF(const std::filesystem::path& file, const GovernmentFormLink& link,
                           Done done) override
    {
        m_openPDF(file, link.title, wrap(std::move(done)));
    }
    void openDownloadedDocx(const std::filesystem::path& file, const GovernmentFormLink& link,
                            Done done) override
    {
        m_openDocx(file, link.title, wrap(std::move(done)));
    }
    void openExternalURL(const QUrl& url) override { QDesktopServices::openUrl(url); }
    void dismissLoadSummary() override
    {
        // This callback may be left empty; the two openers are called without such a check.
        if (m_dismissLoadSummary) {
            m_dismissLoadSummary();
        }
    }

  private:
    // A missing failure stays missing, since that is how the flow recognises a form that opened.
    static GovernmentFormsPresenter::Done wrap(Done done)
    {
        return [done = std::move(done)](std::optional<std::string> failure) {
            done(failure ? std::optional<QString>(toQString(*failure)) : std::nullopt);
        };
    }

    Opener m_openPDF;
    Opener m_openDocx;
    std::function<void()> m_dismissLoadSummary;
};

namespace {

std::unique_ptr<TemporaryRoot> openTemporaryRoot(const std::filesystem::path& base)
{
    try {
        return std::make_unique<TemporaryRoot>(base);
    } catch (const Error&) {
        // Downloads then fail with the folder's own sentence; the rest of the window works.
        return nullptr;
    }
}

} // namespace

// Relies on the order in which the members are declared. The flow keeps references to the host and
// the network manager, so both are built before it and destroyed after it; the temporary folder,
// declared before them, goes last.
GovernmentFormsPresenter::GovernmentFormsPresenter(QWidget* window, WindowPanels& panels,
                                                   const std::filesystem::path& temporaryBase,
                                                   Opener openPDF, Opener openDocx,
                                                   std::function<void()> dismissLoadSummary)
    : QObject(window), m_window(window), m_panels(panels),
      m_temporaryRoot(openTemporaryRoot(temporaryBase)),
      m_network(std::make_unique<QNetworkAccessManager>()),
      m_host(std::make_unique<Host>(std::move(openPDF), std::move(openDocx),
                                    std::move(dismissLoadSummary))),
      m_flow(std::make_unique<GovernmentFormFlow>(
          *m_host, *m_network,
          m_temporaryRoot ? m_temporaryRoot->path() : temporaryBase / "orvane-desk-unavailable",
          [](const QString& text) { return interfaceLocalized(text); }))
{
    connect(m_flow.get(), &GovernmentFormFlow::changed, this, &GovernmentFormsPresenter::render);
}

// Defined here because the header only declares Host and TemporaryRoot, and unique_ptr needs the
// complete types to delete them.
GovernmentFormsPresenter::~GovernmentFormsPresenter() = default;

// The catalogue menu is never shown itself. It serves as a source of entries, lives as a child of
// `menu`, and its actions are listed in both.
void GovernmentFormsPresenter::attachMenu(QMenu* menu)
{
    QMenu* catalogue = GovernmentFormsMenu::create(
        menu, [this](const GovernmentFormLink& link) { m_flow->requestOpenGovernmentForm(link); });
    // The toolbar owns its menu; fill it with the catalogue's entries on each opening.
    connect(menu, &QMenu::aboutToShow, menu, [menu, catalogue] {
        menu->clear();
        // Emitting the signal by hand makes the catalogue refill itself. The slot runs directly,
        // so the new actions are in place when the loop below reads them.
        emit catalogue->aboutToShow();
        for (QAction* action : catalogue->actions()) {
            menu->addAction(action);
        }
    });
    menu->setToolTipsVisible(true);
}

// Safe to call repeatedly: the two flags and m_progress keep a second sheet, dialog or alert from
// appearing while one is up.
void GovernmentFormsPresenter::render()
{
    if (m_flow->pendingGovernmentForm() && !m_showingSheet) {
        m_showingSheet = true;
        // A copy for the lambda, as the flow clears its pending link when the sheet is answered.
        const GovernmentFormLink link = *m_flow->pendingGovernmentForm();
        auto* sheet = new GovernmentFormConfirmationDialog(link, m_window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this, link](int result) {
            // Reset before the flow is called, because those calls emit changed() and come back
            // into render(). The flow clears its pending link before emitting, so the same sheet
            // does not open again.
            m_showingSheet = false;
            if (result == QDialog::Accepted) {
                m_flow->openPendingGovernmentForm(link);
            } else {
                m_flow->cancelPendingGovernmentForm();
            }
            // Must come after the accept or cancel call, which decides whether there is a link to
            // act on.
            m_flow->finishGovernmentFormConfirmation();
        });
        sheet->open();
    }

    if (m_flow->isDownloadingGovernmentForm()) {
        if (!m_progress) {
            // A range of 0 to 0 shows a busy indicator until the flow knows a fraction.
            m_progress = new QProgressDialog(
                interfaceLocalized(QStringLiteral("Downloading official PDF...")),
                interfaceLocalized(QStringLiteral("Cancel")), 0, 0, m_window);
            m_progress->setObjectName(QStringLiteral("government-form-download"));
            m_progress->setWindowModality(Qt::WindowModal);
            m_progress->setMinimumDuration(0);
            // Without these two settings the dialog would reset and hide on reaching its maximum,
            // although the form may still be opening.
            m_progress->setAutoClose(false);
            m_progress->setAutoReset(false);
            connect(m_progress, &QProgressDialog::canceled, m_flow.get(),
                    &GovernmentFormFlow::cancelDownload);
            m_progress->show();
        }
        if (const auto fraction = m_flow->downloadFraction()) {
            m_progress->setMaximum(1000);
            // A fraction of 0.4567 becomes step 456 of 1000; the cast cuts off the rest.
            m_progress->setValue(static_cast<int>(*fraction * 1000));
        }
    } else if (m_progress) {
        // Cut off first, so a late cancel from this dialog cannot stop a later download. Deletion
        // is deferred because render() may be running inside the dialog's own canceled signal, and
        // the pointer is cleared by hand so the next download gets a new dialog at once.
        m_progress->disconnect(m_flow.get());
        m_progress->deleteLater();
        m_progress = nullptr;
    }

    if (m_flow->errorMessage() && !m_showingError) {
        m_showingError = true;
        auto alert = WindowPanels::Alert::notice(
            WindowPanels::Alert::Kind::warning, QStringLiteral("Orvane Desk"),
            *m_flow->errorMessage(), QStringLiteral("government-form-error"));
        if (m_flow->failedGovernmentForm()) {
            alert.buttons.push_back({interfaceLocalized(QStringLiteral("Open Download Page")),
                                     WindowPanels::Alert::Role::accept});
        }
        // The answer may arrive after the presenter has gone, hence the QPointer. Index 1 is taken
        // as the button added above; any other index, or none, dismisses the error. The flag is
        // reset first since both flow calls re-enter render(), by which time the message is
        // already cleared.
        m_panels.ask(m_window, alert, [self = QPointer(this)](std::optional<std::size_t> button) {
            if (!self) {
                return;
            }
            self->m_showingError = false;
            if (button == 1u) {
                self->m_flow->openFailedFormPage();
            } else {
                self->m_flow->dismissError();
            }
        });
    }
}

} // namespace orvane::app
