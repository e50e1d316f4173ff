/*
 * Shows a dialog in which the user places, labels, fills and confirms form fields on a page, and
 * turns widget signals into calls on a model that holds the field state. Control runs in a circle:
 * a signal calls the model, the model reports through onChange, and render writes the model's
 * state back into the widgets. m_rendering is set during that write, so that signals it causes are
 * not taken for user edits. The nested Runner carries detection to a worker and brings its
 * progress and outcome back. The build methods run once in the constructor, before the first
 * render, because render uses the widgets they create.
 */
#include "app/visualfields/VisualFieldsWorkspaceView.h"

#include "app/common/BackgroundWork.h"
#include "app/common/ContentUnavailableView.h"
#include "app/common/InterfaceLocalization.h"
#include "app/common/InterfaceText.h"
#include "app/common/QtConversions.h"
#include "app/common/WindowPanels.h"
#include "app/visualfields/VisualPDFPreview.h"
#include "core/pdf/PdfDocument.h"
#include "core/visualfields/VisualTextRecognizer.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace orvane::app {

namespace {

using Model = VisualFieldsWorkspaceModel;

// Text sizes in points relative to the desktop's font, so that the sheet reads like the rest of
// the window at any font setting.
constexpr double captionSize = -1;
constexpr double caption2Size = -1.5;
constexpr double headlineSize = 0;
constexpr double rowTitleSize = 0;

// The size is the widget's own point size plus the offset, with a floor of 7 points: a 10 point
// font with caption2Size gives 8.5, while an 8 point font gives 7 instead of 6.5. A font set in
// pixels reports -1 as its point size and so also ends at the floor.
QFont sizedFont(const QWidget* widget, double relativeSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() + relativeSize));
    font.setWeight(weight);
    return font;
}

// Secondary text takes its colour from the palette's placeholder colour at creation, so it suits
// the theme in use without a fixed colour.
QLabel* textLabel(const QString& text, double relativeSize, bool secondary, QWidget* parent,
                  QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    // File names, labels and values pass through here. With Qt's automatic format detection, a
    // value such as "<b>x</b>" would be rendered as markup instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(sizedFont(label, relativeSize, weight));
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    return label;
}

// A plain frame is drawn in the WindowText colour, so that role is replaced by Mid to get a quiet
// line instead of one as strong as the text.
QFrame* divider(QWidget* parent, QFrame::Shape shape)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    return line;
}

QString number(std::int64_t value)
{
    // QLocale() is the application's default locale, which decides digit grouping. The cast picks
    // one toString overload on platforms where std::int64_t is not the same type as qlonglong.
    return QLocale().toString(static_cast<qlonglong>(value));
}

QString shownText(const VisualFieldsText& text)
{
    // Text marked as not looked up is shown exactly as stored, and its counts are ignored even if
    // there are some.
    if (!text.isLookedUp) {
        return toQString(text.english);
    }
    if (text.counts.empty()) {
        return interfaceText(text.english);
    }
    // The counts keep their order, because the first one fills the first "%@", the second the
    // next, and so on.
    QStringList counts;
    for (const auto count : text.counts) {
        counts << number(count);
    }
    return interfaceFormat(text.english, counts);
}

// A title on the left and a value on the right, in the caption font.
QLabel* statLine(QBoxLayout* into, std::string_view title, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(textLabel(interfaceText(title), captionSize, false, parent));
    row->addStretch(1);
    // The value label starts empty and is returned, so that the caller can keep it and the render
    // methods can fill it later.
    auto* value = textLabel({}, captionSize, true, parent);
    value->setWordWrap(false);
    row->addWidget(value);
    into->addLayout(row);
    return value;
}

// A row's state mark, drawn here so that it reads the same under every icon theme: a green disc
// with a tick once confirmed, a ring in the secondary colour before.
QPixmap confirmationMark(const QWidget* widget, bool confirmed)
{
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 32 x 32 pixels, while the coordinates below still run from 0 to 16.
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the ring's pen: the circle runs from 1.5 to 14.5, and half of the
    // 1.4 wide pen takes it to 0.8 and 15.2, still inside the 16 point square.
    const QRectF disc(1.5, 1.5, 13, 13);
    if (confirmed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PdfPageView::color(OutlineColor::green, 1));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{QPointF(4.8, 8.2), QPointF(7, 10.4), QPointF(11.2, 5.8)});
    } else {
        painter.setPen(QPen(widget->palette().color(QPalette::PlaceholderText), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc);
    }
    return pixmap;
}

QString confidenceText(double confidence)
{
    return number(static_cast<std::int64_t>(std::trunc(confidence * 100)));
}

} // namespace

