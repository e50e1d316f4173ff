/*
 * Lays the wizard out as a header, a step strip, a scrolled page and a footer, and keeps them in
 * line with one frame model. Clicks and shortcuts call the model or its hooks; a change announced
 * by the session comes back through scheduleRefresh() to refresh(), which rewrites the widgets and
 * finally asks any pending question. Pages are kept by step and task in m_stepPages, and
 * showPage() swaps the one on view. The model has to exist before the pages are built on it and
 * has to outlive them, which sets the order in both the constructor and the destructor.
 */
#include "app/wizard/BusinessWizardView.h"

#include "app/common/ContentUnavailableView.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/common/WindowPanels.h"
#include "app/wizard/BusinessWizardDataPage.h"
#include "app/wizard/BusinessWizardReviewModel.h"
#include "app/wizard/BusinessWizardReviewPage.h"
#include "app/wizard/BusinessWizardTaskPages.h"
#include "app/wizard/BusinessWizardWorker.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane::app {

using namespace BusinessWizardWidgets;

// One step of the step strip: a numbered (or ticked) circle over the step's title.
class BusinessWizardStepMarker : public QWidget {
  public:
    // The object name uses the title before translation, so it does not change with the interface
    // language. A raw value of 2 and the title "Some Step" would give "business-step-2-some step".
    BusinessWizardStepMarker(BusinessWizardStep step, QWidget* parent)
        : QWidget(parent), m_step(step)
    {
        const auto raw = BusinessWizardSteps::rawValue(step);
        const QString title = toQString(BusinessWizardSteps::title(step));
        setObjectName(QStringLiteral("business-step-%1-%2").arg(raw).arg(title.toLower()));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The circle is not a widget: paintEvent() draws it at the top of this one, so the layout
        // has to leave that height free.
        column->addSpacing(circleSize);
        m_title = new QLabel(this);
        m_title->setAlignment(Qt::AlignHCenter);
        setCaption(m_title);
        column->addWidget(m_title);
    }

    void apply(BusinessWizardStepState state, bool isCurrent)
    {
        // The circle is painted again only when its state changes; a palette change repaints
        // it by itself.
        if (state != m_state) {
            m_state = state;
            update();
        }
        m_title->setText(text(BusinessWizardSteps::title(m_step)));
        // The colours are read from the parent, because the label's own WindowText is overwritten
        // below and could not give the normal colour back when the step becomes current again.
        // isCurrent affects the title alone; the circle follows the state.
        const QPalette base = parentWidget()->palette();
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, isCurrent ? base.color(QPalette::WindowText)
                                                         : base.color(QPalette::PlaceholderText));
        m_title->setPalette(palette);
        // The circle shows the state by colour and sign alone, so its wording goes to screen
        // readers and the tooltip.
        const QString value = text(BusinessWizardStepStates::accessibilityValue(state));
        setAccessibleName(m_title->text());
        setAccessibleDescription(value);
        setToolTip(m_title->text() + QStringLiteral(" — ") + value);
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred across the width: in a marker 100 wide the circle runs from 38 to 62. Dividing
        // by 2.0 keeps the half pixel of an odd width, so at 101 it starts at 38.5.
        const QRectF circle((width() - circleSize) / 2.0, 0, circleSize, circleSize);
        // The highlight colour with white ink is the starting point, which complete and current
        // steps keep; the other states replace the fill, and upcoming the ink too.
        QColor fill = palette().color(QPalette::Highlight);
        QColor ink = Qt::white;
        switch (m_state) {
        case BusinessWizardStepState::upcoming:
            fill = QColor(128, 128, 128, 64);
            ink = palette().color(QPalette::PlaceholderText);
            break;
        case BusinessWizardStepState::blocked:
            fill = red();
            break;
        case BusinessWizardStepState::warning:
            fill = orange();
            break;
        case BusinessWizardStepState::complete:
        case BusinessWizardStepState::current:
            break;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        QFont font = this->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter.setFont(font);
        painter.setPen(ink);
        QString mark = QString::number(BusinessWizardSteps::rawValue(m_step));
        // Two symbol names are drawn as a sign; with any other the step's number stays.
        const auto image = BusinessWizardStepStates::systemImage(m_state);
        if (image == "checkmark") {
            mark = QStringLiteral("✓");
        } else if (image == "exclamationmark") {
            mark = QStringLiteral("!");
        }
        painter.drawText(circle, Qt::AlignCenter, mark);
    }

