/*
 * Builds the two screens a user meets while no form is open: a home cover with a top bar, a
 * heading and clickable cards, and a placeholder that invites opening a PDF. Both are widget trees
 * put together once in their constructors and not updated afterwards. The cover hands its
 * callbacks down to the builders of the top bar and the cards, which copy them into click
 * handlers, so a click goes straight to the owner's function. The cards are a custom-painted
 * button whose child labels let the mouse through. The file-local helpers give both screens the
 * same fonts, label colours and label behaviour.
 */
#include "app/workspace/FormsHomeCover.h"

#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "core/documents/OrvaneAIFormsConfiguration.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::app {

namespace {

// Components run from 0 to 1, so rgb(0.02, 0.56, 0.50) is about 5, 143, 128 in eight-bit terms.
// The casts make the narrowing to float explicit.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

QString appName()
{
    return toQString(OrvaneAIFormsConfiguration::appName);
}

// Starts from the widget's own font, so the family and other attributes are kept and just size and
// weight change. The size is in points and therefore follows the screen's resolution.
QFont fontOf(const QWidget* widget, double pointSize, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

// Mouse events pass through to the widget underneath, so a press on the text counts as a press on
// the card or button that holds it. The label is owned by `parent`.
QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The placeholder role serves as the muted text colour, so it fits the palette in use. It is read
// at the time of the call: a label coloured with it keeps that colour if the palette changes
// later.
QColor secondary(const QWidget* widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

void setTextColor(QLabel* l, const QColor& color)
{
    // Inside a button a label draws with the button's text role.
    QPalette p = l->palette();
    // Both roles are set so that one helper serves labels in plain widgets, which draw with
    // WindowText, as well as labels inside a button.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    l->setPalette(p);
}

// The symbol on a softly tinted rounded square.
QLabel* iconBox(std::string_view icon, const QColor& tint, int symbolSize, QWidget* parent)
{
    auto* box = label({}, parent);
    box->setFixedSize(42, 42);
    box->setAlignment(Qt::AlignCenter);
    // Drawn at double density: the bitmap is 84 by 84 pixels but, with a ratio of 2, covers 42 by
    // 42 logical units. The coordinates given to the painter below are therefore logical.
    QPixmap pixmap(42 * 2, 42 * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, so it is cleared before the antialiased corners blend
    // into it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint;
    fill.setAlphaF(0.12f);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 42, 42), 8, 8);
    painter.fillPath(path, fill);
    const QPixmap symbol = symbolIcon(icon).pixmap(QSize(symbolSize, symbolSize), 2.0);
    // An icon that yields no pixmap leaves just the tinted square, and the card keeps its layout.
    if (!symbol.isNull()) {
        // Symbolic theme icons are drawn in the card's tint.
        QPixmap tinted(symbol.size());
        // With the same ratio as the symbol, drawing at 0, 0 below copies it pixel for pixel.
        tinted.setDevicePixelRatio(symbol.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter tp(&tinted);
        tp.drawPixmap(0, 0, symbol);
        // SourceIn keeps the alpha already in the pixmap and replaces the colour, so the fill
        // tints the symbol's strokes and leaves the transparent area empty. The symbol must be
        // drawn before this mode is set.
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The rectangle is in device pixels while the painter counts logical units, so at a ratio
        // above 1 it reaches past the pixmap and is clipped there.
        tp.fillRect(tinted.rect(), tint);
        tp.end();
        // Centres a symbol of the requested size: 24 gives (42 - 24) / 2 = 9 and 23 gives 9.5,
        // which is why the division is done in floating point.
        const double offset = (42 - symbolSize) / 2.0;
        painter.drawPixmap(QPointF(offset, offset), tinted);
    }
    // Painting is finished before the pixmap goes to the label, so the label receives the complete
    // picture.
    painter.end();
    box->setPixmap(pixmap);
    return box;
}

} // namespace

// The contents are child labels in a layout, while the background and outline come from
// paintEvent. The three texts are interface keys translated here. `actionTitle` is read for start
// cards alone, so a feature card may leave it empty.
HomeCard::HomeCard(Style style, std::string_view icon, QColor tint, std::string_view title,
                   std::string_view subtitle, std::string_view actionTitle, QWidget* parent)
    : QAbstractButton(parent), m_style(style), m_tint(tint)
{
    setCursor(Qt::PointingHandCursor);
    // Takes focus from Tab as well as from a click; paintEvent then shows it with the highlight
    // outline.
    setFocusPolicy(Qt::StrongFocus);
    // The button's own text stays empty because the words live in child labels, so assistive tools
    // get the title and subtitle from these two properties.
    setAccessibleName(interfaceText(title));
    setAccessibleDescription(interfaceText(subtitle));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(style == Style::feature ? 16 : 14);
    // Stretch 0 keeps the icon box at its fixed size and leaves the spare width to the texts. A
    // feature card lines the icon up with its title at the top; a start card centres it against
    // the pill and chevron.
    row->addWidget(iconBox(icon, tint, style == Style::feature ? 23 : 24, this), 0,
                   style == Style::feature ? Qt::AlignTop : Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(style == Style::feature ? 5 : 4);
    auto* titleLabel = label(interfaceText(title), this);
    titleLabel->setFont(fontOf(this, 13, QFont::Bold));
    auto* subtitleLabel = new QLabel(interfaceText(subtitle), this);
    // The same pass-through that label() sets, so the subtitle is part of the card's click area
    // too.
    subtitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitleLabel->setFont(fontOf(this, style == Style::feature ? 10.5 : 10, QFont::Medium));
    setTextColor(subtitleLabel, secondary(this));
    // A start card's subtitle wraps too: cut to one line, the longer languages lose its meaning.
    // It takes the width the pill leaves rather than widening the card.
    subtitleLabel->setWordWrap(true);
    if (style == Style::start) {
        // An explicit minimum replaces the one the layout would derive from the text, so the
        // subtitle can be squeezed down to 40 before the row asks for more width.
        subtitleLabel->setMinimumWidth(40);
    }
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    if (style == Style::feature) {
        // Cards in one grid row may have subtitles of different heights. The stretch takes the
        // surplus below the text, so the titles stay level at the top.
        texts->addStretch(1);
    }
    row->addLayout(texts, 1);

    if (style == Style::start) {
        auto* pill = label(interfaceText(actionTitle), this);
        pill->setFont(fontOf(this, 10, QFont::Bold));
        pill->setContentsMargins(13, 8, 13, 8);
        // name() gives the tint as #rrggbb without alpha, so the pill is opaque behind its white
        // text.
        pill->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: "
                                           "6px; }")
                                .arg(tint.name()));
        row->addWidget(pill, 0, Qt::AlignVCenter);
        auto* chevron = label(QStringLiteral("›"), this);
        chevron->setFont(fontOf(this, 14, QFont::Bold));
        setTextColor(chevron, tint);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    // Both size hints read this floor back through minimumHeight(), so it has to be set here for
    // them to honour it.
    setMinimumHeight(style == Style::feature ? 96 : 74);
}

// The base button knows nothing of the child labels, so the size comes from the layout and is
// raised to the minimum height. expandedTo takes the larger value in each dimension: a layout hint
// of 300 by 60 on a start card becomes 300 by 74.
QSize HomeCard::sizeHint() const
{
    return layout()->sizeHint().expandedTo(QSize(0, minimumHeight()));
}

// Built like sizeHint(), but from the layout's minimum, which is the limit a parent layout
// respects when space is short.
QSize HomeCard::minimumSizeHint() const
{
    return layout()->minimumSize().expandedTo(QSize(0, minimumHeight()));
}

// Paints the background and outline; the child labels are drawn over them afterwards. The pressed
// and focus states are read on each repaint, which the base button requests when either changes.
void HomeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on its path, so half its width falls outside. The inset of 1 leaves
    // exactly enough room for the 2 wide focus outline.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(area, 8, 8);
    QColor fill;
    QColor stroke;
    double width = 1;
    if (m_style == Style::feature) {
        fill = palette().color(QPalette::Base);
        // The pressed look is just a stronger fill: alpha rises from 0.55 to 0.9 here, and from
        // 0.07 to 0.14 for a start card.
        fill.setAlphaF(isDown() ? 0.9f : 0.55f);
        stroke = palette().color(QPalette::Text);
        stroke.setAlphaF(0.12f);
    } else {
        fill = m_tint;
        fill.setAlphaF(isDown() ? 0.14f : 0.07f);
        stroke = m_tint;
        stroke.setAlphaF(0.34f);
        width = 1.5;
    }
    painter.fillPath(path, fill);
    // Tested after the style branch, so the focus outline replaces whichever stroke and width that
    // branch chose.
    if (hasFocus()) {
        stroke = palette().color(QPalette::Highlight);
        width = 2;
    }
    painter.strokePath(path, QPen(stroke, width));
}

namespace {

// The band above the cover: the program's name and the two ways back to the Personal workspace.
QFrame* topBarOf(QWidget* cover, const std::function<void()>& onPersonal)
{
    auto* topBar = new QFrame(cover);
    topBar->setObjectName(QStringLiteral("home-top-bar"));
    topBar->setAutoFillBackground(true);
    auto* top = new QHBoxLayout(topBar);
    top->setContentsMargins(28, 14, 28, 14);
    top->setSpacing(14);
    auto* name = new QLabel(appName(), topBar);
    name->setFont(fontOf(cover, 14, QFont::DemiBold));
    setTextColor(name, secondary(cover));
    top->addWidget(name);
    top->addStretch(1);
    auto* home = new QToolButton(topBar);
    home->setObjectName(QStringLiteral("home-personal-button"));
    home->setIcon(symbolIcon("house"));
    home->setIconSize(QSize(20, 20));
    home->setAutoRaise(true);
    home->setToolTip(interfaceText("Personal workspace"));
    home->setAccessibleName(interfaceText("Personal workspace"));
    // The callback is captured by value because `onPersonal` refers to a constructor parameter
    // that is gone by the time of a click. Naming `cover` as the context ends the connection when
    // the cover is destroyed.
    QObject::connect(home, &QToolButton::clicked, cover, [onPersonal] { onPersonal(); });
    top->addWidget(home);
    auto* appIcon = new QToolButton(topBar);
    appIcon->setObjectName(QStringLiteral("home-app-icon-button"));
    // The window icon is read once while the bar is built; without one, the document symbol is
    // used.
    appIcon->setIcon(cover->windowIcon().isNull() ? symbolIcon("doc.richtext")
                                                  : cover->windowIcon());
    appIcon->setIconSize(QSize(24, 24));
    appIcon->setAutoRaise(true);
    appIcon->setToolTip(interfaceText("Personal workspace"));
    appIcon->setAccessibleName(interfaceText("Personal workspace"));
    QObject::connect(appIcon, &QToolButton::clicked, cover, [onPersonal] { onPersonal(); });
    top->addWidget(appIcon);
    return topBar;
}

// The labels are children of `content`, while fonts and colours are taken from `cover`. The
// returned layout has no owner yet, so the caller must add it to another layout.
QLayout* heroOf(QWidget* cover, QWidget* content)
{
    auto* hero = new QHBoxLayout;
    hero->setSpacing(18);
    auto* mark = new QLabel(content);
    mark->setPixmap(symbolIcon("doc.richtext").pixmap(64, 64));
    mark->setFixedSize(64, 64);
    hero->addWidget(mark);
    auto* heroTexts = new QVBoxLayout;
    heroTexts->setSpacing(5);
    auto* heroName = new QLabel(appName(), content);
    heroName->setFont(fontOf(cover, 23, QFont::Bold));
    auto* tagline = new QLabel(
        interfaceText("Fill PDFs, handle visual fields, and run business form batches."), content);
    tagline->setFont(fontOf(cover, 12, QFont::Medium));
    setTextColor(tagline, secondary(cover));
    tagline->setWordWrap(true);
    heroTexts->addWidget(heroName);
    heroTexts->addWidget(tagline);
    hero->addLayout(heroTexts, 1);
    return hero;
}

// The four workflow cards and the two start cards, each calling its action when clicked.
void addCards(QWidget* cover, QWidget* content, QVBoxLayout* stack,
              const std::function<void()>& onPersonal,
              const std::function<void()>& onBusinessGenerate,
              const std::function<void()>& onBusinessRecover)
{
    // Capturing by reference is fine here because the lambda is used only while this function
    // runs.
    const auto sectionLabel = [&](std::string_view text) {
        auto* l = new QLabel(interfaceText(text), content);
        l->setFont(fontOf(cover, 10.5, QFont::Bold));
        setTextColor(l, secondary(cover));
        return l;
    };

    // One row of the tables below. The text views are needed only until the card is constructed,
    // since the constructor turns them into translated strings; `action` is a copy of a callback.
    struct Card {
        std::string_view icon;
        QColor tint;
        std::string_view title;
        std::string_view subtitle;
        std::string_view actionTitle;
        std::string_view objectName;
        std::function<void()> action;
    };
    // The order here is the reading order in the grid. The first two cards share `onPersonal`, so
    // both lead to the same place.
    const Card features[] = {
        {"rectangle.and.pencil.and.ellipsis",
         rgb(0.02, 0.56, 0.50),
         interfaceKey("Personal PDF Fill"),
         interfaceKey(
             "Open fillable PDFs, use profiles, validate fields, and export clean documents."),
         {},
         "home-card-personal-fill",
         onPersonal},
        {"text.viewfinder",
         rgb(0.19, 0.46, 0.90),
         interfaceKey("Visual Fields"),
         interfaceKey("Detect or place overlay fields for flat PDFs, scans, and photo forms."),
         {},
         "home-card-visual-fields",
         onPersonal},
        {"tablecells.badge.ellipsis",
         rgb(0.67, 0.35, 0.88),
         interfaceKey("Business Batch"),
         interfaceKey(
             "Generate many filled forms from CSV, TSV, TXT, XLSX, PDF, or DOCX templates."),
         {},
         "home-card-business-batch",
         onBusinessGenerate},
        {"tray.and.arrow.down",
         rgb(0.95, 0.36, 0.45),
         interfaceKey("Recover Data"),
         interfaceKey("Collect completed form values, preview columns, validate batches, and "
                      "export reports."),
         {},
         "home-card-recover-data",
         onBusinessRecover},
    };
    // The Business start card shares `onBusinessGenerate` with the Business Batch card, so data
    // recovery is entered through its own workflow card.
    const Card starts[] = {
        {"person.crop.rectangle", rgb(0.02, 0.56, 0.50), interfaceKey("Personal"),
         interfaceKey("Open one form, fill fields, review, and export."),
         interfaceKey("Start Personal"), "home-start-personal", onPersonal},
        {"building.2.crop.circle", rgb(0.50, 0.35, 0.92), interfaceKey("Business"),
         interfaceKey("Use templates for batch generation and data recovery."),
         interfaceKey("Start Business"), "home-start-business", onBusinessGenerate},
    };
    const auto makeCard = [&](HomeCard::Style style, const Card& c) {
        auto* card =
            new HomeCard(style, c.icon, c.tint, c.title, c.subtitle, c.actionTitle, content);
        card->setObjectName(toQString(c.objectName));
        // The action is copied into the handler because `c` refers to a local table that is gone
        // once this function returns.
        QObject::connect(card, &HomeCard::clicked, cover, [action = c.action] { action(); });
        return card;
    };

    auto* workflows = new QVBoxLayout;
    workflows->setSpacing(12);
    workflows->addWidget(sectionLabel(interfaceKey("WORKFLOWS")));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    // Fills the grid two by two, with i / 2 as the row and i % 2 as the column: card 2 lands in
    // row 1, column 0. The bound must match the number of entries in `features`.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(makeCard(HomeCard::Style::feature, features[i]), i / 2, i % 2);
    }
    // Equal factors share spare width evenly between the columns, whatever the length of their
    // texts.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    workflows->addLayout(grid);
    stack->addLayout(workflows);