// Detection on the global thread pool over its own bytes; progress and the outcome come back
// through queued calls to the view, which drops them once it is gone.
class VisualFieldsWorkspaceView::Runner : public VisualFieldsDetectionRunner {
  public:
    // The view creates the runner before its own widgets exist, so the constructor may only store
    // the pointer.
    explicit Runner(VisualFieldsWorkspaceView* view) : m_view(view) {}
    // Only raises the flag and does not wait for the worker. The worker holds its own share of the
    // flag and its own bytes, so it can end after the runner is gone.
    ~Runner() override { cancel(); }

    void prepare() override
    {
        BackgroundWork::start([] { TesseractTextRecognizer::prepareForReuse(); });
    }

    void start(std::string pdfBytes,
               std::function<void(VisualFieldsDetectionOutcome)> done) override
    {
        // Each run gets a new flag. Reusing one would either leave a later run cancelled from the
        // start or, when reset, revive an earlier run that had not yet seen its cancellation.
        m_cancel = std::make_shared<std::atomic<bool>>(false);
        // The worker captures this copy instead of reading m_cancel, which belongs to the window's
        // thread and is replaced by the next start.
        auto cancelFlag = m_cancel;
        const BackgroundWork::Receiver view(m_view);
        // The first function does the detection on the worker; the second receives its result and
        // hands it to `done`. The view pointer captured by the first is dereferenced only inside
        // the posted call, not on the worker.
        BackgroundWork::run(
            view,
            [bytes = std::move(pdfBytes), cancelFlag, view, self = m_view] {
                return Model::runDetection(
                    bytes, [cancelFlag] { return cancelFlag->load(); },
                    [view, self](std::int64_t pagesDone, std::int64_t total) {
                        // Runs only while the view lives.
                        view.post([self, pagesDone, total] {
                            // The first report turns the busy bar, whose range render left at 0 to
                            // 0, into one that counts pages, for example 2 of 5.
                            self->m_progress->setRange(0, static_cast<int>(total));
                            self->m_progress->setValue(static_cast<int>(pagesDone));
                        });
                    });
            },
            [done = std::move(done)](BackgroundWork::Result<VisualFieldsDetectionOutcome> result) {
                // An exception that escaped the worker arrives here as an error and becomes a
                // failed outcome. Both branches call `done` once, which the model needs in order
                // to leave its detecting state.
                if (result.error) {
                    VisualFieldsDetectionOutcome failed;
                    failed.kind = VisualFieldsDetectionOutcome::Kind::failed;
                    failed.errorSentence = result.error->what();
                    done(std::move(failed));
                    return;
                }
                done(std::move(*result.value));
            });
    }

    // Asks the current run to stop and returns at once. Detection polls the flag through
    // shouldCancel, so the end of the run still reaches the model through `done`. Before the first
    // start there is no flag and nothing happens.
    void cancel()
    {
        if (m_cancel) {
            m_cancel->store(true);
        }
    }

  private:
    // Not owned: the view owns the runner, so the pointer is valid for as long as the runner is.
    VisualFieldsWorkspaceView* m_view;
    // Shared by the window's thread, which sets it, and the worker, which reads it; hence the
    // atomic.
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

// The model is given a reference to the runner, so m_runner has to be initialised before m_model
// and destroyed after it. Members follow their declaration order in the class, not the order of
// this list, so keep the runner declared first.
VisualFieldsWorkspaceView::VisualFieldsWorkspaceView(VisualFieldsWorkspaceModel::Inputs inputs,
                                                     WindowPanels& panels,
                                                     const FormOutputWriting& writer,
                                                     QWidget* parent)
    : QDialog(parent), m_runner(std::make_unique<Runner>(this)),
      m_model(std::make_unique<Model>(std::move(inputs), *m_runner)), m_panels(panels),
      m_writer(writer)
{
    setObjectName(QStringLiteral("visual-fields-workspace"));
    setWindowTitle(interfaceText("Visual Fields"));
    // Blocks input to the parent window only; other top-level windows of the application stay
    // usable.
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);
    resize(contentWidth, contentHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(divider(this, QFrame::HLine));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildFieldList());
    body->addWidget(divider(this, QFrame::VLine));
    // The preview alone has a stretch factor, so it takes the width gained when the dialog grows;
    // the panes on either side are fixed at 280.
    body->addWidget(buildPreview(), 1);
    body->addWidget(divider(this, QFrame::VLine));
    body->addWidget(buildInspector());
    column->addLayout(body, 1);
    column->addWidget(divider(this, QFrame::HLine));
    column->addWidget(buildFooter());

    // Undo and Redo are actions of the dialog itself, so they work wherever the focus is.
    // eventFilter keeps the text entries from claiming the same keys first.
    auto* undo = new QAction(this);
    undo->setShortcut(QKeySequence::Undo);
    connect(undo, &QAction::triggered, this, [this] { m_model->undo(); });
    addAction(undo);
    auto* redo = new QAction(this);
    redo->setShortcut(QKeySequence::Redo);
    connect(redo, &QAction::triggered, this, [this] { m_model->redo(); });
    addAction(redo);