  private:
    static constexpr int circleSize = 24;
    BusinessWizardStep m_step;
    BusinessWizardStepState m_state = BusinessWizardStepState::upcoming;
    QLabel* m_title = nullptr;
};

namespace {

// Turns an optional task into the second half of a page key. Adding 1 keeps 0 free for "no task",
// so a task whose enumerator is 0 becomes 1 and cannot be mistaken for it.
int taskKey(std::optional<BusinessWizardTask> task)
{
    return task ? static_cast<int>(*task) + 1 : 0;
}

} // namespace

// The order matters: the worker and panels are moved in first, the model is built on the worker,
// and the pages are built on the model. The subscription follows once every widget that refresh()
// touches exists.
BusinessWizardView::BusinessWizardView(BusinessWizardSession& session, BusinessWizardHost host,
                                       std::unique_ptr<BusinessWizardWorker> worker,
                                       std::unique_ptr<WindowPanels> panels,
                                       const std::filesystem::path& mappingTemplateFile,
                                       const std::filesystem::path& temporaryFolder,
                                       QWidget* parent)
    : QWidget(parent), m_worker(std::move(worker)), m_panels(std::move(panels))
{
    setObjectName(QStringLiteral("business-wizard-view"));
    m_model = std::make_unique<BusinessWizardFrameModel>(
        session, std::move(host),
        BusinessWizardFrameModel::Services{*m_worker, mappingTemplateFile, temporaryFolder});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildHeader());
    column->addWidget(divider(this));

    // Step strip.
    auto* strip = new QWidget(this);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(28, 10, 28, 10);
    stripRow->setSpacing(0);
    // refresh() pairs m_markers[i] with allCases[i], so the markers must be added in this order,
    // one for each step. The equal stretch gives them equal shares of the strip.
    for (const auto step : BusinessWizardSteps::allCases) {
        auto* marker = new BusinessWizardStepMarker(step, strip);
        m_markers.push_back(marker);
        stripRow->addWidget(marker, 1);
    }
    column->addWidget(strip);
    column->addWidget(divider(this));

    // The current step's page.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("business-step-content"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* scrolled = new QWidget(m_scroll);
    auto* scrolledRow = new QHBoxLayout(scrolled);
    scrolledRow->setContentsMargins(28, 28, 28, 28);
    m_pages = new QWidget(scrolled);
    // The limit keeps text lines readable in a wide window, and the top alignment below keeps a
    // short page at the top instead of spreading it over the height.
    m_pages->setMaximumWidth(820);
    m_pageColumn = new QVBoxLayout(m_pages);
    m_pageColumn->setContentsMargins(0, 0, 0, 0);
    m_pageColumn->setSpacing(0);
    scrolledRow->addWidget(m_pages, 1, Qt::AlignTop);
    scrolledRow->addStretch(0);
    m_scroll->setWidget(scrolled);
    column->addWidget(m_scroll, 1);
    column->addWidget(divider(this));

    column->addWidget(buildFooter());

    addReturnShortcuts();

    // Pages of the first four steps; the run step's pages come from setStepPage.
    setStepPage(BusinessWizardStep::task, std::nullopt, new BusinessWizardTaskPage(*m_model));
    setStepPage(BusinessWizardStep::template_, std::nullopt,
                new BusinessWizardTemplatePage(*m_model));
    // Kept by its own type because dataValidationSlot() goes through it. setStepPage() deletes a
    // page it replaces, so this one has to stay registered while the slot is in use.
    m_dataPage = new BusinessWizardDataPage(*m_model, *m_panels);
    setStepPage(BusinessWizardStep::data, std::nullopt, m_dataPage);
    // This entry is for the recover task alone; the data page just registered without a task
    // serves the step otherwise.
    setStepPage(BusinessWizardStep::data, BusinessWizardTask::recover,
                new BusinessWizardRecoveryDataPage(*m_model));
    m_reviewPage = new BusinessWizardReviewPage(*m_model);
    setStepPage(BusinessWizardStep::review, std::nullopt, m_reviewPage);

    m_subscription = session.subscribe([this] { scheduleRefresh(); });
    // Called directly, as the pages have been built without most of their texts and should not
    // wait for the first announcement.
    refresh();
}

