/*
 * Builds the wizard pages on which a workflow is chosen, a template is opened and completed PDFs
 * are picked for recovery. Each constructor creates the lasting widgets once, mostly without text,
 * and refresh() then writes texts, visibility and enabled states from the frame model, so a page
 * is ready to show only after a refresh. The pages keep no choices of their own: a click goes to
 * the model or to one of its hooks, and the outcome appears at the next refresh. Status rows are
 * the exception to this reuse, as they are deleted and built again each time.
 */
#include "app/wizard/BusinessWizardTaskPages.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessWizardFrameModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::app {

using namespace BusinessWizardWidgets;

// A workflow card: a large button with a symbol, a title and a detail line, tinted when chosen.
class BusinessWizardTaskCard : public QPushButton {
  public:
    // The symbol, title and detail are child labels in a layout on the button, because a push
    // button's own text has one font and does not wrap. The button's text stays empty, so apply()
    // has to supply the accessible name.
    BusinessWizardTaskCard(std::string_view symbolName, QWidget* parent) : QPushButton(parent)
    {
        setFlat(true);
        // Being chosen is not a checked state of the button. It comes from the model through
        // apply(), so a click alone does not change the card's look.
        setCheckable(false);
        setMinimumHeight(150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 18, 18, 18);
        column->setSpacing(12);
        auto* icon = new QLabel(this);
        icon->setPixmap(symbol(symbolName).pixmap(28, 28));
        column->addWidget(icon);
        m_title = new QLabel(this);
        setHeadline(m_title);
        column->addWidget(m_title);
        m_detail = wrappingLabel(this);
        setCaption(m_detail);
        setSecondary(m_detail);
        column->addWidget(m_detail);
        column->addStretch(1);
        // The labels are passed over when Qt looks for the widget under the mouse, so presses and
        // releases over the text or symbol go straight to the button. This runs last because
        // findChildren() finds only labels that already exist.
        for (auto* child : findChildren<QLabel*>()) {
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

    // Expects texts that are already translated. m_chosen affects nothing but paintEvent(), hence
    // the explicit update().
    void apply(const QString& title, const QString& detail, bool chosen)
    {
        m_title->setText(title);
        m_detail->setText(detail);
        setAccessibleName(title);
        setAccessibleDescription(detail);
        m_chosen = chosen;
        update();
    }

  protected:
    // Paints the whole card without calling the base class, so the style adds no frame or focus
    // mark and both must be drawn here. The labels are child widgets and paint themselves on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A line is centred on its path, so the half-pixel inset keeps a border of width 1 inside
        // the widget: in a card 300 wide the box runs from 0.5 to 299.5, and the border covers 0
        // to 1 and 299 to 300.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        QColor accent = palette().color(QPalette::Highlight);
        QColor fill = palette().color(QPalette::Base);
        QColor stroke(128, 128, 128, 64);
        if (m_chosen) {
            fill = accent;
            fill.setAlphaF(0.12F);
            stroke = accent;
        }
        painter.fillPath(path, fill);
        // Width tells focus from choice: a chosen card has an accent line of width 1, a focused
        // one an accent line of width 2, whether it is chosen or not.
        painter.setPen(QPen(hasFocus() ? accent : stroke, hasFocus() ? 2 : 1));
        painter.drawPath(path);
    }

  private:
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    bool m_chosen = false;
};

// Clicks call requestTaskChange() instead of setting a task here, because the model may hold the
// change as pending until the user has confirmed it.
BusinessWizardTaskPage::BusinessWizardTaskPage(BusinessWizardFrameModel& model, QWidget* parent)
    : BusinessWizardPage(parent), m_model(model)
{
    auto* column = pageColumn(this, QStringLiteral("business-task-step"), 18, m_title);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    m_generate = new BusinessWizardTaskCard("doc.badge.gearshape", this);
    // The wizard view's Return shortcut recognises a workflow card by the "business-task-" start
    // of its object name, so both cards must keep that prefix.
    m_generate->setObjectName(QStringLiteral("business-task-generate"));
    connect(m_generate, &QPushButton::clicked, this,
            [this] { m_model.requestTaskChange(BusinessWizardTask::generate); });
    cards->addWidget(m_generate);
    m_recover = new BusinessWizardTaskCard("arrow.down.doc", this);
    m_recover->setObjectName(QStringLiteral("business-task-recover"));
    connect(m_recover, &QPushButton::clicked, this,
            [this] { m_model.requestTaskChange(BusinessWizardTask::recover); });
    cards->addWidget(m_recover);
    column->addLayout(cards);
    column->addStretch(1);
}

void BusinessWizardTaskPage::refresh()
{
    m_title->setText(interfaceText("Choose a workflow"));
    // The task is optional. While none is chosen both comparisons below are false and neither card
    // is tinted.
    const auto task = m_model.task();
    m_generate->apply(interfaceText("Generate Forms"),
                      interfaceText("Fill one template from a CSV, TSV, TXT, or Excel data table."),
                      task == BusinessWizardTask::generate);
    m_recover->apply(
        interfaceText("Recover Data"),
        interfaceText("Collect completed AcroForm PDF values into a reusable data package."),
        task == BusinessWizardTask::recover);
    // A repeated export may run from this step; the workflow waits for it.
    m_generate->setEnabled(!m_model.isWorkflowLocked());
    m_recover->setEnabled(!m_model.isWorkflowLocked());
}

BusinessWizardTemplatePage::BusinessWizardTemplatePage(BusinessWizardFrameModel& model,
                                                       QWidget* parent)
    : BusinessWizardPage(parent), m_model(model)
{
    auto* column = pageColumn(this, QStringLiteral("business-template-step"), 16, m_title);
    m_status = new QWidget(this);
    // The container gets its layout here because refresh() uses it without a check. It stays empty
    // until refresh() adds the rows for the template at hand.
    m_status->setLayout(new QVBoxLayout);
    m_status->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_status);
    m_note = wrappingLabel(this, QStringLiteral("business-template-note"));
    column->addWidget(m_note);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_visualFields = new QPushButton(this);
    m_visualFields->setObjectName(QStringLiteral("business-configure-visual-fields"));
    connect(m_visualFields, &QPushButton::clicked, this, [this] {
        // The host may leave this hook unset; the button then does nothing.
        if (m_model.host().onConfigureVisualFields) {
            m_model.host().onConfigureVisualFields();
        }
    });
    buttons->addWidget(m_visualFields);
    m_open = new QPushButton(this);
    m_open->setObjectName(QStringLiteral("business-open-template"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_model.host().onOpenTemplate) {
            m_model.host().onOpenTemplate();
        }
    });
    buttons->addWidget(m_open);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}