    // Connected only after the widgets exist, because render writes to them. A change made by the
    // model before this point would go unheard, so render is called once directly to show the
    // starting state.
    m_model->onChange = [this] { render(); };
    render();
}

VisualFieldsWorkspaceView::~VisualFieldsWorkspaceView()
{
    // The model is destroyed after this body, when the view is already being taken down. Clearing
    // the callback keeps a late change from calling render on it.
    m_model->onChange = nullptr;
}

QWidget* VisualFieldsWorkspaceView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setPixmap(symbolIcon("rectangle.dashed.and.paperclip").pixmap(24, 24));
    row->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        textLabel(interfaceText("Visual Fields"), headlineSize, false, header, QFont::DemiBold));
    auto* source = textLabel(toQString(m_model->sourceName()), captionSize, true, header);
    source->setObjectName(QStringLiteral("visual-fields-source"));
    titles->addWidget(source);
    row->addLayout(titles);
    row->addStretch(1);

    const auto button = [header, row](std::string_view text, std::string_view symbol,
                                      const char* name) {
        auto* b = new QPushButton(symbolIcon(symbol), interfaceText(text), header);
        b->setObjectName(QLatin1String(name));
        // A push button in a QDialog is auto-default unless told otherwise, and Return in a text
        // entry would then click one. Buttons added to this dialog later need the same line.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    m_detect = button(interfaceKey("Detect Fields"), "text.viewfinder", "visual-fields-detect");
    // Chosen once, while the header is built; render updates the button's text and enabled state
    // but not this tip.
    m_detect->setToolTip(interfaceText(
        m_model->hasInteractiveFields() ? Model::interactiveFieldsHelp : Model::detectHelp));
    connect(m_detect, &QPushButton::clicked, this, [this] { m_model->detectFields(); });
    m_addField = button(interfaceKey("Add Field"), "plus", "visual-fields-add");
    connect(m_addField, &QPushButton::clicked, this, [this] { m_model->addManualField(); });
    m_calibrate = button(interfaceKey("Calibrate"), "scope", "visual-fields-calibrate");
    connect(m_calibrate, &QPushButton::clicked, this, [this] { m_model->calibratePositions(); });
    m_confirmAll =
        button(interfaceKey("Confirm All"), "checkmark.seal", "visual-fields-confirm-all");
    connect(m_confirmAll, &QPushButton::clicked, this, [this] { m_model->confirmAll(); });
    auto* doneButton = new QPushButton(interfaceText("Done"), header);
    doneButton->setObjectName(QStringLiteral("visual-fields-done"));
    doneButton->setAutoDefault(false);
    connect(doneButton, &QPushButton::clicked, this, [this] {
        // The report comes before accept, so the caller has the fields when the dialog's result
        // arrives. accept does not pass through reject, which reports by itself, so either way of
        // closing reports once.
        m_model->done();
        accept();
    });
    row->addWidget(doneButton);
    return header;
}

QWidget* VisualFieldsWorkspaceView::buildFieldList()
{
    auto* pane = new QWidget(this);
    pane->setFixedWidth(280);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = textLabel(interfaceText("Fields"), captionSize, true, pane, QFont::DemiBold);
    heading->setContentsMargins(12, 12, 12, 6);
    column->addWidget(heading);
    m_list = new QListWidget(pane);
    m_list->setObjectName(QStringLiteral("visual-fields-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets eventFilter offer Delete, Escape and the arrow keys to the selected field while the
    // list has the focus.
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // renderList clears the list and sets the current row, and both emit this signal. Without
        // the check, a redraw would be sent back to the model as a selection; a null item means
        // there is no current row left to report.
        if (m_rendering || item == nullptr) {
            return;
        }
        // The row carries the field's id, put there by renderList, so the selection does not
        // depend on row numbers.
        m_model->select(toStdString(item->data(Qt::UserRole).toString()));
    });
    column->addWidget(m_list, 1);
    return pane;
}

