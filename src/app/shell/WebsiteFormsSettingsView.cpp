/*
 * Builds the settings dialog once, in its constructor: a strip of section buttons, a scroll area
 * and a Done button, stacked without gaps. makeLanguageTab supplies the scrolled content and
 * passes the caller's preferences on to the language section; the dialog itself keeps no reference
 * to them. Clicking a section button updates m_selectedSection and the button's own state, while
 * the scroll area keeps the language tab. Done just closes the dialog, so there is no separate
 * save step here.
 */
#include "app/shell/WebsiteFormsSettingsView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/common/InterfaceLocalization.h"
#include "app/shell/FormsLanguageSettingsSection.h"

namespace orvane::app {
namespace {

// Turns a colour into the rgba() form of a style sheet, ignoring the alpha the colour already has.
// The opacity runs from 0 to 1 and is scaled to 0-255 with the fraction cut off: 0.45 gives 114
// and 0.025 gives 6.
QString rgba(QColor color, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(static_cast<int>(alpha * 255));
}

} // namespace

QString WebsiteFormsSettingsView::title(WebsiteSettingsSection section)
{
    // The switch has no default, so a compiler can warn when a new section lacks a title; the
    // empty string after it covers values outside the enum.
    switch (section) {
    case WebsiteSettingsSection::language:
        return InterfaceLocalization::string(QStringLiteral("Language"),
                                             InterfaceLocalization::currentLanguageIdentifier());
    }
    return {};
}

WebsiteFormsSettingsView::WebsiteFormsSettingsView(FormsInterfacePreferences& preferences,
                                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("settings-window"));
    setWindowTitle(interfaceLocalized(QStringLiteral("Settings")));
    setWindowModality(Qt::WindowModal);
    setFixedSize(fixedWidth, fixedHeight);

    // The colours are written into the style sheets as text, so they stay as they are now even if
    // the palette changes later.
    const QPalette palette = this->palette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("settings-section-strip"));
    strip->setStyleSheet(QStringLiteral("#settings-section-strip { background: %1; }")
                             .arg(rgba(palette.color(QPalette::Mid), 0.45)));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 6, 6, 6);
    stripLayout->setSpacing(4);
    for (WebsiteSettingsSection section : {WebsiteSettingsSection::language}) {
        auto* segment = new QPushButton(title(section), strip);
        segment->setObjectName(QStringLiteral("settings-section-language"));
        segment->setFlat(true);
        segment->setCheckable(true);
        segment->setChecked(section == m_selectedSection);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setStyleSheet(
            QStringLiteral("QPushButton { padding: 7px; border: none; border-radius: 6px; color: "
                           "%1; } QPushButton:checked { background: %2; color: %3; }")
                .arg(palette.color(QPalette::PlaceholderText).name(),
                     rgba(palette.color(QPalette::Highlight), 0.16),
                     palette.color(QPalette::WindowText).name()));
        // A click flips a checkable button before clicked is emitted, so clicking the selected
        // segment would switch it off; checking it again keeps it lit.
        connect(segment, &QPushButton::clicked, this, [this, segment, section] {
            m_selectedSection = section;
            segment->setChecked(true);
        });
        stripLayout->addWidget(segment);
    }
    layout->addWidget(strip);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings-content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the tab, which is created without a parent.
    scroll->setWidget(makeLanguageTab(preferences));
    layout->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch(1);
    auto* done = new QPushButton(
        InterfaceLocalization::string(QStringLiteral("Done"),
                                      InterfaceLocalization::currentLanguageIdentifier()),
        this);
    done->setObjectName(QStringLiteral("settings-done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    layout->addLayout(footer);
}

QWidget* WebsiteFormsSettingsView::makeLanguageTab(FormsInterfacePreferences& preferences)
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(0);

    auto* header = new QLabel(
        InterfaceLocalization::string(QStringLiteral("LANGUAGE"),
                                      InterfaceLocalization::currentLanguageIdentifier()),
        tab);
    header->setObjectName(QStringLiteral("settings-section-header"));
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(0, 16, 0, 8);
    layout->addWidget(header);

    auto* panel = new QFrame(tab);
    panel->setObjectName(QStringLiteral("settings-language-panel"));
    const QColor text = tab->palette().color(QPalette::WindowText);
    // The id selector limits the border and background to the panel itself; a bare rule would also
    // reach the widgets inside it.
    panel->setStyleSheet(
        QStringLiteral("#settings-language-panel { background: %1; border: 1px solid %2; "
                       "border-radius: 8px; }")
            .arg(rgba(text, 0.025), rgba(text, 0.10)));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(12);
    panelLayout->addWidget(new FormsLanguageSettingsSection(preferences, panel));
    layout->addWidget(panel);
    // The stretch takes the spare height, so the panel keeps its natural size at the top.
    layout->addStretch(1);
    return tab;
}

} // namespace orvane::app