// Tells three cases apart: a DOCX template outside the recover task, an open PDF document, and
// neither. What a case may show is hidden or reset first, so each branch switches on just what it
// needs. The recover task passes over a DOCX and goes on to the other two cases.
void BusinessWizardTemplatePage::refresh()
{
    const auto& in = m_model.inputs();
    const bool recover = m_model.task() == BusinessWizardTask::recover;
    m_title->setText(recover ? interfaceText("Select an AcroForm PDF template")
                             : interfaceText("Select a PDF or DOCX template"));
    // Deleting at once, not with deleteLater(), takes the old rows out of the layout before new
    // ones are added. The search stops at direct children, because deleting a row also deletes its
    // own children, and a recursive list would still hold pointers to them.
    for (auto* old : m_status->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    m_note->clear();
    m_note->hide();
    m_visualFields->hide();
    // Open is the default button only while there is no usable template, so the last branch alone
    // sets this again.
    m_open->setDefault(false);
    const auto confirmed = m_model.confirmedVisualFields();
    if (!recover && in.docxTemplate) {
        const auto& docx = *in.docxTemplate;
        // The arguments fill the places in order: a file form.docx with 12 fields reads "form.docx
        // |  12 supported DOCX fields" in English.
        m_status->layout()->addWidget(
            statusLabel(m_status, "checkmark.circle.fill", green(),
                        text(BusinessWizardText{interfaceKey("%@  |  %@ supported DOCX fields"),
                                                {docx.sourceURL.filename().string(),
                                                 std::to_string(docx.fields.size())}}),
                        QStringLiteral("business-template-status")));
        if (docx.fields.empty()) {
            m_note->setText(
                interfaceText("This DOCX has no supported fields. Use content controls, "
                              "placeholders, table blanks, or supported underline fields."));
            setColor(m_note, orange());
            m_note->show();
        }
        m_open->setText(interfaceText("Replace Template"));
    } else if (in.document) {
        m_status->layout()->addWidget(
            statusLabel(m_status, "checkmark.circle.fill", green(),
                        text(BusinessWizardText{interfaceKey("%@  |  %@ detected fields"),
                                                {in.sourceName, std::to_string(in.fields.size())}}),
                        QStringLiteral("business-template-status")));
        // A PDF without interactive fields can still serve through confirmed Visual Fields: with 5
        // confirmed, a second green row gives that number, and with none the orange note appears.
        // The button to detect or edit them is offered in both cases, except in the recover task.
        if (in.fields.empty()) {
            if (!confirmed.empty()) {
                m_status->layout()->addWidget(statusLabel(
                    m_status, "checkmark.circle.fill", green(),
                    text(BusinessWizardText{
                        interfaceKey(
                            "%@ confirmed Visual Fields will be used for flattened PDF output."),
                        {std::to_string(confirmed.size())}})));
            } else {
                m_note->setText(
                    interfaceText("This PDF has no interactive fields. Detect and confirm "
                                  "Visual Fields before using it for generation."));
                setColor(m_note, orange());
                m_note->show();
            }
            if (!recover) {
                m_visualFields->setText(confirmed.empty() ? interfaceText("Detect Visual Fields")
                                                          : interfaceText("Edit Visual Fields"));
                m_visualFields->show();
            }
        }
        m_open->setText(interfaceText("Replace Template"));
    } else {
        m_note->setText(recover ? interfaceText("Open the AcroForm PDF used for template matching.")
                                : interfaceText("Open a PDF AcroForm or supported DOCX template."));
        // The same label carries the orange notes above, so the colour is set again here;
        // otherwise the orange of an earlier refresh would stay.
        setSecondary(m_note);
        m_note->show();
        m_open->setText(recover ? interfaceText("Open PDF Template")
                                : interfaceText("Open Forms File (Template)"));
        m_open->setDefault(true);
    }
    // While the workflow is locked both buttons keep their place but take no clicks, so the
    // template cannot be swapped from this page.
    m_open->setEnabled(!m_model.isWorkflowLocked());
    m_visualFields->setEnabled(!m_model.isWorkflowLocked());
}

// The bar, its text and Cancel share one container, so refresh() shows or hides them together.
BusinessWizardRecoveryDataPage::BusinessWizardRecoveryDataPage(BusinessWizardFrameModel& model,
                                                               QWidget* parent)
    : BusinessWizardPage(parent), m_model(model)
{
    auto* column = pageColumn(this, QStringLiteral("business-recovery-data-step"), 16, m_title);
    m_count = wrappingLabel(this);
    setSecondary(m_count);
    column->addWidget(m_count);
    m_compatibility = new QWidget(this);
    m_compatibility->setLayout(new QVBoxLayout);
    m_compatibility->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_compatibility);
    m_choose = new QPushButton(this);
    m_choose->setObjectName(QStringLiteral("business-import-data"));
    m_choose->setDefault(true);
    connect(m_choose, &QPushButton::clicked, this, [this] {
        // The recovery work is reached through a hook in the model, tested at the click; without
        // one the click does nothing.
        if (m_model.laterSteps.chooseRecoveryPDFs) {
            m_model.laterSteps.chooseRecoveryPDFs();
        }
    });
    column->addWidget(m_choose, 0, Qt::AlignLeft);
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("business-recovery-progress"));
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(m_progress);
    m_bar->setMaximumWidth(160);
    m_bar->setTextVisible(false);
    progressRow->addWidget(m_bar);
    m_progressText = new QLabel(m_progress);
    progressRow->addWidget(m_progressText);
    m_cancel = new QPushButton(m_progress);
    m_cancel->setObjectName(QStringLiteral("business-recovery-cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_model.laterSteps.cancelRecoveryInputs) {
            m_model.laterSteps.cancelRecoveryInputs();
        }
    });
    progressRow->addWidget(m_cancel);
    progressRow->addStretch(1);
    column->addWidget(m_progress);
    column->addStretch(1);
}