QWidget* VisualFieldsWorkspaceView::buildPreview()
{
    auto* host = new QWidget(this);
    host->setMinimumWidth(430);
    // The preview and the empty card share cell 0, 0. The card is created later and so lies above
    // the preview, centred over it, and render shows it only while there are no fields.
    auto* cell = new QGridLayout(host);
    cell->setContentsMargins(0, 0, 0, 0);
    m_preview = new VisualPDFPreview(host);
    m_preview->installEventFilter(this);
    cell->addWidget(m_preview, 0, 0);

    m_emptyCard = new QFrame(host);
    m_emptyCard->setObjectName(QStringLiteral("visual-fields-empty"));
    static_cast<QFrame*>(m_emptyCard)->setFrameShape(QFrame::StyledPanel);
    m_emptyCard->setAutoFillBackground(true);
    auto* card = new QVBoxLayout(m_emptyCard);
    card->setContentsMargins(20, 20, 20, 20);
    card->setSpacing(10);
    auto* symbol = new QLabel(m_emptyCard);
    symbol->setPixmap(symbolIcon("text.viewfinder").pixmap(36, 36));
    symbol->setAlignment(Qt::AlignCenter);
    card->addWidget(symbol);
    auto* title = textLabel(interfaceText("No visual fields"), headlineSize, false, m_emptyCard,
                            QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    card->addWidget(title);
    auto* hint = textLabel(interfaceText("Run OCR detection or add a manual field."), captionSize,
                           true, m_emptyCard);
    hint->setAlignment(Qt::AlignCenter);
    card->addWidget(hint);
    cell->addWidget(m_emptyCard, 0, 0, Qt::AlignCenter);
    return host;
}

QWidget* VisualFieldsWorkspaceView::buildInspector()
{
    // The column scrolls when the window is too low for the whole field block.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("visual-fields-inspector"));
    scroller->setFixedWidth(280);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* pane = new QWidget(scroller);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    // The order in which pages are added matters: page 0 is the "No field selected" notice and
    // page 1 the field's entries, and renderInspector switches between them by these numbers.
    m_inspector = new QStackedWidget(pane);
    m_inspector->setObjectName(QStringLiteral("visual-fields-inspector-stack"));
    m_inspector->addWidget(new ContentUnavailableView(
        interfaceText("No field selected"), QStringLiteral("rectangle.dashed"),
        interfaceText("Select a field to edit label, value, and confirmation state."),
        m_inspector));

    auto* block = new QWidget(m_inspector);
    auto* fieldColumn = new QVBoxLayout(block);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(14);
    fieldColumn->addWidget(
        textLabel(interfaceText("Field"), headlineSize, false, block, QFont::DemiBold));
    m_labelEdit = new QLineEdit(block);
    m_labelEdit->setObjectName(QStringLiteral("visual-field-label"));
    m_labelEdit->setPlaceholderText(interfaceText("Label"));
    // textEdited is emitted for the user's typing but not for setText, so renderInspector can fill
    // this entry without a check of m_rendering. textChanged would send the model's own text back
    // to it.
    connect(m_labelEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->setLabel(toStdString(text)); });
    m_labelEdit->installEventFilter(this);
    fieldColumn->addWidget(m_labelEdit);
    m_valueEdit = new QLineEdit(block);
    m_valueEdit->setObjectName(QStringLiteral("visual-field-value"));
    m_valueEdit->setPlaceholderText(interfaceText("Value"));
    connect(m_valueEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model->setValue(toStdString(text)); });
    m_valueEdit->installEventFilter(this);
    fieldColumn->addWidget(m_valueEdit);
    m_confirmed = new QCheckBox(interfaceText("Confirmed"), block);
    m_confirmed->setObjectName(QStringLiteral("visual-field-confirmed"));
    // Unlike textEdited, toggled is also emitted when the code calls setChecked. Without the
    // check, selecting another field could look like a confirmation by the user and add an edit.
    connect(m_confirmed, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_rendering) {
            m_model->setConfirmed(on);
        }
    });
    fieldColumn->addWidget(m_confirmed);

    fieldColumn->addWidget(buildGeometryBox(block));

    auto* deleteRow = new QHBoxLayout;
    auto* remove = new QPushButton(symbolIcon("trash"), interfaceText("Delete"), block);
    remove->setObjectName(QStringLiteral("visual-field-delete"));
    remove->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, [this] { m_model->deleteSelected(); });
    deleteRow->addWidget(remove);
    deleteRow->addStretch(1);
    fieldColumn->addLayout(deleteRow);
    fieldColumn->addStretch(1);
    m_inspector->addWidget(block);
    column->addWidget(m_inspector, 1);

    // Without template support the box is not built and m_saveTemplate has no button to point to;
    // renderInspector tests that pointer before it touches the box's widgets.
    if (m_model->supportsTemplatePersistence()) {
        column->addWidget(buildTemplateBox(pane));
    }
    auto* footnote = textLabel(interfaceText("Visual fields are stored as overlay data. Export "
                                             "draws values onto the PDF without modifying "
                                             "AcroForm annotations."),
                               captionSize, true, pane);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
    scroller->setWidget(pane);
    return scroller;
}

