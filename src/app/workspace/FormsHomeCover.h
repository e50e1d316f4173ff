#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <string_view>

namespace orvane::app {

// A clickable card of the home cover: an icon box, a title and a subtitle, and for a start card
// an action pill. The whole card is one button, reachable with Tab and pressed with Space.
class HomeCard : public QAbstractButton {
    Q_OBJECT

  public:
    enum class Style { feature, start };

    HomeCard(Style style, std::string_view icon, QColor tint, std::string_view title,
             std::string_view subtitle, std::string_view actionTitle, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Style m_style;
    QColor m_tint;
};

// The first screen of the window: the product, its workflows as cards and two ways to start.
// Every card enters a workspace through one of the three callbacks.
class FormsHomeCover : public QWidget {
    Q_OBJECT

  public:
    FormsHomeCover(std::function<void()> onPersonal, std::function<void()> onBusinessGenerate,
                   std::function<void()> onBusinessRecover, QWidget* parent = nullptr);
};

// What the PDF pane shows while no form is open: an invitation and the button that opens one.
class OpenFormPlaceholder : public QWidget {
    Q_OBJECT

  public:
    explicit OpenFormPlaceholder(std::function<void()> onOpen, QWidget* parent = nullptr);
};

} // namespace orvane::app