// The header: the title, the subtitle, the template's name and the resume button.
QWidget* BusinessWizardView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 12, 22, 12);
    auto* icon = new QLabel(header);
    icon->setPixmap(symbol("building.2").pixmap(24, 24));
    headerRow->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(interfaceText("Business"), header);
    title->setObjectName(QStringLiteral("business-wizard"));
    setHeadline(title);
    titles->addWidget(title);
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("business-wizard-subtitle"));
    setCaption(m_subtitle);
    setSecondary(m_subtitle);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    m_templateName = new ElidedNameLabel(header);
    m_templateName->setObjectName(QStringLiteral("business-template-name"));
    setCaption(m_templateName);
    setSecondary(m_templateName);
    m_templateName->setMaximumWidth(360);
    headerRow->addWidget(m_templateName);
    m_resumeExport = new QPushButton(header);
    m_resumeExport->setObjectName(QStringLiteral("business-resume-export"));
    connect(m_resumeExport, &QPushButton::clicked, this, [this] {
        // The list is tested again at the click, because it may have emptied since the refresh
        // that showed the button. The first entry is the one resumed.
        const auto& exports = m_model->view.recoverableExports;
        if (!exports.empty() && m_model->laterSteps.resumePreparedExport) {
            m_model->laterSteps.resumePreparedExport(exports.front());
        }
    });
    headerRow->addWidget(m_resumeExport);
    return header;
}

// The footer: help, the blocking reason, Back and the primary button.
QWidget* BusinessWizardView::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(22, 12, 22, 12);
    m_help = new QPushButton(symbol("questionmark.circle"), interfaceText("Help Guide"), footer);
    m_help->setObjectName(QStringLiteral("business-tutorial-help"));
    m_help->setFlat(true);
    m_help->setToolTip(interfaceText("Open data import tutorial"));
    connect(m_help, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(toQString(FormsDistribution::formsTutorialURL)));
    });
    footerRow->addWidget(m_help);
    // One line whatever the reason: a list of long field names would otherwise take the window's
    // height from the page. The whole reason is its tooltip; the page lists the fields too.
    m_blocking = new ElidedNameLabel(footer);
    m_blocking->setObjectName(QStringLiteral("business-blocking-reason"));
    m_blocking->setElideMode(Qt::ElideRight);
    setCaption(m_blocking);
    setSecondary(m_blocking);
    footerRow->addWidget(m_blocking, 1);
    m_back = new QPushButton(interfaceText("Back"), footer);
    m_back->setObjectName(QStringLiteral("business-back"));
    m_back->setMinimumWidth(82);
    connect(m_back, &QPushButton::clicked, this, [this] { m_model->back(); });
    footerRow->addWidget(m_back);
    m_primary = new QPushButton(footer);
    m_primary->setDefault(true);
    m_primary->setAutoDefault(true);
    // Nothing is checked here: refresh() enables the button by isPrimaryEnabled(), and a disabled
    // button sends no click.
    connect(m_primary, &QPushButton::clicked, this, [this] { m_model->advance(); });
    footerRow->addWidget(m_primary);
    return footer;
}

// Return acts on the focused button, else moves on like the primary button.
void BusinessWizardView::addReturnShortcuts()
{
    // Qt has separate codes for the main Return key and the keypad's Enter, so each needs a
    // shortcut of its own.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Limits the shortcut to times when the focus is inside this view, so other parts of the
        // window keep their Return key.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (button != nullptr && isAncestorOf(button)) {
                // click() runs the connected slots before it returns, so a question raised by
                // requestTaskChange() is already in pendingTaskChange when the test below reads
                // it.
                button->click();
                // A workflow card is chosen and the wizard moves on, unless it asks first.
                if (button->objectName().startsWith(QStringLiteral("business-task-")) &&
                    !m_model->view.pendingTaskChange) {
                    m_model->advance();
                }
            } else if (m_primary->isEnabled()) {
                // Shows the button pressed and clicks it a moment later, so the user can see what
                // the key did.
                m_primary->animateClick();
            }
        });
    }
}

BusinessWizardView::~BusinessWizardView()
{
    // Goes first, so that an announcement made while the children are being deleted cannot
    // schedule a refresh of a view that is half gone.
    m_subscription.reset();
    // Child objects (the run binding) clear their hooks in the frame model as they go, so they go
    // before the model does, not after it in QObject's destructor.
    while (QObject* child = findChild<QObject*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Each deletion takes the child off the list, so the search ends when none is left.
        // Searching afresh each time also copes with a child whose deletion takes a sibling along,
        // where a list made beforehand would hold a dangling pointer.
        delete child;
    }
}