QGroupBox* VisualFieldsWorkspaceView::buildGeometryBox(QWidget* parent)
{
    auto* geometry = new QGroupBox(interfaceText("Geometry"), parent);
    auto* geometryColumn = new QVBoxLayout(geometry);
    geometryColumn->setSpacing(8);
    m_pageValue = statLine(geometryColumn, interfaceKey("Page"), geometry);
    m_sourceValue = statLine(geometryColumn, interfaceKey("Source"), geometry);
    m_boundsValue = statLine(geometryColumn, interfaceKey("Bounds"), geometry);
    m_boundsValue->setObjectName(QStringLiteral("visual-field-bounds"));
    // This order, x, y, width, height, is also the order of m_geometry, and renderInspector
    // repeats it when it fills the entries. Change both together, or values land in the wrong
    // entry.
    const std::array<std::pair<const char*, Model::GeometryComponent>, 4> components{{
        {interfaceKey("X"), Model::GeometryComponent::x},
        {interfaceKey("Y"), Model::GeometryComponent::y},
        {interfaceKey("W"), Model::GeometryComponent::width},
        {interfaceKey("H"), Model::GeometryComponent::height},
    }};
    // One row of four: in two rows the column ran past the sheet's default height and Save
    // Template needed a scroll.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    geometryColumn->addLayout(pair);
    for (std::size_t i = 0; i < components.size(); ++i) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(3);
        entry->addWidget(textLabel(interfaceText(components[i].first), caption2Size, true, geometry,
                                   QFont::DemiBold));
        auto* spin = new QDoubleSpinBox(geometry);
        // The key in lower case ends the object name, giving "visual-field-geometry-x" for the
        // first entry. It is built from the English key, not the translated caption, so it stays
        // the same in each language.
        spin->setObjectName(QStringLiteral("visual-field-geometry-") +
                            QString::fromLatin1(components[i].first).toLower());
        // The model keeps bounds in whole points, so the entries show no decimals.
        spin->setDecimals(0);
        // A double spin box allows 0 to 99.99 by default, which would cut off ordinary page
        // positions such as 501. The wide range leaves the limits to the model, which knows the
        // page.
        spin->setRange(-100000, 100000);
        // Reports a typed number only on Return or when the entry loses the focus. Otherwise
        // typing 120 would send 1, 12 and 120 as separate edits, and the minimum size could
        // rewrite the entry halfway through.
        spin->setKeyboardTracking(false);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setGroupSeparatorShown(true);
        spin->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Four share the column's width; the range would otherwise ask for seven digits each.
        spin->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        spin->setMinimumWidth(44);
        const auto component = components[i].second;
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, component](double value) {
            // setValue in renderInspector emits valueChanged as well. Without this check, showing
            // another field would write to its geometry, one component at a time.
            if (!m_rendering) {
                m_model->setGeometry(component, value);
            }
        });
        spin->installEventFilter(this);
        entry->addWidget(spin);
        pair->addLayout(entry);
        m_geometry[i] = spin;
    }
    auto* nudges = new QHBoxLayout;
    nudges->setSpacing(8);
    const auto nudge = [geometry, nudges](std::string_view symbol, std::string_view tip,
                                          std::function<void()> action) {
        auto* b = new QToolButton(geometry);
        b->setIcon(symbolIcon(symbol));
        b->setToolTip(interfaceText(tip));
        b->setAccessibleName(interfaceText(tip));
        b->setAutoRaise(false);
        // The button is both sender and context, so the connection ends with it. The actions
        // capture the view, which owns the button through its parents.
        QObject::connect(b, &QToolButton::clicked, b, std::move(action));
        nudges->addWidget(b);
    };
    nudge("arrow.left", interfaceKey("Move left"),
          [this] { m_model->moveSelectedField(-Model::moveStep, 0); });
    nudge("arrow.right", interfaceKey("Move right"),
          [this] { m_model->moveSelectedField(Model::moveStep, 0); });
    // y grows upwards in field coordinates, as in PDF pages and unlike Qt widgets, so moving up
    // adds to y and moving down subtracts.
    nudge("arrow.up", interfaceKey("Move up"),
          [this] { m_model->moveSelectedField(0, Model::moveStep); });
    nudge("arrow.down", interfaceKey("Move down"),
          [this] { m_model->moveSelectedField(0, -Model::moveStep); });
    nudges->addStretch(1);
    // These two change the width by 12 points a click, for example from 180 to 192. There is no
    // button for the height; it is set through the H entry.
    nudge("arrow.left.and.right", interfaceKey("Widen"),
          [this] { m_model->resizeSelectedField(Model::resizeStep, 0); });
    nudge("arrow.left.and.right.righttriangle.left.righttriangle.right", interfaceKey("Narrow"),
          [this] { m_model->resizeSelectedField(-Model::resizeStep, 0); });
    geometryColumn->addLayout(nudges);
    return geometry;
}

