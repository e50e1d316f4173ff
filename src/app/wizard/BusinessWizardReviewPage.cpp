#include "app/wizard/BusinessWizardReviewPage.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/wizard/BusinessWizardFrameModel.h"
#include "app/wizard/BusinessWizardReviewModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::app {

using namespace BusinessWizardWidgets;

BusinessWizardMappingRows::BusinessWizardMappingRows(BusinessWizardFrameModel& model,
                                                     std::string emptyChoice, QWidget* parent)
    : QWidget(parent), m_model(model), m_emptyChoice(std::move(emptyChoice))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    grid->setHorizontalSpacing(12);
}

void BusinessWizardMappingRows::show(const std::vector<std::string>& fieldIDs)
{
    const auto& session = m_model.session();
    const auto headers = session.table ? session.table->headers : std::vector<std::string>{};
    auto* grid = static_cast<QGridLayout*>(layout());
    if (fieldIDs != m_shownIDs || headers != m_shownHeaders) {
        for (auto* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        int row = 0;
        for (const auto& id : fieldIDs) {
            const auto found = std::ranges::find(session.mappings, id, &BatchFieldMapping::fieldID);
            if (found == session.mappings.end()) {
                continue;
            }
            auto* name = new QLabel(toQString(found->displayName), this);
            name->setWordWrap(true);
            grid->addWidget(name, row, 0);
            auto* picker = new QComboBox(this);
            picker->setObjectName(QStringLiteral("business-mapping-") + toQString(id));
            picker->setFixedWidth(220);
            picker->setAccessibleName(interfaceText("Source column") + QStringLiteral(": ") +
                                      name->text());
            name->setBuddy(picker);
            picker->addItem(text(m_emptyChoice), QString());
            for (const auto& header : headers) {
                picker->addItem(toQString(header), toQString(header));
            }
            connect(picker, &QComboBox::activated, this, [this, picker, id](int index) {
                m_model.review().setMappingSelection(
                    id, toStdString(picker->itemData(index).toString()));
            });
            grid->addWidget(picker, row, 1);
            ++row;
        }
        m_shownIDs = fieldIDs;
        m_shownHeaders = headers;
    }
    const auto fed = m_model.review().splitFedColumns();
    for (auto* picker : findChildren<QComboBox*>()) {
        const auto id =
            toStdString(picker->objectName().mid(QStringLiteral("business-mapping-").size()));
        const QSignalBlocker block(picker);
        const int index = picker->findData(toQString(m_model.review().mappingSelection(id)));
        picker->setCurrentIndex(index < 0 ? 0 : index);
        // A box of a split filled through another box's column says so in place of "no column".
        const auto column = fed.find(id);
        picker->setItemText(
            0, column == fed.end()
                   ? text(m_emptyChoice)
                   : text(BusinessWizardText{interfaceKey("Filled from %@"), {column->second}}));
    }
}

BusinessWizardReviewPage::BusinessWizardReviewPage(BusinessWizardFrameModel& model, QWidget* parent)
    : BusinessWizardPage(parent), m_model(model)
{
    auto* column = pageColumn(this, QStringLiteral("business-review-step"), 14, m_title);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(14);
    m_ready = wrappingLabel(m_body, QStringLiteral("business-review-ready"));
    body->addWidget(m_ready);
    m_splits = wrappingLabel(m_body, QStringLiteral("business-review-split-identifiers"));
    body->addWidget(m_splits);
    m_validationSlot = new QVBoxLayout;
    body->addLayout(m_validationSlot);
    m_largeBatch = new QCheckBox(m_body);
    m_largeBatch->setObjectName(QStringLiteral("business-large-batch-confirmation"));
    connect(m_largeBatch, &QCheckBox::toggled, this,
            [this](bool on) { m_model.review().setLargeBatchConfirmed(on); });
    body->addWidget(m_largeBatch);
    m_attention = new QWidget(m_body);
    m_attention->setLayout(new QVBoxLayout);
    m_attention->layout()->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_attention);
    m_attentionRows = new BusinessWizardMappingRows(model, interfaceKey("Unmapped"), m_body);
    m_attentionRows->setObjectName(QStringLiteral("business-review-attention-rows"));
    body->addWidget(m_attentionRows);

    m_advanced = new DisclosureGroup(m_body);
    m_advanced->setObjectName(QStringLiteral("business-advanced-mapping"));
    auto* advanced = new QVBoxLayout(m_advanced->content());
    advanced->setContentsMargins(16, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_load = new QPushButton(m_advanced->content());
    m_load->setObjectName(QStringLiteral("business-load-saved-mapping"));
    connect(m_load, &QPushButton::clicked, this, [this] { m_model.review().applySavedMapping(); });
    buttons->addWidget(m_load);
    m_save = new QPushButton(m_advanced->content());
    m_save->setObjectName(QStringLiteral("business-save-current-mapping"));
    connect(m_save, &QPushButton::clicked, this, [this] { m_model.review().saveCurrentMapping(); });
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    advanced->addLayout(buttons);
    m_templateMessage =
        wrappingLabel(m_advanced->content(), QStringLiteral("business-mapping-message"));
    setCaption(m_templateMessage);
    setSecondary(m_templateMessage);
    advanced->addWidget(m_templateMessage);
    m_all = new DisclosureGroup(m_advanced->content());
    m_all->setObjectName(QStringLiteral("business-all-mappings"));
    auto* all = new QVBoxLayout(m_all->content());
    all->setContentsMargins(16, 0, 0, 0);
    m_allRows = new BusinessWizardMappingRows(model, interfaceKey("Do not fill"), m_all->content());
    all->addWidget(m_allRows);
    advanced->addWidget(m_all);
    body->addWidget(m_advanced);
    column->addWidget(m_body);
    column->addStretch(1);
}

void BusinessWizardReviewPage::refresh()
{
    const auto& session = m_model.session();
    const auto& review = m_model.review();
    m_title->setText(interfaceText("Review"));
    m_body->setVisible(session.table != nullptr);
    if (!session.table) {
        return;
    }
    const auto rowCount = session.table->rowCount();
    m_ready->setText(text(review.readyLine()));
    QStringList splitLines;
    for (const auto& feed : review.splitFeeds()) {
        QStringList boxes;
        for (const auto& name : feed.displayNames) {
            boxes << toQString(name);
        }
        splitLines << text(BusinessWizardText{interfaceKey("%@ fills its %@ boxes: %@."),
                                              {feed.column, std::to_string(boxes.size()),
                                               toStdString(boxes.join(QStringLiteral("; ")))}});
    }
    m_splits->setVisible(!splitLines.isEmpty());
    m_splits->setText(splitLines.join(QLatin1Char('\n')));
    m_largeBatch->setVisible(rowCount > 1000);
    m_largeBatch->setText(text(BusinessWizardText{
        interfaceKey(
            "I reviewed the %@-record batch summary and want to generate one ZIP package."),
        {std::to_string(rowCount)}}));
    {
        const QSignalBlocker block(m_largeBatch);
        m_largeBatch->setChecked(session.largeBatchConfirmed);
    }

    for (auto* child : m_attention->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    const auto selected = review.selectedMappings();
    const auto attention = review.reviewAttention();
    std::vector<std::string> attentionIDs;
    // The fields that block are listed with their pickers, also when nothing is mapped yet (then
    // they are the required fields): the user maps them here rather than among all the mappings.
    for (const auto& m : attention) {
        attentionIDs.push_back(m.fieldID);
    }
    if (selected.empty()) {
        auto* none = wrappingLabel(m_attention, QStringLiteral("business-review-needs-attention"));
        none->setText(interfaceText("Choose at least one field to fill from this table."));
        setColor(none, red());
        m_attention->layout()->addWidget(none);
    } else if (!attention.empty()) {
        m_attention->layout()->addWidget(
            statusLabel(m_attention, "exclamationmark.triangle.fill", orange(),
                        text(BusinessWizardText{interfaceKey("%@ mappings need attention"),
                                                {std::to_string(attention.size())}}),
                        QStringLiteral("business-review-needs-attention")));
    } else {
        m_attention->layout()->addWidget(
            statusLabel(m_attention, "checkmark.circle.fill", green(),
                        interfaceText("All mapped fields meet the confidence threshold.")));
    }
    m_attentionRows->show(attentionIDs);
    m_attentionRows->setVisible(!attentionIDs.empty());

    m_advanced->setTitle(interfaceText("Advanced mapping and templates"));
    m_load->setText(interfaceText("Load Saved Mapping"));
    m_load->setEnabled(review.hasSavedMapping());
    m_save->setText(interfaceText("Save Current Mapping"));
    m_save->setEnabled(!session.mappings.empty());
    const auto templateLine = review.mappingTemplateLine();
    m_templateMessage->setVisible(templateLine.has_value());
    m_templateMessage->setText(templateLine ? text(*templateLine) : QString());
    m_all->setTitle(text(BusinessWizardText{interfaceKey("All %@ mappings"),
                                            {std::to_string(session.mappings.size())}}));
    std::vector<std::string> allIDs;
    for (const auto& m : session.mappings) {
        allIDs.push_back(m.fieldID);
    }
    m_allRows->show(allIDs);
}

} // namespace orvane::app