    auto* getStarted = new QVBoxLayout;
    getStarted->setSpacing(12);
    getStarted->addWidget(sectionLabel(interfaceKey("GET STARTED")));
    auto* startRow = new QHBoxLayout;
    startRow->setSpacing(16);
    for (const auto& c : starts) {
        startRow->addWidget(makeCard(HomeCard::Style::start, c), 1);
    }
    getStarted->addLayout(startRow);
    stack->addLayout(getStarted);
    // Takes the height left over when the viewport is taller than the content, so the sections
    // stay together at the top.
    stack->addStretch(1);
}

} // namespace

// All three callbacks must be set: the click handlers call them without a check, and calling an
// empty std::function throws. The handlers hold their own copies, so nothing refers to these
// parameters after construction.
FormsHomeCover::FormsHomeCover(std::function<void()> onPersonal,
                               std::function<void()> onBusinessGenerate,
                               std::function<void()> onBusinessRecover, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("home-cover"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBarOf(this, onPersonal));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    // Only the part below the line scrolls, so the top bar and its buttons stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width up to its maximum, which lets the wrapped texts
    // reflow when the window is resized.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(84, 28, 84, 44);
    stack->setSpacing(20);
    stack->addLayout(heroOf(this, content));
    addCards(this, content, stack, onPersonal, onBusinessGenerate, onBusinessRecover);

    // Limits the cards to 1280 once the side margins are added: 1280 + 2 * 84 = 1448. The 84
    // repeats the side margins of `stack`, so the two must change together.
    content->setMaximumWidth(1280 + 2 * 84);
    // QScrollArea expects the widget to have its layout by now, and takes ownership of it.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

// The invitation is centred vertically between two stretches. `onOpen` must be set, because the
// button's handler calls it unchecked.
OpenFormPlaceholder::OpenFormPlaceholder(std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("open-form-placeholder"));
    setAccessibleName(interfaceText("Open a form to begin"));
    setAccessibleDescription(interfaceText("Click to choose a PDF form."));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(36, 36, 36, 36);
    outer->addStretch(1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(18);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolIcon("doc.text.magnifyingglass").pixmap(42, 42));
    symbol->setAlignment(Qt::AlignCenter);
    stack->addWidget(symbol);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* title = new QLabel(interfaceText("Open a form to begin"), this);
    title->setFont(fontOf(this, 14, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    auto* detail = new QLabel(interfaceText("Choose a fillable PDF. For flat scans or photos, open "
                                            "the file first and use Visual Fields."),
                              this);
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignCenter);
    detail->setMaximumWidth(420);
    setTextColor(detail, secondary(this));
    texts->addWidget(title);
    // Aligning a wrapped label would size it to one line; stretches keep it centred instead.
    auto* detailRow = new QHBoxLayout;
    detailRow->addStretch(1);
    // The factor of 100 against 1 on each side gives the text nearly all the width until it
    // reaches its maximum of 420; beyond that the side stretches share the rest equally.
    detailRow->addWidget(detail, 100);
    detailRow->addStretch(1);
    texts->addLayout(detailRow);
    stack->addLayout(texts);

    // The button has no text of its own. Its face is a row of labels in a layout, so the
    // accessible name is set by hand.
    auto* open = new QPushButton(this);
    open->setObjectName(QStringLiteral("open-form-placeholder-button"));
    open->setAccessibleName(interfaceText("Open PDF Form"));
    open->setDefault(true);
    auto* openRow = new QHBoxLayout(open);
    openRow->setContentsMargins(10, 6, 14, 6);
    openRow->setSpacing(10);
    auto* badge = label(interfaceText("1"), open);
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(fontOf(this, 9, QFont::Bold));
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: #007aff; border-radius: 6px; }"));
    auto* folder = label({}, open);
    folder->setPixmap(symbolIcon("folder").pixmap(18, 18));
    auto* openText = label(interfaceText("Open PDF Form"), open);
    openText->setFont(fontOf(this, 11, QFont::DemiBold));
    openRow->addWidget(badge);
    openRow->addWidget(folder);
    openRow->addWidget(openText);
    // A push button sizes itself from its text and icon, both empty here, so it takes its minimum
    // from the row instead. This is read after all three labels are in the row, so that they
    // count.
    open->setMinimumSize(openRow->sizeHint());
    connect(open, &QPushButton::clicked, this, [onOpen] { onOpen(); });
    stack->addWidget(open, 0, Qt::AlignHCenter);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(16);
    steps->addStretch(1);
    const std::pair<std::string_view, std::string_view> stepLabels[] = {
        {"rectangle.and.pencil.and.ellipsis", interfaceKey("Fill fields")},
        {"checklist", interfaceKey("Review")},
        {"square.and.arrow.down", interfaceKey("Export")},
    };
    // These are plain labels that show the steps to come; they have no click handlers.
    for (const auto& [icon, text] : stepLabels) {
        auto* step = new QLabel(this);
        step->setText(interfaceText(text));
        step->setFont(fontOf(this, 10, QFont::Medium));
        setTextColor(step, secondary(this));
        auto* stepIcon = new QLabel(this);
        stepIcon->setPixmap(symbolIcon(icon).pixmap(14, 14));
        steps->addWidget(stepIcon);
        steps->addWidget(step);
    }
    steps->addStretch(1);
    stack->addLayout(steps);

    outer->addLayout(stack);
    outer->addStretch(1);
}

} // namespace orvane::app