QGroupBox* VisualFieldsWorkspaceView::buildTemplateBox(QWidget* parent)
{
    auto* templates = new QGroupBox(interfaceText("Template"), parent);
    auto* templateColumn = new QVBoxLayout(templates);
    templateColumn->setSpacing(8);
    m_templateFields = statLine(templateColumn, interfaceKey("Fields"), templates);
    m_templateConfirmed = statLine(templateColumn, interfaceKey("Confirmed"), templates);
    // A photo keeps its fields with the photo and no layout, so the box says why it cannot
    // save instead of offering a save that never happens.
    const bool isPhoto = m_model->isPhotoCanvas();
    auto* note = textLabel(
        interfaceText(isPhoto ? Model::photoTemplateRefusal
                              : interfaceKey("Templates are restored automatically for the "
                                             "same form.")),
        captionSize, true, templates);
    note->setObjectName(QStringLiteral("visual-fields-template-note"));
    note->setWordWrap(true);
    templateColumn->addWidget(note);
    m_saveTemplate = new QPushButton(symbolIcon("tray.and.arrow.down"),
                                     interfaceText("Save Template"), templates);
    m_saveTemplate->setObjectName(QStringLiteral("visual-fields-save-template"));
    m_saveTemplate->setAutoDefault(false);
    // canSaveTemplate is false for a photo canvas, so the button stays disabled there and the tip
    // gives the reason.
    if (isPhoto) {
        m_saveTemplate->setToolTip(interfaceText(Model::photoTemplateRefusal));
    }
    connect(m_saveTemplate, &QPushButton::clicked, this, [this] { m_model->saveTemplate(); });
    templateColumn->addWidget(m_saveTemplate, 0, Qt::AlignLeft);
    return templates;
}

QWidget* VisualFieldsWorkspaceView::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 14, 14, 14);
    // Starts empty and takes the spare width, which keeps the controls after it at the right edge.
    m_status = textLabel({}, captionSize, true, footer);
    m_status->setObjectName(QStringLiteral("visual-fields-status"));
    row->addWidget(m_status, 1);
    m_progress = new QProgressBar(footer);
    m_progress->setObjectName(QStringLiteral("visual-fields-progress"));
    m_progress->setMaximumWidth(160);
    m_progress->setTextVisible(false);
    row->addWidget(m_progress);
    m_cancelDetection = new QPushButton(interfaceText("Cancel"), footer);
    m_cancelDetection->setObjectName(QStringLiteral("visual-fields-cancel-detection"));
    m_cancelDetection->setAutoDefault(false);
    // Goes to the runner, not the model: the model stays in its detecting state until the run's
    // outcome comes back, and only then does render hide this button.
    connect(m_cancelDetection, &QPushButton::clicked, this, [this] { m_runner->cancel(); });
    row->addWidget(m_cancelDetection);
    m_count = textLabel({}, captionSize, true, footer);
    m_count->setObjectName(QStringLiteral("visual-fields-count"));
    row->addWidget(m_count);
    m_export = new QPushButton(symbolIcon("square.and.arrow.down"),
                               interfaceText("Export Overlay PDF"), footer);
    m_export->setObjectName(QStringLiteral("visual-fields-export"));
    // No default button: Return in an entry commits that entry and nothing else.
    m_export->setAutoDefault(false);
    connect(m_export, &QPushButton::clicked, this, [this] { exportOverlay(); });
    row->addWidget(m_export);
    return footer;
}

// Redraws the whole dialog from the model after each reported change, so no handler has to know
// which widgets its edit affects. A new widget that shows model state belongs here or in the two
// methods called below.
void VisualFieldsWorkspaceView::render()
{
    // Set before the first widget is written, since the list, the check box and the geometry
    // entries emit their signals during the calls below.
    m_rendering = true;
    const auto& model = *m_model;
    m_detect->setEnabled(model.canDetect());
    m_detect->setText(interfaceText(model.isDetecting() ? "Detecting" : "Detect Fields"));
    m_calibrate->setEnabled(model.canCalibrate());
    m_confirmAll->setEnabled(model.canConfirmAll());
    m_export->setEnabled(model.canExport());
    m_status->setText(shownText(model.statusMessage()));
    m_count->setText(interfaceFormat("%@ / %@ confirmed",
                                     {number(model.confirmedCount()),
                                      number(static_cast<std::int64_t>(model.fields().size()))}));
    m_progress->setVisible(model.isDetecting());
    m_cancelDetection->setVisible(model.isDetecting());
    // A range of 0 to 0 makes the bar a busy indicator, ready for the next run until its first
    // page report. It is not reset during a run, because an edit made meanwhile would then wipe
    // out the page count.
    if (!model.isDetecting()) {
        m_progress->setRange(0, 0);
    }
    m_emptyCard->setVisible(model.fields().empty());
    // The preview gets the state and its two ways back to the model together: a click selects by
    // id, and a drag sends each step, with commit set on the last one.
    m_preview->setInputs({model.document(), model.fields(), model.selectedFieldID(),
                          [this](const std::string& id) { m_model->select(id); },
                          [this](const std::string& id, const Rect& bounds, bool commit) {
                              m_model->updateFieldBounds(id, bounds, commit);
                          }});
    renderList();
    renderInspector();
    // Cleared before the alert is asked for, so that edits are heard again by the time the panel
    // runs.
    m_rendering = false;
    showErrorIfAny();
}