// Registers a page for a step and a task, or for the step in general when the task is nullopt, and
// replaces an earlier page under the same key. Adding it to the layout makes it a child of
// m_pages, so the view owns it from then on. It stays hidden until a refresh finds that it is due.
void BusinessWizardView::setStepPage(BusinessWizardStep step,
                                     std::optional<BusinessWizardTask> task,
                                     BusinessWizardPage* page)
{
    const auto key = std::pair(static_cast<int>(step), taskKey(task));
    if (const auto found = m_stepPages.find(key); found != m_stepPages.end()) {
        m_pageColumn->removeWidget(found->second);
        if (m_currentPage == found->second) {
            // Forgetting the old page keeps showPage() from touching it after its deletion and
            // makes the next refresh treat the new page as a change.
            m_currentPage = nullptr;
        }
        // Deletion waits for the event loop, so a page may be replaced from within one of its own
        // slots.
        found->second->deleteLater();
    }
    m_stepPages[key] = page;
    page->hide();
    m_pageColumn->addWidget(page);
    scheduleRefresh();
}

QVBoxLayout* BusinessWizardView::dataValidationSlot() const
{
    return m_dataPage->validationSlot();
}

QVBoxLayout* BusinessWizardView::reviewValidationSlot() const
{
    return m_reviewPage->validationSlot();
}

// Prefers a page made for the current task and falls back on the step's general page under key 0.
// On the data step, for instance, the recover task finds its own page while generate gets the
// general one. The result is nullptr for a step without a page, as the run step is until
// setStepPage() supplies one.
BusinessWizardPage* BusinessWizardView::pageFor(BusinessWizardStep step) const
{
    const int s = static_cast<int>(step);
    if (const auto task = m_model->task()) {
        if (const auto found = m_stepPages.find({s, taskKey(task)}); found != m_stepPages.end()) {
            return found->second;
        }
    }
    const auto found = m_stepPages.find({s, 0});
    return found == m_stepPages.end() ? nullptr : found->second;
}

// Leaves the moment of the redraw to m_refreshPace, which is told whether progress is being
// reported. The model is read here, so it must exist before the first page is registered.
void BusinessWizardView::scheduleRefresh()
{
    m_refreshPace.schedule(m_model->isReportingProgress());
}

// Works from the model's present state and not from what changed, so several announcements can be
// served by one call and an extra call does no harm.
void BusinessWizardView::refresh()
{
    const auto& model = *m_model;
    m_subtitle->setText(text(model.subtitle()));
    const auto templateURL = model.activeTemplateURL();
    m_templateName->setVisible(templateURL.has_value());
    m_templateName->setFullText(templateURL ? pathToQString(templateURL->filename()) : QString());
    m_resumeExport->setText(interfaceText("Resume Export"));
    m_resumeExport->setVisible(!model.view.recoverableExports.empty());

    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const auto step = BusinessWizardSteps::allCases[i];
        m_markers[i]->apply(model.stepState(step), step == model.step());
    }

    BusinessWizardPage* page = pageFor(model.step());
    // A new page is refreshed before it is shown, so it does not appear with old content. If the
    // step has no page, the one on view stays.
    if (page != nullptr) {
        page->refresh();
        if (m_currentPage != page) {
            showPage(page);
        }
    }

    const bool helpShown =
        model.step() == BusinessWizardStep::data || model.step() == BusinessWizardStep::review;
    m_help->setVisible(helpShown);
    m_help->setText(interfaceText("Help Guide"));
    const auto reason = model.blockingReason();
    m_blocking->setFullText(reason ? text(*reason) : QString());
    m_back->setText(interfaceText("Back"));
    const bool onTask = model.step() == BusinessWizardStep::task;
    m_back->setEnabled(model.isBackEnabled());
    // Invisible on the first step but still holding its place, so the footer does not shift.
    auto policy = m_back->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(policy);
    m_back->setVisible(!onTask);
    // Qt takes a single "&" in a button's text as the mark of a shortcut letter. Doubled, it is
    // drawn as one: "Check & Run" is set as "Check && Run" and reads as written.
    m_primary->setText(text(model.primaryTitle()).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The object name changes with the model's identifier, so a lookup by name has to use the one
    // that is current.
    m_primary->setObjectName(toQString(model.primaryIdentifier()));
    m_primary->setEnabled(model.isPrimaryEnabled());
    presentAlerts();
}

