#pragma once

#include "app/wizard/BusinessWizardText.h"

#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

class QFrame;
class QVBoxLayout;
class QToolButton;

namespace orvane::app {

// A step's content in the wizard's frame; redrawn from its view-model after every change.
class BusinessWizardPage : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
    // The step stack asks every page for its height, shown or not; a hidden page needs none, so a
    // short step after a long one does not scroll.
    int heightForWidth(int width) const override
    {
        return isHidden() ? 0 : QWidget::heightForWidth(width);
    }
};

// The wizard widgets' small kit: texts looked up in the interface language when shown, symbols,
// fonts and a few shared pieces.
namespace BusinessWizardWidgets {

QString text(std::string_view english);
QString text(const BusinessWizardText& text);
QIcon symbol(std::string_view name);
// Caption, headline and title-2 sizes relative to the widget's font.
void setCaption(QWidget* widget);
// Whether what a group of lines shows differs from what it showed, noting the new content. A step
// rebuilds such a group only then: each new line lays the whole page out and repaints it, and the
// page refreshes at every progress report.
template <typename Shown> bool replaceShown(Shown& shown, Shown now)
{
    if (shown == now) {
        return false;
    }
    shown = std::move(now);
    return true;
}
void setHeadline(QWidget* widget);
void setTitle2(QWidget* widget);
void setSecondary(QWidget* widget);
void setColor(QWidget* widget, const QColor& color);
QColor green();
QColor orange();
QColor red();
QFrame* divider(QWidget* parent);
QLabel* wrappingLabel(QWidget* parent, const QString& objectName = {});
// A page's column: its object name, no margins, the spacing, and a title in the title-2 font.
QVBoxLayout* pageColumn(QWidget* page, const QString& objectName, int spacing, QLabel*& title);
// A symbol and a text side by side (a status line).
QWidget* statusLabel(QWidget* parent, std::string_view symbolName, const QColor& color,
                     const QString& text, const QString& objectName = {});

// Schedules a redraw for a later turn of the event loop, so many changes make one redraw. While
// progress is being reported many times a second (a run, a check of completed PDFs) redraws are
// spaced, so the GUI thread is not spent redrawing on every turn; any other change is drawn at
// the next turn, even when a spaced redraw is already waiting.
class RedrawPace {
  public:
    static constexpr int minimumIntervalMs = 30;

    explicit RedrawPace(std::function<void()> redraw) : m_redraw(std::move(redraw))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_last.start();
            m_redraw();
        });
    }

    void schedule(bool reportingProgress)
    {
        int delay = 0;
        if (reportingProgress && m_last.isValid()) {
            delay = static_cast<int>(std::max<qint64>(0, minimumIntervalMs - m_last.elapsed()));
        }
        if (m_redrawAtNextTurn || (m_timer.isActive() && m_timer.remainingTime() <= delay)) {
            return;
        }
        if (delay > 0) {
            m_timer.start(delay);
            return;
        }
        m_timer.stop();
        m_redrawAtNextTurn = true;
        QTimer::singleShot(0, &m_timer, [this] {
            m_redrawAtNextTurn = false;
            m_last.start();
            m_redraw();
        });
    }
    // A redraw happened now without the timer.
    void mark() { m_last.start(); }

  private:
    std::function<void()> m_redraw;
    bool m_redrawAtNextTurn = false;
    QTimer m_timer;
    QElapsedTimer m_last;
};

} // namespace BusinessWizardWidgets

// A label that cuts a long file name in the middle.
class ElidedNameLabel : public QLabel {
    Q_OBJECT

  public:
    using QLabel::QLabel;
    void setFullText(const QString& text);
    // Where the text is cut when it does not fit: in the middle (a file name) by default.
    void setElideMode(Qt::TextElideMode mode) { m_mode = mode; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();
    QString m_full;
    Qt::TextElideMode m_mode = Qt::ElideMiddle;
};

// A titled group whose content shows only while it is expanded (a disclosure group).
class DisclosureGroup : public QWidget {
    Q_OBJECT

  public:
    explicit DisclosureGroup(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QWidget* content() const { return m_content; }
    bool isExpanded() const;
    void setExpanded(bool expanded);

  private:
    QToolButton* m_toggle = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace orvane::app