void VisualFieldsWorkspaceView::renderList()
{
    const auto& fields = m_model->fields();
    // Rows are rebuilt only when the fields differ from those last listed. A change of selection
    // leaves them alone, which keeps the scroll position and avoids deleting rows while the list
    // is still reporting the click that caused the redraw.
    if (fields != m_listedFields) {
        m_list->clear();
        for (const auto& field : fields) {
            // Constructing the item with the list as parent also appends it, so rows end up in the
            // order of the fields.
            auto* item = new QListWidgetItem(m_list);
            item->setData(Qt::UserRole, toQString(field.id));
            auto* row = new QWidget(m_list);
            auto* lines = new QVBoxLayout(row);
            lines->setContentsMargins(8, 6, 8, 6);
            lines->setSpacing(6);
            auto* first = new QHBoxLayout;
            auto* state = new QLabel(row);
            state->setPixmap(confirmationMark(row, field.isConfirmed));
            first->addWidget(state, 0, Qt::AlignTop);
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            auto* label = textLabel({}, rowTitleSize, false, row, QFont::Medium);
            // One line, cut with an ellipsis to the list's width.
            label->setText(QFontMetrics(label->font())
                               .elidedText(toQString(field.label), Qt::ElideRight, 220));
            // The row cuts long labels at 220 pixels, so the tip carries the full text.
            label->setToolTip(toQString(field.label));
            names->addWidget(label);
            // pageIndex counts from 0 and the user's pages from 1, so index 0 is shown as page 1.
            names->addWidget(textLabel(
                interfaceFormat("Page %@ · %@ · %@%%",
                                {number(field.pageIndex + 1),
                                 toQString(VisualFormFieldSources::rawValue(field.source)),
                                 confidenceText(field.confidence)}),
                caption2Size, true, row));
            first->addLayout(names, 1);
            lines->addLayout(first);
            lines->addWidget(
                textLabel(field.value.empty() ? interfaceText("Empty") : toQString(field.value),
                          captionSize, true, row));
            // The list does not measure a widget set on an item. Without this hint the row would
            // keep the height of an empty text item and cut off its lines.
            item->setSizeHint(row->sizeHint());
            m_list->setItemWidget(item, row);
        }
        m_listedFields = fields;
    }
    // Runs even when the rows were kept, because the selection can change alone. The model's index
    // serves as the row number, since there is one row per field in the same order.
    const auto index = m_model->selectedFieldIndex();
    if (index) {
        m_list->setCurrentRow(static_cast<int>(*index));
        m_list->scrollToItem(m_list->currentItem());
    } else {
        // The current row and the selection are separate states in Qt, so both are cleared; a
        // highlighted row would otherwise suggest a field that the arrow keys do not move.
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
    }
}

void VisualFieldsWorkspaceView::renderInspector()
{
    const VisualFormField* field = m_model->selectedField();
    // With no selection the entries keep their old contents, but the notice on page 0 hides them.
    m_inspector->setCurrentIndex(field ? 1 : 0);
    if (field) {
        const QString label = toQString(field->label);
        // setText moves the cursor to the end. Each keystroke comes back here through the model,
        // so writing an unchanged text would make the cursor jump while the user types in the
        // middle of a word.
        if (m_labelEdit->text() != label) {
            m_labelEdit->setText(label);
        }
        const QString value = toQString(field->value);
        if (m_valueEdit->text() != value) {
            m_valueEdit->setText(value);
        }
        m_confirmed->setChecked(field->isConfirmed);
        m_pageValue->setText(number(field->pageIndex + 1));
        m_sourceValue->setText(toQString(VisualFormFieldSources::rawValue(field->source)));
        m_boundsValue->setText(toQString(Model::boundsText(field->bounds)));
        // Same order as the entries made in buildGeometryBox; index i has to mean the same
        // component in both places.
        const std::array components{Model::GeometryComponent::x, Model::GeometryComponent::y,
                                    Model::GeometryComponent::width,
                                    Model::GeometryComponent::height};
        for (std::size_t i = 0; i < components.size(); ++i) {
            // Also shows the value the model settled on, which can differ from the typed one: a
            // width of 5 comes back as 24, the minimum, on a page at least that wide.
            m_geometry[i]->setValue(Model::component(field->bounds, components[i]));
        }
    }
    if (m_saveTemplate != nullptr) {
        m_templateFields->setText(number(static_cast<std::int64_t>(m_model->fields().size())));
        m_templateConfirmed->setText(number(m_model->confirmedCount()));
        // Kept in step here, as saving depends on the number of confirmed fields and on whether a
        // detection is running.
        m_saveTemplate->setEnabled(m_model->canSaveTemplate());
    }
}