// Draws on two sources: the session for the chosen PDFs and the verdict on them, and the model's
// view for the check under way.
void BusinessWizardRecoveryDataPage::refresh()
{
    const auto& session = m_model.session();
    m_title->setText(interfaceText("Select completed PDFs"));
    m_count->setText(
        session.recoveryURLs.empty()
            ? interfaceText("Choose one or more completed PDFs that were created from this "
                            "template.")
            : text(BusinessWizardText{interfaceKey("%@ PDFs selected"),
                                      {std::to_string(session.recoveryURLs.size())}}));
    for (auto* old :
         m_compatibility->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    // The message decides whether there is a verdict to show; the match flag only picks its symbol
    // and colour.
    if (session.recoveryCompatibilityMessage) {
        const bool match = session.recoveryInputsMatchTemplate;
        m_compatibility->layout()->addWidget(statusLabel(
            m_compatibility, match ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
            match ? green() : red(), text(*session.recoveryCompatibilityMessage)));
    }
    m_choose->setText(interfaceText("Select Completed PDFs"));
    const auto& view = m_model.view;
    // Disabled during a check, so that this button cannot start a second choice on top of the
    // first, and also when no hook is set.
    m_choose->setEnabled(static_cast<bool>(m_model.laterSteps.chooseRecoveryPDFs) &&
                         !view.isCheckingRecoveryInputs);
    m_progress->setVisible(view.isCheckingRecoveryInputs);
    m_progressText->setText(interfaceText("Preparing field preview..."));
    m_cancel->setText(interfaceText("Cancel"));
    // The bar counts in thousandths. With 37 of 120 done it stands at 37 * 1000 / 120, which is
    // 308; dividing first in whole numbers would give 0 until the end. The test also keeps a total
    // of zero out of the division.
    if (view.recoveryCheckTotal > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(
            static_cast<int>(view.recoveryCheckCompleted * 1000 / view.recoveryCheckTotal));
    } else {
        // With no total known yet, a range from 0 to 0 makes Qt show a busy bar instead of a
        // share.
        m_bar->setRange(0, 0);
    }
}

} // namespace orvane::app