void BusinessWizardView::showPage(QWidget* page)
{
    // Focus on the page that goes moves to the first control of the page that comes, as the
    // keyboard's user would otherwise find it back in the footer.
    const QWidget* focused = QApplication::focusWidget();
    // Has to be worked out before the old page is hidden, because Qt moves the focus away from a
    // widget that gets hidden.
    const bool focusOnOldPage =
        m_currentPage != nullptr && focused != nullptr && m_currentPage->isAncestorOf(focused);
    // Must come before the focus search below, which accepts visible controls only.
    page->show();
    if (m_currentPage != nullptr) {
        m_currentPage->hide();
    }
    m_currentPage = page;
    // The scroll position belonged to the page that went, so the new one starts at its top.
    m_scroll->ensureVisible(0, 0);
    if (focusOnOldPage) {
        // The focus chain is a ring through the whole window, so the walk ends when it is back at
        // the page, and controls outside the page are skipped on the way. If no control fits, the
        // focus stays where Qt has put it.
        for (QWidget* next = page->nextInFocusChain(); next != page;
             next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisible() &&
                next->isEnabled() && page->isAncestorOf(next)) {
                next->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

// Asks at most one question at a time, in a fixed order: an error, then a change of workflow, then
// field corrections. Each branch fills in the alert and what its answer does; a question that has
// to wait stays in the model for a later refresh.
void BusinessWizardView::presentAlerts()
{
    using Alert = WindowPanels::Alert;
    // Refreshes go on while an alert is open, and its cause is still set in the model until it is
    // answered. Without this flag each of them would ask again.
    if (m_showingAlert) {
        return;
    }
    auto& model = *m_model;
    Alert alert;
    // What the answer does, by the index of the button chosen (none: closed otherwise).
    std::function<void(std::optional<std::size_t>)> answer;
    if (model.view.errorMessage) {
        alert = Alert::notice(Alert::Kind::warning, interfaceText("Business Wizard"),
                              interfaceText("Business Wizard"),
                              QStringLiteral("business-wizard-error"));
        alert.detail = text(*model.view.errorMessage);
        // The button is ignored, as every way of closing the notice dismisses the error.
        answer = [this](std::optional<std::size_t>) { m_model->dismissError(); };
    } else if (model.view.pendingTaskChange) {
        alert.objectName = QStringLiteral("business-change-workflow");
        alert.kind = Alert::Kind::question;
        alert.title = interfaceText("Change workflow?");
        alert.message = alert.title;
        alert.detail = interfaceText("Changing workflow clears the current template, imported "
                                     "data, and review selections.");
        alert.buttons = {{interfaceText("Cancel"), Alert::Role::reject},
                         {interfaceText("Change"), Alert::Role::destructive}};
        // Return and Escape keep the work; changing needs a click.
        alert.defaultButton = 0;
        alert.escapeButton = 0;
        answer = [this](std::optional<std::size_t> button) {
            // The index follows the order of alert.buttons, where 1 is Change, so the two must be
            // altered together. Cancel and closing without a button both drop the change.
            if (button == 1u) {
                m_model->confirmPendingTaskChange();
            } else {
                m_model->cancelPendingTaskChange();
            }
        };
    } else if (model.view.pendingMappingCorrection) {
        alert.objectName = QStringLiteral("business-mapping-corrections");
        alert.kind = Alert::Kind::question;
        alert.title = interfaceText("Apply automatic field corrections?");
        alert.message = alert.title;
        alert.detail = text(model.review().pendingMappingCorrectionMessage());
        alert.buttons = {{interfaceText("Review Manually"), Alert::Role::reject},
                         {interfaceText("Apply Corrections"), Alert::Role::accept}};
        // Unlike the workflow question, Return accepts here, while Escape chooses the manual
        // review.
        alert.defaultButton = 1;
        alert.escapeButton = 0;
        answer = [this](std::optional<std::size_t> button) {
            if (button == 1u) {
                m_model->review().applyPendingMappingCorrections();
            } else if (button == 0u) {
                m_model->review().rejectPendingMappingCorrections();
            } else {
                // Closing without a button is neither a yes nor a no: the question is dropped
                // without applying or rejecting anything, and changed() is called here because no
                // review method runs.
                m_model->view.pendingMappingCorrection.reset();
                m_model->changed();
            }
        };
    } else {
        return;
    }
    // Raised before ask(), so that the flag is cleared properly even if the answer arrives before
    // ask() returns.
    m_showingAlert = true;
    // The QPointer becomes null when the view is destroyed, so a late answer is dropped. That
    // check also covers the plain this captured in answer, which is called only after it.
    m_panels->ask(this, alert, [self = QPointer(this), answer](std::optional<std::size_t> button) {
        if (!self) {
            return;
        }
        // Lowered before the answer runs, so that a refresh caused by it can go on to the next
        // question.
        self->m_showingAlert = false;
        answer(button);
    });
}

} // namespace orvane::app