// Only asks for a destination here; the model renders and writes the file from the callback, and
// reports the result through its status or error text.
void VisualFieldsWorkspaceView::exportOverlay()
{
    WindowPanels::SaveRequest request;
    request.message = interfaceText("Export visual-field overlay PDF");
    request.proposedName = toQString(m_model->suggestedExportFileName());
    request.nameFilters = {interfaceText("PDF Documents") + QStringLiteral(" (*.pdf)")};
    request.objectName = QStringLiteral("visual-fields-export-panel");
    // The answer may come after the dialog has gone, so the callback holds a QPointer, which turns
    // null with it. No file means that nothing is written.
    m_panels.chooseToSave(this, request,
                          [self = QPointer(this)](std::optional<std::filesystem::path> file) {
                              if (self && file) {
                                  self->m_model->exportOverlayPDF(*file, self->m_writer);
                              }
                          });
}

void VisualFieldsWorkspaceView::showErrorIfAny()
{
    const auto& error = m_model->errorMessage();
    // render can run again while the alert is open, and the error stays in the model until it is
    // dismissed. Without m_showingError each of those redraws would open another alert for the
    // same error.
    if (!error || m_showingError) {
        return;
    }
    m_showingError = true;
    const auto alert = WindowPanels::Alert::notice(
        WindowPanels::Alert::Kind::warning, interfaceText("Visual Fields"), interfaceText(*error),
        QStringLiteral("visual-fields-alert"));
    m_panels.ask(this, alert, [self = QPointer(this)](std::optional<std::size_t>) {
        if (self) {
            // Cleared before dismissError, because dismissing is a change that leads back to
            // render and this method, which should then find no alert marked as open.
            self->m_showingError = false;
            self->m_model->dismissError();
        }
    });
}

// Applies a key to the selected field and returns whether it was used. With no selection it
// returns false, so Escape travels on to the dialog and closes it.
bool VisualFieldsWorkspaceView::handleEditingKey(QKeyEvent* event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // 2 points for a plain arrow key and 10 with Shift; other modifiers do not change the step.
    const double step = shift ? Model::largeMoveStep : Model::moveStep;
    if (m_model->selectedField() == nullptr) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        m_model->moveSelectedField(-step, 0);
        return true;
    case Qt::Key_Right:
        m_model->moveSelectedField(step, 0);
        return true;
    case Qt::Key_Up:
        m_model->moveSelectedField(0, step);
        return true;
    case Qt::Key_Down:
        m_model->moveSelectedField(0, -step);
        return true;
    // Both keys delete the field, so this must not be reached from a text entry, where they erase
    // characters; eventFilter passes on keys from the preview and the list only.
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        m_model->deleteSelected();
        return true;
    case Qt::Key_Escape:
        m_model->select(std::nullopt);
        return true;
    default:
        return false;
    }
}

// Sees events of the preview, the list, the two text entries and the geometry entries before they
// do. Returning true ends the event here; false lets the widget handle it.
bool VisualFieldsWorkspaceView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The entries' own undo would take back only their text, out of order with the editor's
        // other edits: the editor's history serves Undo and Redo everywhere in the window.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Qt sends ShortcutOverride to the focused widget first, and accepting it would claim
            // the key as plain input. Leaving it ignored and stopping it here makes Qt go on to
            // the dialog's Undo or Redo action.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // In the list the up and down keys walk the rows; on the page they nudge the field.
        const bool listWalk = watched == m_list &&
                              (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                              !key->modifiers().testFlag(Qt::ShiftModifier);
        // Shift with Up or Down is not a list walk, so from the list it still moves the field by
        // 10 points. Left and Right move the field from either widget. Text and geometry entries
        // are excluded, so their arrow keys and Delete keep their usual meaning.
        if (!listWalk && (watched == m_preview || watched == m_list) && handleEditingKey(key)) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VisualFieldsWorkspaceView::reject()
{
    // Escape, the close button and the window manager close the editor as Done does, so typed
    // label and value text reaches the caller.
    m_model->done();
    // Called on the base class after the report; this is what hides the dialog and sets its result
    // to rejected.
    QDialog::reject();
}

void VisualFieldsWorkspaceView::keyPressEvent(QKeyEvent* event)
{
    // Escape first lets go of the selection; with nothing selected it closes the sheet.
    if (event->key() == Qt::Key_Escape && m_model->selectedField() != nullptr) {
        // Returns without calling the base class, because QDialog answers Escape with reject. This
        // covers an Escape that the focused widget left unused, for example in a text entry, where
        // handleEditingKey is not consulted.
        m_model->select(std::nullopt);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace orvane::app
